// Lines routed around boxes, in headless Chromium through the browser door: the whole planning
// run on the stress views after the back end's automatic layout, the lines skipped, the longest
// slice the page was held for while the canvas planned in the background, and the page's heap.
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
      // The same plan as the canvas runs it: in slices, with the page free between them.
      const job = { key: 'bench', steps: planSteps(currentView(), geometry, () => true), waiting: [] };
      routeJob = job;
      const settled = new Promise((resolve) => job.waiting.push(resolve));
      advanceJob(job);
      await settled;
      const longest = job.longest;
      routeJob = null;
      const anchors = plan.routes.map((route) => {
        const s = sidePoint(geometry.rects.get(route.rel.source), route.from, 0, route.fromAt);
        const e = sidePoint(geometry.rects.get(route.rel.target), route.to, 0, route.toAt);
        return [s.x, s.y, e.x, e.y];
      });
      const shapes = [...geometry.rects.values()].filter((r) => !r.boundary).map((r) => [r.x, r.y, r.w, r.h]);
      const heap = performance.memory ? Math.round(performance.memory.usedJSHeapSize / 1048576) : null;
      return { boxes, lines, routed: plan.routes.length, skipped: plan.skipped, ms: Math.round(planned), longestSliceMs: Math.round(longest), heapMb: heap, anchors, shapes };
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
    console.log(`routing ${name}: ${figures.boxes} boxes, ${figures.lines} lines, ${figures.routed} routed, ${figures.skipped} skipped, ${figures.ms} ms in one run, longest page slice ${figures.longestSliceMs} ms, heap ${figures.heapMb} MB`);
    if (!process.env.ROUTING_BENCH_NO_LIBAVOID) {
      const other = await libavoid(figures.shapes, figures.anchors);
      console.log(`libavoid-js ${name}: same ${figures.shapes.length} boxes and ${figures.anchors.length} lines, ${other.ms} ms, ${other.empty} without a route (${(other.ms / Math.max(1, figures.ms)).toFixed(1)}x ours)`);
    }
  }
} finally {
  await browser.close();
  await program.stop();
}
