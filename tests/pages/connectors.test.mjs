// The connector run on the real pages: `runConnector` around a real scan command, its summary,
// warnings and view buttons, the one-import-at-a-time rule and a failing source.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { useProgram, openSample, recordedSoFar } from './harness.mjs';

const running = useProgram();
let folder = '';

before(() => {
  folder = mkdtempSync(join(tmpdir(), 'ruvek-connector-'));
  mkdirSync(join(folder, 'jobs'));
  writeFileSync(join(folder, 'jobs', 'requirements.txt'), 'pyspark\n');
  writeFileSync(join(folder, 'jobs', 'load.py'), "spark.read.table('main.sales.orders')\n");
});
after(() => rmSync(folder, { recursive: true, force: true }));

// Opens a dialog with a status line and a result area and starts one run in it; resolves with
// what they show once the run has ended.
async function runInDialog(page, command, args, label = 'Repository') {
  return page.evaluate(
    async ({ command, args, label }) => {
      const dialog = document.getElementById('dialog');
      const statusLine = document.createElement('p');
      const result = document.createElement('div');
      dialog.replaceChildren(statusLine, result);
      if (!dialog.open) dialog.showModal();
      await ruvekTest.runConnector(ruvekTest.connectorStatus(statusLine), result, label, command, args);
      return {
        status: statusLine.textContent,
        kind: statusLine.className,
        result: [...result.children].map((child) => child.textContent),
        elements: ruvekTest.model().elements.length,
      };
    },
    { command, args, label },
  );
}

describe('runConnector', () => {
  test('a scan lands in the model and the dialog shows the summary, warning and views', async () => {
    const { page, context, traffic } = await openSample(running.browser, running.server.address);
    const before = await page.evaluate(() => ruvekTest.model().elements.length);
    const shown = await runInDialog(page, 'repo_scan', { options: { path: folder, name: 'Shop' } });
    assert.match(shown.status, /^Repository: \d+ added, 0 updated, \d+ new connections\.$/);
    assert.equal(shown.kind, 'status ok');
    assert.equal(shown.result[0], 'Read 1 files in 1 project(s).');
    assert.ok(shown.result.some((text) => text.startsWith('Open ')), shown.result.join(' | '));
    assert.ok(shown.elements > before);
    assert.equal(traffic.filter((entry) => entry.command === 'repo_scan').length, 1);
    await context.close();
  });

  test('a second run while one is importing names the first and calls nothing', async () => {
    const { page, context, traffic } = await openSample(running.browser, running.server.address);
    const status = await page.evaluate(async () => {
      let finish;
      ruvekTest.runTask({ label: 'Dagster', channel: 'connector-progress' }, () => new Promise((resolve) => (finish = resolve)));
      const line = document.createElement('p');
      await ruvekTest.runConnector(ruvekTest.connectorStatus(line), document.createElement('div'), 'Repository', 'repo_scan', {});
      finish();
      return line.textContent;
    });
    assert.equal(status, 'Dagster is still importing in the background; start this when it finishes.');
    await recordedSoFar(page, traffic);
    assert.equal(traffic.filter((entry) => entry.command === 'repo_scan').length, 0);
    await context.close();
  });

  test("a failing source shows its message as it was made and leaves the model alone", async () => {
    const { page, context } = await openSample(running.browser, running.server.address);
    const before = await page.evaluate(() => ruvekTest.model().elements.length);
    const shown = await runInDialog(page, 'repo_scan', { options: { path: '/no/such' } });
    assert.equal(shown.status, '/no/such is not a folder');
    assert.equal(shown.kind, 'status err');
    assert.equal(shown.elements, before);
    await context.close();
  });
});
