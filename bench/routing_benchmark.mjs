// Lines routed around boxes, in headless Chromium through the browser door: the whole planning
// run on the stress views after the back end's automatic layout, in one go and as the canvas
// plans it in the background (its searches in the worker, and without one in the page's slices),
// the lines left unrouted, the longest the page was held while it planned and as the routes came
// back, and the page's heap.
// Beside it, libavoid-js (npm) routes the same boxes between the same two end points per line, in
// Node, orthogonally, timed from the first shape added to the last route read.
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

async function routeSample(browser, address, name) {
  const { page, context } = await openPage(browser, address, { viewport: { width: 1440, height: 900 } });
  try {
    if ((await waitReady(page)) !== 'true') throw new Error('the page did not start');
    return await page.evaluate(async (sample) => {
      await invoke('load_sample', { name: sample });
      setSnapshot(await invoke('snapshot', {}), { resetView: true });
      const view = currentView();
      await apply({ op: 'auto_layout', view: view.id, grid: null });
      const geometry = computeGeometry(currentView());
      const boxes = [...geometry.rects.values()].filter((r) => !r.boundary).length;
      const lines = viewRelationships(geometry).length;
      const started = performance.now();
      const plan = planRoutes(currentView(), geometry);
      const planned = performance.now() - started;
      // The same plan as the canvas runs it: in slices, with the page free between them, its
      // searches in the worker or, `inPage`, in slices of their own. Beside the slices' own
      // clock, a timer set again and again sees every task that holds the page, the worker's
      // answer arriving among them; the browser waits at least 4 ms between such timers, so
      // the longest gap between two of them is at most 4 ms more than the page was held. From
      // the moment the worker's answer reaches the page, the gaps hold the tasks that took it
      // and drew the routes.
      let answeredAt = Infinity;
      const PageWorker = Worker;
      window.Worker = class extends PageWorker {
        addEventListener(type, listener, options) {
          const heard = type === 'message' ? (event) => { answeredAt = performance.now(); listener(event); } : listener;
          super.addEventListener(type, heard, options);
        }
      };
      const background = async (inPage) => {
        answeredAt = Infinity;
        const job = { key: `bench ${inPage}`, steps: planSteps(currentView(), geometry, () => true), waiting: [], inPage };
        let last = performance.now();
        let held = 0;
        let probing = true;
        let arrivalHeld = 0;
        let ticked = null;
        const tick = () => {
          const now = performance.now();
          held = Math.max(held, now - last);
          if (now > answeredAt) arrivalHeld = Math.max(arrivalHeld, now - last);
          last = now;
          ticked?.();
          if (probing) setTimeout(tick, 0);
        };
        setTimeout(tick, 0);
        const began = performance.now();
        routeJob = job;
        const settled = new Promise((resolve) => job.waiting.push(resolve));
        if (advanceJob(job)) settle(job);
        const outcome = await settled;
        const ms = performance.now() - began;
        // The next timer sees the tasks that settled it.
        await new Promise((resolve) => {
          ticked = resolve;
        });
        probing = false;
        routeJob = null;
        return { ms: Math.round(ms), longestSliceMs: Math.round(job.longest), heldMs: Math.round(held), arrivalMs: Math.round(arrivalHeld), skipped: outcome.skipped };
      };
      // Far out the canvas draws merged lines that take no routes; at 100 % it draws the lines
      // in sight with their routes when they arrive, as a user who has zoomed in sees it.
      // The boxes the draw leaves for idle time are drawn first, so none is timed as the plan's.
      zoomBy(1 / camera().k);
      renderCanvas({ refresh: true });
      while (drawLaterBoxes(50)) await new Promise((resolve) => setTimeout(resolve, 0));
      const worker = await background(false);
      const slices = await background(true);
      const anchors = plan.routes.map((route) => {
        const s = sidePoint(geometry.rects.get(route.rel.source), route.from, 0, route.fromAt);
        const e = sidePoint(geometry.rects.get(route.rel.target), route.to, 0, route.toAt);
        return [s.x, s.y, e.x, e.y];
      });
      const shapes = [...geometry.rects.values()].filter((r) => !r.boundary).map((r) => [r.x, r.y, r.w, r.h]);
      const heap = performance.memory ? Math.round(performance.memory.usedJSHeapSize / 1048576) : null;
      return { boxes, lines, routed: plan.routes.length, skipped: plan.skipped, ms: Math.round(planned), worker, slices, heapMb: heap, anchors, shapes };
    }, name);
  } finally {
    await context.close();
  }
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
    console.log(`  in one go ${figures.ms} ms; as the canvas plans it, searching in the worker ${worker.ms} ms (page held at most ${worker.heldMs} ms, ${worker.arrivalMs} ms as the routes came, longest slice ${worker.longestSliceMs} ms, ${worker.skipped} unrouted)`);
    console.log(`  without a worker, searching in the page's slices ${slices.ms} ms (page held at most ${slices.heldMs} ms, longest slice ${slices.longestSliceMs} ms, ${slices.skipped} unrouted)`);
    if (!process.env.ROUTING_BENCH_NO_LIBAVOID) {
      const other = await libavoid(figures.shapes, figures.anchors);
      console.log(`libavoid-js ${name}: same ${figures.shapes.length} boxes and ${figures.anchors.length} lines, ${other.ms} ms, ${other.empty} without a route; libavoid-js took ${(other.ms / Math.max(1, worker.ms)).toFixed(2)} of our time in the worker, ${(other.ms / Math.max(1, figures.ms)).toFixed(2)} of our time in one go`);
    }
  }
} finally {
  await browser.close();
  await program.stop();
}
