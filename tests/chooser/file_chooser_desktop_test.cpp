// The desktop's file-open dialog, on a virtual X display (Xvfb, started by
// the test on a display number it picks itself) and driven with xdotool as
// a user would: the window is found by its title, keys go to it through
// the X server. The program runs with a pseudo-terminal as its controlling
// terminal and standard input, as from a terminal window on a desktop.

#include "chooser_child.hpp"
#include "support/exec_sshsum.hpp"
#include "support/fixtures.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace sshsum::chooser_test {
namespace {

namespace fs = std::filesystem;
using test::first_line_without_end;
using test::slurp;

const fs::path kFixture =
    fs::path(SSHSUM_SOURCE_DIR) / "tests/e2e/fixtures/other_file";

// Runs `arguments` (the program is looked up in PATH) with `display` as
// DISPLAY; its standard output, or nothing when it fails.
std::optional<std::string> run_tool(const std::string &display,
                                    const std::vector<std::string> &arguments) {
  int out[2];
  if (pipe(out) != 0)
    return std::nullopt;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    setenv("DISPLAY", display.c_str(), 1);
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
      argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  const std::string text = drain(out[0]);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return text;
}

// An X server of its own for this suite: Xvfb picks a free display number
// and writes it to the descriptor given by -displayfd once it accepts
// connections. -noreset: an X server resets when its last client leaves,
// refusing connections meanwhile, and the test's own xdotool calls come
// and go while the program connects.
struct VirtualDisplay {
  pid_t pid = -1;
  std::string name; // ":N"

  void start() {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(ready[0]);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      const std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0",
             "1280x1024x24", "-nolisten", "tcp", "-noreset",
             static_cast<char *>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    std::string number;
    struct pollfd wait_ready = {ready[0], POLLIN, 0};
    char byte;
    while (poll(&wait_ready, 1, 30000) > 0 && read(ready[0], &byte, 1) == 1 &&
           byte != '\n')
      number += byte;
    close(ready[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start (is it installed?)";
    name = ":" + number;
  }

  ~VirtualDisplay() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

constexpr const char *kTitlePattern =
    "^Selecteaza Fisierul de date \\(\"ssh\\.dat\"\\)$";

class DesktopDialog : public ::testing::Test {
protected:
  static inline VirtualDisplay *display = nullptr;

  static void SetUpTestSuite() {
    display = new VirtualDisplay;
    display->start();
  }
  static void TearDownTestSuite() {
    delete display;
    display = nullptr;
  }

  fs::path root; // a copy of the fixture's tree

  // Whether this test needs the desktop's window, not only a display.
  virtual bool window_expected() const { return true; }

  void SetUp() override {
    ASSERT_NE(display, nullptr);
    if (window_expected() && !std::string(SSHSUM_EMULATOR).empty())
      GTEST_SKIP() << "a cross build's program finds no GTK of its "
                      "processor under the emulator";
    ASSERT_FALSE(display->name.empty());
    std::string scratch = scratch_template("sshsum-desktop-");
    ASSERT_NE(mkdtemp(scratch.data()), nullptr);
    root = fs::canonical(scratch);
    fs::copy(kFixture / "tree", root, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(root); }

  // Starts the program on the display, as from a terminal on a desktop.
  void start_program(ChooserChild &child, const std::string &display_name,
                     const char *chooser = nullptr) {
    const std::string folder = root.string();
    child.start(true, "", [folder, display_name, chooser](int) {
      setenv("DISPLAY", display_name.c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      if (chooser)
        setenv("SSHSUM_CHOOSER", chooser, 1);
      else
        unsetenv("SSHSUM_CHOOSER");
      // GTK keeps caches for the rest of the process; they are not leaks of
      // the program's own.
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      if (chdir(folder.c_str()) == 0)
        exec_sshsum();
      _exit(127);
    });
  }

  // Waits until the dialog's window is mapped, found by its whole title;
  // its X window id.
  std::string wait_for_window(ChooserChild &child) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::optional<std::string> found =
          run_tool(display->name, {"xdotool", "search", "--onlyvisible",
                                   "--name", kTitlePattern});
      if (found && !found->empty())
        return found->substr(0, found->find('\n'));
      child.pump(100);
    }
    ADD_FAILURE() << "no window titled like " << kTitlePattern
                  << "; terminal:\n"
                  << child.screen;
    return "";
  }

  // Keys for the window: focus it (there is no window manager to do it),
  // then press them through the X server as a keyboard would.
  void press(const std::string &window, const std::vector<std::string> &keys) {
    ASSERT_TRUE(
        run_tool(display->name, {"xdotool", "windowfocus", "--sync", window}));
    for (const std::string &key : keys) {
      const bool text = key.size() > 1 && key[0] == '=';
      ASSERT_TRUE(
          run_tool(display->name,
                   text ? std::vector<std::string>{"xdotool", "type", "--delay",
                                                   "20", key.substr(1)}
                        : std::vector<std::string>{"xdotool", "key", key}));
    }
  }
};

// A typed name and Enter: the whole run follows, with the report the
// fixture expects on standard output and in "ssh.rez" of the chosen file's
// folder; nothing was written on the terminal.
TEST_F(DesktopDialog, ATypedNameAndEnterRunTheReport) {
  ChooserChild child;
  start_program(child, display->name);
  const std::string window = wait_for_window(child);
  ASSERT_FALSE(window.empty());
  // Ctrl+L opens the location field of the file chooser.
  press(window,
        {"ctrl+l", "=" + first_line_without_end(slurp(kFixture / "stdin")),
         "Return"});
  const ChooserResult got = child.finish();
  ASSERT_TRUE(WIFEXITED(got.status)) << got.status;
  EXPECT_EQ(WEXITSTATUS(got.status), 0) << got.err;
  EXPECT_EQ(got.out, slurp(kFixture / "expected_stdout"));
  EXPECT_EQ(got.err, "");
  EXPECT_EQ(slurp(root / first_line_without_end(slurp(kFixture / "rez_path"))),
            slurp(kFixture / "expected_rez"));
  EXPECT_EQ(got.screen, "");
}

// Escape cancels: file_name stays blank and its open fails with error 29.
// A typed name without a dot that names no file gets ".dat"; the dialog
// opened in "Dat" below the current directory.
TEST_F(DesktopDialog, EscapeCancelsAndATypedNameGetsTheDefaultExtension) {
  struct Case {
    std::vector<std::string> keys;
    std::string error; // first line on standard error, {ROOT} the folder
  };
  const Case cases[] = {
      {{"Escape"}, "forrtl: severe (29): file not found, unit 2, file "},
      {{"ctrl+l", "=nosuch", "Return"},
       "forrtl: severe (29): file not found, unit 2, file {ROOT}/Dat/"
       "nosuch.dat"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keys.back());
    ChooserChild child;
    start_program(child, display->name);
    const std::string window = wait_for_window(child);
    ASSERT_FALSE(window.empty());
    press(window, c.keys);
    const ChooserResult got = child.finish();
    std::string error = c.error;
    if (const auto at = error.find("{ROOT}"); at != std::string::npos)
      error.replace(at, 6, root.string());
    ASSERT_TRUE(WIFEXITED(got.status)) << got.status;
    EXPECT_EQ(WEXITSTATUS(got.status), 29);
    EXPECT_EQ(first_line_without_end(got.err), error);
    EXPECT_EQ(got.out, "");
  }
}

// Ctrl-C on the terminal while the window is open: the console event of
// the terminal dialog, report 200 and exit status 130.
TEST_F(DesktopDialog, ControlCOnTheTerminalWhileTheWindowIsOpenIsEvent200) {
  ChooserChild child;
  start_program(child, display->name);
  ASSERT_FALSE(wait_for_window(child).empty());
  child.send("\x03");
  const ChooserResult got = child.finish();
  ASSERT_NO_FATAL_FAILURE(expect_control_c_end(got));
}

// No window: a display without a server, or SSHSUM_CHOOSER=terminal on a
// working one. The terminal dialog opens instead and the choice works.
class NoDesktopWindow : public DesktopDialog {
  bool window_expected() const override { return false; }
};

TEST_F(NoDesktopWindow, TheTerminalDialogOpensInsteadAndChooses) {
  // A display number with no server: the one after the last socket there.
  int unused = 100;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(unused)))
    ++unused;
  const std::pair<std::string, const char *> cases[] = {
      {":" + std::to_string(unused), nullptr},
      {display->name, "terminal"},
  };
  for (const auto &[display_name, chooser] : cases) {
    SCOPED_TRACE(display_name);
    ChooserChild child;
    start_program(child, display_name, chooser);
    ASSERT_TRUE(child.expect("File name: ")) << child.screen;
    EXPECT_NE(child.screen.find("Look in: " + root.string() + "/Dat\r\n"),
              std::string::npos);
    child.send(first_line_without_end(slurp(kFixture / "stdin")) + "\r");
    const ChooserResult got = child.finish();
    ASSERT_TRUE(WIFEXITED(got.status)) << got.status;
    EXPECT_EQ(WEXITSTATUS(got.status), 0) << got.err;
    EXPECT_EQ(got.out, slurp(kFixture / "expected_stdout"));
  }
}

} // namespace
} // namespace sshsum::chooser_test
