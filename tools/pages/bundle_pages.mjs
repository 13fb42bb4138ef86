// Build step: joins the page's modules into one classic script and its style sheets into one
// sheet, in the order index.html lists them, and points index.html at the two. A page of 87
// scripts and 11 sheets made a hundred requests before its first drawn view; now it makes one
// for each. The modules' top-level names are unique across the page and each import points at a
// module loaded earlier, so dropping the import declarations and `export` keywords and joining
// the modules in their order gives one script in which every name means what it meant in its
// module; the build checks that first and fails on an import the join could not honour.
//
// Each part opens with a `/* file: js/base/state.js */` line, and the bundle opens with a table of the
// line that holds each part's first line, so a line number in a stack trace leads back to its
// file and line.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { bundleFaults, classicText, isGenerated, moduleFacts } from './page_modules.mjs';

export const SCRIPT_BUNDLE = 'js/bundle.js';
export const STYLE_BUNDLE = 'css/bundle.css';

const SCRIPT_TAG = /^[ \t]*<script src="([^"]+)"(?: type="module")?><\/script>\n/gm;
const STYLE_TAG = /^[ \t]*<link rel="stylesheet" href="([^"]+)">\n/gm;

// The joined text: the table of parts in a comment, then each part behind its file line.
function joined(folder, files, what, asPart = (file, text) => text) {
  const parts = files.map((file) => {
    const text = asPart(file, readFileSync(join(folder, file), 'utf8'));
    return `/* file: ${file} */\n${text.endsWith('\n') ? text : `${text}\n`}`;
  });
  const head = [`/* Built from the page's ${what} in the order index.html lists them; not for editing.`, '   Parts, by the line of the bundle that holds their first line:'];
  let line = head.length + files.length + 3;
  const table = files.map((file, at) => {
    const row = `   ${String(line).padStart(6)}  ${file}`;
    line += parts[at].split('\n').length - 1;
    return row;
  });
  return `${[...head, ...table, '*/'].join('\n')}\n${parts.join('')}`;
}

// Replaces the tags that `pattern` finds with one tag for the bundle, where the first one stood.
function pointAt(page, pattern, tag) {
  let first = true;
  return page.replace(pattern, (whole) => {
    if (!first) return '';
    first = false;
    return whole.replace(/^([ \t]*).*\n$/s, `$1${tag}\n`);
  });
}

export function bundlePages(folder) {
  const pagePath = join(folder, 'index.html');
  const page = readFileSync(pagePath, 'utf8');
  const scripts = [...page.matchAll(SCRIPT_TAG)].map((found) => found[1]);
  const sheets = [...page.matchAll(STYLE_TAG)].map((found) => found[1]);
  if (!scripts.length || !sheets.length) throw new Error('index.html lists no scripts or no style sheets');
  const modules = new Map(
    scripts.filter((file) => !isGenerated(file)).map((file) => {
      const source = readFileSync(join(folder, file), 'utf8');
      return [file, { source, facts: moduleFacts(source) }];
    }),
  );
  const faults = bundleFaults([...modules].map(([file, { facts }]) => ({ file, facts })));
  if (faults.length) throw new Error(`the page modules cannot be joined:\n  ${faults.join('\n  ')}`);
  const classic = (file, text) => (modules.has(file) ? classicText(text, modules.get(file).facts) : text);
  writeFileSync(join(folder, SCRIPT_BUNDLE), joined(folder, scripts, 'scripts', classic));
  writeFileSync(join(folder, STYLE_BUNDLE), joined(folder, sheets, 'style sheets'));
  const bundled = pointAt(pointAt(page, SCRIPT_TAG, `<script src="${SCRIPT_BUNDLE}"></script>`), STYLE_TAG, `<link rel="stylesheet" href="${STYLE_BUNDLE}">`);
  writeFileSync(pagePath, bundled);
  return { scripts, sheets };
}
