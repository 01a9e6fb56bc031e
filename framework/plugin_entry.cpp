/*
 * Turns the host's entry call into a finished effect record. pluginMain finds the module's path
 * and passes it to createEffect, which reads the channel counts from the file name, has the
 * deliverable's factory build the plug-in object and wraps that in a PluginVST. The steps share no
 * state beyond their arguments, and a failure ends in a null answer to the host.
 */
#include "framework/plugin_entry.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "framework/deliverable_mark.h"
#include "framework/errors.h"
#include "framework/plugin_base.h"
#include "framework/plugin_vst.h"
#include "platform/library.h"
#include "platform/module_path.h"

namespace framework {
namespace {

// A piece of the path: [begin, end).
struct Span {
  const char* begin;
  const char* end;
};

const char* findIn(Span s, const char* needle) {
  const std::size_t n = std::strlen(needle);
  for (const char* p = s.begin; p + n <= s.end; ++p)
    if (std::memcmp(p, needle, n) == 0) return p;
  return nullptr;
}

const char* findLastIn(Span s, const char* needle) {
  const std::size_t n = std::strlen(needle);
  // Without this check s.end - n would point before the span when the needle is longer than it.
  if (static_cast<std::size_t>(s.end - s.begin) < n) return nullptr;
  for (const char* p = s.end - n;; --p) {
    if (std::memcmp(p, needle, n) == 0) return p;
    if (p == s.begin) return nullptr;
  }
}

// A decimal integer at the start of s, as a C library reader takes it (leading spaces, an
// optional sign, at least one digit), saturating instead of overflowing.
bool readDecimal(Span s, int* value) {
  const char* p = s.begin;
  while (p < s.end && std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (p < s.end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p >= s.end || !std::isdigit(static_cast<unsigned char>(*p))) return false;
  long long v = 0;
  for (; p < s.end && std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    v = v * 10 + (*p - '0');
    // Clamping at each digit keeps v * 10 within long long however many digits follow. The cap is
    // one above INT_MAX so that -2147483648 still comes out exactly.
    if (v > INT_MAX) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  *value = static_cast<int>(v);
  return true;
}

}  // namespace

// Narrows spans step by step: for product LumoControl, "LumoControl_2in_4out.dll" leaves
// "2in_4out" once key and extension are cut, then "2" and "4", giving {2, 4}.
ChannelCounts parseChannelCounts(const char* path, const char* productName, const char* extension) {
  ChannelCounts counts{-1, -1};
  if (!path || !productName || !extension || !*extension) return counts;
  Span name{path, path + std::strlen(path)};
  // Only the file's own name counts: a folder called after the product sets nothing.
  for (const char* p = name.begin; p < name.end; ++p)
    if (*p == '\\' || *p == '/') name.begin = p + 1;

  char key[256];
  const int keyLength = std::snprintf(key, sizeof(key), "%s_", productName);
  // A length of 1 is an empty product name, a negative one a formatting error, and 256 or more a
  // truncated key.
  if (keyLength <= 1 || keyLength >= static_cast<int>(sizeof(key))) return counts;
  const char* at = findLastIn(name, key);
  if (!at) return counts;
  Span text{at + keyLength, name.end};

  const char* ext = findIn(text, extension);
  if (!ext) return counts;
  text.end = ext;
  const char* in = findIn(text, "in_");
  if (!in) return counts;
  // Must take text.end before the next line cuts text back to the input count.
  Span outputs{in + 3, text.end};
  text.end = in;
  const char* out = findIn(outputs, "out");
  if (!out) return counts;
  outputs.end = out;

  int value;
  if (!readDecimal(text, &value)) return counts;
  counts.inputs = value;
  if (readDecimal(outputs, &value)) counts.outputs = value;
  return counts;
}

// One bad count replaces both, so {1, -1} becomes {2, 2}; zero is kept.
ChannelCounts resolveChannelCounts(int inputs, int outputs) {
  if (inputs < 0 || outputs < 0 || inputs > 255 || outputs > 255) return {2, 2};
  return {inputs, outputs};
}

vst::AEffect* createEffect(vst::HostCallback host, const PluginIdentity& identity,
                           const char* modulePath) {
  if (!host) return nullptr;
  try {
    if (host(nullptr, vst::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    const ChannelCounts counts =
        parseChannelCounts(modulePath, identity.productName, platform::libraryExtension());
    // A null object is passed on deliberately: the PluginVST constructor reports it and throws.
    std::unique_ptr<CPluginBase> plugin(
        identity.createPlugin ? identity.createPlugin(counts.inputs, counts.outputs) : nullptr);
    const int programs = plugin ? plugin->getNumPrograms() : 0;
    const int params = plugin ? plugin->getNumParams() : 0;
    // The adapter owns the plug-in object once it stands; until then this function does.
    PluginVST* adapter = nullptr;
    // If the constructor throws, ~PluginVST does not run, so the unique_ptr still has to free the
    // plug-in object.
    try {
      adapter = new PluginVST(host, plugin.get(), programs, params, identity);
    } catch (const std::bad_alloc&) {
      reportError(kErrorNotEnoughMemory, kCaptionFramework, "PluginVST::PluginVST");
      return nullptr;
    }
    // From here ~PluginVST deletes the object, so the unique_ptr must let go to avoid a second
    // delete.
    CPluginBase* object = plugin.release();
    object->setAdapter(adapter);
    return adapter->getAeffect();
  } catch (...) {
    // No exception may cross into the host, which expects a plain pointer.
    return nullptr;
  }
}

// Forty bytes no other library holds (framework/deliverable_mark.h).
extern const char kDeliverableMark[] = "Lumo deliverable 5e0b7c2d: not for a row";
// The + 1 is the literal's terminating zero.
static_assert(sizeof("Lumo deliverable 5e0b7c2d: not for a row") == kDeliverableMarkLength + 1);

vst::AEffect* pluginMain(vst::HostCallback host, const PluginIdentity& identity) {
  // Read once, so that no linker leaves the mark out of a deliverable.
  static_cast<void>(*static_cast<const volatile char*>(kDeliverableMark));
  if (!host) return nullptr;
  char path[1024];
  platform::getOwnModulePath(path, sizeof(path));
  return createEffect(host, identity, path);
}

}  // namespace framework
