// The OpenLineage tab of the "dbt / OpenLineage" dialog on the real pages and the real program:
// the files chosen in the dialog go to `openlineage_import`, and the events land in the model
// with their run health, the note and the lineage view's button.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startProgram, launchBrowser, openSample } from './harness.mjs';

let server;
let browser;
let eventFiles = [];

function event(type, time, job = 'load_orders') {
  return {
    eventType: type,
    eventTime: time,
    run: { runId: `${job}-1` },
    job: { namespace: 'airflow', name: job },
    inputs: [{ namespace: 'postgres://db.example.com:5432', name: 'sales.public.orders' }],
    outputs: [{ namespace: 's3://lake', name: `/curated/${job}` }],
  };
}

before(async () => {
  server = await startProgram({
    env: (work) => {
      eventFiles = [join(work, 'events.json'), join(work, 'more.jsonl')];
      writeFileSync(eventFiles[0], JSON.stringify([event('START', '2024-05-01T10:00:00Z'), event('COMPLETE', '2024-05-01T10:30:00Z'), { producer: 'no job' }]));
      writeFileSync(eventFiles[1], `${JSON.stringify(event('START', '2024-05-01T11:00:00Z', 'other'))}\nnot json\n`);
      const script = join(work, 'dialogs.json');
      writeFileSync(script, JSON.stringify([eventFiles]));
      return { RUVEK_DIALOG_SCRIPT: script };
    },
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe('OpenLineage tab', () => {
  test('imports the chosen event files: jobs with run health, the note and the lineage view', async () => {
    const { page, context, traffic } = await openSample(browser, server.address);
    await page.evaluate(() => dbtDialog());
    await page.click('#dialog .mode-tab[data-mode="ol"]');
    await page.click('#dialog button:has-text("Choose event files")');
    await page.waitForFunction(() => document.querySelectorAll('#dialog .dbt-files > div').length === 2);
    assert.deepEqual(await page.$$eval('#dialog .dbt-files > div', (rows) => rows.map((row) => row.textContent)), eventFiles);

    await page.click('#dialog button:has-text("Import")');
    await page.waitForFunction(() => ['ok', 'err'].includes(document.querySelector('#dialog .status-line')?.dataset.kind));
    const status = await page.textContent('#dialog .status-line');
    assert.equal(await page.getAttribute('#dialog .status-line', 'data-kind'), 'ok', status);
    assert.deepEqual(traffic.filter((entry) => entry.command === 'openlineage_import').map((entry) => entry.args), [{ paths: eventFiles }]);

    const shown = await page.$$eval('#dialog .connector-result > *', (nodes) => nodes.map((node) => node.textContent));
    assert.ok(shown.includes('Read 3 OpenLineage event(s).'), shown.join(' | '));
    assert.ok(shown.includes('Open OpenLineage'), shown.join(' | '));
    const job = await page.evaluate(() => elementById('ol:job:airflow/load_orders'));
    assert.equal(job.kind, 'pipeline');
    assert.equal(job.properties['health.avg_minutes'], '30.0');
    assert.equal(job.properties['health.status'], 'ok');
    assert.equal(await page.evaluate(() => Boolean(elementById('sqlobj:db.example.com/sales.public.orders'))), true);
    await context.close();
  });
});
