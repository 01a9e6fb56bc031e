// A block of memory shared with another process of ours, found by name. The creator makes it
// (zeroed) under a name no other segment has and hands the name to the other process, which
// opens it. Never on the audio path.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

class CSharedMemory {
 public:
  CSharedMemory() = default;
  ~CSharedMemory();
  CSharedMemory(const CSharedMemory&) = delete;
  CSharedMemory& operator=(const CSharedMemory&) = delete;

  // Makes a new zeroed segment of size bytes; its name starts with prefix. False on failure.
  bool Create(const char* prefix, std::size_t size);
  // Maps the segment called name, which must hold at least size bytes.
  bool Open(const char* name, std::size_t size);
  // Removes the name, so that no further process can open the segment; the mappings stay.
  // Natively the name would otherwise outlive both processes; elsewhere this does nothing.
  void Unlink();
  // Unmaps (and, for the creator, unlinks).
  void Close();

  void* Data() const { return mData; }
  std::size_t Size() const { return mSize; }
  const std::string& Name() const { return mName; }

 private:
  void* mData = nullptr;
  std::size_t mSize = 0;
  std::string mName;
  [[maybe_unused]] void* mHandle = nullptr;  // the mapping object where the system has one
  bool mOwner = false;
  bool mLinked = false;
};

}  // namespace platform
