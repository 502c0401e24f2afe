#include "numerics/summation_comparison.hpp"

#include "numerics/splitmix64.hpp"
#include "numerics/summation_binned.hpp"
#include "numerics/summation_compensated.hpp"
#include "numerics/summation_double_double.hpp"
#include "numerics/summation_exact.hpp"
#include "numerics/summation_fixed_point.hpp"
#include "numerics/summation_pairwise.hpp"
#include "numerics/summation_recursive.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>

namespace sshsum {
namespace {

// An order: the values in parts, each part in the order it is summed.
using Parts = std::vector<std::vector<double>>;

// How a method sums one part and combines parts.
//   Part     what one part's sum is;
//   part     the sum of one part;
//   combine  a <- a + b;
//   finish   the result of the whole.
// A method without a state adds the parts' binary64 sums.
template <double (*Sum)(std::span<const double>)> struct PlainOps {
  using Part = double;
  static Part part(std::span<const double> values) { return Sum(values); }
  static void combine(Part &a, const Part &b) { a = a + b; }
  static std::optional<double> finish(const Part &sum) { return sum; }
};

// A method with an accumulator state merges the parts' states.
template <class State> struct StateOps {
  using Part = State;
  static Part part(std::span<const double> values) {
    return summed_state<State>(values);
  }
  static void combine(Part &a, const Part &b) { merge(a, b); }
  static std::optional<double> finish(const Part &state) {
    return result(state);
  }
};

// The sum of an order's parts by a method: each part summed, then the
// parts' sums combined in a binary tree over neighbours, level by level;
// an odd last one is carried up unchanged.
template <class Ops> std::optional<double> sum_of_parts(const Parts &parts) {
  std::vector<typename Ops::Part> level;
  level.reserve(parts.size());
  for (const std::vector<double> &part : parts)
    level.push_back(Ops::part(part));
  while (level.size() > 1) {
    std::size_t kept = 0;
    for (std::size_t k = 0; k < level.size(); k += 2) {
      typename Ops::Part sum = level[k];
      if (k + 1 < level.size())
        Ops::combine(sum, level[k + 1]);
      level[kept++] = sum;
    }
    level.resize(kept);
  }
  return Ops::finish(level.front());
}

struct MethodEntry {
  SummationMethod method;
  const char *name;
  std::optional<double> (*sum)(const Parts &);
};

constexpr MethodEntry kMethods[kSummationMethodCount] = {
    {SummationMethod::recursive, "recursive",
     sum_of_parts<PlainOps<recursive_sum>>},
    {SummationMethod::pairwise, "pairwise",
     sum_of_parts<PlainOps<pairwise_sum>>},
    {SummationMethod::compensated, "compensated",
     sum_of_parts<StateOps<CompensatedSum>>},
    {SummationMethod::double_double, "double_double",
     sum_of_parts<StateOps<DoubleDouble>>},
    {SummationMethod::binned, "binned", sum_of_parts<StateOps<BinnedSum>>},
    {SummationMethod::fixed_point, "fixed_point",
     sum_of_parts<StateOps<FixedPointSum>>},
    {SummationMethod::exact, "exact", sum_of_parts<StateOps<ExactSum>>},
};

// The values of `data` at `index`, in that order.
std::vector<double> gathered(std::span<const double> data,
                             std::span<const std::size_t> index) {
  std::vector<double> out(index.size());
  for (std::size_t k = 0; k < index.size(); ++k)
    out[k] = data[index[k]];
  return out;
}

// Every order of the comparison, one at a time: `visit(name, parts)`.
template <class Visit>
void for_each_order(std::span<const double> values,
                    const ComparisonSetting &setting, Visit visit) {
  const std::size_t n = values.size();
  const std::vector<double> storage(values.begin(), values.end());
  visit("storage", Parts{storage});
  visit("reversed",
        Parts{std::vector<double>(storage.rbegin(), storage.rend())});
  std::vector<std::size_t> index(n);
  const auto records = static_cast<std::size_t>(setting.records);
  const auto per_record = static_cast<std::size_t>(setting.per_record);
  for (std::size_t p = 0, k = 0; p < per_record; ++p)
    for (std::size_t r = 0; r < records; ++r)
      index[k++] = r * per_record + p;
  std::vector<double> columns = gathered(values, index);
  visit("column by column", Parts{columns});
  std::reverse(columns.begin(), columns.end());
  visit("column by column reversed", Parts{columns});

  Parts sign(2);
  for (const double x : storage)
    sign[x < 0.0 ? 1 : 0].push_back(x);
  visit("sign split", sign);

  // Parts 0, 2, 1, 3 in that place, so that the tree over neighbours is
  // (0 + 2) + (1 + 3).
  Parts interleaved(4);
  constexpr std::size_t kPlace[4] = {0, 2, 1, 3};
  for (std::size_t k = 0; k < n; ++k)
    interleaved[kPlace[k % 4]].push_back(storage[k]);
  visit("four-way interleaved", interleaved);

  SplitMix64 random{setting.seed};
  for (int r = 1; r <= setting.random_orders; ++r) {
    // Fisher-Yates from storage order (Knuth, TAOCP vol. 2, 3.4.2 P).
    for (std::size_t k = 0; k < n; ++k)
      index[k] = k;
    for (std::size_t k = n; k > 1; --k)
      std::swap(index[k - 1], index[static_cast<std::size_t>(random.below(k))]);
    visit("random " + std::to_string(r), Parts{gathered(values, index)});
  }

  for (const std::size_t p : {2, 3, 4, 8, 16, 64, 120, 1024}) {
    Parts blocks(p);
    for (std::size_t b = 0; b < p; ++b)
      blocks[b].assign(storage.begin() + static_cast<std::ptrdiff_t>(b * n / p),
                       storage.begin() +
                           static_cast<std::ptrdiff_t>((b + 1) * n / p));
    visit(std::to_string(p) + " blocks", blocks);
  }
}

// The median time of `repeats` sums of `parts` by `method`, per value.
double nanoseconds_per_value(const MethodEntry &method, const Parts &parts,
                             std::size_t value_count, int repeats) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> times;
  volatile double sink = 0.0; // keeps every sum
  for (int k = 0; k < repeats; ++k) {
    const Clock::time_point start = Clock::now();
    const std::optional<double> sum = method.sum(parts);
    const Clock::time_point end = Clock::now();
    sink = sum.value_or(0.0);
    times.push_back(
        std::chrono::duration<double, std::nano>(end - start).count());
  }
  (void)sink;
  std::sort(times.begin(), times.end());
  return times[times.size() / 2] / static_cast<double>(value_count);
}

std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }

// x * 2^k for |k| up to 2,100, by binary64 multiplications by powers of two
// (exact unless the product leaves the normal range), in steps of at most
// 2^1000 so that every factor is a normal number.
double times_power_of_two(double x, int k) {
  while (k != 0) {
    const int step = std::clamp(k, -1000, 1000);
    x *= std::bit_cast<double>(static_cast<std::uint64_t>(1023 + step) << 52);
    k -= step;
  }
  return x;
}
constexpr std::uint64_t kQuietNan = 0x7FF8000000000000ull;

// The spread of one method's results over the orders.
void measure_spread(MethodSpread &m, const MethodComparison &c) {
  std::vector<std::uint64_t> bits;
  bool all_finite = true;
  double least = INFINITY, greatest = -INFINITY;
  for (const std::optional<double> &r : m.results) {
    if (!r) {
      ++m.no_result;
      all_finite = false;
      continue;
    }
    // Every NaN is one result: its sign and payload depend on the
    // processor, not on the method.
    bits.push_back(std::isnan(*r) ? kQuietNan : bits_of(*r));
    if (!std::isfinite(*r)) {
      all_finite = false;
      continue;
    }
    least = std::min(least, *r);
    greatest = std::max(greatest, *r);
  }
  std::sort(bits.begin(), bits.end());
  m.distinct =
      static_cast<int>(std::unique(bits.begin(), bits.end()) - bits.begin());
  m.same_bits = m.no_result == 0 && m.distinct == 1;
  if (m.storage && std::isfinite(*m.storage))
    m.storage_error = error_in_ulps(*m.storage, c);
  if (all_finite && !m.results.empty()) {
    m.least_error = error_in_ulps(least, c);
    m.greatest_error = error_in_ulps(greatest, c);
  }
}

// The largest |error| over the orders, +infinity when not measured.
double largest_error(const MethodSpread &m) {
  if (!m.least_error || !m.greatest_error)
    return INFINITY;
  return std::max(std::fabs(m.least_error->approximate),
                  std::fabs(m.greatest_error->approximate));
}

} // namespace

// (result - exact) / 2^q, exactly and rounded once.
std::optional<UlpError> error_in_ulps(double result,
                                      const MethodComparison &c) {
  if (!c.ulp_exponent)
    return std::nullopt;
  ExactSum error;
  add_exact(error, result);
  subtract_exact(error, c.exact);
  return UlpError{
      exact_decimal(error, -*c.ulp_exponent),
      times_power_of_two(rounded_to_binary64(error), -*c.ulp_exponent)};
}

MethodComparison comparison_reference(const ExactSum &exact) {
  MethodComparison c;
  c.exact = exact;
  c.correctly_rounded = result(c.exact);
  if (is_finite(c.exact) && sign_of(c.exact) != 0 &&
      std::isfinite(c.correctly_rounded))
    c.ulp_exponent = ulp_exponent(c.correctly_rounded);
  return c;
}

const char *method_name(SummationMethod method) {
  return kMethods[static_cast<int>(method)].name;
}

MethodComparison compare_summation_methods(std::span<const double> values,
                                           const ComparisonSetting &setting) {
  // 1. The reference: the exact sum, rounded once.
  MethodComparison c = comparison_reference(summed_state<ExactSum>(values));
  c.value_count = values.size();
  c.random_orders = setting.random_orders;
  c.seed = setting.seed;

  // 2. Every method in every order.
  c.methods.resize(kSummationMethodCount);
  for (int k = 0; k < kSummationMethodCount; ++k)
    c.methods[static_cast<std::size_t>(k)].method = kMethods[k].method;
  Parts storage;
  for_each_order(values, setting, [&](std::string name, const Parts &parts) {
    if (c.order_names.empty())
      storage = parts;
    c.order_names.push_back(std::move(name));
    for (int k = 0; k < kSummationMethodCount; ++k)
      c.methods[static_cast<std::size_t>(k)].results.push_back(
          kMethods[k].sum(parts));
  });

  // 3. Each method's spread, its cost, then the ranking.
  for (int k = 0; k < kSummationMethodCount; ++k) {
    MethodSpread &m = c.methods[static_cast<std::size_t>(k)];
    m.storage = m.results.front();
    measure_spread(m, c);
    m.nanoseconds_per_value = nanoseconds_per_value(
        kMethods[k], storage, values.size(), setting.timing_repeats);
  }
  std::stable_sort(c.methods.begin(), c.methods.end(),
                   [](const MethodSpread &a, const MethodSpread &b) {
                     return largest_error(a) < largest_error(b);
                   });
  return c;
}

} // namespace sshsum
