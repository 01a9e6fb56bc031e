// The fixture plug-ins: real VST 2.x libraries built from our vst/ declarations, each with one
// behaviour that tests rely on. This header is what tests know about them; the fixtures are
// built from it too, so the two cannot drift apart.
//
// Library (binDir)      in/out  what it shows
// fx_gain               2/2     out[k] = in[k % inputs] * 2 * Gain; float and double processing
// fx_gain_1in_1out      1/1     the same, channel counts that are accepted without pin queries
// fx_gain_1in_2out      1/2     "
// fx_gain_0in_1out      0/1     no inputs: out = 2 * Gain (a constant)
// fx_gain_2in_1out      2/1     two in, one out, no pin properties: planned by the fallback
// fx_gain_mainonly      2/2     exports only `main`, as many older libraries do
// fx_gain_entryonly     2/2     exports only `VSTPluginMain`
// fx_twoentries         2/2     VSTPluginMain and `main` create different effects (kTwoEntries*)
// fx_nooutputs          2/0     an effect without outputs
// fx_delay              2/2     delays by kDelayLatency samples and reports it as initialDelay;
//                               its tail (effGetTailSize) is kDelayTail
// fx_delay_late         2/2     reports its latency only after kLateBlocks blocks, and then calls
//                               audioMasterIOChanged from inside processReplacing
// fx_midirec            2/2     receives MIDI (canDo) and renders each event as a marker (below)
// fx_chunks             2/2     program chunks of kChunkSize bytes; automates every parameter
//                               while effSetChunk runs
// fx_multiout           4/6     pin properties: inputs answer none; outputs 0-1 "empty", 2-3
//                               stereo, 4-5 mono; out[k] = in[k % 2] + (k + 1) * kPinMark
// fx_editor             2/2     an editor of kEditorWidth x kEditorHeight (painted on Windows)
// fx_editor_small       2/2     an editor of kSmallEditorWidth x kSmallEditorHeight
// fx_editor_lazyrect    2/2     answers no editor rectangle until the editor is open
// fx_editor_norect      2/2     never answers an editor rectangle (its window is the default size)
// fx_editor_resizes     2/2     asks the host for kResizeWidth x kResizeHeight while opening
// fx_editor_huge        2/2     an editor of kHugeEditorWidth x kHugeEditorHeight, larger than
//                               any test screen
// fx_programs           2/2     kManyPrograms programs, one with a kLongProgramName-character name
// fx_programs_noindex   2/2     the same without effGetProgramNameIndexed
// fx_longnames          2/2     writes every text far past the interface's length (long*)
// fx_hostcalls          2/2     calls the host from its entry point and from effOpen, and writes
//                               each answer to the journal
// fx_noreplacing        2/2     no processReplacing: only the accumulating process
// fx_oddrecord          2/2     an AEffect allocated only up to `future`, object and process null,
//                               processDoubleReplacing set without its flag
// fx_strict             2/2     out = in while resumed; processed while suspended: NaN, counted;
//                               a program switch during a block is counted; no indexed
//                               program names; calls out of the hosts' order counted
// fx_strict_chunks      2/2     the same with a 16-byte program chunk, read one byte past its
//                               end as a C string (a chunk without a zero byte there counted)
// fx_hostquery          2/2     asks what a tempo-synced effect asks (rate, block size, time,
//                               process level, automation state, vendor, product, canDo) in its
//                               entry point, effOpen, processReplacing and its editor's gesture,
//                               keeps the answers (HostAnswers), and sends audioMasterUpdateDisplay
//                               and a new name on request (below)
// fx_nulleffect         -       the entry point returns null
// fx_badmagic           -       the entry point returns a record without the 'VstP' magic
// fx_noentry            -       exports neither VSTPluginMain nor main
// fx_params12           2/2     twelve parameters, no chunks
// fx_params12_steps     2/2     the same, every value rounded to one of kParamSteps steps
// fx_manyparams         2/2     300 parameters with 70-character names
// fx_filter             2/2     two biquads per channel: a realistic cost for benchmarks
// fx_crash              2/2     out = in until its kFailBlock-th block, which writes through a
//                               null pointer
// fx_hang               2/2     the same, but that block never returns
// fx_exit               2/2     the same, but that block ends the process
//
// Every fixture except the last four is built on one base and has in common:
// - vendor kVendor, vendor version kVendorVersion, effect and product name = the library's name,
//   category effect, one program "Default" unless said otherwise, processReplacing;
// - parameters kept as atomics (any thread may set or read them); unnamed ones are "Param N";
// - the journal: when the environment variable kJournalVariable names a file, each
//   user-interface call is appended to it as one line "LIBRARY EVENT" (below). Processing and
//   events are never journaled: they run on the audio thread;
// - the vendor-specific commands below, and the export kInstanceExport, through which a test
//   reaches an instance that something else (the Control) has created in the same process.
#pragma once

#include <string>

#include "vst/aeffect.h"

namespace fixtures {

constexpr const char* kVendor = "Lumo Fixtures";
constexpr int kVendorVersion = 100;

// Journal events: "entry", "open", "close", "resume", "suspend", "rate %g", "block %d",
// "program %d", "getChunk bank|preset", "setChunk bank|preset SIZE -> RESULT", "editOpen",
// "editClose", and fx_hostcalls' "host WHERE WHAT ANSWER".
constexpr const char* kJournalVariable = "LUMO_FIXTURE_LOG";

// extern "C" vst::AEffect* LumoFixtureEffect(int i): the i-th living instance of the library,
// in creation order, or null.
constexpr const char* kInstanceExport = "LumoFixtureEffect";
using InstanceProc = vst::AEffect* (*)(int index);

// Commands: dispatcher effVendorSpecific with index = the command.
// Moves parameter `value` to `opt` as its own editor would: audioMasterBeginEdit, the new
// value, audioMasterAutomate, audioMasterEndEdit. Answers 1, or 0 for a bad parameter.
constexpr vst::int32 kCmdAutomate = vst::fourCC('a', 'u', 't', 'o');
// audioMasterSizeWindow with width `value` and height `opt`; answers the host's answer.
constexpr vst::int32 kCmdSizeWindow = vst::fourCC('s', 'i', 'z', 'e');
// initialDelay = `value`, then audioMasterIOChanged; answers the host's answer.
constexpr vst::int32 kCmdSetLatency = vst::fourCC('l', 't', 'c', 'y');
// Counters since the instance was created.
constexpr vst::int32 kCmdEventCalls = vst::fourCC('n', 'e', 'v', 'c');  // effProcessEvents calls
constexpr vst::int32 kCmdLastEventCount =
    vst::fourCC('n', 'e', 'v', 't');  // events in the last one
// Copies event `value` of the last effProcessEvents call into ptr (a VstMidiEvent); answers 1
// when there is one. At most kRecordedEvents are kept.
constexpr vst::int32 kCmdEventAt = vst::fourCC('e', 'v', 'a', 't');
constexpr vst::int32 kCmdProcessCalls = vst::fourCC('n', 'p', 'r', 'c');  // processReplacing calls
constexpr vst::int32 kCmdLargestBlock = vst::fourCC('m', 'x', 'b', 'l');  // most frames in one call
constexpr vst::int32 kCmdDoubleCalls = vst::fourCC('n', 'd', 'b', 'l');   // processDoubleReplacing
constexpr vst::int32 kCmdEditIdleCalls = vst::fourCC('n', 'i', 'd', 'l');  // effEditIdle calls
constexpr int kRecordedEvents = 16384;

// ---- fx_gain and its channel variants
constexpr vst::int32 kGainId = vst::fourCC('L', 'f', 'G', 'n');
constexpr float kGainDefault = 0.5f;  // factor 2 * Gain: unity by default
// Parameter 0 "Gain", label "x", display the factor with "%.3f".

// ---- fx_twoentries
constexpr vst::int32 kTwoEntriesVstPluginMainId = vst::fourCC('L', 'f', 'V', '1');
constexpr vst::int32 kTwoEntriesMainId = vst::fourCC('L', 'f', 'M', '1');

// ---- fx_delay, fx_delay_late (no parameters)
constexpr vst::int32 kDelayId = vst::fourCC('L', 'f', 'D', 'l');
constexpr int kDelayLatency = 441;
constexpr int kDelayTail = kDelayLatency;  // effGetTailSize: the input goes on sounding this long
constexpr int kLateBlocks = 2;  // fx_delay_late: processReplacing calls before the latency shows

// ---- fx_midirec: out[0] and out[1] are zero, except at each event's frame (its deltaFrames,
// limited to the block), where both hold kMarker(event) of the events of the last
// effProcessEvents call; the markers are rendered in the next processReplacing only.
constexpr vst::int32 kMidiRecorderId = vst::fourCC('L', 'f', 'M', 'r');
constexpr float midiMarker(unsigned char status, unsigned char data1, unsigned char data2) {
  return static_cast<float>(status * 65536 + data1 * 256 + data2);
}

// ---- fx_chunks: kChunkPrograms programs "Chunk A".."Chunk D", kChunkParams parameters;
// out = in * 2 * parameter 0. Bank (index 0) and preset (index 1) chunks are both kChunkSize
// bytes; effSetChunk takes only a chunk of its own kind and size and answers 1, else 0.
constexpr vst::int32 kChunksId = vst::fourCC('L', 'f', 'C', 'k');
constexpr int kChunkSize = 1000;
constexpr int kChunkPrograms = 4;
constexpr int kChunkParams = 3;

// ---- fx_multiout
constexpr vst::int32 kMultiOutId = vst::fourCC('L', 'f', 'M', 'o');
constexpr int kMultiOutInputs = 4;
constexpr int kMultiOutOutputs = 6;
constexpr float kPinMark = 0.125f;
constexpr int kMultiOutFirstStereo = 2;
// Output pin labels "Out 1".."Out 6"; short labels fill all eight bytes with no terminator.

// ---- fx_editor family: the editor fills its window with kEditorColour and a white square
// over the top-left quarter (x < width / 4, y < height / 4).
constexpr vst::int32 kEditorId = vst::fourCC('L', 'f', 'E', 'd');
constexpr unsigned kEditorColour = 0x2080C0;  // 0xRRGGBB
constexpr int kEditorWidth = 320;
constexpr int kEditorHeight = 200;
constexpr int kSmallEditorWidth = 60;
constexpr int kSmallEditorHeight = 40;
constexpr int kResizeWidth = 500;
constexpr int kResizeHeight = 300;
constexpr int kHugeEditorWidth = 3000;
constexpr int kHugeEditorHeight = 2000;

// ---- fx_programs, fx_programs_noindex: parameter 0 "Program" = index / (kManyPrograms - 1),
// parameter 1 "Value" 0.5.
constexpr vst::int32 kProgramsId = vst::fourCC('L', 'f', 'P', 'g');
constexpr int kManyPrograms = 300;
constexpr int kLongProgram = 5;
constexpr int kLongProgramName = 120;
inline std::string programName(int index) {
  std::string digits = std::to_string(index);
  while (digits.size() < 3) digits.insert(0, "0");
  std::string name = "Program " + digits;
  if (index == kLongProgram) name.resize(kLongProgramName, '~');
  return name;
}

// ---- fx_longnames: every text is the start of longText() with the length below, also where
// the interface promises 8 bytes. Pin labels fill all 64 bytes and short labels all 8, with no
// terminator. Two parameters, two programs.
constexpr vst::int32 kLongNamesId = vst::fourCC('L', 'f', 'L', 'n');
constexpr int kLongEffectName = 100;
constexpr int kLongVendor = 100;
constexpr int kLongProduct = 100;
constexpr int kLongParamName = 100;  // 64-byte name tables overflow too
constexpr int kLongParamText = 40;   // labels and displays
constexpr int kLongProgramText = 120;
inline std::string longText(char first, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>(first + i % 26);
  return text;
}

// ---- fx_hostcalls: from its entry point it asks audioMasterVersion with a null effect
// ("nullVersion") and with its effect ("version"), then audioMasterGetSampleRate ("rate") and
// audioMasterGetProductString ("product"); from effOpen "version", "rate",
// audioMasterGetBlockSize ("block"), audioMasterGetVendorString ("vendor"), "product",
// audioMasterCanDo "sizeWindow" ("canDo"), audioMasterAutomate (0, 0.25) ("automate") and
// audioMasterIOChanged ("ioChanged"). Each answer is journaled as "host entry|open WHAT ANSWER",
// a text answer in double quotes.
constexpr vst::int32 kHostCallsId = vst::fourCC('L', 'f', 'H', 'c');

// ---- fx_noreplacing: process adds in * 1 into the outputs.
constexpr vst::int32 kNoReplacingId = vst::fourCC('L', 'f', 'N', 'r');

// ---- fx_oddrecord: copies its inputs to its outputs (both processing forms).
constexpr vst::int32 kOddRecordId = vst::fourCC('L', 'f', 'O', 'r');

// ---- fx_params12: kParamsCount parameters with defaults
// paramsDefault(i), no chunks (a host saves their values); out = in * 2 * parameter 0.
constexpr vst::int32 kParamsId = vst::fourCC('L', 'f', 'P', 'm');
constexpr int kParamsCount = 12;
constexpr float paramsDefault(int index) {
  return static_cast<float>(index + 1) / 16.0f;
}
// fx_params12_steps: the same, rounding every value it is given to a multiple of
// 1 / kParamSteps (0.3 reads 38 / 127 = 0.299213).
constexpr float kParamSteps = 127.0f;

// ---- fx_crash, fx_hang, fx_exit (one parameter, unused)
constexpr vst::int32 kFailingId = vst::fourCC('L', 'f', 'F', 'l');
constexpr int kFailBlock = 4;  // the processReplacing call (counting from 1) that fails

// ---- fx_filter: an effect of realistic cost for benchmarks: two cascaded low-pass biquads per
// channel (about 2 microseconds per 512 stereo frames); parameter 0 "Cutoff" (default 0.5).
constexpr vst::int32 kFilterId = vst::fourCC('L', 'f', 'F', 't');

// ---- fx_strict: kStrictPrograms programs, one parameter. Counters since creation: blocks
// processed while suspended (or before the first resume), and effSetProgram calls made while a
// block was being processed.
constexpr vst::int32 kStrictId = vst::fourCC('L', 'f', 'S', 't');
constexpr int kStrictPrograms = 8;
constexpr vst::int32 kCmdSuspendedBlocks = vst::fourCC('n', 's', 'u', 's');
constexpr vst::int32 kCmdProgramsDuringBlocks = vst::fourCC('n', 'p', 'g', 'b');
// Calls out of the hosts' order: effMainsChanged before effOpen, off while off or on while on;
// effSetSampleRate, effSetBlockSize or effClose while on.
constexpr vst::int32 kCmdOrderFaults = vst::fourCC('n', 'o', 'r', 'd');
// fx_strict_chunks: chunks handed to effSetChunk without a zero byte right after their end.
constexpr vst::int32 kCmdUnterminatedChunks = vst::fourCC('n', 'u', 't', 'c');

// ---- fx_manyparams: kManyParams parameters named manyParamName(i), kManyParamName characters
// each, written whole (a host's list of 256 names of 64 bytes overflows both ways).
constexpr vst::int32 kManyParamsId = vst::fourCC('L', 'f', 'M', 'p');
constexpr int kManyParams = 300;
constexpr int kManyParamName = 70;
inline std::string manyParamName(int index) {
  std::string name = "Parameter " + std::to_string(index) + " ";
  name.resize(kManyParamName, '=');
  return name;
}

// ---- fx_hostquery: one parameter "Time"; out = in. Every answer is kept where it was asked;
// kCmdHostAnswers copies them into ptr (a HostAnswers). Processing writes the block fields and
// is read after the block, on the test's own thread.
constexpr vst::int32 kHostQueryId = vst::fourCC('L', 'f', 'H', 'q');
// The fields asked for with audioMasterGetTime in processReplacing and in the gesture.
constexpr vst::int32 kHostQueryTimeFlags =
    vst::kVstPpqPosValid | vst::kVstTempoValid | vst::kVstBarsValid | vst::kVstTimeSigValid;
struct HostTime {
  int answered;  // 1 when the host gave a time record
  double samplePos, sampleRate, ppqPos, tempo;
  vst::int32 flags;
};
struct HostAnswers {
  vst::intptr entryRate, entryBlock, openRate, openBlock;
  // Asked in processReplacing (the last block) and in the gesture (kCmdAutomate).
  HostTime blockTime, gestureTime;
  vst::intptr blockLevel, blockAutomation, gestureLevel, gestureAutomation;
  int blocks;  // processReplacing calls
  vst::intptr vendorAnswer, productAnswer, timeCanDo;
  char vendor[64], product[64];
};
constexpr vst::int32 kCmdHostAnswers = vst::fourCC('h', 'a', 'n', 's');
// Where commands do not reach (a row host in another process): parameter 0's label does what
// kCmdAutomate does with 0.5, and its display is the answers as text in this format: the last
// block's time answered, samplePos, ppqPos, tempo, process level, automation state, then the
// gesture's time answered, tempo, process level, automation state.
constexpr const char* kHostQueryDisplayFormat = "%d %.17g %.17g %.17g %d %d %d %.17g %d %d";
constexpr int kHostQueryDisplaySize = 256;
// Parameter 0's name becomes "Renamed" and the host hears audioMasterUpdateDisplay (`value`
// 0) or audioMasterIOChanged (`value` 1); answers the host's answer.
constexpr vst::int32 kCmdRename = vst::fourCC('r', 'n', 'a', 'm');

}  // namespace fixtures
