// Running an SDC file: one safe Tcl interpreter per file, its file, process,
// socket and environment commands hidden (each answering that it is not
// available), with the SDC commands added as object commands that fill the
// constraints. A command's line is the one Tcl's frame records give for it.
#include "tools/sdc/sdc_reader.h"

#include <cctype>
#include <fstream>
#include <mutex>
#include <sstream>

#include "tools/sdc/sdc_session.h"

namespace sdc {
namespace detail {

/// Commands a safe interpreter keeps that still reach outside the script:
/// the event loop (which can wait for ever), channels and the process id.
constexpr const char* kAlsoHidden[] = {"after", "vwait",    "update",    "pid",  "chan",  "gets",
                                       "read",  "close",    "tell",      "seek", "eof",   "flush",
                                       "fcopy", "fblocked", "fileevent", "puts", "interp"};

int Session::currentLine() {
  // Frame 1 is the file's top-level command, whose line is exact. A frame
  // inside it keeps a line in the file while its text lies literally in its
  // parent's (a foreach or if body); an eval of a built string or a proc
  // body counts its lines afresh, so the walk stops there.
  Tcl_Obj* words[] = {newString("info"), newString("frame"), nullptr};
  Tcl_Obj* keys[] = {newString("type"), newString("line"), newString("cmd")};
  for (Tcl_Obj* word : {words[0], words[1], keys[0], keys[1], keys[2]}) Tcl_IncrRefCount(word);
  int depth = 0;
  if (Tcl_EvalObjv(interp, 2, words, 0) == TCL_OK) {
    (void)Tcl_GetIntFromObj(nullptr, Tcl_GetObjResult(interp), &depth);
  }
  int line = 0;
  std::string parent;
  // Called through Tcl_EvalObjv, `info frame` adds no frame of its own:
  // the deepest is this command.
  for (int level = 1; level <= depth; ++level) {
    words[2] = Tcl_NewIntObj(level);
    Tcl_IncrRefCount(words[2]);
    const int status = Tcl_EvalObjv(interp, 3, words, 0);
    Tcl_DecrRefCount(words[2]);
    if (status != TCL_OK) break;
    Tcl_Obj* frame = Tcl_GetObjResult(interp);
    Tcl_IncrRefCount(frame);
    Tcl_Obj* values[3] = {nullptr, nullptr, nullptr};
    for (int k = 0; k < 3; ++k) (void)Tcl_DictObjGet(nullptr, frame, keys[k], &values[k]);
    int here = 0;
    const bool inFile =
        values[0] != nullptr && std::string_view(Tcl_GetString(values[0])) == "eval" &&
        values[1] != nullptr && Tcl_GetIntFromObj(nullptr, values[1], &here) == TCL_OK;
    std::string text = values[2] != nullptr ? Tcl_GetString(values[2]) : "";
    Tcl_DecrRefCount(frame);
    if (!inFile || (level > 1 && parent.find(text) == std::string::npos)) break;
    line = here;
    parent = std::move(text);
  }
  for (Tcl_Obj* word : {words[0], words[1], keys[0], keys[1], keys[2]}) Tcl_DecrRefCount(word);
  Tcl_ResetResult(interp);
  return line;
}

void Session::warn(std::string_view command, std::string message) {
  out.warnings.push_back({currentLine(), std::string(command), std::move(message)});
}

int Session::fail(std::string_view command, std::string_view message) {
  errorLine = currentLine();
  Tcl_SetObjResult(interp, newString(std::string(command) + ": " + std::string(message)));
  return TCL_ERROR;
}

bool Session::parse(std::string_view command, int objc, Tcl_Obj* const objv[],
                    std::initializer_list<OptionSpec> specs, Arguments& arguments) {
  for (int i = 1; i < objc; ++i) {
    const std::string_view word = Tcl_GetString(objv[i]);
    const bool option = word.size() > 1 && word[0] == '-' &&
                        (std::isalpha(static_cast<unsigned char>(word[1])) || word[1] == '_');
    if (!option) {
      arguments.positional.push_back(objv[i]);
      continue;
    }
    // The option named exactly, or else the one it begins.
    const OptionSpec* rule = nullptr;
    int prefixes = 0;
    for (const OptionSpec& s : specs) {
      const std::string_view name = s.name;
      if (name == word) {
        rule = &s;
        prefixes = 1;
        break;
      }
      if (name.substr(0, word.size()) == word) {
        rule = &s;
        ++prefixes;
      }
    }
    if (rule == nullptr || prefixes != 1) {
      (void)fail(command,
                 (rule == nullptr ? "unknown option " : "ambiguous option ") + std::string(word));
      return false;
    }
    Tcl_Obj* value = nullptr;
    if (rule->takesValue) {
      if (i + 1 >= objc) {
        (void)fail(command, std::string(rule->name) + " needs a value");
        return false;
      }
      value = objv[++i];
    }
    arguments.options[rule->name] = value;
  }
  return true;
}

bool Session::number(std::string_view command, std::string_view what, Tcl_Obj* word,
                     double& value) {
  if (Tcl_GetDoubleFromObj(nullptr, word, &value) == TCL_OK) return true;
  (void)fail(command, std::string(what) + " '" + Tcl_GetString(word) + "' is not a number");
  return false;
}

void Session::finish() {
  inputDelays.moveTo(out.inputDelays);
  outputDelays.moveTo(out.outputDelays);
  inputTransitions.moveTo(out.inputTransitions);
  loads.moveTo(out.loads);
  drivingCells.moveTo(out.drivingCells);
}

namespace {

using Handler = int (*)(Session&, std::string_view, int, Tcl_Obj* const[]);

/// One added command: its handler and the session it works on.
struct Bound {
  Session* session;
  Handler handler;
  std::string name;
};

int dispatch(ClientData data, Tcl_Interp*, int objc, Tcl_Obj* const objv[]) {
  auto* bound = static_cast<Bound*>(data);
  return bound->handler(*bound->session, bound->name, objc, objv);
}

/// A command hidden from the file.
int refused(Session& session, std::string_view command, int, Tcl_Obj* const[]) {
  return session.fail(command,
                      "not available: an SDC file reaches no files, processes or environment");
}

/// puts: what a file prints becomes a warning, so that it shows beside the
/// report's messages and never in the report.
int putsCommand(Session& session, std::string_view command, int objc, Tcl_Obj* const objv[]) {
  int first = 1;
  if (first < objc && std::string_view(Tcl_GetString(objv[first])) == "-nonewline") ++first;
  if (objc - first == 2) ++first;  // a channel
  if (objc - first != 1) return session.fail(command, "takes ?-nonewline? ?channel? text");
  session.warn(command, Tcl_GetString(objv[first]));
  Tcl_ResetResult(session.interp);
  return TCL_OK;
}

void initTclOnce() {
  static std::once_flag once;
  std::call_once(once, [] { Tcl_FindExecutable(nullptr); });
}

}  // namespace
}  // namespace detail

ReadResult readSdc(std::string_view text, std::string_view file, const Design& design) {
  using namespace detail;
  initTclOnce();
  ReadResult result;
  result.constraints.file = std::string(file);
  Tcl_Interp* interp = Tcl_CreateInterp();  // deleted below, on every path
  Session session{design, result.constraints, interp};
  if (Tcl_MakeSafe(interp) != TCL_OK) {
    result.error = std::string(file) + ": the Tcl interpreter could not be made safe";
    Tcl_DeleteInterp(interp);
    return result;
  }
  std::vector<Bound> bound;
  for (const CommandTable& entry : constraintCommands()) {
    bound.push_back({&session, entry.handler, entry.name});
  }
  for (const CommandTable& entry : queryCommands()) {
    bound.push_back({&session, entry.handler, entry.name});
  }
  // Every hidden command answers in words; puts reports what it prints.
  for (const char* name : kAlsoHidden) {
    if (std::string_view(name) != "interp") (void)Tcl_HideCommand(interp, name, name);
  }
  if (Tcl_EvalEx(interp, "interp hidden", -1, 0) == TCL_OK) {
    Tcl_Obj* hidden = Tcl_GetObjResult(interp);
    Tcl_IncrRefCount(hidden);
    int count = 0;
    Tcl_Obj** names = nullptr;
    (void)Tcl_ListObjGetElements(nullptr, hidden, &count, &names);
    for (int i = 0; i < count; ++i) {
      const std::string name = Tcl_GetString(names[i]);
      if (name.find(':') != std::string::npos) continue;  // file's subcommands
      bound.push_back({&session, name == "puts" ? putsCommand : refused, name});
    }
    Tcl_DecrRefCount(hidden);
  }
  (void)Tcl_HideCommand(interp, "interp", "interp");
  bound.push_back({&session, refused, "interp"});
  for (Bound& b : bound) (void)Tcl_CreateObjCommand(interp, b.name.c_str(), dispatch, &b, nullptr);

  const int status =
      Tcl_EvalEx(interp, text.data(), static_cast<int>(text.size()), TCL_EVAL_GLOBAL);
  session.finish();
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
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    ReadResult result;
    result.constraints.file = path;
    result.error = path + ": cannot be read";
    return result;
  }
  return readSdc(text.str(), path, design);
}

}  // namespace sdc
