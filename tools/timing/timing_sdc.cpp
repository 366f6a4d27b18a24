// The default constraints, and the adapter between the SDC reader's model
// (its design queries and its constraints) and the engine's.
#include "tools/timing/timing_sdc.h"

#include <cmath>

#ifdef PATHSPAN_HAVE_SDC
#include "tools/sdc/sdc_reader.h"
#endif

namespace timing {

namespace {

// Check arcs run from the clock pin to the data pin, as clock-to-output arcs run from clock to
// output, so only the `from` end is matched. A data pin, which is the `to` end of its setup arc,
// does not count.
bool isClockPin(const TimingCell& cell, std::size_t pin) {
  for (const TimingArc& arc : cell.arcs) {
    if (arc.from != pin) continue;
    if (arc.kind == ArcKind::ClockEdge || arc.kind == ArcKind::Setup || arc.kind == ArcKind::Hold ||
        arc.kind == ArcKind::Recovery || arc.kind == ArcKind::Removal)
      return true;
  }
  return false;
}

}  // namespace

// Works in two passes: the instances mark each net that a clock pin loads, then the input ports on
// marked nets become clocks. The port delays come last because they refer to a clock by index.
Constraints defaultConstraints(const TimingLibrary& library, const Design& design, double period) {
  std::vector<bool> clockNet(design.nets, false);
  for (const DesignInstance& instance : design.instances) {
    const TimingCell& cell = library.cells[instance.cell];
    for (std::size_t p = 0; p < cell.pins.size(); ++p) {
      // `pinNet` is one flat array in which an instance's pins start at `firstPin`, in the order
      // of `cell.pins`. An unconnected pin has to be skipped before its net is used as an index
      // into `clockNet`.
      const std::uint32_t net = design.pinNet[instance.firstPin + p];
      if (net != kNoNet && isClockPin(cell, p)) clockNet[net] = true;
    }
  }
  Constraints constraints;
  const auto port = static_cast<std::uint32_t>(design.ports.size());
  for (std::uint32_t p = 0; p < port; ++p) {
    const DesignPort& entry = design.ports[p];
    // Only a port on the very net of a clock pin matches. Nothing is traced through cells, so a
    // port that reaches its registers through a buffer gets no clock here.
    if (!entry.input || entry.net == kNoNet || !clockNet[entry.net]) continue;
    ClockDefinition clock;
    clock.name = entry.name;
    clock.period = period;
    // A duty cycle of one half: a period of 10 puts the falling edge at 5.
    clock.fall = period / 2;
    clock.sources.push_back(p);
    constraints.clocks.push_back(std::move(clock));
  }
  // The fallback has no sources, so it drives no vertex. It also ensures that clock index 0, which
  // the port delays below use, exists.
  if (constraints.clocks.empty()) {
    ClockDefinition clock;
    clock.name = "default";
    clock.period = period;
    clock.fall = period / 2;
    constraints.clocks.push_back(std::move(clock));
  }
  for (std::uint32_t p = 0; p < port; ++p) {
    const DesignPort& entry = design.ports[p];
    PortDelayDefinition delay;
    delay.port = p;
    delay.clock = 0;
    for (int rf = 0; rf < 2; ++rf) {
      for (int max = 0; max < 2; ++max) delay.delay.set(rf, max, 0);
    }
    // An input that is itself a clock gets no arrival time as data, while an unconnected input
    // still gets one. A port that is both input and output can land in both lists.
    if (entry.input && (entry.net == kNoNet || !clockNet[entry.net]))
      constraints.inputDelays.push_back(delay);
    if (entry.output) constraints.outputDelays.push_back(delay);
  }
  return constraints;
}

#ifdef PATHSPAN_HAVE_SDC

namespace {

// The design as the SDC reader queries it.
class DesignView final : public sdc::Design {
 public:
  // Keeps references only, so the library and the design must outlive the view.
  DesignView(const TimingLibrary& library, const timing::Design& design)
      : library_(library), design_(design) {}

  [[nodiscard]] std::string_view name() const override { return design_.top; }
  [[nodiscard]] std::size_t portCount() const override { return design_.ports.size(); }
  [[nodiscard]] sdc::PortInfo port(std::size_t port) const override {
    const DesignPort& entry = design_.ports[port];
    return {entry.name, entry.input && entry.output ? sdc::Direction::Inout
                        : entry.input               ? sdc::Direction::Input
                                                    : sdc::Direction::Output};
  }
  [[nodiscard]] std::size_t instanceCount() const override { return design_.instances.size(); }
  [[nodiscard]] std::string_view instanceName(std::size_t instance) const override {
    return design_.instanceName(static_cast<std::uint32_t>(instance));
  }
  [[nodiscard]] std::string_view cellName(std::size_t instance) const override {
    return cell(instance).name;
  }
  // The latch test comes before the arc scan, so a latch that also has a clock-edge arc is still
  // reported as a latch. A clock gate skips that test and is judged by its arcs alone.
  [[nodiscard]] sdc::RegisterKind registerKind(std::size_t instance) const override {
    const TimingCell& c = cell(instance);
    if (c.latch && !c.clockGate) return sdc::RegisterKind::Latch;
    for (const TimingArc& arc : c.arcs) {
      if (arc.kind == ArcKind::ClockEdge) return sdc::RegisterKind::FlipFlop;
    }
    return sdc::RegisterKind::None;
  }
  [[nodiscard]] std::size_t pinCount(std::size_t instance) const override {
    return cell(instance).pins.size();
  }
  [[nodiscard]] sdc::PinInfo pin(std::size_t instance, std::size_t pin) const override {
    const TimingCell& c = cell(instance);
    const TimingPin& p = c.pins[pin];
    sdc::PinInfo info;
    info.name = p.name;
    using D = TimingPin::Direction;
    info.direction = p.direction == D::Output     ? sdc::Direction::Output
                     : p.direction == D::Inout    ? sdc::Direction::Inout
                     : p.direction == D::Internal ? sdc::Direction::Internal
                                                  : sdc::Direction::Input;
    // Pins of a cell that is no register keep the default role, even where the cell has setup or
    // hold arcs.
    if (registerKind(instance) == sdc::RegisterKind::None) return info;
    // Each matching arc overwrites the role, so for a pin with several kinds of arc the last one
    // in the cell's list decides.
    for (const TimingArc& arc : c.arcs) {
      if (arc.kind == ArcKind::ClockEdge && arc.from == pin) info.role = sdc::PinRole::Clock;
      if (arc.kind == ArcKind::ClockEdge && arc.to == pin) info.role = sdc::PinRole::Output;
      if ((arc.kind == ArcKind::Setup || arc.kind == ArcKind::Hold) && arc.to == pin)
        info.role = sdc::PinRole::Data;
      if ((arc.kind == ArcKind::Recovery || arc.kind == ArcKind::Removal) && arc.to == pin)
        info.role = sdc::PinRole::Async;
    }
    return info;
  }

 private:
  [[nodiscard]] const TimingCell& cell(std::size_t instance) const {
    return library_.cells[design_.instances[instance].cell];
  }
  const TimingLibrary& library_;
  const timing::Design& design_;
};

// Copies only the values that were given, scaled to the library's unit. A missing rise/fall or
// min/max value stays missing instead of turning into a 0 that would act as a constraint.
Bounds bounds(const sdc::RiseFallMinMax& from, double scale) {
  Bounds to;
  for (int rf = 0; rf < 2; ++rf) {
    for (int max = 0; max < 2; ++max) {
      const auto value = from.get(static_cast<sdc::Transition>(rf), static_cast<sdc::MinMax>(max));
      if (value) to.set(rf, max, *value * scale);
    }
  }
  return to;
}

}  // namespace

// Appends to `constraints` and `messages`. An error returns before the first constraint is added,
// so `constraints` is then unchanged, though the warnings found so far are already in `messages`.
bool readConstraints(const std::string& path, const TimingLibrary& library, const Design& design,
                     Constraints& constraints, std::string& messages) {
  const DesignView view(library, design);
  const sdc::ReadResult result = sdc::readSdcFile(path, view);
  for (const sdc::Warning& warning : result.constraints.warnings)
    messages += sdc::formatWarning(result.constraints.file, warning) + "\n";
  if (!result.ok) {
    messages += result.error + "\n";
    return false;
  }
  const sdc::Constraints& read = result.constraints;
  // Factor from the file's unit to the library's. If the file counts in picoseconds and the
  // library in nanoseconds, it is 0.001 and a period of 500 becomes 0.5. Without a positive scale
  // the numbers are taken to be in the library's unit already.
  const double time = read.units.time.scale > 0 ? read.units.time.scale / library.timeUnit() : 1.0;
  const double capacitance = read.units.capacitance.scale > 0
                                 ? read.units.capacitance.scale / library.capacitanceUnit()
                                 : 1.0;
  // Vertices number the ports first, then the pins of all instances. With 4 ports, pin 2 of an
  // instance whose `firstPin` is 10 is vertex 4 + 10 + 2 = 16.
  const auto vertexOf = [&](const sdc::Terminal& terminal) {
    if (terminal.isPort()) return static_cast<std::uint32_t>(terminal.index);
    return static_cast<std::uint32_t>(
        design.ports.size() + design.instances[terminal.instance].firstPin + terminal.index);
  };
  for (const sdc::Clock& clock : read.clocks) {
    ClockDefinition entry;
    entry.name = clock.name;
    entry.period = clock.period * time;
    entry.rise = clock.waveform.empty() ? 0 : clock.waveform[0] * time;
    // Uses the period already converted above, so it must not be scaled again, unlike the
    // waveform's own edge.
    entry.fall = clock.waveform.size() < 2 ? entry.period / 2 : clock.waveform[1] * time;
    for (const sdc::Terminal& source : clock.sources) entry.sources.push_back(vertexOf(source));
    entry.setupUncertainty = clock.setupUncertainty.value_or(0) * time;
    entry.holdUncertainty = clock.holdUncertainty.value_or(0) * time;
    entry.slew = bounds(clock.transition, time);
    entry.propagated = clock.propagated;
    if (clock.propagated)
      messages += "gatepaths: warning: clock '" + clock.name +
                  "' is propagated in the SDC file but timed as an ideal clock\n";
    if (!clock.sourceLatency.empty() || !clock.networkLatency.empty())
      messages += "gatepaths: warning: the latency of clock '" + clock.name + "' is not applied\n";
    // Keeps the reader's order, on which `clockIndex` relies: its result is a position in
    // `read.clocks` and fits the engine's list only if that list was empty on entry.
    constraints.clocks.push_back(std::move(entry));
  }
  // Gives the first clock of that name, or -1 if there is none; the port delay is kept in either
  // case.
  const auto clockIndex = [&](const std::string& name) {
    for (std::size_t c = 0; c < read.clocks.size(); ++c) {
      if (read.clocks[c].name == name) return static_cast<int>(c);
    }
    return -1;
  };
  // The first round takes the input delays and the second the output delays, which differ only in
  // the list read and the list filled.
  for (int output = 0; output < 2; ++output) {
    for (const sdc::PortDelay& delay : output != 0 ? read.outputDelays : read.inputDelays) {
      PortDelayDefinition entry;
      entry.port = static_cast<std::uint32_t>(delay.port);
      entry.clock = clockIndex(delay.clock);
      entry.clockFall = delay.clockEdge == sdc::Transition::Fall;
      entry.delay = bounds(delay.delay, time);
      (output != 0 ? constraints.outputDelays : constraints.inputDelays).push_back(entry);
    }
  }
  for (const sdc::PortTransition& transition : read.inputTransitions) {
    constraints.inputTransitions.emplace_back(static_cast<std::uint32_t>(transition.port),
                                              bounds(transition.transition, time));
  }
  for (const sdc::PortLoad& load : read.loads) {
    Bounds total = bounds(load.pinLoad, capacitance);
    const Bounds wire = bounds(load.wireLoad, capacitance);
    // Pin and wire load add up separately for each rise/fall and min/max value: 0.02 and 0.01 give
    // 0.03. Where no wire load is given, the pin load stands as it is.
    for (int rf = 0; rf < 2; ++rf) {
      for (int max = 0; max < 2; ++max) {
        if (wire.given[rf][max]) total.set(rf, max, total.get(rf, max) + wire.get(rf, max));
      }
    }
    constraints.loads.emplace_back(static_cast<std::uint32_t>(load.port), total);
  }
  if (!read.drivingCells.empty())
    messages += "gatepaths: warning: set_driving_cell is not applied\n";
  return true;
}

#else

// Stands in when the SDC reader is not compiled in, with the same signature so that callers need
// no condition of their own. It leaves the constraints alone and reports failure for any path.
bool readConstraints(const std::string& path, const TimingLibrary&, const Design&, Constraints&,
                     std::string& messages) {
  messages += path + ": SDC files are not read: this gatepaths was built without Tcl\n";
  return false;
}

#endif

}  // namespace timing
