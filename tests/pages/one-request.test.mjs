// The build joins the page's scripts into one script and its style sheets into one sheet, so the
// page asks for one of each. The joined files keep every part in the order index.html lists
// them, each behind a line naming its file, and open with a table of the line each part starts
// at, so a line of a stack trace still leads back to the file it came from. Each module of the
// script keeps its own scope, binding what it imports and handing out what it exports.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import vm from 'node:vm';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { useProgram, openPage, waitReady } from './harness.mjs';
import { moduleFacts } from '../../tools/pages/page_modules.mjs';
import { bundlePages, scopedParts } from '../../tools/pages/bundle_pages.mjs';

const ui = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'ui');
const source = readFileSync(join(ui, 'index.html'), 'utf8');
const listed = {
  script: [...source.matchAll(/<script src="([^"]+)"/g)].map((found) => found[1]),
  stylesheet: [...source.matchAll(/<link rel="stylesheet" href="([^"]+)"/g)].map((found) => found[1]),
};

const running = useProgram();

// A page folder of the given modules, in their order, joined by the build's own step; the
// bundle's text, or the error the step failed with.
function joinedFolder(files) {
  const folder = mkdtempSync(join(tmpdir(), 'bundle-'));
  try {
    mkdirSync(join(folder, 'js'));
    mkdirSync(join(folder, 'css'));
    writeFileSync(join(folder, 'css', 'a.css'), 'p {}\n');
    const tags = Object.keys(files).map((file) => `  <script src="${file}"></script>\n`).join('');
    writeFileSync(join(folder, 'index.html'), `<head>\n  <link rel="stylesheet" href="css/a.css">\n</head>\n<body>\n${tags}</body>\n`);
    for (const [file, text] of Object.entries(files)) writeFileSync(join(folder, file), text);
    try {
      bundlePages(folder);
      return { bundle: readFileSync(join(folder, 'js', 'bundle.js'), 'utf8') };
    } catch (error) {
      return { error: error.message };
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

test('the build joins the modules without their import and export syntax, each line where it was, and refuses imports the join cannot honour', () => {
  const first = "export function draw() {}\nexport const LIMIT = 3, SPARE = 4;\nconst kept = 1;\nexport { kept };\n";
  const joined = joinedFolder({
    'js/a.js': first,
    'js/b.js': "import {\n  LIMIT,\n  draw,\n} from './a.js';\nconst twice = () => draw(LIMIT);\n",
  });
  assert.equal(joined.error, undefined);
  const parts = partsOf(joined.bundle, { closed: true });
  assert.deepEqual(parts.map((part) => [part.marker, part.body, part.closing]), [
    ['/* file: js/a.js */ const ruvek$0 = (function () {', 'function draw() {}\nconst LIMIT = 3, SPARE = 4;\nconst kept = 1;\n', 'return Object.freeze({ draw, LIMIT, SPARE, kept }); })();'],
    ['/* file: js/b.js */ (function () { const { LIMIT, draw } = ruvek$0;', '\n\n\n\nconst twice = () => draw(LIMIT);', '})();'],
  ]);
  const refused = [
    [{ 'js/b.js': "import { draw } from './a.js';\ndraw();\n" }, 'js/b.js imports from js/a.js, which loads after it'],
    [{ 'js/b.js': "import { own } from './a.js';\nown();\n" }, 'js/b.js imports own from js/a.js, which does not export it'],
    [{ 'js/b.js': "import { draw as paint } from './a.js';\npaint();\n" }, 'js/b.js imports draw from js/a.js as paint'],
    [{ 'js/b.js': 'export default 1;\n' }, 'js/b.js: only named exports of its own bindings are supported'],
    [{ 'js/b.js': "import { gone } from './gone.js';\ngone();\n" }, 'js/b.js imports from ./gone.js, which the page does not load as a module'],
    [{ 'js/b.js': 'const ruvek$0 = 1;\n' }, 'js/b.js uses ruvek$0, a name the bundle keeps for the modules\' records'],
    [{ 'js/b.js': "import { kept } from './a.js';\nfunction go() { kept = 2; }\n" }, 'js/b.js assigns kept, which it imports from ./a.js; only its own module may'],
  ];
  for (const [files, fault] of refused) {
    const ordered = fault.includes('loads after it') ? { ...files, 'js/a.js': first } : { 'js/a.js': first, ...files };
    const { error } = joinedFolder(ordered);
    assert.ok(error?.startsWith('the page modules cannot be joined:') && error.includes(fault), `${fault}: ${error}`);
  }
});

// Each module's top-level names are its own: two modules declare a function of one name and an
// exported binding of one name, and each module, and each importer, reaches the one it means; a
// name its module assigns again is read as it stands now; and none of it reaches the global scope.
test('two modules may each declare a top-level function of one name, and each reaches its own', () => {
  const { bundle, error } = joinedFolder({
    'js/a.js': "export function label() { return 'a'; }\nexport const fromA = () => label();\nexport let count = 0;\nexport function bump() { count += 1; }\n",
    'js/b.js': "function label() { return 'b'; }\nexport const fromB = () => label();\nexport const LIMIT = 'b';\n",
    'js/c.js': "export const LIMIT = 'c';\nexport function label() { return 'c'; }\n",
    'js/d.js': [
      "import { bump, count, fromA } from './a.js';",
      "import { fromB } from './b.js';",
      "import { LIMIT, label } from './c.js';",
      'const before = count;',
      'bump();',
      'const record = { count };',
      'globalThis.seen = { a: fromA(), b: fromB(), c: label(), limit: LIMIT, before, after: count, record: record.count };',
      '',
    ].join('\n'),
  });
  assert.equal(error, undefined);
  const page = vm.createContext({});
  vm.runInContext(bundle, page);
  assert.deepEqual({ ...page.seen }, { a: 'a', b: 'b', c: 'c', limit: 'c', before: 0, after: 1, record: 1 });
  assert.deepEqual(Object.keys(page).filter((name) => name !== 'seen'), []);
  assert.equal(vm.runInContext('typeof label + typeof fromA + typeof ruvek$0', page), 'undefinedundefinedundefined');
});

// The parts the table at the head of a joined file names, each with the lines it holds: the line
// before them names the file and, in the script, opens its scope, which a line after them closes;
// a block around the whole script holds the parts' records.
function partsOf(text, { closed = false } = {}) {
  const lines = text.split('\n');
  const table = [...text.slice(0, text.indexOf('*/')).matchAll(/^ +(\d+) {2}(\S+)$/gm)].map((row) => ({ line: Number(row[1]), file: row[2] }));
  const tail = closed ? 1 : 0;
  return table.map((row, at) => {
    const end = (at + 1 < table.length ? table[at + 1].line - 2 : lines.length - 1 - tail) - tail;
    return { ...row, marker: lines[row.line - 2], body: lines.slice(row.line - 1, end).join('\n'), closing: closed ? lines[end] : null };
  });
}

test('the page asks for one script and one style sheet, and they hold every file in its order', async () => {
  const { page, context } = await openPage(running.browser, running.server.address, {
    before: (opened) => {
      const answers = { script: [], stylesheet: [] };
      opened.on('response', (response) => {
        const kind = response.request().resourceType();
        if (kind in answers) answers[kind].push(response);
      });
      opened.answers = answers;
    },
  });
  assert.equal(await waitReady(page), 'true');
  const { answers } = page;
  assert.equal(answers.script.length, 1, answers.script.map((response) => response.url()).join(' '));
  assert.equal(answers.stylesheet.length, 1, answers.stylesheet.map((response) => response.url()).join(' '));
  for (const [kind, [response]] of Object.entries(answers)) {
    assert.equal(response.status(), 200);
    const parts = partsOf(await response.text(), { closed: kind === 'script' });
    assert.deepEqual(
      parts.map((part) => part.file),
      listed[kind],
      `the ${kind} holds the listed files in their order`,
    );
    // The build writes the generated scripts; the others are the source files as they stand,
    // modules with their import and export syntax dropped and every line where it was.
    const written = new Map(parts.filter((part) => !part.file.startsWith('js/generated/')).map((part) => [part.file, readFileSync(join(ui, part.file), 'utf8')]));
    const scoped = kind === 'script' ? scopedParts(new Map([...written].map(([file, text]) => [file, { source: text, facts: moduleFacts(text) }]))) : null;
    for (const part of parts) {
      assert.ok(part.marker.startsWith(`/* file: ${part.file} */`), `the line before ${part.file} names it`);
      if (!written.has(part.file)) continue;
      const text = written.get(part.file);
      assert.equal(part.body.split('\n').length, text.replace(/\n$/, '').split('\n').length, `${part.file} keeps its lines`);
      if (kind === 'stylesheet') assert.equal(part.body, text.replace(/\n$/, ''), `${part.file} as written`);
      else assert.deepEqual([part.marker, part.body, part.closing], [`/* file: ${part.file} */ ${scoped.get(part.file).opening}`, scoped.get(part.file).body.replace(/\n$/, ''), scoped.get(part.file).closing], `${part.file} in its scope`);
    }
  }
  await context.close();
});
