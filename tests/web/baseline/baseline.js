// The bare canvas page's loop: one row of the picture changes at each refresh, and the whole
// picture is put again, as a page that converts and puts every frame does.
"use strict";
(() => {
  const canvas = document.getElementById("screen");
  const query = new URLSearchParams(location.search);
  canvas.style.width = `${query.get("width") || 640}px`;
  canvas.style.height = `${query.get("height") || 480}px`;
  const context = canvas.getContext("2d", { alpha: false });
  const image = new ImageData(640, 480);
  const words = new Uint32Array(image.data.buffer);
  words.fill(0xff804020);
  let frame = 0;
  window.baseline = { frames: 0, firstFrameMs: null };
  const draw = () => {
    const row = frame % 480;
    words.fill(0xff000000 | ((frame * 2654435761) >>> 8), row * 640, (row + 1) * 640);
    context.putImageData(image, 0, 0);
    frame += 1;
    window.baseline.frames = frame;
    if (window.baseline.firstFrameMs === null) window.baseline.firstFrameMs = performance.now();
    requestAnimationFrame(draw);
  };
  requestAnimationFrame(draw);
})();
