// A page-file backed mapping under a session-local name; it lives as long as a handle or view.
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "platform/shared_memory.h"

namespace platform {

namespace {
// Goes up with each name tried, so two segments with one prefix get different names even within
// the same tick.
std::atomic<unsigned> sSegmentCount{0};
}

CSharedMemory::~CSharedMemory() {
  Close();
}

bool CSharedMemory::Create(const char* prefix, std::size_t size) {
  Close();
  if (size == 0) return false;
  // Widened so that the shift by 32 is defined where size_t has 32 bits; 0x180000000 bytes go out
  // as high 1, low 0x80000000.
  const unsigned long long bytes = size;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char name[128];
    std::snprintf(name, sizeof(name), "Local\\%s-%lu-%u-%lx", prefix, GetCurrentProcessId(),
                  sSegmentCount.fetch_add(1), GetTickCount() + static_cast<DWORD>(attempt));
    HANDLE mapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                           static_cast<DWORD>(bytes >> 32), static_cast<DWORD>(bytes), name);
    if (!mapping) return false;
    // A name already in use still yields a handle, to the existing mapping. That one is dropped,
    // and the next attempt has a new count in its name.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(mapping);
      continue;
    }
    void* data = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, size);
    if (!data) {
      CloseHandle(mapping);
      return false;
    }
    mData = data;
    mSize = size;
    mName = name;
    mHandle = mapping;
    mOwner = true;
    return true;
  }
  return false;
}

bool CSharedMemory::Open(const char* name, std::size_t size) {
  Close();
  if (!name || size == 0) return false;
  HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
  if (!mapping) return false;
  // Length 0 maps the whole segment, so RegionSize below shows how much there is. It counts whole
  // pages: with 4096-byte pages, a segment created with 100 bytes can be opened with any size up
  // to 4096.
  void* data = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  MEMORY_BASIC_INFORMATION info{};
  if (!data || VirtualQuery(data, &info, sizeof(info)) == 0 || info.RegionSize < size) {
    if (data) UnmapViewOfFile(data);
    CloseHandle(mapping);
    return false;
  }
  mData = data;
  mSize = size;
  mName = name;
  mHandle = mapping;
  return true;
}

// The system drops the name together with the mapping, which leaves nothing to remove here.
void CSharedMemory::Unlink() {}

void CSharedMemory::Close() {
  if (mData) UnmapViewOfFile(mData);
  if (mHandle) CloseHandle(static_cast<HANDLE>(mHandle));
  mData = nullptr;
  mHandle = nullptr;
  mSize = 0;
  mName.clear();
  mOwner = false;
  mLinked = false;
}

}  // namespace platform
