'use strict';

// The Connect hub: the one dialog from which every source is reached. A card opens its source's
// own dialog; a source whose dialog is not in this build says so instead of doing nothing.

attach('connectors/hub', {
  uses: ['brandTile', 'forgetConnections', 'h', 'htmlTile', 'openDialog', 'previewTag', 'toast'],
  provides: { connectHub },
});

// The card titles that carry the "Preview" tag, matched by exact title.
const PREVIEW_SOURCES = [
  'ML models (Databricks)',
  'Microsoft Fabric',
  'PostgreSQL / Redshift',
  'BigQuery',
  'Oracle, MySQL, Db2, Teradata, HANA',
  'Microsoft Purview',
  'Collibra',
  'Alation',
  'AWS',
  'Google Cloud',
  'Terraform / Bicep',
  'Kafka / Event Hubs',
  'Tableau',
  'Looker',
  'Qlik Cloud',
  'Jira',
  'Confluence',
  'ServiceNow CMDB',
  'Schedulers and orchestrators',
  'Azure DevOps & Key Vault',
];

// Where DBML comes from, named in the "Data model files" card.
const DBML_TOOL = 'dbdiagram.io';

// Groups and cards in display order. `logo` is the brand slug (absent for a glyph-only tile);
// `opens` the page function and `args` what it is called with.
const HUB_GROUPS = [
  {
    group: 'Data platforms',
    cards: [
      { title: 'Databricks', description: 'Unity Catalog, system-table lineage, and lineage from the code jobs run.', logo: 'databricks', glyph: 'data_lake', token: 'teal', opens: 'databricksDialog' },
      { title: 'SQL Server / Azure SQL', description: 'Tables, keys, and lineage through stored procedures, views, linked servers and Agent jobs.', logo: 'sqlserver', glyph: 'database', token: 'teal', opens: 'sqlServerDialog' },
      { title: 'ML models (Databricks)', description: 'Unity Catalog models and versions: model type, input columns, the data and code that trained them, and where they are served.', glyph: 'ml_model', token: 'purple', opens: 'mlModelsDialog' },
      { title: 'Snowflake', description: 'Tables, keys, procedure and view lineage, and observed ACCESS_HISTORY lineage. Live or from pasted results.', logo: 'snowflake', glyph: 'data_warehouse', token: 'teal', opens: 'snowflakeDialog' },
      { title: 'Microsoft Fabric', description: 'Workspaces, lakehouses and their tables, warehouses, pipelines, notebooks, semantic models and reports.', glyph: 'data_warehouse', token: 'teal', opens: 'sourcesDialog', args: ['fabric'] },
      { title: 'PostgreSQL / Redshift', description: 'Tables, keys, view and function lineage, and when tables were last read. Live connection.', logo: 'postgresql', glyph: 'database', token: 'teal', opens: 'sourcesDialog', args: ['postgres', 'Databases'] },
      { title: 'BigQuery', description: 'Datasets, tables, keys, and usage and lineage from the job history, through the bq CLI.', logo: 'googlebigquery', glyph: 'data_warehouse', token: 'teal', opens: 'sourcesDialog', args: ['bigquery', 'Databases'] },
      { title: 'Oracle, MySQL, Db2, Teradata, HANA', description: 'Run the catalog queries we give you and paste the results: tables, keys, views and dependencies.', logo: 'oracle', glyph: 'database', token: 'teal', opens: 'sourcesDialog', args: ['pasted', 'Databases'] },
    ],
  },
  {
    group: 'Catalogs & governance',
    cards: [
      { title: 'Microsoft Purview', description: 'Descriptions, owners, classifications, glossary terms and process lineage from the data map.', glyph: 'catalog', token: 'purple', opens: 'sourcesDialog', args: ['purview', 'Catalogs'] },
      { title: 'Collibra', description: 'Data assets with descriptions, status and domain, and the lineage relations between them.', glyph: 'catalog', token: 'purple', opens: 'sourcesDialog', args: ['collibra', 'Catalogs'] },
      { title: 'Alation', description: 'Tables and columns with titles, descriptions and stewards, and table lineage.', glyph: 'catalog', token: 'purple', opens: 'sourcesDialog', args: ['alation', 'Catalogs'] },
    ],
  },
  {
    group: 'Cloud & runtime',
    cards: [
      { title: 'Azure', description: 'Every resource, private endpoints, app settings, Data Factory pipelines and Application Insights runtime calls.', logo: 'azure', glyph: 'cloud_region', token: 'gray', opens: 'azureDialog' },
      { title: 'Power BI', description: 'Workspaces, semantic models, reports, dataflows, and the warehouse tables behind them.', logo: 'powerbi', glyph: 'report', token: 'amber', opens: 'powerBiDialog' },
      { title: 'APIs', description: 'OpenAPI / Swagger and GraphQL: operations and data models, for one service or every system in the model.', glyph: 'api', token: 'purple', opens: 'apiDialog' },
      { title: 'AWS', description: 'RDS, Redshift, S3, Lambda and its triggers, queues, streams and Glue Data Catalog tables, through the AWS CLI.', logo: 'amazonwebservices', glyph: 'cloud_region', token: 'gray', opens: 'sourcesDialog', args: ['aws', 'Infrastructure'] },
      { title: 'Google Cloud', description: 'Every resource Cloud Asset Inventory lists for a project, through the gcloud CLI.', logo: 'googlecloud', glyph: 'cloud_region', token: 'gray', opens: 'sourcesDialog', args: ['gcp', 'Infrastructure'] },
      { title: 'Terraform / Bicep', description: 'Resources and their dependencies from state, plans, .tf files, Bicep or ARM templates.', logo: 'terraform', glyph: 'application', token: 'purple', opens: 'sourcesDialog', args: ['terraform', 'Infrastructure'] },
      { title: 'Azure DevOps & Key Vault', description: 'Keys and secrets your pipelines use: where each is stored (Key Vault or DevOps), what uses it, and where else it is kept, so an update reaches every copy.', logo: 'azuredevops', glyph: 'key_vault', token: 'coral', opens: 'sourcesDialog', args: ['azure_devops', 'Secrets'] },
      { title: 'Kafka / Event Hubs', description: 'Topics with their message fields from a schema registry; Event Hubs namespaces, hubs, consumer groups and Capture.', logo: 'apachekafka', glyph: 'event_stream', token: 'coral', opens: 'sourcesDialog', args: ['schema_registry', 'Streaming'] },
    ],
  },
  {
    group: 'BI',
    cards: [
      { title: 'Tableau', description: 'Workbooks, published data sources with fields and calculations, and the tables underneath.', logo: 'tableau', glyph: 'report', token: 'amber', opens: 'sourcesDialog', args: ['tableau', 'BI'] },
      { title: 'Looker', description: 'Explores with dimensions and measures, their base tables, and the dashboards that use them.', logo: 'looker', glyph: 'report', token: 'amber', opens: 'sourcesDialog', args: ['looker', 'BI'] },
      { title: 'Qlik Cloud', description: 'Apps with their data model, and the files and tables their load scripts read.', logo: 'qlik', glyph: 'report', token: 'amber', opens: 'sourcesDialog', args: ['qlik', 'BI'] },
    ],
  },
  {
    group: 'Work tracking & service management',
    cards: [
      { title: 'Jira', description: 'Links issues to the systems and tables they mention: open work on every element.', logo: 'jira', glyph: 'note', token: 'purple', opens: 'sourcesDialog', args: ['jira', 'Work tracking'] },
      { title: 'Confluence', description: 'Links documentation pages to the elements they describe.', logo: 'confluence', glyph: 'note', token: 'purple', opens: 'sourcesDialog', args: ['confluence', 'Work tracking'] },
      { title: 'ServiceNow CMDB', description: 'Business applications, services and databases with owners, lifecycle and relationships.', glyph: 'application', token: 'teal', opens: 'sourcesDialog', args: ['servicenow', 'Work tracking'] },
    ],
  },
  {
    group: 'Code',
    cards: [
      {
        title: 'Code base (GitHub, Azure DevOps, folder)',
        // The code scanners read 18 languages; the card once said 16.
        description: 'GitHub, Azure DevOps, GitLab or a folder: projects and their connections, plus classes, functions, calls and shared state in 18 languages.',
        logo: 'github',
        glyph: 'application',
        token: 'purple',
        opens: 'codeDialog',
      },
    ],
  },
  {
    group: 'Files & standards',
    cards: [
      { title: 'Data model files', description: `SQL DDL, DBML (${DBML_TOOL}), JSON Schema, YAML, CSV metadata, Python models.`, glyph: 'table', token: 'teal', opens: 'importDialog', args: ['auto'] },
      { title: 'Mermaid', description: 'Flowcharts become elements and connections; erDiagram becomes tables.', glyph: 'application', token: 'purple', opens: 'importDialog', args: ['mermaid'] },
      { title: 'dbt / OpenLineage', description: 'dbt manifest.json lineage, keys from tests, exposures; OpenLineage events from Airflow, Spark and more.', logo: 'dbt', glyph: 'pipeline', token: 'coral', opens: 'dbtDialog' },
      { title: 'Schedulers and orchestrators', description: 'When jobs run and what they load: Airflow, Fivetran, Airbyte, Prefect, Dagster, Fabric, AWS, Google Cloud, or a schedule file (CSV, JSON, Control-M, AutoSys).', glyph: 'pipeline', token: 'teal', opens: 'schedulersDialog' },
    ],
  },
];

function openHubCard(card) {
  const open = pageFunction(card.opens);
  if (!open) {
    toast(`${card.title} is not available in this build yet`);
    return;
  }
  document.getElementById('dialog')?.close();
  open(...(card.args || []));
}

function hubCard(card) {
  const tile = card.logo ? brandTile(card.logo, card.glyph, card.token) : htmlTile(card.glyph, card.token);
  return h(
    'button',
    { type: 'button', class: 'hub-card', onclick: () => openHubCard(card) },
    tile,
    h(
      'span',
      { class: 'hub-card-text' },
      h('span', { class: 'hub-card-title' }, h('b', {}, card.title), PREVIEW_SOURCES.includes(card.title) ? [' ', previewTag()] : null),
      h('span', { class: 'hub-card-description' }, card.description),
    ),
  );
}

function connectHub() {
  openDialog(
    [
      h('h3', {}, 'Connect a source'),
      h(
        'p',
        { class: 'hub-note' },
        'Every source adds to the same model. When two sources find the same thing (a database in your code, in Azure and on the server, or a notebook in a Data Factory pipeline and in Databricks) they are merged automatically, so lineage runs end to end: code → app → database → procedure → pipeline → lakehouse → report.',
      ),
      ...HUB_GROUPS.map(({ group, cards }) =>
        h('section', { class: 'hub-group' }, h('h4', { class: 'hub-caption' }, group), h('div', { class: 'hub-grid' }, ...cards.map(hubCard))),
      ),
      h(
        'div',
        { class: 'dialog-actions' },
        h(
          'button',
          {
            type: 'button',
            class: 'btn',
            title: 'Clears saved hosts, profiles, accounts, workspaces and folders for every source on this computer',
            onclick: () => forgetConnections(),
          },
          'Forget saved connection details',
        ),
        h('span', { class: 'grow' }),
        h('button', { class: 'btn', value: 'close' }, 'Close'),
      ),
    ],
    { wide: true },
  );
}
