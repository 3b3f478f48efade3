// The sheet of a watch follows the export (cli/sheet/sheet_follow.h). Once a
// second a new <script> element loads the news file beside the page (a page
// opened from the disk may load scripts but not fetch files; the query
// string only keeps the browser from taking a copy it loaded before), which
// calls tessevarExport with the latest export's news. When that is a later
// export than the page's own, the view is kept in the history entry's state
// and the page reloads itself; the new page takes the view back: the zoom,
// the switches, each player playing or paused at its frame, the group at
// the top of the window and how far down it stood. The fragment stays in
// the address. The slots that changed since the page shown before are
// marked "changed in this export".
// Runs after the page's own script, and works its controls as a user would.
(() => {
  const own = JSON.parse(document.getElementById("watch").textContent);
  const style = document.createElement("style");
  style.textContent =
    "section.slot.changed { border-left: 4px solid #2e7d32; padding-left: 8px; }\n" +
    "tr.changed td { background: #e8f5e9; }\n" +
    "h2 .changed { font: bold 11px sans-serif; color: #fff; background: #2e7d32; padding: 1px 6px; " +
    "margin-left: 8px; border-radius: 3px; }\n" +
    "header.bar .follow { font-size: 11px; color: #555; }\n";
  document.head.append(style);
  history.scrollRestoration = "manual";

  const zoomInput = () => document.querySelector("input[name=zoom]:checked");
  const toggle = (input, on) => {
    if (!input || input.checked === on) return;
    input.checked = on;
    input.dispatchEvent(new Event("change"));
  };
  const header = () => document.querySelector("header.bar").getBoundingClientRect().bottom;
  const playing = (group) => group.querySelector("button.play").textContent === "pause";

  const view = () => {
    const top = header();
    const anchor = [...document.querySelectorAll(".group")].find((g) => g.getBoundingClientRect().bottom > top);
    return {
      watch: own.watch, generation: own.generation,
      zoom: zoomInput().value,
      raw: document.getElementById("raw").checked,
      mend: document.getElementById("mend")?.checked ?? null,
      all: document.getElementById("all").textContent,
      players: [...document.querySelectorAll(".group")].map((g) =>
        ({ id: g.id, playing: playing(g), at: g.querySelector(".at").textContent })),
      anchor: anchor ? { id: anchor.id, top: anchor.getBoundingClientRect().top } : null,
      x: scrollX, y: scrollY,
    };
  };

  const restore = (v) => {
    const zoom = document.querySelector(`input[name=zoom][value="${v.zoom}"]`);
    if (zoom && !zoom.checked) {
      zoom.checked = true;
      zoom.dispatchEvent(new Event("change"));
    }
    toggle(document.getElementById("raw"), v.raw);
    if (v.mend !== null) toggle(document.getElementById("mend"), v.mend);
    for (const p of v.players) {
      const group = document.getElementById(p.id);
      if (!group) continue;
      if (playing(group) !== p.playing) group.querySelector("button.play").click();
      if (p.playing) continue;
      // A paused player back at its frame, where the group still has it.
      const label = group.querySelector(".at");
      const step = group.querySelector("button.step");
      const frames = group.querySelectorAll("figure.f").length;
      for (let i = 0; i < frames && label.textContent !== p.at; ++i) step.click();
    }
    document.getElementById("all").textContent = v.all;
    const anchor = v.anchor && document.getElementById(v.anchor.id);
    if (anchor) scrollTo(v.x, scrollY + anchor.getBoundingClientRect().top - v.anchor.top);
    else scrollTo(v.x, v.y);
  };

  // The slots that changed since the page shown before: all of them after
  // a new watch's first export.
  const mark = (before) => {
    const rows = document.querySelectorAll("table.slots tr");
    let n = 0;
    for (const [slot, generation] of Object.entries(own.changed)) {
      if (before.watch === own.watch && generation <= before.generation) continue;
      const section = document.getElementById("slot-" + slot);
      if (!section) continue;
      section.classList.add("changed");
      const word = document.createElement("span");
      word.className = "changed";
      word.textContent = "changed in this export";
      section.querySelector("h2").append(word);
      for (const row of rows) if (row.cells[0]?.textContent === slot) row.classList.add("changed");
      ++n;
    }
    document.documentElement.dataset.changedSlots = String(n);
  };

  const state = history.state && history.state.tessevarView;
  if (state) {
    restore(state);
    mark(state);
  }
  const note = document.createElement("span");
  note.className = "follow";
  note.textContent = `follows the watch: export ${own.generation}`;
  document.querySelector("header.bar").append(note);

  // Only a later export than the page's own: a news file that could not be
  // written after its page (a full disk, a stop) never makes the page
  // reload again and again.
  const later = (news) => news.watch > own.watch || (news.watch === own.watch && news.generation > own.generation);
  let reloading = false;
  window.tessevarExport = (news) => {
    if (reloading || !later(news)) return;
    reloading = true;
    history.replaceState({ ...(history.state || {}), tessevarView: view() }, "");
    location.reload();
  };
  const look = () => {
    const script = document.createElement("script");
    script.src = `${own.file}?${Date.now()}`;
    script.onload = script.onerror = () => script.remove();
    document.head.append(script);
  };
  setInterval(look, 1000);
})();
