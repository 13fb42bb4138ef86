// Every import dialog with a file chooser, through the program's own open dialog (scripted): the
// chosen file fills the dialog, with its name in sight, and nothing is imported until the
// dialog's Import (or Connect) is pressed; then the file is what is imported. The diagram import
// once imported the moment a file was chosen, and a later Import said "Paste a diagram or choose
// a file first".
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startProgram, launchBrowser, openSamplePage, recordedSoFar } from './harness.mjs';

const fixtures = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');

async function fileMenu(page, command) {
  await page.click('#file-btn');
  await page.click(`#file-drop [data-cmd="${command}"]`);
}

async function hubCard(page, title) {
  await page.click('[data-cmd="connect"]');
  await page.click(`#dialog .hub-card:has(b:text-is("${title}"))`);
}

// Each dialog: how it opens, the button that chooses, the file the open dialog answers, what
// shows the choice, the button that imports and the command it sends.
const DIALOGS = [
  {
    name: 'diagram import',
    file: () => join(fixtures, 'interchange', 'structurizr', 'internet-banking.dsl'),
    open: (page) => fileMenu(page, 'import-diagram'),
    choose: '#dialog [data-action="choose-file"]',
    shown: async (page) => {
      await page.locator('[data-field="diagram-format"]', { hasText: 'Chosen file: internet-banking.dsl, read as Structurizr DSL. Import reads it.' }).waitFor();
      assert.equal(await page.inputValue('[data-field="diagram-name"]'), 'internet-banking');
    },
    run: '#dialog [data-action="import"]',
    command: 'import_diagram_file',
    sends: (args, path) => args.path === path,
  },
  {
    name: 'schema import',
    file: (work) => {
      const path = join(work, 'orders.sql');
      writeFileSync(path, 'CREATE TABLE orders (id INT PRIMARY KEY, total NUMERIC);\n');
      return path;
    },
    open: (page) => fileMenu(page, 'import'),
    choose: '#dialog [data-action="load-file"]',
    shown: async (page) => {
      await page.waitForFunction(() => document.querySelector('[data-field="import-text"]').value.includes('CREATE TABLE orders'));
      assert.equal(await page.inputValue('[data-field="import-name"]'), 'orders');
    },
    run: '#dialog [data-action="import"]',
    command: 'import_model_text',
    sends: (args) => args.text.includes('CREATE TABLE orders') && args.name === 'orders',
  },
  {
    name: 'API description',
    file: (work) => {
      const path = join(work, 'petstore.json');
      copyFileSync(join(fixtures, 'api', 'petstore.json'), path);
      return path;
    },
    open: (page) => hubCard(page, 'APIs'),
    choose: '#dialog button:has-text("Load spec file…")',
    shown: (page) => page.locator('#dialog .api-spec-note', { hasText: 'Using petstore.json instead of fetching.' }).waitFor(),
    run: '#dialog button:has-text("Connect")',
    command: 'api_import',
    sends: (args) => args.options.spec.includes('Swagger Petstore'),
  },
  {
    name: 'dbt manifest',
    file: () => join(fixtures, 'dbt', 'manifest_1.12.json'),
    open: (page) => hubCard(page, 'dbt / OpenLineage'),
    choose: '#dialog button:has-text("manifest.json…")',
    shown: (page) => page.waitForFunction(() => document.querySelector('#dialog .path-row input').value.endsWith('manifest_1.12.json')),
    run: '#dialog .dialog-actions button:has-text("Import")',
    command: 'dbt_import',
    sends: (args, path) => JSON.stringify(args).includes(path),
  },
  {
    name: 'Terraform state',
    file: () => join(fixtures, 'iac', 'terraform', 'terraform.tfstate'),
    open: (page) => hubCard(page, 'Terraform / Bicep'),
    choose: '#dialog button:has-text("File…")',
    shown: (page) => page.waitForFunction(() => document.querySelector('#dialog .path-row input').value.endsWith('terraform.tfstate')),
    run: '#dialog .dialog-actions button:has-text("Import")',
    command: 'source_import',
    sends: (args, path) => JSON.stringify(args).includes(path),
  },
  {
    name: 'schedule file',
    file: () => join(fixtures, 'schedulers', 'jobs.csv'),
    open: async (page) => {
      await hubCard(page, 'Schedulers and orchestrators');
      await page.selectOption('#dialog select[aria-label="Scheduler"]', 'file');
    },
    choose: '#dialog .path-row button:has-text("Choose…")',
    shown: (page) => page.waitForFunction(() => document.querySelector('#dialog .path-row input').value.endsWith('jobs.csv')),
    run: '#dialog button:has-text("Import")',
    command: 'scheduler_import',
    sends: (args, path) => JSON.stringify(args).includes(path),
  },
];

let server;
let browser;
const chosenFiles = [];

before(async () => {
  server = await startProgram({
    env: (work) => {
      for (const dialog of DIALOGS) chosenFiles.push(dialog.file(work));
      const script = join(work, 'dialogs.json');
      writeFileSync(script, JSON.stringify(chosenFiles));
      return { RUVEK_DIALOG_SCRIPT: script };
    },
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('a chosen file fills its import dialog, and only the dialog\'s Import imports it', async () => {
  const { page, context, traffic, errors } = await openSamplePage(browser, server.address, { viewport: { width: 1440, height: 1100 } });
  for (const [at, dialog] of DIALOGS.entries()) {
    const sent = () => traffic.filter((entry) => entry.command === dialog.command);
    await dialog.open(page);
    await page.click(dialog.choose);
    await dialog.shown(page);
    await recordedSoFar(page, traffic);
    assert.equal(sent().length, 0, `${dialog.name}: imported on choosing`);
    await page.click(dialog.run);
    await page.waitForFunction(() => !document.getElementById('dialog').open || ['ok', 'err'].includes(document.querySelector('#dialog .status-line')?.dataset.kind), null, { timeout: 60000 });
    await recordedSoFar(page, traffic);
    assert.equal(sent().length, 1, `${dialog.name}: not imported by its Import`);
    assert.ok(dialog.sends(sent()[0].args, chosenFiles[at]), `${dialog.name}: ${JSON.stringify(sent()[0].args).slice(0, 300)}`);
    const line = await page.$eval('#dialog .status-line', (status) => ({ kind: status.dataset.kind, text: status.textContent })).catch(() => null);
    assert.notEqual(line?.kind, 'err', `${dialog.name}: ${line?.text}`);
    if (await page.locator('#dialog[open]').count()) await page.keyboard.press('Escape');
    await page.locator('#dialog').waitFor({ state: 'hidden' });
  }
  assert.deepEqual(errors, []);
  await context.close();
});
