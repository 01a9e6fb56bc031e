// The back buffer on Windows: one memory DC with the buffer bitmap selected for its whole life,
// a second memory DC that images are selected into while they are drawn, and a 1 x 1 DIB
// section in a third that blended fills stretch. Brush, pen and font are kept and replaced only
// when the colour or the font changes, so a tick of many fills in few colours makes few objects.
#include "gui/surface_win32.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace gui {

// A missing DLL or export leaves mFunction null, which is the value createGdiSurface takes to mean
// plain copying.
CAlphaBlendLibrary::CAlphaBlendLibrary() {
  HMODULE library = LoadLibraryA("msimg32.dll");
  if (!library) return;
  mLibrary = library;
  mFunction = reinterpret_cast<void*>(GetProcAddress(library, "AlphaBlend"));
}

// The address from function() dies with the module, so this object must outlive the surfaces that
// were given it.
CAlphaBlendLibrary::~CAlphaBlendLibrary() {
  if (mLibrary) FreeLibrary(static_cast<HMODULE>(mLibrary));
}

namespace {

using AlphaBlendFunction = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int,
                                         BLENDFUNCTION);

// Drops alpha and packs red into the low byte: red 255, green 128, blue 0 becomes 0x000080FF.
COLORREF gdiColour(CColour c) {
  return RGB(c.red, c.green, c.blue);
}

// Describes 32-bit uncompressed pixels, whose rows need no padding, so a whole picture is width *
// height * 4 bytes in one run.
BITMAPINFO dibInfo(std::int32_t width, std::int32_t height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // positive: bottom-up, negative: top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// Owns its bitmap. GDI will not delete a bitmap that is selected into a DC, which is why drawImage
// puts the previous one back before it returns.
class CGdiImage : public CSurfaceImage {
 public:
  CGdiImage(HBITMAP bitmap, std::int32_t width, std::int32_t height)
      : mBitmap(bitmap), mWidth(width), mHeight(height) {}
  ~CGdiImage() override { DeleteObject(mBitmap); }
  HBITMAP bitmap() const { return mBitmap; }
  std::int32_t width() const { return mWidth; }
  std::int32_t height() const { return mHeight; }

 private:
  HBITMAP mBitmap;
  std::int32_t mWidth;
  std::int32_t mHeight;
};

// Borrows the window DC and the AlphaBlend address, and owns the other GDI handles it holds. Pen,
// font and buffer stay selected in mMemory between calls, so each replacement is selected before
// its predecessor is deleted.
class CGdiSurface : public CSurface {
 public:
  CGdiSurface(HDC windowDc, void* alphaBlend)
      : mWindowDc(windowDc), mBlend(reinterpret_cast<AlphaBlendFunction>(alphaBlend)) {}

  // The DC's first objects go back in before anything is deleted, since a selected object cannot
  // be. The brush needs no such step: it is passed to FillRect and never selected. The null checks
  // let this run after an init that stopped halfway.
  ~CGdiSurface() override {
    if (mMemory) {
      SelectClipRgn(mMemory, nullptr);
      if (mOriginalBitmap) SelectObject(mMemory, mOriginalBitmap);
      if (mOriginalPen) SelectObject(mMemory, mOriginalPen);
      if (mOriginalFont) SelectObject(mMemory, mOriginalFont);
      DeleteDC(mMemory);
    }
    if (mBuffer) DeleteObject(mBuffer);
    if (mPen) DeleteObject(mPen);
    if (mBrush) DeleteObject(mBrush);
    if (mFont) DeleteObject(mFont);
    if (mPixelDc) {
      if (mPixelOriginal) SelectObject(mPixelDc, mPixelOriginal);
      DeleteDC(mPixelDc);
    }
    if (mPixel) DeleteObject(mPixel);
    if (mImageDc) DeleteDC(mImageDc);
  }

  // Must succeed before any drawing. On false the handles made so far stay in the members for the
  // destructor to free.
  bool init(std::int32_t width, std::int32_t height) {
    mMemory = CreateCompatibleDC(mWindowDc);
    mImageDc = CreateCompatibleDC(mWindowDc);
    mPixelDc = CreateCompatibleDC(mWindowDc);
    if (!mMemory || !mImageDc || !mPixelDc) return false;
    BITMAPINFO info = dibInfo(1, 1);
    void* bits = nullptr;
    mPixel = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!mPixel || !bits) return false;
    // This address stays valid while mPixel exists; blendRect writes its colour straight through
    // it.
    mPixelBits = static_cast<std::uint8_t*>(bits);
    mPixelOriginal = SelectObject(mPixelDc, mPixel);
    return resize(width, height);
  }

  std::int32_t width() const override { return mWidth; }
  std::int32_t height() const override { return mHeight; }

  bool resize(std::int32_t width, std::int32_t height) override {
    if (width <= 0 || height <= 0) return false;
    if (mBuffer && width == mWidth && height == mHeight) return true;
    // Made from the window's DC because a new memory DC holds a monochrome bitmap, and a buffer
    // compatible with that would be monochrome too. On failure the old buffer and size stay in
    // use.
    HBITMAP buffer = CreateCompatibleBitmap(mWindowDc, width, height);
    if (!buffer) return false;
    HGDIOBJ previous = SelectObject(mMemory, buffer);
    // The first call alone sees the bitmap the DC was created with; later calls get back the
    // previous buffer, which is deleted below.
    if (!mOriginalBitmap) mOriginalBitmap = previous;
    if (mBuffer) DeleteObject(mBuffer);
    mBuffer = buffer;
    mWidth = width;
    mHeight = height;
    return true;
  }

  // Replaces the previous clip rather than intersecting with it; null removes it. The right and
  // bottom edges lie outside the region.
  void setClip(const CDeviceRect* clip) override {
    if (!clip) {
      SelectClipRgn(mMemory, nullptr);
      return;
    }
    HRGN region = CreateRectRgn(clip->left, clip->top, clip->right, clip->bottom);
    if (!region) return;
    SelectClipRgn(mMemory, region);  // the DC keeps a copy
    DeleteObject(region);
  }

  // Opaque: the colour's alpha is not used. FillRect leaves out the right and bottom edges, so
  // left 2, right 5 paints columns 2 to 4.
  void fillRect(const CDeviceRect& rect, CColour colour) override {
    HBRUSH brush = brushFor(colour);
    if (!brush) return;
    RECT r{rect.left, rect.top, rect.right, rect.bottom};
    FillRect(mMemory, &r, brush);
  }

  // Stretches the single pixel over the rectangle. With constantAlpha 255, a premultiplied red of
  // 128 with alpha 128 over a red of 200 gives 128 + 200 * 127 / 255, about 228. Without
  // AlphaBlend the colour bytes are copied as they are and both alphas have no effect.
  void blendRect(const CDeviceRect& rect, CColour premultiplied,
                 std::uint8_t constantAlpha) override {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return;
    GdiFlush();  // the DIB's bits may be written only when GDI is done with them
    mPixelBits[0] = premultiplied.blue;
    mPixelBits[1] = premultiplied.green;
    mPixelBits[2] = premultiplied.red;
    mPixelBits[3] = premultiplied.alpha;
    if (mBlend) {
      BLENDFUNCTION blend{AC_SRC_OVER, 0, constantAlpha, AC_SRC_ALPHA};
      mBlend(mMemory, rect.left, rect.top, width, height, mPixelDc, 0, 0, 1, 1, blend);
    } else {
      StretchBlt(mMemory, rect.left, rect.top, width, height, mPixelDc, 0, 0, 1, 1, SRCCOPY);
    }
  }

  // LineTo stops short of its end point: from (0, 5) to (10, 5) it paints x 0 to 9.
  void line(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
            CColour colour) override {
    if (!selectPen(colour)) return;
    MoveToEx(mMemory, x0, y0, nullptr);
    LineTo(mMemory, x1, y1);
  }

  // The new font is created and selected before the old one is deleted, so a failure keeps the
  // current font in use.
  void setFont(const CFontSpec& font) override {
    HFONT created = static_cast<HFONT>(createGdiFont(font));
    if (!created) return;
    HGDIOBJ previous = SelectObject(mMemory, created);
    if (!mOriginalFont) mOriginalFont = previous;
    if (mFont) DeleteObject(mFont);
    mFont = created;
  }

  void text(const char* text, const CDeviceRect& rect, CColour colour, int align) override {
    if (!text) return;
    SetBkMode(mMemory, TRANSPARENT);
    SetTextColor(mMemory, gdiColour(colour));
    // DT_VCENTER works only together with DT_SINGLELINE. DT_NOPREFIX prints an ampersand as itself
    // instead of underlining the next letter. With neither alignment flag added below, the text
    // starts at the left.
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (align == kAlignRight) format |= DT_RIGHT;
    if (align == kAlignCentre) format |= DT_CENTER;
    RECT r{rect.left, rect.top, rect.right, rect.bottom};
    DrawTextA(mMemory, text, -1, &r, format);
  }

  // Copies the pixels, so bgra may be released afterwards. The positive height makes the DIB
  // bottom-up: the first row of bgra is the bottom line of the picture. The colours must already
  // be premultiplied, as AC_SRC_ALPHA expects in drawImage.
  std::unique_ptr<CSurfaceImage> createImage(std::int32_t width, std::int32_t height,
                                             const std::uint8_t* bgra) override {
    if (width <= 0 || height <= 0 || !bgra) return nullptr;
    BITMAPINFO info = dibInfo(width, height);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
      if (bitmap) DeleteObject(bitmap);
      return nullptr;
    }
    std::memcpy(bits, bgra, static_cast<std::size_t>(width) * height * 4);
    return std::make_unique<CGdiImage>(bitmap, width, height);
  }

  // The image must come from createImage of this class, as the cast is unchecked. When blend is
  // false or AlphaBlend is missing, the pixels are copied and constantAlpha is ignored.
  void drawImage(const CSurfaceImage& image, std::int32_t dstLeft, std::int32_t dstTop,
                 std::int32_t srcLeft, std::int32_t srcTop, std::int32_t width, std::int32_t height,
                 std::uint8_t constantAlpha, bool blend) override {
    const auto& picture = static_cast<const CGdiImage&>(image);
    // AlphaBlend refuses a source that reaches outside the picture: draw the part inside it.
    if (srcLeft < 0) {
      // The destination moves with the cut so that the visible part keeps its place: srcLeft -3
      // with width 10 becomes srcLeft 0, width 7, drawn 3 pixels further right.
      dstLeft -= srcLeft;
      width += srcLeft;
      srcLeft = 0;
    }
    if (srcTop < 0) {
      dstTop -= srcTop;
      height += srcTop;
      srcTop = 0;
    }
    // A picture 20 wide read from srcLeft 15 has 5 columns left. A start beyond the edge makes the
    // width negative, and nothing is drawn.
    width = std::min(width, picture.width() - srcLeft);
    height = std::min(height, picture.height() - srcTop);
    if (width <= 0 || height <= 0) return;
    HGDIOBJ previous = SelectObject(mImageDc, picture.bitmap());
    if (blend && mBlend) {
      BLENDFUNCTION function{AC_SRC_OVER, 0, constantAlpha, AC_SRC_ALPHA};
      mBlend(mMemory, dstLeft, dstTop, width, height, mImageDc, srcLeft, srcTop, width, height,
             function);
    } else {
      BitBlt(mMemory, dstLeft, dstTop, width, height, mImageDc, srcLeft, srcTop, SRCCOPY);
    }
    SelectObject(mImageDc, previous);
  }

  bool canBlend() const override { return mBlend != nullptr; }
  HDC memoryDc() const { return mMemory; }

  // Copies the buffer into a temporary top-down DIB, because a compatible bitmap has no directly
  // readable bits, then swaps blue and red. On failure rgba is left as it was.
  bool readPixels(std::vector<std::uint8_t>* rgba) const override {
    if (!rgba || !mBuffer) return false;
    BITMAPINFO info = dibInfo(mWidth, -mHeight);
    void* bits = nullptr;
    HBITMAP copy = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(mWindowDc);
    bool ok = false;
    if (copy && bits && dc) {
      HGDIOBJ previous = SelectObject(dc, copy);
      ok = BitBlt(dc, 0, 0, mWidth, mHeight, mMemory, 0, 0, SRCCOPY) != 0;
      // The copy may still sit in GDI's batch; its bits can be read only after the flush.
      GdiFlush();
      if (ok) {
        const std::size_t count = static_cast<std::size_t>(mWidth) * mHeight;
        const auto* source = static_cast<const std::uint8_t*>(bits);
        rgba->resize(count * 4);
        for (std::size_t i = 0; i < count; ++i) {
          (*rgba)[4 * i + 0] = source[4 * i + 2];
          (*rgba)[4 * i + 1] = source[4 * i + 1];
          (*rgba)[4 * i + 2] = source[4 * i + 0];
          (*rgba)[4 * i + 3] = 255;
        }
      }
      SelectObject(dc, previous);
    }
    if (dc) DeleteDC(dc);
    if (copy) DeleteObject(copy);
    return ok;
  }

 private:
  // The returned brush stays owned by the surface and lasts until a call with another colour. The
  // handle is tested first because the initial mBrushColour, 0, is also black.
  HBRUSH brushFor(CColour colour) {
    const COLORREF wanted = gdiColour(colour);
    if (mBrush && mBrushColour == wanted) return mBrush;
    HBRUSH brush = CreateSolidBrush(wanted);
    if (!brush) return nullptr;
    if (mBrush) DeleteObject(mBrush);
    mBrush = brush;
    mBrushColour = wanted;
    return mBrush;
  }

  // Leaves the pen selected, so a run of lines in one colour makes no further GDI calls here. If
  // creation fails, the old pen stays and line draws nothing.
  bool selectPen(CColour colour) {
    const COLORREF wanted = gdiColour(colour);
    if (mPen && mPenColour == wanted) return true;
    HPEN pen = CreatePen(PS_SOLID, 1, wanted);
    if (!pen) return false;
    HGDIOBJ previous = SelectObject(mMemory, pen);
    if (!mOriginalPen) mOriginalPen = previous;
    if (mPen) DeleteObject(mPen);
    mPen = pen;
    mPenColour = wanted;
    return true;
  }

  // Not owned: neither released nor deleted here.
  HDC mWindowDc;
  AlphaBlendFunction mBlend;
  HDC mMemory = nullptr;
  HBITMAP mBuffer = nullptr;
  // Like mOriginalPen and mOriginalFont, set once at the first replacement and handed back in the
  // destructor.
  HGDIOBJ mOriginalBitmap = nullptr;
  std::int32_t mWidth = 0;
  std::int32_t mHeight = 0;
  HDC mImageDc = nullptr;
  HDC mPixelDc = nullptr;
  HBITMAP mPixel = nullptr;
  HGDIOBJ mPixelOriginal = nullptr;
  std::uint8_t* mPixelBits = nullptr;
  HBRUSH mBrush = nullptr;
  COLORREF mBrushColour = 0;
  HPEN mPen = nullptr;
  COLORREF mPenColour = 0;
  HGDIOBJ mOriginalPen = nullptr;
  HFONT mFont = nullptr;
  HGDIOBJ mOriginalFont = nullptr;
};

}  // namespace

// A failed init destroys the partly built surface on return, and its destructor frees what had
// been made.
std::unique_ptr<CSurface> createGdiSurface(void* windowDc, std::int32_t width, std::int32_t height,
                                           void* alphaBlend) {
  if (!windowDc) return nullptr;
  auto surface = std::make_unique<CGdiSurface>(static_cast<HDC>(windowDc), alphaBlend);
  if (!surface->init(width, height)) return nullptr;
  return surface;
}

// The DC still belongs to the surface and must not be deleted by the caller. The cast is
// unchecked.
void* gdiSurfaceDc(const CSurface& surface) {
  return static_cast<const CGdiSurface&>(surface).memoryDc();
}

void* createGdiFont(const CFontSpec& font) {
  LOGFONTA lf{};
  // A negative height asks for the character height without internal leading; a positive one would
  // mean the whole cell.
  lf.lfHeight = -font.pixelHeight;
  lf.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = font.italic ? 1 : 0;
  lf.lfUnderline = font.underline ? 1 : 0;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfOutPrecision = OUT_STRING_PRECIS;
  lf.lfClipPrecision = CLIP_STROKE_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  const char* face = font.face ? font.face : "Arial";
  lf.lfPitchAndFamily = std::strcmp(face, "Symbol") == 0 ? 0x50 : 0x22;
  // The zeroed struct supplies the terminator, since at most LF_FACESIZE - 1 characters are
  // copied; longer names are cut.
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

}  // namespace gui
