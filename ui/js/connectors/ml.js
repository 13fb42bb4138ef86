'use strict';

// The ML models dialog: pick catalogs of the connected Databricks workspace and trace their
// registered models (versions, training data and code, serving) into the model. It borrows the
// connection the Databricks dialog keeps in `state.dbx`; without one it offers that dialog.

import { attach } from '../registry.js';
import { h } from '../base/dom.js';
import { state } from '../base/state.js';
import { htmlTile } from '../base/logos.js';
import { field } from '../shell/form-controls.js';
import { openDialog } from '../panels/dialogs.js';
import { runConnector } from './run.js';
import { remember, remembered } from './remember.js';
import { previewNote, statusLine } from './dialog-parts.js';
import { defineConnector } from './hub.js';
import { databricksDialog, dbxConnectedText } from './databricks.js';

attach('connectors/ml');

const ML_STORE_KEY = 'quav-studio-ml';
// Catalogs every workspace has that hold no models of the user's own.
const ML_HIDDEN_CATALOGS = new Set(['system', 'samples', '__databricks_internal']);
const ML_DEFAULT_VERSIONS = 3;
const ML_MOST_VERSIONS = 50;

// An empty field, 0 or anything that is not a number reads as the default; others are held to 1-50.
export function mlVersionCount(text) {
  const number = Math.trunc(Number(String(text ?? '').trim()));
  if (!Number.isFinite(number) || number === 0 || String(text ?? '').trim() === '') return ML_DEFAULT_VERSIONS;
  return Math.min(ML_MOST_VERSIONS, Math.max(1, number));
}

function mlCatalogNames(connection) {
  return (connection?.catalogs || [])
    .map((catalog) => (typeof catalog === 'string' ? catalog : catalog?.name))
    .filter((name) => name && !ML_HIDDEN_CATALOGS.has(name));
}

export function mlModelsDialog() {
  const saved = remembered(ML_STORE_KEY);
  const connection = state.dbx;
  const wanted = new Set(saved.catalogs || []);

  const names = mlCatalogNames(connection);
  const catalogBox = names.length
    ? h('div', { class: 'db-pick' }, ...names.map((name) => {
      const box = h('input', { type: 'checkbox', value: name });
      box.checked = wanted.has(name);
      return h('label', { class: 'check' }, box, h('span', {}, name));
    }))
    : h('p', { class: 'hint' }, 'Connect to list catalogs.');
  const versions = h('input', { type: 'number', min: '1', max: String(ML_MOST_VERSIONS), step: '1' });
  versions.value = String(saved.versions ?? ML_DEFAULT_VERSIONS);
  const codeBox = h('input', { type: 'checkbox' });
  codeBox.checked = saved.code !== false;

  const connectionLine = statusLine();
  if (connection) {
    connectionLine.set(dbxConnectedText(connection), 'ok');
  } else {
    connectionLine.replaceChildren(
      'Not connected. ',
      h('a', {
        href: '#',
        onclick: (event) => {
          event.preventDefault();
          document.getElementById('dialog')?.close();
          databricksDialog();
        },
      }, 'Connect to Databricks…'),
    );
  }
  const status = statusLine();
  // The runner's task watchers look for the line's element to know the dialog still shows it.
  status.element = status;
  const result = h('div', { class: 'connector-result' });

  const ticked = () => [...catalogBox.querySelectorAll('input[type="checkbox"]')].filter((box) => box.checked).map((box) => box.value);

  async function importModels() {
    if (!state.dbx) return status.set('Connect to Databricks first.', 'err');
    const options = { catalogs: ticked(), versions: mlVersionCount(versions.value), code: codeBox.checked };
    remember(ML_STORE_KEY, options);
    await runConnector(status, result, 'ML models', 'dbx_ml_scan', { options });
  }

  const importButton = h('button', { type: 'button', class: 'btn primary', onclick: () => importModels() }, 'Import models');
  importButton.disabled = !connection;

  openDialog(
    [
      h('h3', { class: 'dialog-title-row' }, htmlTile('ml_model', 'purple'), 'ML models in Unity Catalog'),
      previewNote('ML model tracing'),
      h('p', { class: 'hint' }, 'Traces each registered model: its versions and aliases, the model type (MLflow flavor and estimator), the input columns it takes, the tables it was trained on and the feature tables and functions it looks up, the MLflow run’s metrics and parameters, the notebook or file that trained it with the functions in it that prepare features, train, evaluate or score, and the serving endpoints that serve each version.'),
      connectionLine,
      // Not a <label>: the box holds labels of its own.
      h('div', { class: 'field' }, h('span', {}, 'Catalogs (none ticked: every catalog you can see)'), catalogBox),
      field('Newest versions per model (aliased versions are always included)', versions),
      h('label', { class: 'check' }, codeBox, h('span', {}, 'Read the training notebooks and their functions')),
      h('p', { class: 'hint' }, 'Needs USE CATALOG / USE SCHEMA and EXECUTE (or BROWSE) on the models, read access to their MLflow experiments, and read access to the notebooks. Code kept in Git is linked by repository and commit, not read.'),
      status,
      result,
      h('div', { class: 'dialog-actions' },
        h('button', { class: 'btn', value: 'close' }, 'Close'),
        importButton),
    ],
    { wide: true },
  );
}

// Its card in the Connect hub.
defineConnector('ml', {
  cards: [
    { group: 'Data platforms', order: 30, title: 'ML models (Databricks)', description: 'Unity Catalog models and versions: model type, input columns, the data and code that trained them, and where they are served.', glyph: 'ml_model', token: 'purple', opens: mlModelsDialog, preview: true },
  ],
});
