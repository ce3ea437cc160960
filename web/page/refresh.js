// The next refresh, which a flip waits for; a hidden tab has none: a timer stands in, and
// one hidden while waiting is let go at once.
let waitingForRefresh = null;

export function nextRefresh() {
  return new Promise((resolve) => {
    if (document.hidden) {
      setTimeout(resolve, 250);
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
