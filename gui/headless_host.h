// How the host kit drives an editor on the headless window across a plug-in library's
// boundary. Plain data and function pointers only: the host kit and the plug-in each compile
// this header and share nothing else.
//
// The opt-in is twofold, so that a real host is never misread: the headless window reads its
// parent only while the environment variable LUMO_HEADLESS_EDITOR is "1" (a host that passes an
// X11 window id has no reason to set it), and the parent must then be a CHeadlessHost carrying
// the tag and version below. Anything else makes the open fail without touching the parent.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gui {

constexpr const char* kHeadlessEditorVariable = "LUMO_HEADLESS_EDITOR";
constexpr std::uint32_t kHeadlessHostTag = 0x4C48454Eu;  // "LHEN"
constexpr std::uint32_t kHeadlessHostVersion = 2;

// What the editor's window offers the host while it is open. window is the first argument of
// every call. Positions are client positions (rows from the top).
struct CHeadlessWindowOps {
  // One tick of the repaint timer: the clock moves on by the timer's period, then the window
  // paints (nothing happens while the timer is stopped).
  void (*tick)(void* window);
  // Moves the clock on without a tick.
  void (*advanceClock)(void* window, double ms);
  void (*mouseDown)(void* window, int button, int modifiers, int x, int y);
  void (*mouseUp)(void* window, int button, int x, int y);
  void (*mouseMove)(void* window, int x, int y, int modifiers);
  void (*focusLost)(void* window);
  int (*width)(void* window);
  int (*height)(void* window);
  // What the window shows, width x height straight RGBA rows from the top; false when the
  // buffer holds fewer than width * height * 4 bytes.
  bool (*capture)(void* window, std::uint8_t* rgba, std::size_t size);
  // Chooses the item with this text in the open popup menu or its submenus; false when no
  // menu is open or no item has the text.
  bool (*chooseMenuItem)(void* window, const char* text);
  // The open edit box: its text replaced, then Enter (commit) or Escape (cancel).
  bool (*typeText)(void* window, const char* text, bool enter);
  // The answer the next file dialog gives: a path, or null to cancel.
  void (*answerFileDialog)(void* window, const char* path);
  // Modifier bits held from now on (Shift 1, Ctrl 2, Alt 4).
  void (*setModifiers)(void* window, int modifiers);
  // Whether a popup menu is open; closing it without a choice.
  bool (*menuOpen)(void* window);
  void (*dismissMenu)(void* window);
  // How many popup menus and file dialogs opened so far.
  int (*menusOpened)(void* window);
  int (*fileDialogsOpened)(void* window);
};

// The parent handed to effEditOpen by the host kit. The window fills window and ops when it
// opens and clears them when it closes.
struct CHeadlessHost {
  std::uint32_t tag = kHeadlessHostTag;
  std::uint32_t version = kHeadlessHostVersion;
  void* window = nullptr;
  const CHeadlessWindowOps* ops = nullptr;
};

}  // namespace gui
