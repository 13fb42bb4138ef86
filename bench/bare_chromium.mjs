// A headless Chromium driven over its DevTools pipe with the few commands a figure needs, and
// no network domain enabled. Playwright enables that domain on every page it drives, and the
// browser then keeps a copy of every response body for the inspector: on a large reply that
// copy adds a wait between the last byte and the text, which no user of the program waits for.
// Keys and clicks go in as the browser's own input events, as playwright sends them.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export async function launchBare({ args = [] } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'ruvek-bare-'));
  const child = spawn(
    process.env.CHROMIUM_PROGRAM || '/usr/bin/chromium',
    [
      '--headless=new',
      '--remote-debugging-pipe',
      `--user-data-dir=${profile}`,
      ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []),
      ...args,
      'about:blank',
    ],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] },
  );
  const exited = new Promise((resolve) => child.on('exit', resolve));
  const toBrowser = child.stdio[3];
  const fromBrowser = child.stdio[4];
  const pending = new Map();
  let next = 0;
  let buffered = '';
  fromBrowser.on('data', (chunk) => {
    buffered += chunk.toString('utf8');
    let end;
    while ((end = buffered.indexOf('\0')) >= 0) {
      const message = JSON.parse(buffered.slice(0, end));
      buffered = buffered.slice(end + 1);
      const waiting = message.id !== undefined && pending.get(message.id);
      if (!waiting) continue;
      pending.delete(message.id);
      if (message.error) waiting.reject(new Error(`${waiting.method}: ${message.error.message}`));
      else waiting.resolve(message.result);
    }
  });
  const send = (method, params = {}, sessionId = undefined) =>
    new Promise((resolve, reject) => {
      next += 1;
      pending.set(next, { resolve, reject, method });
      toBrowser.write(`${JSON.stringify({ id: next, method, params, sessionId })}\0`);
    });

  async function openTab(address, { width = 1440, height = 900, beforeScripts = null } = {}) {
    const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
    const tab = (method, params) => send(method, params, sessionId);
    await tab('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
    if (beforeScripts) await tab('Page.addScriptToEvaluateOnNewDocument', { source: beforeScripts });
    await tab('Page.navigate', { url: address });
    const evaluate = async (expression) => {
      const reply = await tab('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
      if (reply.exceptionDetails) throw new Error(`${expression}: ${reply.exceptionDetails.exception?.description || reply.exceptionDetails.text}`);
      return reply.result.value;
    };
    const click = async (x, y) => {
      for (const type of ['mousePressed', 'mouseReleased']) {
        await tab('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
      }
    };
    const key = async (keyName, code, keyCode, { text = undefined, modifiers = 0, commands = undefined } = {}) => {
      await tab('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', key: keyName, code, windowsVirtualKeyCode: keyCode, text, modifiers, commands });
      await tab('Input.dispatchKeyEvent', { type: 'keyUp', key: keyName, code, windowsVirtualKeyCode: keyCode, modifiers });
    };
    const type = (text) => tab('Input.insertText', { text });
    return { evaluate, click, key, type, close: () => send('Target.closeTarget', { targetId }) };
  }

  return {
    openTab,
    // Asked to close, so that its helper processes are gone before the profile is removed.
    async close() {
      const timer = setTimeout(() => child.kill(), 5000);
      send('Browser.close').catch(() => child.kill());
      await exited;
      clearTimeout(timer);
      rmSync(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
    },
  };
}
