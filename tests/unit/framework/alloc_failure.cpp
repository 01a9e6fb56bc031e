/*
 * Replaces the program's global allocation operators so that one chosen allocation can fail. The
 * array and nothrow forms go through the plain operator new, so each request is counted once. The
 * state is shared by all threads, and a Pause anywhere holds back the counting.
 */
#include "alloc_failure.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace allocfail {
namespace {
// Negative means disarmed.
std::atomic<long> gCountdown{-1};
std::atomic<bool> gFired{false};
std::atomic<int> gPaused{0};
}  // namespace

void armAfter(long skip) {
  gFired = false;
  gCountdown = skip;
}
void disarm() {
  gCountdown = -1;
}
bool fired() {
  return gFired;
}
Pause::Pause() {
  ++gPaused;
}
Pause::~Pause() {
  --gPaused;
}

// With a skip of 2, two allocations pass and the third fails. The count is then -1, so later ones
// succeed without a call to disarm.
static bool shouldFail() {
  if (gPaused.load() > 0 || gCountdown.load() < 0) return false;
  if (gCountdown.fetch_sub(1) == 0) {
    gFired = true;
    return true;
  }
  return false;
}

}  // namespace allocfail

void* operator new(std::size_t size) {
  if (allocfail::shouldFail()) throw std::bad_alloc();
  // malloc(0) may return null, which would look like a failure.
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size) {
  return ::operator new(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
