// The built program in environments that get in the way: closed standard
// descriptors, a file-size limit, writes that fail part way, a second run
// in the same folder, a FIFO as the data file, names a chooser hands over
// that cannot be used. The expected reports are those of the fixture
// "same_file" (made by an independent model, tests/e2e/oracle).

#include "e2e/program_run.hpp"
#include "support/fixtures.hpp"
#include "support/scratch_path.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace sshsum::test {
namespace {

namespace fs = std::filesystem;

const fs::path kFixture =
    fs::path(SSHSUM_SOURCE_DIR) / "tests/e2e/fixtures/same_file";

void spill(const fs::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string severe(int number, const std::string &rest) {
  return "forrtl: severe (" + std::to_string(number) + "): " + rest;
}

// The first `count` lines of `text`.
std::string head(const std::string &text, std::size_t count) {
  std::string kept;
  const std::vector<std::string> lines = lines_of(text);
  for (std::size_t i = 0; i < count && i < lines.size(); ++i)
    kept += lines[i];
  return kept;
}

// A copy of the fixture's folder tree in a scratch folder: the run chooses
// Dat/ssh.dat by typing "ssh"; the report is Dat/ssh.rez.
class Reliability : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = scratch_template("sshsum-rel.");
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    scratch = fs::canonical(pattern);
    fs::permissions(scratch, fs::perms::all);
    root = scratch / "run";
    fs::copy(kFixture / "tree", root, fs::copy_options::recursive);
    rez = root / "Dat/ssh.rez";
    report = slurp(kFixture / "expected_rez");
    console = slurp(kFixture / "expected_stdout");
  }
  void TearDown() override { fs::remove_all(scratch); }

  ProgramOptions options(const std::string &typed = "ssh\n") const {
    ProgramOptions o;
    o.folder = root.string();
    o.input = typed;
    return o;
  }

  std::string rez_error(int number, const std::string &text) const {
    return severe(number, text + ", unit 1, file " + rez.string());
  }

  fs::path scratch, root, rez;
  std::string report, console;
};

// A closed standard descriptor stays closed for the run: no file the run
// opens takes its number. A closed standard output refuses the console's
// records like any failing output (38, before the report file gets
// anything); a closed standard error only loses the error report.
TEST_F(Reliability, ClosedStandardDescriptorsAreNeverTakenByFiles) {
  if (!std::string(SSHSUM_EMULATOR).empty())
    GTEST_SKIP() << "the emulator's own files take the closed descriptors";
  const std::string old = "old report\r\n";
  spill(rez, old);
  ProgramOptions no_output = options();
  no_output.close_output = true;
  ProgramResult r = run_program(no_output);
  EXPECT_EQ(r.exit_status, 38);
  EXPECT_EQ(first_line_without_end(r.err),
            severe(38, "error during write, unit -1, file CONOUT$"));
  EXPECT_EQ(slurp(rez), old);

  // Without standard error a complete run is complete.
  ProgramOptions no_error = options();
  no_error.close_error = true;
  r = run_program(no_error);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, console);
  EXPECT_EQ(slurp(rez), report);

  // A failing run without standard error: the report of the failure goes
  // nowhere, not into "ssh.rez" (open when "ssh.dat" is missing) nor into
  // the data file (open read-write while it is read).
  fs::rename(root / "Dat/ssh.dat", root / "Dat/data.dat");
  no_error.input = "data\n";
  r = run_program(no_error);
  EXPECT_EQ(r.exit_status, 29);
  EXPECT_EQ(slurp(rez), head(report, 3));
  const std::string data = slurp(root / "Dat/data.dat");
  const std::string few = head(data, 10); // too few values: 24
  spill(root / "Dat/data.dat", few);
  r = run_program(no_error);
  EXPECT_EQ(r.exit_status, 24);
  EXPECT_TRUE(slurp(root / "Dat/data.dat") == few) << "the data file changed";

  // Without standard input the chooser reads nothing: a cancel.
  ProgramOptions no_input = options();
  no_input.close_input = true;
  r = run_program(no_input);
  EXPECT_EQ(r.exit_status, 29);
  EXPECT_EQ(first_line_without_end(r.err),
            severe(29, "file not found, unit 2, file "));
}

// A run that ends before anything reached a file it created removes that
// file: no empty "ssh.rez" (or FOR_PRINT file) is left where there was
// none. Standard output closed (38 at the console's first record), or the
// report file's or the FOR_PRINT file's contents refused by a full disk
// (the FOR_PRINT file gets its records at the end, after "ssh.rez").
TEST_F(Reliability, AFileTheRunCreatedAndNeverWroteIsRemoved) {
  if (!std::string(SSHSUM_EMULATOR).empty())
    GTEST_SKIP() << "the emulator's own files take the closed descriptors";
  if (SSHSUM_STATIC_PROGRAM)
    GTEST_SKIP() << "a statically linked program loads no preloaded library";
  const fs::path print = root / "print.txt";
  struct Case {
    const char *what;
    bool close_output;
    std::string full_disk_file; // the file whose contents are refused
    bool for_print;
    int unit;
    std::string named;
    bool report_written;
  };
  const Case cases[] = {
      {"standard output closed", true, "", false, -1, "CONOUT$", false},
      {"ssh.rez on a full disk", false, rez.string(), false, 1, rez.string(),
       false},
      {"the FOR_PRINT file on a full disk", false, print.string(), true, -1,
       print.string(), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(rez);
    ProgramOptions o = options();
    o.close_output = c.close_output;
    if (!c.full_disk_file.empty()) {
      o.preload = SSHSUM_WRITE_FAULT_SHIM;
      o.environment = {{"SSHSUM_FAULT_FILE", c.full_disk_file},
                       {"SSHSUM_FAULT_AT", "1"},
                       {"SSHSUM_FAULT_KIND", "enospc"}};
    }
    if (c.for_print)
      o.environment.emplace_back("FOR_PRINT", print.string());
    const ProgramResult r = run_program(o);
    EXPECT_EQ(r.exit_status, 38);
    EXPECT_EQ(first_line_without_end(r.err),
              severe(38, "error during write, unit " + std::to_string(c.unit) +
                             ", file " + c.named));
    if (c.report_written)
      EXPECT_EQ(slurp(rez), report);
    else
      EXPECT_FALSE(fs::exists(rez));
    EXPECT_FALSE(fs::exists(print));
  }
}

// A write beyond the file-size limit fails like a write to a full disk:
// 38, and the report file keeps what it held (a file the run created is
// removed).
TEST_F(Reliability, FileSizeLimitIsAWriteError) {
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "over an old ssh.rez" : "no ssh.rez before");
    const std::string old(10000, 'o');
    if (existed)
      spill(rez, old);
    else
      fs::remove(rez);
    ProgramOptions limited = options();
    limited.file_size_limit = 100;
    const ProgramResult r = run_program(limited);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, 38);
    EXPECT_EQ(first_line_without_end(r.err),
              rez_error(38, "error during write"));
    EXPECT_EQ(r.out, console);
    if (existed)
      EXPECT_EQ(slurp(rez), old);
    else
      EXPECT_FALSE(fs::exists(rez));
  }
}

// The write-fault shim reaches the program as a preloaded library, which a
// program linked statically (the i686 build) does not load.
constexpr const char *kNoPreload =
    "a statically linked program loads no preloaded library";

// Fault injection: a file of the run gets its contents in one write at
// the end, and that write fails (the disk is full, or broken, or fills up
// in the middle of the write), or the cut after it does. The file then
// holds exactly what it held before the run, and the run ends with 38 for
// that file. A file of the run's own (one link, this user's) is replaced
// by a new file renamed into its place; one with another link is written
// over in place, and then put back.
class FaultInjection : public Reliability {
protected:
  void SetUp() override {
    Reliability::SetUp();
    if (SSHSUM_STATIC_PROGRAM)
      GTEST_SKIP() << kNoPreload;
  }
  void fail_write(const fs::path &path, const std::string &kind,
                  const std::string &old, bool linked, bool for_print) {
    const bool rez_file = path == rez;
    SCOPED_TRACE(path.filename().string() + ", " + kind + ", old file of " +
                 std::to_string(old.size()) + " bytes" +
                 (linked ? ", with a second link" : ""));
    spill(path, old);
    const fs::path link = scratch / "second-link";
    fs::remove(link);
    if (linked)
      fs::create_hard_link(path, link);
    ProgramOptions o = options();
    o.preload = SSHSUM_WRITE_FAULT_SHIM;
    o.environment = {{"SSHSUM_FAULT_FILE", path.string()},
                     {"SSHSUM_FAULT_AT", "1"},
                     {"SSHSUM_FAULT_KIND", kind}};
    if (for_print)
      o.environment.emplace_back("FOR_PRINT", path.string());
    const ProgramResult r = run_program(o);
    // A new file is never cut; writing over an old file's own bytes needs
    // no new room, so a disk that fills up midway takes them all.
    if ((kind == "cut" && !linked) ||
        (kind == "short" && linked && old.size() >= report.size())) {
      EXPECT_EQ(r.exit_status, 0) << r.err;
      EXPECT_EQ(slurp(path), rez_file ? report : console);
      return;
    }
    EXPECT_EQ(r.exit_status, 38);
    EXPECT_EQ(first_line_without_end(r.err),
              severe(38, std::string("error during write, unit ") +
                             (rez_file ? "1" : "-1") + ", file " +
                             path.string()));
    EXPECT_EQ(slurp(path), old);
    if (linked) {
      EXPECT_EQ(slurp(link), old);
    }
  }
};

TEST_F(FaultInjection, ReportFile) {
  const std::string long_old(10000, 'o');
  for (const bool linked : {false, true})
    for (const char *kind : {"enospc", "short", "cut"})
      for (const std::string &old : {std::string("old\r\n"), long_old})
        fail_write(rez, kind, old, linked, false);
  // A broken disk refuses every write: a new file beside it never takes
  // the name.
  fail_write(rez, "eio", long_old, false, false);
}

TEST_F(FaultInjection, ForPrintFile) {
  const std::string long_old(10000, 'o');
  for (const bool linked : {false, true})
    for (const char *kind : {"short", "cut"})
      fail_write(root / "console.txt", kind, long_old, linked, true);
}

// The diagnostic log is appended to; a failed append cuts it back.
TEST_F(Reliability, AFailedAppendToTheLogLeavesItAsItWas) {
  if (SSHSUM_STATIC_PROGRAM)
    GTEST_SKIP() << kNoPreload;
  const fs::path log = scratch / "diagnostic.log";
  const std::string old = "an earlier report\r\n";
  for (const char *kind : {"enospc", "short"}) {
    spill(log, old);
    ProgramOptions o = options("not-there\n");
    o.preload = SSHSUM_WRITE_FAULT_SHIM;
    o.environment = {{"FOR_DIAGNOSTIC_LOG_FILE", log.string()},
                     {"SSHSUM_FAULT_FILE", "diagnostic.log"},
                     {"SSHSUM_FAULT_AT", "1"},
                     {"SSHSUM_FAULT_KIND", kind}};
    const ProgramResult r = run_program(o);
    EXPECT_EQ(r.exit_status, 29) << kind;
    EXPECT_EQ(first_line_without_end(r.err),
              severe(29, "file not found, unit 2, file " +
                             (root / "Dat/not-there.dat").string()));
    EXPECT_EQ(slurp(log), old) << kind;
  }
}

// Two runs in one folder: while the first is writing its report, the
// second finds "ssh.rez" held and may only read it: its first write to it
// is 47, and the first run's report comes out whole.
TEST_F(Reliability, ASecondRunInTheFolderDoesNotMixTheReports) {
  if (SSHSUM_STATIC_PROGRAM)
    GTEST_SKIP() << kNoPreload;
  const std::string old = "an old report\r\n";
  spill(rez, old);
  const fs::path paused = scratch / "paused";
  ProgramOptions first = options();
  first.preload = SSHSUM_WRITE_FAULT_SHIM;
  first.environment = {{"SSHSUM_FAULT_FILE", rez.string()},
                       {"SSHSUM_FAULT_AT", "1"},
                       {"SSHSUM_FAULT_KIND", "pause"},
                       {"SSHSUM_FAULT_SIGNAL", paused.string()}};
  ProgramRun running(first);
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(paused) && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(paused));
  // What another program reading the file sees meanwhile: the old file.
  EXPECT_EQ(slurp(rez), old);

  const ProgramResult second = run_program(options());
  EXPECT_EQ(second.exit_status, 47);
  EXPECT_EQ(first_line_without_end(second.err),
            rez_error(47, "write to READONLY file"));
  EXPECT_EQ(second.out, head(console, 3));

  fs::remove(paused);
  const ProgramResult done = running.finish();
  EXPECT_EQ(done.exit_status, 0) << done.err;
  EXPECT_EQ(done.out, console);
  EXPECT_EQ(slurp(rez), report);
}

// Two runs where there is no "ssh.rez": the first creates it, and the
// second takes it before the first can hold it (the first is held up
// between the two, for as long as the second is writing). The first then
// may only read it (47), and leaves it alone: the second's report is
// there, whole, every time.
TEST_F(Reliability, ARunNeverRemovesAReportFileAnotherRunHolds) {
  if (SSHSUM_STATIC_PROGRAM)
    GTEST_SKIP() << kNoPreload;
  const auto wait_for = [](const fs::path &signal) {
    const auto give_up =
        std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(signal) && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return fs::exists(signal);
  };
  const fs::path creating = scratch / "creating", writing = scratch / "writing";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove(rez);
    ProgramOptions first = options();
    first.preload = SSHSUM_WRITE_FAULT_SHIM;
    first.environment = {{"SSHSUM_FAULT_FILE", "ssh.rez"},
                         {"SSHSUM_FAULT_AT", "1"},
                         {"SSHSUM_FAULT_KIND", "pause-lock"},
                         {"SSHSUM_FAULT_SIGNAL", creating.string()}};
    ProgramRun a(first);
    ASSERT_TRUE(wait_for(creating));
    ASSERT_TRUE(fs::exists(rez)); // created, not yet held

    ProgramOptions second = options();
    second.preload = SSHSUM_WRITE_FAULT_SHIM;
    second.environment = {{"SSHSUM_FAULT_FILE", rez.string()},
                          {"SSHSUM_FAULT_AT", "1"},
                          {"SSHSUM_FAULT_KIND", "pause"},
                          {"SSHSUM_FAULT_SIGNAL", writing.string()}};
    ProgramRun b(second);
    ASSERT_TRUE(wait_for(writing)); // holds "ssh.rez", writing its report

    fs::remove(creating);
    const ProgramResult lost = a.finish();
    EXPECT_EQ(lost.exit_status, 47) << lost.err;
    EXPECT_TRUE(fs::exists(rez));
    fs::remove(writing);
    const ProgramResult won = b.finish();
    EXPECT_EQ(won.exit_status, 0) << won.err;
    EXPECT_EQ(slurp(rez), report);
  }
}

// Control-C, or SIGTERM, while the report is on its way to an old
// "ssh.rez": the run ends once the file is replaced, never part way
// through. Control-C ends with report 200 and 130, SIGTERM silently by the
// signal.
TEST_F(Reliability, AnEndingSignalWaitsForTheReportFileToBeReplaced) {
  if (SSHSUM_STATIC_PROGRAM)
    GTEST_SKIP() << kNoPreload;
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number == SIGINT ? "SIGINT" : "SIGTERM");
    spill(rez, std::string(10000, 'o'));
    const fs::path paused = scratch / "paused";
    ProgramOptions o = options();
    o.preload = SSHSUM_WRITE_FAULT_SHIM;
    o.environment = {{"SSHSUM_FAULT_FILE", rez.string()},
                     {"SSHSUM_FAULT_AT", "1"},
                     {"SSHSUM_FAULT_KIND", "pause"},
                     {"SSHSUM_FAULT_SIGNAL", paused.string()}};
    ProgramRun running(o);
    const auto give_up =
        std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(paused) && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(paused));
    ::kill(running.pid(), signal_number);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    fs::remove(paused);
    const ProgramResult r = running.finish();
    if (signal_number == SIGINT) {
      EXPECT_EQ(r.exit_status, 130);
      EXPECT_EQ(first_line_without_end(r.err),
                "forrtl: error (200): program aborting due to control-C "
                "event");
    } else {
      EXPECT_EQ(r.signal, SIGTERM);
      EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(slurp(rez), report);
  }
}

// The plot never goes over a file the run reads or writes otherwise (the
// data files, by name or through a link, the report file, the FOR_PRINT
// file): the run ends with 47 and the file keeps its bytes. Any other file
// is replaced whole by a new one renamed into its place (through a
// symbolic link, the file it names), leaving nothing else behind; a FIFO
// that nobody reads is refused at once, not waited for.
TEST_F(Reliability, ThePlotNeverGoesOverAFileOfTheRunAndReplacesItsOwnWhole) {
  const fs::path dat = root / "Dat/ssh.dat";
  const fs::path other = root / "Dat/other.dat";
  fs::copy_file(dat, other);
  fs::create_symlink("Dat/ssh.dat", root / "symbolic.svg");
  fs::create_hard_link(dat, root / "hard.svg");
  struct Case {
    const char *what;
    std::string typed, plot, for_print;
  };
  const Case refused[] = {
      {"ssh.dat", "other\n", "Dat/ssh.dat", ""},
      {"the chosen file", "other\n", "Dat/other.dat", ""},
      {"a symbolic link to ssh.dat", "ssh\n", "symbolic.svg", ""},
      {"a hard link to ssh.dat", "ssh\n", "hard.svg", ""},
      {"the report file", "ssh\n", "Dat/ssh.rez", ""},
      {"the FOR_PRINT file", "ssh\n", "Dat/out.txt", "out.txt"},
  };
  const std::map<fs::path, std::string> kept = {{dat, slurp(dat)},
                                                {other, slurp(other)}};
  for (const Case &c : refused) {
    SCOPED_TRACE(c.what);
    ProgramOptions o = options(c.typed);
    o.arguments = {"--plot", c.plot};
    if (!c.for_print.empty())
      o.environment = {{"FOR_PRINT", c.for_print}};
    const ProgramResult r = run_program(o);
    EXPECT_EQ(r.exit_status, 47);
    EXPECT_NE(
        r.err.find("cannot write the plot to " + (root / c.plot).string()),
        std::string::npos)
        << r.err;
    for (const auto &[path, bytes] : kept)
      EXPECT_TRUE(slurp(path) == bytes) << path << " changed";
    if (c.typed == "ssh\n") {
      EXPECT_EQ(slurp(rez), report);
      EXPECT_EQ(c.for_print.empty() ? r.out : slurp(root / "Dat/out.txt"),
                console);
    }
  }

  // Its own file, an old plot, is replaced whole; through a symbolic link
  // the file the link names is.
  fs::create_symlink("real.svg", root / "linked.svg");
  for (const char *plot : {"plot.svg", "linked.svg"}) {
    SCOPED_TRACE(plot);
    const fs::path written =
        root / (plot == std::string("plot.svg") ? "plot.svg" : "real.svg");
    spill(written, "an old plot\n");
    std::set<std::string> before;
    for (const auto &entry : fs::directory_iterator(root))
      before.insert(entry.path().filename().string());
    ProgramOptions o = options();
    o.arguments = {"--plot", plot};
    const ProgramResult r = run_program(o);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    const std::string svg = slurp(written);
    EXPECT_TRUE(svg.starts_with("<svg") || svg.starts_with("<?xml")) << svg;
    EXPECT_TRUE(svg.ends_with("</svg>\n")) << svg;
    std::set<std::string> after;
    for (const auto &entry : fs::directory_iterator(root))
      after.insert(entry.path().filename().string());
    EXPECT_EQ(after, before);
    EXPECT_TRUE(fs::is_symlink(root / "linked.svg"));
  }

  // A FIFO without a reader.
  ASSERT_EQ(::mkfifo((root / "fifo.svg").c_str(), 0666), 0);
  ProgramOptions o = options();
  o.arguments = {"--plot", "fifo.svg"};
  o.deadline_seconds = 20;
  const ProgramResult r = run_program(o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_status, 38);
  EXPECT_NE(
      r.err.find("cannot write the plot to " + (root / "fifo.svg").string()),
      std::string::npos)
      << r.err;
}

// The program that runs `name` from PATH, or "" when there is none.
std::string program_on_path(const std::string &name) {
  const char *path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0)
      return folder + "/" + name;
  return "";
}

// One system call of a traced run: its name and which call of that name it
// is in its thread (from 1), as strace's fault injection counts them.
struct SystemCall {
  std::string name;
  int occurrence = 0;
};

// The calls of a trace (strace -f -y -o) that name any of `files`, in
// order.
std::vector<SystemCall> calls_naming(const std::string &trace,
                                     const std::vector<std::string> &files) {
  std::vector<SystemCall> found;
  std::map<std::pair<std::string, std::string>, int> seen; // (tid, name)
  for (const std::string &line : lines_of(trace)) {
    // "TID", blanks that pad it to five columns, then the call.
    const std::size_t blank = line.find(' ');
    const std::size_t call = line.find_first_not_of(' ', blank);
    const std::size_t paren = line.find('(', call);
    if (call == std::string::npos || paren == std::string::npos ||
        line.compare(call, 4, "<...") == 0)
      continue; // a resumed call, a signal or an exit
    const std::string name = line.substr(call, paren - call);
    if (name.empty() || name.find_first_of(" +-") != std::string::npos)
      continue;
    if (name == "execve")
      continue; // the program's start, naming its arguments
    const int occurrence = ++seen[{line.substr(0, blank), name}];
    for (const std::string &file : files)
      if (line.find(file) != std::string::npos) {
        found.push_back({name, occurrence});
        break;
      }
  }
  return found;
}

// A kill (SIGKILL, which no program can catch) at any system call of a run
// that touches "ssh.rez" or the plot, or the new files that replace them,
// leaves each holding the old file or the whole new one: never a part,
// never new bytes followed by the rest of the old file. Each run is killed as
// it enters one of those calls (strace's fault injection), so the file shows
// what every call before it did; the calls are those of a complete traced
// run. Over an old report of another dataset and over an unrelated older
// file, longer than a record. Nothing else is left in the folder, but for
// a kill between the two calls that name the new file (its own name
// beside "ssh.rez", then the rename).
TEST_F(Reliability, AKillAtAnySystemCallLeavesTheOldReportFileOrTheNewOne) {
  if (!std::string(SSHSUM_EMULATOR).empty())
    GTEST_SKIP() << "strace would trace the emulator, not the program";
  const std::string strace = program_on_path("strace");
  if (strace.empty())
    GTEST_SKIP() << "strace is not installed (scripts/setup-deps.sh installs "
                    "it): the kill at each system call is not tested";
  std::string unrelated;
  for (int i = 0; unrelated.size() < 10000; ++i)
    unrelated += "an unrelated line " + std::to_string(i) + "\n";
  const std::pair<const char *, std::string> olds[] = {
      {"an old report",
       slurp(fs::path(SSHSUM_SOURCE_DIR) /
             "tests/e2e/fixtures/largest_values/expected_rez")},
      {"an unrelated older file", unrelated}};
  // A sanitizer's leak check cannot run under a tracer.
  std::string asan = "detect_leaks=0";
  if (const char *set = std::getenv("ASAN_OPTIONS"))
    asan = std::string(set) + ":" + asan;
  for (const auto &[kind, old] : olds) {
    SCOPED_TRACE(kind);
    ASSERT_NE(old, report);
    const fs::path trace = scratch / "trace";
    const fs::path plot = root / "plot.svg";
    const std::string old_plot = "an old plot\n";
    spill(rez, old);
    spill(plot, old_plot);
    ProgramOptions traced = options();
    traced.arguments = {"--plot", "plot.svg"};
    traced.wrapper = {strace, "-f", "-qq", "-y", "-o", trace.string()};
    traced.environment = {{"ASAN_OPTIONS", asan}};
    const ProgramResult whole = run_program(traced);
    ASSERT_EQ(whole.exit_status, 0) << whole.err;
    ASSERT_EQ(slurp(rez), report);
    const std::string new_plot = slurp(plot);
    ASSERT_NE(new_plot, old_plot);
    // "ssh.rez" and the plot by their names, and the new files before they
    // have one ("FOLDER/#INODE (deleted)" under strace -y).
    const std::vector<SystemCall> calls =
        calls_naming(slurp(trace), {"ssh.rez", "/Dat/#", "plot.svg", "/run/#"});
    // For each: the new file, its write, its naming; the report's open,
    // lock and close.
    EXPECT_GE(calls.size(), 9u);
    const auto folder_listing = [this] {
      std::set<std::string> names;
      for (const auto &entry : fs::recursive_directory_iterator(root))
        names.insert(fs::relative(entry.path(), root).string());
      return names;
    };
    // A new file under its own name, beside the one it replaces.
    const auto new_file_beside = [](const std::string &name) {
      return name.starts_with("Dat/.ssh.rez.") ||
             name.starts_with(".plot.svg.");
    };
    const std::set<std::string> listing = folder_listing();
    std::size_t left_old = 0, left_records = 0;
    for (const SystemCall &call : calls) {
      const std::string at =
          call.name + ":signal=KILL:when=" + std::to_string(call.occurrence);
      SCOPED_TRACE("killed entering " + at);
      spill(rez, old);
      spill(plot, old_plot);
      ProgramOptions killed = options();
      killed.arguments = traced.arguments;
      killed.wrapper = {strace,
                        "-f",
                        "-qq",
                        "-o",
                        "/dev/null",
                        "-e",
                        "trace=" + call.name,
                        "-e",
                        "inject=" + at};
      killed.environment = {{"ASAN_OPTIONS", asan}};
      const ProgramResult r = run_program(killed);
      EXPECT_EQ(r.signal, SIGKILL) << "not killed: status " << r.exit_status;
      const std::string left = slurp(rez);
      const bool is_old = left == old;
      const bool is_records = left == report;
      EXPECT_TRUE(is_old || is_records)
          << "ssh.rez holds " << left.size() << " bytes, starting \""
          << left.substr(0, 40) << "\"";
      const std::string left_plot = slurp(plot);
      EXPECT_TRUE(left_plot == old_plot || left_plot == new_plot)
          << "the plot holds " << left_plot.size() << " bytes";
      std::set<std::string> left_files = folder_listing();
      if (call.name == "rename")
        std::erase_if(left_files, new_file_beside);
      EXPECT_EQ(left_files, listing);
      for (const std::string &name : folder_listing())
        if (new_file_beside(name))
          fs::remove(root / name);
      left_old += is_old ? 1 : 0;
      left_records += is_records ? 1 : 0;
    }
    // Both states are seen: the old file before the rename, the new after.
    EXPECT_GT(left_old, 0u);
    EXPECT_GT(left_records, 0u);
    std::cout << "[ killed  ] " << kind << ": " << calls.size()
              << " system calls touch ssh.rez or the plot; " << left_old
              << " kills left the old file, " << left_records
              << " the new report\n";
  }
}

// The report never goes over a file the run reads: "ssh.rez" or the
// FOR_PRINT file reaching the chosen data file or "ssh.dat" (a symbolic or
// hard link, the variable naming it, a data file named "ssh.rez") is
// read-only for the run. Its first record is refused with 47, before
// anything is written or cut: every data file keeps its bytes.
TEST_F(Reliability, TheReportNeverOverwritesAFileTheRunReads) {
  const fs::path dat = root / "Dat/ssh.dat";
  const fs::path other = root / "Dat/other.dat";
  fs::copy_file(dat, other);
  const std::string data = slurp(dat);
  const std::string extremes = head(console, 3);
  enum class Make { nothing, symlink, hardlink, data_named_rez };
  struct Case {
    const char *what;
    Make make;
    std::string link_target; // what "ssh.rez" becomes a link to
    std::string typed;
    std::string for_print;
    int unit;
    fs::path named;
  };
  const Case cases[] = {
      {"ssh.rez a symbolic link to ssh.dat", Make::symlink, "ssh.dat", "ssh\n",
       "", 1, rez},
      {"ssh.rez a hard link to ssh.dat", Make::hardlink, "ssh.dat", "ssh\n", "",
       1, rez},
      {"ssh.rez a symbolic link to the chosen file", Make::symlink, "other.dat",
       "other\n", "", 1, rez},
      {"ssh.rez a hard link to the chosen file", Make::hardlink, "other.dat",
       "other\n", "", 1, rez},
      {"a data file named ssh.rez chosen", Make::data_named_rez, "",
       "ssh.rez\n", "", 1, rez},
      {"FOR_PRINT naming ssh.dat", Make::nothing, "", "other\n", "ssh.dat", -1,
       dat},
      {"FOR_PRINT naming the chosen file", Make::nothing, "", "other\n",
       "other.dat", -1, other},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(rez);
    switch (c.make) {
    case Make::nothing:
      break;
    case Make::symlink:
      fs::create_symlink(c.link_target, rez);
      break;
    case Make::hardlink:
      fs::create_hard_link(root / "Dat" / c.link_target, rez);
      break;
    case Make::data_named_rez:
      spill(rez, data);
      break;
    }
    ProgramOptions o = options(c.typed);
    if (!c.for_print.empty())
      o.environment = {{"FOR_PRINT", c.for_print}};
    const ProgramResult r = run_program(o);
    EXPECT_EQ(r.exit_status, 47);
    EXPECT_EQ(first_line_without_end(r.err),
              severe(47, "write to READONLY file, unit " +
                             std::to_string(c.unit) + ", file " +
                             c.named.string()));
    // The console's extremes block comes first, unless FOR_PRINT takes it.
    EXPECT_EQ(r.out, c.for_print.empty() ? extremes : "");
    EXPECT_TRUE(slurp(dat) == data) << "ssh.dat changed";
    EXPECT_TRUE(slurp(other) == data) << "the chosen file changed";
    if (c.make == Make::data_named_rez) {
      EXPECT_TRUE(slurp(rez) == data) << "the data file ssh.rez changed";
    }
  }
}

// An error report never lands in a file a unit of the run holds: FORT0 or
// FOR_DIAGNOSTIC_LOG_FILE naming "ssh.rez" while it is open (the second
// reading finds no "ssh.dat": 29), or the log naming the data file while
// it is read (too few values: 24). The open for appending is refused, as
// Windows refuses it (share modes); the report goes to standard error as
// without the variable, and the status is the error's.
TEST_F(Reliability, ErrorReportsNeverLandInTheRunsOwnFiles) {
  const fs::path dat = root / "Dat/ssh.dat";
  const fs::path data = root / "Dat/x.dat";
  const std::string few = head(slurp(dat), 10); // too few values: 24
  struct Case {
    const char *variable;
    const char *file;
    int status;
  };
  const Case cases[] = {
      {"FORT0", "ssh.rez", 29},
      {"FOR_DIAGNOSTIC_LOG_FILE", "ssh.rez", 29},
      {"FOR_DIAGNOSTIC_LOG_FILE", "x.dat", 24},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.file);
    fs::remove(rez);
    const bool second_reading = c.status == 29;
    if (second_reading) {
      fs::copy_file(dat, data, fs::copy_options::overwrite_existing);
      fs::remove(dat);
    } else {
      spill(data, few);
    }
    ProgramOptions o = options("x\n");
    o.environment = {{c.variable, c.file}};
    const ProgramResult r = run_program(o);
    EXPECT_EQ(r.exit_status, c.status);
    const std::string line =
        second_reading
            ? severe(29, "file not found, unit 2, file " + dat.string())
            : severe(24,
                     "end-of-file during read, unit 2, file " + data.string());
    EXPECT_EQ(first_line_without_end(r.err), line);
    if (second_reading) {
      EXPECT_EQ(slurp(rez), head(report, 3));
      fs::copy_file(data, dat);
    } else {
      EXPECT_TRUE(slurp(data) == few) << "the data file changed";
      EXPECT_FALSE(fs::exists(rez));
    }
  }
}

// An error report is never appended to a file the run reads or to
// "ssh.rez", also when no unit holds that file at the time of the report:
// the chosen file or "ssh.dat" after their reading, "ssh.dat" before it,
// "ssh.rez" before its open (the first reading fails), or before it exists.
// By its name or through a symbolic link. The report goes where it goes
// without the variable: FORT0 leaves standard error as it is, the log's
// copy is skipped.
TEST_F(Reliability, ErrorReportsAreNeverAppendedToTheRunsFiles) {
  const fs::path chosen = root / "Dat/x.dat";
  const std::string values = slurp(root / "Dat/ssh.dat");
  const std::string old_report = head(report, 3);
  const fs::path link = scratch / "link";
  // "ssh.rez" a folder: 9 at its open, after the first reading; a syntax
  // error in the chosen file: 59 in the first reading.
  enum class Failure { report_file_a_folder, syntax_error };
  struct Target {
    const char *what;
    std::string typed;
    const char *name; // in Dat
    Failure failure;
    bool exists;
  };
  const Target targets[] = {
      {"ssh.dat, chosen", "ssh\n", "ssh.dat", Failure::report_file_a_folder,
       true},
      {"another chosen file", "x\n", "x.dat", Failure::report_file_a_folder,
       true},
      {"ssh.dat, not chosen", "x\n", "ssh.dat", Failure::syntax_error, true},
      {"ssh.rez, an old report", "x\n", "ssh.rez", Failure::syntax_error, true},
      {"ssh.rez, not there yet", "x\n", "ssh.rez", Failure::syntax_error,
       false},
  };
  for (const char *variable : {"FORT0", "FOR_DIAGNOSTIC_LOG_FILE"})
    for (const Target &t : targets)
      for (const bool linked : {false, true}) {
        if (linked && !t.exists)
          continue; // a link to nothing reaches no file of the run
        SCOPED_TRACE(std::string(variable) + " naming " + t.what +
                     (linked ? " through a symbolic link" : ""));
        const bool folder = t.failure == Failure::report_file_a_folder;
        fs::remove_all(rez);
        fs::remove(link);
        spill(chosen, folder ? values : "1.0 x2 3\n");
        if (folder)
          fs::create_directory(rez);
        else if (t.exists)
          spill(rez, old_report);
        const fs::path target = root / "Dat" / t.name;
        const std::string before = t.exists ? slurp(target) : "";
        if (linked)
          fs::create_symlink(target, link);
        ProgramOptions o = options(t.typed);
        o.environment = {{variable, linked ? link.string() : t.name}};
        const ProgramResult r = run_program(o);
        EXPECT_EQ(r.exit_status, folder ? 9 : 59);
        EXPECT_EQ(first_line_without_end(r.err),
                  folder ? rez_error(9, "permission to access file denied")
                         : severe(59, "list-directed I/O syntax error, unit "
                                      "2, file " +
                                          chosen.string()));
        if (t.exists) {
          EXPECT_TRUE(slurp(target) == before) << t.name << " changed";
        } else {
          EXPECT_FALSE(fs::exists(target)) << t.name << " was created";
        }
      }
}

// Standard output on a file the run reads is refused as "ssh.rez" and the
// FOR_PRINT file are: 47 naming the console unit, before anything is
// written (no "ssh.rez" is left: it was never written). The JSON document,
// written to standard output at the end, is refused likewise. Every data
// file keeps its bytes.
TEST_F(Reliability, StandardOutputOnAFileTheRunReadsIsRefused) {
  const fs::path dat = root / "Dat/ssh.dat";
  const fs::path other = root / "Dat/other.dat";
  fs::copy_file(dat, other);
  const std::string data = slurp(dat);
  struct Case {
    const char *what;
    std::string typed;
    fs::path output;
    bool json;
  };
  const Case cases[] = {
      {"ssh.dat, chosen", "ssh\n", dat, false},
      {"another chosen file", "other\n", other, false},
      {"ssh.dat, not chosen", "other\n", dat, false},
      {"ssh.dat, with --json", "other\n", dat, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("standard output on ") + c.what);
    fs::remove(rez);
    ProgramOptions o = options(c.typed);
    o.output_file = c.output.string();
    if (c.json)
      o.arguments = {"--json"};
    const ProgramResult r = run_program(o);
    EXPECT_EQ(r.exit_status, 47);
    EXPECT_EQ(first_line_without_end(r.err),
              severe(47, "write to READONLY file, unit -1, file CONOUT$"));
    EXPECT_TRUE(slurp(dat) == data) << "ssh.dat changed";
    EXPECT_TRUE(slurp(other) == data) << "the chosen file changed";
    if (c.json) {
      EXPECT_EQ(slurp(rez), report);
    } else {
      EXPECT_FALSE(fs::exists(rez));
    }
  }
}

// What the explained run writes besides the report fails as the report's
// own writes do: a JSON document that standard output refuses names the
// console unit (38); the plot's failure message follows the switches of
// every error report (nothing displayed with FOR_DISABLE_DIAGNOSTIC_DISPLAY,
// FORT0's file instead of standard error, a copy in the log).
TEST_F(Reliability, TheExplainedRunsFailuresAreToldAsErrorReports) {
  ProgramOptions full = options();
  full.arguments = {"--json"};
  full.output_file = "/dev/full";
  const ProgramResult to_full = run_program(full);
  EXPECT_EQ(to_full.exit_status, 38);
  EXPECT_EQ(first_line_without_end(to_full.err),
            severe(38, "error during write, unit -1, file CONOUT$"));

  const std::string message =
      "sshsum: cannot write the plot to " + (root / "missing/p.svg").string();
  const fs::path file = scratch / "messages.txt";
  struct Case {
    const char *variable;
    std::string value;
    bool on_standard_error, in_file;
  };
  const Case cases[] = {
      {"FOR_DISABLE_DIAGNOSTIC_DISPLAY", "1", false, false},
      {"FORT0", file.string(), false, true},
      {"FOR_DIAGNOSTIC_LOG_FILE", file.string(), true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.variable);
    fs::remove(file);
    ProgramOptions o = options();
    o.arguments = {"--plot", "missing/p.svg"};
    o.environment = {{c.variable, c.value}};
    const ProgramResult r = run_program(o);
    EXPECT_EQ(r.exit_status, 38);
    EXPECT_EQ(r.out, console);
    EXPECT_EQ(r.err.substr(0, message.size()),
              c.on_standard_error ? message : "");
    EXPECT_EQ(fs::exists(file) ? slurp(file).substr(0, message.size()) : "",
              c.in_file ? message : "");
  }
}

// A FIFO that a reader holds open and never reads, already full: a writer
// that opens it waits at its first write.
class StuckFifo {
public:
  explicit StuckFifo(const fs::path &path) {
    if (::mkfifo(path.c_str(), 0666) != 0)
      return;
    reader_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    const std::string block(4096, 'x');
    while (::write(writer, block.data(), block.size()) > 0) {
    }
    while (::write(writer, "x", 1) > 0) {
    }
    ::close(writer);
  }
  ~StuckFifo() { ::close(reader_); }
  bool made() const { return reader_ >= 0; }
  // Whether a writer holds it open now: the hang-up that the end of the
  // filling writer left is gone.
  bool writer_came() const {
    pollfd p{reader_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) == 0;
  }

private:
  int reader_ = -1;
};

// Waits for `done` (a few seconds at most); whether it came.
template <typename Condition> bool wait_until(Condition done) {
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

// An error report to a FIFO (FORT0 or the log naming it) never holds the
// run for good: one that no program reads is passed over as a file that
// cannot be opened (the report goes to standard error), and while the
// report waits for a reader that does not read, control-C ends the run
// with its status.
TEST_F(Reliability, AnErrorReportToAFifoNeverHoldsTheRunForGood) {
  const fs::path fifo = scratch / "reports";
  const std::string line = severe(29, "file not found, unit 2, file " +
                                          (root / "Dat/x.dat").string());
  for (const char *variable : {"FORT0", "FOR_DIAGNOSTIC_LOG_FILE"}) {
    SCOPED_TRACE(variable);
    {
      SCOPED_TRACE("no reader");
      fs::remove(fifo);
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
      ProgramOptions o = options("x\n");
      o.environment = {{variable, fifo.string()}};
      o.deadline_seconds = 5;
      const ProgramResult r = run_program(o);
      EXPECT_FALSE(r.timed_out);
      EXPECT_EQ(r.exit_status, 29);
      EXPECT_EQ(first_line_without_end(r.err), line);
    }
    {
      SCOPED_TRACE("a reader that does not read");
      fs::remove(fifo);
      const StuckFifo stuck(fifo);
      ASSERT_TRUE(stuck.made());
      ProgramOptions o = options("x\n");
      o.environment = {{variable, fifo.string()}};
      o.deadline_seconds = 5;
      ProgramRun running(o);
      ASSERT_TRUE(wait_until([&] { return stuck.writer_came(); }));
      ::kill(running.pid(), SIGINT);
      const ProgramResult r = running.finish();
      EXPECT_FALSE(r.timed_out);
      EXPECT_EQ(r.exit_status, 130);
    }
  }
}

// Control-C's own report may wait too (FORT0 a FIFO whose reader does not
// read, while the run waits for its typed name): one more control-C ends
// the process at once.
TEST_F(Reliability, ASecondControlCEndsAWaitingReportOfTheFirst) {
  if (!std::string(SSHSUM_EMULATOR).empty())
    GTEST_SKIP() << "the emulator's signal mask is not the program's";
  const fs::path typing = scratch / "typing";
  ASSERT_EQ(::mkfifo(typing.c_str(), 0666), 0);
  // Standard input that never ends and never gives a byte.
  const int typist = ::open(typing.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(typist, 0);
  const StuckFifo stuck(scratch / "reports");
  ASSERT_TRUE(stuck.made());
  ProgramOptions o = options();
  o.input_file = typing.string();
  o.environment = {{"FORT0", (scratch / "reports").string()}};
  o.deadline_seconds = 5;
  ProgramRun running(o);
  // Control-C is taken by the run (blocked for its event thread) once the
  // console events are installed.
  const fs::path status = "/proc/" + std::to_string(running.pid()) + "/status";
  ASSERT_TRUE(wait_until([&] {
    std::istringstream lines(slurp(status));
    for (std::string text; std::getline(lines, text);)
      if (text.rfind("SigBlk:", 0) == 0)
        return (std::stoull(text.substr(7), nullptr, 16) &
                (1ull << (SIGINT - 1))) != 0;
    return false;
  }));
  ::kill(running.pid(), SIGINT);
  ASSERT_TRUE(wait_until([&] { return stuck.writer_came(); }));
  ::kill(running.pid(), SIGINT);
  const ProgramResult r = running.finish();
  ::close(typist);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.signal, SIGINT);
}

// Control-C ends a run that waits to open its plot (a FIFO that no program
// reads), also when nothing else of the run waits (standard input and
// output are files); or the plot is refused at once.
TEST_F(Reliability, ControlCEndsARunWaitingToOpenItsPlot) {
  const fs::path plot = scratch / "plot.svg";
  ASSERT_EQ(::mkfifo(plot.c_str(), 0666), 0);
  const fs::path typed = scratch / "typed";
  const fs::path output = scratch / "output";
  spill(typed, "ssh\n");
  spill(output, "");
  ProgramOptions o = options();
  o.input_file = typed.string();
  o.output_file = output.string();
  o.arguments = {"--plot", plot.string()};
  o.deadline_seconds = 5;
  ProgramRun running(o);
  // The report is complete: what is left is the plot.
  ASSERT_TRUE(wait_until([&] { return slurp(rez) == report; }));
  ::kill(running.pid(), SIGINT);
  const ProgramResult r = running.finish();
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(slurp(output), console);
  // The refusal of the plot and control-C may both come before the end:
  // the refusal's message then precedes control-C's.
  const std::string refused =
      "sshsum: cannot write the plot to " + plot.string() + ": Broken pipe";
  std::string err = r.err;
  if (err.starts_with(refused))
    err.erase(0, err.find('\n') + 1);
  if (r.exit_status == 130) {
    EXPECT_EQ(first_line_without_end(err),
              "forrtl: error (200): program aborting due to control-C event");
  } else {
    EXPECT_EQ(r.exit_status, 38);
    EXPECT_EQ(first_line_without_end(r.err), refused);
  }
}

// The folder written to is the folder of the file read: however the file
// is chosen, the current directory becomes its folder before anything is
// written, so "ssh.dat" and "ssh.rez" are those of that folder, not of the
// starting folder, which holds an "ssh.dat" of its own (that is, other
// values) and an "ssh.rez" of someone else. When the folder cannot be
// entered, the run ends there with the error an open of the chosen file
// gives (9 for a folder refused), naming it, and writes nothing.
TEST_F(Reliability, TheFolderWrittenToIsTheFolderOfTheFileRead) {
  const fs::path dat = root / "Dat";
  fs::copy_file(dat / "ssh.dat", dat / "a*.dat");
  spill(root / "ssh.dat",
        slurp(kFixture.parent_path() / "largest_values/tree/Dat/ssh.dat"));
  const std::string someone_elses = "someone else's ssh.rez\r\n";
  struct Case {
    const char *way;
    std::string typed;
    fs::path chosen;
  };
  const Case cases[] = {
      {"a typed name", "ssh\n", dat / "ssh.dat"},
      {"a pattern that names an existing file", "a*.dat\n", dat / "a*.dat"},
      {"an absolute path", (dat / "ssh.dat").string() + "\n", dat / "ssh.dat"},
  };
  for (const Case &c : cases) {
    for (const bool enterable : {true, false}) {
      if (!enterable && SSHSUM_STATIC_PROGRAM)
        continue; // the refused folder comes from the shim (kNoPreload)
      SCOPED_TRACE(std::string(c.way) +
                   (enterable ? "" : ", the folder cannot be entered"));
      fs::remove(rez);
      spill(root / "ssh.rez", someone_elses);
      ProgramOptions o = options(c.typed);
      if (!enterable) {
        o.preload = SSHSUM_WRITE_FAULT_SHIM;
        o.environment = {{"SSHSUM_FAULT_FILE", "Dat"},
                         {"SSHSUM_FAULT_KIND", "chdir"}};
      }
      const ProgramResult r = run_program(o);
      EXPECT_EQ(slurp(root / "ssh.rez"), someone_elses);
      if (enterable) {
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.out, console);
        EXPECT_EQ(slurp(rez), report);
      } else {
        EXPECT_EQ(r.exit_status, 9);
        EXPECT_EQ(first_line_without_end(r.err),
                  severe(9, "permission to access file denied, unit 2, file " +
                                c.chosen.string()));
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(rez));
      }
    }
  }
}

// A FIFO as the data file: the run holds only its reading end, so the end
// of the writer's data is the end of the file.
TEST_F(Reliability, AFifoAsDataFileEndsWhenItsWriterCloses) {
  const fs::path fifo = root / "Dat/pipe.dat";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  std::thread writer([&] {
    // Waits for the run to open its end, then writes too few values.
    const auto give_up =
        std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int fd = -1;
    while (fd < 0 && std::chrono::steady_clock::now() < give_up) {
      fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd >= 0) {
      (void)!::write(fd, "1.5 2.5 3.5\n", 12);
      ::close(fd);
    }
  });
  ProgramOptions o = options("pipe.dat\n");
  o.deadline_seconds = 20;
  const ProgramResult r = run_program(o);
  writer.join();
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_status, 24);
  EXPECT_EQ(
      first_line_without_end(r.err),
      severe(24, "end-of-file during read, unit 2, file " + fifo.string()));
  EXPECT_FALSE(fs::exists(rez));
}

// A typed name that cannot be chosen goes to the open, which names it.
TEST_F(Reliability, RefusedTypedNamesAreNamedByTheOpen) {
  fs::create_directory(root / "Dat/sub");
  const std::string dat = (root / "Dat").string();
  const std::string long_name(300, 'y');
  struct Case {
    std::string typed;
    std::string line;
  };
  const Case cases[] = {
      {"sub", severe(9, "permission to access file denied, unit 2, file " +
                            dat + "/sub")},
      {"nope/x",
       severe(29, "file not found, unit 2, file " + dat + "/nope/x.dat")},
      {"*.txt", severe(29, "file not found, unit 2, file " + dat + "/*.txt")},
      {long_name, severe(43, "file name specification error, unit 2, file " +
                                 (dat + "/" + long_name).substr(0, 259))},
  };
  for (const Case &c : cases) {
    const ProgramResult r = run_program(options(c.typed + "\n"));
    EXPECT_EQ(first_line_without_end(r.err), c.line) << c.typed.substr(0, 20);
    EXPECT_EQ(r.exit_status, std::stoi(c.line.substr(16))) << c.typed;
    EXPECT_FALSE(fs::exists(rez));
  }
}

} // namespace
} // namespace sshsum::test
