// Lines routed around boxes, in headless Chromium through the browser door: the whole planning
// run on the stress views after the back end's automatic layout, in one go and as the canvas
// plans it in the background (its searches in the worker, and without one in the page's slices),
// the lines left unrouted, the page's longest task at the plan's start, while the worker searches
// and as the routes come back, and the page's heap.
// Beside it, libavoid-js (npm) routes the same boxes between the same two end points per line, in
// Node, orthogonally, timed from the first shape added to the last route read.
// The page's tasks are timed by a Chromium trace of each background plan.
// Usage: node bench/routing_benchmark.mjs [path/to/ruvek] [stress:500:8 ...] (default build-bench,
// stress:500:8 and stress:2500:8).
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const args = process.argv.slice(2);
const names = args.filter((arg) => arg.startsWith('stress:'));
const programArg = args.find((arg) => !arg.startsWith('stress:'));
process.env.RUVEK_PROGRAM ||= programArg || join(root, 'build-bench/src/app/ruvek');
const { startProgram, launchBrowser, openPage, waitReady } = await import(join(root, 'tests/pages/harness.mjs'));

const SAMPLES = names.length ? names : ['stress:500:8', 'stress:2500:8'];
// ROUTING_BENCH_SLOWDOWN=n runs the page's thread n times slower while it plans in the background
// (Chromium's own throttling), as on a loaded machine.
const SLOWDOWN = Number(process.env.ROUTING_BENCH_SLOWDOWN || 1);

async function routeSample(browser, address, name) {
  const { page, context } = await openPage(browser, address, { viewport: { width: 1440, height: 900 } });
  try {
    if ((await waitReady(page)) !== 'true') throw new Error('the page did not start');
    const figures = await page.evaluate(async (sample) => {
      await ruvekTest.invoke('load_sample', { name: sample });
      ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
      const view = ruvekTest.currentView();
      await ruvekTest.apply({ op: 'auto_layout', view: view.id, grid: null });
      const geometry = ruvekTest.computeGeometry(ruvekTest.currentView());
      const boxes = [...geometry.rects.values()].filter((r) => !r.boundary).length;
      const lines = ruvekTest.viewRelationships(geometry).length;
      const started = performance.now();
      const plan = ruvekTest.planRoutes(ruvekTest.currentView(), geometry);
      const planned = performance.now() - started;
      // The same plan as the canvas runs it: in slices, with the page free between them, its
      // searches in the worker or, `inPage`, in slices of their own. Marks in the page's timeline
      // part the run into the plan's start (up to the searches sent away), the searching and the
      // arrival (from the worker's answer to the routes drawn), so that the trace read outside
      // tells the tasks of each apart.
      const PageWorker = Worker;
      window.Worker = class extends PageWorker {
        addEventListener(type, listener, options) {
          const heard = type === 'message' ? (event) => { performance.mark('route-answer'); listener(event); } : listener;
          super.addEventListener(type, heard, options);
        }
        postMessage(message, transfer) {
          performance.mark('route-away');
          super.postMessage(message, transfer);
        }
      };
      window.routeInBackground = async (inPage) => {
        const job = { key: `bench ${inPage}`, steps: ruvekTest.planSteps(ruvekTest.currentView(), geometry, () => true), waiting: [], inPage };
        performance.mark('route-plan');
        const began = performance.now();
        const settled = new Promise((resolve) => job.waiting.push(resolve));
        if (ruvekTest.startPlan(job)) ruvekTest.settle(job);
        const outcome = await settled;
        const ms = performance.now() - began;
        performance.mark('route-drawn');
        // A task of the page after the one that settled it, so the trace holds that one whole.
        await new Promise((resolve) => setTimeout(resolve, 20));
        ruvekTest.dropPlan();
        return { ms: Math.round(ms), longestSliceMs: Math.round(job.longest), skipped: outcome.skipped };
      };
      // Far out the canvas draws merged lines that take no routes; at 100 % it draws the lines
      // in sight with their routes when they arrive, as a user who has zoomed in sees it.
      // The boxes the draw leaves for idle time are drawn first, so none is timed as the plan's.
      ruvekTest.zoomBy(1 / ruvekTest.camera().k);
      ruvekTest.renderCanvas({ refresh: true });
      while (ruvekTest.drawLaterBoxes(50)) await new Promise((resolve) => setTimeout(resolve, 0));
      window.routedPlan = plan;
      window.routedGeometry = geometry;
      return { boxes, lines, routed: plan.routes.length, skipped: plan.skipped, ms: Math.round(planned) };
    }, name);
    const worker = await traced(page, context, false);
    const slices = await traced(page, context, true);
    const rest = await page.evaluate(() => {
      const plan = window.routedPlan;
      const geometry = window.routedGeometry;
      const anchors = plan.routes.map((route) => {
        const s = ruvekTest.sidePoint(geometry.rects.get(route.rel.source), route.from, 0, route.fromAt);
        const e = ruvekTest.sidePoint(geometry.rects.get(route.rel.target), route.to, 0, route.toAt);
        return [s.x, s.y, e.x, e.y];
      });
      const shapes = [...geometry.rects.values()].filter((r) => !r.boundary).map((r) => [r.x, r.y, r.w, r.h]);
      const heap = performance.memory ? Math.round(performance.memory.usedJSHeapSize / 1048576) : null;
      return { heapMb: heap, anchors, shapes };
    });
    return { ...figures, ...rest, worker, slices };
  } finally {
    await context.close();
  }
}

// One plan run in the background under a Chromium trace. The page is held by its main thread's
// tasks, which the trace times on its own clock whatever the page does: the longest of them
// from the plan's start to its searches sent away, while they run, and from the worker's answer
// on to the routes drawn (without a worker, all in the page's slices, the longest of the run).
async function traced(page, context, inPage) {
  const cdp = await context.newCDPSession(page);
  const events = [];
  cdp.on('Tracing.dataCollected', ({ value }) => events.push(...value));
  const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  if (SLOWDOWN > 1) await cdp.send('Emulation.setCPUThrottlingRate', { rate: SLOWDOWN });
  await cdp.send('Tracing.start', { transferMode: 'ReportEvents', traceConfig: { includedCategories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'blink.user_timing'] } });
  const run = await page.evaluate((here) => window.routeInBackground(here), inPage);
  await cdp.send('Tracing.end');
  if (SLOWDOWN > 1) await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  await complete;
  await cdp.detach();
  const marks = new Map();
  for (const event of events) if (event.name.startsWith('route-') && !marks.has(event.name)) marks.set(event.name, event);
  const plan = marks.get('route-plan');
  const main = events.filter((event) => event.ph === 'X' && event.name === 'RunTask' && event.pid === plan.pid && event.tid === plan.tid);
  // A task counts where it starts, but the one the answer came in counts as the arrival's.
  const longest = (from, to, ending = -Infinity) => {
    let held = 0;
    for (const task of main) if (task.ts + task.dur >= from && task.ts < to && task.ts + task.dur >= ending) held = Math.max(held, task.dur);
    return Math.round(held / 100) / 10;
  };
  const at = (name) => marks.get(name)?.ts ?? Infinity;
  const end = at('route-drawn') + 1000;
  if (inPage) return { ...run, heldMs: longest(plan.ts, end) };
  const answer = at('route-answer');
  const searching = main.filter((task) => task.ts > at('route-away') && task.ts + task.dur < answer).reduce((most, task) => Math.max(most, task.dur), 0);
  return { ...run, startMs: longest(plan.ts, at('route-away')), searchingMs: Math.round(searching / 100) / 10, arrivalMs: longest(answer, end, answer) };
}

// libavoid-js on the same boxes and end points; gives the time and the lines it left unrouted.
async function libavoid(shapes, anchors) {
  const { AvoidLib } = await import('libavoid-js');
  if (!AvoidLib.avoidLib) await AvoidLib.load();
  const Avoid = AvoidLib.getInstance();
  const started = performance.now();
  const router = new Avoid.Router(Avoid.OrthogonalRouting);
  for (const [x, y, w, h] of shapes) new Avoid.ShapeRef(router, new Avoid.Rectangle(new Avoid.Point(x + w / 2, y + h / 2), w, h));
  const conns = anchors.map(([sx, sy, ex, ey]) => new Avoid.ConnRef(router, new Avoid.ConnEnd(new Avoid.Point(sx, sy)), new Avoid.ConnEnd(new Avoid.Point(ex, ey))));
  router.processTransaction();
  let empty = 0;
  for (const conn of conns) if (conn.displayRoute().size() < 2) empty += 1;
  const ms = performance.now() - started;
  Avoid.destroy(router);
  return { ms: Math.round(ms), empty };
}

const program = await startProgram();
const browser = await launchBrowser({ args: ['--enable-precise-memory-info'] });
try {
  for (const name of SAMPLES) {
    const figures = await routeSample(browser, program.address, name);
    const { worker, slices } = figures;
    console.log(`routing ${name}: ${figures.boxes} boxes, ${figures.lines} lines, ${figures.routed} routed, ${figures.skipped} unrouted (left on their automatic paths), heap ${figures.heapMb} MB`);
    console.log(`  in one go ${figures.ms} ms; as the canvas plans it, searching in the worker ${worker.ms} ms (${worker.skipped} unrouted, longest slice ${worker.longestSliceMs} ms), the page's longest task ${worker.startMs} ms at the plan's start, ${worker.searchingMs} ms while searching, ${worker.arrivalMs} ms as the routes came`);
    console.log(`  without a worker, searching in the page's slices ${slices.ms} ms (${slices.skipped} unrouted, longest slice ${slices.longestSliceMs} ms), the page's longest task ${slices.heldMs} ms`);
    if (!process.env.ROUTING_BENCH_NO_LIBAVOID) {
      const other = await libavoid(figures.shapes, figures.anchors);
      console.log(`libavoid-js ${name}: same ${figures.shapes.length} boxes and ${figures.anchors.length} lines, ${other.ms} ms, ${other.empty} without a route; libavoid-js took ${(other.ms / Math.max(1, worker.ms)).toFixed(2)} of our time in the worker, ${(other.ms / Math.max(1, figures.ms)).toFixed(2)} of our time in one go`);
    }
  }
} finally {
  await browser.close();
  await program.stop();
}
