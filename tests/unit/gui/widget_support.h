// What the widget tests share: an editor that records what its widgets report, and skin
// pictures made in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/gui_editor.h"

namespace gui_test {

struct Report {
  int tag;
  float value;
  bool operator==(const Report& o) const { return tag == o.tag && value == o.value; }
};

// A listener as the plug-ins' editors are one: reports and edit gestures are recorded.
class CRecordingEditor : public gui::CGUIEditor {
 public:
  CRecordingEditor(int width = 200, int height = 100)
      : gui::CGUIEditor(nullptr, nullptr, nullptr, width, height) {}
  ~CRecordingEditor() override { close(); }

  void valueChanged(int tag, float value) override { reports.push_back({tag, value}); }
  bool beginEdit(int tag) override {
    gestures.push_back("begin " + std::to_string(tag));
    return true;
  }
  bool endEdit(int tag) override {
    gestures.push_back("end " + std::to_string(tag));
    return true;
  }
  void buildGui() override {
    if (build) build(*this);
  }

  std::vector<Report> reports;
  std::vector<std::string> gestures;
  std::function<void(CRecordingEditor&)> build;
};

// PNG bytes of a width x height picture; pixel(x, row from the top) gives 0xRRGGBBAA.
std::vector<std::uint8_t> makePng(int width, int height,
                                  const std::function<std::uint32_t(int x, int row)>& pixel);

}  // namespace gui_test
