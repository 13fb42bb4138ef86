'use strict';

// The Azure dialog: sign in, list the subscriptions the identity sees, tick the ones to map and
// choose what to read beside the resources (Data Factory pipelines, Application Insights runtime
// calls, App Service settings). The sign-in choice (without its secrets), the ticked subscriptions,
// the resource groups and the options are remembered as the user's setting allows; no secret,
// key password or token is ever stored.

import { attach } from '../registry.js';
import { h } from '../base/dom.js';
import { invoke } from '../base/backend.js';
import { field } from '../shell/form-controls.js';
import { dialogActions, openDialog } from '../panels/dialogs.js';
import { runConnector } from './run.js';
import { remember, remembered } from './remember.js';
import { brandTile, statusLine } from './dialog-parts.js';
import { connectHub, defineConnector } from './hub.js';
import { ENTRA_TOKEN_METHODS, entraFields } from './entra.js';

attach('connectors/azure');

const AZURE_STORE_KEY = 'quav-studio-azure';

function azureSection(step, title, ...content) {
  return h('div', { class: 'dlg-section' }, h('h4', {}, h('span', { class: 'step' }, step), title), ...content);
}

function azureCheck(checked, text) {
  const box = h('input', { type: 'checkbox' });
  box.checked = checked;
  return [box, h('label', { class: 'check' }, box, h('span', {}, text))];
}

// The runtime window as sent: a whole number of days, 7 when the box is empty or 0.
function azureRuntimeDays(text) {
  const days = Number(text);
  return Number.isFinite(days) && days > 0 ? Math.floor(days) : 7;
}

// Comma-separated names, each trimmed, the empty ones dropped.
function azureResourceGroups(text) {
  return String(text).split(',').map((name) => name.trim()).filter(Boolean);
}

export function azureDialog() {
  const saved = remembered(AZURE_STORE_KEY);
  const wanted = new Set(saved.subscriptions || []);
  const entra = entraFields(saved.entra || {}, { only: ENTRA_TOKEN_METHODS, label: 'Sign in with' });
  const signInStatus = statusLine();
  const subscriptionBox = h('div', { class: 'db-pick' });
  const groups = h('input', {
    type: 'text', autocomplete: 'off', placeholder: 'optional: rg-data-prod, rg-apps-prod',
    value: (saved.groups || []).join(', '),
  });
  const days = h('input', { type: 'number', min: '1', max: '90', 'aria-label': 'Runtime window (days)' });
  days.value = String(Number.isFinite(saved.days) ? saved.days : 7);
  const [adfBox, adfRow] = azureCheck(saved.adf !== false, 'Data Factory pipelines');
  const [runtimeBox, runtimeRow] = azureCheck(saved.runtime !== false, 'Runtime calls (Application Insights)');
  const [settingsBox, settingsRow] = azureCheck(saved.settings === true, 'App Service settings');
  const scanStatus = statusLine();
  // The runner's task watchers look for the line's element to know the dialog still shows it.
  scanStatus.element = scanStatus;
  const result = h('div', { class: 'connector-result' });

  const chooser = azureSection(
    '2', 'What to map',
    field('Subscriptions', subscriptionBox),
    h('div', { class: 'field-row' }, field('Only these resource groups', groups), field('Runtime window (days)', days)),
    adfRow,
    runtimeRow,
    settingsRow,
    h('p', { class: 'hint' }, 'App settings: only the hostnames they point at are kept; values (passwords, keys) are discarded immediately.'),
  );
  chooser.classList.add('disabled');

  const ticked = () =>
    [...subscriptionBox.querySelectorAll('input[type="checkbox"]')].filter((box) => box.checked).map((box) => box.value);

  // Each write keeps the record's other members.
  function store(members) {
    remember(AZURE_STORE_KEY, { ...remembered(AZURE_STORE_KEY), ...members });
  }

  async function signIn() {
    const problem = entra.missing();
    if (problem) return signInStatus.set(problem, 'err');
    store({ entra: entra.saved() });
    signInStatus.set('Signing in…', 'busy');
    let rows;
    try {
      rows = await invoke('azure_subscriptions', { auth: entra.value() });
    } catch (error) {
      signInStatus.set(String(error?.message ?? error), 'err');
      return;
    }
    subscriptionBox.replaceChildren(...rows.map((row) => {
      const box = h('input', { type: 'checkbox', value: row.id });
      box.checked = wanted.has(row.id) || rows.length === 1;
      return h('label', { class: 'check', title: row.id }, box, h('span', {}, row.name));
    }));
    signInStatus.set(`Signed in · ${rows.length} subscription${rows.length === 1 ? '' : 's'}`, 'ok');
    chooser.classList.remove('disabled');
  }

  async function map() {
    const subscriptions = ticked();
    if (!subscriptions.length) return scanStatus.set('Choose at least one subscription.', 'err');
    const resourceGroups = azureResourceGroups(groups.value);
    store({
      subscriptions,
      groups: resourceGroups,
      settings: settingsBox.checked,
      adf: adfBox.checked,
      runtime: runtimeBox.checked,
      days: Number(days.value),
      entra: entra.saved(),
    });
    try {
      await runConnector(scanStatus, result, 'Mapped', 'azure_scan', {
        options: {
          subscriptions,
          resource_groups: resourceGroups,
          include_app_settings: settingsBox.checked,
          include_data_factory: adfBox.checked,
          include_runtime: runtimeBox.checked,
          runtime_days: azureRuntimeDays(days.value),
          create_views: true,
          auth: entra.value(),
        },
      });
    } finally {
      entra.clearSecrets();
    }
  }

  openDialog(
    [
      h('h3', { class: 'dialog-title-row' }, brandTile('azure', 'cloud_region', 'gray'), 'Azure: estate, wiring, pipelines and runtime'),
      h('p', { class: 'dlg-sub' }, 'Read-only. Resource Graph lists what exists; private endpoints and VNet integration show how it is wired; Data Factory shows how data moves; Application Insights shows who actually calls whom.'),
      azureSection(
        '1', 'Sign in',
        entra.el,
        h('div', { class: 'button-row' }, h('button', { type: 'button', class: 'btn', onclick: () => signIn() },
          h('i', { 'data-icon': 'ui-plug', 'aria-hidden': 'true' }), 'Sign in and list subscriptions')),
        signInStatus,
      ),
      chooser,
      scanStatus,
      result,
      dialogActions(
        h('button', { type: 'button', class: 'btn', onclick: () => { document.getElementById('dialog')?.close(); connectHub(); } }, '‹ Sources'),
        h('span', { class: 'grow' }),
        h('button', { class: 'btn', value: 'close' }, 'Close'),
        h('button', { type: 'button', class: 'btn primary', onclick: () => map() },
          h('i', { 'data-icon': 'ui-refresh', 'aria-hidden': 'true' }), 'Map Azure'),
      ),
    ],
    { wide: true },
  );
}

// Its card in the Connect hub.
defineConnector('azure', {
  cards: [
    { group: 'Cloud & runtime', order: 10, title: 'Azure', description: 'Every resource, private endpoints, app settings, Data Factory pipelines and Application Insights runtime calls.', logo: 'azure', glyph: 'cloud_region', token: 'gray', opens: azureDialog },
  ],
});
