'use strict';

// The schema import dialog: a format (or automatic detection), the name of the view the import
// makes, a text pasted or loaded from a file, and the import itself through
// `import_model_text`. Tables arrive with their columns, keys and references as one data-model
// view; a Mermaid flowchart or C4 diagram arrives as elements and links. The reply offers to open
// each view it made, laid out.

import { attach, lend } from '../registry.js';
import { h } from '../base/dom.js';
import { runCommand } from '../base/features.js';
import { defineFeature, model } from '../base/state.js';
import { errorText, invoke, pickTextFile, setSnapshot } from '../base/backend.js';
import { switchView } from '../base/render.js';
import { commandParts } from '../shell/commands.js';
import { field } from '../shell/form-controls.js';
import { dialogActions, openDialog, warningHint } from '../panels/dialogs.js';
import { changesButton } from '../panels/changes.js';
import { statusLine } from '../connectors/dialog-parts.js';
import { defineConnector } from '../connectors/hub.js';

attach('features/schema-import');

lend(commandParts, { importDialog });

const IMPORT_FORMATS = [
  ['auto', 'Detect automatically'],
  ['sql', 'SQL DDL (CREATE TABLE)'],
  ['dbml', 'DBML (dbdiagram.io)'],
  ['json', 'JSON Schema / JSON tables'],
  ['yaml', 'YAML'],
  ['csv', 'CSV / pasted catalog metadata'],
  ['python', 'Python models (SQLAlchemy, Pydantic, dataclasses)'],
  ['mermaid', 'Mermaid (erDiagram, flowchart or C4)'],
];

const IMPORT_SAMPLES = {
  sql: [
    'CREATE TABLE customers (',
    '  id INT PRIMARY KEY,',
    '  email VARCHAR(200) NOT NULL',
    ');',
    'CREATE TABLE orders (',
    '  id BIGINT PRIMARY KEY,',
    '  customer_id INT REFERENCES customers(id),',
    '  total DECIMAL(10,2)',
    ');',
  ].join('\n'),
  dbml: [
    'Table customers {',
    '  id int [pk]',
    '  email varchar [not null]',
    '}',
    'Table orders {',
    '  id bigint [pk]',
    '  customer_id int [ref: > customers.id]',
    '}',
  ].join('\n'),
  mermaid: ['flowchart LR', '  web[Web app] --> api[Orders API]', '  api --> db[(Orders DB)]'].join('\n'),
  csv: ['table_name,column_name,data_type,is_nullable', 'orders,id,bigint,NO', 'orders,customer_id,int,YES'].join('\n'),
};

const IMPORT_PLACEHOLDER = 'Paste DDL, DBML, a JSON / YAML schema, Python models, CSV column lists or Mermaid here, or load a file.';

const IMPORT_EXTENSIONS = ['sql', 'ddl', 'dbml', 'json', 'yaml', 'yml', 'csv', 'tsv', 'txt', 'py', 'mmd', 'md'];

// txt and md say nothing of the format: the chosen one stays.
const IMPORT_FORMAT_BY_EXTENSION = {
  sql: 'sql',
  ddl: 'sql',
  dbml: 'dbml',
  json: 'json',
  yaml: 'yaml',
  yml: 'yaml',
  csv: 'csv',
  tsv: 'csv',
  py: 'python',
  mmd: 'mermaid',
};

function importPlaceholder(format) {
  const sample = IMPORT_SAMPLES[format];
  return sample ? `e.g.\n${sample}` : IMPORT_PLACEHOLDER;
}

export function importStatusText(reply) {
  const summary = reply.summary || {};
  const warning = reply.stats?.warnings?.[0] || '';
  return `${warning} ${summary.elements_added ?? 0} added, ${summary.elements_updated ?? 0} updated, ${summary.relationships_added ?? 0} relationships.`;
}

function openImportedView(viewId) {
  document.getElementById('dialog')?.close();
  switchView(viewId);
  return runCommand('layout');
}

export function importDialog(initial = 'auto') {
  const format = h('select', { 'data-field': 'import-format' }, ...IMPORT_FORMATS.map(([value, label]) => h('option', { value }, label)));
  format.value = IMPORT_FORMATS.some(([value]) => value === initial) ? initial : 'auto';
  const viewName = h('input', { type: 'text', 'data-field': 'import-name', placeholder: 'View name, e.g. Orders data model' });
  const text = h('textarea', { 'data-field': 'import-text', spellcheck: 'false', rows: '14', class: 'import-text' });
  text.placeholder = importPlaceholder(format.value);
  format.addEventListener('change', () => {
    text.placeholder = importPlaceholder(format.value);
  });
  const status = statusLine();
  const result = h('div', { class: 'import-result' });

  async function loadFile() {
    const picked = await pickTextFile({
      title: 'Choose a schema or diagram file',
      filterName: 'Schemas and diagrams',
      extensions: IMPORT_EXTENSIONS,
    });
    if (!picked) return;
    text.value = picked.content;
    const dot = picked.name.lastIndexOf('.');
    if (!viewName.value) viewName.value = dot > 0 ? picked.name.slice(0, dot) : picked.name;
    const extension = dot >= 0 ? picked.name.slice(dot + 1).toLowerCase() : '';
    const chosen = IMPORT_FORMAT_BY_EXTENSION[extension];
    if (chosen) format.value = chosen;
    text.placeholder = importPlaceholder(format.value);
  }

  async function runImport() {
    if (!text.value.trim()) {
      status.set('Paste or load something to import first', 'err');
      return;
    }
    status.set('Reading…', 'busy');
    result.replaceChildren();
    let reply;
    try {
      reply = await invoke('import_model_text', { text: text.value, format: format.value, name: viewName.value });
    } catch (error) {
      status.set(errorText(error), 'err');
      // The back end says what it read the text as; what it reads is said here.
      if (/^no tables found/.test(errorText(error))) result.replaceChildren(warningHint(NO_TABLES_ADVICE));
      return;
    }
    setSnapshot(reply.snapshot);
    status.set(importStatusText(reply), 'ok');
    const views = model()?.views || [];
    const buttons = (reply.summary?.views || [])
      .map((id) => views.find((view) => view.id === id))
      .filter(Boolean)
      .map((view) =>
        h('button', { type: 'button', class: 'btn primary', 'data-view': view.id, onclick: () => openImportedView(view.id) }, `Open ${view.name}`),
      );
    // The status line holds the first note; what else the reader left out stays readable below it.
    const more = (reply.stats?.warnings || []).slice(1).map((note) => warningHint(note));
    result.replaceChildren(
      ...more,
      ...[changesButton(reply.summary, 'What the import changed'), buttons.length ? h('div', { class: 'dialog-actions' }, ...buttons) : null].filter(Boolean),
    );
  }

  openDialog(
    [
      h('h3', {}, 'Import a data model or diagram'),
      h(
        'p',
        { class: 'hint' },
        'Tables come in with their fields, keys and foreign keys (crow’s-foot cardinality) as a data-model view. Importing again updates the same tables. Mermaid flowcharts and C4 diagrams become elements and connections.',
      ),
      h('div', { class: 'field-row' }, field('Format', format), field('View name', viewName)),
      text,
      status,
      result,
      dialogActions(
        h('button', { type: 'button', class: 'btn', 'data-action': 'load-file', onclick: () => loadFile().catch(() => {}) }, h('i', { 'data-icon': 'ui-upload', 'aria-hidden': 'true' }), 'Load file…'),
        h('span', { class: 'grow' }),
        h('button', { class: 'btn', value: 'cancel' }, 'Close'),
        h('button', { type: 'button', class: 'btn primary', 'data-action': 'import', onclick: () => runImport() }, 'Import'),
      ),
    ],
    { wide: true },
  );
  return text;
}

defineFeature('import');

const NO_TABLES_ADVICE =
  'Nothing in it reads as a table. Paste CREATE TABLE statements, DBML, a JSON Schema, YAML or CSV with table and column names, Python model classes or a Mermaid erDiagram, or choose the format above.';

// Where DBML comes from, named in the "Data model files" card.
const DBML_TOOL = 'dbdiagram.io';

// Its cards in the Connect hub.
defineConnector('import', {
  cards: [
    { group: 'Files & standards', order: 10, title: 'Data model files', description: `SQL DDL, DBML (${DBML_TOOL}), JSON Schema, YAML, CSV metadata, Python models.`, glyph: 'table', token: 'teal', opens: importDialog, args: ['auto'] },
    { group: 'Files & standards', order: 20, title: 'Mermaid', description: 'Flowcharts and C4 diagrams become elements and connections; erDiagram becomes tables.', glyph: 'application', token: 'purple', opens: importDialog, args: ['mermaid'] },
  ],
});
