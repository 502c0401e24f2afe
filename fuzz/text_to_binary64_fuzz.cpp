// Arbitrary bytes into the decimal conversion, under both x87 precision
// settings. Checks: no fault; the status is 0, 3 or 8; a refusal for size
// is infinity; and for tokens of the plain form digits[.digits][e[sign]digits]
// (which glibc strtod reads the same way) the value lies within one unit in
// the last place of the correctly rounded value, and without an exponent it
// equals the value of the same text with "E0" appended. On x86, a token that
// takes the short path also has its x87 operation checked against the
// integer emulation and against the conversion's own way to it (a binary64
// operation where that gives the same bits) under both settings.
#include "input/decimal/conversion_path.hpp"
#include "input/decimal/decimal_token.hpp"
#include "input/decimal/short_path.hpp"
#include "input/decimal/text_to_binary64.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using sshsum::ConversionStatus;

bool plain_form(const std::string &s) {
  std::size_t i = 0, digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9')
    ++i, ++digits;
  if (i < s.size() && s[i] == '.')
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
      ++digits;
  if (digits == 0)
    return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
      ++i;
    const std::size_t first = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - first < 4)
      ++i;
    if (i == first)
      return false;
  }
  return i == s.size();
}

void check(const std::string &text, sshsum::X87Setting setting) {
  const auto r = sshsum::text_to_binary64(text.data(), text.size(), setting);
  if (r.status != ConversionStatus::ok &&
      r.status != ConversionStatus::malformed &&
      r.status != ConversionStatus::too_large)
    std::abort();
  if (r.status == ConversionStatus::too_large && !std::isinf(r.value))
    std::abort();
  if (r.status == ConversionStatus::ok && plain_form(text) &&
      text.find_first_of("eE") == std::string::npos) {
    // Appending "E0" changes nothing but the route through the stages.
    const std::string longer = text + "E0";
    const auto g =
        sshsum::text_to_binary64(longer.data(), longer.size(), setting);
    if (std::bit_cast<std::uint64_t>(g.value) !=
            std::bit_cast<std::uint64_t>(r.value) ||
        g.status != r.status)
      std::abort();
  }
  if (r.status == ConversionStatus::ok && plain_form(text)) {
    const double want = std::strtod(text.c_str(), nullptr);
    const auto a = std::bit_cast<std::int64_t>(r.value);
    const auto b = std::bit_cast<std::int64_t>(want);
    if ((a > b ? a - b : b - a) > 1)
      std::abort();
  }
}

// The short path's operation of the token, if it takes that path, in the
// x87 unit and in the emulation under both settings.
void check_emulation(const std::string &text) {
#if SSHSUM_HAVE_X87
  using namespace sshsum;
  const DecimalToken token = scan_decimal_token(text.data(), text.size());
  if (token.form != TokenForm::number)
    return;
  const PathChoice choice = choose_conversion_path(token);
  const int t = static_cast<int>(choice.t);
  ShortOperation op;
  if (choice.path == ConversionPath::short_few_digits)
    op = few_digits_operation(token.lead, static_cast<int>(token.digits), t);
  else if (choice.path == ConversionPath::short_many_digits)
    op = exact_long_operation(kept_digits_value(token), t);
  else
    return;
  for (const X87Setting setting : {kX87Nearest53, kX87Nearest64}) {
    const auto x87 =
        std::bit_cast<std::uint64_t>(x87_operation(op.operand, op.t, setting));
    if (x87 != std::bit_cast<std::uint64_t>(
                   scale_by_power_of_ten_emulated(op.operand, op.t, setting)))
      std::abort();
    // The conversion's own way to the same result (for the 64-bit
    // setting's divisions: the checked binary64 quotient). At t = 0 the
    // conversion makes no operation: the operand is the value.
    if (op.t != 0 &&
        x87 != std::bit_cast<std::uint64_t>(scale_by_power_of_ten(op, setting)))
      std::abort();
  }
#else
  (void)text;
#endif
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  if (size == 0)
    return 0;
  const std::string text(reinterpret_cast<const char *>(data), size);
  for (const sshsum::X87Setting setting :
       {sshsum::kX87Nearest53, sshsum::kX87Nearest64})
    check(text, setting);
  check_emulation(text);
  return 0;
}
