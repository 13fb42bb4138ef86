// The "dbt / OpenLineage" dialog on the real pages and the real program: what it refuses before
// any command runs, the arguments it sends, what it remembers (never the token), and a real
// import of the jaffle_shop artifacts with its note and views.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, copyFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { useProgram, openSample, recordedSoFar } from './harness.mjs';

const running = useProgram();
const fixtures = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'dbt');
let project = '';

before(() => {
  project = mkdtempSync(join(tmpdir(), 'ruvek-dbt-'));
  mkdirSync(join(project, 'target'));
  copyFileSync(join(fixtures, 'manifest_1.12.json'), join(project, 'target', 'manifest.json'));
  copyFileSync(join(fixtures, 'catalog_1.12.json'), join(project, 'target', 'catalog.json'));
});
after(() => rmSync(project, { recursive: true, force: true }));

function fieldSelector(label) {
  return `#dialog label.field:has(> span:text-is("${label}")) input`;
}

async function openDbt(page) {
  await page.evaluate(() => ruvekTest.dbtDialog());
  await page.waitForSelector('#dialog[open] .mode-tab');
}

async function importAndWait(page) {
  await page.click('#dialog button:has-text("Import")');
  await page.waitForFunction(() => ['ok', 'err'].includes(document.querySelector('#dialog .status-line')?.dataset.kind));
  return page.evaluate(() => ({
    kind: document.querySelector('#dialog .status-line').dataset.kind,
    status: document.querySelector('#dialog .status-line').textContent,
  }));
}

function sent(traffic, command) {
  return traffic.filter((entry) => entry.command === command).map((entry) => entry.args);
}

describe('dbt dialog', () => {
  test('refuses incomplete input with a short message and runs nothing', async () => {
    const { page, context, traffic } = await openSample(running.browser, running.server.address);
    await openDbt(page);
    assert.equal(await page.textContent('#dialog h3'), 'dbt / OpenLineage');
    assert.deepEqual(await page.$$eval('#dialog .mode-tab', (tabs) => tabs.map((tab) => tab.textContent)), ['dbt', 'OpenLineage']);
    assert.equal(await page.getAttribute(fieldSelector('Token'), 'type'), 'password');

    assert.deepEqual(await importAndWait(page), { kind: 'err', status: 'Choose the dbt project' });
    await page.fill(fieldSelector('Project'), project);
    await page.click('#dialog summary');
    await page.fill(fieldSelector('Account id'), ' 12 ');
    await page.fill(fieldSelector('Token'), '   ');
    assert.deepEqual(await importAndWait(page), { kind: 'err', status: 'Enter a dbt Cloud token, or clear the account id' });

    await page.click('#dialog .mode-tab[data-mode="ol"]');
    assert.equal(await page.textContent('#dialog .dbt-files'), 'No files chosen.');
    assert.deepEqual(await importAndWait(page), { kind: 'err', status: 'Choose event files first' });
    await recordedSoFar(page, traffic);
    assert.deepEqual(sent(traffic, 'dbt_import'), []);
    assert.deepEqual(sent(traffic, 'openlineage_import'), []);

    // Settings were remembered all the same; without the remember switch only the tab.
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('quav-studio-dbt')));
    assert.deepEqual(stored, { mode: 'ol' });
    await openDbt(page);
    assert.equal(await page.getAttribute('#dialog .mode-tab[data-mode="ol"]', 'aria-selected'), 'true');
    await context.close();
  });

  test('imports the project: a token without an account is ignored, the note shows and the token is emptied', async () => {
    const { page, context, traffic } = await openSample(running.browser, running.server.address);
    await page.evaluate(() => localStorage.setItem('quav-studio-remember-details', '1'));
    await openDbt(page);
    await page.fill(fieldSelector('Project'), ` ${project} `);
    await page.click('#dialog summary');
    await page.fill(fieldSelector('Token'), 'tok-not-used');
    const outcome = await importAndWait(page);
    assert.equal(outcome.kind, 'ok', outcome.status);
    assert.deepEqual(sent(traffic, 'dbt_import'), [{ options: { path: project, host: '' }, cloud: null }]);
    assert.equal(await page.inputValue(fieldSelector('Token')), '');
    const shown = await page.$$eval('#dialog .connector-result > *', (nodes) => nodes.map((node) => node.textContent));
    assert.ok(shown.includes('Read manifest.json and catalog.json (duckdb adapter).'), shown.join(' | '));
    assert.ok(shown.includes('Open dbt lineage: jaffle_shop'), shown.join(' | '));
    assert.ok(shown.includes('Open dbt data model: jaffle_shop'), shown.join(' | '));
    assert.equal(await page.evaluate(() => Boolean(ruvekTest.elementById('sqlobj:dbt-duckdb/jaffle_shop.main.orders'))), true);

    // Remembering is on: the path comes back trimmed, the token never.
    const stored = await page.evaluate(() => localStorage.getItem('quav-studio-dbt'));
    assert.deepEqual(JSON.parse(stored), { path: project, host: '', mode: 'dbt', cloudHost: '', cloudAccount: '' });
    await openDbt(page);
    assert.equal(await page.inputValue(fieldSelector('Project')), project);
    assert.equal(await page.inputValue(fieldSelector('Token')), '');
    await context.close();
  });

  test('an account with a token goes to the command, and a refused run still empties the token', async () => {
    const { page, context, traffic } = await openSample(running.browser, running.server.address);
    await page.evaluate(() => localStorage.setItem('quav-studio-remember-details', '1'));
    await openDbt(page);
    await page.fill(fieldSelector('Project'), project);
    await page.click('#dialog summary');
    await page.fill(fieldSelector('Access URL host'), ' http://x ');
    await page.fill(fieldSelector('Account id'), '12');
    await page.fill(fieldSelector('Token'), ' secret-tok ');
    const outcome = await importAndWait(page);
    assert.deepEqual(outcome, { kind: 'err', status: "'http://x' is not a dbt Cloud host name" });
    assert.deepEqual(sent(traffic, 'dbt_import'), [
      { options: { path: project, host: '' }, cloud: { host: 'http://x', account: '12', token: 'secret-tok' } },
    ]);
    assert.equal(await page.inputValue(fieldSelector('Token')), '');
    const storage = await page.evaluate(() => JSON.stringify({ ...localStorage }));
    assert.equal(storage.includes('secret-tok'), false);
    // The account is remembered, so the dbt Cloud section opens with it.
    await openDbt(page);
    assert.equal(await page.evaluate(() => document.querySelector('#dialog details.dbt-cloud').open), true);
    assert.equal(await page.inputValue(fieldSelector('Account id')), '12');
    await context.close();
  });
});
