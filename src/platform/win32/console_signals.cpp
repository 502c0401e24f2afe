// Console events on Windows: SetConsoleCtrlHandler. The system calls the
// routine on a thread it creates for each event, while the main thread goes
// on: exactly the event thread the handler expects.
#include "platform/console_signals.hpp"

#include <windows.h>

#include <atomic>

namespace sshsum {

namespace {

std::atomic<ConsoleEventHandler> event_handler{nullptr};

// Control-C, control-BREAK and the closing of the console window are the
// program's (the handler ends the process); every other event (log-off,
// shut-down) is left to the system's default.
BOOL WINAPI on_control_event(DWORD type) {
  const ConsoleEventHandler handler = event_handler.load();
  if (handler == nullptr)
    return FALSE;
  switch (type) {
  case CTRL_C_EVENT:
    handler(ConsoleEvent::control_c);
    return TRUE;
  case CTRL_BREAK_EVENT:
    handler(ConsoleEvent::control_break);
    return TRUE;
  case CTRL_CLOSE_EVENT:
    handler(ConsoleEvent::window_close);
    return TRUE;
  default:
    return FALSE;
  }
}

} // namespace

// Windows sends a console program no request to end other than the
// console's events: `on_termination` is never called.
void take_console_events(ConsoleEventHandler handler,
                         TerminationRequestHandler) {
  ConsoleEventHandler none = nullptr;
  if (!event_handler.compare_exchange_strong(none, handler))
    return;
  SetConsoleCtrlHandler(on_control_event, TRUE);
}

// The system takes every event the moment it comes.
void console_events_may_wait() {}
bool take_pending_console_event() { return false; }

int console_event_exit_status(ConsoleEvent event) {
  switch (event) {
  case ConsoleEvent::control_c:
    // STATUS_CONTROL_C_EXIT, the status of a program ended by control-C:
    // a run aborted before its report must not look successful.
    return static_cast<int>(0xC000013Au);
  case ConsoleEvent::control_break:
    return 1;
  case ConsoleEvent::window_close:
    return 2;
  }
  return 1;
}

// Windows starts every program with its own console routines: nothing to
// give back before starting another program.
void restore_default_signals() {}

} // namespace sshsum
