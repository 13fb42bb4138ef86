// The Databricks dialog and its object picker on the real pages and the real program. The
// workspace commands (profiles, sign-in, listings, search, sync) are answered by this test's fake
// at the browser door, since no workspace can be reached from here; the script and the import of
// exported files run in the real program, the file dialog answered by a script.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startProgram, launchBrowser, openSamplePage, recordedSoFar } from './harness.mjs';

let server;
let browser;
let tablesFile = '';

before(async () => {
  server = await startProgram({
    env: (work) => {
      tablesFile = join(work, 'tables.csv');
      writeFileSync(tablesFile, 'table_catalog,table_schema,table_name,table_type\nmain,sales,orders,MANAGED\nmain,sales,customers,VIEW\n');
      const script = join(work, 'dialogs.json');
      // The first import is cancelled, the second picks the export.
      writeFileSync(script, JSON.stringify([null, tablesFile]));
      return { RUVEK_DIALOG_SCRIPT: script };
    },
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const CONNECTION = {
  host: 'https://adb-1234567890123456.7.azuredatabricks.net',
  user: 'ana@example.com',
  warehouses: [
    { id: 'w1', name: 'Starter', state: 'STOPPED' },
    { id: 'w2', name: 'Shared', state: 'RUNNING' },
  ],
  catalogs: [
    { name: 'main', comment: null, catalog_type: 'MANAGED_CATALOG' },
    { name: 'sales_prod', comment: null, catalog_type: 'MANAGED_CATALOG' },
  ],
};
const SCHEMAS = { main: [{ name: 'sales', full_name: 'main.sales', comment: null, table_type: null }] };
const TABLES = {
  'main.sales': [
    { name: 'orders', full_name: 'main.sales.orders', comment: null, table_type: 'MANAGED' },
    { name: 'customers', full_name: 'main.sales.customers', comment: null, table_type: 'VIEW' },
  ],
};

// Answers the workspace commands at the door; `gate` holds the sign-in back until released.
async function fakeWorkspace(page, { gate = null, connect = CONNECTION } = {}) {
  const reply = (route, status, value) =>
    route.fulfill(status === 200
      ? { status, contentType: 'application/json', body: JSON.stringify(value) }
      : { status, body: String(value) });
  await page.route('**/invoke/dbx_connect', async (route) => {
    if (gate) await gate;
    if (typeof connect === 'string') return reply(route, 400, connect);
    return reply(route, 200, connect);
  });
  await page.route('**/invoke/dbx_profiles', (route) => reply(route, 200, {
    config_path: '/home/ana/.databrickscfg',
    profiles: [
      { name: 'DEFAULT', host: 'https://adb-1234567890123456.7.azuredatabricks.net', auth: 'pat' },
      { name: 'dapi0123456789abcdef01', host: 'https://dbc-a1b2c3d4-e5f6.cloud.databricks.com', auth: 'pat' },
    ],
  }));
  await page.route('**/invoke/dbx_schemas', (route) => reply(route, 200, SCHEMAS[JSON.parse(route.request().postData()).catalog] || []));
  await page.route('**/invoke/dbx_tables', (route) => {
    const { catalog, schema } = JSON.parse(route.request().postData());
    return reply(route, 200, TABLES[`${catalog}.${schema}`] || []);
  });
  await page.route('**/invoke/dbx_search', (route) => reply(route, 200, [
    { name: 'invoices', full_name: 'sales_prod.billing.invoices', comment: null, table_type: 'MATERIALIZED_VIEW' },
  ]));
  await page.route('**/invoke/dbx_sync', async (route) => {
    const snapshot = await page.evaluate(() => ruvekTest.invoke('snapshot', {}));
    return reply(route, 200, {
      snapshot,
      summary: { elements_added: 3, elements_updated: 1, relationships_added: 2, relationships_updated: 0, stale: 1, stitched: 0, views: [], changes: 0, draft: null },
      stats: { tables: 2, columns: 5, lineage_rows: 4, named_entities: 0, jobs: 0, code_files: 1, health_rows: 0, warnings: ['Could not read job code (Databricks returned 403: no).'] },
      files: [],
    });
  });
}

function sent(traffic, command) {
  return traffic.filter((entry) => entry.command === command).map((entry) => entry.args);
}

function field(label) {
  return `#dialog label.field:has(> span:text-is("${label}"))`;
}

async function openDatabricks(page) {
  await page.evaluate(() => ruvekTest.databricksDialog());
  await page.waitForSelector('#dialog[open] .dbx-step');
}

async function statusOf(page, index) {
  return page.evaluate((at) => {
    const line = document.querySelectorAll('#dialog .status-line')[at];
    return { kind: line.dataset.kind, text: line.textContent.trim() };
  }, index);
}

async function waitStatus(page, index, kinds = ['ok', 'err']) {
  await page.waitForFunction(
    ({ at, wanted }) => wanted.includes(document.querySelectorAll('#dialog .status-line')[at]?.dataset.kind),
    { at: index, wanted: kinds },
  );
  return statusOf(page, index);
}

async function connectWithToken(page) {
  await page.fill(`${field('Workspace URL')} input`, CONNECTION.host);
  await page.fill(`${field('Access token')} input`, 'dapi-secret-token');
  await page.click('#dialog button:text-is("Connect")');
  return waitStatus(page, 0);
}

describe('Databricks dialog', () => {
  test('signs in once, keeps the token out of storage and offers the warehouses and catalogs', async () => {
    let release;
    const gate = new Promise((resolve) => { release = resolve; });
    const { page, context, traffic, errors } = await openSamplePage(browser, server.address);
    await fakeWorkspace(page, { gate });
    await openDatabricks(page);
    assert.equal(await page.textContent('#dialog h3'), 'Databricks: map your data estate and lineage');
    assert.deepEqual(await page.$$eval(`${field('Sign in with')} option`, (options) => options.map((option) => option.textContent)), [
      'Personal access token', 'Azure CLI (az login)', 'Databricks CLI (databricks auth login)', 'A profile from ~/.databrickscfg',
    ]);
    assert.equal(await page.isVisible(field('Profile')), false);
    assert.equal(await page.getAttribute(`${field('Access token')} input`, 'type'), 'password');
    // Offline, the scope is typed.
    assert.equal(await page.isVisible(field('Catalogs (comma-separated)')), true);

    await page.fill(`${field('Workspace URL')} input`, CONNECTION.host);
    await page.fill(`${field('Access token')} input`, 'dapi-secret-token');
    await page.click('#dialog button:text-is("Connect")');
    await page.waitForFunction(() => document.querySelectorAll('#dialog .status-line')[0].textContent.trim() === 'Signing in…');
    assert.equal(await page.inputValue(`${field('Access token')} input`), '', 'the token leaves the field at once');
    await page.click('#dialog button:text-is("Connect")');
    assert.deepEqual(await statusOf(page, 0), { kind: 'busy', text: 'Already signing in, in the background.' });
    release();
    assert.deepEqual(await waitStatus(page, 0), {
      kind: 'ok', text: 'Connected to adb-1234567890123456.7.azuredatabricks.net as ana@example.com · 2 catalogs · 2 SQL warehouses',
    });
    assert.deepEqual(sent(traffic, 'dbx_connect'), [{ credentials: { method: 'token', host: CONNECTION.host, token: 'dapi-secret-token' } }]);
    assert.equal(await page.textContent('#dialog button:text-is("Reconnect")'), 'Reconnect');
    assert.equal(await page.inputValue(`${field('SQL warehouse (runs the system-table queries)')} select`), 'w2', 'the running warehouse first');
    assert.deepEqual(await page.$$eval('#dialog .dbx-tree .dbx-name', (names) => names.map((name) => name.textContent)), ['main', 'sales_prod']);
    assert.equal(await page.textContent('#dialog .dbx-picked'), 'Tick catalogs, schemas or single tables to import.');
    assert.equal(await page.getAttribute('#dbx-btn', 'title'), 'Connected to adb-1234567890123456.7.azuredatabricks.net as ana@example.com');

    const storage = await page.evaluate(() => JSON.stringify({ ...localStorage }));
    assert.equal(storage.includes('dapi-secret-token'), false);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('quav-studio-dbx')));
    assert.equal('host' in stored, false, 'the workspace is forgotten unless the user keeps it');
    assert.equal(stored.days, 90);

    // Reopened, the dialog knows the connection.
    await openDatabricks(page);
    assert.deepEqual(await statusOf(page, 0), { kind: 'ok', text: 'Connected to adb-1234567890123456.7.azuredatabricks.net as ana@example.com' });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the picker loads on demand, lets a parent cover its children and syncs the picks', async () => {
    const { page, context, traffic } = await openSamplePage(browser, server.address);
    await fakeWorkspace(page);
    await openDatabricks(page);
    await connectWithToken(page);

    // Nothing picked: the sync does not start.
    await page.click('#dialog button:text-is("Sync lineage")');
    assert.deepEqual(await statusOf(page, 1), { kind: 'err', text: 'Tick at least one catalog, schema or table.' });
    await recordedSoFar(page, traffic);
    assert.deepEqual(sent(traffic, 'dbx_sync'), []);

    await page.click('#dialog .dbx-row[data-row="c:main"] .dbx-twisty');
    await page.waitForSelector('#dialog .dbx-row[data-row="s:main.sales"]');
    await page.click('#dialog .dbx-row[data-row="s:main.sales"] .dbx-twisty');
    await page.waitForSelector('#dialog .dbx-row[data-row="t:main.sales.orders"]');
    assert.deepEqual(sent(traffic, 'dbx_schemas'), [{ catalog: 'main' }]);
    assert.deepEqual(sent(traffic, 'dbx_tables'), [{ catalog: 'main', schema: 'sales' }]);

    await page.check('#dialog input[data-key="t:main.sales.orders"]');
    assert.equal(await page.textContent('#dialog .dbx-row[data-row="c:main"] .dbx-count'), '1 picked');
    // A schema picked after one of its tables takes the table's place.
    await page.check('#dialog input[data-key="s:main.sales"]');
    assert.equal(await page.textContent('#dialog .dbx-picked'), 'Importing 1 schema Clear');
    assert.equal(await page.isChecked('#dialog input[data-key="t:main.sales.orders"]'), true);
    assert.equal(await page.isDisabled('#dialog input[data-key="t:main.sales.orders"]'), true);
    await page.check('#dialog input[data-key="c:main"]');
    assert.equal(await page.isDisabled('#dialog input[data-key="s:main.sales"]'), true);

    // Filtering keeps a catalog whose loaded table matches.
    await page.fill('#dialog .dbx-filter', 'CUST');
    await page.waitForFunction(() => document.querySelectorAll('#dialog .dbx-tree .dbx-row[data-row^="t:"]').length === 1);
    assert.deepEqual(await page.$$eval('#dialog .dbx-tree .dbx-row[data-row]', (rows) => rows.map((row) => row.dataset.row)), [
      'c:main', 's:main.sales', 't:main.sales.customers',
    ]);
    await page.fill('#dialog .dbx-filter', 'invoices');
    await page.press('#dialog .dbx-filter', 'Enter');
    await page.waitForSelector('#dialog .dbx-search .dbx-row[data-row="t:sales_prod.billing.invoices"]');
    assert.deepEqual(sent(traffic, 'dbx_search'), [{ warehouse: 'w2', text: 'invoices' }]);
    assert.match(await page.textContent('#dialog .dbx-search'), /materialized view/);
    await page.check('#dialog input[data-key="t:sales_prod.billing.invoices"]');

    await page.uncheck('#dialog input[data-option="health"]');
    await page.fill(`${field('Lineage window (days)')} input`, '0');
    await page.click('#dialog button:text-is("Sync lineage")');
    assert.deepEqual(await waitStatus(page, 1), { kind: 'ok', text: 'Synced: 3 added, 1 updated, 2 new flows, 1 no longer found (tagged stale).' });
    assert.deepEqual(sent(traffic, 'dbx_sync'), [{
      options: {
        warehouse_id: 'w2', catalogs: ['main'], schemas: [], tables: ['sales_prod.billing.invoices'], days: 90,
        include_columns: true, all_columns: false, include_keys: true, include_entities: true,
        include_column_lineage: false, create_views: true, include_job_code: true, include_health: false,
      },
    }]);
    const figures = await page.$$eval('#dialog .dbx-result .figure', (nodes) => nodes.map((node) => node.textContent));
    assert.deepEqual(figures, ['2tables', '4lineage rows', '1notebooks read', '2flows']);
    assert.match(await page.textContent('#dialog .dbx-result'), /Could not read job code/);
    await context.close();
  });

  test('remembers a workspace only when asked, and forgets one an older version kept', async () => {
    const { page, context } = await openSamplePage(browser, server.address);
    await fakeWorkspace(page);
    await page.evaluate(() => localStorage.setItem('quav-studio-dbx', JSON.stringify({
      host: 'https://old.example.com', profile: 'p', warehouse: 'w', catalogs: ['main'], days: 30, keys: false,
    })));
    await openDatabricks(page);
    assert.equal(await page.inputValue(`${field('Workspace URL')} input`), '');
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('quav-studio-dbx'))), { days: 30, keys: false });
    assert.equal(await page.isChecked('#dialog input[data-option="keys"]'), false);

    await page.check('#dialog label.check:has-text("Remember this workspace on this computer") input');
    await connectWithToken(page);
    await page.click('#dialog .dbx-row[data-row="c:main"] .dbx-twisty');
    await page.waitForSelector('#dialog .dbx-row[data-row="s:main.sales"]');
    await page.check('#dialog input[data-key="s:main.sales"]');
    await page.click('#dialog button:text-is("Sync lineage")');
    await waitStatus(page, 1);
    const kept = await page.evaluate(() => JSON.parse(localStorage.getItem('quav-studio-dbx')));
    assert.equal(kept.host, CONNECTION.host);
    assert.deepEqual(kept.schemas, ['main.sales']);
    assert.equal(kept.warehouse, 'w2');

    // Reopened, the earlier pick is shown in place; unticking the box forgets it at once.
    await openDatabricks(page);
    await page.waitForSelector('#dialog input[data-key="s:main.sales"]:checked');
    await page.uncheck('#dialog label.check:has-text("Remember this workspace on this computer") input');
    const forgotten = await page.evaluate(() => JSON.parse(localStorage.getItem('quav-studio-dbx')));
    assert.equal(forgotten.rememberWorkspace, false);
    for (const name of ['method', 'profile', 'host', 'warehouse', 'catalogs', 'schemas', 'tables']) assert.equal(name in forgotten, false, name);
    await context.close();
  });

  test('profiles are read only when chosen, with hosts shortened and token-like names flagged', async () => {
    const { page, context, traffic } = await openSamplePage(browser, server.address);
    await fakeWorkspace(page, { connect: 'sign-in failed: profile \'DEFAULT\' has no token' });
    await openDatabricks(page);
    await recordedSoFar(page, traffic);
    assert.deepEqual(sent(traffic, 'dbx_profiles'), []);
    await page.selectOption(`${field('Sign in with')} select`, 'profile');
    await page.waitForFunction(() => document.querySelectorAll('#dialog [aria-label="Profile"] option').length === 2);
    assert.equal(await page.isVisible(field('Workspace URL')), false);
    assert.equal(await page.isVisible(field('Access token')), false);
    assert.deepEqual(await page.$$eval('#dialog [aria-label="Profile"] option', (options) => options.map((option) => option.textContent)), [
      'DEFAULT · adb-1234…56.7.azuredatabricks.net (pat)',
      '⚠ Profile with a token-like name · dbc-a1b2…f6.cloud.databricks.com',
    ]);
    assert.equal(await page.textContent('#dialog .dbx-profile-note'),
      '1 profile name looks like an access token. Rename it in /home/ana/.databrickscfg, and revoke the token if it is real.');
    await page.selectOption(`${field('Sign in with')} select`, 'token');
    await page.selectOption(`${field('Sign in with')} select`, 'profile');
    await page.click('#dialog button:text-is("Connect")');
    assert.deepEqual(await waitStatus(page, 0), { kind: 'err', text: "sign-in failed: profile 'DEFAULT' has no token" });
    assert.deepEqual(sent(traffic, 'dbx_connect'), [{ credentials: { method: 'profile', name: 'DEFAULT' } }]);
    assert.equal(sent(traffic, 'dbx_profiles').length, 1, 'profiles are read once per dialog');
    await context.close();
  });

  test('imports exported files through the program, shows the SQL to run, and a cancel changes nothing', async () => {
    const { page, context, traffic } = await openSamplePage(browser, server.address);
    await fakeWorkspace(page);
    await openDatabricks(page);
    await page.fill(`${field('Catalogs (comma-separated)')} input`, ' main, ,sales_prod ');

    await page.click('#dialog button:text-is("Import exported files…")');
    await page.waitForFunction(() => document.querySelectorAll('#dialog .status-line')[1].dataset.kind === '');
    const before = await page.evaluate(() => ruvekTest.model().elements.length);
    await page.click('#dialog button:text-is("Import exported files…")');
    assert.deepEqual(await waitStatus(page, 1), { kind: 'ok', text: 'Imported: 4 added, 0 updated, 0 new flows.' });
    assert.equal(await page.evaluate(() => ruvekTest.model().elements.length), before + 4);
    assert.match(await page.textContent('#dialog .dbx-result'), /Read tables\.csv \(Tables\)/);
    assert.deepEqual(sent(traffic, 'dbx_import_files')[0], {
      options: { catalogs: ['main', 'sales_prod'], schemas: [], tables: [], days: 90, include_entities: true, create_views: true },
      paths: null,
    });

    await page.click('#dialog button:text-is("Show SQL")');
    await page.waitForSelector('#dialog[open] textarea.code');
    assert.equal(await page.textContent('#dialog h3'), 'SQL for Databricks (run in the SQL editor, download each result as CSV)');
    const script = await page.inputValue('#dialog textarea.code');
    assert.match(script, /^-- Ruvek: run each query in the Databricks SQL editor/);
    assert.match(script, /lower\(table_catalog\) IN \('main', 'sales_prod'\)/);
    assert.deepEqual(sent(traffic, 'dbx_script'), [{ scope: { catalogs: ['main', 'sales_prod'], schemas: [], tables: [], days: 90 } }]);
    await context.close();
  });
});
