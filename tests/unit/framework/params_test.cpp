// The parameter model, the program bank and the plug-in object's parameter services.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "client/plugin_client.h"
#include "control/plugin.h"
#include "framework/param.h"
#include "framework/program.h"
#include "support.h"

namespace {

// The host sees 72 parameters, 8 switches followed by 64 slots, but identifiers number the slots
// first. Identifiers 0 to 63 map to index 8 to 71, 64 to 71 map to 0 to 7, and from 72 on the two
// are equal.
TEST(IndexTable, ControlMapsSlotsSwitchesAndEngineIndices) {
  CPlugin control(-1, -1);
  CParamContainer* set = control.getParamContainer();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->getNumParams(), 72);
  EXPECT_EQ(set->getNumIds(), 1871);
  EXPECT_EQ(control.getParamCount(), 1871);
  struct {
    int id;
    std::uint32_t index;
  } cases[] = {{0, 8},   {7, 15},    {63, 71},     {64, 0},     {71, 7},
               {72, 72}, {100, 100}, {1862, 1862}, {1870, 1870}};
  for (auto c : cases) EXPECT_EQ(set->indexOf(c.id), c.index) << c.id;
  EXPECT_EQ(set->indexOf(1871), framework::kUnassignedIndex);
  EXPECT_EQ(set->indexOf(-1), framework::kUnassignedIndex);
  EXPECT_STREQ(control.getParameterName(0), "Bypass01");
  EXPECT_STREQ(control.getParameterName(8), "P01_S01");
  // Slot names count eight to a group after the switches: 17 - 8 = 9 is one full group and one
  // more, hence the second slot of P02.
  EXPECT_STREQ(control.getParameterName(17), "P02_S02");
  EXPECT_STREQ(control.getParameterName(71), "P08_S08");
  // Identifiers go on to 1870, but names exist only for the 72 host parameters.
  EXPECT_EQ(control.getParameterName(72), nullptr);
  EXPECT_EQ(control.getParameterMaximum(5), 1.0f);
  EXPECT_EQ(control.getParameterDefault(5), 0.0f);
}

TEST(IndexTable, ClientHasNoHostParametersAndItsNumberIdentifierIsIndexZero) {
  CPluginClient client(-1, -1);
  CParamContainer* set = client.getParamContainer();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(client.getNumParams(), 0);
  EXPECT_EQ(set->getNumIds(), 2);
  // With no host parameters in front of them, the identifiers are numbered from index 0.
  EXPECT_EQ(set->indexOf(0), 0u);
  EXPECT_EQ(set->indexOf(1), 1u);
  EXPECT_EQ(client.getParameterName(0), nullptr);
  EXPECT_EQ(client.getParameter(0, false), 0.0f);  // number 0 before the hub gives one
}

TEST(ParamBase, HostAndPlainFormsAreWrittenSeparately) {
  CParamBase p("P01_S01", 0.0f, 1.0f, 0.25f, 3, "dB");
  CParamBase param;
  // The default of 0.25 reaches only the host form; the plain form starts at 0 until it is written
  // itself.
  param.copyFromTemplate(p);
  EXPECT_EQ(param.getHostValue(), 0.25f);
  EXPECT_EQ(param.getPlainValue(), 0.0f);
  EXPECT_EQ(param.getIntegerProperty(), 3);
  param.setValue(0.7f, CParamBase::kHostValue);
  EXPECT_EQ(param.getHostValue(), 0.7f);
  EXPECT_EQ(param.getPlainValue(), 0.0f);
  param.setValue(12.0f, CParamBase::kPlainValue);
  EXPECT_EQ(param.getHostValue(), 0.7f);
  EXPECT_EQ(param.getPlainValue(), 12.0f);
  param.setValue(5.0f, 7);  // no such form
  EXPECT_EQ(param.getHostValue(), 0.7f);
  EXPECT_EQ(param.getPlainValue(), 12.0f);
}

TEST(ParamContainer, BuildsOnceAndIgnoresTablePlacesOutsideTheTable) {
  // The last field is the identifier that the parameter claims. The set below has six, 0 to 5, so
  // only A gets a place; B and C still count as parameters but no identifier leads to them.
  const ParamDescription descriptions[] = {{"A", "", 0, 1, 0, 0, 5},
                                           {"B", "", 0, 1, 0, 0, 99},  // no such identifier
                                           {"C", "", 0, 1, 0, 0, -1}};
  CParamContainer set(6, descriptions, 3, "Korvane: Test");
  EXPECT_EQ(set.getNumParams(), 3);
  // Identifier 5 names parameter 0; the others follow the array in table order.
  const std::uint32_t expected[] = {3, 4, 5, 6, 7, 0};
  for (int id = 0; id < 6; ++id) EXPECT_EQ(set.indexOf(id), expected[id]) << id;
  CParamBase more[] = {CParamBase("D", 0, 1, 0, 0, ""), CParamBase()};
  // The set is already built, so the call adds nothing and returns 0.
  EXPECT_EQ(set.AddParams(more), 0);
  EXPECT_EQ(set.getNumParams(), 3);
  EXPECT_STREQ(set.getParam(2)->getName(), "C");
}

// ---- the plug-in object's parameter services

TEST(PluginParameters, FlagsDefaultToEnabledAndAutomatableBeyondTheirArrays) {
  fwtest::CTestPlugin plugin;
  // Bit 0 stands for enabled and bit 1 for automatable, so 3 is both, and the value 2 below means
  // automatable but not enabled.
  EXPECT_EQ(plugin.getParameterFlags(1), 3);
  plugin.setParameterFlags(1, 2);
  EXPECT_FALSE(plugin.isParameterEnabled(1));
  EXPECT_TRUE(plugin.isParameterAutomatable(1));
  EXPECT_EQ(plugin.getParameterFlags(1), 2);
  plugin.setParameterFlags(2, 1);
  EXPECT_EQ(plugin.getParameterFlags(2), 1);
  // The test plug-in has four parameters, so 4 is the first number past the end. Clearing the
  // flags there has no effect and reading them still gives the defaults.
  for (int beyond : {4, 100, -1}) {
    plugin.setParameterFlags(beyond, 0);
    EXPECT_TRUE(plugin.isParameterEnabled(beyond)) << beyond;
    EXPECT_TRUE(plugin.isParameterAutomatable(beyond)) << beyond;
  }
}

TEST(PluginParameters, ValuesAreStoredInTheCurrentProgramInTheFormGiven) {
  fwtest::CTestPlugin plugin;
  plugin.setParameter(0, 0.3f, CParamBase::kPlainValue, true);
  EXPECT_EQ(plugin.getParameter(0, true), 0.3f);
  EXPECT_EQ(plugin.bank()->currentProgram()->getValue(0), 0.3f);
  // The last argument decides whether the value also goes into the current program. With false,
  // the program keeps the 0.3 stored before.
  plugin.setParameter(0, 0.6f, CParamBase::kHostValue, false);
  EXPECT_EQ(plugin.bank()->currentProgram()->getValue(0), 0.3f);
  // The program holds one value: parameter 1 is stored in the parameter only.
  plugin.setParameter(1, 0.9f, CParamBase::kHostValue, true);
  EXPECT_EQ(plugin.bank()->currentProgram()->getNumValues(), 1);
  EXPECT_EQ(plugin.getParameter(1, false), 0.9f);
}

// A bank that lets a test act in the middle of applying a program, as a hosted plug-in's call
// back into its host or a host's second thread would.
class CInterruptedBank : public CProgramBank {
 public:
  CInterruptedBank(CParamContainerBase* c, std::function<void()> during)
      : CProgramBank(c), mDuring(std::move(during)) {}
  void apply(int index) override {
    // The base applies the values first, then the callback runs before apply returns, so the
    // caller's program change is still under way at that point.
    CProgramBank::apply(index);
    mDuring();
  }

 private:
  std::function<void()> mDuring;
};

TEST(ProgramChange, ParameterChangeArrivingWhileAProgramIsAppliedIsIgnored) {
  fwtest::CTestPlugin plugin;
  // Tries both ways of changing a parameter, setParameter and setParameterValue, from inside the
  // setProgram call below.
  plugin.replaceBank(new CInterruptedBank(plugin.getParamContainer(), [&] {
    plugin.setParameter(1, 0.8f, CParamBase::kHostValue, true);
    plugin.setParameterValue(2, 0.8f, CParamBase::kHostValue, true);
  }));
  plugin.setProgram(0);
  EXPECT_EQ(plugin.getParameter(0, false), 1.0f);  // the program's value
  EXPECT_EQ(plugin.getParameter(1, false), 0.0f);  // the change during the program: ignored
  EXPECT_EQ(plugin.getParameter(2, false), 0.0f);
  plugin.setParameter(1, 0.8f, CParamBase::kHostValue, true);
  EXPECT_EQ(plugin.getParameter(1, false), 0.8f);  // and taken again afterwards
}

// The Control's own parameter handling must honour the lock its base sets around a program.
class CControlInProgramChange : public CPlugin {
 public:
  CControlInProgramChange() : CPlugin(2, 2) {}
  // Lets a test hold the lock for as long as it likes, without having to interrupt a real program
  // change.
  void setLock(bool on) { mParameterLock = on; }
};

TEST(ProgramChange, ControlIgnoresSwitchesAndSlotsChangedDuringAProgramChange) {
  CControlInProgramChange control;
  control.setLock(true);
  // Parameter 3 is one of the eight switches and 20 is a slot, so both kinds are tried under the
  // lock.
  control.setParameter(3, 1.0f, 0, true);
  control.setParameter(20, 0.5f, 0, true);
  control.setLock(false);
  EXPECT_EQ(control.getParameter(3, false), 0.0f);
  EXPECT_EQ(control.getParameter(20, false), 0.0f);
  // The same change works once the lock is off, which shows that the lock was what stopped it.
  control.setParameter(3, 1.0f, 0, true);
  EXPECT_EQ(control.getParameter(3, false), 1.0f);
}

TEST(Programs, BankAnswersItsOneProgramAndAppliesIt) {
  fwtest::CTestPlugin plugin;
  // The starting text shows that a failed lookup leaves the caller's buffer untouched.
  char text[64] = "unchanged";
  EXPECT_FALSE(plugin.getProgramNameIndexed(0, 1, text));
  EXPECT_STREQ(text, "unchanged");
  EXPECT_FALSE(plugin.getProgramNameIndexed(0, -1, text));
  EXPECT_TRUE(plugin.getProgramNameIndexed(7, 0, text));  // the category is ignored
  EXPECT_STREQ(text, "default");
  // Gives parameter 2 a value that the program does not hold, so that applying the program visibly
  // resets it.
  plugin.setParameter(2, 0.5f, 0, false);
  plugin.setProgram(0);
  EXPECT_EQ(plugin.getParameter(0, false), 1.0f);
  EXPECT_EQ(plugin.getParameter(2, false), 0.0f);  // beyond the program's values: 0
  plugin.setProgram(3);                            // no such program: nothing changes
  EXPECT_EQ(plugin.bank()->getCurrent(), 0);
  plugin.setProgramName("Live");
  plugin.getProgramName(text);
  EXPECT_STREQ(text, "Live");
  // A null name is ignored and the earlier one stays.
  plugin.setProgramName(nullptr);
  plugin.getProgramName(text);
  EXPECT_STREQ(text, "Live");
}

// ---- all values at once, data blocks

TEST(AllParameterValues, FillsTheBufferOnlyWhenTheCountMatchesItsKind) {
  fwtest::CTestPlugin plugin;  // 4 parameters, 6 identifiers
  plugin.setParameter(0, 0.1f, 0, false);
  plugin.setParameter(3, 0.4f, 0, false);
  std::int32_t buffer[16];
  // Values are stored as float bits in integer words; memcpy reads them without breaking the
  // aliasing rules.
  auto value = [&](int word) {
    float v;
    std::memcpy(&v, &buffer[word], 4);
    return v;
  };
  // Word 0 is the count and word 1 the kind. The count is one more than the number of values: 4
  // parameters need 5 for kind 2, and 6 identifiers need 7 for kind 3. Values start at word 1 and
  // overwrite the kind, so it must be set again before each call.
  buffer[0] = 5;
  buffer[1] = 2;
  EXPECT_TRUE(plugin.getAllParameterValues(buffer));
  EXPECT_EQ(value(1), 0.1f);  // value 0 over the kind word
  EXPECT_EQ(value(4), 0.4f);
  buffer[0] = 7;
  buffer[1] = 3;
  // A value other than zero here proves that the entry for identifier 5 is really written as 0 and
  // not skipped.
  buffer[6] = 123;
  EXPECT_TRUE(plugin.getAllParameterValues(buffer));
  EXPECT_EQ(value(6), 0.0f);  // identifier 5: no parameter
  struct Refused {
    std::int32_t count, kind;
  } refused[] = {{6, 2}, {4, 2}, {5, 3}, {5, 4}, {7, 0}};
  for (auto r : refused) {
    buffer[0] = r.count;
    buffer[1] = r.kind;
    buffer[2] = 77;
    EXPECT_FALSE(plugin.getAllParameterValues(buffer)) << r.count << "/" << r.kind;
    EXPECT_EQ(buffer[2], 77);
  }
  // A count of 1 leaves no room for values, so the call succeeds without writing, even though 99
  // is not a known kind.
  buffer[0] = 1;
  buffer[1] = 99;
  EXPECT_TRUE(plugin.getAllParameterValues(buffer));
  EXPECT_EQ(buffer[1], 99);
  EXPECT_TRUE(plugin.getAllParameterValues(nullptr));
}

}  // namespace
