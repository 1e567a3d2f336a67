// Opens the installed simulated wall through both ports.
#include <cstdio>
#include <memory>

#include "lumitrim/LumitrimPort.h"
#include "quillon/Quillon.h"

int main() {
  LumitrimPort port;
  if (!port.isCabinetConnectionOpen()) return 1;
  auto modes = std::make_unique<Quillon>();
  if (!modes->CheckEn()) return 1;
  std::printf("package host: bridge %d open, screen answers\n", port.deviceIndex);
  return 0;
}
