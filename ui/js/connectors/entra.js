'use strict';

// One Microsoft sign-in form for every dialog that reaches a Microsoft service: a chooser of the
// sign-in method, the inputs that method needs and a hint. The form gives the request record the
// connector commands take, says what is missing, and gives the record a dialog may remember:
// tenant, client ids and the certificate path, never a secret, key password or token, whose
// inputs also never start filled.

import { attach } from '../registry.js';
import { h } from '../base/dom.js';
import { call } from '../base/backend.js';
import { field } from '../shell/form-controls.js';

attach('connectors/entra');

const ENTRA_DEVICE_LOGIN = 'microsoft.com/devicelogin';

// The sign-ins that can give a token for any scope a service asks: every method but a pasted
// token, which is made for one service.
export const ENTRA_TOKEN_METHODS = [
  'azure_cli',
  'browser',
  'device_code',
  'service_principal_secret',
  'service_principal_certificate',
  'managed_identity',
  'azure_powershell',
  'azure_developer_cli',
];

const ENTRA_METHODS = [
  { method: 'azure_cli', label: 'Azure CLI (az login)', fields: [], hint: 'Uses the account you signed in to the Azure CLI on this computer.' },
  {
    method: 'browser', label: 'Browser sign-in (with MFA)', fields: ['tenant', 'client_id'],
    hint: 'Opens your browser to sign in to Microsoft. Needs an app registration in your tenant (a public client with the redirect URI http://localhost under “Mobile and desktop applications”); ask your Entra admin for its application (client) id.',
  },
  {
    method: 'device_code', label: 'Device code (sign in on another device)', fields: ['tenant', 'client_id'],
    hint: `Shows a code to enter at ${ENTRA_DEVICE_LOGIN}, on this or another device. Needs the same app registration as browser sign-in, with “Allow public client flows” on.`,
  },
  {
    method: 'service_principal_secret', label: 'Service principal with a client secret', fields: ['tenant', 'client_id', 'secret'],
    hint: 'An app registration that has been given access (e.g. Reader on the subscriptions, the Power BI “service principals can use APIs” tenant setting, or a database user created FROM EXTERNAL PROVIDER).',
  },
  {
    method: 'service_principal_certificate', label: 'Service principal with a certificate', fields: ['tenant', 'client_id', 'cert_path', 'key_password'],
    hint: 'A PEM file with the certificate and its private key (convert a .pfx with: openssl pkcs12 -in cert.pfx -out cert.pem -nodes). The certificate must be uploaded to the app registration.',
  },
  {
    method: 'managed_identity', label: 'Managed identity (Azure VM, Dev Box, Cloud PC)', fields: ['mi_client_id'],
    hint: 'Uses the identity of the Azure machine Ruvek runs on. Leave the client id empty for the system-assigned identity.',
  },
  { method: 'azure_powershell', label: 'Azure PowerShell (Connect-AzAccount)', fields: [], hint: 'Uses the account you signed in to with Connect-AzAccount (the Az module).' },
  { method: 'azure_developer_cli', label: 'Azure Developer CLI (azd auth login)', fields: [], hint: 'Uses the account you signed in to with azd auth login.' },
  { method: 'token', label: 'Paste an access token', fields: ['token'], hint: 'A bearer token for the service, kept in memory only.' },
];

const ENTRA_FIELDS = {
  tenant: { title: 'Tenant', placeholder: 'contoso.onmicrosoft.com or tenant id (empty: any work account)', secret: false },
  client_id: { title: 'Application (client) id', placeholder: '00000000-0000-0000-0000-000000000000', secret: false },
  secret: { title: 'Client secret', placeholder: 'used for this sign-in only, never saved', secret: true },
  cert_path: { title: 'Certificate file (PEM with private key)', placeholder: 'C:\\certs\\quav-studio.pem', secret: false },
  key_password: { title: 'Key password (if encrypted)', placeholder: 'never saved', secret: true },
  mi_client_id: { title: 'User-assigned identity client id (optional)', placeholder: 'empty for the system-assigned identity', secret: false },
  token: { title: 'Access token', placeholder: 'kept in memory only', secret: true },
};

// The members of each method's request record, in order; every one is always sent as a text.
const ENTRA_REQUEST_MEMBERS = {
  browser: ['tenant', 'client_id'],
  device_code: ['tenant', 'client_id'],
  service_principal_secret: ['tenant', 'client_id', 'secret'],
  service_principal_certificate: ['tenant', 'client_id', 'cert_path', 'key_password'],
  managed_identity: ['client_id'],
  token: ['token'],
};

export function entraFields(saved = {}, { only = null, label = 'Microsoft sign-in' } = {}) {
  const offered = ENTRA_METHODS.filter((row) => !only || only.includes(row.method));
  const remembered = saved || {};
  const start = offered.some((row) => row.method === remembered.method) ? remembered.method : offered[0]?.method;
  const method = h('select', { 'aria-label': label },
    offered.map((row) => h('option', { value: row.method }, row.label)));
  method.value = start;

  const inputs = {};
  const rows = {};
  for (const [key, spec] of Object.entries(ENTRA_FIELDS)) {
    inputs[key] = h('input', {
      type: spec.secret ? 'password' : 'text',
      autocomplete: 'off',
      placeholder: spec.placeholder,
      value: spec.secret ? '' : String(remembered[key] ?? ''),
    });
    if (key === 'cert_path') {
      const choose = h('button', {
        type: 'button', class: 'btn',
        onclick: async () => {
          const paths = await call('pick_paths', {
            title: 'Choose the certificate (PEM)', filterName: 'Certificate', extensions: ['pem', 'crt', 'cer', 'key'], multiple: false,
          }).catch(() => []);
          if (paths && paths.length) inputs.cert_path.value = paths[0];
        },
      }, 'Choose…');
      rows[key] = field(spec.title, h('div', { class: 'path-row' }, inputs[key], choose));
    } else {
      rows[key] = field(spec.title, inputs[key]);
    }
  }

  const box = h('div', { class: 'entra-fields' });
  const hint = h('p', { class: 'hint' });
  const chosen = () => ENTRA_METHODS.find((row) => row.method === method.value) || offered[0];
  const draw = () => {
    const row = chosen();
    box.replaceChildren(...row.fields.map((key) => rows[key]));
    hint.textContent = row.hint;
  };
  method.addEventListener('change', draw);
  draw();

  const text = (key) => (ENTRA_FIELDS[key].secret && key !== 'token' ? inputs[key].value : inputs[key].value.trim());
  return {
    el: h('div', {}, field(label, method), box, hint),
    method,
    value() {
      const record = { method: method.value };
      for (const member of ENTRA_REQUEST_MEMBERS[method.value] || []) {
        record[member] = method.value === 'managed_identity' && member === 'client_id' ? text('mi_client_id') : text(member);
      }
      return record;
    },
    missing() {
      const row = chosen();
      const required = row.fields.filter((key) => key === 'tenant'
        ? row.method.startsWith('service_principal')
        : key !== 'key_password' && key !== 'mi_client_id');
      const empty = required.find((key) => !inputs[key].value.trim());
      return empty ? `Enter the ${ENTRA_FIELDS[empty].title.toLowerCase()}` : '';
    },
    saved() {
      return {
        method: method.value,
        tenant: inputs.tenant.value.trim(),
        client_id: inputs.client_id.value.trim(),
        cert_path: inputs.cert_path.value.trim(),
        mi_client_id: inputs.mi_client_id.value.trim(),
      };
    },
    clearSecrets() {
      for (const key of ['secret', 'key_password', 'token']) inputs[key].value = '';
    },
  };
}
