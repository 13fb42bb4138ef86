'use strict';

// Change reports: every change summary the back end hands over (an import's, a draft's against
// the model, a saved version's) is shown the same way: a headline, a "What changed" button, a
// report dialog with the breaking changes first, a plain-text copy, and marks on the diagram.
//
// Names in a summary come from the model, from imports and from users, and these pages can
// write files: they only ever become text nodes, never markup.

import { attach, lend, takenParts } from '../registry.js';
import { h, s, toast } from '../base/dom.js';
import { currentView, defineFeature, elementById, info, model, relById, state } from '../base/state.js';
import { call } from '../base/backend.js';
import { fit } from '../base/text.js';
import { nodeParts } from '../drawing/nodes.js';
import { renderCanvas } from '../drawing/canvas.js';
import { keyParts } from '../shell/keys.js';
import { openDialog } from './dialogs.js';
import { goToElement } from './issues.js';
import { draftParts, syncReviewBlock } from './drafts.js';

attach('panels/changes');
lend(nodeParts, { changeMark });
lend(draftParts, { changeHeadline, changeReport, changeValue });

// The trace a change's row opens, lent by the trace panel as it loads.
export const changeParts = takenParts({ openTrace: null });
lend(keyParts, { clearChangesOnCanvas });

const COLUMN_CHANGES = Object.freeze({
  added: 'added',
  removed: 'removed',
  type_changed: 'type changed',
  now_required: 'now NOT NULL',
  now_nullable: 'now nullable',
});
// Big summaries stay usable: long groups start folded and none builds more rows than this.
const CHANGE_GROUP_OPEN_MAX = 12;
const CHANGE_GROUP_ROWS = 500;
const BREAKING_NAMED = 8;

const changeList = (value) => (Array.isArray(value) ? value : []);
const changePlural = (count, word, suffix = 's') => `${count} ${word}${count === 1 ? '' : suffix}`;

// An import's summary names the lines it added by id alone where the model it made holds them
// (a scan of a large tree would otherwise send each line twice); other summaries name every
// line in their list. Either way a report names each line once.
const addedByIdOnly = new WeakMap();
function linesNamedById(diff) {
  if (!diff || typeof diff !== 'object') return [];
  let ids = addedByIdOnly.get(diff);
  if (!ids) {
    const named = new Set(changeList(diff.relationships).map((entry) => entry.id));
    ids = changeList(diff.relationship_ids_added).filter((id) => !named.has(id) && relById(id));
    addedByIdOnly.set(diff, ids);
  }
  return ids;
}

// An added line of the model, as a summary's list names one.
function modelLine(id) {
  const rel = relById(id);
  const label = rel?.label || info.rels.get(rel?.kind)?.label || rel?.kind || '';
  const end = (end) => elementById(end)?.name;
  return { change: 'added', id, source: rel?.source, source_name: end(rel?.source), target: rel?.target, target_name: end(rel?.target), label };
}

// The lines of a summary by change. The counts go by the lines' ends: a second line added
// between a pair that had one is only in the named list, and is counted from there.
const linksNamed = (diff, change) => changeList(diff?.relationships).filter((entry) => entry.change === change);
const linksChanged = (diff) => linksNamed(diff, 'changed');
const linksAdded = (diff) =>
  Math.max(Number(diff?.relationships_added) || 0, linksNamed(diff, 'added').length + linesNamedById(diff).length);
const linksGone = (diff) => Math.max(Number(diff?.relationships_removed) || 0, linksNamed(diff, 'removed').length);

export function changeCount(diff) {
  if (!diff) return 0;
  return (
    changeList(diff.added).length +
    changeList(diff.removed).length +
    changeList(diff.changed).length +
    changeList(diff.columns).length +
    linksAdded(diff) +
    linksGone(diff) +
    linksChanged(diff).length +
    changeList(diff.views).length
  );
}

// A view's layout changes as one line: “Containers: moved Writer, added API”.
function viewChangeText(entry) {
  return `${entry.name}: ${changeList(entry.changes).join(', ')}`;
}

// A line as a report names it: its ends and its label, as its own side had them.
function linkName(entry) {
  return `${entry.source_name || entry.source} → ${entry.target_name || entry.target} “${entry.label || ''}”`;
}

export function changeHeadline(diff) {
  if (!changeCount(diff)) return 'No changes';
  const parts = [];
  const added = changeList(diff.added).length;
  const removed = changeList(diff.removed).length;
  const changed = changeList(diff.changed).length;
  const columns = changeList(diff.columns).length;
  const newLinks = linksAdded(diff);
  const goneLinks = linksGone(diff);
  if (added) parts.push(`${added} added`);
  if (removed) parts.push(`${removed} removed`);
  if (changed) parts.push(`${changed} changed`);
  if (columns) parts.push(changePlural(columns, 'column change'));
  if (newLinks) parts.push(changePlural(newLinks, 'new link'));
  if (goneLinks) parts.push(`${changePlural(goneLinks, 'link')} gone`);
  const relabelled = linksChanged(diff).length;
  if (relabelled) parts.push(`${changePlural(relabelled, 'link')} changed`);
  const views = changeList(diff.views).length;
  if (views) parts.push(`${changePlural(views, 'view')} rearranged`);
  const breaking = changeList(diff.breaking).length;
  return parts.join(', ') + (breaking ? ` · ${breaking} breaking` : '');
}

// The name the window's model gives an element now, else the one the summary gave, else its id.
function changeName(id, given) {
  return elementById(id)?.name ?? (given || id);
}

// A changed element is named as the summary's "after" side names it: the window may show the
// other side (a draft's review runs on the model), whose old name would read "Notifier renamed
// from Notifier".
function changeLink(id, given, { asGiven = false } = {}) {
  const name = asGiven && given ? given : changeName(id, given);
  if (!elementById(id)) return h('span', {}, name);
  return h(
    'button',
    {
      type: 'button',
      class: 'link-btn',
      onclick: () => {
        closeChangeDialog();
        goToElement(id);
      },
    },
    name,
  );
}

function closeChangeDialog() {
  const dialog = document.getElementById('dialog');
  if (dialog?.open) dialog.close();
}

export function changesButton(summary, title) {
  const block = syncReviewBlock(summary);
  if (block) return block;
  const diff = summary?.changes;
  if (!changeCount(diff)) return null;
  const breaking = changeList(diff.breaking).length > 0;
  return h(
    'button',
    { type: 'button', class: `btn${breaking ? ' warn' : ''}`, onclick: () => changeReport(diff, title) },
    h('i', { 'data-icon': breaking ? 'ui-alert' : 'ui-diff', 'aria-hidden': 'true' }),
    `What changed: ${changeHeadline(diff)}`,
  );
}

function breakingBlock(entries) {
  const rows = entries.map((entry) => {
    const affected = changeList(entry.affected);
    const named = affected.slice(0, BREAKING_NAMED).flatMap((id, i) => (i ? [', ', changeLink(id)] : [changeLink(id)]));
    const more = affected.length > BREAKING_NAMED ? ` and ${affected.length - BREAKING_NAMED} more` : '';
    const critical = changeList(entry.critical);
    return h(
      'div',
      { class: 'breaking-entry' },
      h('div', {}, changeLink(entry.element), entry.column ? ['.', h('code', {}, entry.column)] : null, ` — ${entry.reason || ''}`),
      h('div', { class: 'd' }, `Affects ${affected.length}: `, named, more),
      critical.length
        ? h('div', { class: 'chips' }, critical.map((item) => h('span', { class: 'chip warn' }, elementById(item)?.name ?? item)))
        : null,
      elementById(entry.element)
        ? h(
            'button',
            {
              type: 'button',
              class: 'link-btn',
              onclick: () => {
                closeChangeDialog();
                changeParts.openTrace?.(entry.element, entry.column || null);
              },
            },
            'Trace impact',
          )
        : null,
    );
  });
  return h(
    'div',
    { class: 'breaking' },
    h('b', {}, `Breaking changes (${entries.length})`),
    h('div', { class: 'd' }, 'Something downstream reads these. Check the affected items before the next run.'),
    rows,
  );
}

function changeGroup(name, rows) {
  return h(
    'details',
    { class: 'change-group', open: rows.length <= CHANGE_GROUP_OPEN_MAX },
    h('summary', {}, `${name} (${rows.length})`),
    rows.slice(0, CHANGE_GROUP_ROWS).map((build) => build()),
  );
}

function columnChip(entry) {
  const word = COLUMN_CHANGES[entry.change] || entry.change;
  const text = `${entry.column}: ${word}${entry.change === 'type_changed' ? ` ${entry.from} → ${entry.to}` : ''}`;
  return h('span', { class: `chip col-${entry.change}` }, text);
}

// The column changes by table, tables in the order they first appear.
function columnsByTable(diff) {
  const tables = new Map();
  for (const entry of changeList(diff.columns)) {
    if (!tables.has(entry.table)) tables.set(entry.table, { name: entry.table_name, entries: [] });
    tables.get(entry.table).entries.push(entry);
  }
  return tables;
}

// A field's value as a review quotes it; a side without the item has none.
function changeValue(value) {
  if (value === undefined || value === null) return '(deleted)';
  if (value === '') return '(empty)';
  return `“${fit(value, 120)}”`;
}

// Old and new value of each field behind a change line, each from its own side.
function changeFields(entry) {
  const fields = changeList(entry.fields);
  if (!fields.length) return null;
  return h(
    'ul',
    { class: 'change-fields d' },
    fields.map((field) => h('li', {}, `${field.field}: ${changeValue(field.before)} → ${changeValue(field.after)}`)),
  );
}

function changeGroups(diff) {
  const groups = [];
  const entryRow = (entry, extra) => () => h('div', { class: 'change-row' }, changeLink(entry.id, entry.name), ' ', h('span', { class: 'd' }, extra || ''));
  const changedRow = (entry) => () =>
    h(
      'div',
      { class: 'change-row' },
      changeLink(entry.id, entry.name, { asGiven: true }),
      ' ',
      h('span', { class: 'd' }, entry.detail || ''),
      changeFields(entry),
    );
  const added = changeList(diff.added);
  const removed = changeList(diff.removed);
  const changed = changeList(diff.changed);
  if (added.length) groups.push(changeGroup('Added', added.map((entry) => entryRow(entry, entry.kind))));
  if (removed.length) groups.push(changeGroup('Removed or no longer found', removed.map((entry) => entryRow(entry, entry.kind))));
  if (changed.length) groups.push(changeGroup('Changed', changed.map(changedRow)));
  const links = changeList(diff.relationships);
  const byId = linesNamedById(diff);
  const LINK_WORDS = { added: 'new', removed: 'gone', changed: 'changed' };
  if (links.length || byId.length) {
    const linkRow = (entry) =>
      h(
        'div',
        { class: 'change-row' },
        h('span', {}, linkName(entry)),
        ' ',
        h('span', { class: 'd' }, [LINK_WORDS[entry.change] || entry.change, entry.detail ? `: ${entry.detail}` : ''].join('')),
        changeFields(entry),
      );
    // Lines named by id become rows only as their group shows them.
    const rows = [...links.map((entry) => () => linkRow(entry)), ...byId.map((id) => () => linkRow(modelLine(id)))];
    groups.push(changeGroup('Links', rows));
  }
  const views = changeList(diff.views);
  if (views.length) {
    groups.push(changeGroup('Layout', views.map((entry) => () => h('div', { class: 'change-row' }, viewChangeText(entry)))));
  }
  const tables = columnsByTable(diff);
  if (tables.size) {
    const rows = [...tables].map(([table, { name, entries }]) => () =>
      h('div', { class: 'change-row' }, changeLink(table, name), ' ', entries.map(columnChip)),
    );
    groups.push(changeGroup('Column changes', rows));
  }
  return groups;
}

function showsSomethingHere(diff) {
  if ([...changeList(diff.added), ...changeList(diff.changed)].some((entry) => elementById(entry.id))) return true;
  if (changeList(diff.columns).some((entry) => elementById(entry.table))) return true;
  return changeList(diff.relationship_ids_added).some((id) => relById(id));
}

async function copyChangeReport(diff, copyExtra = null) {
  const extra = copyExtra ? copyExtra() : '';
  try {
    await navigator.clipboard.writeText(extra ? `${changeText(diff)}\n\n${extra}` : changeText(diff));
  } catch {
    return;
  }
  toast('Change report copied');
}

// `copyExtra` gives text the caller's own part of the dialog adds to the copied report.
export function changeReport(diff, title = 'What changed', { intro = null, actions = null, emptyText = null, copyExtra = null } = {}) {
  const summary = diff || {};
  const count = changeCount(summary);
  const breaking = changeList(summary.breaking);
  const callerActions = changeList(actions).filter(Boolean);
  const showButton = showsSomethingHere(summary)
    ? h(
        'button',
        {
          type: 'button',
          class: 'btn',
          title: 'Mark what is new and changed on the diagram',
          onclick: () => {
            closeChangeDialog();
            showChangesOnCanvas(summary, title);
          },
        },
        h('i', { 'data-icon': 'ui-diff', 'aria-hidden': 'true' }),
        'Show on the diagram',
      )
    : null;
  const close = h('button', { value: 'close', class: callerActions.length ? 'btn' : 'btn primary' }, 'Close');
  return openDialog(
    [
      h('h3', {}, title),
      changeList(intro),
      h('p', { class: 'hint' }, count === 0 && emptyText ? emptyText : changeHeadline(summary)),
      breaking.length ? breakingBlock(breaking) : null,
      changeGroups(summary),
      h(
        'div',
        { class: 'dialog-actions' },
        h('button', { type: 'button', class: 'btn', onclick: () => copyChangeReport(summary, copyExtra) }, 'Copy report'),
        showButton,
        h('span', { class: 'grow' }),
        close,
        callerActions,
      ),
    ],
    { wide: true },
  );
}

export function changeChip() {
  return { chip: document.getElementById('chg-chip'), text: document.getElementById('chg-text') };
}

export function showChangesOnCanvas(diff, title) {
  const summary = diff || {};
  const elements = new Map();
  for (const entry of changeList(summary.added)) if (elementById(entry.id)) elements.set(entry.id, 'added');
  for (const entry of changeList(summary.changed)) if (elementById(entry.id)) elements.set(entry.id, 'changed');
  for (const entry of changeList(summary.columns)) {
    if (elementById(entry.table) && !elements.has(entry.table)) elements.set(entry.table, 'changed');
  }
  const rels = new Set(changeList(summary.relationship_ids_added).filter((id) => relById(id)));
  state.changeOverlay = { elements, rels, title };

  const view = currentView();
  const onView = new Set((view?.nodes || []).map((node) => node.element));
  const here = [...elements.keys()].filter((id) => onView.has(id)).length;
  const added = [...elements.values()].filter((change) => change === 'added').length;
  const removed = changeList(summary.removed).length;
  let text = `${title}: ${added} new, ${elements.size - added} changed`;
  if (removed) text += `, ${removed} removed`;
  if (here !== elements.size) text += ` (${here} on this view)`;
  const { chip, text: label } = changeChip();
  if (label) label.textContent = text;
  if (chip) chip.hidden = false;
  renderCanvas();
}

export function clearChangesOnCanvas() {
  if (!state.changeOverlay) return;
  state.changeOverlay = null;
  const { chip } = changeChip();
  if (chip) chip.hidden = true;
  renderCanvas();
}

// The mark of one marked box, in the box's own coordinates.
function changeMark(change, rect) {
  const { w, h: height } = rect;
  const label = change === 'added' ? 'NEW' : 'CHANGED';
  // Rounded to a tenth so the tag's width reads as written (31.2 for NEW, not 31.200000000000003).
  const tagWidth = Math.round(64 * label.length + 120) / 10;
  return s(
    'g',
    { class: `chg-mark chg-${change}` },
    s('rect', { class: `chg-ring ${change}`, x: -6, y: -6, width: w + 12, height: height + 12, rx: 14 }),
    s('rect', { class: `chg-tag ${change}`, x: w - tagWidth + 6, y: -16, width: tagWidth, height: 16, rx: 8, 'stroke-width': 1 }),
    s('text', { class: 'chg-tag-text', x: w + 6 - tagWidth / 2, y: -5, 'text-anchor': 'middle' }, label),
  );
}

export function changeText(diff) {
  const summary = diff || {};
  const lines = [changeHeadline(summary), ''];
  const breaking = changeList(summary.breaking);
  if (breaking.length) {
    lines.push('Breaking:');
    for (const entry of breaking) {
      const column = entry.column ? `.${entry.column}` : '';
      const affected = changeList(entry.affected).map((id) => changeName(id)).join(', ');
      lines.push(`- ${changeName(entry.element)}${column}: ${entry.reason || ''}; affects ${affected}`);
    }
    lines.push('');
  }
  const named = (entry) => `${entry.name}${entry.detail ? ` (${entry.detail})` : ''}`;
  for (const [word, list] of [['Added', summary.added], ['Removed', summary.removed], ['Changed', summary.changed]]) {
    if (changeList(list).length) lines.push(`${word}: ${changeList(list).map(named).join(', ')}`);
  }
  for (const [word, change] of [['Links added', 'added'], ['Links removed', 'removed'], ['Links changed', 'changed']]) {
    let links = changeList(summary.relationships).filter((entry) => entry.change === change);
    if (change === 'added') links = links.concat(linesNamedById(summary).map(modelLine));
    const named = (entry) => `${linkName(entry)}${entry.detail ? ` (${entry.detail})` : ''}`;
    if (links.length) lines.push(`${word}: ${links.map(named).join(', ')}`);
  }
  for (const entry of changeList(summary.views)) lines.push(`Layout of ${viewChangeText(entry)}`);
  for (const entry of changeList(summary.columns)) {
    const word = COLUMN_CHANGES[entry.change] || entry.change;
    lines.push(`- ${entry.table_name}.${entry.column}: ${word}${entry.change === 'type_changed' ? ` ${entry.from} → ${entry.to}` : ''}`);
  }
  return lines.join('\n');
}

export async function compareWithVersion(index) {
  const version = model()?.versions?.[index];
  const diff = await call('compare_version', { index });
  return changeReport(diff, `Changes since “${version?.name ?? ''}”`);
}

document.getElementById('chg-clear')?.addEventListener('click', () => clearChangesOnCanvas());

defineFeature('changes', {
  keys: { changeOverlay: null },
  // Another model ends the comparison shown on the diagram.
  modelChanged: ({ resetView }) => {
    if (!resetView || !state.changeOverlay) return;
    state.changeOverlay = null;
    const { chip } = changeChip();
    if (chip) chip.hidden = true;
  },
});
