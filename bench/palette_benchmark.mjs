// The command palette on the stress:10000:20 model in headless Chromium through the browser
// door, side by side with npm's fuzzysort on the same texts in the same page:
// - opening the palette (collecting every command, view and element, and the first rows) to the
//   end of the next frame;
// - a frame with nothing changed, the floor under every figure;
// - each keystroke of a few queries typed letter by letter, to the end of the frame that shows
//   the rows, against fuzzysort's search of the same entry texts for the same letters (its
//   prepared targets made once, as the palette makes its texts once at opening) drawn into the
//   same number of rows.
// Usage: node bench/palette_benchmark.mjs [path/to/ruvek] (default build-bench).
import { readFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
process.env.RUVEK_PROGRAM ||= process.argv[2] || join(root, 'build-bench/src/app/ruvek');
const { startProgram, launchBrowser, waitReady } = await import(join(root, 'tests/pages/harness.mjs'));

const MODEL = 'stress:10000:20';
const OPENINGS = 20;
const QUERIES = ['exp pdf', 'table 4711', 'orders', 'settings', 'zzq'];
const ROUNDS = 5;

function summary(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(2)} ms, p95 ${at(0.95).toFixed(2)} ms, n ${sorted.length}`;
}

// Resolves after the frame that follows now has been produced.
function frameHelper() {
  window.__afterFrame = () =>
    new Promise((resolve) => {
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(performance.now());
        channel.port2.postMessage(null);
      });
    });
}

const server = await startProgram();
const browser = await launchBrowser({ args: ['--disable-gpu-vsync', '--disable-frame-rate-limit'] });
try {
  // The comparison library is injected as a module script, which the page's policy would refuse.
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, bypassCSP: true });
  const page = await context.newPage();
  await page.goto(server.address);
  if ((await waitReady(page)) !== 'true') throw new Error('the page did not start');
  const fuzzysort = readFileSync(join(root, 'node_modules/fuzzysort/fuzzysort.js'), 'utf8');
  await page.addScriptTag({ type: 'module', content: `${fuzzysort}\nwindow.fuzzysort = { go, prepare };` });
  await page.waitForFunction(() => window.fuzzysort);
  await page.evaluate(frameHelper);
  await page.evaluate(async (name) => ruvekTest.setSnapshot(await ruvekTest.invoke('load_sample', { name }), { resetView: true }), MODEL);
  await page.evaluate(() => window.__afterFrame());
  const counts = await page.evaluate(() => ({ elements: ruvekTest.model().elements.length, views: ruvekTest.model().views.length }));

  // What a frame costs on this model with nothing changed: the floor under both sides.
  const idle = await page.evaluate(async () => {
    const samples = [];
    for (let i = 0; i < 50; i += 1) {
      const from = performance.now();
      samples.push((await window.__afterFrame()) - from);
    }
    return samples;
  });

  const openings = await page.evaluate(async (times) => {
    const samples = [];
    for (let i = 0; i < times; i += 1) {
      const from = performance.now();
      ruvekTest.commandPalette();
      samples.push((await window.__afterFrame()) - from);
      document.querySelector('.cmdk')?.remove();
      await window.__afterFrame();
    }
    return samples;
  }, OPENINGS);

  const typing = await page.evaluate(
    async ({ queries, rounds }) => {
      const ours = [];
      const theirs = [];
      const popover = ruvekTest.commandPalette();
      const entries = ruvekTest.paletteEntries();
      const texts = entries.map((entry) => `${entry.label} ${entry.group} ${entry.hint || ''}`);
      const prepared = texts.map((text) => window.fuzzysort.prepare(text));
      const list = document.createElement('div');
      list.className = 'cmdk-list';
      popover.box.append(list);
      for (let round = 0; round < rounds; round += 1) {
        for (const query of queries) {
          for (let length = 1; length <= query.length; length += 1) {
            const typed = query.slice(0, length);
            let from = performance.now();
            popover.input.value = typed;
            popover.input.dispatchEvent(new Event('input'));
            ours.push((await window.__afterFrame()) - from);

            from = performance.now();
            const found = window.fuzzysort.go(typed, prepared, { limit: 80 });
            list.replaceChildren(
              ...found.map((result) => {
                const row = document.createElement('div');
                row.className = 'cmdk-row';
                row.textContent = result.target;
                return row;
              }),
            );
            theirs.push((await window.__afterFrame()) - from);
          }
        }
      }
      popover.close();
      return { ours, theirs, entries: entries.length };
    },
    { queries: QUERIES, rounds: ROUNDS },
  );

  console.log(`${MODEL}: ${counts.elements} elements, ${counts.views} views, ${typing.entries} palette entries`);
  console.log(`next frame with nothing changed: ${summary(idle)}`);
  console.log(`palette open to next frame: ${summary(openings)}`);
  console.log(`palette keystroke to rows drawn: ${summary(typing.ours)}`);
  console.log(`fuzzysort keystroke to rows drawn, same texts: ${summary(typing.theirs)}`);
  await context.close();
} finally {
  await browser.close();
  await server.stop();
}
