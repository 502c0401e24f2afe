#include "numerics/run_analysis.hpp"

#include "numerics/binary128_add_binary64.hpp"
#include "numerics/nearest_binary64.hpp"
#include "numerics/portable_analysis.hpp"
#include "numerics/sse_rules.hpp"
#include "numerics/wide_integer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace sshsum {
namespace {

constexpr std::uint64_t kSign = 0x8000000000000000ull;
constexpr std::uint64_t kExponentField = 0x7FF0000000000000ull;

std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }

bool finite(double x) {
  return (bits_of(x) & kExponentField) != kExponentField;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

double magnitude_of(double x) {
  return std::bit_cast<double>(bits_of(x) & ~kSign);
}

ExactSum exact_of(double x) {
  ExactSum s;
  add_exact(s, x);
  return s;
}

ExactSum exact_of(const Binary128 &x) {
  ExactSum s;
  add_exact(s, x);
  return s;
}

// ------------------------------------------------------------ upper bounds

// x * 2^exponent rounded up to a 64-bit m.
UpperBound rounded_up(UInt128 x, int exponent) {
  const int bits = bit_length(x);
  if (bits <= 64)
    return {low_word(x), exponent};
  int drop = bits - 64;
  const UInt128 kept = x >> drop;
  std::uint64_t m = low_word(kept);
  if ((kept << drop) != x && ++m == 0) { // a carry out: 2^64 = 2^63 * 2
    m = std::uint64_t{1} << 63;
    ++drop;
  }
  return {m, exponent + drop};
}

// The same number with the top bit of m at bit 63 (zero stays zero).
UpperBound normalized(UpperBound b) {
  if (b.m == 0)
    return b;
  const int s = std::countl_zero(b.m);
  return {b.m << s, b.exponent - s};
}

// a + b, rounded up (by at most one unit of the larger's 64 bits).
UpperBound plus_up(UpperBound a, UpperBound b) {
  if (a.m == 0)
    return b;
  if (b.m == 0)
    return a;
  a = normalized(a);
  b = normalized(b);
  if (a.exponent < b.exponent)
    std::swap(a, b);
  const int d = a.exponent - b.exponent;
  // b < 2^64 * 2^b.exponent <= one unit of a.
  if (d >= 64)
    return rounded_up(make_uint128(0, a.m) + UInt128{1}, a.exponent);
  return rounded_up((make_uint128(0, a.m) << d) + UInt128{b.m}, b.exponent);
}

UpperBound bound_of(const ExactSum &magnitude) {
  const TopBits t = top_bits_up(magnitude);
  return {t.m, t.exponent};
}

// gamma(k) * magnitude, rounded up, with u = 2^-precision: gamma(k) = x /
// (1 - x) for x = k u, and 1 / (1 - x) <= 1 + x + 2 x^2 for x <= 1/2, so
// gamma(k) <= k u R / 2^62 with R = 2^62 + k 2^(62 - precision) + 1: the
// last 1 covers 2 x^2 2^62 and any fraction of the middle term (k below
// 2^14, precision 53 or 113).
UpperBound gamma_times(int k, int precision, const ExactSum &magnitude) {
  const auto kk = static_cast<std::uint64_t>(k);
  std::uint64_t r = (std::uint64_t{1} << 62) + 1;
  if (precision <= 62)
    r += kk << (62 - precision);
  const UpperBound g = rounded_up(multiply_64x64(kk, r), -62 - precision);
  const UpperBound m = bound_of(magnitude);
  if (m.m == 0)
    return {};
  return rounded_up(multiply_64x64(g.m, m.m), g.exponent + m.exponent);
}

// count * 2^-1022.
UpperBound flush_term(int count) {
  return {static_cast<std::uint64_t>(count), -1022};
}

// ----------------------------------------------------- followed additions

// The additions of a binary64 sum under the run's modes, one by one: every
// result's magnitude summed exactly (the a-posteriori bound's sum), and the
// events where flush-to-zero or denormals-are-zero put a zero in place of
// a number below 2^-1022 (each changes the sum by less than 2^-1022).
struct Followed {
  sse::Modes modes;
  ExactSum magnitudes;
  int flush_events = 0;
  bool track = true; // sum the magnitudes (the plot's orders without a band
                     // need only the results)

  double add(double a, double b) {
    const bool daz_a = modes.denormals_are_zero && sse::is_subnormal(a);
    const bool daz_b = modes.denormals_are_zero && sse::is_subnormal(b);
    const double unflushed =
        sse::add(sse::operand(a, modes), sse::operand(b, modes), {});
    const bool ftz = modes.flush_to_zero && sse::is_subnormal(unflushed);
    flush_events += (daz_a ? 1 : 0) + (daz_b ? 1 : 0) + (ftz ? 1 : 0);
    const double r = sse::add(a, b, modes);
    if (track)
      add_exact(magnitudes, magnitude_of(r));
    return r;
  }
};

// A four-way interleaved sum (numerics/binary64_sums.hpp), followed.
struct Interleaved {
  Followed f;
  double p[4] = {0.0, 0.0, 0.0, 0.0};
  void visit(int n, double x) { p[n % 4] = f.add(p[n % 4], x); }
  // (P0 + P2) + (P1 + P3), not followed.
  double result_now() const {
    const sse::Modes m = f.modes;
    return sse::add(sse::add(p[0], p[2], m), sse::add(p[1], p[3], m), m);
  }
  // (P0 + P2) + (P1 + P3): the result, its three additions followed.
  double finish() {
    const double a = f.add(p[0], p[2]);
    const double b = f.add(p[1], p[3]);
    return f.add(a, b);
  }
};

constexpr int kInterleavedAdditions = kDatasetSize + 3;

// The index in storage order of the value visited n-th (0-based) in an
// order of the sums.
enum class Order { storage, records_reversed, positions_reversed, by_position };

int storage_index(Order order, int n) {
  const int j = n / kValuesPerRecord, i = n % kValuesPerRecord;
  switch (order) {
  case Order::storage:
    return n;
  case Order::records_reversed:
    return (kRecordCount - 1 - j) * kValuesPerRecord + i;
  case Order::positions_reversed:
    return j * kValuesPerRecord + (kValuesPerRecord - 1 - i);
  case Order::by_position:
    return (n % kRecordCount) * kValuesPerRecord + n / kRecordCount;
  }
  return n;
}

// The sign split's selection of x (sse::keep_positive or keep_negative),
// counting a subnormal that denormals-are-zero leaves out.
double selected(double x, bool positive, Followed &f) {
  const sse::Modes m = f.modes;
  const double kept =
      positive ? sse::keep_positive(x, m) : sse::keep_negative(x, m);
  if (m.denormals_are_zero && sse::is_subnormal(x) &&
      ((bits_of(x) & kSign) == 0) == positive)
    ++f.flush_events;
  return kept;
}

// The a-posteriori sum of magnitudes and the flush events of each binary64
// sum of the report, followed under the run's modes.
struct FollowedSums {
  Followed row, row_reverse, col_reverse, plus, minus, plus_minus, row10;
};

FollowedSums follow_sums(const DatasetArray &first, const DatasetArray &second,
                         sse::Modes modes) {
  FollowedSums out;
  const auto whole = [&](const DatasetArray &data, Order order) {
    Interleaved s{{modes, {}, 0}};
    for (int n = 0; n < kDatasetSize; ++n)
      s.visit(n, data.data()[storage_index(order, n)]);
    s.finish();
    return s.f;
  };
  out.row = whole(first, Order::storage);
  out.row_reverse = whole(first, Order::records_reversed);
  out.col_reverse = whole(first, Order::positions_reversed);
  out.row10 = whole(second, Order::storage);
  Interleaved plus{{modes, {}, 0}}, minus{{modes, {}, 0}};
  for (int n = 0; n < kDatasetSize; ++n) {
    const double x = first.data()[n];
    plus.visit(n, selected(x, true, plus.f));
    minus.visit(n, selected(x, false, minus.f));
  }
  const double a = plus.finish(), b = minus.finish();
  out.plus = plus.f;
  out.minus = minus.f;
  // sum_plus +sum_minus: both sums' additions and one more.
  out.plus_minus = {modes, plus.f.magnitudes,
                    plus.f.flush_events + minus.f.flush_events};
  add_exact(out.plus_minus.magnitudes, minus.f.magnitudes);
  out.plus_minus.add(a, b);
  return out;
}

// The binary128 sum one value at a time from +0 in `order`: u * the sum of
// the magnitudes of its partial sums.
ExactSum binary128_magnitudes(const DatasetArray &data, Order order) {
  Binary128 sum;
  ExactSum magnitudes;
  for (int n = 0; n < kDatasetSize; ++n) {
    sum = binary128_add_binary64(sum, data.data()[storage_index(order, n)]);
    Binary128 m = sum;
    m.hi &= ~kSign;
    add_exact(magnitudes, m);
  }
  return magnitudes;
}

// ------------------------------------------------------------- readings

ReadingAnalysis reading_sums(const DatasetArray &data,
                             const ReadingTokens &tokens) {
  ReadingAnalysis r;
  const double *v = data.data();
  // 1. Each value into the sum of its sign (a NaN into neither, counted).
  for (int n = 0; n < kDatasetSize; ++n) {
    const double x = v[n];
    const std::uint64_t b = bits_of(x);
    const bool nan = (b & ~kSign) > kExponentField;
    r.nans += nan ? 1 : 0;
    r.subnormals += sse::is_subnormal(x) ? 1 : 0;
    if (!nan && (b & ~kSign) != 0)
      add_exact((b & kSign) != 0 ? r.negative : r.positive, x);
  }
  // 2. The others from them: all = positive + negative, sum|x| = positive -
  // negative, each with the NaNs counted.
  subtract_exact(r.negative_magnitude, r.negative);
  r.all = r.positive;
  add_exact(r.all, r.negative);
  r.magnitude = r.positive;
  add_exact(r.magnitude, r.negative_magnitude);
  r.all.nans = r.magnitude.nans = static_cast<std::uint32_t>(r.nans);
  r.rounded = rounded_to_binary64(r.all);
  r.beyond_range = is_finite(r.all) && !finite(r.rounded);
  // The values read other than as the nearest binary64 of their token.
  r.tokens_known = tokens.known();
  for (std::size_t n = 0; r.tokens_known && n < tokens.size.size(); ++n) {
    const double x = v[n];
    const std::optional<double> read_as = nearest_binary64(tokens.at(n));
    if (!read_as || !finite(x))
      continue;
    const double nearest = *read_as;
    if (!finite(nearest) || bits_of(nearest) == bits_of(x))
      continue;
    // The steps between two binary64 values of one sign are the distance
    // of their bit patterns; across zero, the two distances to it added.
    const std::uint64_t a = bits_of(x), b = bits_of(nearest);
    const std::uint64_t steps = ((a ^ b) & kSign) == 0
                                    ? (a > b ? a - b : b - a)
                                    : (a & ~kSign) + (b & ~kSign);
    ++r.not_nearest;
    r.largest_steps = std::max(r.largest_steps, steps);
  }
  return r;
}

// ------------------------------------------------------------- results

// A result's error and ulps against `reference`.
void measure(ResultAnalysis &r, const ExactSum &value,
             const ExactSum &reference) {
  if (!is_finite(value) || !is_finite(reference)) {
    r.no_ulps = NoUlps::no_error;
    return;
  }
  ExactSum error = value;
  subtract_exact(error, reference);
  r.error = error;
  const double rounded = rounded_to_binary64(reference);
  if (sign_of(reference) == 0) {
    r.no_ulps = NoUlps::exact_zero;
  } else if (!finite(rounded)) {
    r.no_ulps = NoUlps::beyond_range;
  } else {
    r.ulp_exponent = ulp_exponent(rounded);
    // |error| * 2^-q below 2^1024, or beyond the binary64 range.
    const TopBits t = top_bits(error);
    if (t.m != 0 && t.exponent + 64 - r.ulp_exponent > 1024)
      r.no_ulps = NoUlps::too_large;
  }
}

ResultAnalysis binary64_result(const char *label, double value,
                               const ReadingAnalysis &reading,
                               SummedValues summed, int depth, int additions,
                               const Followed &followed, double gradual) {
  ResultAnalysis r;
  r.label = label;
  r.value = value;
  r.summed = summed;
  r.depth = depth;
  r.additions = additions;
  const ExactSum &reference =
      summed == SummedValues::positive   ? reading.positive
      : summed == SummedValues::negative ? reading.negative
                                         : reading.all;
  const ExactSum &magnitude =
      summed == SummedValues::positive   ? reading.positive
      : summed == SummedValues::negative ? reading.negative_magnitude
                                         : reading.magnitude;
  measure(r, exact_of(value), reference);
  if (r.error) {
    // +0.0 and -0.0 both stand for an exact zero.
    const double rounded = rounded_to_binary64(reference);
    r.correctly_rounded = bits_of(value) == bits_of(rounded) ||
                          ((bits_of(value) | bits_of(rounded)) & ~kSign) == 0;
  }
  r.flush_changed = bits_of(value) != bits_of(gradual);
  r.flush_events = followed.flush_events;
  // The bounds: none when the values hold a NaN or an infinity (the sign
  // split leaves NaNs out of its parts), or when a sum overflowed.
  const bool values_finite =
      summed == SummedValues::all ? is_finite(reading.all) : true;
  if (!values_finite) {
    r.no_bound = NoBound::special_values;
  } else if (!finite(value) || !is_finite(followed.magnitudes)) {
    r.no_bound = NoBound::overflow;
  } else {
    UpperBound a = gamma_times(depth, 53, magnitude);
    if (r.flush_changed) {
      // Each addition may flush its result; under denormals-are-zero each
      // operand read as zero: a value of the data (with flush-to-zero, no
      // partial sum is subnormal), or any operand without it
      // (every subnormal value of the reading counts, for a part too).
      const sse::Modes m = followed.modes;
      r.flush_terms =
          (m.flush_to_zero ? additions : 0) +
          (m.denormals_are_zero
               ? (m.flush_to_zero ? reading.subnormals : 2 * additions)
               : 0);
      a = plus_up(a, flush_term(r.flush_terms));
    }
    r.a_priori = a;
    UpperBound p = bound_of(followed.magnitudes);
    p.exponent -= 53;
    r.a_posteriori = plus_up(p, flush_term(followed.flush_events));
  }
  return r;
}

ResultAnalysis binary128_result(const char *label, const Binary128 &value,
                                const ReadingAnalysis &reading,
                                const ExactSum &magnitudes) {
  ResultAnalysis r;
  r.label = label;
  r.binary128 = true;
  r.value128 = value;
  r.precision = 113;
  r.depth = kDatasetSize - 1;
  r.additions = kDatasetSize;
  measure(r, exact_of(value), reading.all);
  r.correctly_rounded = r.error && sign_of(*r.error) == 0;
  if (!is_finite(reading.all)) {
    r.no_bound = NoBound::special_values;
  } else {
    r.a_priori = gamma_times(r.depth, 113, reading.magnitude);
    UpperBound p = bound_of(magnitudes);
    p.exponent -= 113;
    r.a_posteriori = p;
  }
  return r;
}

// The ranking: by |error| in ulps, exactly; the results without ulps but
// with an error after them, by |error|; those without an error last; the
// report's order among equals.
std::vector<int> ranking_of(const std::vector<ResultAnalysis> &results) {
  std::vector<int> order(results.size());
  for (std::size_t k = 0; k < order.size(); ++k)
    order[k] = static_cast<int>(k);
  const auto group = [](const ResultAnalysis &r) {
    return !r.error ? 2 : (r.no_ulps == NoUlps::none ? 0 : 1);
  };
  std::stable_sort(order.begin(), order.end(), [&](int i, int j) {
    const ResultAnalysis &a = results[static_cast<std::size_t>(i)];
    const ResultAnalysis &b = results[static_cast<std::size_t>(j)];
    if (group(a) != group(b))
      return group(a) < group(b);
    if (group(a) == 2)
      return false;
    const bool ulps = group(a) == 0;
    return compare_magnitudes(*a.error, ulps ? -a.ulp_exponent : 0, *b.error,
                              ulps ? -b.ulp_exponent : 0) < 0;
  });
  return order;
}

// ------------------------------------------------------------- the plot

// x * 2^scale, approximately (from its top bits), held within the binary64
// range: enough to draw.
double scaled(const ExactSum &x, int scale) {
  const TopBits t = top_bits(x);
  if (t.m == 0)
    return 0.0;
  int e = t.exponent + scale + 11;
  if (e > 960)
    e = 960; // beyond any axis
  double v = static_cast<double>(t.m >> 11);
  while (e != 0) {
    const int step = std::clamp(e, -1000, 1000);
    v *= std::bit_cast<double>(static_cast<std::uint64_t>(1023 + step) << 52);
    e -= step;
  }
  return sign_of(x) < 0 ? -v : v;
}

// The error after `visited` values of a running result against the exact
// sum of those values, in units of 2^unit: NaN where either is not a
// number.
double running_error(const ExactSum &result, const ExactSum &exact, int unit) {
  if (!is_finite(result) || !is_finite(exact))
    return kNaN;
  ExactSum e = result;
  subtract_exact(e, exact);
  return scaled(e, -unit);
}

void note_non_finite(PlotSeries &s, int visited, double value) {
  if (s.non_finite_at == 0 && !finite(value)) {
    s.non_finite_at = visited;
    s.non_finite_value = value;
  }
}

constexpr int kPlotStep = kValuesPerRecord; // 64 points per order

// The exact sums of the values visited in `order` after every 120 of them.
// In the orders that visit whole records one after another (storage order,
// records reversed, each record reversed) they are sums of whole records:
// each record is summed once and the sums are added up in the order's
// sequence of records.
std::vector<ExactSum> checkpoint_sums(const DatasetArray &data, Order order) {
  std::vector<ExactSum> out;
  ExactSum running;
  if (order == Order::by_position) {
    for (int n = 0; n < kDatasetSize; ++n) {
      add_exact(running, data.data()[storage_index(order, n)]);
      if ((n + 1) % kPlotStep == 0)
        out.push_back(running);
    }
    return out;
  }
  static_assert(kPlotStep == kValuesPerRecord);
  for (int k = 0; k < kRecordCount; ++k) {
    const int j = order == Order::records_reversed ? kRecordCount - 1 - k : k;
    for (int i = 0; i < kValuesPerRecord; ++i)
      add_exact(running, data.data()[j * kValuesPerRecord + i]);
    out.push_back(running);
  }
  return out;
}

PlotSeries binary64_series(const char *label, const DatasetArray &data,
                           Order order, sse::Modes m, int unit,
                           const std::vector<ExactSum> &exact_at,
                           std::vector<double> *band) {
  PlotSeries s;
  s.label = label;
  Interleaved sum{{m, {}, 0, band != nullptr}};
  for (int n = 0; n < kDatasetSize; ++n) {
    const double x = data.data()[storage_index(order, n)];
    sum.visit(n, x);
    const double result = sum.result_now();
    note_non_finite(s, n + 1, result);
    if ((n + 1) % kPlotStep != 0)
      continue;
    s.errors.push_back(
        running_error(exact_of(result), exact_at[s.errors.size()], unit));
    if (band) {
      // The bound of the result now: its three last additions followed
      // in a copy.
      Interleaved now = sum;
      now.finish();
      double b = kNaN;
      if (is_finite(now.f.magnitudes))
        b = scaled(now.f.magnitudes, -53 - unit) +
            scaled(exact_of(static_cast<double>(now.f.flush_events)),
                   -1022 - unit);
      band->push_back(b);
    }
  }
  return s;
}

// Storage order split by sign: the running sum_plus + sum_minus.
PlotSeries split_series(const DatasetArray &data, sse::Modes m, int unit,
                        const std::vector<ExactSum> &exact_at) {
  PlotSeries s;
  s.label = "sum_plus +sum_minus";
  Interleaved plus{{m, {}, 0, false}}, minus{{m, {}, 0, false}};
  for (int n = 0; n < kDatasetSize; ++n) {
    const double x = data.data()[n];
    plus.visit(n, selected(x, true, plus.f));
    minus.visit(n, selected(x, false, minus.f));
    const double result = sse::add(plus.result_now(), minus.result_now(), m);
    note_non_finite(s, n + 1, result);
    if ((n + 1) % kPlotStep == 0)
      s.errors.push_back(
          running_error(exact_of(result), exact_at[s.errors.size()], unit));
  }
  return s;
}

PlotSeries binary128_series(const char *label, const DatasetArray &data,
                            Order order, int unit,
                            const std::vector<ExactSum> &exact_at) {
  PlotSeries s;
  s.label = label;
  s.binary128 = true;
  Binary128 sum;
  for (int n = 0; n < kDatasetSize; ++n) {
    const double x = data.data()[storage_index(order, n)];
    sum = binary128_add_binary64(sum, x);
    // The exponent field all ones: an infinity or a NaN.
    if (s.non_finite_at == 0 && ((sum.hi >> 48) & 0x7FFF) == 0x7FFF) {
      s.non_finite_at = n + 1;
      s.non_finite_value = ((sum.hi & 0xFFFFFFFFFFFFull) | sum.lo) != 0 ? kNaN
                           : (sum.hi >> 63) != 0 ? -kInfinity
                                                 : kInfinity;
    }
    if ((n + 1) % kPlotStep == 0)
      s.errors.push_back(
          running_error(exact_of(sum), exact_at[s.errors.size()], unit));
  }
  return s;
}

} // namespace

RunAnalysis analyse_run(const DatasetArray &first, const DatasetArray &second,
                        const SumResults &results, const RunFacts &facts) {
  RunAnalysis a;
  a.first = reading_sums(first, facts.first_tokens);
  a.second = reading_sums(second, facts.second_tokens);
  a.same_file = facts.second_reading_same_file;
  a.processor_level = facts.processor_level;
  a.flush_to_zero = facts.flush_to_zero;
  a.denormals_are_zero = facts.denormals_are_zero;
  const sse::Modes run{facts.flush_to_zero, facts.denormals_are_zero};
  const ReadingAnalysis &one = a.first, &two = a.second;

  // 1. The condition number.
  if (!is_finite(one.all)) {
    a.no_condition = NoCondition::no_exact_sum;
  } else if (sign_of(one.magnitude) == 0) {
    a.no_condition = NoCondition::all_zero;
  } else if (sign_of(one.all) == 0) {
    a.no_condition = NoCondition::cancel;
  } else {
    const TopBits m = top_bits(one.magnitude), s = top_bits(one.all);
    a.condition =
        static_cast<double>(m.m >> 11) / static_cast<double>(s.m >> 11);
    a.condition_exponent = m.exponent - s.exponent;
    if (a.condition_exponent >= 1023)
      a.no_condition = NoCondition::beyond_range;
  }
  a.sign_split_nans = one.nans;

  // 2. The report's sums, each against the exact sum of the values it
  // summed. Each binary64 one is a four-way interleaved sum of 7,680
  // values: 1,919 roundings in its partial sum (the first value enters
  // exactly), then P0 + P2 or P1 + P3, then A + B.
  const int depth = kDatasetSize / 4 - 1 + 2;
  const FollowedSums f = follow_sums(first, second, run);
  const sse::Modes gradual{};
  const double plus = portable::interleaved_sum_positive(first, gradual);
  const double minus = portable::interleaved_sum_negative(first, gradual);
  const double row =
      portable::interleaved_sum(first, VisitingOrder::storage, gradual);
  const double row10 =
      portable::interleaved_sum(second, VisitingOrder::storage, gradual);
  const double row_reverse = portable::interleaved_sum(
      first, VisitingOrder::records_reversed, gradual);
  const double col_reverse = portable::interleaved_sum(
      first, VisitingOrder::positions_reversed, gradual);
  const double plus_minus = sse::add(plus, minus, gradual);
  constexpr SummedValues all = SummedValues::all;
  a.results = {
      binary64_result("sum_row", results.sum_row, one, all, depth,
                      kInterleavedAdditions, f.row, row),
      binary64_result("sum_col", results.sum_col, one, all, depth,
                      kInterleavedAdditions, f.row, row),
      binary64_result("sum_row_reverse", results.sum_row_reverse, one, all,
                      depth, kInterleavedAdditions, f.row_reverse, row_reverse),
      binary64_result("sum_col_reverse", results.sum_col_reverse, one, all,
                      depth, kInterleavedAdditions, f.col_reverse, col_reverse),
      binary64_result("sum_plus", results.sum_plus, one, SummedValues::positive,
                      depth, kInterleavedAdditions, f.plus, plus),
      binary64_result("sum_minus", results.sum_minus, one,
                      SummedValues::negative, depth, kInterleavedAdditions,
                      f.minus, minus),
      binary64_result("sum_plus +sum_minus", results.sum_plus_minus, one, all,
                      depth + 1, 2 * kInterleavedAdditions + 1, f.plus_minus,
                      plus_minus),
      binary128_result("sum_row_16", results.sum_row_16, one,
                       binary128_magnitudes(first, Order::by_position)),
      binary128_result("sum_col_16", results.sum_col_16, one,
                       binary128_magnitudes(first, Order::storage)),
      binary64_result("sum_row_10", results.sum_row_10, two, all, depth,
                      kInterleavedAdditions, f.row10, row10),
      binary64_result("sum_col_10", results.sum_col_10, two, all, depth,
                      kInterleavedAdditions, f.row10, row10),
  };
  a.results[9].second_reading = a.results[10].second_reading = true;
  a.ranking = ranking_of(a.results);
  for (const ResultAnalysis &r : a.results)
    if (!r.binary128 && r.flush_changed) {
      const std::array<double, 11> gradual_of{
          row,        row, row_reverse, col_reverse, plus, minus,
          plus_minus, 0.0, 0.0,         row10,       row10};
      const auto k = static_cast<std::size_t>(&r - a.results.data());
      a.gradual_underflow_changes.push_back({r.label, r.value, gradual_of[k]});
    }

  // 3. The second reading against the first.
  for (int n = 0; n < kDatasetSize; ++n) {
    const double x = first.data()[n], y = second.data()[n];
    if (bits_of(x) == bits_of(y))
      continue;
    ReadingDifference d;
    d.record = n / kValuesPerRecord + 1;
    d.position = n % kValuesPerRecord + 1;
    const auto k = static_cast<std::size_t>(n);
    if (facts.second_tokens.known())
      d.token = facts.second_tokens.at(k);
    if (facts.first_tokens.known())
      d.first_token = facts.first_tokens.at(k);
    d.same_token = !facts.first_tokens.known() ||
                   !facts.second_tokens.known() || d.token == d.first_token;
    a.other_token_differences += d.same_token ? 0 : 1;
    d.first = x;
    d.second = y;
    if (finite(x) && finite(y)) {
      ExactSum diff = exact_of(y);
      subtract_exact(diff, x);
      d.difference = diff;
      d.ulp_exponent = ulp_exponent(x);
    }
    a.differences.push_back(std::move(d));
  }
  if (is_finite(one.all) && is_finite(two.all)) {
    ExactSum diff = two.all;
    subtract_exact(diff, one.all);
    a.exact_difference = diff;
  }
  if (finite(results.sum_row) && finite(results.sum_row_10)) {
    ExactSum diff = exact_of(results.sum_row_10);
    subtract_exact(diff, results.sum_row);
    a.report_difference = diff;
  }

  // 4. The growth of the error, in ulps of the exact sum when it has one,
  // else in ulps of sum|x| (its finite part).
  a.plot_unit_is_ulp =
      is_finite(one.all) && sign_of(one.all) != 0 && !one.beyond_range;
  a.plot_unit_exponent = ulp_exponent(
      a.plot_unit_is_ulp ? one.rounded : rounded_to_binary64(one.magnitude));
  const int unit = a.plot_unit_exponent;
  const std::vector<ExactSum> storage = checkpoint_sums(first, Order::storage);
  a.series.push_back(binary64_series("sum_row", first, Order::storage, run,
                                     unit, storage, &a.band));
  a.series.push_back(binary64_series(
      "sum_row_reverse", first, Order::records_reversed, run, unit,
      checkpoint_sums(first, Order::records_reversed), nullptr));
  // Each record reversed: after every 120 values, the same records as in
  // storage order.
  a.series.push_back(binary64_series("sum_col_reverse", first,
                                     Order::positions_reversed, run, unit,
                                     storage, nullptr));
  a.series.push_back(split_series(first, run, unit, storage));
  a.series.push_back(
      binary128_series("sum_row_16", first, Order::by_position, unit,
                       checkpoint_sums(first, Order::by_position)));
  a.series.push_back(
      binary128_series("sum_col_16", first, Order::storage, unit, storage));
  return a;
}

} // namespace sshsum
