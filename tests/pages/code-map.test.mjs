// The code section of the inspector and call graphs in headless Chromium through the real
// program's browser door, on the order-service code sample: what the section says of a function
// and of shared state, its chips and buttons, the call graph view, and the "Explore a code base"
// tutorial reached from the Help menu.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { useProgram, openPage, waitReady } from './harness.mjs';

const running = useProgram();
const axeSource = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

async function codePage() {
  const opened = await openPage(running.browser, running.server.address, { before: (p) => p.addInitScript({ path: axeSource }) });
  assert.equal(await waitReady(opened.page), 'true');
  await opened.page.evaluate(async () => ruvekTest.setSnapshot(await ruvekTest.invoke('load_sample', { name: 'code' }), { resetView: true }));
  opened.traffic.length = 0;
  return opened;
}

const idEnding = (page, ending) => page.evaluate((end) => ruvekTest.model().elements.find((element) => element.id.endsWith(end))?.id, ending);
const selectedId = (page) => page.evaluate(() => (ruvekTest.state.selection?.type === 'element' ? ruvekTest.state.selection.id : null));

// The section's lists as "Title (n): chip, chip".
const listsOf = (page) =>
  page.$$eval('#inspector [data-section="code"] .code-links > .d', (titles) =>
    titles.map((title) => `${title.textContent}: ${[...title.nextElementSibling.querySelectorAll('.code-chip')].map((chip) => chip.textContent).join(', ')}`),
  );

async function showElement(page, ending) {
  const id = await idEnding(page, ending);
  await page.evaluate((picked) => ruvekTest.goToElement(picked), id);
  await page.waitForSelector(`#inspector [data-section="code"]`);
  return id;
}

test('a function shows its signature, place and links; a chip goes to the element; Source shows its lines; axe finds nothing', async () => {
  const { page, context, errors } = await codePage();
  await showElement(page, '#OrderService.place_order');
  assert.equal(await page.textContent('#inspector .code-sig'), 'def place_order(self, customer_id, lines, priority=False)');
  assert.equal(await page.textContent('#inspector .code-at'), 'orders/service.py:11–17');
  const lists = await listsOf(page);
  assert.ok(lists.includes('Called by (1): post_order'), lists.join(' | '));
  assert.ok(lists.some((line) => /^Calls \(\d+\): .*\bnotify\b/.test(line)), lists.join(' | '));

  const violations = await page.evaluate(async () => {
    const result = await axe.run({ include: [['#inspector [data-section="code"]']] }, { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] } });
    return result.violations.map((violation) => `${violation.id}: ${violation.nodes.map((node) => node.target.join(' ')).join(', ')}`);
  });
  assert.deepEqual(violations, []);

  await page.click('#inspector [data-section="code"] .code-chip:text-is("post_order")');
  const handler = await idEnding(page, 'orders/api.py#post_order');
  await page.waitForFunction((id) => ruvekTest.state.selection?.id === id, handler);
  await page.waitForSelector('#inspector [data-section="code"] .code-sig:text-is("def post_order(request)")');

  await page.click('#inspector [data-section="code"] button:text-is("Source")');
  await page.waitForSelector('#dialog[open] textarea.code.source');
  assert.equal(await page.textContent('#dialog h3'), 'post_order · orders/api.py:7');
  assert.match(await page.inputValue('#dialog textarea.code.source'), /^def post_order\(request\):\n {4}body = request\.json\n/);
  assert.deepEqual(errors, []);
  await context.close();
});

test('shared state lists who writes and who reads it; a package counts its members and has no source', async () => {
  const { page, context } = await codePage();
  await showElement(page, 'db.py#OPEN_CONNECTIONS');
  assert.deepEqual(await listsOf(page), ['Read by (1): connect', 'Written by (1): connect']);
  assert.equal(await page.getAttribute('#inspector [data-section="code"] .code-chip', 'class'), 'chip code-chip k-code_function');

  await showElement(page, 'orders/models.py');
  const counts = await page.textContent('#inspector [data-section="code"] > .insp-body > .d');
  assert.equal(counts, '3 classes');
  await showElement(page, 'src:order-service/orders');
  assert.equal(await page.isDisabled('#inspector [data-section="code"] button:text-is("Source")'), true);
  await context.close();
});

test('Call graph opens a "Calls" view of two hops each way with the function selected and fitted', async () => {
  const { page, context, traffic } = await codePage();
  const id = await showElement(page, '#OrderService.place_order');
  const mapView = await page.evaluate(() => ruvekTest.state.viewId);
  await page.click('#inspector [data-section="code"] button:has-text("Call graph")');
  await page.waitForFunction(() => ruvekTest.currentView()?.name.startsWith('Calls'));
  assert.equal(await selectedId(page), id);
  const sent = traffic.filter((entry) => entry.command === 'apply' || entry.command === 'apply_delta').map((entry) => entry.args.op);
  assert.deepEqual(sent, [{ op: 'call_graph', element: id, callers: 2, callees: 2 }]);
  const shown = await page.evaluate(() => ({
    trail: ruvekTest.state.trail,
    // Fitted: every box of the view lies inside the canvas.
    inside: [...document.querySelectorAll('#canvas .node')].every((node) => {
      const box = node.getBoundingClientRect();
      const frame = document.getElementById('canvas').getBoundingClientRect();
      return box.left >= frame.left - 1 && box.right <= frame.right + 1 && box.top >= frame.top - 1 && box.bottom <= frame.bottom + 1;
    }),
  }));
  assert.deepEqual(shown, { trail: [mapView], inside: true });
  await context.close();
});

test('Help → "Explore a code base" runs: the file opens, the call graph draws, and shared state shows who changes it', async () => {
  const { page, context } = await codePage();
  await page.click('#help-menu-btn');
  await page.click('.file-drop.show [data-cmd="tutorial-code"]');
  await page.waitForSelector('.tour-tip');
  assert.equal(await page.textContent('.tour-count'), 'Explore a code base · 1 of 6');
  const showMe = async (step) => {
    await page.click('.tour-tip button.primary');
    await page.waitForSelector(`.tour-count:has-text("${step} of 6")`);
    await page.click('.tour-tip button:has-text("Show me")');
    await page.waitForSelector('.tour-task.done');
  };
  await showMe(2);
  await showMe(3);
  assert.equal(await page.locator('#inspector [data-section="code"] .code-sig').count(), 1);
  await showMe(4);
  assert.match(await page.evaluate(() => ruvekTest.currentView().name), /^Calls/);
  await showMe(5);
  assert.deepEqual(await listsOf(page), ['Read by (1): connect', 'Written by (1): connect']);
  await page.click('.tour-tip button.primary');
  await page.waitForSelector('.tour-count:has-text("6 of 6")');
  // The last step points at the section's buttons.
  assert.deepEqual(await page.$$eval('#inspector [data-section="code"] .button-row .btn', (buttons) => buttons.map((button) => button.textContent)), ['Call graph', 'Source', 'Explain']);
  await context.close();
});

test('Explain opens the AI panel and asks with the name, place, links and source of the element', async () => {
  const { page, context } = await codePage();
  // The service is not reached from a test: the door answers the one question itself.
  const asked = [];
  await page.route('**/invoke/ai_chat', (route) => {
    asked.push(JSON.parse(route.request().postData()).request);
    return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify('It **places** an order.') });
  });
  const id = await showElement(page, '#OrderService.place_order');
  await page.click('#inspector [data-section="code"] button:has-text("Explain")');
  await page.waitForSelector('#ai-panel:not([hidden]) .ai-entry h3:text-is("Explain place_order")');
  assert.equal(await page.textContent('#ai-panel .ai-entry .ai-answer'), 'It places an order.');
  assert.equal(asked.length, 1);
  assert.equal(asked[0].preset, 'ask');
  assert.equal(asked[0].element, id);
  const question = asked[0].question;
  for (const part of ['"place_order"', 'Location: orders/service.py:11–17', 'Called by: post_order', 'def place_order(self, customer_id, lines, priority=False):']) {
    assert.ok(question.includes(part), `${part} in ${question}`);
  }
  await context.close();
});
