// The pages in headless Chromium through the browser door: time from navigation to the first
// drawn view (the start-up's catalog, snapshot and first render) on the sample model and on a
// model of 2,000 elements, and one edit on that model through the delta path against the whole
// snapshot. Usage: node bench/pages_benchmark.mjs [path/to/ruvek] (default build-bench).
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
process.env.RUVEK_PROGRAM ||= process.argv[2] || join(root, 'build-bench/src/app/ruvek');
const { startProgram, launchBrowser, openPage, waitReady, loadGeneratedModel } = await import(
  join(root, 'tests/pages/harness.mjs')
);

function summary(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, n ${sorted.length}`;
}

// Notes, inside the page, the moment the start marks the body ready and the moment the first
// box of the open view is in the drawing.
function watchFirstPicture() {
  const marks = {};
  window.__firstPicture = marks;
  new MutationObserver((_, observer) => {
    if (!marks.ready && document.body?.dataset.ready) marks.ready = performance.now();
    if (!marks.drawn && document.querySelector('#layer-nodes [data-id]')) marks.drawn = performance.now();
    if (marks.ready && marks.drawn) observer.disconnect();
  }).observe(document, { subtree: true, childList: true, attributes: true });
}

async function firstPictures(browser, address, runs) {
  const ready = [];
  const drawn = [];
  for (let run = 0; run < runs; run += 1) {
    const { page, context } = await openPage(browser, address, { before: (p) => p.addInitScript(watchFirstPicture) });
    if ((await waitReady(page)) !== 'true') throw new Error('the page did not start');
    await page.waitForFunction(() => window.__firstPicture.drawn, null, { timeout: 60000 });
    const marks = await page.evaluate(() => window.__firstPicture);
    ready.push(marks.ready);
    drawn.push(marks.drawn);
    await context.close();
  }
  return { ready, drawn };
}

const server = await startProgram();
const browser = await launchBrowser();
try {
  const sample = await firstPictures(browser, server.address, 10);
  console.log(`first drawn view, sample model: ${summary(sample.drawn)} (start finished: ${summary(sample.ready)})`);

  const { page, context } = await openPage(browser, server.address);
  await waitReady(page);
  await loadGeneratedModel(page, 2000);
  await context.close();
  const large = await firstPictures(browser, server.address, 5);
  console.log(`first drawn view, 2,000 elements: ${summary(large.drawn)} (start finished: ${summary(large.ready)})`);

  const edit = await openPage(browser, server.address);
  await waitReady(edit.page);
  const timings = await edit.page.evaluate(async () => {
    const delta = [];
    const whole = [];
    for (let i = 0; i < 20; i += 1) {
      const id = model().elements[i].id;
      let from = performance.now();
      await apply({ op: 'update_element', id, patch: { name: `Delta ${i}` } });
      delta.push(performance.now() - from);
      from = performance.now();
      const reply = await invoke('apply', { op: { op: 'update_element', id, patch: { name: `Whole ${i}` } } });
      setSnapshot(reply.snapshot);
      whole.push(performance.now() - from);
    }
    return { delta, whole };
  });
  console.log(`one edit, 2,000 elements, delta reply: ${summary(timings.delta)}`);
  console.log(`one edit, 2,000 elements, whole snapshot: ${summary(timings.whole)}`);
  await edit.context.close();
} finally {
  await browser.close();
  await server.stop();
}
