// The diagnostics report that a load can write on request: every input and output pin as the
// effect describes it, the channel plan that was chosen, and the first pins. The report grows
// as needed; a plug-in with many pins cannot overrun it.
#pragma once

#include <cstdint>
#include <string>

#include "hosting/channel_plan.h"

extern const char* const kDiagnosticsCaption;  // "Plug-in Diagnostics"

// Pins listed per side at most; beyond that a count is garbage, not a layout.
constexpr std::int32_t kMaxReportedPins = 65536;

// Header, file line, one line per input pin, an empty line, one line per output pin. Each pin
// is queried into a fresh zeroed record.
void WriteReportPins(std::string& report, std::int32_t inputs, std::int32_t outputs,
                     const char* path, PinQuery query, void* context);

// One pin's line, newline included; `answered` tells whether the query answered non-zero.
void WriteReportPinLine(std::string& report, bool output, std::int32_t pin, bool answered,
                        const vst::VstPinProperties& record);

// An empty line, then how each side's plan came about.
void WriteReportPlan(std::string& report, const ChannelPlan& plan);

// An empty line, then the first input and output pins.
void WriteReportFirstPins(std::string& report, std::int32_t firstInput, std::int32_t firstOutput);

// Puts the report on the clipboard, then shows it; returns when the box is dismissed.
void PublishReport(const std::string& report);
