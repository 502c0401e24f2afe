#pragma once

// The data file chooser: the user picks the data file and its full path
// lands in the run's 260-byte file_name field.
//
// When standard input is a terminal and a desktop is there (a display and
// its toolkit), the desktop's file-open dialog opens with the title, the
// file types, the starting folder and the default extension. Otherwise,
// when standard input is a terminal, a dialog runs on the controlling
// terminal (/dev/tty): it shows the title, the folder, the file types and
// the matching entries, and the user chooses by number or by typed name,
// with line editing and Tab completion. Otherwise the chooser is scripted:
// one line of standard input is the name typed, and nothing is printed.
// Typed names follow the rules of chooser_names.hpp in both text modes.
//
// SSHSUM_CHOOSER=terminal keeps the desktop's dialog away;
// SSHSUM_CHOOSER=graphical tries it even when standard input is not a
// terminal. Whenever the desktop's dialog cannot be shown, the text modes
// take over.

#include "chooser/chooser_dialog.hpp"
#include "chooser/chooser_names.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace sshsum {

inline constexpr std::size_t kDialogTitleLength = 80;

// One entry of the dialog's file-type list: its label and its
// ";"-separated wildcard patterns.
struct FileTypeFilter {
  std::string_view label;
  std::string_view patterns;
};

// The file types, the first one selected when the dialog opens.
inline constexpr std::array<FileTypeFilter, 4> kDataFileTypes = {{
    {"Data Files (*.dat)", "*.dat"},
    {"Text Files (*.txt)", "*.txt"},
    {"Fortran Files", "*.f90;*.f"},
    {"All files (*.*)", "*.*"},
}};

// The text the dialog shows of the 80-character title field: up to its NUL
// (or all 80 characters when there is none), trailing blanks dropped.
std::string dialog_title_text(const char *dialog_title);

// The folder the dialog opens in: "Dat" below the current directory when
// that is a folder, else the current directory itself; $HOME or "/" when
// the current directory cannot be read.
std::string initial_folder();

// What a path returned by the desktop's (or the system's) dialog chooses:
// the file in the real path of its folder. When that folder has no real
// path (it is gone, or its real path is too long), the path as the dialog
// gave it, in its folder as written: still a choice, so that the run
// either enters that folder or ends with an error that names the path. A
// path without a file name is handed on, not chosen.
ChooserOutcome dialog_path_outcome(const std::string &path);

// Runs the chooser with the 80-character `dialog_title` field. On a choice
// the full path and a NUL are written to the start of the 260-byte
// `file_name` field (the bytes after the NUL keep their values), the folder
// of the chosen file becomes the current directory, and the result is 1;
// when that folder cannot be entered the run ends with the error an open
// of the file there gives (29, 9, ...), naming it, before anything is read
// or written. A typed pattern that is the name of an existing file
// chooses that file; a NUL ends a typed name. On a cancel (no input, an empty
// line, Ctrl-D) the result is 0 and neither `file_name` nor the current
// directory changes. A name typed on standard input that cannot be chosen (a
// folder, a pattern naming no file, a missing folder, a path longer than 259
// bytes) gives 0 too, but its full path is written to `file_name` with a NUL (a
// longer path as its first 259 bytes), so that the open refuses it by name: 29,
// 9, 43 as the open decides.
int choose_data_file(const char *dialog_title, char *file_name);

} // namespace sshsum
