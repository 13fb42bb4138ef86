// The MCP endpoint on the stress:10000:20 model through the official SDK client: ping, each
// read tool with heavy arguments, and a 20-change propose_changes, as p50/p95 and answer sizes,
// beside the SDK's own McpServer answering a ping and a tool call of the same answer size on
// the same machine (the floor of the SDK's client and transport).
// Usage: node bench/mcp_benchmark.mjs [path/to/ruvek] (default build-bench).
import { createServer } from 'node:http';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { McpServer } from '@modelcontextprotocol/sdk/server/mcp.js';
import { StreamableHTTPServerTransport } from '@modelcontextprotocol/sdk/server/streamableHttp.js';
import { startServe } from '../tests/doors/serve.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const program = process.argv[2] || join(root, 'build-bench/src/app/ruvek');
const work = mkdtempSync(join(tmpdir(), 'ruvek-bench-mcp-'));
const ROUNDS = 40;

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

async function timed(label, run, rounds = ROUNDS) {
  const times = [];
  let size = 0;
  for (let i = 0; i < rounds; i += 1) {
    const started = process.hrtime.bigint();
    const result = await run(i);
    times.push(Number(process.hrtime.bigint() - started) / 1e6);
    size = JSON.stringify(result).length;
  }
  times.sort((a, b) => a - b);
  return { label, p50: percentile(times, 50), p95: percentile(times, 95), size };
}

function print(rows) {
  console.log(`${'call'.padEnd(44)}${'p50 ms'.padStart(9)}${'p95 ms'.padStart(9)}${'answer KB'.padStart(11)}`);
  for (const row of rows)
    console.log(`${row.label.padEnd(44)}${row.p50.toFixed(2).padStart(9)}${row.p95.toFixed(2).padStart(9)}${(row.size / 1024).toFixed(1).padStart(11)}`);
}

async function call({ base, token }, command, args = {}) {
  const response = await fetch(`${base}/invoke/${command}`, {
    method: 'POST',
    headers: { 'X-Ruvek-Token': token, 'X-Ruvek-Session': 'bench', 'X-Ruvek-Seq': String((call.seq = (call.seq || 0) + 1)) },
    body: JSON.stringify(args),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${command}: ${text}`);
  return JSON.parse(text);
}

async function client(url, token) {
  const c = new Client({ name: 'bench', version: '1.0.0' });
  await c.connect(new StreamableHTTPClientTransport(new URL(url), { requestInit: { headers: { Authorization: `Bearer ${token}` } } }));
  return c;
}

// The SDK's own server: a ping and one tool answering `size` characters of text.
async function sdkServer(size) {
  const text = 'x'.repeat(size);
  const http = createServer(async (request, response) => {
    const server = new McpServer({ name: 'peer', version: '1.0.0' });
    server.tool('echo', async () => ({ content: [{ type: 'text', text }] }));
    const transport = new StreamableHTTPServerTransport({ sessionIdGenerator: undefined, enableJsonResponse: true });
    response.on('close', () => transport.close());
    await server.connect(transport);
    await transport.handleRequest(request, response);
  });
  await new Promise((resolve) => http.listen(0, '127.0.0.1', resolve));
  return { http, url: `http://127.0.0.1:${http.address().port}/mcp` };
}

const served = startServe(program, work);
try {
  const address = await served.address;
  await call(address, 'load_sample', { name: 'stress:10000:20' });
  const status = await call(address, 'mcp_start', { port: 0 });
  const ours = await client(status.url, status.token);
  const views = (await ours.callTool({ name: 'list_views', arguments: {} })).content[0].text.split('\n').filter(Boolean);
  const biggest = views.map((line) => line.split(' | ')).sort((a, b) => parseInt(b[3]) - parseInt(a[3]))[0];
  const table = (await ours.callTool({ name: 'search_elements', arguments: { query: 'table', kind: 'table', limit: 1 } })).content[0].text.split('\n')[1].split(' | ')[0];
  const rows = [];
  rows.push(await timed('ping', () => ours.ping(), 200));
  rows.push(await timed('model_overview', () => ours.callTool({ name: 'model_overview', arguments: {} })));
  rows.push(await timed('search_elements "table" limit 120', () => ours.callTool({ name: 'search_elements', arguments: { query: 'table', limit: 120 } })));
  rows.push(await timed('get_element (a table)', () => ours.callTool({ name: 'get_element', arguments: { id: table } })));
  rows.push(await timed('list_views', () => ours.callTool({ name: 'list_views', arguments: {} })));
  rows.push(await timed(`get_view (${biggest[3]})`, () => ours.callTool({ name: 'get_view', arguments: { id: biggest[0] } })));
  rows.push(await timed('validation_issues', () => ours.callTool({ name: 'validation_issues', arguments: {} })));
  const changes = Array.from({ length: 20 }, (_, i) => ({ action: 'add_element', kind: 'table', name: `bench_${i}`, columns: [['id', 'bigint', 'pk']] }));
  rows.push(await timed('propose_changes (20 changes)', (i) => ours.callTool({ name: 'propose_changes', arguments: { summary: `b${i}`, changes } }), 20));
  await ours.close();

  const peer = await sdkServer(rows[2].size);
  const theirs = await client(peer.url, 'none');
  rows.push(await timed('SDK McpServer: ping', () => theirs.ping(), 200));
  rows.push(await timed('SDK McpServer: tool, same answer size', () => theirs.callTool({ name: 'echo', arguments: {} })));
  await theirs.close();
  peer.http.close();
  print(rows);
  console.log(`goals: ping within 1.5x the SDK's (${(rows[0].p50 / rows[8].p50).toFixed(2)}x at p50); read tools p95 < 50 ms; propose_changes < 250 ms; answers < 64 KB`);
} finally {
  served.child.kill('SIGTERM');
  await served.exited;
  rmSync(work, { recursive: true, force: true });
}
