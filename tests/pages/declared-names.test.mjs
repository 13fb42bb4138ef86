// Every page script attaches to the registry with the names it takes from other scripts and the
// names it offers them. These checks hold the declarations to the sources: a script that starts
// using another's function without declaring it, or probes another script's globals instead of
// asking the registry, fails here; on the running page the registry itself must find a provider
// for every declared use and hold the very functions the page calls by name.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { declarationFaults, scriptName, stateFaults } from './script-names.mjs';
import { useProgram, openPage, waitReady } from './harness.mjs';

const ui = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'ui');
const registrySource = readFileSync(join(ui, 'js', 'registry.js'), 'utf8');

// The scripts the build writes, with what they offer.
const GENERATED = new Map([
  ['QUAV_ICONS', 'js/generated/icons.js'],
  ['SECRET_PATTERNS', 'js/generated/secret-patterns.js'],
]);

const pageScripts = [...readFileSync(join(ui, 'index.html'), 'utf8').matchAll(/<script src="([^"]+)"/g)].map((found) => found[1]);

function faultsOf(files) {
  const scripts = [{ file: 'js/registry.js', source: registrySource }, ...Object.entries(files).map(([file, source]) => ({ file, source }))];
  return declarationFaults(scripts, { outside: GENERATED });
}

test('finds each name a script takes from another that its declaration leaves out, and no other', () => {
  const owner = "'use strict';\nattach('a', { provides: { draw }, shares: ['LIMIT'] });\nconst LIMIT = 3;\nfunction draw() {}\nfunction own() {}\n";
  const cases = [
    {
      name: 'declared uses of a function and a constant',
      user: "attach('b', { uses: ['LIMIT', 'draw'] });\nfunction go() { return draw(LIMIT); }\n",
      faults: [],
    },
    {
      name: 'a use left out',
      user: "attach('b', { uses: ['draw'] });\nfunction go() { return draw(LIMIT); }\n",
      faults: ['js/b.js uses LIMIT from js/a.js without declaring it'],
    },
    {
      name: 'locals, parameters, comments and strings that share a global name are not uses',
      user: "attach('b');\n// draw(LIMIT)\nfunction go(draw) { const LIMIT = 1; return [draw(LIMIT), 'draw', `LIMIT`]; }\n",
      faults: [],
    },
    {
      name: 'a declared use it does not make',
      user: "attach('b', { uses: ['draw'] });\n",
      faults: ['js/b.js declares a use of draw it does not make'],
    },
    {
      name: 'a function of another script that its owner does not offer',
      user: "attach('b', { uses: ['own'] });\nfunction go() { return own(); }\n",
      faults: ['js/a.js does not offer own, which js/b.js uses', 'js/a.js does not provide own, which a script names'],
    },
    {
      name: 'a probe of another script\'s global',
      user: "attach('b', { uses: ['draw'] });\nfunction go() { if (typeof draw === 'function') draw(); }\n",
      faults: ["js/b.js probes draw of js/a.js; ask provided('draw')"],
    },
    {
      name: 'asking the registry instead',
      user: "attach('b', { uses: ['draw'] });\nfunction go() { if (provided('draw')) draw(); }\n",
      faults: [],
    },
    {
      name: 'a look-up by name through the global object',
      user: "attach('b');\nfunction go(name) { return globalThis[name]; }\n",
      faults: ['js/b.js reaches into the global scope: globalThis[name]'],
    },
    {
      name: 'a function named in text that its owner keeps out of the registry',
      user: "attach('b');\nconst CALLS = ['own'];\n",
      faults: ['js/a.js does not provide own, which a script names'],
    },
    {
      name: 'a script that does not attach',
      user: 'function go() {}\n',
      faults: ['js/b.js attaches 0 times'],
    },
    {
      name: 'a script under another name',
      user: "attach('c');\n",
      faults: ['js/b.js attaches as c'],
    },
  ];
  for (const c of cases) assert.deepEqual(faultsOf({ 'js/a.js': owner, 'js/b.js': c.user }), c.faults, c.name);
});

test('every page script declares exactly what it takes from the others, and offers what they take', () => {
  const files = Object.fromEntries(pageScripts.filter((file) => !file.startsWith('js/generated/') && file !== 'js/registry.js').map((file) => [file, readFileSync(join(ui, file), 'utf8')]));
  assert.ok(Object.keys(files).length > 50, 'the page lists its scripts');
  assert.deepEqual(faultsOf(files), []);
});

function stateFaultsOf(files) {
  return stateFaults(Object.entries(files).map(([file, source]) => ({ file, source })));
}

test('finds each page-state key no script declares and each change of a key from outside the script that declares it', () => {
  const core = "'use strict';\nconst state = { viewId: null, selection: null };\nfunction select(selection) { state.selection = selection; }\nfunction defineFeature(name, { state: own }) { state[name] = own; }\n";
  const feature = "'use strict';\ndefineFeature('trace', { state: { depth: 1 }, keys: { traceState: null, get input() { return 1; } } });\nfunction go() { state.trace.depth = 2; state.traceState = {}; }\n";
  const cases = [
    {
      name: 'reads of every kind of key, and changes by the declaring script and through its function',
      user: "'use strict';\nfunction go() { select(null); return [state.viewId, state.trace.depth, state.traceState, state.input, state['selection']]; }\n",
      faults: [],
    },
    {
      name: 'a key no script declares, read or written',
      user: "'use strict';\nfunction go() { if (!state.snowflake) state.snowflake = {}; }\n",
      faults: ['js/b.js:2 uses state.snowflake, which no script declares'],
    },
    {
      name: 'a key of core changed from outside, by each way of changing it',
      user: "'use strict';\nfunction go() {\n  state.viewId = 'v';\n  state.selection.ids += 1;\n  delete state['selection'];\n  Object.assign(state.selection, {});\n}\n",
      faults: [
        'js/b.js:3 changes state.viewId, which js/core.js keeps',
        'js/b.js:4 changes state.selection, which js/core.js keeps',
        'js/b.js:5 changes state.selection, which js/core.js keeps',
        'js/b.js:6 changes state.selection, which js/core.js keeps',
      ],
    },
    {
      name: "a feature's record and keys changed from outside",
      user: "'use strict';\nfunction go() {\n  state.trace.depth++;\n  state.traceState = null;\n}\n",
      faults: ['js/b.js:3 changes state.trace, which js/a.js keeps', 'js/b.js:4 changes state.traceState, which js/a.js keeps'],
    },
    {
      name: 'many keys at once, or by a computed key',
      user: "'use strict';\nfunction go(kept, key) {\n  Object.assign(state, kept);\n  return state[key];\n}\n",
      faults: ['js/b.js:4 reaches into state by a computed key', 'js/b.js:3 changes state through Object.assign, past the owners of its keys'],
    },
    {
      name: 'a key declared twice',
      user: "'use strict';\ndefineFeature('b', { keys: { viewId: null } });\n",
      faults: ['js/b.js:2 declares state.viewId, which js/core.js declares'],
    },
    {
      name: 'a local record of the same name, and a change of what a key holds in place',
      user: "'use strict';\nfunction go(state) { state.viewId = 1; }\nfunction more() { state.selection?.ids.push('x'); }\n",
      faults: [],
    },
  ];
  for (const c of cases) assert.deepEqual(stateFaultsOf({ 'js/core.js': core, 'js/a.js': feature, 'js/b.js': c.user }), c.faults, c.name);
});

test('every page-state key is declared once, and changed only by the script that declares it', () => {
  const scripts = pageScripts.filter((file) => !file.startsWith('js/generated/') && file !== 'js/registry.js');
  assert.deepEqual(stateFaultsOf(Object.fromEntries(scripts.map((file) => [file, readFileSync(join(ui, file), 'utf8')]))), []);
});

const running = useProgram();

test('on the running page every script attached, every use found its provider, and the registry holds the functions called by name', async () => {
  const { page, context } = await openPage(running.browser, running.server.address);
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  assert.equal(await waitReady(page), 'true');
  const found = await page.evaluate(() => ({
    attached: [...scriptRegistry.attached.keys()],
    missing: unprovidedNames(),
    // perf.js has replaced the functions it times in both places; the rest are the originals.
    astray: [...scriptRegistry.functions].filter(([name, value]) => globalThis[name] !== value).map(([name]) => name),
  }));
  await context.close();
  assert.deepEqual(found.attached, pageScripts.filter((file) => file !== 'js/registry.js').map(scriptName));
  assert.deepEqual(found.missing, []);
  assert.deepEqual(found.astray, []);
  assert.deepEqual(errors.filter((text) => text.includes('no script offers')), []);
});
