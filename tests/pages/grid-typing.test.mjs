// The grids of the inspector typed into as fast as people type, with the replies to each edit
// quick or well behind the keys: what is typed goes into the field the user is in, a row added by
// Enter takes the keys that follow at once, and no key lands on the canvas, where a letter is a
// shortcut (T traces, C connects, L locks the layout). Enter in any one-line field of the
// inspector commits it and leaves the focus in it, before its reply and after.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useProgram, commandsOf } from './harness.mjs';
import { modelFixturePage } from './model-fixture.mjs';

const running = useProgram();

// A key every 90 ms: a quick typist's pace.
const KEY_MS = 90;
// Well behind the keys: a reply lands while the next field or two are being typed.
const SLOW_REPLY_MS = 700;
// The back end runs the edits in the order they were made, but their replies come back over
// parallel connections: each other reply is read after the one to the edit that followed it.
const SWAPPED = 'swapped';

const TABLE_COLUMNS = [
  ['order_id', 'BIGINT'],
  ['customer_id', 'BIGINT'],
  ['ordered_at', 'TIMESTAMP'],
  ['total_amount', 'DECIMAL(12,2)'],
  ['currency_code', 'CHAR(3)'],
];
const ENTITY_ATTRIBUTES = [
  ['Order number', 'identifier'],
  ['Customer', 'identifier'],
  ['Ordered at', 'datetime'],
  ['Total', 'money'],
  ['Currency', 'text'],
];

// More elements than the page takes whole documents for: each reply comes back as a delta.
const fillers = (count) => Array.from({ length: count }, (_, i) => ({ kind: 'service', name: `Filler ${i}` }));

// The keys of a grid typed row by row: a name, Tab, the type, back to the name, and Enter adds
// the next row; the last type is left with Tab. `start`: the keys that lead into the first name.
function gridKeys(typed, start = [{ click: 'col-0-name' }, { press: 'Control+a' }]) {
  const keys = [...start];
  typed.forEach(([name, type], at) => {
    keys.push(name, { press: 'Tab' }, type, { press: 'Shift+Tab' });
    if (at < typed.length - 1) keys.push({ press: 'Enter' });
  });
  keys.push({ press: 'Tab' });
  return keys;
}

const columnsRead = (e) => e.columns.map((c) => `${c.name}:${c.data_type}`);
const gridShown = () =>
  [...document.querySelectorAll('#inspector .col-rows .col-row')].map((row) => `${row.querySelector('.col-name').value}:${row.querySelector('.col-type').value}`);
const columnsTyped = (typed) => typed.map(([name, type]) => `${name}:${type}`);

function grid(name, kind, typed, fillerCount, replyMs) {
  const starter = { name: 'id', data_type: kind === 'entity' ? 'text' : 'BIGINT', key: '', nullable: true, description: '' };
  return {
    name, kind, columns: [starter], fillers: fillerCount, replyMs, keys: gridKeys(typed), read: columnsRead, shown: gridShown, expected: columnsTyped(typed),
  };
}

// The grid's "+ Add column" pressed and the new row's name typed at once, before the row's
// reply: the row and its focused name are there with the click.
function addedByButton(name, kind, fillerCount, replyMs) {
  const row = grid(name, kind, [], fillerCount, replyMs);
  const typed = kind === 'entity' ? ENTITY_ATTRIBUTES.slice(1) : TABLE_COLUMNS.slice(1);
  return { ...row, keys: gridKeys(typed, [{ clickOn: '#inspector .col-add' }]), expected: [`id:${row.columns[0].data_type}`, ...columnsTyped(typed)] };
}

// The view's flow steps: two added, the first one's label typed, its Reply ticked with Space
// while that label's reply is on its way, then Tab across the row's buttons and the next step's
// two lists to its label, which Enter commits. Keys on the steps' lists, boxes and buttons are
// theirs; none may fall to the page when a reply draws the section again.
const FLOW_SETUP = [
  { press: 'Escape', on: '#canvas' },
  { clickOn: '#inspector [data-section="flow"] .insp-head' },
  { clickOn: '#inspector [data-section="flow"] button:has-text("+ Add step")', until: 1 },
  { clickOn: '#inspector [data-section="flow"] button:has-text("+ Add step")', until: 2 },
];
// The fixture's view, the one the element found is shown on, is the model's last.
const fixtureView = (model) => model.views.at(-1);
const stepsRead = (model) => JSON.parse(fixtureView(model).properties['flow.steps']).map((step) => `${step.label}${step.reply ? ' (reply)' : ''}`);
const stepsShown = () =>
  [...document.querySelectorAll('#inspector .step-row')].map((row) => `${row.querySelector('.step-label').value}${row.querySelector('.step-reply').checked ? ' (reply)' : ''}`);

// A row on a service, one of `fillerCount` more elements, with replies as `replyMs` says.
const onService = (name, fillerCount, replyMs) => ({ name, kind: 'service', fillers: fillerCount, replyMs });

function flowSteps(name, fillerCount, replyMs) {
  return {
    ...onService(name, fillerCount, replyMs),
    setup: FLOW_SETUP,
    anyControl: true,
    keys: [
      { click: 'step-0-label' }, 'POST /orders', { press: 'Tab' }, { press: 'Space' },
      ...Array.from({ length: 5 }, () => ({ press: 'Tab' })), '201 Created', { press: 'Enter' },
    ],
    readModel: stepsRead,
    shown: stepsShown,
    expected: ['POST /orders (reply)', '201 Created'],
    focused: 'step-1-label',
  };
}

// The element's own text fields, each left with Tab while the reply to the one before is on
// its way, and the last committed with Enter, which keeps the focus in it.
function fields(name, fillerCount, replyMs) {
  return {
    ...onService(name, fillerCount, replyMs),
    keys: [{ click: 'name' }, { press: 'Control+a' }, 'Billing', { press: 'Tab' }, 'Takes payments', { press: 'Tab' }, 'Kafka', { press: 'Enter' }],
    read: (e) => [e.name, e.description, e.technology],
    shown: () => ['name', 'description', 'technology'].map((key) => document.querySelector(`#inspector [data-field="${key}"]`).value),
    expected: ['Billing', 'Takes payments', 'Kafka'],
    focused: 'technology',
  };
}

// A column's type committed with Enter, which keeps the focus in it.
function typeByEnter(name, kind, fillerCount, replyMs) {
  const row = grid(name, kind, [], fillerCount, replyMs);
  const type = kind === 'entity' ? 'integer' : 'INT';
  return { ...row, keys: [{ click: 'col-0-type' }, { press: 'Control+a' }, type, { press: 'Enter' }], expected: [`id:${type}`], focused: 'col-0-type' };
}

// Every kind of one-line field the inspector has, on each of its pages: the text typed, Enter,
// and the focus must stay in the field while the reply is on its way and once it has drawn.
const column = (name, type, key = '') => ({ name, data_type: type, key, nullable: key !== 'pk', description: '' });
const ENTER_MODEL = [
  { kind: 'table', name: 'Orders', columns: [column('id', 'BIGINT', 'pk'), column('customer', 'INT')] },
  { kind: 'pipeline', name: 'Nightly load' },
  { kind: 'decision', name: 'Use Kafka' },
  { kind: 'service', name: 'Billing' },
  { kind: 'service', name: 'Ledger' },
];
const ENTER_RELS = [{ kind: 'uses', from: 'Billing', to: 'Ledger' }];
const elementField = (element, key) => (model) => [model.elements.find((e) => e.name === element)[key]];
// Orders is the model's first element and the fixture's one line its first relationship.
const rel = (model) => model.relationships[0];
const ENTER_FIELDS = [
  { field: 'name', open: 'Orders', typed: 'Order book', read: (model) => [model.elements[0].name] },
  { field: 'technology', open: 'Orders', typed: 'Postgres', read: elementField('Orders', 'technology') },
  { field: 'tags', open: 'Orders', unfold: 'details', typed: 'core, sales', read: (model) => model.elements[0].tags, stored: ['core', 'sales'] },
  { field: 'col-0-name', open: 'Orders', typed: 'order_id', read: (model) => [model.elements[0].columns[0].name], what: 'a column\'s name in a row with one after it' },
  { field: 'col-1-type', open: 'Orders', typed: 'BIGINT', read: (model) => [model.elements[0].columns[1].data_type] },
  { field: 'col-2-type', open: 'Orders', added: true, typed: 'DATE', read: (model) => [model.elements[0].columns[2].data_type], what: 'a new column\'s type' },
  { field: 'cc-type', open: 'Orders', card: true, typed: 'INTEGER', read: (model) => [model.elements[0].columns[0].data_type], what: 'the column card\'s type' },
  { field: 'schedule', open: 'Nightly load', typed: 'Daily at 03:00', read: (model) => [model.elements.find((e) => e.name === 'Nightly load').properties.schedule] },
  { field: 'schedule.at', open: 'Nightly load', typed: '0415A', read: (model) => [model.elements.find((e) => e.name === 'Nightly load').properties?.['schedule.at']], stored: ['04:15'], what: 'a pipeline\'s start time (a time field, A for the morning where the clock has halves)' },
  { field: 'adr-author', open: 'Use Kafka', typed: 'Platform team', read: (model) => [model.elements.find((e) => e.name === 'Use Kafka').properties['adr.author']] },
  { field: 'label', open: 'Billing', line: true, typed: 'posts to', read: (model) => [rel(model).label], what: 'a line\'s label' },
  { field: 'technology', open: 'Billing', line: true, typed: 'HTTPS', read: (model) => [rel(model).technology], what: 'a line\'s technology' },
  { field: 'view-name', view: true, typed: 'Order flow', read: (model) => [fixtureView(model).name] },
  { field: 'layout-rankGap', view: true, unfold: 'layout', typed: '120', read: (model) => [fixtureView(model).properties['layout.rank_gap']], what: 'the view\'s gap between layers' },
  { field: 'model-name', view: true, unfold: 'model', typed: 'Shop 2', read: (model) => [model.name] },
  { field: 'step-0-label', view: true, flow: true, typed: 'POST /orders', read: (model) => stepsRead(model), what: 'a flow step\'s label' },
];

// The column card's fields typed one after another, each left with Tab while the reply to the
// one before is on its way: the type, past the key list and the null box, then the description.
function cardFields(name, fillerCount, replyMs) {
  return {
    name,
    elements: ENTER_MODEL,
    fillers: fillerCount,
    replyMs,
    setup: [{ clickOn: '#inspector [aria-label="Details of customer"]' }],
    anyControl: true,
    keys: [{ click: 'cc-type' }, { press: 'Control+a' }, 'BIGINT', ...Array.from({ length: 3 }, () => ({ press: 'Tab' })), 'Who ordered', { press: 'Tab' }],
    readModel: (model) => [model.elements[0].columns[1].data_type, model.elements[0].columns[1].description],
    shown: () => ['cc-type', 'cc-description'].map((key) => document.querySelector(`#inspector [data-field="${key}"]`).value),
    expected: ['BIGINT', 'Who ordered'],
  };
}

// A decision record's author and context, the second typed while the reply to the first is on
// its way: both are keys of the element's properties, which each edit sends whole.
function decisionFields(name, fillerCount, replyMs) {
  return {
    name,
    elements: ENTER_MODEL,
    open: 'Use Kafka',
    fillers: fillerCount,
    replyMs,
    keys: [{ click: 'adr-author' }, 'Platform team', { press: 'Tab' }, 'Scale', { press: 'Tab' }],
    readModel: (model) => ['author', 'context'].map((key) => model.elements.find((e) => e.name === 'Use Kafka').properties?.[`adr.${key}`]),
    shown: () => ['adr-author', 'adr-context'].map((key) => document.querySelector(`#inspector [data-field="${key}"]`).value),
    expected: ['Platform team', 'Scale'],
  };
}

// A line's label and technology, the second typed while the reply to the first is on its way.
const LINE_SETUP = [
  { clickOn: '#inspector [data-section="relationships"] .insp-head' },
  { clickOn: '#inspector [data-section="relationships"] li', selects: 'relationship' },
];

function lineFields(name, fillerCount, replyMs) {
  return {
    name,
    elements: ENTER_MODEL,
    rels: ENTER_RELS,
    open: 'Billing',
    fillers: fillerCount,
    replyMs,
    setup: LINE_SETUP,
    keys: [{ click: 'label' }, 'posts to', { press: 'Tab' }, 'HTTPS', { press: 'Enter' }],
    readModel: (model) => [rel(model).label, rel(model).technology],
    shown: () => ['label', 'technology'].map((key) => document.querySelector(`#inspector [data-field="${key}"]`).value),
    expected: ['posts to', 'HTTPS'],
    focused: 'technology',
  };
}

function enterIn(spec, replyMs) {
  const setup = [];
  if (spec.view) setup.push(FLOW_SETUP[0]);
  if (spec.flow) setup.push(...FLOW_SETUP.slice(1, 3));
  if (spec.line) setup.push(...LINE_SETUP);
  if (spec.card) setup.push({ clickOn: '#inspector .col-row .col-btn:not(.remove)' });
  if (spec.added) setup.push({ clickOn: '#inspector .col-add' });
  if (spec.unfold) setup.push({ clickOn: `#inspector [data-section="${spec.unfold}"] .insp-head` });
  return {
    name: `Enter in ${spec.what ?? `the field ${spec.field}`}${replyMs ? ', slow replies' : ''}`,
    elements: ENTER_MODEL,
    rels: ENTER_RELS,
    open: spec.open ?? 'Orders',
    replyMs,
    setup,
    keys: [{ click: spec.field }, { press: 'Control+a' }, spec.typed, { press: 'Enter' }, { focusedNow: spec.field }],
    readModel: spec.read,
    shown: null,
    expected: spec.stored ?? [spec.typed],
    focused: spec.field,
    anyControl: true,
  };
}

const CASES = [
  grid('the column grid, quick replies', 'table', TABLE_COLUMNS, 0, 0),
  grid('the column grid, slow replies', 'table', TABLE_COLUMNS, 0, SLOW_REPLY_MS),
  grid('the column grid, slow replies as deltas', 'table', TABLE_COLUMNS, 44, SLOW_REPLY_MS),
  grid('the attribute grid, quick replies as deltas', 'entity', ENTITY_ATTRIBUTES, 44, 0),
  grid('the attribute grid, slow replies', 'entity', ENTITY_ATTRIBUTES, 0, SLOW_REPLY_MS),
  typeByEnter('a column\'s type, slow replies', 'table', 0, SLOW_REPLY_MS),
  typeByEnter('an attribute\'s type, quick replies as deltas', 'entity', 44, 0),
  fields('the element\'s fields, slow replies', 0, SLOW_REPLY_MS),
  fields('the element\'s fields, slow replies as deltas', 44, SLOW_REPLY_MS),
  grid('the column grid, replies read swapped', 'table', TABLE_COLUMNS, 0, SWAPPED),
  grid('the attribute grid, replies read swapped as deltas', 'entity', ENTITY_ATTRIBUTES, 44, SWAPPED),
  fields('the element\'s fields, replies read swapped', 0, SWAPPED),
  fields('the element\'s fields, replies read swapped as deltas', 44, SWAPPED),
  addedByButton('the column grid\'s "+ Add column", slow replies', 'table', 0, SLOW_REPLY_MS),
  addedByButton('the attribute grid\'s "+ Add column", replies read swapped as deltas', 'entity', 44, SWAPPED),
  cardFields('the column card\'s fields, slow replies', 0, SLOW_REPLY_MS),
  cardFields('the column card\'s fields, replies read swapped as deltas', 44, SWAPPED),
  decisionFields('a decision record\'s fields, slow replies', 0, SLOW_REPLY_MS),
  decisionFields('a decision record\'s fields, replies read swapped as deltas', 44, SWAPPED),
  lineFields('a line\'s fields, slow replies', 0, SLOW_REPLY_MS),
  lineFields('a line\'s fields, replies read swapped as deltas', 44, SWAPPED),
  flowSteps('the view\'s flow steps, slow replies', 0, SLOW_REPLY_MS),
  flowSteps('the view\'s flow steps, slow replies as deltas', 44, SLOW_REPLY_MS),
  flowSteps('the view\'s flow steps, replies read swapped', 0, SWAPPED),
  ...ENTER_FIELDS.flatMap((spec) => [enterIn(spec, 0), enterIn(spec, SLOW_REPLY_MS)]),
];

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The edits reach the back end as they are made; the reply to every other one is handed to the
// page only after the reply to the next, or after a while when no next edit comes.
async function swapReplies(page) {
  let held = null;
  await page.route(/\/invoke\/apply(_delta)?$/, async (route) => {
    const response = await route.fetch();
    if (held) {
      const first = held;
      held = null;
      await route.fulfill({ response });
      // Long enough for the page to read this reply before the one held.
      setTimeout(first, 150);
      return;
    }
    await new Promise((resolve) => {
      held = resolve;
      setTimeout(() => {
        if (held === resolve) {
          held = null;
          resolve();
        }
      }, 1500);
    });
    await route.fulfill({ response });
  });
}

for (const row of CASES) {
  test(`${row.name}: what is typed at a typist's pace is what is stored and shown, and no key reaches the canvas`, async () => {
    const { page, context, ids, traffic } = await modelFixturePage(running, {
      elements: [...(row.elements ?? [{ kind: row.kind, name: 'Orders', ...(row.columns ? { columns: row.columns } : {}) }]), ...fillers(row.fillers ?? 0)],
      rels: row.rels ?? [],
    });
    const opened = row.open ?? 'Orders';
    const pending = new Set();
    page.on('request', (request) => {
      if (new URL(request.url()).pathname.startsWith('/invoke/')) pending.add(request);
    });
    for (const event of ['requestfinished', 'requestfailed']) page.on(event, (request) => pending.delete(request));
    // Found by name, which opens the view that shows it.
    const settled = async () => {
      for (let quiet = 0; quiet < 3; ) {
        await page.evaluate(() => new Promise((resolve) => setTimeout(() => requestAnimationFrame(() => resolve()), 40)));
        quiet = pending.size === 0 ? quiet + 1 : 0;
      }
    };
    await page.locator('#search').click();
    await page.keyboard.type(opened);
    await page.keyboard.press('Enter');
    await page.waitForFunction((id) => ruvekTest.state.selection?.id === id && document.querySelector('#inspector [data-field="name"]'), ids[opened]);
    // The page the row's fields stand on: another selection, a section unfolded, rows added.
    for (const step of row.setup ?? []) {
      if (step.on) await page.locator(step.on).focus();
      if (step.press) await page.keyboard.press(step.press);
      else await page.locator(step.clickOn).first().click();
      if (step.until) await page.waitForFunction((count) => document.querySelectorAll('#inspector .step-row').length === count, step.until);
      if (step.selects) await page.waitForFunction((type) => ruvekTest.state.selection?.type === type, step.selects);
      await settled();
    }
    const lockedBefore = await page.evaluate(() => ruvekTest.state.lockLayout);
    const selectedBefore = await page.evaluate(() => ruvekTest.state.selection?.id ?? null);
    // Every key that lands outside the inspector's text fields (or, where the row's keys go to
    // its lists, boxes and buttons too, outside the inspector's controls), as it lands.
    const landsOn = row.anyControl ? '#inspector input, #inspector textarea, #inspector select, #inspector button' : '#inspector input[type="text"], #inspector textarea';
    await page.evaluate((within) => {
      window.strayKeys = [];
      document.addEventListener('keydown', (event) => {
        if (!event.target.closest?.(within)) window.strayKeys.push(`${event.key} on ${event.target.tagName}`);
      }, true);
    }, landsOn);
    if (row.replyMs === SWAPPED) await swapReplies(page);
    else if (row.replyMs) {
      await page.route(/\/invoke\/apply(_delta)?$/, async (route) => {
        await pause(row.replyMs);
        await route.continue();
      });
    }
    traffic.length = 0;
    // Where the focus stood at the marked moments, before the replies had come.
    const focusedMeanwhile = [];
    for (const key of row.keys) {
      if (typeof key === 'string') await page.keyboard.type(key, { delay: KEY_MS });
      else if (key.click) await page.locator(`#inspector [data-field="${key.click}"]`).click();
      else if (key.clickOn) await page.locator(key.clickOn).click();
      else if (key.focusedNow) {
        focusedMeanwhile.push(await page.evaluate(() => document.activeElement?.dataset?.field ?? document.activeElement?.tagName));
        continue;
      } else await page.keyboard.press(key.press);
      await pause(KEY_MS);
    }
    // Every edit answered and drawn.
    await settled();
    const sent = new Set(commandsOf(traffic));
    assert.deepEqual([...sent].filter((command) => !['apply', 'apply_delta'].includes(command)), [], 'only edits were sent');
    const storedModel = await page.evaluate(async () => (await ruvekTest.invoke('snapshot', {})).model);
    const stored = row.readModel ? row.readModel(storedModel) : row.read(storedModel.elements.find((e) => e.id === ids.Orders));
    assert.deepEqual(stored, row.expected, 'what is stored');
    if (row.shown) assert.deepEqual(await page.evaluate(row.shown), row.expected, 'what is shown');
    assert.deepEqual(focusedMeanwhile, row.keys.filter((key) => key.focusedNow).map((key) => key.focusedNow), 'the focus stayed in the field before its reply');
    const after = await page.evaluate(() => ({
      stray: window.strayKeys,
      locked: ruvekTest.state.lockLayout,
      picker: Boolean(document.querySelector('.cmdk')),
      selected: ruvekTest.state.selection?.id ?? null,
      focused: document.activeElement?.dataset?.field ?? document.activeElement?.tagName,
    }));
    assert.deepEqual(
      { ...after, focused: row.focused ? after.focused : undefined },
      { stray: [], locked: lockedBefore, picker: false, selected: selectedBefore, focused: row.focused },
      'no key went past the fields',
    );
    await context.close();
  });
}
