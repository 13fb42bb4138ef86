'use strict';

// The Databricks dialog: sign in to a workspace, choose what to map (catalogs, schemas and single
// tables through the object picker, and what to read of them), then sync; or, for a workspace
// the desktop cannot reach, show the SQL to run there and import the downloaded results. The
// connection stays in `state.dbx` until the program ends or the user disconnects.

import { attach, lend } from '../registry.js';
import { h } from '../base/dom.js';
import { defineFeature, model, state } from '../base/state.js';
import { call, errorText, saveText, setSnapshot } from '../base/backend.js';
import { hydrateIcons } from '../base/logos.js';
import { renderToolbar, switchView } from '../base/render.js';
import { commandParts } from '../shell/commands.js';
import { field } from '../shell/form-controls.js';
import { dialogActions, openDialog, textDialog, warningHint } from '../panels/dialogs.js';
import { activityParts, busyOn, runTask, watchTask } from '../panels/activity.js';
import { changesButton } from '../panels/changes.js';
import { brandTile, statusLine } from './dialog-parts.js';
import { connectHub, defineConnector } from './hub.js';
import { dbxPicker } from './dbx-picker.js';

attach('connectors/databricks');
lend(activityParts, { disconnectDatabricks });
lend(commandParts, { databricksDialog });

const DBX_STORE_KEY = 'quav-studio-dbx';
// Written only while the user keeps "Remember this workspace" ticked; a token never is.
const DBX_IDENTIFYING = ['method', 'profile', 'host', 'warehouse', 'catalogs', 'schemas', 'tables'];
const DBX_DEFAULT_DAYS = 90;
const DBX_METHODS = [
  ['token', 'Personal access token'],
  ['azure_cli', 'Azure CLI (az login)'],
  ['databricks_cli', 'Databricks CLI (databricks auth login)'],
  ['profile', 'A profile from ~/.databrickscfg'],
];
// [setting, label, default, tooltip]; "allColumns" is not remembered.
const DBX_OPTIONS = [
  ['columns', 'Table fields', true],
  ['allColumns', 'Re-read all columns', false, 'Normally only tables changed since the last sync have their columns read again (much faster)'],
  ['keys', 'Primary/foreign keys', true],
  ['steps', 'Jobs, notebooks & pipelines as steps', true],
  ['jobCode', 'Lineage from job code (reads notebooks jobs run)', true],
  ['health', 'Health and usage (job runs, freshness, reads, cost)', true],
  ['columnLineage', 'Column-level lineage', false],
  ['views', 'Create overview + lineage views', true],
];

// Earlier versions remembered every workspace; such an entry loses what identifies the workspace
// on its first read.
function dbxSettings() {
  let stored = {};
  try {
    const parsed = JSON.parse(localStorage.getItem(DBX_STORE_KEY) ?? '{}');
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) stored = parsed;
  } catch {
    // Storage that is not ours: the dialog starts from its defaults.
  }
  if (stored.rememberWorkspace !== true && DBX_IDENTIFYING.some((name) => name in stored)) {
    for (const name of DBX_IDENTIFYING) delete stored[name];
    dbxWriteSettings(stored);
  }
  return stored;
}

function dbxWriteSettings(settings) {
  const kept = { ...settings };
  delete kept.token;
  delete kept.allColumns;
  if (kept.rememberWorkspace !== true) for (const name of DBX_IDENTIFYING) delete kept[name];
  try {
    localStorage.setItem(DBX_STORE_KEY, JSON.stringify(kept));
  } catch {
    // Remembering is a convenience; nothing is lost but the defaults next time.
  }
}

function dbxHostText(host) {
  return String(host || '').replace(/^https?:\/\//i, '');
}

// adb-1234567890123456.7.azuredatabricks.net -> adb-1234…56.7.azuredatabricks.net
function dbxMaskedHost(host) {
  const bare = dbxHostText(host);
  return bare.replace(/^((?:adb-|dbc-)?)([A-Za-z0-9-]{9,})(?=\.|$)/i, (_, prefix, label) => `${prefix}${label.slice(0, 4)}…${label.slice(-2)}`);
}

// A profile named after an access token: someone pasted the token where the name goes.
function dbxTokenLikeName(name) {
  return /^(dapi|dkea|dose)[0-9a-f]{12}/i.test(name) || /^[0-9a-f]{24,}$/i.test(name);
}

function dbxDays(text) {
  const days = Number(text);
  if (!String(text).trim() || !Number.isFinite(days) || days === 0) return DBX_DEFAULT_DAYS;
  return days;
}

function dbxSplit(text) {
  return String(text || '').split(',').map((part) => part.trim()).filter(Boolean);
}

function dbxSection(number, title) {
  return h('h4', { class: 'dbx-step' }, h('span', { class: 'step-number', 'aria-hidden': 'true' }, String(number)), title);
}

export function dbxConnectedText(connection) {
  return `Connected to ${dbxHostText(connection.host)} as ${connection.user}`;
}

function dbxShowToolbar() {
  const button = document.getElementById('dbx-btn');
  if (!button) return;
  button.classList.toggle('connected', Boolean(state.dbx));
  if (state.dbx) button.title = dbxConnectedText(state.dbx);
}

export function databricksDialog() {
  const saved = dbxSettings();
  const method = h('select', { 'aria-label': 'Sign in with' }, ...DBX_METHODS.map(([value, label]) => h('option', { value }, label)));
  method.value = DBX_METHODS.some(([value]) => value === saved.method) ? saved.method : 'token';
  const host = h('input', { type: 'text', autocomplete: 'off', placeholder: 'https://adb-1234567890123456.7.azuredatabricks.net' });
  host.value = saved.host || '';
  const rememberBox = h('input', { type: 'checkbox' });
  rememberBox.checked = saved.rememberWorkspace === true;
  const rememberLabel = h(
    'label',
    { class: 'check', title: 'Off: the workspace URL, profile, warehouse and catalogs are forgotten when you close the app. Tokens are never saved.' },
    rememberBox,
    'Remember this workspace on this computer',
  );
  const token = h('input', {
    type: 'password',
    autocomplete: 'new-password',
    placeholder: 'dapi… personal access token (kept in memory only, never saved)',
  });
  const profile = h('select', { 'aria-label': 'Profile' });
  const profileNote = h('p', { class: 'hint dbx-profile-note' });
  const hostField = field('Workspace URL', host);
  const tokenField = field('Access token', token);
  const profileField = h('div', {}, field('Profile', profile), profileNote);
  const connectButton = h('button', { type: 'button', class: 'btn', onclick: () => connect() }, state.dbx ? 'Reconnect' : 'Connect');
  const connection = statusLine();
  connection.element = connection;

  const options = {};
  const optionBoxes = DBX_OPTIONS.map(([name, label, fallback, tooltip]) => {
    const input = h('input', { type: 'checkbox', 'data-option': name });
    input.checked = name === 'allColumns' ? false : typeof saved[name] === 'boolean' ? saved[name] : fallback;
    options[name] = input;
    return h('label', { class: 'check', ...(tooltip ? { title: tooltip } : {}) }, input, label);
  });
  const scope = h('div', { class: 'dbx-scope' });
  const run = statusLine();
  run.element = run;
  const result = h('div', { class: 'connector-result dbx-result' });
  let days = null;
  let catalogsInput = null;
  let schemasInput = null;
  let warehouseSelect = null;
  let picker = null;

  function showFields() {
    hostField.hidden = method.value === 'profile';
    tokenField.hidden = method.value !== 'token';
    profileField.hidden = method.value !== 'profile';
    if (method.value === 'profile') loadProfiles();
  }

  let profilesAsked = false;
  async function loadProfiles() {
    if (profilesAsked) return;
    profilesAsked = true;
    let reply = { profiles: [], config_path: null };
    try {
      reply = await call('dbx_profiles', {});
    } catch (error) {
      profileNote.textContent = String(error?.message || error);
      return;
    }
    const path = reply.config_path || '~/.databrickscfg';
    const profiles = reply.profiles || [];
    profile.replaceChildren(
      ...profiles.map((entry) => h(
        'option',
        { value: entry.name },
        dbxTokenLikeName(entry.name)
          ? `⚠ Profile with a token-like name · ${dbxMaskedHost(entry.host)}`
          : `${entry.name} · ${dbxMaskedHost(entry.host)} (${entry.auth})`,
      )),
    );
    if (profiles.some((entry) => entry.name === saved.profile)) profile.value = saved.profile;
    const tokenLike = profiles.filter((entry) => dbxTokenLikeName(entry.name)).length;
    if (!profiles.length) {
      profileNote.textContent = `No profiles in ${path}. Run "databricks auth login" or use a token.`;
    } else if (tokenLike) {
      profileNote.textContent = `${tokenLike} profile name${tokenLike === 1 ? ' looks' : 's look'} like an access token. Rename ${tokenLike === 1 ? 'it' : 'them'} in ${path}, and revoke the token if it is real.`;
    } else {
      profileNote.textContent = 'Read from your Databricks CLI config on this computer. Hosts are shortened here.';
    }
  }

  function currentScope() {
    const chosen = picker
      ? picker.value()
      : { catalogs: dbxSplit(catalogsInput?.value), schemas: dbxSplit(schemasInput?.value), tables: [] };
    return { ...chosen, days: dbxDays(days?.value ?? '') };
  }

  function settingsNow() {
    const settings = {
      rememberWorkspace: rememberBox.checked,
      method: method.value,
      profile: profile.value || saved.profile,
      host: host.value.trim(),
      warehouse: warehouseSelect?.value || saved.warehouse,
      ...currentScope(),
    };
    for (const [name] of DBX_OPTIONS) settings[name] = options[name].checked;
    return settings;
  }

  function save() {
    dbxWriteSettings(settingsNow());
  }

  function daysInput() {
    const input = h('input', { type: 'number', min: '1', max: '365', placeholder: String(DBX_DEFAULT_DAYS) });
    input.value = String(saved.days ?? DBX_DEFAULT_DAYS);
    return input;
  }

  function buildScope() {
    picker?.destroy();
    picker = null;
    warehouseSelect = null;
    catalogsInput = null;
    schemasInput = null;
    days = daysInput();
    const connected = state.dbx;
    if (!connected) {
      catalogsInput = h('input', { type: 'text', placeholder: 'main, sales_prod' });
      catalogsInput.value = (saved.catalogs || []).join(', ');
      schemasInput = h('input', { type: 'text', placeholder: 'optional: main.silver, main.gold' });
      schemasInput.value = (saved.schemas || []).join(', ');
      scope.replaceChildren(
        field('Lineage window (days)', days),
        field('Catalogs (comma-separated)', catalogsInput),
        field('Schemas (catalog.schema, optional)', schemasInput),
      );
      return;
    }
    const warehouses = connected.warehouses || [];
    warehouseSelect = h(
      'select',
      {},
      ...warehouses.map((warehouse) => h('option', { value: warehouse.id }, `${warehouse.name} · ${String(warehouse.state || '').toLowerCase()}`)),
    );
    const preferred = warehouses.find((warehouse) => warehouse.id === saved.warehouse)
      || warehouses.find((warehouse) => warehouse.state === 'RUNNING')
      || warehouses[0];
    if (preferred) warehouseSelect.value = preferred.id;
    picker = dbxPicker({ catalogs: connected.catalogs || [], warehouse: () => warehouseSelect?.value || '', initial: saved });
    scope.replaceChildren(
      h('div', { class: 'field-row' }, field('SQL warehouse (runs the system-table queries)', warehouseSelect), field('Lineage window (days)', days)),
      field('Catalogs, schemas and tables to import', picker.element),
    );
  }

  function connectedLine(reply) {
    const catalogs = (reply.catalogs || []).length;
    const warehouses = (reply.warehouses || []).length;
    return `${dbxConnectedText(reply)} · ${catalogs} catalogs · ${warehouses} SQL warehouses`;
  }

  function credentials() {
    switch (method.value) {
      case 'profile': return { method: 'profile', name: profile.value };
      case 'azure_cli': return { method: 'azure_cli', host: host.value };
      case 'databricks_cli': return { method: 'databricks_cli', host: host.value, profile: null };
      default: return { method: 'token', host: host.value, token: token.value };
    }
  }

  function followConnect(task) {
    watchTask(task, connection, {
      done: () => {
        if (!state.dbx) return;
        connection.set(connectedLine(state.dbx), 'ok');
        connectButton.textContent = 'Reconnect';
        buildScope();
      },
    });
  }

  async function connect() {
    const sent = credentials();
    if (busyOn('dbx-connect')) return connection.set('Already signing in, in the background.', 'busy');
    // The token lives in this one request only.
    token.value = '';
    const work = runTask({ label: 'Databricks sign-in', channel: 'dbx-connect', kind: 'databricks' }, async (task) => {
      task.status = 'Signing in…';
      followConnect(task);
      const reply = await call('dbx_connect', { credentials: sent });
      state.dbx = { ...reply, connected: true };
      task.summary = `connected to ${dbxHostText(reply.host)} as ${reply.user}`;
      save();
      renderToolbar();
      dbxShowToolbar();
      return reply;
    });
    try {
      await work;
    } catch {
      // The task tells the failure: on the connection line, or as a notice once the dialog is gone.
    }
  }

  function showResult(label, reply) {
    const summary = reply.summary;
    const stale = summary.stale ? `, ${summary.stale} no longer found (tagged stale)` : '';
    const draft = summary.draft !== null && summary.draft !== undefined ? ' In a draft, waiting for review.' : '';
    run.set(`${label}: ${summary.elements_added} added, ${summary.elements_updated} updated, ${summary.relationships_added} new flows${stale}.${draft}`, 'ok');
    const stats = reply.stats || {};
    const figure = (value, text) => h('div', { class: 'figure' }, h('strong', {}, String(value ?? 0)), h('span', {}, text));
    const parts = [
      h('h4', {}, 'Result'),
      h(
        'div',
        { class: 'figures' },
        figure(stats.tables, 'tables'),
        figure(stats.lineage_rows, 'lineage rows'),
        figure(stats.code_files ?? 0, 'notebooks read'),
        figure((summary.relationships_added || 0) + (summary.relationships_updated || 0), 'flows'),
      ),
    ];
    if (reply.files?.length) parts.push(h('p', { class: 'hint' }, `Read ${reply.files.join(', ')}`));
    for (const warning of stats.warnings || []) parts.push(warningHint(String(warning)));
    const changes = changesButton(summary, 'What the Databricks scan changed');
    if (changes) parts.push(changes);
    const views = model()?.views || [];
    for (const id of summary.views || []) {
      const view = views.find((candidate) => candidate.id === id);
      if (!view) continue;
      parts.push(h('button', {
        type: 'button', class: 'btn',
        onclick: () => {
          const dialog = document.getElementById('dialog');
          if (dialog?.open) dialog.close();
          switchView(view.id);
        },
      }, `Open ${view.name}`));
    }
    result.replaceChildren(...parts);
    hydrateIcons(result);
  }

  function followSync(task) {
    watchTask(task, run, { done: () => { if (task.result) showResult('Synced', task.result); } });
  }

  async function sync() {
    save();
    const chosen = currentScope();
    if (!chosen.catalogs.length && !chosen.schemas.length && !chosen.tables.length) {
      return run.set('Tick at least one catalog, schema or table.', 'err');
    }
    if (busyOn('dbx-progress')) return run.set('A Databricks sync is already running in the background.', 'busy');
    const request = {
      warehouse_id: warehouseSelect?.value || '',
      catalogs: chosen.catalogs,
      schemas: chosen.schemas,
      tables: chosen.tables,
      days: chosen.days,
      include_columns: options.columns.checked,
      all_columns: options.allColumns.checked,
      include_keys: options.keys.checked,
      include_entities: options.steps.checked,
      include_column_lineage: options.columnLineage.checked,
      create_views: options.views.checked,
      include_job_code: options.jobCode.checked,
      include_health: options.health.checked,
    };
    const work = runTask({ label: 'Databricks sync', channel: 'dbx-progress', kind: 'databricks' }, async (task) => {
      followSync(task);
      const reply = await call('dbx_sync', { options: request });
      // The model takes the sync even when the dialog was closed meanwhile.
      setSnapshot(reply.snapshot);
      const summary = reply.summary;
      task.summary = `${summary.elements_added} added, ${summary.elements_updated} updated, ${summary.relationships_added} new flows`;
      const views = model()?.views || [];
      task.views = (summary.views || []).map((id) => views.find((view) => view.id === id)).filter(Boolean);
      task.changes = changesButton(summary, 'What the Databricks scan changed');
      return reply;
    });
    try {
      await work;
    } catch {
      // Shown by the task, as for the sign-in.
    }
  }

  async function importFiles() {
    save();
    const chosen = currentScope();
    run.set('Choose the exported CSV/JSON files…', 'busy');
    try {
      const reply = await call('dbx_import_files', {
        options: {
          catalogs: chosen.catalogs,
          schemas: chosen.schemas,
          tables: chosen.tables,
          days: chosen.days,
          include_entities: options.steps.checked,
          create_views: options.views.checked,
        },
        paths: null,
      });
      if (reply === null) return run.set('', '');
      setSnapshot(reply.snapshot);
      showResult('Imported', reply);
    } catch (error) {
      run.set(errorText(error), 'err');
    }
  }

  async function showSql() {
    save();
    try {
      const text = await call('dbx_script', { scope: currentScope() });
      textDialog('SQL for Databricks (run in the SQL editor, download each result as CSV)', text, () =>
        saveText(text, 'quav-studio-databricks.sql', 'SQL', 'sql'));
    } catch (error) {
      run.set(errorText(error), 'err');
    }
  }

  method.addEventListener('change', () => {
    showFields();
    save();
  });
  rememberBox.addEventListener('change', () => {
    if (!rememberBox.checked) save();
  });

  openDialog(
    [
      h('h3', { class: 'dialog-title-row' }, brandTile('databricks', 'data_lake', 'teal'), 'Databricks: map your data estate and lineage'),
      h('p', { class: 'hint' }, 'Reads Unity Catalog (catalogs, schemas, tables, fields, keys) and real lineage from system.access.table_lineage: which jobs, notebooks, pipelines and dashboards read and write each table. Re-running updates the same elements and keeps your layout.'),
      dbxSection(1, 'Workspace'),
      field('Sign in with', method),
      hostField,
      rememberLabel,
      tokenField,
      profileField,
      h('div', { class: 'button-row' }, connectButton),
      connection,
      dbxSection(2, 'What to map'),
      scope,
      h('div', { class: 'dbx-options' }, ...optionBoxes),
      run,
      result,
      dialogActions(
        h('button', { type: 'button', class: 'btn', onclick: () => connectHub() }, '‹ Sources'),
        h('button', { type: 'button', class: 'btn', title: 'For locked-down workspaces: run the queries yourself', onclick: () => showSql() }, 'Show SQL'),
        h('button', { type: 'button', class: 'btn', onclick: () => importFiles() }, 'Import exported files…'),
        h('span', { class: 'grow' }),
        h('button', { class: 'btn', value: 'close' }, 'Close'),
        h('button', { type: 'button', class: 'btn primary', onclick: () => sync() }, 'Sync lineage'),
      ),
    ],
    { wide: true },
  );

  showFields();
  buildScope();
  if (state.dbx) connection.set(dbxConnectedText(state.dbx), 'ok');
  // A sign-in or sync still running in the background is followed again by the reopened dialog.
  const signingIn = busyOn('dbx-connect');
  if (signingIn) followConnect(signingIn);
  const syncing = busyOn('dbx-progress');
  if (syncing) followSync(syncing);
}

// Its card in the Connect hub.
// The connection ends in the back end and here, as the connections list asks.
async function disconnectDatabricks() {
  await call('dbx_disconnect', {});
  state.dbx = null;
}

// The connection the dialog made, kept until the program ends or the user disconnects.
defineFeature('databricks', { keys: { dbx: null } });

defineConnector('databricks', {
  cards: [
    { group: 'Data platforms', order: 10, title: 'Databricks', description: 'Unity Catalog, system-table lineage, and lineage from the code jobs run.', logo: 'databricks', glyph: 'data_lake', token: 'teal', opens: databricksDialog },
  ],
});
