// Looking ahead of the line being read.
//
// Numbers a gate file hands out in no particular order make every insert a
// walk through memory the cache does not hold. The bytes held ahead of the
// line being read tell which numbers come next: for each gate line's number
// below the largest stored, a walk towards it is started LookAhead::kLines
// lines early, so that its insert finds the way down fetched (a number above
// every stored one needs none: its path is the hot right edge). Such a
// line's inputs are mostly among the recent records: their slots are fetched
// when the line is seen, and half-way to it the records they hold, or a walk
// is started for a number they do not hold (PATHSPAN_WITHOUT_LOOK_AHEAD
// turns the walks off; what they gain is in docs/speed_tricks.md).
//
// The recent records: one slot per number's low bits, since a gate line
// mostly names nodes declared shortly before it, and a hit saves a walk down
// the tree (PATHSPAN_WITHOUT_RECENT_RECORDS; its gain is in
// docs/speed_tricks.md). Slots only ever hold stored records. The table size
// and the lines seen ahead were not tuned.
#include "reader/look_ahead.h"

#include <cstdlib>
#include <cstring>

#include "reader/gate_file_bytes.h"

namespace look_ahead {

namespace {

using gate_file::isBlank;
using gate_file::isDigit;
using gate_file::readNumber;
using gate_file::skipItem;

constexpr std::uint32_t kRecentSlots = std::uint32_t{1} << 16;

RecentSlot& slotOf(const LookAhead& ahead, std::uint32_t key) {
  return ahead.recent[key & (kRecentSlots - 1)];
}

#if !defined(PATHSPAN_WITHOUT_LOOK_AHEAD)
// The first inputs of the gate line at p, their slots fetched.
void noteInputs(LookAhead& ahead, InputsAhead& inputs, const char* p, const char* end) {
  for (p = skipItem(skipItem(p, end), end);
       p != end && isDigit(*p) && inputs.count < InputsAhead::kMax; p = skipItem(p, end)) {
    const std::int32_t number = readNumber(p, end);
    inputs.number[inputs.count++] = number;
    __builtin_prefetch(&slotOf(ahead, static_cast<std::uint32_t>(number)));
  }
}

void checkInputs(LookAhead& ahead, const AVLTree& index, const InputsAhead& inputs) {
  for (int i = 0; i < inputs.count; ++i) {
    const auto key = static_cast<std::uint32_t>(inputs.number[i]);
    const RecentSlot& slot = slotOf(ahead, key);
    if (slot.gate != nullptr && slot.id == inputs.number[i]) {
      __builtin_prefetch(slot.gate);
    } else {
      index.prefetchPath(key, ahead.walks);
    }
  }
}
#endif

}  // namespace

void startLookAhead(LookAhead& ahead) {
#if !defined(PATHSPAN_WITHOUT_RECENT_RECORDS)
  // From calloc the slots cost nothing until first used (pages of zeros).
  ahead.recent = static_cast<RecentSlot*>(std::calloc(kRecentSlots, sizeof(RecentSlot)));
#else
  (void)ahead;
#endif
}

void endLookAhead(LookAhead& ahead) {
  std::free(ahead.recent);
  ahead.recent = nullptr;
}

Gate* findRecord(LookAhead& ahead, const AVLTree& index, std::int32_t number) {
  const auto key = static_cast<std::uint32_t>(number);
  if (ahead.recent == nullptr) return index.find(key);
  RecentSlot& slot = slotOf(ahead, key);
  if (slot.gate != nullptr && slot.id == number) return slot.gate;
  Gate* gate = index.find(key);
  if (gate != nullptr) slot = {number, gate};
  return gate;
}

void noteStored(LookAhead& ahead, Gate* gate) {
  const auto key = static_cast<std::uint32_t>(gate->id);
  if (key > ahead.largest) ahead.largest = key;
  if (ahead.recent != nullptr) slotOf(ahead, key) = {gate->id, gate};
}

void lookAhead([[maybe_unused]] LookAhead& ahead, [[maybe_unused]] const AVLTree& index,
               [[maybe_unused]] const char* next, [[maybe_unused]] const char* windowEnd) {
#if !defined(PATHSPAN_WITHOUT_LOOK_AHEAD)
  if (ahead.linesAhead > 0) ahead.linesAhead -= 1;
  if (ahead.seenEnd == nullptr || ahead.seenEnd < next) {
    ahead.seenEnd = next;
    ahead.linesAhead = 0;
  }
  while (ahead.linesAhead < LookAhead::kLines) {
    const char* line = ahead.seenEnd;
    const auto* end = static_cast<const char*>(
        std::memchr(line, '\n', static_cast<std::size_t>(windowEnd - line)));
    if (end == nullptr) break;
    const char* p = line;
    while (isBlank(*p)) ++p;
    InputsAhead& inputs = ahead.inputs[ahead.linesSeen % LookAhead::kLines];
    inputs.count = 0;
    if (isDigit(*p)) {
      const auto key = static_cast<std::uint32_t>(readNumber(p, end));
      if (index.rootNode() != nullptr && key <= ahead.largest) {
        index.prefetchPath(key, ahead.walks);
        if (ahead.recent != nullptr) noteInputs(ahead, inputs, p, end);
      }
    }
    ahead.seenEnd = end + 1;
    ahead.linesAhead += 1;
    ahead.linesSeen += 1;
  }
  for (; ahead.linesChecked + LookAhead::kLines / 2 < ahead.linesSeen; ++ahead.linesChecked)
    checkInputs(ahead, index, ahead.inputs[ahead.linesChecked % LookAhead::kLines]);
#endif
}

void moveWindow(LookAhead& ahead, const char* from, const char* to) {
  ahead.seenEnd =
      ahead.seenEnd != nullptr && ahead.seenEnd >= from ? to + (ahead.seenEnd - from) : nullptr;
}

}  // namespace look_ahead
