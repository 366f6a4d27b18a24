// The text and JSON reports of a timed cell netlist.
#include "tools/timing/timing_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/common/text.h"

namespace timing {

namespace {

// A value under half of the last printed digit becomes plain zero: with 3 digits the limit is
// 0.0005, so -0.0004 prints as "0.000" while -0.0006 prints as "-0.001".
std::string fixed(double value, int digits) {
  if (std::abs(value) < 0.5 * std::pow(10.0, -digits)) value = 0;  // no "-0.000"
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
  return buffer;
}

// A column of `width` with the value at its right.
std::string column(const std::string& text, std::size_t width) {
  // Text that fills or exceeds the column still gets one leading space, so neighbouring figures
  // never run together. At width 9, "1.234" gets four spaces; a 9-character text becomes 10 and
  // pushes the rest of its row right.
  return text.size() >= width ? " " + text : std::string(width - text.size(), ' ') + text;
}

// A negative index stands for no clock and must be caught before the cast, which would turn -1
// into a huge subscript.
std::string clockName(const TimingEngine& engine, int clock) {
  return clock < 0 ? std::string("(none)")
                   : engine.constraints().clocks[static_cast<std::size_t>(clock)].name;
}

// A startpoint or endpoint as report_checks words it.
std::string pointWords(const TimingEngine& engine, std::uint32_t vertex, bool start,
                       bool registerPin, int clock, bool fall) {
  const std::string edge = fall ? "falling" : "rising";
  // Ports are tested first, so `registerPin` and `fall` have no effect on them. The clock is left
  // out of the wording when its index is negative.
  if (engine.isPort(vertex)) {
    return engine.vertexName(vertex) + (start ? " (input port" : " (output port") +
           (clock >= 0 ? " clocked by " + clockName(engine, clock) : std::string()) + ")";
  }
  if (registerPin) {
    return engine.instanceOf(vertex) + " (" + edge + " edge-triggered flip-flop clocked by " +
           clockName(engine, clock) + ")";
  }
  // Only a startpoint gets here from writePath, which passes every endpoint that isn't a port as a
  // register pin.
  return engine.vertexName(vertex) + " (internal pin)";
}

// One path in the layout of report_checks with the cap and slew fields.
void writePath(const TimingEngine& engine, const Endpoint& endpoint, bool late,
               const ReportOptions& options, std::string& out) {
  const Check& check = late ? endpoint.setup : endpoint.hold;
  const TimedPath path = engine.path(endpoint, late);
  const int digits = options.digits;
  // With 3 digits the width is 9, so a figure up to 8 characters long, such as "-123.456", keeps
  // the columns aligned.
  const std::size_t width = static_cast<std::size_t>(digits) + 6;
  const auto row = [&](const std::string& cap, const std::string& slew, const std::string& delay,
                       const std::string& time, const std::string& description) {
    // A pin's transition stands in the gap before its name.
    const bool arrow = description.size() > 1 && (description[0] == '^' || description[0] == 'v') &&
                       description[1] == ' ';
    // One space plus the two characters of "^ " or "v " fill the same three places as the plain
    // gap, so pin names line up with the other descriptions. The first column is one narrower
    // because it starts the line.
    std::string line = column(cap, width - 1) + column(slew, width) + column(delay, width) +
                       column(time, width) + (arrow ? " " : "   ") + description;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  };
  const auto number = [&](double value) { return fixed(value, digits); };
  // The four columns and the gap take 4 * width + 2 characters, which leaves 37 under the rule for
  // the description. With 3 digits the rule is 75 long.
  const std::string rule(4 * width + 39, '-');
  // Undoes the tag's clock * 2 + fall packing: tag 5 is clock 2, falling edge.
  const std::uint32_t launchClock = path.tag / 2;
  const bool launchFall = path.tag % 2 != 0;
  // A path without steps falls back on the endpoint's own vertex, so the heading always has a pin
  // to name.
  const std::uint32_t start = path.steps.empty() ? endpoint.vertex : path.steps[0].vertex;
  const bool registerEnd = !engine.isPort(endpoint.vertex);
  // Without any clocks the tag still decodes to some index, so this flag must be checked before
  // that index is used to look up a name.
  const bool launchesClock = !engine.constraints().clocks.empty();
  // The edge in the wording is the transition at the register's clock pin, not the clock edge held
  // in the tag. Reading steps[0] relies on a path launched by a register having at least its clock
  // pin as a step.
  out += "Startpoint: " +
         pointWords(engine, start, true, path.launchedByRegister,
                    launchesClock ? static_cast<int>(launchClock) : -1,
                    path.launchedByRegister && path.steps[0].rf != 0) +
         "\n";
  out += "Endpoint: " +
         pointWords(engine, endpoint.vertex, false, registerEnd, check.captureClock,
                    registerEnd && check.captureFall) +
         "\n";
  // Paths are grouped by the capturing clock, which may differ from the launching one.
  out += "Path Group: " + clockName(engine, check.captureClock) + "\n";
  out += std::string("Path Type: ") + (late ? "max" : "min") + "\n\n";
  row("Cap", "Slew", "Delay", "Time", "Description");
  out += rule + "\n";
  const std::string launchName =
      launchesClock ? clockName(engine, static_cast<int>(launchClock)) : std::string("(none)");
  // The Time column starts at the launch edge rather than at zero, so the edge's time appears both
  // as the delay and as the running time.
  row("", number(0), number(path.launchEdge), number(path.launchEdge),
      "clock " + launchName + (launchFall ? " (fall edge)" : " (rise edge)"));
  row("", "", number(0), number(path.launchEdge), "clock network delay (ideal)");
  for (std::size_t k = 0; k < path.steps.size(); ++k) {
    const PathStep& step = path.steps[k];
    const std::string arrow = step.rf == 0 ? "^ " : "v ";
    const std::string what =
        arrow + engine.vertexName(step.vertex) + " (" + engine.vertexCell(step.vertex) + ")";
    // A path that doesn't start at a register gets two rows for its first step. The first shows
    // what was added before the pin: launch edge 5 and arrival 7 give 2. The second names the pin
    // with a delay of 0, so the Delay column still adds up to the arrival.
    if (k == 0 && !path.launchedByRegister) {
      row("", "", number(step.arrival - path.launchEdge), number(step.arrival),
          arrow + "input external delay");
      row(step.load >= 0 ? number(step.load) : "", number(step.slew), number(0),
          number(step.arrival), what);
      // Skips the general row below, which would print the first step again.
      continue;
    }
    // A negative load marks a step that isn't a driver; its Cap cell stays empty rather than
    // showing a number.
    row(step.load >= 0 ? number(step.load) : "", number(step.slew), number(step.increment),
        number(step.arrival), what);
  }
  row("", "", "", number(check.arrival), "data arrival time");
  out += "\n";
  const std::string captureName = clockName(engine, check.captureClock);
  row("", number(0), number(check.edge), number(check.edge),
      "clock " + captureName + (check.captureFall ? " (fall edge)" : " (rise edge)"));
  row("", "", number(0), number(check.edge), "clock network delay (ideal)");
  row("", "", number(0), number(check.edge), "clock reconvergence pessimism");
  // Running time of the required side, which supplies the Time column of the uncertainty and
  // margin rows only. The required time and slack printed below are taken from the check, so a
  // change to how the engine derives them has to be mirrored in these rows.
  double time = check.edge;
  if (registerEnd) {
    row("", "", "", number(check.edge),
        std::string(check.captureFall ? "v " : "^ ") + engine.vertexName(endpoint.clockPin) + " (" +
            engine.vertexCell(endpoint.clockPin) + ")");
  }
  // Stays null for a check without a capture clock, and the uncertainty is then 0 and its row left
  // out.
  const ClockDefinition* clock =
      check.captureClock >= 0
          ? &engine.constraints().clocks[static_cast<std::size_t>(check.captureClock)]
          : nullptr;
  const double uncertainty =
      clock == nullptr ? 0 : (late ? clock->setupUncertainty : clock->holdUncertainty);
  if (uncertainty != 0) {
    // Uncertainty tightens both checks: 0.2 moves a setup edge at 10 back to 9.8, and a hold edge
    // at 0 forward to 0.2.
    time += late ? -uncertainty : uncertainty;
    row("", "", number(late ? -uncertainty : uncertainty), number(time), "clock uncertainty");
  }
  if (registerEnd) {
    // The library time is subtracted for setup and recovery but added for hold and removal.
    // Continuing the figures above, a margin of 0.1 gives 9.7 for setup and 0.3 for hold.
    const double margin = late ? -check.margin : check.margin;
    time += margin;
    const std::string kind =
        check.recovery ? (late ? "recovery" : "removal") : (late ? "setup" : "hold");
    row("", "", number(margin), number(time), "library " + kind + " time");
  } else {
    // An output delay is subtracted for max and min paths alike: edge 10 and delay 2 give 8 in
    // both.
    time -= check.margin;
    row("", "", number(-check.margin), number(time), "output external delay");
  }
  row("", "", "", number(check.required), "data required time");
  out += rule + "\n";
  row("", "", "", number(check.required), "data required time");
  row("", "", "", number(-check.arrival), "data arrival time");
  out += rule + "\n";
  // A slack of exactly zero counts as met, in line with the filter in rankedEndpoints.
  row("", "", "", number(check.slack),
      std::string("slack (") + (check.slack < 0 ? "VIOLATED" : "MET") + ")");
  out += "\n\n";
}

// Lists every ranked endpoint; `options.top` limits only the path listings.
void writeEndpointTable(const TimingEngine& engine, bool late, const ReportOptions& options,
                        std::string& out) {
  const std::vector<const Endpoint*> ranked = rankedEndpoints(engine, late, options.violators);
  out += std::string(late ? "max_delay/setup" : "min_delay/hold") + "\n\n";
  const std::size_t width = static_cast<std::size_t>(options.digits) + 6;
  std::size_t nameWidth = 40;
  for (const Endpoint* endpoint : ranked) {
    // The 4 covers the space, the two brackets and at least one blank before the figures: a
    // 30-character pin with a 10-character cell needs 44.
    nameWidth = std::max(nameWidth, engine.vertexName(endpoint->vertex).size() +
                                        engine.vertexCell(endpoint->vertex).size() + 4);
  }
  std::string header = "Endpoint";
  // The starting width of 40 keeps this unsigned subtraction from wrapping round.
  header += std::string(nameWidth - header.size(), ' ');
  out += std::string(nameWidth, ' ') + column("Required", width) + column("Actual", width) + "\n";
  out += header + column("Delay", width) + column("Delay", width) + column("Slack", width) + "\n";
  out += std::string(nameWidth + 3 * width, '-') + "\n";
  for (const Endpoint* endpoint : ranked) {
    const Check& check = late ? endpoint->setup : endpoint->hold;
    std::string name = engine.vertexName(endpoint->vertex) + " (" +
                       (engine.isPort(endpoint->vertex) ? std::string("output")
                                                        : engine.vertexCell(endpoint->vertex)) +
                       ")";
    name += std::string(nameWidth > name.size() ? nameWidth - name.size() : 1, ' ');
    out += tools::printable(name) + column(fixed(check.required, options.digits), width) +
           column(fixed(check.arrival, options.digits), width) +
           column(fixed(check.slack, options.digits), width) +
           (check.slack < 0 ? " (VIOLATED)" : " (MET)") + "\n";
  }
  out += "\n";
}

using tools::appendJsonString;

// Seven significant digits, so 1.23456789 becomes 1.234568; large values switch to exponent form,
// such as 1.234568e+07, which JSON accepts.
std::string jsonNumber(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.7g", value);  // float precision
  return buffer;
}

void writeJsonPath(const TimingEngine& engine, const Endpoint& endpoint, bool late,
                   std::string& out) {
  const Check& check = late ? endpoint.setup : endpoint.hold;
  const TimedPath path = engine.path(endpoint, late);
  out += "{\"delay\":" + jsonNumber(check.arrival) + ",\"required\":" + jsonNumber(check.required) +
         ",\"slack\":" + jsonNumber(check.slack) + ",\"nodes\":[";
  for (std::size_t k = 0; k < path.steps.size(); ++k) {
    const PathStep& step = path.steps[k];
    out += k == 0 ? "{" : ",{";
    out += "\"name\":";
    appendJsonString(out, engine.vertexName(step.vertex));
    out += ",\"cell\":";
    // vertexCell would return a direction word for a port, so null tells readers that there is no
    // cell.
    if (engine.isPort(step.vertex)) {
      out += "null";
    } else {
      appendJsonString(out, engine.vertexCell(step.vertex));
    }
    out += std::string(",\"transition\":\"") + (step.rf == 0 ? "rise" : "fall") + "\"";
    out += ",\"increment\":" + jsonNumber(step.increment) +
           ",\"arrival\":" + jsonNumber(step.arrival) + ",\"slew\":" + jsonNumber(step.slew) +
           ",\"load\":" + (step.load >= 0 ? jsonNumber(step.load) : std::string("null")) + "}";
  }
  out += "]}";
}

}  // namespace

// The pointers refer to the engine's own endpoint list, so they're valid only while the engine
// lives and that list is unchanged.
std::vector<const Endpoint*> rankedEndpoints(const TimingEngine& engine, bool late,
                                             bool violators) {
  std::vector<const Endpoint*> ranked;
  for (const Endpoint& endpoint : engine.endpoints()) {
    const Check& check = late ? endpoint.setup : endpoint.hold;
    // An absent check still holds its default slack of 0, so `present` has to be tested before the
    // figure means anything.
    if (!check.present || (violators && check.slack >= 0)) continue;
    ranked.push_back(&endpoint);
  }
  // Smallest slack first, which lets callers take the front element as the worst. The stable sort
  // keeps endpoints of equal slack in the engine's order, so reports are repeatable.
  std::stable_sort(ranked.begin(), ranked.end(), [&](const Endpoint* a, const Endpoint* b) {
    return (late ? a->setup : a->hold).slack < (late ? b->setup : b->hold).slack;
  });
  return ranked;
}

// Looks at every endpoint, whatever the report options filter out or cut off.
bool anyViolation(const TimingEngine& engine) {
  return std::any_of(engine.endpoints().begin(), engine.endpoints().end(), [](const Endpoint& e) {
    return (e.setup.present && e.setup.slack < 0) || (e.hold.present && e.hold.slack < 0);
  });
}

void writeTextReport(const TimingEngine& engine, const ReportOptions& options, std::string& out) {
  out += options.header;
  // The endpoint tables replace the path listing here, whereas the JSON report writes both.
  if (options.endpoints) {
    writeEndpointTable(engine, true, options, out);
    writeEndpointTable(engine, false, options, out);
    return;
  }
  bool any = false;
  // Setup paths come first, then hold, and `top` applies to each separately: a top of 1 can print
  // two paths.
  for (const bool late : {true, false}) {
    const std::vector<const Endpoint*> ranked = rankedEndpoints(engine, late, options.violators);
    for (std::size_t k = 0; k < ranked.size() && k < options.top; ++k) {
      writePath(engine, *ranked[k], late, options, out);
      any = true;
    }
  }
  if (!any) out += "No paths found.\n";
}

void writeJsonReport(const TimingEngine& engine, const ReportOptions& options, std::string& out) {
  out += "{\"format\":\"gatepaths\",\"version\":2,\"file\":";
  appendJsonString(out, options.file);
  out += ",\"time_unit\":";
  appendJsonString(out, options.timeUnit);
  // These counts cover the whole design and aren't reduced by `violators` or `top`.
  out += ",\"counts\":{\"pins\":" + std::to_string(engine.vertexCount()) +
         ",\"ports\":" + std::to_string(engine.portCount()) +
         ",\"endpoints\":" + std::to_string(engine.endpoints().size()) +
         ",\"untimed_latches\":" + std::to_string(engine.untimedLatches()) +
         ",\"untimed\":" + std::to_string(engine.loopVertices()) + "}";
  for (const bool late : {true, false}) {
    const std::vector<const Endpoint*> ranked = rankedEndpoints(engine, late, options.violators);
    out += late ? ",\"longest\":{" : ",\"shortest\":{";
    // The keys are written even when nothing is ranked, so readers always find them; null also
    // appears when `violators` has filtered out every endpoint.
    if (ranked.empty()) {
      out += "\"delay\":null,\"required\":null,\"slack\":null";
    } else {
      // Taken from the full ranking, so the worst figures appear even if `top` is 0 and the path
      // list is empty.
      const Check& worst = late ? ranked[0]->setup : ranked[0]->hold;
      out += "\"delay\":" + jsonNumber(worst.arrival) +
             ",\"required\":" + jsonNumber(worst.required) +
             ",\"slack\":" + jsonNumber(worst.slack);
    }
    out += ",\"paths\":[";
    for (std::size_t k = 0; k < ranked.size() && k < options.top; ++k) {
      if (k > 0) out += ',';
      writeJsonPath(engine, *ranked[k], late, out);
    }
    out += "]}";
  }
  if (options.endpoints) {
    out += ",\"endpoints\":[";
    bool comma = false;
    for (const Endpoint& endpoint : engine.endpoints()) {
      // One violated check is enough to keep an endpoint, and both its setup and hold figures are
      // then written, including the one that is met.
      if (options.violators && !(endpoint.setup.present && endpoint.setup.slack < 0) &&
          !(endpoint.hold.present && endpoint.hold.slack < 0))
        continue;
      out += comma ? ",{" : "{";
      // Skipped endpoints make the loop position useless for placing separators, so the flag
      // records whether an entry has been written.
      comma = true;
      out += "\"name\":";
      appendJsonString(out, engine.vertexName(endpoint.vertex));
      out += engine.isPort(endpoint.vertex) ? ",\"kind\":\"output\"" : ",\"kind\":\"register\"";
      // An absent check gives null instead of its default 0, which would read as a real time.
      const auto figure = [&](const char* key, bool present, double value) {
        out +=
            std::string(",\"") + key + "\":" + (present ? jsonNumber(value) : std::string("null"));
      };
      figure("longest", endpoint.setup.present, endpoint.setup.arrival);
      figure("longest_required", endpoint.setup.present, endpoint.setup.required);
      figure("longest_slack", endpoint.setup.present, endpoint.setup.slack);
      figure("shortest", endpoint.hold.present, endpoint.hold.arrival);
      figure("shortest_required", endpoint.hold.present, endpoint.hold.required);
      figure("shortest_slack", endpoint.hold.present, endpoint.hold.slack);
      out += '}';
    }
    out += ']';
  }
  out += "}\n";
}

}  // namespace timing
