// The data-assessment pages in headless Chromium through the real program's browser door: the
// run dialog at the profiling depth, the review of a large run, and folding marked copies. The
// profiling statements run on a PostgreSQL server started here, which the program reaches only
// because the environment names it.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startProgram, launchBrowser, openPage, waitReady, commandsOf, opsOf } from './harness.mjs';
import { startDatabaseServer } from '../support/database_server.mjs';

let database;
let program;
let browser;
let opened;
let page;
let reviewFile;

// A run of 250 pending keys (the first three strong between real tables) and one weak copy.
function reviewModel() {
  const tables = ['orders', 'customers', 'regions', 'stores'].map((name, index) => ({
    id: `t-${name}`,
    kind: 'table',
    name,
    columns: [{ name: 'id', data_type: 'int', key: 'pk' }, { name: `ref_${index}`, data_type: 'int' }],
  }));
  const key = (index) => ({
    id: `fk:${String(index).padStart(3, '0')}`,
    kind: 'foreign_key',
    source: index < 3 ? tables[index].id : `ghost-${index}`,
    source_column: `ref_${index}`,
    target: 't-regions',
    target_column: 'id',
    score: index < 3 ? 0.9 : 0.6,
    tier: index < 3 ? 'strong' : 'probable',
    evidence: [{ signal: 'name', weight: index < 3 ? 0.9 : 0.6, detail: 'named like the key' }],
  });
  const copy = {
    id: 'hop:t-stores<t-orders',
    kind: 'collapse_hop',
    source: 't-stores',
    target: 't-orders',
    score: 0.3,
    tier: 'hint',
    evidence: [{ signal: 'shape', weight: 0.3, detail: 'same columns' }],
    hop: 'pure_copy',
  };
  return {
    format_version: 1,
    name: 'Review',
    next_id: 20,
    elements: tables,
    relationships: [],
    views: [{ id: 'view-1', name: 'Tables', viewpoint: 'data_model', nodes: tables.map((t, i) => ({ element: t.id, x: 60 + 260 * i, y: 60 })) }],
    assessments: {
      runs: [{
        id: 'assess-7',
        at: '2026-03-01T09:05:07Z',
        scope: { kind: 'model' },
        depth: 'lineage',
        snapshot: [],
        suggestions: [...Array.from({ length: 250 }, (_, i) => key(i)), copy],
        summary: { tables: 4, columns: 8, stable_columns: 0, known_keys: 4, confirmed_renames: 0, proposed_renames: 0, suggestions: 251 },
      }],
    },
  };
}

before(async () => {
  database = await startDatabaseServer('postgresql');
  if (database) {
    database.freshDatabase('main');
    const made = database.runScript(`
      CREATE SCHEMA sales;
      CREATE TABLE sales.customers (customer_id int);
      INSERT INTO sales.customers SELECT g FROM generate_series(1, 100) g;
      CREATE TABLE sales.orders (customer_id int);
      INSERT INTO sales.orders SELECT 1 + g % 100 FROM generate_series(1, 500) g;`, 'main');
    assert.ok(made.ok, made.output);
  }
  program = await startProgram({
    env: (work) => {
      reviewFile = join(work, 'review.quav.json');
      writeFileSync(reviewFile, JSON.stringify(reviewModel()));
      const script = join(work, 'dialogs.json');
      writeFileSync(script, JSON.stringify(Array.from({ length: 10 }, () => reviewFile)));
      const env = { RUVEK_DIALOG_SCRIPT: script };
      if (database) env.RUVEK_PROFILE_DATABASE = `host=${join(database.folder, 'socket')} user=quav dbname=main`;
      return env;
    },
  });
  browser = await launchBrowser();
  opened = await openPage(browser, program.address);
  page = opened.page;
  assert.equal(await waitReady(page), 'true');
});

after(async () => {
  await browser?.close();
  await program?.stop();
  await database?.stop();
});

beforeEach(async () => {
  await page.evaluate(() => {
    if (document.getElementById('dialog')?.open) document.getElementById('dialog').close();
    localStorage.removeItem('quav-studio-profile');
  });
  opened.traffic.length = 0;
});

const dialogText = () => page.evaluate(() => document.getElementById('dialog-form').innerText);

async function openReviewModel() {
  await page.evaluate(async () => {
    ruvekTest.setSnapshot(await ruvekTest.invoke('open_model', {}), { resetView: true });
    ruvekTest.switchView('view-1');
  });
}

test('"3 · Profiling" runs a lineage assessment, then profiles the new run and remembers its options', async (t) => {
  assert.ok(database, 'PostgreSQL did not start (scripts/setup installs it)');
  await page.evaluate(async () => {
    await ruvekTest.invoke('new_model', {});
    const add = async (op) => (await ruvekTest.invoke('apply', { op })).created;
    const viewId = await add({ op: 'add_view', name: 'Shop', viewpoint: 'data_model' });
    const table = (name, fullName, columns, x) =>
      add({
        op: 'add_element', kind: 'table', name, view: viewId, x, y: 60,
        patch: { technology: 'Snowflake', properties: { 'sql.full_name': fullName }, columns },
      });
    await table('customers', 'MAIN.SALES.CUSTOMERS', [{ name: 'customer_id', data_type: 'int', key: 'pk' }], 60);
    await table('orders', 'MAIN.SALES.ORDERS', [{ name: 'order_id', data_type: 'int', key: 'pk' }, { name: 'customer_id', data_type: 'int' }], 360);
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
    ruvekTest.switchView(viewId);
    ruvekTest.assessmentDialog();
  });
  await page.click('#dialog-form [data-choice="profiling"]');
  await page.fill('#dialog-form [data-field="pct"]', '100');
  await page.dispatchEvent('#dialog-form [data-field="pct"]', 'change');
  await page.click('#dialog-form button:has-text("Run assessment")');
  await page.waitForSelector('#dialog-form .assess-review');

  const sent = [...opened.traffic].sort((a, b) => a.seq - b.seq);
  const runAt = sent.findIndex((entry) => entry.args?.op?.op === 'run_assessment');
  const profileAt = sent.findIndex((entry) => entry.command === 'assessment_profile');
  assert.ok(runAt >= 0 && profileAt > runAt, commandsOf(opened.traffic).join(', '));
  const [run] = opsOf(opened.traffic).filter((op) => op?.op === 'run_assessment');
  assert.equal(run.depth, 'lineage');
  const profiled = opened.traffic.find((entry) => entry.command === 'assessment_profile').args;
  const runs = await page.evaluate(() => ruvekTest.model().assessments.runs);
  assert.equal(profiled.run, runs.at(-1).id);
  assert.equal(profiled.samplePct, 100);
  assert.equal(profiled.warehouseId, null);
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('quav-studio-profile'))), { pct: 100, max: 50, warehouse: null });
  // Either the keys were profiled on the stand-in, or the run had none to profile; both say so.
  const ran = runs.at(-1).depth === 'profiling';
  if (ran) assert.match(await dialogText(), /Profiling: \d+ key\(s\) checked on a 100% sample/);
  else assert.match(await page.evaluate(() => document.getElementById('toast').textContent), /Profiling did not run: nothing to profile/);
});

test('the profiling options list the connected workspace\'s SQL warehouses and send the one chosen', async () => {
  await page.evaluate(async () => {
    await ruvekTest.invoke('new_model', {});
    const add = async (op) => (await ruvekTest.invoke('apply', { op })).created;
    const viewId = await add({ op: 'add_view', name: 'Shop', viewpoint: 'data_model' });
    const table = (name, columns, x) => add({ op: 'add_element', kind: 'table', name, view: viewId, x, y: 60, patch: { columns } });
    await table('customers', [{ name: 'customer_id', data_type: 'int', key: 'pk' }], 60);
    await table('orders', [{ name: 'order_id', data_type: 'int', key: 'pk' }, { name: 'customer_id', data_type: 'int' }], 360);
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
    ruvekTest.switchView(viewId);
    // What the Databricks dialog keeps after a connect came through.
    ruvekTest.state.dbx = {
      connected: true, host: 'https://adb-1.azuredatabricks.net', user: 'ada@example.com', catalogs: [],
      warehouses: [{ id: 'wh-1', name: 'Shared', state: 'RUNNING' }, { id: 'wh-2', name: 'Small' }],
    };
    ruvekTest.assessmentDialog();
  });
  try {
    await page.click('#dialog-form [data-choice="profiling"]');
    const options = await page.$$eval('#dialog-form [data-field="warehouse"] option', (all) => all.map((option) => [option.value, option.textContent]));
    assert.deepEqual(options, [['wh-1', 'Shared (running)'], ['wh-2', 'Small']]);
    assert.match(await dialogText(), /Databricks: connected\. Snowflake: /);
    await page.selectOption('#dialog-form [data-field="warehouse"]', 'wh-2');
    const profiling = page.waitForRequest((request) => request.url().endsWith('/invoke/assessment_profile'), { timeout: 60000 });
    await page.click('#dialog-form button:has-text("Run assessment")');
    assert.equal(JSON.parse((await profiling).postData()).warehouseId, 'wh-2');
    assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('quav-studio-profile'))).warehouse, 'wh-2');
  } finally {
    await page.evaluate(() => { ruvekTest.state.dbx = null; });
  }
});

test('a review of 250 pending keys shows 200 rows, says how many more, and accepts the strong ones as one step', async () => {
  await openReviewModel();
  await page.evaluate(() => ruvekTest.assessmentReview('assess-7'));
  await page.waitForSelector('#dialog-form [data-group="keys"]');
  const keys = await page.evaluate(() => ({
    title: document.querySelector('[data-group="keys"] h4').textContent,
    rows: document.querySelectorAll('[data-group="keys"] .assess-row').length,
    more: document.querySelector('[data-group="keys"] [data-part="more"]').textContent,
  }));
  assert.deepEqual(keys, { title: 'Foreign keys (250)', rows: 200, more: '…and 50 more. Narrow the scope to review them.' });

  // A copy of tier hint can only be dismissed.
  const copyButtons = await page.evaluate(() =>
    [...document.querySelectorAll('[data-group="copies"] .assess-row button')].map((button) => button.textContent));
  assert.deepEqual(copyButtons, ['Dismiss']);

  const before = await page.evaluate(() => ruvekTest.state.snap.history.undo.length);
  await page.click('#dialog-form [data-action="accept-strong"]');
  await page.waitForFunction(() => document.querySelector('#dialog-form [data-group="keys"] h4')?.textContent === 'Foreign keys (247)');
  const history = await page.evaluate(() => ruvekTest.state.snap.history.undo);
  assert.equal(history.length, before + 1);
  assert.equal(history[0], 'Accept 3 strong keys');
  const decided = opsOf(opened.traffic).filter((op) => op?.op === 'batch');
  assert.equal(decided.length, 1);
  assert.deepEqual(decided[0].ops.map((op) => [op.op, op.suggestion, op.accept]), [
    ['decide_assessment', 'fk:000', true],
    ['decide_assessment', 'fk:001', true],
    ['decide_assessment', 'fk:002', true],
  ]);
  assert.equal(await page.$('#dialog-form [data-action="accept-strong"]'), null);
});

test('folding marked copies is one step, and a view without any says how to mark them', async () => {
  await openReviewModel();
  const start = await page.evaluate(() => ruvekTest.state.snap.history.undo.length);
  await page.evaluate(async () => {
    await ruvekTest.apply({ op: 'update_element', id: 't-stores', patch: { properties: { 'assess.passthrough': 'true' } } });
    await ruvekTest.apply({ op: 'add_relationship', kind: 'data_flow', source: 't-orders', target: 't-stores' });
    await ruvekTest.apply({ op: 'add_relationship', kind: 'data_flow', source: 't-stores', target: 't-customers' });
  });
  // The three set-up steps are in the page's copy before the fold is counted.
  await page.waitForFunction((count) => ruvekTest.state.snap.history.undo.length === count + 3, start);
  const before = start + 3;
  await page.evaluate(() => ruvekTest.toggleFoldCopies());
  await page.waitForFunction((count) => ruvekTest.state.snap.history.undo.length === count + 1, before);
  const after = await page.evaluate(() => ({ label: ruvekTest.state.snap.history.undo[0], kinds: ruvekTest.currentView().properties['fold.kinds'] }));
  assert.deepEqual(after, { label: 'Fold 1 copy into lines', kinds: 'passthrough' });

  await page.evaluate(() => ruvekTest.toggleFoldCopies());
  await page.waitForFunction((count) => ruvekTest.state.snap.history.undo[0] === 'Show copies' && ruvekTest.state.snap.history.undo.length === count + 2, before);

  await page.evaluate(async () => {
    await ruvekTest.apply({ op: 'update_element', id: 't-stores', patch: { properties: { 'assess.passthrough': '' } } });
    ruvekTest.toggleFoldCopies();
  });
  await page.waitForFunction(() => document.getElementById('toast')?.textContent.includes('No marked copies with data flowing in and out on this view. Mark them in a data assessment (depth 2).'));
});

// The dialog as the Model menu opens it: the focus on the scope that is chosen, not the first
// radio button, and each choice's words apart from its hint ("Tables on this view0 on …").
test('the run dialog puts the focus on the chosen scope and keeps each choice apart from its hint', async () => {
  await page.evaluate(async () => ruvekTest.setSnapshot(await ruvekTest.invoke('load_sample', { name: 'hr-vault' }), { resetView: true }));
  await page.click('#model-btn');
  await page.click('.fd-item[data-cmd="assessment"]');
  await page.waitForSelector('#dialog[open] .assess-scope');
  const focused = await page.evaluate(() => ({ radio: document.activeElement?.type === 'radio', checked: document.activeElement?.checked, name: document.activeElement?.name }));
  assert.deepEqual(focused, { radio: true, checked: true, name: 'assess-scope' });
  const crowded = await page.evaluate(() =>
    [...document.querySelectorAll('#dialog-form .assess-scope .choice-row, #dialog-form .assess-depth .choice-row')]
      .map((row) => {
        const [words, hint] = row.querySelectorAll(':scope > span');
        const a = words.getBoundingClientRect();
        const b = hint.getBoundingClientRect();
        // Apart when the hint starts a little after the words, or on a line of its own.
        return b.left >= a.right + 4 || b.top >= a.bottom - 1 ? null : row.textContent;
      })
      .filter(Boolean),
  );
  assert.deepEqual(crowded, []);
  await page.keyboard.press('Escape');
});
