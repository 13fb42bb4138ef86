'use strict';

// The SQL Server dialog: a server signed in to (Windows, Entra ID, SQL login or a connection
// string), its databases listed and ticked, then scanned. The server, sign-in method, user,
// trust and Agent choices, the ticked databases and the Entra fields' non-secret part are
// remembered as the user's setting allows; the password and the connection string live in
// their fields while the dialog is open and are never stored.

import { attach } from '../registry.js';
import { h } from '../base/dom.js';
import { call } from '../base/backend.js';
import { field } from '../shell/form-controls.js';
import { dialogActions, openDialog } from '../panels/dialogs.js';
import { runConnector } from './run.js';
import { remember, remembered } from './remember.js';
import { brandTile, statusLine } from './dialog-parts.js';
import { connectHub, defineConnector } from './hub.js';
import { entraFields } from './entra.js';

attach('connectors/sqlserver');

const SQLSERVER_STORE_KEY = 'quav-studio-sql';

const SQLSERVER_METHODS = [
  ['windows', 'Windows (signed-in user)'],
  ['entra', 'Microsoft Entra ID (Azure SQL, Managed Instance, Synapse, Fabric)'],
  ['sql_login', 'SQL login'],
  ['connection_string', 'Connection string'],
];

function sqlServerSection(step, title, ...content) {
  return h('div', { class: 'dlg-section' }, h('h4', {}, h('span', { class: 'step' }, step), title), ...content);
}

export function sqlServerDialog() {
  const saved = remembered(SQLSERVER_STORE_KEY);
  // Earlier versions stored the Azure command line as a method of its own; it is an Entra method now.
  const fromCli = saved.auth === 'azure_cli';
  const startMethod = fromCli ? 'entra' : SQLSERVER_METHODS.some(([id]) => id === saved.auth) ? saved.auth : 'windows';
  const wantedDatabases = new Set(Array.isArray(saved.databases) ? saved.databases : []);

  const server = h('input', {
    type: 'text', autocomplete: 'off', 'aria-label': 'Server',
    placeholder: 'sql01.corp.local · myserver.database.windows.net · sql01\\SQLEXPRESS',
  });
  server.value = typeof saved.server === 'string' ? saved.server : '';
  const method = h('select', { 'aria-label': 'Sign in with' },
    SQLSERVER_METHODS.map(([id, label]) => h('option', { value: id }, label)));
  method.value = startMethod;
  const entra = entraFields(fromCli ? { method: 'azure_cli' } : saved.entra, { label: 'Entra ID sign-in' });
  const user = h('input', { type: 'text', autocomplete: 'off', placeholder: 'user', 'aria-label': 'User' });
  user.value = typeof saved.user === 'string' ? saved.user : '';
  const password = h('input', { type: 'password', autocomplete: 'new-password', placeholder: 'kept in memory only', 'aria-label': 'Password' });
  const connectionString = h('input', {
    type: 'password', autocomplete: 'off', 'aria-label': 'Connection string',
    placeholder: 'Server=…;Database=…;User Id=…;Password=…  (not saved)',
  });
  const trust = h('input', { type: 'checkbox' });
  trust.checked = saved.trust === true;

  const serverField = field('Server', server);
  const entraPane = h('div', { class: 'sqlserver-entra' }, entra.el);
  const loginPane = h('div', { class: 'field-row sqlserver-login' }, field('User', user), field('Password', password));
  const stringPane = h('div', { class: 'sqlserver-string' }, field('Connection string', connectionString));
  const showMethod = () => {
    loginPane.hidden = method.value !== 'sql_login';
    entraPane.hidden = method.value !== 'entra';
    stringPane.hidden = method.value !== 'connection_string';
    serverField.hidden = method.value === 'connection_string';
  };
  method.addEventListener('change', showMethod);
  showMethod();

  const connectStatus = statusLine();
  const list = h('div', { class: 'checklist sqlserver-databases' });
  const agent = h('input', { type: 'checkbox' });
  agent.checked = saved.agent !== false;
  const views = h('input', { type: 'checkbox' });
  views.checked = true;
  const databases = sqlServerSection(
    '2', 'Databases',
    list,
    h('div', { class: 'opts' },
      h('label', { class: 'check' }, agent, h('span', {}, 'SQL Agent jobs')),
      h('label', { class: 'check' }, views, h('span', {}, 'Create data model + lineage views'))),
  );
  databases.classList.add('disabled');
  const scanStatus = statusLine();
  scanStatus.element = scanStatus;
  const result = h('div', { class: 'connector-result' });

  const ticked = () => [...list.querySelectorAll('input[type="checkbox"]')].filter((box) => box.checked).map((box) => box.value);

  function rememberDialog() {
    remember(SQLSERVER_STORE_KEY, {
      server: server.value.trim(),
      auth: method.value,
      user: user.value,
      trust: trust.checked,
      agent: agent.checked,
      databases: ticked(),
      entra: entra.saved(),
    });
  }

  // The record the commands take; the password and connection string go in it and nowhere else.
  function connection() {
    let auth = { method: 'windows' };
    if (method.value === 'sql_login') auth = { method: 'sql_login', user: user.value, password: password.value };
    if (method.value === 'connection_string') auth = { method: 'connection_string', value: connectionString.value };
    if (method.value === 'entra') auth = { method: 'entra', auth: entra.value() };
    return { server: server.value.trim(), auth, trust_server_certificate: trust.checked };
  }

  async function connect() {
    if (method.value === 'entra') {
      const problem = entra.missing();
      if (problem) return connectStatus.set(problem, 'err');
    }
    connectStatus.set('Connecting…', 'busy');
    let reply;
    try {
      reply = await call('sql_databases', { connection: connection() });
    } catch (error) {
      connectStatus.set(String(error?.message ?? error), 'err');
      return;
    }
    const names = Array.isArray(reply?.databases) ? reply.databases : [];
    connectStatus.set(`Connected · SQL Server ${reply?.version ?? ''} · ${names.length} databases`, 'ok');
    list.replaceChildren(...names.map((name) => {
      const box = h('input', { type: 'checkbox', value: name });
      box.checked = wantedDatabases.has(name) || names.length === 1;
      return h('label', { class: 'check', title: name }, box, h('span', {}, name));
    }));
    databases.classList.remove('disabled');
    rememberDialog();
  }

  async function scan() {
    const chosen = ticked();
    if (!chosen.length) return scanStatus.set('Choose at least one database.', 'err');
    rememberDialog();
    await runConnector(scanStatus, result, 'Scanned', 'sql_scan', {
      connection: connection(),
      options: { databases: chosen, include_agent_jobs: agent.checked, create_views: views.checked },
    });
  }

  openDialog(
    [
      h('h3', { class: 'dialog-title-row' }, brandTile('sqlserver', 'database', 'teal'), 'SQL Server: data model and procedure lineage'),
      h('p', { class: 'dlg-sub' }, 'Reads tables, fields and keys, then reads the code inside the database (stored procedures, views, functions, Agent job steps) to trace what reads and writes what, including across databases and linked servers.'),
      sqlServerSection(
        '1', 'Server',
        serverField,
        field('Sign in with', method),
        entraPane,
        loginPane,
        stringPane,
        h('label', { class: 'check' }, trust, h('span', {}, 'Trust the server certificate (self-signed, internal servers)')),
        h('div', { class: 'button-row' }, h('button', { type: 'button', class: 'btn', onclick: () => connect() },
          h('i', { 'data-icon': 'ui-plug', 'aria-hidden': 'true' }), 'Connect')),
        h('div', { class: 'sqlserver-connect-status' }, connectStatus),
      ),
      databases,
      h('div', { class: 'sqlserver-scan-status' }, scanStatus),
      result,
      dialogActions(
        h('button', { type: 'button', class: 'btn', onclick: () => { document.getElementById('dialog')?.close(); connectHub(); } }, '‹ Sources'),
        h('span', { class: 'grow' }),
        h('button', { class: 'btn', value: 'close' }, 'Close'),
        h('button', { type: 'button', class: 'btn primary', onclick: () => scan() },
          h('i', { 'data-icon': 'ui-refresh', 'aria-hidden': 'true' }), 'Scan'),
      ),
    ],
    { wide: true },
  );
}

// Its card in the Connect hub.
defineConnector('sqlserver', {
  cards: [
    { group: 'Data platforms', order: 20, title: 'SQL Server / Azure SQL', description: 'Tables, keys, and lineage through stored procedures, views, linked servers and Agent jobs.', logo: 'sqlserver', glyph: 'database', token: 'teal', opens: sqlServerDialog },
  ],
});
