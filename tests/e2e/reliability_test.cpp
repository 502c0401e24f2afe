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
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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

// A write beyond the file-size limit fails like a write to a full disk:
// 38, and the report file keeps the whole records that fitted.
TEST_F(Reliability, FileSizeLimitIsAWriteError) {
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "over an old ssh.rez" : "no ssh.rez before");
    if (existed)
      spill(rez, std::string(10000, 'o'));
    else
      fs::remove(rez);
    ProgramOptions limited = options();
    limited.file_size_limit = 100;
    const ProgramResult r = run_program(limited);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, 38);
    EXPECT_EQ(first_line_without_end(r.err),
              rez_error(38, "error during write"));
    std::size_t fitting = 0, bytes = 0;
    for (const std::string &line : lines_of(report)) {
      if (bytes + line.size() > 100)
        break;
      bytes += line.size();
      ++fitting;
    }
    EXPECT_EQ(slurp(rez), head(report, fitting));
  }
}

// The write-fault shim reaches the program as a preloaded library, which a
// program linked statically (the i686 build) does not load.
constexpr const char *kNoPreload =
    "a statically linked program loads no preloaded library";

// Fault injection: the k-th write to one file of the run fails (the disk
// is full, or broken, or fills up in the middle of the write), for every k
// until the run writes fewer records. Afterwards the file holds what it
// held before the run or whole records of the new output, and the run ends
// with 38 for that file.
class FaultInjection : public Reliability {
protected:
  void SetUp() override {
    Reliability::SetUp();
    if (SSHSUM_STATIC_PROGRAM)
      GTEST_SKIP() << kNoPreload;
  }
  // Runs with the fault; returns false when the run wrote fewer than k
  // records to the file (it then holds the whole output).
  bool fail_write(const std::string &file, const std::string &kind, int k,
                  const std::string &old, bool for_print) {
    const bool rez_file = file == "ssh.rez";
    const fs::path path = root / "Dat" / file;
    const std::string &output = rez_file ? report : console;
    SCOPED_TRACE(file + ", " + kind + " at write " + std::to_string(k) +
                 ", old file of " + std::to_string(old.size()) + " bytes");
    spill(path, old);
    ProgramOptions o = options();
    o.preload = SSHSUM_WRITE_FAULT_SHIM;
    o.environment = {{"SSHSUM_FAULT_FILE", file},
                     {"SSHSUM_FAULT_AT", std::to_string(k)},
                     {"SSHSUM_FAULT_KIND", kind}};
    if (for_print)
      o.environment.emplace_back("FOR_PRINT", file);
    const ProgramResult r = run_program(o);
    if (r.exit_status == 0) {
      EXPECT_EQ(k, 24); // 23 records
      EXPECT_EQ(slurp(path), output);
      return false;
    }
    EXPECT_EQ(r.exit_status, 38);
    EXPECT_EQ(first_line_without_end(r.err),
              severe(38, std::string("error during write, unit ") +
                             (rez_file ? "1" : "-1") + ", file " +
                             path.string()));
    EXPECT_EQ(slurp(path), k == 1 || kind == "cut" ? old : head(output, k - 1));
    return k < 30;
  }
};

TEST_F(FaultInjection, ReportFile) {
  const std::string long_old(10000, 'o');
  for (const char *kind : {"enospc", "eio", "short"})
    for (const std::string &old : {std::string(), long_old})
      for (int k = 1; fail_write("ssh.rez", kind, k, old, false); ++k) {
      }
  // An old file shorter than the first record gets its length back.
  for (const char *kind : {"enospc", "short", "cut"})
    fail_write("ssh.rez", kind, 1, "old\r\n", false);
  // The cut after the first record fails: the old file comes back.
  fail_write("ssh.rez", "cut", 1, long_old, false);
}

TEST_F(FaultInjection, ForPrintFile) {
  const std::string long_old(10000, 'o');
  for (int k = 1; fail_write("console.txt", "short", k, long_old, true); ++k) {
  }
  fail_write("console.txt", "cut", 1, long_old, true);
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

// Two runs in one folder: while the first is between its two blocks, the
// second finds "ssh.rez" held and may only read it: its first write to it
// is 47, and the first run's report comes out whole.
TEST_F(Reliability, ASecondRunInTheFolderDoesNotMixTheReports) {
  if (SSHSUM_STATIC_PROGRAM)
    GTEST_SKIP() << kNoPreload;
  const fs::path paused = scratch / "paused";
  ProgramOptions first = options();
  first.preload = SSHSUM_WRITE_FAULT_SHIM;
  first.environment = {{"SSHSUM_FAULT_FILE", "ssh.rez"},
                       {"SSHSUM_FAULT_AT", "4"}, // the sums block's first
                       {"SSHSUM_FAULT_KIND", "pause"},
                       {"SSHSUM_FAULT_SIGNAL", paused.string()}};
  ProgramRun running(first);
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(paused) && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(paused));
  // What another program reading the file sees meanwhile: whole records.
  EXPECT_EQ(slurp(rez), head(report, 3));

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

// Control-C, or SIGTERM, while a first record is on its way to an old
// "ssh.rez": the run ends after the cut that follows the record, never
// between the two (which would leave the old file's end behind the new
// record). Control-C ends with report 200 and 130, SIGTERM silently by the
// signal.
TEST_F(Reliability, AnEndingSignalNeverFallsBetweenARecordAndItsCut) {
  if (SSHSUM_STATIC_PROGRAM)
    GTEST_SKIP() << kNoPreload;
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number == SIGINT ? "SIGINT" : "SIGTERM");
    spill(rez, std::string(10000, 'o'));
    const fs::path paused = scratch / "paused";
    ProgramOptions o = options();
    o.preload = SSHSUM_WRITE_FAULT_SHIM;
    o.environment = {{"SSHSUM_FAULT_FILE", "ssh.rez"},
                     {"SSHSUM_FAULT_AT", "1"},
                     {"SSHSUM_FAULT_KIND", "pause-cut"},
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
    // Whole records of the new report: the first, or a few more.
    const std::string kept = slurp(rez);
    const std::size_t records = lines_of(kept).size();
    EXPECT_GE(records, 1u);
    EXPECT_EQ(kept.substr(0, 100), head(report, records).substr(0, 100));
    EXPECT_EQ(kept.size(), head(report, records).size());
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
