// Our own declaration of the VST 2.x binary interface: the effect record, the opcodes in both
// directions, events, pin properties and the editor rectangle. Layouts are checked against the
// published offsets for 32- and 64-bit targets at the end of this file.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// On 32-bit Windows the calling convention decides who clears the stack, so both sides must name
// the same one. Spelling it out in each function type keeps a compiler switch that changes the
// default from breaking the calls.
#define VST_CALL __cdecl
#else
#define VST_CALL
#endif

namespace vst {

using int32 = std::int32_t;
using int16 = std::int16_t;
using intptr = std::intptr_t;

// The first character lands in the highest byte: 'V', 's', 't', 'P' gives 0x56737450. Going
// through unsigned char stops a negative char from spreading its sign over the higher bytes.
constexpr int32 fourCC(char a, char b, char c, char d) {
  return static_cast<int32>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
                            (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
                            (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}

// CVstEffect's constructor puts this in the record's first field, where a host can check it before
// it uses the rest.
constexpr int32 kEffectMagic = fourCC('V', 's', 't', 'P');
// What CVstEffect's dispatcher returns for effIdentify.
constexpr int32 kIdentifyAnswer = fourCC('N', 'v', 'E', 'f');
constexpr int32 kHostVersion = 2400;

// Declared ahead because the function types below take the record, while the record itself holds
// pointers of those types.
struct AEffect;

using HostCallback = intptr(VST_CALL*)(AEffect* effect, int32 opcode, int32 index, intptr value,
                                       void* ptr, float opt);
using DispatcherProc = intptr(VST_CALL*)(AEffect* effect, int32 opcode, int32 index, intptr value,
                                         void* ptr, float opt);
using ProcessProc = void(VST_CALL*)(AEffect* effect, float** inputs, float** outputs, int32 frames);
using ProcessDoubleProc = void(VST_CALL*)(AEffect* effect, double** inputs, double** outputs,
                                          int32 frames);
using SetParameterProc = void(VST_CALL*)(AEffect* effect, int32 index, float value);
using GetParameterProc = float(VST_CALL*)(AEffect* effect, int32 index);
using EntryProc = AEffect*(VST_CALL*)(HostCallback host);

// Plug-in and host are built separately and share this memory, so no field may be moved, resized
// or inserted. The plug-in fills the record in and the host calls through its pointers. The
// compiler pads it to pointer alignment: on 64-bit targets 4 unused bytes follow magic and another
// 4 follow flags.
struct AEffect {
  int32 magic;
  DispatcherProc dispatcher;
  ProcessProc process;  // deprecated accumulating form
  SetParameterProc setParameter;
  GetParameterProc getParameter;
  int32 numPrograms;
  int32 numParams;
  int32 numInputs;
  int32 numOutputs;
  // A combination of EffectFlags bits.
  int32 flags;
  // Pointer-sized, so this and the next field account for part of the difference between the two
  // sets of offsets below.
  intptr hostReserved1;
  intptr hostReserved2;
  // The plug-in's latency in sample frames, which a host uses to line its output up with other
  // tracks.
  int32 initialDelay;
  int32 realQualities;  // deprecated
  int32 offQualities;   // deprecated
  float ioRatio;        // deprecated
  // Belongs to the plug-in. CVstEffect keeps its own address here and its trampolines get from the
  // record back to the object through it.
  void* object;
  void* user;
  int32 uniqueID;
  int32 version;
  // Overwrites the output buffers, where process adds to what they hold.
  ProcessProc processReplacing;
  // For hosts to call only where kFlagCanDoubleReplacing is set.
  ProcessDoubleProc processDoubleReplacing;
  // Some plug-ins allocate the record only up to here: a host never touches these bytes.
  char future[56];
};

// Single bits to be combined in AEffect::flags. The values are part of the binary interface, so a
// new name must take the interface's own bit and not the next free one.
enum EffectFlags : int32 {
  kFlagHasEditor = 1 << 0,
  kFlagCanReplacing = 1 << 4,
  kFlagProgramChunks = 1 << 5,
  kFlagIsSynth = 1 << 8,
  kFlagNoSoundInStop = 1 << 9,
  kFlagCanDoubleReplacing = 1 << 12,
};

// Host to plug-in.
enum EffectOpcode : int32 {
  // The opcode numbers are fixed by the interface and have gaps, so they are written out one by
  // one. Each opcode has its own use for index, value, ptr and opt; the notes here follow
  // CVstEffect::dispatcher.
  effOpen = 0,
  effClose = 1,
  // The program number travels in value, not in index.
  effSetProgram = 2,
  effGetProgram = 3,
  effSetProgramName = 4,
  effGetProgramName = 5,
  // For the three parameter texts, index is the parameter and ptr the buffer to write to.
  effGetParamLabel = 6,
  effGetParamDisplay = 7,
  effGetParamName = 8,
  // The rate travels in opt, as a float; the block size below travels in value.
  effSetSampleRate = 10,
  effSetBlockSize = 11,
  // A non-zero value resumes processing, zero suspends it.
  effMainsChanged = 12,
  // ptr is an ERect**: the plug-in hands back a pointer to a rectangle of its own and does not
  // fill one in.
  effEditGetRect = 13,
  effEditOpen = 14,
  effEditClose = 15,
  effEditIdle = 19,
  effIdentify = 22,
  // ptr is a void** that receives the address of the data, and the return value is its size in
  // bytes. A non-zero index asks for the current program alone, zero for the whole bank.
  effGetChunk = 23,
  // The data comes in ptr and its size in value; index has the same meaning as for effGetChunk.
  effSetChunk = 24,
  effProcessEvents = 25,
  effCanBeAutomated = 26,
  effString2Parameter = 27,
  // index is the program here and value the category.
  effGetProgramNameIndexed = 29,
  effGetInputProperties = 33,
  effGetOutputProperties = 34,
  effGetPlugCategory = 35,
  effProcessVarIo = 41,
  // Carries two pointers, the input arrangement in value and the output arrangement in ptr.
  effSetSpeakerArrangement = 42,
  effSetBypass = 44,
  effGetEffectName = 45,
  effGetVendorString = 47,
  effGetProductString = 48,
  effGetVendorVersion = 49,
  effVendorSpecific = 50,
  // ptr is the text of a capability. The answer has three states: 1 yes, -1 no, 0 not known.
  effCanDo = 51,
  effGetTailSize = 52,
  effGetParameterProperties = 56,
  effGetVstVersion = 58,
  effEditKeyDown = 59,
  effEditKeyUp = 60,
  effSetEditKnobMode = 61,
  effBeginSetProgram = 67,
  effEndSetProgram = 68,
  effGetSpeakerArrangement = 69,
  effShellGetNextPlugin = 70,
  effStartProcess = 71,
  effStopProcess = 72,
};

// Plug-in to host.
enum HostOpcode : int32 {
  // index is the parameter and opt its new value.
  audioMasterAutomate = 0,
  audioMasterVersion = 1,
  audioMasterCurrentId = 2,
  audioMasterIdle = 3,
  audioMasterWantMidi = 6,
  audioMasterGetTime = 7,
  audioMasterProcessEvents = 8,
  audioMasterIOChanged = 13,
  // The width travels in index and the height in value.
  audioMasterSizeWindow = 15,
  audioMasterGetSampleRate = 16,
  audioMasterGetBlockSize = 17,
  audioMasterGetInputLatency = 18,
  audioMasterGetOutputLatency = 19,
  audioMasterGetCurrentProcessLevel = 23,
  audioMasterGetAutomationState = 24,
  audioMasterGetVendorString = 32,
  audioMasterGetProductString = 33,
  audioMasterGetVendorVersion = 34,
  audioMasterCanDo = 37,
  audioMasterGetLanguage = 38,
  audioMasterGetDirectory = 41,
  audioMasterUpdateDisplay = 42,
  audioMasterBeginEdit = 43,
  audioMasterEndEdit = 44,
};

enum PlugCategory : int32 {
  kCategoryUnknown = 0,
  kCategoryEffect = 1,
  kCategorySynth = 2,
  kCategoryAnalysis = 3,
  kCategoryMastering = 4,
  kCategorySpacializer = 5,
  kCategoryRoomFx = 6,
  kCategorySurroundFx = 7,
  kCategoryRestoration = 8,
  kCategoryOfflineProcess = 9,
  kCategoryShell = 10,
  kCategoryGenerator = 11,
};

enum EventType : int32 { kVstMidiType = 1, kVstSysExType = 6 };

// The common shape of all events. A receiver looks at type first and then casts to the matching
// struct, which works because the leading fields are the same.
struct VstEvent {
  int32 type;
  int32 byteSize;
  // Position inside the block, in frames from its start.
  int32 deltaFrames;
  int32 flags;
  char data[16];
};

// Begins with the same four fields as VstEvent and has the same size, so it can be passed through
// a VstEvent pointer.
struct VstMidiEvent {
  int32 type;
  int32 byteSize;
  int32 deltaFrames;
  int32 flags;
  int32 noteLength;
  int32 noteOffset;
  // The raw MIDI message, status byte first; a short message takes up to three of the bytes.
  char midiData[4];
  char detune;
  char noteOffVelocity;
  char reserved1;
  char reserved2;
};

// Declared with two pointers; senders allocate it larger.
struct VstEvents {
  int32 numEvents;
  intptr reserved;
  // Holds numEvents pointers in practice, so sizeof(VstEvents) is no measure of the allocation:
  // five events on a 64-bit target take 16 + 5 * 8 = 56 bytes, not 32.
  VstEvent* events[2];
};

enum PinFlags : int32 { kPinIsActive = 1, kPinIsStereo = 2, kPinUseSpeaker = 4 };

enum SpeakerArrangement : int32 {
  kSpeakerArrUserDefined = -2,
  kSpeakerArrEmpty = -1,
  kSpeakerArrMono = 0,
  kSpeakerArrStereo = 1,
  kSpeakerArrStereoSurround = 2,
  kSpeakerArrStereoCenter = 3,
  kSpeakerArrStereoSide = 4,
  kSpeakerArrStereoCLfe = 5,
};

struct VstPinProperties {
  char label[64];
  int32 flags;
  int32 arrangementType;
  char shortLabel[8];
  char reserved[48];
};

// What a host asks of one parameter (effGetParameterProperties) to draw the right control.
enum ParameterFlags : int32 {
  // The Uses and Supports bits tell the host which fields of VstParameterProperties were filled
  // in; the others are to be ignored.
  kParameterIsSwitch = 1 << 0,
  kParameterUsesIntegerMinMax = 1 << 1,
  kParameterUsesFloatStep = 1 << 2,
  kParameterUsesIntStep = 1 << 3,
  kParameterSupportsDisplayIndex = 1 << 4,
  kParameterSupportsDisplayCategory = 1 << 5,
  kParameterCanRamp = 1 << 6,
};

struct VstParameterProperties {
  // The three float steps count only with kParameterUsesFloatStep.
  float stepFloat;
  float smallStepFloat;
  float largeStepFloat;
  char label[64];
  int32 flags;  // ParameterFlags
  // The limits count only with kParameterUsesIntegerMinMax; the integer steps have a flag of their
  // own.
  int32 minInteger;
  int32 maxInteger;
  int32 stepInteger;
  int32 largeStepInteger;
  char shortLabel[8];
  int16 displayIndex;
  int16 category;
  int16 numParametersInCategory;
  int16 reserved;
  char categoryLabel[24];
  char future[16];
};

// The host's transport for the block being processed (audioMasterGetTime; value = the flags of
// the fields the plug-in wants). Eight doubles, then six int32: 88 bytes on every target.
struct VstTimeInfo {
  double samplePos;  // frames since the song's start, at the block's first frame
  double sampleRate;
  double nanoSeconds;  // system time
  double ppqPos;       // position in quarter notes
  double tempo;        // beats per minute
  double barStartPos;  // quarter-note position of the bar's start
  double cycleStartPos;
  double cycleEndPos;
  int32 timeSigNumerator;
  int32 timeSigDenominator;
  int32 smpteOffset;
  int32 smpteFrameRate;
  int32 samplesToNextClock;
  int32 flags;  // TimeInfoFlags: the transport's state and which fields are valid
};

// Two kinds of bits share this word: those up to kVstAutomationReading describe the transport's
// state, those from kVstNanosValid on say which fields hold a value. A field whose bit is clear
// must not be read.
enum TimeInfoFlags : int32 {
  kVstTransportChanged = 1,
  kVstTransportPlaying = 1 << 1,
  kVstTransportCycleActive = 1 << 2,
  kVstTransportRecording = 1 << 3,
  kVstAutomationWriting = 1 << 6,
  kVstAutomationReading = 1 << 7,
  kVstNanosValid = 1 << 8,
  kVstPpqPosValid = 1 << 9,
  kVstTempoValid = 1 << 10,
  kVstBarsValid = 1 << 11,
  kVstCyclePosValid = 1 << 12,
  kVstTimeSigValid = 1 << 13,
  kVstSmpteValid = 1 << 14,
  kVstClockValid = 1 << 15,
};

// Answers to audioMasterGetCurrentProcessLevel and audioMasterGetAutomationState.
enum ProcessLevel : int32 {
  kVstProcessLevelUnknown = 0,
  kVstProcessLevelUser = 1,
  kVstProcessLevelRealtime = 2,
  kVstProcessLevelPrefetch = 3,
  kVstProcessLevelOffline = 4,
};
enum AutomationState : int32 {
  kVstAutomationUnsupported = 0,
  kVstAutomationOff = 1,
  kVstAutomationRead = 2,
  kVstAutomationWrite = 3,
  kVstAutomationReadWrite = 4,
};

// Four 16-bit edges with top before left. The editor's width is right - left and its height bottom
// - top.
struct ERect {
  int16 top;
  int16 left;
  int16 bottom;
  int16 right;
};

// Interface string lengths, terminator included. Real plug-ins write past them: a host reads
// every text into kTextScratch bytes of zeroes and forces the terminator itself.
constexpr int kMaxProgramName = 24;
// With the terminator inside the 8 bytes, 7 characters are left for text.
constexpr int kMaxParamText = 8;
constexpr int kMaxVendorText = 64;
constexpr int kMaxEffectName = 32;
constexpr int kTextScratch = 256;

#if INTPTR_MAX == INT64_MAX
// A packing option or an edited field stops the build here, where it would otherwise show up as
// calls through wrong pointers at run time. There are two sets of numbers because pointers and
// intptr change size. The total is the offset of future plus its 56 bytes: 136 + 56 = 192.
static_assert(sizeof(AEffect) == 192, "AEffect is 192 bytes on 64-bit targets");
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, process) == 16);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, numParams) == 44);
static_assert(offsetof(AEffect, numInputs) == 48);
static_assert(offsetof(AEffect, numOutputs) == 52);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, hostReserved1) == 64);
static_assert(offsetof(AEffect, hostReserved2) == 72);
static_assert(offsetof(AEffect, initialDelay) == 80);
// Pins the run of four-byte fields from initialDelay at 80: two more ints at 84 and 88, then this
// one.
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(offsetof(AEffect, future) == 136);
static_assert(sizeof(VstEvents) == 32);
static_assert(offsetof(VstEvents, events) == 16);
#else
// Without padding the fields end earlier: future starts at 88, and 88 + 56 = 144.
static_assert(sizeof(AEffect) == 144, "AEffect is 144 bytes on 32-bit targets");
static_assert(offsetof(AEffect, dispatcher) == 4);
static_assert(offsetof(AEffect, process) == 8);
static_assert(offsetof(AEffect, setParameter) == 12);
static_assert(offsetof(AEffect, getParameter) == 16);
static_assert(offsetof(AEffect, numPrograms) == 20);
static_assert(offsetof(AEffect, numParams) == 24);
static_assert(offsetof(AEffect, numInputs) == 28);
static_assert(offsetof(AEffect, numOutputs) == 32);
static_assert(offsetof(AEffect, flags) == 36);
static_assert(offsetof(AEffect, hostReserved1) == 40);
static_assert(offsetof(AEffect, hostReserved2) == 44);
static_assert(offsetof(AEffect, initialDelay) == 48);
static_assert(offsetof(AEffect, ioRatio) == 60);
static_assert(offsetof(AEffect, object) == 64);
static_assert(offsetof(AEffect, user) == 68);
static_assert(offsetof(AEffect, uniqueID) == 72);
static_assert(offsetof(AEffect, version) == 76);
static_assert(offsetof(AEffect, processReplacing) == 80);
static_assert(offsetof(AEffect, processDoubleReplacing) == 84);
static_assert(offsetof(AEffect, future) == 88);
static_assert(sizeof(VstEvents) == 16);
static_assert(offsetof(VstEvents, events) == 8);
#endif
// Holds on both targets, as the event structs have no pointers; equal sizes are what lets a MIDI
// event stand in for a VstEvent.
static_assert(sizeof(VstEvent) == 32);
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(sizeof(VstPinProperties) == 128);
static_assert(offsetof(VstPinProperties, flags) == 64);
static_assert(offsetof(VstPinProperties, arrangementType) == 68);
static_assert(offsetof(VstPinProperties, shortLabel) == 72);
// No pointer and no padding: the same 152 bytes on every target.
static_assert(sizeof(VstParameterProperties) == 152);
// Three floats come first, 12 bytes; the 64-byte label then puts flags at 76.
static_assert(offsetof(VstParameterProperties, label) == 12);
static_assert(offsetof(VstParameterProperties, flags) == 76);
static_assert(offsetof(VstParameterProperties, minInteger) == 80);
static_assert(offsetof(VstParameterProperties, shortLabel) == 96);
static_assert(offsetof(VstParameterProperties, displayIndex) == 104);
static_assert(offsetof(VstParameterProperties, categoryLabel) == 112);
static_assert(offsetof(VstParameterProperties, future) == 136);
static_assert(sizeof(ERect) == 8);
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(offsetof(VstTimeInfo, tempo) == 32);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
// The last of the six ints: 64 bytes of doubles plus five ints of 4 bytes make 84.
static_assert(offsetof(VstTimeInfo, flags) == 84);

}  // namespace vst
