'use strict';

// The Power BI dialog: sign in, list the workspaces the identity sees, tick the ones to read and
// scan them; or import an admin scanner result saved earlier, pasted or loaded from a file. The
// sign-in choice (without its secrets), the two check boxes and the ticked workspaces are
// remembered as the user's setting allows; no token is ever stored.

import { attach, lend } from '../registry.js';
import { h } from '../base/dom.js';
import { invoke, pickTextFile } from '../base/backend.js';
import { commandParts } from '../shell/commands.js';
import { openDialog } from '../panels/dialogs.js';
import { runConnector } from './run.js';
import { remember, remembered } from './remember.js';
import { brandTile, modeTabs, statusLine } from './dialog-parts.js';
import { defineConnector } from './hub.js';
import { entraFields } from './entra.js';

attach('connectors/powerbi');

lend(commandParts, { powerBiDialog });

const POWERBI_STORE_KEY = 'quav-studio-pbi';

function powerBiCheck(checked, text) {
  const box = h('input', { type: 'checkbox' });
  box.checked = checked;
  return [box, h('label', { class: 'check' }, box, h('span', {}, text))];
}

export function powerBiDialog() {
  const saved = remembered(POWERBI_STORE_KEY);
  const entra = entraFields(saved.entra || { method: saved.signIn === 'token' ? 'token' : 'azure_cli' }, { label: 'Sign in with' });
  const workspaceBox = h('div', { class: 'db-pick' });
  const [adminBox, adminRow] = powerBiCheck(saved.admin !== false,
    'Use the admin scanner API (full lineage, table schemas and Power Query sources; needs Fabric / Power BI admin rights)');
  const [refreshBox, refreshRow] = powerBiCheck(saved.refreshes !== false,
    'Refresh history and schedules: the last 20 refreshes of each semantic model and dataflow (failures, duration, last successful refresh) and each model’s scheduled refresh times, for the Load schedule. Needs access to the workspaces.');
  const status = statusLine();
  // The runner's task watchers look for the line's element to know the dialog still shows it.
  status.element = status;
  const result = h('div', { class: 'connector-result' });

  const livePane = h(
    'div',
    { class: 'mode-pane' },
    entra.el,
    h('div', { class: 'button-row' }, h('button', { type: 'button', class: 'btn', onclick: () => listWorkspaces() }, 'List workspaces')),
    workspaceBox,
    adminRow,
    refreshRow,
    h('p', { class: 'hint' }, 'Maps workspaces, semantic models (tables, columns, measures), dataflows and reports, and their data sources. With the scanner, each table’s Power Query source is read to link it to the warehouse table it comes from (SQL Server, Snowflake, Databricks), so lineage runs from source tables to reports.'),
  );
  const text = h('textarea', {
    class: 'code edit', rows: '10', spellcheck: 'false',
    placeholder: 'Paste a Power BI scanner result (GET admin/workspaces/scanResult/{id}) here, or load the saved JSON file.',
  });
  const filePane = h(
    'div',
    { class: 'mode-pane' },
    text,
    h('div', { class: 'button-row' }, h('button', { type: 'button', class: 'btn', onclick: () => loadFile() },
      h('i', { 'data-icon': 'ui-upload', 'aria-hidden': 'true' }), 'Load file…')),
  );
  const [tabs, openMode] = modeTabs([['live', 'Connect'], ['offline', 'Scanner result file']], 'live',
    { live: livePane, offline: filePane });

  const auth = () => ({ token: '', entra: entra.value() });
  const ticked = () => [...workspaceBox.querySelectorAll('input[type="checkbox"]')].filter((box) => box.checked).map((box) => box.value);

  // Each write keeps the record's other members.
  function store(members) {
    remember(POWERBI_STORE_KEY, { ...remembered(POWERBI_STORE_KEY), ...members });
  }
  const options = () => ({ entra: entra.saved(), admin: adminBox.checked, refreshes: refreshBox.checked });

  async function listWorkspaces() {
    const problem = entra.missing();
    if (problem) return status.set(problem, 'err');
    status.set('Signing in…', 'busy');
    let rows;
    try {
      rows = await invoke('pbi_workspaces', { auth: auth() });
    } catch (error) {
      status.set(String(error?.message ?? error), 'err');
      return;
    }
    store(options());
    const wanted = new Set(remembered(POWERBI_STORE_KEY).workspaces || []);
    workspaceBox.replaceChildren(...rows.map((row) => {
      const box = h('input', { type: 'checkbox', value: row.id });
      box.checked = wanted.has(row.id);
      return h('label', { class: 'check' }, box, h('span', {}, row.name));
    }));
    status.set(`${rows.length} workspaces. Choose which to scan (none = all).`, 'ok');
  }

  async function loadFile() {
    let file;
    try {
      file = await pickTextFile({ title: 'Choose a Power BI scanner result', filterName: 'JSON', extensions: ['json'] });
    } catch {
      return;
    }
    if (file) text.value = file.content;
  }

  async function run() {
    store(options());
    if (openMode() === 'offline') {
      if (!text.value.trim()) return status.set('Paste or load a scanner result first', 'err');
      return runConnector(status, result, 'Power BI', 'pbi_import_text', { text: text.value });
    }
    const workspaces = ticked();
    store({ workspaces });
    try {
      await runConnector(status, result, 'Power BI', 'pbi_scan', {
        auth: auth(),
        options: { workspaces, admin: adminBox.checked, refreshes: refreshBox.checked },
      });
    } finally {
      entra.clearSecrets();
    }
  }

  openDialog(
    [
      h('h3', { class: 'dlg-title' }, brandTile('powerbi', 'report', 'amber'), 'Power BI'),
      tabs,
      livePane,
      filePane,
      status,
      result,
      h('div', { class: 'dialog-actions' },
        h('button', { class: 'btn', value: 'close' }, 'Close'),
        h('button', { type: 'button', class: 'btn primary', onclick: () => run() },
          h('i', { 'data-icon': 'ui-refresh', 'aria-hidden': 'true' }), 'Import')),
    ],
    { wide: true },
  );
}

// Its card in the Connect hub.
defineConnector('powerbi', {
  cards: [
    { group: 'Cloud & runtime', order: 20, title: 'Power BI', description: 'Workspaces, semantic models, reports, dataflows, and the warehouse tables behind them.', logo: 'powerbi', glyph: 'report', token: 'amber', opens: powerBiDialog },
  ],
});
