// A recursive lock with the semantics of a Windows critical section: the owning thread may
// enter again, and must leave as often as it entered. Never used on the audio path.
#pragma once

#include <mutex>

namespace platform {

class CRecursiveLock {
 public:
  void enter() { mMutex.lock(); }
  void leave() { mMutex.unlock(); }
  bool tryEnter() { return mMutex.try_lock(); }

 private:
  std::recursive_mutex mMutex;
};

class CLockScope {
 public:
  explicit CLockScope(CRecursiveLock& lock) : mLock(lock) { mLock.enter(); }
  ~CLockScope() { mLock.leave(); }
  CLockScope(const CLockScope&) = delete;
  CLockScope& operator=(const CLockScope&) = delete;

 private:
  CRecursiveLock& mLock;
};

}  // namespace platform
