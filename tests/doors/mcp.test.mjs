// The MCP endpoint as outside AI applications meet it: the official SDK client over HTTP, the
// pinned mcp-remote bridge under the SDK's stdio client, raw requests by curl for the checks
// every request passes, and the proposal card the user accepts in the page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { startServe, openServedPage } from './serve.mjs';

const require = createRequire(import.meta.url);
const work = mkdtempSync(join(tmpdir(), 'ruvek-mcp-'));
const server = startServe(process.env.RUVEK_PROGRAM, work);
let browser;
let page;
let mcp;

async function invoke(command, args = {}) {
  return page.evaluate(([name, values]) => ruvekTest.bridge.invoke(name, values), [command, args]);
}

async function connect(token = mcp.token) {
  const client = new Client({ name: 'ruvek-test', version: '1.0.0' });
  const transport = new StreamableHTTPClientTransport(new URL(mcp.url), {
    requestInit: { headers: { Authorization: `Bearer ${token}` } },
  });
  await client.connect(transport);
  return client;
}

// curl's status line and body for one request; `headers` replace curl's own where named.
function curl({ path = '/mcp', method = 'POST', headers = {}, body = null, bodyFile = null }) {
  const args = ['-s', '-o', '-', '-w', '\n%{http_code}', '-X', method];
  for (const [name, value] of Object.entries(headers)) args.push('-H', value === null ? `${name}:` : `${name}: ${value}`);
  if (body !== null) args.push('--data-binary', body);
  if (bodyFile !== null) args.push('--data-binary', `@${bodyFile}`);
  args.push(`http://127.0.0.1:${mcp.port}${path}`);
  const run = spawnSync('curl', args, { encoding: 'utf8', maxBuffer: 16 * 1024 * 1024 });
  const at = run.stdout.lastIndexOf('\n');
  return { status: Number(run.stdout.slice(at + 1)), body: run.stdout.slice(0, at) };
}

before(async () => {
  ({ browser, page } = await openServedPage(server));
  await invoke('load_sample', { name: 'sample' });
  mcp = await invoke('mcp_start', { port: 0 });
});

after(async () => {
  await invoke('mcp_stop').catch(() => {});
  await browser?.close();
  server.child.kill('SIGTERM');
  await server.exited;
  rmSync(work, { recursive: true, force: true });
});

test('the SDK client reads the model and its proposal waits for the Accept in the page', async () => {
  const client = await connect();
  try {
    assert.equal(client.getServerVersion().name, 'ruvek');
    assert.equal(client.getServerVersion().title, 'Ruvek');
    assert.equal(client.getServerVersion().version, '1.0.1');
    const { tools } = await client.listTools();
    assert.deepEqual(tools.map((tool) => tool.name), [
      'model_overview', 'search_elements', 'get_element', 'list_views', 'get_view', 'validation_issues',
      'propose_changes', 'proposal_status',
    ]);
    const overview = await client.callTool({ name: 'model_overview', arguments: {} });
    assert.match(overview.content[0].text, /^Model: Retail Platform \(36 elements, 37 relationships, 7 views\)\n/);
    const found = await client.callTool({ name: 'search_elements', arguments: { query: 'analytics', kind: 'schema' } });
    const schema = found.content[0].text.split('\n')[1].split(' | ')[0];
    assert.ok(schema, found.content[0].text);

    const toast = page.waitForSelector('#toast.show.has-action');
    const proposed = await client.callTool({
      name: 'propose_changes',
      arguments: {
        summary: 'Add a churn table',
        changes: [{ action: 'add_element', kind: 'table', name: 'churn_scores', parent: schema, columns: [['customer_id', 'bigint', 'pk']] }],
      },
    });
    assert.equal(proposed.isError, false);
    assert.match(proposed.content[0].text, /^Proposal m1 is shown to the user for review \(not applied yet\)\. It would:\n- Add table “churn_scores”\n/);
    await toast;
    assert.equal(await page.textContent('#toast'), 'Another AI app proposed: Add a churn tableReview');
    await page.click('#toast .toast-action');
    const card = page.locator('#ai-panel .proposal-card.pending');
    await card.waitFor();
    assert.equal(await card.locator('.chip').textContent(), 'From another AI app (MCP)');
    assert.equal(await card.locator('.proposal-counts').textContent(), '1 new');
    assert.deepEqual(await card.locator('.proposal-lines li').allTextContents(), ['+ Add table “churn_scores”']);
    assert.equal((await client.callTool({ name: 'proposal_status', arguments: { id: 'm1' } })).content[0].text, 'Proposal m1: pending.');

    await card.getByRole('button', { name: 'Accept' }).click();
    await page.locator('#ai-panel .proposal-card.accepted').waitFor();
    assert.equal(await page.evaluate(() => ruvekTest.model().elements.filter((e) => e.name === 'churn_scores').length), 1);
    assert.equal((await client.callTool({ name: 'proposal_status', arguments: { id: 'm1' } })).content[0].text, 'Proposal m1: accepted.');
    const snapshot = await invoke('undo');
    assert.equal(snapshot.model.elements.filter((e) => e.name === 'churn_scores').length, 0);
  } finally {
    await client.close();
  }
});

test('a card shows outside text as text, forty lines and then the count of the rest', async () => {
  const client = await connect();
  try {
    const changes = Array.from({ length: 45 }, (_, i) => ({ action: 'add_element', kind: 'note', name: `<img src=x onerror="window.pwned=1"> ${i}` }));
    await client.callTool({ name: 'propose_changes', arguments: { summary: '<b>bold</b>', changes } });
    await page.evaluate(() => ruvekTest.openAssistant());
    const card = page.locator('#ai-panel .proposal-card.pending').last();
    await card.waitFor();
    assert.equal(await card.locator('.proposal-head b').textContent(), '<b>bold</b>');
    assert.equal(await card.locator('.proposal-lines li').count(), 41);
    assert.equal(await card.locator('.proposal-lines li.more').textContent(), '… 5 more');
    assert.equal(await page.evaluate(() => window.pwned), undefined);
    assert.equal(await card.locator('img').count(), 0);
    await card.getByRole('button', { name: 'Reject' }).click();
    await page.locator('#ai-panel .proposal-card.rejected').last().waitFor();
  } finally {
    await client.close();
  }
});

test('a proposal sent while no page is open shows when the page opens and can be accepted', async () => {
  const { url } = await server.address;
  await page.close();
  const client = await connect();
  try {
    const proposed = await client.callTool({
      name: 'propose_changes',
      arguments: { summary: 'Add a loyalty service', changes: [{ action: 'add_element', kind: 'service', name: 'Loyalty' }] },
    });
    assert.equal(proposed.isError, false);
    const id = proposed.content[0].text.match(/^Proposal (m\d+) /)[1];

    page = await browser.newPage();
    await page.goto(url);
    await page.waitForSelector('body[data-ready]', { timeout: 20000 });
    await page.waitForSelector('#toast.show.has-action');
    assert.equal(await page.textContent('#toast'), '1 proposal waiting for your reviewReview');
    await page.click('#ai-btn');
    const card = page.locator('#ai-panel .proposal-card.pending');
    await card.waitFor();
    assert.equal(await card.locator('.chip').textContent(), 'From another AI app (MCP)');
    assert.equal(await card.locator('.proposal-head b').textContent(), 'Add a loyalty service');
    assert.equal(await card.locator('.proposal-counts').textContent(), '1 new');
    // Opening the panel asks again; the card is listed once.
    assert.equal(await page.locator('#ai-panel .proposal-card').count(), 1);

    await card.getByRole('button', { name: 'Accept' }).click();
    await page.locator('#ai-panel .proposal-card.accepted').waitFor();
    assert.equal(await page.evaluate(() => ruvekTest.model().elements.filter((e) => e.name === 'Loyalty').length), 1);
    assert.equal((await client.callTool({ name: 'proposal_status', arguments: { id } })).content[0].text, `Proposal ${id}: accepted.`);
  } finally {
    await client.close();
  }
});

test('every request passes the path, Origin, Host, token and method checks in order', () => {
  const auth = `Bearer ${mcp.token}`;
  const host = `127.0.0.1:${mcp.port}`;
  const ping = '{"jsonrpc":"2.0","id":1,"method":"ping"}';
  const refusedPage = '{"error":"requests from web pages are not allowed"}';
  const refusedToken = '{"error":"missing or wrong bearer token (Ruvek → AI → Assistant → Other AI apps)"}';
  const big = join(work, 'big.json');
  const cases = [
    { what: 'a query is part of no path', request: { path: '/mcp?x=1', headers: { Authorization: auth }, body: ping }, status: 200 },
    { what: 'a trailing slash', request: { path: '/mcp/', body: ping }, status: 404, body: '' },
    { what: 'capitals', request: { path: '/MCP', body: ping }, status: 404, body: '' },
    { what: 'any localhost port as Origin', request: { headers: { Authorization: auth, Origin: 'http://localhost:1' }, body: ping }, status: 200 },
    { what: 'the pages of the window', request: { headers: { Authorization: auth, Origin: 'ruvek://app' }, body: ping }, status: 200 },
    { what: 'localhost without a colon', request: { headers: { Authorization: auth, Origin: 'http://localhost' }, body: ping }, status: 403, body: refusedPage },
    { what: 'the null Origin', request: { headers: { Authorization: auth, Origin: 'null' }, body: ping }, status: 403, body: refusedPage },
    { what: 'https loopback', request: { headers: { Authorization: auth, Origin: 'https://127.0.0.1:9' }, body: ping }, status: 403, body: refusedPage },
    { what: 'Host localhost with the port', request: { headers: { Authorization: auth, Host: `localhost:${mcp.port}` }, body: ping }, status: 200 },
    { what: 'Host without the port', request: { headers: { Authorization: auth, Host: 'localhost' }, body: ping }, status: 403, body: refusedPage },
    { what: 'Host of IPv6 loopback', request: { headers: { Authorization: auth, Host: `[::1]:${mcp.port}` }, body: ping }, status: 403, body: refusedPage },
    { what: 'no Host', request: { headers: { Authorization: auth, Host: null }, body: ping }, status: 403, body: refusedPage },
    { what: 'a rebound name', request: { headers: { Authorization: auth, Host: `evil.example:${mcp.port}` }, body: ping }, status: 403, body: refusedPage },
    { what: 'the scheme in lower case', request: { headers: { Authorization: `bearer ${mcp.token}`, Host: host }, body: ping }, status: 401, body: refusedToken },
    { what: 'blanks around the token', request: { headers: { Authorization: `Bearer  ${mcp.token} ` }, body: ping }, status: 200 },
    { what: 'no token', request: { body: ping }, status: 401, body: refusedToken },
    { what: 'GET without a token', request: { method: 'GET' }, status: 401, body: refusedToken },
    { what: 'GET', request: { method: 'GET', headers: { Authorization: auth } }, status: 405, body: '' },
    { what: 'OPTIONS', request: { method: 'OPTIONS', headers: { Authorization: auth } }, status: 405, body: '' },
    { what: 'DELETE', request: { method: 'DELETE', headers: { Authorization: auth } }, status: 200, body: '' },
    { what: 'a version not spoken here', request: { headers: { Authorization: auth, 'MCP-Protocol-Version': '1999-01-01' }, body: ping }, status: 400, body: '' },
    { what: 'a version spoken here', request: { headers: { Authorization: auth, 'MCP-Protocol-Version': '2024-11-05' }, body: ping }, status: 200 },
    { what: 'an empty body', request: { headers: { Authorization: auth }, body: '' }, status: 400, body: '{"error":{"code":-32700,"message":"parse error"},"id":null,"jsonrpc":"2.0"}' },
    { what: 'a notification', request: { headers: { Authorization: auth }, body: '{"jsonrpc":"2.0","method":"ping"}' }, status: 202, body: '' },
    { what: 'an empty batch', request: { headers: { Authorization: auth }, body: '[]' }, status: 202, body: '' },
    { what: 'a batch of two and a notification', request: { headers: { Authorization: auth }, body: `[${ping},{"method":"x"},{"id":2,"method":"ping"}]` }, status: 200, body: '[{"id":1,"jsonrpc":"2.0","result":{}},{"id":2,"jsonrpc":"2.0","result":{}}]' },
    { what: 'four mebibytes and one byte', request: { headers: { Authorization: auth, 'Content-Type': 'application/json' }, bodyFile: big, big: 4 * 1024 * 1024 + 1 }, status: 400, body: '' },
    { what: 'exactly four mebibytes', request: { headers: { Authorization: auth, 'Content-Type': 'application/json' }, bodyFile: big, big: 4 * 1024 * 1024 }, status: 200 },
  ];
  for (const c of cases) {
    if (c.request.big) writeFileSync(big, `${ping}${' '.repeat(c.request.big - ping.length)}`);
    const answer = curl(c.request);
    assert.equal(answer.status, c.status, c.what);
    if (c.body !== undefined) assert.equal(answer.body, c.body, c.what);
    if (c.status === 200 && c.body === undefined) assert.equal(answer.body, '{"id":1,"jsonrpc":"2.0","result":{}}', c.what);
  }
});

test('a restart makes a new token and the old one is refused', async () => {
  const old = mcp.token;
  await invoke('mcp_stop');
  mcp = await invoke('mcp_start', { port: mcp.port });
  assert.notEqual(mcp.token, old);
  assert.equal(curl({ headers: { Authorization: `Bearer ${old}` }, body: '{"id":1,"method":"ping"}' }).status, 401);
  const client = await connect();
  assert.equal((await client.listTools()).tools.length, 8);
  await client.close();
});

test('the pinned mcp-remote bridge lists the eight tools to a stdio client', async () => {
  const home = mkdtempSync(join(work, 'home-'));
  const transport = new StdioClientTransport({
    command: process.execPath,
    args: [require.resolve('mcp-remote/dist/proxy.js'), mcp.url, '--allow-http', '--header', `Authorization:Bearer ${mcp.token}`],
    env: { ...process.env, HOME: home, MCP_REMOTE_CONFIG_DIR: join(home, 'auth') },
    stderr: 'ignore',
  });
  const client = new Client({ name: 'ruvek-test-stdio', version: '1.0.0' });
  await client.connect(transport);
  try {
    assert.equal((await client.listTools()).tools.length, 8);
  } finally {
    await client.close();
  }
});
