// The gatepaths page: renders the report embedded as JSON (#report) and the
// fan-ins of drawn path nodes (#fanins). Every name is data: text goes in by
// textContent and attributes by setAttribute, never as markup.
"use strict";
(function () {
  const SVG = "http://www.w3.org/2000/svg";
  const PAGE_ROWS = 100;
  const report = JSON.parse(document.getElementById("report").textContent);
  const fanins = JSON.parse(document.getElementById("fanins").textContent);

  function el(tag, attrs, text) {
    const node = document.createElement(tag);
    for (const key in attrs || {}) node.setAttribute(key, attrs[key]);
    if (text !== undefined && text !== null) node.textContent = String(text);
    return node;
  }
  function svg(tag, attrs, text) {
    const node = document.createElementNS(SVG, tag);
    for (const key in attrs || {}) node.setAttribute(key, attrs[key]);
    if (text !== undefined && text !== null) node.textContent = String(text);
    return node;
  }
  function label(node) {
    return node.name !== null && node.name !== undefined ? node.name : String(node.id);
  }
  function shown(value) {
    return value === null || value === undefined ? "" : String(value);
  }
  function section(title, id) {
    const part = el("section", { id: id });
    part.appendChild(el("h2", {}, title));
    document.getElementById("page").appendChild(part);
    return part;
  }

  // The sides of the report: [{title, side}], one pair per group with --group.
  function sides() {
    const list = [];
    const add = (prefix, holder) => {
      for (const kind of ["longest", "shortest"]) {
        if (holder[kind]) list.push({ title: prefix + kind, kind: kind, side: holder[kind] });
      }
    };
    if (report.groups) {
      for (const group of report.groups) add(group.group + ": ", group);
    } else {
      add("", report);
    }
    return list;
  }

  // A table that sorts by any column, filters by a predicate and shows a
  // page of rows at a time, so that 10^5 rows cost one page of DOM.
  class Table {
    constructor(parent, columns, rows, options) {
      this.columns = columns;
      this.all = rows;
      this.rows = rows;
      this.page = 0;
      this.sortKey = null;
      this.descending = false;
      this.onRow = options && options.onRow;
      this.id = options && options.id;
      this.controls = el("div", { class: "controls" });
      if (options && options.filter) {
        this.filter = el("input", {
          type: "search",
          placeholder: "filter by name",
          id: this.id + "-filter",
          "aria-label": "filter by name",
        });
        this.filter.addEventListener("input", () => this.applyFilter(options.filter));
        this.controls.appendChild(this.filter);
      }
      this.count = el("span", { class: "count", id: this.id + "-count" });
      this.previous = el("button", { type: "button", id: this.id + "-previous" }, "\u2039 previous");
      this.next = el("button", { type: "button", id: this.id + "-next" }, "next \u203a");
      this.previous.addEventListener("click", () => this.show(this.page - 1));
      this.next.addEventListener("click", () => this.show(this.page + 1));
      this.controls.append(this.count, this.previous, this.next);
      parent.appendChild(this.controls);
      this.table = el("table", { id: this.id });
      const head = el("tr");
      for (const column of columns) {
        const th = el("th", { "data-key": column.key, class: column.numeric ? "numeric" : "" });
        th.textContent = column.title;
        if (column.sort !== false) {
          th.classList.add("sortable");
          th.addEventListener("click", () => this.sortBy(column.key));
        }
        head.appendChild(th);
      }
      this.table.appendChild(el("thead")).appendChild(head);
      this.body = this.table.appendChild(el("tbody"));
      parent.appendChild(this.table);
      this.show(0);
    }
    applyFilter(matches) {
      const text = this.filter.value.toLowerCase();
      this.rows = text === "" ? this.all : this.all.filter((row) => matches(row, text));
      this.resort();
      this.show(0);
    }
    sortBy(key) {
      this.descending = this.sortKey === key ? !this.descending : false;
      this.sortKey = key;
      if (this.rows === this.all) this.rows = this.all.slice();
      this.resort();
      for (const th of this.table.querySelectorAll("th")) {
        th.classList.toggle("up", th.dataset.key === key && !this.descending);
        th.classList.toggle("down", th.dataset.key === key && this.descending);
      }
      this.show(0);
    }
    resort() {
      if (this.sortKey === null) return;
      const column = this.columns.find((c) => c.key === this.sortKey);
      const sign = this.descending ? -1 : 1;
      const value = column.value;
      // Rows without a value go last either way.
      this.rows.sort((a, b) => {
        const x = value(a);
        const y = value(b);
        if (x === y) return 0;
        if (x === null || x === undefined) return 1;
        if (y === null || y === undefined) return -1;
        if (column.numeric) return sign * (x - y);
        return sign * (String(x) < String(y) ? -1 : 1);
      });
    }
    show(page) {
      const pages = Math.max(1, Math.ceil(this.rows.length / PAGE_ROWS));
      this.page = Math.min(Math.max(page, 0), pages - 1);
      const first = this.page * PAGE_ROWS;
      const last = Math.min(first + PAGE_ROWS, this.rows.length);
      const body = el("tbody");
      for (let i = first; i < last; ++i) {
        const row = this.rows[i];
        const tr = el("tr");
        for (const column of this.columns) {
          tr.appendChild(el("td", { class: column.numeric ? "numeric" : "" }, shown(column.value(row))));
        }
        if (this.onRow) {
          tr.classList.add("selectable");
          tr.addEventListener("click", () => this.onRow(row, tr));
        }
        body.appendChild(tr);
      }
      this.table.replaceChild(body, this.body);
      this.body = body;
      const total = this.rows.length === this.all.length ? "" : " (of " + this.all.length + ")";
      this.count.textContent =
        this.rows.length === 0
          ? "no rows" + total
          : "rows " + (first + 1) + "\u2013" + last + " of " + this.rows.length + total;
      this.previous.disabled = this.page === 0;
      this.next.disabled = this.page + 1 >= pages;
    }
  }

  function summary() {
    document.getElementById("title").textContent = "gatepaths: " + report.file;
    const part = section("Summary", "summary");
    const list = part.appendChild(el("dl"));
    const item = (term, value, key) => {
      list.appendChild(el("dt", {}, term));
      list.appendChild(el("dd", { "data-key": key }, shown(value)));
    };
    const counts = report.counts;
    item("file", report.file, "file");
    item("nodes", counts.nodes, "nodes");
    item("inputs", counts.inputs, "inputs");
    item("gates", counts.gates, "gates");
    item("outputs", counts.outputs, "outputs");
    item("edges", counts.edges, "edges");
    if (counts.untimed > 0) item("untimed nodes", counts.untimed, "untimed");
    if (report.skipped_wires !== undefined) item("paths through no gate, skipped", report.skipped_wires, "skipped_wires");
    for (const { title, kind, side } of sides()) {
      const key = title.replace(/[^a-z-]+/g, "-");
      item(title + " delay", side.delay === null ? "no path" : side.delay, key + "-delay");
      if (side.required !== null && side.required !== undefined) {
        item(title + (kind === "longest" ? " required" : " minimum required"), side.required, key + "-required");
        item(title + " slack", side.slack, key + "-slack");
      }
    }
    if (report.endpoints) {
      item("endpoints listed", report.endpoints.length, "endpoints");
      const late = report.endpoints.filter((e) => e.longest_slack !== null && e.longest_slack < 0).length;
      const early = report.endpoints.filter((e) => e.shortest_slack !== null && e.shortest_slack < 0).length;
      if (report.endpoints.some((e) => e.longest_slack !== null)) item("endpoints late (negative slack)", late, "late");
      if (report.endpoints.some((e) => e.shortest_slack !== null)) item("endpoints early (negative slack)", early, "early");
    }
  }

  function endpoints() {
    if (!report.endpoints) return;
    const part = section("Endpoints", "endpoints");
    const columns = [
      { key: "name", title: "endpoint", value: (e) => label(e) },
      { key: "kind", title: "kind", value: (e) => (e.kind === "cut" ? "flip-flop" : "output") },
      { key: "longest", title: "longest", numeric: true, value: (e) => e.longest },
      { key: "longest_from", title: "from", value: (e) => (e.longest_from ? label(e.longest_from) : null) },
      { key: "shortest", title: "shortest", numeric: true, value: (e) => e.shortest },
      { key: "shortest_from", title: "from", value: (e) => (e.shortest_from ? label(e.shortest_from) : null) },
    ];
    if (report.endpoints.some((e) => e.longest_slack !== null))
      columns.splice(3, 0, { key: "longest_slack", title: "slack", numeric: true, value: (e) => e.longest_slack });
    if (report.endpoints.some((e) => e.shortest_slack !== null))
      columns.splice(columns.length - 1, 0, {
        key: "shortest_slack",
        title: "slack",
        numeric: true,
        value: (e) => e.shortest_slack,
      });
    new Table(part, columns, report.endpoints, {
      id: "endpoint-table",
      filter: (e, text) => label(e).toLowerCase().includes(text),
    });
  }

  function histogram() {
    if (!report.histogram) return;
    const part = section("Endpoint delays", "histogram");
    const bins = report.histogram;
    const width = 640;
    const height = 240;
    const left = 48;
    const bottom = 44;
    const top = 16;
    const most = Math.max(1, ...bins.map((b) => b.count));
    const barWidth = (width - left - 8) / Math.max(1, bins.length);
    const plot = svg("svg", { width: width, height: height, viewBox: "0 0 " + width + " " + height, role: "img" });
    plot.appendChild(svg("title", {}, "endpoints by longest delay"));
    const y = (count) => height - bottom - ((height - bottom - top) * count) / most;
    plot.appendChild(svg("line", { x1: left, y1: height - bottom, x2: width - 4, y2: height - bottom, class: "axis" }));
    plot.appendChild(svg("line", { x1: left, y1: top, x2: left, y2: height - bottom, class: "axis" }));
    for (const tick of [0, Math.round(most / 2), most]) {
      plot.appendChild(svg("line", { x1: left - 4, y1: y(tick), x2: left, y2: y(tick), class: "axis" }));
      plot.appendChild(svg("text", { x: left - 6, y: y(tick) + 4, class: "tick end" }, tick));
    }
    bins.forEach((bin, i) => {
      const x = left + i * barWidth;
      const bar = plot.appendChild(
        svg("rect", { x: x + 1, y: y(bin.count), width: Math.max(1, barWidth - 2), height: y(0) - y(bin.count), class: "bar" })
      );
      bar.appendChild(svg("title", {}, bin.low + "\u2013" + bin.high + ": " + bin.count));
      plot.appendChild(svg("text", { x: x + barWidth / 2, y: y(bin.count) - 3, class: "tick middle count" }, bin.count));
      const range = bin.low === bin.high ? String(bin.low) : bin.low + "\u2013" + bin.high;
      plot.appendChild(svg("text", { x: x + barWidth / 2, y: height - bottom + 14, class: "tick middle" }, range));
    });
    plot.appendChild(svg("text", { x: (left + width) / 2, y: height - 8, class: "caption middle" }, "longest delay"));
    plot.appendChild(
      svg("text", { x: 12, y: (top + height - bottom) / 2, class: "caption middle", transform: "rotate(-90 12 " + (top + height - bottom) / 2 + ")" }, "endpoints")
    );
    part.appendChild(plot);
  }

  // The nodes of a path with the stretches shared with path 1 expanded:
  // along a stretch the arrivals are path 1's, shifted to where this path
  // leaves it.
  function expand(side, path) {
    const first = side.paths[0].nodes;
    const nodes = [];
    for (const node of path.nodes) {
      if (node.path === undefined) {
        nodes.push(node);
        continue;
      }
      const shift = node.arrival - first[node.to].arrival;
      for (let n = node.from; n <= node.to; ++n) nodes.push(Object.assign({}, first[n], { arrival: first[n].arrival + shift }));
    }
    return nodes;
  }
  function nodeCount(path) {
    let count = 0;
    for (const node of path.nodes) count += node.path === undefined ? 1 : node.to - node.from + 1;
    return count;
  }
  function endOf(side, path, last) {
    const node = path.nodes[last ? path.nodes.length - 1 : 0];
    return node.path === undefined ? node : side.paths[0].nodes[last ? node.to : node.from];
  }

  function paths() {
    const part = section("Paths", "paths");
    const chosen = el("div", { id: "chosen" });
    let selectedRow = null;
    const select = (entry, tr) => {
      if (selectedRow) selectedRow.classList.remove("selected");
      selectedRow = tr;
      if (tr) tr.classList.add("selected");
      showPath(chosen, entry);
    };
    let firstEntry = null;
    for (const { title, kind, side } of sides()) {
      part.appendChild(el("h3", {}, title + " paths"));
      if (side.paths.length === 0) {
        part.appendChild(el("p", { class: "note" }, side.delay === null ? "No path meets the query." : "No path is shown."));
        continue;
      }
      const rows = side.paths.map((path, index) => ({ index: index + 1, path: path, side: side, kind: kind, title: title }));
      if (!firstEntry) firstEntry = rows[0];
      const columns = [
        { key: "index", title: "#", numeric: true, value: (r) => r.index },
        { key: "delay", title: "delay", numeric: true, value: (r) => r.path.delay },
        { key: "from", title: "from", value: (r) => label(endOf(r.side, r.path, false)) },
        { key: "to", title: "to", value: (r) => label(endOf(r.side, r.path, true)) },
        { key: "nodes", title: "nodes", numeric: true, value: (r) => nodeCount(r.path) },
      ];
      if (side.paths.some((p) => p.slack !== null)) columns.splice(2, 0, { key: "slack", title: "slack", numeric: true, value: (r) => r.path.slack });
      new Table(part, columns, rows, { id: "paths-" + title.replace(/[^a-z-]+/g, "-"), onRow: select });
    }
    part.appendChild(chosen);
    if (firstEntry) {
      const row = part.querySelector("tbody tr");
      select(firstEntry, row);
    }
  }

  function showPath(holder, entry) {
    holder.replaceChildren();
    const nodes = expand(entry.side, entry.path);
    holder.appendChild(el("h3", { id: "chosen-title" }, entry.title + " path " + entry.index + ": delay " + entry.path.delay + (entry.path.slack !== null && entry.path.slack !== undefined ? ", slack " + entry.path.slack : "")));
    holder.appendChild(drawing(nodes, entry.kind));
    const columns = [
      { key: "position", title: "#", numeric: true, value: (n) => n.position },
      { key: "name", title: "node", value: (n) => label(n) },
      { key: "type", title: "type", value: (n) => n.type + (n.cut ? " (flip-flop)" : "") },
      { key: "cell", title: "cell", value: (n) => n.cell },
      { key: "increment", title: "incr", numeric: true, value: (n) => n.increment },
      { key: "fanout", title: "fan-out", numeric: true, value: (n) => n.fanout },
      { key: "arrival", title: "arrival", numeric: true, value: (n) => n.arrival },
    ];
    if (!nodes.some((n) => n.cell !== null)) columns.splice(3, 1);
    nodes.forEach((n, i) => (n.position = i + 1));
    new Table(holder, columns, nodes, { id: "path-nodes" });
  }

  // The path left to right by arrival, its nodes' other fan-ins below them;
  // past 2·reach+1 nodes the middle is folded into one node.
  function drawing(nodes, kind) {
    const reach = fanins.reach;
    const columnWidth = 120;
    const rowHeight = 26;
    const shownNodes = [];
    if (nodes.length > 2 * reach + 1) {
      shownNodes.push(...nodes.slice(0, reach));
      shownNodes.push({ folded: nodes.length - 2 * reach });
      shownNodes.push(...nodes.slice(nodes.length - reach));
    } else {
      shownNodes.push(...nodes);
    }
    const mostFeeders = 4;
    let lowest = 0;
    const placed = shownNodes.map((node, i) => {
      const previous = i > 0 ? shownNodes[i - 1] : null;
      const sources = node.folded ? [] : (fanins.nodes[node.id] || []).filter((s) => !previous || previous.folded || s[0] !== previous.id);
      lowest = Math.max(lowest, Math.min(sources.length, mostFeeders + 1));
      return { node: node, sources: sources, x: 20 + i * columnWidth };
    });
    const width = 40 + shownNodes.length * columnWidth;
    const height = 70 + lowest * rowHeight + 20;
    const plot = svg("svg", { width: width, height: height, viewBox: "0 0 " + width + " " + height, id: "path-drawing", role: "img" });
    plot.appendChild(svg("title", {}, "the chosen path"));
    const box = (x, y, text, cls, tip) => {
      const group = plot.appendChild(svg("g", { class: cls }));
      group.appendChild(svg("rect", { x: x, y: y, width: columnWidth - 30, height: 20, rx: 4 }));
      const shortText = text.length > 14 ? text.slice(0, 13) + "\u2026" : text;
      group.appendChild(svg("text", { x: x + (columnWidth - 30) / 2, y: y + 14, class: "middle" }, shortText));
      group.appendChild(svg("title", {}, tip));
      return group;
    };
    const pathY = 30;
    placed.forEach((p, i) => {
      if (i > 0) {
        const from = placed[i - 1];
        plot.appendChild(svg("line", { x1: from.x + columnWidth - 30, y1: pathY + 10, x2: p.x, y2: pathY + 10, class: "edge " + kind }));
        if (!from.node.folded)
          plot.appendChild(svg("text", { x: from.x + columnWidth - 15, y: pathY + 4, class: "tick middle" }, from.node.arrival));
      }
      if (p.node.folded) {
        box(p.x, pathY, p.node.folded + " nodes", "node folded", p.node.folded + " nodes of the path, folded");
        return;
      }
      const cellText = p.node.cell ? " " + p.node.cell : "";
      box(p.x, pathY, label(p.node), "node path " + kind, label(p.node) + " (" + p.node.type + cellText + "): arrival " + p.node.arrival);
      p.sources.slice(0, mostFeeders).forEach((s, k) => {
        const y = 70 + k * rowHeight;
        const arrival = kind === "longest" ? s[3] : s[4];
        box(p.x - 14, y, s[1] !== null ? s[1] : String(s[0]), "node feeder", (s[1] !== null ? s[1] : s[0]) + " (" + s[2] + "): arrival " + arrival);
        plot.appendChild(svg("line", { x1: p.x + 20, y1: y, x2: p.x + 30, y2: pathY + 20, class: "edge feeder" }));
      });
      if (p.sources.length > mostFeeders)
        plot.appendChild(svg("text", { x: p.x + 30, y: 70 + mostFeeders * rowHeight + 14, class: "tick middle" }, "+" + (p.sources.length - mostFeeders) + " more"));
    });
    const frame = el("div", { class: "drawing" });
    frame.appendChild(plot);
    return frame;
  }

  summary();
  histogram();
  endpoints();
  paths();
  document.body.setAttribute("data-ready", "yes");
})();
