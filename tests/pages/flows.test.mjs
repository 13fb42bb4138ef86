// Flows in headless Chromium on the real program: the view inspector's "Flow steps" section,
// filling steps from lines, playback, and a sequence diagram's lifelines and messages.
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
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

// Boxes are [name, x, y]; lines [from, to, label].
async function build(viewpoint, boxes, lines = []) {
  return page.evaluate(
    async ({ viewpoint, boxes, lines }) => {
      await ruvekTest.invoke('new_model', {});
      const add = async (op) => (await ruvekTest.invoke('apply', { op })).created;
      const viewId = await add({ op: 'add_view', name: 'Checkout', viewpoint });
      const ids = {};
      for (const [name, x, y] of boxes) ids[name] = await add({ op: 'add_element', kind: 'service', name, view: viewId, x, y });
      for (const [from, to, label] of lines) await add({ op: 'add_relationship', kind: 'calls', source: ids[from], target: ids[to], label: label || '' });
      ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
      ruvekTest.switchView(viewId);
      return { ids, viewId };
    },
    { viewpoint, boxes, lines },
  );
}

const buttons = () => page.evaluate(() => [...document.querySelectorAll('[data-section="flow"] .button-row button')].map((button) => button.textContent));
const stepsNow = () => page.evaluate(() => ruvekTest.stepsOf(ruvekTest.currentView()).map((step) => [ruvekTest.elementById(step.from).name, ruvekTest.elementById(step.to).name, step.label]));

test('steps fill from the lines in reading order, play one at a time, and go when removed', async () => {
  // Lines listed out of reading order: the fill sorts them by the sender's y, then its x.
  await build('custom', [['Web', 0, 200], ['Api', 300, 0], ['Db', 600, 0]], [['Web', 'Db', 'query'], ['Api', 'Db', ''], ['Web', 'Api', 'POST /orders']]);
  await page.waitForSelector('[data-section="flow"]');
  assert.deepEqual(await buttons(), ['+ Add step', 'Fill from lines']);

  // Without steps on a plain view the section starts folded.
  assert.equal(await page.locator('[data-section="flow"].folded').count(), 1);
  await page.click('[data-section="flow"] .insp-head');
  await page.click('[data-section="flow"] button:text("Fill from lines")');
  await page.waitForFunction(() => ruvekTest.stepsOf(ruvekTest.currentView()).length === 3);
  assert.deepEqual(await stepsNow(), [['Api', 'Db', 'calls'], ['Web', 'Db', 'query'], ['Web', 'Api', 'POST /orders']]);
  await page.waitForFunction(() => !document.querySelector('[data-section="flow"] .button-row').textContent.includes('Fill from lines'));
  assert.ok((await buttons()).some((text) => text.includes('Play')));

  const bar = (i) =>
    page.evaluate((at) => {
      ruvekTest.playFlow(at);
      const [previous, next] = document.querySelectorAll('#flow-bar button');
      return { text: document.getElementById('flow-bar').textContent, previous: previous.disabled, next: next.disabled, lit: [...ruvekTest.state.highlight.ids].length, flow: ruvekTest.state.highlight.flow };
    }, i);
  assert.deepEqual(await bar(0), { text: '‹1 / 3 Api → Db: calls›✕', previous: true, next: false, lit: 2, flow: true });
  assert.deepEqual(await bar(99), { text: '‹3 / 3 Web → Api: POST /orders›✕', previous: false, next: true, lit: 2, flow: true });
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.evaluate(() => [ruvekTest.state.flowPlay, ruvekTest.state.highlight, document.getElementById('flow-bar').hidden]), [null, null, true]);

  // Removing every step leaves no property behind.
  await page.evaluate(async () => {
    await ruvekTest.saveSteps(ruvekTest.currentView(), ruvekTest.stepsOf(ruvekTest.currentView()).slice(0, 1));
  });
  await page.click('[data-section="flow"] button[title="Remove step"]');
  await page.waitForFunction(() => ruvekTest.stepsOf(ruvekTest.currentView()).length === 0);
  assert.equal(await page.evaluate(() => ruvekTest.currentView().properties?.['flow.steps'] ?? null), null);
});

test('a participant whose kind the layers hide leaves the sequence diagram, and comes back with it', async () => {
  await page.evaluate(async () => {
    await ruvekTest.invoke('new_model', {});
    const add = async (op) => (await ruvekTest.invoke('apply', { op })).created;
    const viewId = await add({ op: 'add_view', name: 'Checkout', viewpoint: 'sequence' });
    await add({ op: 'add_element', kind: 'service', name: 'Client', view: viewId, x: 0, y: 0 });
    await add({ op: 'add_element', kind: 'queue', name: 'Orders', view: viewId, x: 230, y: 0 });
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
    ruvekTest.switchView(viewId);
  });
  const lifelines = () => page.locator('.seq-lifeline').count();
  await page.waitForSelector('.seq-empty');
  assert.equal(await lifelines(), 2);
  await page.click('#layers-btn');
  const queues = page.locator('.layer-row.kind[data-kind="queue"] input');
  await queues.uncheck();
  await page.waitForFunction(() => document.querySelectorAll('.seq-lifeline').length === 1);
  await queues.check();
  await page.waitForFunction(() => document.querySelectorAll('.seq-lifeline').length === 2);
  await page.keyboard.press('Escape');
});

test('a sequence diagram draws lifelines, messages and a loop for a message to oneself', async () => {
  const { ids } = await build('sequence', [['Client', 0, 0], ['Server', 230, 0]]);
  const lifelines = () => page.evaluate(() => [...document.querySelectorAll('.seq-lifeline')].map((line) => [Number(line.getAttribute('y1')), Number(line.getAttribute('y2'))]));
  await page.waitForSelector('.seq-empty');
  assert.deepEqual(await lifelines(), [[56, 56 + 118], [56, 56 + 118]]);

  // A markup label stays text.
  const label = '<b>POST</b>';
  await page.evaluate(async ({ ids, label }) => {
    await ruvekTest.saveSteps(ruvekTest.currentView(), [
      { from: ids.Client, to: ids.Server, label },
      { from: ids.Server, to: ids.Server, label: 'validate' },
      { from: ids.Server, to: ids.Client, label: 'ok', reply: true },
      { from: ids.Client, to: 'gone', label: 'dropped' },
      { from: ids.Client },
    ]);
  }, { ids, label });
  await page.waitForSelector('.seq-msg.reply');
  const drawn = await page.evaluate(() =>
    [...document.querySelectorAll('.seq-msg')].map((group) => ({
      classes: group.getAttribute('class'),
      line: group.querySelector('.seq-line').getAttribute('d') || `${group.querySelector('.seq-line').getAttribute('x1')}>${group.querySelector('.seq-line').getAttribute('x2')}`,
      marker: group.querySelector('.seq-line').getAttribute('marker-end'),
      number: Number(group.querySelector('.seq-num').getAttribute('cx')),
      text: group.querySelector('.seq-label').textContent,
    })),
  );
  // Client's centre is 85, Server's 315; messages at 56 + 40 + i × 54.
  assert.deepEqual(drawn, [
    { classes: 'seq-msg', line: '85>313', marker: 'url(#seq-arrow)', number: 71, text: label },
    { classes: 'seq-msg', line: 'M315,150 h40 v22 h-40', marker: 'url(#seq-arrow)', number: 301, text: 'validate' },
    { classes: 'seq-msg reply', line: '315>87', marker: 'url(#seq-open)', number: 329, text: 'ok' },
  ]);
  assert.deepEqual(await lifelines(), [[56, 56 + 40 + 3 * 54 + 24], [56, 56 + 40 + 3 * 54 + 24]]);
  assert.equal(await page.locator('.seq-label b').count(), 0);
  assert.equal(await page.locator('#canvas defs #seq-arrow').count(), 1);
});
