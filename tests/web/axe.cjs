// axe-core (pinned in package-lock.json) run inside a page of the site over the rules of
// WCAG 2.0, 2.1 and 2.2 at levels A and AA: what it finds, one line a rule and element.
"use strict";
const fs = require("fs");

const kAxe = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
const kTags = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22a", "wcag22aa"];

// The violations on the page as it stands: ["rule-id: selector (the failure's summary)"].
// axe is evaluated through the browser's debugging protocol, which the page's
// Content-Security-Policy does not govern, so the page itself keeps its policy.
async function axeViolations(page) {
  if (!(await page.evaluate(() => typeof window.axe === "object"))) await page.evaluate(kAxe);
  return page.evaluate(async (tags) => {
    const result = await window.axe.run(document, {
      runOnly: { type: "tag", values: tags },
      resultTypes: ["violations"],
    });
    return result.violations.flatMap((v) =>
      v.nodes.map(
        (n) => `${v.id}: ${n.target.join(" ")} (${(n.failureSummary || "").split("\n").slice(1).join("; ")})`,
      ),
    );
  }, kTags);
}

module.exports = { axeViolations };
