// The data file chooser: set-up, the choice of dialog, the scripted mode
// and handing back the choice.
//
//   1. The title is the 80-character field up to its NUL; the dialog opens
//      in "Dat" below the current directory (the current directory itself
//      when there is no such folder) with "Data Files (*.dat)" selected.
//   2. The desktop's file-open dialog (on Windows the system's own) is
//      tried first when standard input is a terminal or a console (or
//      SSHSUM_CHOOSER=graphical); it is unavailable without a display or
//      its library, or with SSHSUM_CHOOSER=terminal.
//   3. Otherwise, with a terminal on standard input and a controlling
//      terminal, the terminal dialog runs there; otherwise one line of
//      standard input is the typed name (end of input or an empty line
//      cancels; only a file name is a choice: a folder or a pattern would
//      only change the dialog's view, and then the input ends, so such a
//      name goes to the open as it is, and the open's error names it).
//   4. A choice writes the path and its NUL into file_name and moves the
//      current directory to the chosen file's folder, where "ssh.dat" and
//      "ssh.rez" are later found (a folder that cannot be entered ends the
//      run with the error an open there would give); anything else leaves
//      the current directory where it was, and file_name as it was unless
//      a name was handed on.

#include "chooser/file_chooser.hpp"

#include "chooser/chooser_dialog.hpp"
#include "io/environment.hpp"
#include "io/error_report.hpp"
#include "io/file_names.hpp"
#include "io/run_ending.hpp"
#include "io/units.hpp"
#include "platform/file_dialog.hpp"
#include "platform/folders.hpp"
#include "platform/terminal.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace sshsum {
namespace {

// Longest line the scripted mode keeps (the system's longest path); the
// rest of a longer line is read and dropped.
constexpr std::size_t kScriptedLineLimit = 4096;

// A file_name that does not fit the field is handed on as its first 259
// bytes: longer than any name the open takes, so the open refuses it (43)
// rather than open a shorter name that might exist.
static_assert(kFileNameLength - 1 > kMaxFileName);

enum class LineRead { none, line, too_long };

// Reads one line of standard input (nothing beyond the line feed is
// consumed); blanks and tabs before the first other byte are dropped.
// `none` at end of input with nothing read or on a read error.
LineRead read_standard_input_line(std::string &line) {
  line.clear();
  bool too_long = false;
  char part[512];
  while (true) {
    const long count = read_standard_input_line_part(part, sizeof part);
    if (count < 0 || (count == 0 && line.empty() && !too_long))
      return LineRead::none;
    if (count == 0)
      break;
    const auto bytes = static_cast<std::size_t>(count);
    const bool line_feed = part[bytes - 1] == '\n';
    for (std::size_t i = 0; i < bytes - (line_feed ? 1 : 0); ++i) {
      const char byte = part[i];
      if (line.empty() && (byte == ' ' || byte == '\t'))
        continue;
      if (line.size() == kScriptedLineLimit)
        too_long = true;
      else
        line += byte;
    }
    if (line_feed)
      break;
  }
  return too_long ? LineRead::too_long : LineRead::line;
}

// Only no name at all (end of input, an empty or blank line) cancels. A
// name that cannot be chosen (a folder, a pattern, a missing folder, a path
// too long) is handed on as the full path it stands for, and the open says
// what is wrong with it; so is a line too long for any path. A NUL inside
// the name leaves no name to hand on: a cancel too.
ChooserOutcome run_scripted_chooser(const std::string &folder) {
  std::string line;
  const LineRead read = read_standard_input_line(line);
  if (read == LineRead::none)
    return {};
  if (read == LineRead::too_long)
    return {false, join_path(folder, line), {}};
  // A NUL ends the name, as it ends a name for every call of the system.
  std::string_view typed(line);
  typed = trim_typed_line(typed.substr(0, typed.find('\0')));
  if (typed.empty())
    return {};
  const TypedName named = resolve_typed_name(folder, typed);
  if (named.kind == TypedNameKind::file)
    return {true, named.path, named.folder};
  // A pattern that is the name of an existing file (on POSIX systems "*"
  // and "?" may be part of a name) is that file: chosen like any other.
  if (named.kind == TypedNameKind::pattern) {
    const std::string file = join_path(named.folder, named.pattern);
    if (names_a_file(file) && fits_file_name(file))
      return {true, file, named.folder};
  }
  return {false, named.path, {}};
}

// Which dialog SSHSUM_CHOOSER asks for; any other value (or none) leaves
// the choice to the rules above.
enum class DialogKind { automatic, terminal, graphical };

DialogKind requested_dialog() {
  const std::optional<std::string> value = variable_value("SSHSUM_CHOOSER");
  if (value == "terminal")
    return DialogKind::terminal;
  if (value == "graphical")
    return DialogKind::graphical;
  return DialogKind::automatic;
}

} // namespace

ChooserOutcome dialog_path_outcome(const std::string &path) {
  std::size_t after = path.size(); // one past the last separator
  while (after > 0 && !is_path_separator(path[after - 1]))
    --after;
  if (after == 0 || after == path.size())
    return {false, path, {}}; // no file name: the open refuses it by name
  const std::size_t slash = after - 1;
  const std::size_t root = path_root_length(path);
  const std::string part =
      slash < root ? path.substr(0, root) : path.substr(0, slash);
  std::string folder;
  // A folder without a real path (gone meanwhile, or its real path too
  // long): the path as the dialog gave it, in its folder as written; the
  // folder is entered or the run ends naming the path.
  if (real_folder(part, folder) != TypedNameKind::folder)
    return {true, path, part};
  return {true, join_path(folder, std::string_view(path).substr(slash + 1)),
          folder};
}

namespace {

// The desktop's dialog; nothing when it is unavailable.
std::optional<ChooserOutcome> run_desktop_dialog(std::string_view title,
                                                 const std::string &folder) {
  std::array<FileDialogFilter, kDataFileTypes.size()> filters;
  for (std::size_t i = 0; i < filters.size(); ++i)
    filters[i] = {kDataFileTypes[i].label, kDataFileTypes[i].patterns};
  std::string_view extension = kDefaultExtension;
  extension.remove_prefix(1); // the dot
  const FileDialogResult result =
      show_file_open_dialog({title, filters, folder, extension, "Dat"});
  switch (result.status) {
  case FileDialogStatus::chosen:
    return dialog_path_outcome(result.path);
  case FileDialogStatus::cancelled:
    return ChooserOutcome{};
  case FileDialogStatus::unavailable:
    break;
  }
  return std::nullopt;
}

// Which dialogs may run: the desktop's, then the terminal's; the scripted
// choice when neither does.
struct ChooserRoute {
  DialogKind kind;
  bool terminal_input;
  bool desktop_first() const {
    return kind == DialogKind::graphical ||
           (kind == DialogKind::automatic && terminal_input);
  }
  // A dialog may move the current directory along with the folder it
  // shows; the scripted choice never moves it.
  bool dialog_may_run() const { return desktop_first() || terminal_input; }
};

ChooserRoute chooser_route() {
  return {requested_dialog(), standard_input_is_terminal()};
}

ChooserOutcome run_chooser(const ChooserRoute &route, std::string_view title,
                           const std::string &folder) {
  const bool terminal_input = route.terminal_input;
  if (route.desktop_first())
    if (std::optional<ChooserOutcome> outcome =
            run_desktop_dialog(title, folder))
      return *outcome;
  TerminalSession session;
  if (!terminal_input || !open_terminal_session(session))
    return run_scripted_chooser(folder);
  // A run that ends while the dialog waits (a fatal error, a console
  // event) gives the terminal its modes back first, and leaves the prompt's
  // line.
  static const bool hook_added =
      (add_termination_hook(leave_terminal_session), true);
  (void)hook_added;
  ChooserOutcome outcome = run_chooser_dialog(session, title, folder);
  close_terminal_session(session);
  return outcome;
}

} // namespace

std::string dialog_title_text(const char *dialog_title) {
  std::string_view title(dialog_title,
                         strnlen(dialog_title, kDialogTitleLength));
  while (!title.empty() && title.back() == ' ')
    title.remove_suffix(1);
  return std::string(title);
}

std::string initial_folder() {
  std::string folder;
  if (!current_directory(folder)) {
    const char *home = std::getenv("HOME");
    return home && path_root_length(home) > 0
               ? std::string(home)
               : std::string(1, path_separator());
  }
  // The current directory's path is a real path already.
  std::string dat;
  if (real_folder_in(folder, "Dat", dat))
    return dat;
  return folder;
}

int choose_data_file(const char *dialog_title, char *file_name) {
  // A dialog moves the current directory along with the folder it shows;
  // keep a handle on the starting one to come back on a cancel.
  const ChooserRoute route = chooser_route();
  SavedDirectory start;
  if (route.dialog_may_run())
    start = save_current_directory();
  const ChooserOutcome outcome =
      run_chooser(route, dialog_title_text(dialog_title), initial_folder());
  const bool chosen = outcome.chosen && fits_file_name(outcome.path);
  if (chosen) {
    std::memcpy(file_name, outcome.path.c_str(), outcome.path.size() + 1);
  } else if (!outcome.path.empty()) {
    // Not chosen, handed on for the open to refuse by name; never cut to
    // fewer bytes than the open would take.
    const std::size_t kept = std::min(outcome.path.size(), kFileNameLength - 1);
    std::memcpy(file_name, outcome.path.data(), kept);
    file_name[kept] = '\0';
  }
  // The folder of the chosen file becomes the current directory, where
  // "ssh.dat" is read and "ssh.rez" written. When it cannot be entered,
  // the run ends here, with the error an open of the chosen file there
  // would give, before anything is read or written: files of two folders
  // never meet in one run.
  if (!chosen) {
    return_to_directory(start);
    return 0;
  }
  const OpenFailure refused = enter_folder(outcome.folder);
  release_directory(start);
  if (refused != OpenFailure::none) {
    UnitRecord unit;
    unit.number = kDataUnit;
    unit.file_name = outcome.path;
    raise_io_error(unit, outcome.path.size() > kMaxFileName
                             ? kErrorFileName
                             : open_error_number(refused));
  }
  return 1;
}

} // namespace sshsum
