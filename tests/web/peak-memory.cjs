// Preloaded (node --require) into a run whose peak memory a test checks: writes the peak
// resident size in kB to the file named by STACKEL_PEAK_FILE as the process exits.
"use strict";
process.on("exit", () => {
  require("fs").writeFileSync(process.env.STACKEL_PEAK_FILE, String(process.resourceUsage().maxRSS));
});
