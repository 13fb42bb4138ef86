// The OpenLineage tab of the "dbt / OpenLineage" dialog on the real pages and the real program:
// the files chosen in the dialog go to `openlineage_import`, and the events land in the model
// with their run health, the note and the lineage view's button.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import Ajv2020 from 'ajv/dist/2020.js';
import addFormats from 'ajv-formats';
import { startProgram, launchBrowser, openSample } from './harness.mjs';

// The run-event schema the events of this test are checked against, so they are events an
// OpenLineage producer could send.
const eventSchema = JSON.parse(readFileSync(join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'openlineage', 'OpenLineage.json'), 'utf8'));
const ajv = new Ajv2020({ strict: false });
addFormats(ajv);
const isRunEvent = ajv.compile(eventSchema);

let server;
let browser;
let eventFiles = [];

const RUN_IDS = { load_orders: '3f5e83fa-3480-44ff-99c5-ff943904e5e8', other: '0176a8c2-fe01-7439-87e6-56a1a1b4029f' };

function event(type, time, job = 'load_orders') {
  return {
    eventType: type,
    eventTime: time,
    producer: 'https://github.com/OpenLineage/OpenLineage/tree/1.0.0/integration/airflow',
    schemaURL: 'https://openlineage.io/spec/2-0-2/OpenLineage.json#/$defs/RunEvent',
    run: { runId: RUN_IDS[job] },
    job: { namespace: 'airflow', name: job },
    inputs: [{ namespace: 'postgres://db.example.com:5432', name: 'sales.public.orders' }],
    outputs: [{ namespace: 's3://lake', name: `/curated/${job}` }],
  };
}

before(async () => {
  for (const sample of [event('START', '2024-05-01T10:00:00Z'), event('COMPLETE', '2024-05-01T10:30:00Z'), event('START', '2024-05-01T11:00:00Z', 'other')])
    assert.ok(isRunEvent(sample), JSON.stringify(isRunEvent.errors));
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
    await page.evaluate(() => ruvekTest.dbtDialog());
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
    const job = await page.evaluate(() => ruvekTest.elementById('ol:job:airflow/load_orders'));
    assert.equal(job.kind, 'pipeline');
    assert.equal(job.properties['health.avg_minutes'], '30.0');
    assert.equal(job.properties['health.status'], 'ok');
    assert.equal(await page.evaluate(() => Boolean(ruvekTest.elementById('sqlobj:db.example.com/sales.public.orders'))), true);
    await context.close();
  });
});
