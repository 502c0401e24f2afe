// The file-open dialog of Windows: GetOpenFileNameA.
//
//   1. The fields the dialog gets are fixed-length text fields of 260
//      characters, each filled with blanks after its value:
//        filter     each label and each pattern list followed by a NUL, and
//                   one more NUL (an empty label) after the last;
//        title      the title, a NUL and blanks: the 80-character title
//                   field of the run followed by 180 blanks (the dialog
//                   shows the text up to the NUL);
//        extension  the default extension and a NUL;
//        folder     a NUL (no initial folder) until the current directory
//                   is known.
//   2. GetCurrentDirectoryA with a 260-byte buffer. When it reports a length
//      greater than zero, the initial folder is that many characters of the
//      buffer, then a backslash, the start subfolder ("Dat"), a backslash
//      and a NUL. At the root of a drive,
//      whose text already ends in a backslash, the folder holds two
//      backslashes in a row; the dialog takes that. A longer current
//      directory (the call reports the size it needs and leaves the buffer
//      as it was) gives no initial folder: the dialog picks its own.
//   3. GetOpenFileNameA with an OPENFILENAMEA record of this target's size,
//      every member zero except: the filter, filter index 1, a zeroed
//      260-byte file-name buffer, the initial folder, the title, the flags
//      OFN_PATHMUSTEXIST only and the default extension. Without
//      OFN_NOCHANGEDIR the dialog leaves the current directory at the
//      folder of the chosen file.
//   4. A non-zero result is a choice: the path up to its NUL. Zero is a
//      cancel, or a failure (CommDlgExtendedError), which counts as a
//      cancel too: the run goes on with the empty name.
#include "platform/file_dialog.hpp"

#include <windows.h>

#include <commdlg.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace sshsum {

namespace {

constexpr std::size_t kFieldLength = 260;

using Field = std::array<char, kFieldLength>;

// A field of blanks with `text` at its start; false when the text does not
// fit.
bool fill_field(Field &field, std::string_view text) {
  field.fill(' ');
  if (text.size() > field.size())
    return false;
  std::copy(text.begin(), text.end(), field.begin());
  return true;
}

// `text` and a NUL, then blanks.
bool fill_text_field(Field &field, std::string_view text) {
  return fill_field(field, std::string(text) + '\0');
}

std::string filter_text(std::span<const FileDialogFilter> filters) {
  std::string text;
  for (const FileDialogFilter &filter : filters) {
    text.append(filter.label);
    text += '\0';
    text.append(filter.patterns);
    text += '\0';
  }
  text += '\0'; // the empty label that ends the list
  return text;
}

#if !defined(_WIN64)
// The record of 32-bit Windows 2000 and later: 88 bytes.
static_assert(sizeof(OPENFILENAMEA) == 88);
#endif

} // namespace

FileDialogResult show_file_open_dialog(const FileDialogRequest &request) {
  Field filter, title, extension, folder;
  if (!fill_field(filter, filter_text(request.filters)) ||
      !fill_text_field(title, request.title) ||
      !fill_text_field(extension, request.default_extension))
    return {};
  fill_text_field(folder, ""); // no initial folder
  if (request.start_subfolder.empty()) {
    if (!fill_text_field(folder, request.initial_folder))
      fill_text_field(folder, "");
  } else {
    char current[kFieldLength];
    const DWORD length = GetCurrentDirectoryA(kFieldLength, current);
    if (length > 0 && length < kFieldLength) {
      std::string start(current, length);
      start += '\\';
      start.append(request.start_subfolder);
      start += '\\';
      if (!fill_text_field(folder, start))
        fill_text_field(folder, "");
    }
  }

  char file_name[kFieldLength] = {};
  OPENFILENAMEA dialog;
  std::memset(&dialog, 0, sizeof dialog);
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = nullptr;
  dialog.lpstrFilter = filter.data();
  dialog.lpstrCustomFilter = nullptr;
  dialog.nMaxCustFilter = 0;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file_name;
  dialog.nMaxFile = static_cast<DWORD>(sizeof file_name);
  dialog.lpstrFileTitle = nullptr;
  dialog.nMaxFileTitle = 0;
  dialog.lpstrInitialDir = folder.data();
  dialog.lpstrTitle = title.data();
  dialog.Flags = OFN_PATHMUSTEXIST;
  dialog.lpstrDefExt = extension.data();
  FileDialogResult result;
  if (GetOpenFileNameA(&dialog)) {
    result.status = FileDialogStatus::chosen;
    result.path.assign(file_name, strnlen(file_name, sizeof file_name));
  } else {
    result.status = FileDialogStatus::cancelled;
  }
  return result;
}

} // namespace sshsum
