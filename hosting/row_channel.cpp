/*
 * Carries messages, audio block requests and parameter changes between the Control and a row host
 * through one shared memory segment. The Control calls Create and the row host calls Attach with
 * the segment's name; both bind the same wake words, and the side chosen there decides which of
 * the two message rings is outgoing. In the rings and the parameter queue the writer advances one
 * counter and the reader the other, each with a release store after its copy, which the opposite
 * side loads with acquire. Nothing here locks, so each ring and the queue need one writer and one
 * reader at a time.
 */
#include "hosting/row_channel.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/child_process.h"
#include "platform/ticks.h"

namespace rowchannel {

namespace {

constexpr const char* kSegmentPrefix = "lumo-row";

// Unsigned subtraction keeps this right when the tick count wraps: a start of 4294967290 and a
// tick of 4 give 10.
std::uint32_t elapsedSince(std::uint32_t start) {
  return platform::tickMs() - start;
}

// What is left of a deadline in microseconds, for one wait.
std::uint32_t leftMicros(std::uint32_t start, std::uint32_t deadlineMs) {
  // Read once, so the test and the subtraction use the same value and the result cannot go below
  // zero. With a deadline of 50 ms and 30 elapsed, 20000 is left; 0 means the time is used up.
  // Deadlines above 4294967 ms could overflow the multiplication.
  const std::uint32_t elapsed = elapsedSince(start);
  return elapsed >= deadlineMs ? 0 : (deadlineMs - elapsed) * 1000u;
}

}  // namespace

CRowChannel::~CRowChannel() {
  Close();
}

bool CRowChannel::Create() {
  Close();
  mSide = Side::kControl;
  if (!mMemory.Create(kSegmentPrefix, sizeof(Segment))) return false;
  // Constructs the atomics in place, so it belongs to the creating side alone; Attach only casts,
  // since constructing again would reset what the Control wrote.
  mSegment = new (mMemory.Data()) Segment;
  Header& header = mSegment->header;
  header.magic = kMagic;
  header.version = kVersion;
  header.segmentSize = static_cast<std::uint32_t>(sizeof(Segment));
  header.controlProcess = static_cast<std::uint32_t>(platform::currentProcessId());
  if (!BindWords(true)) {
    Close();
    return false;
  }
  return true;
}

bool CRowChannel::Attach(const char* name) {
  Close();
  mSide = Side::kRowHost;
  if (!mMemory.Open(name, sizeof(Header))) return false;
  // The header first: only a segment of our layout and version is mapped in full.
  const Header* header = static_cast<const Header*>(mMemory.Data());
  // The size is compared as well as the version, so a build that lays the segment out at another
  // size is refused.
  const bool ours = header->magic == kMagic && header->version == kVersion &&
                    header->segmentSize == sizeof(Segment);
  // This ends the small mapping and with it the header pointer, which is why the verdict was
  // stored first.
  mMemory.Close();
  if (!ours || !mMemory.Open(name, sizeof(Segment))) return false;
  mSegment = static_cast<Segment*>(mMemory.Data());
  if (!BindWords(false)) {
    Close();
    return false;
  }
  // Process id and version go in before the release store of attached, so a Control that sees
  // attached as 1 can read both.
  mSegment->header.rowHostProcess.store(static_cast<std::uint32_t>(platform::currentProcessId()),
                                        std::memory_order_relaxed);
  mSegment->header.rowHostVersion.store(kVersion, std::memory_order_relaxed);
  mSegment->header.attached.store(1, std::memory_order_release);
  mAttached.Signal();
  return true;
}

// Stops at the first word that fails and leaves the earlier ones bound; both callers then call
// Close. The suffixes must be the same on both sides, as they form the names by which the words
// are opened.
bool CRowChannel::BindWords(bool create) {
  // The names matter only where the system needs an object per word (Windows events).
  struct Word {
    platform::CWakeWord* wake;
    std::atomic<std::uint32_t>* word;
    const char* suffix;
  };
  Segment& s = *mSegment;
  const Word words[] = {
      {&mAttached, &s.header.attached, "attached"},
      {&mRequest, &s.block.request, "request"},
      {&mAnswer, &s.block.answer, "answer"},
      {&mToRowData, &s.toRow.written, "rowdata"},
      {&mToRowRoom, &s.toRow.read, "rowroom"},
      {&mToControlData, &s.toControl.written, "ctldata"},
      {&mToControlRoom, &s.toControl.read, "ctlroom"},
  };
  for (const Word& w : words) {
    const std::string name = mMemory.Name() + "-" + w.suffix;
    if (!(create ? w.wake->Create(w.word, name.c_str()) : w.wake->Open(w.word, name.c_str())))
      return false;
  }
  return true;
}

void CRowChannel::Close() {
  // The wake words refer to counters inside the segment, so they are closed before the memory
  // goes.
  for (platform::CWakeWord* w : {&mAttached, &mRequest, &mAnswer, &mToRowData, &mToRowRoom,
                                 &mToControlData, &mToControlRoom}) {
    w->Close();
  }
  mMemory.Close();
  mSegment = nullptr;
}

bool CRowChannel::WaitAttachedWithDeadline(unsigned timeoutMs) {
  if (!mSegment) return false;
  const std::uint32_t start = platform::tickMs();
  while (mSegment->header.attached.load(std::memory_order_acquire) == 0) {
    const std::uint32_t left = leftMicros(start, timeoutMs);
    if (left == 0) return false;
    // Sleeps at most 20 ms at a time and then looks at the word again, so a missed wake costs a
    // short delay rather than the whole deadline.
    mAttached.WaitChangeWithDeadline(0, std::min<std::uint32_t>(left, 20000u));
  }
  return mSegment->header.rowHostVersion.load(std::memory_order_relaxed) == kVersion;
}

// Lets both sides run the same message code: what is outgoing for one is incoming for the other.
// The channel must be open.
Ring& CRowChannel::Outgoing() const {
  return mSide == Side::kControl ? mSegment->toRow : mSegment->toControl;
}
Ring& CRowChannel::Incoming() const {
  return mSide == Side::kControl ? mSegment->toControl : mSegment->toRow;
}

// Copies in pieces as the reader makes room, so a message may be longer than the ring. On a
// timeout the bytes already written stay in the ring.
bool CRowChannel::WriteBytes(const std::uint8_t* bytes, std::uint32_t size,
                             std::uint32_t deadlineMs) {
  Ring& ring = Outgoing();
  const std::uint32_t start = platform::tickMs();
  std::uint32_t done = 0;
  while (done < size) {
    const std::uint32_t written = ring.written.load(std::memory_order_relaxed);
    const std::uint32_t read = ring.read.load(std::memory_order_acquire);
    // The counters run on freely and are never reduced to the ring size, so equal counters mean
    // empty and a difference of kRingSize means full.
    const std::uint32_t used = written - read;
    if (used > kRingSize) return false;  // the reader's counter makes no sense
    const std::uint32_t room = kRingSize - used;
    if (room == 0) {
      const std::uint32_t left = leftMicros(start, deadlineMs);
      if (left == 0) return false;
      // Waits for a change from the value loaded above, so room made in the meantime ends the wait
      // at once.
      OutgoingRoom().WaitChangeWithDeadline(read, std::min<std::uint32_t>(left, 20000u));
      continue;
    }
    // Positions stay continuous when the counter wraps only if kRingSize is a power of two.
    const std::uint32_t at = written % kRingSize;
    // The copy also stops at the ring's end. With 300 bytes to send, room for 500 and 100 left
    // before the end, the first pass copies 100 and the second 200 from the start.
    const std::uint32_t n = std::min({room, size - done, kRingSize - at});
    std::memcpy(ring.data + at, bytes + done, n);
    ring.written.store(written + n, std::memory_order_release);
    OutgoingData().Signal();
    done += n;
  }
  return true;
}

bool CRowChannel::ReadBytes(std::uint8_t* bytes, std::uint32_t size, std::uint32_t deadlineMs) {
  Ring& ring = Incoming();
  const std::uint32_t start = platform::tickMs();
  std::uint32_t done = 0;
  while (done < size) {
    const std::uint32_t read = ring.read.load(std::memory_order_relaxed);
    const std::uint32_t written = ring.written.load(std::memory_order_acquire);
    const std::uint32_t available = written - read;
    if (available > kRingSize) return false;  // the writer's counter makes no sense
    if (available == 0) {
      const std::uint32_t left = leftMicros(start, deadlineMs);
      if (left == 0) return false;
      IncomingData().WaitChangeWithDeadline(written, std::min<std::uint32_t>(left, 20000u));
      continue;
    }
    const std::uint32_t at = read % kRingSize;
    const std::uint32_t n = std::min({available, size - done, kRingSize - at});
    std::memcpy(bytes + done, ring.data + at, n);
    // Stored after the copy, because it hands the space back to the writer, which may overwrite it
    // at once.
    ring.read.store(read + n, std::memory_order_release);
    IncomingRoom().Signal();
    done += n;
  }
  return true;
}

bool CRowChannel::Send(std::uint32_t type, std::uint32_t id, const void* payload,
                       std::uint32_t size, unsigned timeoutMs) {
  if (!mSegment || size > kMaxMessage || (size && !payload)) return false;
  const MessageHead head{type, id, size};
  // Head and payload each get the full timeout, so a slow reader can hold this call for up to
  // twice timeoutMs. An empty payload writes nothing more and succeeds.
  return WriteBytes(reinterpret_cast<const std::uint8_t*>(&head), sizeof(head), timeoutMs) &&
         WriteBytes(static_cast<const std::uint8_t*>(payload), size, timeoutMs);
}

// Tells two failures apart: false with broken unset means no message began in time and the caller
// may try again, while broken means the stream lost its place between messages. A timeoutMs of 0
// looks once without waiting.
bool CRowChannel::Receive(Message* message, unsigned timeoutMs, bool* broken) {
  if (broken) *broken = false;
  if (!mSegment || !message) return false;
  Ring& ring = Incoming();
  // Wait for the start of a message within timeoutMs; once it started, the rest must follow
  // within a deadline of its own.
  const std::uint32_t start = platform::tickMs();
  for (;;) {
    const std::uint32_t written = ring.written.load(std::memory_order_acquire);
    if (written != ring.read.load(std::memory_order_relaxed)) break;
    const std::uint32_t left = leftMicros(start, timeoutMs);
    if (left == 0) return false;
    IncomingData().WaitChangeWithDeadline(written, std::min<std::uint32_t>(left, 20000u));
  }
  constexpr std::uint32_t kRestDeadlineMs = 10000;
  MessageHead head{};
  // The size is checked before the resize, so a damaged head cannot ask for a huge allocation.
  if (!ReadBytes(reinterpret_cast<std::uint8_t*>(&head), sizeof(head), kRestDeadlineMs) ||
      head.size > kMaxMessage) {
    if (broken) *broken = true;
    return false;
  }
  try {
    message->payload.resize(head.size);
  } catch (...) {
    // The payload is still in the ring and would be read as the next head, so the stream counts as
    // broken.
    if (broken) *broken = true;
    return false;
  }
  if (!ReadBytes(message->payload.data(), head.size, kRestDeadlineMs)) {
    if (broken) *broken = true;
    return false;
  }
  message->type = head.type;
  message->id = head.id;
  return true;
}

void CRowChannel::SignalRequest() LUMO_REALTIME {
  mRequest.Signal();
}

bool CRowChannel::WaitAnswerWithDeadline(std::uint32_t request,
                                         std::uint32_t timeoutMicros) LUMO_REALTIME {
  if (!mSegment) return false;
  std::atomic<std::uint32_t>& answer = mSegment->block.answer;
  std::uint32_t seen = answer.load(std::memory_order_acquire);
  // The answer may have come before this call; waiting for a further change would then miss it.
  if (seen == request) return true;
  // The answer word only ever moves to the request being answered: a change to anything else
  // is a row host out of step, and the wait ends there.
  if (!mAnswer.WaitChangeWithDeadline(seen, timeoutMicros)) return false;
  return answer.load(std::memory_order_acquire) == request;
}

bool CRowChannel::WaitRequestWithDeadline(std::uint32_t seen, std::uint32_t timeoutMicros) {
  return mRequest.WaitChangeWithDeadline(seen, timeoutMicros);
}

// Everything the row host writes into the block must be in place before this call: the release
// store publishes it to the waiting audio thread.
void CRowChannel::SignalAnswer(std::uint32_t request) {
  mSegment->block.answer.store(request, std::memory_order_release);
  mAnswer.Signal();
}

bool CRowChannel::PushParam(std::uint32_t index, float value) LUMO_REALTIME {
  if (!mSegment) return false;
  ParamQueue& q = mSegment->params;
  const std::uint32_t written = q.written.load(std::memory_order_relaxed);
  const std::uint32_t taken = q.taken.load(std::memory_order_acquire);
  // A full queue refuses the change instead of waiting, so the caller is never held up.
  if (written - taken >= kParamQueueSize) return false;
  q.change[written % kParamQueueSize] = ParamChange{index, value};
  q.written.store(written + 1, std::memory_order_release);
  return true;
}

std::uint32_t CRowChannel::TakeParams(ParamChange* out, std::uint32_t max) LUMO_REALTIME {
  if (!mSegment) return 0;
  ParamQueue& q = mSegment->params;
  const std::uint32_t taken = q.taken.load(std::memory_order_relaxed);
  const std::uint32_t written = q.written.load(std::memory_order_acquire);
  std::uint32_t waiting = written - taken;
  if (waiting > kParamQueueSize) {
    // A writer out of step: drop what cannot be trusted.
    q.taken.store(written, std::memory_order_release);
    return 0;
  }
  // What exceeds max stays queued: with 10 waiting and a max of 4, this call takes 4 and leaves 6
  // in order.
  waiting = std::min(waiting, max);
  for (std::uint32_t i = 0; i < waiting; ++i) out[i] = q.change[(taken + i) % kParamQueueSize];
  // Advanced only after the copy, since it frees those slots for PushParam to fill again.
  q.taken.store(taken + waiting, std::memory_order_release);
  return waiting;
}

}  // namespace rowchannel
