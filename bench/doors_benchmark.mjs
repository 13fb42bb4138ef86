// The browser door end to end: start-up to the first answered `catalog`, and the round trip of
// `snapshot` on the sample model and on a model of 2,000 elements, through real HTTP the way the
// pages make it. Usage: node bench/doors_benchmark.mjs [path/to/ruvek] (default build-bench).
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServe } from '../tests/doors/serve.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const program = process.argv[2] || join(root, 'build-bench/src/app/ruvek');
const work = mkdtempSync(join(tmpdir(), 'ruvek-bench-'));

function start() {
  const started = process.hrtime.bigint();
  return { ...startServe(program, work), started };
}

function caller({ base, token }) {
  let number = 0;
  return async (command, args = {}) => {
    number += 1;
    const response = await fetch(`${base}/invoke/${command}`, {
      method: 'POST',
      headers: { 'X-Ruvek-Token': token, 'X-Ruvek-Session': 'bench', 'X-Ruvek-Seq': String(number) },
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

try {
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

  const ops = Array.from({ length: 2000 }, (_, i) => ({ op: 'add_element', kind: 'service', name: `Bench ${i}` }));
  await call('apply', { op: { op: 'batch', ops, label: 'Bench' } });
  const large = await roundTrips(call, 50);
  console.log(`snapshot, 2,000 more elements (${large.bytes} bytes): ${summary(large.samples)}`);
  await call('quit_app', { discard: false });
  await server.exited;
} finally {
  rmSync(work, { recursive: true, force: true });
}
