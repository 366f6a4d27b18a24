// Running an SDC file: one safe Tcl interpreter per file, its file, process,
// socket and environment commands hidden, with the SDC commands added as
// object commands that fill the constraints. A command's line is the one
// Tcl's frame records give for it in the file.
#include "tools/sdc/sdc_reader.h"

#include <tcl.h>

#include <fstream>
#include <mutex>
#include <sstream>

namespace sdc {
namespace {

/// Commands a safe interpreter keeps that still reach outside the script:
/// the event loop (which can wait for ever), channels and the process id.
constexpr const char* kAlsoHidden[] = {"after", "vwait",    "update",    "pid",  "chan", "gets",
                                       "read",  "close",    "tell",      "seek", "eof",  "flush",
                                       "fcopy", "fblocked", "fileevent", "puts"};

struct Session {
  const Design& design;
  Constraints& out;
  Tcl_Interp* interp = nullptr;
  /// Set by a command that fails, so that the message carries its own line
  /// rather than that of the outermost command around it.
  int errorLine = 0;

  /// The line in the file of the command running now.
  int currentLine();
  void warn(std::string_view command, std::string message);
  int fail(std::string_view message);
};

int Session::currentLine() {
  // Frame 1 is the file's top-level command, whose line is exact. A frame
  // inside it keeps a line in the file while its text lies literally in its
  // parent's (a foreach or if body); an eval of a built string or a proc
  // body counts its lines afresh, so the walk stops there.
  Tcl_Obj* info[] = {Tcl_NewStringObj("info", -1), Tcl_NewStringObj("frame", -1), nullptr};
  for (Tcl_Obj* word : {info[0], info[1]}) Tcl_IncrRefCount(word);
  int line = 0;
  int depth = 0;
  if (Tcl_EvalObjv(interp, 2, info, 0) == TCL_OK) {
    Tcl_GetIntFromObj(nullptr, Tcl_GetObjResult(interp), &depth);
  }
  std::string parent;
  Tcl_Obj* keyType = Tcl_NewStringObj("type", -1);
  Tcl_Obj* keyLine = Tcl_NewStringObj("line", -1);
  Tcl_Obj* keyCmd = Tcl_NewStringObj("cmd", -1);
  for (Tcl_Obj* key : {keyType, keyLine, keyCmd}) Tcl_IncrRefCount(key);
  // Called through Tcl_EvalObjv, `info frame` adds no frame: the deepest is this command.
  for (int level = 1; level <= depth; ++level) {
    Tcl_Obj* number = Tcl_NewIntObj(level);
    Tcl_IncrRefCount(number);
    info[2] = number;
    const int status = Tcl_EvalObjv(interp, 3, info, 0);
    Tcl_DecrRefCount(number);
    if (status != TCL_OK) break;
    Tcl_Obj* frame = Tcl_GetObjResult(interp);
    Tcl_IncrRefCount(frame);
    Tcl_Obj* type = nullptr;
    Tcl_Obj* lineObj = nullptr;
    Tcl_Obj* cmd = nullptr;
    Tcl_DictObjGet(nullptr, frame, keyType, &type);
    Tcl_DictObjGet(nullptr, frame, keyLine, &lineObj);
    Tcl_DictObjGet(nullptr, frame, keyCmd, &cmd);
    const bool inFile = type != nullptr && std::string_view(Tcl_GetString(type)) == "eval";
    const std::string text = cmd != nullptr ? Tcl_GetString(cmd) : "";
    int here = 0;
    const bool numbered =
        lineObj != nullptr && Tcl_GetIntFromObj(nullptr, lineObj, &here) == TCL_OK;
    Tcl_DecrRefCount(frame);
    if (!inFile || !numbered) break;
    if (level > 1 && parent.find(text) == std::string::npos) break;
    line = here;
    parent = text;
  }
  for (Tcl_Obj* key : {info[0], info[1], keyType, keyLine, keyCmd}) Tcl_DecrRefCount(key);
  Tcl_ResetResult(interp);
  return line;
}

void Session::warn(std::string_view command, std::string message) {
  out.warnings.push_back({currentLine(), std::string(command), std::move(message)});
}

int Session::fail(std::string_view message) {
  errorLine = currentLine();
  Tcl_SetObjResult(interp, Tcl_NewStringObj(message.data(), static_cast<int>(message.size())));
  return TCL_ERROR;
}

using Handler = int (*)(Session&, std::string_view, int, Tcl_Obj* const[]);

struct CommandEntry {
  const char* name;
  Handler handler;
};

int currentDesign(Session& session, std::string_view command, int objc, Tcl_Obj* const objv[]) {
  if (objc > 2) return session.fail(std::string(command) + ": too many arguments");
  if (objc == 2) {
    session.out.design = Tcl_GetString(objv[1]);
    if (session.out.design != session.design.name()) {
      session.warn(command, "current_design names '" + session.out.design +
                                "', but the design is '" + std::string(session.design.name()) +
                                "'");
    }
  }
  const std::string name(session.design.name());
  Tcl_SetObjResult(session.interp, Tcl_NewStringObj(name.data(), static_cast<int>(name.size())));
  return TCL_OK;
}

/// An SDC command this reader knows but does not apply.
int notApplied(Session& session, std::string_view command, int, Tcl_Obj* const[]) {
  session.warn(command, std::string(command) + " is not supported; ignored");
  return TCL_OK;
}

constexpr CommandEntry kCommands[] = {
    {"current_design", currentDesign},
};

constexpr const char* kNotApplied[] = {
    "set_max_fanout",   "set_max_transition",  "set_max_capacitance", "set_timing_derate",
    "set_false_path",   "set_multicycle_path", "set_max_delay",       "set_min_delay",
    "set_clock_groups", "group_path",          "set_case_analysis",   "create_generated_clock",
};

struct Bound {
  Session* session;
  Handler handler;
  std::string name;
};

int dispatch(ClientData data, Tcl_Interp*, int objc, Tcl_Obj* const objv[]) {
  auto* bound = static_cast<Bound*>(data);
  return bound->handler(*bound->session, bound->name, objc, objv);
}

void initTclOnce() {
  static std::once_flag once;
  std::call_once(once, [] { Tcl_FindExecutable(nullptr); });
}

}  // namespace

ReadResult readSdc(std::string_view text, std::string_view file, const Design& design) {
  initTclOnce();
  ReadResult result;
  result.constraints.file = std::string(file);
  Session session{design, result.constraints};
  Tcl_Interp* interp = Tcl_CreateInterp();
  session.interp = interp;
  if (Tcl_MakeSafe(interp) != TCL_OK) {
    result.error = std::string(file) + ": the Tcl interpreter could not be made safe";
    Tcl_DeleteInterp(interp);
    return result;
  }
  for (const char* name : kAlsoHidden) Tcl_HideCommand(interp, name, name);
  std::vector<Bound> bound;
  bound.reserve(std::size(kCommands) + std::size(kNotApplied));
  for (const CommandEntry& entry : kCommands)
    bound.push_back({&session, entry.handler, entry.name});
  for (const char* name : kNotApplied) bound.push_back({&session, notApplied, name});
  for (Bound& b : bound) Tcl_CreateObjCommand(interp, b.name.c_str(), dispatch, &b, nullptr);

  const int status =
      Tcl_EvalEx(interp, text.data(), static_cast<int>(text.size()), TCL_EVAL_GLOBAL);
  if (status == TCL_OK) {
    result.ok = true;
  } else {
    const int line = session.errorLine != 0 ? session.errorLine : Tcl_GetErrorLine(interp);
    result.error =
        std::string(file) + ":" + std::to_string(line) + ": " + Tcl_GetStringResult(interp);
  }
  Tcl_DeleteInterp(interp);
  return result;
}

ReadResult readSdcFile(const std::string& path, const Design& design) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ReadResult result;
    result.constraints.file = path;
    result.error = path + ": cannot be opened";
    return result;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return readSdc(text.str(), path, design);
}

}  // namespace sdc
