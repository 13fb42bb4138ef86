'use strict';

// The "Schedulers and orchestrators" dialog: one scheduler, service or schedule file per run,
// read by the back end's scheduler import. Non-secret fields are remembered per tool as the
// user's setting allows; passwords, tokens and keys live in their inputs for one run and are
// emptied after it, whatever the outcome.

import { attach, lend } from '../registry.js';
import { h } from '../base/dom.js';
import { call } from '../base/backend.js';
import { htmlTile } from '../base/logos.js';
import { commandParts } from '../shell/commands.js';
import { field } from '../shell/form-controls.js';
import { dialogActions, openDialog } from '../panels/dialogs.js';
import { runConnector } from './run.js';
import { remember, remembered } from './remember.js';
import { previewNote, statusLine } from './dialog-parts.js';
import { defineConnector } from './hub.js';
import { ENTRA_TOKEN_METHODS, entraFields } from './entra.js';

attach('connectors/schedulers');

lend(commandParts, { schedulersDialog });

const SCHEDULER_STORE_KEY = 'quav-studio-sched';

// In the order the select lists them; the first is the default.
const SCHEDULERS = [
  {
    tool: 'airflow',
    label: 'Apache Airflow',
    fields: [
      { key: 'url', label: 'Airflow address', placeholder: 'https://airflow.example.com' },
      { key: 'user', label: 'User (optional)', placeholder: 'for basic sign-in' },
      { key: 'secret', label: 'Password or token', secret: true },
    ],
    hint: 'Reads Airflow 2 or 3 through its REST interface (managed Airflow services too): each DAG with its schedule and time zone, its recent runs, and the datasets or assets it reads and writes. Sign in with a user and password, or leave the user empty and paste a token.',
  },
  {
    tool: 'file',
    label: 'Schedule file (CSV, JSON, Control-M, AutoSys)',
    fields: [
      { key: 'path', label: 'File', placeholder: 'jobs.csv, export.json, deftable.xml or jobs.jil', file: true },
      { key: 'default_ns', label: 'Warehouse for plain table names (optional)', placeholder: 'snowflake://acme.snowflakecomputing.com' },
      { key: 'tz', label: 'Time zone for times without one (optional)', placeholder: 'e.g. America/New_York' },
    ],
    hint: 'A CSV or JSON job list with the columns job, system, schedule (cron, AWS cron() or a phrase such as “daily 02:00”), timezone, minutes, reads, writes and after; in CSV, separate list entries with “;”. Control-M exports (Automation API JSON or DEFTABLE XML) and AutoSys JIL files are read as they are.',
  },
  {
    tool: 'fivetran',
    label: 'Fivetran',
    fields: [
      { key: 'key', label: 'API key', secret: true },
      { key: 'secret', label: 'API secret', secret: true },
    ],
    hint: 'Reads every connection with its sync frequency or daily sync time (UTC), its last success and failure, the source system and the destination schema, matched to the warehouses already in the model.',
  },
  {
    tool: 'airbyte',
    label: 'Airbyte',
    fields: [
      { key: 'url', label: 'API address', placeholder: 'https://api.airbyte.com/v1' },
      { key: 'client_id', label: 'Client id (Airbyte Cloud)' },
      { key: 'client_secret', label: 'Client secret', secret: true },
      { key: 'token', label: 'Or a token', secret: true },
    ],
    hint: 'Reads every connection with its cron, basic or manual schedule, its recent syncs, the source and the destination schema. For Airbyte Cloud give the client id and secret; for a self-hosted Airbyte give its public API address and, when it asks for one, a token.',
  },
  {
    tool: 'prefect',
    label: 'Prefect',
    fields: [
      { key: 'url', label: 'API address', placeholder: 'https://api.prefect.cloud/api/accounts/<account id>/workspaces/<workspace id>' },
      { key: 'key', label: 'API key (Prefect Cloud)', secret: true },
    ],
    hint: 'Reads every deployment with its cron, interval or RRule schedules and its recent flow runs. For Prefect Cloud give the workspace’s API address and an API key; for a self-hosted server its API address.',
  },
  {
    tool: 'dagster',
    label: 'Dagster',
    fields: [
      { key: 'url', label: 'Dagster address', placeholder: 'http://localhost:3000 or https://<organisation>.dagster.cloud/<deployment>' },
      { key: 'token', label: 'Dagster+ token (optional)', secret: true },
    ],
    hint: 'Reads every job with its schedules and sensors, its recent runs and the lineage of its assets. For Dagster+ give the deployment’s address and a user token.',
  },
  {
    tool: 'fabric',
    label: 'Microsoft Fabric',
    fields: [],
    entra: true,
    hint: 'Reads the schedules and run history of pipelines, notebooks, Spark jobs and lakehouse maintenance in every workspace you can see. Semantic model refreshes come from the Power BI connector.',
  },
  {
    tool: 'aws',
    label: 'AWS (Glue, EventBridge)',
    fields: [
      { key: 'region', label: 'Region', placeholder: 'us-east-1' },
      { key: 'profile', label: 'Profile (optional)', placeholder: 'default' },
    ],
    hint: 'Reads Glue triggers, EventBridge Scheduler schedules and scheduled rules through the AWS command line (aws), signed in with the profile.',
  },
  {
    tool: 'gcp',
    label: 'Google Cloud (Cloud Scheduler, BigQuery)',
    fields: [
      { key: 'project', label: 'Project id', placeholder: 'my-project' },
      { key: 'location', label: 'Location', placeholder: 'us or us-central1' },
    ],
    hint: 'Reads Cloud Scheduler jobs and BigQuery scheduled queries, with the tables each query reads and writes, through the gcloud and bq command lines.',
  },
];

// The fields a tool cannot run without, checked in this order. Airbyte has a default address and
// Fabric signs in through its own block.
const SCHEDULER_REQUIRED = {
  airflow: ['url'],
  file: ['path'],
  fivetran: ['key', 'secret'],
  prefect: ['url'],
  dagster: ['url'],
  aws: ['region'],
  gcp: ['project', 'location'],
};

function schedulerEntry(tool) {
  return SCHEDULERS.find((entry) => entry.tool === tool) || null;
}

// One labelled row per field, started from what was remembered; secrets always start empty.
function schedulerControls(entry, saved) {
  return entry.fields.map((spec) => {
    const input = h('input', {
      type: spec.secret ? 'password' : 'text',
      autocomplete: 'off',
      placeholder: spec.placeholder || '',
    });
    input.value = spec.secret ? '' : String(saved[`${entry.tool}.${spec.key}`] ?? '');
    let control = input;
    if (spec.file) {
      const choose = h('button', {
        type: 'button', class: 'btn',
        onclick: async () => {
          const paths = await call('pick_paths', {
            title: 'Choose a schedule file', filterName: 'Schedules',
            extensions: ['csv', 'tsv', 'json', 'xml', 'jil', 'txt'], multiple: false,
          }).catch(() => []);
          if (paths && paths.length) input.value = paths[0];
        },
      }, 'Choose…');
      control = h('div', { class: 'path-row' }, input, choose);
    }
    return { spec, input, row: field(spec.label, control) };
  });
}

export function schedulersDialog(tool) {
  const saved = remembered(SCHEDULER_STORE_KEY);
  let entry = schedulerEntry(tool) || schedulerEntry(saved.tool) || SCHEDULERS[0];
  let controls = [];
  let entra = null;

  const picker = h('select', { 'aria-label': 'Scheduler' },
    SCHEDULERS.map((item) => h('option', { value: item.tool }, item.label)));
  picker.value = entry.tool;
  const pane = h('div', { class: 'scheduler-fields' });

  function drawPane() {
    const stored = remembered(SCHEDULER_STORE_KEY);
    controls = schedulerControls(entry, stored);
    entra = entry.entra
      ? entraFields(stored['fabric.entra'] || {}, { only: ENTRA_TOKEN_METHODS, label: 'Sign in with' })
      : null;
    pane.replaceChildren(...controls.map((control) => control.row), entra ? entra.el : '', h('p', { class: 'hint' }, entry.hint));
  }
  picker.addEventListener('change', () => {
    entry = schedulerEntry(picker.value) || SCHEDULERS[0];
    drawPane();
  });
  drawPane();

  const status = statusLine();
  // The runner's task watchers look for the line's element to know the dialog still shows it.
  status.element = status;
  const result = h('div', { class: 'connector-result' });

  async function run() {
    const running = entry;
    const runControls = controls;
    const runEntra = entra;
    const settings = { ...remembered(SCHEDULER_STORE_KEY), tool: running.tool };
    const source = { tool: running.tool };
    for (const { spec, input } of runControls) {
      const value = input.value.trim();
      source[spec.key] = value;
      if (!spec.secret) settings[`${running.tool}.${spec.key}`] = value;
    }
    if (runEntra) {
      const missing = runEntra.missing();
      if (missing) return status.set(missing, 'err');
      source.auth = runEntra.value();
      settings['fabric.entra'] = runEntra.saved();
    }
    remember(SCHEDULER_STORE_KEY, settings);
    const empty = (SCHEDULER_REQUIRED[running.tool] || []).find((key) => source[key] === '');
    if (empty) {
      const spec = running.fields.find((item) => item.key === empty);
      return status.set(`Enter ${spec.label.toLowerCase()}`, 'err');
    }
    try {
      await runConnector(status, result, running.label, 'scheduler_import', { source });
    } finally {
      for (const { spec, input } of runControls) if (spec.secret) input.value = '';
      runEntra?.clearSecrets();
    }
  }

  openDialog(
    [
      h('h3', { class: 'dialog-title-row' }, htmlTile('pipeline', 'teal'), 'Schedulers and orchestrators'),
      previewNote('This connector'),
      field('Scheduler', picker),
      pane,
      status,
      result,
      h('p', { class: 'hint' }, 'Jobs land with when they run (see Model → Load schedule), what they read and load, and what runs after what. Passwords, tokens and keys are used for this read only and never saved.'),
      dialogActions(
        h('span', { class: 'grow' }),
        h('button', { class: 'btn', value: 'close' }, 'Close'),
        h('button', { type: 'button', class: 'btn primary', onclick: () => run() },
          h('i', { 'data-icon': 'ui-refresh', 'aria-hidden': 'true' }), 'Import'),
      ),
    ],
    { wide: true },
  );
}

// Its card in the Connect hub.
defineConnector('schedulers', {
  cards: [
    { group: 'Files & standards', order: 40, title: 'Schedulers and orchestrators', description: 'When jobs run and what they load: Airflow, Fivetran, Airbyte, Prefect, Dagster, Fabric, AWS, Google Cloud, or a schedule file (CSV, JSON, Control-M, AutoSys).', glyph: 'pipeline', token: 'teal', opens: schedulersDialog, preview: true },
  ],
});
