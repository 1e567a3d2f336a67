// Quillon's files in their Windows form: the dump below .\EEPROM and the
// record of it in EEPROM.ini with a CR LF line end, and the bin file saved
// through the Windows common save dialog, here answered by a stand-in for
// GetSaveFileNameA that sees what the dialog is given.
#include <windows.h>
#include <commdlg.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win32/SaveDialogCall.h"
#include "tests/quillon/image_support.h"
#include "tests/support/WallFixture.h"

namespace {

using namespace quillontest;
namespace fs = std::filesystem;

using QuillonWindowsFiles = walltest::WallTest;

TEST_F(QuillonWindowsFiles, ReadEepromReplacesTheDumpAndRecordsItsBackslashPathWithCrLf) {
  const Bytes image = Build(VersionOnly("V1.0")).bytes;
  wall().eeprom() = image;
  fs::create_directory("EEPROM");
  WriteFile(scratch_ / "EEPROM" / "V1.0.bin", Bytes(10, 0x11));

  EXPECT_TRUE(NewQuillon()->ReadEEPROM());

  EXPECT_EQ(ReadFile(scratch_ / "EEPROM" / "V1.0.bin"), image);
  const Bytes record = ReadFile(scratch_ / "EEPROM.ini");
  EXPECT_EQ(std::string(record.begin(), record.end()), ".\\EEPROM\\V1.0.bin\r\n");
}

// What the stand-in dialog was given, and how it answers.
struct DialogSeen {
  bool shown = false;
  DWORD structSize = 0;
  HWND owner = nullptr;
  const char* filter = nullptr;
  std::string initialName;
  DWORD maxFile = 0;
  std::string defaultExtension;
  DWORD flags = 0;
};

DialogSeen seen;
std::string answer;  // empty: the user cancels
std::wstring browseTo;  // a folder the user browses to, as the real dialog makes it current

BOOL WINAPI StandInDialog(OPENFILENAMEA* dialog) {
  seen = {true,          dialog->lStructSize, dialog->hwndOwner, dialog->lpstrFilter, dialog->lpstrFile,
          dialog->nMaxFile, dialog->lpstrDefExt != nullptr ? dialog->lpstrDefExt : "", dialog->Flags};
  if (!browseTo.empty()) SetCurrentDirectoryW(browseTo.c_str());
  if (answer.empty() || answer.size() >= dialog->nMaxFile) return FALSE;
  std::memcpy(dialog->lpstrFile, answer.c_str(), answer.size() + 1);
  return TRUE;
}

class SaveBinThroughTheCommonDialog : public walltest::WallTest {
 protected:
  void SetUp() override {
    WallTest::SetUp();
    seen = {};
    answer.clear();
    browseTo.clear();
    platform::win32::SetSaveFileNameCall(&StandInDialog);
    q_ = NewQuillon();
    Load(*q_, Build(VersionOnly("V2.5")).bytes);
  }
  void TearDown() override {
    platform::win32::SetSaveFileNameCall(nullptr);
    WallTest::TearDown();
  }
  std::unique_ptr<Quillon> q_;
};

TEST_F(SaveBinThroughTheCommonDialog, ShowsTheBinDialogAndSavesWhereTheUserChose) {
  fs::create_directory("images");
  answer = (scratch_ / "images" / "saved.bin").string();

  q_->WriteBinFile();

  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.structSize, sizeof(OPENFILENAMEA));
  EXPECT_EQ(seen.owner, nullptr);
  EXPECT_EQ(seen.filter, nullptr);
  EXPECT_EQ(seen.initialName, "*.bin");
  EXPECT_EQ(seen.maxFile, static_cast<DWORD>(MAX_PATH));
  EXPECT_EQ(seen.defaultExtension, "bin");
  EXPECT_EQ(seen.flags, static_cast<DWORD>(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
  EXPECT_EQ(seen.flags, 6u);

  EXPECT_EQ(ReadFile(scratch_ / "images" / "saved.bin"), ImageOf(*q_));
  auto reloaded = NewQuillon();
  EXPECT_TRUE(reloaded->ReadBinFile(false, ".\\images\\saved.bin"));
  EXPECT_EQ(ImageOf(*reloaded), ImageOf(*q_));
}

TEST_F(SaveBinThroughTheCommonDialog, CancelledWritesNothing) {
  q_->WriteBinFile();
  ASSERT_TRUE(seen.shown);
  EXPECT_TRUE(fs::is_empty(scratch_));
}

// The libraries' own files are relative to the current folder; browsing in
// the dialog must not move them.
TEST_F(SaveBinThroughTheCommonDialog, LeavesTheCurrentFolderWhereItWas) {
  fs::create_directory("elsewhere");
  browseTo = (scratch_ / "elsewhere").wstring();
  answer = (scratch_ / "elsewhere" / "saved.bin").string();

  q_->WriteBinFile();

  EXPECT_EQ(fs::current_path(), scratch_);
  EXPECT_EQ(ReadFile(scratch_ / "elsewhere" / "saved.bin"), ImageOf(*q_));
}

}  // namespace
