// Programs: the host sees a bank of named programs; both plug-ins keep one, "default", and carry
// their real state in chunks (framework/chunk.h).
#pragma once

#include "platform/realtime.h"

#include <memory>

class CParamContainerBase;

class CProgramBase {
 public:
  // Copies count values and the name. No values (count 0 or a null array) reports error 2 and
  // throws it as enumErrorType; a failed allocation reports error 0 and throws.
  CProgramBase(const float* values, int count, const char* name);
  virtual ~CProgramBase() = default;
  CProgramBase(const CProgramBase&) = delete;
  CProgramBase& operator=(const CProgramBase&) = delete;

  int getNumValues() const { return mNumValues; }
  float getValue(int i) const { return i >= 0 && i < mNumValues ? mValues[i] : 0.0f; }
  void setValue(int i, float value) {
    if (i >= 0 && i < mNumValues) mValues[i] = value;
  }
  const char* getName() const { return mName ? mName.get() : ""; }
  // Stores the whole name (read up to kMaxNameRead characters); false when it cannot be stored.
  bool setName(const char* name);

  // Longest name read from outside; longer ones are cut.
  static constexpr int kMaxNameRead = 255;

 private:
  std::unique_ptr<float[]> mValues;
  int mNumValues = 0;
  std::unique_ptr<char[]> mName;
};

class CProgramBank {
 public:
  // The bank both plug-ins use: one program "default" holding the single value 1.0. The
  // container (not owned) receives the values of an applied program.
  explicit CProgramBank(CParamContainerBase* container);
  virtual ~CProgramBank();
  CProgramBank(const CProgramBank&) = delete;
  CProgramBank& operator=(const CProgramBank&) = delete;

  int getNumPrograms() const { return mNumPrograms; }
  int getCurrent() const { return mCurrent; }
  CProgramBase* getProgram(int index) {
    return index >= 0 && index < mNumPrograms ? mPrograms[index].get() : nullptr;
  }
  CProgramBase* currentProgram() { return getProgram(mCurrent); }

  // Names. Names given to the host are cut to fit its 24-byte buffer.
  void setProgramName(const char* name);
  void getProgramName(char* text);
  bool getProgramNameIndexed(int category, int index, char* text);

  // Gives every parameter of the container the program's value as its host value (0 beyond the
  // program's values) and makes the program current; an index outside the bank does nothing.
  virtual void apply(int index);

  // Stores value at index in the current program when the program has that many values.
  void storeValue(int index, float value) LUMO_REALTIME;

 protected:
  CParamContainerBase* mContainer;
  int mCurrent = 0;
  int mNumPrograms = 0;
  std::unique_ptr<std::unique_ptr<CProgramBase>[]> mPrograms;
};
