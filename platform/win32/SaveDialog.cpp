// The Windows common save dialog, modal on the caller's thread. Unless told
// otherwise (OFN_NOCHANGEDIR) it makes the folder the user browsed to the
// process's current folder; the libraries name their own files relative to
// that folder (".\EEPROM", ".\FlashDataFiles"), so it is put back afterwards.
// The chosen path is a full one and does not depend on it.
#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/SaveDialog.h"
#include "platform/win32/SaveDialogCall.h"

namespace platform {
namespace win32 {
namespace {

SaveFileNameCall saveFileNameCall = nullptr;

BOOL CallSaveFileName(OPENFILENAMEA* dialog) {
  return saveFileNameCall != nullptr ? saveFileNameCall(dialog) : GetSaveFileNameA(dialog);
}

// Keeps the current folder across the dialog, in its wide form so that any
// name survives.
class CurrentFolderKeeper {
 public:
  CurrentFolderKeeper() {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return;
    folder_.resize(size);
    if (GetCurrentDirectoryW(size, folder_.data()) + 1 != size) folder_.clear();
  }
  ~CurrentFolderKeeper() {
    if (!folder_.empty()) SetCurrentDirectoryW(folder_.data());
  }
  CurrentFolderKeeper(const CurrentFolderKeeper&) = delete;
  CurrentFolderKeeper& operator=(const CurrentFolderKeeper&) = delete;

 private:
  std::vector<wchar_t> folder_;
};

DWORD DialogFlags(const SaveDialogOptions& options) {
  DWORD flags = 0;
  if (options.hideReadOnly) flags |= OFN_HIDEREADONLY;
  if (options.overwritePrompt) flags |= OFN_OVERWRITEPROMPT;
  return flags;
}

}  // namespace

void SetSaveFileNameCall(SaveFileNameCall call) { saveFileNameCall = call; }

}  // namespace win32

std::optional<std::string> ShowSystemSaveDialog(const SaveDialogOptions& options) {
  // The name box is also where the dialog returns the chosen path.
  char file[MAX_PATH] = {};
  if (options.initialName != nullptr) {
    std::memcpy(file, options.initialName, std::min(std::strlen(options.initialName), sizeof file - 1));
  }
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = static_cast<HWND>(options.owner);
  dialog.lpstrFilter = options.filter;
  dialog.lpstrFile = file;
  dialog.nMaxFile = sizeof file;
  dialog.lpstrDefExt = options.defaultExtension;
  dialog.Flags = win32::DialogFlags(options);

  const win32::CurrentFolderKeeper keeper;
  if (!win32::CallSaveFileName(&dialog)) return std::nullopt;
  file[sizeof file - 1] = '\0';
  if (file[0] == '\0') return std::nullopt;
  return std::string(file);
}

}  // namespace platform
