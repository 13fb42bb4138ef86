// The build keeps each page module in a scope of its own, so the page's global scope holds none
// of the modules' names: what the tests reach, they reach through the one test entrance,
// `window.ruvekTest`, which holds exactly the names the tests and benchmarks use. This finds the
// top-level names the served bundle declares, as V8 reads it, and those the running page's
// global object holds beyond a blank page's, and holds the entrance to the tests' uses of it.
//
// V8's own parser decides what a script declares, so comments, strings, template literals,
// regular expressions and destructuring cannot fool the check: a script with `let name;` added
// at its end fails to compile exactly when the script already declares `name` at its top level
// (by function, class, var, let or const), and V8 names the clash. The script is compiled inside
// a strict block, where a function declared twice is a clash too, so a name declared twice
// within one script is found as well.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';
import { parse } from 'acorn';
import { analyze } from 'eslint-scope';
import { openPage, useProgram, waitReady } from './harness.mjs';
import { readModules, walk } from '../../tools/pages/page_modules.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const pages = join(root, 'ui');
const ENTRANCE = 'js/start/test-entrance.js';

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

// The test and benchmark scripts that drive the page, each as its folder's path and its text.
function testScripts() {
  return ['tests/pages', 'tests/doors', 'bench'].flatMap((folder) =>
    readdirSync(join(root, folder)).filter((name) => name.endsWith('.mjs')).map((file) => ({ path: `${folder}/${file}`, text: readFileSync(join(root, folder, file), 'utf8') })));
}

// The names the tests and benchmarks reach through the entrance, each with a file that does.
function reachedNames() {
  const reached = new Map();
  for (const { path, text } of testScripts()) {
    for (const found of text.matchAll(/\bruvekTest\.([\p{ID_Start}$_][\p{ID_Continue}$]*)/gu)) if (!reached.has(found[1])) reached.set(found[1], path);
  }
  return reached;
}

// Where a test or benchmark script names one of the modules' top-level names as a free name of
// its own: the function it hands the page would meet no such name there, as each module keeps
// its names in its scope. Node's own globals are Node's.
function bareUses(scripts, moduleNames) {
  const node = new Set(Object.getOwnPropertyNames(globalThis));
  return scripts.flatMap(({ path, text }) => {
    const program = parse(text, { ecmaVersion: 2024, sourceType: 'module', locations: true, ranges: true });
    const through = analyze(program, { ecmaVersion: 2022, sourceType: 'module' }).globalScope.through;
    return through.filter(({ identifier }) => moduleNames.has(identifier.name) && !node.has(identifier.name)).map(({ identifier }) => `${path}:${identifier.loc.start.line} ${identifier.name}`);
  });
}

// The names the entrance's record offers, as its getters name them.
function offeredNames() {
  const names = [];
  walk(parse(readFileSync(join(pages, ENTRANCE), 'utf8'), { ecmaVersion: 2024, sourceType: 'module' }), (node) => {
    if (node.type === 'Property' && node.kind === 'get') names.push(node.key.name);
  });
  return names;
}

test('the tests reach the modules\' names through the test entrance only', () => {
  const moduleNames = new Set(readModules(pages).flatMap(({ facts }) => [...facts.declared.keys()]));
  const fixture = [
    { path: 'a.mjs', text: "const own = 1;\nawait page.evaluate(() => [state.viewId, ruvekTest.model(), own, setTimeout, { model }]);\n" },
    { path: 'b.mjs', text: "page.evaluate((state) => state.viewId);\nfunction setup() { const model = () => 1; return model(); }\n" },
  ];
  assert.deepEqual(bareUses(fixture, moduleNames), ['a.mjs:2 state', 'a.mjs:2 model']);
  assert.deepEqual(bareUses(testScripts(), moduleNames), [], 'reach them through the entrance');
});

test('the test entrance offers exactly the names the tests reach through it', () => {
  const reached = reachedNames();
  const offered = offeredNames();
  assert.ok(reached.has('state') && offered.includes('state'), 'the search found the tests\' uses and the entrance\'s names');
  assert.deepEqual(offered.filter((name) => !reached.has(name)), [], 'offered and reached by no test');
  assert.deepEqual([...reached].filter(([name]) => !offered.includes(name)).map(([name, file]) => `${name} (${file})`), [], 'reached and not offered');
});

const running = useProgram();

test('the page\'s global scope holds none of the modules\' names, only the test entrance', async () => {
  const { page, context } = await openPage(running.browser, running.server.address);
  assert.equal(await waitReady(page), 'true');
  const bundle = await page.evaluate(async () => (await fetch(document.querySelector('script[src]').src)).text());
  assert.ok(bundle.includes('/* file: js/start/test-entrance.js */'), 'the page\'s one script is the bundle');
  const declared = declaredNames(bundle);
  assert.deepEqual(declared, { names: [], twice: null }, 'the bundle declares nothing at its top level');
  const blank = await context.newPage();
  const browserNames = new Set(await blank.evaluate(() => Object.getOwnPropertyNames(window)));
  const names = [...new Set(readModules(pages).flatMap(({ facts }) => [...facts.declared.keys()]))];
  const found = await page.evaluate((modulesNames) => ({
    leaked: modulesNames.filter((name) => Object.hasOwn(window, name)),
    entrance: Object.keys(window.ruvekTest),
    unreadable: Object.keys(window.ruvekTest).filter((name) => {
      try {
        void window.ruvekTest[name];
        return false;
      } catch {
        return true;
      }
    }),
  }), names.filter((name) => !browserNames.has(name)));
  await context.close();
  assert.ok(names.includes('state') && names.includes('renderCanvas'), 'the search found the modules\' own names');
  assert.deepEqual(found.leaked, []);
  assert.deepEqual(found.entrance.sort(), offeredNames().sort());
  assert.deepEqual(found.unreadable, [], 'each name of the entrance reads its module\'s binding');
});
