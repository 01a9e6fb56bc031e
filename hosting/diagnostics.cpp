/*
 * Builds a plain-text report by appending to a string the caller owns, so the sections appear in
 * the order the writers are called. The pin section asks for one pin at a time through a
 * caller-supplied query and passes each answer to the line writer. The plan and first-pin sections
 * only format values they are given. No state is kept between calls, and publishing is a separate
 * last step that takes the finished text.
 */
#include "hosting/diagnostics.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/clipboard.h"
#include "platform/message_box.h"

const char* const kDiagnosticsCaption = "Plug-in Diagnostics";

namespace {

// Formats hold one %d, or one %ld when given a long.
void appendFormatted(std::string& report, const char* format, int value) {
  char text[64];
  int n = std::snprintf(text, sizeof(text), format, value);
  // snprintf returns the length the full text needs, not what fitted, so the count is capped at
  // 63, the characters text can hold before its terminator. A negative result is an encoding error
  // and appends nothing.
  if (n > 0)
    report.append(text, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof(text) - 1));
}

void appendFormatted(std::string& report, const char* format, long value) {
  char text[64];
  int n = std::snprintf(text, sizeof(text), format, value);
  if (n > 0)
    report.append(text, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof(text) - 1));
}

// Null means the type has no name here; the pin line then prints its number instead.
const char* arrangementText(std::int32_t type) {
  switch (type) {
    case vst::kSpeakerArrMono: return " <kSpeakerArrMono> ";
    case vst::kSpeakerArrStereo: return " <kSpeakerArrStereo> ";
    case vst::kSpeakerArrStereoSurround: return " <kSpeakerArrStereoSurround> ";
    case vst::kSpeakerArrStereoCenter: return " <kSpeakerArrStereoCenter> ";
    default: return nullptr;
  }
}

const char* planText(bool output, const ChannelSidePlan& side) {
  switch (side.source) {
    case PlanSource::kNone:
      return output ? "out: no valid pin properties - disabled\n"
                    : "in: no valid pin properties - disabled\n";
    case PlanSource::kFallback:
      // Only a count of exactly 1 reads as mono; any other fallback count is reported as stereo.
      if (side.channels == 1) {
        return output ? "out: no valid pin properties - out mono set\n"
                      : "in: no valid pin properties - in mono set\n";
      }
      return output ? "out: no valid pin properties - out stereo set\n"
                    : "in: no valid pin properties - in stereo set\n";
    default:
      return output ? "out: valid pin properties - enabled\n"
                    : "in: valid pin properties - enabled\n";
  }
}

void writeSide(std::string& report, std::int32_t count, bool output, PinQuery query,
               void* context) {
  // Bounds the loop below. A zero or negative count needs no check, as the loop then writes no
  // lines.
  if (count > kMaxReportedPins) count = kMaxReportedPins;
  vst::VstPinProperties record;
  for (std::int32_t pin = 0; pin < count; ++pin) {
    // Cleared for each pin, so a field the query leaves unset reads as zero and not as the
    // previous pin's value.
    std::memset(&record, 0, sizeof(record));
    // With a null query every pin counts as unanswered and is listed as "<no data>".
    bool answered = query && query(context, output, pin, &record);
    WriteReportPinLine(report, output, pin, answered, record);
  }
}

}  // namespace

void WriteReportPinLine(std::string& report, bool output, std::int32_t pin, bool answered,
                        const vst::VstPinProperties& record) {
  appendFormatted(report, output ? "out %d: " : "in %d: ", pin);
  if (!answered) {
    report += "<no data>";
  } else {
    if (record.flags & vst::kPinIsStereo) report += "<pin stereo> ";
    if (record.flags & vst::kPinUseSpeaker) report += "<pin speaker> ";
    report += "Label: ";
    // The label need not be terminated within its 64 bytes.
    const void* end = std::memchr(record.label, 0, sizeof(record.label));
    report.append(record.label,
                  end ? static_cast<const char*>(end) - record.label : sizeof(record.label));
    if (const char* text = arrangementText(record.arrangementType)) {
      report += text;
    } else {
      // The cast selects the long overload, which the %ld in this format requires.
      appendFormatted(report, " <arrType: %ld> ", static_cast<long>(record.arrangementType));
    }
  }
  report += "\n";
}

void WriteReportPins(std::string& report, std::int32_t inputs, std::int32_t outputs,
                     const char* path, PinQuery query, void* context) {
  char header[96];
  // Shows the counts as passed in, before the cap: 70000 inputs read as 70000 here, though 65536
  // lines follow.
  int n = std::snprintf(header, sizeof(header), "Input(%d)/Output(%d) Diagnostics\n",
                        static_cast<int>(inputs), static_cast<int>(outputs));
  if (n > 0)
    report.append(header, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof(header) - 1));
  report += "File: ";
  if (path) report += path;
  report += "\n";
  writeSide(report, inputs, false, query, context);
  report += "\n";
  writeSide(report, outputs, true, query, context);
}

void WriteReportPlan(std::string& report, const ChannelPlan& plan) {
  report += "\n";
  report += planText(false, plan.input);
  report += planText(true, plan.output);
}

void WriteReportFirstPins(std::string& report, std::int32_t firstInput, std::int32_t firstOutput) {
  report += "\n";
  appendFormatted(report, "first in: %d\n", firstInput);
  appendFormatted(report, "first out: %d\n", firstOutput);
}

void PublishReport(const std::string& report) {
  platform::setClipboardText(report.c_str());
  platform::showMessageBox(kDiagnosticsCaption, report.c_str());
}
