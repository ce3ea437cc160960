// The guide's links as the site serves them. The Markdown (docs/how-a-frame-is-made.md) links
// what stands beside it in the repository: its pictures and listings, which the site carries,
// but also docs/views.md and ../src/ files, which it does not. Such a link points at the file
// under the repository's address given as STACKEL_SOURCE_BASE (the top folder's, ending in
// "/"), and without one it is its text alone. The headings get the ids the repository's pages
// give them, which the guide's own #links name.
// Usage: node web/build/guide-links.js SITE_DIR <cmark-gfm's HTML >the guide's HTML
import fs from "node:fs";
import path from "node:path";

const kFrom = "docs/"; // the Markdown's folder in the repository

// A heading's id as the repository's pages make it: its words in lower case, joined by
// hyphens, without punctuation; a repeated one numbered.
function headingIds() {
  const seen = new Map();
  return (html) => {
    const text = html
      .replace(/<[^>]*>/g, "")
      .replace(/&quot;/g, '"')
      .replace(/&lt;/g, "<")
      .replace(/&gt;/g, ">")
      .replace(/&amp;/g, "&");
    const slug = text
      .toLowerCase()
      .replace(/[^\p{L}\p{N}\s_-]/gu, "")
      .replace(/\s/g, "-");
    const count = seen.get(slug) ?? 0;
    seen.set(slug, count + 1);
    return count === 0 ? slug : `${slug}-${count}`;
  };
}

// What a link of the Markdown becomes on the site: the same link where the site holds its
// file (or it is no file of the repository's: another site, or this page's own #place), the
// repository's file under `base`, or null for its text alone.
function siteLink(href, siteDir, base) {
  if (href.startsWith("#") || /^[a-z][a-z0-9+.-]*:/i.test(href) || href.startsWith("/")) return href;
  const [file, fragment] = href.split(/(?=#)/);
  if (fs.existsSync(path.join(siteDir, decodeURI(file)))) return href;
  const inRepository = path.posix.normalize(kFrom + file);
  if (base && !inRepository.startsWith("../")) return base + inRepository + (fragment ?? "");
  return null;
}

function fail(message) {
  process.stderr.write(`guide-links.js: ${message}\n`);
  process.exit(2);
}

function main() {
  const [siteDir] = process.argv.slice(2);
  if (!siteDir) fail("usage: node web/build/guide-links.js SITE_DIR <HTML >HTML");
  const base = process.env.STACKEL_SOURCE_BASE || "";
  if (base && !base.endsWith("/")) fail(`STACKEL_SOURCE_BASE must end with "/": ${base}`);
  const idOf = headingIds();
  const html = fs
    .readFileSync(0, "utf8")
    .replace(/<(h[1-6])>(.*?)<\/\1>/gs, (whole, tag, inner) => `<${tag} id="${idOf(inner)}">${inner}</${tag}>`)
    .replace(/<a href="([^"]*)"((?: title="[^"]*")?)>(.*?)<\/a>/gs, (whole, href, title, inner) => {
      const link = siteLink(href.replace(/&amp;/g, "&"), siteDir, base);
      if (link === null) return inner;
      return `<a href="${link.replace(/&/g, "&amp;").replace(/"/g, "&quot;")}"${title}>${inner}</a>`;
    });
  process.stdout.write(html);
}

main();
