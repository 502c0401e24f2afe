// What the built program loads: the shared libraries its file names
// (readelf's list of NEEDED entries) and those the dynamic loader actually
// maps during a run (the loader's own trace, LD_DEBUG=files). Line editing
// and the desktop's toolkit are loaded only by an interactive dialog, so a
// scripted run, complete or failing with a traceback, maps none of them;
// with the C++ runtime linked in, the C library is the only one.

#include "support/exec_sshsum.hpp"
#include "support/scratch_path.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The libraries the program may name: the C library and the dynamic loader
// ("ld-linux-x86-64.so.2", "ld-linux-aarch64.so.1"), which the C++
// runtime's unwinder asks for its frame lookup.
bool every_run_needs(const std::string &library) {
  return library == "libc.so.6" || library.rfind("ld-linux", 0) == 0;
}

// Loaded only when a person uses a dialog, never by the program's start.
bool loaded_on_demand_only(const std::string &library) {
  return library.rfind("libedit", 0) == 0 || library.rfind("libgtk", 0) == 0 ||
         library.rfind("libgdk", 0) == 0 || library.rfind("libglib", 0) == 0;
}

std::set<std::string> needed_libraries(const std::string &program) {
  std::set<std::string> needed;
  const std::string command = "readelf -d --wide '" + program + "'";
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe)
    return needed;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe)) {
    const std::string text(line);
    const auto open = text.find("(NEEDED)");
    if (open == std::string::npos)
      continue;
    const auto start = text.find('[', open), end = text.find(']', open);
    if (start != std::string::npos && end != std::string::npos)
      needed.insert(text.substr(start + 1, end - start - 1));
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
  return needed;
}

// Runs the program in `folder` with `input` on standard input and the
// loader's file trace in `trace`; the exit status and the base names of
// the files the loader mapped.
struct TracedRun {
  int status = -1;
  std::set<std::string> loaded;
};

TracedRun run_traced(const fs::path &folder, const std::string &input,
                     const fs::path &trace) {
  const fs::path input_file = folder / "input";
  std::ofstream(input_file) << input;
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(input_file.c_str(), O_RDONLY);
    const int null = open("/dev/null", O_WRONLY);
    if (chdir(folder.c_str()) != 0 || in < 0 || null < 0)
      _exit(120);
    dup2(in, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    setenv("LD_DEBUG", "files", 1);
    setenv("LD_DEBUG_OUTPUT", trace.c_str(), 1);
    sshsum::exec_sshsum();
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  TracedRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The trace is TRACE.<pid>; its lines "file=NAME [0];  needed by ..." or
  // "file=NAME [0];  dynamically loaded by ..." name every file mapped.
  std::ifstream lines(trace.string() + "." + std::to_string(pid));
  std::string line;
  while (std::getline(lines, line)) {
    const auto at = line.find("file=");
    if (at == std::string::npos)
      continue;
    const auto end = line.find_first_of(" \t", at);
    run.loaded.insert(
        fs::path(line.substr(at + 5, end - at - 5)).filename().string());
  }
  return run;
}

TEST(ProgramLoading, TheProgramNamesOnlyTheLibrariesEveryRunNeeds) {
  const std::set<std::string> needed = needed_libraries(SSHSUM_EXE);
  if (SSHSUM_STATIC_PROGRAM) { // linked statically as a whole
    EXPECT_TRUE(needed.empty());
    return;
  }
  ASSERT_TRUE(needed.count("libc.so.6")) << "no C library: not a readelf list";
  for (const std::string &library : needed)
    EXPECT_FALSE(loaded_on_demand_only(library)) << library;
  // With the C++ runtime linked in (not in the sanitizer builds).
  if (SSHSUM_STATIC_RUNTIME) {
    for (const std::string &library : needed)
      EXPECT_TRUE(every_run_needs(library)) << library;
  }
}

// A complete scripted run and one that ends in an error report with its
// traceback (an empty choice: error 29 on the blank file name).
TEST(ProgramLoading, AScriptedRunMapsNoLibraryOfTheDialogs) {
  if (!std::string(SSHSUM_EMULATOR).empty())
    GTEST_SKIP() << "under an emulator the loader's trace is the emulator's";
  std::string scratch_name = sshsum::scratch_template("sshsum-loading.");
  ASSERT_NE(mkdtemp(scratch_name.data()), nullptr);
  const fs::path scratch = fs::canonical(scratch_name);
  fs::copy(fs::path(SSHSUM_SOURCE_DIR) / "examples", scratch / "run",
           fs::copy_options::recursive);
  const struct {
    std::string input;
    int status;
  } cases[] = {{"ssh.dat\n", 0}, {"\n", 29}};
  int index = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.input);
    const TracedRun run =
        run_traced(scratch / "run", c.input,
                   scratch / ("trace" + std::to_string(index++)));
    EXPECT_EQ(run.status, c.status);
    ASSERT_TRUE(run.loaded.count("libc.so.6")) << "no loader trace";
    for (const std::string &library : run.loaded)
      EXPECT_FALSE(loaded_on_demand_only(library)) << library;
#if SSHSUM_STATIC_RUNTIME
    EXPECT_EQ(run.loaded, std::set<std::string>{"libc.so.6"});
#endif
  }
  fs::remove_all(scratch);
}

} // namespace
