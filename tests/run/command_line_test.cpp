// The command line: which arguments ask for the usage or the version, and
// the built program answering them, or ignoring any other argument and
// running as without it.

#include "run/command_line.hpp"

#include "io/child_process.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace sshsum {
namespace {

namespace fs = std::filesystem;
using test::ChildResult;
using test::TempDir;

TEST(CommandLine, RequestIsTheFirstExactOptionBeforeDoubleDash) {
  struct Case {
    std::vector<const char *> arguments;
    CommandLineRequest request;
  };
  const Case cases[] = {
      {{}, CommandLineRequest::run},
      {{"--help"}, CommandLineRequest::help},
      {{"--version"}, CommandLineRequest::version},
      {{"--foo", "--version", "--help"}, CommandLineRequest::version},
      {{"ssh.dat", "--help", "--version"}, CommandLineRequest::help},
      {{"--", "--help"}, CommandLineRequest::run},
      {{"-h", "-V", "-help", "--HELP", "--help=1", "--vers", " --help"},
       CommandLineRequest::run},
  };
  for (const Case &c : cases) {
    std::string shown;
    for (const char *a : c.arguments)
      shown += std::string(" '") + a + "'";
    EXPECT_EQ(command_line_request(c.arguments), c.request) << shown;
  }
}

// The version the project declares in its top CMakeLists.txt.
std::string declared_version() {
  const std::string text =
      test::read_file(std::string(SSHSUM_SOURCE_DIR) + "/CMakeLists.txt");
  std::smatch match;
  if (!std::regex_search(
          text, match, std::regex(R"(project\(sshsum\s+VERSION\s+([0-9.]+))")))
    return "(no version in CMakeLists.txt)";
  return match[1];
}

// Runs the built program in `folder` with `arguments`, standard input read
// from `input` (a file) and standard output on `output` when given.
ChildResult run_sshsum(const std::string &folder,
                       const std::vector<std::string> &arguments,
                       const std::string &input = "/dev/null",
                       const std::string &output = "") {
  // A cross build runs the program through its emulator ("|"-separated).
  std::vector<std::string> command;
  const std::string emulator = SSHSUM_EMULATOR;
  for (std::size_t start = 0; start < emulator.size();) {
    const std::size_t bar =
        std::min(emulator.find('|', start), emulator.size());
    command.push_back(emulator.substr(start, bar - start));
    start = bar + 1;
  }
  command.push_back(SSHSUM_EXE);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return test::run_in_child([&] {
    std::vector<char *> argv;
    for (std::string &a : command)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    const int in = ::open(input.c_str(), O_RDONLY);
    if (in < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::chdir(folder.c_str()) != 0)
      ::_exit(120);
    if (!output.empty()) {
      const int out = ::open(output.c_str(), O_WRONLY);
      if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0)
        ::_exit(121);
    }
    for (const char *name :
         {"FOR_PRINT", "FOR_FMT_TERMINATOR", "FOR_DISABLE_STACK_TRACE",
          "FOR_DISABLE_DIAGNOSTIC_DISPLAY", "FOR_DIAGNOSTIC_LOG_FILE", "FORT0",
          "SSHSUM_CHOOSER"})
      ::unsetenv(name);
    ::execvp(argv[0], argv.data());
    ::_exit(122);
  });
}

bool folder_is_empty(const std::string &folder) { return fs::is_empty(folder); }

TEST(CommandLine, VersionPrintsTheDeclaredVersionAndDoesNotRun) {
  TempDir dir;
  const ChildResult r = run_sshsum(dir.path, {"--version"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, "sshsum " + declared_version() + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(folder_is_empty(dir.path)); // no ssh.rez: the run did not start
}

TEST(CommandLine, HelpNamesTheEnvironmentAndTheManualAndDoesNotRun) {
  TempDir dir;
  const ChildResult r = run_sshsum(dir.path, {"--foo", "--help", "--version"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("Usage: sshsum", 0), 0u) << r.out;
  for (const char *name :
       {"SSHSUM_CHOOSER", "FOR_PRINT", "FOR_FMT_TERMINATOR",
        "FOR_DISABLE_STACK_TRACE", "FOR_DISABLE_DIAGNOSTIC_DISPLAY",
        "FOR_DIAGNOSTIC_LOG_FILE", "FORT0", "FOR_NOERROR_DIALOGS", "ssh.dat",
        "ssh.rez", "man sshsum"})
    EXPECT_NE(r.out.find(name), std::string::npos) << name;
  EXPECT_TRUE(folder_is_empty(dir.path));
}

TEST(CommandLine, TextThatCannotBeWrittenIsAWriteError) {
  TempDir dir;
  for (const char *option : {"--help", "--version"}) {
    const ChildResult r =
        run_sshsum(dir.path, {option}, "/dev/null", "/dev/full");
    EXPECT_EQ(r.exit_status, 38) << option;
    EXPECT_NE(r.err, "") << option;
  }
}

TEST(CommandLine, OtherArgumentsRunAsWithout) {
  TempDir input, plain, with_arguments;
  test::write_file(input.file("line"), "ssh.dat\n");
  const fs::path examples = fs::path(SSHSUM_SOURCE_DIR) / "examples";
  fs::copy(examples, plain.path, fs::copy_options::recursive);
  fs::copy(examples, with_arguments.path, fs::copy_options::recursive);

  const ChildResult expected = run_sshsum(plain.path, {}, input.file("line"));
  ASSERT_EQ(expected.exit_status, 0) << expected.err;
  const ChildResult r = run_sshsum(with_arguments.path,
                                   {"--foo", "-h", "ssh.dat", "--", "--help"},
                                   input.file("line"));
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expected.out);
  EXPECT_EQ(test::read_file(with_arguments.file("Dat/ssh.rez")), expected.out);
}

} // namespace
} // namespace sshsum
