// A reply that changed only some records redraws only what shows them; what the window shows
// afterwards must be what a whole redraw of the same state shows. Each edit is made with real
// keys and clicks on a view of 2,000 boxes with groups, tables, field-row lines and labelled
// lines, then the window is drawn again from scratch and the two pictures compared.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgram, launchBrowser, openPage, waitReady, clickBox } from './harness.mjs';

let program;
let browser;
let page;
let ids;

// 2,000 elements on one view: services in a grid with a hole in its middle, and in the hole a
// group holding two services joined by a labelled line, two tables joined by a key line shown
// as field rows, a table of 200 columns with a key into one of them, and two services joined
// by another labelled line. Some grid services are joined by labelled lines too, two of them by
// three. The wide table
// feeds the orders table, whose column lineage names the wide table's key column.
async function loadFixture() {
  return page.evaluate(async () => {
    const fresh = await ruvekTest.invoke('new_model', {});
    const view = fresh.model.views[0]?.id ?? (await ruvekTest.invoke('apply', { op: { op: 'add_view', name: 'Everything', viewpoint: 'custom' } })).created;
    const ops = [];
    for (let i = 0, placed = 0; placed < 1991; i += 1) {
      const column = i % 50;
      const row = Math.floor(i / 50);
      if (column >= 22 && column <= 27 && row >= 26 && row <= 32) continue;
      ops.push({ op: 'add_element', kind: 'service', name: `Service ${placed}`, view, x: column * 240, y: 400 + row * 140 });
      placed += 1;
    }
    await ruvekTest.invoke('apply', { op: { op: 'batch', ops, label: 'Generate' } });
    const add = async (kind, name, x, y, parent = null, patch = null) =>
      (await ruvekTest.invoke('apply', { op: { op: 'add_element', kind, name, view, x, y, parent, patch } })).created;
    const group = await add('software_system', 'Billing', 5400, 4100);
    const invoices = await add('service', 'Invoices', 5400, 4100, group);
    const ledger = await add('service', 'Ledger', 5640, 4100, group);
    const columns = (names) => names.map((name, i) => ({ name, data_type: 'BIGINT', key: i === 0 ? 'pk' : '', nullable: i !== 0, description: '' }));
    const orders = await add('table', 'orders', 5400, 4400, null, { columns: columns(['id', 'customer_id', 'total']) });
    const customers = await add('table', 'customers', 5800, 4400, null, { columns: columns(['id', 'name']) });
    const alpha = await add('service', 'Alpha', 6200, 4100);
    const beta = await add('service', 'Beta', 6200, 4400);
    const wideColumns = Array.from({ length: 200 }, (_, i) => ({ name: i === 0 ? 'id' : `col_${i}`, data_type: 'BIGINT', key: i === 0 ? 'pk' : i === 10 ? 'fk' : '', nullable: i !== 0, description: '' }));
    const wide = await add('table', 'events', 5800, 4650, null, { columns: wideColumns });
    const snap = await ruvekTest.invoke('snapshot', {});
    const byName = new Map(snap.model.elements.map((element) => [element.name, element.id]));
    const rels = [
      { op: 'add_relationship', kind: 'references', source: orders, target: customers, label: '', properties: { columns: 'customer_id>id', cardinality: 'n:1' } },
      { op: 'add_relationship', kind: 'calls', source: invoices, target: ledger, label: 'posts' },
      { op: 'add_relationship', kind: 'uses', source: alpha, target: beta, label: 'feeds' },
      { op: 'add_relationship', kind: 'references', source: wide, target: customers, label: '', properties: { columns: 'col_10>id', cardinality: 'n:1' } },
      { op: 'add_relationship', kind: 'data_flow', source: wide, target: orders, label: '' },
      { op: 'update_element', id: orders, patch: { properties: { [`lineage.columns.${wide}`]: 'col_10>customer_id' } } },
    ];
    for (let i = 0; i < 40; i += 1) rels.push({ op: 'add_relationship', kind: 'uses', source: byName.get(`Service ${i}`), target: byName.get(`Service ${i + 1}`), label: `step ${i}` });
    // Three lines between two of them, one the other way round, which fan out on either side.
    rels.push({ op: 'add_relationship', kind: 'uses', source: byName.get('Service 5'), target: byName.get('Service 6'), label: 'again' });
    rels.push({ op: 'add_relationship', kind: 'uses', source: byName.get('Service 6'), target: byName.get('Service 5'), label: 'back' });
    await ruvekTest.invoke('apply', { op: { op: 'batch', ops: rels, label: 'Connect' } });
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
    // The render kinds each reply drew, so a case can tell the narrow path was the one taken: a
    // renderer of its own follows every kind the page sends.
    window.drawnKinds = [];
    const kinds = ['all', 'moved', 'fields', 'model', 'quiet', 'selection', 'look', 'pane', 'camera', 'rested', 'drawn'];
    ruvekTest.defineFeature('drawn-kinds', { renderers: [{ order: 0, on: kinds, render: (change) => window.drawnKinds.push(change.kind) }] });
    const posts = ruvekTest.model().relationships.find((rel) => rel.label === 'posts').id;
    const key = ruvekTest.model().relationships.find((rel) => rel.source === orders && rel.target === customers).id;
    return { group, invoices, ledger, orders, customers, first: alpha, second: beta, wide, posts, key };
  });
}

// The camera has come to rest and the view is drawn for it: a large view is drawn again a
// moment after its camera stops, and a glide moves the camera over several frames, so a picture
// taken before either is done would be compared with a whole redraw at another camera.
// `fitted`: the camera rests on the fit itself, where a glide's last frame puts it.
const drawnAtRest = (fitted) => {
  const cam = ruvekTest.camera();
  const drawn = ruvekTest.state.renderedAt;
  const fit = fitted ? ruvekTest.fitTarget() : cam;
  return !ruvekTest.cameraGlide && cam.k === fit.k && cam.x === fit.x && cam.y === fit.y &&
    drawn?.k === cam.k && drawn.x === cam.x && drawn.y === cam.y && !ruvekTest.laterBoxes.ids.size;
};

// Zoomed in from the whole view to the hole in the middle, where boxes show in full.
async function zoomToMiddle() {
  while ((await page.evaluate(() => ruvekTest.camera().k)) < 0.6) await page.click('#zoom-in-btn');
  await page.waitForFunction(drawnAtRest, false);
}

// What the window shows: the page's markup without the toast and the screen-reader line, and
// the values of its fields, which the markup does not carry. A wide table's column rows come in
// idle slices after the drawing, so the picture waits for all of them.
function picture() {
  return page.evaluate(async () => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    await frame();
    const shown = ruvekTest.state.selection?.type === 'element' ? ruvekTest.elementById(ruvekTest.state.selection.id) : null;
    const rows = () => document.querySelector('#inspector .col-rows')?.childElementCount ?? 0;
    while (document.querySelector('#inspector .col-rows') && rows() < (shown?.columns || []).length) await frame();
    const copy = document.body.cloneNode(true);
    for (const passing of copy.querySelectorAll('#toast, #live')) passing.remove();
    const values = [...document.querySelectorAll('input, select, textarea')].map((input) => `${input.dataset.field || input.id}=${input.type === 'checkbox' ? input.checked : input.value}`);
    return { markup: copy.innerHTML, values };
  });
}

// The first place where two texts part, with some context, so a failure says what differs.
function firstDifference(a, b) {
  let at = 0;
  while (at < a.length && a[at] === b[at]) at += 1;
  return `narrow: …${a.slice(Math.max(0, at - 200), at + 200)}…\nwhole:  …${b.slice(Math.max(0, at - 200), at + 200)}…`;
}

// A click on the inspector's heading takes the focus out of its fields, so keys go to the window.
async function leaveFields() {
  await page.locator('#inspector-title').click();
}

// Conditions the page reaches once an edit's reply is drawn: [test in the page, its argument].
const named = (id, name) => [([which, wanted]) => ruvekTest.elementById(which)?.name === wanted, [id, name]];
const columnsAre = (id, count) => [([which, wanted]) => (ruvekTest.elementById(which)?.columns || []).length === wanted, [id, count]];
const bordered = (id, yes) => [([which, wanted]) => Boolean(ruvekTest.elementById(which)?.properties?.['style.border']) === wanted, [id, yes]];
const stepped = [() => true, null];
// The validation list shows `count` rows with this message.
const findings = (message, count) => [
  ([text, wanted]) => [...document.querySelectorAll('#issue-list li > .sev')].filter((dot) => dot.textContent === text).length === wanted,
  [message, count],
];
const shown = (id) => [
  (which) => ruvekTest.state.selection?.id === which && document.querySelector('#inspector [data-field="name"]')?.value === ruvekTest.elementById(which).name,
  id,
];
const modelNamed = (name) => [(wanted) => ruvekTest.model().name === wanted, name];
const labelled = (id, label) => [([which, wanted]) => ruvekTest.relById(which)?.label === wanted, [id, label]];
const columnsLike = (id, expected) => [
  ([which, wanted]) => Object.entries(wanted).every(([at, [name, type]]) => ruvekTest.elementById(which)?.columns?.[at]?.name === name && ruvekTest.elementById(which).columns[at].data_type === type),
  [id, expected],
];
const keyPairsAre = (id, pairs) => [
  ([which, wanted]) => ruvekTest.model().relationships.find((rel) => rel.kind === 'references' && rel.source === which)?.properties?.columns === wanted,
  [id, pairs],
];
const columnNamed = (id, at, name) => [([which, i, wanted]) => ruvekTest.elementById(which)?.columns?.[i]?.name === wanted, [id, at, name]];
const steps = () => page.evaluate(() => ruvekTest.state.snap.history.undo.length);

const picked = (id, at) => [
  ([which, i]) => ruvekTest.state.selectedColumn?.element === which && ruvekTest.state.selectedColumn.column === ruvekTest.elementById(which).columns[i].name && Boolean(document.querySelector('#inspector [data-section="columns"]')),
  [id, at],
];

const selectedAre = (wanted) => [
  (all) => ruvekTest.state.selection?.type === 'multi' && JSON.stringify([...ruvekTest.state.selection.ids].sort()) === JSON.stringify([...all].sort()),
  wanted,
];

// A press on a table's column row, the `at`th, picks that column.
async function clickRow(id, at) {
  const row = await page.locator(`#layer-nodes .node[data-id="${id}"] .f-row`).nth(at).boundingBox();
  await page.mouse.click(row.x + row.width / 2, row.y + row.height / 2);
}

// A press on a table's heading: one on a column row would pick the column.
async function clickHeading(id) {
  const box = await page.locator(`#layer-nodes .node[data-id="${id}"] .card-bg`).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + 8);
  await page.waitForFunction((chosen) => ruvekTest.state.selection?.type === 'element' && ruvekTest.state.selection.id === chosen && !ruvekTest.state.selectedColumn, id);
}

// On the box's top edge, which is a table's heading and a card's body alike.
async function ctrlClickBox(id) {
  const box = await page.locator(`#layer-nodes .node[data-id="${id}"] .card-bg`).boundingBox();
  await page.keyboard.down('Control');
  await page.mouse.click(box.x + box.width / 2, box.y + 8);
  await page.keyboard.up('Control');
}

async function typeInto(field, text) {
  await field.click();
  await field.press('Control+a');
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

async function renameByKeys(id, name) {
  await clickBox(page, id);
  const field = page.locator('#inspector [data-field="name"]');
  await field.click();
  await field.press('Control+a');
  await page.keyboard.type(name);
  await page.keyboard.press('Enter');
}

// Types into an inspector field as a user does: click, select what it holds, type, Enter.
async function typeIntoField(fieldName, text) {
  await typeInto(page.locator(`#inspector [data-field="${fieldName}"]`), text);
}

// With nothing selected the inspector shows the model's section, opened if it is folded.
async function renameModelByKeys(name) {
  await leaveFields();
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !ruvekTest.state.selection);
  const section = page.locator('#inspector [data-section="model"]');
  if (await section.evaluate((found) => found.classList.contains('folded'))) await section.locator('.insp-head').click();
  await typeIntoField('model-name', name);
}

async function historyKey(key) {
  await leaveFields();
  const before = await steps();
  await page.keyboard.press(key);
  await page.waitForFunction((count) => ruvekTest.state.snap.history.undo.length !== count, before);
}

before(async () => {
  program = await startProgram();
  browser = await launchBrowser();
  // Without the hover trace, which lights a hovered box's lines a moment later whichever way
  // the window was drawn.
  const quiet = (p) => p.addInitScript(() => localStorage.setItem('quav-studio-input', JSON.stringify({ hoverTrace: 'off' })));
  ({ page } = await openPage(browser, program.address, { viewport: { width: 1400, height: 900 }, before: quiet }));
  assert.equal(await waitReady(page), 'true');
  ids = await loadFixture();
  await zoomToMiddle();
  // The grid box joined to nothing nearest the middle of the screen.
  ids.lone = await page.evaluate(() => {
    const screen = document.getElementById('canvas-wrapper').getBoundingClientRect();
    const middle = [screen.left + screen.width / 2, screen.top + screen.height / 2];
    const away = (element) => {
      const drawn = document.querySelector(`#layer-nodes .node[data-id="${element.id}"]`)?.getBoundingClientRect();
      return drawn ? Math.hypot(drawn.left + drawn.width / 2 - middle[0], drawn.top + drawn.height / 2 - middle[1]) : Infinity;
    };
    const lone = ruvekTest.model().elements.filter((element) => /^Service ([4-9]\d|\d{3,})$/.test(element.name));
    return lone.reduce((best, element) => (away(element) < away(best) ? element : best)).id;
  });
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const SELECTION_PIECES = ['sel-ring', 'resize-grip'];

// What a change of the wide table's key column leaves standing in the inspector.
const keyColumnRedraw = { kind: 'fields', keepsColumns: true, keepsParts: ['general', 'lineage', 'details', 'relationships', 'views'], keepsRow: 11 };

test('a narrow redraw after each edit shows what a whole redraw of the same state shows', async () => {
  const cases = [
    // The inspector's sections that do not show the name stay; the Name field takes the name
    // the reply brought, typed or undone.
    {
      name: 'rename a box',
      kind: 'fields',
      keepsBox: 'first',
      keepsParts: ['general', 'portfolio', 'details', 'relationships', 'views'],
      keepsActions: true,
      keepsHead: true,
      prepare: () => clickBox(page, ids.first),
      act: () => renameByKeys(ids.first, 'First renamed'),
      until: named(ids.first, 'First renamed'),
    },
    { name: 'undo the rename', kind: 'fields', keepsParts: ['general'], keepsHead: true, act: () => historyKey('Control+z'), until: named(ids.first, 'Alpha') },
    { name: 'redo the rename', kind: 'fields', keepsParts: ['general'], act: () => historyKey('Control+y'), until: named(ids.first, 'First renamed') },
    // A box without a technology takes its icon from its name: the details show it afresh.
    {
      name: 'rename a box to a name its icon is matched from',
      kind: 'fields',
      keepsParts: ['general'],
      act: () => renameByKeys(ids.first, 'Kafka'),
      until: named(ids.first, 'Kafka'),
    },
    { name: 'undo the rename that changed the icon', kind: 'fields', keepsParts: ['general'], act: () => historyKey('Control+z'), until: named(ids.first, 'First renamed') },
    // A box joined to nothing has a finding that names it, which takes the new name in place;
    // taking another box's name adds one finding for each of the two, so the rows after them
    // move down.
    {
      name: 'rename a box that a finding names',
      kind: 'fields',
      keepsHead: true,
      keepsIssues: true,
      prepare: () => clickBox(page, ids.lone),
      act: () => renameByKeys(ids.lone, 'Lone renamed'),
      until: findings("'Lone renamed' is not connected to anything.", 1),
    },
    {
      name: 'rename a box that findings name, to the name of another',
      kind: 'fields',
      keepsHead: true,
      act: () => renameByKeys(ids.lone, 'Service 1990'),
      until: findings("'Service 1990' is not connected to anything.", 2),
    },
    { name: 'undo the rename that findings name', kind: 'fields', act: () => historyKey('Control+z'), until: findings("'Service 1990' is not connected to anything.", 1) },
    { name: 'redo the rename that findings name', kind: 'fields', act: () => historyKey('Control+y'), until: findings("'Service 1990' is not connected to anything.", 2) },
    {
      name: 'rename a box inside a group with a labelled line',
      kind: 'fields',
      act: () => renameByKeys(ids.invoices, 'Invoicing'),
      until: named(ids.invoices, 'Invoicing'),
    },
    {
      name: 'rename a table whose columns a line shows',
      kind: 'fields',
      keepsLine: 'key',
      keepsParts: ['datamodel'],
      keepsActions: true,
      // Picked first: a click on a box may draw the whole canvas, which is not the edit's doing.
      prepare: () => clickBox(page, ids.customers),
      act: () => typeIntoField('name', 'clients'),
      until: named(ids.customers, 'clients'),
    },
    {
      name: 'restyle a box',
      kind: 'fields',
      act: async () => {
        await clickBox(page, ids.second);
        await page.locator('#inspector [data-section="look"] .insp-head').click();
        await page.locator('#inspector [data-field="style-border"]').focus();
        // A step with the keys is taken when the user settles on it.
        await page.keyboard.press('ArrowDown');
        await page.keyboard.press('Enter');
      },
      until: bordered(ids.second, true),
    },
    { name: 'undo the restyle', kind: 'fields', act: () => historyKey('Control+z'), until: bordered(ids.second, false) },
    { name: 'redo the restyle', kind: 'fields', act: () => historyKey('Control+y'), until: bordered(ids.second, true) },
    // Each colour typed is shown on the box before the one edit is sent.
    {
      name: 'pick a box colour, shown as it is typed',
      kind: 'fields',
      keepsBox: 'second',
      prepare: async () => {
        await clickBox(page, ids.second);
        const look = page.locator('#inspector [data-section="look"]');
        if (await look.evaluate((found) => found.classList.contains('folded'))) await look.locator('.insp-head').click();
      },
      act: async () => {
        const before = await steps();
        await page.locator('#inspector .color-choice').click();
        const hex = page.locator('.popover .cp-hex');
        await hex.click();
        await hex.press('Control+a');
        await page.keyboard.type('#d03030');
        await page.waitForFunction((count) => ruvekTest.state.snap.history.undo.length > count, before);
        await leaveFields();
      },
      until: [([which]) => ruvekTest.elementById(which)?.properties?.['style.color'] === '#d03030' && !document.querySelector('.popover'), [ids.second]],
    },
    {
      name: 'move a box by keys',
      kind: 'moved',
      act: async () => {
        await clickBox(page, ids.first);
        await leaveFields();
        const before = await steps();
        await page.keyboard.press('ArrowRight');
        await page.waitForFunction((count) => ruvekTest.state.snap.history.undo.length > count, before);
      },
      until: stepped,
    },
    { name: 'undo the move', kind: 'moved', act: () => historyKey('Control+z'), until: stepped },
    { name: 'redo the move', kind: 'moved', act: () => historyKey('Control+y'), until: stepped },
    {
      name: 'add a column',
      kind: 'fields',
      act: async () => {
        await clickBox(page, ids.orders);
        await page.locator('#inspector .col-add').focus();
        await page.keyboard.press('Enter');
      },
      until: columnsAre(ids.orders, 4),
    },
    { name: 'undo adding the column', kind: 'fields', act: () => historyKey('Control+z'), until: columnsAre(ids.orders, 3) },
    { name: 'redo adding the column', kind: 'fields', act: () => historyKey('Control+y'), until: columnsAre(ids.orders, 4) },
    {
      name: 'remove a column',
      kind: 'fields',
      act: async () => {
        await clickBox(page, ids.orders);
        await page.locator('#inspector .col-btn.remove[aria-label="Remove total"]').focus();
        await page.keyboard.press('Enter');
      },
      until: columnsAre(ids.orders, 3),
    },
    { name: 'undo removing the column', kind: 'fields', act: () => historyKey('Control+z'), until: columnsAre(ids.orders, 4) },
    { name: 'redo removing the column', kind: 'fields', act: () => historyKey('Control+y'), until: columnsAre(ids.orders, 3) },
    {
      name: 'rename a selected table of 200 columns',
      kind: 'fields',
      keepsColumns: true,
      keepsParts: ['datamodel'],
      keepsActions: true,
      keepsBox: 'wide',
      keepsFieldRows: true,
      prepare: () => clickHeading(ids.wide),
      act: () => typeInto(page.locator('#inspector [data-field="name"]'), 'events_wide'),
      until: named(ids.wide, 'events_wide'),
    },
    { name: 'undo the wide rename', kind: 'fields', keepsColumns: true, keepsParts: ['datamodel'], keepsActions: true, keepsBox: 'wide', keepsFieldRows: true, act: () => historyKey('Control+z'), until: named(ids.wide, 'events') },
    { name: 'redo the wide rename', kind: 'fields', keepsColumns: true, keepsParts: ['datamodel'], keepsActions: true, keepsBox: 'wide', keepsFieldRows: true, act: () => historyKey('Control+y'), until: named(ids.wide, 'events_wide') },
    // The rows left standing after the rename send the list as it now is: the next column's
    // new type goes with the renamed column's new name.
    {
      name: 'rename a column of the wide table, then retype the next one',
      kind: 'fields',
      keepsColumns: true,
      act: async () => {
        await typeInto(page.locator('#inspector [data-field="col-150-name"]'), 'late_column');
        await page.waitForFunction(...columnNamed(ids.wide, 150, 'late_column'));
        await typeInto(page.locator('#inspector [data-field="col-151-type"]'), 'TEXT');
      },
      until: columnsLike(ids.wide, { 150: ['late_column', 'BIGINT'], 151: ['col_151', 'TEXT'] }),
    },
    { name: 'undo the retype', kind: 'fields', keepsColumns: true, act: () => historyKey('Control+z'), until: columnsLike(ids.wide, { 150: ['late_column', 'BIGINT'], 151: ['col_151', 'BIGINT'] }) },
    { name: 'undo the column rename', kind: 'fields', keepsColumns: true, act: () => historyKey('Control+z'), until: columnNamed(ids.wide, 150, 'col_150') },
    {
      name: 'rename the table the wide table points into',
      kind: 'fields',
      act: async () => {
        await clickBox(page, ids.customers);
        await typeInto(page.locator('#inspector [data-field="name"]'), 'buyers');
        await clickHeading(ids.wide);
      },
      until: named(ids.customers, 'buyers'),
    },
    // The wide table stays selected, and its key row names the table it points into.
    { name: 'undo that rename with the wide table shown', kind: 'fields', act: () => historyKey('Control+z'), until: named(ids.customers, 'clients') },
    // The rename rewrites the key line's pair and the lineage kept on the orders table in the
    // same step; the inspector draws again the renamed row alone, and the parts that show
    // neither the columns nor those records stay standing.
    {
      name: 'rename the key column of the wide table, which a key line and a lineage name',
      ...keyColumnRedraw,
      act: () => typeInto(page.locator('#inspector [data-field="col-10-name"]'), 'buyer_id'),
      until: columnNamed(ids.wide, 10, 'buyer_id'),
    },
    { name: 'undo the key column rename', ...keyColumnRedraw, act: () => historyKey('Control+z'), until: columnNamed(ids.wide, 10, 'col_10') },
    { name: 'redo the key column rename', ...keyColumnRedraw, act: () => historyKey('Control+y'), until: columnNamed(ids.wide, 10, 'buyer_id') },
    // Only the key line changes: the key row shows where it now points.
    {
      name: 'point the key column of the wide table at another column',
      kind: 'fields',
      keepsColumns: true,
      keepsRow: 11,
      act: async () => {
        await page.locator('#inspector [data-field="col-10-ref"]').focus();
        await page.keyboard.press('ArrowDown');
        await page.keyboard.press('Enter');
      },
      until: keyPairsAre(ids.wide, 'buyer_id>name'),
    },
    { name: 'undo pointing the key column', kind: 'fields', keepsColumns: true, keepsRow: 11, act: () => historyKey('Control+z'), until: keyPairsAre(ids.wide, 'buyer_id>id') },
    {
      name: 'edit the label of a line',
      kind: 'fields',
      keepsLine: 'posts',
      keepsLabel: true,
      prepare: async () => {
        await page.locator(`#layer-labels [data-rel="${ids.posts}"] .edge-label`).click();
        await page.waitForFunction((rel) => ruvekTest.state.selection?.type === 'relationship' && ruvekTest.state.selection.id === rel, ids.posts);
      },
      act: () => typeIntoField('label', 'sends'),
      until: labelled(ids.posts, 'sends'),
    },
    { name: 'undo the label edit', kind: 'fields', keepsLine: 'posts', keepsLabel: true, act: () => historyKey('Control+z'), until: labelled(ids.posts, 'posts') },
    { name: 'redo the label edit', kind: 'fields', act: () => historyKey('Control+y'), until: labelled(ids.posts, 'sends') },
    {
      name: 'add a relationship',
      kind: 'all',
      act: async () => {
        await clickBox(page, ids.second);
        await leaveFields();
        await page.keyboard.press('c');
        await page.getByRole('dialog', { name: /^Connect / }).locator('input[type="search"]').waitFor();
        await page.keyboard.type('Ledger');
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => ruvekTest.state.selection?.type === 'relationship');
      },
      until: stepped,
    },
    {
      name: 'remove the relationship',
      kind: 'all',
      act: async () => {
        await leaveFields();
        const before = await steps();
        await page.keyboard.press('Delete');
        await page.waitForFunction((count) => ruvekTest.state.snap.history.undo.length > count, before);
      },
      until: [() => !ruvekTest.state.selection, null],
    },
    { name: 'undo removing the relationship', kind: 'all', act: () => historyKey('Control+z'), until: stepped },
    { name: 'redo removing the relationship', kind: 'all', act: () => historyKey('Control+y'), until: stepped },
    { name: 'undo adding the relationship', kind: 'all', act: () => historyKey('Control+z'), until: stepped },
    { name: 'select a box by a click', kind: 'selection', act: () => clickBox(page, ids.first), until: shown(ids.first) },
    { name: 'select a box inside a group by a click', kind: 'selection', keepsBox: 'first', selectionPieces: true, act: () => clickBox(page, ids.ledger), until: shown(ids.ledger) },
    // On its heading: the next row presses the middle of the table, a column row, and two presses
    // on one row within a double-click's time trace that column's lineage, as a double-click does.
    { name: 'select a table by a click', kind: 'selection', keepsBox: 'customers', selectionPieces: true, act: () => clickHeading(ids.customers), until: shown(ids.customers) },
    { name: 'select another table by a click', kind: 'selection', keepsBox: 'customers', selectionPieces: true, act: () => clickHeading(ids.orders), until: shown(ids.orders) },
    {
      name: 'add a box to the selection by a Ctrl-click',
      kind: 'selection',
      keepsBox: 'orders',
      selectionPieces: true,
      act: () => ctrlClickBox(ids.first),
      until: selectedAre([ids.orders, ids.first]),
    },
    { name: 'add a box inside a group to the selection', kind: 'selection', keepsBox: 'first', selectionPieces: true, act: () => ctrlClickBox(ids.invoices), until: selectedAre([ids.orders, ids.first, ids.invoices]) },
    { name: 'take a table out of the selection by a Ctrl-click', kind: 'selection', keepsBox: 'orders', selectionPieces: true, act: () => ctrlClickBox(ids.orders), until: selectedAre([ids.first, ids.invoices]) },
    { name: 'take a box out of the selection, leaving one', kind: 'selection', keepsBox: 'first', selectionPieces: true, act: () => ctrlClickBox(ids.first), until: shown(ids.invoices) },
    {
      name: 'clear the selection by Escape',
      kind: 'selection',
      keepsBox: 'invoices',
      selectionPieces: true,
      act: async () => {
        await leaveFields();
        await page.keyboard.press('Escape');
      },
      until: [() => !ruvekTest.state.selection, null],
    },
    { name: 'select a table again after the selection was cleared', kind: 'selection', keepsBox: 'customers', selectionPieces: true, act: () => clickHeading(ids.customers), until: shown(ids.customers) },
    {
      name: 'pick a column of a table by a click on its row',
      kind: 'selection',
      keepsBox: 'first',
      act: () => clickRow(ids.orders, 1),
      until: picked(ids.orders, 1),
    },
    {
      name: 'pick a column of another table by a click on its row',
      kind: 'selection',
      keepsBox: 'first',
      act: () => clickRow(ids.customers, 1),
      until: picked(ids.customers, 1),
    },
    { name: 'select a box after a picked column', kind: 'selection', keepsBox: 'second', act: () => clickBox(page, ids.first), until: shown(ids.first) },
    {
      name: 'click a box while the lines of another are lit, then leave the canvas',
      kind: 'selection',
      keepsBox: 'second',
      prepare: async () => {
        await page.evaluate(() => ruvekTest.setInputPref('hoverTrace', 'on'));
        const box = await page.locator(`#layer-nodes .node[data-id="${ids.first}"] .card-bg`).boundingBox();
        await page.mouse.move(4, 4);
        await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
        await page.waitForFunction(() => document.getElementById('canvas').classList.contains('hover-trace'));
      },
      act: async () => {
        await clickBox(page, ids.invoices);
        await page.mouse.move(4, 4);
        await page.waitForFunction(() => !document.getElementById('canvas').classList.contains('hover-trace'));
        await page.evaluate(() => ruvekTest.setInputPref('hoverTrace', 'off'));
      },
      until: shown(ids.invoices),
    },
    {
      name: 'rename a column a key line points to',
      kind: 'fields',
      act: async () => {
        await clickBox(page, ids.customers);
        await typeIntoField('col-0-name', 'customer_key');
      },
      until: columnNamed(ids.customers, 0, 'customer_key'),
    },
    { name: 'undo the column rename', kind: 'fields', act: () => historyKey('Control+z'), until: columnNamed(ids.customers, 0, 'id') },
    { name: 'redo the column rename', kind: 'fields', act: () => historyKey('Control+y'), until: columnNamed(ids.customers, 0, 'customer_key') },
    { name: 'rename the model', kind: 'model', keepsBox: 'first', act: () => renameModelByKeys('Renamed model'), until: modelNamed('Renamed model') },
    { name: 'rename the model again', kind: 'model', act: () => renameModelByKeys('Renamed twice'), until: modelNamed('Renamed twice') },
    // Both answer with the whole document, whose records are all the page's own.
    { name: 'undo the model rename', kind: 'model', keepsBox: 'first', act: () => historyKey('Control+z'), until: modelNamed('Renamed model') },
    { name: 'redo the model rename', kind: 'model', keepsBox: 'second', act: () => historyKey('Control+y'), until: modelNamed('Renamed twice') },
  ];
  for (const edit of cases) {
    await edit.prepare?.();
    // The drawn pieces that must be written in place, not put in anew (a box, line or label
    // put in anew has the whole canvas rastered again).
    const kept = [];
    if (edit.keepsBox) kept.push(['box', `#layer-nodes > .node[data-id="${ids[edit.keepsBox]}"]`]);
    if (edit.keepsLine) kept.push(['line', `#layer-edges > [data-rel="${ids[edit.keepsLine]}"]`]);
    if (edit.keepsLabel) kept.push(['label', `#layer-labels > [data-rel="${ids[edit.keepsLine]}"]`]);
    for (const part of edit.keepsParts || []) kept.push([`${part} section`, `#inspector [data-section="${part}"]`]);
    if (edit.keepsActions) kept.push(['quick actions', '#inspector > .quick-actions']);
    // The head's title and the box's own findings take the new name as text.
    if (edit.keepsHead) kept.push(['head', '#inspector > .el-head']);
    if (edit.keepsIssues) kept.push(['findings', '#inspector > .inline-issues']);
    // A renamed table's field card puts in its new title, not its rows.
    if (edit.keepsFieldRows) kept.push(['field row', `#layer-nodes > .node[data-id="${ids[edit.keepsBox]}"] .field-card > .f-row`]);
    if (edit.keepsRow !== undefined) kept.push([`column row ${edit.keepsRow}`, `#inspector .col-rows > .col-row[data-index="${edit.keepsRow}"]`]);
    await page.evaluate((selectors) => {
      window.drawnKinds = [];
      // Every piece put into or taken out of a box, by its class.
      window.boxPieces?.disconnect();
      window.boxPiecesMoved = [];
      window.boxPieces = new MutationObserver((changes) => {
        for (const change of changes) {
          if (change.target.parentNode?.id !== 'layer-nodes') continue;
          for (const piece of [...change.addedNodes, ...change.removedNodes]) window.boxPiecesMoved.push(piece.getAttribute?.('class') ?? piece.nodeName);
        }
      });
      window.boxPieces.observe(document.getElementById('layer-nodes'), { childList: true, subtree: true });
      // Marks on the columns section and the pieces as drawn, to tell afterwards whether they
      // were built again.
      const columns = document.querySelector('#inspector [data-section="columns"]');
      if (columns) columns.drawnBefore = true;
      for (const [, selector] of selectors) document.querySelector(selector).drawnBefore = true;
    }, kept);
    await edit.act();
    await page.waitForFunction(...edit.until);
    const kinds = await page.evaluate(() => window.drawnKinds);
    assert.ok(kinds.includes(edit.kind), `${edit.name}: drawn as ${kinds.join(', ')}, not ${edit.kind}`);
    // A change of selection puts in or takes out a box's ring and resize grip and leaves its
    // other pieces where they stand: a piece taken out and put back is styled and painted
    // again, and under a resting pointer it is a new element that lights the box's lines.
    if (edit.selectionPieces) {
      const moved = await page.evaluate(() => window.boxPiecesMoved);
      assert.deepEqual(moved.filter((piece) => !SELECTION_PIECES.includes(piece)), [], `${edit.name}: pieces put in anew: ${moved.join(', ')}`);
    }
    if (edit.keepsColumns) {
      const columnsKept = await page.evaluate(() => document.querySelector('#inspector [data-section="columns"]')?.drawnBefore === true);
      assert.ok(columnsKept, `${edit.name}: the columns section was built again`);
    }
    for (const [piece, selector] of kept) {
      const standing = await page.evaluate((found) => document.querySelector(found)?.drawnBefore === true, selector);
      assert.ok(standing, `${edit.name}: the ${piece} was put in anew instead of being written in place`);
    }
    const narrow = await picture();
    // The validation list keeps its rows and writes only what differs from what it last wrote,
    // and a whole draw of a large view writes each box into the one drawn before it; emptied
    // first, the whole redraw builds every row and box anew.
    await page.evaluate(() => {
      document.getElementById('issue-list').replaceChildren();
      document.getElementById('layer-nodes').replaceChildren();
      ruvekTest.setSnapshot(ruvekTest.state.snap);
    });
    const whole = await picture();
    assert.ok(narrow.markup === whole.markup, `${edit.name}: the window differs from a whole redraw\n${firstDifference(narrow.markup, whole.markup)}`);
    assert.deepEqual(narrow.values, whole.values, `${edit.name}: a field differs from a whole redraw`);
  }
});

// A section left standing across a rename was built with the record as it was: its DDL button
// must title the script with the name the table has when it is pressed.
test('a table renamed by keys shows its DDL under the new name', async () => {
  await clickHeading(ids.customers);
  await typeIntoField('name', 'patrons');
  await page.waitForFunction(...named(ids.customers, 'patrons'));
  const section = page.locator('#inspector [data-section="datamodel"]');
  if (await section.evaluate((found) => found.classList.contains('folded'))) await section.locator('.insp-head').click();
  await section.getByRole('button', { name: 'DDL' }).click();
  const heading = page.locator('dialog h3', { hasText: 'DDL — ' });
  await heading.waitFor();
  assert.equal(await heading.textContent(), 'DDL — patrons');
  await page.keyboard.press('Escape');
  await heading.waitFor({ state: 'hidden' });
});

const canvasNow = () => page.evaluate(() => document.getElementById('canvas').innerHTML);

// A whole draw of a large view writes each box into the one drawn before it; emptied first, it
// draws every box anew.
function drawAfresh() {
  document.getElementById('layer-nodes').replaceChildren();
  ruvekTest.renderCanvas();
}
const redrawAfresh = () => page.evaluate(drawAfresh);

// Fitted, where the 2,000 boxes are bare outlines drawn together.
async function fitFarOut() {
  await page.locator('[data-cmd="fit"]').click();
  await page.waitForFunction(drawnAtRest, true);
  assert.ok(await page.evaluate(() => ruvekTest.camera().k < 0.22), 'the fit shows more than outlines drawn together');
}

// Named outlines, one group each: a few steps in from the fit.
async function zoomToOutlines() {
  await fitFarOut();
  while ((await page.evaluate(() => ruvekTest.camera().k)) < 0.22) await page.click('#zoom-in-btn');
  await page.waitForFunction(drawnAtRest, false);
  assert.ok(await page.evaluate(() => ruvekTest.camera().k < 0.55), 'zoomed past the outlines');
}

// How many pieces (one per box) the paths of the boxes drawn together hold, by class.
function mergedPieces(selector) {
  return page.evaluate((chosen) => [...document.querySelectorAll(`#layer-nodes > .node-bulk ${chosen}`)].reduce((sum, path) => sum + (path.getAttribute('d').match(/M/g) || []).length, 0), selector);
}

// Far out, where boxes are outlines, selecting all of the 2,000 and then none writes each
// outline's class and ring in place, or redraws the paths of the farthest ones drawn together;
// the canvas must then be what a whole redraw draws.
test('Ctrl+A and Escape on the whole of a large view show what a whole redraw shows', async () => {
  const cases = [
    { name: 'named outlines', zoom: zoomToOutlines, drawn: async (narrow) => (narrow.match(/class="node[ "]/g) || []).length },
    { name: 'outlines drawn together', zoom: fitFarOut, drawn: () => mergedPieces('.card-bg'), rings: true },
  ];
  for (const { name, zoom, drawn, rings } of cases) {
    await zoom();
    for (const [key, until] of [['Control+a', () => ruvekTest.state.selection?.type === 'multi'], ['Escape', () => !ruvekTest.state.selection]]) {
      await leaveFields();
      await page.keyboard.press(key);
      await page.waitForFunction(until);
      const narrow = await canvasNow();
      const ringed = rings ? await mergedPieces('.sel-ring') : null;
      await redrawAfresh();
      const whole = await canvasNow();
      assert.ok((await drawn(narrow)) > 300, `${name}, ${key}: too few boxes drawn to test their own path`);
      if (rings) assert.ok(key === 'Escape' ? ringed === 0 : ringed > 300, `${name}, ${key}: ${ringed} rings`);
      assert.ok(narrow === whole, `${name}, ${key}: the canvas differs from a whole redraw\n${firstDifference(narrow, whole)}`);
    }
  }
});

// Where a box is on the screen, by the geometry and the camera: far out it is a piece of a path
// it shares with the others, with no element of its own to ask.
function boxPoint(id, dx = 0.5, dy = 0.5) {
  return page.evaluate(([which, fx, fy]) => {
    const r = ruvekTest.state.geometry.rects.get(which);
    const area = ruvekTest.canvasRect();
    const cam = ruvekTest.camera();
    return { x: area.left + cam.x + (r.x + r.w * fx) * cam.k, y: area.top + cam.y + (r.y + r.h * fy) * cam.k };
  }, [id, dx, dy]);
}

const serviceId = (name) => page.evaluate((wanted) => ruvekTest.model().elements.find((element) => element.name === wanted).id, name);
const ownBoxes = () => page.evaluate(() => [...document.querySelectorAll('#layer-nodes > .node')].map((box) => box.dataset.id));

async function selectNone() {
  await leaveFields();
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !ruvekTest.state.selection);
}

test('far out, a click on a box drawn with the others selects it and a Ctrl+click adds another, as a whole redraw shows them', async () => {
  await fitFarOut();
  await selectNone();
  const one = await serviceId('Service 120');
  const two = await serviceId('Service 640');
  assert.deepEqual(await ownBoxes(), [], 'with nothing selected every box far out is drawn with the others');
  const pieces = await mergedPieces('.card-bg');
  assert.ok(pieces > 300, `${pieces} boxes drawn together`);
  // Marked, to tell the paths left standing from paths written anew with the same text.
  const pathsLeft = () => page.evaluate(() => [...document.querySelectorAll('#layer-nodes > .node-bulk')].every((group) => group.keptMark === true));
  await page.evaluate(() => {
    for (const group of document.querySelectorAll('#layer-nodes > .node-bulk')) group.keptMark = true;
  });
  const at = await boxPoint(one);
  await page.mouse.click(at.x, at.y);
  await page.waitForFunction(...shown(one));
  assert.deepEqual(await ownBoxes(), [one], 'the box selected alone is drawn on its own, with its ring');
  assert.equal(await mergedPieces('.card-bg'), pieces, 'the box selected alone covers its piece of the paths');
  assert.ok(await pathsLeft(), 'selecting one box wrote the paths drawn together anew');
  let narrow = await canvasNow();
  await redrawAfresh();
  let whole = await canvasNow();
  assert.ok(narrow === whole, `one selected: the canvas differs from a whole redraw\n${firstDifference(narrow, whole)}`);
  // Near its corner, still inside it: the press finds the box by its rectangle.
  const other = await boxPoint(two, 0.1, 0.2);
  await page.keyboard.down('Control');
  await page.mouse.click(other.x, other.y);
  await page.keyboard.up('Control');
  await page.waitForFunction(...selectedAre([one, two]));
  assert.deepEqual(await ownBoxes(), []);
  assert.equal(await mergedPieces('.sel-ring'), 2);
  narrow = await canvasNow();
  await redrawAfresh();
  whole = await canvasNow();
  assert.ok(narrow === whole, `two selected: the canvas differs from a whole redraw\n${firstDifference(narrow, whole)}`);
  // Between boxes the press lands on the canvas, and a click there selects nothing.
  const gap = await boxPoint(one, 1.1, 0.5);
  await page.mouse.click(gap.x, gap.y);
  await page.waitForFunction(() => !ruvekTest.state.selection);
  // An arrow steps to a box far out too: it is drawn on its own with its ring, and its name is
  // read out.
  await page.keyboard.press('ArrowRight');
  await page.waitForFunction(() => ruvekTest.state.selection?.type === 'element');
  const tabbed = await page.evaluate(() => ruvekTest.state.selection.id);
  assert.deepEqual(await ownBoxes(), [tabbed]);
  assert.equal(await page.locator(`#layer-nodes > .node[data-id="${tabbed}"] .sel-ring`).count(), 1);
  const name = await page.evaluate((which) => ruvekTest.elementById(which).name, tabbed);
  await page.waitForFunction((wanted) => document.getElementById('live')?.textContent.includes(wanted), name);
});

// A box without lines, and one with four, three of them to the same box and one of those the
// other way round: while carried, its lines are paths of their own, one per colour, rewritten
// where they stand at each frame, and the canvas is what a whole redraw of the drag's state draws.
test('far out, a box dragged on a large view and the move undone by Ctrl+Z is drawn back in its place', async () => {
  for (const { name, lines } of [{ name: 'Service 333', lines: 0 }, { name: 'Service 5', lines: 4 }]) {
    await fitFarOut();
    await selectNone();
    const id = await serviceId(name);
    const rect = () => page.evaluate((which) => ({ ...ruvekTest.state.geometry.rects.get(which) }), id);
    const before = await rect();
    // The piece of the shared path that is this box's outline where `r` puts it.
    const drawnAt = (r) =>
      page.evaluate(([which, x, y]) => {
        const own = document.querySelector(`#layer-nodes > .node[data-id="${which}"] .card-bg`);
        if (own) return Number(own.getAttribute('x')) === x && Number(own.getAttribute('y')) === y ? 'own' : 'elsewhere';
        const d = [...document.querySelectorAll('#layer-nodes > .node-bulk .card-bg')].map((path) => path.getAttribute('d')).join('');
        // Its top edge begins past the rounding, or at the corner where the rounding is too small to see.
        return d.includes(`M${x + 12},${y}h`) || d.includes(`M${x},${y}h`) ? 'merged' : 'missing';
      }, [id, r.x, r.y]);
    assert.equal(await drawnAt(before), 'merged', name);
    const from = await boxPoint(id);
    const moves = await page.evaluate(() => ruvekTest.state.snap.history.undo.length);
    // The pointer moved by `dx`, `dy` from the press, and the frames of the drag drawn.
    const carryTo = async (dx, dy) => {
      const was = await rect();
      await page.mouse.move(from.x + dx, from.y + dy, { steps: 6 });
      await page.waitForFunction(([which, x, y]) => ruvekTest.state.geometry.rects.get(which)?.x !== x || ruvekTest.state.geometry.rects.get(which).y !== y, [id, was.x, was.y]);
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      return rect();
    };
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    const carried = await carryTo(30, 40);
    // While it is carried the box is drawn once, on its own where the pointer has it: the shared
    // paths do not hold it, at its old place or its new.
    assert.equal(await drawnAt(carried), 'own', `${name}: the carried box is drawn on its own where the pointer has it`);
    const shared = await page.evaluate((places) => {
      const d = [...document.querySelectorAll('#layer-nodes > .node-bulk .card-bg')].map((path) => path.getAttribute('d')).join('');
      return places.filter((at) => d.includes(`M${at.x + 12},${at.y}h`) || d.includes(`M${at.x},${at.y}h`)).length;
    }, [carried, before]);
    assert.equal(shared, 0, `${name}: a carried box is still in the shared paths`);
    // The box and its lines are pieces of their own, painted apart from the paths drawn
    // together; the frames after a whole redraw rewrite them where they stand, as that redraw
    // has them.
    const own = await page.evaluate(() => [...document.querySelectorAll('#layer-edges > .edge-bulk.carried')].map((path) => ({ routes: path.getAttribute('d').split('M').length - 1, stroke: path.getAttribute('stroke') })));
    assert.equal(own.reduce((sum, path) => sum + path.routes, 0), lines, `${name}: the carried box's lines are not in paths of their own (${JSON.stringify(own)})`);
    assert.equal(new Set(own.map((path) => path.stroke)).size, own.length, `${name}: more than one path of the carried lines for a colour`);
    assert.equal(await page.locator(`#layer-nodes > .node.carried[data-id="${id}"]`).count(), 1, `${name}: the carried box is not painted apart`);
    for (const [dx, dy] of [[70, 20], [-40, 90]]) {
      const narrow = await canvasNow();
      await redrawAfresh();
      const whole = await canvasNow();
      assert.ok(narrow === whole, `${name}: the canvas while carried differs from a whole redraw\n${firstDifference(narrow, whole)}`);
      await carryTo(dx, dy);
    }
    const last = await canvasNow();
    await redrawAfresh();
    assert.ok(last === (await canvasNow()), `${name}: the canvas after frames of the drag differs from a whole redraw\n${firstDifference(last, await canvasNow())}`);
    await page.mouse.up();
    await page.waitForFunction((count) => ruvekTest.state.snap.history.undo.length === count + 1 && ruvekTest.state.snap.history.undo[0].startsWith('Move'), moves);
    const moved = await rect();
    assert.ok(moved.x !== before.x || moved.y !== before.y, `${name}: the drag moved nothing`);
    assert.equal(await drawnAt(moved), 'own', `${name}: the dragged box, selected, is drawn on its own where it was let go`);
    // Let go, the box and its lines are back in the shared paths, as a whole redraw has them.
    const dropped = await canvasNow();
    await redrawAfresh();
    assert.ok(dropped === (await canvasNow()), `${name}: the canvas after the drop differs from a whole redraw\n${firstDifference(dropped, await canvasNow())}`);
    // Back among the others, then undone: the shared path has it where it was.
    await selectNone();
    assert.equal(await drawnAt(moved), 'merged', name);
    await historyKey('Control+z');
    await page.waitForFunction(([which, x, y]) => ruvekTest.state.geometry.rects.get(which)?.x === x && ruvekTest.state.geometry.rects.get(which).y === y, [id, before.x, before.y]);
    assert.equal(await drawnAt(before), 'merged', name);
    const narrow = await canvasNow();
    await redrawAfresh();
    const whole = await canvasNow();
    assert.ok(narrow === whole, `${name}: the canvas after the undo differs from a whole redraw\n${firstDifference(narrow, whole)}`);
  }
});

// Boxes spread far wider than the screen at the farthest zoom a fit goes to, so that some lie in
// the margin drawn around the screen and some beyond it, are bare outlines drawn together, all
// in the first drawing; boxes packed close enough for a fit to show their names are drawn one by
// one, the middle of the screen first. Either way the drawing at last is a whole drawing's.
test('the first drawing of a large view puts up the middle of the screen first and the rest after, as a whole drawing has it', async () => {
  const fixtures = [
    { name: 'far out', at: (i) => ({ x: (i % 50) * 8000, y: Math.floor(i / 50) * 800 }), merged: true },
    { name: 'named outlines', at: (i) => ({ x: (i % 50) * 40, y: Math.floor(i / 50) * 25 }), merged: false },
  ];
  for (const { name, at, merged } of fixtures) {
    const places = Array.from({ length: 2000 }, (_, i) => at(i));
    await page.evaluate(async (spots) => {
      const fresh = await ruvekTest.invoke('new_model', {});
      const view = fresh.model.views[0]?.id ?? (await ruvekTest.invoke('apply', { op: { op: 'add_view', name: 'Wide', viewpoint: 'custom' } })).created;
      const ops = spots.map(({ x, y }, i) => ({ op: 'add_element', kind: 'service', name: `Wide ${i}`, view, x, y }));
      await ruvekTest.invoke('apply', { op: { op: 'batch', ops, label: 'Generate' } });
    }, places);
    // Boxes on their own, and pieces of the paths of those drawn together.
    const counting = (p) =>
      p.addInitScript(() => {
        window.drawnCounts = [];
        window.countDrawn = () => document.querySelectorAll('#layer-nodes .node').length +
          [...document.querySelectorAll('#layer-nodes > .node-bulk .card-bg')].reduce((sum, path) => sum + (path.getAttribute('d').match(/M/g) || []).length, 0);
        new MutationObserver(() => {
          const count = window.countDrawn();
          if (count && count !== window.drawnCounts.at(-1)) window.drawnCounts.push(count);
        }).observe(document, { subtree: true, childList: true });
      });
    const { page: fresh, context } = await openPage(browser, program.address, { viewport: { width: 1400, height: 900 }, before: counting });
    assert.equal(await waitReady(fresh), 'true');
    await fresh.waitForFunction(() => ruvekTest.laterBoxes.ids.size === 0 && window.drawnCounts.length > 0);
    const sliced = await fresh.evaluate(() => ({ counts: window.drawnCounts, markup: document.getElementById('canvas').innerHTML, k: ruvekTest.camera().k }));
    const whole = await fresh.evaluate(() => {
      document.getElementById('layer-nodes').replaceChildren();
      ruvekTest.renderCanvas();
      return { count: window.countDrawn(), markup: document.getElementById('canvas').innerHTML };
    });
    assert.equal(sliced.k < 0.22, merged, `${name}: the fit went to ${sliced.k}`);
    if (merged) {
      assert.equal(sliced.counts[0], whole.count, `${name}: the first drawing put up ${sliced.counts[0]} of ${whole.count} boxes`);
      assert.ok(whole.count < 2000, `${name}: only what is near the screen is drawn, drew ${whole.count}`);
    } else {
      assert.ok(sliced.counts[0] < whole.count, `${name}: the first drawing put up ${sliced.counts[0]} of ${whole.count} boxes at once`);
    }
    assert.ok(sliced.markup === whole.markup, `${name}: the drawing after the first differs from a whole one\n${firstDifference(sliced.markup, whole.markup)}`);
    await context.close();
  }
});
