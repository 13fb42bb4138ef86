// The build joins the page's modules into one classic script (their import and export syntax
// dropped), so two of them that declare the same top-level name do not make two things there: a
// second `function` silently replaces the first for every caller, and a second `const` stops the
// whole page from loading. This finds the top-level names of every script under ui/js, as the
// bundle holds it, and fails on a name declared twice.
//
// V8's own parser decides what a script declares, so comments, strings, template literals,
// regular expressions and destructuring cannot fool the check: a script with `let name;` added
// at its end fails to compile exactly when the script already declares `name` at its top level
// (by function, class, var, let or const), and V8 names the clash. The script is compiled inside
// a strict block, where a function declared twice is a clash too, so a name declared twice
// within one script is found as well.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';
import { scriptsUnder } from './harness.mjs';
import { classicText } from '../../tools/pages/page_modules.mjs';

const pages = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'ui');

function clashOf(error) {
  return /^Identifier '(.+)' has already been declared$/.exec(error.message)?.[1] ?? null;
}

// Words that cannot be the name of a `let` in strict code (keywords, `eval`, `arguments`, ...)
// cannot be declared by a script either.
function bindable(name) {
  try {
    new vm.Script(`'use strict'; let ${name};`);
    return true;
  } catch {
    return false;
  }
}

// The top-level names of one script, and a name it declares twice itself (null when none).
function declaredNames(source) {
  let twice = null;
  try {
    new vm.Script(`'use strict';{\n${source}\n}`);
  } catch (error) {
    twice = clashOf(error);
    if (!twice) throw error;
  }
  // Every word of the text is a candidate; only a declared one clashes.
  const open = [...new Set(source.match(/[\p{ID_Start}$_][\p{ID_Continue}$\u200c\u200d]*/gu) || [])].filter(bindable);
  const names = [];
  for (;;) {
    try {
      new vm.Script(`'use strict';\n${source}\n;${open.map((name) => `let ${name};`).join('')}`);
      return { names: names.sort(), twice };
    } catch (error) {
      const name = clashOf(error);
      if (!name || !open.includes(name)) throw error;
      names.push(name);
      open.splice(open.indexOf(name), 1);
    }
  }
}

test('finds exactly the top-level names, whatever the text around them holds', () => {
  const cases = [
    { source: 'function a() { const inner = 1; } class B {} var c; let d = 1, e = 2; const f = () => {};', names: ['B', 'a', 'c', 'd', 'e', 'f'] },
    { source: "const { g, h: i, ...j } = {}; const [k, , l = m] = [];", names: ['g', 'i', 'j', 'k', 'l'] },
    { source: "// const n = 1;\n/* function o() {} */ const p = 'const q = 1';", names: ['p'] },
    { source: 'const r = `${"{"} const s = ${`t`}`; const u = /[{}`]const v/g;', names: ['r', 'u'] },
    { source: 'for (const w of []) {} { let x; function y() {} } if (true) { var z; }', names: ['z'] },
    { source: 'async function aa() {} function* bb() {} const cc = function dd() {};', names: ['aa', 'bb', 'cc'] },
  ];
  for (const c of cases) assert.deepEqual(declaredNames(c.source).names, c.names, c.source);
  assert.equal(declaredNames('function a() {} function a() {} const b = 1;').twice, 'a');
  assert.equal(declaredNames('function a() {} const b = 1;').twice, null);
});

test('no two declarations of the page scripts share a global name', () => {
  const owners = new Map();
  const twice = [];
  for (const file of scriptsUnder(join(pages, 'js'))) {
    const name = relative(pages, file);
    const declared = declaredNames(classicText(readFileSync(file, 'utf8')));
    if (declared.twice) twice.push(`${declared.twice} in ${name}`);
    for (const global of declared.names) owners.set(global, [...(owners.get(global) || []), name]);
  }
  const shared = [...owners].filter(([, files]) => files.length > 1).map(([global, files]) => `${global}: ${files.join(', ')}`);
  assert.deepEqual(twice, [], 'declared twice within one script');
  assert.deepEqual(shared, [], 'declared by more than one script');
  assert.ok(owners.has('state') && owners.has('renderCanvas'), 'the search found the pages\' own globals');
});
