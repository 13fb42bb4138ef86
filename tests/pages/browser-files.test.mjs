// The browser mode without the program's own file dialogs, as someone opening the printed address
// in their browser meets it: every save and export goes to the browser as a download under the
// name the dialog would have offered, Open and Load file use the browser's file picker, and the
// text size zooms the page, since no window does.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { useProgram, openSamplePage, commandsOf, recordedSoFar } from './harness.mjs';

const running = useProgram();
const fixtures = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');

// A tall window: the File menu's lower rows are in sight without scrolling it.
const samplePage = () => openSamplePage(running.browser, running.server.address, { viewport: { width: 1440, height: 1100 } });

async function fileMenu(page, command) {
  await page.click('#file-btn');
  await page.click(`#file-drop [data-cmd="${command}"]`);
}

// The download `act` starts: its name and its bytes.
async function downloadOf(page, act) {
  const [download] = await Promise.all([page.waitForEvent('download'), act()]);
  return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()), download };
}

test('Save as and every export go to the browser as downloads with their names and contents', async () => {
  const { page, context, traffic } = await samplePage();
  const { viewName, modelName, elements } = await page.evaluate(() => ({ viewName: ruvekTest.currentView().name, modelName: ruvekTest.model().name, elements: ruvekTest.model().elements.length }));

  const saved = await downloadOf(page, () => page.keyboard.press('Control+Shift+S'));
  assert.equal(saved.name, `${modelName}.quav.json`);
  const file = JSON.parse(saved.bytes.toString('utf8'));
  assert.equal(file.name, modelName);
  assert.equal(file.elements.length, elements);
  await page.locator('#toast.show', { hasText: /^Saved$/ }).waitFor();

  const cases = [
    { command: 'export-svg', name: `${viewName}.svg`, starts: '<svg xmlns=' },
    { command: 'export-png', name: `${viewName}.png`, starts: '\x89PNG' },
    { command: 'export-pdf', button: '[data-action="save-pdf"]', name: `${viewName}.pdf`, starts: '%PDF-' },
    { command: 'export-drawio', button: '[data-action="export"]', name: `${viewName}.drawio`, starts: '<mxfile' },
    { command: 'export-mermaid', button: 'button:has-text("Save to file")', name: `${viewName}.mmd`, starts: '---\ntitle:' },
  ];
  for (const c of cases) {
    const got = await downloadOf(page, async () => {
      await fileMenu(page, c.command);
      if (c.button) await page.click(`#dialog ${c.button}`);
    });
    assert.equal(got.name, c.name, c.command);
    assert.equal(got.bytes.subarray(0, c.starts.length).toString('latin1'), c.starts, c.command);
    if (c.button) await page.locator('#dialog').waitFor({ state: 'hidden' });
  }
  // The last save's word names the file (the toast went with the text dialog, which has closed).
  await page.locator('#toast.show', { hasText: `Saved ${viewName}.mmd` }).waitFor({ state: 'attached' });
  // Nothing asked for a dialog that could not be shown: the saves went where the page could take them.
  await recordedSoFar(page, traffic);
  assert.ok(!commandsOf(traffic).some((command) => command.startsWith('pick_')));
  await context.close();
});

test('Open restores a saved file through the browser\'s picker, and Load file reads one into the import box', async () => {
  const { page, context, traffic } = await samplePage();
  // Playwright turns on the taking of file choosers when the first listener joins, as a message of
  // its own: joined here, that is done before any key asks for a picker.
  page.on('filechooser', () => {});
  await page.evaluate(async () => ruvekTest.setSnapshot(await ruvekTest.invoke('load_sample', { name: 'hr-vault' }), { resetView: true }));
  const before = await page.evaluate(() => ({ name: ruvekTest.model().name, elements: ruvekTest.model().elements.length, views: ruvekTest.model().views.map((view) => view.name) }));
  const saved = await downloadOf(page, () => page.keyboard.press('Control+Shift+S'));
  const path = join(running.server.work, saved.name);
  await saved.download.saveAs(path);

  await fileMenu(page, 'new');
  await page.waitForFunction(() => ruvekTest.model().elements.length === 0);
  traffic.length = 0;
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.keyboard.press('Control+O')]);
  await chooser.setFiles(path);
  await page.waitForFunction((name) => ruvekTest.model().name === name, before.name);
  const after = await page.evaluate(() => ({ name: ruvekTest.model().name, elements: ruvekTest.model().elements.length, views: ruvekTest.model().views.map((view) => view.name), dirty: ruvekTest.state.snap.dirty }));
  assert.deepEqual(after, { ...before, dirty: false });
  await recordedSoFar(page, traffic);
  assert.deepEqual(commandsOf(traffic), ['open_model_text']);

  const schema = join(running.server.work, 'orders.sql');
  writeFileSync(schema, 'CREATE TABLE orders (id INT PRIMARY KEY, total NUMERIC);\n');
  await fileMenu(page, 'import');
  const [picker] = await Promise.all([page.waitForEvent('filechooser'), page.click('#dialog [data-action="load-file"]')]);
  await picker.setFiles(schema);
  await page.waitForFunction(() => document.querySelector('#dialog textarea')?.value.includes('CREATE TABLE orders'));
  await context.close();
});

// The connector cards whose readers take a path: a file is read by the browser's picker where the
// reader also takes its text, and a folder, which a browser names to no page, is typed with a word
// that says so.
async function hubCard(page, title) {
  await page.click('[data-cmd="connect"]');
  await page.click(`#dialog .hub-card:has(b:text-is("${title}"))`);
}

async function importedStatus(page) {
  await page.click('#dialog .dialog-actions button:has-text("Import")');
  const line = page.locator('#dialog .status-line[data-kind="ok"], #dialog .status-line[data-kind="err"]');
  await line.waitFor();
  return { kind: await line.getAttribute('data-kind'), text: await line.textContent() };
}

test('a Visio file, a dbt manifest and a Terraform state come in through the browser\'s picker, and folders are typed', async () => {
  const { page, context, traffic } = await samplePage();
  page.on('filechooser', () => {});
  const vsdx = await downloadOf(page, async () => {
    await fileMenu(page, 'export-vsdx');
    await page.click('#dialog [data-action="export"]');
  });
  const visio = join(running.server.work, vsdx.name);
  await vsdx.download.saveAs(visio);
  const views = await page.evaluate(() => ruvekTest.model().views.length);
  traffic.length = 0;

  await fileMenu(page, 'import-diagram');
  const [diagram] = await Promise.all([page.waitForEvent('filechooser'), page.click('#dialog [data-action="choose-file"]')]);
  await diagram.setFiles(visio);
  await page.locator('[data-field="diagram-format"]', { hasText: `Chosen file: ${vsdx.name}, read as Visio.` }).waitFor();
  await recordedSoFar(page, traffic);
  assert.ok(!commandsOf(traffic).includes('import_diagram_data'));
  await page.click('#dialog [data-action="import"]');
  await page.waitForFunction((before) => ruvekTest.model().views.length > before, views);
  assert.ok(commandsOf(traffic).includes('import_diagram_data'));
  // The reader's notes on what it left out keep the dialog open.
  if (await page.locator('#dialog[open]').count()) await page.keyboard.press('Escape');
  await page.locator('#dialog').waitFor({ state: 'hidden' });

  await hubCard(page, 'dbt / OpenLineage');
  const [manifest] = await Promise.all([page.waitForEvent('filechooser'), page.click('#dialog button:has-text("manifest.json…")')]);
  await manifest.setFiles(join(fixtures, 'dbt', 'manifest_1.12.json'));
  await page.waitForFunction(() => document.querySelector('#dialog .path-row input').value === 'manifest_1.12.json');
  const dbt = await importedStatus(page);
  assert.equal(dbt.kind, 'ok', dbt.text);
  assert.match(dbt.text, /^dbt: 23 added/);
  await page.click('#dialog button:has-text("Folder…")');
  await page.locator('#dialog .typed-path-note', { hasText: 'A browser does not tell the page where a folder is' }).waitFor();
  assert.ok(await page.evaluate(() => document.activeElement === document.querySelector('#dialog .path-row input')));
  await page.keyboard.press('Escape');
  await page.locator('#dialog').waitFor({ state: 'hidden' });

  await hubCard(page, 'Terraform / Bicep');
  const [state] = await Promise.all([page.waitForEvent('filechooser'), page.click('#dialog button:has-text("File…")')]);
  await state.setFiles(join(fixtures, 'iac', 'terraform', 'terraform.tfstate'));
  await page.waitForFunction(() => document.querySelector('#dialog .path-row input').value === 'terraform.tfstate');
  const terraform = await importedStatus(page);
  assert.equal(terraform.kind, 'ok', terraform.text);
  assert.ok(await page.evaluate(() => ruvekTest.model().elements.some((element) => element.id === 'terraform:aws_instance.web[0]')));
  await page.click('#dialog button:has-text("Folder…")');
  await page.locator('#dialog .typed-path-note', { hasText: 'where a folder is' }).waitFor();
  // Nothing asked for a dialog that could not be shown.
  await recordedSoFar(page, traffic);
  assert.ok(!commandsOf(traffic).some((command) => command.startsWith('pick_')));
  await context.close();
});

// A file whose bytes are not UTF-8 is refused as the browser's picker reads it, in the words the
// program's readers use, naming the file and the byte's place: the browser's own reading took a
// Latin-1 "é" for U+FFFD and a UTF-16 file for marks and zero bytes, and what came in was
// "Caf\uFFFD" without a word, since the reader it went on to never saw the byte.
test('a Latin-1 or UTF-16 file picked in the browser is refused naming the file and the place', async () => {
  const { page, context, traffic } = await samplePage();
  page.on('filechooser', () => {});
  const before = await page.evaluate(() => ({ name: ruvekTest.model().name, elements: ruvekTest.model().elements.length }));
  const utf16 = (text) => Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text, 'utf16le')]);
  const notUtf8 = (file, place) => `${file} is not UTF-8: the byte 0xE9 at ${place} is no UTF-8 character (a Latin-1 or Windows-1252 text?); save it as UTF-8 and try again`;
  const modelKept = async () => assert.deepEqual(await page.evaluate(() => ({ name: ruvekTest.model().name, elements: ruvekTest.model().elements.length })), before);
  const openModel = () => page.keyboard.press('Control+O');
  // Each file, how it is picked, where the refusal shows, and that nothing of it was taken.
  const cases = [
    {
      what: 'a schema loaded into the import box', file: 'cafe.sql', bytes: Buffer.from('-- menu\nCREATE TABLE caf\xe9 (id INT);\n', 'latin1'),
      pick: async () => {
        await fileMenu(page, 'import');
        return page.click('#dialog [data-action="load-file"]');
      },
      where: '#toast.show', refusal: notUtf8('cafe.sql', 'line 2, column 17'),
      left: async () => assert.equal(await page.locator('#dialog textarea').inputValue(), ''),
    },
    {
      what: 'a model in UTF-16', file: 'wide.quav.json', bytes: utf16('{"name":"Other"}'), pick: openModel,
      where: '#toast.show', refusal: 'wide.quav.json is in UTF-16 (little-endian), and Ruvek reads it in UTF-8; save it as UTF-8 and try again',
      left: modelKept,
    },
    // It reads as JSON and would have opened with U+FFFD in its name.
    {
      what: 'a model in Latin-1', file: 'latin1.quav.json', bytes: Buffer.from('{"name":"Caf\xe9"}', 'latin1'), pick: openModel,
      where: '#toast.show', refusal: notUtf8('latin1.quav.json', 'line 1, column 13'), left: modelKept,
    },
    {
      what: 'a dbt manifest', file: 'manifest.json', bytes: Buffer.from('{"nodes":{"m":{"name":"caf\xe9"}}}', 'latin1'),
      pick: async () => {
        await hubCard(page, 'dbt / OpenLineage');
        return page.click('#dialog button:has-text("manifest.json…")');
      },
      where: '#dialog .status-line[data-kind="err"]', refusal: notUtf8('manifest.json', 'line 1, column 27'),
      left: async () => assert.equal(await page.locator('#dialog .path-row input').inputValue(), ''),
    },
  ];
  for (const c of cases) {
    const path = join(running.server.work, c.file);
    writeFileSync(path, c.bytes);
    traffic.length = 0;
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), c.pick()]);
    await chooser.setFiles(path);
    await page.locator(c.where, { hasText: c.refusal }).waitFor();
    await c.left();
    // Refused in the page: nothing of the file went to the back end.
    await recordedSoFar(page, traffic);
    assert.deepEqual(commandsOf(traffic).filter((command) => !['get_settings', 'recovery_info'].includes(command)), [], c.what);
    await page.keyboard.press('Escape');
    await page.locator('#dialog').waitFor({ state: 'hidden' });
  }
  await context.close();
});

// A file that is no model, text that holds no table and a view with nothing on it are refused in
// words that say what they are and what to do, not in the reader's.
test('a picture opened as a model, prose imported as tables and an empty view\'s export are refused in plain words', async () => {
  const { page, context } = await samplePage();
  page.on('filechooser', () => {});
  const picture = join(running.server.work, 'diagram.png');
  writeFileSync(picture, Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d, 0x49, 0x48, 0x44, 0x52]));
  const before = await page.evaluate(() => ruvekTest.model().name);
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.keyboard.press('Control+O')]);
  await chooser.setFiles(picture);
  await page.locator('#toast.show', { hasText: 'this is not a Ruvek model: it is a PNG image; open a model saved by Ruvek (a .quav.json file)' }).waitFor();
  assert.equal(await page.evaluate(() => ruvekTest.model().name), before);

  await fileMenu(page, 'import');
  await page.click('#dialog textarea');
  await page.keyboard.type('Our customers order often and pay on time.');
  await page.click('#dialog [data-action="import"]');
  await page.locator('#dialog .status-line.err', { hasText: 'no tables found' }).waitFor();
  await page.locator('#dialog .warn-line', { hasText: 'Paste CREATE TABLE statements' }).waitFor();
  await page.keyboard.press('Escape');

  await page.click('.tab-add');
  await page.click('#dialog .vp-opt[data-viewpoint="custom"]');
  await page.click('#dialog button:has-text("Create view")');
  await page.waitForFunction(() => ruvekTest.currentView()?.viewpoint === 'custom' && ruvekTest.currentView().nodes.length === 0);
  let downloads = 0;
  page.on('download', () => {
    downloads += 1;
  });
  for (const command of ['export-png', 'export-svg']) {
    await fileMenu(page, command);
    await page.locator('#toast.show', { hasText: 'This view is empty' }).waitFor();
    await page.evaluate(() => document.getElementById('toast').classList.remove('show'));
  }
  assert.equal(downloads, 0);
  await context.close();
});

test('the text size zooms the page in a browser, at once and at the next start', async () => {
  const { page, context } = await samplePage();
  const height = () => page.evaluate(() => document.getElementById('file-btn').getBoundingClientRect().height);
  const plain = await height();
  await page.keyboard.press('Control+Equal');
  await page.locator('#toast.show', { hasText: 'Text size 13 pt' }).waitFor();
  assert.ok(Math.abs((await height()) - (plain * 13) / 12) < 0.5, `${await height()} against ${plain}`);
  // A menu placed by the page still opens right under its button.
  await page.click('#file-btn');
  const placed = await page.evaluate(() => ({ button: document.getElementById('file-btn').getBoundingClientRect().bottom, menu: document.getElementById('file-drop').getBoundingClientRect().top }));
  assert.ok(Math.abs(placed.menu - placed.button) < 12, JSON.stringify(placed));
  await page.keyboard.press('Escape');

  const again = await openSamplePage(running.browser, running.server.address, { viewport: { width: 1440, height: 1100 } });
  await again.page.waitForFunction((wanted) => Math.abs(document.getElementById('file-btn').getBoundingClientRect().height - wanted) < 0.5, (plain * 13) / 12);
  await again.page.keyboard.press('Control+Minus');
  await again.page.locator('#toast.show', { hasText: 'Text size 12 pt (default)' }).waitFor();
  assert.ok(Math.abs((await again.page.evaluate(() => document.getElementById('file-btn').getBoundingClientRect().height)) - plain) < 0.5);
  await again.context.close();
  await context.close();
});
