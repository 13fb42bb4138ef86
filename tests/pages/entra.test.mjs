// The Microsoft sign-in form every Microsoft dialog shares, on the real pages through the real
// program's browser door: which methods it offers and in what order, the record it sends, what
// it says is missing, and that what it remembers never holds a secret.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useProgram, openSamplePage } from './harness.mjs';

const running = useProgram();

// Builds a form in the page (kept on window for later steps) and reads its chooser.
async function buildForm(page, saved, options) {
  return page.evaluate(([saved, options]) => {
    window.entraTestForm = ruvekTest.entraFields(saved, options);
    document.body.append(window.entraTestForm.el);
    const form = window.entraTestForm;
    return {
      methods: [...form.method.options].map((option) => option.value),
      chosen: form.method.value,
      label: form.method.getAttribute('aria-label'),
    };
  }, [saved, options]);
}

// Chooses a method, fills inputs by their field title, and reads what the form gives.
async function fill(page, method, values) {
  return page.evaluate(([method, values]) => {
    const form = window.entraTestForm;
    form.method.value = method;
    form.method.dispatchEvent(new Event('change'));
    for (const [title, value] of Object.entries(values)) {
      const row = [...form.el.querySelectorAll('label.field')].find((label) => label.querySelector('span').textContent === title);
      row.querySelector('input').value = value;
    }
    return {
      value: form.value(),
      missing: form.missing(),
      saved: form.saved(),
      shown: [...form.el.querySelectorAll('.entra-fields label.field > span')].map((span) => span.textContent),
      hint: form.el.querySelector('p.hint').textContent,
    };
  }, [method, values]);
}

describe('Microsoft sign-in form', () => {
  test('offers the methods in one order whatever the caller lists, falling back when the remembered one is not offered', async () => {
    const { page } = await openSamplePage(running.browser, running.server.address);
    const snowflake = await buildForm(page, {}, { only: ['managed_identity', 'browser', 'azure_cli'], label: 'Entra ID sign-in' });
    assert.deepEqual(snowflake, { methods: ['azure_cli', 'browser', 'managed_identity'], chosen: 'azure_cli', label: 'Entra ID sign-in' });
    const azure = await buildForm(page, { method: 'token' }, { only: ENTRA_ALL_BUT_TOKEN, label: 'Sign in with' });
    assert.equal(azure.chosen, 'azure_cli');
    assert.equal(azure.methods.includes('token'), false);
    const all = await buildForm(page, { method: 'device_code' });
    assert.equal(all.methods.length, 9);
    assert.equal(all.chosen, 'device_code');
    assert.equal(all.label, 'Microsoft sign-in');
  });

  test('sends each method its own members, trims all but the secrets, and names the first missing field', async () => {
    const { page } = await openSamplePage(running.browser, running.server.address);
    await buildForm(page, {});
    const cases = [
      ['azure_cli', {}, { method: 'azure_cli' }, ''],
      ['device_code', {}, { method: 'device_code', tenant: '', client_id: '' }, 'Enter the application (client) id'],
      ['browser', { 'Application (client) id': ' app ' }, { method: 'browser', tenant: '', client_id: 'app' }, ''],
      ['service_principal_secret', { 'Application (client) id': 'app', 'Client secret': ' s ' },
        { method: 'service_principal_secret', tenant: '', client_id: 'app', secret: ' s ' }, 'Enter the tenant'],
      ['service_principal_secret', { Tenant: ' t ', 'Client secret': '   ' },
        { method: 'service_principal_secret', tenant: 't', client_id: 'app', secret: '   ' }, 'Enter the client secret'],
      ['service_principal_certificate', { 'Key password (if encrypted)': ' pw ' },
        { method: 'service_principal_certificate', tenant: 't', client_id: 'app', cert_path: '', key_password: ' pw ' },
        'Enter the certificate file (pem with private key)'],
      ['managed_identity', {}, { method: 'managed_identity', client_id: '' }, ''],
      ['token', { 'Access token': ' tok ' }, { method: 'token', token: 'tok' }, ''],
    ];
    for (const [method, values, value, missing] of cases) {
      const read = await fill(page, method, values);
      assert.deepEqual(read.value, value, method);
      assert.equal(read.missing, missing, method);
    }
    const device = await fill(page, 'device_code', {});
    assert.deepEqual(device.shown, ['Tenant', 'Application (client) id']);
    assert.equal(device.hint.startsWith(`Shows a code to enter at ${ENTRA_DEVICE_LOGIN_TEXT}, on this or another device.`), true);
  });

  test('remembers ids and the certificate path but never a secret, and a form made from that starts with secrets empty', async () => {
    const { page } = await openSamplePage(running.browser, running.server.address);
    await buildForm(page, {});
    await fill(page, 'token', { 'Access token': 'tok' });
    await fill(page, 'service_principal_certificate', {
      Tenant: ' t ', 'Application (client) id': 'app', 'Certificate file (PEM with private key)': '/c.pem', 'Key password (if encrypted)': 'pw',
    });
    const read = await fill(page, 'service_principal_secret', { 'Client secret': 'sec' });
    assert.deepEqual(read.saved, { method: 'service_principal_secret', tenant: 't', client_id: 'app', cert_path: '/c.pem', mi_client_id: '' });
    // Inputs are kept across methods, so each method's record shows what the rebuilt form holds.
    const rebuilt = await page.evaluate((saved) => {
      const form = ruvekTest.entraFields(saved);
      const records = [];
      for (const method of ['service_principal_secret', 'service_principal_certificate', 'token']) {
        form.method.value = method;
        form.method.dispatchEvent(new Event('change'));
        records.push(form.value());
      }
      return records;
    }, read.saved);
    assert.deepEqual(rebuilt, [
      { method: 'service_principal_secret', tenant: 't', client_id: 'app', secret: '' },
      { method: 'service_principal_certificate', tenant: 't', client_id: 'app', cert_path: '/c.pem', key_password: '' },
      { method: 'token', token: '' },
    ]);
    const cleared = await page.evaluate(() => {
      window.entraTestForm.clearSecrets();
      return window.entraTestForm.value();
    });
    assert.equal(cleared.secret, '');
  });
});

const ENTRA_ALL_BUT_TOKEN = ['azure_cli', 'browser', 'device_code', 'service_principal_secret', 'service_principal_certificate', 'managed_identity', 'azure_powershell', 'azure_developer_cli'];
const ENTRA_DEVICE_LOGIN_TEXT = 'microsoft.com/devicelogin';
