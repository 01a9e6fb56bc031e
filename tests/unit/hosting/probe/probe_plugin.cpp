// The probe: one small effect library whose file name says what it is, copied under several
// names by the build: "hosting_probe_KIND_Nin_Mout". It counts the pin queries it receives and
// processes out[p] = in[p % N] * (p + 1) (or p + 1 without inputs), so that a test sees which
// buffer each pin got.
//
// Kinds: plain (pins answer nothing), example (inputs answer a stereo pair "In L"/"In R",
// outputs nothing), lastpin (only the last output pin answers, stereo with a mono arrangement),
// params10 (ten parameters, no chunks), throws (throws from effGetParamName, effSetProgram,
// effGetChunk and setParameter), names65/names256/names600 (every text that many characters),
// audiothread (automation, a window size and other host calls from processReplacing).
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/module_path.h"
#include "tests/unit/hosting/probe/probe_protocol.h"
#include "vst/entry.h"

namespace {

enum class Kind { kPlain, kExample, kLastPin, kParams10, kThrows, kNames, kAudioThread };

// The state of one loaded effect. The entry point allocates it, effClose deletes it, and
// effect.object leads from the host's pointer back to it.
struct Probe {
  vst::AEffect effect;
  vst::HostCallback host;
  Kind kind;
  // Used by the names kinds only; 0 for the others.
  int nameLength;
  // More slots than any kind announces; access is limited by numParams instead.
  float params[16];
  int program;
  int inputQueries;
  int outputQueries;
  int processCalls;
  char chunk[16];
};

Probe* probeOf(vst::AEffect* effect) { return static_cast<Probe*>(effect->object); }

// For the names kinds plain is ignored and the letters a to z repeat up to nameLength, so text
// needs nameLength + 1 bytes. With names65 the last letter is m, at index 64, and the terminator
// follows at 65.
void writeName(Probe* probe, char* text, const char* plain) {
  if (probe->kind != Kind::kNames) {
    std::strcpy(text, plain);
    return;
  }
  for (int i = 0; i < probe->nameLength; ++i) text[i] = static_cast<char>('a' + i % 26);
  text[probe->nameLength] = 0;
}

// Returns false without touching the record when the pin is out of range or the kind has no answer
// for it.
bool pinProperties(Probe* probe, bool output, vst::int32 pin, vst::VstPinProperties* record) {
  const int count = output ? probe->effect.numOutputs : probe->effect.numInputs;
  if (pin < 0 || pin >= count) return false;
  switch (probe->kind) {
    case Kind::kExample:
      if (output) return false;
      std::strcpy(record->label, pin == 0 ? "In L" : "In R");
      record->flags = vst::kPinIsActive | vst::kPinIsStereo;
      record->arrangementType = vst::kSpeakerArrStereo;
      return true;
    case Kind::kLastPin:
      // In a library with 256 outputs only pin 255 answers. It claims to be stereo although no pin
      // follows it.
      if (!output || pin != count - 1) return false;
      std::strcpy(record->label, "Last");
      record->flags = vst::kPinIsActive | vst::kPinIsStereo;
      record->arrangementType = vst::kSpeakerArrMono;
      return true;
    case Kind::kNames:
      // Far past the label's 64 bytes, past the record itself for the longest names.
      writeName(probe, record->label, "");
      // Set after the label, because a long label has just run over these fields.
      record->flags = vst::kPinIsActive | vst::kPinIsStereo;
      record->arrangementType = vst::kSpeakerArrStereo;
      return true;
    default:
      return false;
  }
}

// For the throwing kind, three of these requests raise an exception before any state changes, so
// the probe can still be used afterwards.
vst::intptr VST_CALL dispatch(vst::AEffect* effect, vst::int32 opcode, vst::int32 index,
                              vst::intptr value, void* ptr, float) {
  Probe* probe = probeOf(effect);
  char* text = static_cast<char*>(ptr);
  switch (opcode) {
    case vst::effClose:
      // The effect is a member of the probe, so the host's pointer is dead from here on.
      delete probe;
      return 1;
    case vst::effSetProgram:
      if (probe->kind == Kind::kThrows) throw std::runtime_error("effSetProgram");
      probe->program = static_cast<int>(value);
      return 0;
    case vst::effGetProgram:
      return probe->program;
    case vst::effGetProgramName:
      writeName(probe, text, "Probe");
      return 0;
    case vst::effGetProgramNameIndexed:
      writeName(probe, text, "Probe");
      return 1;
    case vst::effGetParamName:
      if (probe->kind == Kind::kThrows) throw std::runtime_error("effGetParamName");
      {
        // Large enough for P and any 32-bit index.
        char plain[16];
        std::snprintf(plain, sizeof(plain), "P%d", static_cast<int>(index));
        writeName(probe, text, plain);
      }
      return 0;
    case vst::effGetParamLabel:
      writeName(probe, text, "x");
      return 0;
    case vst::effGetParamDisplay:
      writeName(probe, text, "1");
      return 0;
    case vst::effGetEffectName:
    case vst::effGetProductString:
      writeName(probe, text, "Probe");
      return 1;
    case vst::effGetVendorString:
      writeName(probe, text, "Lumo Probe");
      return 1;
    case vst::effGetChunk:
      // The host receives the address of the probe's own buffer, not a copy; it stays valid until
      // effClose.
      if (probe->kind == Kind::kThrows) throw std::runtime_error("effGetChunk");
      *static_cast<void**>(ptr) = probe->chunk;
      return sizeof(probe->chunk);
    case vst::effSetChunk:
      // Reports success without reading the data.
      return 1;
    case vst::effGetInputProperties:
    case vst::effGetOutputProperties: {
      const bool output = opcode == vst::effGetOutputProperties;
      // Counted before the range check, so queries for pins that do not exist show up too.
      ++(output ? probe->outputQueries : probe->inputQueries);
      return pinProperties(probe, output, index, static_cast<vst::VstPinProperties*>(ptr)) ? 1 : 0;
    }
    case vst::effVendorSpecific:
      switch (index) {
        case probe::kCmdInputQueries:
          return probe->inputQueries;
        case probe::kCmdOutputQueries:
          return probe->outputQueries;
        case probe::kCmdProcessCalls:
          return probe->processCalls;
        default:
          return 0;
      }
    case vst::effGetVstVersion:
      return vst::kHostVersion;
    default:
      return 0;
  }
}

// Each output pin reads input p modulo the input count and scales it by p + 1. With two inputs and
// six outputs, pin 5 carries input 1 times 6, so a value reveals both the pin and its source. With
// four inputs and two outputs, inputs 2 and 3 are never read.
void VST_CALL processReplacing(vst::AEffect* effect, float** inputs, float** outputs,
                               vst::int32 frames) {
  Probe* probe = probeOf(effect);
  ++probe->processCalls;
  // The host is called before any sample is written, in each block, so it is entered again while
  // its own processing call is still running.
  if (probe->kind == Kind::kAudioThread && probe->host) {
    // Hosts meet all of these from real plug-ins' audio threads.
    probe->host(effect, vst::audioMasterAutomate, 0, 0, nullptr, 0.75f);
    probe->host(effect, vst::audioMasterSizeWindow, 500, 300, nullptr, 0.0f);
    probe->host(effect, vst::audioMasterGetTime, 0, 0, nullptr, 0.0f);
    probe->host(effect, vst::audioMasterGetSampleRate, 0, 0, nullptr, 0.0f);
    probe->host(effect, vst::audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f);
    probe->host(effect, vst::audioMasterIOChanged, 0, 0, nullptr, 0.0f);
  }
  const int nIn = effect->numInputs;
  for (int p = 0; p < effect->numOutputs; ++p) {
    float* out = outputs[p];
    const float factor = static_cast<float>(p + 1);
    if (nIn > 0) {
      const float* in = inputs[p % nIn];
      for (int i = 0; i < frames; ++i) out[i] = in[i] * factor;
    } else {
      // Without inputs, each pin holds a constant: 1, 2, 3 and so on.
      for (int i = 0; i < frames; ++i) out[i] = factor;
    }
  }
}

void VST_CALL setParameter(vst::AEffect* effect, vst::int32 index, float value) {
  Probe* probe = probeOf(effect);
  if (probe->kind == Kind::kThrows) throw std::runtime_error("setParameter");
  // An index outside the announced parameters is ignored; getParameter answers 0 for it.
  if (index >= 0 && index < effect->numParams) probe->params[index] = value;
}

float VST_CALL getParameter(vst::AEffect* effect, vst::int32 index) {
  Probe* probe = probeOf(effect);
  return index >= 0 && index < effect->numParams ? probe->params[index] : 0.0f;
}

// Reads KIND, inputs and outputs from "hosting_probe_KIND_Nin_Mout" in the own file name.
bool parseName(Kind* kind, int* nameLength, int* inputs, int* outputs) {
  char path[2048];
  if (platform::getOwnModulePath(path, sizeof(path)) == 0) return false;
  const char* name = std::strstr(path, "hosting_probe_");
  if (!name) return false;
  char kindText[32] = {};
  // The kind may hold only lower-case letters and digits, so it ends at the next underscore:
  // hosting_probe_params10_2in_2out gives params10, 2 and 2. The width 31 leaves room for the
  // terminator.
  if (std::sscanf(name, "hosting_probe_%31[a-z0-9]_%din_%dout", kindText, inputs, outputs) != 3) {
    return false;
  }
  *nameLength = 0;
  if (std::strcmp(kindText, "plain") == 0)
    *kind = Kind::kPlain;
  else if (std::strcmp(kindText, "example") == 0)
    *kind = Kind::kExample;
  else if (std::strcmp(kindText, "lastpin") == 0)
    *kind = Kind::kLastPin;
  else if (std::strcmp(kindText, "params10") == 0)
    *kind = Kind::kParams10;
  else if (std::strcmp(kindText, "throws") == 0)
    *kind = Kind::kThrows;
  else if (std::strcmp(kindText, "audiothread") == 0)
    *kind = Kind::kAudioThread;
  else if (std::sscanf(kindText, "names%d", nameLength) == 1 && *nameLength > 0 &&
           *nameLength < 1024) {
    *kind = Kind::kNames;
  } else {
    // Reached by an unknown kind and by a names length outside 1 to 1023. The entry point then
    // returns null and no effect is created.
    return false;
  }
  return true;
}

}  // namespace

// Takes the layout from the file name and returns null if it cannot be read. The braces in new
// Probe{} zero the counters, the program and the chunk. Parameters start at sixteenths, 0.0625,
// 0.125 and so on, so each has a value of its own. Only the throwing kind announces program
// chunks, which gives a host reason to send the effGetChunk that throws.
VST_ENTRY_POINT {
  Kind kind;
  int nameLength, inputs, outputs;
  if (!parseName(&kind, &nameLength, &inputs, &outputs)) return nullptr;
  auto* probe = new Probe{};
  probe->host = host;
  probe->kind = kind;
  probe->nameLength = nameLength;
  vst::AEffect& e = probe->effect;
  e.magic = vst::kEffectMagic;
  e.dispatcher = &dispatch;
  e.setParameter = &setParameter;
  e.getParameter = &getParameter;
  e.processReplacing = &processReplacing;
  e.numInputs = inputs;
  e.numOutputs = outputs;
  e.numPrograms = 2;
  e.numParams = kind == Kind::kParams10 ? 10 : 2;
  for (int i = 0; i < 16; ++i) probe->params[i] = static_cast<float>(i + 1) / 16.0f;
  e.flags = vst::kFlagCanReplacing | (kind == Kind::kThrows ? vst::kFlagProgramChunks : 0);
  e.uniqueID = vst::fourCC('L', 'h', 'P', 'b');
  e.object = probe;
  return &e;
}
VST_MAIN_ALIAS()
