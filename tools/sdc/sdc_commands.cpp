// The SDC commands that set constraints: clocks (create_clock,
// set_propagated_clock, set_clock_uncertainty, set_clock_latency,
// set_clock_transition), port delays, transitions, loads and driving cells,
// set_units and current_design; and the SDC commands that are known but
// not applied, each a warning.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "tools/sdc/sdc_session.h"

namespace sdc::detail {
namespace {

/// Which of rise/fall and min/max a command names; naming neither of a
/// pair means both.
struct Slots {
  // All four flags start true, so a default `Slots` covers each rise/fall and min/max combination;
  // `slotsOf` only narrows it.
  bool rise = true;
  bool fall = true;
  bool min = true;
  bool max = true;
};

// Each pair is narrowed separately, and only if one of its two options was given. `-rise -max`
// yields rise and max alone, one slot out of four; `-min` alone leaves rise and fall both true, so
// two slots; `-min -max` is the same as giving neither.
Slots slotsOf(const Arguments& arguments, const char* rise = "-rise", const char* fall = "-fall",
              const char* min = "-min", const char* max = "-max") {
  Slots slots;
  if (arguments.has(rise) || arguments.has(fall)) {
    slots.rise = arguments.has(rise);
    slots.fall = arguments.has(fall);
  }
  if (arguments.has(min) || arguments.has(max)) {
    slots.min = arguments.has(min);
    slots.max = arguments.has(max);
  }
  return slots;
}

// Calls `visit(t, m)` for the selected combinations in a fixed order: rise/min, rise/max,
// fall/min, fall/max. Setters that write one value everywhere go through `setSlots`;
// `setPortDelay` passes its own visitor because it must compare with the stored value first.
template <typename Visit>
void forSlots(const Slots& slots, Visit visit) {
  for (Transition t : {Transition::Rise, Transition::Fall}) {
    if (!(t == Transition::Rise ? slots.rise : slots.fall)) continue;
    for (MinMax m : {MinMax::Min, MinMax::Max}) {
      if (m == MinMax::Min ? slots.min : slots.max) visit(t, m);
    }
  }
}

// Slots not selected keep what they held, which is what lets a `-min` command and a later `-max`
// command build up one set of values.
void setSlots(RiseFallMinMax& values, const Slots& slots, double value) {
  forSlots(slots, [&](Transition t, MinMax m) { values.set(t, m, value); });
}

/// The value word and the object words of `VALUE OBJECTS` commands.
bool valueAndObjects(Session& session, std::string_view command, const Arguments& arguments,
                     double& value, Tcl_Obj*& objects, bool objectsOptional = false) {
  // Options and their values are already split off by `parse`, so only the bare words are counted
  // here. On false the error has been reported through `session`, and the caller has just to
  // return TCL_ERROR. `objects` is null only when the caller allowed the object word to be left
  // out.
  const std::size_t count = arguments.positional.size();
  if (count < 1 || count > 2 || (count == 1 && !objectsOptional)) {
    (void)session.fail(command, objectsOptional ? "takes a value and optionally objects"
                                                : "takes a value and objects");
    return false;
  }
  objects = count == 2 ? arguments.positional[1] : nullptr;
  return session.number(command, "the value", arguments.positional[0], value);
}

/// Warns once per option the command was given but does not apply.
void warnIgnored(Session& session, std::string_view command, const Arguments& arguments,
                 std::initializer_list<const char*> options) {
  // A warning does not stop the command: callers go on and apply the value as if the option had
  // not been written. An option not listed here by the caller gets no warning.
  for (const char* option : options) {
    if (arguments.has(option)) {
      session.warn(command, std::string(command) + " " + option + " is not supported; ignored");
    }
  }
}

// Shared by `oneClock` and `clocksOf`, so a name known only from create_generated_clock gets the
// same message whether it arrives through `-clock` or as an object.
void warnGenerated(Session& session, std::string_view command, std::string_view clock) {
  session.warn(command, std::string(command) + " on generated clock '" + std::string(clock) +
                            "', which is not supported; ignored");
}

/// The clock of a -clock word ("" for none); false (result set) for more
/// than one, and for a generated clock `generated` set.
bool oneClock(Session& session, std::string_view command, Tcl_Obj* word, std::string& clock,
              bool& generated) {
  // Both outputs are reset before the early return, so a caller never sees values left from
  // before. No `-clock` word is a success with an empty name, which `setPortDelay` then uses as
  // the key of an unclocked delay.
  clock.clear();
  generated = false;
  if (word == nullptr) return true;
  const std::vector<Object> clocks = session.objects(command, word, kClockKind);
  if (clocks.size() > 1) {
    (void)session.fail(command, "-clock names more than one clock");
    return false;
  }
  if (!clocks.empty()) clock = clocks[0].name;
  // Being recorded as generated is not enough: if create_clock has also defined the name, the real
  // clock is found in `session.out` and used as usual. Only a name with no such clock sets
  // `generated`.
  generated = session.isGenerated(clock) && session.out.findClock(clock) == nullptr;
  if (generated) warnGenerated(session, command, clock);
  return true;
}

/// The ports among `objects`; a pin or net is a warning.
std::vector<std::size_t> portsOnly(Session& session, std::string_view command,
                                   const std::vector<Object>& objects) {
  // The result holds port indices in the order of `objects`, without removing duplicates; the
  // callers then simply write the same values to that port again. One unsupported object costs a
  // warning and the remaining ports are still handled.
  std::vector<std::size_t> ports;
  for (const Object& object : objects) {
    if (object.kind == Object::Kind::Port) {
      ports.push_back(object.index);
    } else {
      session.warn(command, std::string(command) + " on " + session.objectName(object) +
                                ", which is not a port, is not supported; ignored");
    }
  }
  return ports;
}

// With no argument this only queries: the result is a handle to the design and
// `session.out.design` stays untouched. With a name, that name is stored as written even when it
// differs from the netlist's, but the handle returned still carries the netlist's own name, so
// later commands work on the real design. `objc` counts the command word too, hence 2 for one
// argument.
int currentDesign(Session& session, std::string_view command, int objc, Tcl_Obj* const objv[]) {
  if (objc > 2) return session.fail(command, "takes at most a design name");
  const std::string name(session.design.name());
  if (objc == 2) {
    session.out.design = Tcl_GetString(objv[1]);
    if (session.out.design != name) {
      session.warn(command, "current_design names '" + session.out.design +
                                "', but the design is '" + name + "'");
    }
  }
  Object design{Object::Kind::Design, 0, 0, name};
  Tcl_SetObjResult(session.interp, newString(handle(design)));
  return TCL_OK;
}

// Builds the clock completely in a local before touching `session.out.clocks`. Any error return
// therefore leaves the existing clocks as they were; the takeover of sources and the replacement
// by name come only after the last check.
int createClock(Session& session, std::string_view command, int objc, Tcl_Obj* const objv[]) {
  Arguments arguments;
  if (!session.parse(
          command, objc, objv,
          {{"-name", true}, {"-period", true}, {"-waveform", true}, {"-add"}, {"-comment", true}},
          arguments)) {
    return TCL_ERROR;
  }
  if (arguments.positional.size() > 1) return session.fail(command, "takes one list of sources");
  Clock clock;
  clock.line = session.currentLine();
  Tcl_Obj* period = arguments.value("-period");
  if (period == nullptr) return session.fail(command, "-period is missing");
  if (!session.number(command, "-period", period, clock.period)) return TCL_ERROR;
  if (clock.period < 0) return session.fail(command, "-period is negative");
  if (!arguments.positional.empty()) {
    for (const Object& object :
         session.objects(command, arguments.positional[0], kPortKind | kPinKind)) {
      const Terminal source = session.terminal(object);
      // Repeated sources are dropped while their order is kept. The order matters because the
      // first source names the clock when `-name` is absent.
      if (std::find(clock.sources.begin(), clock.sources.end(), source) == clock.sources.end()) {
        clock.sources.push_back(source);
      }
    }
  }
  // An explicit `-name` wins, then the name of the first source: `create_clock -period 10
  // [get_ports clk]` makes a clock called `clk`. The last two branches tell a virtual clock, which
  // was given no source list, from a source list that matched nothing, so that the message fits
  // the mistake.
  if (Tcl_Obj* name = arguments.value("-name")) {
    clock.name = Tcl_GetString(name);
  } else if (!clock.sources.empty()) {
    clock.name = terminalName(session.design, clock.sources[0]);
  } else if (arguments.positional.empty()) {
    return session.fail(command, "a virtual clock needs -name");
  } else {
    return session.fail(command, "its sources name nothing in the design, and it has no -name");
  }
  if (clock.name.empty()) return session.fail(command, "-name is empty");
  if (Tcl_Obj* waveform = arguments.value("-waveform")) {
    int count = 0;
    Tcl_Obj** edges = nullptr;
    // The null interpreter keeps Tcl from writing its own message for a malformed list, leaving
    // one error for all three cases. The `count < 2` test is what rejects an empty list, since
    // zero is even, and it also guarantees that `front()` and `back()` below have an element.
    if (Tcl_ListObjGetElements(nullptr, waveform, &count, &edges) != TCL_OK || count < 2 ||
        count % 2 != 0) {
      return session.fail(command, "-waveform needs an even number of edge times");
    }
    for (int i = 0; i < count; ++i) {
      double edge = 0;
      if (!session.number(command, "-waveform", edges[i], edge)) return TCL_ERROR;
      // Equal neighbouring edges are accepted; only a step backwards fails. This order is what
      // makes last minus first the full span in the check below.
      if (!clock.waveform.empty() && edge < clock.waveform.back()) {
        return session.fail(command, "-waveform edge times must not decrease");
      }
      clock.waveform.push_back(edge);
    }
    // The span is measured from the first edge, not from zero. With period 10, `{5 15}` spans
    // exactly 10 and passes, while `{0 5 10 12}` spans 12 and fails.
    if (clock.waveform.back() - clock.waveform.front() > clock.period) {
      return session.fail(command, "-waveform spans more than one period");
    }
  } else {
    // The default is a 50% duty cycle starting at zero: period 10 gives edges 0 and 5.
    clock.waveform = {0, clock.period / 2};
  }
  std::vector<Clock>& clocks = session.out.clocks;
  // Without -add a clock takes its sources over from the clocks on them.
  if (!arguments.has("-add") && !clock.sources.empty()) {
    // One shared source is enough to remove the whole older clock, even if it has other sources
    // too. A clock of the same name is spared here because it is replaced in place further down,
    // without a warning. `erase` returns the next element, so the iterator moves on by itself only
    // when nothing was erased.
    for (auto it = clocks.begin(); it != clocks.end();) {
      const bool shares =
          it->name != clock.name &&
          std::any_of(it->sources.begin(), it->sources.end(), [&](Terminal t) {
            return std::find(clock.sources.begin(), clock.sources.end(), t) != clock.sources.end();
          });
      if (shares) {
        session.warn(command, "clock '" + clock.name + "' replaces clock '" + it->name +
                                  "' on the same source (use -add to keep both)");
        it = clocks.erase(it);
      } else {
        ++it;
      }
    }
  }
  // The lookup must follow the erasing loop, which would invalidate the iterator. A clock with a
  // known name replaces the old one at its position in the list, with or without `-add`; none of
  // the old clock's latency, uncertainty or propagated setting is carried over.
  auto same = std::find_if(clocks.begin(), clocks.end(),
                           [&](const Clock& c) { return c.name == clock.name; });
  // Made before the moves below, after which `clock.name` can no longer be relied on.
  const Object result{Object::Kind::Clock, 0, 0, clock.name};
  if (same != clocks.end()) {
    *same = std::move(clock);
  } else {
    clocks.push_back(std::move(clock));
  }
  Tcl_SetObjResult(session.interp, newString(handle(result)));
  return TCL_OK;
}

/// The clocks among `objects`; a port or pin that is a clock's source
/// stands for that clock, where `sourcesToo`; any other is a warning.
std::vector<Clock*> clocksOf(Session& session, std::string_view command,
                             const std::vector<Object>& objects, bool sourcesToo) {
  // The pointers lead into `session.out.clocks`, so they hold only until a clock is added or
  // erased; callers use them at once and don't keep them. `add` keeps each clock to one entry,
  // even if it is named directly and also reached through its source.
  std::vector<Clock*> clocks;
  auto add = [&](Clock* clock) {
    if (std::find(clocks.begin(), clocks.end(), clock) == clocks.end()) clocks.push_back(clock);
  };
  for (const Object& object : objects) {
    if (object.kind == Object::Kind::Clock) {
      for (Clock& clock : session.out.clocks) {
        if (clock.name == object.name) add(&clock);
      }
      // The object names a clock that is absent from the applied ones, which is the case for one
      // known only from create_generated_clock. It is reported as such and not as an object of the
      // wrong kind.
      if (session.out.findClock(object.name) == nullptr) {
        warnGenerated(session, command, object.name);
      }
      continue;
    }
    bool found = false;
    if (sourcesToo) {
      // One port or pin can be the source of several clocks, since `-add` keeps them side by side.
      // The loop therefore doesn't stop at the first match, and all clocks on that terminal are
      // returned.
      const Terminal terminal = session.terminal(object);
      for (Clock& clock : session.out.clocks) {
        if (std::find(clock.sources.begin(), clock.sources.end(), terminal) !=
            clock.sources.end()) {
          add(&clock);
          found = true;
        }
      }
    }
    if (!found) {
      session.warn(command, std::string(command) + " on " + session.objectName(object) +
                                ", which is not a clock" + (sourcesToo ? "'s source" : "") +
                                ", is not supported; ignored");
    }
  }
  return clocks;
}

int setPropagatedClock(Session& session, std::string_view command, int objc,
                       Tcl_Obj* const objv[]) {
  Arguments arguments;
  if (!session.parse(command, objc, objv, {}, arguments)) return TCL_ERROR;
  if (arguments.positional.size() != 1) return session.fail(command, "takes one object list");
  const std::vector<Object> objects =
      session.objects(command, arguments.positional[0], kClockKind | kPortKind | kPinKind);
  // Ports and pins count here as the clocks they drive, which is why `sourcesToo` is true; the
  // uncertainty, latency and transition commands pass false and warn about them instead.
  for (Clock* clock : clocksOf(session, command, objects, true)) clock->propagated = true;
  // Clears whatever the calls above left in the interpreter, so the command returns an empty
  // string to the script. The other setters end the same way.
  Tcl_ResetResult(session.interp);
  return TCL_OK;
}

int setClockUncertainty(Session& session, std::string_view command, int objc,
                        Tcl_Obj* const objv[]) {
  Arguments arguments;
  if (!session.parse(command, objc, objv,
                     {{"-setup"},
                      {"-hold"},
                      {"-rise"},
                      {"-fall"},
                      {"-from", true},
                      {"-rise_from", true},
                      {"-fall_from", true},
                      {"-to", true},
                      {"-rise_to", true},
                      {"-fall_to", true}},
                     arguments)) {
    return TCL_ERROR;
  }
  // Uncertainty between two clocks has no place in `Clock`, which holds one setup and one hold
  // value of its own. The entire command is dropped at the first such option, before the value is
  // read, so that it is not mistaken for a simple uncertainty. The return also limits this to one
  // warning when both ends are given.
  for (const char* option : {"-from", "-rise_from", "-fall_from", "-to", "-rise_to", "-fall_to"}) {
    if (arguments.has(option)) {
      session.warn(command,
                   std::string(command) + " between clocks (-from, -to) is not supported; ignored");
      Tcl_ResetResult(session.interp);
      return TCL_OK;
    }
  }
  double value = 0;
  Tcl_Obj* word = nullptr;
  if (!valueAndObjects(session, command, arguments, value, word)) return TCL_ERROR;
  warnIgnored(session, command, arguments, {"-rise", "-fall"});
  // Naming neither option selects both. `-setup` alone gives setup true and hold false, `-hold`
  // alone the reverse, and the two together again give both.
  const bool setup = arguments.has("-setup") || !arguments.has("-hold");
  const bool hold = arguments.has("-hold") || !arguments.has("-setup");
  // Ports and pins are looked up as well, although they are not applied: `clocksOf` is called with
  // `sourcesToo` false and turns each into a warning that names it.
  const std::vector<Object> objects =
      session.objects(command, word, kClockKind | kPortKind | kPinKind);
  for (Clock* clock : clocksOf(session, command, objects, false)) {
    if (setup) clock->setupUncertainty = value;
    if (hold) clock->holdUncertainty = value;
  }
  Tcl_ResetResult(session.interp);
  return TCL_OK;
}

int setClockLatency(Session& session, std::string_view command, int objc, Tcl_Obj* const objv[]) {
  Arguments arguments;
  if (!session.parse(command, objc, objv,
                     {{"-source"},
                      {"-min"},
                      {"-max"},
                      {"-rise"},
                      {"-fall"},
                      {"-early"},
                      {"-late"},
                      {"-clock", true},
                      {"-dynamic", true}},
                     arguments)) {
    return TCL_ERROR;
  }
  double value = 0;
  Tcl_Obj* word = nullptr;
  if (!valueAndObjects(session, command, arguments, value, word)) return TCL_ERROR;
  warnIgnored(session, command, arguments, {"-clock", "-dynamic"});
  // Early and late source latency are its min and max.
  Slots slots = slotsOf(arguments);
  // With only `-early`, the default min and max are both true and the first step leaves min alone;
  // `-late` leaves max. When `-min` or `-max` is also present the two pairs are joined instead:
  // `-min -late` selects both min and max, where intersecting them would select neither and lose
  // the value.
  if (arguments.has("-early") || arguments.has("-late")) {
    slots.min = slots.min && arguments.has("-early");
    slots.max = slots.max && arguments.has("-late");
    if (arguments.has("-min") || arguments.has("-max")) {
      slots.min = arguments.has("-min") || arguments.has("-early");
      slots.max = arguments.has("-max") || arguments.has("-late");
    }
  }
  const bool source = arguments.has("-source");
  const std::vector<Object> objects =
      session.objects(command, word, kClockKind | kPortKind | kPinKind);
  for (Clock* clock : clocksOf(session, command, objects, false)) {
    // `-source` chooses between two separate tables, so setting the source latency never
    // overwrites the network latency of the same clock.
    setSlots(source ? clock->sourceLatency : clock->networkLatency, slots, value);
  }
  Tcl_ResetResult(session.interp);
  return TCL_OK;
}

int setClockTransition(Session& session, std::string_view command, int objc,
                       Tcl_Obj* const objv[]) {
  Arguments arguments;
  if (!session.parse(command, objc, objv, {{"-rise"}, {"-fall"}, {"-min"}, {"-max"}}, arguments)) {
    return TCL_ERROR;
  }
  double value = 0;
  Tcl_Obj* word = nullptr;
  if (!valueAndObjects(session, command, arguments, value, word)) return TCL_ERROR;
  const Slots slots = slotsOf(arguments);
  const std::vector<Object> objects = session.objects(command, word, kClockKind);
  for (Clock* clock : clocksOf(session, command, objects, false)) {
    setSlots(clock->transition, slots, value);
  }
  Tcl_ResetResult(session.interp);
  return TCL_OK;
}

// Shared by set_input_delay and set_output_delay, which differ only in `table`. A port's list
// holds one entry per pair of clock and clock edge, with up to four values in it.
int setPortDelay(Session& session, std::string_view command, int objc, Tcl_Obj* const objv[],
                 Session::PerPort<PortDelay>& table) {
  Arguments arguments;
  if (!session.parse(command, objc, objv,
                     {{"-clock", true},
                      {"-clock_fall"},
                      {"-level_sensitive"},
                      {"-rise"},
                      {"-fall"},
                      {"-max"},
                      {"-min"},
                      {"-add_delay"},
                      {"-network_latency_included"},
                      {"-source_latency_included"},
                      {"-reference_pin", true}},
                     arguments)) {
    return TCL_ERROR;
  }
  double value = 0;
  Tcl_Obj* word = nullptr;
  if (!valueAndObjects(session, command, arguments, value, word)) return TCL_ERROR;
  warnIgnored(session, command, arguments,
              {"-level_sensitive", "-network_latency_included", "-source_latency_included",
               "-reference_pin"});
  std::string clock;
  bool generated = false;
  if (!oneClock(session, command, arguments.value("-clock"), clock, generated)) return TCL_ERROR;
  // The delay is dropped as a whole and reported as success, because `oneClock` has already
  // warned. Going on would store a delay against a clock that `session.out` doesn't contain.
  if (generated) {
    Tcl_ResetResult(session.interp);
    return TCL_OK;
  }
  // The edge is part of the key of an entry, and it means nothing without a clock to take it from.
  // Without `-clock` the edge is therefore Rise by convention.
  if (arguments.has("-clock_fall") && clock.empty()) {
    return session.fail(command, "-clock_fall needs -clock");
  }
  const Transition edge = arguments.has("-clock_fall") ? Transition::Fall : Transition::Rise;
  const Slots slots = slotsOf(arguments);
  const bool add = arguments.has("-add_delay");
  const int line = session.currentLine();
  for (std::size_t port :
       portsOnly(session, command, session.objects(command, word, kPortKind | kPinKind))) {
    std::vector<PortDelay>& delays = table.at(port);
    // Without `-add_delay`, entries for other clocks or the other edge are removed, but the entry
    // with the same key stays. So `-max 2 -clock a` followed by `-min 1 -clock a` leaves one entry
    // with both values, and a later command with `-clock b` discards it.
    if (!add) {
      delays.erase(std::remove_if(
                       delays.begin(), delays.end(),
                       [&](const PortDelay& d) { return d.clock != clock || d.clockEdge != edge; }),
                   delays.end());
    }
    auto it = std::find_if(delays.begin(), delays.end(), [&](const PortDelay& d) {
      return d.clock == clock && d.clockEdge == edge;
    });
    if (it == delays.end()) {
      delays.push_back({port, clock, edge, {}, line});
      // `push_back` may have moved the elements, so the iterator is taken anew.
      it = delays.end() - 1;
    }
    it->line = line;
    forSlots(slots, [&](Transition t, MinMax m) {
      const std::optional<double> old = it->delay.get(t, m);
      // With `-add_delay` the worse value survives: the larger for max, the smaller for min. If
      // max is 2.0 and the command adds 1.5, 2.0 stays; for min, 1.5 would replace 2.0. A slot
      // that holds nothing takes the new value, as does each selected slot when `-add_delay` is
      // absent.
      const bool keep = add && old && (m == MinMax::Max ? *old >= value : *old <= value);
      if (!keep) it->delay.set(t, m, value);
    });
  }
  Tcl_ResetResult(session.interp);
  return TCL_OK;
}

int setInputDelay(Session& s, std::string_view c, int n, Tcl_Obj* const v[]) {
  return setPortDelay(s, c, n, v, s.inputDelays);
}
int setOutputDelay(Session& s, std::string_view c, int n, Tcl_Obj* const v[]) {
  return setPortDelay(s, c, n, v, s.outputDelays);
}

/// The one entry of `port`.
template <typename Entry>
Entry& entryFor(Session::PerPort<Entry>& table, std::size_t port) {
  // Made on first use and kept afterwards, so successive set_load or set_input_transition commands
  // on a port fill different slots of the same entry. The port index is set here because a
  // default-made entry doesn't know which port it belongs to. The reference is good only while the
  // port's list is unchanged.
  std::vector<Entry>& entries = table.at(port);
  if (entries.empty()) {
    entries.emplace_back();
    entries.back().port = port;
  }
  return entries.front();
}

int setInputTransition(Session& session, std::string_view command, int objc,
                       Tcl_Obj* const objv[]) {
  Arguments arguments;
  if (!session.parse(command, objc, objv,
                     {{"-rise"}, {"-fall"}, {"-min"}, {"-max"}, {"-clock", true}, {"-clock_fall"}},
                     arguments)) {
    return TCL_ERROR;
  }
  double value = 0;
  Tcl_Obj* word = nullptr;
  if (!valueAndObjects(session, command, arguments, value, word)) return TCL_ERROR;
  warnIgnored(session, command, arguments, {"-clock", "-clock_fall"});
  const Slots slots = slotsOf(arguments);
  const int line = session.currentLine();
  for (std::size_t port :
       portsOnly(session, command, session.objects(command, word, kPortKind | kPinKind))) {
    // The value applies whether or not `-clock` was given, as that option is only warned about.
    // There is one transition entry per port, not one per clock as for the delays.
    PortTransition& entry = entryFor(session.inputTransitions, port);
    setSlots(entry.transition, slots, value);
    entry.line = line;
  }
  Tcl_ResetResult(session.interp);
  return TCL_OK;
}

int setLoad(Session& session, std::string_view command, int objc, Tcl_Obj* const objv[]) {
  Arguments arguments;
  if (!session.parse(command, objc, objv,
                     {{"-min"},
                      {"-max"},
                      {"-rise"},
                      {"-fall"},
                      {"-pin_load"},
                      {"-wire_load"},
                      {"-subtract_pin_load"},
                      {"-corner", true}},
                     arguments)) {
    return TCL_ERROR;
  }
  double value = 0;
  Tcl_Obj* word = nullptr;
  if (!valueAndObjects(session, command, arguments, value, word)) return TCL_ERROR;
  warnIgnored(session, command, arguments, {"-subtract_pin_load", "-corner"});
  const Slots slots = slotsOf(arguments);
  // Pin load is the default: neither option selects pin only, `-wire_load` alone selects wire
  // only, and both options write the same value to both tables.
  const bool wire = arguments.has("-wire_load");
  const bool pin = arguments.has("-pin_load") || !wire;
  const int line = session.currentLine();
  // Nets are included in the lookup so that a load on a net reaches `portsOnly` and is warned
  // about by name.
  for (std::size_t port : portsOnly(
           session, command, session.objects(command, word, kPortKind | kNetKind | kPinKind))) {
    PortLoad& entry = entryFor(session.loads, port);
    if (pin) setSlots(entry.pinLoad, slots, value);
    if (wire) setSlots(entry.wireLoad, slots, value);
    entry.line = line;
  }
  Tcl_ResetResult(session.interp);
  return TCL_OK;
}

/// The first element of a list word (a lib cell from get_lib_cells).
std::string firstOf(Tcl_Obj* word) {
  // An index past the end is not an error to Tcl and leaves `first` null, so an empty list falls
  // through to the string of the word itself, as does text that isn't a well-formed list. A plain
  // name is a list of one element and comes back unchanged.
  Tcl_Obj* first = nullptr;
  if (Tcl_ListObjIndex(nullptr, word, 0, &first) == TCL_OK && first != nullptr) {
    return Tcl_GetString(first);
  }
  return Tcl_GetString(word);
}

// Fills one `DrivingCell` from the options and then stores a copy for each port, changing only
// `port` between them. All checks that can fail on the options come before the loop, so a bad
// number doesn't leave some ports updated and others not.
int setDrivingCell(Session& session, std::string_view command, int objc, Tcl_Obj* const objv[]) {
  Arguments arguments;
  if (!session.parse(command, objc, objv,
                     {{"-lib_cell", true},
                      {"-cell", true},
                      {"-library", true},
                      {"-pin", true},
                      {"-from_pin", true},
                      {"-multiply_by", true},
                      {"-dont_scale"},
                      {"-no_design_rule"},
                      {"-input_transition_rise", true},
                      {"-input_transition_fall", true},
                      {"-rise"},
                      {"-fall"},
                      {"-min"},
                      {"-max"},
                      {"-clock", true},
                      {"-clock_fall"}},
                     arguments)) {
    return TCL_ERROR;
  }
  if (arguments.positional.size() != 1) return session.fail(command, "takes one list of ports");
  Tcl_Obj* cell = arguments.value("-lib_cell");
  // `-cell` is accepted as another spelling of `-lib_cell`, which wins when both are given.
  if (cell == nullptr) cell = arguments.value("-cell");
  if (cell == nullptr) return session.fail(command, "-lib_cell is missing");
  warnIgnored(session, command, arguments, {"-multiply_by", "-clock", "-clock_fall"});
  DrivingCell driving;
  driving.libCell = firstOf(cell);
  if (Tcl_Obj* pin = arguments.value("-pin")) driving.pin = Tcl_GetString(pin);
  if (Tcl_Obj* from = arguments.value("-from_pin")) driving.fromPin = Tcl_GetString(from);
  double value = 0;
  // The two transitions are assigned only when their option is present, so an omitted one keeps
  // the default of `DrivingCell` instead of the 0 that `value` starts with.
  if (Tcl_Obj* rise = arguments.value("-input_transition_rise")) {
    if (!session.number(command, "-input_transition_rise", rise, value)) return TCL_ERROR;
    driving.inputTransitionRise = value;
  }
  if (Tcl_Obj* fall = arguments.value("-input_transition_fall")) {
    if (!session.number(command, "-input_transition_fall", fall, value)) return TCL_ERROR;
    driving.inputTransitionFall = value;
  }
  // Only the `present` marks of `applies` count; the 0 is a filler. They record which rise/fall
  // and min/max combinations this cell drives.
  setSlots(driving.applies, slotsOf(arguments), 0);
  driving.line = session.currentLine();
  for (std::size_t port :
       portsOnly(session, command,
                 session.objects(command, arguments.positional[0], kPortKind | kPinKind))) {
    driving.port = port;
    // A later driving cell for the same slots replaces the earlier one.
    std::vector<DrivingCell>& cells = session.drivingCells.at(port);
    // Takes the new cell's slots away from the older ones, so at most one cell on a port claims a
    // slot. After a cell for all slots, a second one with `-rise` leaves the first with its two
    // fall slots, and both stay listed; a third with no such option empties and removes both. The
    // emptied entries must go before the new cell is added.
    for (DrivingCell& old : cells) {
      for (std::size_t s = 0; s < 4; ++s) {
        if (driving.applies.present[s]) old.applies.present[s] = false;
      }
    }
    cells.erase(std::remove_if(cells.begin(), cells.end(),
                               [](const DrivingCell& d) { return d.applies.empty(); }),
                cells.end());
    cells.push_back(driving);
  }
  Tcl_ResetResult(session.interp);
  return TCL_OK;
}

/// The size in SI units of a unit such as `ns`, `1ps`, `fF` or `1.0e+04kOhm`
/// whose base is `base`, or 0 when it is none.
double unitScale(std::string_view text, std::string_view base) {
  // `strtod` needs a terminated string, which a `string_view` doesn't promise. `rest` points into
  // this copy and so must not outlive the function.
  std::string copy(text);
  char* end = nullptr;
  double scale = std::strtod(copy.c_str(), &end);
  std::size_t at = static_cast<std::size_t>(end - copy.c_str());
  // When no number was read, `strtod` returns 0 and `end` stays at the start; a bare `ns` then
  // counts as 1 ns. Without this the scale would be 0, which callers take as a failure.
  if (at == 0) scale = 1;
  std::string_view rest = std::string_view(copy).substr(at);
  auto sameBase = [&](std::string_view word) {
    if (word.size() != base.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(word[i])) !=
          std::tolower(static_cast<unsigned char>(base[i]))) {
        return false;
      }
    }
    return true;
  };
  // The bare base is tried before the prefixes, with upper and lower case alike, so `1S` and `1s`
  // are both one second. A number alone, such as `10`, leaves `rest` empty and is rejected; that
  // test also protects `rest[0]` below.
  if (sameBase(rest)) return scale;
  if (rest.empty()) return 0;
  // Prefixes are matched with their case, unlike the base, because `m` and `M` differ by nine
  // orders of magnitude: `1mV` is 1e-3 and `1MV` is 1e6. For `1.0e+04kOhm` the number is 1e4 and
  // the prefix 1e3, giving 1e7.
  static const std::pair<char, double> kPrefixes[] = {{'f', 1e-15}, {'p', 1e-12}, {'n', 1e-9},
                                                      {'u', 1e-6},  {'m', 1e-3},  {'k', 1e3},
                                                      {'M', 1e6},   {'G', 1e9}};
  for (const auto& [prefix, factor] : kPrefixes) {
    if (rest[0] == prefix && sameBase(rest.substr(1))) return scale * factor;
  }
  return 0;
}

int setUnits(Session& session, std::string_view command, int objc, Tcl_Obj* const objv[]) {
  Arguments arguments;
  if (!session.parse(command, objc, objv,
                     {{"-time", true},
                      {"-capacitance", true},
                      {"-resistance", true},
                      {"-voltage", true},
                      {"-current", true},
                      {"-power", true},
                      {"-distance", true}},
                     arguments)) {
    return TCL_ERROR;
  }
  if (!arguments.positional.empty()) return session.fail(command, "takes only options");
  Units& units = session.out.units;
  struct Field {
    const char* option;
    const char* base;
    Units::Unit* unit;
  };
  // Pairs each option with the base that `unitScale` must find and the place for the result. The
  // pointers lead straight into `session.out.units`, so options not given leave their unit as it
  // was. `-distance` has no row here and is only warned about after the loop.
  const Field fields[] = {{"-time", "s", &units.time},
                          {"-capacitance", "F", &units.capacitance},
                          {"-resistance", "ohm", &units.resistance},
                          {"-voltage", "V", &units.voltage},
                          {"-current", "A", &units.current},
                          {"-power", "W", &units.power}};
  for (const Field& field : fields) {
    Tcl_Obj* value = arguments.value(field.option);
    if (value == nullptr) continue;
    field.unit->text = Tcl_GetString(value);
    field.unit->scale = unitScale(field.unit->text, field.base);
    // Zero is the failure mark of `unitScale`. One unreadable unit is warned about and reset, and
    // the loop continues with the others.
    if (field.unit->scale == 0) {
      session.warn(command, std::string(command) + " " + field.option + " '" + field.unit->text +
                                "' is not a unit of " + field.base + "; ignored");
      *field.unit = {};
    }
  }
  warnIgnored(session, command, arguments, {"-distance"});
  units.line = session.currentLine();
  Tcl_ResetResult(session.interp);
  return TCL_OK;
}

int setHierarchySeparator(Session& session, std::string_view command, int objc,
                          Tcl_Obj* const objv[]) {
  // There is nothing to store: `/` is the separator the design's instance names are joined with,
  // so naming it is accepted silently and any other only draws a warning.
  if (objc != 2) return session.fail(command, "takes one separator");
  if (std::string_view(Tcl_GetString(objv[1])) != "/") {
    session.warn(command, std::string(command) + ": only '/' separates levels here; ignored");
  }
  Tcl_ResetResult(session.interp);
  return TCL_OK;
}

/// create_generated_clock: known by name, so that what refers to it is
/// warned about as such, and applied nowhere.
int createGeneratedClock(Session& session, std::string_view command, int objc,
                         Tcl_Obj* const objv[]) {
  std::string name;
  // Looks only for `-name` among the raw words and passes over all else, so no list of the
  // command's many options is needed. The bound `i + 1 < objc` ensures that a value follows; if
  // `-name` occurs twice, the last one counts.
  for (int i = 1; i + 1 < objc; ++i) {
    if (std::string_view(Tcl_GetString(objv[i])) == "-name") name = Tcl_GetString(objv[i + 1]);
  }
  session.warn(command, std::string(command) + (name.empty() ? "" : " '" + name + "'") +
                            " is not supported; ignored");
  // Recorded once per name, for `isGenerated` to find. Without a `-name` nothing is recorded, and
  // the clock can't be recognised later.
  if (!name.empty() && !session.isGenerated(name)) session.generatedClocks.push_back(name);
  Tcl_ResetResult(session.interp);
  return TCL_OK;
}

/// An SDC command this reader knows but does not apply.
int notApplied(Session& session, std::string_view command, int, Tcl_Obj* const[]) {
  // The arguments are not looked at, but Tcl has already run any bracketed commands in them, which
  // may have given warnings of their own. Returning TCL_OK lets the script carry on with the next
  // command.
  session.warn(command, std::string(command) + " is not supported; ignored");
  Tcl_ResetResult(session.interp);
  return TCL_OK;
}

}  // namespace

// Builds the full table of names and handlers. A new constraint needs a handler with the common
// signature and a row here, and its name must leave `kNotApplied` so that it isn't entered twice.
std::vector<CommandTable> constraintCommands() {
  std::vector<CommandTable> table = {
      {"current_design", currentDesign},
      {"create_clock", createClock},
      {"set_propagated_clock", setPropagatedClock},
      {"set_clock_uncertainty", setClockUncertainty},
      {"set_clock_latency", setClockLatency},
      {"set_clock_transition", setClockTransition},
      {"set_input_delay", setInputDelay},
      {"set_output_delay", setOutputDelay},
      {"set_input_transition", setInputTransition},
      {"set_load", setLoad},
      {"set_driving_cell", setDrivingCell},
      {"set_units", setUnits},
      {"set_hierarchy_separator", setHierarchySeparator},
      {"create_generated_clock", createGeneratedClock},
  };
  // What OpenROAD's write_sdc and the SDC standard hold besides.
  static const char* kNotApplied[] = {"set_clock_groups",
                                      "set_drive",
                                      "set_clock_sense",
                                      "set_sense",
                                      "set_clock_gating_check",
                                      "set_false_path",
                                      "set_multicycle_path",
                                      "set_max_delay",
                                      "set_min_delay",
                                      "group_path",
                                      "set_disable_timing",
                                      "set_case_analysis",
                                      "set_logic_zero",
                                      "set_logic_one",
                                      "set_logic_dc",
                                      "set_data_check",
                                      "set_max_time_borrow",
                                      "set_min_pulse_width",
                                      "set_port_fanout_number",
                                      "set_fanout_load",
                                      "set_resistance",
                                      "set_max_area",
                                      "set_max_transition",
                                      "set_max_capacitance",
                                      "set_min_capacitance",
                                      "set_max_fanout",
                                      "set_timing_derate",
                                      "set_operating_conditions",
                                      "set_wire_load_model",
                                      "set_wire_load_mode",
                                      "set_wire_load_min_block_size",
                                      "set_wire_load_selection_group",
                                      "set_voltage",
                                      "set_ideal_network",
                                      "set_ideal_latency",
                                      "set_ideal_transition",
                                      "set_dont_touch",
                                      "set_dont_touch_network",
                                      "set_dont_use",
                                      "set_max_dynamic_power",
                                      "set_max_leakage_power",
                                      "set_min_porosity",
                                      "set_level_shifter_strategy",
                                      "set_level_shifter_threshold",
                                      "create_voltage_area"};
  // All these names share one handler, which learns from its `command` argument which of them was
  // called.
  for (const char* name : kNotApplied) table.push_back({name, notApplied});
  return table;
}

}  // namespace sdc::detail
