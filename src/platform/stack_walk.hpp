#pragma once

// The stack walk of the calling thread, for the traceback of an error
// report.

#include <cstdint>
#include <string>
#include <vector>

namespace sshsum {

// One active call: the module that holds its code address and the address
// relative to that module's load address (what `addr2line -e MODULE`
// takes; absolute addresses change from run to run under address-space
// randomisation). On 32-bit Windows the address is the absolute one, which
// fits the traceback's eight hexadecimal digits.
struct StackFrame {
  std::string module;     // file name of the module, without its folder
  std::uintptr_t address; // relative to the module's load address
};

struct StackWalk {
  std::vector<StackFrame> frames; // innermost first
  bool complete = false;          // reached the outermost frame
};

// The most frames one walk lists; a deeper stack ends the walk early.
inline constexpr int kMaxStackFrames = 256;

// Walks the stack of the calling thread, innermost call first, leaving out
// the walk's own frame and the `skip` frames of its callers. A code address
// that belongs to no known module is listed with the module "Unknown" and
// its absolute address. Nothing needs to be made ready beforehand: the
// first walk finds the frames the way every later one does.
StackWalk walk_stack(int skip);

} // namespace sshsum
