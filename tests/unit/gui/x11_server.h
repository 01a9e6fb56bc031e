// An Xvfb of the test program's own, started before its tests and stopped after them; DISPLAY
// names it meanwhile. X errors on the test's own connections are test failures.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

namespace x11test {

class CVirtualServer : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  bool start(int number);
  pid_t mPid = -1;
};

}  // namespace x11test
