// The wave rule without its revisits: the rest of a pass, from one wave's
// list on, in O((N + E) log N) however deep the circuit.
#pragma once

#include <cstdint>

#include "circuit/gate.h"

/// Runs the waves that follow from `list`, the work list of one wave as the
/// wave rule has it at the wave's start (the records' `arrived` counts as the
/// earlier waves left them), exactly as the rule would, and leaves every
/// record as the rule leaves it. Takes over `list` (malloc'ed) and frees it
/// once its entries are made. Returns false when memory ran out.
[[nodiscard]] bool propagateLabelledWaves(Gate** list, std::uint32_t length);
