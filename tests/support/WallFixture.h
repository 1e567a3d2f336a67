#pragma once
// The fixture every hardware test starts from: a fresh simulated wall with its
// bridge device open, the process on virtual time, an empty trace.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "sim/SimulatedWall.h"
#include "sim/Trace.h"
#include "tests/support/TableRows.h"

namespace walltest {

class WallTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Resets the wall with other settings; the device is opened again when a
  // bridge is attached, and the trace is cleared.
  void ResetWall(const sim::WallSettings& settings);

  sim::Wall& wall() { return sim::TheWall(); }
  const sim::Trace& trace() { return sim::TheWall().trace(); }

  // Runs each test in an empty folder of its own (below the temp folder, one
  // per test program run),
  // removed afterwards unless the test failed.
  std::filesystem::path scratch_;
  std::filesystem::path previous_;
};

// Compares whole traces; on a mismatch prints both, one access per line, and
// the first line where they differ.
::testing::AssertionResult SameTrace(const sim::Trace& expected, const sim::Trace& actual);

// The sum of the waits in a trace, in ms.
long long TotalWait(const sim::Trace& trace);

// The register and block calls of a trace: the transfers on the bus.
long long BusTransfers(const sim::Trace& trace);

// (max - min) / mean of the white the wall now shows.
double WhiteRange(const sim::Wall& wall);

}  // namespace walltest

#define EXPECT_TRACE(expected, actual) EXPECT_TRUE(::walltest::SameTrace((expected), (actual)))
