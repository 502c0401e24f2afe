// The stack walk uses the unwinder of the C++ runtime (_Unwind_Backtrace)
// directly. The C library's backtrace() would do the same through a copy of
// the unwinder that it loads on first use (libgcc_s, by dlopen): the program
// links its runtime statically, so its own unwinder is already there and
// nothing has to be loaded when a walk is made. The unwinder finds each
// frame's unwinding table through the dynamic linker's own lookup of the
// module that holds an address, and allocates nothing to collect the
// addresses: the first walk needs no preparation, even when memory has run
// out (only the frames listed afterwards take memory, and a walk cut short
// by that is reported as incomplete). The module of an address is the one
// whose loaded segments hold it, as the dynamic linker's list of modules
// (dl_iterate_phdr) gives them; that list also describes a statically
// linked program, which the dynamic linker's symbol lookup knows nothing of.

#include "platform/stack_walk.hpp"

#include <link.h>
#include <unistd.h>
#include <unwind.h>

namespace sshsum {

namespace {

// The return addresses found so far; the unwinder's first frame is that of
// collect_stack itself and is not kept.
struct CollectedAddresses {
  void **addresses;
  int capacity;
  int count = -1; // -1 until collect_stack's own frame has gone by
};

_Unwind_Reason_Code collect_address(struct _Unwind_Context *context,
                                    void *data) {
  auto *collected = static_cast<CollectedAddresses *>(data);
  if (collected->count >= 0) {
    if (collected->count == collected->capacity)
      return _URC_END_OF_STACK;
    collected->addresses[collected->count] =
        reinterpret_cast<void *>(_Unwind_GetIP(context));
  }
  ++collected->count;
  return _URC_NO_REASON;
}

// Fills `addresses` with up to `capacity` return addresses of the active
// calls, innermost first, starting with the caller's own frame; returns the
// count. The outermost frame may report a null address (the end of the
// thread's start routine): it is left out.
__attribute__((noinline)) int collect_stack(void **addresses, int capacity) {
  CollectedAddresses collected{addresses, capacity};
  _Unwind_Backtrace(collect_address, &collected);
  int count = collected.count < 0 ? 0 : collected.count;
  if (count > 1 && addresses[count - 1] == nullptr)
    --count;
  return count;
}

// The file name of the running executable, for the main program's frames:
// the dynamic linker lists it without a name.
std::string executable_name() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0)
    return "Unknown";
  return std::string(path, static_cast<std::size_t>(n));
}

std::string base_name(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The module whose loaded segments hold an address: its name as the
// dynamic linker has it (empty for the main program) and its load bias,
// which makes the address the one in the module's file (what addr2line
// takes: the offset in a position-independent module, the address itself
// in a program linked at a fixed address).
struct ModuleOfAddress {
  std::uintptr_t address;
  bool found = false;
  const char *name = nullptr;
  std::uintptr_t bias = 0;
};

int find_module(struct dl_phdr_info *info, std::size_t, void *data) {
  auto *module = static_cast<ModuleOfAddress *>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr) &segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD)
      continue;
    const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    if (module->address - start < segment.p_memsz) {
      module->found = true;
      module->name = info->dlpi_name;
      module->bias = info->dlpi_addr;
      return 1;
    }
  }
  return 0;
}

} // namespace

__attribute__((noinline)) StackWalk walk_stack(int skip) {
  void *addresses[kMaxStackFrames];
  // The return addresses of the active calls, innermost first, starting
  // with this function's own.
  const int count = collect_stack(addresses, kMaxStackFrames);
  StackWalk walk;
  // A walk that filled every slot may have stopped before the outermost
  // frame; one that found no frame did not start.
  walk.complete = count > 0 && count < kMaxStackFrames;
  for (int i = 1 + skip; i < count; ++i) {
    const auto address = reinterpret_cast<std::uintptr_t>(addresses[i]);
    ModuleOfAddress module{address};
    StackFrame frame;
    ::dl_iterate_phdr(find_module, &module);
    if (module.found) {
      frame.module = base_name(module.name != nullptr && *module.name
                                   ? std::string(module.name)
                                   : executable_name());
      frame.address = address - module.bias;
    } else {
      frame.module = "Unknown";
      frame.address = address;
    }
    walk.frames.push_back(std::move(frame));
  }
  return walk;
}

} // namespace sshsum
