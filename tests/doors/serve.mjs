// Starts `ruvek --serve` on a port the system picks, with settings and recovery folders of its
// own under `work`, and reads the address it prints. For the browser checks and the benchmarks.
//   const server = startServe(program, work);
//   const { url, base, token } = await server.address;   // url carries ?token=…
//   ... await server.exited  -> the exit code
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

// The wait for the address is far from what a start takes on two busy cores; a program that never
// prints one is ended, so that its test fails then rather than at ctest's own limit.
export function startServe(program, work, { timeoutMs = 180000 } = {}) {
  const child = spawn(program, ['--serve', '--port', '0'], {
    env: { ...process.env, XDG_CONFIG_HOME: join(work, 'config'), XDG_DATA_HOME: join(work, 'data') },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  const address = new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`no address printed in ${timeoutMs / 1000} s: ${out}`));
    }, timeoutMs);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const found = out.match(/(http:\/\/127\.0\.0\.1:\d+)\/\?token=([0-9a-f]+)/);
      if (!found) return;
      clearTimeout(timer);
      resolve({ url: found[0], base: found[1], token: found[2] });
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`ruvek ended with ${code} before it was ready: ${out}`));
    });
  });
  return { child, exited, address };
}

// Ends a served program and waits until it has gone: an ending signal makes it write a last
// recovery copy of a changed model, so its folder can be removed only after that.
export async function stopServe(server) {
  if (!server || server.child.exitCode !== null) return;
  server.child.kill();
  await server.exited;
}

// Headless Chromium on the served pages, handed back once the page has started.
export async function openServedPage(server) {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PROGRAM || '/usr/bin/chromium',
    // Chromium's own sandbox cannot start as root inside a container.
    args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
  });
  const page = await browser.newPage();
  await page.goto((await server.address).url);
  await page.waitForSelector('body[data-ready]', { timeout: 20000 });
  return { browser, page };
}
