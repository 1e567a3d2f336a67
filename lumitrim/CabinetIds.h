#pragma once
// The cabinet IDs LumitrimPort's calls take: each cabinet of 0 to
// kMaxCabinetId answers at a slave address of its own, and kAllCabinets
// reaches every cabinet at once through the slave they all listen at.

#include "transport/BusMap.h"

namespace lumitrim {

constexpr int kAllCabinets = transport::kAllCabinetsId;
constexpr int kMaxCabinetId = transport::kMaxSlave - transport::kCabinetSlaveBase;

}  // namespace lumitrim
