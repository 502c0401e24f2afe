#pragma once

#include "input/decimal/conversion_path.hpp"
#include "input/decimal/x87_setting.hpp"

#include <cstddef>
#include <cstdint>

namespace sshsum {

// Status of a decimal conversion.
enum class ConversionStatus : std::int64_t {
  ok = 0,
  malformed = 3, // text not of an accepted form
  too_large = 8, // magnitude beyond binary64
};

struct Binary64Conversion {
  double value;
  ConversionStatus status;
};

// Turns the text of one numeric token (at least one byte; no blank, comma or
// asterisk) into a binary64 value. `setting` is the x87 precision and
// rounding control that the short path's one x87 operation runs under
// (kX87Nearest53 for the first reading of the data file, kX87Nearest64 for
// the second); the result depends on nothing else, in particular not on
// the calling thread's control word.
Binary64Conversion text_to_binary64(const char *text, std::size_t length,
                                    X87Setting setting) noexcept;

// The same conversion, also telling which path produced the value.
struct TracedConversion {
  Binary64Conversion result;
  ConversionPath path;
};
TracedConversion text_to_binary64_traced(const char *text, std::size_t length,
                                         X87Setting setting) noexcept;

} // namespace sshsum
