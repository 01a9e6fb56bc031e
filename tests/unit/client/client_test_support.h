// What the Client tests share: Clients that record what they show, chunks made by hand, a view
// of the hub that every instance in this program shares, and a fixture that leaves the hub as
// it found it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "client/plugin_client.h"
#include "framework/byte_layout.h"
#include "hub/hub_binding.h"
#include "tests/unit/client/test_control.h"

namespace clienttest {

using Bytes = std::vector<std::uint8_t>;
using Registries = std::vector<const CInstanceRegistry*>;

// A Client that keeps every value it shows (the editor's view of it).
class CObservedClient : public CPluginClient {
 public:
  explicit CObservedClient(int inputs = -1, int outputs = -1) : CPluginClient(inputs, outputs) {}
  void showParameter(int index, float value) override {
    std::lock_guard<std::mutex> guard(mMutex);
    mShown.emplace_back(index, value);
  }
  std::vector<std::pair<int, float>> shown() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mShown;
  }
  void clearShown() {
    std::lock_guard<std::mutex> guard(mMutex);
    mShown.clear();
  }

 private:
  std::mutex mMutex;
  std::vector<std::pair<int, float>> mShown;
};

inline std::unique_ptr<CObservedClient> makeClient(int inputs = -1, int outputs = -1) {
  return std::make_unique<CObservedClient>(inputs, outputs);
}

// A Client chunk as a writer of either byte order would save it.
inline Bytes clientChunk(std::int32_t number, std::int32_t version = 0x10102,
                         std::int32_t magic = CPluginClient::kChunkMagic,
                         std::size_t size = CPluginClient::kChunkSize) {
  Bytes chunk(size, 0);
  framework::CLayoutWriter w(chunk.data(), chunk.size());
  w.u32(0, 1);
  w.u32(4, static_cast<std::uint32_t>(CPluginClient::kChunkSize));
  w.i32(8, magic);
  w.i32(12, version);
  w.i32(16, number);
  return chunk;
}

inline Bytes reversedWords(Bytes chunk) {
  framework::reverseWords(chunk.data(), chunk.size() & ~std::size_t{3});
  return chunk;
}

inline std::int32_t wordOf(const void* data, std::size_t index) {
  std::int32_t word = 0;
  std::memcpy(&word, static_cast<const std::uint8_t*>(data) + 4 * index, 4);
  return word;
}

inline Bytes savedChunk(CPluginClient& client) {
  void* data = nullptr;
  const int size = client.getChunk(&data, false);
  if (size <= 0 || !data) return Bytes();
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return Bytes(bytes, bytes + size);
}

inline int restore(CPluginClient& client, const Bytes& chunk) {
  return client.setChunk(chunk.data(), static_cast<int>(chunk.size()), false);
}

// The hub this program's instances share; every test leaves it empty and its flags clear.
class HubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hub.load("Korvane: test", "hub"));
    ASSERT_EQ(hub.clientCount(), 0);
    ASSERT_EQ(hub.controlCount(), 0);
  }
  void TearDown() override {
    EXPECT_EQ(hub.clientCount(), 0) << "a Client outlived its test";
    EXPECT_EQ(hub.controlCount(), 0) << "a Control outlived its test";
    for (int n = 0; n < 128; ++n) {
      EXPECT_FALSE(hub.clientBusy(n)) << "busy left raised for number " << n;
      hub.setClientBusy(n, false);
      hub.setClientLinked(n, false);
      hub.setClientOwner(n, -1);
    }
  }

  CHubBinding hub;
};

}  // namespace clienttest
