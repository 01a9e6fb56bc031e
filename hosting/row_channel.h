// The shared segment between a Control row and its row host process, and the two ways through
// it: the block exchange (audio, MIDI and the few per-block values, woken per block) and the
// message channel (two byte rings, one each way, for everything else). Both sides use this
// class; the Control creates the segment, the row host attaches to it by name.
//
// The layout holds only 32-bit fields, so that a 64-bit Control and a 32-bit row host see the
// same offsets. Whatever one side reads from the segment it checks first (sizes, counts,
// sequence numbers): the other process may be dead, of another version, or hostile.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/midi_event.h"
#include "platform/realtime.h"
#include "platform/shared_memory.h"
#include "platform/wake_word.h"

namespace rowchannel {

constexpr std::uint32_t kMagic = 0x4C6D5268u;  // 'LmRh'
constexpr std::uint32_t kVersion = 2;
constexpr std::int32_t kMaxFrames = 4096;        // frames per exchange; longer blocks go in pieces
constexpr std::int32_t kMaxChannels = 32;        // channels each way
constexpr std::uint32_t kMaxEvents = 8192;       // MIDI records with one block
constexpr std::uint32_t kMaxAutomation = 1024;   // automation the plug-in sends while processing
constexpr std::uint32_t kParamQueueSize = 4096;  // parameter changes waiting for the row host
constexpr std::uint32_t kRingSize = 1u << 20;    // bytes in each message ring
// The largest message (a chunk): beyond this the plug-in's state is not carried.
constexpr std::uint32_t kMaxMessage = 64u << 20;

// The segment's identity, written by the Control before the row host starts.
struct Header {
  std::uint32_t magic;
  std::uint32_t version;
  std::uint32_t segmentSize;
  std::uint32_t controlProcess;
  std::atomic<std::uint32_t> rowHostProcess;  // the row host writes it once attached
  std::atomic<std::uint32_t> rowHostVersion;  // and its own version
  std::atomic<std::uint32_t> attached;        // futex word: 0 until the row host attached
  std::uint32_t reserved[9];
};

// Block status written by the row host with its answer.
enum BlockStatus : std::uint32_t {
  kBlockProcessed = 1,  // outputs hold the plug-in's result
  kBlockRefused = 2,    // the request made no sense (the outputs are not to be used)
  kBlockSkipped = 3,    // the plug-in was being loaded or changed: the block passes through
};

struct ParamChange {
  std::uint32_t index;
  float value;
};

// What the host of the block answers about it, asked by the Control just before it wakes the row
// host: the row host answers the plug-in's questions during that block from here, never from an
// older block. The time record is asked with every field; the host's own flags say which hold.
struct BlockHost {
  std::uint32_t timeGiven;  // 1 when the host gave a time record
  std::int32_t processLevel;
  std::int32_t automationState;
  std::uint32_t reserved;
  std::uint32_t time[22];  // the host's VstTimeInfo, as the interface lays it out (88 bytes)
};
static_assert(sizeof(BlockHost) == 16 + 88,
              "the block's host answers are the same on every target");

// One block's exchange. The Control writes the request fields and the inputs, then advances
// `request`; the row host processes and writes the answer fields and the outputs, then sets
// `answer` to the request it answered.
struct Block {
  std::atomic<std::uint32_t> request;  // futex word the row host waits on
  std::atomic<std::uint32_t> answer;   // futex word the Control waits on
  std::int32_t frames;
  std::int32_t inputCount;
  std::int32_t outputCount;
  std::uint32_t inputPresent;   // bit c: input channel c is a buffer (not null)
  std::uint32_t outputPresent;  // bit c: output channel c is a buffer
  std::uint32_t eventCount;     // MIDI records with this block (0 when none were given)
  std::uint32_t eventsGiven;    // 1 when ProcessEvents came before this block
  // Where output channel c is the caller's buffer of another channel (processing in place):
  // -1 its own, k < kMaxChannels input k, kMaxChannels + k an earlier output k.
  std::int32_t outputAlias[kMaxChannels];
  BlockHost host;
  // Answer.
  std::uint32_t status;
  std::int32_t initialDelay;
  std::uint32_t automationCount;
  std::uint32_t reserved[4];
  MidiEventRecord events[kMaxEvents];
  ParamChange automation[kMaxAutomation];
  float input[kMaxChannels][kMaxFrames];
  float output[kMaxChannels][kMaxFrames];
};

// Parameter changes from any thread of the Control (the MIDI map moves them on the audio
// thread), taken by the row host before each block and each message.
struct ParamQueue {
  std::atomic<std::uint32_t> written;
  std::atomic<std::uint32_t> taken;
  ParamChange change[kParamQueueSize];
};

// A byte ring written by one side and read by the other; the counters only grow (mod 2^32).
struct Ring {
  std::atomic<std::uint32_t> written;  // futex word the reader waits on
  std::atomic<std::uint32_t> read;     // futex word the writer waits on when the ring is full
  std::uint32_t reserved[2];
  std::uint8_t data[kRingSize];
};

struct Segment {
  Header header;
  Block block;
  ParamQueue params;
  Ring toRow;
  Ring toControl;
};
static_assert(sizeof(Header) == 64, "the header is the same on every target");
static_assert(sizeof(Block) == 64 + 4 * kMaxChannels + sizeof(BlockHost) + 8 * kMaxEvents +
                                   8 * kMaxAutomation + 2 * 4 * kMaxChannels * kMaxFrames,
              "the block is the same on every target");
static_assert(sizeof(Segment) ==
                  sizeof(Header) + sizeof(Block) + sizeof(ParamQueue) + 2 * sizeof(Ring),
              "no padding between the parts");

// A message: type, the id that pairs a reply with its request (0 for events), payload size,
// then the payload.
struct MessageHead {
  std::uint32_t type;
  std::uint32_t id;
  std::uint32_t size;
};

struct Message {
  std::uint32_t type = 0;
  std::uint32_t id = 0;
  std::vector<std::uint8_t> payload;
};

enum class Side { kControl, kRowHost };

class CRowChannel {
 public:
  CRowChannel() = default;
  ~CRowChannel();
  CRowChannel(const CRowChannel&) = delete;
  CRowChannel& operator=(const CRowChannel&) = delete;

  // The Control: makes a new segment with its header filled.
  bool Create();
  // The row host: opens the segment by name, checks its header, and says it is attached.
  bool Attach(const char* name);
  void Close();
  bool IsOpen() const { return mSegment != nullptr; }
  const std::string& Name() const { return mMemory.Name(); }
  Segment* Shared() const { return mSegment; }

  // The Control: waits up to timeoutMs for the row host to attach; checks its version.
  bool WaitAttachedWithDeadline(unsigned timeoutMs);
  // The Control, once attached: the segment's name is no longer needed.
  void Unlink() { mMemory.Unlink(); }

  // ---- the message channel (any thread but the audio thread; one writer and one reader per
  // side at a time)
  // Writes one message, waiting for room in the ring up to timeoutMs in all. False when the
  // payload is too large or the other side did not make room in time (the ring then holds a
  // partial message and the channel is unusable).
  bool Send(std::uint32_t type, std::uint32_t id, const void* payload, std::uint32_t size,
            unsigned timeoutMs);
  // Reads one message; waits up to timeoutMs for its start. False on timeout; sets *broken
  // when what arrived makes no sense (too large, or cut off for longer than the deadline).
  bool Receive(Message* message, unsigned timeoutMs, bool* broken);
  // ---- the block exchange
  // The Control, audio thread: signals the request written in the block.
  void SignalRequest() LUMO_REALTIME;
  // The Control, audio thread: waits for the answer to request, up to timeoutMicros.
  bool WaitAnswerWithDeadline(std::uint32_t request, std::uint32_t timeoutMicros) LUMO_REALTIME;
  // The row host: waits for a request other than seen, up to timeoutMicros.
  bool WaitRequestWithDeadline(std::uint32_t seen, std::uint32_t timeoutMicros);
  // The row host: publishes the answer to request.
  void SignalAnswer(std::uint32_t request);

  // ---- parameter changes (Control: any thread, serialised by the caller; row host: taker)
  // False when the queue is full (the change is dropped).
  bool PushParam(std::uint32_t index, float value) LUMO_REALTIME;
  // Takes up to max waiting changes into out; their number.
  std::uint32_t TakeParams(ParamChange* out, std::uint32_t max) LUMO_REALTIME;

 private:
  bool BindWords(bool create);
  Ring& Outgoing() const;
  Ring& Incoming() const;
  platform::CWakeWord& OutgoingData() {
    return mSide == Side::kControl ? mToRowData : mToControlData;
  }
  platform::CWakeWord& OutgoingRoom() {
    return mSide == Side::kControl ? mToRowRoom : mToControlRoom;
  }
  platform::CWakeWord& IncomingData() {
    return mSide == Side::kControl ? mToControlData : mToRowData;
  }
  platform::CWakeWord& IncomingRoom() {
    return mSide == Side::kControl ? mToControlRoom : mToRowRoom;
  }
  bool WriteBytes(const std::uint8_t* bytes, std::uint32_t size, std::uint32_t deadlineMs);
  bool ReadBytes(std::uint8_t* bytes, std::uint32_t size, std::uint32_t deadlineMs);

  platform::CSharedMemory mMemory;
  Segment* mSegment = nullptr;
  Side mSide = Side::kControl;
  platform::CWakeWord mAttached;
  platform::CWakeWord mRequest;
  platform::CWakeWord mAnswer;
  platform::CWakeWord mToRowData;
  platform::CWakeWord mToRowRoom;
  platform::CWakeWord mToControlData;
  platform::CWakeWord mToControlRoom;
};

}  // namespace rowchannel
