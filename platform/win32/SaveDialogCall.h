#pragma once
// The common-dialog call behind ShowSystemSaveDialog on Windows. Tests put a
// stand-in in its place to see exactly what the dialog is given and to answer
// for the user, since they run without a desktop.

#include <windows.h>
#include <commdlg.h>

#include "platform/platform_export.h"

namespace platform::win32 {

using SaveFileNameCall = BOOL(WINAPI*)(OPENFILENAMEA* dialog);

// nullptr gives GetSaveFileNameA back.
PLATFORM_EXPORT void SetSaveFileNameCall(SaveFileNameCall call);

}  // namespace platform::win32
