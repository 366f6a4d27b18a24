// The pools of Gate and GateLink objects, gate type words and list release.
#include "circuit/gate.h"

#include <cstring>

ObjectPool gatePool{sizeof(Gate)};
ObjectPool gateLinkPool{sizeof(GateLink)};

namespace {

// Runs as the program ends, after every owner had its chance to release.
struct ForgetSlabsOfLiveRecords {
  ~ForgetSlabsOfLiveRecords() {
    forgetSlabsIfLive(gatePool);
    forgetSlabsIfLive(gateLinkPool);
  }
} forgetSlabsOfLiveRecords;

// In code order, from Inv on.
constexpr const char* kTypeWords[] = {"INV", "AND", "OR", "NAND", "NOR", "XOR", "XNOR"};
constexpr std::int32_t kFirstWordType = typeCode(GateType::Inv);
constexpr std::int32_t kWordTypes = sizeof kTypeWords / sizeof kTypeWords[0];

}  // namespace

const char* gateTypeWord(std::int32_t type) {
  const std::int32_t at = type - kFirstWordType;
  return at >= 0 && at < kWordTypes ? kTypeWords[at] : nullptr;
}

std::int32_t gateTypeOfWord(const char* word, std::size_t length) {
  for (std::int32_t at = 0; at < kWordTypes; ++at) {
    const char* candidate = kTypeWords[at];
    if (std::strlen(candidate) == length && std::memcmp(candidate, word, length) == 0)
      return kFirstWordType + at;
  }
  return 0;
}

void releaseList(GateLink*& list) {
  while (list != nullptr) {
    GateLink* next = list->next;
    delete list;
    list = next;
  }
}
