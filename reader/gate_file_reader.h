// The gate file reader: builds the circuit of one gate file into the gate
// index and the input list, reporting the first format error.
#pragma once

#include <cstdint>
#include <cstdio>

#include "circuit/gate.h"
#include "index/avl_tree.h"

/// Where reading stopped, in the file's bytes counted from where reading began.
struct ReadPosition {
  std::int64_t line = 0;    ///< 1-based: the line feeds before it, plus one
  std::int64_t offset = 0;  ///< byte offset of the first byte examined there
};

/// Reads `file` from its current position to the end (or an END line),
/// storing every record in `index` and appending a cell for every newly
/// declared input node to `inputList` (which may already hold cells). Returns
/// false after printing one message to `messages` on the first error, or at
/// once when `file` is null; the index's memory message goes there too. The
/// input list's cells belong to the caller (releaseList).
///
/// When `where` is given it receives the line that failed or the END line
/// (for the tail of a line cut into pieces, the offset where the cut falls),
/// or, when the file ended, the position just past the last byte read (a
/// Ctrl-Z byte's own). Both stay 0 when `file` is null.
[[nodiscard]] bool loadGateFile(std::FILE* file, GateLink*& inputList, AVLTree& index,
                                std::FILE* messages = stdout, ReadPosition* where = nullptr);

/// The line pathspan closes with after the reader's message, when a file
/// does not read; every program that reads gate files as pathspan does
/// closes with the same bytes.
inline constexpr char kReadFailedLine[] = "Error on reading file !!\n";

/// The line pathspan prints for a file that reads but makes no output node.
inline constexpr char kNoOutputNodeLine[] = "No output node!!\n";

/// Opens the gate file `name` for reading (bytes as they are: the reader does
/// the text conversion). Null when it cannot be opened or is a directory.
[[nodiscard]] std::FILE* openGateFile(const char* name);
