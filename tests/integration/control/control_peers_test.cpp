// Real plug-ins of Debian's IEM suite (JUCE-based) as Control rows that a Client plays through,
// while the host suspends and resumes the Control. Such a plug-in frees its buffers when it is
// suspended: processing it then reads freed memory. The Client's blocks pass through while the
// row is suspended and are processed again once it runs. A plug-in whose package is missing
// is skipped.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "control/engine_index.h"
#include "control/plugin.h"
#include "tests/unit/control/audio_block.h"
#include "tests/unit/control/support.h"

namespace {

using namespace control;
using ctltest::Block;

constexpr const char* kIemFolder = "/usr/lib/x86_64-linux-gnu/iem-plugin-suite/vst/";
constexpr int kFrames = 512;

class IemRow : public ::testing::TestWithParam<const char*> {};

TEST_P(IemRow, ClientOfASuspendedRowPassesThroughAndPlaysAgainOnResume) {
  const std::string path = std::string(kIemFolder) + GetParam();
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " (iem-plugin-suite-vst) missing";
  CPlugin control(-1, -1);
  control.setSampleRate(48000.0);
  control.setBlockSize(kFrames);
  ASSERT_EQ(control.loadRow(0, path.c_str(), false), kHostedOk);
  control.setParameter(RowClient(0), 1.0f, 0, false);  // Client number 0
  control.setSuspended(false);

  const Block in = ctltest::signalBlock(2, kFrames);
  auto play = [&](int blocks) {
    Block out(2, kFrames, -7.0f);
    for (int b = 0; b < blocks; ++b) {
      Block input = in;
      out = Block(2, kFrames, -7.0f);
      control.processClient(0, input.raw(), out.raw(), 2, 2, kFrames, kFormatFloat32);
    }
    return out;
  };
  for (int round = 0; round < 3; ++round) {
    const Block running = play(8);
    for (const auto& channel : running.data)
      for (float v : channel) ASSERT_TRUE(std::isfinite(v)) << GetParam() << " round " << round;
    control.setSuspended(true);
    const Block suspended = play(8);
    EXPECT_EQ(suspended.data, in.data) << GetParam() << ": passed through while suspended";
    control.setSuspended(false);
  }
  control.setSuspended(true);  // as a host does before it closes the Control
  play(4);
}

INSTANTIATE_TEST_SUITE_P(Iem, IemRow,
                         ::testing::Values("libStereoEncoder.so", "libDualDelay.so",
                                           "libOmniCompressor.so", "libFdnReverb.so",
                                           "libMultiEQ.so"),
                         [](const auto& test) {
                           std::string name = test.param;
                           return name.substr(3, name.size() - 6);
                         });

}  // namespace
