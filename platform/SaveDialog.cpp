/*
 * Answers a request through the handler when one is set, otherwise through the system dialog;
 * handler and context are process-wide and set together.
 */
#include "platform/SaveDialog.h"

namespace platform {
namespace {

SaveDialogHandler handler = nullptr;
void* handlerContext = nullptr;

}  // namespace

std::optional<std::string> ShowSaveDialog(const SaveDialogOptions& options) {
  if (handler != nullptr) return handler(options, handlerContext);
  return ShowSystemSaveDialog(options);
}

void SetSaveDialogHandler(SaveDialogHandler newHandler, void* context) {
  handler = newHandler;
  handlerContext = context;
}

}  // namespace platform
