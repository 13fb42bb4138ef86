// The schema import dialog in headless Chromium through the real program's browser door: a file
// loaded through the scripted file dialog sets the format and the view name, an import reports
// its counts in the status line and offers to open its view, blank text is never sent, and the
// back end's refusals show in the status line.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startProgram, launchBrowser, openPage, waitReady, commandsOf, recordedSoFar } from './harness.mjs';

let server;
let browser;

before(async () => {
  server = await startProgram({
    env: (work) => {
      const orders = join(work, 'orders.tsv');
      writeFileSync(orders, 'table_name\tcolumn_name\tdata_type\tis_nullable\norders\tid\tbigint\tNO\norders\tcustomer_id\tint\tYES\n');
      const notes = join(work, 'notes.txt');
      writeFileSync(notes, 'Table notes {\n  id int [pk]\n}\n');
      const script = join(work, 'dialogs.json');
      writeFileSync(script, JSON.stringify([orders, notes]));
      return { RUVEK_DIALOG_SCRIPT: script };
    },
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

async function statusOf(page, kind) {
  await page.waitForFunction((wanted) => document.querySelector('#dialog .status-line')?.dataset.kind === wanted, kind);
  return page.$eval('#dialog .status-line', (line) => line.textContent);
}

test('a loaded file sets the format and name, imports, and opens its view laid out', async () => {
  const { page, context, traffic, errors } = await openPage(browser, server.address);
  assert.equal(await waitReady(page), 'true');
  await page.evaluate(async () => ruvekTest.setSnapshot(await ruvekTest.call('new_model', {}), { resetView: true }));
  await page.evaluate(() => ruvekTest.runCommand('import'));
  await page.waitForSelector('#dialog[open] [data-field="import-text"]');
  assert.equal(await page.$eval('[data-field="import-format"]', (select) => select.value), 'auto');

  await page.click('[data-action="load-file"]');
  await page.waitForFunction(() => document.querySelector('[data-field="import-text"]').value.length > 0);
  assert.equal(await page.$eval('[data-field="import-format"]', (select) => select.value), 'csv');
  assert.equal(await page.$eval('[data-field="import-name"]', (input) => input.value), 'orders');

  await page.click('[data-action="import"]');
  assert.equal(await statusOf(page, 'ok'), 'Read 1 table(s). 1 added, 0 updated, 0 relationships.');
  const sent = traffic.find((entry) => entry.command === 'import_model_text');
  assert.equal(sent.args.format, 'csv');
  assert.equal(sent.args.name, 'orders');

  await page.click('#dialog button[data-view="erd:orders"]');
  await page.waitForFunction(() => !document.getElementById('dialog').open && ruvekTest.currentView()?.id === 'erd:orders');
  // The view is laid out as one undoable edit.
  await page.waitForFunction(() => ruvekTest.state.snap.history?.length > 1 || ruvekTest.state.snap.can_undo);
  await recordedSoFar(page, traffic);
  assert.ok(commandsOf(traffic).some((name) => name === 'apply' || name === 'apply_delta'));

  // A text file leaves the chosen format; a name already given stays.
  await page.evaluate(() => ruvekTest.runCommand('import'));
  await page.waitForSelector('#dialog[open] [data-field="import-text"]');
  await page.selectOption('[data-field="import-format"]', 'dbml');
  await page.fill('[data-field="import-name"]', 'Kept');
  await page.click('[data-action="load-file"]');
  await page.waitForFunction(() => document.querySelector('[data-field="import-text"]').value.startsWith('Table notes'));
  assert.equal(await page.$eval('[data-field="import-format"]', (select) => select.value), 'dbml');
  assert.equal(await page.$eval('[data-field="import-name"]', (input) => input.value), 'Kept');
  assert.deepEqual(errors, []);
  await context.close();
});

test('blank text is never sent, and refusals show in the status line', async () => {
  const { page, context, traffic } = await openPage(browser, server.address);
  assert.equal(await waitReady(page), 'true');
  await page.evaluate(() => ruvekTest.runCommand('import'));
  await page.waitForSelector('#dialog[open] [data-field="import-text"]');
  await page.fill('[data-field="import-text"]', '   \n  \n');
  await page.click('[data-action="import"]');
  assert.equal(await statusOf(page, 'err'), 'Paste or load something to import first');
  await recordedSoFar(page, traffic);
  assert.ok(!traffic.some((entry) => entry.command === 'import_model_text'));

  await page.selectOption('[data-field="import-format"]', 'json');
  assert.ok((await page.$eval('[data-field="import-text"]', (area) => area.placeholder)).startsWith('Paste DDL'));
  await page.selectOption('[data-field="import-format"]', 'dbml');
  assert.ok((await page.$eval('[data-field="import-text"]', (area) => area.placeholder)).startsWith('e.g.\nTable customers'));
  await page.selectOption('[data-field="import-format"]', 'json');
  await page.fill('[data-field="import-text"]', '{');
  await page.click('[data-action="import"]');
  assert.match(await statusOf(page, 'err'), /^not valid JSON: /);
  assert.equal(await page.$eval('[data-field="import-text"]', (area) => area.value), '{');
  await context.close();
});

test('a pasted Mermaid C4 diagram comes in as its elements and relationships, with what was skipped named', async () => {
  const { page, context, traffic, errors } = await openPage(browser, server.address);
  assert.equal(await waitReady(page), 'true');
  await page.evaluate(async () => ruvekTest.setSnapshot(await ruvekTest.call('new_model', {}), { resetView: true }));
  await page.evaluate(() => ruvekTest.runCommand('import'));
  await page.waitForSelector('#dialog[open] [data-field="import-text"]');
  const diagram = [
    'C4Context',
    '  title Shop context',
    '  accTitle: Shop',
    '  Person(customer, "Customer", "Buys things")',
    '  Person_Ext(courier, "Courier")',
    '  System(shop, "Shop", "Sells things")',
    '  SystemDb(orders, "Orders")',
    '  System_Ext(payments, "Payments")',
    '  SystemQueue_Ext(mail, "Mail")',
    '  Rel(customer, shop, "Orders from", "HTTPS")',
    '  Rel_Back(shop, courier, "Collects from")',
    '  Rel(shop, orders, "Stores orders")',
    '  Rel_R(shop, payments, "Takes payments")',
    '  BiRel(shop, mail, "Sends mail")',
    '  UpdateLayoutConfig($c4ShapeInRow="3")',
  ].join('\n');
  await page.fill('[data-field="import-text"]', diagram);
  await page.click('[data-action="import"]');
  const status = await statusOf(page, 'ok');
  assert.match(status, /6 added, 0 updated, 5 relationships/);
  assert.doesNotMatch(status, /table/);
  assert.match(status, /^The view is a Containers \(C4 L2\) view: a System context \(C4 L1\) view does not take the Database 'Orders'\./);
  // Notes after the first stand below the status line.
  const more = await page.$eval('#dialog .import-result', (box) => box.textContent);
  assert.match(more, /Skipped 1 style or layout setting \(UpdateElementStyle, UpdateRelStyle, UpdateLayoutConfig\)/);
  assert.match(more, /Skipped 1 line this reader does not know: "accTitle: Shop"\./);
  assert.equal(traffic.find((entry) => entry.command === 'import_model_text').args.format, 'auto');
  const view = await page.evaluate(() => ruvekTest.model().views.find((candidate) => candidate.name === 'Shop context'));
  assert.equal(view?.viewpoint, 'container');
  assert.deepEqual(errors, []);
  await context.close();
});
