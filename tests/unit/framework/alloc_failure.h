// Allocation failure injection for the set-up error tests: this test program replaces the
// global operator new, and while armed it fails exactly one allocation, the one counted down
// to, with std::bad_alloc.
#pragma once

namespace allocfail {

// Fails the allocation after `skip` further ones (0: the very next one).
void armAfter(long skip);
void disarm();
// True when the armed failure happened since the last armAfter.
bool fired();

// Allocations made while a Pause lives are never failed (test bookkeeping).
class Pause {
 public:
  Pause();
  ~Pause();
  Pause(const Pause&) = delete;
  Pause& operator=(const Pause&) = delete;
};

}  // namespace allocfail
