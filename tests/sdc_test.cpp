// SDC: files run in the safe interpreter against a small design, with the
// constraints, warnings and messages they give.
#include <gtest/gtest.h>

#if PATHSPAN_HAVE_SDC

#include <string>

#include "tools/sdc/sdc_reader.h"

namespace {

sdc::DesignRecord smallDesign() {
  sdc::DesignRecord design;
  design.top = "top";
  design.ports = {{"clk", sdc::Direction::Input},
                  {"a", sdc::Direction::Input},
                  {"b[0]", sdc::Direction::Input},
                  {"y", sdc::Direction::Output}};
  design.instances = {{"r1",
                       "DFF_X1",
                       sdc::RegisterKind::FlipFlop,
                       {{"D", sdc::Direction::Input, sdc::PinRole::Data},
                        {"CK", sdc::Direction::Input, sdc::PinRole::Clock},
                        {"Q", sdc::Direction::Output, sdc::PinRole::Output}}},
                      {"u1/g",
                       "NAND2_X1",
                       sdc::RegisterKind::None,
                       {{"A1", sdc::Direction::Input},
                        {"A2", sdc::Direction::Input},
                        {"ZN", sdc::Direction::Output}}}};
  return design;
}

// The warnings of a run, one per line, or its error.
std::string messages(const std::string& text) {
  const sdc::DesignRecord design = smallDesign();
  const sdc::ReadResult result = sdc::readSdc(text, "t.sdc", design);
  if (!result.ok) return result.error + "\n";
  std::string out;
  for (const sdc::Warning& warning : result.constraints.warnings) {
    out += sdc::formatWarning("t.sdc", warning) + "\n";
  }
  return out;
}

struct Case {
  const char* sdc;
  const char* messages;
};

const Case kMessages[] = {
    {"current_design top\n", ""},
    {"current_design other\n",
     "t.sdc:1: warning: current_design names 'other', but the design is 'top'\n"},
    // Lines inside literal bodies are the file's; a proc's body counts from
    // its call.
    {"set x 1\nforeach p {a b} {\n\n  set_false_path -from $p\n}\n",
     "t.sdc:4: warning: set_false_path is not supported; ignored\n"
     "t.sdc:4: warning: set_false_path is not supported; ignored\n"},
    {"proc f {} {\n  set_max_fanout 4 [current_design]\n}\n\nf\n",
     "t.sdc:5: warning: set_max_fanout is not supported; ignored\n"},
    // Tcl's errors, and no way out to files, processes or the environment.
    {"set a 1\n\nnosuch\n", "t.sdc:3: invalid command name \"nosuch\"\n"},
    {"set a [expr {1 / 0}]\n", "t.sdc:1: divide by zero\n"},
    {"set a {\n", "t.sdc:1: missing close-brace\n"},
    {"\nexec ls\n", "t.sdc:2: invalid command name \"exec\"\n"},
    {"open /etc/passwd\n", "t.sdc:1: invalid command name \"open\"\n"},
    {"source /etc/passwd\n", "t.sdc:1: invalid command name \"source\"\n"},
    {"socket localhost 80\n", "t.sdc:1: invalid command name \"socket\"\n"},
    {"cd /\n", "t.sdc:1: invalid command name \"cd\"\n"},
    {"exit 3\n", "t.sdc:1: invalid command name \"exit\"\n"},
    {"set h $env(HOME)\n", "t.sdc:1: can't read \"env(HOME)\": no such variable\n"},
    {"after 100000\n", "t.sdc:1: invalid command name \"after\"\n"},
};

TEST(SdcReader, WarningsAndErrorsCarryTheirLine) {
  for (const Case& c : kMessages) EXPECT_EQ(messages(c.sdc), c.messages) << c.sdc;
}

}  // namespace

#endif
