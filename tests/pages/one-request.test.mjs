// The build joins the page's scripts into one script and its style sheets into one sheet, so the
// page asks for one of each. The joined files keep every part in the order index.html lists
// them, each behind a line naming its file, and open with a table of the line each part starts
// at, so a line of a stack trace still leads back to the file it came from.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { useProgram, openPage, waitReady } from './harness.mjs';
import { classicText } from '../../tools/pages/page_modules.mjs';
import { bundlePages } from '../../tools/pages/bundle_pages.mjs';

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
  const parts = partsOf(joined.bundle);
  assert.deepEqual(parts.map((part) => part.body), [
    'function draw() {}\nconst LIMIT = 3, SPARE = 4;\nconst kept = 1;\n',
    '\n\n\n\nconst twice = () => draw(LIMIT);',
  ]);
  const refused = [
    [{ 'js/b.js': "import { draw } from './a.js';\ndraw();\n" }, 'js/b.js imports from js/a.js, which loads after it'],
    [{ 'js/b.js': "import { own } from './a.js';\nown();\n" }, 'js/b.js imports own from js/a.js, which does not export it'],
    [{ 'js/b.js': "import { draw as paint } from './a.js';\npaint();\n" }, 'js/b.js imports draw from js/a.js as paint'],
    [{ 'js/b.js': "export function draw() {}\n" }, 'draw is exported by both'],
    [{ 'js/b.js': 'export default 1;\n' }, 'js/b.js: only named exports of its own bindings are supported'],
    [{ 'js/b.js': "import { gone } from './gone.js';\ngone();\n" }, 'js/b.js imports from ./gone.js, which the page does not load as a module'],
  ];
  for (const [files, fault] of refused) {
    const ordered = fault.includes('loads after it') ? { ...files, 'js/a.js': first } : { 'js/a.js': first, ...files };
    const { error } = joinedFolder(ordered);
    assert.ok(error?.startsWith('the page modules cannot be joined:') && error.includes(fault), `${fault}: ${error}`);
  }
});

// The parts the table at the head of a joined file names, each with the lines it holds.
function partsOf(text) {
  const lines = text.split('\n');
  const table = [...text.slice(0, text.indexOf('*/')).matchAll(/^ +(\d+) {2}(\S+)$/gm)].map((row) => ({ line: Number(row[1]), file: row[2] }));
  return table.map((row, at) => {
    const end = at + 1 < table.length ? table[at + 1].line - 2 : lines.length - 1;
    return { ...row, marker: lines[row.line - 2], body: lines.slice(row.line - 1, end).join('\n') };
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
    const parts = partsOf(await response.text());
    assert.deepEqual(
      parts.map((part) => part.file),
      listed[kind],
      `the ${kind} holds the listed files in their order`,
    );
    for (const part of parts) {
      assert.equal(part.marker, `/* file: ${part.file} */`, `the line before ${part.file} names it`);
      // The build writes the generated scripts; the others are the source files as they stand,
      // modules with their import and export syntax dropped and every line where it was.
      if (part.file.startsWith('js/generated/')) continue;
      const written = readFileSync(join(ui, part.file), 'utf8');
      assert.equal(part.body, (kind === 'script' ? classicText(written) : written).replace(/\n$/, ''), `${part.file} as written`);
    }
  }
  await context.close();
});
