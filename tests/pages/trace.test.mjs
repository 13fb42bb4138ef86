// The trace panel in headless Chromium through the real program's browser door: when it asks
// the back end again, what it shows, and the report it copies.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { startProgram, launchBrowser, openPage, waitReady, recordedSoFar, clickBox } from './harness.mjs';

let program;
let browser;
let opened;
let page;

before(async () => {
  program = await startProgram();
  browser = await launchBrowser();
  opened = await openPage(browser, program.address, {
    before: (p) => p.context().grantPermissions(['clipboard-read', 'clipboard-write']),
  });
  page = opened.page;
  assert.equal(await waitReady(page), 'true');
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

// Orders (a table) feeds the job Load, which feeds the table Sales, which the report Revenue
// reads: three steps downstream, one of them used by people. The job's name is markup, which
// must show as text.
const LOAD = '<img src=x onerror="window.__injected=1">Load';

beforeEach(async () => {
  await page.evaluate(async (loadName) => {
    ruvekTest.closeTrace();
    await ruvekTest.invoke('new_model', {});
    const add = async (op) => (await ruvekTest.invoke('apply', { op })).created;
    const viewId = await add({ op: 'add_view', name: 'Flow', viewpoint: 'custom' });
    const orders = await add({
      op: 'add_element',
      kind: 'table',
      name: 'Orders',
      view: viewId,
      x: 40,
      y: 40,
      patch: { columns: [{ name: 'order_id', data_type: 'INT', key: 'pk' }] },
    });
    const load = await add({ op: 'add_element', kind: 'pipeline', name: loadName, view: viewId, x: 300, y: 40 });
    const sales = await add({ op: 'add_element', kind: 'table', name: 'Sales', view: viewId, x: 560, y: 40 });
    const revenue = await add({ op: 'add_element', kind: 'report', name: 'Revenue', x: 820, y: 40 });
    await add({ op: 'add_relationship', kind: 'data_flow', source: orders, target: load });
    await add({ op: 'add_relationship', kind: 'data_flow', source: load, target: sales });
    await add({ op: 'add_relationship', kind: 'data_flow', source: sales, target: revenue });
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
    ruvekTest.switchView(viewId);
    window.__ids = { orders, load, sales, revenue, viewId };
  }, LOAD);
});

const ids = () => page.evaluate(() => window.__ids);
const traceCalls = () => opened.traffic.filter((call) => call.command === 'trace');

const recorded = () => recordedSoFar(page, opened.traffic);

async function openOn(id) {
  const before = traceCalls().length;
  await page.evaluate((root) => ruvekTest.openTrace(root), id);
  await page.waitForSelector('#trace-panel .trace-summary');
  return before;
}

test('pans and plain redraws send no trace; a new snapshot, column or depth sends one each', async () => {
  const { orders } = await ids();
  const start = await openOn(orders);
  assert.equal(traceCalls().length, start + 1);

  const area = await page.locator('#canvas-wrapper').boundingBox();
  for (let i = 0; i < 50; i += 1) {
    const x = area.x + 120;
    const y = area.y + area.height - 120;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + 15, y - 10, { steps: 2 });
    await page.mouse.up();
  }
  await page.evaluate(() => {
    for (let i = 0; i < 20; i += 1) ruvekTest.render();
  });
  await recorded();
  assert.equal(traceCalls().length, start + 1, 'panning and redrawing asked again');

  await page.selectOption('#trace-panel .trace-field:last-of-type select', '5');
  await page.waitForFunction(() => ruvekTest.state.traceState?.result);
  await page.selectOption('#trace-panel .trace-field:last-of-type select', '0');
  await page.waitForFunction(() => ruvekTest.state.traceState?.result);
  await page.selectOption('#trace-panel .trace-field:first-of-type select', 'order_id');
  await page.waitForFunction(() => ruvekTest.state.traceState?.result);
  await page.evaluate(async () => ruvekTest.apply({ op: 'update_element', id: window.__ids.sales, patch: { name: 'Sales 2' } }));
  await page.waitForFunction(() => ruvekTest.state.traceState?.result);
  const sent = traceCalls().slice(start + 1).map((call) => call.args);
  assert.deepEqual(
    sent.map((args) => args.options),
    [
      { column: null, depth: 5 },
      { column: null, depth: null }, // "All" leaves the limit to the back end
      { column: 'order_id', depth: null },
      { column: 'order_id', depth: null },
    ],
  );
});

test('a late reply to an older question does not overwrite the newer answer', async () => {
  const { orders } = await ids();
  await openOn(orders);
  let held = 0;
  let lateAnswered = null;
  const lateAnswer = new Promise((resolve) => {
    lateAnswered = resolve;
  });
  let newerHandedOver = null;
  const newerAnswer = new Promise((resolve) => {
    newerHandedOver = resolve;
  });
  await page.route('**/invoke/trace', async (route) => {
    const args = JSON.parse(route.request().postData() || '{}');
    const response = await route.fetch();
    // The answer for one hop arrives after the answer for all hops has come in. The door hands
    // the replies on in the order the back end gave them, so the page never shows the newer
    // answer first; what it shows at the end is still the newer one.
    if (args.options?.depth === 1) {
      held += 1;
      await newerAnswer;
      await route.fulfill({ response });
      lateAnswered();
      return;
    }
    await route.fulfill({ response });
    newerHandedOver();
  });
  try {
    await page.selectOption('#trace-panel .trace-field:last-of-type select', '1');
    await page.selectOption('#trace-panel .trace-field:last-of-type select', '0');
    await lateAnswer;
    // The late answer has reached the page once a call sent after it is answered.
    await recorded();
    assert.equal(held, 1);
    const shown = await page.evaluate(() => ({
      depth: ruvekTest.state.traceState.depth,
      impact: ruvekTest.state.traceState.result.impact.length,
      tab: document.querySelector('#trace-panel .trace-tab.active').textContent,
    }));
    assert.deepEqual(shown, { depth: 0, impact: 3, tab: 'Impact (3)' });
  } finally {
    await page.unroute('**/invoke/trace');
  }
});

test('shows rows by depth with names as text, and lights the trace up', async () => {
  const { orders, load, sales, revenue } = await ids();
  await openOn(orders);
  const panel = await page.evaluate(() => ({
    groups: [...document.querySelectorAll('#trace-panel .trace-group h4')].map((head) => head.textContent),
    rows: [...document.querySelectorAll('#trace-panel .trace-row')].map((row) => [row.querySelector('strong').textContent, row.title]),
    subs: [...document.querySelectorAll('#trace-panel .trace-row-sub')].map((line) => line.textContent),
    summary: document.querySelector('#trace-panel .trace-summary').textContent,
    critical: [...document.querySelectorAll('#trace-panel .chip.warn')].map((chip) => chip.textContent),
    injected: Boolean(window.__injected) || Boolean(document.querySelector('#trace-panel img')),
    chip: document.getElementById('hl-text').textContent,
    highlighted: [...ruvekTest.state.highlight.ids].sort(),
  }));
  assert.deepEqual(panel.groups, ['Directly (1)', '2 hops away (1)', '3 hops away (1)']);
  assert.deepEqual(panel.rows, [
    [LOAD, 'Show on this view'],
    ['Sales', 'Show on this view'],
    ['Revenue', 'Not on this view: click to find it'],
  ]);
  assert.equal(panel.subs[0], 'Pipeline · gets data from Orders');
  assert.equal(panel.subs[1], `Table · gets data from ${LOAD}`);
  assert.equal(panel.summary, '3 elements affected');
  assert.deepEqual(panel.critical, ['Revenue']);
  assert.equal(panel.injected, false);
  assert.equal(panel.chip, 'Orders: 0 upstream, 3 downstream, 3 affected (some are not on this view)');
  assert.deepEqual(panel.highlighted, [orders, load, sales, revenue].sort());

  await page.click('#trace-panel .trace-tab[data-tab="upstream"]');
  assert.equal(await page.textContent('#trace-panel .trace-empty'), 'No recorded sources.');
});

test('the copied report is the Markdown of the trace', async () => {
  const { orders } = await ids();
  await openOn(orders);
  await page.click('#trace-panel .trace-actions button:has-text("Copy report")');
  await page.waitForFunction(() => document.getElementById('toast').textContent === 'Impact report copied');
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  const steps = [`- 1 · **${LOAD}** — Pipeline, gets data from Orders`, `- 2 · **Sales** — Table, gets data from ${LOAD}`, '- 3 · **Revenue** — Report, gets data from Sales'];
  assert.equal(
    copied,
    ['# Impact of Orders', '', '3 affected, 3 downstream, 0 upstream.', '', '**Used directly:** Revenue', '', '## Affected', '', ...steps, '', '## Downstream', '', ...steps, ''].join('\n'),
  );

  await page.selectOption('#trace-panel .trace-field:last-of-type select', '2');
  await page.waitForFunction(() => ruvekTest.state.traceState?.result?.impact.length === 2);
  const limited = await page.evaluate(() => ruvekTest.traceReport());
  assert.ok(limited.includes('\n2 affected, 2 downstream, 0 upstream (within 2 hops).\n'), limited);
  assert.ok(!limited.includes('**Used directly:**'), limited);
});

test('T on a selected box asks for its trace once and shows the answer', async () => {
  const { orders } = await ids();
  const before = traceCalls().length;
  await page.click(`#layer-nodes .node[data-id="${orders}"]`);
  await page.keyboard.press('t');
  await page.locator('#trace-panel .trace-summary', { hasText: '3 elements affected' }).waitFor();
  assert.equal(traceCalls().length, before + 1);
  assert.equal(await page.locator('#trace-panel', { hasText: 'Tracing…' }).count(), 0);
});

test('deleting the traced element closes the panel; Esc closes it too', async () => {
  const { orders, sales } = await ids();
  await openOn(orders);
  await page.evaluate((id) => ruvekTest.apply({ op: 'delete_element', id }), orders);
  await page.waitForFunction(() => document.getElementById('trace-panel').hidden && ruvekTest.state.traceState === null);
  assert.equal(await page.evaluate(() => ruvekTest.state.highlight), null);

  await openOn(sales);
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.getElementById('trace-panel').hidden), true);
});

test('another root starts on Impact; the same root keeps its tab and depth', async () => {
  const { orders, sales } = await ids();
  await openOn(orders);
  await page.click('#trace-panel .trace-tab[data-tab="downstream"]');
  await page.selectOption('#trace-panel .trace-field:last-of-type select', '3');
  await page.evaluate((id) => ruvekTest.openTrace(id), orders);
  assert.deepEqual(await page.evaluate(() => [ruvekTest.state.traceState.tab, ruvekTest.state.traceState.depth]), ['downstream', 3]);
  await page.evaluate((id) => ruvekTest.openTrace(id), sales);
  assert.deepEqual(await page.evaluate(() => [ruvekTest.state.traceState.tab, ruvekTest.state.traceState.depth]), ['impact', 3]);
});

test('opens the trace as a view of its own and lights it up there', async () => {
  const { orders } = await ids();
  await openOn(orders);
  await page.selectOption('#trace-panel .trace-field:last-of-type select', '2');
  await page.waitForFunction(() => ruvekTest.state.traceState?.result);
  await page.click('#trace-panel .trace-actions button:has-text("Open as view")');
  await page.waitForFunction(() => ruvekTest.state.viewId?.startsWith('trace:') && ruvekTest.state.highlight?.viewId === ruvekTest.state.viewId);
  const sent = opened.traffic.filter((call) => ['apply', 'apply_delta'].includes(call.command) && call.args?.op?.op === 'trace_view');
  assert.deepEqual(sent.at(-1).args.op, { op: 'trace_view', element: orders, column: null, depth: 2 });
  assert.equal(await page.evaluate(() => ruvekTest.state.highlight.trace), true);
  assert.equal(await page.textContent('#hl-text'), 'Orders: 0 upstream, 2 downstream, 2 affected');
});

test('a double-click on a column row of a table card traces that column and stays on the view', async () => {
  const { orders, viewId } = await ids();
  await page.evaluate(async (view) => {
    ruvekTest.setSnapshot((await ruvekTest.invoke('apply', { op: { op: 'update_view', id: view, show_fields: true } })).snapshot);
  }, viewId);
  const row = page.locator(`#canvas .node[data-id="${orders}"] [data-col="order_id"]`);
  await row.waitFor();
  const box = await row.boundingBox();
  const before = traceCalls().length;
  await page.mouse.dblclick(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForSelector('#trace-panel:not([hidden])');
  await page.waitForFunction(() => ruvekTest.state.traceState?.column === 'order_id');
  // Up to a minute for the call to be recorded, far past what a loaded machine takes.
  for (let tries = 0; traceCalls().length === before && tries < 2400; tries += 1) await new Promise((resolve) => setTimeout(resolve, 25));
  const sent = traceCalls().slice(before).map((call) => call.args);
  assert.deepEqual(sent, [{ element: orders, options: { column: 'order_id', depth: null } }]);
  // Nothing was opened: the box's contents or lineage would be a view and a step of their own.
  const after = await page.evaluate(() => ({ view: ruvekTest.state.viewId, opened: ruvekTest.state.snap.history.undo.some((label) => label.startsWith('Open')) }));
  assert.deepEqual(after, { view: viewId, opened: false });
});

test('rows name a table with its schema, so two tables of one name in two schemas read apart', async () => {
  const { orders } = await ids();
  const names = await page.evaluate(async (from) => {
    const add = async (op) => (await ruvekTest.invoke('apply', { op })).created;
    const names = [];
    for (const schema of ['pe', 'hr']) {
      const parent = await add({ op: 'add_element', kind: 'schema', name: schema });
      const table = await add({ op: 'add_element', kind: 'table', name: 'e', patch: { parent } });
      await add({ op: 'add_relationship', kind: 'data_flow', source: from, target: table });
      names.push(table);
    }
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), {});
    return names;
  }, orders);
  assert.equal(names.length, 2);
  await openOn(orders);
  const rows = await page.evaluate(() =>
    [...document.querySelectorAll('#trace-panel .trace-row strong')].map((strong) => strong.textContent));
  assert.ok(rows.includes('pe.e') && rows.includes('hr.e'), rows.join(', '));
});

test('a column step reads source first, downstream and upstream, with no space before the column', async () => {
  const { orders } = await ids();
  const copy = await page.evaluate(async (from) => {
    const created = (await ruvekTest.invoke('apply', {
      op: {
        op: 'add_element',
        kind: 'table',
        name: 'Customer orders',
        patch: { columns: [{ name: 'ref', data_type: 'INT' }], properties: { [`lineage.columns.${from}`]: 'order_id>ref' } },
      },
    })).created;
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), {});
    return created;
  }, orders);
  const rowsOf = () =>
    page.evaluate(() =>
      [...document.querySelectorAll('#trace-panel .trace-row')].map((row) => [
        row.querySelector('.trace-row-text > div').textContent,
        row.querySelector('.trace-row-sub').textContent,
      ]));
  await page.evaluate((root) => ruvekTest.openTrace(root, 'order_id'), orders);
  await page.waitForSelector('#trace-panel .trace-row');
  await page.click('#trace-panel .trace-tab[data-tab="downstream"]');
  assert.deepEqual(await rowsOf(), [['Customer orders.ref', 'Table · Orders.order_id feeds Customer orders.ref']]);
  await page.evaluate((root) => ruvekTest.openTrace(root, 'ref'), copy);
  await page.waitForFunction(() => ruvekTest.state.traceState?.column === 'ref' && ruvekTest.state.traceState.result);
  await page.click('#trace-panel .trace-tab[data-tab="upstream"]');
  await page.waitForSelector('#trace-panel .trace-row');
  assert.deepEqual(await rowsOf(), [['Orders.order_id', 'Table · Orders.order_id feeds Customer orders.ref']]);
});

// Each column is traced by a double-click on its row, whose second click opens the same trace
// again: that trace once stayed on "Tracing…", its answer sent to the one it replaced.
test('a column whose expression reads no column says it was not traced; a column nothing feeds has no recorded sources', async () => {
  const { orders, viewId } = await ids();
  const totals = await page.evaluate(async ({ from, view }) => {
    const created = (await ruvekTest.invoke('apply', {
      op: {
        op: 'add_element',
        kind: 'table',
        name: 'Order totals',
        view,
        x: 40,
        y: 260,
        patch: {
          columns: [{ name: 'total', data_type: 'BIGINT' }, { name: 'n', data_type: 'INT' }],
          properties: { 'lineage.untraced.total': 'count(*)', [`lineage.columns.${from}`]: 'order_id>n' },
        },
      },
    })).created;
    ruvekTest.setSnapshot((await ruvekTest.invoke('apply', { op: { op: 'update_view', id: view, show_fields: true } })).snapshot);
    return created;
  }, { from: orders, view: viewId });
  const cases = [
    { element: totals, column: 'total', empty: 'Not traced: total is count(*), which reads no column that could be followed to its source.' },
    { element: orders, column: 'order_id', empty: 'No recorded sources.' },
  ];
  for (const c of cases) {
    const row = page.locator(`#canvas .node[data-id="${c.element}"] [data-col="${c.column}"]`);
    await row.waitFor();
    const box = await row.boundingBox();
    await page.mouse.dblclick(box.x + box.width / 2, box.y + box.height / 2);
    await page.waitForFunction(({ root, column }) => ruvekTest.state.traceState?.root === root && ruvekTest.state.traceState.column === column && ruvekTest.state.traceState.result, { root: c.element, column: c.column });
    await page.click('#trace-panel .trace-tab[data-tab="upstream"]');
    await page.waitForSelector('#trace-panel .trace-empty');
    assert.equal(await page.textContent('#trace-panel .trace-empty'), c.empty, c.column);
  }
  // The column the view reads from a table does have its source.
  const row = page.locator(`#canvas .node[data-id="${totals}"] [data-col="n"]`);
  const box = await row.boundingBox();
  await page.mouse.dblclick(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForFunction(() => ruvekTest.state.traceState?.column === 'n' && ruvekTest.state.traceState.result);
  await page.click('#trace-panel .trace-tab[data-tab="upstream"]');
  await page.waitForSelector('#trace-panel .trace-row');
  assert.equal(await page.textContent('#trace-panel .trace-row .trace-row-sub'), 'Table · Orders.order_id feeds Order totals.n');
});

// A view and a materialized view a connector read are tables to the model but not to the user:
// every list that names an element's kind calls them by what they are, and a table stays a table.
test('views and materialized views are named by what they are in Find, the trace, the palette, the picker, the tree and the inspector', async () => {
  const made = await page.evaluate(async () => {
    ruvekTest.closeTrace();
    await ruvekTest.invoke('new_model', {});
    const add = async (op) => (await ruvekTest.invoke('apply', { op })).created;
    const viewId = await add({ op: 'add_view', name: 'Read', viewpoint: 'custom' });
    const table = (name, technology, x) =>
      add({ op: 'add_element', kind: 'table', name, view: viewId, x, y: 40, patch: { technology, columns: [{ name: 'id', data_type: 'integer' }] } });
    const orders = await table('Orders', 'PostgreSQL table', 40);
    const open = await table('Open orders', 'PostgreSQL view', 320);
    const totals = await table('Order totals', 'PostgreSQL materialized view', 600);
    await add({ op: 'add_relationship', kind: 'data_flow', source: orders, target: open });
    await add({ op: 'add_relationship', kind: 'data_flow', source: open, target: totals });
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
    ruvekTest.switchView(viewId);
    return { orders, open, totals };
  });
  const want = { Orders: 'Table', 'Open orders': 'View', 'Order totals': 'Materialized view' };
  // Each row's name and the kind that leads its second line.
  const rowsOf = (rows, name, sub) =>
    page.$$eval(rows, (found, [nameAt, subAt]) => found.map((row) => [row.querySelector(nameAt)?.textContent, row.querySelector(subAt)?.textContent.split(' · ')[0]]), [name, sub]);
  const named = (pairs) => Object.fromEntries(pairs.filter(([name]) => name in want));
  const cases = [
    {
      where: 'Find',
      open: async () => {
        await page.click('#search');
        await page.keyboard.type('order');
        await page.waitForSelector('#search-results:not([hidden]) .search-result');
      },
      read: () => rowsOf('#search-results .search-result', '.name', '.sr-type'),
      close: () => page.keyboard.press('Escape'),
    },
    {
      where: 'the trace',
      open: async () => {
        await clickBox(page, made.orders);
        await page.keyboard.press('t');
        await page.locator('#trace-panel .trace-summary', { hasText: '2 elements affected' }).waitFor();
      },
      read: async () => [['Orders', (await page.textContent('#trace-panel .trace-sub')).replace('Trace · ', '')], ...(await rowsOf('#trace-panel .trace-row', '.trace-row-text strong', '.trace-row-sub'))],
      close: () => page.keyboard.press('Escape'),
    },
    {
      where: 'the command palette',
      open: async () => {
        await page.click('#canvas-wrapper', { position: { x: 5, y: 5 } });
        await page.keyboard.press('Control+k');
        await page.keyboard.type('order');
        await page.waitForSelector('.cmdk.palette .cmdk-row');
      },
      read: () => rowsOf('.cmdk.palette .cmdk-row', '.cmdk-name', '.cmdk-sub'),
      close: () => page.keyboard.press('Escape'),
    },
    {
      where: 'the connect picker',
      open: async () => {
        await clickBox(page, made.open);
        await page.keyboard.press('c');
        await page.waitForSelector('.cmdk .cmdk-row');
      },
      read: () => rowsOf('.cmdk .cmdk-row', '.cmdk-name', '.cmdk-sub'),
      close: () => page.keyboard.press('Escape'),
      // The picker leaves out the element it connects from.
      without: 'Open orders',
    },
    {
      where: 'the model tree',
      open: async () => {
        await page.click('.sb-tab[data-tab="model"]');
        await page.waitForSelector('#model-tree .sb-item');
      },
      read: () => rowsOf('#model-tree .sb-item', '.name', '.sub'),
      close: () => page.click('.sb-tab[data-tab="components"]'),
    },
    {
      where: 'the inspector',
      open: () => clickBox(page, made.totals),
      read: async () => [['Order totals', (await page.textContent('.el-head .t2')).split(' · ')[0]]],
      close: () => page.keyboard.press('Escape'),
      only: 'Order totals',
    },
  ];
  for (const one of cases) {
    await one.open();
    const expected = Object.fromEntries(Object.entries(want).filter(([name]) => name !== one.without && (!one.only || name === one.only)));
    assert.deepEqual(named(await one.read()), expected, one.where);
    await one.close();
  }
});
