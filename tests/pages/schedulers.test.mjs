// The "Schedulers and orchestrators" dialog on the real pages and the real program: what it
// refuses before any command runs, the source record it sends, what it remembers (never a
// secret), and a real Airflow import against the replay server.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { useProgram, openSample, recordedSoFar } from './harness.mjs';

const running = useProgram();
const support = join(dirname(fileURLToPath(import.meta.url)), '..', 'support');
const STORE = 'quav-studio-sched';
let folder = '';
let replay = null;
let airflow = '';

before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'ruvek-sched-'));
  replay = spawn(process.execPath, [join(support, 'scheduler_replay_server.mjs'), join(folder, 'requests.log')], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const port = await new Promise((resolve, reject) => {
    let out = '';
    replay.stdout.on('data', (chunk) => {
      out += chunk;
      const found = out.match(/^(\d+) /);
      if (found) resolve(found[1]);
    });
    replay.on('exit', (code) => reject(new Error(`the replay server ended with ${code}: ${out}`)));
  });
  airflow = `http://127.0.0.1:${port}`;
});
after(() => {
  replay?.kill();
  rmSync(folder, { recursive: true, force: true });
});

function requests() {
  writeFileSync(join(folder, 'requests.log'), '', { flag: 'a' });
  return readFileSync(join(folder, 'requests.log'), 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

function fieldSelector(label) {
  return `#dialog label.field:has(> span:text-is("${label}")) input`;
}

async function openSchedulers(page, tool) {
  await page.evaluate((name) => ruvekTest.schedulersDialog(name), tool);
  await page.waitForSelector('#dialog[open] select[aria-label="Scheduler"]');
}

async function choose(page, tool) {
  await page.selectOption('#dialog select[aria-label="Scheduler"]', tool);
}

function fieldLabels(page) {
  return page.$$eval('#dialog .scheduler-fields > label.field > span', (spans) => spans.map((span) => span.textContent));
}

async function importAndWait(page) {
  await page.evaluate(() => document.querySelector('#dialog .status-line').set('', ''));
  await page.click('#dialog button:has-text("Import")');
  await page.waitForFunction(() => ['ok', 'err'].includes(document.querySelector('#dialog .status-line')?.dataset.kind), null, {
    timeout: 60000,
  });
  return page.evaluate(() => ({
    kind: document.querySelector('#dialog .status-line').dataset.kind,
    status: document.querySelector('#dialog .status-line').textContent,
  }));
}

function sent(traffic) {
  return traffic.filter((entry) => entry.command === 'scheduler_import').map((entry) => entry.args);
}

function stored(page) {
  return page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? 'null'), STORE);
}

describe('scheduler dialog', () => {
  test('lists the tools in order with their fields, and a switch away and back loses what was typed', async () => {
    const { page, context } = await openSample(running.browser, running.server.address);
    await page.evaluate(() => ruvekTest.connectHub());
    await page.click('#dialog .hub-card:has(b:text-is("Schedulers and orchestrators"))');
    await page.waitForSelector('#dialog[open] select[aria-label="Scheduler"]');
    assert.equal(await page.textContent('#dialog h3'), 'Schedulers and orchestrators');
    assert.match(await page.textContent('#dialog .preview-note'), /This connector is new in this release/);
    assert.deepEqual(await page.$$eval('#dialog select[aria-label="Scheduler"] option', (options) => options.map((o) => o.textContent)), [
      'Apache Airflow',
      'Schedule file (CSV, JSON, Control-M, AutoSys)',
      'Fivetran',
      'Airbyte',
      'Prefect',
      'Dagster',
      'Microsoft Fabric',
      'AWS (Glue, EventBridge)',
      'Google Cloud (Cloud Scheduler, BigQuery)',
    ]);
    // Nothing remembered: the first tool.
    assert.equal(await page.inputValue('#dialog select[aria-label="Scheduler"]'), 'airflow');

    const cases = [
      ['airflow', ['Airflow address', 'User (optional)', 'Password or token'], ['Password or token']],
      ['file', ['File', 'Warehouse for plain table names (optional)', 'Time zone for times without one (optional)'], []],
      ['fivetran', ['API key', 'API secret'], ['API key', 'API secret']],
      ['airbyte', ['API address', 'Client id (Airbyte Cloud)', 'Client secret', 'Or a token'], ['Client secret', 'Or a token']],
      ['prefect', ['API address', 'API key (Prefect Cloud)'], ['API key (Prefect Cloud)']],
      ['dagster', ['Dagster address', 'Dagster+ token (optional)'], ['Dagster+ token (optional)']],
      ['aws', ['Region', 'Profile (optional)'], []],
      ['gcp', ['Project id', 'Location'], []],
    ];
    for (const [tool, labels, secrets] of cases) {
      await choose(page, tool);
      assert.deepEqual(await fieldLabels(page), labels, tool);
      for (const label of labels) {
        const type = await page.getAttribute(fieldSelector(label), 'type');
        assert.equal(type, secrets.includes(label) ? 'password' : 'text', `${tool} ${label}`);
        assert.equal(await page.getAttribute(fieldSelector(label), 'autocomplete'), 'off');
      }
    }
    await choose(page, 'file');
    assert.equal(await page.locator('#dialog .scheduler-fields button:has-text("Choose…")').count(), 1);

    // Fabric: the sign-in block alone, with the methods the Fabric read can use.
    await choose(page, 'fabric');
    assert.deepEqual(await fieldLabels(page), []);
    const methods = await page.$$eval('#dialog select[aria-label="Sign in with"] option', (options) => options.map((o) => o.value));
    assert.deepEqual(methods.sort(), [
      'azure_cli', 'azure_developer_cli', 'azure_powershell', 'browser', 'device_code', 'managed_identity',
      'service_principal_certificate', 'service_principal_secret',
    ]);

    await choose(page, 'airflow');
    await page.fill(fieldSelector('Airflow address'), 'https://typed.example');
    await choose(page, 'dagster');
    await choose(page, 'airflow');
    assert.equal(await page.inputValue(fieldSelector('Airflow address')), '');
    await context.close();
  });

  test('a missing field is refused with its label, sends nothing, and the attempt is still remembered', async () => {
    const { page, context, traffic } = await openSample(running.browser, running.server.address);
    await openSchedulers(page, 'airflow');
    await page.fill(fieldSelector('User (optional)'), ' ops ');
    await page.fill(fieldSelector('Password or token'), 'never-kept');
    assert.deepEqual(await importAndWait(page), { kind: 'err', status: 'Enter airflow address' });

    await choose(page, 'gcp');
    await page.fill(fieldSelector('Project id'), 'my-project');
    assert.deepEqual(await importAndWait(page), { kind: 'err', status: 'Enter location' });
    await choose(page, 'fivetran');
    await page.fill(fieldSelector('API key'), 'k');
    assert.deepEqual(await importAndWait(page), { kind: 'err', status: 'Enter api secret' });
    await recordedSoFar(page, traffic);
    assert.deepEqual(sent(traffic), []);

    // Without the remember switch only the tool and the plain options stay; never a secret.
    assert.deepEqual(await stored(page), { tool: 'fivetran', 'gcp.location': '' });
    const storage = await page.evaluate(() => JSON.stringify({ ...localStorage }));
    assert.equal(storage.includes('never-kept'), false);
    await context.close();
  });

  test('airbyte and fabric need no field: the record goes with empty texts and the back end answers', async () => {
    const { page, context, traffic } = await openSample(running.browser, running.server.address);
    await openSchedulers(page, 'airbyte');
    for (const label of ['API address', 'Client id (Airbyte Cloud)', 'Client secret', 'Or a token'])
      assert.equal(await page.inputValue(fieldSelector(label)), '', label);
    await page.fill(fieldSelector('API address'), `  ${airflow}/locked  `);
    await page.fill(fieldSelector('Or a token'), ' refused-token ');
    const outcome = await importAndWait(page);
    assert.equal(outcome.kind, 'err', outcome.status);
    assert.deepEqual(sent(traffic), [
      { source: { tool: 'airbyte', url: `${airflow}/locked`, client_id: '', client_secret: '', token: 'refused-token' } },
    ]);
    // A refused run empties the secrets too.
    assert.equal(await page.inputValue(fieldSelector('Or a token')), '');
    assert.equal(await page.inputValue(fieldSelector('API address')), `  ${airflow}/locked  `);

    // Fabric sends the sign-in block's record in place of fields.
    await choose(page, 'fabric');
    await page.selectOption('#dialog select[aria-label="Sign in with"]', 'azure_cli');
    assert.equal((await importAndWait(page)).kind, 'err');
    const fabric = sent(traffic)[1].source;
    assert.equal(fabric.tool, 'fabric');
    assert.equal(fabric.auth.method, 'azure_cli');
    await context.close();
  });

  test('imports an Airflow 3 deployment, remembers the address and the tool, and keeps no secret', async () => {
    const { page, context, traffic } = await openSample(running.browser, running.server.address);
    await page.evaluate(() => localStorage.setItem('quav-studio-remember-details', '1'));
    await openSchedulers(page);
    await page.fill(fieldSelector('Airflow address'), ` ${airflow}/three `);
    await page.fill(fieldSelector('User (optional)'), 'admin');
    await page.fill(fieldSelector('Password or token'), 'pw');
    const before = requests().length;
    const outcome = await importAndWait(page);
    assert.equal(outcome.kind, 'ok', outcome.status);
    assert.deepEqual(sent(traffic), [{ source: { tool: 'airflow', url: `${airflow}/three`, user: 'admin', secret: 'pw' } }]);
    // The program itself signed in and read version 2 of the interface.
    const log = requests().slice(before);
    assert.ok(log.some((entry) => entry.method === 'POST' && entry.url === '/three/auth/token'), JSON.stringify(log));
    assert.ok(log.some((entry) => entry.url.startsWith('/three/api/v2/dags') && entry.authorization === 'Bearer tok3n'));
    const pipelines = await page.evaluate(() =>
      ruvekTest.model().elements.filter((element) => element.kind === 'pipeline').map((element) => element.name).sort());
    assert.ok(pipelines.includes('extract') && pipelines.includes('publish'), pipelines.join(', '));
    const shown = await page.$$eval('#dialog .connector-result button', (nodes) => nodes.map((node) => node.textContent));
    assert.ok(shown.some((text) => text.startsWith('Open ')), shown.join(' | '));
    assert.equal(await page.inputValue(fieldSelector('Password or token')), '');

    assert.deepEqual(await stored(page), { tool: 'airflow', 'airflow.url': `${airflow}/three`, 'airflow.user': 'admin' });
    // Reopened without a tool: the last one run, its fields refilled, the secret empty.
    await openSchedulers(page);
    assert.equal(await page.inputValue('#dialog select[aria-label="Scheduler"]'), 'airflow');
    assert.equal(await page.inputValue(fieldSelector('Airflow address')), `${airflow}/three`);
    assert.equal(await page.inputValue(fieldSelector('User (optional)')), 'admin');
    assert.equal(await page.inputValue(fieldSelector('Password or token')), '');
    await context.close();
  });
});
