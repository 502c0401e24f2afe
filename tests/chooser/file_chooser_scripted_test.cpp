// The chooser without a terminal: one line of standard input is the name
// typed in the dialog, resolved in the folder the dialog opens in.

#include "chooser_child.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace sshsum::chooser_test {
namespace {

constexpr char kFill = 'Z'; // what file_name holds before the call

class ChooserScripted : public ::testing::Test {
protected:
  ChooserFolder scratch;

  // Runs the chooser in `start` (below the scratch root) with `input` on
  // standard input and HOME at <root>/other.
  ChooserResult run(const std::string &input, const std::string &start = "") {
    ChooserChild child;
    const std::string root = scratch.root;
    child.start(false, input, [&](int report_fd) {
      setenv("HOME", (root + "/other").c_str(), 1);
      call_chooser_and_report(root + start, kFill, report_fd);
    });
    return child.finish();
  }

  // A choice: the path, its NUL, then the bytes that were there before;
  // the current directory is the chosen file's folder; nothing printed.
  void expect_choice(const ChooserResult &got, const std::string &path,
                     const std::string &folder) {
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.result, 1);
    EXPECT_EQ(got.path(), path);
    for (std::size_t i = path.size() + 1; i < got.file_name.size(); ++i)
      ASSERT_EQ(got.file_name[i], kFill) << "byte " << i;
    EXPECT_EQ(got.cwd, folder);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, "");
  }

  // No choice: result 0, file_name and the current directory unchanged.
  void expect_no_choice(const ChooserResult &got, const std::string &start) {
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.result, 0);
    for (std::size_t i = 0; i < got.file_name.size(); ++i)
      ASSERT_EQ(got.file_name[i], kFill) << "byte " << i;
    EXPECT_EQ(got.cwd, start);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, "");
  }
};

TEST_F(ChooserScripted, NamesResolveInTheDatFolderWithTheDefaultExtension) {
  std::filesystem::create_directory(scratch.root + "/Dat/v1.2");
  const std::string root = scratch.root;
  // A "Dat" that is a link to a folder, and one that is not a folder.
  std::filesystem::create_directory(root + "/linked");
  std::filesystem::create_directory_symlink(root + "/other",
                                            root + "/linked/Dat");
  std::filesystem::create_directory(root + "/plain");
  std::ofstream(root + "/plain/Dat") << "not a folder\n";
  struct Case {
    std::string input, start, path, folder;
  };
  const Case cases[] = {
      {"ssh\n", "", "/Dat/ssh.dat", "/Dat"},
      {"ssh.dat\n", "", "/Dat/ssh.dat", "/Dat"},
      {" \tssh  \r\n", "", "/Dat/ssh.dat", "/Dat"},
      {"ssh", "", "/Dat/ssh.dat", "/Dat"}, // no line feed before the end
      {"notes.txt\nsecond line\n", "", "/Dat/notes.txt", "/Dat"},
      {"not-there\n", "", "/Dat/not-there.dat", "/Dat"}, // need not exist
      {"sub/b\n", "", "/Dat/sub/b.dat", "/Dat/sub"},
      {"sub/../a.dat\n", "", "/Dat/a.dat", "/Dat"},
      {"../top\n", "", "/top.dat", ""},
      {"v1.2/data\n", "", "/Dat/v1.2/data.dat", "/Dat/v1.2"},
      {root + "/other/x.dat\n", "", "/other/x.dat", "/other"},
      {"~/x\n", "", "/other/x.dat", "/other"},
      // No "Dat" below the current directory: names are taken there.
      {"x\n", "/other", "/other/x.dat", "/other"},
      {"ssh\n", "/Dat", "/Dat/ssh.dat", "/Dat"},
      // "Dat" as a link opens where it leads; a file named "Dat" is no
      // folder to open.
      {"x\n", "/linked", "/other/x.dat", "/other"},
      {"x\n", "/plain", "/plain/x.dat", "/plain"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("input \"" + c.input + "\" in " + c.start);
    expect_choice(run(c.input, c.start), root + c.path, root + c.folder);
  }
}

// A current directory that cannot be read (here: removed) leaves the
// chooser to start in $HOME.
TEST_F(ChooserScripted, StartsInHomeWhenTheCurrentDirectoryIsGone) {
  const std::string root = scratch.root;
  std::filesystem::create_directory(root + "/gone");
  ChooserChild child;
  child.start(false, "x\n", [&](int report_fd) {
    setenv("HOME", (root + "/other").c_str(), 1);
    if (chdir((root + "/gone").c_str()) != 0 ||
        rmdir((root + "/gone").c_str()) != 0)
      _exit(123);
    call_chooser_and_report(".", kFill, report_fd);
  });
  expect_choice(child.finish(), root + "/other/x.dat", root + "/other");
}

TEST_F(ChooserScripted, OnlyNoNameCancels) {
  const std::string cases[] = {
      "",                       // no input at all
      "\n",                     // an empty line
      "  \t\r\n",               // blanks only
      std::string(" \0h\n", 4), // nothing before a NUL
  };
  for (const std::string &input : cases) {
    SCOPED_TRACE("input \"" + input.substr(0, 40) + "\"");
    expect_no_choice(run(input), scratch.root);
  }
}

// A typed name that cannot be chosen is handed to the open as the full path
// it names, so that the open's error names it: the result is 0, the current
// directory stays, and file_name holds the path and its NUL.
TEST_F(ChooserScripted, NamesThatCannotBeChosenAreHandedOnAsTheyAre) {
  const std::string dat = scratch.root + "/Dat";
  struct Case {
    std::string input, path;
  };
  const Case cases[] = {
      {"nope/x.dat\n", dat + "/nope/x.dat"},   // the folder does not exist
      {"nope/x\n", dat + "/nope/x.dat"},       // ... with the default extension
      {"ssh.dat/x\n", dat + "/ssh.dat/x.dat"}, // the "folder" is a file
      {"sub\n", dat + "/sub"},                 // a folder only opens it
      {"..\n", dat + "/.."},                   // likewise
      {"*.txt\n", dat + "/*.txt"},             // a pattern only filters
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("input \"" + c.input + "\"");
    const ChooserResult got = run(c.input);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.result, 0);
    EXPECT_EQ(got.path(), c.path);
    EXPECT_EQ(got.cwd, scratch.root);
    EXPECT_EQ(got.out + got.err, "");
  }
}

// A pattern that is the name of an existing file chooses that file, and
// its folder becomes the current directory like any choice's. A NUL ends
// the typed name, as it ends a name for every call of the system: what
// came before it is the name, chosen or handed on by the usual rules.
TEST_F(ChooserScripted, APatternNamingAFileChoosesItAndANulEndsTheName) {
  const std::string dat = scratch.root + "/Dat";
  std::ofstream(dat + "/a*.dat") << "1\n";
  struct Case {
    std::string input;
    int result;
    std::string path, cwd;
  };
  const Case cases[] = {
      {"a*.dat\n", 1, dat + "/a*.dat", dat},
      {"a*\n", 0, dat + "/a*", scratch.root}, // names no file: a pattern
      {std::string("a.dat\0junk\n", 11), 1, dat + "/a.dat", dat},
      // A missing file is a choice too; its open names it (29).
      {std::string("ss\0h\n", 5), 1, dat + "/ss.dat", dat},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("input \"" + c.input.substr(0, c.input.find('\0')) + "\"");
    const ChooserResult got = run(c.input);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.result, c.result);
    EXPECT_EQ(got.path(), c.path);
    EXPECT_EQ(got.cwd, c.cwd);
    EXPECT_EQ(got.out + got.err, "");
  }
}

// Only the typed line is taken from standard input: what follows it stays
// there for whatever reads the input next, whether the input is a pipe or
// a file (which is read by blocks, its offset put back after the line).
TEST_F(ChooserScripted, OnlyTheLineIsTakenFromStandardInput) {
  const std::string root = scratch.root;
  const std::string rest = "second line\nthird\n";
  const std::string long_line(5000, 'y'); // longer than any path: refused
  struct Case {
    std::string line;
    int result;
  };
  const Case cases[] = {{"ssh\n", 1},
                        {std::string(700, ' ') + "ssh\n", 1},
                        {long_line + "\n", 0}};
  for (const bool from_file : {false, true})
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(from_file ? "file" : "pipe") + ", a line of " +
                   std::to_string(c.line.size()) + " bytes");
      const std::string input = c.line + rest;
      ChooserChild child;
      child.start(false, input, [&](int report_fd) {
        if (from_file) {
          const std::string name = root + "/input.txt";
          std::ofstream(name, std::ios::binary) << input;
          const int file = open(name.c_str(), O_RDONLY);
          if (file < 0 || dup2(file, STDIN_FILENO) < 0)
            _exit(124);
          close(file);
        }
        call_chooser_and_report(root, kFill, report_fd);
        // What is left of the input, to standard output.
        const std::string left = drain(STDIN_FILENO);
        if (write(STDOUT_FILENO, left.data(), left.size()) < 0)
          _exit(125);
      });
      const ChooserResult got = child.finish();
      EXPECT_EQ(got.status, 0);
      EXPECT_EQ(got.result, c.result);
      EXPECT_EQ(got.out, rest);
    }
}

// The path and its NUL must fit the 260 bytes of file_name: 259 bytes of
// path are a choice; a longer one is never cut to a shorter name that might
// exist: file_name gets its first 259 bytes, more than the open takes (256),
// so the open refuses it (43) and names its start. Also when it is the
// default extension that makes the path too long, and for a line longer
// than any path.
TEST_F(ChooserScripted, PathsLongerThan259BytesAreHandedOnTooLongForTheOpen) {
  const std::string folder = scratch.root + "/Dat";
  const std::size_t room = 259 - folder.size() - 1; // for the last component
  ASSERT_LE(room, 255u);
  const std::string fits = std::string(room - 4, 'x');
  const std::string over = std::string(room - 3, 'x');

  expect_choice(run(fits + ".dat\n"), folder + "/" + fits + ".dat", folder);
  expect_choice(run(fits + "\n"), folder + "/" + fits + ".dat", folder);
  ASSERT_EQ((folder + "/" + fits + ".dat").size(), 259u);
  const std::string far(5000, 'y');
  const std::pair<std::string, std::string> refused[] = {
      {over + ".dat\n", folder + "/" + over + ".dat"},
      {over + "\n", folder + "/" + over + ".dat"},
      {far + ".dat\n", folder + "/" + far},
  };
  for (const auto &[input, path] : refused) {
    const ChooserResult got = run(input);
    EXPECT_EQ(got.result, 0);
    EXPECT_EQ(got.path(), path.substr(0, 259));
    EXPECT_EQ(got.cwd, scratch.root);
  }
}

} // namespace
} // namespace sshsum::chooser_test
