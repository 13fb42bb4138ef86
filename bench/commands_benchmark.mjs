// The window's commands and keys in headless Chromium through the browser door, side by side:
// - a trivial command from the page (`get_settings` through the bridge) 500 times;
// - key-down to the next drawn frame for Tab, Escape, ? and Ctrl+K, on an empty page and on the
//   stress:2500:8 model with one box selected. Each sample runs from the key event's own time
//   stamp to the moment after the next frame has been produced, in a browser whose frame rate
//   is not tied to a 60 Hz clock, so that it is what the key cost and not the wait for the next
//   display refresh.
// Usage: node bench/commands_benchmark.mjs [path/to/ruvek] (default build-bench).
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
process.env.RUVEK_PROGRAM ||= process.argv[2] || join(root, 'build-bench/src/app/ruvek');
const { startProgram, launchBrowser, openPage, waitReady } = await import(join(root, 'tests/pages/harness.mjs'));

const STRESS = 'stress:2500:8';
const KEYS = ['Tab', 'Escape', 'Shift+?', 'Control+k'];
const PRESSES = 60;
const SETTLE_MS = 150;

function summary(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(2)} ms, p95 ${at(0.95).toFixed(2)} ms, n ${sorted.length}`;
}

function trivialCommands(page, count) {
  return page.evaluate(async (total) => {
    const samples = [];
    for (let i = 0; i < total; i += 1) {
      const from = performance.now();
      await ruvekTest.invoke('get_settings', {});
      samples.push(performance.now() - from);
    }
    return samples;
  }, count);
}

// Notes, for every key-down, the time from the event to the end of the frame that follows it:
// a message posted from the frame's animation callback is handled once that frame is done.
function watchKeyFrames() {
  window.__keyFrames = [];
  const channel = new MessageChannel();
  let waiting = [];
  channel.port1.onmessage = () => {
    const now = performance.now();
    for (const stamp of waiting) window.__keyFrames.push(now - stamp);
    waiting = [];
  };
  window.addEventListener(
    'keydown',
    (event) => {
      const stamp = event.timeStamp;
      requestAnimationFrame(() => {
        waiting.push(stamp);
        channel.port2.postMessage(null);
      });
    },
    true,
  );
}

// Puts the page back between presses: no popover, no dialog, the canvas focused, one box
// selected (so Escape has a selection to clear).
async function restore(page) {
  await page.evaluate(() => {
    for (const open of document.querySelectorAll('.popover, .palette, .cmd-palette')) open.remove();
    const dialog = document.getElementById('dialog');
    if (dialog?.open) dialog.close();
    const view = ruvekTest.currentView();
    if (view?.nodes.length) ruvekTest.state.selection = { type: 'element', id: view.nodes[0].element };
    document.getElementById('canvas')?.focus();
  });
}

async function keyFrames(page, key) {
  const samples = [];
  for (let i = 0; i < PRESSES; i += 1) {
    await restore(page);
    // Each press is a press of its own, as a person makes them: the drawing of the one before
    // has been painted and rastered. Pressed back to back, a press on the stress model would
    // also wait for the software raster of the previous frame (about 100 ms here).
    await page.waitForTimeout(SETTLE_MS);
    await page.evaluate(() => {
      window.__keyFrames = [];
    });
    await page.keyboard.press(key);
    await page.waitForFunction(() => window.__keyFrames.length > 0);
    // A combination presses its modifier first; the last key-down is the key itself.
    samples.push(await page.evaluate(() => window.__keyFrames.at(-1)));
  }
  return samples;
}

const server = await startProgram();
const browser = await launchBrowser({ args: ['--disable-gpu-vsync', '--disable-frame-rate-limit'] });
try {
  const { page, context } = await openPage(browser, server.address, { before: (p) => p.addInitScript(watchKeyFrames) });
  if ((await waitReady(page)) !== 'true') throw new Error('the page did not start');
  await trivialCommands(page, 50);
  console.log(`trivial command from the page (get_settings): ${summary(await trivialCommands(page, 500))}`);
  const sides = [
    ['empty model', () => page.evaluate(async () => ruvekTest.setSnapshot(await ruvekTest.invoke('new_model', {}), { resetView: true }))],
    [STRESS, () => page.evaluate(async (name) => ruvekTest.setSnapshot(await ruvekTest.invoke('load_sample', { name }), { resetView: true }), STRESS)],
  ];
  const rows = [];
  for (const [name, load] of sides) {
    await load();
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 500)));
    for (const key of KEYS) rows.push([key, name, summary(await keyFrames(page, key))]);
  }
  for (const key of KEYS) {
    const [empty, stress] = sides.map(([name]) => rows.find((row) => row[0] === key && row[1] === name)[2]);
    console.log(`key-down to next frame, ${key}: empty model ${empty} | ${STRESS} ${stress}`);
  }
  await context.close();
} finally {
  await browser.close();
  await server.stop();
}
