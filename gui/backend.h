// What the toolkit's portable core asks of the system: a back buffer to draw into (CSurface),
// the window that shows it and delivers ticks and mouse input (CNativeWindow), and the native
// popup menu, edit box and file dialog. One implementation per back end, chosen by CMake:
// *_win32.cpp (GDI and the real Windows menus and dialogs), *_headless.cpp (a cairo image and a
// scripted stand-in, driven by tests and the host kit), later *_x11.cpp.
//
// Device coordinates here are the system's: x to the right, rows from the top, rectangles with
// exclusive right and bottom edges. The core converts from toolkit coordinates in one place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gui {

struct CDeviceRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;   // exclusive
  std::int32_t bottom = 0;  // exclusive
};

// A colour as bytes (a component c of 0..1 becomes c * 255 truncated).
struct CColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;
};

// A font as the canvas chooses it: face ("Arial" or "Symbol"), character height in pixels.
struct CFontSpec {
  const char* face = "Arial";
  std::int32_t pixelHeight = 12;
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

// Text placement: 0 left, 1 right, 2 centred. Always one line, centred vertically, cut with an
// ellipsis at the end when too long.
enum : int { kAlignLeft = 0, kAlignRight = 1, kAlignCentre = 2 };

// A picture that a surface can draw: premultiplied BGRA.
class CSurfaceImage {
 public:
  virtual ~CSurfaceImage() = default;
};

// The back buffer and its drawing operations. UI thread only.
class CSurface {
 public:
  virtual ~CSurface() = default;
  virtual std::int32_t width() const = 0;
  virtual std::int32_t height() const = 0;
  // Makes the buffer at least width x height (its content may be lost). False on failure.
  virtual bool resize(std::int32_t width, std::int32_t height) = 0;

  // Null: no clip.
  virtual void setClip(const CDeviceRect* clip) = 0;
  // Opaque fill with a solid brush; the colour's alpha is not used.
  virtual void fillRect(const CDeviceRect& rect, CColour colour) = 0;
  // One premultiplied pixel stretched over rect and blended with constantAlpha (0..255); a
  // surface that cannot blend copies the pixel instead.
  virtual void blendRect(const CDeviceRect& rect, CColour premultiplied,
                         std::uint8_t constantAlpha) = 0;
  // A one-pixel line from (x0, y0) to (x1, y1), the end point itself not drawn.
  virtual void line(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                    CColour colour) = 0;
  virtual void setFont(const CFontSpec& font) = 0;
  virtual void text(const char* text, const CDeviceRect& rect, CColour colour, int align) = 0;

  // bgra: width * height * 4 bytes of premultiplied pixels, rows bottom-up (row 0 is the
  // picture's bottom row). Null when the surface cannot make the image.
  virtual std::unique_ptr<CSurfaceImage> createImage(std::int32_t width, std::int32_t height,
                                                     const std::uint8_t* bgra) = 0;
  // Copies the part (srcLeft, srcTop, width, height) of the image, counted from its top-left
  // corner, to (dstLeft, dstTop): blended with the per-pixel alpha and constantAlpha when blend
  // is set and the surface can blend, otherwise copied (transparent pixels show black).
  virtual void drawImage(const CSurfaceImage& image, std::int32_t dstLeft, std::int32_t dstTop,
                         std::int32_t srcLeft, std::int32_t srcTop, std::int32_t width,
                         std::int32_t height, std::uint8_t constantAlpha, bool blend) = 0;
  virtual bool canBlend() const = 0;

  // The pixels as straight RGBA rows from the top, for captures. False when unavailable.
  virtual bool readPixels(std::vector<std::uint8_t>* rgba) const = 0;
};

// A native popup menu. Items are addressed by position from 0; a command that comes back names
// the menu (this object) and the position.
class CNativeMenu {
 public:
  virtual ~CNativeMenu() = default;
  // False when the menu could not be set up (the widget then ignores changes and clicks).
  virtual bool ready() const = 0;
  virtual void appendItem(const char* text, bool checked, bool enabled) = 0;
  virtual void appendSubmenu(const char* text, CNativeMenu& submenu) = 0;
  virtual void checkItem(int position, bool checked) = 0;
  virtual void enableItem(int position, bool enabled) = 0;
};
std::unique_ptr<CNativeMenu> createNativeMenu();

// An open edit box over a label. Enter and Escape come back through CEditBoxEvents; deleting
// the object closes its windows.
class CEditBoxEvents {
 public:
  virtual ~CEditBoxEvents() = default;
  virtual void editReturn() = 0;  // Enter: commit
  virtual void editEscape() = 0;  // Escape: cancel
};
struct CEditBoxRequest {
  std::int32_t screenX = 0;  // the box's bottom-left corner on the screen
  std::int32_t screenY = 0;  // a row from the top of the screen
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::string text;  // shown and selected at the start
  int align = kAlignCentre;
  CFontSpec font;
  int maxLength = 255;
};
class CNativeEditBox {
 public:
  virtual ~CNativeEditBox() = default;
  virtual std::string text() const = 0;  // at most maxLength characters
};

// The file-open dialog. filter: pairs of zero-terminated texts (description, pattern) and a
// final zero. initialFolder may be empty. path receives the chosen file, of at most
// kFileDialogPathBytes - 1 bytes (as long as a Control row's path).
constexpr std::size_t kFileDialogPathBytes = 2048;
struct CFileDialogRequest {
  std::vector<char> filter;
  std::string initialFolder;
  std::string path;
};

// The answer of a file dialog that runs without a modal loop.
class CFileDialogEvents {
 public:
  virtual ~CFileDialogEvents() = default;
  // chosen with the file's path, or cancelled. The handler may close the editor.
  virtual void fileDialogEnded(bool chosen, const std::string& path) = 0;
};

// The core's side of a window: what the system reports.
class CWindowEvents {
 public:
  virtual ~CWindowEvents() = default;
  virtual void onTimer() = 0;         // a tick of the repaint timer
  virtual void onPaintRequest() = 0;  // the system asks for a paint; the next tick repaints
  // Client coordinates as the system gives them: rows from the top.
  virtual void onMouseDown(int button, int modifiers, int x, int y) = 0;
  virtual void onMouseUp(int button, int x, int y) = 0;
  virtual void onMouseMove(int x, int y, int modifiers) = 0;
  virtual void onFocusLost() = 0;
  // A choice in a popup menu opened through popupMenu.
  virtual void onMenuCommand(CNativeMenu* menu, int position) = 0;
};

// The editor's window inside the host's window. UI thread only.
class CNativeWindow {
 public:
  virtual ~CNativeWindow() = default;
  // Creates the window as a child of parent with a back buffer of width x height; false when
  // the window or its buffer cannot be made (nothing is left behind then).
  virtual bool create(void* parent, std::int32_t width, std::int32_t height,
                      CWindowEvents* events) = 0;
  virtual void destroy() = 0;
  virtual void* handle() const = 0;
  virtual CSurface* surface() = 0;  // the back buffer, null before create
  virtual void startTimer(unsigned periodMs) = 0;
  virtual void stopTimer() = 0;
  virtual void present() = 0;  // copies the whole back buffer to the window
  virtual void setSize(std::int32_t width, std::int32_t height) = 0;
  virtual void captureMouse() = 0;
  virtual void releaseMouse() = 0;
  virtual void setFocus() = 0;
  // Client position (rows from the top) to screen position.
  virtual void clientToScreen(std::int32_t* x, std::int32_t* y) const = 0;
  // Milliseconds of a monotonic tick count; the 55 ms double-press rule reads it.
  virtual double nowMs() const = 0;
  // Modifier bits held now (Shift 1, Ctrl 2, Alt 4).
  virtual int modifiers() const = 0;
  // False when blending is unavailable and images are copied (told to the user once per open
  // on Windows).
  virtual bool canBlend() const = 0;

  // Opens menu below the screen point; a choice comes back later as onMenuCommand.
  virtual void popupMenu(CNativeMenu& menu, std::int32_t screenX, std::int32_t screenY) = 0;
  // Null when the box cannot be created.
  virtual std::unique_ptr<CNativeEditBox> openEditBox(const CEditBoxRequest& request,
                                                      CEditBoxEvents* events) = 0;
  // Runs the dialog; true with request.path set when the user chose a file. The dialog and
  // popupMenu run modal loops in which ticks go on and the editor may be closed: this object
  // may then be destroyed while the call is still on the stack, so an implementation touches
  // nothing of its own after the modal call returns unless it knows it still exists, and the
  // caller checks its own liveness the same way.
  virtual bool openFileDialog(CFileDialogRequest* request) = 0;
  // The dialog without a modal loop, where the back end has one (X11): true when it shows now.
  // It runs from the idle calls like the menus, the editor ignores its own input meanwhile, and
  // events hears the answer from a later idle call, unless it is gone by then or the dialog
  // was ended (endFileDialog, the window closed or destroyed by the host: cancelled). False
  // where the dialog is modal: openFileDialog runs it.
  virtual bool startFileDialog(const CFileDialogRequest& request,
                               std::weak_ptr<CFileDialogEvents> events) {
    (void)request, (void)events;
    return false;
  }
  // Ends a running file dialog as cancelled (the editor closes).
  virtual void endFileDialog() = 0;
  // The host's idle call on its UI thread (effEditIdle): a window that has no timer of its
  // own handles its events and runs its due ticks here.
  virtual void idle() {}
};

// The back end's window for an editor of the given module (Windows: the library's instance).
std::unique_ptr<CNativeWindow> createNativeWindow(void* moduleInstance);

}  // namespace gui
