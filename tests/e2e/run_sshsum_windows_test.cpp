// The end-to-end fixtures on the Windows build (run under Wine): the built
// sshsum.exe in a scratch folder on each fixture of tests/e2e/fixtures,
// with the typed name on standard input (a file, not a console: the
// scripted choice). Standard output, "ssh.rez", the exit status and the
// first line of standard error must match the expectations byte for byte;
// file names in messages are the Windows paths ("Z:\...\Dat\ssh.dat").

#include "platform/win32/program_run.hpp"
#include "support/fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace sshsum::test {
namespace {

const fs::path kFixtures =
    fs::path(windows_path(SSHSUM_SOURCE_DIR)) / "tests" / "e2e" / "fixtures";

// The expected first error line with the run's folder for {ROOT} and the
// path written as Windows writes it.
std::string expected_error_line(const fs::path &fixture,
                                const std::string &root) {
  std::string line =
      trimmed(read_file((fixture / "expected_stderr_first").string()));
  const std::size_t at = line.find("{ROOT}");
  if (at == std::string::npos)
    return line;
  std::string path = line.substr(at + 6);
  std::replace(path.begin(), path.end(), '/', '\\');
  return line.substr(0, at) + root + path;
}

class WindowsEndToEnd : public ::testing::TestWithParam<std::string> {};

TEST_P(WindowsEndToEnd, ReportAndFilesMatchExpectation) {
  const fs::path fixture = kFixtures / GetParam();
  ScratchFolder scratch;
  const std::string root = scratch.file("run");
  fs::copy(fixture / "tree", root, fs::copy_options::recursive);
  std::string rez_name = trimmed(read_file((fixture / "rez_path").string()));
  std::replace(rez_name.begin(), rez_name.end(), '/', '\\');
  const std::string rez = root + "\\" + rez_name;
  const bool rez_existed = file_exists(rez);
  const std::string rez_before = rez_existed ? read_file(rez) : "";

  ProgramRun run;
  run.folder = root;
  run.input = read_file((fixture / "stdin").string());
  const ProgramResult r = run_sshsum(run);

  EXPECT_EQ(r.status, static_cast<DWORD>(std::stoi(
                          read_file((fixture / "expected_status").string()))));
  EXPECT_EQ(r.out, read_file((fixture / "expected_stdout").string()));
  EXPECT_EQ(first_line(r.err), expected_error_line(fixture, root));
  if (fs::exists(fixture / "expected_rez")) {
    ASSERT_TRUE(file_exists(rez));
    EXPECT_EQ(read_file(rez), read_file((fixture / "expected_rez").string()));
  } else if (rez_existed) {
    EXPECT_EQ(read_file(rez), rez_before) << "ssh.rez must stay untouched";
  } else {
    EXPECT_FALSE(file_exists(rez)) << "ssh.rez must not be created";
  }
  if (r.status == 0) {
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.size(), 666u);
  } else {
    EXPECT_EQ(check_report_layout(r.err, first_line(r.err)), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WindowsEndToEnd,
                         ::testing::ValuesIn(fixture_names(kFixtures)),
                         [](const auto &fixture) { return fixture.param; });

} // namespace
} // namespace sshsum::test
