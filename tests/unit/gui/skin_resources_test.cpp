// The skins embedded in the two deliverables: each one is found under its id with the resource
// type "PNG" and decodes to the size its widgets are laid out for. On Windows they are read
// from the loaded DLL's resources; natively from the table each deliverable links in.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "gui/skin_decode.h"
#include "platform/library.h"
#include "platform/resource.h"

namespace {

struct Skin {
  int id;
  int width, height;
  int states;  // stacked vertically: 2 for buttons and tabs, 136 for the knob strip
};

const Skin kControlSkins[] = {
    {137, 16, 32, 2},     {138, 16, 32, 2},   {139, 9, 11, 1},    {140, 69, 40, 2},
    {141, 69, 40, 2},     {142, 868, 596, 1}, {143, 868, 596, 1}, {144, 69, 40, 2},
    {145, 44, 26, 2},     {146, 44, 26, 2},   {147, 868, 596, 1}, {148, 409, 340, 1},
    {149, 26, 3400, 136}, {150, 69, 40, 2},   {151, 39, 26, 2},   {152, 14, 28, 2},
    {153, 14, 28, 2},     {154, 82, 32, 2},
};
const Skin kClientSkins[] = {{137, 451, 300, 1}};

// The handle under which a deliverable's resources are read.
void* deliverableModule(const char* name) {
#ifdef _WIN32
  const std::string file = std::string(name) + platform::libraryExtension();
  std::string error;
  void* library = platform::loadLibrary(file.c_str(), &error);
  EXPECT_NE(library, nullptr) << file << ": " << error;
  return library;  // kept loaded for the rest of the program
#else
  void* table = platform::resourceModule(name);
  EXPECT_NE(table, nullptr) << name;
  return table;
#endif
}

void expectSkins(void* module, const Skin* skins, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const Skin& skin = skins[i];
    SCOPED_TRACE(skin.id);
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    ASSERT_TRUE(platform::findResource(module, skin.id, "PNG", &data, &size));
    gui::SkinPixels pixels;
    ASSERT_TRUE(gui::decodeSkinPng(data, size, &pixels));
    EXPECT_EQ(pixels.width, skin.width);
    EXPECT_EQ(pixels.height, skin.height);
    // Every state or frame is drawn: no two neighbours are the same picture.
    const std::size_t part = pixels.bgra.size() / skin.states;
    for (int s = 1; s < skin.states; ++s) {
      EXPECT_NE(std::memcmp(&pixels.bgra[part * (s - 1)], &pixels.bgra[part * s], part), 0)
          << "states " << s - 1 << " and " << s;
    }
  }
}

TEST(SkinResources, EveryControlSkinIsEmbeddedAtItsSize) {
  void* module = deliverableModule("LumoControl");
  ASSERT_NE(module, nullptr);
  expectSkins(module, kControlSkins, std::size(kControlSkins));
}

TEST(SkinResources, TheClientBackgroundIsEmbeddedAtItsSize) {
  void* module = deliverableModule("LumoClient");
  ASSERT_NE(module, nullptr);
  expectSkins(module, kClientSkins, std::size(kClientSkins));
}

TEST(SkinResources, AMissingIdOrTypeGivesNothing) {
  void* module = deliverableModule("LumoClient");
  ASSERT_NE(module, nullptr);
  struct Lookup {
    int id;
    const char* type;
  };
  for (const Lookup& lookup : {Lookup{138, "PNG"}, Lookup{0, "PNG"}, Lookup{137, "BMP"}}) {
    SCOPED_TRACE(lookup.id);
    const std::uint8_t* data = reinterpret_cast<const std::uint8_t*>(&lookup);
    std::size_t size = 99;
    EXPECT_FALSE(platform::findResource(module, lookup.id, lookup.type, &data, &size));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
  }
}

}  // namespace
