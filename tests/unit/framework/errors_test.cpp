// Set-up failures: the exact message texts and captions, and the chain of boxes that one
// failure shows on its way out of the construction, innermost first.
#include "framework/errors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "alloc_failure.h"
#include "client/plugin_client.h"
#include "control/plugin.h"
#include "framework/plugin_vst.h"
#include "framework/program.h"
#include "gui/host_window.h"
#include "platform/library.h"
#include "support.h"

using fwtest::Box;
using fwtest::errorLine;

namespace {

// Kinds 0 to 5 each put their own sentence before the place name. The neighbours 6 and -1 must
// leave it out and still show the place and the contact line, rather than read outside the table.
TEST(ErrorReport, EveryKindHasItsTextAndUnknownKindsAddNone) {
  struct Case {
    int kind;
    const char* message;
  } cases[] = {
      {0, "Not enough memory. X::Y - Please contact Korvane technical support."},
      {1, "Invalid memory deallocation. X::Y - Please contact Korvane technical support."},
      {2, "Null pointer problem. X::Y - Please contact Korvane technical support."},
      {3, "No audio buffer allocated. X::Y - Please contact Korvane technical support."},
      {4,
       "The bundled dynamic library is missing. X::Y - Please contact Korvane technical "
       "support."},
      {5, "Unable to initialize this instance. X::Y - Please contact Korvane technical support."},
      {6, "X::Y - Please contact Korvane technical support."},
      {-1, "X::Y - Please contact Korvane technical support."},
  };
  // Collects the boxes while it is in scope, so it has to exist before the first report.
  fwtest::MessageCapture capture;
  for (const Case& c : cases) {
    // One capture serves every row; without clearing, the count of 1 below would fail from the
    // second row on.
    capture.clear();
    framework::reportError(c.kind, "Korvane: LumoClient", "X::Y");
    // Fatal, because the next line reads the first box.
    ASSERT_EQ(capture.boxes().size(), 1u) << c.kind;
    EXPECT_EQ(capture.boxes()[0], (Box{"Korvane: LumoClient", c.message})) << c.kind;
  }
}

// Unlike an error report, a plain message gets no contact line, and its line break is kept.
TEST(ErrorReport, PlainMessageShowsTheTextUnchanged) {
  fwtest::MessageCapture capture;
  framework::showMessage("Pins", "2 inputs\n2 outputs");
  ASSERT_EQ(capture.boxes().size(), 1u);
  EXPECT_EQ(capture.boxes()[0], (Box{"Pins", "2 inputs\n2 outputs"}));
}

// 16 bytes hold 15 characters and the terminator, so the text ends in the middle of "memory". The
// size passed in counts the terminator.
TEST(ErrorReport, ComposedMessageIsCutToTheBufferAndTerminated) {
  char small[16];
  framework::composeErrorMessage(0, "CPlugin::CPlugin", small, sizeof(small));
  EXPECT_STREQ(small, "Not enough memo");
}

// A null pointer with a count of 1 and a valid pointer with a count of 0 are the two ways to have
// no values. Both must show one box and then throw the kind itself.
TEST(ProgramErrors, ProgramWithoutValuesReportsNullPointerAndThrowsTheKind) {
  fwtest::MessageCapture capture;
  const float value = 1.0f;
  for (auto [values, count] : {std::pair<const float*, int>{nullptr, 1}, {&value, 0}}) {
    capture.clear();
    try {
      CProgramBase program(values, count, "default");
      // Reached when the constructor did not throw. An exception of another type would pass the
      // handler below and fail the test as well.
      FAIL() << "a program without values was built";
    } catch (framework::enumErrorType kind) {
      EXPECT_EQ(kind, framework::kErrorNullPointer);
    }
    EXPECT_EQ(capture.boxes(),
              (std::vector<Box>{{"Korvane", errorLine(2,
                                                      "Unable to initialize Presets - "
                                                      "CProgramBase::CProgramBase")}}));
  }
}

// ---- construction through the entry point

std::string modulePath(const char* base) {
  return std::string("Z:\\vst\\") + base + platform::libraryExtension();
}

// A factory that returns null is reported as kind 0, like a failed allocation. The caption is the
// bare company name, unlike the editor failures below, which name the product too.
TEST(AdapterErrors, MissingPluginObjectReportsAndTheHostGetsNothing) {
  fwtest::MessageCapture capture;
  framework::PluginIdentity id = fwtest::testIdentity();
  id.createPlugin = [](int, int) -> CPluginBase* { return nullptr; };
  EXPECT_EQ(framework::createEffect(fwtest::hostCallback, id, "TestFx.dll"), nullptr);
  EXPECT_EQ(capture.boxes(), (std::vector<Box>{{"Korvane", errorLine(0, "PluginVST::PluginVST")}}));
}

// Returning null and throwing must look the same from outside: no instance, one box, and the
// plug-in object already built is destroyed.
TEST(AdapterErrors, EditorThatCannotBeMadeReportsUnderTheProductCaptionAndFreesTheObject) {
  using Factory = CEditorView* (*)(PluginVST*, CPluginBase*, void*, int, int);
  // None of the lambdas captures anything, so they convert to the plain function pointer that the
  // identity expects.
  const Factory factories[] = {
      [](PluginVST*, CPluginBase*, void*, int, int) -> CEditorView* { return nullptr; },
      [](PluginVST*, CPluginBase*, void*, int, int) -> CEditorView* { throw std::bad_alloc(); },
  };
  fwtest::MessageCapture capture;
  for (Factory factory : factories) {
    capture.clear();
    framework::PluginIdentity id = fwtest::testIdentity();
    id.createEditor = factory;
    // The counter is static and runs on across tests, so the difference is what counts. Exactly
    // one more means neither a leak nor a second delete.
    const int destroyedBefore = fwtest::CTestPlugin::destroyed;
    EXPECT_EQ(framework::createEffect(fwtest::hostCallback, id, "TestFx.dll"), nullptr);
    EXPECT_EQ(fwtest::CTestPlugin::destroyed, destroyedBefore + 1);
    EXPECT_EQ(capture.boxes(),
              (std::vector<Box>{
                  {"Korvane: TestFx", errorLine(0, "PluginVST::PluginVSTConstructorRest")}}));
  }
}

// Both refusals happen without a message: a host that answers version 0, and a host without a
// callback.
TEST(AdapterErrors, HostOlderThanVersionTwoGetsNoInstanceAndNoBox) {
  fwtest::MessageCapture capture;
  fwtest::host().reset();
  fwtest::host().versionAnswer = 0;
  EXPECT_EQ(framework::createEffect(fwtest::hostCallback, controlIdentity(),
                                    modulePath("LumoControl").c_str()),
            nullptr);
  // Restores the usual version answer, so the next refusal can come only from the null callback
  // and later tests find the host as they expect it.
  fwtest::host().reset();
  EXPECT_EQ(framework::createEffect(nullptr, controlIdentity(), "LumoControl.dll"), nullptr);
  EXPECT_TRUE(capture.boxes().empty());
}

// Fails each allocation of a whole construction in turn. Every failure must end in no instance
// with one of the expected chains of boxes, and every expected chain must show up.
struct SweepCase {
  const char* name;
  const framework::PluginIdentity& (*identity)();
  const char* product;  // the caption's product name and the own classes' prefix
  std::vector<std::vector<std::string>> chains;   // each must show up; each box "caption|text"
  std::vector<std::vector<std::string>> allowed;  // may show up as well
};

// Flattens a box into one string so that chains can be compared and kept in a set. The form must
// match the one the sweep builds from the captured boxes.
std::string boxKey(const std::string& caption, int kind, const std::string& text) {
  return caption + "|" + errorLine(kind, text);
}

// A chain of a single box with kind 5. Own is the class name, so "CPluginClient" gives
// "CPluginClient::CPluginClient".
std::vector<std::string> secondStage(const std::string& caption, const std::string& own) {
  return {boxKey(caption, 5, own + "::" + own)};
}

std::vector<SweepCase> sweepCases() {
  const std::string control = "Korvane: LumoControl";
  const std::string client = "Korvane: LumoClient";
  const std::string fw = "Korvane";
  const std::string strings = "Unable to initialize Parameters - CParamBase::StoreStrings";
  const std::string array = "Unable to initialize Parameter Set - CParamContainerBase::AddParams";
  const std::string presets = "Unable to initialize Presets - CProgramBase::CProgramBase";
  // Each chain lists the boxes from the innermost failing step outwards. A failure deep in the
  // parameter set passes through the container and then the plug-in's constructor, and each adds
  // its own box.
  auto chainsFor = [&](const std::string& caption, const std::string& own, bool hasParams,
                       bool bindsHub) {
    const std::string container = boxKey(caption, 0, "CParamContainer::CParamContainer");
    const std::string first = boxKey(caption, 0, own + "::" + own);
    std::vector<std::vector<std::string>> c = {
        {first},                                   // own allocations
        {container, first},                        // the index table
        {boxKey(fw, 0, array), container, first},  // the parameter array
        {boxKey(fw, 0, presets), first},           // a program
        {boxKey(fw, 0, "PluginVST::PluginVST")},   // the adapter itself
    };
    // Without parameters no strings are stored, so expecting these two chains of the Client would
    // fail the test as never seen.
    if (hasParams) {
      c.push_back({boxKey(fw, 0, strings), container, first});                        // template
      c.push_back({boxKey(fw, 0, strings), boxKey(fw, 0, array), container, first});  // copy
    }
    // The second stage, binding the hub and registering: an allocation failing there shows
    // the instance's own line with error 5.
    if (bindsHub) c.push_back(secondStage(caption, own));
    // Every build creates the editor object (natively it opens only on the headless window).
    c.push_back({boxKey(caption, 0, "PluginVST::PluginVSTConstructorRest")});
    return c;
  };
  return {
      // The Control binds the hub in a later step of its engine: its second stage is allowed.
      {"Control",
       controlIdentity,
       "LumoControl",
       chainsFor(control, "CPlugin", true, false),
       {secondStage(control, "CPlugin")}},
      {"Client", clientIdentity, "LumoClient", chainsFor(client, "CPluginClient", false, true), {}},
  };
}

// Compares whole chains, so a missing, additional or reordered box counts as a mismatch.
TEST(SetUpFailure, EveryFailedAllocationEndsInNoInstanceWithItsChainOfBoxes) {
  for (const SweepCase& c : sweepCases()) {
    SCOPED_TRACE(c.name);
    // Built before the failure is armed, so this allocation is not one of those that fail.
    const std::string path = modulePath(c.product);
    std::set<std::vector<std::string>> expected(c.chains.begin(), c.chains.end());
    // Starts from the expected chains and adds the tolerated ones. A chain outside this set fails
    // at once; a tolerated one that does not turn up is no failure.
    std::set<std::vector<std::string>> possible = expected;
    possible.insert(c.allowed.begin(), c.allowed.end());
    std::set<std::vector<std::string>> seen;
    fwtest::MessageCapture capture;
    bool completed = false;
    // Each round lets one more allocation through than the last. If a construction needs 500,
    // rounds 0 to 499 fail and round 500 builds the instance and ends the loop. The upper bound
    // stops a sweep that would not end.
    for (long n = 0; n < 100000 && !completed; ++n) {
      capture.clear();
      allocfail::armAfter(n);
      vst::AEffect* effect =
          framework::createEffect(fwtest::hostCallback, c.identity(), path.c_str());
      // Read before disarming. Disarming follows directly, because the checks and strings below
      // allocate memory themselves.
      const bool fired = allocfail::fired();
      allocfail::disarm();
      if (!fired) {
        ASSERT_NE(effect, nullptr);
        EXPECT_TRUE(capture.boxes().empty());
        fwtest::closeEffect(effect);
        completed = true;
        break;
      }
      EXPECT_EQ(effect, nullptr) << "allocation " << n;
      // Normally null here. If the check above failed, this still releases the instance and the
      // sweep goes on.
      fwtest::closeEffect(effect);
      std::vector<std::string> chain;
      for (const Box& b : capture.boxes()) chain.push_back(b.caption + "|" + b.text);
      EXPECT_TRUE(possible.count(chain))
          << "allocation " << n << " showed an unexpected chain" << ::testing::PrintToString(chain);
      seen.insert(chain);
    }
    // Fails when the bound was reached first, in which case some allocations were not tried.
    EXPECT_TRUE(completed);
    // The reverse check: a chain that no failure produced means that a step no longer reports, or
    // no longer allocates.
    for (const auto& chain : expected)
      EXPECT_TRUE(seen.count(chain)) << "never seen: " << ::testing::PrintToString(chain);
  }
}

}  // namespace
