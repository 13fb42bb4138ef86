// The SQL Server dialog on the real pages and the real program: the inputs of each sign-in,
// what it refuses before any command runs, the connection record it sends and the back end's
// own error text, and what it remembers (never a password or a connection string).
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:net';
import { launchBrowser, openSample, startProgram, recordedSoFar } from './harness.mjs';

let program;
let browser;
let closedPort = 0;

before(async () => {
  // A port that was just free: nothing answers there, so the connection fails at once.
  const probe = createServer();
  await new Promise((resolve) => probe.listen(0, '127.0.0.1', resolve));
  closedPort = probe.address().port;
  await new Promise((resolve) => probe.close(resolve));
  program = await startProgram();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

function fieldSelector(label, control = 'input') {
  return `#dialog label.field:has(> span:text-is("${label}")) ${control}`;
}

function sent(traffic, command) {
  return traffic.filter((entry) => entry.command === command).map((entry) => entry.args);
}

async function openSqlServer(page) {
  await page.evaluate(() => ruvekTest.sqlServerDialog());
  await page.waitForSelector('#dialog[open] .sqlserver-connect-status');
}

async function statusOf(page, which) {
  const selector = `#dialog .sqlserver-${which}-status .status-line`;
  await page.waitForFunction((s) => ['ok', 'err'].includes(document.querySelector(s)?.dataset.kind), selector, { timeout: 60000 });
  return page.evaluate((s) => ({
    kind: document.querySelector(s).dataset.kind,
    text: document.querySelector(s).textContent,
  }), selector);
}

describe('SQL Server dialog', () => {
  test('shows the inputs of the chosen sign-in and refuses a missing Entra input', async () => {
    const { page, context, traffic } = await openSample(browser, program.address);
    await openSqlServer(page);
    const visible = async (selector) => page.isVisible(selector);
    assert.equal(await page.inputValue(fieldSelector('Sign in with', 'select')), 'windows');
    assert.equal(await visible(fieldSelector('Server')), true);
    assert.equal(await visible(fieldSelector('Password')), false);
    await page.selectOption(fieldSelector('Sign in with', 'select'), 'sql_login');
    assert.equal(await visible(fieldSelector('Password')), true);
    assert.equal(await page.getAttribute(fieldSelector('Password'), 'type'), 'password');
    await page.selectOption(fieldSelector('Sign in with', 'select'), 'connection_string');
    assert.equal(await visible(fieldSelector('Server')), false);
    assert.equal(await page.getAttribute(fieldSelector('Connection string'), 'type'), 'password');
    await page.selectOption(fieldSelector('Sign in with', 'select'), 'entra');
    await page.selectOption(fieldSelector('Entra ID sign-in', 'select'), 'service_principal_secret');
    await page.click('#dialog button:has-text("Connect")');
    const refused = await statusOf(page, 'connect');
    assert.equal(refused.kind, 'err');
    assert.match(refused.text, /^Enter the /);
    await page.click('#dialog .dialog-actions button:has-text("Scan")');
    assert.deepEqual(await statusOf(page, 'scan'), { kind: 'err', text: 'Choose at least one database.' });
    await recordedSoFar(page, traffic);
    assert.deepEqual(sent(traffic, 'sql_databases'), []);
    assert.equal(await page.evaluate(() => [...document.querySelectorAll('#dialog .dlg-section')][1].classList.contains('disabled')), true);
    await context.close();
  });

  test('sends the connection as typed and shows the back end text', async () => {
    const { page, context, traffic } = await openSample(browser, program.address);
    await page.evaluate(() => localStorage.setItem('quav-studio-remember-details', '1'));
    await openSqlServer(page);
    await page.fill(fieldSelector('Server'), ` tcp:127.0.0.1,${closedPort} `);
    await page.selectOption(fieldSelector('Sign in with', 'select'), 'sql_login');
    await page.fill(fieldSelector('User'), 'scanner');
    await page.fill(fieldSelector('Password'), 'pw-secret-1');
    await page.check('#dialog label.check:has-text("Trust the server certificate") input');
    await page.click('#dialog button:has-text("Connect")');
    const failed = await statusOf(page, 'connect');
    assert.equal(failed.kind, 'err');
    assert.match(failed.text, /^SQL Server: /);
    assert.deepEqual(sent(traffic, 'sql_databases'), [{
      connection: {
        server: `tcp:127.0.0.1,${closedPort}`,
        auth: { method: 'sql_login', user: 'scanner', password: 'pw-secret-1' },
        trust_server_certificate: true,
      },
    }]);

    await page.selectOption(fieldSelector('Sign in with', 'select'), 'connection_string');
    await page.fill(fieldSelector('Connection string'), 'Server=db;User ID=u;Password=cs-secret-2;Pooling=no');
    await page.click('#dialog button:has-text("Connect")');
    await page.waitForFunction(() => document.querySelector('#dialog .sqlserver-connect-status .status-line')?.textContent.includes('Pooling'), null, { timeout: 60000 });
    assert.deepEqual(await statusOf(page, 'connect'), { kind: 'err', text: 'SQL Server: the connection string keyword `Pooling` is not supported' });
    const last = sent(traffic, 'sql_databases').at(-1);
    assert.equal(last.connection.server, `tcp:127.0.0.1,${closedPort}`);
    assert.deepEqual(last.connection.auth, { method: 'connection_string', value: 'Server=db;User ID=u;Password=cs-secret-2;Pooling=no' });

    // A failed connect remembers nothing, and the secrets stay in their fields alone.
    const storage = await page.evaluate(() => JSON.stringify({ ...localStorage }));
    assert.equal(storage.includes('pw-secret-1'), false);
    assert.equal(storage.includes('cs-secret-2'), false);
    await context.close();
  });

  test('opens a remembered Azure CLI sign-in as Entra ID with the Azure CLI method', async () => {
    const { page, context } = await openSample(browser, program.address);
    await page.evaluate(() => {
      localStorage.setItem('quav-studio-remember-details', '1');
      localStorage.setItem('quav-studio-sql', JSON.stringify({ server: 'sql01', auth: 'azure_cli', user: 'u', trust: true, agent: false }));
    });
    await openSqlServer(page);
    assert.equal(await page.inputValue(fieldSelector('Sign in with', 'select')), 'entra');
    assert.equal(await page.inputValue(fieldSelector('Entra ID sign-in', 'select')), 'azure_cli');
    assert.equal(await page.inputValue(fieldSelector('Server')), 'sql01');
    assert.equal(await page.isChecked('#dialog label.check:has-text("Trust the server certificate") input'), true);
    assert.equal(await page.isChecked('#dialog label.check:has-text("SQL Agent jobs") input'), false);
    assert.equal(await page.isChecked('#dialog label.check:has-text("Create data model + lineage views") input'), true);
    await context.close();
  });
});
