// The save dialog: the test seam, and on Linux the desktop dialog program,
// here a stand-in script named zenity or kdialog that records how it was
// started and answers as the test tells it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/SaveDialog.h"

namespace {

namespace fs = std::filesystem;

// Checks the handler that can answer for the dialog, then the real Linux path, which starts a
// desktop program found on the PATH. For the latter, DesktopDialog builds a scratch folder and
// environment, Install writes a shell script there, and Arguments and Ran read what that script
// recorded once ShowSystemSaveDialog returns. Installing has to come before the call. The tests
// share these options: extension bin and initial name *.bin.
constexpr platform::SaveDialogOptions kBinOptions{"bin", "*.bin", nullptr, nullptr, true, true};

TEST(SaveDialogSeam, AnswersInPlaceOfTheSystemDialogUntilRemoved) {
  struct Seen {
    const char* initialName = nullptr;
  } seen;
  // The lambda captures nothing; its state travels through the context pointer. The name pointer
  // it keeps stays valid after the call because it points at a string literal.
  platform::SetSaveDialogHandler(
      [](const platform::SaveDialogOptions& options, void* context) -> std::optional<std::string> {
        static_cast<Seen*>(context)->initialName = options.initialName;
        return "answer.bin";
      },
      &seen);
  EXPECT_EQ(platform::ShowSaveDialog(kBinOptions), "answer.bin");
  EXPECT_STREQ(seen.initialName, "*.bin");
  // The registration holds the address of a local, so it must go before the test returns. The
  // checks above are EXPECTs, which let a failing run still reach this line.
  platform::SetSaveDialogHandler(nullptr, nullptr);
}

// A scratch folder with a bin/ folder that is the whole PATH, and the display
// variables under the test's control.
class DesktopDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("wall-dialog-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    // A parameterized test's name contains a slash, as in GivesNoPath/NoDisplay, so the root can
    // be two levels deep; create_directories makes them all.
    fs::create_directories(root_ / "bin");
    // The old values must be saved before the setenv calls below, or TearDown would restore the
    // test's own settings.
    Keep("PATH");
    Keep("DISPLAY");
    Keep("WAYLAND_DISPLAY");
    // With nothing else on the PATH, a zenity or kdialog installed on the host cannot be picked
    // up. The scripts still run because they name /bin/sh by its full path.
    setenv("PATH", (root_ / "bin").c_str(), 1);
    setenv("DISPLAY", ":99", 1);
    unsetenv("WAYLAND_DISPLAY");
  }

  void TearDown() override {
    // A variable that was unset is unset again rather than left as an empty string.
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    fs::remove_all(root_);
  }

  // A stand-in program that writes its arguments, one per line, to
  // <name>.args, prints `answer` and exits with `status`.
  void Install(const std::string& name, const std::string& answer, int status = 0) {
    // Both the answer and the record's path go inside single quotes in the script, so neither may
    // contain a single quote.
    const fs::path program = root_ / "bin" / name;
    std::ofstream script(program);
    // The redirection covers the whole loop, so the record is created even when there are no
    // arguments. A second start overwrites the first one's record.
    script << "#!/bin/sh\n"
           << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (root_ / (name + ".args")).string() << "'\n"
           << "printf '%s\\n' '" << answer << "'\n"
           << "exit " << status << "\n";
    // Closing flushes the text, and Linux refuses to execute a file that is still open for
    // writing.
    script.close();
    fs::permissions(program, fs::perms::owner_all);
  }

  // An argument containing a line break would come back as two entries; a program that never ran
  // gives an empty list.
  std::vector<std::string> Arguments(const std::string& name) {
    std::ifstream in(root_ / (name + ".args"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  bool Ran(const std::string& name) { return fs::exists(root_ / (name + ".args")); }

  fs::path root_;

 private:
  void Keep(const std::string& name) {
    // The value is copied at once, since a later setenv may invalidate the pointer getenv
    // returned.
    const char* value = std::getenv(name.c_str());
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DesktopDialog, ZenityIsStartedDirectlyWithTheOptionsAsPlainArguments) {
  Install("zenity", "/home/user/wall.bin");
  // The script ends its answer with a line feed, which must not be part of the returned path.
  EXPECT_EQ(platform::ShowSystemSaveDialog(kBinOptions), "/home/user/wall.bin");
  EXPECT_EQ(Arguments("zenity"), (std::vector<std::string>{"--file-selection", "--save", "--title=Save As",
                                                           "--filename=*.bin", "--confirm-overwrite"}))
      << "the initial name reaches zenity unexpanded";
}

TEST_F(DesktopDialog, KdialogIsUsedWhenZenityIsNotInstalled) {
  Install("kdialog", "/home/user/wall.bin");
  EXPECT_EQ(platform::ShowSystemSaveDialog(kBinOptions), "/home/user/wall.bin");
  EXPECT_EQ(Arguments("kdialog"), (std::vector<std::string>{"--title", "Save As", "--getsavefilename", "*.bin"}));
}

TEST_F(DesktopDialog, ANameWithoutExtensionGetsTheDefaultOne) {
  Install("zenity", (root_ / "wall").string());
  // The program answers with .../wall and the options' extension bin makes it .../wall.bin.
  EXPECT_EQ(platform::ShowSystemSaveDialog(kBinOptions), (root_ / "wall.bin").string());
}

TEST_F(DesktopDialog, NoShellSeesTheOptions) {
  Install("zenity", "/tmp/x.bin");
  const std::string name = "a b;touch '" + (root_ / "ran").string() + "' $(touch '" + (root_ / "ran").string() + "')";
  platform::SaveDialogOptions options = kBinOptions;
  // The options hold only a pointer into name, so the string has to outlive the call.
  options.initialName = name.c_str();
  EXPECT_EQ(platform::ShowSystemSaveDialog(options), "/tmp/x.bin");
  // Index 3 is the --filename argument. Finding spaces, quotes and semicolon intact shows that the
  // name arrived as one argument.
  EXPECT_EQ(Arguments("zenity").at(3), "--filename=" + name);
  EXPECT_FALSE(fs::exists(root_ / "ran"));
}

struct CancelCase {
  const char* name;
  bool display;
  const char* program;  // installed stand-in, or nullptr
  int status;
  const char* answer;
};

void PrintTo(const CancelCase& c, std::ostream* out) { *out << c.name; }

class DialogCancelled : public DesktopDialog, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(DialogCancelled, GivesNoPath) {
  const CancelCase& c = GetParam();
  // SetUp has already unset WAYLAND_DISPLAY, so this leaves neither display variable.
  if (!c.display) unsetenv("DISPLAY");
  if (c.program != nullptr) Install(c.program, c.answer, c.status);
  EXPECT_EQ(platform::ShowSystemSaveDialog(kBinOptions), std::nullopt);
  if (!c.display && c.program != nullptr) {
    EXPECT_FALSE(Ran(c.program)) << "no dialog without a display";
  }
}

// NoDisplay's script would give a usable path, so only refusing to start it yields no answer.
// EmptyAnswer exits with 0 but prints just a line feed: a successful exit alone does not make a
// path.
INSTANTIATE_TEST_SUITE_P(Cases, DialogCancelled,
                         ::testing::Values(CancelCase{"NoDisplay", false, "zenity", 0, "/tmp/x.bin"},
                                           CancelCase{"NoProgram", true, nullptr, 0, ""},
                                           CancelCase{"UserCancelled", true, "zenity", 1, ""},
                                           CancelCase{"EmptyAnswer", true, "kdialog", 0, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
