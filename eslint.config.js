// The JavaScript's lint (scripts/lint.sh): ESLint's recommended rules, with the globals of
// where each folder's code runs.
const js = require("@eslint/js");
const globals = require("globals");

module.exports = [
  { ignores: ["build*/", "out/", "**/node_modules/"] },
  js.configs.recommended,
  {
    linterOptions: { reportUnusedDisableDirectives: true },
    rules: { "no-unused-vars": ["error", { caughtErrors: "none" }] },
  },
  // The page, in the browser.
  { files: ["web/page/**/*.js"], languageOptions: { sourceType: "module", globals: globals.browser } },
  // Its sound, on the audio rendering thread.
  {
    files: ["web/page/sound-worklet.js"],
    languageOptions: { globals: { AudioWorkletProcessor: "readonly", registerProcessor: "readonly" } },
  },
  // What the page, the node runner and the build share.
  { files: ["web/shared/**/*.js"], languageOptions: { sourceType: "module", globals: globals["shared-node-browser"] } },
  // The node runner, the site's server and the build's tools, under node.
  {
    files: ["web/node/**/*.js", "web/server/**/*.js", "web/build/**/*.js"],
    languageOptions: { sourceType: "module", globals: globals.node },
  },
  // The tests drive the browser from node: functions they hand the page run there.
  {
    files: ["tests/web/**/*.cjs", "eslint.config.js"],
    languageOptions: { sourceType: "commonjs", globals: { ...globals.node, ...globals.browser } },
  },
  { files: ["tests/web/baseline/**/*.js"], languageOptions: { globals: globals.browser } },
];
