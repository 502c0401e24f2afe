// The chooser's terminal dialog, driven through a pseudo-terminal that is
// the child's controlling terminal and standard input, as a user would.

#include "chooser_child.hpp"

#include "platform/line_editor.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fstream>
#include <string>

namespace sshsum::chooser_test {
namespace {

constexpr char kFill = 'Z';

class ChooserDialog : public ::testing::Test {
protected:
  void SetUp() override {
    if (!line_editing_loadable())
      GTEST_SKIP() << "the line-editing library does not load here";
  }
  ChooserFolder scratch;
  ChooserChild child;

  // Starts the dialog in the scratch root and waits for its first prompt.
  void open_dialog() {
    const std::string root = scratch.root;
    child.start(true, "", [root](int report_fd) {
      call_chooser_and_report(root, kFill, report_fd);
    });
    ASSERT_TRUE(child.expect_prompt()) << child.screen;
  }

  std::string shown; // what the dialog wrote after the last typed line

  // Types `line` and Enter, then waits for the next prompt.
  void type_line(const std::string &line) {
    const std::size_t mark = child.screen.size();
    child.send(line + "\r");
    ASSERT_TRUE(child.expect_prompt()) << child.screen;
    shown = child.screen.substr(mark);
  }

  // The dialog ended with this choice, printed nothing on standard output
  // or standard error, and gave the terminal its modes back.
  void expect_choice(const std::string &path, const std::string &folder) {
    const ChooserResult got = child.finish();
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.result, 1);
    EXPECT_EQ(got.path(), path);
    EXPECT_EQ(got.file_name[path.size() + 1], kFill);
    EXPECT_EQ(got.cwd, folder);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, "");
    EXPECT_TRUE(child.terminal_modes_restored());
  }

  void expect_cancel() {
    const ChooserResult got = child.finish();
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.result, 0);
    for (char byte : got.file_name)
      ASSERT_EQ(byte, kFill);
    EXPECT_EQ(got.cwd, scratch.root);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, "");
    EXPECT_TRUE(child.terminal_modes_restored());
  }
};

TEST_F(ChooserDialog,
       ShowsTitleFolderFileTypesAndDataFilesThenChoosesByNumber) {
  ASSERT_NO_FATAL_FAILURE(open_dialog());
  const std::string &screen = child.screen;
  EXPECT_NE(screen.find(std::string(kTitle) + "\r\n"), std::string::npos);
  EXPECT_NE(screen.find("Look in: " + scratch.root + "/Dat\r\n"),
            std::string::npos);
  EXPECT_NE(screen.find("Files of type: [1 Data Files (*.dat)]  2 Text Files "
                        "(*.txt)  3 Fortran Files  4 All files (*.*)\r\n"),
            std::string::npos);
  // Folders first, then the files of the selected type, each sorted.
  EXPECT_NE(screen.find("     1  ../\r\n     2  sub/\r\n     3  a.dat\r\n"
                        "     4  ssh.dat\r\nNumber or name"),
            std::string::npos)
      << screen;
  child.send("4\r");
  expect_choice(scratch.root + "/Dat/ssh.dat", scratch.root + "/Dat");
}

TEST_F(ChooserDialog, ChoosesATypedNameWithTheDefaultExtension) {
  ASSERT_NO_FATAL_FAILURE(open_dialog());
  child.send("ssh\r");
  expect_choice(scratch.root + "/Dat/ssh.dat", scratch.root + "/Dat");
}

// Tab completion comes from the line editor and completes in the folder
// shown, whatever the file type ("notes.txt" is not listed under *.dat).
TEST_F(ChooserDialog, TabCompletesNamesInTheFolderShown) {
  ASSERT_NO_FATAL_FAILURE(open_dialog());
  child.send("no\t");
  ASSERT_TRUE(child.expect("notes.txt")) << child.screen;
  child.send("\r");
  expect_choice(scratch.root + "/Dat/notes.txt", scratch.root + "/Dat");
}

// A completed name with a blank comes back quoted ("my\ file.dat") and is
// taken as the name it quotes.
TEST_F(ChooserDialog, TabCompletedNamesWithBlanksAreTakenUnquoted) {
  std::ofstream(scratch.root + "/Dat/my file.dat") << "1\n";
  ASSERT_NO_FATAL_FAILURE(open_dialog());
  child.send("my\t");
  ASSERT_TRUE(child.expect("my\\ file.dat")) << child.screen;
  child.send("\r");
  expect_choice(scratch.root + "/Dat/my file.dat", scratch.root + "/Dat");
}

TEST_F(ChooserDialog, OpensFoldersByNumberByNameAndByParent) {
  ASSERT_NO_FATAL_FAILURE(open_dialog());
  ASSERT_NO_FATAL_FAILURE(type_line("2")); // sub/
  EXPECT_NE(shown.find("Look in: " + scratch.root + "/Dat/sub\r\n"),
            std::string::npos);
  EXPECT_NE(shown.find("     1  ../\r\n     2  b.dat\r\n"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(type_line(".."));
  ASSERT_NO_FATAL_FAILURE(type_line("1")); // ../ of Dat: the scratch root
  EXPECT_NE(shown.find("Look in: " + scratch.root + "\r\n"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(type_line("other"));
  EXPECT_NE(shown.find("Look in: " + scratch.root + "/other\r\n"),
            std::string::npos);
  child.send("x\r");
  expect_choice(scratch.root + "/other/x.dat", scratch.root + "/other");
}

TEST_F(ChooserDialog, FileTypesChangeTheListAndListedNamesAreTakenAsTheyAre) {
  ASSERT_NO_FATAL_FAILURE(open_dialog());
  ASSERT_NO_FATAL_FAILURE(type_line(":2"));
  EXPECT_NE(shown.find("  1 Data Files (*.dat) [2 Text Files (*.txt)]"),
            std::string::npos);
  EXPECT_NE(shown.find("     2  sub/\r\n     3  notes.txt\r\nNumber"),
            std::string::npos);
  ASSERT_NO_FATAL_FAILURE(type_line(":3"));
  EXPECT_NE(shown.find("     2  sub/\r\n     3  prog.f90\r\nNumber"),
            std::string::npos);
  // A typed pattern becomes the file type; letters match in any case.
  ASSERT_NO_FATAL_FAILURE(type_line("*.T?T"));
  EXPECT_NE(shown.find("  4 All files (*.*)  [*.T?T]\r\n"), std::string::npos);
  EXPECT_NE(shown.find("     2  sub/\r\n     3  notes.txt\r\nNumber"),
            std::string::npos);
  ASSERT_NO_FATAL_FAILURE(type_line(":4"));
  EXPECT_NE(shown.find("     3  a.dat\r\n     4  notes.txt\r\n"
                       "     5  prog.f90\r\n     6  README\r\n"
                       "     7  ssh.dat\r\nNumber"),
            std::string::npos)
      << child.screen;
  child.send("6\r"); // no extension added to a listed name
  expect_choice(scratch.root + "/Dat/README", scratch.root + "/Dat");
}

// Tab before a prefix whose only completion is not valid in the user's
// character set (a Latin-1 name under UTF-8) cannot complete: the bell
// rings and the typed text stays as it was.
TEST_F(ChooserDialog, TabThatCannotCompleteKeepsTheTypedText) {
  std::ofstream(scratch.root + "/Dat/caf\xe9.dat") << "1\n";
  const std::string root = scratch.root;
  child.start(true, "", [root](int report_fd) {
    setenv("LC_ALL", "C.UTF-8", 1);
    call_chooser_and_report(root, kFill, report_fd);
  });
  ASSERT_TRUE(child.expect_prompt()) << child.screen;
  child.send("caf\t");
  ASSERT_TRUE(child.expect("\a")) << child.screen;
  child.send("x\r");
  expect_choice(scratch.root + "/Dat/cafx.dat", scratch.root + "/Dat");
}

// The names Tab lists (a second Tab where the names differ) are shown as
// the numbered list shows them: an escape or a C1 control (U+009B, the
// one-character CSI) as "?", so that no name can drive the terminal. The
// typed text stays as it was.
TEST_F(ChooserDialog, TabListShowsControlCharactersAsQuestionMarks) {
  std::ofstream(scratch.root + "/Dat/e\x1b[7mx.dat") << "1\n";
  std::ofstream(scratch.root + "/Dat/e\xc2\x9b"
                               "7my.dat")
      << "1\n";
  const std::string root = scratch.root;
  child.start(true, "", [root](int report_fd) {
    setenv("LC_ALL", "C.UTF-8", 1);
    call_chooser_and_report(root, kFill, report_fd);
  });
  ASSERT_TRUE(child.expect_prompt()) << child.screen;
  const std::size_t mark = child.screen.size();
  child.send("e\t\t");
  ASSERT_TRUE(child.expect("e?7my.dat")) << child.screen;
  ASSERT_TRUE(child.expect("e?[7mx.dat")) << child.screen;
  const std::string listed = child.screen.substr(mark);
  EXPECT_EQ(listed.find("\x1b[7m"), std::string::npos);
  EXPECT_EQ(listed.find("\xc2\x9b"), std::string::npos);
  child.send("\r");
  expect_choice(scratch.root + "/Dat/e.dat", scratch.root + "/Dat");
}

// ":" alone, or with a character that is no file type, is said, and the
// prompt comes again; it is not taken as a file name.
TEST_F(ChooserDialog, AFileTypeThatIsNotThereIsSaid) {
  ASSERT_NO_FATAL_FAILURE(open_dialog());
  for (const char *typed : {":5", ":0", ":x", ":"}) {
    ASSERT_NO_FATAL_FAILURE(type_line(typed));
    EXPECT_NE(shown.find("There is no file type " + std::string(typed) +
                         "; the types are :1 to :4.\r\n"),
              std::string::npos)
        << shown;
  }
  child.send("a\r");
  expect_choice(scratch.root + "/Dat/a.dat", scratch.root + "/Dat");
}

TEST_F(ChooserDialog, MistakesAreSaidAndThePromptComesAgain) {
  ASSERT_NO_FATAL_FAILURE(open_dialog());
  ASSERT_NO_FATAL_FAILURE(type_line("nope/x"));
  EXPECT_NE(shown.find("There is no folder for nope/x.\r\n"),
            std::string::npos);
  ASSERT_NO_FATAL_FAILURE(type_line("99"));
  EXPECT_NE(shown.find("There is no entry 99.\r\n"), std::string::npos);
  child.send("a\r");
  expect_choice(scratch.root + "/Dat/a.dat", scratch.root + "/Dat");
}

TEST_F(ChooserDialog, EmptyLineCancelsEvenAfterMovingToAnotherFolder) {
  ASSERT_NO_FATAL_FAILURE(open_dialog());
  ASSERT_NO_FATAL_FAILURE(type_line("sub"));
  child.send("\r");
  expect_cancel();
}

TEST_F(ChooserDialog, ControlDCancels) {
  ASSERT_NO_FATAL_FAILURE(open_dialog());
  child.send("\x04");
  expect_cancel();
}

// Without the line-editing library the dialog still works on plain lines,
// read in the terminal's canonical mode (which it never leaves).
class PlainLineDialog : public ChooserDialog {
protected:
  void SetUp() override {}
};

TEST_F(PlainLineDialog, WithoutLineEditingLibraryPlainLinesStillChoose) {
  const std::string root = scratch.root;
  child.start(true, "", [root](int report_fd) {
    line_editor_library = "libsshsum-no-such-library.so.0";
    call_chooser_and_report(root, kFill, report_fd);
    // The lines were plain: no line-editing library came in after all.
    if (dlopen("libedit.so.2", RTLD_NOW | RTLD_NOLOAD))
      _exit(99);
  });
  ASSERT_TRUE(child.expect("File name: ")) << child.screen;
  ASSERT_NO_FATAL_FAILURE(child.send("sub\n"));
  ASSERT_TRUE(child.expect("Look in: " + scratch.root + "/Dat/sub\r\n"))
      << child.screen;
  ASSERT_TRUE(child.expect("File name: ")) << child.screen;
  child.send("b\n");
  expect_choice(scratch.root + "/Dat/sub/b.dat", scratch.root + "/Dat/sub");
}

TEST_F(ChooserDialog, APathTooLongForFileNameIsSaidAndThePromptComesAgain) {
  ASSERT_NO_FATAL_FAILURE(open_dialog());
  ASSERT_NO_FATAL_FAILURE(type_line(std::string(250, 'x')));
  EXPECT_NE(shown.find("Nothing is chosen."), std::string::npos) << shown;
  child.send("a\r");
  expect_choice(scratch.root + "/Dat/a.dat", scratch.root + "/Dat");
}

} // namespace
} // namespace sshsum::chooser_test
