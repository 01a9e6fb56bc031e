/*
 * Holds the named value sets that the host sees as programs, and moves values and names between
 * them and their users. A bank starts with a single one-value program, and getProgram's range
 * check stands in front of name reads, applying and storing. Applying pushes a program's values
 * out to the parameter container, while storeValue writes single values back into the current
 * program. Names are copied on the way in and cut to the host's buffer only on the way out.
 */
#include "framework/program.h"

#include <cstring>
#include <new>

#include "framework/errors.h"
#include "framework/param.h"
#include "platform/bounded_text.h"
#include "vst/aeffect.h"

using framework::kCaptionFramework;

namespace {
constexpr const char* kPresetsText = "Unable to initialize Presets - CProgramBase::CProgramBase";

// Copies name into a new array, at most limit characters.
std::unique_ptr<char[]> copyName(const char* name, int limit) {
  std::size_t n = 0;
  while (name[n] != 0 && n < static_cast<std::size_t>(limit)) ++n;
  std::unique_ptr<char[]> copy(new char[n + 1]);
  std::memcpy(copy.get(), name, n);
  copy[n] = 0;
  return copy;
}

void copyOut(const char* name, char* text) {
  platform::copyBounded(text, vst::kMaxProgramName, name);
}
}  // namespace

CProgramBase::CProgramBase(const float* values, int count, const char* name) {
  // Rejecting a negative count here also keeps the casts to size_t below from turning it into a
  // huge size.
  if (!values || count <= 0) {
    framework::reportError(framework::kErrorNullPointer, kCaptionFramework, kPresetsText);
    throw framework::kErrorNullPointer;
  }
  try {
    mValues.reset(new float[static_cast<std::size_t>(count)]);
    std::memcpy(mValues.get(), values, sizeof(float) * static_cast<std::size_t>(count));
    mNumValues = count;
    mName = copyName(name ? name : "", kMaxNameRead);
  } catch (const std::bad_alloc&) {
    framework::reportAndThrow(framework::kErrorNotEnoughMemory, kCaptionFramework, kPresetsText);
  }
}

bool CProgramBase::setName(const char* name) {
  if (!name) return false;
  try {
    // The copy is complete before the old name is released, so a failed allocation keeps the old
    // name, and name may even point into it.
    mName = copyName(name, kMaxNameRead);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

CProgramBank::CProgramBank(CParamContainerBase* container) : mContainer(container) {
  const float values[1] = {1.0f};
  try {
    mPrograms.reset(new std::unique_ptr<CProgramBase>[1]);
  } catch (const std::bad_alloc&) {
    framework::reportAndThrow(framework::kErrorNotEnoughMemory, kCaptionFramework, kPresetsText);
  }
  try {
    mPrograms[0].reset(new CProgramBase(values, 1, "default"));
  } catch (const std::bad_alloc&) {
    // The program object itself could not be made; its constructor never ran to report.
    framework::reportAndThrow(framework::kErrorNotEnoughMemory, kCaptionFramework, kPresetsText);
  }
  mNumPrograms = 1;
}

CProgramBank::~CProgramBank() = default;

void CProgramBank::setProgramName(const char* name) {
  if (CProgramBase* p = currentProgram()) p->setName(name);
}

void CProgramBank::getProgramName(char* text) {
  if (!text) return;
  if (CProgramBase* p = currentProgram()) copyOut(p->getName(), text);
}

bool CProgramBank::getProgramNameIndexed(int, int index, char* text) {
  CProgramBase* p = getProgram(index);
  if (!p || !text) return false;
  copyOut(p->getName(), text);
  return true;
}

void CProgramBank::apply(int index) {
  CProgramBase* p = getProgram(index);
  if (!p) return;
  if (mContainer) {
    for (int i = 0; i < mContainer->getNumParams(); ++i)
      mContainer->getParam(i)->setValue(p->getValue(i), CParamBase::kHostValue);
  }
  mCurrent = index;
}

// Just range checks and one float write, with no allocation or lock; in the initial one-value
// program any index but 0 is dropped.
void CProgramBank::storeValue(int index, float value) LUMO_REALTIME {
  if (CProgramBase* p = currentProgram()) p->setValue(index, value);
}
