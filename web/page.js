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
  const kHiddenRefreshMs = 250; // a hidden tab has no refreshes: flips fall back to a timer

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
    muted: false,          // what is heard is silenced (M, or the Sound control)
    heard: () => (output ? output.gain.value : null),  // the gain to the speakers
    rowsPut: 0,            // rows of pictures put onto the canvas
    pixelsPut: 0,          // and pixels
    shownImage: () => image,  // the picture the canvas was last given
    files: {},             // headless: the files the run wrote, by path
    clockOffsetMs: 0,      // added to the tick counter's clock (tests move it)
  };
  window.stackelPage = page;

  function setState(state, text) {
    page.state = state;
    statusLine.textContent = text;
  }

  // --- The line beside the buttons while the demo runs: the title screen's seconds left, at
  // the rate the flips are coming, and how to end the demo; then what to do in the scene.
  const kTitleFlips = 1200;  // the title screen's flips, kSplashFrames in src/render/title_screens.cpp
  const touchScreen = window.matchMedia("(pointer: coarse)").matches;
  const endsIt = touchScreen ? "the Space bar button ends the demo" : "the space bar ends the demo";
  let rateMark = { flip: 0, ms: 0 };
  let flipsPerSecond = 60;
  function showRunningStatus(flip, now) {
    if (now - rateMark.ms >= 1000) {
      if (rateMark.ms > 0 && flip > rateMark.flip) flipsPerSecond = ((flip - rateMark.flip) * 1000) / (now - rateMark.ms);
      rateMark = { flip, ms: now };
    }
    const text = flip < kTitleFlips
      ? `Title screen, ${Math.ceil((kTitleFlips - flip) / flipsPerSecond)} s left; ${endsIt}.`
      : `${touchScreen ? "Tap" : "Click"} her blue bikini bottoms; ${endsIt}.`;
    if (statusLine.textContent !== text) statusLine.textContent = text;
  }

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
  const unpacked = readPack("assets.gz");

  // --- The picture: 640 x 480 centred on black, as large as the stage allows. A whole number
  // of device pixels per picture pixel keeps every pixel crisp; it is taken where it fills
  // most of the largest size that fits (kWholeFactorFill of its width), and otherwise that
  // largest size, on whole device pixels, smoothed where the pixels would come out uneven.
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
    // Nearest-pixel scaling by a fraction under 3 gives pixels of visibly unequal widths.
    canvas.classList.toggle("smooth", !crisp && fit < 3);
    watchRatio(ratio);
  }
  let ratioQuery = null;
  function watchRatio(ratio) {
    if (ratioQuery) ratioQuery.removeEventListener("change", layout);
    ratioQuery = window.matchMedia(`(resolution: ${ratio}dppx)`);
    ratioQuery.addEventListener("change", layout);
  }
  // The stage changes with the window and with the controls' height (the status line's text).
  new ResizeObserver(layout).observe(canvas.parentElement);

  // --- Full screen, through the standard API or its WebKit-prefixed form; the control is
  // hidden where there is neither (an iPhone has none for a page).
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

  // The picture is an ImageData over the module's memory (its buffer changes when the
  // memory grows); only the bands that changed are put, none for the same picture.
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
      page.pixelsPut += (bottom - top) * (right - left);
    }
    page.flips += 1;
    page.shownFlip = flip;
    const now = performance.now();
    if (page.firstFrameMs === null) page.firstFrameMs = now;
    if (!headless) showRunningStatus(flip, now);
  }

  // The next display refresh. A hidden tab has none: there a timer stands in, and a tab
  // hidden while it waits is let go at once.
  let waitingForRefresh = null;
  function nextRefresh() {
    return new Promise((resolve) => {
      if (document.hidden) {
        setTimeout(resolve, kHiddenRefreshMs);
        return;
      }
      waitingForRefresh = resolve;
      requestAnimationFrame(() => {
        if (waitingForRefresh === resolve) {
          waitingForRefresh = null;
          resolve();
        }
      });
    });
  }
  document.addEventListener("visibilitychange", () => {
    if (document.hidden && waitingForRefresh) {
      const resolve = waitingForRefresh;
      waitingForRefresh = null;
      resolve();
    }
  });

  // --- Input: the desktop's key codes, clicks in 640 x 480 picture pixels.
  const input = [];
  // < 0: no character (step_view.h)
  const kNamedKeys = { Enter: 13, Backspace: 8, Tab: 9, Escape: 27, ArrowRight: -39, ArrowLeft: -37, Home: -36, End: -35 };
  const plainKey = (event) => !event.altKey && !event.ctrlKey && !event.metaKey;
  window.addEventListener("keydown", (event) => {
    // M turns what is heard off and on; Escape leaves full screen. Both keys still reach the
    // program, which ignores them.
    if ((event.key === "m" || event.key === "M") && plainKey(event) && !event.repeat) setMuted(!muted);
    if (event.key === "Escape" && fullScreen.element()) fullScreen.exit();
    if (page.state !== "running") return;
    if (event.key === "Enter" && event.altKey) {
      if (!event.repeat) toggleFullScreen();
      event.preventDefault();
      return;
    }
    let code = kNamedKeys[event.key] || 0;
    const printable = event.key.length === 1 ? event.key.charCodeAt(0) : 0;
    if (!code && printable >= 32 && printable <= 126 && plainKey(event)) code = printable;
    if (!code) return;
    input.push({ kind: "key", code });
    event.preventDefault();
  });
  // A left click, or a tap on a touch screen.
  canvas.addEventListener("pointerdown", (event) => {
    if (page.state !== "running" || event.button !== 0) return;
    const box = canvas.getBoundingClientRect();
    const x = Math.floor(((event.clientX - box.left) * kWidth) / box.width);
    const y = Math.floor(((event.clientY - box.top) * kHeight) / box.height);
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) input.push({ kind: "click", x, y });
    event.preventDefault();
  });
  // The controls that press a key: the space bar, and the learner's views' X, E, P, N, S, H.
  for (const button of document.querySelectorAll("button[data-key]")) {
    button.addEventListener("click", () => {
      if (page.state === "running") input.push({ kind: "key", code: button.dataset.key.charCodeAt(0) });
    });
  }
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

  // --- Sound: the program's mixer, block by block, played by an AudioWorklet (sound-worklet.js)
  // off the main thread. The worklet keeps a few blocks queued and asks for the next as it
  // plays one; the mix is made here, in the program's memory, when the page is free between
  // two frames. Muting silences the output only: the mixer is asked for every block as before.
  let audio = null;
  let worklet = null;   // the worklet module's loading, started with the AudioContext
  let soundNode = null;
  let output = null;    // the gain between the worklet and the speakers: 0 when muted
  let muted = false;
  let soundStarts = 0;  // a stop while the worklet still loads cancels that start
  function setMuted(on) {
    muted = on;
    page.muted = on;
    soundButton.textContent = on ? "Sound off" : "Sound on";
    soundButton.setAttribute("aria-pressed", String(!on));
    if (output) output.gain.value = on ? 0 : 1;
  }
  async function startSound(rate, module) {
    if (!audio) return;
    if (audio.sampleRate !== rate) page.errors.push(`sound runs at ${audio.sampleRate} Hz, not ${rate}`);
    const start = ++soundStarts;
    await worklet;
    if (start !== soundStarts) return;
    const node = new AudioWorkletNode(audio, "stackel-sound", {
      numberOfInputs: 0, outputChannelCount: [2],
    });
    node.port.onmessage = () => {
      const left = new Float32Array(kSoundBlock);
      const right = new Float32Array(kSoundBlock);
      const at = soundNode === node ? module._stackel_web_mix(kSoundBlock) : 0;
      page.audioBlocks += 1;
      if (at) {
        const samples = module.HEAP16.subarray(at >> 1, (at >> 1) + kSoundBlock * 2);
        let peak = page.audioPeak;
        for (let i = 0; i < kSoundBlock; ++i) {
          const l = samples[2 * i];
          const r = samples[2 * i + 1];
          left[i] = l / 32768;
          right[i] = r / 32768;
          peak = Math.max(peak, Math.abs(l), Math.abs(r));
        }
        page.audioPeak = peak;
      }
      node.port.postMessage([left, right], [left.buffer, right.buffer]);
    };
    output = audio.createGain();
    output.gain.value = muted ? 0 : 1;
    node.connect(output).connect(audio.destination);
    soundNode = node;
  }
  function stopSound() {
    soundStarts += 1;
    if (soundNode) {
      soundNode.port.onmessage = null;
      soundNode.disconnect();
    }
    if (output) output.disconnect();
    soundNode = null;
    output = null;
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
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
      page: {
        show,
        nextRefresh,
        milliseconds: () => performance.now() + page.clockOffsetMs,
        clockSeed: () => (Date.now() ^ Math.floor(performance.now() * 1000)) >>> 0,
        nextInput: () => input.shift(),
        startSound: (rate) => {
          startSound(rate, module).catch((error) => page.errors.push(`no sound: ${error}`));
        },
        stopSound,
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
    page.pixelsPut = 0;
    page.exitCode = null;
    const module = await (next || newModule());
    cover.hidden = true;
    page.readFile = (path) => module.FS.readFile(path);
    rateMark = { flip: 0, ms: 0 };
    setState("running", headless ? "Running headless…" : "Running");
    const capture = headless && args.includes("--capture") && (await loadPanel());
    if (capture) await capture.writeInto(module.FS);
    page.mainMs = performance.now();
    const code = await stackelMain(module, args);
    page.endMs = performance.now();
    stopSound();
    page.exitCode = code;
    if (capture) capture.readOut(module.FS, page.files);
    else for (const name of module.FS.readdir("/out")) {
      if (name !== "." && name !== "..") page.files[`/out/${name}`] = module.FS.readFile(`/out/${name}`);
    }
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
        // The playback latency wakes the browser's audio thread less often than the
        // interactive one; the worklet's queue sets how far ahead the mix runs anyway.
        audio = new AudioContext({ sampleRate: 44100, latencyHint: "playback" });
        worklet = audio.audioWorklet.addModule("sound-worklet.js");
      } catch (error) {
        audio = null;
        page.errors.push(`no sound: ${error}`);
      }
    }
    if (audio) audio.resume();
    run().catch(fail);
  }
  cover.addEventListener("click", start);
  document.getElementById("again").addEventListener("click", start);

  // The cover is offered at once: a click while the program and the pack are still loading
  // starts the demo as soon as they are ready (its sound is already starting meanwhile).
  if (!headless) {
    cover.disabled = false;
    cover.textContent = touchScreen
      ? "Tap here to start the demo with its sound. Then tap her blue bikini bottoms to lower the " +
        "layer; the Space bar button ends the demo. The buttons from X-ray to Calls look inside the " +
        "frame (Help lists them); Sound turns what is heard off and on."
      : "Click here to start the demo with its sound. Then click her blue bikini bottoms to lower " +
        "the layer; the space bar ends the demo. X, E, P, N, S, C and H look inside the frame (H lists " +
        "them); M turns the sound off and on.";
  }
  prepared.then(() => {
    if (headless) {
      start();
      return;
    }
    if (page.state === "loading") setState("ready", "Ready");
  }, fail);
})();
