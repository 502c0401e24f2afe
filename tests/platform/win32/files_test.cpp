// The Win32 files and folders layer, called in the test's own process
// under Wine: full paths, the open with its read-only retries and its
// reasons, the cut after the first record, the console unit's write through
// the C library, standard input for the scripted choice, the error mode.

#include "platform/win32/program_run.hpp"

#include "chooser/file_chooser.hpp"
#include "platform/console_signals.hpp"
#include "platform/error_dialogs.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace sshsum::test {
namespace {

// Runs the test inside `folder` and comes back to the folder it was in.
struct InFolder {
  explicit InFolder(const std::string &folder) {
    char here[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, here);
    previous = here;
    SetCurrentDirectoryA(folder.c_str());
  }
  ~InFolder() { SetCurrentDirectoryA(previous.c_str()); }
  std::string previous;
};

TEST(Win32Files, FullPathNames) {
  ScratchFolder scratch;
  InFolder inside(scratch.path);
  EXPECT_EQ(full_path_name("ssh.rez"), scratch.path + "\\ssh.rez");
  EXPECT_EQ(full_path_name("Dat\\..\\ssh.dat"), scratch.path + "\\ssh.dat");
  EXPECT_EQ(full_path_name("Dat/ssh.dat"), scratch.path + "\\Dat\\ssh.dat");
  EXPECT_EQ(full_path_name(""), "");
  // A full path of more than 256 characters: the name unchanged.
  const std::string long_name(300 - scratch.path.size(), 'a');
  EXPECT_EQ(full_path_name(long_name), long_name);
  // Exactly 256 characters fit.
  const std::string fits(256 - scratch.path.size() - 1, 'b');
  EXPECT_EQ(full_path_name(fits), scratch.path + "\\" + fits);
}

TEST(Win32Files, OpenReasons) {
  ScratchFolder scratch;
  CreateDirectoryA(scratch.file("folder").c_str(), nullptr);
  struct Case {
    std::string path;
    bool create;
    OpenFailure failure;
  };
  const Case cases[] = {
      {scratch.file("missing.dat"), false, OpenFailure::not_found},
      {scratch.file("no\\such\\folder.dat"), false, OpenFailure::not_found},
      {scratch.file("no\\such\\folder.dat"), true, OpenFailure::not_found},
      {"", false, OpenFailure::not_found},
      {scratch.file("folder"), false, OpenFailure::access_denied},
      {scratch.file("folder"), true, OpenFailure::access_denied},
      {scratch.file("a<b.dat"), false, OpenFailure::bad_name},
      {scratch.file("a|b.dat"), true, OpenFailure::bad_name},
  };
  for (const Case &c : cases) {
    const OpenedFile file = open_file(c.path, c.create, FileDirection::reading);
    EXPECT_EQ(file.handle, kNoFile) << c.path;
    EXPECT_EQ(file.failure, c.failure)
        << c.path << " system error " << file.system_error;
  }
}

TEST(Win32Files, CreateKeepsExistingBytesAndReplacingCutsAfterTheNewOnes) {
  ScratchFolder scratch;
  const std::string path = scratch.file("ssh.rez");
  OpenedFile file = open_file(path, true, FileDirection::writing);
  ASSERT_NE(file.handle, kNoFile);
  EXPECT_TRUE(file.disk_file);
  EXPECT_FALSE(file.read_only);
  EXPECT_TRUE(close_file(file.handle));
  EXPECT_EQ(read_file(path), ""); // created empty

  write_file(path, std::string(10000, 'x'));
  file = open_file(path, true, FileDirection::writing);
  ASSERT_NE(file.handle, kNoFile);
  EXPECT_EQ(read_file(path).size(), 10000u); // not truncated at open
  FileHandle handle = file.handle;
  ASSERT_EQ(replace_contents(handle, path, "first\r\nsecond\r\n"),
            StoreResult::stored);
  EXPECT_EQ(handle, file.handle); // in place: the same file
  EXPECT_TRUE(close_file(handle));
  EXPECT_EQ(read_file(path), "first\r\nsecond\r\n");
}

TEST(Win32Files, ReadOnlyAttributeAndSharingGiveAReadOnlyOpen) {
  ScratchFolder scratch;
  OpenedFile file;
  if (read_only_attribute_holds(scratch)) {
    const std::string attribute = scratch.file("attribute.dat");
    write_file(attribute, "1 2 3\n");
    SetFileAttributesA(attribute.c_str(), FILE_ATTRIBUTE_READONLY);
    file = open_file(attribute, false, FileDirection::reading);
    ASSERT_NE(file.handle, kNoFile);
    EXPECT_TRUE(file.read_only);
    char buffer[16];
    EXPECT_EQ(sshsum::read_file(file.handle, buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer, 6), "1 2 3\n");
    EXPECT_EQ(sshsum::read_file(file.handle, buffer, sizeof buffer), 0);
    close_file(file.handle);
  } else {
    std::printf("the read-only attribute does not hold here: not tested\n");
  }

  // Another holder that reads and lets others only read: the read-write
  // open is a sharing violation, the retry reads.
  const std::string held = scratch.file("held.dat");
  write_file(held, "4 5\n");
  const HANDLE holder =
      CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  file = open_file(held, true, FileDirection::writing);
  ASSERT_NE(file.handle, kNoFile);
  EXPECT_TRUE(file.read_only);
  char buffer[16];
  EXPECT_EQ(sshsum::read_file(file.handle, buffer, sizeof buffer), 4);
  close_file(file.handle);

  // A holder that shares nothing: both opens refused, "other" reason.
  CloseHandle(holder);
  const HANDLE exclusive =
      CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
  file = open_file(held, false, FileDirection::reading);
  EXPECT_EQ(file.handle, kNoFile);
  EXPECT_EQ(file.failure, OpenFailure::other);
  EXPECT_EQ(file.system_error, ERROR_SHARING_VIOLATION);
  CloseHandle(exclusive);
}

// Standard output on a character device goes through descriptor 1 of the C
// library in text mode: every line feed becomes carriage return and line
// feed, so a record's CR LF arrives as CR CR LF. Descriptor 1 is pointed at
// a file for the test, the standard output handle at the NUL device.
TEST(Win32Files, CharacterDeviceOutputGoesThroughTextModeDescriptorOne) {
  ScratchFolder scratch;
  const std::string path = scratch.file("console.txt");
  std::fflush(stdout);
  const int saved_descriptor = _dup(1);
  const int file = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TEXT, 0666);
  ASSERT_GE(file, 0);
  _dup2(file, 1);
  _close(file);
  const HANDLE saved_handle = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE device = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  SetStdHandle(STD_OUTPUT_HANDLE, device);

  const OpenedFile output = standard_output();
  const bool written = write_all(output.handle, "Date Extreme:\r\n");
  const bool disk = output.disk_file;

  SetStdHandle(STD_OUTPUT_HANDLE, saved_handle);
  CloseHandle(device);
  _dup2(saved_descriptor, 1);
  _close(saved_descriptor);
  EXPECT_TRUE(written);
  EXPECT_FALSE(disk);
  EXPECT_EQ(read_file(path), "Date Extreme:\r\r\n");
}

TEST(Win32Folders, PathRoots) {
  EXPECT_EQ(path_root_length("C:\\dat"), 3u);
  EXPECT_EQ(path_root_length("z:/dat"), 3u);
  EXPECT_EQ(path_root_length("\\dat"), 1u);
  EXPECT_EQ(path_root_length("\\\\server\\share\\dat"), 15u);
  EXPECT_EQ(path_root_length("dat\\ssh.dat"), 0u);
  EXPECT_EQ(path_root_length("C:dat"), 0u);
  EXPECT_EQ(path_separator(), '\\');
  EXPECT_TRUE(is_path_separator('/'));
}

TEST(Win32Folders, WildcardsIgnoreCase) {
  struct Case {
    const char *pattern, *name;
    bool matches;
  };
  const Case cases[] = {
      {"*.dat", "SSH.DAT", true}, {"*.dat", "ssh.dat.txt", false},
      {"*.f90", "a.F90", true},   {"ss?.dat", "ssh.dat", true},
      {"[a-c]*", "Bx", true},     {"[!a-c]*", "bx", false},
      {"*.*", "ssh.dat", true},   {"*", "", true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(wildcard_matches(c.pattern, c.name), c.matches)
        << c.pattern << " " << c.name;
}

TEST(Win32Folders, ListAndRealPaths) {
  ScratchFolder scratch;
  CreateDirectoryA(scratch.file("Dat").c_str(), nullptr);
  write_file(scratch.file("Dat\\ssh.dat"), "");
  std::vector<FolderItem> items;
  ASSERT_TRUE(read_folder(scratch.file("Dat"), items));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].name, "ssh.dat");
  EXPECT_FALSE(items[0].is_folder);
  std::string real;
  EXPECT_EQ(real_path(scratch.path + "/Dat/../Dat/", real),
            RealPathResult::found);
  EXPECT_EQ(real, scratch.file("Dat"));
  EXPECT_TRUE(is_folder(real));
  EXPECT_EQ(real_path(scratch.file("none"), real), RealPathResult::missing);
}

// The scripted choice: standard input that is not a console holds the
// typed name. "ssh" in the folder Dat below the current directory is
// Dat\ssh.dat (the default extension), and the current directory moves to
// the chosen file's folder, as the dialog moves it.
TEST(Win32Chooser, ScriptedChoiceFromAPipe) {
  ScratchFolder scratch;
  CreateDirectoryA(scratch.file("Dat").c_str(), nullptr);
  InFolder inside(scratch.path);
  struct Case {
    std::string typed;
    int result;
    std::string path; // empty: file_name keeps its zeros
  };
  const Case cases[] = {
      {"ssh\r\n", 1, scratch.file("Dat\\ssh.dat")},
      {"sub/../other.txt\n", 1, scratch.file("Dat\\other.txt")},
      // No folder "none": not a choice, the name is handed on for the
      // open to refuse.
      {"none\\x.dat\n", 0, scratch.file("Dat\\none\\x.dat")},
      {"..\\ssh.dat\n", 1, scratch.file("ssh.dat")},
      {scratch.file("x.dat") + "\n", 1, scratch.file("x.dat")},
      {"\n", 0, ""},
      {"", 0, ""},
  };
  for (const Case &c : cases) {
    SetCurrentDirectoryA(scratch.path.c_str());
    HANDLE ends[2];
    ASSERT_TRUE(CreatePipe(&ends[0], &ends[1], nullptr, 0));
    DWORD written = 0;
    WriteFile(ends[1], c.typed.data(), static_cast<DWORD>(c.typed.size()),
              &written, nullptr);
    CloseHandle(ends[1]);
    const HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
    SetStdHandle(STD_INPUT_HANDLE, ends[0]);
    EXPECT_FALSE(standard_input_is_terminal());
    char title[kDialogTitleLength];
    std::memset(title, ' ', sizeof title);
    std::memcpy(title, "T", 2);
    char file_name[kFileNameLength] = {};
    const int result = choose_data_file(title, file_name);
    SetStdHandle(STD_INPUT_HANDLE, saved);
    CloseHandle(ends[0]);

    EXPECT_EQ(result, c.result) << c.typed;
    EXPECT_EQ(std::string(file_name), c.path) << c.typed;
    char here[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, here);
    if (c.result == 1)
      EXPECT_EQ(std::string(here) + "\\",
                c.path.substr(0, c.path.rfind('\\') + 1));
    else
      EXPECT_EQ(std::string(here), scratch.path);
  }
}

TEST(Win32Process, ErrorModeAndControlCStatus) {
  const UINT before = GetErrorMode();
  suppress_error_dialogs();
  EXPECT_EQ(GetErrorMode() & 0x8003u, 0x8003u);
  SetErrorMode(before);
  EXPECT_EQ(
      static_cast<DWORD>(console_event_exit_status(ConsoleEvent::control_c)),
      0xC000013Au); // STATUS_CONTROL_C_EXIT
  EXPECT_EQ(console_event_exit_status(ConsoleEvent::control_break), 1);
  EXPECT_EQ(console_event_exit_status(ConsoleEvent::window_close), 2);
}

} // namespace
} // namespace sshsum::test
