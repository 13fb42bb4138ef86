// The rows that the typing tests of the inspector's fields run: a fixture, keys pressed at a
// typist's pace while the replies to the edits come quick, late or read out of order, and what
// must be stored and shown after them, with no key on the canvas.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { commandsOf } from './harness.mjs';
import { modelFixturePage } from './model-fixture.mjs';

// A key every 90 ms: a quick typist's pace.
const KEY_MS = 90;
// Well behind the keys: a reply lands while the next field or two are being typed.
export const SLOW_REPLY_MS = 700;
// The back end runs the edits in the order they were made, but their replies come back over
// parallel connections: each other reply is read after the one to the edit that followed it.
export const SWAPPED = 'swapped';

// More elements than the page takes whole documents for: each reply comes back as a delta.
const fillers = (count) => Array.from({ length: count }, (_, i) => ({ kind: 'service', name: `Filler ${i}` }));

// The view's inspector, its flow steps unfolded and two steps added, each waited for.
export const FLOW_SETUP = [
  { press: 'Escape', on: '#canvas' },
  { clickOn: '#inspector [data-section="flow"] .insp-head' },
  { clickOn: '#inspector [data-section="flow"] button:has-text("+ Add step")', until: 1 },
  { clickOn: '#inspector [data-section="flow"] button:has-text("+ Add step")', until: 2 },
];
// The fixture's view, the one the element found is shown on, is the model's last.
export const fixtureView = (model) => model.views.at(-1);
export const stepsRead = (model) => JSON.parse(fixtureView(model).properties['flow.steps']).map((step) => `${step.label}${step.reply ? ' (reply)' : ''}`);

// A model holding every kind of one-line field the inspector has, on each of its pages.
const column = (name, type, key = '') => ({ name, data_type: type, key, nullable: key !== 'pk', description: '' });
export const ENTER_MODEL = [
  { kind: 'table', name: 'Orders', columns: [column('id', 'BIGINT', 'pk'), column('customer', 'INT')] },
  { kind: 'pipeline', name: 'Nightly load' },
  { kind: 'decision', name: 'Use Kafka' },
  { kind: 'service', name: 'Billing' },
  { kind: 'service', name: 'Ledger' },
];
export const ENTER_RELS = [{ kind: 'uses', from: 'Billing', to: 'Ledger' }];
// Orders is the model's first element and the fixture's one line its first relationship.
export const rel = (model) => model.relationships[0];

// The fixture's one line chosen from the element's list of lines.
export const LINE_SETUP = [
  { clickOn: '#inspector [data-section="relationships"] .insp-head' },
  { clickOn: '#inspector [data-section="relationships"] li', selects: 'relationship' },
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

// One test for each row: its fixture opened, its keys pressed at a typist's pace with the
// replies as the row says, and then what is stored, what is shown and where the keys went.
export function typedRows(running, rows) {
  for (const row of rows) {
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
}
