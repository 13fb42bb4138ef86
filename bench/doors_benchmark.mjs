// The browser door end to end. From Node: start-up to the first answered `catalog`, the round
// trip of `snapshot` on the sample model, `load_sample` of the retail and the HR samples and on a model of 2,000 elements, and an edit sent
// right behind an autosave on the stress:10000:20 model, and the model's rename there. From the page in headless Chromium,
// which sends its own Accept-Encoding and keeps its own connections: a small command 500 times,
// and `snapshot`, `undo` and `undo_delta` on the stress:2500:8 model, each timed with the page's
// parse of the reply.
// Usage: node bench/doors_benchmark.mjs [path/to/ruvek] (default build-bench).
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServe } from '../tests/doors/serve.mjs';
import { launchBrowser, openPage, waitReady } from '../tests/pages/harness.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const program = process.argv[2] || join(root, 'build-bench/src/app/ruvek');
const work = mkdtempSync(join(tmpdir(), 'ruvek-bench-'));

// Each part starts in a data folder of its own, so that no recovery copy of an earlier part is
// offered to the next.
function start(folder = work) {
  const started = process.hrtime.bigint();
  return { ...startServe(program, folder), started };
}

function caller({ base, token }, session = 'bench') {
  let number = 0;
  return async (command, args = {}) => {
    number += 1;
    const response = await fetch(`${base}/invoke/${command}`, {
      method: 'POST',
      headers: { 'X-Ruvek-Token': token, 'X-Ruvek-Session': session, 'X-Ruvek-Seq': String(number) },
      body: JSON.stringify(args),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`${command}: ${text}`);
    return text;
  };
}

const ms = (from, to) => Number(to - from) / 1e6;
function summary(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(2)} ms, p95 ${at(0.95).toFixed(2)} ms, n ${sorted.length}`;
}

async function roundTrips(call, count) {
  const samples = [];
  let bytes = 0;
  for (let i = 0; i < count; i += 1) {
    const from = process.hrtime.bigint();
    bytes = (await call('snapshot')).length;
    samples.push(ms(from, process.hrtime.bigint()));
  }
  return { samples, bytes };
}

async function fromNode() {
  const startups = [];
  for (let run = 0; run < 5; run += 1) {
    const server = start();
    const call = caller(await server.address);
    await call('catalog');
    startups.push(ms(server.started, process.hrtime.bigint()));
    await call('quit_app', { discard: false });
    await server.exited;
  }
  console.log(`start-up to first catalog: ${summary(startups)}`);

  const server = start();
  const call = caller(await server.address);
  const sample = await roundTrips(call, 200);
  console.log(`snapshot, sample model (${sample.bytes} bytes): ${summary(sample.samples)}`);

  // The HR sample built and answered whole (budget 300 ms), beside the retail sample's load.
  for (const name of [null, 'hr-vault']) {
    const loads = [];
    let bytes = 0;
    for (let i = 0; i < 20; i += 1) {
      const from = process.hrtime.bigint();
      bytes = (await call('load_sample', name ? { name } : {})).length;
      loads.push(ms(from, process.hrtime.bigint()));
    }
    console.log(`load_sample ${name ?? '(retail)'} (${bytes} bytes): ${summary(loads)}`);
  }
  await call('load_sample', {});

  const ops = Array.from({ length: 2000 }, (_, i) => ({ op: 'add_element', kind: 'service', name: `Bench ${i}` }));
  await call('apply', { op: { op: 'batch', ops, label: 'Bench' } });
  const large = await roundTrips(call, 50);
  console.log(`snapshot, 2,000 more elements (${large.bytes} bytes): ${summary(large.samples)}`);

  // An edit sent right behind an autosave, as the page's minute timer can make it: it waits only
  // for the executor, not for the recovery copy to be written.
  const stress = JSON.parse(await call('load_sample', { name: 'stress:10000:20' }));
  const id = stress.model.elements[0].id;
  const rename = (name) => call('apply_delta', { op: { op: 'update_element', id, patch: { name } } });
  const alone = [];
  const behind = [];
  const autosaves = [];
  for (let i = 0; i < 10; i += 1) {
    let from = process.hrtime.bigint();
    await rename(`Alone ${i}`);
    alone.push(ms(from, process.hrtime.bigint()));
    from = process.hrtime.bigint();
    const saved = call('autosave').then(() => autosaves.push(ms(from, process.hrtime.bigint())));
    await rename(`Behind ${i}`);
    behind.push(ms(from, process.hrtime.bigint()));
    await saved;
  }
  // An edit sent while the copy is being made and written (the recovery thread turns 10,000
  // tables into text for longer than an edit may take): it must not wait for the copy.
  const during = [];
  for (let i = 0; i < 30; i += 1) {
    const saved = call('autosave');
    await new Promise((resolve) => setTimeout(resolve, [5, 20, 50][i % 3]));
    const from = process.hrtime.bigint();
    await rename(`During ${i}`);
    during.push(ms(from, process.hrtime.bigint()));
    await saved;
  }
  console.log(`apply_delta, stress:10000:20: ${summary(alone)}`);
  console.log(`apply_delta sent during an autosave, stress:10000:20: ${summary(during)}`);
  console.log(`apply_delta sent right behind an autosave, stress:10000:20: ${summary(behind)}`);
  console.log(`autosave, stress:10000:20, until written: ${summary(autosaves)}`);

  // The model's rename, whose reply is the whole document: the back end's share up to its first
  // byte, and the whole reply as Node receives it.
  const { base, token } = await server.address;
  const firstBytes = [];
  const wholes = [];
  let renameBytes = 0;
  for (let i = 0; i < 20; i += 1) {
    const from = process.hrtime.bigint();
    const response = await fetch(`${base}/invoke/apply_delta`, {
      method: 'POST',
      headers: { 'X-Ruvek-Token': token, 'X-Ruvek-Session': 'model-rename', 'X-Ruvek-Seq': String(i + 1) },
      body: JSON.stringify({ op: { op: 'update_model', name: `Stress ${i}` } }),
    });
    firstBytes.push(ms(from, process.hrtime.bigint()));
    renameBytes = (await response.arrayBuffer()).byteLength;
    wholes.push(ms(from, process.hrtime.bigint()));
  }
  console.log(`model rename, stress:10000:20 (${renameBytes} bytes), to the first byte: ${summary(firstBytes)}`);
  console.log(`  to the whole reply: ${summary(wholes)}`);
  await call('quit_app', { discard: false });
  await server.exited;
}

// Inside the page: `count` calls of `command` through the page's bridge (fetch, text, parse),
// each timed alone. With `renameFirst`, every timed call follows an untimed rename of one of
// those elements, so that each undo has a step to take back.
function timedFromPage(page, { command, count, renameFirst = null }) {
  return page.evaluate(
    async ({ command, count, renameFirst }) => {
      const samples = [];
      let bytes = 0;
      for (let i = 0; i < count; i += 1) {
        if (renameFirst) {
          const id = renameFirst[i % renameFirst.length];
          await ruvekTest.bridge.invoke('apply_delta', { op: { op: 'update_element', id, patch: { name: `Bench ${i}` } } });
        }
        const from = performance.now();
        const reply = await ruvekTest.bridge.invoke(command, {});
        samples.push(performance.now() - from);
        if (i === 0) bytes = JSON.stringify(reply).length;
      }
      return { samples, bytes };
    },
    { command, count, renameFirst },
  );
}

async function fromThePage() {
  const server = start(join(work, 'page'));
  const address = await server.address;
  const browser = await launchBrowser();
  try {
    const { page, context } = await openPage(browser, address.url);
    if ((await waitReady(page)) !== 'true') throw new Error('the page did not start');

    const small = await timedFromPage(page, { command: 'recovery_info', count: 500 });
    console.log(`page: recovery_info (${small.bytes} bytes): ${summary(small.samples)}`);

    // The page's own copy stays on the sample model: only the door is timed, not the drawing.
    const ids = await page.evaluate(async () => {
      const loaded = await ruvekTest.bridge.invoke('load_sample', { name: 'stress:2500:8' });
      return loaded.model.elements.slice(0, 50).map((element) => element.id);
    });
    const snapshot = await timedFromPage(page, { command: 'snapshot', count: 20 });
    console.log(`page: snapshot, stress:2500:8 (${snapshot.bytes} bytes): ${summary(snapshot.samples)}`);
    const undo = await timedFromPage(page, { command: 'undo', count: 20, renameFirst: ids });
    console.log(`page: undo, stress:2500:8, whole snapshot: ${summary(undo.samples)}`);
    const undoDelta = await timedFromPage(page, { command: 'undo_delta', count: 20, renameFirst: ids });
    console.log(`page: undo_delta, stress:2500:8 (${undoDelta.bytes} bytes): ${summary(undoDelta.samples)}`);
    await context.close();
  } finally {
    await browser.close();
    await caller(address, 'bench-quit')('quit_app', { discard: false });
    await server.exited;
  }
}

try {
  await fromNode();
  await fromThePage();
} finally {
  rmSync(work, { recursive: true, force: true });
}
