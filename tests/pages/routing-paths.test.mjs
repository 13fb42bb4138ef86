// The planned routes of laid-out stress views, in headless Chromium through the real program,
// against the paths recorded in tests/fixtures/routing/: the search may be made faster, but each
// line must keep the very path, sides and end places it had, and the same lines stay unrouted.
// A changed layout makes other boxes, so the recorded boxes are checked first and a failure
// there says to record again (ROUTES_RECORD=1) rather than that a route went wrong.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startProgram, launchBrowser, openPage, waitReady } from './harness.mjs';

const fixtures = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'routing');
const recording = process.env.ROUTES_RECORD === '1';

let program;
let browser;

before(async () => {
  program = await startProgram();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

// The sample laid out by the back end, then planned whole: the boxes as placed, one line of text
// per route (its line's id, sides, end places and bend points) and the count left unrouted.
async function plannedRoutes(name) {
  const { page, context } = await openPage(browser, program.address, { viewport: { width: 1440, height: 900 } });
  try {
    assert.equal(await waitReady(page), 'true');
    return await page.evaluate(async (sample) => {
      await ruvekTest.invoke('load_sample', { name: sample });
      ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
      await ruvekTest.apply({ op: 'auto_layout', view: ruvekTest.currentView().id, grid: null });
      const geometry = ruvekTest.computeGeometry(ruvekTest.currentView());
      const boxes = [...geometry.rects.entries()].filter(([, r]) => !r.boundary).map(([id, r]) => `${id}:${r.x},${r.y},${r.w},${r.h}`);
      const plan = ruvekTest.planRoutes(ruvekTest.currentView(), geometry, () => true);
      const routes = plan.routes.map((r) => `${r.rel.id} ${r.from}@${r.fromAt} ${r.to}@${r.toAt} ${r.points.map((p) => `${p.x},${p.y}`).join(' ')}`);
      return { boxes, routes, skipped: plan.skipped };
    }, name);
  } finally {
    await context.close();
  }
}

const digest = (lines) => createHash('sha256').update(lines.join('\n')).digest('hex');

test('the stress views keep their recorded routes, line for line', async () => {
  for (const name of ['stress:120:4', 'stress:500:8']) {
    const file = join(fixtures, `${name.replaceAll(':', '-')}.txt`);
    const found = await plannedRoutes(name);
    const recorded = [`boxes ${digest(found.boxes)}`, `skipped ${found.skipped}`, ...found.routes];
    if (recording) {
      mkdirSync(fixtures, { recursive: true });
      writeFileSync(file, `${recorded.join('\n')}\n`);
      continue;
    }
    const [boxes, skipped, ...routes] = readFileSync(file, 'utf8').trimEnd().split('\n');
    assert.equal(recorded[0], boxes, `${name}: the layout placed other boxes than were recorded; record the routes again`);
    assert.equal(recorded[1], skipped, `${name}: unrouted lines`);
    assert.equal(found.routes.length, routes.length, `${name}: routed lines`);
    for (let i = 0; i < routes.length; i += 1) assert.equal(found.routes[i], routes[i], `${name}: route ${i}`);
  }
});

// A routed view's plan as the canvas runs it, its searches in the worker, against the same plan
// made in one go in the page, on the same geometry. `refuse`: the worker's script is refused, so
// the plan must search in the page's own slices instead.
async function liveAndPlanned(name, { refuse = false } = {}) {
  const { page, context } = await openPage(browser, program.address, {
    viewport: { width: 1440, height: 900 },
    before: async (opened) => {
      opened.workersMade = 0;
      opened.refused = 0;
      opened.on('worker', () => {
        opened.workersMade += 1;
      });
      if (refuse) {
        await opened.route('**/js/route-worker.js', (route) => {
          opened.refused += 1;
          return route.fulfill({ status: 404, body: '' });
        });
      }
    },
  });
  try {
    assert.equal(await waitReady(page), 'true');
    const found = await page.evaluate(async (sample) => {
      await ruvekTest.invoke('load_sample', { name: sample });
      ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
      await ruvekTest.apply({ op: 'auto_layout', view: ruvekTest.currentView().id, grid: null });
      await ruvekTest.apply({ op: 'update_view', id: ruvekTest.currentView().id, properties: { 'lines.route': 'around' } });
      // Asked for as the canvas asks when it draws the lines (the whole view, seen from far out,
      // draws them merged and asks for none).
      ruvekTest.liveRoutes(ruvekTest.currentView(), ruvekTest.state.geometry);
      const settled = await ruvekTest.routesSettled();
      const text = (r) => `${r.rel.id} ${r.from}@${r.fromAt} ${r.to}@${r.toAt} ${r.points.map((p) => `${p.x},${p.y}`).join(' ')}`;
      const planned = ruvekTest.planRoutes(ruvekTest.currentView(), ruvekTest.state.geometry, ruvekTest.routeKeep(ruvekTest.currentView()));
      return { live: [...settled.routes.values()].map(text), skipped: settled.skipped, planned: planned.routes.map(text), plannedSkipped: planned.skipped };
    }, name);
    return { ...found, workersMade: page.workersMade, refused: page.refused };
  } finally {
    await context.close();
  }
}

test('the worker finds the routes the page finds, and without it the page finds them itself', async () => {
  for (const refuse of [false, true]) {
    const found = await liveAndPlanned('stress:120:4', { refuse });
    assert.ok(found.planned.length > 0);
    assert.equal(found.skipped, found.plannedSkipped, `refused ${refuse}: unrouted lines`);
    assert.deepEqual(found.live, found.planned, `refused ${refuse}`);
    if (refuse) assert.ok(found.refused > 0, 'the worker was not asked for');
    else assert.ok(found.workersMade > 0, 'no worker searched');
  }
});
