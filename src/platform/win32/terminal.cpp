// Windows has no controlling terminal for a dialog in text: the file
// chooser shows the system's file-open dialog at a console and reads the
// name from standard input otherwise, so the terminal dialog never starts.
#include "platform/terminal.hpp"
#include "platform/line_editor.hpp"

namespace sshsum {

bool open_terminal_session(TerminalSession &) { return false; }

void close_terminal_session(TerminalSession &) {}

void restore_terminal_modes() {}

void leave_terminal_session() {}

LineEditor *start_line_editor(const TerminalSession &, const char *) {
  return nullptr;
}

bool read_edited_line(LineEditor *, std::string &) { return false; }

void end_line_editor(LineEditor *) {}

} // namespace sshsum
