// Reading a gate file: the byte stream is converted (CR LF reads as LF,
// Ctrl-Z ends the file) and cut into pieces of at most 255 characters in a
// block buffer; each piece is examined as one line.
#include "reader/gate_file_reader.h"

#include "reader/gate_file_syntax.h"

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

using gate_file::isBlank;
using gate_file::isDigit;
using gate_file::isWhiteSpace;
using gate_file::kCtrlZ;
using gate_file::kPieceMax;

constexpr std::size_t kBlockSize = std::size_t{1} << 16;
constexpr std::size_t kTextCapacity = kBlockSize + kPieceMax + 1;

// ---------------------------------------------------------------------------
// The converted byte stream, handed out in pieces.

struct PieceSource {
  std::FILE* file = nullptr;
  char* raw = nullptr;   // kBlockSize bytes as read
  char* text = nullptr;  // converted bytes: a carried-over piece, a block and a held-back CR
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t ahead = 0;   // where lookAhead goes on, within [begin, end]
  bool ended = false;      // end of file, a read error or Ctrl-Z
  bool pendingCR = false;  // last raw byte was a CR: dropped only if a LF follows
  // Where reading stands, for a caller that asks where it stopped; the
  // dropped CRs are kept only for such a caller.
  std::int64_t lineFeeds = 0;          // in the pieces handed out
  std::int64_t textBase = 0;           // converted bytes before text[0]
  std::uint32_t* droppedAt = nullptr;  // text positions of line feeds that lost a CR, or null
  std::size_t droppedCount = 0;
  std::int64_t droppedBase = 0;  // CRs dropped before text[0]
};

// Counts the dropped CRs of the consumed text into droppedBase and moves the
// rest down with the text (called before source.begin is reset).
void forgetConsumedDrops(PieceSource& source) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < source.droppedCount; ++i) {
    const std::uint32_t at = source.droppedAt[i];
    if (at < source.begin) {
      ++source.droppedBase;
    } else {
      source.droppedAt[kept++] = static_cast<std::uint32_t>(at - source.begin);
    }
  }
  source.droppedCount = kept;
}

// The file offset of text[at]: converted bytes before it plus the CRs dropped.
std::int64_t fileOffset(const PieceSource& source, std::size_t at) {
  std::int64_t dropped = source.droppedBase;
  for (std::size_t i = 0; i < source.droppedCount && source.droppedAt[i] < at; ++i) ++dropped;
  return source.textBase + static_cast<std::int64_t>(at) + dropped;
}

// Appends the next converted block to source.text.
void refill(PieceSource& source) {
  if (source.begin > 0) {
    std::memmove(source.text, source.text + source.begin, source.end - source.begin);
    source.end -= source.begin;
    source.textBase += static_cast<std::int64_t>(source.begin);
    if (source.droppedAt != nullptr) forgetConsumedDrops(source);
    source.ahead = source.ahead > source.begin ? source.ahead - source.begin : 0;
    source.begin = 0;
  }
  const std::size_t count = std::fread(source.raw, 1, kBlockSize, source.file);
  char* out = source.text + source.end;
  // Most blocks hold neither byte that the conversion acts on.
  const bool plain = !source.pendingCR && std::memchr(source.raw, '\r', count) == nullptr &&
                     std::memchr(source.raw, kCtrlZ, count) == nullptr;
  if (plain) {
    std::memcpy(out, source.raw, count);
    out += count;
  }
  for (std::size_t i = plain ? count : 0; i < count; ++i) {
    const char c = source.raw[i];
    if (source.pendingCR) {
      source.pendingCR = false;
      if (c != '\n') {
        *out++ = '\r';
      } else if (source.droppedAt != nullptr) {
        source.droppedAt[source.droppedCount++] = static_cast<std::uint32_t>(out - source.text);
      }
    }
    if (c == kCtrlZ) {
      source.ended = true;
      break;
    }
    if (c == '\r') {
      source.pendingCR = true;
      continue;
    }
    *out++ = c;
  }
  // fread comes back short only at the end of the file or on a read error.
  if (count < kBlockSize) source.ended = true;
  if (source.ended && source.pendingCR) {
    source.pendingCR = false;
    *out++ = '\r';
  }
  source.end = static_cast<std::size_t>(out - source.text);
}

// The next piece: up to and including a line feed, at most kPieceMax bytes.
// Its text ends early at a NUL byte. False at the end of the stream.
bool nextPiece(PieceSource& source, const char*& textBegin, const char*& textEnd) {
  while (source.end - source.begin < kPieceMax && !source.ended) refill(source);
  const std::size_t available = source.end - source.begin;
  if (available == 0) return false;

  const char* begin = source.text + source.begin;
  std::size_t length = available < kPieceMax ? available : kPieceMax;
  if (const void* lineFeed = std::memchr(begin, '\n', length)) {
    length = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - begin) + 1;
    ++source.lineFeeds;
  }
  source.begin += length;

  const void* nul = std::memchr(begin, '\0', length);
  textBegin = begin;
  textEnd = nul != nullptr ? static_cast<const char*>(nul) : begin + length;
  return true;
}

// ---------------------------------------------------------------------------
// While a file is read, every fan-out list is kept circular: its record points
// at the last cell and the last cell at the first, so that an edge is
// appended in constant time however many a node already drives. The lists
// are straightened out before reading returns.

void makeListsCircular(AVLTree& index) {
  index.forEach([](Gate& gate) {
    GateLink* first = gate.fanoutList;
    if (first == nullptr) return;
    GateLink* last = first;
    while (last->next != nullptr) last = last->next;
    last->next = first;
    gate.fanoutList = last;
  });
}

// Records stored in ascending order lie in memory in the tree's order and are
// best visited in it; otherwise the records are visited in turn from several
// parts of the tree, fetched ahead.
void straightenLists(AVLTree& index, bool scattered) {
  auto straighten = [](Gate& gate) {
    GateLink* last = gate.fanoutList;
    if (last == nullptr) return;
    gate.fanoutList = last->next;
    last->next = nullptr;
  };
  if (scattered) {
    index.forEachInTurn(straighten);
  } else {
    index.forEach(straighten);
  }
}

// The records of recently named numbers, one slot per number's low bits: a
// gate line mostly names nodes declared shortly before it, and a hit saves a
// walk down the tree. Slots only ever hold stored records.
// A slot repeats its record's number, so that a miss is told without
// fetching the record.
constexpr std::uint32_t kRecentSlots = std::uint32_t{1} << 16;

struct RecentSlot {
  std::int32_t id;
  Gate* gate;
};

// What lookAhead keeps of the inputs of a line it has seen.
constexpr int kInputsAhead = 4;
struct InputsAhead {
  std::int32_t number[kInputsAhead];
  int count;
};
constexpr int kLinesAhead = 24;

// ---------------------------------------------------------------------------
// Building the circuit.

// A cell added to a source's fan-out list while a gate line is read, kept so
// that the cells can be withdrawn if the line is rejected.
struct AddedEdge {
  Gate* source;
  GateLink* previousLast;
};

struct Reader {
  AVLTree& index;
  std::FILE* messages;
  GateLink** inputTail;  // the null link at the end of the input list
  RecentSlot* recent;    // kRecentSlots slots, or null when they could not be had
  std::array<AddedEdge, kPieceMax> added{};  // one piece holds fewer numbers than characters
  std::size_t addedCount = 0;
  // Looking ahead (lookAhead): walks under way, lines seen and not yet read,
  // the largest number stored (unsigned), and how many gate lines were seen
  // and how many of them had a number below it.
  PathPrefetch ahead{};
  RightEdge rightEdge{};
  int linesAhead = 0;
  std::uint32_t largest = 0;
  bool stored = false;
  std::size_t lines = 0;
  std::size_t behind = 0;
  // The inputs of the lines seen ahead, by line: all lines seen, and those
  // whose inputs were checked.
  InputsAhead inputs[kLinesAhead]{};
  std::size_t seen = 0;
  std::size_t checked = 0;
};

void printOutOfMemory(std::FILE* messages) {
  std::fputs("Out of memory !!\n", messages);
}

Gate* findRecord(const Reader& reader, std::uint32_t key) {
  return reader.index.find(key);
}

// The stored record numbered `number`, or null.
Gate* lookUp(Reader& reader, std::int32_t number) {
  const auto key = static_cast<std::uint32_t>(number);
  if (reader.recent == nullptr) return findRecord(reader, key);
  RecentSlot& slot = reader.recent[key & (kRecentSlots - 1)];
  if (slot.gate != nullptr && slot.id == number) return slot.gate;
  Gate* gate = findRecord(reader, key);
  if (gate != nullptr) slot = {number, gate};
  return gate;
}

bool insertIntoIndex(Reader& reader, Gate* gate) {
  return reader.index.insert(gate, reader.messages, reader.rightEdge, &reader.ahead);
}

// Stores `gate` in the index, remembering it when the index took it.
bool store(Reader& reader, Gate* gate) {
  if (!insertIntoIndex(reader, gate)) return false;
  const auto key = static_cast<std::uint32_t>(gate->id);
  if (!reader.stored || key > reader.largest) reader.largest = key;
  reader.stored = true;
  if (reader.recent != nullptr)
    reader.recent[static_cast<std::uint32_t>(gate->id) & (kRecentSlots - 1)] = {gate->id, gate};
  return true;
}

// Appends an edge source -> target; false when memory ran out.
bool addEdge(Reader& reader, Gate* source, Gate* target) {
  auto* cell = new (std::nothrow) GateLink{target, nullptr};
  if (cell == nullptr) {
    printOutOfMemory(reader.messages);
    return false;
  }
  GateLink* last = source->fanoutList;
  if (reader.addedCount < reader.added.size()) {
    reader.added[reader.addedCount++] = {source, last};
  }
  if (last == nullptr) {
    cell->next = cell;
  } else {
    cell->next = last->next;
    last->next = cell;
  }
  source->fanoutList = cell;
  source->fanouts += 1;
  target->inputs += 1;
  return true;
}

// Takes back the cells the current gate line added, newest first: each is
// the last cell of its source's list at that point.
void withdrawAddedEdges(Reader& reader) {
  while (reader.addedCount > 0) {
    const AddedEdge edge = reader.added[--reader.addedCount];
    GateLink* cell = edge.source->fanoutList;
    if (edge.previousLast == nullptr) {
      edge.source->fanoutList = nullptr;
    } else {
      edge.previousLast->next = cell->next;
      edge.source->fanoutList = edge.previousLast;
    }
    edge.source->fanouts -= 1;
    delete cell;
  }
}

// Reads the digits at p as a 32-bit number with wrap-around.
std::int32_t readNumber(const char* p, const char* end) {
  std::uint32_t value = 0;
  for (; p != end && isDigit(*p); ++p) value = value * 10u + static_cast<std::uint32_t>(*p - '0');
  return static_cast<std::int32_t>(value);
}

// Passes over the current item and the blanks after it.
const char* skipItem(const char* p, const char* end) {
  while (p != end && !isBlank(*p)) ++p;
  while (p != end && isBlank(*p)) ++p;
  return p;
}

struct Word {
  const char* begin;
  const char* end;
  bool operator==(const char* text) const {
    const std::size_t length = static_cast<std::size_t>(end - begin);
    return std::strlen(text) == length && std::memcmp(begin, text, length) == 0;
  }
};

// The word starting at p after any white space.
Word readWord(const char* p, const char* end) {
  while (p != end && isWhiteSpace(*p)) ++p;
  const char* wordEnd = p;
  while (wordEnd != end && !isWhiteSpace(*wordEnd)) ++wordEnd;
  return {p, wordEnd};
}

void printWordMessage(std::FILE* messages, const char* before, Word word, const char* after) {
  std::fputs(before, messages);
  std::fwrite(word.begin, 1, static_cast<std::size_t>(word.end - word.begin), messages);
  std::fputs(after, messages);
}

enum class ListEnd { Finished, Malformed, Failed };

// The number-list rule: from the item at p, each following item must be a
// number; `handle` is called on each and returns false to stop with failure.
template <typename Handle>
ListEnd scanNumbers(const char* p, const char* end, Handle handle) {
  for (;;) {
    p = skipItem(p, end);
    if (p == end || *p == '\n') return ListEnd::Finished;
    if (!isDigit(*p)) return ListEnd::Malformed;
    if (!handle(readNumber(p, end))) return ListEnd::Failed;
  }
}

bool declareInput(Reader& reader, std::int32_t number) {
  auto* gate = new (std::nothrow) Gate{};
  if (gate == nullptr) {
    printOutOfMemory(reader.messages);
    return false;
  }
  gate->id = number;
  gate->type = typeCode(GateType::Input);
  if (!store(reader, gate)) {
    delete gate;
    // Refused without being stored: the index ran out of memory and said so.
    return findRecord(reader, static_cast<std::uint32_t>(number)) != nullptr;
  }
  auto* cell = new (std::nothrow) GateLink{gate, nullptr};
  if (cell == nullptr) {
    printOutOfMemory(reader.messages);
    return false;
  }
  *reader.inputTail = cell;
  reader.inputTail = &cell->next;
  return true;
}

bool attachOutput(Reader& reader, std::int32_t number) {
  Gate* driver = lookUp(reader, number);
  if (driver == nullptr) {
    std::fprintf(reader.messages, "Gate %d not declared !!\n", number);
    return false;
  }
  Gate* output = lookUp(reader, kOutputNodeId);
  if (output == nullptr) {
    output = new (std::nothrow) Gate{};
    if (output == nullptr) {
      printOutOfMemory(reader.messages);
      return false;
    }
    output->type = typeCode(GateType::Output);
    // An output node that could not be stored would be lost with its edge.
    if (!store(reader, output)) {
      delete output;
      return false;
    }
  }
  return addEdge(reader, driver, output);
}

enum class LineResult { Next, End, Fail };

LineResult readGateLine(Reader& reader, const char* p, const char* end) {
  const std::int32_t number = readNumber(p, end);
  p = skipItem(p, end);
  if (p == end || *p == '\n' || isDigit(*p)) {
    std::fprintf(reader.messages, "No gate type information !! (%d)\n", number);
    return LineResult::Fail;
  }

  const Word word = readWord(p, end);
  const std::int32_t type =
      gateTypeOfWord(word.begin, static_cast<std::size_t>(word.end - word.begin));
  if (type == 0) {
    printWordMessage(reader.messages, "Unknown gate type `", word, "` !!\n");
    return LineResult::Fail;
  }

  auto* gate = new (std::nothrow) Gate{};
  if (gate == nullptr) {
    printOutOfMemory(reader.messages);
    return LineResult::Fail;
  }
  gate->id = number;
  gate->type = type;

  reader.addedCount = 0;
  const ListEnd listEnd = scanNumbers(p, end, [&](std::int32_t input) {
    Gate* source = lookUp(reader, input);
    if (source == nullptr) {
      std::fprintf(reader.messages, "Gate %d not declared !!\n", input);
      return false;
    }
    return addEdge(reader, source, gate);
  });

  bool accepted = false;
  if (listEnd == ListEnd::Malformed) {
    std::fputs("Wrong Format on Gate Inputs !!\n", reader.messages);
  } else if (listEnd == ListEnd::Finished) {
    if (gate->inputs == 0) {
      std::fprintf(reader.messages, "Define a gate without input !! (%d)\n", number);
    } else if (gate->inputs > 1 && gate->type == typeCode(GateType::Inv)) {
      std::fprintf(reader.messages, "Inverter has only one input !! (%d)\n", number);
    } else if (!store(reader, gate)) {
      std::fprintf(reader.messages, "Duplicate Gate declaration !! (%d)\n", number);
    } else {
      accepted = true;
    }
  }
  if (!accepted) {
    withdrawAddedEdges(reader);
    delete gate;
    return LineResult::Fail;
  }
  return LineResult::Next;
}

// An IN or OUT line's numbers, each handed to `handle`; a malformed item
// prints the line kind's own message.
template <typename Handle>
LineResult readNumberLine(Reader& reader, const char* p, const char* end, const char* malformed,
                          Handle handle) {
  switch (scanNumbers(p, end, handle)) {
    case ListEnd::Finished:
      return LineResult::Next;
    case ListEnd::Malformed:
      std::fputs(malformed, reader.messages);
      return LineResult::Fail;
    case ListEnd::Failed:
      break;
  }
  return LineResult::Fail;
}

// `keyword` is the line's first word; the number lists start at p.
LineResult readKeywordLine(Reader& reader, Word keyword, const char* p, const char* end) {
  if (keyword == "END") return LineResult::End;
  if (keyword == "IN") {
    return readNumberLine(reader, p, end, "Wrong Format on Input Node !!\n",
                          [&](std::int32_t n) { return declareInput(reader, n); });
  }
  if (keyword == "OUT") {
    return readNumberLine(reader, p, end, "Wrong Format on Output Node !!\n",
                          [&](std::int32_t n) { return attachOutput(reader, n); });
  }
  printWordMessage(reader.messages, "Unknown keyword `", keyword, "` !!\n");
  return LineResult::Fail;
}

LineResult readLine(Reader& reader, const char* p, const char* end) {
  while (p != end && isBlank(*p)) ++p;
  if (p == end || *p == '\n' || *p == '!') return LineResult::Next;
  if (isDigit(*p)) return readGateLine(reader, p, end);
  // Led by other white space, a line holding no word is blank.
  const Word keyword = readWord(p, end);
  if (keyword.begin == keyword.end) return LineResult::Next;
  return readKeywordLine(reader, keyword, p, end);
}

// Numbers a gate file hands out in no particular order make every insert a
// walk through memory the cache does not hold. The lines buffered ahead of
// the one being read tell which numbers come next: for each gate line's
// number a walk towards it is started kLinesAhead lines early (the walks
// have more slots than that, for those of inputs), and the insert then
// takes the nodes that walk met as its likely way down. A number above every
// stored one needs none: its path is the hot right edge. Such a line's
// inputs are mostly among the recent records: their slots are fetched when
// the line is seen, and half-way to it the records they hold, or a walk is
// started for a number they do not hold. Nothing here changes what is read.

void noteInputs(Reader& reader, InputsAhead& inputs, const char* p, const char* end) {
  for (p = skipItem(skipItem(p, end), end); p != end && isDigit(*p) && inputs.count < kInputsAhead;
       p = skipItem(p, end)) {
    const std::int32_t number = readNumber(p, end);
    inputs.number[inputs.count++] = number;
    __builtin_prefetch(&reader.recent[static_cast<std::uint32_t>(number) & (kRecentSlots - 1)]);
  }
}

void checkInputs(Reader& reader, const InputsAhead& inputs) {
  for (int i = 0; i < inputs.count; ++i) {
    const auto key = static_cast<std::uint32_t>(inputs.number[i]);
    const RecentSlot& slot = reader.recent[key & (kRecentSlots - 1)];
    if (slot.gate != nullptr && slot.id == inputs.number[i]) {
      __builtin_prefetch(slot.gate);
    } else {
      reader.index.prefetchPath(key, reader.ahead);
    }
  }
}

void lookAhead(Reader& reader, PieceSource& source) {
  if (reader.linesAhead > 0) reader.linesAhead -= 1;
  if (source.ahead < source.begin) source.ahead = source.begin;
  while (reader.linesAhead < kLinesAhead) {
    const char* line = source.text + source.ahead;
    const auto* end = static_cast<const char*>(
        std::memchr(line, '\n', static_cast<std::size_t>(source.end - source.ahead)));
    if (end == nullptr) return;
    const char* p = line;
    while (isBlank(*p)) ++p;
    InputsAhead& inputs = reader.inputs[reader.seen % kLinesAhead];
    inputs.count = 0;
    if (isDigit(*p)) {
      const auto key = static_cast<std::uint32_t>(readNumber(p, end));
      reader.lines += 1;
      if (reader.stored && key <= reader.largest) {
        reader.behind += 1;
        reader.index.prefetchPath(key, reader.ahead);
        if (reader.recent != nullptr) noteInputs(reader, inputs, p, end);
      }
    }
    source.ahead = static_cast<std::size_t>(end - source.text) + 1;
    reader.linesAhead += 1;
    reader.seen += 1;
  }
  for (; reader.checked + kLinesAhead / 2 < reader.seen; ++reader.checked)
    checkInputs(reader, reader.inputs[reader.checked % kLinesAhead]);
}

}  // namespace

bool loadGateFile(std::FILE* file, GateLink*& inputList, AVLTree& index, std::FILE* messages,
                  ReadPosition* where) {
  if (where != nullptr) *where = ReadPosition{};
  if (file == nullptr) return false;

  PieceSource source;
  source.file = file;
  source.raw = new (std::nothrow) char[kBlockSize];
  source.text = new (std::nothrow) char[kTextCapacity];
  if (where != nullptr) source.droppedAt = new (std::nothrow) std::uint32_t[kTextCapacity];
  bool ok = source.raw != nullptr && source.text != nullptr &&
            (where == nullptr || source.droppedAt != nullptr);
  if (!ok) printOutOfMemory(messages);

  GateLink** inputTail = &inputList;
  while (*inputTail != nullptr) inputTail = &(*inputTail)->next;
  // From calloc the slots cost nothing until first used (pages of zeros).
  Reader reader{index,     messages,
                inputTail, static_cast<RecentSlot*>(std::calloc(kRecentSlots, sizeof(RecentSlot))),
                {},        0};
  makeListsCircular(index);

  const char* text = nullptr;
  const char* textEnd;
  bool stoppedInPiece = false;
  while (ok && nextPiece(source, text, textEnd)) {
    lookAhead(reader, source);
    const LineResult result = readLine(reader, text, textEnd);
    stoppedInPiece = result != LineResult::Next;
    if (result == LineResult::End) break;
    ok = result == LineResult::Next;
  }
  if (where != nullptr && source.droppedAt != nullptr) {
    if (stoppedInPiece) {
      // The piece just read ends at source.begin, after its line feed if it has one.
      const bool endsLine = source.text[source.begin - 1] == '\n';
      where->line = source.lineFeeds + (endsLine ? 0 : 1);
      where->offset = fileOffset(source, static_cast<std::size_t>(text - source.text));
    } else {
      where->line = source.lineFeeds + 1;
      where->offset = fileOffset(source, source.end);
    }
  }

  straightenLists(index, reader.behind > reader.lines / 8);
  delete[] source.droppedAt;
  std::free(reader.recent);
  delete[] source.raw;
  delete[] source.text;
  return ok;
}

std::FILE* openGateFile(const char* name) {
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return nullptr;
  struct stat status;
  if (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}
