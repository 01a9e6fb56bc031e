/*
 * Turns a list of parameter descriptions into the parameter array and gives every logical
 * identifier an index. The CParamContainer constructor makes one template per description, each
 * pointing at its entry in the index table, and ends the list with a default-constructed one.
 * AddParams counts up to that terminator, copies the templates into the array and writes each
 * array index through the template's pointer. The constructor then numbers the entries still
 * unassigned, so it has to run after AddParams.
 */
#include "framework/param.h"

#include <cstring>
#include <new>
#include <vector>

#include "framework/errors.h"

using framework::kCaptionFramework;
using framework::kErrorNotEnoughMemory;

namespace {

std::unique_ptr<char[]> copyText(const char* text) {
  if (!text) text = "";
  std::size_t n = std::strlen(text);
  std::unique_ptr<char[]> copy(new char[n + 1]);
  std::memcpy(copy.get(), text, n + 1);
  return copy;
}

}  // namespace

CParamBase::CParamBase(const char* name, float minimum, float maximum, float defaultValue,
                       int integerProperty, const char* label, std::uint32_t* indexPlace)
    : mMinimum(minimum),
      mMaximum(maximum),
      mDefault(defaultValue),
      mIntegerProperty(integerProperty),
      mHostValue(defaultValue),
      mIndexPlace(indexPlace),
      mTemplateCount(1) {
  StoreStrings(name, label);
}

void CParamBase::StoreStrings(const char* name, const char* label) {
  try {
    // Both copies are made before either member changes, so a failed allocation leaves the
    // previous strings in place.
    std::unique_ptr<char[]> n = copyText(name);
    std::unique_ptr<char[]> l = copyText(label);
    mName = std::move(n);
    mLabel = std::move(l);
  } catch (const std::bad_alloc&) {
    framework::reportAndThrow(kErrorNotEnoughMemory, kCaptionFramework,
                              "Unable to initialize Parameters - CParamBase::StoreStrings");
  }
}

void CParamBase::copyFromTemplate(const CParamBase& t) {
  StoreStrings(t.getName(), t.getLabel());
  mMinimum = t.mMinimum;
  mMaximum = t.mMaximum;
  mDefault = t.mDefault;
  mIntegerProperty = t.mIntegerProperty;
  mPlainValue = 0.0f;
  mHostValue = t.mDefault;
  // The place belongs to the template alone; a finished parameter keeps no pointer into the index
  // table.
  mIndexPlace = nullptr;
  mTemplateCount = 0;
}

void CParamBase::setValue(float value, int mode) LUMO_REALTIME {
  if (mode == kHostValue)
    mHostValue = value;
  else if (mode == kPlainValue)
    mPlainValue = value;
}

int CParamContainerBase::AddParams(const CParamBase* templates) {
  if (mBuilt || !templates) return 0;
  mBuilt = true;
  // Only a template with count 0 stops the search, so a list without one would be read past its
  // end.
  int count = 0;
  while (templates[count].getTemplateCount() != 0) ++count;
  try {
    std::unique_ptr<CParamBase[]> params(new CParamBase[static_cast<std::size_t>(count)]);
    for (int i = 0; i < count; ++i) {
      if (std::uint32_t* place = templates[i].getIndexPlace())
        *place = static_cast<std::uint32_t>(i);
      params[i].copyFromTemplate(templates[i]);
    }
    // The array is published only when complete; a failure above leaves mParams and mNumParams as
    // they were.
    mParams = std::move(params);
    mNumParams = count;
  } catch (...) {
    mBuilt = false;
    framework::reportAndThrow(
        kErrorNotEnoughMemory, kCaptionFramework,
        "Unable to initialize Parameter Set - CParamContainerBase::AddParams");
  }
  return count;
}

CParamContainer::CParamContainer(int tableSize, const ParamDescription* descriptions, int count,
                                 const char* caption) {
  if (tableSize < 0) tableSize = 0;
  if (count < 0 || !descriptions) count = 0;
  try {
    mIndexTable.reset(new std::uint32_t[static_cast<std::size_t>(tableSize)]);
    for (int i = 0; i < tableSize; ++i) mIndexTable[i] = framework::kUnassignedIndex;

    std::vector<CParamBase> templates;
    // Room for the terminator too, so adding templates never reallocates the list.
    templates.reserve(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i < count; ++i) {
      const ParamDescription& s = descriptions[i];
      // A description with a tablePlace outside the table still becomes a parameter, but no
      // identifier leads to it.
      std::uint32_t* place =
          s.tablePlace >= 0 && s.tablePlace < tableSize ? &mIndexTable[s.tablePlace] : nullptr;
      templates.emplace_back(s.name, s.minimum, s.maximum, s.defaultValue, s.integerProperty,
                             s.label, place);
    }
    templates.emplace_back();  // terminator
    AddParams(templates.data());
  } catch (...) {
    framework::reportAndThrow(kErrorNotEnoughMemory, caption, "CParamContainer::CParamContainer");
  }
  mNumIds = tableSize;
  // Every identifier that no parameter claimed gets the next index above the array.
  std::uint32_t next = static_cast<std::uint32_t>(mNumParams);
  // Claimed entries are below the parameter count and so never exceed next. With 3 parameters
  // claiming identifiers 0, 2 and 4 of 6, the table goes from 0, -, 1, -, 2, - to 0, 3, 1, 4, 2,
  // 5.
  for (int i = 0; i < tableSize; ++i) {
    if (mIndexTable[i] > next) mIndexTable[i] = next++;
  }
}
