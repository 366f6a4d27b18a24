// The structural Verilog front end: the lexer and parser read the module
// into a graph, and the folding builds the netlist's gates from it.
#include "tools/netlist/verilog_reader.h"

#include "tools/netlist/verilog_folding.h"
#include "tools/netlist/verilog_parser.h"

namespace netlist {

bool readVerilog(std::string_view text, Netlist& netlist, Diagnostics& diagnostics) {
  verilog::ModuleGraph graph;
  return verilog::parseModule(text, graph, netlist, diagnostics) &&
         verilog::foldModule(graph, netlist, diagnostics);
}

}  // namespace netlist
