// Proof that a converted gate file is the circuit of its source: the gate
// file is written back as BLIF, its ports named through the `! names:` block
// (cut flip-flops as latches, constant outputs as constants, nodes with a
// `! functions:` entry as the covers of their function), and ABC's `cec`
// compares it with the source, ports matched by name. Signals listed as
// undriven inputs are declared inputs of a BLIF source for the proof.
#pragma once

#include <string>
#include <vector>

/// Path of ABC (`berkeley-abc` or `abc` on PATH), or "" when it is absent.
std::string abcPath();

/// The gate file as BLIF; ports carry the names of the source.
std::string gateFileAsBlif(const std::string& gateFile);

/// `source` (BLIF) with the gate file's undriven inputs declared as inputs
/// of its first model, as a temporary file; `source` itself when there are none.
std::string withUndrivenInputs(const std::string& source, const std::string& gateFile);

/// Runs `cec` on `source` (a file ABC reads: .aig, .bench, .blif, .v) and the
/// BLIF of `gateFile`. Returns "" when equivalent, else what ABC said.
std::string equivalenceFailure(const std::string& source, const std::string& gateFile);

/// The files under `folder` of a public repository brought into the mirror
/// (mirrorPath()), copied to temporary files that keep their names: paths,
/// or none when the mirror is absent. The caller removes them.
std::vector<std::string> mirroredFiles(const std::string& repository, const std::string& folder,
                                       const std::string& suffix);

/// The value of a Liberty expression (`|` below `&` below `^` below `!`,
/// parentheses, 0, 1, pin names) where pin i has bit i of `assignment`.
bool evaluateExpression(const std::string& expression, const std::vector<std::string>& pins,
                        unsigned assignment);
