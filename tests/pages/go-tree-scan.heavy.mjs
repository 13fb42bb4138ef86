// The code scan of a real tree too large for one text of the page to hold, had its reply come
// as one: Debian's Go 1.19 source (golang-1.19-src, over 8,000 files) with "Most files to read"
// raised to 10,000 and the test files kept, asked for by real clicks and keys in the code base
// dialog. The scan lands:
// the page holds its model and shows the import report, and the test says how much of the page's
// heap the model keeps once collected. Skipped, saying so, where the tree is
// not installed (QUAV_GO_TREE names another place).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { useProgram, openPage, waitReady } from './harness.mjs';

const tree = process.env.QUAV_GO_TREE || '/usr/share/go-1.19';
const running = useProgram();

// The program's highest resident size so far, in MiB, from the kernel's own record.
function peakMiB(pid) {
  const line = readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((entry) => entry.startsWith('VmHWM:'));
  return Math.round(Number(line.replace(/\D+/g, '')) / 1024);
}

test('a code scan of the Go tree at 10,000 files lands in the page with its report', { skip: existsSync(tree) ? false : `${tree} is not installed` }, async (t) => {
  const { page, context, errors } = await openPage(running.browser, running.server.address, { viewport: { width: 1400, height: 900 } });
  assert.equal(await waitReady(page), 'true');
  await page.click('#dbx-btn');
  await page.click('#dialog .hub-card:has(b:text-is("Code base (GitHub, Azure DevOps, folder)"))');
  await page.waitForSelector('#dialog[open] .mode-tab');
  await page.click('#dialog .mode-tab[data-mode="folder"]');
  await page.click('#dialog label.field:has(> span:text-is("Folder")) input');
  await page.keyboard.type(tree);
  const connections = '#dialog .opts label.check:has(span:text-is("Projects and connections: databases, services, APIs and tables the code uses")) input';
  if (await page.isChecked(connections)) await page.click(connections);
  // Every file, the tests' too: the largest scan the dialog can ask of this tree.
  const skipTests = '#dialog .opts label.check:has(span:text-is("Leave out test files")) input';
  if (await page.isChecked(skipTests)) await page.click(skipTests);
  await page.click('#dialog input[aria-label="Most files to read"]', { clickCount: 3 });
  await page.keyboard.type('10000');
  const replied = page.waitForResponse((response) => response.url().endsWith('/invoke/code_scan'), { timeout: 1_500_000 });
  await page.click('#dialog .dialog-actions button:has-text("Map")');
  const response = await replied;
  assert.equal(response.status(), 200);
  await page.waitForFunction(() => ['ok', 'err'].includes(document.querySelector('#dialog-form > .status-line')?.dataset.kind), null, { timeout: 1_500_000 });
  const status = await page.$eval('#dialog-form > .status-line', (line) => ({ kind: line.dataset.kind, text: line.textContent }));
  assert.equal(status.kind, 'ok', status.text);
  // The report of what the scan added, and the model it came with, held by the page.
  await page.click('#dialog button:has-text("What changed:")');
  await page.waitForSelector('#dialog .change-group');
  const held = await page.evaluate(() => ({ elements: ruvekTest.state.snap.model.elements.length, relationships: ruvekTest.state.snap.model.relationships.length }));
  assert.ok(held.elements > 100_000, JSON.stringify(held));
  assert.ok(held.relationships > 500_000, JSON.stringify(held));
  assert.deepEqual(errors.filter((text) => /Failed to fetch|Invalid string length/.test(text)), []);
  // What the page's heap keeps of the scan once collected, read over the DevTools protocol.
  const devtools = await context.newCDPSession(page);
  await devtools.send('HeapProfiler.collectGarbage');
  const heap = await devtools.send('Runtime.getHeapUsage');
  t.diagnostic(`${status.text}; held ${held.elements} elements and ${held.relationships} relationships; the page's heap ${Math.round(heap.usedSize / 1e6)} MB once collected; the program peaked at ${peakMiB(running.server.pid)} MiB`);
  await context.close();
});
