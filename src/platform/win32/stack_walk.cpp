// The stack walk on Windows: the debug-help library's StackWalk from the
// context that RtlCaptureContext takes of the calling thread.
//
//   1. SymInitialize for this process, loading the modules' tables (the
//      walk needs the unwind tables of x86-64 code).
//   2. RtlCaptureContext: the registers at this point of walk_stack.
//   3. StackWalk frame by frame, innermost first, with the debug-help
//      library's own function-table and module-base routines. The first
//      frame is walk_stack's own.
//   4. For each code address, VirtualQuery gives the base of the module
//      that holds it and GetModuleFileNameA that module's file name.
//   5. SymCleanup.
// StackWalk answers FALSE both when it fails and when it is asked for the
// caller of the outermost frame; it tells the outermost frame by its
// return address, which it sets to zero. So the walk is complete when it
// stops after a frame without a return address, before kMaxStackFrames
// frames; it failed when it stops while a caller was still to come, and it
// did not start when SymInitialize fails or no frame is found.
#include "platform/stack_walk.hpp"

#include <windows.h>

#include <dbghelp.h>

namespace {

// One step of the walk. On x86-64 the debug-help header names the 64-bit
// walk StackWalk by a macro, which would also rename the StackWalk record
// of the interface: the call is made here and the macro dropped after it.
BOOL walk_one_frame(DWORD machine, HANDLE process, HANDLE thread,
                    STACKFRAME *frame, CONTEXT *context) {
  return ::StackWalk(machine, process, thread, frame, context, nullptr,
                     SymFunctionTableAccess, SymGetModuleBase, nullptr);
}

} // namespace

#undef StackWalk

namespace sshsum {

namespace {

std::string base_name(const char *path) {
  std::string name = path;
  const std::size_t slash = name.find_last_of("\\/");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The module of `address` and the address as the traceback shows it.
StackFrame frame_of(DWORD64 pc) {
  StackFrame frame;
  frame.module = "Unknown";
  frame.address = static_cast<std::uintptr_t>(pc);
  MEMORY_BASIC_INFORMATION region{};
  if (VirtualQuery(reinterpret_cast<const void *>(frame.address), &region,
                   sizeof region) == 0 ||
      region.AllocationBase == nullptr)
    return frame;
  const auto module = static_cast<HMODULE>(region.AllocationBase);
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(module, path, sizeof path);
  if (length == 0 || length >= sizeof path)
    return frame;
  frame.module = base_name(path);
#if defined(_WIN64)
  // Eight hexadecimal digits do not hold a 64-bit address: relative to the
  // module, as on Linux.
  frame.address -= reinterpret_cast<std::uintptr_t>(module);
#endif
  return frame;
}

} // namespace

__attribute__((noinline)) StackWalk walk_stack(int skip) {
  StackWalk walk;
  const HANDLE process = GetCurrentProcess();
  const HANDLE thread = GetCurrentThread();
  if (!SymInitialize(process, nullptr, TRUE))
    return walk;

  CONTEXT context{};
  context.ContextFlags = CONTEXT_FULL;
  RtlCaptureContext(&context);
  STACKFRAME frame{};
#if defined(_WIN64)
  const DWORD machine = IMAGE_FILE_MACHINE_AMD64;
  frame.AddrPC.Offset = context.Rip;
  frame.AddrFrame.Offset = context.Rbp;
  frame.AddrStack.Offset = context.Rsp;
#else
  const DWORD machine = IMAGE_FILE_MACHINE_I386;
  frame.AddrPC.Offset = context.Eip;
  frame.AddrFrame.Offset = context.Ebp;
  frame.AddrStack.Offset = context.Esp;
#endif
  frame.AddrPC.Mode = AddrModeFlat;
  frame.AddrFrame.Mode = AddrModeFlat;
  frame.AddrStack.Mode = AddrModeFlat;

  int seen = 0;
  bool caller_to_come = true; // walk_stack's own frame, first of all
  while (seen < kMaxStackFrames + 1 + skip) {
    if (!walk_one_frame(machine, process, thread, &frame, &context) ||
        frame.AddrPC.Offset == 0) {
      walk.complete = !caller_to_come;
      break;
    }
    caller_to_come = frame.AddrReturn.Offset != 0;
    if (seen++ < 1 + skip)
      continue; // walk_stack's own frame and the callers to leave out
    walk.frames.push_back(frame_of(frame.AddrPC.Offset));
  }
  SymCleanup(process);
  return walk;
}

} // namespace sshsum
