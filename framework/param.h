// The parameter model: CParamBase (one parameter, also the template it is copied from),
// CParamContainerBase (the parameter array, built once from a template list) and
// CParamContainer (the array plus the index table that gives every logical identifier of a
// plug-in object a fixed index). Identifiers that no parameter claims get the indices above
// the array in table order: those are the plug-in object's internal values, never seen by the
// host.
//
// Values: the host form (what the host reads and writes, 0..1) and the plain form (what the
// display shows). Set-up failures report and throw (framework/errors.h).
#pragma once

#include "platform/realtime.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace framework {
constexpr std::uint32_t kUnassignedIndex = 0xffffffffu;
}

class CParamBase {
 public:
  enum Mode : int { kHostValue = 0, kPlainValue = 1 };

  // A terminator template (count 0); also an empty parameter before it is filled in.
  CParamBase() = default;
  // A template. indexPlace, when given, receives the parameter's array index.
  CParamBase(const char* name, float minimum, float maximum, float defaultValue,
             int integerProperty, const char* label, std::uint32_t* indexPlace = nullptr);
  CParamBase(CParamBase&&) noexcept = default;
  CParamBase& operator=(CParamBase&&) noexcept = default;
  virtual ~CParamBase() = default;

  // Copies both strings (null stores an empty string). On failure reports and throws.
  void StoreStrings(const char* name, const char* label);
  // Becomes a parameter made from a template: strings, range, default, integer property; the
  // host value starts at the default, the plain value at 0.
  void copyFromTemplate(const CParamBase& t);

  // Mode 0 writes the host value, mode 1 the plain value; the other one is left as it is.
  void setValue(float value, int mode) LUMO_REALTIME;

  const char* getName() const { return mName ? mName.get() : ""; }
  const char* getLabel() const { return mLabel ? mLabel.get() : ""; }
  float getMinimum() const { return mMinimum; }
  float getMaximum() const { return mMaximum; }
  float getDefault() const { return mDefault; }
  int getIntegerProperty() const { return mIntegerProperty; }
  float getPlainValue() const { return mPlainValue; }
  float getHostValue() const { return mHostValue; }
  std::uint32_t* getIndexPlace() const { return mIndexPlace; }
  int getTemplateCount() const { return mTemplateCount; }

 private:
  std::unique_ptr<char[]> mName;
  std::unique_ptr<char[]> mLabel;
  float mMinimum = 0.0f;
  float mMaximum = 1.0f;
  float mDefault = 0.0f;
  int mIntegerProperty = 0;
  // Written by the UI thread and, for the Control's slots, by MIDI and hosted automation on
  // audio threads: each value is one relaxed atomic word.
  struct Value {
    std::atomic<float> v;
    Value(float x = 0.0f) : v(x) {}  // NOLINT: a float stands for its value
    Value(Value&& other) noexcept : v(other.v.load(std::memory_order_relaxed)) {}
    Value& operator=(Value&& other) noexcept {
      v.store(other.v.load(std::memory_order_relaxed), std::memory_order_relaxed);
      return *this;
    }
    Value& operator=(float x) {
      v.store(x, std::memory_order_relaxed);
      return *this;
    }
    operator float() const { return v.load(std::memory_order_relaxed); }
  };
  Value mPlainValue = 0.0f;
  Value mHostValue = 0.0f;
  std::uint32_t* mIndexPlace = nullptr;  // templates only
  int mTemplateCount = 0;                // templates only: 0 ends a list
};

class CParamContainerBase {
 public:
  CParamContainerBase() = default;
  virtual ~CParamContainerBase() = default;
  CParamContainerBase(const CParamContainerBase&) = delete;
  CParamContainerBase& operator=(const CParamContainerBase&) = delete;

  // Builds the array from the templates up to the terminator and returns the number of
  // parameters; each template's index place receives its array index. Built once: a second
  // call returns 0 and changes nothing. On failure reports and throws.
  int AddParams(const CParamBase* templates);

  int getNumParams() const { return mNumParams; }
  // Number of logical identifiers (the size of the index table).
  int getNumIds() const { return mNumIds; }
  CParamBase* getParam(int index) {
    return index >= 0 && index < mNumParams ? &mParams[index] : nullptr;
  }
  const CParamBase* getParam(int index) const {
    return index >= 0 && index < mNumParams ? &mParams[index] : nullptr;
  }
  const std::uint32_t* getIndexTable() const { return mIndexTable.get(); }
  // The index of a logical identifier; kUnassignedIndex outside the table.
  std::uint32_t indexOf(int id) const {
    return id >= 0 && id < mNumIds ? mIndexTable[id] : framework::kUnassignedIndex;
  }

 protected:
  int mNumIds = 0;
  int mNumParams = 0;
  bool mBuilt = false;
  std::unique_ptr<CParamBase[]> mParams;
  std::unique_ptr<std::uint32_t[]> mIndexTable;
};

// One row of a plug-in object's parameter list. tablePlace is the logical identifier whose
// table entry receives the parameter's index, or -1.
struct ParamDescription {
  const char* name;
  const char* label;
  float minimum;
  float maximum;
  float defaultValue;
  int integerProperty;
  int tablePlace;
};

class CParamContainer : public CParamContainerBase {
 public:
  // Allocates the index table (tableSize entries), builds the parameters of descriptions and
  // numbers every identifier that no parameter claimed, from the parameter count upwards.
  // Failures are reported under caption (the deliverable's) and thrown on.
  CParamContainer(int tableSize, const ParamDescription* descriptions, int count,
                  const char* caption);
};
