// Every page script is a module that imports what it uses from the modules loaded before it and
// takes what a later one brings as a part that module lends (`takenParts`, `lend`). These checks
// hold the modules to their sources: a module outside the folder of its layer or loaded out of the
// layers' order, one that imports from a higher layer, a module that starts using another's
// function without importing it, imports from a later module or in a cycle, imports what it does
// not use, or names a page function in a string (a call by name that the imports do not show)
// fails here, and an outside graph of the imports and the functions named in strings must have no
// cycle; the import lines themselves are the import writer's (tools/pages/page_imports.mjs), so
// a move of code is followed by a re-run of it. On the running page every module must have
// attached, and every name the modules leave to the page's global scope must be there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { declarationFaults, globalNames, scriptName, stateFaults } from './script-names.mjs';
import { FUNCTION_WORDS, GENERATED, PAGE_LAYERS, importedFile, moduleFacts, pageScripts, readModules } from '../../tools/pages/page_modules.mjs';
import { plannedModules } from '../../tools/pages/page_imports.mjs';
import { useProgram, openPage, waitReady } from './harness.mjs';

const ui = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'ui');
const registrySource = readFileSync(join(ui, 'js', 'registry.js'), 'utf8');
// The page's scripts are modules only to the page (no package.json marks ui/ as ESM), and Node 18
// reads a plain .js file as CommonJS: the registry is imported from its text instead.
const { lend, takenParts } = await import(`data:text/javascript;base64,${Buffer.from(registrySource).toString('base64')}`);
const loaded = pageScripts(ui);
const modules = readModules(ui, loaded);

function faultsOf(files, words = []) {
  const scripts = [{ file: 'js/registry.js', source: registrySource }, ...Object.entries(files).map(([file, source]) => ({ file, source }))];
  return declarationFaults(scripts, { outside: GENERATED, words: new Set(words) });
}

test('finds each import, use and name of another module\'s function that the bundle or the load order cannot honour, and no other', () => {
  const owner = "import { attach } from './registry.js';\nattach('a');\nexport const LIMIT = 3;\nexport function draw() {}\nfunction own() {}\n";
  const later = "import { attach } from './registry.js';\nattach('c');\nexport function finish() {}\n";
  const parts = "import { attach, takenParts } from './registry.js';\nattach('b');\nexport const bParts = takenParts({ finish: null });\nfunction go() { return bParts.finish?.(); }\n";
  const cases = [
    {
      name: 'imports of a function and a constant it uses',
      user: "import { attach } from './registry.js';\nimport { LIMIT, draw } from './a.js';\nattach('b');\nfunction go() { return draw(LIMIT); }\n",
      faults: [],
    },
    {
      name: 'a use left out of the imports',
      user: "import { attach } from './registry.js';\nimport { draw } from './a.js';\nattach('b');\nfunction go() { return draw(LIMIT); }\n",
      faults: ['js/b.js uses LIMIT of js/a.js without importing it'],
    },
    {
      name: 'locals, parameters, comments and template text that share another module\'s name are not uses',
      user: "import { attach } from './registry.js';\nattach('b');\n// draw(LIMIT), 'draw'\nfunction go(draw) { const LIMIT = 1; return [draw(LIMIT), `draw`, 'LIMIT']; }\n",
      faults: [],
    },
    {
      name: 'an import it does not use',
      user: "import { attach } from './registry.js';\nimport { draw } from './a.js';\nattach('b');\n",
      faults: ['js/b.js imports draw and does not use it'],
    },
    {
      name: 'an import of a name its module does not export',
      user: "import { attach } from './registry.js';\nimport { own } from './a.js';\nattach('b');\nfunction go() { return own(); }\n",
      faults: ['js/b.js imports own from js/a.js, which does not export it'],
    },
    {
      name: 'an import under another name',
      user: "import { attach } from './registry.js';\nimport { draw as paint } from './a.js';\nattach('b');\nfunction go() { return paint(); }\n",
      faults: ['js/b.js imports draw from js/a.js as paint; the bundle keeps one name'],
    },
    {
      name: 'an import from a file the page does not load',
      user: "import { attach } from './registry.js';\nimport { gone } from './gone.js';\nattach('b');\nfunction go() { return gone(); }\n",
      faults: ['js/b.js imports from ./gone.js, which the page does not load as a module'],
    },
    {
      name: 'a name another module exports too, and a function of the name of another\'s: each module keeps its own',
      user: "import { attach } from './registry.js';\nattach('b');\nexport const LIMIT = 4;\nfunction own() {}\nfunction go() { return [LIMIT, own()]; }\n",
      faults: [],
    },
    {
      name: 'an import from a module that loads later',
      user: "import { attach } from './registry.js';\nimport { finish } from './c.js';\nattach('b');\nfunction go() { return finish(); }\n",
      faults: ['js/b.js imports from js/c.js, which loads after it; take it as a part that module lends (takenParts, lend)'],
    },
    {
      name: 'two modules that import each other',
      user: "import { attach } from './registry.js';\nimport { finish } from './c.js';\nattach('b');\nexport function go() { return finish(); }\n",
      later: "import { attach } from './registry.js';\nimport { go } from './b.js';\nattach('c');\nexport function finish() { return go(); }\n",
      faults: ['js/b.js imports from js/c.js, which loads after it; take it as a part that module lends (takenParts, lend)', 'the modules import each other in a cycle: js/b.js → js/c.js → js/b.js'],
    },
    {
      name: 'a use of a later module\'s function by name',
      user: "import { attach } from './registry.js';\nattach('b');\nfunction go() { return finish(); }\n",
      faults: ['js/b.js uses finish of js/c.js, which loads after it; take it as a part js/c.js lends (takenParts, lend)'],
    },
    {
      name: 'taking it as a part the later module lends, and asking for a generated script\'s table',
      user: parts.replace('bParts.finish?.()', "provided('QUAV_ICONS') && bParts.finish?.()").replace('attach, takenParts', 'attach, provided, takenParts'),
      later: "import { attach, lend } from './registry.js';\nimport { bParts } from './b.js';\nattach('c');\nlend(bParts, { finish });\nexport function finish() {}\n",
      faults: [],
    },
    {
      name: 'a later module\'s function named in a string, as a call, a record\'s field and a list would name it',
      user: "import { attach } from './registry.js';\nattach('b');\nconst ROWS = [{ calls: 'finish' }];\nfunction go(run) {\n  return run('finish') || ['finish'];\n}\n",
      faults: [
        'js/b.js:3 names finish of js/c.js in a string; take it as a part js/c.js lends (takenParts, lend)',
        'js/b.js:5 names finish of js/c.js in a string; take it as a part js/c.js lends (takenParts, lend)',
        'js/b.js:5 names finish of js/c.js in a string; take it as a part js/c.js lends (takenParts, lend)',
      ],
    },
    {
      name: 'an earlier module\'s function and its own named in a string',
      user: "import { attach } from './registry.js';\nattach('b');\nconst CARDS = [{ opens: 'draw' }, { opens: 'go' }];\nfunction go() {}\n",
      faults: ['js/b.js:3 names draw of js/a.js in a string; pass the function itself', 'js/b.js:3 names go of js/b.js in a string; pass the function itself'],
    },
    {
      name: 'a function whose name is also a word the page writes as text',
      user: "import { attach } from './registry.js';\nattach('b');\nfunction go() { return ['draw', 'finish']; }\n",
      words: ['draw', 'finish'],
      faults: [],
    },
    {
      name: 'a string that names a constant or a name nobody declares',
      user: "import { attach } from './registry.js';\nattach('b');\nconst NAMES = ['LIMIT', 'nothing'];\n",
      faults: [],
    },
    {
      name: 'a probe of another module\'s name',
      user: "import { attach } from './registry.js';\nimport { draw } from './a.js';\nattach('b');\nfunction go() { if (typeof draw === 'function') draw(); }\n",
      faults: ['js/b.js probes draw of js/a.js; import it or take it as a part'],
    },
    {
      name: 'a use of an earlier or a later module\'s function through the global object',
      user: "import { attach } from './registry.js';\nattach('b');\nfunction go() { window.draw(); return [globalThis.finish, self.own, window.confirm('?')]; }\n",
      faults: [
        'js/b.js reaches draw of js/a.js through the global object; import it',
        'js/b.js reaches finish of js/c.js through the global object; take it as a part js/c.js lends (takenParts, lend)',
        'js/b.js reaches own of js/a.js through the global object; import it',
      ],
    },
    {
      name: 'a look-up by name through the global object',
      user: "import { attach } from './registry.js';\nattach('b');\nfunction go(name) { return globalThis[name]; }\n",
      faults: ['js/b.js reaches into the global scope: globalThis[name]'],
    },
    {
      name: 'a module that does not attach',
      user: 'function go() {}\n',
      faults: ['js/b.js attaches 0 times'],
    },
    {
      name: 'a module under another name',
      user: "import { attach } from './registry.js';\nattach('c2');\n",
      faults: ['js/b.js attaches as c2'],
    },
    {
      name: 'a module that still offers its functions, or lists what it uses, in its attach',
      user: "import { attach } from './registry.js';\nimport { draw } from './a.js';\nattach('b', { provides: { go }, uses: ['draw'] });\nfunction go() { return draw(); }\n",
      faults: [
        'js/b.js attaches with provides; a module attaches by its name alone',
        'js/b.js attaches with uses; a module attaches by its name alone',
        'js/b.js:3 names draw of js/a.js in a string; pass the function itself',
      ],
    },
  ];
  for (const c of cases) {
    const files = { 'js/a.js': c.owner || owner, 'js/b.js': c.user, 'js/c.js': c.later || later, ...c.extra };
    assert.deepEqual(faultsOf(files, c.words), c.faults, c.name);
  }
});

test('holds each module to the folder of its layer: loaded in the layers\' order, importing from its own layer and those below', () => {
  const module = (file, imports = '') => {
    const name = file.replace(/^js\//, '').replace(/\.js$/, '');
    return { file, source: `import { attach } from '${file.includes('/', 3) ? '../' : './'}registry.js';\n${imports}attach('${name}');\nexport function ${name.replace(/\W/g, '')}() {}\n` };
  };
  const registry = { file: 'js/registry.js', source: registrySource };
  const layers = ['', 'low', 'high'];
  const cases = [
    { name: 'each layer after the one below it', scripts: [module('js/low/x.js'), module('js/high/y.js', "import { lowx } from '../low/x.js';\nlowx();\n")], faults: [] },
    { name: 'a module of a lower layer loaded after a higher one', scripts: [module('js/high/y.js'), module('js/low/x.js')], faults: ['js/low/x.js loads after js/high/y.js, of a higher layer'] },
    {
      name: 'an import from a higher layer, though it loads earlier',
      scripts: [module('js/high/y.js'), module('js/high/z.js'), module('js/low/x.js', "import { highy } from '../high/y.js';\nhighy();\n")],
      faults: ['js/low/x.js loads after js/high/y.js, of a higher layer', 'js/low/x.js imports from js/high/y.js, of a higher layer'],
    },
    { name: 'a folder that is no layer', scripts: [module('js/low/x.js'), module('js/misc/w.js')], faults: ["js/misc/w.js sits in misc/, which is none of the page's layers"] },
  ];
  for (const c of cases) assert.deepEqual(declarationFaults([registry, ...c.scripts.map((entry) => ({ ...entry }))], { layers }), c.faults, c.name);
});

test('every page module imports exactly what it uses from earlier modules, takes the rest as lent parts and names no page function in a string', () => {
  const scripts = modules.map(({ file, source }) => ({ file, source }));
  assert.ok(scripts.length > 50, 'the page lists its modules');
  const faults = declarationFaults(scripts, { outside: GENERATED, words: FUNCTION_WORDS, layers: PAGE_LAYERS });
  assert.deepEqual(faults, []);
});

// The modules that lie on a cycle, or lead into one, of the graph an outside reader draws: every
// import, and every string that names a module's top-level function as a step to that module,
// the words in `words` aside. Built from the parser's facts alone, not from the check above, so
// that a fault in that check cannot hide a cycle. `modules`: [{ file, facts }].
function cyclicModules(modules, words) {
  const owner = new Map();
  for (const { file, facts } of modules) for (const [name, kind] of facts.declared) if (kind === 'function') owner.set(name, file);
  const steps = new Map();
  for (const { file, facts } of modules) {
    const named = [...facts.strings].filter((text) => !words.has(text)).map((text) => owner.get(text));
    const imported = facts.imports.map((entry) => importedFile(file, entry.from));
    steps.set(file, new Set([...imported, ...named].filter((to) => to && to !== file)));
  }
  // Take off, again and again, every module whose steps all lead to modules already taken off.
  const left = new Set(steps.keys());
  for (let changed = true; changed; ) {
    changed = false;
    for (const file of left) {
      if ([...steps.get(file)].some((to) => left.has(to))) continue;
      left.delete(file);
      changed = true;
    }
  }
  return [...left].sort();
}

test('an outside graph of the imports and the functions named in strings finds each cycle and no other', () => {
  const module = (name, { imports = '', functions = [], body = '' } = {}) => ({
    file: `js/${name}.js`,
    facts: moduleFacts(`import { attach, lend, takenParts } from './registry.js';\n${imports}attach('${name}');\n${body}\n${functions.map((fn) => `export function ${fn}() {}`).join('\n')}\n`),
  });
  const low = (body) => module('low', { functions: ['base'], body });
  const high = (body = '') => module('high', { imports: "import { base, lowParts } from './low.js';\n", functions: ['upper'], body: `base(); lowParts;${body}` });
  const cases = [
    { name: 'imports downward only', modules: [low(''), high()], words: [], cyclic: [] },
    { name: 'the module above that builds on it named in a string', modules: [low("const CALLS = ['upper'];"), high()], words: [], cyclic: ['js/high.js', 'js/low.js'] },
    { name: 'the same name, a word the page writes as text', modules: [low("const CALLS = ['upper'];"), high()], words: ['upper'], cyclic: [] },
    { name: 'a part the lower module takes and the upper one lends', modules: [low('export const lowParts = takenParts({ upper: null }); lowParts.upper?.();'), high('lend(lowParts, { upper });')], words: [], cyclic: [] },
    {
      name: 'a cycle through a module between, with one leading into it',
      modules: [low("run('upper');"), module('mid', { imports: "import { base } from './low.js';\n", functions: ['middle'], body: 'base();' }), module('high', { functions: ['upper'], body: "run('middle');" }), module('top', { imports: "import { base } from './low.js';\n", body: 'base();' })],
      words: [],
      cyclic: ['js/high.js', 'js/low.js', 'js/mid.js', 'js/top.js'],
    },
  ];
  for (const c of cases) assert.deepEqual(cyclicModules(c.modules, new Set(c.words)), c.cyclic, c.name);
});

test('the page\'s imports and the functions named in strings have no cycle', () => {
  assert.deepEqual(cyclicModules(modules, FUNCTION_WORDS), []);
});

test('a part is lent once, as a function, and only under a name its taker declares', () => {
  const cases = [
    { name: 'a name the taker does not declare', lent: { drawn: () => 1 }, fault: 'drawn is not a part its module takes' },
    { name: 'a part lent as no function', lent: { draw: 3 }, fault: 'draw is lent as no function' },
    { name: 'a part lent a second time', twice: true, lent: { draw: () => 2 }, fault: 'draw is lent twice' },
  ];
  for (const c of cases) {
    const parts = takenParts({ draw: null });
    if (c.twice) lend(parts, { draw: () => 1 });
    assert.throws(() => lend(parts, c.lent), { message: c.fault }, c.name);
  }
  const parts = takenParts({ draw: null, measure: null });
  const draw = () => 'drawn';
  lend(parts, { draw });
  assert.deepEqual([parts.draw, parts.measure], [draw, null], 'a lent part is there and one nobody lent stays null');
});

test('the import writer imports each name from its module, exports what others import and names the uses of later modules and the functions named in strings', () => {
  const written = (modules) => plannedModules(Object.entries(modules).map(([file, source]) => ({ file, source })));
  const before = {
    'js/registry.js': 'export function attach() {}\nexport function spare() {}\n',
    'js/a.js': "'use strict';\n\nattach('a');\nconst LIMIT = 3;\nfunction draw() {}\nexport function own() {}\n",
    'js/connectors/b.js': "'use strict';\n\n// Header.\n\nimport { own } from '../a.js';\n\nattach('connectors/b');\nfunction go(LIMIT) { return draw(LIMIT) + later(); }\nconst KEPT = 1;\nexport { KEPT };\nconst ROWS = [{ calls: 'later' }];\n",
    'js/c.js': "attach('c');\nfunction later() {}\nconst ROWS = [{ calls: 'draw' }];\n",
  };
  const { planned, faults } = written(before);
  assert.deepEqual(Object.fromEntries(planned.map(({ file, text }) => [file, text])), {
    'js/registry.js': 'export function attach() {}\nfunction spare() {}\n',
    'js/a.js': "'use strict';\n\nimport { attach } from './registry.js';\n\nattach('a');\nconst LIMIT = 3;\nexport function draw() {}\nfunction own() {}\n",
    'js/connectors/b.js': "'use strict';\n\n// Header.\n\nimport { attach } from '../registry.js';\nimport { draw } from '../a.js';\n\nattach('connectors/b');\nfunction go(LIMIT) { return draw(LIMIT) + later(); }\nconst KEPT = 1;\nexport { KEPT };\nconst ROWS = [{ calls: 'later' }];\n",
    'js/c.js': "import { attach } from './registry.js';\n\nattach('c');\nfunction later() {}\nconst ROWS = [{ calls: 'draw' }];\n",
  });
  assert.deepEqual(faults, [
    'js/connectors/b.js:11 names later of js/c.js in a string; take it as a part js/c.js lends (takenParts, lend)',
    'js/c.js:3 names draw of js/a.js in a string; pass the function itself',
    'js/connectors/b.js uses later of js/c.js, which loads after it; take it as a part js/c.js lends (takenParts, lend)',
  ]);
  const again = written(Object.fromEntries(planned.map(({ file, text }) => [file, text])));
  assert.deepEqual(again.planned.filter(({ source, text }) => source !== text).map(({ file }) => file), [], 'a second run changes nothing');
});

test('the import writer takes a name two modules declare from the one its import names, and asks when none does', () => {
  const modules = {
    'js/registry.js': 'export function attach() {}\n',
    'js/a.js': "import { attach } from './registry.js';\n\nattach('a');\nfunction label() {}\nfunction go() { return label(); }\n",
    'js/b.js': "import { attach } from './registry.js';\n\nattach('b');\nexport function label() {}\n",
    'js/c.js': "import { attach } from './registry.js';\nimport { label } from './b.js';\n\nattach('c');\nfunction go() { return label(); }\n",
    'js/d.js': "import { attach } from './registry.js';\n\nattach('d');\nfunction go() { return label(); }\n",
  };
  const { planned, faults } = plannedModules(Object.entries(modules).map(([file, source]) => ({ file, source })));
  assert.deepEqual(planned.filter(({ source, text }) => source !== text).map(({ file }) => file), []);
  assert.deepEqual(faults, ['js/d.js uses label, which js/a.js and js/b.js each declare; import it from the one it means']);
});

test('the import lines and export keywords are as the import writer writes them', () => {
  const { planned, faults } = plannedModules(modules);
  assert.deepEqual(faults, []);
  const stale = planned.filter(({ source, text }) => source !== text).map(({ file }) => file);
  assert.deepEqual(stale, [], 'run node tools/pages/page_imports.mjs --write');
});

// Each way of changing what a key holds without assigning it, on keys of core and of a feature.
const MUTATING = [
  'state.trail.push(id)', 'state.trail.pop()', 'state.trail.shift()', 'state.trail.unshift(id)', 'state.trail.splice(0, 1)',
  'state.trail.sort()', 'state.trail.reverse()', 'state.trail.fill(id)', 'state.trail.copyWithin(0, 1)',
  'state.selection?.ids.push(id)', 'state.columnText.add(id)', 'state.columnText.delete(id)', 'state.columnText.clear()',
  'state.cameras.set(id, {})', 'state.trace.seen.add(id)', "state['trail'].push(id)",
];

function stateFaultsOf(files) {
  return stateFaults(Object.entries(files).map(([file, source]) => ({ file, source })));
}

test('finds each page-state key no script declares and each change of a key from outside the script that declares it', () => {
  const core = "'use strict';\nconst state = { viewId: null, selection: null, trail: [], columnText: new Set(), cameras: new Map() };\nfunction select(selection) { state.selection = selection; }\nfunction defineFeature(name, { state: own }) { state[name] = own; }\n";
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
      name: 'a local record of the same name, and reads through methods that change nothing',
      user: "'use strict';\nfunction go(state) { state.viewId = 1; state.trail.push(1); }\nfunction more() { return [state.selection?.ids.includes('x'), state.trace.depth.toFixed(0), state.trail.slice(1)]; }\n",
      faults: [],
    },
    {
      name: 'a change in place, by every method that changes an array, a set or a map, at any depth',
      user: `'use strict';\nfunction go(id) {\n${MUTATING.map((call) => `  ${call};`).join('\n')}\n}\n`,
      faults: MUTATING.map((call, at) => `js/b.js:${at + 3} changes state.${/^state(?:\.|\[')(\w+)/.exec(call)[1]}, which ${call.startsWith('state.trace') ? 'js/a.js' : 'js/core.js'} keeps`),
    },
  ];
  for (const c of cases) assert.deepEqual(stateFaultsOf({ 'js/core.js': core, 'js/a.js': feature, 'js/b.js': c.user }), c.faults, c.name);
});

test('every page-state key is declared once, and changed only by the script that declares it', () => {
  const scripts = modules.filter(({ file }) => !file.startsWith('js/generated/') && file !== 'js/registry.js');
  assert.deepEqual(stateFaults(scripts.map(({ file, source }) => ({ file, source }))), []);
});

const running = useProgram();

test('on the running page every script attached, every part a module takes was lent, and every name left to the global scope is there', async () => {
  const { page, context } = await openPage(running.browser, running.server.address);
  assert.equal(await waitReady(page), 'true');
  const globals = globalNames(modules).filter((name) => !GENERATED.has(name));
  const found = await page.evaluate((names) => ({
    attached: [...ruvekTest.scriptRegistry.attached.keys()],
    // Every feature is in this build, so a part still missing was lent under another name or not at all.
    unlent: ruvekTest.scriptRegistry.taken.flatMap((parts) => Object.keys(parts).filter((name) => typeof parts[name] !== 'function')),
    absent: names.filter((name) => !(name in globalThis)),
  }), globals);
  await context.close();
  assert.deepEqual(found.attached, loaded.filter((file) => file !== 'js/registry.js').map(scriptName));
  assert.deepEqual(found.unlent, []);
  assert.deepEqual(found.absent, []);
});
