'use strict';

// The "APIs" dialog: one service's OpenAPI, Swagger or GraphQL description, fetched from an
// address or loaded from a file, or a search of every system in the model whose address is
// known. The header value lives in its field while the dialog is open and is never stored; in
// the search it goes only to the rows ticked "send credentials".

import { attach, lend } from '../registry.js';
import { bridge } from '../door.js';
import { h } from '../base/dom.js';
import { elementKindLabel, model } from '../base/state.js';
import { invoke, pickTextFile, setSnapshot } from '../base/backend.js';
import { htmlTile } from '../base/logos.js';
import { commandParts } from '../shell/commands.js';
import { field } from '../shell/form-controls.js';
import { inspectorParts } from '../panels/inspector.js';
import { dialogActions, openDialog } from '../panels/dialogs.js';
import { CONNECTOR_CHANNEL, runConnector } from './run.js';
import { remember, remembered } from './remember.js';
import { modeTabs, statusLine } from './dialog-parts.js';
import { defineConnector } from './hub.js';

attach('connectors/api');

lend(commandParts, { apiDialog });
lend(inspectorParts, { apiDialog, apiKinds, elementUrl });

const API_STORE_KEY = 'quav-studio-api';

const API_KINDS = new Set(['application', 'service', 'api', 'api_gateway', 'software_system', 'container', 'user_interface']);

// For the modules that load before this one, which take it as a lent part.
function apiKinds() {
  return API_KINDS;
}

// Where an element can be reached over HTTP: its spec, url or endpoint property when that is an
// http(s) address, else "https://" and its host; empty when there is none.
export function elementUrl(element) {
  const properties = element?.properties || {};
  const candidate = properties['api.spec_url'] || properties.url || properties.endpoint || '';
  if (/^https?:\/\//i.test(candidate)) return candidate;
  const host = properties.host || String(properties['key.host'] || '').split(',')[0].trim();
  return host ? `https://${host}` : '';
}

function apiTextInput(value, placeholder, attrs = {}) {
  const input = h('input', { type: 'text', autocomplete: 'off', placeholder, ...attrs });
  input.value = value ?? '';
  return input;
}

function authFields(saved) {
  const choice = h(
    'select',
    { class: 'api-auth-header' },
    h('option', { value: '' }, 'No authentication'),
    h('option', { value: 'Authorization' }, 'Authorization header (Bearer …)'),
    h('option', { value: 'x-api-key' }, 'x-api-key header'),
    h('option', { value: 'Ocp-Apim-Subscription-Key' }, 'Azure API Management key'),
    h('option', { value: 'custom' }, 'Other header…'),
  );
  const known = [...choice.options].some((option) => option.value === saved.header);
  choice.value = known ? saved.header : '';
  const custom = apiTextInput(saved.custom, 'Header name', { class: 'api-auth-custom' });
  const value = h('input', {
    type: 'password',
    class: 'api-auth-value',
    autocomplete: 'off',
    placeholder: 'e.g. Bearer eyJ0eXAi… (kept in memory only)',
  });
  const customField = field('Header name', custom);
  const valueField = field('Value', value);
  const showFields = () => {
    customField.hidden = choice.value !== 'custom';
    valueField.hidden = choice.value === '';
  };
  choice.addEventListener('change', showFields);
  requestAnimationFrame(showFields);
  const row = h('div', { class: 'field-row api-auth' }, field('Authentication', choice), customField, valueField);
  return {
    row,
    get: () => ({ header: choice.value === 'custom' ? custom.value.trim() : choice.value, value: value.value }),
    keep: () => ({ header: choice.value, custom: custom.value.trim() }),
  };
}

function apiOwnerChoice(attachTo) {
  const owners = (model()?.elements || [])
    .filter((element) => API_KINDS.has(element.kind))
    .sort((a, b) => a.name.localeCompare(b.name));
  const select = h(
    'select',
    { class: 'api-owner' },
    h('option', { value: '' }, 'Match by host (automatic)'),
    ...owners.map((element) => h('option', { value: element.id }, `${element.name} (${elementKindLabel(element)})`)),
  );
  select.value = attachTo && owners.some((element) => element.id === attachTo) ? attachTo : '';
  return select;
}

function apiCandidateRows(candidates) {
  return candidates.map((element) => {
    const url = elementUrl(element);
    const ticked = h('input', { type: 'checkbox', class: 'api-pick', value: element.id, checked: true });
    const credentials = h('input', { type: 'checkbox', class: 'api-send-credentials', title: 'Send the header to this system' });
    const cell = h('span', { class: 'api-result' });
    const row = h(
      'div',
      { class: 'api-candidate', dataset: { id: element.id } },
      h('label', {}, ticked, ' ', element.name),
      h('code', {}, url),
      h('label', { class: 'api-credentials' }, credentials, ' send credentials'),
      cell,
    );
    return { element, url, ticked, credentials, cell, row };
  });
}

export function apiDialog(options = {}) {
  const saved = remembered(API_STORE_KEY);
  const auth = authFields(saved);
  const address = apiTextInput(
    options.url || '',
    'https://api.example.com  ·  https://api.example.com/swagger/v1/swagger.json  ·  https://api.example.com/graphql',
    { class: 'api-url' },
  );
  const owner = apiOwnerChoice(options.attachTo);
  let spec = '';
  let specName = '';
  const specNote = h('span', { class: 'hint api-spec-note' });
  const loadSpec = h(
    'button',
    {
      type: 'button',
      class: 'btn',
      onclick: async () => {
        const file = await pickTextFile({
          title: 'Choose an OpenAPI / Swagger file or GraphQL introspection result',
          filterName: 'API descriptions',
          extensions: ['json', 'yaml', 'yml'],
        }).catch(() => null);
        if (!file) return;
        spec = file.content;
        specName = file.name;
        specNote.textContent = `Using ${file.name} instead of fetching.`;
      },
    },
    h('i', { 'data-icon': 'ui-upload', 'aria-hidden': 'true' }),
    'Load spec file…',
  );
  const onePane = h(
    'div',
    { class: 'api-one' },
    field('Service or spec URL', address),
    field('Belongs to', owner),
    h('div', { class: 'button-row' }, loadSpec, specNote),
    h('p', { class: 'hint' }, 'Given a base URL, Ruvek tries the usual places an API describes itself (/openapi.json, /swagger/v1/swagger.json, /v3/api-docs, /graphql and more). The API becomes an element listing its operations; its request and response models become data models with their links, so callers found in code connect through to the data the API serves.'),
  );

  const candidates = (model()?.elements || []).filter((element) => API_KINDS.has(element.kind) && elementUrl(element));
  const rows = apiCandidateRows(candidates);
  const findPane = h(
    'div',
    { class: 'api-find' },
    h('p', { class: 'hint' }, `${candidates.length} system(s) in the model have a host or URL. Ruvek asks each one for an API description, six at a time.`),
    ...(rows.length
      ? rows.map((entry) => entry.row)
      : [h('p', { class: 'hint' }, 'No systems in the model have a known host yet. Scan code, Azure or SQL Server first, or add a "host" or "url" property to a system.')]),
  );
  const [tabs, openMode] = modeTabs([['one', 'One service'], ['find', `Find APIs in the model (${candidates.length})`]], 'one', { one: onePane, find: findPane });
  const status = statusLine();
  status.element = status;
  const result = h('div', { class: 'connector-result' });

  async function importOne() {
    remember(API_STORE_KEY, auth.keep());
    const url = address.value.trim();
    if (!spec && !url) return status.set('Enter a URL or load a spec file', 'err');
    await runConnector(status, result, 'API', 'api_import', {
      options: { url, spec, auth: auth.get(), attach_to: owner.value || null, file_name: specName },
    });
  }

  async function probeAll() {
    remember(API_STORE_KEY, auth.keep());
    const chosen = rows.filter((entry) => entry.ticked.checked);
    if (!chosen.length) return status.set('Choose at least one system', 'err');
    const targets = chosen.map((entry) => entry.url);
    const authTargets = chosen.filter((entry) => entry.credentials.checked).map((entry) => entry.url);
    status.set('Checking…', 'busy');
    const stop = bridge.listen(CONNECTOR_CHANNEL, (text) => status.set(String(text), 'busy'));
    let results;
    try {
      results = await invoke('api_probe', { targets, auth: auth.get(), auth_targets: authTargets });
    } catch {
      return;
    } finally {
      stop();
    }
    const byTarget = new Map(results.map((record) => [record.target, record]));
    const found = [];
    for (const entry of chosen) {
      const record = byTarget.get(entry.url);
      if (record?.found) {
        found.push({ entry, location: record.found });
        entry.cell.className = 'api-result ok';
        entry.cell.textContent = `${record.kind === 'graphql' ? 'GraphQL' : 'OpenAPI'} found`;
        entry.cell.title = record.found;
      } else {
        entry.cell.className = 'api-result no';
        entry.cell.textContent = 'none';
        entry.cell.title = record?.error || '';
      }
    }
    if (!found.length) return status.set('No API descriptions found. Services may need authentication, or may not publish one.', 'err');
    status.set(`Found ${found.length} API description(s). Importing…`, 'busy');
    let added = 0;
    for (const { entry, location } of found) {
      try {
        const reply = await invoke('api_import', {
          options: { url: location, auth: entry.credentials.checked ? auth.get() : { header: '', value: '' }, attach_to: entry.element.id },
        });
        setSnapshot(reply.snapshot);
        added += reply.summary?.elements_added || 0;
      } catch (error) {
        entry.cell.className = 'api-result no';
        entry.cell.textContent = String(error);
      }
    }
    status.set(`Imported ${found.length} API(s): ${added} elements added.`, 'ok');
  }

  openDialog(
    [
      h('h3', { class: 'dialog-title-row' }, htmlTile('api', 'purple'), 'APIs (OpenAPI / Swagger / GraphQL)'),
      tabs,
      onePane,
      findPane,
      auth.row,
      status,
      result,
      dialogActions(
        h('span', { class: 'grow' }),
        h('button', { class: 'btn', value: 'close' }, 'Close'),
        h('button', {
          type: 'button', class: 'btn primary',
          onclick: () => (openMode() === 'find' ? probeAll() : importOne()),
        }, h('i', { 'data-icon': 'ui-plug', 'aria-hidden': 'true' }), 'Connect'),
      ),
    ],
    { wide: true },
  );
}

// Its card in the Connect hub.
defineConnector('api', {
  cards: [
    { group: 'Cloud & runtime', order: 30, title: 'APIs', description: 'OpenAPI / Swagger and GraphQL: operations and data models, for one service or every system in the model.', glyph: 'api', token: 'purple', opens: apiDialog },
  ],
});
