// The switch, the zoom, the players and the loading of the frames. Options
// can come in the address's fragment too (#raw, #mend, #zoom=2, #paused, #all,
// #step=N: the players N frames on), so that a view can be bookmarked.
//
// A browser fetches a page's local files one by one at a few milliseconds
// each, so a full creature's 780 frame files alone would keep the page
// unusable for seconds. The images name their files in data-src, and the
// groups on the first screen get theirs at once (the page's load waits for
// them); the others follow in their order once the page has loaded, or
// sooner when scrolled near. #all gives every image its file at once. The
// groups off the screen are not even laid out (content-visibility) until
// they come near it: all but the first ones, which fill the first screens
// for sure and so tell truly which groups are on the first one.
// When the page has loaded (the first screen drawn, its players holding
// their frames) the root notes the time in data-ready-ms.
(() => {
  const body = document.body;
  const options = new URLSearchParams(location.hash.slice(1));
  const raw = document.getElementById("raw");
  raw.checked = options.has("raw");
  const showRaw = () => body.classList.toggle("raw", raw.checked);
  raw.addEventListener("change", showRaw);
  showRaw();
  // Before and after the halo's mend: the frame file, with the pixels the
  // mend changed painted over it as they were (x, y and red, green, blue,
  // 7 bytes each). Painted from the page's own data: the frame files'
  // pixels are never read.
  const mend = document.getElementById("mend");
  const paintBefore = () => {
    for (const canvas of document.querySelectorAll("canvas.was")) {
      if (canvas.dataset.painted) continue;
      const bytes = Uint8Array.from(atob(canvas.dataset.was), (c) => c.charCodeAt(0));
      const image = new ImageData(canvas.width, canvas.height);
      for (let i = 0; i + 7 <= bytes.length; i += 7) {
        const at = 4 * ((bytes[i + 2] | bytes[i + 3] << 8) * canvas.width + (bytes[i] | bytes[i + 1] << 8));
        image.data.set([bytes[i + 4], bytes[i + 5], bytes[i + 6], 255], at);
      }
      canvas.getContext("2d").putImageData(image, 0, 0);
      canvas.dataset.painted = "yes";
    }
  };
  if (mend) {
    mend.checked = options.has("mend");
    const showMend = () => {
      body.classList.toggle("mend", mend.checked);
      if (mend.checked) paintBefore();
    };
    mend.addEventListener("change", showMend);
    showMend();
  }
  for (const radio of document.querySelectorAll("input[name=zoom]")) {
    if (options.get("zoom") === radio.value) radio.checked = true;
    const apply = () => { if (radio.checked) body.style.setProperty("--z", radio.value); };
    radio.addEventListener("change", apply);
    apply();
  }
  const waiting = new Set(document.querySelectorAll(".group"));
  const playerOf = new Map();
  // A group's files, once; its player then shows the frame it stands at
  // (#step moves the players of groups fetched later too).
  const fetchGroup = (group) => {
    if (!waiting.delete(group)) return [];
    group.dataset.fetched = "yes";
    const decoded = [...group.querySelectorAll("img[data-src]")].map((img) => {
      img.src = img.dataset.src;
      img.removeAttribute("data-src");
      return img.decode().catch(() => {});
    });
    const p = playerOf.get(group);
    if (p) show(p, p.at);
    return decoded;
  };
  const players = [];
  // A player's frame i: the strip's image, its places and its delay. The
  // size is the frame file's, as the strip's image names it in its
  // attributes: its rendered width is already zoomed, and the player's own
  // style zooms it.
  const show = (p, i) => {
    const f = p.frames[i];
    const img = f.querySelector(".frame:not(.before) img");
    p.images.forEach((shown, k) => {
      const [x, y] = f.dataset[k === 0 ? "drawn" : "placed"].split(" ");
      shown.src = img.src;
      shown.style.cssText =
        `--x:${x};--y:${y};--w:${img.getAttribute("width")};--h:${img.getAttribute("height")}`;
    });
    p.at = i;
    p.label.textContent = f.dataset.label;
  };
  // A player whose frames are not fetched yet waits for them.
  const tick = (p) => {
    p.timer = setTimeout(() => { if (p.group.dataset.fetched) show(p, (p.at + 1) % p.frames.length); tick(p); },
                         Number(p.frames[p.at].dataset.ms));
  };
  const play = (p) => {
    if (p.playing) return;
    p.playing = true;
    p.button.textContent = "pause";
    tick(p);
  };
  const pause = (p) => {
    clearTimeout(p.timer);
    p.playing = false;
    p.button.textContent = "play";
  };
  const step = Number(options.get("step")) || 0;
  for (const group of document.querySelectorAll(".group")) {
    const frames = [...group.querySelectorAll("figure.f")];
    const p = { group, frames, images: [...group.querySelectorAll(".stage img")],
                at: step % frames.length, timer: 0, playing: false,
                button: group.querySelector("button.play"), label: group.querySelector(".at") };
    players.push(p);
    playerOf.set(group, p);
    p.button.addEventListener("click", () => (p.playing ? pause(p) : play(p)));
    group.querySelector("button.step").addEventListener("click", () => {
      pause(p);
      fetchGroup(group);
      show(p, (p.at + 1) % p.frames.length);
    });
  }
  const all = document.getElementById("all");
  all.addEventListener("click", () => {
    const playing = players.some((p) => p.playing);
    players.forEach(playing ? pause : play);
    all.textContent = playing ? "play all" : "pause all";
  });
  if (options.has("paused")) all.textContent = "play all";
  else players.forEach(play);

  const near = new IntersectionObserver((entries) => {
    for (const e of entries) if (e.isIntersecting) { fetchGroup(e.target); near.unobserve(e.target); }
  }, { rootMargin: "600px 0px" });
  const screen = innerHeight;
  for (const group of [...waiting]) {
    const box = group.getBoundingClientRect();
    if (options.has("all") || (box.top < screen && box.bottom > 0)) fetchGroup(group);
    else near.observe(group);
  }
  addEventListener("load", () => {
    document.documentElement.dataset.readyMs = Math.round(performance.now());
    // The rest in the background, a few groups at a time.
    const next = () => {
      const batch = [...waiting].slice(0, 4);
      if (batch.length > 0) Promise.all(batch.flatMap(fetchGroup)).then(next);
    };
    next();
  });
})();
