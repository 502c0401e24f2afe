// File types, folder listings and the title text of the file chooser.

#include "chooser/chooser_folder.hpp"
#include "chooser/file_chooser.hpp"
#include "chooser_child.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sshsum::chooser_test {
namespace {

// Each case is traced by hand: "SSH.DAT" matches "*.dat" because letters compare in any case,
// "run17.txt" fails "run?.txt" because "?" stands for exactly one character, ";" separates
// alternative patterns, and an empty pattern list matches nothing.
TEST(ChooserFolder, FileTypesMatchLikeTheDialogsPatterns) {
  struct Case {
    const char *name, *patterns;
    bool matches;
  };
  const Case cases[] = {
      {"ssh.dat", "*.dat", true},       {"SSH.DAT", "*.dat", true},
      {"ssh.dat.bak", "*.dat", false},  {"ssh.txt", "*.dat", false},
      {"prog.f90", "*.f90;*.f", true},  {"prog.f", "*.f90;*.f", true},
      {"prog.for", "*.f90;*.f", false}, {"README", "*.*", true},
      {"a.b.c", "*.*", true},           {"run7.txt", "run?.TXT", true},
      {"run17.txt", "run?.txt", false}, {"x.dat", "", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(matches_file_type(c.name, c.patterns), c.matches)
        << c.name << " against " << c.patterns;
}

// Marks folders with a trailing "/", so that one vector comparison checks both the order of the
// entries and which of them are folders.
std::vector<std::string> names(const std::vector<FolderEntry> &entries) {
  std::vector<std::string> shown;
  for (const FolderEntry &entry : entries)
    shown.push_back(entry.name + (entry.is_folder ? "/" : ""));
  return shown;
}

// The expected list shows ".." first, then folders, then files, each group sorted without regard
// to case. The symlink to a folder is listed as a folder, and dot-names are left out.
TEST(ChooserFolder, ListsParentFoldersThenMatchingFilesSortedAndHidesDotNames) {
  ChooserFolder scratch;
  const std::string dat = scratch.root + "/Dat";
  std::filesystem::create_directory(dat + "/Zeta");
  std::filesystem::create_directory(dat + "/.cache");
  std::ofstream(dat + "/.hidden.dat") << "1\n";
  std::ofstream(dat + "/B.DAT") << "1\n";
  std::filesystem::create_symlink(dat + "/sub", dat + "/link");

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(list_folder(dat, "*.dat", entries));
  EXPECT_EQ(names(entries),
            (std::vector<std::string>{"../", "link/", "sub/", "Zeta/", "a.dat",
                                      "B.DAT", "ssh.dat"}));
  // At "/" there is no parent, so the first entry must not be "..".
  ASSERT_TRUE(list_folder("/", "*.none", entries));
  ASSERT_FALSE(entries.empty());
  EXPECT_NE(entries[0].name, "..");
  EXPECT_FALSE(list_folder(scratch.root + "/missing", "*.*", entries));
}

TEST(ChooserFolder, TitleIsShownUpToItsNulOrItsEightyCharacters) {
  char field[80];
  std::memset(field, ' ', sizeof field);
  // The copy includes the NUL at index 8, so " junk" and the blanks after it are not part of the
  // title.
  std::memcpy(field, "Pick one\0 junk", 14);
  EXPECT_EQ(dialog_title_text(field), "Pick one");
  // With no NUL, all 80 bytes are considered: the 79 'T's are the title and the final blank is not
  // in the text.
  std::memset(field, 'T', sizeof field);
  field[79] = ' ';
  EXPECT_EQ(dialog_title_text(field), std::string(79, 'T'));
}

} // namespace
} // namespace sshsum::chooser_test
