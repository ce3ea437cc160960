// The page's side of the web backend (Module.page): the canvas and its size, the input queue,
// the clock, the sound's worklet; the controls and the status line, the start cover, the
// ended state and the page's headless mode.
//   ?args=OPTIONS   the program's options, as on the command line (spaces between them).
//   With --headless among them the run starts at once, without sound, on the virtual
//   display and clock, and the files it writes are kept in stackelPage.files when it ends.
"use strict";
(() => {
  const kWidth = 640;
  const kHeight = 480;
  const kSoundBlock = 2048;     // frames per block of the mix the worklet plays

  const canvas = document.getElementById("screen");
  const context = canvas.getContext("2d", { alpha: false });
  const cover = document.getElementById("cover");
  const ended = document.getElementById("ended");
  const statusLine = document.getElementById("status");
  const soundButton = document.getElementById("sound");
  const args = (new URLSearchParams(location.search).get("args") || "").split(" ").filter((a) => a);
  const headless = args.includes("--headless");

  // What the tests and the curious read.
  const page = {
    state: "loading",      // loading, ready, running, ended, failed
    flips: 0,              // pictures shown by the current run (a view held while paused shows more)
    shownFlip: 0,          // the program's flip whose picture is on the canvas
    firstFrameMs: null,    // performance.now() at the first flip shown
    mainMs: null,          // performance.now() when main was called
    endMs: null,           // performance.now() when the program ended
    exitCode: null,
    errors: [],
    audioBlocks: 0,        // blocks the sound's worklet asked for
    audioPeak: 0,          // the largest sample it was given
    muted: false,          // M or the Sound control silenced what is heard
    heard: () => null,     // the gain to the speakers (page-run.js)
    rowsPut: 0,            // rows of pictures put onto the canvas
    shownImage: () => image,  // the picture the canvas was last given
    files: {},             // headless: the files the run wrote, by path
    clockOffsetMs: 0,      // added to the tick counter's clock (tests move it)
  };
  window.stackelPage = page;

  function setState(state, text) {
    page.state = state;
    statusLine.textContent = text;
  }

  const touchScreen = window.matchMedia("(pointer: coarse)").matches;

  // --- Loading, all in parallel and off the main thread where the browser allows: the
  // WebAssembly compiled while it streams in (a host sends it compressed with
  // Content-Encoding), the pack un-gzipped as it arrives, its pictures and sounds decoded by
  // the browser's own decoders into the program's BMP and WAV bytes (runner.js).
  async function fetched(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
    return response;
  }
  async function compileProgram(url) {
    try {
      const response = await fetched(url);
      if (response.headers.get("Content-Type") === "application/wasm") return await WebAssembly.compileStreaming(response);
      return await WebAssembly.compile(await response.arrayBuffer());
    } catch (error) {
      throw new Error(`${url}: ${error.message}`);
    }
  }
  // The pack's bytes, un-gzipped (unless the host did it already) up to its limit, so that a
  // gzip bomb stops there.
  async function fetchPack(url) {
    const response = await fetched(url);
    const reader = response.body.getReader();
    const first = await reader.read();
    const head = first.value || new Uint8Array(0);
    let body = new ReadableStream({
      start: (controller) => (first.done ? controller.close() : controller.enqueue(head)),
      async pull(controller) {
        const { done, value } = await reader.read();
        if (done) controller.close();
        else controller.enqueue(value);
      },
      cancel: (why) => reader.cancel(why),
    });
    if (head[0] === 0x1f && head[1] === 0x8b) body = body.pipeThrough(new DecompressionStream("gzip"));
    const unpacked = body.getReader();
    const chunks = [];
    let length = 0;
    for (;;) {
      let step;
      try {
        step = await unpacked.read();
      } catch (error) {
        throw new StackelPackError(`not a whole gzip stream (${error.message})`);
      }
      if (step.done) break;
      length += step.value.length;
      if (length > stackelPackLimits.packed) {
        unpacked.cancel();
        throw new StackelPackError(`unpacks to more than ${stackelPackLimits.packed} bytes`);
      }
      chunks.push(step.value);
    }
    const bytes = new Uint8Array(length);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes;
  }
  const browserDecoders = {
    async picture(bytes, width, height) {
      const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/webp" }),
                                             { colorSpaceConversion: "none", premultiplyAlpha: "none" });
      if (bitmap.width !== width || bitmap.height !== height) throw new StackelPackError("a picture does not decode to its size");
      const context = new OffscreenCanvas(width, height).getContext("2d", { willReadFrequently: true });
      context.drawImage(bitmap, 0, 0);
      bitmap.close();
      return context.getImageData(0, 0, width, height).data;
    },
    // At the sound's own rate, so that nothing is resampled. Browsers give a 16-bit sample s
    // as s / 32768, or (Chromium) a positive one as s / 32767: the scale that makes the
    // positive samples whole is the one this browser used.
    async sound(bytes, samples, channels, rate) {
      const context = new OfflineAudioContext(channels, Math.max(samples, 1), rate);
      const buffer = await context.decodeAudioData(bytes.slice().buffer);
      if (buffer.numberOfChannels !== channels || buffer.length !== samples || buffer.sampleRate !== rate) {
        throw new StackelPackError("a sound does not decode to its length");
      }
      const data = Array.from({ length: channels }, (_, c) => buffer.getChannelData(c));
      let miss32767 = 0;
      let miss32768 = 0;
      for (const channel of data) {
        for (const f of channel) {
          if (f <= 0) continue;
          miss32767 = Math.max(miss32767, Math.abs(f * 32767 - Math.round(f * 32767)));
          miss32768 = Math.max(miss32768, Math.abs(f * 32768 - Math.round(f * 32768)));
        }
      }
      const positive = miss32768 <= miss32767 ? 32768 : 32767;
      const out = new Int16Array(samples * channels);
      data.forEach((channel, c) => {
        for (let i = 0; i < samples; ++i) out[i * channels + c] = Math.round(channel[i] * (channel[i] < 0 ? 32768 : positive));
      });
      return out;
    },
  };
  async function readPack(url) {
    try {
      return await stackelDecodePack(stackelParsePack(await fetchPack(url)), browserDecoders);
    } catch (error) {
      throw new Error(`${url}: ${error.message}`);
    }
  }
  const compiled = compileProgram("stackel.wasm");
  // What the title screen needs (its picture, the sounds, the fonts) comes first; the scene's
  // pictures are fetched once the first title picture is shown (or when the program asks for
  // one before that) and written into each run's files as they come: the program waits for a
  // picture that is not there yet (Module.fileArrival).
  const unpacked = readPack("assets.gz");
  let scenePack = null;
  const fetchScene = () => (scenePack ??= readPack("scene.gz"));

  // --- The picture: 640 x 480 on black, as large as fits; crisp whole factors of device
  // pixels where they fill kWholeFactorFill of that, else that size, smoothed below 3.
  const kWholeFactorFill = 0.85;
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const stage = canvas.parentElement.getBoundingClientRect();
    const fit = Math.min((stage.width * ratio) / kWidth, (stage.height * ratio) / kHeight);
    const whole = Math.floor(fit);
    const crisp = whole >= 1 && whole >= kWholeFactorFill * fit;
    const devicePixels = crisp ? kWidth * whole : Math.floor(kWidth * fit);
    canvas.style.width = `${devicePixels / ratio}px`;
    canvas.style.height = `${(devicePixels * kHeight) / kWidth / ratio}px`;
    canvas.classList.toggle("smooth", !crisp && fit < 3);
    watchRatio(ratio);
  }
  let ratioQuery = null;
  function watchRatio(ratio) {
    if (ratioQuery) ratioQuery.removeEventListener("change", layout);
    ratioQuery = window.matchMedia(`(resolution: ${ratio}dppx)`);
    ratioQuery.addEventListener("change", layout);
  }
  // The stage follows the window and the controls' height.
  new ResizeObserver(layout).observe(canvas.parentElement);

  // --- Full screen, standard or WebKit-prefixed; no control where neither is (an iPhone).
  const fullScreen = {
    enabled: document.fullscreenEnabled || document.webkitFullscreenEnabled || false,
    element: () => document.fullscreenElement || document.webkitFullscreenElement || null,
    enter: () => {
      const root = document.documentElement;
      const request = root.requestFullscreen ? root.requestFullscreen() : root.webkitRequestFullscreen();
      if (request) request.catch(() => {});
    },
    exit: () => {
      const leave = document.exitFullscreen ? document.exitFullscreen() : document.webkitExitFullscreen();
      if (leave) leave.catch(() => {});
    },
  };
  function toggleFullScreen() {
    if (!fullScreen.enabled) return;
    if (fullScreen.element()) fullScreen.exit();
    else fullScreen.enter();
  }
  document.getElementById("fullscreen").hidden = !fullScreen.enabled;
  document.addEventListener("fullscreenchange", layout);
  document.addEventListener("webkitfullscreenchange", layout);
  layout();

  // An ImageData over the module's memory (new when it grows); only changed bands are put.
  let image = null;
  function show(buffer, at, width, height, bands, flip) {
    if (!image || image.data.buffer !== buffer || image.data.byteOffset !== at || image.width !== width ||
        image.height !== height) {
      image = new ImageData(new Uint8ClampedArray(buffer, at, width * height * 4), width, height);
    }
    for (let i = 0; i < bands.length; i += 4) {
      const [top, bottom, left, right] = bands.subarray(i, i + 4);
      context.putImageData(image, 0, 0, left, top, right - left, bottom - top);
      page.rowsPut += bottom - top;
    }
    page.flips += 1;
    page.shownFlip = flip;
    const now = performance.now();
    if (page.firstFrameMs === null) {
      page.firstFrameMs = now;
      fetchScene();
    }
    if (running) running.showStatus(flip, now);
  }

  // --- Input: the desktop's key codes, clicks in 640 x 480 picture pixels.
  const input = [];
  // Its handlers (page-run.js) are set when the demo first starts.
  document.getElementById("fullscreen").addEventListener("click", toggleFullScreen);
  soundButton.addEventListener("click", () => setMuted(!muted));

  // --- The source panel (source-panel.js and .css), loaded when a view first shows calls.
  let panel = null;
  let calls = null;
  function loadPanel() {
    panel ??= new Promise((resolve, reject) => {
      document.head.append(Object.assign(document.createElement("link"), { rel: "stylesheet", href: "source-panel.css" }),
        Object.assign(document.createElement("script"), {
          src: "source-panel.js",
          onload: () => resolve(window.stackelSourcePanel({ page, input, layout })),
          onerror: reject,
        }));
    });
    return panel;
  }
  function showCalls(json) {
    calls = json;
    if (panel || json !== "null") loadPanel().then((p) => p.show(calls));
  }

  // --- What only a running demo needs (page-run.js), fetched at the cover's click.
  let audio = null;
  let worklet = null;   // the worklet module's loading, started with the AudioContext
  let muted = false;
  let running = null;
  let runParts = null;
  function loadRunParts() {
    runParts ??= new Promise((resolve, reject) => {
      document.head.append(Object.assign(document.createElement("script"), {
        src: "page-run.js",
        onload: () => resolve(window.stackelPageRun({ page, statusLine, touchScreen, kSoundBlock, input, canvas,
                                                      fullScreen, toggleFullScreen, setMuted,
                                                      sound: () => ({ audio, worklet, muted }) })),
        onerror: () => reject(new Error("page-run.js could not be loaded")),
      }));
    });
    return runParts;
  }
  function setMuted(on) {
    muted = on;
    page.muted = on;
    soundButton.textContent = on ? "Sound off" : "Sound on";
    soundButton.setAttribute("aria-pressed", String(!on));
    if (running) running.hear(!on);
  }

  // --- A run: a fresh instance of the module, its files unpacked, main called with the options.
  // The instance is made while the pack is still being decoded.
  async function newModule() {
    const program = await compiled;
    const module = await createStackel({
      noInitialRun: true,
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(program, imports).then((instance) => receive(instance, program), fail);
        return {};
      },
      // Resolves once the file is there; a scene pack that fails is said on the page, and the
      // program's load then fails as for any missing file.
      fileArrival: async (path) => {
        if (module.FS.analyzePath(path).exists) return;
        module.sceneWritten ??= fetchScene().then((files) => stackelWriteFiles(module.FS, files), fail);
        await module.sceneWritten;
      },
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
      page: {
        show,
        nextRefresh: () => running.nextRefresh(),
        milliseconds: () => performance.now() + page.clockOffsetMs,
        clockSeed: () => (Date.now() ^ Math.floor(performance.now() * 1000)) >>> 0,
        nextInput: () => input.shift(),
        startSound: (rate) => {
          running.startSound(rate, module).catch((error) => page.errors.push(`no sound: ${error}`));
        },
        stopSound: () => running && running.stopSound(),
        showCalls,
      },
    });
    stackelWriteFiles(module.FS, await unpacked);
    module.FS.mkdir("/out");
    return module;
  }
  // The first run's instance is made before the cover is offered, so that its click starts main.
  let prepared = newModule();

  async function run() {
    const next = prepared;
    prepared = null;
    input.length = 0;
    page.flips = 0;
    page.shownFlip = 0;
    page.rowsPut = 0;
    page.exitCode = null;
    const module = await (next || newModule());
    cover.hidden = true;
    page.readFile = (path) => module.FS.readFile(path);
    if (!headless) {
      running = await loadRunParts();
      running.newRun();
    }
    setState("running", headless ? "Running headless…" : "Running");
    const capture = headless && args.includes("--capture") && (await loadPanel());
    if (capture) await capture.writeInto(module.FS);
    page.mainMs = performance.now();
    const code = await stackelMain(module, args);
    page.endMs = performance.now();
    if (running) running.stopSound();
    page.exitCode = code;
    if (capture) capture.readOut(module.FS, page.files);
    else for (const name of module.FS.readdir("/out")) {
      if (name !== "." && name !== "..") page.files[`/out/${name}`] = module.FS.readFile(`/out/${name}`);
    }
    if (page.state === "failed") return;
    setState("ended", `The demo has ended (status ${code}).`);
    if (!headless) ended.hidden = false;
  }

  // A failure is said on the cover, over the canvas, and on the status line.
  function fail(error) {
    page.errors.push(String(error));
    setState("failed", `The demo could not run: ${error.message || error}`);
    cover.textContent = statusLine.textContent;
    cover.disabled = true;
    cover.hidden = false;
    console.error(error);
  }

  // --- The start cover: its click starts the sound (browsers allow it only after a user
  // gesture) and the program; the click itself does not reach the program.
  function start() {
    cover.disabled = true;
    if (page.state === "loading") cover.textContent = "Starting…";
    ended.hidden = true;
    if (!audio && !headless) {
      try {
        // The playback latency wakes the audio thread less often (the worklet queues anyway).
        audio = new AudioContext({ sampleRate: 44100, latencyHint: "playback" });
        worklet = audio.audioWorklet.addModule("sound-worklet.js");
      } catch (error) {
        audio = null;
        page.errors.push(`no sound: ${error}`);
      }
    }
    if (audio) audio.resume();
    if (!headless) loadRunParts().catch(() => {});  // asked for now; run() waits for it
    run().catch(fail);
  }
  cover.addEventListener("click", start);
  document.getElementById("again").addEventListener("click", start);

  // The cover is offered at once: a click while the program and the pack are still loading
  // starts the demo as soon as they are ready (its sound is already starting meanwhile).
  if (!headless) {
    cover.disabled = false;
    const [tap, end, look] = touchScreen
      ? ["Tap", "the Space bar button", "The buttons from X-ray to Calls look inside the frame (Help lists them); Sound"]
      : ["Click", "the space bar", "X, E, P, N, S, C and H look inside the frame (H lists them); M"];
    cover.textContent = `${tap} here to start the demo with its sound. Then ${tap.toLowerCase()} her blue bikini ` +
      `bottoms to lower the layer; ${end} ends the demo. ${look} turns the sound off and on.`;
  }
  prepared.then(() => {
    if (headless) {
      start();
      return;
    }
    if (page.state === "loading") setState("ready", "Ready");
  }, fail);
})();
