// The Power BI dialog on the real pages and the real program, against a Power BI interface on
// 127.0.0.1: the workspaces it lists and the ids it sends in row order, what it remembers with
// remembering on and off, and the scanner-result mode's refusal of a blank text.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { launchBrowser, openSample, startProgram, recordedSoFar } from './harness.mjs';

const service = createServer((request, response) => {
  const url = new URL(request.url, 'http://127.0.0.1');
  const send = (status, body) => {
    response.writeHead(status, { 'content-type': 'application/json' });
    response.end(JSON.stringify(body));
  };
  if (url.pathname === '/v1.0/myorg/groups') {
    return send(200, { value: [{ id: 'w-b', name: 'beta' }, { id: 'w-a', name: 'Alpha' }, { id: 'w-c', name: 'gamma' }] });
  }
  // The scanner is refused, so a scan reads the (empty) workspace listings and ends at once.
  if (url.pathname.startsWith('/v1.0/myorg/admin/')) return send(403, { error: { message: 'no admin rights' } });
  return send(200, { value: [] });
});

let program;
let browser;

before(async () => {
  await new Promise((resolve) => service.listen(0, '127.0.0.1', resolve));
  program = await startProgram({ env: { RUVEK_BASE_URL_POWERBI: `http://127.0.0.1:${service.address().port}` } });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await program?.stop();
  service.close();
});

function sent(traffic, command) {
  return traffic.filter((entry) => entry.command === command).map((entry) => entry.args);
}

async function openPowerBi(page) {
  await page.evaluate(() => ruvekTest.powerBiDialog());
  await page.waitForSelector('#dialog[open] .mode-tab');
}

async function statusOf(page) {
  await page.waitForFunction(() => ['ok', 'err'].includes(document.querySelector('#dialog .status-line')?.dataset.kind), null,
    { timeout: 60_000 });
  return page.evaluate(() => ({
    kind: document.querySelector('#dialog .status-line').dataset.kind,
    text: document.querySelector('#dialog .status-line').textContent,
  }));
}

async function listWithToken(page) {
  await page.selectOption('#dialog label.field:has(> span:text-is("Sign in with")) select', 'token');
  await page.fill('#dialog .entra-fields input', 'pbi-token');
  await page.click('#dialog button:has-text("List workspaces")');
  return statusOf(page);
}

describe('Power BI dialog', () => {
  test('lists workspaces by name and scans the ticked ones in row order', async () => {
    const { page, context, traffic } = await openSample(browser, program.address);
    await page.evaluate(() => localStorage.setItem('quav-studio-remember-details', '1'));
    await openPowerBi(page);
    assert.deepEqual(await listWithToken(page), { kind: 'ok', text: '3 workspaces. Choose which to scan (none = all).' });
    assert.deepEqual(await page.$$eval('#dialog .db-pick label.check', (rows) => rows.map((row) => row.textContent)),
      ['Alpha', 'beta', 'gamma']);
    // Ticked last row first: the request still lists them as the rows stand.
    await page.check('#dialog .db-pick input[value="w-c"]');
    await page.check('#dialog .db-pick input[value="w-a"]');
    await page.uncheck('#dialog label.check:has-text("Refresh history") input');
    await page.click('#dialog .dialog-actions button:has-text("Import")');
    await page.waitForFunction(() => document.querySelector('#dialog .status-line')?.dataset.kind === 'ok', null, { timeout: 60_000 });
    const [scan] = sent(traffic, 'pbi_scan');
    assert.deepEqual(scan.options, { workspaces: ['w-a', 'w-c'], admin: true, refreshes: false });
    assert.deepEqual(scan.auth, { token: '', entra: { method: 'token', token: 'pbi-token' } });
    const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('quav-studio-pbi')));
    assert.deepEqual(stored.workspaces, ['w-a', 'w-c']);
    assert.equal(stored.entra.method, 'token');
    assert.equal(JSON.stringify(stored).includes('pbi-token'), false);
    await context.close();
  });

  test('with remembering off it opens on the Azure CLI and ticks nothing after an import', async () => {
    const { page, context } = await openSample(browser, program.address);
    await page.evaluate(() => localStorage.removeItem('quav-studio-remember-details'));
    await openPowerBi(page);
    await listWithToken(page);
    await page.check('#dialog .db-pick input[value="w-b"]');
    await page.uncheck('#dialog label.check:has-text("Refresh history") input');
    await page.click('#dialog .dialog-actions button:has-text("Import")');
    await page.waitForFunction(() => document.querySelector('#dialog .status-line')?.dataset.kind === 'ok', null, { timeout: 60_000 });
    await openPowerBi(page);
    assert.equal(await page.inputValue('#dialog label.field:has(> span:text-is("Sign in with")) select'), 'azure_cli');
    assert.equal(await page.isChecked('#dialog label.check:has-text("Refresh history") input'), false);
    assert.deepEqual(await listWithToken(page), { kind: 'ok', text: '3 workspaces. Choose which to scan (none = all).' });
    assert.deepEqual(await page.$$eval('#dialog .db-pick input:checked', (boxes) => boxes.length), 0);
    await context.close();
  });

  test('a blank scanner result is refused before anything is sent', async () => {
    const { page, context, traffic } = await openSample(browser, program.address);
    await openPowerBi(page);
    await page.click('#dialog .mode-tab:has-text("Scanner result file")');
    await page.fill('#dialog textarea', '   \n ');
    await page.click('#dialog .dialog-actions button:has-text("Import")');
    assert.deepEqual(await statusOf(page), { kind: 'err', text: 'Paste or load a scanner result first' });
    await recordedSoFar(page, traffic);
    assert.deepEqual(sent(traffic, 'pbi_import_text'), []);
    await page.fill('#dialog textarea', '{}');
    await page.click('#dialog .dialog-actions button:has-text("Import")');
    await page.waitForFunction(() => document.querySelector('#dialog .status-line')?.textContent.includes('workspaces'), null, { timeout: 60_000 });
    assert.deepEqual(sent(traffic, 'pbi_import_text'), [{ text: '{}' }]);
    await context.close();
  });
});
