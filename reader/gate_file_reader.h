// The gate file reader: builds the circuit of one gate file into the gate
// index and the input list, reporting the first format error.
#pragma once

#include <cstdio>

#include "circuit/gate.h"
#include "index/avl_tree.h"

/// Reads `file` from its current position to the end (or an END line),
/// storing every record in `index` and appending a cell for every newly
/// declared input node to `inputList` (which may already hold cells). Returns
/// false after printing one message to `messages` on the first error, or at
/// once when `file` is null; the index's memory message goes there too. The
/// input list's cells belong to the caller (releaseList).
[[nodiscard]] bool loadGateFile(std::FILE* file, GateLink*& inputList, AVLTree& index,
                                std::FILE* messages = stdout);

/// Opens the gate file `name` for reading (bytes as they are: the reader does
/// the text conversion). Null when it cannot be opened or is a directory.
[[nodiscard]] std::FILE* openGateFile(const char* name);
