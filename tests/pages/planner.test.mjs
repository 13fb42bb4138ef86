// The reference-architecture dialog and the lane bands in headless Chromium through the real
// program's browser door: what the dialog offers in each state, when it asks for a preview
// again, what Create and re-lay send, how the bands are drawn, and the Reference lane field.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { startProgram, launchBrowser, openPage, waitReady, artifactPath, recordedSoFar } from './harness.mjs';

let program;
let browser;
let opened;
let page;

before(async () => {
  program = await startProgram();
  browser = await launchBrowser();
  opened = await openPage(browser, program.address);
  page = opened.page;
  assert.equal(await waitReady(page), 'true');
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const INJECT = '<img src=x onerror="window.__injected=1">';

// A small pipeline: a source table feeds a job, which writes a table a report reads.
beforeEach(async () => {
  await page.evaluate(async () => {
    if (ruvekTest.sharedDialog().open) ruvekTest.sharedDialog().close();
    await ruvekTest.invoke('new_model', {});
    const add = async (op) => (await ruvekTest.invoke('apply', { op })).created;
    const viewId = await add({ op: 'add_view', name: 'Flow', viewpoint: 'custom' });
    const orders = await add({ op: 'add_element', kind: 'table', name: 'Orders', view: viewId, x: 40, y: 40 });
    const load = await add({ op: 'add_element', kind: 'pipeline', name: 'Load orders', view: viewId, x: 300, y: 40 });
    const sales = await add({ op: 'add_element', kind: 'table', name: 'Sales', view: viewId, x: 560, y: 40 });
    const revenue = await add({ op: 'add_element', kind: 'report', name: 'Revenue', view: viewId, x: 820, y: 40 });
    await add({ op: 'add_relationship', kind: 'data_flow', source: orders, target: load });
    await add({ op: 'add_relationship', kind: 'data_flow', source: load, target: sales });
    await add({ op: 'add_relationship', kind: 'reads', source: revenue, target: sales });
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
    ruvekTest.switchView(viewId);
    ruvekTest.state.selection = null;
    ruvekTest.render();
    window.__ids = { orders, load, sales, revenue, viewId };
  });
});

const ids = () => page.evaluate(() => window.__ids);
const previews = () => opened.traffic.filter((call) => call.command === 'reference_preview');

const recorded = () => recordedSoFar(page, opened.traffic);

async function openDialogAndWait() {
  const before = previews().length;
  await page.evaluate(() => ruvekTest.runCommand('reference-architecture'));
  await page.waitForSelector('#dialog[open] .ref-preview table, #dialog[open] .ref-preview p');
  return before;
}

function radioStates() {
  return page.evaluate(() =>
    Object.fromEntries(
      [...document.querySelectorAll('#dialog input[name="ref-scope"]')].map((input) => [
        input.value,
        { checked: input.checked, disabled: input.disabled, hint: input.parentElement.querySelector('.hint').textContent },
      ]),
    ),
  );
}

test('the dialog offers what the window holds: an open view, a planned view, no view, no selection', async () => {
  const { viewId, orders, load } = await ids();

  // An open view that is not planned, nothing selected.
  const start = await openDialogAndWait();
  let radios = await radioStates();
  assert.deepEqual(radios.view, { checked: true, disabled: false, hint: '“Flow”, 4 boxes' });
  assert.equal(radios.model.checked, false);
  assert.equal(radios.model.hint, '4 elements');
  assert.deepEqual(radios.selection, { checked: false, disabled: true, hint: '0 selected' });
  assert.equal(await page.locator('#dialog [data-action="relayout"]').count(), 0);
  // The back end's preview fills the table, naming the job.
  assert.match(await page.locator('#dialog .ref-preview table').textContent(), /Load orders/);
  const first = previews()[start].args.options;
  assert.equal(first.from_view, viewId);
  assert.deepEqual(first.ids, []);
  assert.equal(first.detail, 'overview');
  assert.equal(first.cloud, '');
  assert.equal('name' in first, false);
  for (const key of ['bands', 'route', 'flows_only', 'placeholders']) assert.equal(first[key], true, key);
  await page.evaluate(() => ruvekTest.sharedDialog().close());

  // Two selected: the selection is offered and sends their ids.
  await page.evaluate(({ a, b }) => {
    ruvekTest.state.selection = { type: 'multi', ids: [a, b] };
    ruvekTest.render();
  }, { a: orders, b: load });
  await openDialogAndWait();
  radios = await radioStates();
  assert.deepEqual(radios.selection, { checked: false, disabled: false, hint: '2 selected' });
  const asked = previews().length;
  await page.locator('#dialog input[name="ref-scope"][value="selection"]').check();
  await recorded();
  assert.equal(previews().length, asked + 1);
  const chosen = previews().at(-1).args.options;
  assert.deepEqual(chosen.ids, [orders, load]);
  assert.equal(chosen.from_view, null);
  await page.evaluate(() => ruvekTest.sharedDialog().close());

  // A planned view: This view is disabled, the whole model chosen, re-lay offered.
  await page.evaluate(async (id) => {
    await ruvekTest.apply({ op: 'update_view', id, properties: { 'ref.planner': 'databricks-lakehouse' } });
    ruvekTest.state.selection = null;
  }, viewId);
  await openDialogAndWait();
  radios = await radioStates();
  assert.equal(radios.view.disabled, true);
  assert.equal(radios.model.checked, true);
  assert.equal(await page.locator('#dialog [data-action="relayout"]').textContent(), 'Lay out this view again');
  await page.evaluate(() => ruvekTest.sharedDialog().close());

  // No view open.
  await page.evaluate(() => {
    ruvekTest.state.viewId = null;
    ruvekTest.render();
  });
  await openDialogAndWait();
  radios = await radioStates();
  assert.deepEqual(radios.view, { checked: false, disabled: true, hint: 'no view open' });
  assert.equal(radios.model.checked, true);
  assert.equal(previews().at(-1).args.options.from_view, null);
  await page.evaluate(() => ruvekTest.sharedDialog().close());
});

test('scope, detail and the bands box ask for a new preview; route, lines, placeholders and cloud do not', async () => {
  await openDialogAndWait();
  const cases = [
    { change: () => page.locator('#dialog [data-field="ref-route"]').uncheck(), asks: false },
    { change: () => page.locator('#dialog [data-field="ref-flows_only"]').uncheck(), asks: false },
    { change: () => page.locator('#dialog [data-field="ref-placeholders"]').uncheck(), asks: false },
    { change: () => page.locator('#dialog [data-field="ref-cloud"]').selectOption('aws'), asks: false },
    { change: () => page.locator('#dialog [data-field="ref-detail"]').selectOption('detailed'), asks: true },
    { change: () => page.locator('#dialog input[name="ref-scope"][value="model"]').check(), asks: true },
    { change: () => page.locator('#dialog [data-field="ref-bands"]').uncheck(), asks: true },
  ];
  for (const [i, c] of cases.entries()) {
    const before = previews().length;
    await c.change();
    await recorded();
    assert.equal(previews().length, before + (c.asks ? 1 : 0), `case ${i}`);
  }
  const last = previews().at(-1).args.options;
  assert.equal(last.bands, false);
  assert.equal(last.detail, 'detailed');
  assert.equal(last.cloud, 'aws');
  await page.evaluate(() => ruvekTest.sharedDialog().close());
});

test('the preview lists lanes and the left-out names, cut with an ellipsis', async () => {
  // The reply is made up so the hint's cut at 25 of 30 names shows.
  const shown = await page.evaluate(() => {
    const reply = {
      lanes: [{ lane: 'source', label: 'Source', boxes: 2, elements: 1234, names: ['A', 'B'] }],
      left_out: Array.from({ length: 25 }, (_, i) => `n${i}`),
      left_out_count: 30,
    };
    const parts = ruvekTest.referencePreviewTable(reply);
    return { cells: [...parts[0].querySelectorAll('tbody td')].map((td) => td.textContent.trim()), hint: parts[1].textContent };
  });
  assert.deepEqual(shown.cells, ['Source', '2', '1,234', 'A, B']);
  assert.match(shown.hint, /^Left out \(30\): n0, n1, .*n24…\. Infrastructure, teams/);
  const noHint = await page.evaluate(() => ruvekTest.referencePreviewTable({ lanes: [], left_out: [], left_out_count: 0 }).length);
  assert.equal(noHint, 1);
});

test('Create switches to the planned view; a re-lay sends the view to replace and no from_view', async () => {
  const { viewId } = await ids();
  await openDialogAndWait();
  await page.locator('#dialog [data-action="create"]').click();
  await page.waitForFunction((old) => ruvekTest.state.viewId && ruvekTest.state.viewId !== old, viewId, { timeout: 10000 });
  const created = await page.evaluate(() => ruvekTest.currentView());
  assert.equal(created.properties['ref.planner'], 'databricks-lakehouse');
  assert.equal(await page.evaluate(() => ruvekTest.sharedDialog().open), false);
  const sent = opened.traffic.filter((call) => call.command.startsWith('apply')).at(-1).args.op;
  assert.equal(sent.op, 'reference_architecture');
  assert.equal(sent.options.replace, null);
  assert.equal(sent.options.from_view, viewId);
  // The bands lie in the rearmost layer, behind every box.
  const layer = await page.evaluate(() => document.querySelector('#layer-bounds > g.lanes') !== null);
  assert.equal(layer, true);

  await openDialogAndWait();
  await page.locator('#dialog [data-action="relayout"]').click();
  await page.waitForFunction(() => !ruvekTest.sharedDialog().open, null, { timeout: 10000 });
  const again = opened.traffic.filter((call) => call.command.startsWith('apply')).at(-1).args.op;
  assert.equal(again.options.replace, created.id);
  assert.equal(again.options.from_view, null);
  // Laid out again from the view it was planned from, not the whole model.
  const nodes = await page.evaluate(() => ruvekTest.currentView().nodes.map((node) => node.element).sort());
  assert.deepEqual(nodes, created.nodes.map((node) => node.element).sort());
});

test('a failing create keeps the dialog open with the error in the status line', async () => {
  await page.evaluate(async () => {
    await ruvekTest.invoke('new_model', {});
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
  });
  await openDialogAndWait();
  await page.locator('#dialog [data-action="create"]').click();
  await page.waitForSelector('#dialog .ref-status.error');
  assert.match(await page.locator('#dialog .ref-status').textContent(), /nothing to place/);
  assert.equal(await page.evaluate(() => ruvekTest.sharedDialog().open), true);
  await page.evaluate(() => ruvekTest.sharedDialog().close());
});

test('lane bands: behind the boxes, numbered heads, cut captions, markup as text, bad numbers skipped', async () => {
  const { viewId } = await ids();
  const long = 'x'.repeat(100);
  const bands = [
    ...['source', 'ingest', 'transform', 'process', 'serve', 'analysis'].map((lane, i) => ({
      lane,
      name: lane,
      group: 'main',
      x: i * 330,
      y: 0,
      w: lane === 'source' ? 300 : 324,
      h: 400,
      products: lane === 'source' ? long : undefined,
      placeholder: lane === 'ingest' ? 'Usually Auto Loader' : undefined,
    })),
    { lane: 'silver', name: 'Silver', group: 'storage', x: 0, y: 460, w: 252, h: 100, placeholder: 'Cleaned tables' },
    { lane: 'governance', name: INJECT, group: 'common', x: 300, y: 460, w: 252, h: 168 },
    { lane: 'gold', name: 'Huge', group: 'storage', x: 0, y: 0, w: 1e999, h: 10 },
    { lane: 'gold', name: 'Text', group: 'storage', x: '0', y: 0, w: 10, h: 10 },
  ];
  const text = JSON.stringify(bands).replace('"w":null', '"w":1e999');
  await page.evaluate(async ({ id, lanes }) => {
    await ruvekTest.apply({ op: 'update_view', id, properties: { lanes } });
    ruvekTest.render();
  }, { id: viewId, lanes: text });
  const drawn = await page.evaluate(() => {
    const group = document.querySelector('#layer-bounds > g.lanes');
    return {
      first: document.querySelector('#layer-bounds').firstElementChild === group,
      boxes: document.querySelectorAll('#layer-nodes [data-id]').length,
      bands: group.querySelectorAll('.lane-band').length,
      nums: [...group.querySelectorAll('.lane-num')].map((t) => t.textContent),
      titles: [...group.querySelectorAll('.lane-title')].map((t) => t.textContent),
      titleX: [...group.querySelectorAll('.lane-title')].map((t) => Number(t.getAttribute('x'))),
      products: group.querySelector('.lane-products').textContent,
      placeholders: [...group.querySelectorAll('.lane-placeholder')].map((r) => Number(r.getAttribute('y'))),
      nodeHeight: ruvekTest.boxSizes().node_height,
      injected: window.__injected ?? null,
      images: group.querySelectorAll('img, image').length,
      box: ruvekTest.lanesBox(ruvekTest.currentView()),
    };
  });
  assert.equal(drawn.first, true);
  assert.equal(drawn.boxes > 0, true);
  assert.equal(drawn.bands, 8);
  assert.deepEqual(drawn.nums, ['1', '2', '3', '4', '5', '6']);
  assert.equal(drawn.titles[0], 'SOURCE');
  assert.equal(drawn.titles[6], 'STORAGE · SILVER');
  assert.equal(drawn.titles[7], `COMMON · ${INJECT.toUpperCase()}`);
  assert.deepEqual([drawn.titleX[0], drawn.titleX[6]], [38, 16]);
  // A caption of 100 characters in a band 300 wide keeps 45 and the ellipsis.
  assert.equal(drawn.products, `${'x'.repeat(45)}…`);
  // In a main band 400 high the placeholder sits halfway down; elsewhere at y + 58.
  assert.deepEqual(drawn.placeholders, [Math.max(58, Math.round(200 - drawn.nodeHeight / 2)), 460 + 58]);
  assert.equal(drawn.injected, null);
  assert.equal(drawn.images, 0);
  assert.deepEqual(drawn.box, { x0: 0, y0: 0, x1: 5 * 330 + 324, y1: 460 + 168 });
  await page.screenshot({ path: artifactPath('planner-lanes.png') });

  const cuts = await page.evaluate(() => [ruvekTest.fitLaneText('x'.repeat(100), 276).length, ruvekTest.fitLaneText('abcdefghij', 10), ruvekTest.fitLaneText('short', 300)]);
  assert.deepEqual(cuts, [46, 'abcdefg…', 'short']);

  for (const broken of ['{"lane":"source"}', 'not json', '']) {
    const result = await page.evaluate(async ({ id, lanes }) => {
      await ruvekTest.apply({ op: 'update_view', id, properties: { lanes: lanes || ' ' } });
      ruvekTest.render();
      return { drawn: document.querySelectorAll('#layer-bounds .lane-band').length, box: ruvekTest.lanesBox(ruvekTest.currentView()) };
    }, { id: viewId, lanes: broken });
    assert.deepEqual(result, { drawn: 0, box: null }, broken);
  }
});

test('the Reference lane field: Automatic removes ref.lane, Leave out stores none', async () => {
  const { orders } = await ids();
  await page.evaluate((id) => {
    ruvekTest.state.selection = { type: 'element', id };
    ruvekTest.render();
  }, orders);
  const field = page.locator('select[data-field="ref-lane"]');
  await field.waitFor();
  assert.equal(await field.inputValue(), '');
  const labels = await field.locator('option').allTextContents();
  assert.equal(labels.length, 16);
  assert.deepEqual([labels[0], labels[4], labels[15]], ['Automatic', 'Query & Process', 'Leave out']);
  const laneOf = () => page.evaluate((id) => ruvekTest.elementById(id).properties?.['ref.lane'] ?? null, orders);

  await field.selectOption('none');
  await page.waitForFunction((id) => ruvekTest.elementById(id).properties?.['ref.lane'] === 'none', orders);
  assert.equal(await laneOf(), 'none');
  await page.locator('select[data-field="ref-lane"]').selectOption('');
  await page.waitForFunction((id) => !('ref.lane' in (ruvekTest.elementById(id).properties || {})), orders);
  assert.equal(await laneOf(), null);
});
