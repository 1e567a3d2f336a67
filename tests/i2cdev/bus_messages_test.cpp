#include "tests/i2cdev/SimAdapter.h"
#include "tests/support/WallFixture.h"

TEST(Placeholder, Builds) { SUCCEED(); }
