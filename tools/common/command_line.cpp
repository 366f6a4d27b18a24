// The shared command line and the input and output files of the companions.
#include "tools/common/command_line.h"

#include "tools/common/text.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#ifndef PATHSPAN_VERSION
// The fallback when the build defines none. A definition from the build must be a string literal
// too, since the constructor joins it to " (pathspan) " by literal concatenation.
#define PATHSPAN_VERSION "unknown"
#endif

namespace tools {

namespace {

std::string inQuotes(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// A lone "-" is no option: it stands for standard input or output, so parse() must not name it as
// unknown.
bool looksLikeOption(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-';
}

}  // namespace

// info_ copies the pointers, not the text, so the strings behind them must outlive this object.
// Setting the help flag replaces CLI11's own "-h,--help", so -h is not taken unless a tool adds
// it.
CommandLine::CommandLine(ToolInfo info) : info_(info), app_(info.about, info.name) {
  app_.set_help_flag("--help", "print this text and exit");
  app_.set_version_flag("--version", std::string(info.name) + " (pathspan) " PATHSPAN_VERSION,
                        "print the version and exit");
}

std::string CommandLine::usage() const {
  return std::string("Usage: ") + info_.name + " " + info_.operands + "\n";
}

std::string CommandLine::help() const {
  std::string text = usage() + info_.about;
  // The rows are gathered first because the padding of each one depends on the longest name.
  std::vector<std::pair<std::string, std::string>> rows;
  std::size_t width = 0;
  for (const CLI::Option* option : app_.get_options()) {
    // An option in no group is an old spelling, taken but not shown.
    if (!option->nonpositional() || option->get_group().empty()) continue;
    std::string name = option->get_name(false, true);
    // A type size of 0 marks a flag, which takes no value and so shows none. Otherwise the text
    // set by option_text() goes before CLI11's type name, as in "-o FILE".
    if (option->get_type_size() != 0 && !option->get_option_text().empty()) {
      name += " " + option->get_option_text();
    } else if (option->get_type_size() != 0) {
      name += " " + option->get_type_name();
    }
    width = std::max(width, name.size());
    rows.emplace_back(name, option->get_description());
  }
  if (!rows.empty()) text += "\n";
  for (const auto& [name, description] : rows) {
    // With "--top-module MODULE" (19 characters) as the longest name, "-o FILE" (7) gets 19 - 7 +
    // 2 = 14 blanks, so both descriptions start in the same column.
    text += "  " + name + std::string(width - name.size() + 2, ' ') + description + "\n";
  }
  return text;
}

int CommandLine::reject(std::string_view message) const {
  std::fprintf(stderr, "%s: %.*s\n%s", info_.name, static_cast<int>(message.size()), message.data(),
               usage().c_str());
  return 1;
}

std::optional<int> CommandLine::parse(int argc, char** argv) {
  try {
    // CLI11 reports help, version and errors alike by throwing. The help and version types derive
    // from ParseError, so their handlers must stand before the general one. settle() runs only
    // when nothing was thrown.
    app_.parse(argc, argv);
    return settle();
  } catch (const CLI::CallForHelp&) {
    std::fputs(help().c_str(), stdout);
  } catch (const CLI::CallForVersion& version) {
    std::fprintf(stdout, "%s\n", version.what());
  } catch (const CLI::ParseError& error) {
    // A bad option is named whatever else is wrong; a wrong number of
    // operands gets the usage line alone.
    for (const std::string& extra : app_.remaining()) {
      if (looksLikeOption(extra)) {
        std::fprintf(stderr, "%s: unknown option %s\n%s", info_.name, inQuotes(extra).c_str(),
                     usage().c_str());
        return 1;
      }
    }
    // Other errors, such as a count that countOf() refuses, carry a text of their own, printed
    // before the usage line.
    if (dynamic_cast<const CLI::ExtrasError*>(&error) == nullptr &&
        dynamic_cast<const CLI::RequiredError*>(&error) == nullptr) {
      std::fprintf(stderr, "%s: %s\n", info_.name, error.what());
    }
    std::fputs(usage().c_str(), stderr);
    return 1;
  }
  // The help text and the version are output like any report: a stdout that
  // cannot take them is said, not only in the status.
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  return fail(info_.name, std::string("cannot write standard output: ") + std::strerror(errno));
}

void CommandLine::addOutput(std::string& output, const char* file, const char* what,
                            const char* operand) {
  // Only the address is kept: `output` must live until parse() has returned. The option and the
  // operand fill separate strings, so that settle() can see when both were given.
  output_ = &output;
  app_.add_option("-o", outputOption_, std::string("where ") + what + " goes")->option_text(file);
  if (operand != nullptr) app_.add_option(operand, outputOperand_);
}

void CommandLine::addTopModule(std::string& module, const std::string& description) {
  topModule_ = &module;
  app_.add_option("--top-module", module, description)->option_text("MODULE");
  app_.add_option("--top", deprecatedTop_)->group("");
}

// What the options say only together, once CLI11 has read them.
std::optional<int> CommandLine::settle() {
  if (output_ != nullptr) {
    // Empty stands for "not given". With neither given, the output becomes "", which means
    // standard output, whatever the tool had put there before.
    if (!outputOption_.empty() && !outputOperand_.empty()) {
      return reject("the output is given twice: by -o and as an operand");
    }
    *output_ = outputOption_.empty() ? outputOperand_ : outputOption_;
  }
  // The count is asked, not the string, so an unused --top leaves the module as it was. The clash
  // is refused before the warning is printed.
  if (topModule_ != nullptr && app_.count("--top") > 0) {
    if (app_.count("--top-module") > 0) {
      return reject("--top and --top-module both name the top module: give --top-module");
    }
    std::fprintf(stderr,
                 "%s: warning: --top MODULE is deprecated: give --top-module MODULE "
                 "(--top is a count of paths in gatepaths and gate2dot)\n",
                 info_.name);
    *topModule_ = deprecatedTop_;
  }
  return std::nullopt;
}

void addPathChoice(CLI::App& app, std::vector<std::string>& from, std::vector<std::string>& through,
                   std::vector<std::string>& to, const std::string& verb) {
  // The entries of `options` and `help` belong together by index, so both must keep the same
  // order.
  const std::pair<const char*, std::vector<std::string>*> options[] = {
      {"--from", &from}, {"--through", &through}, {"--to", &to}};
  const std::string help[] = {"only paths that start at NAME (repeatable)",
                              "only paths through NAME, after any earlier --through",
                              "only paths that end at NAME (repeatable)"};
  for (std::size_t i = 0; i < 3; ++i) {
    // Each use takes one value and all uses are kept: "--from a --from b" gives a and b, while in
    // "--from a b" the b is left to the operands.
    app.add_option(options[i].first, *options[i].second, verb + help[i])
        ->option_text("NAME")
        ->expected(1)
        ->allow_extra_args(false)  // a value in brackets is a name, not a list
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  }
}

std::string namesNoNode(std::string_view option, std::string_view pattern) {
  return std::string(option) + " '" + printable(pattern) + "' names no node";
}

void addStrict(CLI::App& app, bool& strict, const std::string& description) {
  app.add_flag("--strict", strict, description);
}

CLI::Validator countOf(const char* what, unsigned long most, bool optional, unsigned long least) {
  return CLI::Validator(
      [=](const std::string& text) -> std::string {
        if (optional && text.empty()) return "";
        // At most nine digits keep std::stoul from overflowing or throwing, since 999999999 fits.
        // With bounds 1 and 100, "007" passes as 7, while "0", "101" and "-3" are refused. An
        // empty result means the value is accepted.
        const bool digits = !text.empty() && text.size() <= 9 &&
                            text.find_first_not_of("0123456789") == std::string::npos;
        if (digits && std::stoul(text) >= least && std::stoul(text) <= most) return "";
        return std::string(what) + " must be a number from " + std::to_string(least) + " to " +
               std::to_string(most) + ": '" + text + "'";
      },
      "", "");
}

int runGuarded(const char* tool, const std::function<int()>& body) {
  try {
    // The body's own status passes through unchanged. std::bad_alloc is itself a std::exception,
    // so its handler must come first to give the plainer message.
    return body();
  } catch (const std::bad_alloc&) {
    return fail(tool, "out of memory");
  } catch (const std::exception& error) {
    return fail(tool, error.what());
  }
}

}  // namespace tools
