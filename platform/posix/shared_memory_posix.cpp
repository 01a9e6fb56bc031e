/*
 * Creates or opens a named POSIX segment and maps it shared. Both ways close an earlier mapping
 * first and fill the fields only after mapping succeeded, so a failure leaves the object empty.
 * Only Create sets mOwner, which Unlink requires before it removes a name.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>

#include "platform/shared_memory.h"

namespace platform {

namespace {
std::atomic<unsigned> sSegmentCount{0};
}

CSharedMemory::~CSharedMemory() {
  Close();
}

bool CSharedMemory::Create(const char* prefix, std::size_t size) {
  Close();
  if (size == 0) return false;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  for (int attempt = 0; attempt < 16; ++attempt) {
    char name[128];
    // The counter advances on each attempt, so a retry after a name clash tries a different name.
    std::snprintf(name, sizeof(name), "/%s-%ld-%u-%lx", prefix, static_cast<long>(getpid()),
                  sSegmentCount.fetch_add(1), static_cast<unsigned long>(now.tv_nsec) + attempt);
    const int fd = shm_open(name, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) continue;
    // A new segment has length 0; growing it fills it with zero bytes.
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
      close(fd);
      shm_unlink(name);
      return false;
    }
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping stays valid without the descriptor.
    close(fd);
    if (data == MAP_FAILED) {
      shm_unlink(name);
      return false;
    }
    mData = data;
    mSize = size;
    mName = name;
    mOwner = true;
    mLinked = true;
    return true;
  }
  return false;
}

bool CSharedMemory::Open(const char* name, std::size_t size) {
  Close();
  if (!name || name[0] != '/' || size == 0) return false;
  const int fd = shm_open(name, O_RDWR, 0);
  if (fd < 0) return false;
  struct stat info {};
  // Touching pages past the segment's end would raise SIGBUS, so a smaller one is refused.
  if (fstat(fd, &info) != 0 || info.st_size < 0 || static_cast<std::size_t>(info.st_size) < size) {
    close(fd);
    return false;
  }
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (data == MAP_FAILED) return false;
  mData = data;
  mSize = size;
  mName = name;
  return true;
}

void CSharedMemory::Unlink() {
  if (mOwner && mLinked) shm_unlink(mName.c_str());
  mLinked = false;
}

void CSharedMemory::Close() {
  // Must come before the name and mOwner are cleared.
  Unlink();
  if (mData) munmap(mData, mSize);
  mData = nullptr;
  mSize = 0;
  mName.clear();
  mOwner = false;
}

}  // namespace platform
