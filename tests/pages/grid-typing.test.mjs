// The grids of the inspector typed into as fast as people type, with the replies to each edit
// quick or well behind the keys: what is typed goes into the field the user is in, a row added by
// Enter takes the keys that follow at once, and no key lands on the canvas, where a letter is a
// shortcut (T traces, C connects, L locks the layout).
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
// the next row; the last type is left with Tab.
function gridKeys(typed) {
  const keys = [{ click: 'col-0-name' }, { press: 'Control+a' }];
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

// The element's own text fields, each left with Tab while the reply to the one before is on
// its way, and the last committed with Enter, which keeps the focus in it.
function fields(name, fillerCount, replyMs) {
  return {
    name,
    kind: 'service',
    fillers: fillerCount,
    replyMs,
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
      elements: [{ kind: row.kind, name: 'Orders', ...(row.columns ? { columns: row.columns } : {}) }, ...fillers(row.fillers)],
    });
    const pending = new Set();
    page.on('request', (request) => {
      if (new URL(request.url()).pathname.startsWith('/invoke/')) pending.add(request);
    });
    for (const event of ['requestfinished', 'requestfailed']) page.on(event, (request) => pending.delete(request));
    // Found by name, which opens the view that shows it.
    await page.locator('#search').click();
    await page.keyboard.type('Orders');
    await page.keyboard.press('Enter');
    await page.waitForFunction((id) => ruvekTest.state.selection?.id === id && document.querySelector('#inspector [data-field="name"]'), ids.Orders);
    const lockedBefore = await page.evaluate(() => ruvekTest.state.lockLayout);
    // Every key that lands outside the inspector's text fields, as it lands.
    await page.evaluate(() => {
      window.strayKeys = [];
      document.addEventListener('keydown', (event) => {
        if (!event.target.closest?.('#inspector input[type="text"], #inspector textarea')) window.strayKeys.push(`${event.key} on ${event.target.tagName}`);
      }, true);
    });
    if (row.replyMs === SWAPPED) await swapReplies(page);
    else if (row.replyMs) {
      await page.route(/\/invoke\/apply(_delta)?$/, async (route) => {
        await pause(row.replyMs);
        await route.continue();
      });
    }
    traffic.length = 0;
    for (const key of row.keys) {
      if (typeof key === 'string') await page.keyboard.type(key, { delay: KEY_MS });
      else if (key.click) await page.locator(`#inspector [data-field="${key.click}"]`).click();
      else await page.keyboard.press(key.press);
      await pause(KEY_MS);
    }
    // Every edit answered and drawn.
    for (let quiet = 0; quiet < 3; ) {
      await page.evaluate(() => new Promise((resolve) => setTimeout(() => requestAnimationFrame(() => resolve()), 40)));
      quiet = pending.size === 0 ? quiet + 1 : 0;
    }
    const sent = new Set(commandsOf(traffic));
    assert.deepEqual([...sent].filter((command) => !['apply', 'apply_delta'].includes(command)), [], 'only edits were sent');
    const stored = await page.evaluate(async (id) => (await ruvekTest.invoke('snapshot', {})).model.elements.find((e) => e.id === id), ids.Orders);
    assert.deepEqual(row.read(stored), row.expected, 'what is stored');
    assert.deepEqual(await page.evaluate(row.shown), row.expected, 'what is shown');
    const after = await page.evaluate(() => ({
      stray: window.strayKeys,
      locked: ruvekTest.state.lockLayout,
      picker: Boolean(document.querySelector('.cmdk')),
      selected: ruvekTest.state.selection?.id ?? null,
      focused: document.activeElement?.dataset?.field ?? document.activeElement?.tagName,
    }));
    assert.deepEqual(
      { ...after, focused: row.focused ? after.focused : undefined },
      { stray: [], locked: lockedBefore, picker: false, selected: ids.Orders, focused: row.focused },
      'no key went past the fields',
    );
    await context.close();
  });
}
