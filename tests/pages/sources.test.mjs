// The sources dialog on the real pages and the real program: the picker and its groups, the
// record each source sends, the validation texts that stop a run before any command, what is
// remembered (never a secret, identifying fields only with the user's leave), and "Show SQL".
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useProgram, openSample, recordedSoFar } from './harness.mjs';

const running = useProgram();

function input(label) {
  return `#dialog label.field:has(> span:text-is("${label}")) input`;
}

async function openSources(page, ...args) {
  await page.evaluate((given) => ruvekTest.sourcesDialog(...given), args);
  await page.waitForSelector('#dialog[open] select[aria-label="Source"]');
}

async function choose(page, label) {
  await page.selectOption('#dialog select[aria-label="Source"]', { label });
  await page.waitForFunction((wanted) => document.querySelector('#dialog h3')?.textContent === wanted, label);
}

async function runAndWait(page) {
  await page.evaluate(() => {
    const line = document.querySelector('#dialog .status-line');
    if (line) line.dataset.kind = '';
  });
  await page.click('#dialog .dialog-actions .btn.primary');
  await page.waitForFunction(() => ['ok', 'err'].includes(document.querySelector('#dialog .status-line')?.dataset.kind));
  return page.evaluate(() => ({
    kind: document.querySelector('#dialog .status-line').dataset.kind,
    status: document.querySelector('#dialog .status-line').textContent,
  }));
}

function sent(traffic) {
  return traffic.filter((entry) => entry.command === 'source_import').map((entry) => entry.args.source);
}

describe('sources dialog', () => {
  test('groups every source, and a card limits the picker to its group', async () => {
    const { page, context } = await openSample(running.browser, running.server.address);
    await openSources(page, 'fabric');
    const groups = await page.$$eval('#dialog select[aria-label="Source"] optgroup', (nodes) =>
      nodes.map((node) => [node.label, node.children.length]));
    assert.deepEqual(groups, [['Catalogs', 4], ['Data platforms', 1], ['Databases', 4], ['BI', 3], ['Infrastructure', 4],
      ['Streaming', 2], ['Work tracking', 3], ['Secrets', 1]]);
    assert.equal(await page.textContent('#dialog h3'), 'Microsoft Fabric');
    assert.ok(await page.isVisible('#dialog .preview-note'));
    assert.ok(await page.isVisible('#dialog select[aria-label="Sign in with"]'));

    await openSources(page, 'postgres', 'Databases');
    const options = await page.$$eval('#dialog select[aria-label="Source"] option', (nodes) => nodes.map((node) => node.textContent));
    assert.deepEqual(options, ['PostgreSQL', 'Amazon Redshift', 'Google BigQuery', 'Oracle, MySQL, Db2, Teradata, SAP HANA (paste)']);
    assert.equal(await page.inputValue('#dialog select[aria-label="Source"]'), 'postgres');
    assert.equal(await page.getAttribute(input('Password'), 'type'), 'password');

    await openSources(page, 'fabric');
    await choose(page, 'Jira');
    assert.equal(await page.textContent('#dialog .dialog-actions .btn.primary'), 'Link');
    await page.click('#dialog button:has-text("‹ Sources")');
    await page.waitForFunction(() => document.querySelector('#dialog h3')?.textContent !== 'Jira');
    await context.close();
  });

  test('validation stops a run before any command, and remembers only what it may', async () => {
    const { page, context, traffic } = await openSample(running.browser, running.server.address);
    await openSources(page, 'redshift');
    await page.fill(input('Endpoint'), ' analytics.example.com ');
    await page.fill(input('Port'), '5440');
    await page.fill(input('Password'), 'hunter2-secret');
    assert.deepEqual(await runAndWait(page), { kind: 'err', status: 'Enter database' });
    assert.equal(await page.inputValue(input('Password')), 'hunter2-secret');

    await choose(page, 'AWS inventory');
    assert.deepEqual(await runAndWait(page), { kind: 'err', status: 'Enter a region, or choose saved CLI output' });
    await choose(page, 'Google Cloud inventory');
    assert.deepEqual(await runAndWait(page), { kind: 'err', status: 'Enter a project id, or choose saved output' });
    await choose(page, 'Microsoft Purview');
    await page.selectOption('#dialog select[aria-label="Sign in with"]', 'service_principal_secret');
    const before = await page.evaluate(() => localStorage.getItem('quav-studio-sources'));
    assert.deepEqual(await runAndWait(page), { kind: 'err', status: 'Enter the tenant' });
    // A run the sign-in check stops stores nothing.
    assert.equal(await page.evaluate(() => localStorage.getItem('quav-studio-sources')), before);
    await recordedSoFar(page, traffic);
    assert.deepEqual(sent(traffic), []);

    // Remembering is off: the last source and its port come back, the endpoint and the secret not.
    const stored = JSON.parse(before);
    assert.equal(stored.id, 'gcp');
    assert.equal(stored['redshift.port'], '5440');
    assert.equal('redshift.host' in stored, false);
    assert.equal(JSON.stringify(stored).includes('hunter2'), false);
    await openSources(page);
    assert.equal(await page.textContent('#dialog h3'), 'Google Cloud inventory');
    await choose(page, 'Amazon Redshift');
    assert.equal(await page.inputValue(input('Port')), '5440');
    assert.equal(await page.inputValue(input('Endpoint')), '');
    await context.close();
  });

  test('sends each record as its source reads it, keeps a password for a retry and never stores it', async () => {
    const { page, context, traffic } = await openSample(running.browser, running.server.address);
    await page.evaluate(() => localStorage.setItem('quav-studio-remember-details', '1'));
    await openSources(page, 'redshift');
    await page.fill(input('Endpoint'), ' 127.0.0.1 ');
    await page.fill(input('Port'), '1');
    await page.fill(input('Database'), 'dev');
    await page.fill(input('User'), 'me');
    await page.fill(input('Password'), 'pw-secret');
    assert.equal((await runAndWait(page)).kind, 'err');
    assert.deepEqual(sent(traffic).at(-1), {
      tool: 'postgres', redshift: true, host: '127.0.0.1', port: 1, database: 'dev', user: 'me', password: 'pw-secret', trust: false,
    });
    // A failed attempt keeps the password: the retry sends it again.
    assert.equal(await page.inputValue(input('Password')), 'pw-secret');
    assert.equal((await runAndWait(page)).kind, 'err');
    assert.equal(sent(traffic).at(-1).password, 'pw-secret');

    await choose(page, 'Microsoft Purview');
    // Refused by the reader before any sign-in, so nothing leaves this machine.
    await page.fill(input('Purview account'), ' x@evil.example/ ');
    await page.selectOption('#dialog select[aria-label="Sign in with"]', 'service_principal_secret');
    await page.fill(input('Tenant'), 'tenant-1');
    await page.fill(input('Application (client) id'), 'app-1');
    await page.fill(input('Client secret'), 'sp-secret');
    assert.deepEqual(await runAndWait(page), { kind: 'err', status: 'Purview account may only use letters, digits and -' });
    const purview = sent(traffic).at(-1);
    assert.equal(purview.account, 'x@evil.example/');
    assert.equal('max' in purview, false);
    assert.deepEqual(purview.auth, { method: 'service_principal_secret', tenant: 'tenant-1', client_id: 'app-1', secret: 'sp-secret' });
    assert.equal(await page.inputValue(input('Client secret')), '');

    await choose(page, 'AWS inventory');
    // The saved outputs are read in order; the first that cannot be read ends the run by its path.
    await page.fill(input('Or saved CLI output (optional)'), '/tmp/quav-missing-output/a.json; /tmp/b.json');
    assert.deepEqual(await runAndWait(page),
      { kind: 'err', status: 'could not read /tmp/quav-missing-output/a.json: No such file or directory' });
    assert.deepEqual(sent(traffic).at(-1), { tool: 'aws', region: '', profile: '', path: '/tmp/quav-missing-output/a.json; /tmp/b.json' });

    const storage = await page.evaluate(() => JSON.stringify({ ...localStorage }));
    for (const secret of ['pw-secret', 'sp-secret']) assert.equal(storage.includes(secret), false, secret);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('quav-studio-sources')));
    assert.equal(stored['redshift.host'], '127.0.0.1');
    assert.deepEqual(stored['purview.entra'], { method: 'service_principal_secret', tenant: 'tenant-1', client_id: 'app-1', cert_path: '', mi_client_id: '' });
    await context.close();
  });

  test('pasted results keep their blank lines, merge, and Show SQL gives the queries to run', async () => {
    const { page, context, traffic } = await openSample(running.browser, running.server.address);
    await openSources(page, 'pasted', 'Databases');
    await page.click('#dialog button:has-text("Show SQL")');
    await page.waitForSelector('#dialog textarea[readonly]');
    assert.equal(await page.getAttribute('#dialog textarea[readonly]', 'rows'), '12');
    assert.ok((await page.inputValue('#dialog textarea[readonly]')).length > 100);
    await page.click('#dialog button:has-text("Copy SQL")');
    await page.waitForSelector('text=SQL copied');

    await page.fill(input('Host (or a name for it)'), ' db01 ');
    const text = '\nowner,table_name,table_type\nHR,EMP,TABLE\n\n';
    await page.fill('#dialog label.field:has(> span:text-is("Query results")) textarea', text);
    const outcome = await runAndWait(page);
    assert.equal(outcome.kind, 'ok', outcome.status);
    assert.deepEqual(sent(traffic).at(-1), { tool: 'pasted', product: 'Oracle', host: 'db01', database: '', text });
    assert.ok((await page.textContent('#dialog .connector-result')).includes('Read 1 Oracle table and view, 0 key columns.'));
    assert.equal(await page.evaluate(() => Boolean(ruvekTest.elementById('sqlobj:db01/oracle.hr.emp'))), true);
    const stored = await page.evaluate(() => localStorage.getItem('quav-studio-sources'));
    assert.equal(stored.includes('EMP'), false);
    await context.close();
  });
});
