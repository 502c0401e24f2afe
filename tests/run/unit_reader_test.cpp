// The dataset reader on unit 2, over a real file: a complete read, and an
// error that ends the process with its number as exit status.
#include "run/unit_reader.hpp"
#include "support/scratch_path.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace sshsum {
namespace {

// 63 filler reads, each one line of 120 ones.
std::string filler() {
  std::string text;
  for (int i = 0; i < 63; ++i)
    text += "120*1\n";
  return text;
}

class ReaderUnit : public ::testing::Test {
protected:
  std::string path_;
  UnitRecord *unit_ = nullptr;
  void open_file(const std::string &text) {
    std::string name = scratch_template("sshsum_reader_");
    const int fd = mkstemp(name.data());
    ASSERT_GE(fd, 0);
    path_ = name;
    // (unsigned: the count's type on Windows)
    ASSERT_EQ(write(fd, text.data(), static_cast<unsigned>(text.size())),
              static_cast<ssize_t>(text.size()));
    close(fd);
    unit_ =
        &open_unit(kDataUnit, path_.c_str(), path_.size(), "OLD", "formatted");
  }
  void TearDown() override {
    if (unit_ != nullptr)
      close_unit(kDataUnit);
    if (!path_.empty())
      unlink(path_.c_str());
  }
};

TEST_F(ReaderUnit, ReadsAFileOnTheUnit) {
  open_file("1 2 3 117*7\r\n" + filler());
  auto array = std::make_unique<DatasetArray>();
  read_dataset(*unit_, *array, kX87Nearest53);
  EXPECT_EQ(array->at(1, 1), 1.0);
  EXPECT_EQ(array->at(3, 1), 3.0);
  EXPECT_EQ(array->at(4, 1), 7.0);
  EXPECT_EQ(array->at(120, 64), 1.0);
}

TEST_F(ReaderUnit, AnErrorEndsTheRunWithItsNumber) {
  // Under a cross build's emulator the test program cannot be executed
  // again from inside itself: fork only.
  GTEST_FLAG_SET(death_test_style,
                 std::string(SSHSUM_EMULATOR).empty() ? "threadsafe" : "fast");
  open_file("1 2 x\n");
  // The threadsafe style runs the test again in the child, with a file of
  // its own, and the child never reaches TearDown: it removes its file
  // before reading from the unit, which keeps the file open.
  EXPECT_EXIT(
      {
        unlink(path_.c_str());
        DatasetArray array;
        read_dataset(*unit_, array, kX87Nearest53);
      },
      ::testing::ExitedWithCode(59), "severe \\(59\\)");
}

} // namespace
} // namespace sshsum
