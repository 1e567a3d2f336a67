// A host that knows only the public headers: it opens the bridge through the
// correction port, switches the cabinet IDs on and asks the mode port whether
// the screen answers.
#include <cstdio>
#include <memory>

#include "lumitrim/LumitrimPort.h"
#include "quillon/Quillon.h"

int main() {
  LumitrimPort port;
  port.ConnectUSB();
  port.DisplayCabinetID(true);
  auto modes = std::make_unique<Quillon>();
  const bool answers = modes->CheckEn();
  std::printf("host done: screen %s\n", answers ? "answers" : "silent");
  std::fflush(stdout);
  return answers ? 0 : 1;
}
