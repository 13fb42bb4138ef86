// Guided tutorials in headless Chromium through the real program's browser door: the offer at
// the first start, the tutorials dialog with what this build cannot run, and a tutorial walked
// through with "Show me", Next, Back, End and Finish.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useProgram, openPage, openSample, waitReady, artifactPath, recordedSoFar } from './harness.mjs';

const running = useProgram();

// A returning user's page (the offer was made already) on a fresh copy of the sample.
function tourPage() {
  return openSample(running.browser, running.server.address);
}

const TITLES = [
  'First steps',
  'Trace data lineage and impact',
  'Check a change before you make it',
  'Design a data model (ERD)',
  'Explore a code base',
  'Govern and publish',
  'Tame big diagrams',
  'Bring in your own systems',
];

test('the first start offers the tutorials once; "Not now" and a reload never show it again', async () => {
  const { page, context } = await openPage(running.browser, running.server.address, { firstStart: true });
  assert.equal(await waitReady(page), 'true');
  await page.waitForSelector('.tour-offer');
  assert.match(await page.textContent('.tour-offer'), /^New to Ruvek\?Take a two-minute walkthrough/);
  assert.equal(await page.evaluate(() => localStorage.getItem('quav-studio-toured')), 'offered');
  await page.click('.tour-offer button:has-text("Not now")');
  assert.equal(await page.locator('.tour-offer').count(), 0);
  await page.reload();
  await waitReady(page);
  // The page decides on the offer 800 ms after its first picture, before it is ready; a timer of
  // the page's own set now for longer runs after that one, however slow the machine.
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 1000)));
  assert.equal(await page.locator('.tour-offer').count(), 0);
  await context.close();
});

test('the dialog lists all eight tutorials, disabling those this build cannot run with the reason', async () => {
  const { page, context } = await tourPage();
  await page.evaluate(() => ruvekTest.tutorialsDialog());
  const cards = await page.$$eval('#dialog .tutorial-card', (nodes) =>
    nodes.map((node) => ({ title: node.querySelector('b').textContent, disabled: node.disabled, why: node.querySelector('.tutorial-why')?.textContent ?? '', line: node.querySelector('.d').textContent })),
  );
  assert.deepEqual(cards.map((card) => card.title), TITLES);
  const dataModel = cards[3];
  assert.equal(dataModel.disabled, false);
  assert.equal(dataModel.line, '3 min · 6 steps · Uses your current model');
  assert.equal(cards[0].line, '2 min · 6 steps · Opens the HR data vault example');
  for (const card of cards.filter((candidate) => candidate.disabled)) assert.match(card.why, /^Not in this build yet: .+\.$/, card.title);
  // A tutorial this build cannot run says why when reached by its command, and starts nothing:
  // here the big diagrams', with the health feature's collapsing never lent.
  await page.evaluate(() => {
    ruvekTest.tourParts.collapseKind = null;
    ruvekTest.startTutorial('big-diagrams');
  });
  assert.equal(await page.textContent('#toast'), 'Not in this build yet: collapsing groups.');
  assert.equal(await page.locator('.tour-tip').count(), 0);
  await context.close();
});

test('a tutorial walks with Show me, Next and Back, and finishing records it as done', async () => {
  const { page, context } = await tourPage();
  const viewsBefore = await page.evaluate(() => ruvekTest.model().views.length);
  await page.evaluate(() => ruvekTest.startTutorial('data-model'));
  await page.waitForSelector('.tour-tip');
  assert.equal(await page.textContent('.tour-count'), 'Design a data model (ERD) · 1 of 6');
  assert.equal(await page.textContent('.tour-task'), 'Your turn: do it on screen, or use Show me.');
  assert.equal(await page.getAttribute('.tour-tip', 'role'), 'dialog');
  // The ring is around the target and the tip stays inside the window.
  const placed = await page.evaluate(() => {
    const ring = document.querySelector('.tour-ring').getBoundingClientRect();
    const target = document.querySelector('#view-tabs .tab-add').getBoundingClientRect();
    const tip = document.querySelector('.tour-tip').getBoundingClientRect();
    return { dx: target.left - ring.left, dy: target.top - ring.top, inside: tip.left >= 12 && tip.top >= 12 && tip.right <= innerWidth - 12 && tip.bottom <= innerHeight - 12 };
  });
  assert.deepEqual(placed, { dx: 4, dy: 4, inside: true });

  await page.click('.tour-tip button:has-text("Show me")');
  await page.waitForSelector('.tour-task.done');
  assert.equal(await page.textContent('.tour-task'), '✓ Done. Press Next when you are ready.');
  assert.equal(await page.locator('.tour-tip button:has-text("Show me")').count(), 0);
  assert.equal(await page.evaluate(() => [ruvekTest.model().views.length, ruvekTest.currentView().name, ruvekTest.currentView().viewpoint].join('|')), `${viewsBefore + 1}|Tutorial model|data_model`);

  await page.click('.tour-tip button.ready:has-text("Next")');
  await page.waitForSelector('.tour-count:has-text("2 of 6")');
  await page.click('.tour-tip button:has-text("Show me")');
  await page.waitForSelector('.tour-task.done');
  await page.click('.tour-tip button:has-text("Back")');
  await page.waitForSelector('.tour-count:has-text("1 of 6")');
  // A task already done when its step shows is marked at once, with no "Show me".
  assert.equal(await page.textContent('.tour-task'), '✓ Done. Press Next when you are ready.');
  assert.equal(await page.locator('.tour-tip button:has-text("Show me")').count(), 0);

  for (let step = 2; step <= 6; step += 1) {
    await page.click('.tour-tip button.primary');
    await page.waitForSelector(`.tour-count:has-text("${step} of 6")`);
  }
  assert.equal(await page.textContent('.tour-tip button.primary'), 'Finish');
  await page.click('.tour-tip button.primary');
  await page.waitForSelector('.tour-tip', { state: 'detached' });
  assert.equal(await page.textContent('#toast'), 'Tutorial done: Design a data model (ERD). More under Help → Tutorials.');
  assert.equal(await page.locator('.tour-ring').count(), 0);
  assert.deepEqual(await page.evaluate(() => [localStorage.getItem('quav-studio-toured'), localStorage.getItem('quav-studio-tutorials')]), ['done', '{"data-model":true}']);
  await page.evaluate(() => ruvekTest.tutorialsDialog());
  assert.equal(await page.textContent('#dialog .tutorial-card.done b'), 'Design a data model (ERD) ✓');
  await context.close();
});

test('End leaves without marking the tutorial done', async () => {
  const { page, context } = await tourPage();
  await page.evaluate(() => ruvekTest.startTutorial('data-model'));
  await page.waitForSelector('.tour-tip');
  await page.click('.tour-tip button:has-text("End")');
  assert.equal(await page.locator('.tour-tip, .tour-ring').count(), 0);
  assert.deepEqual(await page.evaluate(() => [localStorage.getItem('quav-studio-toured'), localStorage.getItem('quav-studio-tutorials')]), ['offered', null]);
  await context.close();
});

test('steps inside the open dialog keep it open, the tip moves into it, and a step outside closes it', async () => {
  const { page, context } = await tourPage();
  await page.evaluate(() => ruvekTest.startTutorial('connect'));
  await page.waitForSelector('.tour-tip');
  await page.click('.tour-tip button:has-text("Show me")');
  await page.waitForSelector('#dialog .tour-tip .tour-task.done');
  await page.click('.tour-tip button:has-text("Next")');
  await page.waitForSelector('.tour-count:has-text("2 of 4")');
  assert.equal(await page.evaluate(() => document.getElementById('dialog').open), true);
  assert.equal(await page.evaluate(() => document.querySelector('.tour-tip').parentElement.id), 'dialog');
  await page.click('.tour-tip button:has-text("End")');
  assert.equal(await page.evaluate(() => document.getElementById('dialog').open), false);

  // A dialog open on the first step of a tutorial that points outside it is closed on Next.
  await page.evaluate(() => ruvekTest.startTutorial('data-model'));
  await page.waitForSelector('.tour-tip');
  await page.evaluate(() => ruvekTest.connectHub());
  await page.click('.tour-tip button:has-text("Next")');
  await page.waitForSelector('.tour-count:has-text("2 of 6")');
  assert.equal(await page.evaluate(() => document.getElementById('dialog').open), false);
  await context.close();
});

test('a tutorial whose example this build lacks asks before replacing unsaved work, then says why', async () => {
  const { page, traffic, context } = await tourPage();
  // This build has the example, so its refusal is played at the door, as a build without it
  // answers.
  await page.route('**/invoke/load_sample', (route) =>
    route.fulfill({ status: 400, contentType: 'text/plain', body: 'the sample `hr-vault` is not available in this build yet' }),
  );
  await page.evaluate(() => ruvekTest.apply({ op: 'add_element', kind: 'service', name: 'Unsaved' }));
  page.once('dialog', (question) => question.dismiss());
  await page.evaluate(() => ruvekTest.startTutorial('big-diagrams'));
  await recordedSoFar(page, traffic);
  assert.equal(traffic.filter((entry) => entry.command === 'load_sample').length, 0);
  assert.equal(await page.locator('.tour-tip').count(), 0);

  page.once('dialog', (question) => question.accept());
  await page.evaluate(() => ruvekTest.startTutorial('big-diagrams'));
  await page.waitForSelector('#toast.error');
  assert.equal(await page.textContent('#toast'), 'the sample `hr-vault` is not available in this build yet');
  assert.equal(await page.evaluate(() => ruvekTest.model().elements.some((element) => element.name === 'Unsaved')), true);
  await page.evaluate(() => ruvekTest.tutorialsDialog());
  const why = await page.textContent('#dialog .tutorial-card[data-tutorial="big-diagrams"] .tutorial-why');
  assert.equal(why, 'The HR data vault example is not in this build yet.');
  assert.equal(await page.isDisabled('#dialog .tutorial-card[data-tutorial="first-steps"]'), true);
  await context.close();
});

test('"Show me" of the big-diagrams tutorial collapses the schemas of the view', async () => {
  const { page, context } = await tourPage();
  await page.evaluate(() => ruvekTest.startTutorial('big-diagrams'));
  await page.waitForSelector('.tour-count:has-text("1 of ")');
  await page.click('.tour-tip button.primary');
  await page.waitForSelector('.tour-count:has-text("2 of ")');
  await page.click('.tour-tip button:has-text("Show me")');
  await page.waitForSelector('.tour-task.done');
  const collapsed = await page.evaluate(() => {
    const ids = String(ruvekTest.currentView().properties.collapsed).split(',');
    return { count: ids.length, kinds: [...new Set(ids.map((id) => ruvekTest.elementById(id)?.kind))] };
  });
  assert.ok(collapsed.count > 1, JSON.stringify(collapsed));
  assert.deepEqual(collapsed.kinds, ['schema']);
  await page.click('.tour-tip button:has-text("End")');
  await context.close();
});

// Gold opens with 36 field cards beside the panes and the minimap: folded into the window's shape
// they fit at 29 %, about as large as their area allows with every field shown, where the layers
// alone stacked them 7,000 units tall and fitted them at 10 %.
test('"Show me" of the first tutorial drills into gold and shows its tables at a zoom that reads', async () => {
  const { page, context } = await tourPage();
  await page.click('#help-menu-btn');
  await page.click('.file-drop.show [data-cmd="tutorial-first-steps"]');
  await page.waitForSelector('.tour-count:has-text("1 of 6")');
  await page.click('.tour-tip button.primary');
  await page.waitForSelector('.tour-count:has-text("2 of 6")');
  await page.click('.tour-tip button:has-text("Show me")');
  await page.waitForSelector('.tour-task.done');
  assert.equal(await page.evaluate(() => ruvekTest.state.viewId), 'view-open-uc:hr_prod.gold');
  await page.screenshot({ path: artifactPath('tour-first-steps-drill-down.png') });
  const zoom = Number.parseInt(await page.textContent('#zoom-display'), 10);
  assert.ok(zoom >= 25, `the drill-down shows gold at ${zoom}%`);
  await page.click('.tour-tip button:has-text("End")');

  // Back on the flow, a semantic model opens its tables in the window's shape too: in layers
  // alone they fitted at 15 %.
  await page.click('#crumbs .crumb:not(.current)');
  await page.waitForFunction(() => ruvekTest.state.viewId === 'hr-flow');
  const box = await page.locator('#layer-nodes .node[data-id="pbi:ds:workforce"] .card-bg, #layer-nodes .node[data-id="pbi:ds:workforce"] .c4-bg').first().boundingBox();
  await page.mouse.dblclick(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForFunction(() => ruvekTest.state.viewId === 'view-open-pbi:ds:workforce');
  await page.screenshot({ path: artifactPath('tour-semantic-model-drill-down.png') });
  const modelZoom = Number.parseInt(await page.textContent('#zoom-display'), 10);
  assert.ok(modelZoom >= 30, `the semantic model opens at ${modelZoom}%`);
  await context.close();
});
