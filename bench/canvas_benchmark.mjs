// The canvas under load, measured in headless Chromium through the browser door: the frame
// time of a pan on a view of 2,000 boxes (close up, where only what is near the screen is
// drawn, and fitted, where every box is an outline), the full drawing pass, and the frames of
// a box drag. Usage: node bench/canvas_benchmark.mjs [path/to/ruvek] (default build-bench).
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const program = process.argv[2] || join(root, 'build-bench/src/app/ruvek');
const boxes = Number(process.env.CANVAS_BENCH_BOXES || 2000);
const work = mkdtempSync(join(tmpdir(), 'ruvek-canvas-bench-'));

function start() {
  const child = spawn(program, ['--serve', '--port', '0'], {
    env: { ...process.env, XDG_CONFIG_HOME: join(work, 'config'), XDG_DATA_HOME: join(work, 'data') },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  const address = new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const found = out.match(/http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+/);
      if (found) resolve(found[0]);
    });
    child.on('exit', (code) => reject(new Error(`ruvek ended with ${code}`)));
  });
  return { child, exited, address };
}

function summary(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(2)} ms, p95 ${at(0.95).toFixed(2)} ms, max ${sorted[sorted.length - 1].toFixed(2)} ms, n ${sorted.length}`;
}

// A grid of boxes on the open view, with a line from each box to its right-hand neighbour so
// that lines are drawn, culled and merged too.
async function loadBoxes(page, count) {
  await page.evaluate(async (n) => {
    const view = ruvekTest.state.viewId;
    const names = Array.from({ length: n }, (_, i) => `Bench ${i}`);
    const adds = names.map((name, i) => ({ op: 'add_element', kind: i % 3 ? 'service' : 'database', name, view, x: (i % 50) * 260, y: 1400 + Math.floor(i / 50) * 140 }));
    for (let i = 0; i < adds.length; i += 500) await ruvekTest.invoke('apply', { op: { op: 'batch', ops: adds.slice(i, i + 500), label: 'bench boxes' } });
    const snap = await ruvekTest.invoke('snapshot', {});
    const ids = new Map(snap.model.elements.map((e) => [e.name, e.id]));
    const links = [];
    for (let i = 0; i < n; i += 1) if (i % 50 !== 49 && i + 1 < n) links.push({ op: 'add_relationship', kind: 'uses', source: ids.get(names[i]), target: ids.get(names[i + 1]), label: '' });
    for (let i = 0; i < links.length; i += 500) await ruvekTest.invoke('apply', { op: { op: 'batch', ops: links.slice(i, i + 500), label: 'bench lines' } });
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}));
  }, count);
}

// Each sample is the time from one camera step to the next painted frame.
function panFrames(page, steps) {
  return page.evaluate(async (n) => {
    const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
    const samples = [];
    await nextFrame();
    for (let i = 0; i < n; i += 1) {
      const started = performance.now();
      const cam = ruvekTest.camera();
      cam.x -= 6;
      cam.y -= 2;
      ruvekTest.applyCamera();
      await nextFrame();
      samples.push(performance.now() - started);
    }
    return samples;
  }, steps);
}

function drawPasses(page, count) {
  return page.evaluate((n) => {
    const samples = [];
    for (let i = 0; i < n; i += 1) {
      const started = performance.now();
      ruvekTest.renderCanvas();
      samples.push(performance.now() - started);
    }
    return samples;
  }, count);
}

async function dragFrames(page, steps) {
  const target = await page.evaluate(() => {
    const rect = ruvekTest.canvasRect();
    const cam = ruvekTest.camera();
    for (const [id, r] of ruvekTest.state.geometry.rects) {
      const x = rect.left + (r.x + r.w / 2) * cam.k + cam.x;
      const y = rect.top + (r.y + 16) * cam.k + cam.y;
      if (x > rect.left + 100 && y > rect.top + 100 && x < rect.right - 200 && y < rect.bottom - 200 && document.elementFromPoint(x, y)?.closest('.node')?.dataset.id === id) return { x, y };
    }
    return null;
  });
  if (!target) return [];
  const samples = [];
  await page.mouse.move(target.x, target.y);
  await page.mouse.down();
  for (let i = 1; i <= steps; i += 1) {
    const started = Date.now();
    await page.mouse.move(target.x + i * 3, target.y + i);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    samples.push(Date.now() - started);
  }
  await page.mouse.up();
  return samples;
}

const server = start();
let browser;
try {
  const address = await server.address;
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PROGRAM || '/usr/bin/chromium',
    args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
  });
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await page.goto(address);
  await page.waitForSelector('body[data-ready]', { timeout: 30000 });
  if ((await page.evaluate(() => typeof ruvekTest.renderCanvas)) !== 'function') throw new Error('the page does not load the canvas scripts');
  await loadBoxes(page, boxes);
  console.log(`view of ${await page.evaluate(() => ruvekTest.currentView().nodes.length)} boxes`);

  await page.evaluate(() => {
    ruvekTest.zoomBy(1 / ruvekTest.camera().k);
    ruvekTest.centerOn(ruvekTest.model().elements.find((e) => e.name === 'Bench 525').id);
    ruvekTest.renderCanvas();
  });
  console.log(`close up (zoom 1, ${await page.evaluate(() => document.querySelectorAll('#layer-nodes .node').length)} boxes drawn)`);
  console.log(`  pan frame     ${summary(await panFrames(page, 120))}`);
  console.log(`  full draw     ${summary(await drawPasses(page, 20))}`);
  console.log(`  drag frame    ${summary(await dragFrames(page, 40))}  (pointer step to painted frame, through the driver)`);

  await page.evaluate(() => ruvekTest.fitView());
  await page.evaluate(() => ruvekTest.renderCanvas());
  console.log(`fitted (zoom ${await page.evaluate(() => ruvekTest.camera().k.toFixed(3))}, ${await page.evaluate(() => document.querySelectorAll('#layer-nodes .node').length)} outlines drawn)`);
  console.log(`  pan frame     ${summary(await panFrames(page, 120))}`);
  console.log(`  full draw     ${summary(await drawPasses(page, 10))}`);
} finally {
  await browser?.close();
  server.child.kill();
  await server.exited;
  rmSync(work, { recursive: true, force: true });
}
