// Headless Chromium on the pages that `ruvek --serve` hands out: what a user of the browser mode
// meets, through the real program.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { startServe, stopServe } from './serve.mjs';

const program = process.env.RUVEK_PROGRAM;
const work = mkdtempSync(join(tmpdir(), 'ruvek-browser-'));
let server;
let exited;
let address;
let browser;
let page;

before(async () => {
  server = startServe(program, work);
  exited = server.exited;
  address = (await server.address).url;
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PROGRAM || '/usr/bin/chromium',
    // Chromium's own sandbox cannot start as root inside a container.
    args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
  });
  page = await browser.newPage();
  await page.goto(address);
});

after(async () => {
  await browser?.close();
  await stopServe(server);
  rmSync(work, { recursive: true, force: true });
});

test('shows the name of the open model once catalog and snapshot have answered', async () => {
  // The page marks its body once its start has run; what a user reads is its text.
  await page.waitForSelector('body[data-ready]', { timeout: 20000 });
  const text = await page.evaluate(() => document.body.innerText);
  assert.equal(await page.getAttribute('body', 'data-ready'), 'true', text.slice(0, 500));
  // The name may stand in the text, in the window title or in an editable field.
  const shown = await page.evaluate(
    (name) =>
      document.body.innerText.includes(name) ||
      document.title.includes(name) ||
      [...document.querySelectorAll('input, textarea')].some((field) => field.value === name),
    'Retail Platform',
  );
  assert.ok(shown, `"Retail Platform" is not on the page: ${text.slice(0, 300)}`);
  // The token moved from the address into a cookie the page cannot read.
  assert.ok(!page.url().includes('token='), page.url());
  assert.equal(await page.evaluate(() => document.cookie), '');
});

test('the content-security policy refuses scripts the page builds at run time', async () => {
  const outcome = await page.evaluate(
    () =>
      new Promise((resolve) => {
        document.addEventListener(
          'securitypolicyviolation',
          (event) => resolve({ directive: event.effectiveDirective, ran: window.injectedRan === true }),
          { once: true },
        );
        const script = document.createElement('script');
        script.textContent = 'window.injectedRan = true;';
        document.head.append(script);
        setTimeout(() => resolve({ directive: null, ran: window.injectedRan === true }), 3000);
      }),
  );
  assert.deepEqual(outcome, { directive: 'script-src-elem', ran: false });
});

test('a failing command rejects with the back end\'s own text', async () => {
  const message = await page.evaluate(() => ruvekTest.bridge.invoke('no_such_command', {}).then(() => 'answered', (error) => error.message));
  assert.match(message, /no_such_command/);
});

test('a name with a blank in it is answered as no command, naming it as the page sent it', async () => {
  const message = await page.evaluate(() => ruvekTest.bridge.invoke('undo ', {}).then(() => 'answered', (error) => error.message));
  assert.equal(message, 'Command undo  not found');
});

test('replies come as plain JSON though the browser takes Brotli', async () => {
  const [response] = await Promise.all([
    page.waitForResponse((answer) => new URL(answer.url()).pathname === '/invoke/snapshot'),
    page.evaluate(() => ruvekTest.bridge.invoke('snapshot', {})),
  ]);
  const offered = (await response.request().allHeaders())['accept-encoding'] || '';
  assert.match(offered, /\bbr\b/, 'the browser did not offer Brotli, so this shows nothing');
  const headers = await response.allHeaders();
  assert.equal(headers['content-encoding'], undefined);
  assert.equal(headers['content-type'], 'application/json');
  assert.equal(JSON.parse(await response.text()).model.name, 'Retail Platform');
});

test('calls made together run in the order the page made them', async () => {
  const names = await page.evaluate(async () => {
    const edits = [];
    for (let i = 0; i < 12; i += 1) {
      edits.push(ruvekTest.bridge.invoke('apply', { op: { op: 'add_element', kind: 'service', name: `Ordered ${i}` } }));
    }
    await Promise.all(edits);
    const snapshot = await ruvekTest.bridge.invoke('snapshot', {});
    return snapshot.model.elements.map((element) => element.name).filter((name) => name.startsWith('Ordered '));
  });
  assert.deepEqual(names, Array.from({ length: 12 }, (_, i) => `Ordered ${i}`));

  const left = await page.evaluate(async () => {
    await Promise.all(Array.from({ length: 12 }, () => ruvekTest.bridge.invoke('undo', {})));
    const snapshot = await ruvekTest.bridge.invoke('snapshot', {});
    return snapshot.model.elements.filter((element) => element.name.startsWith('Ordered ')).length;
  });
  assert.equal(left, 0);
});

test('quit_app from the page ends the program with exit code 0', async () => {
  const reply = await page.evaluate(() => ruvekTest.bridge.invoke('quit_app', { discard: false }));
  assert.equal(reply, null);
  const code = await Promise.race([exited, new Promise((resolve) => setTimeout(() => resolve('still running'), 15000))]);
  assert.equal(code, 0);
});
