// The picture: the canvas, 640 x 480 on black as large as fits, full screen, and each flip's
// changed bands put onto it from the program's memory.
import { page } from "./state.js";

const kWidth = 640;
const kHeight = 480;
// Crisp whole factors of device pixels where they fill this much of the stage, else the
// largest size that fits, smoothed below 3.
const kWholeFactorFill = 0.85;

export const canvas = document.getElementById("screen");
const context = canvas.getContext("2d", { alpha: false });

// The query that tells when the pixel ratio the canvas was laid out for changes.
let ratioQuery = null;

export function layout() {
  const ratio = window.devicePixelRatio || 1;
  const stage = canvas.parentElement.getBoundingClientRect();
  const fit = Math.min((stage.width * ratio) / kWidth, (stage.height * ratio) / kHeight);
  const whole = Math.floor(fit);
  const crisp = whole >= 1 && whole >= kWholeFactorFill * fit;
  const devicePixels = crisp ? kWidth * whole : Math.floor(kWidth * fit);
  canvas.style.width = `${devicePixels / ratio}px`;
  canvas.style.height = `${(devicePixels * kHeight) / kWidth / ratio}px`;
  canvas.classList.toggle("smooth", !crisp && fit < 3);
  if (ratioQuery) ratioQuery.removeEventListener("change", layout);
  ratioQuery = window.matchMedia(`(resolution: ${ratio}dppx)`);
  ratioQuery.addEventListener("change", layout);
}
// The stage follows the window and the controls' height.
new ResizeObserver(layout).observe(canvas.parentElement);

// Full screen, standard or WebKit-prefixed; no control where neither is (an iPhone).
export const fullScreen = {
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
  toggle: () => {
    if (!fullScreen.enabled) return;
    if (fullScreen.element()) fullScreen.exit();
    else fullScreen.enter();
  },
};
const fullScreenButton = document.getElementById("fullscreen");
fullScreenButton.hidden = !fullScreen.enabled;
fullScreenButton.addEventListener("click", fullScreen.toggle);
document.addEventListener("fullscreenchange", layout);
document.addEventListener("webkitfullscreenchange", layout);
layout();

// An ImageData over the module's memory (new when it grows); only the changed bands
// (top, bottom, left, right, four numbers each) are put.
let image = null;
page.shownImage = () => image;

export function show(buffer, at, width, height, bands) {
  if (
    !image ||
    image.data.buffer !== buffer ||
    image.data.byteOffset !== at ||
    image.width !== width ||
    image.height !== height
  ) {
    image = new ImageData(new Uint8ClampedArray(buffer, at, width * height * 4), width, height);
  }
  for (let i = 0; i < bands.length; i += 4) {
    const [top, bottom, left, right] = bands.subarray(i, i + 4);
    context.putImageData(image, 0, 0, left, top, right - left, bottom - top);
    page.rowsPut += bottom - top;
  }
}
