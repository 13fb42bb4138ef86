'use strict';

// Data modelling in the pages: the dialog "Logical and physical models", the SQL DDL dialog,
// the naming-standard dialog, and the inspector sections of tables, entities and model views.
// Every change goes through an edit operation, so each derivation and each naming fix is one
// undo step; the catalogue of presets, dialects and logical types comes from the back end once.

import { attach, lend } from '../registry.js';
import { h, toast } from '../base/dom.js';
import { currentView, elementById, model, selectedElementIds, state } from '../base/state.js';
import { apply, call, errorText, invoke, saveText } from '../base/backend.js';
import { switchView } from '../base/render.js';
import { commandParts, modelName } from '../shell/commands.js';
import { button, field } from '../shell/form-controls.js';
import { inspectorParts, section } from '../panels/inspector.js';
import {
  closeDialogShowing, dialogActions, openDialog, sharedDialog, textDialog,
} from '../panels/dialogs.js';
import { goToElement } from '../panels/issues.js';

attach('features/datamodel');

lend(commandParts, { dataModellingDialog, ddlDialog, namingDialog });
lend(inspectorParts, { dataModelSection, viewDataModelSection });

const CASES = [
  ['', 'Any'],
  ['snake', 'snake_case'],
  ['upper_snake', 'UPPER_SNAKE'],
  ['pascal', 'PascalCase'],
  ['camel', 'camelCase'],
  ['title', 'Title Case'],
];

const DIALECT_KEY = 'quav-studio-ddl-dialect';

// The nine "naming." settings in the order the dialog shows them.
const NAMING_FIELDS = ['tables', 'columns', 'entities', 'prefixes', 'max_length', 'pk', 'fk_suffix', 'reserved', 'imported'];

let modellingCatalogue = null;

async function modelling() {
  if (!modellingCatalogue) modellingCatalogue = await call('data_modelling', {});
  return modellingCatalogue;
}

export function lastDialect() {
  try {
    return localStorage.getItem(DIALECT_KEY) || 'postgres';
  } catch {
    return 'postgres';
  }
}

// The dialect most of the model's tables were read from ("MySQL table", "PostgreSQL view",
// Redshift's PostgreSQL, a schema file's or a dbt adapter's "sql.dialect"), the likeliest one to
// write them back in; null when none says.
function sourceDialect(catalogue) {
  const counts = new Map();
  const known = new Set(catalogue.dialects.map(([value]) => value));
  for (const e of model()?.elements || []) {
    if (!isTable(e)) continue;
    const technology = String(e.technology || '').toLowerCase();
    const recorded = e.properties?.['sql.dialect'];
    const found = known.has(recorded)
      ? recorded
      : technology.startsWith('redshift ')
      ? 'postgres'
      : catalogue.dialects.find(([, label]) => technology === label.toLowerCase() || technology.startsWith(`${label.toLowerCase()} `))?.[0];
    if (found) counts.set(found, (counts.get(found) || 0) + 1);
  }
  let best = null;
  for (const [dialect, count] of counts) if (!best || count > counts.get(best)) best = dialect;
  return best;
}

function dialectSelect(catalogue) {
  const select = h('select', { 'data-field': 'dialect' });
  for (const [value, label] of catalogue.dialects) select.append(h('option', { value }, label));
  select.value = sourceDialect(catalogue) || lastDialect();
  if (!select.value) select.value = 'postgres';
  select.addEventListener('change', () => {
    try {
      localStorage.setItem(DIALECT_KEY, select.value);
    } catch {
      // Storage refused: the choice lasts as long as the dialog.
    }
  });
  return select;
}

function dialectLabel(catalogue, dialect) {
  return catalogue.dialects.find(([value]) => value === dialect)?.[1] || dialect;
}

const isEntity = (e) => e?.kind === 'entity';
const isTable = (e) => e?.kind === 'table' || e?.kind === 'dataset';

// The ids to act on and where they come from: the selection's elements that pass the test, else
// those on the open view.
function modellingScope(test) {
  const selected = selectedElementIds().map((id) => elementById(id)).filter(test);
  if (selected.length) return { ids: selected.map((e) => e.id), where: `${selected.length} selected` };
  const view = currentView();
  const seen = new Set();
  const onView = [];
  for (const node of view?.nodes || []) {
    const e = elementById(node.element);
    if (test(e) && !seen.has(e.id)) {
      seen.add(e.id);
      onView.push(e.id);
    }
  }
  return { ids: onView, where: `${onView.length} on this view` };
}

export async function derivePhysical(ids, dialect) {
  if (!ids.length) {
    toast('Select entities, or open a logical model view, first');
    return;
  }
  const created = await apply({ op: 'derive_physical', entities: ids, dialect, view: state.viewId || null });
  if (created) switchView(created);
  toast(`Physical tables for ${ids.length}${ids.length === 1 ? ' entity' : ' entities'}, linked with “implements”`);
}

async function deriveLogical(ids) {
  if (!ids.length) {
    toast('Select tables, or open a data model view, first');
    return;
  }
  const created = await apply({ op: 'derive_logical', tables: ids, view: state.viewId || null });
  if (created) switchView(created);
  toast(`A logical model of ${ids.length} ${ids.length === 1 ? 'table' : 'tables'}`);
}

function countInModel(test) {
  return (model()?.elements || []).filter(test).length;
}

export async function dataModellingDialog() {
  const catalogue = await modelling();
  const entities = modellingScope(isEntity);
  const tables = modellingScope(isTable);
  const dialect = dialectSelect(catalogue);
  const closeThen = (work) => () => {
    sharedDialog().close('close');
    return work();
  };
  openDialog(
    [
      h('h3', {}, 'Logical and physical models'),
      h(
        'p',
        { class: 'hint' },
        'A logical model describes business entities and their attributes before any database is chosen. A physical model is the tables one database holds. Each table keeps an “implements” link to its entity, so changes can be followed both ways.',
      ),
      h('h4', {}, 'Logical → physical'),
      h(
        'p',
        { 'data-scope': 'entities' },
        `Tables with types for the chosen database, a key column where an entity has none, and foreign keys for the entities’ relationships. Names follow the naming standard. Entities: ${entities.where} (${countInModel(isEntity)} in the model).`,
      ),
      field('Database', dialect),
      h(
        'button',
        {
          type: 'button',
          class: 'btn primary',
          disabled: entities.ids.length === 0,
          onclick: closeThen(() => derivePhysical(entities.ids, dialect.value)),
        },
        'Create physical tables',
      ),
      h('h4', {}, 'Physical → logical'),
      h(
        'p',
        { 'data-scope': 'tables' },
        `Entities named for the business (prefixes such as dim_ and fct_ dropped), logical types, foreign keys as relationships, load and audit columns left out. Tables: ${tables.where} (${countInModel(isTable)} in the model).`,
      ),
      h(
        'button',
        {
          type: 'button',
          class: 'btn',
          disabled: tables.ids.length === 0,
          onclick: closeThen(() => deriveLogical(tables.ids)),
        },
        'Create a logical model',
      ),
      h('h4', {}, 'Start a logical model'),
      dialogActions(
        h(
          'button',
          {
            type: 'button',
            class: 'btn',
            onclick: closeThen(async () => {
              const created = await apply({ op: 'add_view', name: 'Logical model', viewpoint: 'logical_model' });
              if (created) switchView(created);
              toast('Drag Entity from Components to add one; attributes are its columns');
            }),
          },
          'New logical model view',
        ),
        h('button', { type: 'button', class: 'btn', onclick: closeThen(() => ddlDialog()) }, h('i', { 'data-icon': 'ui-sql', 'aria-hidden': 'true' }), 'Generate DDL…'),
        h('button', { type: 'button', class: 'btn', onclick: closeThen(() => namingDialog()) }, h('i', { 'data-icon': 'ui-naming', 'aria-hidden': 'true' }), 'Naming standard…'),
      ),
      dialogActions(h('button', { class: 'btn', value: 'close' }, 'Close')),
    ],
    { wide: true },
  );
}

async function saveScript(text, base) {
  return saveText(text, `${base}.sql`, 'SQL', 'sql');
}

export async function ddlDialog() {
  const catalogue = await modelling();
  const selection = selectedElementIds().filter((id) => {
    const e = elementById(id);
    return isTable(e) || isEntity(e);
  });
  const view = currentView();
  const scope = h('select', { 'data-field': 'ddl-scope' });
  if (selection.length) scope.append(h('option', { value: 'selection' }, `Selected (${selection.length})`));
  if (view) scope.append(h('option', { value: 'view' }, `This view (${view.name})`));
  scope.append(h('option', { value: 'model' }, 'Every table in the model'));
  scope.selectedIndex = 0;
  const dialect = dialectSelect(catalogue);
  const status = h('p', { class: 'hint', role: 'status', 'data-field': 'ddl-status' });
  const generate = async () => {
    const choice = scope.value;
    status.textContent = '';
    status.classList.remove('error');
    let script;
    try {
      script = await invoke('export_ddl', {
        elements: choice === 'selection' ? selection : [],
        view: choice === 'view' ? view.id : null,
        dialect: dialect.value,
      });
    } catch (error) {
      status.textContent = errorText(error);
      status.classList.add('error');
      return;
    }
    const base = choice === 'view' ? view.name : modelName();
    textDialog(`${dialectLabel(catalogue, dialect.value)} DDL — ${base}`, script, () => saveScript(script, base));
  };
  openDialog(
    [
      h('h3', {}, 'SQL DDL'),
      h(
        'p',
        { class: 'hint' },
        'CREATE TABLE statements with keys, NOT NULL, descriptions as comments, and foreign keys at the end, parents first. Entities without a table are converted on the way, using the naming standard.',
      ),
      field('Database', dialect),
      field('Tables', scope),
      status,
      dialogActions(
        h('button', { class: 'btn', value: 'cancel' }, 'Cancel'),
        h('button', { type: 'button', class: 'btn primary', onclick: generate }, 'Generate'),
      ),
    ],
    { wide: true },
  );
}

function namingIssues(snapshot = state.snap) {
  return (snapshot?.issues || []).filter((issue) => issue.rule === 'naming');
}

export async function namingDialog() {
  const catalogue = await modelling();
  const properties = model()?.properties || {};
  const stored = (key) => properties[`naming.${key}`] ?? '';
  const caseSelect = (key) => {
    const select = h('select', { 'data-field': `naming-${key}` });
    for (const [value, label] of CASES) select.append(h('option', { value }, label));
    select.value = stored(key);
    if (select.value !== stored(key)) select.value = '';
    return select;
  };
  const inputs = {
    tables: caseSelect('tables'),
    columns: caseSelect('columns'),
    entities: caseSelect('entities'),
    prefixes: h('input', { type: 'text', 'data-field': 'naming-prefixes', placeholder: 'e.g. dim_, fct_, stg_' }),
    max_length: h('input', { type: 'number', min: '0', 'data-field': 'naming-max_length', placeholder: 'no limit' }),
    pk: h('input', { type: 'text', 'data-field': 'naming-pk', placeholder: 'e.g. id, {table}_id, {table}_key' }),
    fk_suffix: h('input', { type: 'text', 'data-field': 'naming-fk_suffix', placeholder: 'e.g. _id, _key' }),
    reserved: h('input', { type: 'checkbox', 'data-field': 'naming-reserved' }),
    imported: h('input', { type: 'checkbox', 'data-field': 'naming-imported' }),
  };
  for (const key of ['prefixes', 'max_length', 'pk', 'fk_suffix']) inputs[key].value = stored(key);
  for (const key of ['reserved', 'imported']) inputs[key].checked = stored(key) === '1';

  const preset = h('select', { 'data-field': 'naming-preset' }, h('option', { value: '' }, 'Choose a preset…'));
  for (const p of catalogue.presets) preset.append(h('option', { value: p.id }, p.label));
  preset.addEventListener('change', () => {
    const chosen = catalogue.presets.find((p) => p.id === preset.value);
    if (!chosen) return;
    for (const key of NAMING_FIELDS) {
      const value = chosen.settings[key] ?? '';
      if (inputs[key].type === 'checkbox') inputs[key].checked = value === '1';
      else inputs[key].value = value;
    }
  });

  const values = () => {
    const out = {};
    for (const key of NAMING_FIELDS) {
      const input = inputs[key];
      out[`naming.${key}`] = input.type === 'checkbox' ? (input.checked ? '1' : '') : String(input.value).trim();
    }
    return out;
  };
  const saveSettings = () => apply({ op: 'update_model', properties: values() });

  const save = async () => {
    await saveSettings();
    closeDialogShowing(inputs.pk, 'close');
    const n = namingIssues().length;
    toast(n ? `Naming standard saved: ${n} name(s) to look at under Validation` : 'Naming standard saved: every name follows it');
  };
  const saveAndFix = async () => {
    await saveSettings();
    const ids = [];
    for (const node of currentView()?.nodes || []) {
      const e = elementById(node.element);
      if ((e?.kind === 'table' || e?.kind === 'entity') && !ids.includes(e.id)) ids.push(e.id);
    }
    if (!ids.length) {
      toast('No tables or entities on this view');
      return;
    }
    const question = `Rename ${ids.length} table(s) and entities on this view, and their columns, to the standard? Foreign keys and column lineage follow. You can undo.`;
    if (!window.confirm(question)) return;
    const changes = await apply({ op: 'apply_naming', elements: ids });
    closeDialogShowing(inputs.pk, 'close');
    toast(`${changes ?? 0} name(s) changed; ${namingIssues().length} naming issue(s) left`);
  };

  const row = (...fields) => h('div', { class: 'field-row' }, ...fields);
  const check = (input, label) => h('label', { class: 'check' }, input, h('span', {}, label));
  openDialog(
    [
      h('h3', {}, 'Naming standard'),
      h(
        'p',
        { class: 'hint' },
        'Rules for table, column and entity names, checked as you model and listed under Validation. Saved in the model file, so everyone sees the same rules. Leave a rule empty to skip it.',
      ),
      field('Start from', preset),
      row(field('Tables', inputs.tables), field('Columns', inputs.columns), field('Entities and attributes', inputs.entities)),
      row(field('Table prefixes (one is required)', inputs.prefixes), field('Max length', inputs.max_length)),
      row(field('Primary key name', inputs.pk), field('Foreign key ends with', inputs.fk_suffix)),
      check(inputs.reserved, 'Flag SQL reserved words (order, user, table…)'),
      check(inputs.imported, 'Also check tables that connectors imported (normally only what you design)'),
      dialogActions(
        h('button', { class: 'btn', value: 'cancel' }, 'Cancel'),
        h(
          'button',
          {
            type: 'button',
            class: 'btn',
            title: 'Rename the tables and entities on this view to the standard (one undo step)',
            onclick: saveAndFix,
          },
          'Save and fix this view',
        ),
        h('button', { type: 'button', class: 'btn primary', onclick: save }, 'Save'),
      ),
    ],
    { wide: true },
  );
}

async function showElementDdl(e) {
  const dialect = lastDialect();
  const script = await call('export_ddl', { elements: [e.id], view: null, dialect });
  textDialog(`DDL — ${e.name}`, script, () => saveScript(script, e.name));
}

export function dataModelSection(e) {
  if (!isEntity(e) && !isTable(e)) return null;
  const entity = isEntity(e);
  const links = (model()?.relationships || [])
    .filter((r) => r.kind === 'implements' && (entity ? r.target === e.id : r.source === e.id))
    .map((r) => elementById(entity ? r.source : r.target))
    .filter(Boolean);
  const issues = namingIssues().filter((issue) => issue.element === e.id);
  const line = links.length
    ? h(
        'p',
        { class: 'dm-links' },
        entity ? 'Implemented by ' : 'Implements ',
        ...links.flatMap((other, i) => [
          i ? ', ' : null,
          h('button', { type: 'button', class: 'link-btn', onclick: () => goToElement(other.id) }, other.name),
        ]),
      )
    : h('p', { class: 'hint' }, entity ? 'No physical table yet.' : 'Not linked to a logical entity.');
  const buttons = [];
  if (!links.length && entity) buttons.push(button('Create table', () => derivePhysical([e.id], lastDialect())));
  if (!links.length && !entity) buttons.push(button('Create entity', () => deriveLogical([e.id])));
  // The record as it stands when clicked: a section that still reads the same is kept across a
  // rename, and the script's title and file name carry the name.
  buttons.push(button('DDL', () => showElementDdl(elementById(e.id) || e), { icon: 'ui-sql' }));
  if (issues.length) {
    buttons.push(
      button(`Fix ${issues.length} ${issues.length === 1 ? 'name' : 'names'}`, () => apply({ op: 'apply_naming', elements: [e.id] }), {
        icon: 'ui-naming',
        title: issues.map((issue) => issue.message).join('\n'),
      }),
    );
  }
  return section('datamodel', entity ? 'Logical entity' : 'Physical table', [line, h('div', { class: 'btn-row' }, ...buttons)], {
    open: links.length > 0 || issues.length > 0,
  });
}

export function viewDataModelSection(view) {
  if (view?.viewpoint !== 'logical_model' && view?.viewpoint !== 'data_model') return null;
  const logical = view.viewpoint === 'logical_model';
  return section(
    'datamodel',
    'Data modelling',
    [
      h(
        'p',
        { class: 'hint' },
        logical
          ? 'Entities and their attributes. Use logical types (text, integer, date…); the database types come when you create tables.'
          : 'Tables with database types. Create the logical model to see the business view of the same data.',
      ),
      h(
        'div',
        { class: 'btn-row' },
        logical
          ? button('Create physical tables…', () => dataModellingDialog())
          : button('Create logical model', () => deriveLogical(modellingScope(isTable).ids)),
        button('DDL…', () => ddlDialog(), { icon: 'ui-sql' }),
        button('Naming…', () => namingDialog(), { icon: 'ui-naming' }),
      ),
    ],
    { open: true },
  );
}
