'use strict';

// The "dbt / OpenLineage" dialog: a dbt project's compiled artifacts (with the jobs of a dbt
// Cloud account when one is given) or OpenLineage event files. Hosts, folders and the account
// are remembered as the user's setting allows; the dbt Cloud token lives in its field for one
// import and is emptied after it, whatever the outcome.

import { attach, lend } from '../registry.js';
import { bridge } from '../door.js';
import { h } from '../base/dom.js';
import { browserPickText, call, errorText } from '../base/backend.js';
import { commandParts } from '../shell/commands.js';
import { dialogActions, openDialog } from '../panels/dialogs.js';
import { runConnector } from './run.js';
import { remember, remembered } from './remember.js';
import { brandTile, chooseFolderInto, modeTabs, statusLine } from './dialog-parts.js';
import { defineConnector } from './hub.js';

attach('connectors/dbt');

lend(commandParts, { dbtDialog });

const DBT_STORE_KEY = 'quav-studio-dbt';
const DBT_CLOUD_DEFAULT_HOST = 'cloud.getdbt.com';

function dbtField(label, control) {
  return h('label', { class: 'field' }, h('span', {}, label), control);
}

function dbtTextInput(value, placeholder, attrs = {}) {
  const input = h('input', { type: 'text', autocomplete: 'off', placeholder, ...attrs });
  input.value = value ?? '';
  return input;
}

export function dbtDialog() {
  const saved = remembered(DBT_STORE_KEY);
  const path = dbtTextInput(saved.path, 'dbt project folder, its target folder, or manifest.json');
  const host = dbtTextInput(saved.host, 'xy12345.eu-west-1.snowflakecomputing.com or myserver.database.windows.net');
  const cloudHost = dbtTextInput(saved.cloudHost, DBT_CLOUD_DEFAULT_HOST);
  const cloudAccount = dbtTextInput(saved.cloudAccount, 'e.g. 12345', { inputmode: 'numeric' });
  const token = h('input', {
    type: 'password',
    autocomplete: 'new-password',
    placeholder: 'Service token or personal access token (read only is enough)',
  });
  let eventFiles = [];
  const fileList = h('div', { class: 'hint dbt-files' });
  const showFiles = () => {
    fileList.replaceChildren(...(eventFiles.length ? eventFiles.map((file) => h('div', {}, file)) : ['No files chosen.']));
  };
  showFiles();

  // A manifest.json the browser's picker read, while the field still shows its name: the back end
  // cannot open a file a browser names without its folder.
  let pickedManifest = null;
  path.addEventListener('input', () => {
    pickedManifest = null;
  });
  const chooseFolder = h('button', { type: 'button', class: 'btn', onclick: () => chooseFolderInto(path) }, 'Folder…');
  const chooseManifest = h('button', {
    type: 'button', class: 'btn',
    onclick: async () => {
      if (!(await bridge.fileDialogs())) {
        const picked = await browserPickText(['json']).catch((error) => {
          status.set(errorText(error), 'err');
          return null;
        });
        if (!picked) return;
        path.value = picked.name;
        pickedManifest = picked.content;
        return;
      }
      const paths = await call('pick_paths', {
        title: 'Choose manifest.json', filterName: 'dbt manifest', extensions: ['json'], multiple: false,
      }).catch(() => []);
      if (paths && paths.length) path.value = paths[0];
    },
  }, 'manifest.json…');
  const chooseEvents = h('button', {
    type: 'button', class: 'btn',
    onclick: async () => {
      const paths = await call('pick_paths', {
        title: 'Choose OpenLineage event files', filterName: 'OpenLineage events',
        extensions: ['json', 'jsonl', 'ndjson', 'log'], multiple: true,
      }).catch(() => []);
      if (paths && paths.length) {
        eventFiles = [...paths];
        showFiles();
      }
    },
  }, h('i', { 'data-icon': 'ui-upload', 'aria-hidden': 'true' }), 'Choose event files…');

  const cloud = h(
    'details',
    { class: 'dbt-cloud', open: Boolean(saved.cloudAccount) },
    h('summary', {}, 'dbt Cloud jobs (optional): when they run and what they build'),
    dbtField('Access URL host', cloudHost),
    dbtField('Account id', cloudAccount),
    dbtField('Token', token),
    h('p', { class: 'hint' }, 'Reads the account’s jobs: each becomes a dbt Cloud job with its schedule (dbt Cloud runs cron in UTC, or after another job), linked to the models its dbt build / run selectors pick. The token is used for this read and not saved.'),
  );
  const dbtPane = h(
    'div',
    { class: 'dbt-pane' },
    dbtField('Project', h('div', { class: 'path-row' }, path, chooseFolder, chooseManifest)),
    dbtField('Warehouse host (SQL adapters)', host),
    cloud,
    h('p', { class: 'hint' }, 'Reads target/manifest.json (run dbt compile or dbt docs generate first) and catalog.json if present. Models, seeds, snapshots and sources become warehouse tables with ref() lineage; exposures become the dashboards and apps that use them; relationships, unique and not_null tests become keys. Databricks projects use Unity Catalog names, so they land on the tables the Databricks connector found. For Snowflake, SQL Server or Postgres, give the warehouse host to match those connectors.'),
  );
  const olPane = h(
    'div',
    { class: 'ol-pane' },
    h('div', { class: 'button-row' }, chooseEvents),
    fileList,
    h('p', { class: 'hint' }, 'Run events from Airflow, Spark, dbt, Flink, Great Expectations or Marquez exports (JSON, a JSON array, or one event per line). Jobs become pipelines between the datasets they read and write; schema and column-lineage facets add columns and column-level lineage.'),
  );
  const [tabs, openMode] = modeTabs([['dbt', 'dbt'], ['ol', 'OpenLineage']], saved.mode === 'ol' ? 'ol' : 'dbt', { dbt: dbtPane, ol: olPane });
  const status = statusLine();
  // The runner's task watchers look for the line's element to know the dialog still shows it.
  status.element = status;
  const result = h('div', { class: 'connector-result' });

  async function runImport() {
    const settings = {
      path: path.value.trim(),
      host: host.value.trim(),
      mode: openMode(),
      cloudHost: cloudHost.value.trim(),
      cloudAccount: cloudAccount.value.trim(),
    };
    remember(DBT_STORE_KEY, settings);
    if (settings.mode === 'ol') {
      if (!eventFiles.length) return status.set('Choose event files first', 'err');
      return runConnector(status, result, 'OpenLineage', 'openlineage_import', { paths: eventFiles });
    }
    if (!settings.path) return status.set('Choose the dbt project', 'err');
    const typedToken = token.value.trim();
    if (settings.cloudAccount && !typedToken) return status.set('Enter a dbt Cloud token, or clear the account id', 'err');
    const cloudArgs = settings.cloudAccount && typedToken
      ? { host: settings.cloudHost, account: settings.cloudAccount, token: typedToken }
      : null;
    try {
      const options = { path: settings.path, host: settings.host, ...(pickedManifest === null ? {} : { manifest: pickedManifest }) };
      await runConnector(status, result, 'dbt', 'dbt_import', { options, cloud: cloudArgs });
    } finally {
      token.value = '';
    }
  }

  openDialog(
    [
      h('h3', { class: 'dialog-title-row' }, brandTile('dbt', 'pipeline', 'coral'), 'dbt / OpenLineage'),
      tabs,
      dbtPane,
      olPane,
      status,
      result,
      dialogActions(
        h('span', { class: 'grow' }),
        h('button', { class: 'btn', value: 'close' }, 'Close'),
        h('button', {
          type: 'button', class: 'btn primary',
          onclick: () => runImport(),
        }, h('i', { 'data-icon': 'ui-refresh', 'aria-hidden': 'true' }), 'Import'),
      ),
    ],
    { wide: true },
  );
}

// Its card in the Connect hub.
defineConnector('dbt', {
  cards: [
    { group: 'Files & standards', order: 30, title: 'dbt / OpenLineage', description: 'dbt manifest.json lineage, keys from tests, exposures; OpenLineage events from Airflow, Spark and more.', logo: 'dbt', glyph: 'pipeline', token: 'coral', opens: dbtDialog },
  ],
});
