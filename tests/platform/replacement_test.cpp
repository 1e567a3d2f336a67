// Files replaced as a whole: the target holds the earlier text or the new
// one, never a mix; every writer has a file of its own; nothing is left
// beside the target.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Files.h"
#include "tests/platform/ReplacementTexts.h"
#include "tests/support/WallFixture.h"

namespace walltest {
namespace {

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class ReplacementTest : public WallTest {};

TEST_F(ReplacementTest, CommitPutsTheWholeNewFileInPlaceOfTheEarlierOne) {
  std::filesystem::create_directory("EEPROM");
  const std::string earlier(10000, 'x');  // longer: no tail of it may survive
  WriteText("EEPROM/V1.0.bin", earlier);

  platform::Replacement replacement;
  std::FILE* file = replacement.Open("EEPROM/V1.0.bin");
  ASSERT_NE(file, nullptr) << replacement.error();
  std::fputs("new\n", file);

  const Names whileOpen = NamesIn("EEPROM");
  ASSERT_EQ(whileOpen.size(), 2u);
  EXPECT_TRUE(std::regex_match(whileOpen[1], std::regex(R"(V1\.0\.bin\.[0-9a-z]{8}\.new)"))) << whileOpen[1];
  EXPECT_EQ(ReadText("EEPROM/V1.0.bin"), earlier) << "the target is untouched until the commit";

  ASSERT_TRUE(replacement.Commit()) << replacement.error();
  EXPECT_EQ(ReadText("EEPROM/V1.0.bin"), "new\n");
  EXPECT_EQ(NamesIn("EEPROM"), Names{"V1.0.bin"});
}

TEST_F(ReplacementTest, WholeFileIsWrittenByteForByte) {
  const std::string bytes("line\nnul\0end\r\n", 14);
  std::string reason = "unchanged";
  ASSERT_TRUE(platform::ReplaceWholeFile("image.bin", bytes, &reason));
  EXPECT_EQ(ReadText("image.bin"), bytes);
  EXPECT_EQ(reason, "unchanged") << "a success leaves the reason alone";
  ASSERT_TRUE(platform::ReplaceWholeFile("image.bin", ""));
  EXPECT_EQ(ReadText("image.bin"), "");
}

// Writers that overlap each get a file of their own; each commit is whole.
TEST_F(ReplacementTest, WritersOpenAtOnceNeverShareAFile) {
  constexpr int kWriters = 20;
  std::vector<std::unique_ptr<platform::Replacement>> writers;
  for (int writer = 0; writer < kWriters; ++writer) {
    writers.push_back(std::make_unique<platform::Replacement>());
    std::FILE* file = writers.back()->Open("wall.txt");
    ASSERT_NE(file, nullptr) << writers.back()->error();
    std::fputs(WriterText(writer, 0).c_str(), file);
  }
  EXPECT_EQ(NamesIn(".").size(), static_cast<std::size_t>(kWriters));
  for (int writer = 0; writer < kWriters; ++writer) {
    ASSERT_TRUE(writers[static_cast<std::size_t>(writer)]->Commit());
    EXPECT_EQ(ReadText("wall.txt"), WriterText(writer, 0));
  }
  EXPECT_EQ(NamesIn("."), Names{"wall.txt"});
}

// Many writers and a reader at once: the reader only ever finds one whole
// text, and no commit is lost to another writer's file.
TEST_F(ReplacementTest, ConcurrentWritersLeaveOneWholeTextAtEveryMoment) {
  constexpr int kWriters = 8;
  constexpr int kRounds = 25;
  WriteText("wall.txt", WriterText(0, 0));
  std::atomic<int> running{kWriters};
  std::atomic<int> failedWriters{0};
  std::vector<std::thread> threads;
  for (int writer = 0; writer < kWriters; ++writer) {
    threads.emplace_back([&, writer] {
      if (!CommitRounds("wall.txt", writer, kRounds)) ++failedWriters;
      --running;
    });
  }
  int reads = 0;
  std::vector<std::string> mixed;
  while (running > 0 || reads == 0) {
    // Windows may refuse an open while a move is under way; what matters is
    // what an open finds.
    std::ifstream file("wall.txt", std::ios::binary);
    if (!file) continue;
    std::ostringstream text;
    text << file.rdbuf();
    if (!IsOneWholeText(text.str())) mixed.push_back(text.str().substr(0, 40));
    ++reads;
    file.close();
    // A reader that never lets go would hold off every move on Windows.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(failedWriters, 0);
  EXPECT_TRUE(mixed.empty()) << mixed.size() << " of " << reads << " reads were no whole text, e.g. " << mixed[0];
  EXPECT_TRUE(IsOneWholeText(ReadText("wall.txt")));
  EXPECT_EQ(NamesIn("."), Names{"wall.txt"});
}

struct FailureCase {
  const char* name;
  const char* target;
  bool opens;  // false: the replacement cannot even be created
};

void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }

class ReplacementFailure : public WallTest, public ::testing::WithParamInterface<FailureCase> {};

// A failed replacement gives the system's reason, keeps whatever stood at the
// target and removes its own file.
TEST_P(ReplacementFailure, KeepsTheTargetAndLeavesNothingBehind) {
  const FailureCase& c = GetParam();
  std::filesystem::create_directory("folder");
  WriteText("folder/earlier", "earlier");
  const Names before = NamesIn(".");

  platform::Replacement replacement;
  std::FILE* file = replacement.Open(c.target);
  EXPECT_EQ(file != nullptr, c.opens) << replacement.error();
  if (file != nullptr) std::fputs("new", file);
  EXPECT_FALSE(replacement.Commit());

  EXPECT_FALSE(replacement.error().empty());
  EXPECT_EQ(replacement.error().find('\n'), std::string::npos) << replacement.error();
  EXPECT_EQ(NamesIn("."), before);
  EXPECT_EQ(NamesIn("folder"), Names{"earlier"});
  EXPECT_EQ(ReadText("folder/earlier"), "earlier");
}

INSTANTIATE_TEST_SUITE_P(
    Replacement, ReplacementFailure,
    ::testing::Values(FailureCase{"FolderMissing", "missing/wall.txt", false},
                      FailureCase{"FileWhereTheFolderBelongs", "folder/earlier/wall.txt", false},
                      FailureCase{"FolderWhereTheTargetBelongs", "folder", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplacementTest, ReplacementGivenUpIsRemovedAndTheTargetKept) {
  WriteText("wall.txt", "earlier");
  {
    platform::Replacement replacement;
    std::FILE* file = replacement.Open("wall.txt");
    ASSERT_NE(file, nullptr);
    std::fputs("half of a new text", file);
  }
  EXPECT_EQ(ReadText("wall.txt"), "earlier");
  EXPECT_EQ(NamesIn("."), Names{"wall.txt"});

  platform::Replacement unopened;
  EXPECT_FALSE(unopened.Commit());
  EXPECT_EQ(ReadText("wall.txt"), "earlier");
}

TEST_F(ReplacementTest, WholeFileThatFailsGivesTheReason) {
  std::string reason;
  EXPECT_FALSE(platform::ReplaceWholeFile("missing/wall.txt", "new", &reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_FALSE(std::filesystem::exists("missing"));
}

}  // namespace
}  // namespace walltest
