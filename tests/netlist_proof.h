// Proof that a converted gate file is the circuit of its source: the gate
// file is written back as BLIF, its ports named through the `! names:` block
// (cut flip-flops as latches, constant outputs as constants), and ABC's `cec`
// compares it with the source, ports matched by name.
#pragma once

#include <string>

/// Path of ABC (`berkeley-abc` or `abc` on PATH), or "" when it is absent.
std::string abcPath();

/// The gate file as BLIF; ports carry the names of the source.
std::string gateFileAsBlif(const std::string& gateFile);

/// Runs `cec` on `source` (a file ABC reads: .aig, .bench, .blif, .v) and the
/// BLIF of `gateFile`. Returns "" when equivalent, else what ABC said.
std::string equivalenceFailure(const std::string& source, const std::string& gateFile);
