// A request the page starts travels from Chromium through the browser door to the program's one
// HTTP client, which takes its proxy from the environment as a user's machine sets it: Debian's
// tinyproxy on 127.0.0.1 logs the tunnel, and an HTTPS receiver behind it, trusted only through
// the test certificate authority, gets the notification.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { createServer } from 'node:https';
import { connect, createServer as createPlainServer } from 'node:net';
import { mkdtempSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startProgram, launchBrowser } from './harness.mjs';
import { modelFixturePage } from './model-fixture.mjs';

const running = { server: null, browser: null };
let folder = '';
let receiver = null;
let proxy = null;
let proxyPort = 0;
const received = [];

function freePort() {
  return new Promise((resolve) => {
    const probe = createPlainServer();
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

async function untilListening(port) {
  for (let attempt = 0; attempt < 500; attempt += 1) {
    const up = await new Promise((resolve) => {
      const socket = connect(port, '127.0.0.1');
      socket.once('connect', () => { socket.destroy(); resolve(true); });
      socket.once('error', () => resolve(false));
    });
    if (up) return;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  throw new Error(`nothing listens on ${port}`);
}

before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'ruvek-proxy-'));
  const key = join(folder, 'receiver.key');
  const certificate = join(folder, 'receiver.crt');
  // Its own authority: the program trusts it only because the test names it.
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', certificate,
    '-days', '1', '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1'], { stdio: 'ignore' });
  receiver = createServer({ key: readFileSync(key), cert: readFileSync(certificate) }, (request, response) => {
    let body = '';
    request.on('data', (chunk) => { body += chunk; });
    request.on('end', () => {
      received.push({ path: request.url, body });
      response.writeHead(204).end();
    });
  });
  await new Promise((resolve) => receiver.listen(0, '127.0.0.1', resolve));

  proxyPort = await freePort();
  writeFileSync(join(folder, 'tinyproxy.conf'), [
    `Port ${proxyPort}`, 'Listen 127.0.0.1', 'Timeout 30', `LogFile "${join(folder, 'tinyproxy.log')}"`,
    'LogLevel Connect', 'MaxClients 10', 'Allow 127.0.0.1', '',
  ].join('\n'));
  proxy = spawn('tinyproxy', ['-d', '-c', join(folder, 'tinyproxy.conf')], { stdio: 'ignore' });
  await untilListening(proxyPort);

  const through = `http://127.0.0.1:${proxyPort}`;
  running.server = await startProgram({
    env: {
      https_proxy: through, HTTPS_PROXY: through, all_proxy: '', ALL_PROXY: '', no_proxy: '', NO_PROXY: '',
      RUVEK_TEST_CA_FILE: certificate,
    },
  });
  running.browser = await launchBrowser();
});

after(async () => {
  await running.browser?.close();
  await running.server?.stop();
  proxy?.kill();
  await new Promise((resolve) => (receiver ? receiver.close(resolve) : resolve()));
  rmSync(folder, { recursive: true, force: true });
});

test('"Send now" reaches an HTTPS receiver through the environment\'s proxy, which sees only a tunnel', async () => {
  const { page, context } = await modelFixturePage(running, {
    elements: [{ kind: 'application', name: 'Legacy', properties: { 'lifecycle.retire': '2001-01' } }],
  });
  await page.evaluate(() => { localStorage.clear(); ruvekTest.render(); });
  await page.waitForSelector('#alerts-btn .alerts-badge');
  await page.click('#alerts-btn');
  await page.waitForSelector('.alerts-pop .alert-row');
  await page.evaluate(() => { document.querySelector('.alerts-pop details').open = true; });
  const { port } = receiver.address();
  await page.fill('.alerts-pop .alerts-webhook', `https://127.0.0.1:${port}/hooks/ops`);
  await page.click('.alerts-pop button:has-text("Send now")');
  await page.waitForFunction(() => document.getElementById('toast')?.textContent === 'Sent to the channel');

  assert.equal(received.length, 1);
  assert.equal(received[0].path, '/hooks/ops');
  assert.match(JSON.parse(received[0].body).text, /^Ruvek · Shop: \d+ notifications?\n/);
  // The proxy saw the tunnel's end point and nothing of the address's path.
  const log = readFileSync(join(folder, 'tinyproxy.log'), 'utf8');
  assert.match(log, new RegExp(`CONNECT 127\\.0\\.0\\.1:${port}`));
  assert.ok(!log.includes('/hooks/ops'), log);
  await context.close();
});
