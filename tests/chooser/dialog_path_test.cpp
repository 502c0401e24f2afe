// What a path returned by the desktop's or the system's file-open dialog
// chooses. A folder that has no real path any more (removed while the
// dialog returned) keeps the choice: the path as given, so that the run
// names it (it ends with 29 when the folder cannot be entered), never a
// cancel with an empty name.

#include "chooser/file_chooser.hpp"
#include "platform/folders.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace sshsum {
namespace {

namespace fs = std::filesystem;

class DialogPath : public ::testing::Test {
protected:
  void SetUp() override {
    std::random_device seed;
    root = fs::canonical(fs::temp_directory_path()) /
           ("sshsum-dialog-path-" + std::to_string(seed()));
    fs::create_directories(root / "Dat");
  }
  void TearDown() override { fs::remove_all(root); }

  // `folder` and `name` joined as the system writes paths.
  static std::string in(const fs::path &folder, const std::string &name) {
    return join_path(folder.string(), name);
  }

  fs::path root;
};

TEST_F(DialogPath, AFolderWithoutARealPathKeepsTheChoiceAsGiven) {
  const std::string dat = (root / "Dat").string();
  const std::string gone = (root / "gone").string();
  struct Case {
    std::string given;
    bool chosen;
    std::string path, folder;
  };
  const Case cases[] = {
      {in(root / "Dat", "x.dat"), true, in(root / "Dat", "x.dat"), dat},
      // ".." in the folder part is taken out by the real path.
      {in(root / "Dat", in("..", in("Dat", "x.dat"))), true,
       in(root / "Dat", "x.dat"), dat},
      // The folder is gone: the path as given, in its folder as written.
      {in(root / "gone", "x.dat"), true, in(root / "gone", "x.dat"), gone},
      // No file name: handed on as given, not chosen.
      {in(root / "Dat", ""), false, in(root / "Dat", ""), ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.given);
    const ChooserOutcome got = dialog_path_outcome(c.given);
    EXPECT_EQ(got.chosen, c.chosen);
    EXPECT_EQ(got.path, c.path);
    EXPECT_EQ(got.folder, c.folder);
  }
}

} // namespace
} // namespace sshsum
