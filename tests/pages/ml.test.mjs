// The ML models dialog on the real pages and the real program, signed in to a Databricks
// workspace on 127.0.0.1 that lists the three system catalogs beside two of the user's and one
// registered model: which catalogs are offered, what the import sends and remembers, and the
// dialog without a connection.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { launchBrowser, openSample, startProgram, recordedSoFar } from './harness.mjs';

const workspace = createServer((request, response) => {
  const url = new URL(request.url, 'http://127.0.0.1');
  const send = (status, body) => {
    response.writeHead(status, { 'content-type': 'application/json' });
    response.end(JSON.stringify(body));
  };
  switch (url.pathname) {
    case '/api/2.0/preview/scim/v2/Me':
      return send(200, { userName: 'ana@example.com' });
    case '/api/2.0/sql/warehouses':
      return send(200, { warehouses: [{ id: 'w1', name: 'Shared', state: 'RUNNING' }] });
    case '/api/2.1/unity-catalog/catalogs':
      return send(200, {
        catalogs: ['system', 'main', 'samples', '__databricks_internal', 'ml_prod'].map((name) => ({ name })),
      });
    case '/api/2.1/unity-catalog/models':
      return send(200, { registered_models: [{ full_name: 'ml_prod.churn.model', catalog_name: 'ml_prod' }] });
    case '/api/2.1/unity-catalog/models/ml_prod.churn.model/versions':
      return send(200, { model_versions: [{ version: 1, status: 'READY' }] });
    case '/api/2.1/unity-catalog/models/ml_prod.churn.model/versions/1':
      return send(200, { version: 1, status: 'READY' });
    case '/api/2.0/serving-endpoints':
      return send(200, { endpoints: [] });
    default:
      return send(404, { error_code: 'RESOURCE_DOES_NOT_EXIST', message: 'Not Found' });
  }
});

let program;
let browser;

before(async () => {
  await new Promise((resolve) => workspace.listen(0, '127.0.0.1', resolve));
  program = await startProgram();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await program?.stop();
  workspace.close();
});

async function connect(page) {
  const host = `http://127.0.0.1:${workspace.address().port}`;
  await page.evaluate(async (address) => {
    const reply = await ruvekTest.invoke('dbx_connect', { credentials: { method: 'token', host: address, token: 'dapi-test' } });
    ruvekTest.state.dbx = { ...reply, connected: true };
  }, host);
}

async function openMl(page) {
  await page.evaluate(() => ruvekTest.mlModelsDialog());
  await page.waitForSelector('#dialog[open] .dialog-title-row:has-text("ML models in Unity Catalog")');
}

const versionsField = '#dialog label.field:has(> span:text-is("Newest versions per model (aliased versions are always included)")) input';

describe('ML models dialog', () => {
  test('offers the user\'s catalogs only and imports the ticked ones with the versions held to 50', async () => {
    const { page, context, traffic } = await openSample(browser, program.address);
    await page.evaluate(() => localStorage.removeItem('quav-studio-remember-details'));
    await connect(page);
    await openMl(page);
    assert.deepEqual(await page.$$eval('#dialog .db-pick label.check', (rows) => rows.map((row) => row.textContent)),
      ['main', 'ml_prod']);
    assert.equal(await page.inputValue(versionsField), '3');
    await page.check('#dialog .db-pick input[value="ml_prod"]');
    await page.fill(versionsField, '80');
    await page.uncheck('#dialog label.check:has-text("Read the training notebooks") input');
    await page.click('#dialog .dialog-actions button:has-text("Import models")');
    await page.waitForSelector('#dialog .connector-result button:has-text("Open ML models: data, code and serving")',
      { timeout: 60_000 });
    const scans = traffic.filter((entry) => entry.command === 'dbx_ml_scan').map((entry) => entry.args);
    assert.deepEqual(scans, [{ options: { catalogs: ['ml_prod'], versions: 50, code: false } }]);
    assert.ok(await page.evaluate(() => ruvekTest.model().elements.some((element) => element.id === 'ucmodel:ml_prod.churn.model/v1')));
    // With remembering off the catalogs are forgotten; the other choices stay.
    assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('quav-studio-ml'))), { versions: 50, code: false });
    await openMl(page);
    assert.equal(await page.inputValue(versionsField), '50');
    assert.equal(await page.isChecked('#dialog label.check:has-text("Read the training notebooks") input'), false);
    assert.deepEqual(await page.$$eval('#dialog .db-pick input:checked', (boxes) => boxes.length), 0);
    await context.close();
  });

  test('reads an empty, zero or unreadable version count as 3', async () => {
    const { page, context } = await openSample(browser, program.address);
    const counts = await page.evaluate(() => ['', ' ', '0', 'many', '7', '-4', '51'].map((text) => ruvekTest.mlVersionCount(text)));
    assert.deepEqual(counts, [3, 3, 3, 3, 7, 1, 50]);
    await context.close();
  });

  test('without a connection it refuses to import and offers the Databricks dialog', async () => {
    const { page, context, traffic } = await openSample(browser, program.address);
    await page.evaluate(() => { ruvekTest.state.dbx = null; });
    await openMl(page);
    assert.equal(await page.isDisabled('#dialog .dialog-actions button:has-text("Import models")'), true);
    assert.ok(await page.isVisible('#dialog p.hint:text-is("Connect to list catalogs.")'));
    await page.click('#dialog a:has-text("Connect to Databricks…")');
    await page.waitForSelector('#dialog[open] button:has-text("Sync lineage")');
    await recordedSoFar(page, traffic);
    assert.deepEqual(traffic.filter((entry) => entry.command === 'dbx_ml_scan'), []);
    await context.close();
  });
});
