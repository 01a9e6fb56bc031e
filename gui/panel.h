// Pages and panels. The window shows one page; a page holds panels, rectangles placed in the
// window; a panel holds widgets in z-order (a widget added later lies on top): drawing goes
// first to last, hit testing last to first. A widget marked for redraw has its place repainted
// from the bottom up, clipped to it, so what it showed before never shows through. A panel given a
// content area at least as large as itself in both directions scrolls, and clips its drawing to
// itself. Containers own their elements. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gui/geometry.h"
#include "gui/gui_object.h"

namespace gui {

class CGUIEditor;
class CGUIWindow;
class CPage;
class CWidget;

class CPanel : public CGuiObject {
 public:
  CPanel(CGUIEditor* owner, const CRect& rect, const CRect& content);
  ~CPanel() override;

  virtual void setPosition(std::int32_t x, std::int32_t y);
  // Window coordinates. True when the press was NOT taken (the window tries the next panel).
  virtual bool mouseDown(int button, int modifiers, std::int32_t x, std::int32_t y);
  virtual bool mouseUp(int /*button*/, std::int32_t /*x*/, std::int32_t /*y*/) { return !mVisible; }
  virtual bool mouseMove(std::int32_t /*x*/, std::int32_t /*y*/, int /*modifiers*/) {
    return !mVisible;
  }
  // Takes ownership; sets the widget's parent.
  virtual void add(CWidget* widget);
  virtual void draw(int mode, bool force, void* region, bool tick);
  virtual void setPage(CPage* page) { mPage = page; }
  CPage* getPage() const { return mPage; }
  virtual void closing();
  // scrolled: moved by minus the scroll offsets when the panel scrolls.
  virtual CRect getRect(int scrolled) const;
  virtual void setVisible(bool on) { mVisible = on; }
  virtual void show() { mVisible = true; }
  virtual void hide() { mVisible = false; }
  virtual bool isVisible() const { return mVisible; }
  virtual bool isScrolling() const { return mScrolling; }
  virtual void setScrollY(float fraction);
  virtual void setScrollX(float fraction);
  // Marks every visible widget that shows inside the panel at the current scroll.
  virtual void invalidateVisible();

  int count() const { return static_cast<int>(mWidgets.size()); }
  // An index not below the count gives the first widget; null for an empty panel.
  CWidget* at(int index) const;
  CGUIEditor* getOwner() const { return mOwner; }
  std::int32_t scrollX() const { return mScrollX; }
  std::int32_t scrollY() const { return mScrollY; }

 private:
  // Repaints the place of the widget at index, clipped to it, from the bottom up.
  void repaint(std::size_t index, int mode, void* region, bool tick);

  CGUIEditor* mOwner;
  CRect mRect;
  CRect mContent;
  CPage* mPage = nullptr;
  bool mVisible = true;
  bool mScrolling = false;
  std::int32_t mScrollX = 0;
  std::int32_t mScrollY = 0;
  std::vector<std::unique_ptr<CWidget>> mWidgets;
  std::vector<std::size_t> mMarked;  // the widgets marked at this tick, kept for its capacity
};

class CPage : public CGuiObject {
 public:
  CPage() = default;
  ~CPage() override;

  // Takes ownership; sets the panel's page.
  virtual void add(CPanel* panel);
  virtual void setOwner(CGUIWindow* window) { mOwner = window; }
  virtual CGUIWindow* getOwner() const { return mOwner; }
  virtual void closing();

  int count() const { return static_cast<int>(mPanels.size()); }
  CPanel* at(int index) const;  // as CPanel::at
  const std::vector<std::unique_ptr<CPanel>>& panels() const { return mPanels; }

 private:
  CGUIWindow* mOwner = nullptr;
  std::vector<std::unique_ptr<CPanel>> mPanels;
};

}  // namespace gui
