// The diagram import dialog in headless Chromium through the real program's browser door: reached
// from the File menu, pasted draw.io text read as draw.io and brought in as one undoable step
// with its toast, files chosen through the scripted file dialog, the back end's refusals in its
// own words, and the notes a reader leaves kept in sight.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startProgram, launchBrowser, openSample, commandsOf, recordedSoFar } from './harness.mjs';

const DRAWIO = `<mxfile><diagram name="Page-1"><mxGraphModel><root><mxCell id="0"/><mxCell id="1" parent="0"/>
<mxCell id="7" value="Checkout" style="rounded=1;" vertex="1" parent="1"><mxGeometry x="10" y="20" width="120" height="60" as="geometry"/></mxCell>
<mxCell id="8" value="Orders DB" style="shape=cylinder3;" vertex="1" parent="1"><mxGeometry x="300" y="20" width="120" height="60" as="geometry"/></mxCell>
<mxCell id="9" value="writes orders" edge="1" parent="1" source="7" target="8"><mxGeometry relative="1" as="geometry"/></mxCell>
</root></mxGraphModel></diagram></mxfile>`;

const PLANTUML = `@startuml
title Shop
Person(customer, "Customer", "Buys things")
System(shop, "Shop", "Sells things")
Rel(customer, shop, "buys from")
@enduml
`;

// A relationship to an element the workspace never declares: the reader leaves it out and says so.
const STRUCTURIZR = `
workspace "Payments" {
  model {
    payer = person "Payer"
    gateway = softwareSystem "Gateway"
    payer -> gateway "Pays through"
    payer -> ghost "Haunts"
  }
}
`;

let server;
let browser;

before(async () => {
  server = await startProgram({
    env: (work) => {
      const shop = join(work, 'Shop.puml');
      writeFileSync(shop, PLANTUML);
      const old = join(work, 'Legacy.vsd');
      writeFileSync(old, Buffer.from([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]));
      const script = join(work, 'dialogs.json');
      writeFileSync(script, JSON.stringify([shop, shop, old]));
      return { RUVEK_DIALOG_SCRIPT: script };
    },
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

async function openFromFileMenu(page) {
  await page.click('#file-btn');
  await page.click('.file-drop.show [data-cmd="import-diagram"]');
  await page.waitForSelector('#dialog[open] [data-field="diagram-text"]');
}

async function statusOf(page, kind) {
  await page.waitForFunction((wanted) => document.querySelector('#dialog .status-line')?.dataset.kind === wanted, kind);
  return page.textContent('#dialog .status-line');
}

const elementIds = (page) => page.evaluate(() => ruvekTest.model().elements.map((element) => element.id));

test('pasted draw.io text is read as draw.io, lands as one step with its toast, and Ctrl+Z takes it all back', async () => {
  const { page, context, traffic, errors } = await openSample(browser, server.address);
  const before = await elementIds(page);
  await openFromFileMenu(page);
  assert.equal(await page.evaluate(() => document.activeElement.dataset.field), 'diagram-text');

  await page.fill('[data-field="diagram-text"]', DRAWIO);
  assert.equal(await page.textContent('[data-field="diagram-format"]'), 'Reads as draw.io.');
  await page.fill('[data-field="diagram-name"]', 'Order flow');
  await page.click('#dialog [data-action="import"]');
  await page.waitForFunction(() => !document.getElementById('dialog').open);

  assert.equal(await page.textContent('#toast'), 'Read 1 page(s) from draw.io. 2 added, 0 updated, 1 relationships.');
  const shown = await page.evaluate(() => ({ view: ruvekTest.currentView().id, step: ruvekTest.state.snap.history.undo[0] }));
  assert.deepEqual(shown, { view: 'drawio-view:order-flow/0', step: 'Import Order flow (draw.io)' });
  const sent = traffic.filter((entry) => entry.command === 'import_diagram_data').map((entry) => entry.args);
  assert.deepEqual(sent, [{ name: 'Order flow.drawio', text: DRAWIO, base64: null }]);
  assert.ok((await elementIds(page)).includes('drawio:order-flow/7'));

  await page.locator('#canvas').focus();
  await page.keyboard.press('Control+z');
  await page.waitForFunction(() => !ruvekTest.model().elements.some((element) => element.id.startsWith('drawio:')));
  assert.deepEqual(await elementIds(page), before);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a chosen file is imported by path on Import; an old Visio file and text that is no diagram are refused in the back end’s words', async () => {
  const { page, context, traffic } = await openSample(browser, server.address);
  await openFromFileMenu(page);
  await page.click('#dialog [data-action="choose-file"]');
  await page.locator('[data-field="diagram-format"]', { hasText: 'Chosen file: Shop.puml, read as PlantUML.' }).waitFor();
  // Typed text takes the chosen file's place, and choosing again brings the file back.
  await page.click('[data-field="diagram-text"]');
  await page.keyboard.type('x');
  assert.equal(await page.textContent('[data-field="diagram-format"]'), 'Not recognised yet: draw.io XML holds <mxfile>, Structurizr starts with workspace, PlantUML with @startuml, Mermaid C4 with C4Context.');
  assert.equal(await page.inputValue('[data-field="diagram-name"]'), '');
  await page.keyboard.press('Backspace');
  await page.click('#dialog [data-action="import"]');
  assert.equal(await statusOf(page, 'err'), 'Paste a diagram or choose a file first');
  await recordedSoFar(page, traffic);
  assert.ok(!commandsOf(traffic).includes('import_diagram_file'));
  await page.click('#dialog [data-action="choose-file"]');
  await page.locator('[data-field="diagram-format"]', { hasText: 'Chosen file: Shop.puml' }).waitFor();
  assert.equal(await page.inputValue('[data-field="diagram-name"]'), 'Shop');
  await page.click('#dialog [data-action="import"]');
  await page.waitForFunction(() => !document.getElementById('dialog').open);
  assert.equal(await page.textContent('#toast'), 'Read 1 page(s) from PlantUML. 2 added, 0 updated, 1 relationships.');
  assert.equal(await page.evaluate(() => ruvekTest.currentView().id), 'plantuml-view:shop/0');
  const path = traffic.find((entry) => entry.command === 'import_diagram_file').args.path;
  assert.match(path, /Shop\.puml$/);

  const modelBefore = await page.evaluate(() => JSON.stringify(ruvekTest.model()));
  await openFromFileMenu(page);
  await page.click('#dialog [data-action="choose-file"]');
  await page.locator('[data-field="diagram-format"]', { hasText: 'Chosen file: Legacy.vsd.' }).waitFor();
  await page.click('#dialog [data-action="import"]');
  assert.equal(await statusOf(page, 'err'), 'This is an old binary Visio file (.vsd). Open it in Visio and save it as .vsdx first.');

  await page.fill('[data-field="diagram-text"]', 'Checkout -> Orders DB');
  assert.match(await page.textContent('[data-field="diagram-format"]'), /^Not recognised yet/);
  await page.click('#dialog [data-action="import"]');
  assert.equal(
    await statusOf(page, 'err'),
    'Not a diagram this app reads: draw.io (.drawio, .xml), Visio (.vsdx), Structurizr DSL (.dsl), PlantUML (.puml) or a Mermaid C4 diagram (.mmd).',
  );
  assert.equal(await page.evaluate(() => JSON.stringify(ruvekTest.model())), modelBefore);

  // Blank text is never sent.
  await page.fill('[data-field="diagram-text"]', '  \n ');
  await page.click('#dialog [data-action="import"]');
  assert.equal(await statusOf(page, 'err'), 'Paste a diagram or choose a file first');
  await recordedSoFar(page, traffic);
  assert.equal(commandsOf(traffic).filter((command) => command === 'import_diagram_data').length, 1);
  await context.close();
});

test('notes the reader leaves stay in the dialog after the import, under its summary', async () => {
  const { page, context } = await openSample(browser, server.address);
  await openFromFileMenu(page);
  await page.fill('[data-field="diagram-text"]', STRUCTURIZR);
  assert.equal(await page.textContent('[data-field="diagram-format"]'), 'Reads as Structurizr DSL.');
  await page.click('#dialog [data-action="import"]');
  assert.match(await statusOf(page, 'ok'), /^Read 1 page\(s\) from Structurizr DSL\. /);
  assert.deepEqual(await page.$$eval('#dialog .diagram-notes .warn-line', (lines) => lines.map((line) => line.textContent)), [
    'A relationship payer -> ghost names an element that is not in the model; left out.',
  ]);
  // A workspace names itself; the name field stands in only for diagrams that do not.
  assert.equal(await page.evaluate(() => ruvekTest.state.snap.history.undo[0]), 'Import Payments (Structurizr DSL)');
  await context.close();
});
