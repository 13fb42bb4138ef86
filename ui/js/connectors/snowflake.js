'use strict';

// The Snowflake dialog: an account read live (a pasted token, a key pair or External OAuth
// through Entra ID), its databases listed and ticked, then scanned; or catalogue results pasted
// from Snowsight. The account, role, warehouse, databases, key-pair user and file, scope and the
// Entra fields' non-secret part are remembered as the user's setting allows; the token, the key
// password and Entra secrets live in their fields for one run and are never stored.

import { attach, lend } from '../registry.js';
import { h } from '../base/dom.js';
import { call } from '../base/backend.js';
import { commandParts } from '../shell/commands.js';
import { field } from '../shell/form-controls.js';
import { dialogActions, openDialog } from '../panels/dialogs.js';
import { runConnector } from './run.js';
import { remember, remembered } from './remember.js';
import { brandTile, modeTabs, statusLine } from './dialog-parts.js';
import { connectHub, defineConnector } from './hub.js';
import { entraFields } from './entra.js';

attach('connectors/snowflake');

lend(commandParts, { snowflakeDialog });

const SNOWFLAKE_STORE_KEY = 'quav-studio-snowflake';

const SNOWFLAKE_METHODS = [
  ['token', 'Access token (programmatic access token or OAuth)'],
  ['key_pair', 'Key pair (user and private key file)'],
  ['oauth', 'External OAuth through Microsoft Entra ID'],
];

function snowflakeInput(value, placeholder, attrs = {}) {
  const input = h('input', { type: 'text', autocomplete: 'off', placeholder, ...attrs });
  input.value = value ?? '';
  return input;
}

function snowflakeSecret(placeholder) {
  return h('input', { type: 'password', autocomplete: 'new-password', placeholder });
}

function snowflakeSection(step, title, ...content) {
  return h('div', { class: 'dlg-section' }, h('h4', {}, h('span', { class: 'step' }, step), title), ...content);
}

export function snowflakeDialog() {
  const saved = remembered(SNOWFLAKE_STORE_KEY);
  const account = snowflakeInput(saved.account, 'xy12345.eu-west-1 or myorg-myaccount');
  const method = h('select', { 'aria-label': 'Sign in with' },
    SNOWFLAKE_METHODS.map(([id, label]) => h('option', { value: id }, label)));
  method.value = SNOWFLAKE_METHODS.some(([id]) => id === saved.method) ? saved.method : 'token';

  const token = snowflakeSecret('kept in memory only');
  const tokenType = h('select', { 'aria-label': 'Token type' },
    h('option', { value: 'pat' }, 'Programmatic access token'),
    h('option', { value: 'oauth' }, 'OAuth access token'));
  tokenType.value = saved.tokenType === 'oauth' ? 'oauth' : 'pat';
  const kpUser = snowflakeInput(saved.kpUser, 'JANE_DOE');
  const kpPath = snowflakeInput(saved.kpPath, 'rsa_key.p8');
  const passphrase = snowflakeSecret('only for an encrypted key; never saved');
  const chooseKey = h('button', {
    type: 'button', class: 'btn',
    onclick: async () => {
      const paths = await call('pick_paths', {
        title: 'Choose the private key', filterName: 'Private key', extensions: ['p8', 'pem', 'key'], multiple: false,
      }).catch(() => []);
      if (paths && paths.length) kpPath.value = paths[0];
    },
  }, 'Choose…');
  const entra = entraFields(saved.entra, { label: 'Entra ID sign-in' });
  const scope = snowflakeInput(saved.scope, 'api://…/session:scope:…');
  const role = snowflakeInput(saved.role, 'optional: ANALYST');
  const warehouse = snowflakeInput(saved.warehouse, 'optional: COMPUTE_WH');

  const tokenPane = h('div', { class: 'snowflake-token' }, field('Token type', tokenType), field('Token', token));
  const keyPane = h(
    'div',
    { class: 'snowflake-key' },
    field('User', kpUser),
    field('Private key file', h('div', { class: 'path-row' }, kpPath, chooseKey)),
    field('Key password', passphrase),
  );
  const oauthPane = h('div', { class: 'snowflake-oauth' }, entra.el, field('Scope', scope));
  const showMethod = () => {
    tokenPane.hidden = method.value !== 'token';
    keyPane.hidden = method.value !== 'key_pair';
    oauthPane.hidden = method.value !== 'oauth';
  };
  method.addEventListener('change', showMethod);
  showMethod();

  const connectStatus = statusLine();
  const list = h('div', { class: 'snowflake-databases' });
  const days = h('input', { type: 'number', min: '0', max: '365', 'aria-label': 'Days of access history' });
  days.value = String(Number.isFinite(saved.days) ? saved.days : 30);
  const dependencies = h('input', { type: 'checkbox' });
  dependencies.checked = saved.deps !== false;
  const databases = snowflakeSection(
    '2', 'Databases',
    list,
    field('Days of access history (0: none)', days),
    h('label', { class: 'check' }, dependencies, h('span', {}, 'Object dependencies, stable column ids and task run times')),
  );
  databases.classList.add('disabled');
  const scanStatus = statusLine();
  // The runner's task watchers look for the line's element to know the dialog still shows it.
  scanStatus.element = scanStatus;
  const result = h('div', { class: 'connector-result' });

  const pasteAccount = snowflakeInput(saved.account, 'account (optional): xy12345.eu-west-1');
  const pasted = h('textarea', {
    rows: '8', spellcheck: 'false', 'aria-label': 'Pasted results',
    placeholder: 'Paste INFORMATION_SCHEMA.TABLES / COLUMNS, SHOW PRIMARY KEYS, OBJECT_DEPENDENCIES or ACCESS_HISTORY results with their header rows, grids separated by an empty line.',
  });
  const livePane = h(
    'div',
    { class: 'snowflake-live' },
    snowflakeSection(
      '1', 'Account',
      field('Account', account),
      field('Sign in with', method),
      tokenPane, keyPane, oauthPane,
      h('div', { class: 'field-row' }, field('Role', role), field('Warehouse', warehouse)),
      h('div', { class: 'button-row' }, h('button', { type: 'button', class: 'btn', onclick: () => connect() },
        h('i', { 'data-icon': 'ui-plug', 'aria-hidden': 'true' }), 'List databases')),
      h('div', { class: 'snowflake-connect-status' }, connectStatus),
    ),
    databases,
  );
  const pastePane = h(
    'div',
    { class: 'snowflake-paste' },
    field('Account (optional)', pasteAccount),
    field('Results', pasted),
    h('p', { class: 'hint' }, 'Run the catalogue queries in Snowsight and copy each grid with its header row (tab-separated), or export them as CSV. Nothing is sent to Snowflake.'),
  );
  const [tabs, openMode] = modeTabs([['live', 'Connect'], ['paste', 'Paste results']], saved.mode === 'paste' ? 'paste' : 'live',
    { live: livePane, paste: pastePane });

  const ticked = () => [...list.querySelectorAll('input[type="checkbox"]')].filter((box) => box.checked).map((box) => box.value);

  function settings() {
    return {
      account: account.value.trim(),
      method: method.value,
      tokenType: tokenType.value,
      role: role.value.trim(),
      warehouse: warehouse.value.trim(),
      dbs: list.childElementCount ? ticked() : (saved.dbs || []),
      kpUser: kpUser.value.trim(),
      kpPath: kpPath.value.trim(),
      scope: scope.value.trim(),
      entra: entra.saved(),
      days: Number(days.value),
      deps: dependencies.checked,
      mode: openMode(),
    };
  }

  // The connection record the commands take; secrets go in it and nowhere else.
  function connection() {
    const record = { account: account.value.trim(), role: role.value.trim(), warehouse: warehouse.value.trim() };
    if (method.value === 'token') Object.assign(record, { token: token.value.trim(), token_type: tokenType.value });
    if (method.value === 'key_pair') record.key_pair = { user: kpUser.value.trim(), key_path: kpPath.value.trim(), passphrase: passphrase.value };
    if (method.value === 'oauth') record.external_oauth = { auth: entra.value(), scope: scope.value.trim() };
    return record;
  }

  function missing() {
    if (!account.value.trim()) return 'Enter the account';
    if (method.value === 'token' && !token.value.trim()) return 'Enter the token';
    if (method.value === 'key_pair' && !kpUser.value.trim()) return 'Enter the user';
    if (method.value === 'key_pair' && !kpPath.value.trim()) return 'Choose the private key file';
    if (method.value === 'oauth') return entra.missing() || (scope.value.trim() ? '' : 'Enter the scope');
    return '';
  }

  function clearSecrets() {
    token.value = '';
    passphrase.value = '';
    entra.clearSecrets();
  }

  async function connect() {
    const problem = missing();
    if (problem) return connectStatus.set(problem, 'err');
    remember(SNOWFLAKE_STORE_KEY, settings());
    connectStatus.set('Listing databases…', 'busy');
    let names;
    try {
      names = await call('snowflake_databases', { connection: connection() });
    } catch (error) {
      connectStatus.set(String(error?.message ?? error), 'err');
      return;
    }
    const wanted = new Set(saved.dbs || []);
    list.replaceChildren(...names.map((name) => {
      const box = h('input', { type: 'checkbox', value: name });
      box.checked = wanted.has(name) || names.length === 1;
      return h('label', { class: 'check' }, box, h('span', {}, name));
    }));
    connectStatus.set(`Connected · ${names.length} database${names.length === 1 ? '' : 's'}`, 'ok');
    databases.classList.remove('disabled');
  }

  async function run() {
    const current = settings();
    remember(SNOWFLAKE_STORE_KEY, current);
    if (openMode() === 'paste') {
      if (!pasted.value.trim()) return scanStatus.set('Paste the results first', 'err');
      return runConnector(scanStatus, result, 'Snowflake', 'snowflake_import_text',
        { account: pasteAccount.value.trim(), text: pasted.value });
    }
    if (databases.classList.contains('disabled')) return scanStatus.set('List the databases first', 'err');
    const chosen = ticked();
    if (!chosen.length) return scanStatus.set('Choose at least one database.', 'err');
    const problem = missing();
    if (problem) return scanStatus.set(problem, 'err');
    const lineageDays = Number.isFinite(current.days) && current.days >= 0 ? Math.floor(current.days) : 30;
    try {
      await runConnector(scanStatus, result, 'Snowflake', 'snowflake_scan', {
        connection: connection(),
        options: { databases: chosen, lineage_days: lineageDays, dependencies: dependencies.checked },
      });
    } finally {
      clearSecrets();
    }
  }

  openDialog(
    [
      h('h3', { class: 'dialog-title-row' }, brandTile('snowflake', 'data_warehouse', 'teal'), 'Snowflake: tables, keys and lineage'),
      h('p', { class: 'dlg-sub' }, 'Reads tables, columns and keys, procedures, tasks and dynamic tables, object dependencies and ACCESS_HISTORY, live or from pasted results.'),
      tabs,
      livePane,
      pastePane,
      h('div', { class: 'snowflake-scan-status' }, scanStatus),
      result,
      dialogActions(
        h('button', { type: 'button', class: 'btn', onclick: () => { document.getElementById('dialog')?.close(); connectHub(); } }, '‹ Sources'),
        h('span', { class: 'grow' }),
        h('button', { class: 'btn', value: 'close' }, 'Close'),
        h('button', { type: 'button', class: 'btn primary', onclick: () => run() },
          h('i', { 'data-icon': 'ui-refresh', 'aria-hidden': 'true' }), 'Scan'),
      ),
    ],
    { wide: true },
  );
}

// Its card in the Connect hub.
defineConnector('snowflake', {
  cards: [
    { group: 'Data platforms', order: 40, title: 'Snowflake', description: 'Tables, keys, procedure and view lineage, and observed ACCESS_HISTORY lineage. Live or from pasted results.', logo: 'snowflake', glyph: 'data_warehouse', token: 'teal', opens: snowflakeDialog },
  ],
});
