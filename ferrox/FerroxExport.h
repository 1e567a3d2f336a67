#pragma once
// The one export macro of the engine library.

#if __has_include("ferrox/ferrox_export.h")
#  include "ferrox/ferrox_export.h"
#elif defined(_WIN32)
#  define FERROX_EXPORT __declspec(dllimport)
#else
#  define FERROX_EXPORT __attribute__((visibility("default")))
#endif
