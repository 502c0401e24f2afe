#pragma once

// The platform's standard file-open dialog, where the platform has one: a
// window of the desktop, not the terminal. The caller decides when to show
// it and falls back to a dialog of its own when it is unavailable.

#include <span>
#include <string>
#include <string_view>

namespace sshsum {

// One entry of the dialog's file-type list: the label shown and its
// ";"-separated wildcard patterns ("*.f90;*.f"). Letters match without
// regard to case, and "*.*" matches every name, also one without a dot.
struct FileDialogFilter {
  std::string_view label;
  std::string_view patterns;
};

struct FileDialogRequest {
  std::string_view title;
  std::span<const FileDialogFilter> filters; // the first one is selected
  std::string_view initial_folder;    // absolute; empty: the dialog chooses
  std::string_view default_extension; // without its dot ("dat"); added to a
                                      // typed name that has none
  // The folder below the current directory that the Windows dialog opens
  // in ("Dat"): it forms its starting folder itself, from the current
  // directory's text, a backslash, this name and a backslash (at a drive's
  // root the text already ends in a backslash: two in a row), and uses
  // `initial_folder` only when the name is empty.
  std::string_view start_subfolder = {};
};

enum class FileDialogStatus {
  chosen,      // the user chose a file: `path`
  cancelled,   // the user cancelled or closed the dialog
  unavailable, // nothing was shown: no display, no library, no window
};

struct FileDialogResult {
  FileDialogStatus status = FileDialogStatus::unavailable;
  std::string path; // chosen: the file's absolute path (it need not exist)
};

// Shows the dialog and waits until the user chooses or cancels. It leaves
// the current directory, the locale and the floating-point control
// registers as it found them, and writes nothing on standard output or
// standard error.
FileDialogResult show_file_open_dialog(const FileDialogRequest &request);

} // namespace sshsum
