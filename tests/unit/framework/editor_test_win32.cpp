// The editor object's window on Windows: an empty child window of the deliverable's size inside
// the host's window, and the hand resizing of a host that does not resize its editor frame.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "client/plugin_client.h"
#include "control/plugin.h"
#include "framework/plugin_vst.h"
#include "gui/gui_editor.h"
#include "gui/gui_window.h"
#include "support.h"

using fwtest::dispatch;

namespace {

// A host's editor frame: a top-level window with a borderless container child.
struct HostWindows {
  // The frame is enlarged so that its client area, without borders and title, has the wanted size
  // and the container fills it exactly. AdjustWindowRect moves the left and top edges below zero,
  // so the outer size is the difference of the edges.
  explicit HostWindows(const char* containerClass, int width, int height) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    registerClass("LumoTestFrame", instance);
    registerClass(containerClass, instance);
    RECT r{0, 0, width, height};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    frame =
        CreateWindowExA(0, "LumoTestFrame", "host", WS_OVERLAPPEDWINDOW, 10, 10, r.right - r.left,
                        r.bottom - r.top, nullptr, nullptr, instance, nullptr);
    container = CreateWindowExA(0, containerClass, "", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                frame, nullptr, instance, nullptr);
  }
  // Destroying the frame destroys the container and whatever is still inside it.
  ~HostWindows() {
    if (frame) DestroyWindow(frame);
  }
  static void registerClass(const char* name, HINSTANCE instance) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.lpszClassName = name;
    RegisterClassExA(&wc);  // a second registration of the same class fails harmlessly
  }
  // Measures the outer size. For the borderless container this equals its client area, while for
  // the frame it includes borders and title.
  static SIZE sizeOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
  }
  HWND frame = nullptr;
  HWND container = nullptr;
};

std::string modulePath(const char* base) {
  return std::string("Z:\\vst\\") + base + ".dll";
}

// The identity is kept as a function and called in the test body, so no identity object is needed
// while the parameters are being set up.
struct EditorCase {
  const framework::PluginIdentity& (*identity)();
  const char* fileBase;
  int width;
  int height;
};

class DeliverableEditorWindow : public ::testing::TestWithParam<EditorCase> {};

TEST_P(DeliverableEditorWindow, OpensAnEmptyChildWindowOfItsSizeAndClosesIt) {
  const EditorCase c = GetParam();
  fwtest::host().reset();
  vst::AEffect* e =
      framework::createEffect(fwtest::hostCallback, c.identity(), modulePath(c.fileBase).c_str());
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->flags & vst::kFlagHasEditor, 0);
  vst::ERect* rect = nullptr;
  // The size is asked for before the editor is opened, as a host needs it to prepare its frame.
  ASSERT_EQ(dispatch(e, vst::effEditGetRect, 0, 0, &rect), 1);
  EXPECT_EQ(rect->right - rect->left, c.width);
  EXPECT_EQ(rect->bottom - rect->top, c.height);

  HostWindows host("LumoTestContainer", c.width, c.height);
  ASSERT_NE(host.container, nullptr);
  ASSERT_EQ(dispatch(e, vst::effEditOpen, 0, 0, host.container), 1);
  // The container starts without children, so the first child found is the editor's window.
  HWND child = GetWindow(host.container, GW_CHILD);
  ASSERT_NE(child, nullptr);
  RECT client{};
  GetClientRect(child, &client);
  EXPECT_EQ(client.right, c.width);
  EXPECT_EQ(client.bottom, c.height);
  EXPECT_EQ(GetParent(child), host.container);
  dispatch(e, vst::effEditClose);
  // The handle is kept from before the close, so this checks that the window itself is gone and
  // not merely hidden.
  EXPECT_FALSE(IsWindow(child));

  // Closing the effect with the editor still open takes the window away too.
  ASSERT_EQ(dispatch(e, vst::effEditOpen, 0, 0, host.container), 1);
  // Opening again makes a new window, so the handle has to be fetched again before the effect is
  // closed.
  child = GetWindow(host.container, GW_CHILD);
  dispatch(e, vst::effClose);
  EXPECT_FALSE(IsWindow(child));
}

INSTANTIATE_TEST_SUITE_P(Deliverables, DeliverableEditorWindow,
                         ::testing::Values(EditorCase{controlIdentity, "LumoControl", 868, 596},
                                           EditorCase{clientIdentity, "LumoClient", 451, 300}));

// A host that answers sizeWindow with "no": the editor resizes the host's windows itself, up to
// the top-level frame, or only itself inside an MDI client area.
struct ResizeCase {
  const char* containerClass;
  bool framesFollow;
};

class HandResizing : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(HandResizing, ResizesTheHostsWindowsToFitTheNewEditorSize) {
  const ResizeCase c = GetParam();
  fwtest::host().reset();
  // Has to come after reset and before the resize, so that the editor's request is turned down and
  // it falls back to resizing by hand.
  fwtest::host().sizeWindowAnswer = false;
  vst::AEffect* e = framework::createEffect(fwtest::hostCallback, controlIdentity(),
                                            modulePath("LumoControl").c_str());
  ASSERT_NE(e, nullptr);
  HostWindows host(c.containerClass, 868, 596);
  // Taken before the editor opens, because the width of borders and title depends on the system
  // and the frame can be checked just by how much it changes.
  const SIZE frameBefore = HostWindows::sizeOf(host.frame);
  ASSERT_EQ(dispatch(e, vst::effEditOpen, 0, 0, host.container), 1);
  auto* editor = static_cast<gui::CGUIEditor*>(
      static_cast<PluginVST*>(vst::CVstEffect::fromAeffect(e))->getEditorView());
  editor->setEditorSize(409, 340, true, 600.0, 4);

  // The editor's own window takes the new size in both cases.
  const SIZE own =
      HostWindows::sizeOf(static_cast<HWND>(editor->getWindow()->getNative()->handle()));
  EXPECT_EQ(own.cx, 409);
  EXPECT_EQ(own.cy, 340);
  const SIZE container = HostWindows::sizeOf(host.container);
  const SIZE frame = HostWindows::sizeOf(host.frame);
  if (c.framesFollow) {
    EXPECT_EQ(container.cx, 409);
    EXPECT_EQ(container.cy, 340);
    // The frame loses as much as the editor did, 459 in width and 256 in height, so its borders
    // and title keep their size. Setting it to 409 by 340 outright would leave too little room
    // inside.
    EXPECT_EQ(frame.cx, frameBefore.cx - (868 - 409));
    EXPECT_EQ(frame.cy, frameBefore.cy - (596 - 340));
  } else {
    // Here the container and the frame keep the sizes they were created with, although the editor
    // inside is now smaller.
    EXPECT_EQ(container.cx, 868);
    EXPECT_EQ(container.cy, 596);
    EXPECT_EQ(frame.cx, frameBefore.cx);
  }
  // The editor is closed before the effect, and both before the host's windows go at the end of
  // the scope.
  dispatch(e, vst::effEditClose);
  dispatch(e, vst::effClose);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HandResizing,
                         ::testing::Values(ResizeCase{"LumoTestContainer", true},
                                           ResizeCase{"HostMDIClient", false}));

}  // namespace
