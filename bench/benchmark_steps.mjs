// The pages' own benchmark (Help ▸ Run performance benchmark) on a laid-out generated model:
// redraws, pan and zoom frames, clicks, a move, a drag, undo, hover and a layout, each against
// its budget (a frame 16.7 ms, a click or edit 100 ms, a layout 2 s).
// Usage: node bench/benchmark_steps.mjs [path/to/ruvek] (default build-bench); BENCH_SAMPLE picks
// the model (default stress:2500:8).
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
process.env.RUVEK_PROGRAM = process.argv[2] || process.env.RUVEK_PROGRAM || join(root, 'build-bench/src/app/ruvek');
const { startProgram, launchBrowser, openPage, waitReady } = await import('../tests/pages/harness.mjs');
const sample = process.env.BENCH_SAMPLE || 'stress:2500:8';

const server = await startProgram();
const browser = await launchBrowser();
try {
  const { page } = await openPage(browser, server.address, { viewport: { width: 1440, height: 900 } });
  if ((await waitReady(page)) !== 'true') throw new Error('the page did not start');
  const loaded = await page.evaluate(async (name) => {
    const started = performance.now();
    ruvekTest.setSnapshot(await ruvekTest.call('load_sample', { name }), { resetView: true });
    await ruvekTest.apply({ op: 'auto_layout', view: ruvekTest.state.viewId, grid: null });
    await new Promise((resolve) => requestAnimationFrame(resolve));
    return { ms: performance.now() - started, boxes: ruvekTest.currentView().nodes.length };
  }, sample);
  console.log(`${sample}: ${loaded.boxes} boxes, loaded and laid out in ${Math.round(loaded.ms)} ms`);
  const results = await page.evaluate(async () => {
    const steps = await ruvekTest.runBenchmark();
    return steps.map((step) => ({ ...step, budget: ruvekTest.stepBudget(step.label) }));
  });
  for (const step of results) {
    const verdict = step.p95 <= step.budget ? 'ok  ' : 'OVER';
    console.log(`${verdict} ${step.label.padEnd(36)} p50 ${step.p50.toFixed(1).padStart(8)} ms  p95 ${step.p95.toFixed(1).padStart(8)} ms  max ${step.max.toFixed(1).padStart(8)} ms  budget ${step.budget} ms  (${step.runs}×)`);
  }
} finally {
  await browser.close();
  await server.stop();
}
