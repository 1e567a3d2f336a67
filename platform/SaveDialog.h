#pragma once
// The operating system's modal save-file dialog, the one piece of user
// interface the libraries have.
//
// The options are those of the Windows common dialog; each platform maps them
// onto its own dialog as far as it has them. A test or host may answer the
// dialog instead (SetSaveDialogHandler).

#include <optional>
#include <string>

#include "platform/platform_export.h"

namespace platform {

struct SaveDialogOptions {
  const char* defaultExtension;  // added to a name typed without one, no dot ("bin")
  const char* initialName;       // shown in the name box ("*.bin")
  const char* filter;            // nullptr: no filter list
  void* owner;                   // nullptr: no owner window
  bool hideReadOnly;             // no read-only check box
  bool overwritePrompt;          // ask before an existing file is replaced
};

// Blocks until the user closes the dialog. The chosen path, or nothing when
// the user cancels or no dialog can be shown.
PLATFORM_EXPORT std::optional<std::string> ShowSaveDialog(const SaveDialogOptions& options);

// Answers every ShowSaveDialog in place of the system dialog; nullptr gives
// the system dialog back.
using SaveDialogHandler = std::optional<std::string> (*)(const SaveDialogOptions& options, void* context);
PLATFORM_EXPORT void SetSaveDialogHandler(SaveDialogHandler handler, void* context);

// The system dialog itself, bypassing the handler. On Linux: zenity or
// kdialog when a display is present and one of them is installed, otherwise
// cancelled.
PLATFORM_EXPORT std::optional<std::string> ShowSystemSaveDialog(const SaveDialogOptions& options);

}  // namespace platform
