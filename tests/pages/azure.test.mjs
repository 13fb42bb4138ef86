// The Azure dialog on the real pages and the real program, against a sign-in endpoint and a
// Resource Manager on 127.0.0.1: a lone enabled subscription comes ticked, an empty or zero
// runtime window sends 7 days, and what it remembers holds the sign-in choice but no secret.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { launchBrowser, openSample, startProgram } from './harness.mjs';

const service = createServer((request, response) => {
  const url = new URL(request.url, 'http://127.0.0.1');
  const send = (status, body) => {
    response.writeHead(status, { 'content-type': 'application/json' });
    response.end(JSON.stringify(body));
  };
  request.resume();
  request.on('end', () => {
    if (url.pathname.endsWith('/oauth2/v2.0/token')) {
      return send(200, { token_type: 'Bearer', access_token: 'arm-token', expires_in: 3600 });
    }
    if (url.pathname === '/subscriptions') {
      return send(200, { value: [
        { subscriptionId: 'sub-off', displayName: 'Retired', state: 'Disabled' },
        { subscriptionId: 'sub-1', displayName: 'Production', state: 'Enabled' },
      ] });
    }
    if (url.pathname === '/providers/Microsoft.ResourceGraph/resources') return send(200, { data: [] });
    return send(404, { error: { message: 'not here' } });
  });
});

let program;
let browser;

before(async () => {
  await new Promise((resolve) => service.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${service.address().port}`;
  program = await startProgram({ env: { RUVEK_BASE_URL_ENTRA: origin, RUVEK_BASE_URL_ARM: origin } });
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

const fieldInput = (label) => `#dialog label.field:has(> span:text-is("${label}")) input`;

async function openAzure(page) {
  await page.evaluate(() => ruvekTest.azureDialog());
  await page.waitForSelector('#dialog[open] .dlg-section');
}

async function settled(page, index) {
  await page.waitForFunction((at) => ['ok', 'err'].includes(document.querySelectorAll('#dialog .status-line')[at]?.dataset.kind),
    index, { timeout: 60_000 });
  return page.evaluate((at) => {
    const line = document.querySelectorAll('#dialog .status-line')[at];
    return { kind: line.dataset.kind, text: line.textContent };
  }, index);
}

async function signInWithSecret(page) {
  await page.selectOption('#dialog label.field:has(> span:text-is("Sign in with")) select', 'service_principal_secret');
  await page.fill(fieldInput('Tenant'), 'contoso');
  await page.fill(fieldInput('Application (client) id'), 'app-1');
  await page.fill(fieldInput('Client secret'), 'sp-s3cret');
  await page.click('#dialog button:has-text("Sign in and list subscriptions")');
  return settled(page, 0);
}

describe('Azure dialog', () => {
  test('ticks a lone subscription, sends 7 days for 0 and stores no secret', async () => {
    const { page, context, traffic } = await openSample(browser, program.address);
    await page.evaluate(() => localStorage.setItem('quav-studio-remember-details', '1'));
    await openAzure(page);
    const methods = await page.$$eval('#dialog label.field:has(> span:text-is("Sign in with")) option', (options) => options.map((option) => option.value));
    assert.equal(methods.includes('token'), false);
    assert.deepEqual(await signInWithSecret(page), { kind: 'ok', text: 'Signed in · 1 subscription' });
    assert.deepEqual(await page.$$eval('#dialog .db-pick input', (boxes) => boxes.map((box) => [box.value, box.checked])),
      [['sub-1', true]]);
    await page.fill(fieldInput('Runtime window (days)'), '0');
    await page.fill(fieldInput('Only these resource groups'), ' rg-data , ,rg-apps ');
    await page.click('#dialog .dialog-actions button:has-text("Map Azure")');
    assert.equal((await settled(page, 1)).kind, 'ok');
    const [scan] = sent(traffic, 'azure_scan');
    assert.deepEqual(scan.options, {
      subscriptions: ['sub-1'], resource_groups: ['rg-data', 'rg-apps'], include_app_settings: false,
      include_data_factory: true, include_runtime: true, runtime_days: 7, create_views: true,
      auth: { method: 'service_principal_secret', tenant: 'contoso', client_id: 'app-1', secret: 'sp-s3cret' },
    });
    const stored = await page.evaluate(() => localStorage.getItem('quav-studio-azure'));
    assert.equal(stored.includes('sp-s3cret'), false);
    const record = JSON.parse(stored);
    assert.deepEqual([record.subscriptions, record.groups, record.days, record.entra.method],
      [['sub-1'], ['rg-data', 'rg-apps'], 0, 'service_principal_secret']);
    // The secret input is emptied once the run has it.
    assert.equal(await page.inputValue(fieldInput('Client secret')), '');
    await context.close();
  });

  test('asks for what is missing before anything is sent', async () => {
    const { page, context, traffic } = await openSample(browser, program.address);
    await openAzure(page);
    await page.selectOption('#dialog label.field:has(> span:text-is("Sign in with")) select', 'service_principal_secret');
    await page.fill(fieldInput('Tenant'), 'contoso');
    await page.click('#dialog button:has-text("Sign in and list subscriptions")');
    assert.deepEqual(await settled(page, 0), { kind: 'err', text: 'Enter the application (client) id' });
    await page.click('#dialog .dialog-actions button:has-text("Map Azure")');
    assert.deepEqual(await settled(page, 1), { kind: 'err', text: 'Choose at least one subscription.' });
    assert.deepEqual([sent(traffic, 'azure_subscriptions'), sent(traffic, 'azure_scan')], [[], []]);
    await context.close();
  });
});
