// CImageView: a picture at a point of its panel. Not interactive; under a transparent widget
// it redraws only the part that the widget covers.
#pragma once

#include "gui/widget.h"

namespace gui {

class CSkinImage;

class CImageView : public CWidget {
 public:
  // UI thread. The image is the window's and outlives the view; null draws nothing.
  CImageView(CGUIEditor* listener, CPoint point, CSkinImage* image);

  void draw(int mode, bool force, void* region, bool tick) override;
  void drawArea(const CRect& area, int mode, bool force, void* region, bool tick) override;

 private:
  CSkinImage* mImage;
  CPoint mPoint;
};

}  // namespace gui
