// The pages call each other's commands by name (`runCommand`, `hasCommand`, a button's
// `data-cmd`), and a name nobody answers does nothing, silently. So every name a page calls is
// listed here with the script that answers it; a new call without a row fails. Once its script is
// among the page's scripts, the name must resolve to a command on the running page; until then
// its check is reported as waiting for that script instead of failing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startProgram, launchBrowser, openPage, waitReady, scriptsUnder } from './harness.mjs';

const ui = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'ui');

// Name called, the script that answers it.
const CALLED = [
  ['apply-pane-layout', 'js/shell/panes.js'],
  ['new-view', 'js/panels/dialogs.js'],
  ['delete-view', 'js/panels/dialogs.js'],
  ['undo', 'js/base/render.js'],
  ['redo', 'js/base/render.js'],
  ['snap', 'js/base/render.js'],
  ['zoom-in', 'js/drawing/camera.js'],
  ['zoom-out', 'js/drawing/camera.js'],
  ['fit', 'js/drawing/camera.js'],
  ['recenter', 'js/drawing/camera.js'],
  ['show-lock-chip', 'js/shell/commands.js'],
  ['history', 'js/shell/commands.js'],
  ['layout', 'js/shell/commands.js'],
  ['populate', 'js/shell/commands.js'],
  ['lock', 'js/shell/commands.js'],
  ['shortcuts', 'js/shell/commands.js'],
  ['databricks', 'js/shell/commands.js'],
  ['snowflake', 'js/shell/commands.js'],
  ['announce', 'js/features/keyboard-cursor.js'],
  ['offer-tours', 'js/features/tour.js'],
  ['layers', 'js/features/canvas-tools.js'],
  ['background', 'js/features/canvas-tools.js'],
  ['minimap', 'js/features/canvas-tools.js'],
  ['health', 'js/features/health.js'],
  ['trace-lineage', 'js/features/trace.js'],
  ['open-element', 'js/features/graph.js'],
  ['context-menu', 'js/features/context-menus.js'],
  ['hide-context-menu', 'js/features/context-menus.js'],
  ['view-menu', 'js/features/context-menus.js'],
  ['select-column', 'js/panels/columns.js'],
  ['place-component', 'js/features/components.js'],
  ['close-ai', 'js/features/ai.js'],
];

function namesCalled() {
  const names = new Set();
  for (const path of scriptsUnder(join(ui, 'js'))) {
    const source = readFileSync(path, 'utf8');
    for (const found of source.matchAll(/\b(?:runCommand|hasCommand)\(\s*['"]([a-z0-9-]+)['"]/g)) names.add(found[1]);
  }
  const page = readFileSync(join(ui, 'index.html'), 'utf8');
  for (const found of page.matchAll(/data-cmd="([a-z0-9-]+)"/g)) names.add(found[1]);
  return names;
}

const loaded = new Set([...readFileSync(join(ui, 'index.html'), 'utf8').matchAll(/<script src="([^"]+)"/g)].map((found) => found[1]));

// The command table answers its own names, available or not.
const tableNames = new Set(
  [...readFileSync(join(ui, 'js', 'shell', 'commands.js'), 'utf8').matchAll(/(?:name: |layoutRow\()'([a-z0-9-]+)'/g)].map((found) => found[1]),
);

test('every name the pages call by name is listed with the script that answers it', () => {
  const listed = new Set([...CALLED.map(([name]) => name), ...tableNames]);
  const missing = [...namesCalled()].filter((name) => !listed.has(name)).sort();
  assert.deepEqual(missing, []);
});

let server;
let browser;
let answered = new Set();

before(async () => {
  server = await startProgram();
  browser = await launchBrowser();
  const { page, context } = await openPage(browser, server.address);
  assert.equal(await waitReady(page), 'true');
  answered = new Set(await page.evaluate((names) => names.filter((name) => ruvekTest.hasCommand(name)), CALLED.map(([name]) => name)));
  await context.close();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

for (const [name, script] of CALLED) {
  const waiting = loaded.has(script) ? false : `waits for ${script}`;
  test(`"${name}" resolves to a command of ${script}`, { todo: waiting }, () => {
    assert.ok(answered.has(name), `nothing answers "${name}"`);
  });
}
