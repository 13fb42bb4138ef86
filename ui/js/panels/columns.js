'use strict';

// The column editor of the element inspector and the card of one column. Foreign keys live on
// two things at once: the column's key marker and a "references" relationship between the two
// tables whose `columns` property lists the key pairs. Every edit here keeps them in step,
// in the same undo step where the user thinks of it as one change.

import { attach, lend } from '../registry.js';
import { PROPERTY_KEYS } from '../property-keys.js';
import { h, toast, whenIdle } from '../base/dom.js';
import { render } from '../base/features.js';
import {
  currentView, defineFeature, elementById, model, pickColumn, select, showColumnText, snap, state,
} from '../base/state.js';
import { apply, applyBatch } from '../base/backend.js';
import { hydrateIcons } from '../base/logos.js';
import { nodeParts } from '../drawing/nodes.js';
import { viewCenter } from '../drawing/camera.js';
import { focusName, interactionParts } from '../drawing/interaction.js';
import {
  field, keepTypedText, lazySelect, selectInput, textArea, textInput,
} from '../shell/form-controls.js';
import { inspectorParts, laterButton, renderInspector } from './inspector.js';

attach('panels/columns');
lend(nodeParts, { columnFacts });
lend(interactionParts, { starterColumnsOf });
lend(inspectorParts, { columnCard, columnModeLink, columnsEditor, hasColumnKind, redrawChangedColumns, showColumnRows });

const COMMON_TYPES = [
  'BIGINT', 'INT', 'SMALLINT', 'DECIMAL(18,2)', 'NUMERIC', 'FLOAT', 'BOOLEAN', 'VARCHAR(255)', 'NVARCHAR(255)', 'TEXT', 'STRING',
  'CHAR(2)', 'DATE', 'TIMESTAMP', 'TIMESTAMP_NTZ', 'DATETIME2', 'TIME', 'UUID', 'JSON', 'VARIANT', 'ARRAY', 'BINARY',
];
const LOGICAL_TYPES = ['text', 'integer', 'decimal', 'money', 'date', 'datetime', 'boolean', 'identifier', 'binary', 'json'];

export const STARTER_COLUMNS = Object.freeze({
  table: [{ name: 'id', data_type: 'BIGINT', key: 'pk', nullable: false, description: '' }],
  dataset: [{ name: 'id', data_type: 'STRING', key: 'pk', nullable: false, description: '' }],
  entity: [{ name: 'Name', data_type: 'text', key: '', nullable: false, description: '' }],
  pipeline: [{ name: 'id', data_type: '', key: '', nullable: true, description: '' }],
});

const COLUMN_KINDS = new Set(['table', 'dataset', 'api', 'data_product', 'entity', 'pipeline']);
const KEYED_KINDS = new Set(['table', 'dataset', 'entity']);

// The column tables for the modules that load before this one, which take them as lent parts.
function starterColumnsOf(kind) {
  return STARTER_COLUMNS[kind];
}

function hasColumnKind(kind) {
  return COLUMN_KINDS.has(kind);
}

function fullColumn(c) {
  const column = { name: c.name ?? '', data_type: c.data_type ?? '', nullable: c.nullable !== false, key: c.key ?? '', description: c.description ?? '' };
  if (c.details && Object.keys(c.details).length) column.details = { ...c.details };
  return column;
}

function columnsOf(e) {
  return (e.columns || []).map(fullColumn);
}

function sameName(a, b) {
  return String(a).toLowerCase() === String(b).toLowerCase();
}

function keyPairs(rel) {
  const text = rel?.properties?.columns || '';
  if (!text) return [];
  return text
    .split(',')
    .map((piece) => piece.split('>'))
    .filter((parts) => parts.length === 2 && parts[0] !== '');
}

const joinPairs = (pairs) => pairs.map((pair) => pair.join('>')).join(',');

function referencesFrom(tableId) {
  return (model()?.relationships || []).filter((rel) => rel.kind === 'references' && rel.source === tableId);
}

// `refs`, the table's references when the caller already has them: a wide table asks once per
// row, and the model may hold tens of thousands of relationships.
export function keyTarget(tableId, column, refs = referencesFrom(tableId)) {
  for (const rel of refs) {
    const pair = keyPairs(rel).find(([child]) => sameName(child, column));
    if (pair) return `${rel.target}|${pair[1]}`;
  }
  return '';
}

export function keyTargets(selfId) {
  const tables = (model()?.elements || [])
    .filter((x) => x.id !== selfId && KEYED_KINDS.has(x.kind) && (x.columns || []).length)
    .sort((a, b) => a.name.localeCompare(b.name));
  return tables.map((table) => {
    const cols = table.columns.filter((c) => c.key === 'pk').concat(table.columns.filter((c) => c.key !== 'pk'));
    return h(
      'optgroup',
      { label: table.name },
      cols.map((c) => h('option', { value: `${table.id}|${c.name}` }, `${table.name}.${c.name}${c.key === 'pk' ? ' (PK)' : ''}`)),
    );
  });
}

// The operations that point a column at a target, or clear it; shared by the one-step
// `setKeyTarget` and by edits that clear keys inside a larger batch.
function keyTargetOps(tableId, column, target) {
  const bar = target ? target.indexOf('|') : -1;
  const parent = bar >= 0 ? target.slice(0, bar) : null;
  const parentColumn = bar >= 0 ? target.slice(bar + 1) : null;
  const ops = [];
  let reuse = null;
  for (const rel of referencesFrom(tableId)) {
    const pairs = keyPairs(rel);
    const kept = pairs.filter(([child]) => !sameName(child, column));
    if (parent && rel.target === parent && !reuse) {
      reuse = { rel, pairs: kept };
      continue;
    }
    if (kept.length === pairs.length) continue;
    if (kept.length || rel.label) ops.push({ op: 'update_relationship', id: rel.id, patch: { properties: { columns: joinPairs(kept) } } });
    else ops.push({ op: 'delete_relationship', id: rel.id });
  }
  if (parent) {
    const pairs = [...(reuse ? reuse.pairs : []), [column, parentColumn]];
    const properties = { columns: joinPairs(pairs), cardinality: reuse?.rel.properties?.cardinality || 'n:1' };
    if (reuse) ops.push({ op: 'update_relationship', id: reuse.rel.id, patch: { properties } });
    else ops.push({ op: 'add_relationship', kind: 'references', source: tableId, target: parent, label: '', properties });
  }
  return ops;
}

// Several columns let go of their targets at once: each relationship is rewritten once, from
// all the dropped pairs together.
function clearKeysOps(tableId, columns) {
  const dropped = new Set(columns.map((name) => String(name).toLowerCase()));
  const ops = [];
  for (const rel of referencesFrom(tableId)) {
    const pairs = keyPairs(rel);
    const kept = pairs.filter(([child]) => !dropped.has(child.toLowerCase()));
    if (kept.length === pairs.length) continue;
    if (kept.length || rel.label) ops.push({ op: 'update_relationship', id: rel.id, patch: { properties: { columns: joinPairs(kept) } } });
    else ops.push({ op: 'delete_relationship', id: rel.id });
  }
  return ops;
}

export function setKeyTarget(tableId, column, target) {
  const ops = keyTargetOps(tableId, column, target);
  if (!ops.length) return Promise.resolve(null);
  return applyBatch(ops, `${target ? 'Set' : 'Clear'} foreign key ${column}`);
}

function renameInKeys(tableId, from, to) {
  const ops = [];
  for (const rel of model()?.relationships || []) {
    if (rel.kind !== 'references' || (rel.source !== tableId && rel.target !== tableId)) continue;
    let changed = false;
    const pairs = keyPairs(rel).map(([child, parent]) => {
      const next = [child, parent];
      if (rel.source === tableId && child === from) next[0] = to;
      if (rel.target === tableId && parent === from) next[1] = to;
      if (next[0] !== child || next[1] !== parent) changed = true;
      return next;
    });
    if (changed) ops.push({ op: 'update_relationship', id: rel.id, patch: { properties: { columns: joinPairs(pairs) } } });
  }
  return ops;
}

// Column lineage names columns too: the element's own pairs (upstream>this) and every
// downstream element's pairs (this>downstream) follow a rename, or the lineage points at a
// column that no longer exists.
function renameInLineage(e, from, to) {
  const prefix = PROPERTY_KEYS.lineageColumnsPrefix;
  const rewrite = (text, side) => {
    let changed = false;
    const pieces = String(text)
      .split(',')
      .map((piece) => {
        const parts = piece.split('>');
        if (parts.length !== 2 || parts[side] !== from) return piece;
        parts[side] = to;
        changed = true;
        return parts.join('>');
      });
    return changed ? pieces.join(',') : null;
  };
  let own = null;
  for (const [key, value] of Object.entries(e.properties || {})) {
    if (!key.startsWith(prefix)) continue;
    const next = rewrite(value, 1);
    if (next === null) continue;
    own = own || { ...e.properties };
    own[key] = next;
  }
  const downstream = [];
  const ownKey = prefix + e.id;
  for (const x of model()?.elements || []) {
    const value = x.properties?.[ownKey];
    if (value === undefined) continue;
    const next = x.id === e.id ? rewrite(own ? own[ownKey] : value, 0) : rewrite(value, 0);
    if (next === null) continue;
    if (x.id === e.id) {
      own = own || { ...e.properties };
      own[ownKey] = next;
    } else {
      downstream.push({ op: 'update_element', id: x.id, patch: { properties: { ...x.properties, [ownKey]: next } } });
    }
  }
  return { own, downstream };
}

// A name that holds a blank or begins with a quote is written quoted, so that the text reads
// back as the same column.
function columnNameText(name) {
  return /\s/.test(name) || /^["`[]/.test(name) ? `"${name.replace(/"/g, '""')}"` : name;
}

function formatColumns(cols) {
  return cols
    .map((c) => [columnNameText(c.name), c.data_type, c.key, c.nullable === false && c.key !== 'pk' ? 'not null' : ''].filter(Boolean).join('  '))
    .join('\n');
}

// Table-level lines of a CREATE TABLE: a constraint always, the others when they carry their
// column list in brackets (so a column that happens to be named "key" is still read).
const DDL_SKIP = /^(primary\s+key|foreign\s+key|unique(\s+(key|index))?|key|index|check)\b/i;

function ddlOnlyLine(line) {
  return /^constraint\b/i.test(line) || (DDL_SKIP.test(line) && line.includes('(')) || /^(create\s+table\b|\(|\)\s*;?$)/i.test(line);
}

const CLOSING_QUOTE = { '"': '"', '`': '`', '[': ']' };

// The name at the start of a column line and what follows it. A quoted name runs to its closing
// quote and may hold blanks ("order date" DATE); a doubled closing quote stands for one.
function splitName(line) {
  const close = CLOSING_QUOTE[line[0]];
  if (close) {
    let name = '';
    for (let at = 1; at < line.length; at += 1) {
      if (line[at] !== close) {
        name += line[at];
        continue;
      }
      if (close !== ']' && line[at + 1] === close) {
        name += close;
        at += 1;
        continue;
      }
      return { name, rest: line.slice(at + 1) };
    }
  }
  const words = line.split(/\s+/);
  return { name: words.shift(), rest: words.join(' ') };
}

// Lines typed as "name TYPE [pk|fk] [not null]", and DDL column lines as pasted from a CREATE
// TABLE: a trailing comma, NOT NULL or PRIMARY KEY at the end, quoted names, and constraint
// lines that name no column.
export function parseColumns(text) {
  const columns = [];
  for (const raw of String(text).split(/\r?\n/)) {
    // Commas separate DDL columns, before or after them; a line of commas alone names nothing.
    const line = raw.trim().replace(/^[,\s]+|[,\s]+$/g, '');
    if (!line || ddlOnlyLine(line)) continue;
    const split = splitName(line);
    const name = split.name.trim();
    if (!name) continue;
    let rest = ` ${split.rest.trim().replace(/\s+/g, ' ')} `;
    const take = (marker) => {
      const at = rest.toLowerCase().indexOf(marker);
      if (at < 0) return false;
      rest = `${rest.slice(0, at)} ${rest.slice(at + marker.length)}`;
      return true;
    };
    const primary = take(' primary key ');
    const notNull = take(' not null ') || take(' nn ');
    const pk = take(' pk ') || primary;
    const fk = take(' fk ');
    take(' null ');
    columns.push({
      name,
      data_type: rest.trim().replace(/\s+/g, ' '),
      key: pk ? 'pk' : fk ? 'fk' : '',
      nullable: !(notNull || pk),
      description: '',
    });
  }
  return columns;
}

function columnFacts(c) {
  const facts = [];
  for (const [key, value] of Object.entries(c?.details || {})) {
    if (key.startsWith('tag.')) facts.push(['tag', `${key.slice(4)}${value ? `: ${value}` : ''}`]);
    else if (key === 'mask') facts.push(['mask', `masked by ${value}`]);
    else if (key === 'partition') facts.push(['partition', `partition key #${value}`]);
    else if (key === 'identity') facts.push(['identity', value && value !== 'yes' ? `identity (${value})` : 'identity']);
    else if (key === 'key_position') facts.push(['key', `key column #${value}`]);
    else if (key === 'unique') facts.push(['unique', 'unique']);
    else if (key === 'check') for (const line of String(value).split('\n').filter((text) => text.trim())) facts.push(['check', line.trim()]);
    else if (key === 'generated') facts.push(['generated', `generated: ${value}`]);
    else if (key === 'default') facts.push(['default', `default ${value}`]);
    else if (key === 'transform') facts.push(['transform', `= ${value}`]);
    else facts.push(['other', `${key}: ${value}`]);
  }
  return facts;
}

function lineagePairs(text) {
  return String(text || '')
    .split(',')
    .map((piece) => piece.split('>'))
    .filter((parts) => parts.length === 2);
}

function columnLinks(e, name) {
  const prefix = PROPERTY_KEYS.lineageColumnsPrefix;
  const from = [];
  const to = [];
  const keyedBy = [];
  for (const [key, value] of Object.entries(e.properties || {})) {
    if (!key.startsWith(prefix)) continue;
    const upstream = elementById(key.slice(prefix.length));
    if (!upstream) continue;
    for (const [up, down] of lineagePairs(value)) if (sameName(down, name)) from.push([upstream, up]);
  }
  for (const x of model()?.elements || []) {
    const value = x.properties?.[prefix + e.id];
    if (value === undefined) continue;
    for (const [up, down] of lineagePairs(value)) if (sameName(up, name)) to.push([x, down]);
  }
  for (const rel of model()?.relationships || []) {
    if (rel.kind !== 'references' || rel.target !== e.id) continue;
    const source = elementById(rel.source);
    if (!source) continue;
    for (const [child, parent] of keyPairs(rel)) if (sameName(parent, name)) keyedBy.push([source, child]);
  }
  return { from, to, keyedBy };
}

export function selectColumn(id, column) {
  const before = state.selectedColumn;
  pickColumn(id, column);
  if (state.selection?.type === 'element' && state.selection.id === id) {
    // A picked row is drawn in its own box alone.
    render({ kind: 'selection', touched: new Set([id, ...(before ? [before.element] : [])]), narrow: true });
  } else {
    select({ type: 'element', id });
  }
  requestAnimationFrame(() => document.querySelector('#inspector .el-head')?.scrollIntoView({ block: 'nearest' }));
}

function columnModeLink(e) {
  const text = state.columnText.has(e.id);
  return h(
    'button',
    {
      type: 'button',
      class: 'link-btn',
      onclick: () => {
        showColumnText(e.id, !text);
        renderInspector();
      },
    },
    text ? 'Edit as table' : 'Edit as text',
  );
}

// Text mode replaces the list, but what the text cannot say (descriptions, details) stays with
// the column of the same name, and a key that the text no longer has lets go of its target.
function saveColumnText(e, text) {
  const before = columnsOf(e);
  const byName = new Map(before.map((c) => [c.name.toLowerCase(), c]));
  const next = parseColumns(text).map((c) => {
    const old = byName.get(c.name.toLowerCase());
    if (!old) return c;
    const carried = { ...c, description: old.description };
    if (old.details) carried.details = { ...old.details };
    return carried;
  });
  const kept = new Map(next.map((c) => [c.name.toLowerCase(), c]));
  const released = before.filter((old) => kept.get(old.name.toLowerCase())?.key !== 'fk').map((old) => old.name);
  const ops = [{ op: 'update_element', id: e.id, patch: { columns: next } }, ...clearKeysOps(e.id, released)];
  return applyBatch(ops, ops.length > 1 ? `Edit columns of ${e.name}` : '');
}

// Rows a new editor builds before it knows where it stands: the first, which the context
// menu's "Rename column" focuses, and the one after.
const FIRST_ROWS = 2;
// The least height of a row: an editor that knows how far down the panel it starts builds at
// once as many rows as that much space could show, and the rest in idle slices.
const ROW_LEAST_HEIGHT = 26;
// How long an idle slice may build rows when the page had no idle time left to give it (its
// wait ran out): it still finishes, a few rows at a time, and no slice makes a frame late. A
// count of rows instead made a slice run several frames long on a loaded machine.
const LAZY_SLICE_MS = 8;
function focusedColumnRow() {
  const found = /^col-(\d+)-/.exec(document.activeElement?.dataset?.field || '');
  return found ? Number(found[1]) : -1;
}

// The rows of each columns editor on screen, with what redraws them in place.
const columnRows = new WeakMap();

// Editors built since the inspector was last placed, each with what builds the rows it shows.
const rowsToShow = new Set();

// Called once the inspector's parts are in the page: each new editor builds the rows that the
// panel shows from where the editor stands. A table selected with its columns below the fold
// built some 20 rows nobody saw before its first frame, and their style and layout with them.
function showColumnRows() {
  const waiting = [...rowsToShow];
  rowsToShow.clear();
  for (const show of waiting) show();
}

// A reply that changed some columns of the table an editor shows, and nothing else it shows:
// only the rows of those columns are built again, and every row's handlers read the new list.
// Answers whether the editor could take it (not when columns were added or taken away).
function redrawChangedColumns(section, e) {
  const rows = section.querySelector('.col-rows');
  const redraw = rows && columnRows.get(rows);
  return Boolean(redraw && redraw(e));
}

// The edits of column rows sent and not answered yet, by element id: a reply to an earlier edit
// drawn meanwhile shows them over what it holds, and the next edit builds on them. An edit
// changes row `i` by `patch`, or puts in the row `insert` at `at`, which made the list `length`
// long: a reply drawn before the row's own (one to the rename typed just before Enter) lacks it,
// and a reply that holds it already is not given it twice.
const rowEditsOnTheirWay = new Map();

function withRowEdits(list, edits) {
  if (!edits.length) return list;
  const edited = [...list];
  for (const edit of edits) {
    if (edit.insert) {
      if (edited.length < edit.length) edited.splice(Math.min(edit.at, edited.length), 0, edit.insert);
    } else if (edited[edit.i]) edited[edit.i] = { ...edited[edit.i], ...edit.patch };
  }
  return edited;
}

// Notes an edit of element `id`'s rows as on its way; answers what forgets it once its reply
// has come, drawn or refused.
function rowEditOnItsWay(id, edit) {
  rowEditsOnTheirWay.set(id, [...(rowEditsOnTheirWay.get(id) || []), edit]);
  return (promise) =>
    Promise.resolve(promise).finally(() => {
      const left = (rowEditsOnTheirWay.get(id) || []).filter((other) => other !== edit);
      if (left.length) rowEditsOnTheirWay.set(id, left);
      else rowEditsOnTheirWay.delete(id);
    });
}

// The row fields a redraw in place took out while they had the focus. The browser fires their
// change as they go; the text lives on in the field that replaced them (the inspector hands it
// over), which commits it when the user leaves.
const replacedRowFields = new WeakSet();

// A row's name or type field commits when it changes, and a text a redraw carried into it when
// it is left.
function keepsTypedText(input, built, commit) {
  return keepTypedText(
    input,
    () => input.value !== built,
    () => {
      if (!replacedRowFields.has(input)) commit();
    },
  );
}

function columnsEditor(e, update) {
  // Every handler below reads `cols` when it runs, so a redraw in place that sets it keeps the
  // rows it did not build again in step with the record.
  let cols = withRowEdits(columnsOf(e), rowEditsOnTheirWay.get(e.id) || []);
  const save = (list) => update({ columns: list });
  if (state.columnText.has(e.id)) {
    const original = formatColumns(cols);
    const area = h('textarea', {
      'data-field': 'columns',
      class: 'mono-area',
      spellcheck: 'false',
      'aria-label': 'Columns as text',
      placeholder: 'one per line:  name  TYPE  [pk|fk]  [not null]\norder_id  BIGINT  pk\ncustomer_key  INT  fk  not null',
    });
    area.value = original;
    area.addEventListener('change', () => {
      if (area.value !== original) saveColumnText(elementById(e.id) || e, area.value).catch(() => renderInspector());
    });
    return [area, h('p', { class: 'd' }, 'Paste a column list from a spreadsheet or DDL here. Switch back to the table to edit keys and references.')];
  }
  const picked = state.selectedColumn?.element === e.id ? state.selectedColumn.column : null;
  let dragFrom = null;
  // Read when a row is built, like `cols`: a redraw in place sets both.
  let refs = referencesFrom(e.id);
  const rows = h('div', { class: 'col-rows' });
  const header = h('div', { class: 'col-header' }, ['', 'Name', 'Type', 'Key', 'Null', '', ''].map((t) => h('span', {}, t)));
  // The new row is put in and takes the focus with the key or click that asked for it, before
  // its edit is even sent: the keys typed next are its name. Waiting for the reply, they went to
  // the page meanwhile, where letters are the canvas's shortcuts, and the name lost its start.
  // The row stays over every reply drawn until its own has come, as a row's edits do.
  const addColumn = (at = cols.length) => {
    const entity = e.kind === 'entity';
    let n = cols.length + 1;
    const taken = new Set(cols.map((c) => c.name));
    while (taken.has(entity ? `Attribute ${n}` : `column_${n}`)) n += 1;
    const column = entity
      ? { name: `Attribute ${n}`, data_type: 'text', key: '', nullable: true, description: '' }
      : { name: `column_${n}`, data_type: 'VARCHAR(255)', key: '', nullable: true, description: '' };
    const list = [...cols];
    list.splice(at, 0, column);
    const sent = rowEditOnItsWay(e.id, { insert: column, at, length: list.length });
    cols = list;
    showAddedRow(at);
    const input = rows.querySelector(`[data-field="col-${at}-name"]`);
    input?.focus();
    input?.select();
    return sent(save(list));
  };
  // A committed field's edit goes into `cols` as it is sent, and stays over every reply drawn
  // until its own has come (`rowEditsOnTheirWay`): the next field of the same row (the type typed
  // right after a name and Tab) builds on it, not on the row as an earlier reply left it, whose
  // edit would take the name back.
  const sendRow = (i, patch) => {
    const edit = { i, patch };
    const sent = rowEditOnItsWay(e.id, edit);
    cols = withRowEdits(cols, [edit]);
    return { list: cols, sent };
  };
  // The column each row was built from. A field's edit goes into `cols` as it is sent, so a row
  // is compared with what it shows (its labels name the column), not with `cols`.
  const shownColumns = [];
  const buildRow = (c, i) => {
    shownColumns[i] = c;
    const saveRow = (patch) => {
      const { list, sent } = sendRow(i, patch);
      return sent(save(list));
    };
    const target = keyTarget(e.id, c.name, refs);
    // Each field of a row is named by its column, as "Type of discount": a name taken from the
    // value ("BIGINT") or the same for every row ("Key") tells a screen reader nothing.
    const name = h('input', { type: 'text', class: 'col-name', title: c.name, spellcheck: 'false', placeholder: 'name', 'aria-label': `Name of column ${c.name}`, 'data-field': `col-${i}-name` });
    name.value = c.name;
    const commitName = () => {
      const next = name.value.trim();
      const before = cols[i]?.name ?? c.name;
      if (!next || next === before) {
        name.value = before;
        return null;
      }
      const owner = elementById(e.id) || e;
      const { list, sent } = sendRow(i, { name: next });
      const lineage = renameInLineage(owner, before, next);
      const patch = { columns: list };
      if (lineage.own) patch.properties = lineage.own;
      return sent(
        applyBatch(
          [{ op: 'update_element', id: e.id, patch }, ...renameInKeys(e.id, before, next), ...lineage.downstream],
          `Rename column ${before} to ${next}`,
        ),
      ).catch(() => renderInspector());
    };
    const settleName = keepsTypedText(name, c.name, commitName);
    // Enter commits the name where it stands, as a spreadsheet's cell does; in the last row it
    // adds the next one, which takes the focus. The row added goes into the list that carries
    // the new name, so a rename typed into the last row survives it.
    name.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' || event.isComposing) return;
      event.preventDefault();
      if (name.value !== (cols[i]?.name ?? c.name)) settleName();
      if (i === cols.length - 1) addColumn(cols.length);
    });
    name.addEventListener('paste', (event) => {
      const text = (event.clipboardData?.getData('text') || '').trim();
      if (!text.includes('\n')) return;
      event.preventDefault();
      const next = [...cols];
      next.splice(i, 1, ...parseColumns(text.replace(/\t/g, ' ')));
      save(next);
    });
    const type = h('input', { type: 'text', class: 'col-type', title: c.data_type, list: 'col-types', spellcheck: 'false', placeholder: 'type', 'aria-label': `Type of ${c.name}`, 'data-field': `col-${i}-type` });
    type.value = c.data_type;
    const commitType = () => {
      const next = type.value.trim();
      if (next === (cols[i]?.data_type ?? c.data_type)) return null;
      return saveRow({ data_type: next });
    };
    const settleType = keepsTypedText(type, c.data_type, commitType);
    type.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' || event.isComposing) return;
      event.preventDefault();
      if (type.value.trim() !== (cols[i]?.data_type ?? c.data_type)) settleType();
    });
    const key = selectInput(
      `col-${i}-key`,
      c.key,
      [h('option', { value: '' }, '—'), h('option', { value: 'pk' }, 'PK'), h('option', { value: 'fk' }, 'FK')],
      async (value) => {
        await saveRow(value === 'pk' ? { key: value, nullable: false } : { key: value });
        if (value !== 'fk' && keyTarget(e.id, c.name)) await setKeyTarget(e.id, c.name, '');
      },
    );
    key.classList.add('col-key');
    key.title = 'Key';
    key.setAttribute('aria-label', `Key of ${c.name}`);
    const nullBox = h('input', { type: 'checkbox', 'data-field': `col-${i}-null`, 'aria-label': `${c.name} allows NULL` });
    nullBox.checked = c.nullable !== false;
    nullBox.disabled = c.key === 'pk';
    nullBox.addEventListener('change', () => saveRow({ nullable: nullBox.checked }));
    const hasDetails = Boolean(c.details && Object.keys(c.details).length);
    const row = h(
      'div',
      {
        class: `col-row${c.key === 'pk' || c.key === 'fk' ? ` key-${c.key}` : ''}${picked !== null && sameName(picked, c.name) ? ' picked' : ''}`,
        draggable: 'true',
        'data-index': String(i),
      },
      h('span', { class: 'col-grip', 'aria-hidden': 'true', title: 'Drag to reorder · click for details', onclick: () => selectColumn(e.id, c.name) }, hasDetails ? '●' : '⠿'),
      name,
      type,
      key,
      h('label', { class: 'col-null', title: 'Allows NULL' }, nullBox),
      h(
        'button',
        { type: 'button', class: 'col-btn', title: `Details of ${c.name}: tags, lineage, keys`, 'aria-label': `Details of ${c.name}`, onclick: () => selectColumn(e.id, c.name) },
        h('i', { 'data-icon': 'ui-info', 'aria-hidden': 'true' }),
      ),
      h(
        'button',
        {
          type: 'button',
          class: 'col-btn remove',
          title: `Remove ${c.name}`,
          'aria-label': `Remove ${c.name}`,
          onclick: async () => {
            if (keyTarget(e.id, c.name)) await setKeyTarget(e.id, c.name, '');
            await save(cols.filter((_, j) => j !== i));
          },
        },
        '−',
      ),
    );
    row.addEventListener('dragstart', (event) => {
      if (event.target.closest?.('input, select, button') && event.target !== row) {
        event.preventDefault();
        return;
      }
      dragFrom = i;
      if (event.dataTransfer) event.dataTransfer.effectAllowed = 'move';
      row.classList.add('dragging');
    });
    row.addEventListener('dragend', () => row.classList.remove('dragging'));
    row.addEventListener('dragover', (event) => {
      row.classList.add('drop');
      if (dragFrom !== null) event.preventDefault();
    });
    row.addEventListener('dragleave', () => row.classList.remove('drop'));
    row.addEventListener('drop', (event) => {
      event.preventDefault();
      row.classList.remove('drop');
      if (dragFrom === null || dragFrom === i) return;
      const next = [...cols];
      const [moved] = next.splice(dragFrom, 1);
      next.splice(i, 0, moved);
      dragFrom = null;
      save(next);
    });
    if (c.key !== 'fk') return row;
    const ref = lazySelect(`col-${i}-ref`, target, refLabel(target, 'references…'), () => [h('option', { value: '' }, 'references…'), keyTargets(e.id)], (value) =>
      setKeyTarget(e.id, c.name, value),
    );
    ref.classList.add('col-ref');
    ref.setAttribute('aria-label', `${c.name} references`);
    return h('div', { class: 'col-group' }, row, h('div', { class: 'col-ref-row' }, h('span', { 'aria-hidden': 'true' }, '↳'), ref));
  };
  // Rows out of sight come a frame later, so that selecting a table or a reply to an edit is
  // drawn at once; the row holding the focus, or about to, is built now, and the rows the panel
  // shows once the editor is placed (`showColumnRows`).
  const eager = Math.min(cols.length, Math.max(FIRST_ROWS, focusedColumnRow() + 1));
  for (let i = 0; i < eager; i += 1) rows.append(buildRow(cols[i], i));
  // The rest come in idle slices after every drawing, not a frame's worth at a time: a reply
  // redraws the inspector while the user types, and a frame that builds rows is a frame late.
  let next = eager;
  // A row put in at `at` of `cols` before its reply: the rows before it are built first, so that
  // it stands at its place; built rows after it stand one place on, and are built again as such.
  const showAddedRow = (at) => {
    if (!header.isConnected) rows.before(header);
    const chunk = h('div', {});
    for (; next < at; next += 1) chunk.append(buildRow(cols[next], next));
    const row = buildRow(cols[at], at);
    hydrateIcons(chunk);
    hydrateIcons(row);
    const moved = next - at;
    rows.insertBefore(row, rows.children[at] ?? null);
    row.before(...chunk.childNodes);
    next += 1;
    for (let i = next - moved; i < next; i += 1) {
      const again = buildRow(cols[i], i);
      hydrateIcons(again);
      rows.children[i].replaceWith(again);
    }
  };
  rowsToShow.add(() => {
    if (!rows.isConnected || next >= cols.length) return;
    const panel = rows.closest('.panel-scroll');
    const bottom = Math.min(window.innerHeight, panel ? panel.getBoundingClientRect().bottom : Infinity);
    const shown = Math.min(cols.length, Math.ceil((bottom - rows.getBoundingClientRect().top) / ROW_LEAST_HEIGHT));
    if (shown <= next) return;
    const chunk = h('div', {});
    for (; next < shown; next += 1) chunk.append(buildRow(cols[next], next));
    hydrateIcons(chunk);
    rows.append(...chunk.childNodes);
  });
  const more = (deadline) => {
    if (!rows.isConnected) return;
    const chunk = h('div', {});
    const started = performance.now();
    while (next < cols.length && (deadline.timeRemaining() > 0 || performance.now() - started < LAZY_SLICE_MS)) {
      chunk.append(buildRow(cols[next], next));
      next += 1;
    }
    hydrateIcons(chunk);
    rows.append(...chunk.childNodes);
    if (next < cols.length) whenIdle(more);
  };
  if (next < cols.length) whenIdle(more);
  // A row shows its column and, for a foreign key, the column it points at: a renamed key
  // column rewrites its pair in the key line, and only the rows whose column or target changed
  // are built again.
  const pointsAt = (c, keyRefs) => (c.key === 'fk' ? keyTarget(e.id, c.name, keyRefs) : '');
  columnRows.set(rows, (changed) => {
    const after = withRowEdits(columnsOf(changed), rowEditsOnTheirWay.get(e.id) || []);
    if (after.length !== cols.length) return false;
    const before = shownColumns;
    const refsBefore = refs;
    cols = after;
    refs = referencesFrom(e.id);
    // Rows not built yet come from the new list when their idle slice runs.
    for (let i = 0; i < Math.min(next, after.length); i += 1) {
      if (JSON.stringify(before[i]) === JSON.stringify(after[i]) && pointsAt(before[i], refsBefore) === pointsAt(after[i], refs)) continue;
      const row = buildRow(after[i], i);
      hydrateIcons(row);
      const old = rows.children[i];
      if (old.contains(document.activeElement)) replacedRowFields.add(document.activeElement);
      old.replaceWith(row);
    }
    return true;
  });
  const list = h('datalist', { id: 'col-types' }, (e.kind === 'entity' ? LOGICAL_TYPES : COMMON_TYPES).map((t) => h('option', { value: t })));
  const buttons = h(
    'div',
    { class: 'button-row' },
    h('button', { type: 'button', class: 'btn col-add', onclick: () => addColumn() }, '+ Add column'),
    e.kind === 'table' || e.kind === 'dataset'
      ? h('button', { type: 'button', class: 'btn', title: 'A new table with a foreign key to this one, placed beside it', onclick: () => addChildTable(elementById(e.id) || e) }, '+ Child table')
      : null,
  );
  return [list, cols.length ? header : null, rows, buttons];
}

// The one option a lazy key list shows before it is opened: where the column points now.
function refLabel(target, empty) {
  if (!target) return empty;
  const bar = target.indexOf('|');
  const table = elementById(target.slice(0, bar));
  return `${table ? table.name : target.slice(0, bar)}.${target.slice(bar + 1)}`;
}

function freeSpot(x, y, w, hgt) {
  const geometry = state.geometry;
  const obstacles = [];
  if (geometry) {
    for (const [id, rect] of geometry.rects) if (!geometry.groups?.has?.(id)) obstacles.push(rect);
  }
  const free = (top) =>
    obstacles.every(
      (o) => x + w + 20 <= o.x || o.x + o.w + 20 <= x || top + hgt + 20 <= o.y || o.y + o.h + 20 <= top,
    );
  let top = y;
  for (let moves = 0; moves < 200 && !free(top); moves += 1) top += 20;
  return { x: snap(x), y: snap(top) };
}

function childTableNames(parent) {
  const singular = parent.name.replace(/ies$/, 'y').replace(/s$/, '');
  const slug = singular.toLowerCase().replace(/[^a-z0-9]+/g, '_');
  const taken = new Set((model()?.elements || []).map((x) => x.name));
  let name = `${slug}_child`;
  for (let n = 2; taken.has(name); n += 1) name = `${slug}_child_${n}`;
  return { slug, name };
}

export async function addChildTable(parent) {
  const view = currentView();
  if (!view) {
    toast('Open a view first');
    return null;
  }
  const parentKey = (parent.columns || []).find((c) => c.key === 'pk') || { name: 'id', data_type: 'BIGINT' };
  const rect = state.geometry?.rects.get(parent.id);
  const at = rect ? freeSpot(rect.x + rect.w + 120, rect.y, state.catalog?.field_width || 240, 120) : viewCenter();
  const { slug, name } = childTableNames(parent);
  const fkName = `${slug}_${parentKey.name}`;
  const created = await apply({ op: 'add_element', kind: 'table', name, view: view.id, x: at.x, y: at.y, parent: parent.parent ?? null, patch: null });
  if (!created) return null;
  await apply({
    op: 'update_element',
    id: created,
    patch: {
      columns: [
        { name: 'id', data_type: 'BIGINT', key: 'pk', nullable: false, description: '' },
        { name: fkName, data_type: parentKey.data_type || 'BIGINT', key: 'fk', nullable: false, description: '' },
      ],
    },
  });
  await setKeyTarget(created, fkName, `${parent.id}|${parentKey.name}`);
  select({ type: 'element', id: created });
  focusName();
  return created;
}

function columnCard(e, c, update) {
  const cols = withRowEdits(columnsOf(e), rowEditsOnTheirWay.get(e.id) || []);
  const i = cols.findIndex((other) => other.name === c.name);
  const column = cols[i];
  // Each field's edit builds on the list with the edits still on their way, as a grid row's do:
  // built on the list the card was drawn from, a description left with Tab before the reply to
  // the type typed just before it took that type back.
  const change = (patch) => {
    const edit = { i, patch };
    const sent = rowEditOnItsWay(e.id, edit);
    return sent(update({ columns: withRowEdits(columnsOf(elementById(e.id) || e), rowEditsOnTheirWay.get(e.id) || []) }));
  };
  const target = keyTarget(e.id, column.name);
  const links = columnLinks(e, column.name);
  const fedByOthers = links.from.length > 0 && links.from.every(([x]) => x.kind !== 'pipeline');
  const showTransform = e.kind === 'pipeline' || column.details?.transform !== undefined || fedByOthers;
  const type = textInput('cc-type', column.data_type, (value) => change({ data_type: value.trim() }), { list: 'col-types' });
  const key = selectInput(
    'cc-key',
    column.key,
    [h('option', { value: '' }, 'None'), h('option', { value: 'pk' }, 'Primary key'), h('option', { value: 'fk' }, 'Foreign key')],
    (value) => change(value === 'pk' ? { key: value, nullable: false } : { key: value }),
  );
  const nullBox = h('input', { type: 'checkbox', 'data-field': 'cc-null' });
  nullBox.checked = column.nullable !== false;
  nullBox.disabled = column.key === 'pk';
  nullBox.addEventListener('change', () => change({ nullable: nullBox.checked }));
  const otherDetails = Object.keys(column.details || {}).some((k) => k !== 'transform');
  const linkList = (title, pairs) =>
    pairs.length
      ? h(
          'div',
          { class: 'cc-links' },
          h('span', { class: 'd' }, title),
          pairs.map(([x, name]) => h('button', { type: 'button', class: 'link-btn', onclick: () => selectColumn(x.id, name) }, `${x.name}.${name}`)),
        )
      : null;
  const traceButton = laterButton(inspectorParts.openTrace, { class: 'btn primary', onclick: () => inspectorParts.openTrace(e.id, column.name) }, 'ui-alert', 'Trace column');
  return h(
    'div',
    { class: `col-card${column.key ? ` key-${column.key}` : ''}` },
    h(
      'div',
      { class: 'cc-head' },
      h('span', { class: 'd' }, 'Column'),
      h('b', { class: 'cc-name' }, `${e.name}.${column.name}`),
      h(
        'button',
        { type: 'button', class: 'icon-btn', title: 'Back to the table', 'aria-label': 'Back to the table', onclick: () => selectColumn(e.id, null) },
        h('i', { 'data-icon': 'ui-close', 'aria-hidden': 'true' }),
      ),
    ),
    h('div', { class: 'field-row' }, field('Type', type), field('Key', key)),
    column.key === 'fk'
      ? field(
          'References',
          lazySelect('cc-ref', target, refLabel(target, 'choose a column…'), () => [h('option', { value: '' }, 'choose a column…'), keyTargets(e.id)], (value) =>
            setKeyTarget(e.id, column.name, value),
          ),
        )
      : null,
    h('label', { class: 'check' }, nullBox, 'Allows NULL'),
    field('Description', textArea('cc-description', column.description, (value) => change({ description: value }), { placeholder: 'What this column means' })),
    showTransform
      ? field(
          'Transformation',
          textArea(
            'cc-transform',
            column.details?.transform ?? '',
            (value) => {
              const details = { ...(column.details || {}) };
              if (value.trim()) details.transform = value.trim();
              else delete details.transform;
              change({ details });
            },
            { class: 'code', placeholder: 'How it is made from the columns that feed it, e.g. quantity * unit_price' },
          ),
        )
      : null,
    inspectorParts.columnTermField ? inspectorParts.columnTermField(column, change) : null,
    otherDetails
      ? h(
          'div',
          { class: 'chips cc-facts' },
          columnFacts(column)
            .filter(([kind]) => kind !== 'transform')
            .map(([kind, text]) => h('span', { class: `chip fact-${kind}` }, text)),
        )
      : null,
    linkList('Fed by', links.from),
    linkList('Feeds', links.to),
    linkList('Referenced by', links.keyedBy),
    h(
      'div',
      { class: 'button-row' },
      traceButton,
      h(
        'button',
        {
          type: 'button',
          class: 'btn danger',
          onclick: async () => {
            if (target) await setKeyTarget(e.id, column.name, '');
            pickColumn(e.id, null);
            await update({ columns: cols.filter((_, j) => j !== i) });
          },
        },
        'Remove column',
      ),
    ),
  );
}

// The canvas hands a click on a column row over by name, so it works before this script loads.
defineFeature('columns', { commands: { 'select-column': selectColumn } });
