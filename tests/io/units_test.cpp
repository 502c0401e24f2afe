// Units against real files, each case in a forked child that runs the
// units layer as the program does and ends as the program would.
#include "child_process.hpp"
#include "io/console_events.hpp"
#include "io/error_report.hpp"
#include "io/run_ending.hpp"
#include "io/units.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace sshsum {
namespace {

using test::check_report_layout;
using test::ChildResult;
using test::file_exists;
using test::first_line;
using test::read_file;
using test::run_in_child;
using test::TempDir;
using test::write_file;

// If the folder cannot be entered, the child ends at once with status 98, so the case fails
// instead of running in the wrong folder.
void enter(const TempDir &dir) {
  if (::chdir(dir.path.c_str()) != 0)
    ::_exit(98);
}

// Passes the name's bytes with an explicit length, the way a fixed-size buffer is passed, and
// always uses the "formatted" form.
void open_named(int unit, const std::string &name, const char *status) {
  open_unit(unit, name.data(), name.size(), status, "formatted");
}

void write_text(int unit, const std::string &text) {
  write_record(unit, text.data(), text.size());
}

// Builds the start of an expected report, e.g. severe(29, "file not found") gives "forrtl: severe
// (29): file not found".
std::string severe(int number, const std::string &rest) {
  return "forrtl: severe (" + std::to_string(number) + "): " + rest;
}

// The child ends with the message number as its exit status. check_report_layout returns an empty
// string when the error output matches the expected line. The reported name is made full against
// the folder entered.
TEST(IoUnits, MissingFileIs29WithTheFullPath) {
  TempDir dir;
  const ChildResult r = run_in_child([&] {
    enter(dir);
    open_named(kDataUnit, "ssh.dat", "old");
  });
  EXPECT_EQ(r.exit_status, 29);
  EXPECT_EQ(
      check_report_layout(r.err, severe(29, "file not found, unit 2, file " +
                                                dir.file("ssh.dat"))),
      "");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(file_exists(dir.file("ssh.rez")));
  // Neither file exists afterwards: the failed open of an existing-only file made no file, and the
  // report file was never opened.
  EXPECT_FALSE(file_exists(dir.file("ssh.dat"))); // "OLD" creates nothing
}

// A held folder names the files until the program enters another folder:
// the names are then made full against the folder entered.
TEST(IoUnits, HeldFolderNamesFilesUntilTheFolderChanges) {
  TempDir dir;
  ::mkdir(dir.file("Dat").c_str(), 0755);
  struct Case {
    bool enter_dat; // the program enters Dat after holding the folder
    std::string named;
  } cases[] = {{false, dir.file("ssh.dat")}, {true, dir.file("Dat/ssh.dat")}};
  // In both cases the opened name is the same bare "ssh.dat"; only the folder entered after
  // holding differs. That alone decides which full path the report shows.
  for (const Case &c : cases) {
    const ChildResult r = run_in_child([&] {
      enter(dir);
      hold_current_folder();
      // Status 97 marks a failed folder change, so it cannot be mistaken for the expected 29.
      if (c.enter_dat && !change_directory("Dat"))
        ::_exit(97);
      open_named(kDataUnit, "ssh.dat", "old");
    });
    EXPECT_EQ(r.exit_status, 29);
    EXPECT_EQ(check_report_layout(
                  r.err, severe(29, "file not found, unit 2, file " + c.named)),
              "");
  }
}

TEST(IoUnits, CancelledDialogIs29WithAnEmptyName) {
  TempDir dir;
  const ChildResult r = run_in_child([&] {
    enter(dir);
    // 260 zero bytes, as a dialog that was cancelled leaves them, form an empty name, so the file
    // is not found and the report shows no name.
    const char file_name[260] = {};
    open_unit(kDataUnit, file_name, sizeof file_name, "OLD", "formatted");
  });
  EXPECT_EQ(r.exit_status, 29);
  // The first line of the report ends in "\r\r\n", not in a plain line end.
  EXPECT_EQ(first_line(r.err),
            severe(29, "file not found, unit 2, file \r\r\n"));
  EXPECT_EQ(
      check_report_layout(r.err, severe(29, "file not found, unit 2, file ")),
      "");
}

TEST(IoUnits, OpenFailuresAndTheirNumbers) {
  TempDir dir;
  ::mkdir(dir.file("ssh.rez").c_str(), 0755);
  write_file(dir.file("plain"), "x");
  ::symlink("loop", dir.file("loop").c_str());
  {
    // Binding a socket leaves a socket file named "sock" in the folder; opening it fails with
    // ENXIO, which reports 42.
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, dir.file("sock").c_str());
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address),
              0);
    ::close(s);
  }
  // 257 characters is over the 256 limit, so the name is refused before any open. It is shown as
  // given, not made full.
  const std::string long257(257, 'n');
  // A single 256-character part passes the length rule, but the open fails with ENAMETOOLONG. It
  // is also shown without the folder.
  const std::string component256(256, 'c');
  struct Case {
    std::string name;
    const char *status;
    int number;
    std::string shown; // the file name in the message
  };
  const Case cases[] = {
      {"ssh.rez", "unknown", 9, dir.file("ssh.rez")},          // a folder
      {"ssh.rez", "OLD", 9, dir.file("ssh.rez")},              // also with OLD
      {"plain/ssh.dat", "OLD", 29, dir.file("plain/ssh.dat")}, // ENOTDIR
      {"nofolder/ssh.rez", "unknown", 29, dir.file("nofolder/ssh.rez")},
      {long257, "unknown", 43, long257},           // refused, not cut
      {component256, "unknown", 43, component256}, // ENAMETOOLONG
      {"sock", "OLD", 42, dir.file("sock")},       // ENXIO
      {"loop", "unknown", 30, dir.file("loop")},   // ELOOP
      {"plain", "NEW", 30, dir.file("plain")},     // a status it does not know
  };
  for (const Case &c : cases) {
    const ChildResult r = run_in_child([&] {
      enter(dir);
      open_named(kReportUnit, c.name, c.status);
    });
    static const char *texts[] = {"permission to access file denied",
                                  "file not found",
                                  "file name specification "
                                  "error",
                                  "no such device", "open failure"};
    // Picks each number's message text; every number not listed, here only 30, falls to "open
    // failure".
    const char *text = c.number == 9    ? texts[0]
                       : c.number == 29 ? texts[1]
                       : c.number == 43 ? texts[2]
                       : c.number == 42 ? texts[3]
                                        : texts[4];
    // Only the first 20 characters label a failure, so the long names do not flood the output.
    EXPECT_EQ(r.exit_status, c.number) << c.name.substr(0, 20);
    EXPECT_EQ(check_report_layout(
                  r.err, severe(c.number, std::string(text) + ", unit 1, " +
                                              "file " + c.shown)),
              "")
        << c.name.substr(0, 20);
  }
  // The "NEW" case failed without touching the existing file, so its contents stay as they were.
  EXPECT_EQ(read_file(dir.file("plain")), "x");
}

// On this system "x.dat " and "x.dat" are two files: a chosen name that
// ends in blanks is refused as unusable, never taken for the other file.
TEST(IoUnits, ANameEndingInBlanksIsRefusedNotTrimmed) {
  // Both files exist, so trimming the blank would silently open "other file".
  TempDir dir;
  write_file(dir.file("x.dat"), "other file\n");
  write_file(dir.file("x.dat "), "chosen file\n");
  const ChildResult r = run_in_child([&] {
    char file_name[260] = {}; // the dialog's buffer: path, NUL, zeros
    const std::string path = dir.file("x.dat ");
    std::memcpy(file_name, path.data(), path.size());
    // The path is already full, so the child does not need to enter the folder.
    open_unit(kDataUnit, file_name, sizeof file_name, "OLD", "formatted");
    ::_exit(0);
  });
  EXPECT_EQ(r.exit_status, 43);
  EXPECT_EQ(first_line(r.err),
            severe(43, "file name specification error, unit 2, file " +
                           dir.file("x.dat ") + "\r\r\n"));
}

// Kept at file scope so the termination hook, which takes no arguments, can restore it.
rlimit saved_limit;
void restore_file_limit() { ::setrlimit(RLIMIT_NOFILE, &saved_limit); }

TEST(IoUnits, TooManyOpenFilesIs30) {
  TempDir dir;
  const ChildResult r = run_in_child([&] {
    enter(dir);
    // No descriptor left; the exit gets them back (a leak checker needs
    // some).
    ::getrlimit(RLIMIT_NOFILE, &saved_limit);
    // Restores the limit as the run ends, so the exit has descriptors to work with.
    add_termination_hook(restore_file_limit);
    // dup returns the lowest free descriptor, so every number below it is in use. Setting the
    // limit to that number leaves no descriptor for the open. For example, if 0 to 4 are open, dup
    // gives 5 and the limit becomes 5.
    const int lowest = ::dup(0);
    ::close(lowest);
    const rlimit limit{static_cast<rlim_t>(lowest), saved_limit.rlim_max};
    ::setrlimit(RLIMIT_NOFILE, &limit);
    open_named(kReportUnit, "ssh.rez", "unknown");
  });
  EXPECT_EQ(r.exit_status, 30) << r.err;
  EXPECT_EQ(first_line(r.err), severe(30, "open failure, unit 1, file " +
                                              dir.file("ssh.rez") + "\r\r\n"));
}

// A file with mode 0 is refused only to a user without privileges, so the child first drops root.
TEST(IoUnits, NoAccessIs9AndReadOnlyReportIs47) {
  TempDir dir;
  write_file(dir.file("locked"), "secret");
  ::chmod(dir.file("locked").c_str(), 0);
  const ChildResult locked = run_in_child([&] {
    test::drop_root();
    enter(dir);
    open_named(kReportUnit, "locked", "unknown");
  });
  EXPECT_EQ(locked.exit_status, 9);
  EXPECT_EQ(first_line(locked.err),
            severe(9, "permission to access file denied, unit 1, file " +
                          dir.file("locked") + "\r\r\n"));

  // A read-only "ssh.rez": the open succeeds read-only, the console gets its
  // record, the first write to unit 1 is 47 and the file is left as it was.
  write_file(dir.file("ssh.rez"), "old report\r\n");
  ::chmod(dir.file("ssh.rez").c_str(), 0444);
  // Expected here: the open succeeds read-only, the console still gets its record, the first write
  // to unit 1 is 47, and the file is unchanged.
  const ChildResult r = run_in_child([&] {
    test::drop_root();
    enter(dir);
    open_named(kReportUnit, "ssh.rez", "unknown");
    // Status 97 fails the case if the unit was not opened read-only.
    if (!find_unit(kReportUnit)->read_only)
      ::_exit(97);
    write_text(kConsoleUnit, "Date Extreme:");
    write_text(kReportUnit, "Date Extreme:");
  });
  EXPECT_EQ(r.exit_status, 47);
  EXPECT_EQ(r.out, "Date Extreme:\r\n");
  EXPECT_EQ(
      check_report_layout(r.err, severe(47, "write to READONLY file, unit 1, "
                                            "file " +
                                                dir.file("ssh.rez"))),
      "");
  EXPECT_EQ(read_file(dir.file("ssh.rez")), "old report\r\n");
}

TEST(IoUnits, ReadOnlyDataFilesAreRead) {
  TempDir dir;
  write_file(dir.file("ssh.dat"), "1.0 2.0\n");
  ::chmod(dir.file("ssh.dat").c_str(), 0444);
  // A data file without write permission, opened by an ordinary user.
  const ChildResult r = run_in_child([&] {
    test::drop_root();
    enter(dir);
    UnitRecord &unit = open_unit(kDataUnit, "ssh.dat", 7, "OLD", "formatted");
    char buffer[64];
    // A negative count is treated as no text.
    const long n = read_unit(unit, buffer, sizeof buffer);
    const std::string text(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    // The second read must return 0, which is end of file after all eight bytes.
    const bool ok = unit.read_only && text == "1.0 2.0\n" &&
                    read_unit(unit, buffer, sizeof buffer) == 0;
    close_unit(kDataUnit);
    ::_exit(ok ? 0 : 1);
  });
  EXPECT_EQ(r.exit_status, 0) << r.err;

  // A running program's file cannot be opened for writing (ETXTBSY), even
  // by root: the unit is read-only and reads it. (Under a cross build's
  // emulator the running program is the emulator.)
  const ChildResult busy = run_in_child([] {
    // With no emulator the running program is /proc/self/exe. Otherwise it is /usr/bin/ followed
    // by the part of the emulator setting before the first '|'.
    const std::string emulator = SSHSUM_EMULATOR;
    const std::string running =
        emulator.empty() ? "/proc/self/exe"
                         : "/usr/bin/" + emulator.substr(0, emulator.find('|'));
    const char *self = running.c_str();
    UnitRecord &unit =
        open_unit(kDataUnit, self, std::strlen(self), "old", "formatted");
    char head[4] = {};
    // The first four bytes must be the ELF magic number, proving the program file itself was read.
    const bool ok = read_unit(unit, head, 4) == 4 && std::memcmp(head,
                                                                 "\x7f"
                                                                 "ELF",
                                                                 4) == 0;
    ::_exit(ok && unit.read_only ? 0 : 1);
  });
  EXPECT_EQ(busy.exit_status, 0) << busy.err;
}

TEST(IoUnits, TheRecordsReplaceALongerFile) {
  TempDir dir;
  const std::string old(10000, 'o');
  write_file(dir.file("ssh.rez"), old);
  write_file(dir.file("ssh.dat"), old);
  const ChildResult r = run_in_child([&] {
    enter(dir);
    // Opening and closing a data unit must leave its 10000 bytes in place.
    open_named(kDataUnit, "ssh.dat", "OLD");
    close_unit(kDataUnit);
    open_named(kReportUnit, "ssh.rez", "unknown");
    // Opening alone changes nothing.
    if (test::read_file("ssh.rez").size() != 10000)
      ::_exit(96);
    write_text(kReportUnit, "Date Extreme:");
    // The records replace the old contents at the close.
    if (test::read_file("ssh.rez") != old)
      ::_exit(95);
    // An empty record writes only the terminator, and " " writes a blank and the terminator. The
    // file thus ends "\r\n \r\n".
    write_text(kReportUnit, "");
    write_text(kReportUnit, " ");
    close_unit(kReportUnit);
    ::_exit(finish_run());
  });
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(dir.file("ssh.rez")), "Date Extreme:\r\n\r\n \r\n");
  EXPECT_EQ(read_file(dir.file("ssh.dat")), old); // a read unit is never cut

  // A missing file exists, empty, from its open on.
  const ChildResult fresh = run_in_child([&] {
    enter(dir);
    // The trailing blanks in "UNKNOWN  " are accepted. The file exists, empty, as soon as the open
    // returns.
    open_named(kReportUnit, "new.rez", "UNKNOWN  ");
    ::_exit(file_exists("new.rez") ? 0 : 1);
  });
  EXPECT_EQ(fresh.exit_status, 0);
  EXPECT_EQ(read_file(dir.file("new.rez")), "");
}

// While a unit holds a file for writing, another open of it, in this
// process or another, may read it but not write it: a second unit reads it
// read-only, and the console sent to it by FOR_PRINT gets 47 instead of
// writing over the report.
TEST(IoUnits, AFileHeldForWritingIsOnlyReadByASecondOpen) {
  TempDir dir;
  write_file(dir.file("ssh.rez"), "old\r\n");
  const ChildResult r = run_in_child([&] {
    enter(dir);
    open_named(kReportUnit, "ssh.rez", "unknown");
    write_text(kReportUnit, "Date Extreme:");
    // A second open of the report in the same process reads the old contents read-only; status 90
    // marks anything else.
    UnitRecord &second = open_unit(kDataUnit, "ssh.rez", 7, "OLD", "formatted");
    char buffer[64];
    const long n = read_unit(second, buffer, sizeof buffer);
    if (!second.read_only || std::string(buffer, n > 0 ? n : 0) != "old\r\n")
      ::_exit(90);
    close_unit(kDataUnit);
    ::setenv("FOR_PRINT", "ssh.rez", 1);
    write_text(kConsoleUnit, "Date Extreme:");
  });
  EXPECT_EQ(r.exit_status, 47);
  EXPECT_EQ(first_line(r.err),
            severe(47, "write to READONLY file, unit -1, file " +
                           dir.file("ssh.rez") + "\r\r\n"));
  // The report's one record still replaced "old\r\n", even though the run failed.
  EXPECT_EQ(read_file(dir.file("ssh.rez")), "Date Extreme:\r\n");
}

TEST(IoUnits, PipesAreNeverCut) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0666), 0);
  const ChildResult r = run_in_child([&] {
    enter(dir);
    // The reader opens first, without blocking, so the unit's write-only open of the pipe does not
    // wait for a reader.
    const int reader = ::open("fifo", O_RDONLY | O_NONBLOCK);
    open_named(kReportUnit, "fifo", "unknown");
    write_text(kReportUnit, "abc");
    write_text(kConsoleUnit, "on stdout");
    char buffer[16];
    // The record is already in the pipe before any close: five bytes, "abc\r\n".
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::_exit(n == 5 && std::memcmp(buffer, "abc\r\n", 5) == 0 ? 0 : 1);
  });
  // A cut (ftruncate) of a pipe would fail and end the run with 38.
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, "on stdout\r\n"); // the console on a pipe is not cut
}

TEST(IoUnits, WriteFailuresAre38) {
  TempDir dir;
  const ChildResult full = run_in_child([] {
    // Every write to /dev/full fails with no space, so the console's first record gives 38,
    // reported as unit -1, file CONOUT$.
    const int fd = ::open("/dev/full", O_WRONLY);
    ::dup2(fd, STDOUT_FILENO);
    write_text(kConsoleUnit, "Date Extreme:");
  });
  EXPECT_EQ(full.exit_status, 38);
  EXPECT_EQ(check_report_layout(full.err,
                                severe(38, "error during write, unit -1, file "
                                           "CONOUT$")),
            "");

  const ChildResult device = run_in_child([] {
    open_named(kReportUnit, "/dev/full", "unknown");
    write_text(kReportUnit, "Date Extreme:");
  });
  EXPECT_EQ(device.exit_status, 38);
  EXPECT_EQ(first_line(device.err),
            severe(38, "error during write, unit 1, file /dev/full\r\r\n"));

  // Standard output on a pipe whose reader has gone: an error, not a
  // silent death by SIGPIPE.
  const ChildResult broken = run_in_child([] {
    // With the handler installed, a write to the closed pipe reports 38 instead of the process
    // being killed by SIGPIPE; signal 0 checks this.
    install_console_event_handler();
    int ends[2];
    if (::pipe(ends) != 0)
      ::_exit(90);
    ::close(ends[0]);
    ::dup2(ends[1], STDOUT_FILENO);
    write_text(kConsoleUnit, "Date Extreme:");
  });
  EXPECT_EQ(broken.signal, 0);
  EXPECT_EQ(broken.exit_status, 38);
  EXPECT_EQ(first_line(broken.err),
            severe(38, "error during write, unit -1, file CONOUT$\r\r\n"));

  // A write to a unit nobody opened.
  const ChildResult unopened = run_in_child([] { write_text(7, "x"); });
  EXPECT_EQ(unopened.exit_status, 38);
  EXPECT_EQ(first_line(unopened.err),
            severe(38, "error during write, unit 7, file \r\r\n"));
}

TEST(IoUnits, FailedCloseIs28) {
  TempDir dir;
  const ChildResult r = run_in_child([&] {
    enter(dir);
    UnitRecord &unit =
        open_unit(kReportUnit, "ssh.rez", 7, "unknown", "formatted");
    ::close(static_cast<int>(
        unit.handle)); // the descriptor goes behind the unit's back
    close_unit(kReportUnit);
  });
  EXPECT_EQ(r.exit_status, 28);
  EXPECT_EQ(check_report_layout(r.err, severe(28, "CLOSE error, unit 1, file " +
                                                      dir.file("ssh.rez"))),
            "");
  EXPECT_TRUE(file_exists(dir.file("ssh.rez"))); // closing never deletes
}

TEST(IoUnits, AFailedRunKeepsEveryRecordWritten) {
  TempDir dir;
  const ChildResult r = run_in_child([&] {
    enter(dir);
    open_named(kReportUnit, "ssh.rez", "unknown");
    // The console record and both report records come before the failing open. Both must survive
    // its exit with 29.
    write_text(kConsoleUnit, "Date Extreme:");
    write_text(kReportUnit, "Date Extreme:");
    write_text(kReportUnit, " ssh_min = 1");
    open_named(kDataUnit, "ssh.dat", "old"); // missing
  });
  EXPECT_EQ(r.exit_status, 29);
  EXPECT_EQ(r.out, "Date Extreme:\r\n");
  EXPECT_EQ(read_file(dir.file("ssh.rez")),
            "Date Extreme:\r\n ssh_min = 1\r\n");
}

TEST(IoUnits, ReopenedUnitStartsAfreshInTheCurrentFolder) {
  TempDir dir;
  ::mkdir(dir.file("Dat").c_str(), 0777);
  write_file(dir.file("Dat/ssh.dat"), "chosen\n");
  write_file(dir.file("ssh.dat"), "second\n");
  const ChildResult r = run_in_child([&] {
    enter(dir);
    if (::chdir("Dat") != 0)
      ::_exit(91);
    // The dialog's buffer: the path, a NUL and zeros.
    char file_name[260] = {};
    // Leading blanks and the NUL-ended dialog buffer are trimmed to "ssh.dat", opened in Dat.
    std::strcpy(file_name, "  ssh.dat");
    UnitRecord &first =
        open_unit(kDataUnit, file_name, sizeof file_name, "OLD", "formatted");
    char buffer[16];
    // Only 3 bytes are read, "cho", before the close. The reopen must therefore start at the
    // beginning of the other file.
    std::string text(buffer, read_unit(first, buffer, 3));
    // The unit's file name is the full path; it is copied before the close.
    const std::string first_name = first.file_name;
    close_unit(kDataUnit);
    if (::chdir("..") != 0)
      ::_exit(92);
    // After returning to the parent folder, the same unit number opens the other ssh.dat and reads
    // "second\n" whole.
    UnitRecord &second = open_unit(kDataUnit, "ssh.dat", 7, "old", "FORMATTED");
    text += std::string(buffer, read_unit(second, buffer, sizeof buffer));
    text += first_name + "|" + second.file_name;
    write_text(kConsoleUnit, text);
    ::_exit(0);
  });
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, "chosecond\n" + dir.file("Dat/ssh.dat") + "|" +
                       dir.file("ssh.dat") + "\r\n");
}

TEST(IoUnits, RecordTerminatorsFollowTheEnvironment) {
  TempDir dir;
  struct Case {
    const char *setting;
    const char *console;
    const char *file;
  };
  // An unset setting gives "\r\n" everywhere. "cr:1" changes only unit 1, and "LF:-1" changes only
  // the console.
  const Case cases[] = {
      {nullptr, "a\r\n", "a\r\n"},
      {"LF", "a\n", "a\n"},
      {"cr:1", "a\r\n", "a\r"},
      {"LF:-1", "a\n", "a\r\n"},
  };
  for (const Case &c : cases) {
    const ChildResult r = run_in_child([&] {
      enter(dir);
      if (c.setting)
        ::setenv("FOR_FMT_TERMINATOR", c.setting, 1);
      open_named(kReportUnit, "ssh.rez", "unknown");
      write_text(kConsoleUnit, "a");
      write_text(kReportUnit, "a");
      close_unit(kReportUnit);
      ::_exit(0);
    });
    EXPECT_EQ(r.out, c.console) << (c.setting ? c.setting : "unset");
    EXPECT_EQ(read_file(dir.file("ssh.rez")), c.file)
        << (c.setting ? c.setting : "unset");
  }
}

TEST(IoUnits, ForPrintSendsTheConsoleToAFile) {
  TempDir dir;
  // The 500 'o' bytes are replaced by the console's two records, and nothing goes to standard
  // output.
  write_file(dir.file("console.txt"), std::string(500, 'o'));
  const ChildResult r = run_in_child([&] {
    enter(dir);
    ::setenv("FOR_PRINT", "console.txt", 1);
    write_text(kConsoleUnit, "Date Extreme:");
    write_text(kConsoleUnit, " ssh_min =");
    ::_exit(finish_run());
  });
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(dir.file("console.txt")),
            "Date Extreme:\r\n ssh_min =\r\n");

  // The missing folder reports 29 against the full path, with unit -1 for the console.
  const ChildResult missing_folder = run_in_child([&] {
    enter(dir);
    ::setenv("FOR_PRINT", "no/such/file", 1);
    write_text(kConsoleUnit, "x");
  });
  EXPECT_EQ(missing_folder.exit_status, 29);
  EXPECT_EQ(first_line(missing_folder.err),
            severe(29, "file not found, unit -1, file " +
                           dir.file("no/such/file") + "\r\r\n"));
}

} // namespace
} // namespace sshsum
