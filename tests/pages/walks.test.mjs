// Walks over the page's model in headless Chromium on the real program: the path between two
// elements, lineage through recorded input-output pairs, lines rolled up onto a collapsed group,
// the time window, and the health badges, all on small models built through the back end.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgram, launchBrowser, openPage, waitReady } from './harness.mjs';

let program;
let browser;
let page;

before(async () => {
  program = await startProgram();
  browser = await launchBrowser();
  ({ page } = await openPage(browser, program.address));
  assert.equal(await waitReady(page), 'true');
  // Relative times and badges must not move with the day the suite runs.
  await page.clock.setFixedTime(new Date('2026-06-01T12:00:00Z'));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

// Builds a fresh model from boxes (name → kind, optional parent, properties) and lines
// ([kind, from, to, properties]); gives the ids by name and the view's id.
async function build(boxes, lines, viewProperties = {}) {
  return page.evaluate(
    async ({ boxes, lines, viewProperties }) => {
      await ruvekTest.invoke('new_model', {});
      const add = async (op) => (await ruvekTest.invoke('apply', { op })).created;
      const viewId = await add({ op: 'add_view', name: 'Walks', viewpoint: 'custom' });
      const ids = {};
      let x = 40;
      for (const [name, kind, parent, properties] of boxes) {
        ids[name] = await add({
          op: 'add_element',
          kind,
          name,
          view: viewId,
          x,
          y: 40,
          ...(parent ? { parent: ids[parent] } : {}),
          patch: { properties: properties || {} },
        });
        x += 260;
      }
      const rels = [];
      for (const [kind, from, to, properties] of lines) {
        rels.push(await add({ op: 'add_relationship', kind, source: ids[from], target: ids[to], properties: properties || {} }));
      }
      if (Object.keys(viewProperties).length) await add({ op: 'update_view', id: viewId, properties: viewProperties });
      ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
      ruvekTest.switchView(viewId);
      ruvekTest.clearHighlight();
      return { ids, rels, viewId };
    },
    { boxes, lines, viewProperties },
  );
}

const chipText = () => page.evaluate(() => (document.getElementById('hl-chip').hidden ? null : document.getElementById('hl-text').textContent));

test('the path between two elements names its steps, its routes and its direction', async () => {
  const cases = [
    {
      what: 'a diamond has two shortest routes',
      boxes: [['a', 'software_system'], ['b', 'software_system'], ['c', 'software_system'], ['d', 'software_system']],
      lines: [['uses', 'a', 'b'], ['uses', 'a', 'c'], ['uses', 'b', 'd'], ['uses', 'c', 'd']],
      from: 'a',
      to: 'd',
      chip: 'Path a → d: 2 steps, 2 routes',
      lit: ['a', 'b', 'c', 'd'],
    },
    {
      what: 'a read runs from the table to the report',
      boxes: [['Orders', 'table'], ['Revenue', 'report']],
      lines: [['reads', 'Revenue', 'Orders']],
      from: 'Orders',
      to: 'Revenue',
      chip: 'Path Orders → Revenue: 1 step',
      lit: ['Orders', 'Revenue'],
    },
    {
      what: 'found only against the flow',
      boxes: [['Src', 'table'], ['Job', 'pipeline'], ['Dst', 'table']],
      lines: [['data_flow', 'Src', 'Job'], ['data_flow', 'Job', 'Dst']],
      from: 'Dst',
      to: 'Src',
      chip: 'Path Dst → Src: 2 steps, which flows the other way: Src → Dst',
      lit: ['Src', 'Job', 'Dst'],
    },
    {
      what: 'found only ignoring direction',
      boxes: [['p', 'software_system'], ['q', 'software_system'], ['r', 'software_system']],
      lines: [['uses', 'p', 'q'], ['uses', 'r', 'q']],
      from: 'p',
      to: 'r',
      chip: 'Path p → r: 2 steps, ignoring direction',
      lit: ['p', 'q', 'r'],
    },
  ];
  for (const c of cases) {
    const { ids } = await build(c.boxes, c.lines);
    const lit = await page.evaluate(({ a, b }) => {
      ruvekTest.showPath(a, b);
      return { root: ruvekTest.state.highlight.root, ids: [...ruvekTest.state.highlight.ids].sort() };
    }, { a: ids[c.from], b: ids[c.to] });
    assert.equal(await chipText(), c.chip, c.what);
    assert.equal(lit.root, ids[c.from], c.what);
    assert.deepEqual(lit.ids, c.lit.map((name) => ids[name]).sort(), c.what);
    await page.waitForSelector('#viewport.highlighting g.node.hl-root');
  }

  const { ids } = await build([['Team', 'person'], ['Billing', 'software_system']], [['owned_by', 'Billing', 'Team']]);
  await page.evaluate(({ Billing, Team }) => ruvekTest.showPath(Billing, Team), ids);
  assert.equal(await page.evaluate(() => document.getElementById('toast').textContent), 'Billing and Team are not connected');
  assert.equal(await chipText(), null);
});

test('lineage keeps to the pairs a job recorded, and reads count as upstream', async () => {
  const { ids, rels } = await build(
    [['In1', 'table'], ['In2', 'table'], ['Job', 'pipeline'], ['Out1', 'table'], ['Out2', 'table'], ['Dash', 'report']],
    [
      ['data_flow', 'In1', 'Job', { 'lineage.outputs': '' }],
      ['data_flow', 'In2', 'Job', {}],
      ['data_flow', 'Job', 'Out1'],
      ['data_flow', 'Job', 'Out2'],
      ['reads', 'Dash', 'Out1'],
    ],
  );
  // The recorded list names element ids, known only now.
  await page.evaluate(async ({ ids, rels }) => {
    await ruvekTest.invoke('apply', { op: { op: 'update_relationship', id: rels[0], patch: { properties: { 'lineage.outputs': `${ids.Out1}, ` } } } });
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), {});
  }, { ids, rels });
  const walks = await page.evaluate(({ ids }) => {
    const names = (set) => [...set].map((id) => Object.keys(ids).find((name) => ids[name] === id)).sort();
    const down = ruvekTest.lineageWalk(ids.In1, true);
    const up = ruvekTest.lineageWalk(ids.Dash, false);
    return { down: names(down.ids), downRels: down.rels.size, up: names(up.ids) };
  }, { ids });
  assert.deepEqual(walks.down, ['Dash', 'In1', 'Job', 'Out1']);
  assert.equal(walks.downRels, 3, 'In1→Job, Job→Out1 and the read of Out1');
  assert.deepEqual(walks.up, ['Dash', 'In1', 'In2', 'Job', 'Out1']);

  // Out2 leaves the view: the chip says some lit elements are elsewhere; Dash stays and nothing
  // is said while everything lit is on the view.
  const chips = await page.evaluate(async ({ ids }) => {
    ruvekTest.highlight(ids.Dash, 'lineage');
    const before = document.getElementById('hl-text').textContent;
    await ruvekTest.invoke('apply', { op: { op: 'remove_from_view', view: ruvekTest.state.viewId, element: ids.Out2 } });
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), {});
    ruvekTest.highlight(ids.In2, 'lineage');
    return [before, document.getElementById('hl-text').textContent];
  }, { ids });
  assert.deepEqual(chips, ['Lineage of Dash: 4 upstream, 0 downstream', 'Lineage of In2: 0 upstream, 4 downstream (some are not on this view)']);
});

test('a failed job blocks what is downstream, and badges sit at w−30 and w−54', async () => {
  const { ids } = await build(
    [
      ['Load', 'pipeline', null, { 'health.status': 'failed', 'health.last_run': '2026-05-31 02:00:00' }],
      ['Sales', 'table', null, { 'health.status': 'ok', certification: 'certified', 'usage.reads': '0', 'usage.window_days': '30', 'usage.last_read': '2026-05-31 00:00:00' }],
      ['Old', 'table', null, { 'usage.reads': '4', 'usage.last_read': '2026-04-01 00:00:00' }],
      ['Fresh', 'table', null, { 'usage.reads': '4' }],
    ],
    [['data_flow', 'Load', 'Sales']],
  );
  const seen = await page.evaluate(({ ids }) => {
    const sales = ruvekTest.elementById(ids.Sales);
    const width = ruvekTest.state.geometry.rects.get(ids.Sales).w;
    const box = document.querySelector(`g.node[data-id="${ids.Sales}"] .status-badges`);
    return {
      load: ruvekTest.healthOf(ruvekTest.elementById(ids.Load)),
      sales: ruvekTest.healthOf(sales),
      width,
      cert: Number(box.querySelector('.cert-badge circle').getAttribute('cx')),
      pill: box.querySelector('.unused-badge rect'),
      pillX: Number(box.querySelector('.unused-badge rect').getAttribute('x')) + 22,
      unusedText: box.querySelector('.unused-badge text').textContent,
      blocked: Boolean(box.querySelector('.health-badge.blocked')),
      note: ruvekTest.traceHealthNote({ root: ids.Sales, result: { upstream: [{ element: ids.Load }], downstream: [], impact: [] } })?.textContent,
      quiet: ruvekTest.traceHealthNote({ root: ids.Old, result: { upstream: [{ element: ids.Fresh }], downstream: [], impact: [] } }),
      ago: [730, 729, 59, 1, 0].map((days) => ruvekTest.ago(new Date(Date.now() - days * 86400000).toISOString())),
    };
  }, { ids });
  assert.deepEqual(seen.load, { level: 'failed', text: 'Last run failed (2026-05-31 02:00:00)' });
  assert.deepEqual(seen.sales, { level: 'blocked', text: 'Upstream failure: Load' });
  assert.equal(seen.cert, seen.width - 30);
  assert.equal(seen.pillX, seen.width - 54);
  assert.equal(seen.unusedText, 'unused');
  assert.ok(seen.blocked);
  assert.equal(seen.note, 'A source is failing: Load. Data here may be out of date.');
  assert.equal(seen.quiet, null);
  assert.deepEqual(seen.ago, ['2 years ago', '24 months ago', '59 days ago', 'yesterday', 'today']);

  // The filter "30": the unused table goes even though it was read yesterday, the table read two
  // months ago goes, and the one with usage but no read time stays.
  const hidden = await page.evaluate(async ({ ids, viewId }) => {
    await ruvekTest.invoke('apply', { op: { op: 'update_view', id: viewId, properties: { 'usage.hide': '30' } } });
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), {});
    ruvekTest.render();
    return { onCanvas: [...ruvekTest.state.geometry.ids].sort(), count: ruvekTest.usageHiddenCount() };
  }, { ids, viewId: (await page.evaluate(() => ruvekTest.state.viewId)) });
  assert.deepEqual(hidden.onCanvas, [ids.Load, ids.Fresh].sort());
  assert.equal(hidden.count, 2);

  // H switches the badges off and back on, remembered across starts.
  const switched = async () => {
    await page.evaluate(() => ruvekTest.runCommand('health'));
    return page.evaluate(() => ({
      badges: document.querySelectorAll('.status-badges').length > 0,
      active: document.getElementById('health-btn').classList.contains('active'),
      stored: localStorage.getItem('quav-studio-health-overlay'),
      toast: document.getElementById('toast').textContent,
    }));
  };
  assert.deepEqual(await switched(), { badges: false, active: false, stored: '0', toast: 'Badges hidden' });
  assert.deepEqual(await switched(), { badges: true, active: true, stored: '1', toast: 'Showing health, usage and certification badges' });
});

test('members of a collapsed group roll up onto it, within the lineage time window', async () => {
  const { ids, viewId } = await build(
    [['Raw', 'schema'], ['t1', 'table', 'Raw'], ['t2', 'table', 'Raw'], ['t3', 'table', 'Raw'], ['Mart', 'table'], ['Other', 'table']],
    [
      ['data_flow', 't1', 'Mart', { 'lineage.last_seen': '2026-05-20 10:00:00' }],
      ['data_flow', 't2', 'Mart', { 'lineage.last_seen': '2026-05-03 10:00:00' }],
      ['data_flow', 't3', 'Mart', { 'lineage.last_seen': '2026-05-01T10:00:00' }],
      ['reads', 'Other', 't1', { 'lineage.last_seen': '2026-05-20 10:00:00' }],
      ['uses', 't1', 't2'],
    ],
  );
  const drawn = () =>
    page.evaluate(() => ruvekTest.state.geometry && ruvekTest.viewRelationships(ruvekTest.state.geometry).filter((rel) => rel.id.startsWith('agg:')).map((rel) => ({ id: rel.id, kind: rel.kind, label: rel.label, count: rel.count })));
  await page.evaluate(async ({ ids }) => {
    await ruvekTest.setCollapsed([ids.Raw], true);
    ruvekTest.render();
  }, { ids });
  const rolled = await drawn();
  assert.deepEqual(rolled, [
    { id: `agg:${ids.Raw}>${ids.Mart}`, kind: 'data_flow', label: '3 links', count: 3 },
    { id: `agg:${ids.Other}>${ids.Raw}`, kind: 'reads', label: '', count: 1 },
  ]);
  await page.waitForFunction((label) => [...document.querySelectorAll('#canvas text')].some((text) => text.textContent === label), '3 links');

  // "Last 7 days" counts back from the newest time seen (May 20): May 3 falls out, May 20 stays.
  const windowed = await page.evaluate(() => {
    ruvekTest.setLineageWindow(7);
    return ruvekTest.viewRelationships(ruvekTest.state.geometry).filter((rel) => rel.id.startsWith('agg:')).map((rel) => rel.count);
  });
  assert.deepEqual(windowed, [1, 1]);
  await page.evaluate(() => ruvekTest.setLineageWindow(null));

  // Expanding everything empties the property in one edit.
  const after = await page.evaluate(async ({ ids, viewId }) => {
    await ruvekTest.setCollapsed([ids.Raw], false);
    return ruvekTest.state.snap.model.views.find((view) => view.id === viewId).properties?.collapsed || '';
  }, { ids, viewId });
  assert.equal(after, '');
  assert.deepEqual(await drawn(), []);
});

test('drilling in keeps a trail of views; names reach the page as text only', async () => {
  const name = '<img src=x onerror="window.__injected=1">Shop';
  const { ids, viewId } = await build([[name, 'software_system'], ['Cart', 'container', name]], []);
  await page.evaluate((id) => ruvekTest.openElement(id), ids[name]);
  await page.waitForFunction((first) => ruvekTest.state.viewId !== first, viewId);
  const crumbs = await page.evaluate(() => ({
    trail: ruvekTest.state.trail,
    hidden: document.getElementById('crumbs').hidden,
    texts: [...document.querySelectorAll('#crumbs .crumb, #crumbs .sepc')].map((crumb) => crumb.className + ':' + crumb.textContent),
  }));
  assert.deepEqual(crumbs.trail, [viewId]);
  assert.equal(crumbs.hidden, false);
  assert.equal(crumbs.texts[0], 'crumb:Walks');
  assert.equal(crumbs.texts[1], 'sepc:›');

  // Drilling again into the view already open leaves the trail as it was.
  await page.evaluate((id) => ruvekTest.openElement(id), ids[name]);
  assert.deepEqual(await page.evaluate(() => ruvekTest.state.trail), [viewId]);

  await page.click('#crumbs .crumb');
  await page.waitForFunction((first) => ruvekTest.state.viewId === first, viewId);
  assert.equal(await page.evaluate(() => document.getElementById('crumbs').hidden), true);

  await page.evaluate((id) => ruvekTest.highlight(id, 'lineage'), ids[name]);
  assert.equal(await chipText(), `Lineage of ${name}: 0 upstream, 0 downstream`);
  assert.equal(await page.evaluate(() => window.__injected), undefined);

  // A lineage view appends the open view to the trail and keeps it.
  const { ids: flow, viewId: flowView } = await build([['Orders', 'table'], ['Load', 'pipeline']], [['data_flow', 'Orders', 'Load']]);
  await page.evaluate((id) => ruvekTest.openLineage(id, 10, 0), flow.Load);
  await page.waitForFunction((first) => ruvekTest.state.viewId !== first, flowView);
  assert.deepEqual(await page.evaluate(() => ruvekTest.state.trail), [flowView]);
  assert.equal(await page.locator('#crumbs .crumb.current').count(), 1);
});

test('collapsing a kind adds groups shown only through their members; cost alone makes no health section', async () => {
  const { ids, viewId } = await build(
    [['Raw', 'schema'], ['t1', 'table', 'Raw'], ['t2', 'table', 'Raw'], ['App', 'application', null, { 'cost.annual': '12000' }], ['Used', 'table', null, { 'usage.reads': '1200', 'usage.window_days': '30' }]],
    [],
  );
  await page.evaluate(async ({ ids, viewId }) => {
    await ruvekTest.invoke('apply', { op: { op: 'remove_from_view', view: viewId, element: ids.Raw } });
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), {});
    ruvekTest.render();
    await ruvekTest.collapseKind('schema', true);
  }, { ids, viewId });
  await page.waitForFunction((raw) => ruvekTest.state.geometry?.collapsed?.has(raw) && ruvekTest.state.geometry.ids.has(raw), ids.Raw);
  const view = await page.evaluate((viewId) => {
    const open = ruvekTest.state.snap.model.views.find((one) => one.id === viewId);
    return { collapsed: open.properties.collapsed, shown: [...ruvekTest.state.geometry.ids].sort() };
  }, viewId);
  assert.equal(view.collapsed, ids.Raw);
  assert.deepEqual(view.shown, [ids.Raw, ids.App, ids.Used].sort());

  const sections = await page.evaluate((ids) => {
    const of = (id) => ruvekTest.healthSection(ruvekTest.elementById(id));
    const used = of(ids.Used);
    return { app: of(ids.App), rows: [...used.querySelectorAll('table.kv tr')].map((row) => row.textContent) };
  }, ids);
  assert.equal(sections.app, null);
  assert.deepEqual(sections.rows, [`Reads${(1200).toLocaleString()} in 30 days`]);
});

test('a rolled-up line takes the first kind, turns into a data flow only for lines that carry data, and never doubles a direct line', async () => {
  const { ids } = await build(
    [['G', 'software_system'], ['m1', 'container', 'G'], ['m2', 'container', 'G'], ['X', 'data_warehouse'], ['Y', 'software_system'], ['Z', 'software_system']],
    [
      ['uses', 'm1', 'X'],
      ['reads', 'm2', 'X'],
      ['uses', 'm1', 'Y'],
      ['calls', 'm2', 'Y'],
      ['uses', 'G', 'Z'],
      ['uses', 'm1', 'Z'],
    ],
  );
  await page.evaluate(async (ids) => {
    await ruvekTest.setCollapsed([ids.G], true);
    ruvekTest.render();
  }, ids);
  const rolled = await page.evaluate(() => ruvekTest.viewRelationships(ruvekTest.state.geometry).filter((rel) => rel.id.startsWith('agg:')).map((rel) => [rel.id, rel.kind, rel.label]));
  assert.deepEqual(rolled, [
    [`agg:${ids.G}>${ids.X}`, 'data_flow', '2 links'],
    [`agg:${ids.G}>${ids.Y}`, 'uses', '2 links'],
  ]);
});

test('the box menu collapses a group to one box that drops its hand-set size, all in one undo step', async () => {
  const { ids, viewId } = await build([['Raw', 'schema'], ['t1', 'table', 'Raw'], ['t2', 'table', 'Raw']], []);
  await page.evaluate(async ({ ids, viewId }) => {
    ruvekTest.setSnapshot((await ruvekTest.invoke('apply', { op: { op: 'resize_node', view: viewId, element: ids.Raw, w: 900, h: 500 } })).snapshot);
    ruvekTest.fitView();
  }, { ids, viewId });
  const nodeOf = () =>
    page.evaluate(({ ids, viewId }) => {
      const view = ruvekTest.state.snap.model.views.find((one) => one.id === viewId);
      const node = view.nodes.find((one) => one.element === ids.Raw);
      return { w: node.w ?? null, h: node.h ?? null, collapsed: view.properties?.collapsed || '', steps: ruvekTest.state.snap.history.undo.length, last: ruvekTest.state.snap.history.undo[0] };
    }, { ids, viewId });
  const before = await nodeOf();
  assert.deepEqual([before.w, before.h, before.collapsed], [900, 500, '']);

  // Inside the group's frame, clear of its members: the room its hand-set size leaves below them.
  const frame = await page.locator(`#canvas .boundary[data-id="${ids.Raw}"]`).first().boundingBox();
  await page.mouse.click(frame.x + 20, frame.y + frame.height - 20, { button: 'right' });
  await page.click('.ctx-menu :text-is("Collapse group to one box")');
  await page.waitForFunction(({ raw, viewId }) => ruvekTest.state.snap.model.views.find((one) => one.id === viewId).properties?.collapsed === raw, { raw: ids.Raw, viewId });
  const collapsed = await nodeOf();
  assert.deepEqual(collapsed, { w: null, h: null, collapsed: ids.Raw, steps: before.steps + 1, last: 'Collapse Raw' });

  await page.locator('#canvas').focus();
  await page.keyboard.press('Control+z');
  await page.waitForFunction(({ viewId }) => !ruvekTest.state.snap.model.views.find((one) => one.id === viewId).properties?.collapsed, { viewId });
  assert.deepEqual(await nodeOf(), before);
});
