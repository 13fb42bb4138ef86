'use strict';

// The sources dialog: one picker over every catalog, BI tool, database, infrastructure, streaming
// and work-tracking source that `source_import` reads, the chosen source's fields, its Microsoft
// sign-in where it needs one, and one button that sends the source record. What identifies a
// system stays remembered only while the user allows it; options always; a password, token, key
// or pasted text never.

import { attach } from '../registry.js';
import { bridge } from '../door.js';
import { h, toast } from '../base/dom.js';
import { browserPickText, call, errorText } from '../base/backend.js';
import { htmlTile } from '../base/logos.js';
import { field } from '../shell/form-controls.js';
import { dialogActions, openDialog } from '../panels/dialogs.js';
import { runConnector } from './run.js';
import { CONNECTION_KEYS, IDENTIFYING, remember, remembered } from './remember.js';
import { chooseFolderInto, previewNote, statusLine, typePathNote } from './dialog-parts.js';
import { connectHub, defineConnector } from './hub.js';
import { entraFields } from './entra.js';

attach('connectors/sources');

const SOURCES_KEY = 'quav-studio-sources';

// Field types: text (the default), secret, file, files, folder, path, select:a|b, number, check, paste.
// `readsText`: the source's reader also takes one file's text, as a browser's picker reads it.
const SOURCES = [
  { id: 'purview', tool: 'purview', group: 'Catalogs', label: 'Microsoft Purview', entra: true,
    fields: [['account', 'Purview account', 'e.g. acme-purview'], ['max', 'Most assets to read', '5000', 'number']],
    required: ['account'],
    hint: 'Tables, files and folders in the data map with descriptions, owners and experts, classifications and glossary terms, and processes (Data Factory, Databricks, Synapse) as lineage. Assets land on the tables the SQL Server, Snowflake and Databricks connectors find.' },
  { id: 'atlas_file', tool: 'atlas_file', group: 'Catalogs', label: 'Apache Atlas / Purview export',
    fields: [['path', 'File', 'export.json', 'file']], required: ['path'],
    hint: 'A saved entity/bulk response or Atlas export (JSON or JSON lines).' },
  { id: 'collibra', tool: 'collibra', group: 'Catalogs', label: 'Collibra',
    fields: [['url', 'Collibra address', 'https://acme.collibra.com'], ['community', 'Only this community (optional)', 'e.g. Finance'],
      ['user', 'User (optional)', ''], ['secret', 'Password or token', '', 'secret'], ['max', 'Most assets to read', '5000', 'number']],
    required: ['url', 'secret'],
    hint: 'Databases, schemas, tables, columns, data sets and reports with their descriptions, status and domain; source / target relations become lineage. Sign in with a user and password, or leave the user empty and paste a token.' },
  { id: 'alation', tool: 'alation', group: 'Catalogs', label: 'Alation',
    fields: [['url', 'Alation address', 'https://acme.alationcloud.com'], ['token', 'API access token', '', 'secret'],
      ['max', 'Most tables to read', '5000', 'number']],
    required: ['url', 'token'],
    hint: 'Data sources, tables and columns with titles, descriptions and stewards, and table lineage. Needs an API access token (Profile → Authentication).' },
  { id: 'fabric', tool: 'fabric', group: 'Data platforms', label: 'Microsoft Fabric', entra: true,
    fields: [['workspaces', 'Only these workspaces (optional)', 'names or ids, separated by commas']], required: [],
    hint: 'Workspaces with their lakehouses (and lakehouse tables), warehouses, pipelines, notebooks, eventstreams, semantic models and reports. Tables are named by their SQL endpoint, so scanning that endpoint with the SQL Server connector adds their columns to the same tables.' },
  { id: 'postgres', tool: 'postgres', group: 'Databases', label: 'PostgreSQL',
    fields: [['host', 'Host', 'db.example.com'], ['port', 'Port', '5432', 'number'], ['database', 'Database', 'sales'],
      ['user', 'User', ''], ['password', 'Password', '', 'secret'], ['tls', 'Encryption', '', 'select:require|prefer|disable'],
      ['trust', 'Trust the server certificate (self-signed, internal servers)', '', 'check']],
    required: ['host', 'database', 'user'],
    hint: 'Tables, columns, keys, view and function lineage, and (PostgreSQL 16+) when each table was last read. The password is kept only while this dialog is open.' },
  { id: 'redshift', tool: 'postgres', group: 'Databases', label: 'Amazon Redshift', preset: { redshift: true },
    fields: [['host', 'Endpoint', 'analytics.abc123.eu-west-1.redshift.amazonaws.com'], ['port', 'Port', '5439', 'number'],
      ['database', 'Database', 'dev'], ['user', 'User', ''], ['password', 'Password', '', 'secret'],
      ['trust', 'Trust the server certificate', '', 'check']],
    required: ['host', 'database', 'user'],
    hint: 'Tables, columns, keys, view and procedure lineage, and recent table scans. Uses a database user and password (port 5439).' },
  { id: 'bigquery', tool: 'bigquery', group: 'Databases', label: 'Google BigQuery',
    fields: [['project', 'Project id', 'acme-dw'], ['region', 'Region', 'us, eu or us-central1'],
      ['days', 'History window (days)', '30', 'number']],
    required: ['project', 'region'],
    hint: 'Datasets, tables, columns and keys for one project and region, plus usage and lineage from the job history. Uses the bq CLI and your signed-in Google account (gcloud auth login).' },
  { id: 'pasted', tool: 'pasted', group: 'Databases', label: 'Oracle, MySQL, Db2, Teradata, SAP HANA (paste)', sql: true,
    fields: [['product', 'Database', '', 'select:Oracle|MySQL|Db2|Teradata|SAP HANA|PostgreSQL|Redshift|BigQuery'],
      ['host', 'Host (or a name for it)', 'db01.example.com'], ['database', 'Database / service (optional)', 'ORCL'],
      ['text', 'Query results', 'Paste CSV or JSON results here', 'paste']],
    required: ['host', 'text'],
    hint: 'Run the catalog queries (Show SQL) in your usual tool, export the results as CSV with headers or JSON, and paste them here with a blank line between them. Tables, columns, keys, view definitions and dependencies are read; nothing connects to the database.' },
  { id: 'tableau', tool: 'tableau', group: 'BI', label: 'Tableau',
    fields: [['url', 'Tableau address', 'https://prod-useast-a.online.tableau.com'], ['site', 'Site (content URL, empty for Default)', 'acme'],
      ['token_name', 'Token name', ''], ['token', 'Token secret', '', 'secret']],
    required: ['url', 'token_name', 'token'],
    hint: 'Workbooks, dashboards and published data sources with their fields and calculations, and the warehouse tables underneath (Metadata API). Needs a personal access token; Tableau Cloud and Server 2023.1+.' },
  { id: 'looker', tool: 'looker', group: 'BI', label: 'Looker',
    fields: [['url', 'Looker address', 'https://acme.cloud.looker.com'], ['client_id', 'Client id', ''],
      ['client_secret', 'Client secret', '', 'secret']],
    required: ['url', 'client_id', 'client_secret'],
    hint: 'Explores with their dimensions and measures, the warehouse table each is built on, and the dashboards whose tiles query them. Needs an API client id and secret.' },
  { id: 'qlik', tool: 'qlik', group: 'BI', label: 'Qlik Cloud',
    fields: [['url', 'Tenant address', 'https://acme.eu.qlikcloud.com'], ['key', 'API key', '', 'secret']],
    required: ['url', 'key'],
    hint: 'Apps with their data model tables and fields, and the files and tables their load scripts read. Needs an API key.' },
  { id: 'terraform', tool: 'terraform', group: 'Infrastructure', label: 'Terraform', readsText: true,
    fields: [['path', 'State file, plan output or folder', 'terraform.tfstate or infra/', 'path']], required: ['path'],
    hint: 'A .tfstate file, terraform show -json output, or a folder of .tf files. Resources become elements with what each depends on; deployed ids and hostnames match what the Azure, AWS and SQL connectors and the code scanner find.' },
  { id: 'bicep', tool: 'bicep', group: 'Infrastructure', label: 'Bicep / ARM templates',
    fields: [['path', 'File or folder', 'main.bicep or infra/', 'path']], required: ['path'],
    hint: 'A .bicep file, an ARM template (.json), or a folder of them: resources and what each depends on.' },
  { id: 'aws', tool: 'aws', group: 'Infrastructure', label: 'AWS inventory',
    fields: [['region', 'Region', 'us-east-1'], ['profile', 'Profile (optional)', 'default'],
      ['path', 'Or saved CLI output (optional)', 'one or more .json files', 'files']],
    required: [],
    hint: 'Tagged resources, RDS, Redshift, S3, Lambda (and what triggers it), DynamoDB, SQS, SNS, Kinesis and Glue Data Catalog tables with columns. Uses the AWS CLI and your signed-in profile, or JSON you saved from those commands.' },
  { id: 'gcp', tool: 'gcp', group: 'Infrastructure', label: 'Google Cloud inventory',
    fields: [['project', 'Project id', 'acme-prod'], ['path', 'Or saved output (optional)', 'assets.json', 'files']],
    required: [],
    hint: 'Every resource Cloud Asset Inventory lists for a project (Cloud SQL, BigQuery, Cloud Run, GKE, Pub/Sub, Storage…). Uses the gcloud CLI, or a saved gcloud asset search-all-resources --format=json file.' },
  { id: 'schema_registry', tool: 'schema_registry', group: 'Streaming', label: 'Kafka schema registry',
    fields: [['url', 'Registry address', 'https://psrc-abc12.eu-central-1.aws.confluent.cloud'],
      ['cluster', 'Kafka cluster (optional)', 'pkc-abc12.eu-central-1.aws.confluent.cloud:9092'],
      ['key', 'API key (optional)', ''], ['secret', 'API secret', '', 'secret']],
    required: ['url'],
    hint: 'Each subject’s latest schema (Avro, JSON Schema or Protobuf) as a Kafka topic with its message fields. Confluent Cloud: the registry address with an API key and secret. Give the cluster’s bootstrap address so topics match OpenLineage events.' },
  { id: 'event_hubs', tool: 'event_hubs', group: 'Streaming', label: 'Azure Event Hubs', entra: true,
    fields: [['subscription', 'Subscription id', '00000000-0000-0000-0000-000000000000']], required: ['subscription'],
    hint: 'Namespaces, event hubs, consumer groups and where Capture writes, for one subscription. Uses the Azure connector’s ids, so a later Azure scan enriches the same elements.' },
  { id: 'jira', tool: 'jira', group: 'Work tracking', label: 'Jira',
    fields: [['url', 'Jira address', 'https://acme.atlassian.net'], ['user', 'Email (Jira Cloud)', ''],
      ['token', 'API token', '', 'secret'], ['jql', 'Which issues (JQL, optional)', 'project = DATA AND updated >= -90d']],
    required: ['url', 'token'],
    hint: 'Links issues to the elements they name (in the summary, a label or a component): each element gets its issue keys, how many are open, and a link to them. Nothing new is added to the diagram. Jira Cloud: your email and an API token; Server / Data Center: a personal access token and no user.' },
  { id: 'confluence', tool: 'confluence', group: 'Work tracking', label: 'Confluence',
    fields: [['url', 'Confluence address', 'https://acme.atlassian.net/wiki'], ['space', 'Space key (optional)', 'DATA'],
      ['user', 'Email (Confluence Cloud)', ''], ['token', 'API token', '', 'secret']],
    required: ['url', 'token'],
    hint: 'Links pages to the elements their titles name: each element gets a documentation link (a page titled exactly as the element first) and the page titles. Nothing new is added to the diagram.' },
  { id: 'servicenow', tool: 'service_now', group: 'Work tracking', label: 'ServiceNow CMDB',
    fields: [['url', 'Instance address', 'https://acme.service-now.com'],
      ['classes', 'CMDB tables (optional)', 'cmdb_ci_business_app, cmdb_ci_service, cmdb_ci_appl, cmdb_ci_db_instance'],
      ['user', 'User', ''], ['secret', 'Password or token', '', 'secret']],
    required: ['url', 'secret'],
    hint: 'Business applications, services, applications and database instances with owner, support group, lifecycle and criticality, and the relationships between them. Database hostnames match the SQL connectors.' },
  { id: 'azure_devops', tool: 'azure_devops', group: 'Secrets', label: 'Azure DevOps & Key Vault', entra: true,
    fields: [['org', 'Organisation', 'acme or https://dev.azure.com/acme'], ['projects', 'Only these projects (optional)', 'names, separated by commas'],
      ['vaults', 'Also read these Key Vaults (optional)', 'vault names, separated by commas'],
      ['pat', 'Personal access token (optional)', 'read access to Variable groups, Build, Release, Service connections, Code', 'secret']],
    required: ['org'],
    hint: 'Every key and secret your pipelines depend on and everything that uses it: secret variables in variable groups, pipelines and release stages; Key Vault-linked variable groups and the vault secrets, certificates and keys behind them; and service connections. Each one shows where it is stored, where to change it and which pipelines use it, and keys kept in more than one place are flagged, because updating one copy leaves the others stale. Only names are kept: secret values are never requested, and the plain variable values and pipeline files Azure DevOps returns are read in memory to find references, then dropped. Least access: a personal access token with read-only scopes (Variable groups, Build, Release, Service connections, Code) and the Key Vault Reader role; an Entra sign-in has whatever access your account has.' },
];

const SOURCES_ENTRA_METHODS = [
  'azure_cli', 'browser', 'device_code', 'service_principal_secret', 'service_principal_certificate',
  'managed_identity', 'azure_powershell', 'azure_developer_cli',
];
const SOURCES_FILE_EXTENSIONS = ['json', 'tfstate', 'tf', 'bicep', 'jsonl', 'txt'];
const SOURCES_IDENTIFYING_TYPES = new Set(['text', 'file', 'files', 'folder', 'path']);

function sourcesFieldSpec([key, label, placeholder, type = 'text']) {
  return { key, label, placeholder, type };
}

CONNECTION_KEYS.push(SOURCES_KEY);
IDENTIFYING[SOURCES_KEY] = SOURCES.flatMap((entry) => [
  ...entry.fields.map(sourcesFieldSpec).filter((spec) => SOURCES_IDENTIFYING_TYPES.has(spec.type)).map((spec) => `${entry.id}.${spec.key}`),
  ...(entry.entra ? [`${entry.id}.entra`] : []),
]);

function sourcesControl(entry, spec, saved) {
  const stored = saved[`${entry.id}.${spec.key}`];
  if (spec.type === 'check') {
    const box = h('input', { type: 'checkbox' });
    box.checked = stored === true;
    return { row: h('label', { class: 'field check' }, box, h('span', {}, spec.label)), read: () => box.checked, input: box };
  }
  if (spec.type.startsWith('select:')) {
    const options = spec.type.slice('select:'.length).split('|');
    const select = h('select', { 'aria-label': spec.label }, options.map((option) => h('option', { value: option }, option)));
    if (options.includes(stored)) select.value = stored;
    return { row: field(spec.label, select), read: () => select.value, input: select };
  }
  if (spec.type === 'paste') {
    const area = h('textarea', { rows: 8, spellcheck: 'false', placeholder: spec.placeholder });
    return { row: field(spec.label, area), read: () => area.value, input: area };
  }
  const input = h('input', {
    type: spec.type === 'secret' ? 'password' : spec.type === 'number' ? 'number' : 'text',
    autocomplete: 'off',
    placeholder: spec.placeholder,
  });
  if (spec.type !== 'secret' && stored !== undefined && stored !== null) input.value = String(stored);
  const buttons = [];
  // A file the browser's picker read for a source whose reader takes a file's text, while the
  // field still shows its name.
  let pickedText = null;
  input.addEventListener('input', () => {
    pickedText = null;
  });
  if (spec.type === 'file' || spec.type === 'files' || spec.type === 'path') {
    buttons.push(h('button', {
      type: 'button', class: 'btn',
      onclick: async () => {
        if (!(await bridge.fileDialogs())) {
          if (!entry.readsText || spec.type === 'files') return typePathNote(input, 'file');
          const picked = await browserPickText(SOURCES_FILE_EXTENSIONS).catch((error) => {
            toast(errorText(error), 'error');
            return null;
          });
          if (!picked) return undefined;
          input.value = picked.name;
          pickedText = picked.content;
          return undefined;
        }
        const paths = await call('pick_paths', {
          title: `Choose ${spec.label.toLowerCase()}`, filterName: spec.label,
          extensions: SOURCES_FILE_EXTENSIONS, multiple: spec.type === 'files',
        }).catch(() => []);
        if (paths && paths.length) input.value = paths.join('; ');
        return undefined;
      },
    }, 'File…'));
  }
  if (spec.type === 'folder' || spec.type === 'path') {
    buttons.push(h('button', { type: 'button', class: 'btn', onclick: () => chooseFolderInto(input) }, 'Folder…'));
  }
  const control = buttons.length ? h('div', { class: 'path-row' }, input, ...buttons) : input;
  return { row: field(spec.label, control), read: () => input.value.trim(), text: () => pickedText, input };
}

function sourcesShowSql(productControl, holder) {
  return h('button', {
    type: 'button', class: 'btn',
    onclick: async () => {
      const text = await call('source_sql', { product: productControl.read() }).catch(() => null);
      if (text === null) return;
      const area = h('textarea', { rows: 12, readonly: true, spellcheck: 'false', 'aria-label': 'Catalog SQL' });
      area.value = text;
      const copy = h('button', {
        type: 'button', class: 'btn',
        onclick: async () => {
          try {
            await navigator.clipboard.writeText(area.value);
          } catch {
            area.select();
            document.execCommand('copy');
          }
          toast('SQL copied');
        },
      }, 'Copy SQL');
      holder.replaceChildren(area, h('div', { class: 'button-row' }, copy));
    },
  }, h('i', { 'data-icon': 'ui-sql', 'aria-hidden': 'true' }), 'Show SQL');
}

export function sourcesDialog(id, group) {
  const entries = group ? SOURCES.filter((entry) => entry.group === group) : SOURCES;
  const saved = remembered(SOURCES_KEY);
  const first = entries.find((entry) => entry.id === id) || entries.find((entry) => entry.id === saved.id) || entries[0];
  sourcesDraw(entries, first, group);
}

function sourcesDraw(entries, entry, group) {
  const saved = remembered(SOURCES_KEY);
  const groups = [...new Set(entries.map((item) => item.group))];
  const picker = h('select', { 'aria-label': 'Source' },
    groups.map((name) => h('optgroup', { label: name },
      entries.filter((item) => item.group === name).map((item) => h('option', { value: item.id }, item.label)))));
  picker.value = entry.id;
  picker.addEventListener('change', () => sourcesDraw(entries, entries.find((item) => item.id === picker.value) || entry, group));

  const specs = entry.fields.map(sourcesFieldSpec);
  const controls = specs.map((spec) => ({ spec, ...sourcesControl(entry, spec, saved) }));
  const entra = entry.entra
    ? entraFields(saved[`${entry.id}.entra`] || {}, { only: SOURCES_ENTRA_METHODS, label: 'Sign in with' })
    : null;
  const sqlHolder = h('div', { class: 'sources-sql' });
  const product = controls.find((control) => control.spec.key === 'product');
  const pane = h('div', { class: 'sources-fields' },
    ...controls.map((control) => control.row),
    entra ? entra.el : null,
    entry.sql && product ? h('div', { class: 'button-row' }, sourcesShowSql(product, sqlHolder)) : null,
    entry.sql ? sqlHolder : null,
    h('p', { class: 'hint' }, entry.hint));
  const status = statusLine();
  // The runner's task watchers look for the line's element to know the dialog still shows it.
  status.element = status;
  const result = h('div', { class: 'connector-result' });

  async function run() {
    const record = { tool: entry.tool, ...(entry.preset || {}) };
    const stored = { ...remembered(SOURCES_KEY), id: entry.id };
    for (const { spec, read, text } of controls) {
      const value = read();
      if (text?.() != null) record.text = text();
      if (spec.type === 'number') {
        if (value !== '') record[spec.key] = Number(value);
      } else {
        record[spec.key] = value;
      }
      if (spec.type !== 'secret' && spec.type !== 'paste') stored[`${entry.id}.${spec.key}`] = value;
    }
    if (entra) {
      const missing = entra.missing();
      if (missing) return status.set(missing, 'err');
      record.auth = entra.value();
      stored[`${entry.id}.entra`] = entra.saved();
    }
    remember(SOURCES_KEY, stored);
    const empty = (entry.required || []).find((key) => {
      const value = record[key];
      return value === undefined || value === '' || (typeof value === 'string' && !value.trim());
    });
    if (empty) {
      const spec = specs.find((item) => item.key === empty);
      return status.set(`Enter ${spec.label.toLowerCase()}`, 'err');
    }
    if (entry.id === 'aws' && !record.region && !record.path) return status.set('Enter a region, or choose saved CLI output', 'err');
    if (entry.id === 'gcp' && !record.project && !record.path) return status.set('Enter a project id, or choose saved output', 'err');
    // A password stays in its field while the dialog is open, so a retry with another setting
    // does not go out without it; it is never remembered.
    try {
      await runConnector(status, result, entry.label, 'source_import', { source: record });
    } finally {
      entra?.clearSecrets();
    }
  }

  openDialog(
    [
      h('h3', { class: 'dialog-title-row' }, htmlTile('database', 'teal'), entry.label),
      previewNote(entry.label),
      field('Source', picker),
      pane,
      status,
      result,
      h('p', { class: 'hint' }, 'Read-only. Passwords, tokens and keys are used for this read and never saved.'),
      dialogActions(
        h('button', {
          type: 'button', class: 'btn',
          onclick: () => {
            const dialog = document.getElementById('dialog');
            if (dialog?.open) dialog.close();
            connectHub();
          },
        }, '‹ Sources'),
        h('span', { class: 'grow' }),
        h('button', { class: 'btn', value: 'close' }, 'Close'),
        h('button', { type: 'button', class: 'btn primary', onclick: () => run() },
          h('i', { 'data-icon': 'ui-refresh', 'aria-hidden': 'true' }),
          entry.tool === 'jira' || entry.tool === 'confluence' ? 'Link' : 'Import'),
      ),
    ],
    { wide: true },
  );
}

// Its cards in the Connect hub.
defineConnector('sources', {
  cards: [
    { group: 'Data platforms', order: 50, title: 'Microsoft Fabric', description: 'Workspaces, lakehouses and their tables, warehouses, pipelines, notebooks, semantic models and reports.', glyph: 'data_warehouse', token: 'teal', opens: sourcesDialog, args: ['fabric'], preview: true },
    { group: 'Data platforms', order: 60, title: 'PostgreSQL / Redshift', description: 'Tables, keys, view and function lineage, and when tables were last read. Live connection.', logo: 'postgresql', glyph: 'database', token: 'teal', opens: sourcesDialog, args: ['postgres', 'Databases'], preview: true },
    { group: 'Data platforms', order: 70, title: 'BigQuery', description: 'Datasets, tables, keys, and usage and lineage from the job history, through the bq CLI.', logo: 'googlebigquery', glyph: 'data_warehouse', token: 'teal', opens: sourcesDialog, args: ['bigquery', 'Databases'], preview: true },
    { group: 'Data platforms', order: 80, title: 'Oracle, MySQL, Db2, Teradata, HANA', description: 'Run the catalog queries we give you and paste the results: tables, keys, views and dependencies.', logo: 'oracle', glyph: 'database', token: 'teal', opens: sourcesDialog, args: ['pasted', 'Databases'], preview: true },
    { group: 'Catalogs & governance', order: 10, title: 'Microsoft Purview', description: 'Descriptions, owners, classifications, glossary terms and process lineage from the data map.', glyph: 'catalog', token: 'purple', opens: sourcesDialog, args: ['purview', 'Catalogs'], preview: true },
    { group: 'Catalogs & governance', order: 20, title: 'Collibra', description: 'Data assets with descriptions, status and domain, and the lineage relations between them.', glyph: 'catalog', token: 'purple', opens: sourcesDialog, args: ['collibra', 'Catalogs'], preview: true },
    { group: 'Catalogs & governance', order: 30, title: 'Alation', description: 'Tables and columns with titles, descriptions and stewards, and table lineage.', glyph: 'catalog', token: 'purple', opens: sourcesDialog, args: ['alation', 'Catalogs'], preview: true },
    { group: 'Cloud & runtime', order: 40, title: 'AWS', description: 'RDS, Redshift, S3, Lambda and its triggers, queues, streams and Glue Data Catalog tables, through the AWS CLI.', logo: 'amazonwebservices', glyph: 'cloud_region', token: 'gray', opens: sourcesDialog, args: ['aws', 'Infrastructure'], preview: true },
    { group: 'Cloud & runtime', order: 50, title: 'Google Cloud', description: 'Every resource Cloud Asset Inventory lists for a project, through the gcloud CLI.', logo: 'googlecloud', glyph: 'cloud_region', token: 'gray', opens: sourcesDialog, args: ['gcp', 'Infrastructure'], preview: true },
    { group: 'Cloud & runtime', order: 60, title: 'Terraform / Bicep', description: 'Resources and their dependencies from state, plans, .tf files, Bicep or ARM templates.', logo: 'terraform', glyph: 'application', token: 'purple', opens: sourcesDialog, args: ['terraform', 'Infrastructure'], preview: true },
    { group: 'Cloud & runtime', order: 70, title: 'Azure DevOps & Key Vault', description: 'Keys and secrets your pipelines use: where each is stored (Key Vault or DevOps), what uses it, and where else it is kept, so an update reaches every copy.', logo: 'azuredevops', glyph: 'key_vault', token: 'coral', opens: sourcesDialog, args: ['azure_devops', 'Secrets'], preview: true },
    { group: 'Cloud & runtime', order: 80, title: 'Kafka / Event Hubs', description: 'Topics with their message fields from a schema registry; Event Hubs namespaces, hubs, consumer groups and Capture.', logo: 'apachekafka', glyph: 'event_stream', token: 'coral', opens: sourcesDialog, args: ['schema_registry', 'Streaming'], preview: true },
    { group: 'BI', order: 10, title: 'Tableau', description: 'Workbooks, published data sources with fields and calculations, and the tables underneath.', logo: 'tableau', glyph: 'report', token: 'amber', opens: sourcesDialog, args: ['tableau', 'BI'], preview: true },
    { group: 'BI', order: 20, title: 'Looker', description: 'Explores with dimensions and measures, their base tables, and the dashboards that use them.', logo: 'looker', glyph: 'report', token: 'amber', opens: sourcesDialog, args: ['looker', 'BI'], preview: true },
    { group: 'BI', order: 30, title: 'Qlik Cloud', description: 'Apps with their data model, and the files and tables their load scripts read.', logo: 'qlik', glyph: 'report', token: 'amber', opens: sourcesDialog, args: ['qlik', 'BI'], preview: true },
    { group: 'Work tracking & service management', order: 10, title: 'Jira', description: 'Links issues to the systems and tables they mention: open work on every element.', logo: 'jira', glyph: 'note', token: 'purple', opens: sourcesDialog, args: ['jira', 'Work tracking'], preview: true },
    { group: 'Work tracking & service management', order: 20, title: 'Confluence', description: 'Links documentation pages to the elements they describe.', logo: 'confluence', glyph: 'note', token: 'purple', opens: sourcesDialog, args: ['confluence', 'Work tracking'], preview: true },
    { group: 'Work tracking & service management', order: 30, title: 'ServiceNow CMDB', description: 'Business applications, services and databases with owners, lifecycle and relationships.', glyph: 'application', token: 'teal', opens: sourcesDialog, args: ['servicenow', 'Work tracking'], preview: true },
  ],
});
