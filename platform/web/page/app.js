// The page of the line. Every text that came from a caller, a list or the
// program is put into the page as text (textContent), never as markup.
"use strict";

const PAGE = 50;
let token = "";
let callsOffset = 0;
let filter = { q: "", day: "", cadence: "" };
let lastLine = null;
let weekShown = "";

function $(id) { return document.getElementById(id); }

function el(tag, text, cls) {
  const e = document.createElement(tag);
  if (text !== undefined && text !== null) e.textContent = String(text);
  if (cls) e.className = cls;
  return e;
}

function clear(node) { while (node.firstChild) node.removeChild(node.firstChild); }

function problem(text) {
  const p = $("problem");
  p.textContent = text || "";
  p.hidden = !text;
}

async function getJson(url) {
  const r = await fetch(url, { credentials: "same-origin", cache: "no-store" });
  let body = null;
  try { body = await r.json(); } catch (e) { body = null; }
  if (!r.ok) throw new Error((body && body.error) || ("the page answered " + r.status));
  return { body: body, response: r };
}

async function postJson(url, data) {
  if (!token) token = (await getJson("/api/session")).body.token;
  const r = await fetch(url, {
    method: "POST",
    credentials: "same-origin",
    headers: { "Content-Type": "application/json", "X-Korvel-Token": token },
    body: JSON.stringify(data),
  });
  let body = null;
  try { body = await r.json(); } catch (e) { body = null; }
  return { ok: r.ok, body: body || {} };
}

// ---- The line now ----------------------------------------------------------

function onOff(on) { return on ? "O N" : "O F F"; }

function actionBox(title, action, extra) {
  const box = el("div", null, "box" + (action.on ? " on" : ""));
  box.appendChild(el("h3", title));
  box.appendChild(el("p", onOff(action.on), "big"));
  if (extra) box.appendChild(el("p", extra));
  if (action.shows) box.appendChild(el("p", action.shows, "small shows"));
  return box;
}

function showState(state) {
  $("monitoring").textContent = state.monitoring ? "yes" : "no";
  $("box-monitoring").className = "box" + (state.monitoring ? " on" : "");
  const actions = $("actions");
  clear(actions);
  const f = state.forwarding;
  const kind = {
    scheduled: "Call forwarding",
    private: "Private Forwarding",
    "three-way": "Three-way forwarding",
    command: "Call forwarding by command",
  };
  actions.appendChild(actionBox(kind[f.kind] || "Call forwarding", f, f.on && f.number ? "to " + f.number : ""));
  actions.appendChild(actionBox("Notify", state.notify));
  actions.appendChild(actionBox("Answer Beep Hangup", state["answer-beep-hangup"]));
  actions.appendChild(actionBox("Wake-up", state["wake-up"]));
  if (state["last-call"] && !(lastLine && lastLine.caller)) showCaller(state["last-call"], state["last-call"].time);
}

function showRinging(ringing, since) {
  $("ringing").textContent = ringing ? "RINGING" : "no";
  $("ringing-since").textContent = ringing && since ? "since " + since.replace("T", " ") : "";
  $("box-ringing").className = "box" + (ringing ? " ringing" : "");
}

function callerText(c) {
  if (c.number) return c.number;
  if (c.privacy) return c.privacy;
  return "—";
}

function showCaller(c, when) {
  $("caller-number").textContent = callerText(c);
  $("caller-name").textContent = c.name || "";
  $("caller-when").textContent = when ? when.replace("T", " ") : "";
}

function showScreening(s) {
  if (!s || s.verdict === "none") { $("caller-screening").textContent = ""; return; }
  let t = s.verdict === "blocked" ? "blocked" : "allowed";
  if (s["log-only"]) t += " (only noted)";
  if (s.text) t += ": " + s.text;
  $("caller-screening").textContent = t;
}

function showStatus(status, trouble) {
  $("status").textContent = status || "";
  $("trouble").textContent = trouble || "";
  $("box-trouble").hidden = !trouble;
}

function showLine(line) {
  lastLine = line;
  $("version").textContent = "korvel " + line.version;
  showState(line.state);
  showRinging(line.ringing, line["ringing-since"]);
  if (line.caller) showCaller(line.caller, line.caller.at);
  showScreening(line.screening);
  showStatus(line.status, line.trouble);
}

// ---- The calls -------------------------------------------------------------

function doneText(call) {
  if (Array.isArray(call.done) && call.done.length) return call.done.join(", ");
  if (call.kind) return call.kind === "incoming" ? "logged" : call.kind;
  return "";
}

function listButton(label, action, call) {
  const b = el("button", label, "button small");
  b.type = "button";
  b.addEventListener("click", () => changeList(action, call.number, call.name || ""));
  return b;
}

function callRow(call, fresh) {
  const tr = el("tr", null, fresh ? "fresh" : "");
  const cells = [
    ["When", (call.time || "").replace("T", " ")],
    ["Number", call.number || call.privacy || ""],
    ["Name", call.name || ""],
    ["Cadence", call.cadence || ""],
    ["Rings", call.rings === null || call.rings === undefined ? "" : call.rings],
    ["What korvel did", doneText(call) + (call.screening && call.screening !== "none" ? " (" + call.screening + ")" : "")],
  ];
  for (const [label, value] of cells) {
    const td = el("td", value);
    td.dataset.label = label;
    tr.appendChild(td);
  }
  const actions = el("td", null, "actions-cell");
  if (call.number) {
    actions.appendChild(listButton("Block", "block", call));
    actions.appendChild(listButton("Allow", "allow", call));
  }
  tr.appendChild(actions);
  return tr;
}

async function loadCalls() {
  const params = new URLSearchParams();
  if (filter.q) params.set("q", filter.q);
  if (filter.day) params.set("day", filter.day);
  if (filter.cadence) params.set("cadence", filter.cadence);
  params.set("limit", String(PAGE));
  params.set("offset", String(callsOffset));
  try {
    const { body, response } = await getJson("/api/calls?" + params.toString());
    const rows = $("call-rows");
    clear(rows);
    for (const call of body) rows.appendChild(callRow(call, false));
    $("calls-none").hidden = body.length > 0;
    $("older").disabled = response.headers.get("X-Korvel-More") !== "1";
    $("newer").disabled = callsOffset === 0;
    $("page-number").textContent = "page " + (callsOffset / PAGE + 1);
  } catch (e) {
    problem("The calls: " + e.message);
  }
}

function unfiltered() { return callsOffset === 0 && !filter.q && !filter.day && !filter.cadence; }

// A call that has just ended shows at once; the history is read again once
// it has written the call down.
function newCall(call) {
  if (!unfiltered()) return;
  const rows = $("call-rows");
  rows.insertBefore(callRow(call, true), rows.firstChild);
  $("calls-none").hidden = true;
  setTimeout(loadCalls, 1500);
}

// ---- The week --------------------------------------------------------------

async function loadWeek() {
  const today = new Date();
  const key = today.toDateString();
  if (weekShown === key) return;
  try {
    const { body } = await getJson("/api/week");
    weekShown = key;
    $("week-heading").textContent = body.heading || "What korvel will do, as the dry run tells it.";
    const days = $("week-days");
    clear(days);
    const now = String(today.getHours()).padStart(2, "0") + ":" + String(today.getMinutes()).padStart(2, "0");
    body.days.forEach((day, index) => {
      const box = el("div", null, "day" + (index === 0 ? " today" : ""));
      box.appendChild(el("h3", (index === 0 ? "Today, " : "") + day.day));
      const ul = el("ul");
      for (const e of day.events) {
        const li = el("li", null, index === 0 && e.time && e.time < now ? "past" : "");
        li.appendChild(el("span", e.time));
        li.appendChild(el("span", e.text));
        ul.appendChild(li);
      }
      box.appendChild(ul);
      days.appendChild(box);
    });
    $("week-after").textContent = body.after || "";
  } catch (e) {
    $("week-heading").textContent = "The week: " + e.message;
  }
}

// ---- The lists -------------------------------------------------------------

function listBox(list) {
  const box = el("div", null, "box");
  box.appendChild(el("h3", (list.kind === "block" ? "Block list" : "Allow list") + " (" + list.file + ")"));
  if (list.state !== "read") box.appendChild(el("p", list.state === "absent" ? "not there yet" : "cannot be read"));
  const table = el("table");
  for (const entry of list.entries) {
    const tr = el("tr");
    tr.appendChild(el("td", entry.pattern));
    tr.appendChild(el("td", entry.text));
    const td = el("td", null, "actions-cell");
    if (entry.removable) {
      const b = el("button", "Remove", "button small");
      b.type = "button";
      b.addEventListener("click", () => changeList("unlist", entry.pattern, ""));
      td.appendChild(b);
    }
    tr.appendChild(td);
    table.appendChild(tr);
  }
  box.appendChild(table);
  for (const w of list.warnings || []) box.appendChild(el("p", w, "small"));
  return box;
}

async function loadLists() {
  try {
    const { body } = await getJson("/api/lists");
    $("lists-mode").textContent = "Screening: " + body.mode + (body.country ? ", country " + body.country : "");
    const boxes = $("list-boxes");
    clear(boxes);
    for (const list of body.lists) boxes.appendChild(listBox(list));
  } catch (e) {
    $("lists-mode").textContent = "The lists: " + e.message;
  }
}

async function changeList(action, number, text) {
  const { ok, body } = await postJson("/api/lists", { action: action, number: number, text: text });
  const said = (body.said || []).join(" ") || body.error || "";
  $("lists-said").textContent = said;
  if (!ok && !said) $("lists-said").textContent = "The list was not changed.";
  loadLists();
}

// ---- The live stream -------------------------------------------------------

function listen() {
  const source = new EventSource("/api/events");
  const live = $("live");
  source.addEventListener("open", () => { live.textContent = "live"; live.className = "live on"; });
  source.addEventListener("error", () => { live.textContent = "offline"; live.className = "live off"; });
  source.addEventListener("line", (e) => showLine(JSON.parse(e.data)));
  source.addEventListener("state", (e) => showState(JSON.parse(e.data)));
  source.addEventListener("ringing", (e) => {
    const r = JSON.parse(e.data);
    showRinging(r.ringing, r.at);
    if (r.ringing) { showCaller({ number: "", name: "", privacy: "" }, r.at); showScreening(null); }
  });
  source.addEventListener("caller", (e) => { const c = JSON.parse(e.data); showCaller(c, c.at); });
  source.addEventListener("screening", (e) => showScreening(JSON.parse(e.data)));
  source.addEventListener("status", (e) => { const s = JSON.parse(e.data); showStatus(s.status, s.trouble); });
  source.addEventListener("call", (e) => {
    const call = JSON.parse(e.data);
    if (call.number || call.name || call.privacy) showCaller(call, call.time);
    newCall(call);
  });
}

function start() {
  $("search").addEventListener("submit", (e) => {
    e.preventDefault();
    filter = { q: $("q").value.trim(), day: $("day").value, cadence: $("cadence").value };
    callsOffset = 0;
    loadCalls();
  });
  $("clear").addEventListener("click", () => {
    $("q").value = ""; $("day").value = ""; $("cadence").value = "";
    filter = { q: "", day: "", cadence: "" };
    callsOffset = 0;
    loadCalls();
  });
  $("older").addEventListener("click", () => { callsOffset += PAGE; loadCalls(); });
  $("newer").addEventListener("click", () => { callsOffset = Math.max(0, callsOffset - PAGE); loadCalls(); });
  $("add-entry").addEventListener("submit", (e) => {
    e.preventDefault();
    const action = e.submitter && e.submitter.dataset.action === "allow" ? "allow" : "block";
    changeList(action, $("add-number").value.trim(), $("add-text").value.trim());
  });
  listen();
  loadCalls();
  loadWeek();
  loadLists();
  // The week's today changes at midnight.
  setInterval(loadWeek, 60000);
}

document.addEventListener("DOMContentLoaded", start);
