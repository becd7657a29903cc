// spline::platform::replaceFile ended by a signal in the middle of its write: the file stays
// as it was and nothing else is left in its folder, for both ways the new file is made (the
// program's test of --plot meets only the one its file system allows).

#include "platform/file_replacement.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using spline::platform::NewFile;

constexpr const char* kEarlier = "a picture of an earlier run\n";

// A folder of the test's own that holds curve.svg with kEarlier in it.
class FileReplacementTest : public testing::TestWithParam<NewFile> {
 protected:
  void SetUp() override {
    folder_ = fs::path(testing::TempDir()) / ("file_replacement_" + std::to_string(::getpid()) +
                                              "_" + std::to_string(static_cast<int>(GetParam())));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    std::ofstream(file()) << kEarlier;
  }
  void TearDown() override { fs::remove_all(folder_); }

  [[nodiscard]] std::string file() const { return (folder_ / "curve.svg").string(); }

  [[nodiscard]] std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
      found.push_back(entry.path().filename().string());
    }
    return found;
  }

  [[nodiscard]] std::string contents() const {
    std::ifstream in(file());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  fs::path folder_;
};

// The limit of a file's size makes the system send SIGXFSZ at a known point, the first write
// beyond 4 KiB of a text of 64 KiB; where SIGXFSZ is ignored, the write fails there instead.
// Ends the process, with status 0 if replaceFile gave reason.
void replaceBeyondSizeLimit(const std::string& file, NewFile how, const std::string& reason) {
  const rlimit limit{4096, 4096};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::_Exit(spline::platform::replaceFile(file, std::string(65536, 'x'), how) == reason ? 0 : 1);
}

TEST_P(FileReplacementTest, AFatalSignalLeavesTheFileAndNothingElse) {
  EXPECT_EXIT(replaceBeyondSizeLimit(file(), GetParam(), ""), testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_EQ(names(), std::vector<std::string>{"curve.svg"});
  EXPECT_EQ(contents(), kEarlier);
}

// Where the process ignores SIGXFSZ, the write fails instead: the reason, and nothing left.
TEST_P(FileReplacementTest, AFailedWriteLeavesTheFileAndNothingElse) {
  EXPECT_EXIT(
      (std::signal(SIGXFSZ, SIG_IGN), replaceBeyondSizeLimit(file(), GetParam(), "File too large")),
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(names(), std::vector<std::string>{"curve.svg"});
  EXPECT_EQ(contents(), kEarlier);
}

INSTANTIATE_TEST_SUITE_P(BothWays, FileReplacementTest,
                         testing::Values(NewFile::nameless, NewFile::named),
                         [](const testing::TestParamInfo<NewFile>& param) {
                           return param.param == NewFile::nameless ? "Nameless" : "Named";
                         });

}  // namespace
