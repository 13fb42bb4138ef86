// Build step: joins the page's modules into one script and its style sheets into one
// sheet, in the order index.html lists them, and points index.html at the two. A page of 87
// scripts and 11 sheets made a hundred requests before its first drawn view; now it makes one
// for each. Each module runs in a function scope of its own, as a bundler's output does: the
// scope opens by binding the names the module imports from the records of the modules loaded
// before it, and ends by returning the record of the names it exports, so a top-level name of
// one module means nothing in another and two modules may each declare one of the same name.
// Every import points at a module loaded earlier, which has run to its end by then; a name whose
// module assigns it again is read from that record at each use, the rest are bound once. The
// whole script is one block, so neither the modules' records nor their names reach the page's
// global scope. The build checks the imports first and fails on one the join could not honour.
//
// Each part opens with a `/* file: js/base/state.js */` line that also opens its scope, the
// module's lines follow as they stand (imports blanked, `export` dropped) and a line of its own
// closes the scope; the bundle opens with a table of the line that holds each part's first line,
// so a line number in a stack trace leads back to its file and line.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { bundleFaults, importedFile, isGenerated, moduleFacts, scopedText } from './page_modules.mjs';

export const SCRIPT_BUNDLE = 'js/bundle.js';
export const STYLE_BUNDLE = 'css/bundle.css';

const SCRIPT_TAG = /^[ \t]*<script src="([^"]+)"(?: type="module")?><\/script>\n/gm;
const STYLE_TAG = /^[ \t]*<link rel="stylesheet" href="([^"]+)">\n/gm;

// The joined text: the table of parts in a comment, then each part behind its file line.
// `asPart(file, text)` gives a part as { opening, body, closing }: the file line's tail, its lines
// and the line after them, or the text alone.
function joined(folder, files, what, { asPart = (file, text) => ({ body: text }), opening = '', closing = '' } = {}) {
  const parts = files.map((file) => {
    const part = asPart(file, readFileSync(join(folder, file), 'utf8'));
    const body = part.body.endsWith('\n') ? part.body : `${part.body}\n`;
    return `/* file: ${file} */${part.opening ? ` ${part.opening}` : ''}\n${body}${part.closing ? `${part.closing}\n` : ''}`;
  });
  const head = [`/* Built from the page's ${what} in the order index.html lists them; not for editing.`, '   Parts, by the line of the bundle that holds their first line:'];
  const lead = opening ? opening.split('\n') : [];
  let line = head.length + files.length + lead.length + 3;
  const table = files.map((file, at) => {
    const row = `   ${String(line).padStart(6)}  ${file}`;
    line += parts[at].split('\n').length - 1;
    return row;
  });
  return `${[...head, ...table, '*/', ...lead].join('\n')}\n${parts.join('')}${closing ? `${closing}\n` : ''}`;
}

// The name of the record of the module at `at` in the page's order. Page code never names one:
// the build refuses a module that uses a name of this form.
const RECORD = 'ruvek$';
const recordOf = (at) => `${RECORD}${at}`;

// Each part of the script bundle as its scope: `modules` maps a file to its source and facts, in
// page order. A generated script is no module: it reads the registry's names as globals and
// leaves its own to the page, so its scope binds the earlier modules' names it uses and hands
// its own top-level names out to the whole bundle.
export function scopedParts(modules) {
  // Only modules have records: a generated script's names go to the whole bundle.
  const index = new Map([...modules.keys()].filter((file) => !isGenerated(file)).map((file, at) => [file, at]));
  const exporters = new Map();
  const faults = [];
  const parts = new Map();
  for (const [file, { source, facts }] of modules) {
    const at = index.get(file);
    for (const name of [...facts.declared.keys(), ...facts.free]) if (name.startsWith(RECORD)) faults.push(`${file} uses ${name}, a name the bundle keeps for the modules' records`);
    const bound = new Map();
    const live = new Map();
    const bind = (from, name) => {
      const record = recordOf(index.get(from));
      if (modules.get(from).facts.rebound.has(name)) live.set(name, `${record}.${name}`);
      else bound.set(record, [...(bound.get(record) || []), name]);
    };
    if (isGenerated(file)) {
      for (const name of [...facts.free].sort()) {
        const from = exporters.get(name);
        if (from?.length === 1) bind(from[0], name);
        else if (from) faults.push(`${file} uses ${name}, which ${from.join(' and ')} each export`);
      }
    } else {
      for (const entry of facts.imports) bind(importedFile(file, entry.from), entry.name);
    }
    const names = isGenerated(file) ? [...facts.declared.keys()] : [...facts.exported];
    for (const name of names) exporters.set(name, [...(exporters.get(name) || []), file]);
    const bindings = [...bound].map(([record, taken]) => `{ ${taken.join(', ')} } = ${record}`);
    const entries = names.map((name) => (facts.rebound.has(name) ? `get ${name}() { return ${name}; }` : name));
    const record = isGenerated(file) ? `const { ${names.join(', ')} } = ` : names.length ? `const ${recordOf(at)} = ` : '';
    parts.set(file, {
      opening: `${record}(function () {${bindings.length ? ` const ${bindings.join(', ')};` : ''}`,
      body: scopedText(source, facts, live),
      closing: `${names.length ? `return Object.freeze({ ${entries.join(', ')} }); ` : ''}})();`,
    });
  }
  if (faults.length) throw new Error(`the page modules cannot be joined:\n  ${faults.join('\n  ')}`);
  return parts;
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
    scripts.map((file) => {
      const source = readFileSync(join(folder, file), 'utf8');
      return [file, { source, facts: moduleFacts(source) }];
    }),
  );
  const faults = bundleFaults([...modules].filter(([file]) => !isGenerated(file)).map(([file, { facts }]) => ({ file, facts })));
  if (faults.length) throw new Error(`the page modules cannot be joined:\n  ${faults.join('\n  ')}`);
  const parts = scopedParts(modules);
  writeFileSync(join(folder, SCRIPT_BUNDLE), joined(folder, scripts, 'scripts', { asPart: (file) => parts.get(file), opening: "'use strict';\n{", closing: '}' }));
  writeFileSync(join(folder, STYLE_BUNDLE), joined(folder, sheets, 'style sheets'));
  const bundled = pointAt(pointAt(page, SCRIPT_TAG, `<script src="${SCRIPT_BUNDLE}"></script>`), STYLE_TAG, `<link rel="stylesheet" href="${STYLE_BUNDLE}">`);
  writeFileSync(pagePath, bundled);
  return { scripts, sheets };
}
