// What a plug-in writes when nothing processes a block: every output, from its own input or as
// silence. Also run under RealtimeSanitizer.
#include "framework/pass_through.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/plugin_base.h"

namespace {

constexpr int kFrames = 16;
constexpr float kStale = 9.0f;  // what the host's output buffers held before the call

struct Channels {
  Channels(int inputs, int outputs) : in(inputs), out(outputs) {
    for (int c = 0; c < inputs; ++c) {
      in[c].assign(kFrames, static_cast<float>(c + 1));
      ins.push_back(in[c].data());
    }
    for (auto& o : out) {
      o.assign(kFrames, kStale);
      outs.push_back(o.data());
    }
  }
  std::vector<std::vector<float>> in, out;
  std::vector<float*> ins, outs;
};

std::vector<float> filled(float value) {
  return std::vector<float>(kFrames, value);
}

TEST(PassThrough, EveryOutputGetsItsInputOrSilence) {
  const struct {
    const char* what;
    int inputs, outputs;
  } cases[] = {
      {"as many of each", 2, 2}, {"more outputs", 1, 3},
      {"more inputs", 3, 1},     {"wider than any plug-in processes", 40, 48},
      {"no input", 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Channels ch(c.inputs, c.outputs);
    framework::passThrough(ch.ins.data(), ch.outs.data(), c.inputs, c.outputs, kFrames);
    for (int k = 0; k < c.outputs; ++k)
      EXPECT_EQ(ch.out[k], filled(k < c.inputs ? static_cast<float>(k + 1) : 0.0f)) << k;
  }
}

TEST(PassThrough, NullChannelsInPlaceBuffersAndEmptyBlocks) {
  Channels ch(2, 3);
  ch.ins[1] = nullptr;     // an input the host did not give: its output is silent
  ch.outs[2] = nullptr;    // an output it did not give: skipped
  ch.outs[0] = ch.ins[0];  // in place: left as it is
  framework::passThrough(ch.ins.data(), ch.outs.data(), 2, 3, kFrames);
  EXPECT_EQ(ch.in[0], filled(1.0f));
  EXPECT_EQ(ch.out[1], filled(0.0f));
  EXPECT_EQ(ch.out[2], filled(kStale));

  Channels none(2, 2);
  framework::passThrough(nullptr, none.outs.data(), 2, 2, kFrames);
  EXPECT_EQ(none.out[0], filled(0.0f)) << "no input array";
  Channels empty(2, 2);
  framework::passThrough(empty.ins.data(), empty.outs.data(), 2, 2, 0);
  EXPECT_EQ(empty.out[0], filled(kStale)) << "no frames: nothing to write";
}

TEST(PassThrough, EitherSampleFormatAndNoOther) {
  std::vector<double> in(kFrames, 0.5), out0(kFrames, 9.0), out1(kFrames, 9.0);
  void* ins[1] = {in.data()};
  void* outs[2] = {out0.data(), out1.data()};
  framework::passThroughBlock(ins, outs, 1, 2, kFrames, kFormatFloat64);
  EXPECT_EQ(out0, in);
  EXPECT_EQ(out1, std::vector<double>(kFrames, 0.0));
  std::vector<double> untouched(kFrames, 9.0);
  void* other[1] = {untouched.data()};
  framework::passThroughBlock(ins, other, 1, 1, kFrames, 7);
  EXPECT_EQ(untouched, std::vector<double>(kFrames, 9.0)) << "a format of unknown sample size";
}

}  // namespace
