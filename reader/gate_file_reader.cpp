// Reading a gate file: the statements of the gate file, read piece by piece
// from the byte layer (reader/gate_file_bytes.h) into the index and the
// input list, with the look-ahead (reader/look_ahead.h) one step in front.
#include "reader/gate_file_reader.h"

#include "reader/gate_file_bytes.h"
#include "reader/look_ahead.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <new>

namespace {

using gate_file::isBlank;
using gate_file::isDigit;
using gate_file::kPieceMax;
using gate_file::Piece;
using gate_file::PieceCutter;
using gate_file::readNumber;
using gate_file::readWord;
using gate_file::skipItem;
using gate_file::Word;
using look_ahead::LookAhead;

// ---------------------------------------------------------------------------
// The input: blocks of the file, of which the cutter holds the unread part.

constexpr std::size_t kBlockBytes = std::size_t{1} << 16;
constexpr std::size_t kInputBytes = kBlockBytes + gate_file::kPieceSpanMax;

struct Input {
  std::FILE* file;
  char* bytes;  // kInputBytes
};

// Keeps at least a piece's span of bytes ahead of the cutter, or the rest of
// the file.
void fillWindow(Input& input, PieceCutter& cutter, LookAhead& ahead) {
  if (cutter.last || static_cast<std::size_t>(cutter.end - cutter.at) >= gate_file::kPieceSpanMax)
    return;
  const auto kept = static_cast<std::size_t>(cutter.end - cutter.at);
  if (kept > 0) std::memmove(input.bytes, cutter.at, kept);
  look_ahead::moveWindow(ahead, cutter.at, input.bytes);
  const std::size_t room = kInputBytes - kept;
  const std::size_t count = std::fread(input.bytes + kept, 1, room, input.file);
  // fread comes back short only at the end of the file or on a read error.
  gate_file::setWindow(cutter, input.bytes, input.bytes + kept + count, count < room);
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

void straightenLists(AVLTree& index) {
  index.forEachInTurn([](Gate& gate) {
    GateLink* last = gate.fanoutList;
    if (last == nullptr) return;
    gate.fanoutList = last->next;
    last->next = nullptr;
  });
}

// ---------------------------------------------------------------------------
// The statements.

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
  LookAhead& ahead;
  RightEdge* rightEdge;        // the index's right edge, or null
  AddedEdge added[kPieceMax];  // one piece holds fewer numbers than characters
  std::size_t addedCount = 0;
};

void printOutOfMemory(std::FILE* messages) {
  std::fputs("Out of memory !!\n", messages);
}

void printWordMessage(std::FILE* messages, const char* before, Word word, const char* after) {
  std::fputs(before, messages);
  std::fwrite(word.begin, 1, static_cast<std::size_t>(word.end - word.begin), messages);
  std::fputs(after, messages);
}

Gate* lookUp(Reader& reader, std::int32_t number) {
  return look_ahead::findRecord(reader.ahead, reader.index, number);
}

// Stores `gate` in the index; false, with the record still the caller's,
// when the index refused it.
bool store(Reader& reader, Gate* gate) {
  if (!reader.index.insert(gate, reader.messages, reader.rightEdge)) return false;
  look_ahead::noteStored(reader.ahead, gate);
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
    return lookUp(reader, number) != nullptr;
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

// The checks once a gate's inputs are linked; true when the index took it.
bool acceptGate(Reader& reader, Gate* gate) {
  if (gate->inputs == 0) {
    std::fprintf(reader.messages, "Define a gate without input !! (%d)\n", gate->id);
  } else if (gate->inputs > 1 && gate->type == typeCode(GateType::Inv)) {
    std::fprintf(reader.messages, "Inverter has only one input !! (%d)\n", gate->id);
  } else if (!store(reader, gate)) {
    std::fprintf(reader.messages, "Duplicate Gate declaration !! (%d)\n", gate->id);
  } else {
    return true;
  }
  return false;
}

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
    // Kept, so that a rejected line's cells are withdrawn.
    reader.added[reader.addedCount++] = {source, source->fanoutList};
    if (addEdge(reader, source, gate)) return true;
    --reader.addedCount;
    return false;
  });
  if (listEnd == ListEnd::Malformed)
    std::fputs("Wrong Format on Gate Inputs !!\n", reader.messages);
  if (listEnd == ListEnd::Finished && acceptGate(reader, gate)) return LineResult::Next;
  withdrawAddedEdges(reader);
  delete gate;
  return LineResult::Fail;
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

// Reads pieces until the end of the file, an END line or an error; `where`
// as loadGateFile gives it.
bool readPieces(Reader& reader, Input& input, ReadPosition* where) {
  PieceCutter cutter;
  Piece piece;
  for (;;) {
    fillWindow(input, cutter, reader.ahead);
    if (!gate_file::cutPiece(cutter, piece)) break;
    look_ahead::lookAhead(reader.ahead, reader.index, cutter.at, cutter.end);
    const LineResult result = readLine(reader, piece.begin, piece.textEnd);
    if (result == LineResult::Next) continue;
    if (where != nullptr) {
      // The piece's own line feed is counted already.
      where->line = cutter.lineFeeds + (piece.end[-1] == '\n' ? 0 : 1);
      where->offset = piece.offset;
    }
    return result == LineResult::End;
  }
  if (where != nullptr) *where = {cutter.lineFeeds + 1, cutter.offset};
  return true;
}

}  // namespace

bool loadGateFile(std::FILE* file, GateLink*& inputList, AVLTree& index, std::FILE* messages,
                  ReadPosition* where) {
  if (where != nullptr) *where = ReadPosition{};
  if (file == nullptr) return false;
  Input input{file, new (std::nothrow) char[kInputBytes]};
  if (input.bytes == nullptr) {
    printOutOfMemory(messages);
    return false;
  }

  GateLink** inputTail = &inputList;
  while (*inputTail != nullptr) inputTail = &(*inputTail)->next;
  LookAhead ahead;
  look_ahead::startLookAhead(ahead);
  // The index may already hold records: the edge is taken again at first use.
  RightEdge edge;
#if defined(PATHSPAN_WITHOUT_RIGHT_EDGE)
  RightEdge* rightEdge = nullptr;
#else
  RightEdge* rightEdge = &edge;
#endif
  Reader reader{index, messages, inputTail, ahead, rightEdge, {}, 0};
  makeListsCircular(index);
  const bool ok = readPieces(reader, input, where);
  straightenLists(index);
  look_ahead::endLookAhead(ahead);
  delete[] input.bytes;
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
