// The skin decoder against PNGs made here with libpng's writer: every colour type and depth the
// conversions cover, the bottom-up row order, the premultiply, and damaged data that must end
// the load without reading past it.
#include "gui/skin_decode.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct PngSpec {
  int width, height;
  int colourType;
  int bitDepth;
  Bytes samples;  // rows top-down, packed as the PNG stores them (16-bit big-endian)
  std::vector<png_color> palette;
  Bytes paletteAlpha;        // tRNS of a palette image
  int transparentGrey = -1;  // tRNS of a grey image
  bool interlaced = false;
  std::size_t pixelChunkSize = 0;  // the largest IDAT chunk the writer makes; 0: its default
};

void appendToVector(png_structp png, png_bytep data, png_size_t length) {
  Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

bool writeInto(png_structp png, png_infop info, const PngSpec& wanted, Bytes* out) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, out, appendToVector, nullptr);
  if (wanted.pixelChunkSize > 0) png_set_compression_buffer_size(png, wanted.pixelChunkSize);
  png_set_IHDR(png, info, wanted.width, wanted.height, wanted.bitDepth, wanted.colourType,
               wanted.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!wanted.palette.empty()) {
    png_set_PLTE(png, info, wanted.palette.data(), static_cast<int>(wanted.palette.size()));
  }
  if (!wanted.paletteAlpha.empty()) {
    png_set_tRNS(png, info, wanted.paletteAlpha.data(),
                 static_cast<int>(wanted.paletteAlpha.size()), nullptr);
  }
  if (wanted.transparentGrey >= 0) {
    png_color_16 grey{};
    grey.gray = static_cast<png_uint_16>(wanted.transparentGrey);
    png_set_tRNS(png, info, nullptr, 0, &grey);
  }
  png_write_info(png, info);
  const std::size_t rowBytes = wanted.samples.size() / wanted.height;
  std::vector<png_bytep> rows;
  for (int y = 0; y < wanted.height; ++y) {
    rows.push_back(const_cast<png_bytep>(wanted.samples.data() + rowBytes * y));
  }
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  return true;
}

Bytes makePng(const PngSpec& wanted) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const bool ok = writeInto(png, info, wanted, &out);
  png_destroy_write_struct(&png, &info);
  EXPECT_TRUE(ok);
  return out;
}

// Decodes from an exact-size heap copy, so that a read past the data is a heap overflow that
// AddressSanitizer reports.
bool decodeExact(const Bytes& png, std::size_t length, gui::SkinPixels* out) {
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[length > 0 ? length : 1]);
  if (length > 0) std::memcpy(copy.get(), png.data(), length);
  return gui::decodeSkinPng(copy.get(), length, out);
}

// ---------------------------------------------------------------- formats

struct FormatCase {
  const char* name;
  PngSpec wanted;
  // The decoded 2 x 2 buffer, bottom row first, each pixel blue, green, red, alpha.
  Bytes bgra;
};

class SkinDecodeFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(SkinDecodeFormat, DecodesToPremultipliedBgraRowsBottomUp) {
  const FormatCase& c = GetParam();
  const Bytes png = makePng(c.wanted);
  gui::SkinPixels pixels;
  ASSERT_TRUE(decodeExact(png, png.size(), &pixels));
  EXPECT_EQ(pixels.width, 2);
  EXPECT_EQ(pixels.height, 2);
  EXPECT_EQ(pixels.bgra, c.bgra);
}

const std::vector<png_color> kPalette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// Top row: red, green; bottom row: blue, white (or the grey and alpha equivalents).
const FormatCase kFormats[] = {
    {"Rgb8",
     {2, 2, PNG_COLOR_TYPE_RGB, 8, {255, 0, 0, 0, 255, 0, /**/ 0, 0, 255, 255, 255, 255}},
     {254, 0, 0, 255, 254, 254, 254, 255, /**/ 0, 0, 254, 255, 0, 254, 0, 255}},
    {"RgbaPremultipliesAndClearsTransparentPixels",
     {2,
      2,
      PNG_COLOR_TYPE_RGB_ALPHA,
      8,
      {255, 255, 255, 255, 30, 20, 10, 0, /**/ 200, 100, 50, 128, 0, 0, 0, 255}},
     {25, 50, 100, 128, 0, 0, 0, 255, /**/ 254, 254, 254, 255, 0, 0, 0, 0}},
    {"Palette",
     {2, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, /**/ 2, 3}, kPalette},
     {254, 0, 0, 255, 254, 254, 254, 255, /**/ 0, 0, 254, 255, 0, 254, 0, 255}},
    {"PaletteWithTransparency",
     {2, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, /**/ 2, 3}, kPalette, {128, 0, 255, 255}},
     {254, 0, 0, 255, 254, 254, 254, 255, /**/ 0, 0, 127, 128, 0, 0, 0, 0}},
    {"PalettePacked2Bit",
     {2, 2, PNG_COLOR_TYPE_PALETTE, 2, {0x10, /**/ 0xb0}, kPalette},
     {254, 0, 0, 255, 254, 254, 254, 255, /**/ 0, 0, 254, 255, 0, 254, 0, 255}},
    {"Grey8",
     {2, 2, PNG_COLOR_TYPE_GRAY, 8, {200, 0, /**/ 255, 64}},
     {254, 254, 254, 255, 63, 63, 63, 255, /**/ 199, 199, 199, 255, 0, 0, 0, 255}},
    {"Grey1Bit",
     {2, 2, PNG_COLOR_TYPE_GRAY, 1, {0x40, /**/ 0x80}},
     {254, 254, 254, 255, 0, 0, 0, 255, /**/ 0, 0, 0, 255, 254, 254, 254, 255}},
    {"GreyWithTransparentValue",
     {2, 2, PNG_COLOR_TYPE_GRAY, 8, {200, 7, /**/ 7, 255}, {}, {}, 7},
     {0, 0, 0, 0, 254, 254, 254, 255, /**/ 199, 199, 199, 255, 0, 0, 0, 0}},
    {"GreyAlpha",
     {2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {100, 128, 255, 0, /**/ 255, 255, 10, 255}},
     {254, 254, 254, 255, 9, 9, 9, 255, /**/ 50, 50, 50, 128, 0, 0, 0, 0}},
    {"Rgb16StripsToHighBytes",
     {2,
      2,
      PNG_COLOR_TYPE_RGB,
      16,
      {0xff,
       0xff,
       0,
       0,
       0x80,
       0x00,
       /**/ 0,
       0,
       0,
       0,
       0,
       0,
       /* bottom */ 0x12,
       0x34,
       0x56,
       0x78,
       0x9a,
       0xbc,
       /**/ 0xff,
       0xff,
       0xff,
       0xff,
       0xff,
       0xff}},
     {0x99, 0x55, 0x11, 255, 254, 254, 254, 255, /**/ 127, 0, 254, 255, 0, 0, 0, 255}},
    {"Rgba16",
     {2,
      2,
      PNG_COLOR_TYPE_RGB_ALPHA,
      16,
      {0xff,
       0xff,
       0xff,
       0xff,
       0xff,
       0xff,
       0x80,
       0x00,
       /**/ 0,
       0,
       0,
       0,
       0,
       0,
       0xff,
       0xff,
       /* bottom */ 0xff,
       0xff,
       0,
       0,
       0,
       0,
       0,
       0,
       /**/ 0,
       0,
       0,
       0,
       0xff,
       0xff,
       0xff,
       0xff}},
     {0, 0, 0, 0, 254, 0, 0, 255, /**/ 127, 127, 127, 128, 0, 0, 0, 255}},
    {"InterlacedRgb8",
     {2,
      2,
      PNG_COLOR_TYPE_RGB,
      8,
      {255, 0, 0, 0, 255, 0, /**/ 0, 0, 255, 255, 255, 255},
      {},
      {},
      -1,
      true},
     {254, 0, 0, 255, 254, 254, 254, 255, /**/ 0, 0, 254, 255, 0, 254, 0, 255}},
};

INSTANTIATE_TEST_SUITE_P(Formats, SkinDecodeFormat, testing::ValuesIn(kFormats),
                         [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------- damaged data

// 40 x 30, opaque, of noise that does not compress, with the pixel data in chunks of 64 bytes,
// so that a cut inside the data leaves rows that were decoded.
Bytes opaquePicture() {
  PngSpec wanted{40, 30, PNG_COLOR_TYPE_RGB, 8, {}};
  wanted.pixelChunkSize = 64;
  std::uint32_t noise = 12345;
  for (int i = 0; i < wanted.width * wanted.height * 3; ++i) {
    noise = noise * 1664525u + 1013904223u;
    wanted.samples.push_back(static_cast<std::uint8_t>(noise >> 24));
  }
  return makePng(wanted);
}

// Signature (8) and the whole IHDR chunk (25) end at byte 33; the first chunk after it ends
// the header that the decoder needs before it knows the size.
constexpr std::size_t kHeaderEnd = 33;

TEST(SkinDecodeDamaged, TruncatedDataEndsTheLoadAtEveryCut) {
  const Bytes png = opaquePicture();
  gui::SkinPixels whole;
  ASSERT_TRUE(decodeExact(png, png.size(), &whole));
  for (std::size_t cut : {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{20},
                          kHeaderEnd, png.size() / 2, png.size() - 13, png.size() - 1}) {
    SCOPED_TRACE(cut);
    gui::SkinPixels pixels;
    EXPECT_FALSE(decodeExact(png, cut, &pixels));
    if (cut <= kHeaderEnd) {
      EXPECT_EQ(pixels.width, 0);
      EXPECT_EQ(pixels.height, 0);
      EXPECT_TRUE(pixels.bgra.empty());
    } else {
      EXPECT_EQ(pixels.width, 40);
      EXPECT_EQ(pixels.height, 30);
      EXPECT_EQ(pixels.bgra.size(), std::size_t{40 * 30 * 4});
    }
  }
}

TEST(SkinDecodeDamaged, CutInsideTheRowsKeepsTheTopRowsAndLeavesTheRestTransparent) {
  const Bytes png = opaquePicture();
  gui::SkinPixels whole, part;
  ASSERT_TRUE(decodeExact(png, png.size(), &whole));
  ASSERT_FALSE(decodeExact(png, png.size() / 2, &part));
  const std::size_t stride = 40 * 4;
  // The first PNG row is the top row, the last in the buffer; it decoded as in the whole one.
  const Bytes topWhole(whole.bgra.end() - stride, whole.bgra.end());
  const Bytes topPart(part.bgra.end() - stride, part.bgra.end());
  EXPECT_EQ(topPart, topWhole);
  // The bottom row was never read.
  EXPECT_EQ(Bytes(part.bgra.begin(), part.bgra.begin() + stride), Bytes(stride, 0));
}

std::uint32_t readBigEndian(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void writeBigEndian(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// The offset of the first (or the last) chunk of this type.
std::size_t chunkOffset(const Bytes& png, const char* type, bool last = false) {
  std::size_t found = 0;
  for (std::size_t at = 8; at + 12 <= png.size(); at += 12 + readBigEndian(&png[at])) {
    if (std::memcmp(&png[at + 4], type, 4) != 0) continue;
    found = at;
    if (!last) break;
  }
  if (found == 0) ADD_FAILURE() << "no " << type << " chunk";
  return found;
}

// Rewrites a chunk's CRC after its content was changed on purpose.
void fixCrc(Bytes* png, std::size_t chunk) {
  const std::uint32_t length = readBigEndian(&(*png)[chunk]);
  const std::uint8_t* typeAndData = &(*png)[chunk + 4];
  writeBigEndian(&(*png)[chunk + 8 + length],
                 static_cast<std::uint32_t>(crc32(0, typeAndData, length + 4)));
}

struct Corruption {
  const char* name;
  void (*apply)(Bytes*);
  bool sizeKnown;
};

const Corruption kCorruptions[] = {
    {"BadSignature", [](Bytes* p) { (*p)[1] = 'X'; }, false},
    {"BadHeaderChecksum", [](Bytes* p) { (*p)[29] ^= 0xff; }, false},
    {"HugeSizeWithValidChecksum",
     [](Bytes* p) {
       writeBigEndian(&(*p)[16], 60000);
       writeBigEndian(&(*p)[20], 60000);
       fixCrc(p, 8);
     },
     false},
    {"UnknownColourType",
     [](Bytes* p) {
       (*p)[25] = 5;
       fixCrc(p, 8);
     },
     false},
    {"PixelDataWithBadChecksum", [](Bytes* p) { (*p)[chunkOffset(*p, "IDAT") + 20] ^= 0x5a; },
     true},
    {"GarbledPixelDataWithValidChecksum",
     [](Bytes* p) {
       const std::size_t idat = chunkOffset(*p, "IDAT");
       for (std::size_t i = idat + 10; i < idat + 40; ++i) (*p)[i] = static_cast<std::uint8_t>(i);
       fixCrc(p, idat);
     },
     true},
    {"PixelChunkLengthPastTheEnd",
     [](Bytes* p) {
       const std::size_t last = chunkOffset(*p, "IDAT", true);
       writeBigEndian(&(*p)[last], readBigEndian(&(*p)[last]) + 1000);
     },
     true},
};

class SkinDecodeCorrupt : public testing::TestWithParam<Corruption> {};

TEST_P(SkinDecodeCorrupt, EndsTheLoadWithoutReadingPastTheData) {
  Bytes png = opaquePicture();
  GetParam().apply(&png);
  gui::SkinPixels pixels;
  EXPECT_FALSE(decodeExact(png, png.size(), &pixels));
  if (GetParam().sizeKnown) {
    EXPECT_EQ(pixels.width, 40);
    EXPECT_EQ(pixels.height, 30);
    EXPECT_EQ(pixels.bgra.size(), std::size_t{40 * 30 * 4});
  } else {
    EXPECT_EQ(pixels.width, 0);
    EXPECT_TRUE(pixels.bgra.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Damage, SkinDecodeCorrupt, testing::ValuesIn(kCorruptions),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(SkinDecodeDamaged, NoDataAtAllGivesNothing) {
  gui::SkinPixels pixels;
  pixels.width = 5;
  EXPECT_FALSE(gui::decodeSkinPng(nullptr, 100, &pixels));
  EXPECT_EQ(pixels.width, 0);
  EXPECT_TRUE(pixels.bgra.empty());
}

}  // namespace
