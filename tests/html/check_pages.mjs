// Loads gatepaths' HTML pages in headless Chromium through its DevTools
// protocol (over a pipe, no port) and checks each against the JSON report of
// the same options: no console error, the summary's figures, sorting and
// filtering of the endpoint table, the paths node by node, names as text.
//
//   node check_pages.mjs GATEPATHS BENCH2GATE SOURCE_DIR WORK_DIR
//   node check_pages.mjs --open-time PAGE.html   (prints the load time in ms)
//
// Exits 77 (skipped) where chromium is absent.
import { spawn, spawnSync, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const SKIP = 77;

function findChromium() {
  for (const dir of (process.env.PATH || "").split(":")) {
    for (const name of ["chromium", "chromium-browser"]) {
      const file = path.join(dir, name);
      if (fs.existsSync(file)) return file;
    }
  }
  return null;
}

// One Chromium with a fresh profile, spoken to over fds 3 and 4.
class Browser {
  constructor(executable) {
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), "gatepaths-chromium-"));
    const args = [
      "--headless",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--user-data-dir=" + this.profile,
      "--remote-debugging-pipe",
      "about:blank",
    ];
    if (process.getuid && process.getuid() === 0) args.splice(1, 0, "--no-sandbox");
    this.child = spawn(executable, args, { stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"] });
    this.next = 1;
    this.waiting = new Map();
    this.listeners = [];
    let pending = "";
    this.child.stdio[4].on("data", (chunk) => {
      pending += chunk.toString("utf8");
      let end;
      while ((end = pending.indexOf("\0")) >= 0) {
        const message = JSON.parse(pending.slice(0, end));
        pending = pending.slice(end + 1);
        if (message.id && this.waiting.has(message.id)) {
          const { resolve, reject } = this.waiting.get(message.id);
          this.waiting.delete(message.id);
          if (message.error) reject(new Error(JSON.stringify(message.error)));
          else resolve(message.result);
        } else if (message.method) {
          for (const listen of this.listeners) listen(message);
        }
      }
    });
  }
  send(method, params = {}, sessionId = undefined) {
    const id = this.next++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    this.child.stdio[3].write(JSON.stringify(message) + "\0");
    return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject }));
  }
  async close() {
    try {
      await Promise.race([this.send("Browser.close"), new Promise((r) => setTimeout(r, 2000))]);
    } catch {
      // closing anyway
    }
    if (this.child.exitCode === null) {
      const exited = new Promise((resolve) => this.child.once("exit", resolve));
      this.child.kill();
      await exited;
    }
    // Helpers of the browser may still be writing to the profile briefly.
    for (let attempt = 0; ; ++attempt) {
      try {
        fs.rmSync(this.profile, { recursive: true, force: true });
        break;
      } catch (error) {
        if (attempt === 20) throw error;
        await new Promise((r) => setTimeout(r, 100));
      }
    }
  }
  // A new tab on `file`: resolves once its load event fired, with the
  // errors the page reported and a function to evaluate in it.
  async open(file) {
    const { targetId } = await this.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true });
    const errors = [];
    let loaded;
    const load = new Promise((resolve) => (loaded = resolve));
    this.listeners.push((message) => {
      if (message.sessionId !== sessionId) return;
      if (message.method === "Runtime.exceptionThrown")
        errors.push("exception: " + JSON.stringify(message.params.exceptionDetails.exception?.description ?? message.params.exceptionDetails.text));
      if (message.method === "Runtime.consoleAPICalled" && ["error", "warning", "assert"].includes(message.params.type))
        errors.push("console: " + JSON.stringify(message.params.args.map((a) => a.value ?? a.description)));
      if (message.method === "Log.entryAdded" && ["error", "warning"].includes(message.params.entry.level))
        errors.push("log: " + message.params.entry.text);
      if (message.method === "Page.loadEventFired") loaded();
    });
    for (const domain of ["Runtime.enable", "Log.enable", "Page.enable"]) await this.send(domain, {}, sessionId);
    const started = performance.now();
    await this.send("Page.navigate", { url: "file://" + path.resolve(file) }, sessionId);
    await load;
    const loadMs = performance.now() - started;
    const evaluate = async (expression) => {
      const { result, exceptionDetails } = await this.send(
        "Runtime.evaluate",
        { expression, returnByValue: true, awaitPromise: true },
        sessionId
      );
      if (exceptionDetails) throw new Error("evaluating " + expression + ": " + JSON.stringify(exceptionDetails));
      return result.value;
    };
    const type = (text) => this.send("Input.insertText", { text }, sessionId);
    return { errors, evaluate, type, loadMs, close: () => this.send("Target.closeTarget", { targetId }) };
  }
}

let failures = 0;
let passes = 0;
function check(name, condition, detail) {
  if (condition) {
    ++passes;
    return;
  }
  ++failures;
  console.log("FAILED: " + name + (detail !== undefined ? ": " + JSON.stringify(detail) : ""));
}
function same(name, actual, expected) {
  check(name, JSON.stringify(actual) === JSON.stringify(expected), { actual, expected });
}

// The page's rendering of the visible endpoint rows, by column key.
const ENDPOINT_ROWS = `(() => {
  const table = document.getElementById("endpoint-table");
  const keys = [...table.querySelectorAll("th")].map((th) => th.dataset.key);
  return [...table.querySelectorAll("tbody tr")].map((tr) =>
    Object.fromEntries([...tr.children].map((td, i) => [keys[i], td.textContent])));
})()`;
const SUMMARY = `Object.fromEntries([...document.querySelectorAll("#summary dd")].map((dd) => [dd.dataset.key, dd.textContent]))`;
const COUNT = (id) => `document.getElementById(${JSON.stringify(id)}).textContent`;

const shownName = (node) => (node.name !== null ? node.name : String(node.id));

// gatepaths' output; status 3 (a negative slack) is a report too.
function report(gatepaths, args) {
  const run = spawnSync(gatepaths, args, { maxBuffer: 1 << 30 });
  if (run.status !== 0 && run.status !== 3) throw new Error("gatepaths " + args.join(" ") + ": status " + run.status + ": " + run.stderr);
  return run.stdout;
}

async function checkPage(browser, name, gatepaths, args, gateFile, work) {
  const html = path.join(work, name + ".html");
  fs.writeFileSync(html, report(gatepaths, [...args, "--format", "html", gateFile]));
  const json = JSON.parse(report(gatepaths, [...args, "--format", "json", gateFile]));
  const whole = JSON.parse(report(gatepaths, [...args, "--format", "json", "--json-version", "1", gateFile]));
  const page = await browser.open(html);
  same(name + ": no errors", page.errors, []);
  same(name + ": rendered", await page.evaluate(`document.body.dataset.ready`), "yes");

  const summary = await page.evaluate(SUMMARY);
  same(name + ": file", summary.file, json.file);
  same(name + ": gates", summary.gates, String(json.counts.gates));
  if (json.longest) {
    same(name + ": longest delay", summary["longest-delay"], json.longest.delay === null ? "no path" : String(json.longest.delay));
    same(name + ": shortest delay", summary["shortest-delay"], json.shortest.delay === null ? "no path" : String(json.shortest.delay));
  }
  // Every path, expanded from the compact form, as the fully listed JSON has it.
  const sidesOf = (doc) => (doc.groups ? doc.groups.flatMap((g) => [g.longest, g.shortest]) : [doc.longest, doc.shortest]);
  const sides = sidesOf(whole);
  const compact = sidesOf(json);
  const pageSides = await page.evaluate(`(() => {
    const out = [];
    for (const table of document.querySelectorAll("#paths > table")) out.push(table.querySelectorAll("tbody tr").length);
    return out;
  })()`);
  same(name + ": path rows per side", pageSides, sides.map((s) => Math.min(s.paths.length, 100)).filter((n, i) => sides[i].paths.length > 0));
  const pathTables = await page.evaluate(`document.querySelectorAll("#paths > table").length`);
  let table = 0;
  for (const side of sides) {
    if (side.paths.length === 0) continue;
    for (let p = 0; p < Math.min(side.paths.length, 5); ++p) {
      const rows = await page.evaluate(`(() => {
        const tables = document.querySelectorAll("#paths > table");
        tables[${table}].querySelectorAll("tbody tr")[${p}].click();
        const nodes = document.getElementById("path-nodes");
        const keys = [...nodes.querySelectorAll("th")].map((th) => th.dataset.key);
        const out = [];
        for (;;) {
          for (const tr of nodes.querySelectorAll("tbody tr"))
            out.push(Object.fromEntries([...tr.children].map((td, i) => [keys[i], td.textContent])));
          const next = document.getElementById("path-nodes-next");
          if (next.disabled) break;
          next.click();
        }
        return out;
      })()`);
      same(
        name + ": side " + table + " path " + (p + 1) + " nodes",
        rows.map((r) => [r.name, r.arrival]),
        side.paths[p].nodes.map((n) => [shownName(n), String(n.arrival)])
      );
      // Nodes listed in the compact form show their own delay and fan-out.
      const listed = compact[sides.indexOf(side)].paths[p].nodes;
      if (listed.every((n) => n.path === undefined))
        same(
          name + ": side " + table + " path " + (p + 1) + " columns",
          rows.map((r) => [r.increment, r.fanout, r.type]),
          listed.map((n) => [String(n.increment), String(n.fanout), n.type + (n.cut ? " (flip-flop)" : "")])
        );
    }
    ++table;
  }
  check(name + ": one table per side with paths", pathTables === table, { pathTables, table });

  if (json.endpoints) {
    const total = json.endpoints.length;
    same(name + ": endpoint count", summary.endpoints, String(total));
    const count = await page.evaluate(COUNT("endpoint-table-count"));
    same(name + ": endpoint rows", count, total === 0 ? "no rows" : `rows 1\u2013${Math.min(total, 100)} of ${total}`);
    const delays = json.endpoints.filter((e) => e.longest !== null).map((e) => e.longest);
    await page.evaluate(`document.querySelector('#endpoint-table th[data-key="longest"]').click()`);
    const ascending = await page.evaluate(ENDPOINT_ROWS);
    same(name + ": sorted up, first", ascending[0].longest, String(Math.min(...delays)));
    const shownAscending = ascending.map((r) => Number(r.longest));
    same(name + ": sorted up, in order", shownAscending, shownAscending.slice().sort((a, b) => a - b));
    await page.evaluate(`document.querySelector('#endpoint-table th[data-key="longest"]').click()`);
    const descending = await page.evaluate(ENDPOINT_ROWS);
    same(name + ": sorted down, first", descending[0].longest, String(Math.max(...delays)));
    same(name + ": worst endpoint", descending[0].longest, String(Math.max(...compact.filter((_, i) => i % 2 === 0).map((c) => c.delay))));
    await page.evaluate(`document.querySelector('#endpoint-table th[data-key="name"]').click()`);
    const byName = (await page.evaluate(ENDPOINT_ROWS)).map((r) => r.name);
    same(name + ": sorted by name", byName, byName.slice().sort((a, b) => (a < b ? -1 : a > b ? 1 : 0)));

    // Typing a part of a name keeps the rows whose name holds it.
    const probe = shownName(json.endpoints[json.endpoints.length - 1]).slice(0, 3);
    await page.evaluate(`document.getElementById("endpoint-table-filter").focus()`);
    await page.type(probe);
    const matching = json.endpoints.filter((e) => shownName(e).toLowerCase().includes(probe.toLowerCase()));
    const filtered = (await page.evaluate(ENDPOINT_ROWS)).map((r) => r.name);
    if (matching.length <= 100) same(name + ": filtered rows", filtered.sort(), matching.map(shownName).sort());
    else check(name + ": filtered rows", filtered.length === 100 && filtered.every((n) => n.toLowerCase().includes(probe.toLowerCase())), filtered);
    same(name + ": filtered count", (await page.evaluate(COUNT("endpoint-table-count"))).endsWith(`of ${matching.length}` + (matching.length === total ? "" : ` (of ${total})`)), true);
    await page.evaluate(`(() => { const f = document.getElementById("endpoint-table-filter"); f.value = ""; f.dispatchEvent(new Event("input")); })()`);
    same(name + ": filter cleared", await page.evaluate(COUNT("endpoint-table-count")), count);
  }
  if (json.histogram) {
    const bars = await page.evaluate(`[...document.querySelectorAll("#histogram rect.bar")].length`);
    same(name + ": histogram bars", bars, json.histogram.length);
  }
  same(name + ": no errors after use", page.errors, []);
  await page.close();
  return { page, json, html };
}

async function main() {
  const argv = process.argv.slice(2);
  const chromium = findChromium();
  if (!chromium) {
    console.log("chromium not found: install Debian's chromium to run the page checks");
    process.exit(SKIP);
  }
  const browser = new Browser(chromium);
  try {
    if (argv[0] === "--open-time") {
      const page = await browser.open(argv[1]);
      const ready = await page.evaluate(`document.body.dataset.ready`);
      console.log(ready === "yes" && page.errors.length === 0 ? page.loadMs.toFixed(0) : "failed " + JSON.stringify(page.errors));
      return;
    }
    const [gatepaths, bench2gate, source, workRoot] = argv;
    fs.mkdirSync(workRoot, { recursive: true });
    const work = fs.mkdtempSync(path.join(workRoot, "pages-"));
    const c17 = path.join(work, "c17.gate");
    execFileSync(bench2gate, [path.join(source, "examples/c17.bench"), c17]);
    await checkPage(browser, "c17", gatepaths, ["--top", "3", "--endpoints", "--histogram", "--required", "9", "--min-required", "6"], c17, work);
    await checkPage(browser, "register-groups", gatepaths, ["--group", "--top", "2", "--endpoints"], path.join(source, "examples/register.gate"), work);
    // Paths that name long stretches of path 1, expanded by the page.
    await checkPage(browser, "adder8", gatepaths, ["--top", "5", "--per-endpoint", "2", "--endpoints"], path.join(source, "examples/adder8.gate"), work);
    await checkPage(browser, "stretch", gatepaths, ["--top", "3"], path.join(source, "tests/data/html_stretch.gate"), work);
    await checkPage(browser, "worked-query", gatepaths, ["--through", "5", "--top", "5"], path.join(source, "examples/worked.gate"), work);

    // Names that look like markup, and a file name that does.
    const hostile = path.join(work, "<b>&amp;.gate");
    fs.copyFileSync(path.join(source, "tests/data/html_names.gate"), hostile);
    await checkPage(browser, "hostile", gatepaths, ["--top", "2", "--endpoints"], hostile, work);
    const page = await browser.open(path.join(work, "hostile.html"));
    const seen = await page.evaluate(`({
      scripts: document.querySelectorAll("script").length,
      markup: document.querySelectorAll("main b, main img, main i, h1 b").length,
      title: document.title,
      cells: [...new Set([...document.querySelectorAll("td")].map((td) => td.textContent))],
      alerted: typeof window.alerted,
    })`);
    same("hostile: only the page's own scripts", seen.scripts, 3);
    same("hostile: no markup from names", seen.markup, 0);
    same("hostile: the file name as text", seen.title, "gatepaths: <b>&amp;.gate");
    for (const name of ["</script><b>x</b>", "<script>alert(1)</script>", "a\u2028b", "caf\\xe9"])
      check("hostile: " + JSON.stringify(name) + " shown as text", seen.cells.includes(name), seen.cells);
    same("hostile: nothing ran", seen.alerted, "undefined");
    same("hostile: no errors", page.errors, []);
    await page.close();

    // 10^5 endpoints: one page of rows at a time, filtered and sorted.
    const many = path.join(work, "many.gate");
    const lines = ["IN 1 2"];
    const outs = [];
    for (let g = 3; g < 100003; ++g) {
      lines.push(`${g} ${g % 2 ? "AND" : "OR"} ${g % 7 === 0 && g > 4 ? g - 2 : 1} 2`);
      outs.push(g);
    }
    for (let i = 0; i < outs.length; i += 20) lines.push("OUT " + outs.slice(i, i + 20).join(" "));
    fs.writeFileSync(many, lines.join("\n") + "\n");
    await checkPage(browser, "many", gatepaths, ["--endpoints", "--histogram"], many, work);
    fs.rmSync(work, { recursive: true, force: true });
  } catch (error) {
    console.log("FAILED: " + (error.stack || error));
    ++failures;
  } finally {
    await browser.close();
  }
  console.log(`${passes} passed, ${failures} failed`);
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((error) => {
  console.log("FAILED: " + (error.stack || error));
  process.exit(1);
});
