// Instance messages from a peer that got them wrong: a registered Control and a registered
// Client take arbitrary puts and answer arbitrary gets. Whatever arrives, each must refuse it
// or take it, and their blocks must stay well formed.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/byte_layout.h"
#include "hub/instance_messages.h"
#include "tests/unit/hub/test_instance.h"

namespace {

struct Instances {
  CTestInstance control{InstanceKind::kControl};
  CTestInstance client{InstanceKind::kClient};
};

Instances& instances() {
  static Instances* all = new Instances();  // lives for the whole run, like a host session
  return *all;
}

std::vector<std::uint8_t> message(std::int32_t kind, std::int32_t size, std::int32_t index,
                                  std::int32_t toControl) {
  std::vector<std::uint8_t> m(static_cast<std::size_t>(size), 0);
  hubmsg::writeHeader(m.data(), m.size(), {size, kind, index, toControl});
  return m;
}

}  // namespace

std::vector<std::vector<std::uint8_t>> lumoFuzzSeeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  auto numbering = message(hubmsg::kPutNumbering, hubmsg::kNumberingSize, 0, 1);
  instances().control.registry().numbering().writeTo(numbering.data(), numbering.size());
  hubmsg::writeHeader(numbering.data(), numbering.size(),
                      {hubmsg::kNumberingSize, hubmsg::kPutNumbering, 0, 1});
  seeds.push_back(numbering);
  auto links = message(hubmsg::kPutLinkTable, hubmsg::kLinkTableSize, 0, 1);
  framework::CLayoutWriter(links.data(), links.size()).i32(hubmsg::linkOffset(0, 3), 5);
  seeds.push_back(links);
  auto renumber = message(hubmsg::kRenumber, hubmsg::kRenumberSize, 0, 0);
  hubmsg::writeRenumber(renumber.data(), renumber.size(), 0, 0, hubmsg::kRenumberSwap, 0, 7);
  seeds.push_back(renumber);
  seeds.push_back(message(hubmsg::kGetNumbering, hubmsg::kNumberingSize, 0, 0));
  seeds.push_back(message(hubmsg::kGetLinkTable, hubmsg::kLinkTableSize, 0, 1));
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A sender owns a block as large as the size its kind requires (at most 600 bytes); the
  // fuzzer's bytes fill it and the rest stays zero.
  std::vector<std::uint8_t> block(std::max<std::size_t>(size, hubmsg::kNumberingSize), 0);
  if (size) std::memcpy(block.data(), data, size);

  Instances& all = instances();
  for (CTestInstance* target : {&all.control, &all.client}) {
    std::vector<std::uint8_t> copy = block;
    target->acceptPut(copy.data());
    copy = block;
    target->answerGet(copy.data());
    std::vector<std::uint8_t> numbering(hubmsg::kNumberingSize);
    target->registry().numbering().writeTo(numbering.data(), numbering.size());
    if (!CNumberingBlock::isWellFormed(numbering.data(), numbering.size())) __builtin_trap();
  }
  return 0;
}
