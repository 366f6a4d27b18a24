// The page is written as the report is found: the head, then the JSON
// writer's document piece by piece through an escaping stream, then the
// fan-ins of drawn path nodes, then the script. Memory holds one path and
// the set of drawn nodes, never the page.
#include "tools/gatepaths/report_html.h"

#include <array>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "analysis/delay_analysis.h"
#include "tools/common/text.h"
#include "tools/gatepaths/report_json.h"
#include "tools/gatepaths/report_page.h"
#include "tools/gatepaths/report_writer.h"

namespace gatepaths {

// Turns a report into one HTML page that holds two JSON blocks, the report and the fan-ins of
// drawn nodes, and the script that draws them. HtmlWriter hands its calls to a JSON writer whose
// stream leads back here: EscapingSink receives the bytes, appendScriptSafe escapes them, and they
// land in the page's own stream. Both streams feed the same page, so begin writes the head before
// any JSON and end flushes the JSON before closing its block. Nodes are noted as paths pass and
// looked up in the graph only at the end.
void appendScriptSafe(std::string& out, std::string_view json, std::string& pending) {
  std::string joined;
  // Bytes held back by the last call go in front of the new ones, so a sequence cut in two is seen
  // whole. From here json views joined, which therefore has to live as long as the loop.
  if (!pending.empty()) {
    joined = pending;
    joined.append(json);
    json = joined;
    pending.clear();
  }
  // The bytes that may need an escape; the rest is copied in runs.
  static constexpr auto kSpecial = [] {
    std::array<bool, 256> special{};
    for (const unsigned char c : {'<', '>', '&', '\xe2'}) special[c] = true;
    return special;
  }();
  std::size_t start = 0;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    // Without the cast, '\xe2' would be a negative index where char is signed.
    if (!kSpecial[static_cast<unsigned char>(c)]) continue;
    if (c == '\xe2') {
      // U+2028 is e2 80 a8 and U+2029 is e2 80 a9. A tail of e2 or e2 80 may still become either,
      // so it waits in pending; a tail such as e2 82 can be neither and stays in the run.
      if (json.size() - i < 3) {
        // A sequence split between two writes: decided with the next bytes.
        if (json.substr(i) == std::string_view("\xe2\x80").substr(0, json.size() - i)) {
          out.append(json.substr(start, i - start));
          pending.assign(json.substr(i));
          return;
        }
      } else if (json[i + 1] == '\x80' && (json[i + 2] == '\xa8' || json[i + 2] == '\xa9')) {
        out.append(json.substr(start, i - start));
        out += json[i + 2] == '\xa8' ? "\\u2028" : "\\u2029";
        i += 2;
        start = i + 1;
      }
      continue;
    }
    out.append(json.substr(start, i - start));
    out += c == '<' ? "\\u003c" : c == '>' ? "\\u003e" : "\\u0026";
    start = i + 1;
  }
  out.append(json.substr(start));
}

namespace {

// What the text between HTML tags must escape.
void appendHtmlText(std::string& out, std::string_view text) {
  // Going byte by byte does not harm UTF-8, as no byte of a multi-byte character equals one of
  // these four.
  for (const char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

// The stream the JSON writer writes to: each piece goes on, escaped, to the
// page's output.
struct EscapingSink {
  // Not owned; set before the stream that calls write is opened.
  ReportStream* page;
  std::string pending;

  static ssize_t write(void* cookie, const char* data, std::size_t size) {
    auto* sink = static_cast<EscapingSink*>(cookie);
    if (sink->page->failed()) return -1;
    appendScriptSafe(sink->page->text(), std::string_view(data, size), sink->pending);
    sink->page->written();
    // On success stdio has to hear how many bytes were taken in, not how many were appended: a
    // single '<' counts as 1 although its escape is six long.
    return sink->page->failed() ? -1 : static_cast<ssize_t>(size);
  }
};

class HtmlWriter : public ReportWriter {
 public:
  explicit HtmlWriter(ReportStream& out) : out_(out) {
    sink_.page = &out_;
    // There is no close callback, so closing this stream leaves the page's output open. If it
    // cannot be opened, json_ stays null, begin sets failed_ and the other calls pass nothing on.
    stream_ = fopencookie(&sink_, "w", {nullptr, &EscapingSink::write, nullptr, nullptr});
    // Unbuffered, so what reaches this stream goes to the sink at once and stdio holds no JSON
    // back while the page is written to directly.
    if (stream_ != nullptr) std::setvbuf(stream_, nullptr, _IONBF, 0);
    if (stream_ != nullptr) jsonOut_ = std::make_unique<ReportStream>(stream_);
    if (jsonOut_) json_ = jsonWriter(*jsonOut_, 2);
  }
  // Taken down from the user to the used: the JSON writer, its stream, then the FILE. Left to the
  // members' own destruction, the first two would go only after this body had closed the FILE
  // beneath them.
  ~HtmlWriter() override {
    json_.reset();
    jsonOut_.reset();  // flushes into the page before the stream closes
    if (stream_ != nullptr) std::fclose(stream_);
  }
  // The open stream holds the address of sink_, and a copy would close the same FILE a second
  // time.
  HtmlWriter(const HtmlWriter&) = delete;
  HtmlWriter& operator=(const HtmlWriter&) = delete;

  void begin(const Report& report) override {
    std::string& text = out_.text();
    text +=
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src '";
    // A browser runs the inline script and applies the style only if their hashes match these, so
    // page::kScript and page::kStyle are written with nothing added between their tags, not even a
    // line break.
    text += page::kScriptHash;
    text += "'; style-src '";
    text += page::kStyleHash;
    text +=
        "'; img-src data:\">\n<meta name=\"viewport\" content=\"width=device-width, "
        "initial-scale=1\">\n<title>gatepaths: ";
    appendHtmlText(text, tools::printable(report.file));
    text += "</title>\n<style>";
    text += page::kStyle;
    text +=
        "</style>\n</head>\n<body>\n<h1 id=\"title\"></h1>\n<noscript>This report is drawn by its "
        "script.</noscript>\n<main id=\"page\"></main>\n"
        "<script type=\"application/json\" id=\"report\">";
    out_.written();
    if (!json_) {
      failed_ = true;
      return;
    }
    json_->begin(report);
  }
  void beginPaths(const Report& report, const PathSet& set) override {
    if (json_) json_->beginPaths(report, set);
  }
  void path(const Report& report, const PathView& path) override {
    if (!json_) return;
    json_->path(report, path);
    noteDrawn(path);
  }
  void endPaths(const Report& report, const PathSet& set) override {
    if (json_) json_->endPaths(report, set);
  }
  void beginGroup(const Report& report, const Group& group, std::size_t index) override {
    if (json_) json_->beginGroup(report, group, index);
  }
  void endGroup(const Report& report, const Group& group, bool last) override {
    if (json_) json_->endGroup(report, group, last);
  }
  void endpoints(const Report& report) override {
    if (json_) json_->endpoints(report);
  }
  void histogram(const Report& report) override {
    if (json_) json_->histogram(report);
  }
  void end(const Report& report) override {
    if (!json_) return;
    json_->end(report);
    // JSON still held by jsonOut_ would otherwise land after the closing tag written next.
    if (!jsonOut_->flush()) failed_ = true;
    out_.write("</script>\n<script type=\"application/json\" id=\"fanins\">");
    writeFanins(report);
    out_.write("</script>\n<script>");
    out_.write(page::kScript);
    out_.write("</script>\n</body>\n</html>\n");
  }

  [[nodiscard]] bool stopped() const override {
    return failed_ || out_.failed() || (json_ && json_->stopped());
  }

 private:
  // Marks the nodes the page draws of this path: kDrawnReach at each end,
  // taken from its pieces without walking the path between them.
  void noteDrawn(const PathView& path) {
    // The first path's graph serves for all: writeFanins looks up every noted node in it, so the
    // paths have to share one graph.
    if (graph_ == nullptr) graph_ = &path.search().graph();
    const auto note = [&](std::uint32_t node) {
      if (drawnSet_.insert(node).second) drawn_.push_back(node);
    };
    // taken runs on across pieces. Were kDrawnReach 5 and the pieces 3 and 10 nodes long, this
    // loop would note all of the first and two of the second, and the next loop the last five of
    // the second. On a short path the two overlap, and drawnSet_ drops the repeats.
    std::uint32_t taken = 0;
    for (std::size_t p = 0; p < path.pieces.size() && taken < kDrawnReach; ++p) {
      for (std::uint32_t n = 0; n < path.pieces[p].length() && taken < kDrawnReach; ++n, ++taken)
        note(path.nodeOf(path.pieces[p], n));
    }
    taken = 0;
    // The decrement sits in the condition so that the unsigned index can reach 0 and stop there.
    for (std::size_t p = path.pieces.size(); p-- > 0 && taken < kDrawnReach;) {
      for (std::uint32_t n = path.pieces[p].length(); n-- > 0 && taken < kDrawnReach; ++taken)
        note(path.nodeOf(path.pieces[p], n));
    }
  }

  // {"reach":R,"nodes":{"ID":[[id,name,type,longest,shortest],...],...}}:
  // each drawn node's sources with the arrival each passes on.
  void writeFanins(const Report& report) {
    std::string text = "{\"reach\":" + std::to_string(kDrawnReach) + ",\"nodes\":{";
    bool comma = false;
    // graph_ is still null if no path came, but then drawn_ is empty too and the loop never uses
    // it.
    for (const std::uint32_t node : drawn_) {
      const Gate& gate = graph_->gate(node);
      text += comma ? ",\"" : "\"";
      comma = true;
      text += std::to_string(gate.id);
      text += "\":[";
      std::uint32_t last = ArrivalGraph::kNone;
      bool inner = false;
      for (const std::uint32_t* from = graph_->inBegin(node); from != graph_->inEnd(node); ++from) {
        // Only neighbours are compared, so this counts on edges from one source lying side by
        // side: sources 4, 4, 7 give two entries. kNone lets the first one through.
        if (*from == last) continue;  // one entry per source, however many edges
        last = *from;
        const Gate& source = graph_->gate(*from);
        text += inner ? ",[" : "[";
        inner = true;
        text += std::to_string(source.id);
        text += ',';
        const std::string* name = report.notes->nameOf(source.id);
        if (name == nullptr) {
          text += "null";
        } else {
          appendJsonString(text, *name);
        }
        text += ",\"";
        text += typeName(source);
        text += "\",";
        text += std::to_string(passedArrival(source, source.maxArrival));
        text += ',';
        text += std::to_string(passedArrival(source, source.minArrival));
        text += ']';
      }
      text += ']';
      // Checked between nodes, so text can pass 65536 bytes by at most one node's entry. The comma
      // flag lives outside text and survives the clear.
      if (text.size() >= (1 << 16)) {
        appendScriptSafe(out_.text(), text, pending_);
        out_.written();
        text.clear();
      }
    }
    text += "}}";
    appendScriptSafe(out_.text(), text, pending_);
    out_.written();
  }

  ReportStream& out_;
  EscapingSink sink_;
  std::FILE* stream_ = nullptr;            // closed by the destructor
  std::unique_ptr<ReportStream> jsonOut_;  // writes to stream_
  std::unique_ptr<ReportWriter> json_;
  const ArrivalGraph* graph_ = nullptr;
  std::unordered_set<std::uint32_t> drawnSet_;
  // Kept beside the set so that the order of the output does not hang on hashing.
  std::vector<std::uint32_t> drawn_;  // in the order first drawn
  // Stays empty between chunks, as each ends in ']' or '}' and so cuts no sequence; the sink has
  // its own for the report's JSON.
  std::string pending_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<ReportWriter> htmlWriter(ReportStream& out) {
  return std::make_unique<HtmlWriter>(out);
}

}  // namespace gatepaths
