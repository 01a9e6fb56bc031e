// An Xvfb of the test program's own, started before its tests and stopped after them; DISPLAY
// names it meanwhile. X errors on the test's own connections are test failures.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

typedef struct _XDisplay Display;

namespace x11test {

// Errors on display are not failures: a second connection that looks at windows the tested
// code may destroy at any moment (until it is closed).
void tolerateErrors(Display* display);

class CVirtualServer : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  bool start(int number);
  pid_t mPid = -1;
};

}  // namespace x11test
