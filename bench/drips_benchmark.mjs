// Both doors of the real program while 200 connections on each send a body a byte at a time:
// each second a `snapshot` of the sample model on the browser door and a ping on the MCP endpoint,
// each timed, beside the drips; and how long after its head each drip was closed. One round per
// way of dripping: inside one large chunk, a whole one-byte chunk a second (chunk lines counted),
// a chunk line that never ends, a body of a small and of a large declared length, and bodies of
// either framing that asked to be told to go on (Expect: 100-continue) first. The doors' promise:
// every call answered within 2 s, every drip closed within 10 s of its head.
// Usage: node bench/drips_benchmark.mjs [path/to/ruvek] (default build-bench) [connections per door]
import { connect } from 'node:net';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServe } from '../tests/doors/serve.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const program = process.argv[2] || join(root, 'build-bench/src/app/ruvek');
const perDoor = Number(process.argv[3] || 200);
const work = mkdtempSync(join(tmpdir(), 'ruvek-bench-drips-'));
// How long a round watches its drips at most: past the 10 s promise, so that a drip kept longer
// is seen as such rather than cut off by the round.
const ROUND_MS = 20000;
const ping = '{"jsonrpc":"2.0","id":1,"method":"ping"}';

let seq = 0;
async function invoke({ base, token }, command, args = {}) {
  seq += 1;
  const response = await fetch(`${base}/invoke/${command}`, {
    method: 'POST',
    headers: { 'X-Ruvek-Token': token, 'X-Ruvek-Session': 'bench', 'X-Ruvek-Seq': String(seq) },
    body: JSON.stringify(args),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${command}: ${response.status} ${text}`);
  return text;
}

async function mcpPing(mcp) {
  const response = await fetch(mcp.url, {
    method: 'POST',
    headers: { Authorization: `Bearer ${mcp.token}`, 'Content-Type': 'application/json', Accept: 'application/json, text/event-stream' },
    body: ping,
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`ping: ${response.status} ${text}`);
  return text;
}

// One connection that sends `start` and then `step` once a second until the server closes it.
function drip(door, port, start, step) {
  const socket = connect({ host: '127.0.0.1', port });
  const one = { door, socket, opened: 0, closed: null, step };
  socket.on('connect', () => {
    one.opened = performance.now();
    socket.write(start);
  });
  const close = () => {
    if (one.closed === null) one.closed = performance.now();
  };
  socket.on('data', () => {}); // a 400 before the close is read and dropped
  socket.on('end', close);
  socket.on('close', close);
  socket.on('error', close);
  return one;
}

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

async function round(label, address, mcp, framing, first, step) {
  const browserHead = `POST /invoke/snapshot HTTP/1.1\r\nHost: 127.0.0.1:${new URL(address.base).port}\r\nX-Ruvek-Token: ${address.token}\r\n${framing}\r\n`;
  const mcpHead = `POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:${mcp.port}\r\nAuthorization: Bearer ${mcp.token}\r\n${framing}\r\n`;
  const drips = [];
  for (let i = 0; i < perDoor; i += 1) {
    drips.push(drip('browser', Number(new URL(address.base).port), browserHead + first, step));
    drips.push(drip('mcp', mcp.port, mcpHead + first, step));
  }
  const began = performance.now();
  let longestSnapshot = 0;
  let longestPing = 0;
  let failures = 0;
  while (performance.now() - began < ROUND_MS && drips.some((d) => d.closed === null)) {
    const second = performance.now();
    for (const d of drips) if (d.closed === null && d.opened) d.socket.write(d.step);
    const asked = performance.now();
    const calls = await Promise.allSettled([
      invoke(address, 'snapshot').then(() => (longestSnapshot = Math.max(longestSnapshot, performance.now() - asked))),
      mcpPing(mcp).then(() => (longestPing = Math.max(longestPing, performance.now() - asked))),
    ]);
    failures += calls.filter((c) => c.status === 'rejected').length;
    await new Promise((resolve) => setTimeout(resolve, Math.max(0, 1000 - (performance.now() - second))));
  }
  const row = { label, longestSnapshot, longestPing, failures };
  for (const door of ['browser', 'mcp']) {
    const mine = drips.filter((d) => d.door === door);
    const lasted = mine.filter((d) => d.closed !== null).map((d) => (d.closed - d.opened) / 1000).sort((a, b) => a - b);
    row[door] = { open: mine.length - lasted.length, median: quantile(lasted, 0.5) ?? NaN, most: lasted.at(-1) ?? NaN };
  }
  for (const d of drips) d.socket.destroy();
  return row;
}

const served = startServe(program, work);
try {
  const address = await served.address;
  await invoke(address, 'load_sample', { name: 'sample' });
  const mcp = JSON.parse(await invoke(address, 'mcp_start', { port: 0 }));
  const rounds = [
    ['a byte a second inside one chunk', 'Transfer-Encoding: chunked\r\n', '100000\r\n', 'x'],
    ['a one-byte chunk a second', 'Transfer-Encoding: chunked\r\n', '', '1\r\nx\r\n'],
    ['a chunk line that never ends', 'Transfer-Encoding: chunked\r\n', '1;', 'a'],
    ['a byte a second of a declared length', 'Content-Length: 100000\r\n', '', 'x'],
    ['a byte a second of a declared 200 MB', 'Content-Length: 200000000\r\n', '', 'x'],
    ['asked to go on, then chunks a byte a second', 'Expect: 100-continue\r\nTransfer-Encoding: chunked\r\n', '100000\r\n', 'x'],
    ['asked to go on, then a byte a second', 'Expect: 100-continue\r\nContent-Length: 100000\r\n', '', 'x'],
  ];
  console.log(`${perDoor} drips on each door; each second a snapshot and an MCP ping beside them`);
  console.log(`${'drip'.padEnd(46)}${'snapshot ms'.padStart(12)}${'ping ms'.padStart(9)}${'failed'.padStart(7)}   ${'browser door closed s (median/most/open)'.padEnd(42)}mcp closed s (median/most/open)`);
  let kept = true;
  for (const [label, framing, first, step] of rounds) {
    const row = await round(label, address, mcp, framing, first, step);
    const door = (d) => `${d.median.toFixed(1)} / ${d.most.toFixed(1)} / ${d.open}`.padEnd(42);
    console.log(`${label.padEnd(46)}${row.longestSnapshot.toFixed(0).padStart(12)}${row.longestPing.toFixed(0).padStart(9)}${String(row.failures).padStart(7)}   ${door(row.browser)}${door(row.mcp)}`);
    kept &&= row.failures === 0 && row.longestSnapshot < 2000 && row.longestPing < 2000;
    kept &&= [row.browser, row.mcp].every((d) => d.open === 0 && d.most < 10);
  }
  console.log(kept ? 'goals met: every call within 2 s, every drip closed within 10 s' : 'GOALS MISSED');
  process.exitCode = kept ? 0 : 1;
} finally {
  served.child.kill('SIGTERM');
  await served.exited;
  rmSync(work, { recursive: true, force: true });
}
