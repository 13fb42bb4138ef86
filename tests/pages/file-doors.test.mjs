// Open in the real program when the file dialog hands back what is no file: a named pipe nobody
// writes to, a folder, a device, a socket and a file far over the cap. Each is refused at once in
// words that name what it is, shown to the user, and the next Open still works.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, truncateSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { startProgram, launchBrowser, openPage, waitReady, commandsOf, recordedSoFar } from './harness.mjs';

let server;
let browser;
let socket;
const paths = {};

before(async () => {
  server = await startProgram({
    env: (work) => {
      paths.pipe = join(work, 'pipe.quav.json');
      execFileSync('mkfifo', [paths.pipe]);
      paths.folder = join(work, 'folder.quav.json');
      mkdirSync(paths.folder);
      paths.device = '/dev/zero';
      paths.socket = join(work, 'socket.quav.json');
      paths.big = join(work, 'big.quav.json');
      writeFileSync(paths.big, '');
      truncateSync(paths.big, 64 * 2 ** 30);
      const script = join(work, 'dialogs.json');
      writeFileSync(script, JSON.stringify([paths.pipe, paths.folder, paths.device, paths.socket, paths.big]));
      return { RUVEK_DIALOG_SCRIPT: script };
    },
  });
  socket = createServer();
  await new Promise((resolve) => socket.listen(paths.socket, resolve));
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  socket?.close();
  await server?.stop();
});

test('Open names a pipe, a folder, a device, a socket and an oversized file as what they are', async () => {
  const { page, context, traffic } = await openPage(browser, server.address);
  assert.equal(await waitReady(page), 'true');
  const cases = [
    [paths.pipe, `${paths.pipe} is a named pipe, not a file: it was not read, as a pipe waits for a writer`],
    [paths.folder, `${paths.folder} is a folder, not a file: it was not read`],
    [paths.device, '/dev/zero is a device, not a file: it was not read'],
    [paths.socket, `${paths.socket} is a socket, not a file: it was not read`],
    [paths.big, 'that file is 65536 MB, over the 512 MB a model file may have'],
  ];
  for (const [path, text] of cases) {
    await page.keyboard.press('Control+o');
    await page.locator('#toast.show', { hasText: text }).waitFor();
    assert.equal(await page.textContent('#toast'), text, path);
  }
  await recordedSoFar(page, traffic);
  assert.deepEqual(commandsOf(traffic).filter((name) => name === 'open_model').length, cases.length);
  await context.close();
});
