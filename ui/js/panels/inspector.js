'use strict';

// The inspector of the selection, the foldable sections, and the two actions on selected
// elements that the menus and the canvas share: taking boxes off the open view and deleting
// elements from the model.

import { attach, lend, takenParts, timed } from '../registry.js';
import { PROPERTY_KEYS } from '../property-keys.js';
import { h, toast } from '../base/dom.js';
import { runCommand } from '../base/features.js';
import {
  FLOW_BACKWARD, FLOW_FORWARD, currentView, defineFeature, dropSelection, elementById, elementKindLabel, info,
  kindOf, model, relById, select, state, tokenOf,
} from '../base/state.js';
import { apply, applyBatch } from '../base/backend.js';
import { LOGO_BY_ID, htmlTile, hydrateIcons, iconFor, logosByTitle, matchLogo } from '../base/logos.js';
import { isAncestorOf } from '../base/geometry.js';
import { switchView } from '../base/render.js';
import { sameAttributeNames } from '../drawing/redraw.js';
import { styleFields } from '../drawing/styling.js';
import { addExistingAtCenter } from '../drawing/interaction.js';
import { UNAVAILABLE_TITLE } from '../shell/commands.js';
import { keyParts } from '../shell/keys.js';
import { paneLayout, saveLayout } from '../shell/panes.js';
import {
  beingTyped, button, carryInto, field, handover, lazySelect, selectInput, textArea, textInput,
} from '../shell/form-controls.js';

attach('panels/inspector');

lend(keyParts, { removeFromView });

// The sections other panels build into the inspector, lent by them as they load: the columns
// editor and card (columns), a line's style (line style) and a view's own sections (view inspector).
// Then what the inspector and its panels take from the features: the sections and fields they
// supply and the work of the rows' buttons, each drawn or enabled once its feature has lent it.
export const inspectorParts = takenParts({
  columnCard: null, columnModeLink: null, columnsEditor: null, hasColumnKind: null,
  redrawChangedColumns: null, showColumnRows: null, inspectRelationship: null, inspectView: null,
  redrawModelSection: null,
  adrEditor: null, aiSuggestDialog: null, alignSelection: null, apiDialog: null, apiKinds: null,
  assessmentDialog: null, codeSection: null, columnTermField: null, connectPicker: null,
  dataAssetKinds: null, dataModelSection: null, deleteView: null, distributeSelection: null,
  duplicateSelection: null, elementUrl: null, flowSection: null, healthSection: null,
  lineageDisplaySection: null, openColorPicker: null, openElement: null, openLineage: null,
  openTrace: null, portfolioSection: null, recentColors: null, referenceControls: null,
  referenceLaneField: null, scheduleFields: null, showPath: null, toggleColumnLineage: null,
  trustFields: null, viewDataModelSection: null,
});

function kindOptions() {
  const catalog = state.catalog;
  if (!catalog) return [];
  return catalog.domains.map((domain) =>
    h(
      'optgroup',
      { label: domain.label },
      catalog.kinds.filter((kind) => kind.domain === domain.domain).map((kind) => h('option', { value: kind.kind }, kind.label)),
    ),
  );
}

export function issuesFor(pred) {
  const found = (state.snap?.issues || []).filter(pred);
  if (!found.length) return null;
  return h(
    'div',
    { class: 'inline-issues' },
    found.map((issue) => h('div', {}, h('span', { class: `sev ${issue.severity}` }), issue.message)),
  );
}

function sectionFolded(key, open) {
  const stored = paneLayout.folded[`insp:${key}`];
  return typeof stored === 'boolean' ? stored : !open;
}

export function section(key, title, children, { open = true, count = null, action = null } = {}) {
  const folded = sectionFolded(key, open);
  const head = h(
    'div',
    { class: 'insp-head' },
    h('i', { class: 'fold', 'data-icon': 'ui-chevron' }),
    h('span', { class: 't' }, title),
    count === null || count === undefined ? null : h('span', { class: 'n' }, String(count)),
    action,
  );
  const body = h('div', { class: 'insp-body' }, [children].flat(2).filter((child) => child !== null && child !== undefined && child !== false && child !== ''));
  const box = h('section', { class: `insp-section${folded ? ' folded' : ''}`, 'data-section': key }, head, body);
  head.addEventListener('click', (event) => {
    if (event.target.closest('button, a, input, select')) return;
    const now = box.classList.toggle('folded');
    paneLayout.folded[`insp:${key}`] = now;
    saveLayout();
  });
  return box;
}

function removedBoxesText(count) {
  return count === 1 ? '1 box' : `${count} boxes`;
}

const undoToastAction = { label: 'Undo', run: () => runCommand('undo') };

export async function removeFromView(ids) {
  const view = currentView();
  if (!view || !ids.length) return;
  await applyBatch(ids.map((id) => ({ op: 'remove_from_view', view: view.id, element: id })));
  select(null);
  toast(`Removed ${removedBoxesText(ids.length)} from the view`, '', { action: undoToastAction });
}

export async function deleteElements(ids) {
  if (!ids.length) return;
  const name = elementById(ids[0])?.name ?? ids[0];
  const question =
    ids.length === 1
      ? `Delete "${name}" from the model?\nIt is removed from every view, along with its relationships.`
      : `Delete ${ids.length} elements from the model?\nThey are removed from every view, along with their relationships.`;
  if (!window.confirm(question)) return;
  // The elements are about to go: a redraw of the old selection now would draw what is gone.
  dropSelection();
  await applyBatch(ids.map((id) => ({ op: 'delete_element', id })));
  toast(ids.length === 1 ? `Deleted ${name}` : `Deleted ${ids.length} elements`, '', { action: undoToastAction });
}

// A section or field that another feature supplies: drawn when that feature has lent its part,
// and simply absent until then.
export function featurePart(make, ...args) {
  return make ? make(...args) : null;
}

// A button whose work a later feature does: greyed with the reason until that feature has lent
// its part (`needs`, one part or a list of them).
export function laterButton(needs, attrs, icon, label, title = '') {
  const ready = [needs].flat().every(Boolean);
  return actionButton(attrs, icon, label, title, ready);
}

// A button of the inspector's rows, drawn the same whether its work is at hand or a later
// feature's.
export function actionButton(attrs, icon, label, title = '', ready = true) {
  return h(
    'button',
    {
      type: 'button',
      class: 'btn',
      ...attrs,
      title: ready ? title || null : UNAVAILABLE_TITLE,
      disabled: !ready,
      'aria-disabled': ready ? null : 'true',
      onclick: ready ? attrs.onclick : null,
    },
    icon ? h('i', { 'data-icon': icon, 'aria-hidden': 'true' }) : null,
    label,
  );
}

// Every edit of the inspector goes through here: a refused edit has shown the back end's text,
// and the page is drawn again so the field shows the stored value rather than the refused one.
export function sendEdit(op) {
  return apply(op).catch(() => {
    renderInspector();
    return null;
  });
}

// The changes to each element's properties sent and not answered yet, by element id: the keys
// each set and the keys it took away. The back end takes an element's properties whole, and each
// field builds the map from the element as the inspector drew it: a field left before the reply
// to the one before it had come sent the map without that edit and took it back (a decision's
// author, lost to its context typed right after).
const propertyChangesOnTheirWay = new Map();

function propertyChange(drawn, sent) {
  const set = {};
  for (const [key, value] of Object.entries(sent)) if (drawn[key] !== value) set[key] = value;
  return { set, removed: Object.keys(drawn).filter((key) => !Object.hasOwn(sent, key)) };
}

function withPropertyChanges(properties, changes) {
  const map = { ...properties };
  for (const { set, removed } of changes) {
    for (const key of removed) delete map[key];
    Object.assign(map, set);
  }
  return map;
}

// An edit of element `drawn` (as the inspector drew it) by `patch`: properties in the patch are
// what the field changed, laid over the stored map and the changes still on their way.
export function editElement(drawn, patch) {
  if (!patch.properties) return sendEdit({ op: 'update_element', id: drawn.id, patch });
  const change = propertyChange(drawn.properties || {}, patch.properties);
  const changes = [...(propertyChangesOnTheirWay.get(drawn.id) || []), change];
  propertyChangesOnTheirWay.set(drawn.id, changes);
  const stored = elementById(drawn.id)?.properties ?? drawn.properties ?? {};
  return sendEdit({ op: 'update_element', id: drawn.id, patch: { ...patch, properties: withPropertyChanges(stored, changes) } }).finally(() => {
    const left = (propertyChangesOnTheirWay.get(drawn.id) || []).filter((other) => other !== change);
    if (left.length) propertyChangesOnTheirWay.set(drawn.id, left);
    else propertyChangesOnTheirWay.delete(drawn.id);
  });
}

// Puts `nodes` in `host` in order, leaving where they stand the ones already there (a kept
// columns section): taking a section of 200 rows out and putting it back costs as much as
// building it. Answers the nodes it left standing.
function placeKeeping(host, nodes) {
  const kept = new Set(nodes.filter((node) => node.parentNode === host));
  for (const child of [...host.childNodes]) if (!kept.has(child)) child.remove();
  let cursor = host.firstChild;
  for (const node of nodes) {
    if (node === cursor) cursor = cursor.nextSibling;
    else host.insertBefore(node, cursor);
  }
  return kept;
}

export function renderInspector(...args) {
  return timed('inspector', () => renderInspectorWork(...args));
}

function renderInspectorWork({ keepColumns = false } = {}) {
  const host = document.getElementById('inspector');
  const title = document.getElementById('inspector-title');
  if (!host || !state.snap) return;
  const active = document.activeElement && host.contains(document.activeElement) ? document.activeElement : null;
  const focused = active?.dataset?.field || null;
  const typed = typedText(host);
  // A field not typed in yet keeps what the user selected in it: Ctrl+A, then a reply that put
  // the row in anew, then the first key added the new name to the old one instead of replacing it.
  const selected = active && !typed ? selectionIn(active) : null;
  const selection = state.selection;
  let heading;
  let parts;
  const element = selection?.type === 'element' ? elementById(selection.id) : null;
  const rel = selection?.type === 'relationship' ? relById(selection.id) : null;
  if (element) {
    heading = 'Element';
    keptColumns.allowed = keepColumns;
    try {
      parts = inspectElement(element);
    } finally {
      keptColumns.allowed = false;
    }
  } else if (rel) {
    drawnElement.id = null;
    heading = 'Relationship';
    parts = inspectorParts.inspectRelationship(rel);
  } else if (selection?.type === 'multi') {
    drawnElement.id = null;
    heading = 'Selection';
    parts = inspectMulti(selection.ids);
  } else {
    drawnElement.id = null;
    const view = currentView();
    heading = view ? 'View' : 'Model';
    parts = inspectorParts.inspectView(view);
  }
  drawnPage.key = `${heading}:${element?.id ?? rel?.id ?? (selection?.type === 'multi' ? selection.ids.join() : currentView()?.id) ?? ''}`;
  if (title && title.textContent !== heading) title.textContent = heading;
  const nodes = [parts].flat(2).filter(Boolean).map((part) => (typeof part === 'string' ? document.createTextNode(part) : part));
  // A part kept from the last drawing has its icons: looking through a kept columns section of
  // many rows for them again cost a share of every reply.
  handover.control = typed?.control ?? null;
  let standing;
  let held;
  try {
    standing = placeKeeping(host, nodes);
  } finally {
    held = handover.held;
    Object.assign(handover, { control: null, held: null });
  }
  for (const node of nodes) if (node.nodeType === Node.ELEMENT_NODE && !standing.has(node)) hydrateIcons(node);
  inspectorParts.showColumnRows();
  if (focused) {
    const fresh = host.querySelector(`[data-field="${CSS.escape(focused)}"]`);
    fresh?.focus();
    if (fresh && fresh !== active && selected && fresh.value === selected.value && selectionIn(fresh))
      fresh.setSelectionRange(selected.start, selected.end, selected.direction);
  }
  if (typed && !carryTyped(host, typed)) held?.();
}

// The text and selection of a text field or area; none for other controls, which have no
// selection to keep.
function selectionIn(control) {
  if (typeof control.selectionStart !== 'number') return null;
  const { value, selectionStart: start, selectionEnd: end, selectionDirection: direction } = control;
  return { value, start, end, direction };
}

// The record the inspector shows, as last drawn: a text typed in one of its fields goes only into
// a field of the same record.
const drawnPage = { key: null };

// The text field (or area) with the focus, typed in since it last committed, and what it holds.
function typedText(host) {
  const control = document.activeElement;
  if (!host.contains(control) || !beingTyped(control) || !control.dataset.field) return null;
  const { value, selectionStart: start, selectionEnd: end, selectionDirection: direction } = control;
  return { control, page: drawnPage.key, field: control.dataset.field, value, start, end, direction };
}

// A redraw that put in anew the field the user was typing in, for another field of the same record
// (an edit of theirs whose reply came while they typed, an import that finished): the new field
// takes the typed text, the focus and the caret, and leaving it commits that text against the
// stored value it was built with. Where the record or the field is gone, nothing is carried: the
// change the browser fired as the field went goes on.
function carryTyped(host, typed) {
  if (typed.control.isConnected || drawnPage.key !== typed.page) return false;
  const fresh = host.querySelector(`[data-field="${CSS.escape(typed.field)}"]`);
  const carry = carryInto.get(fresh);
  if (!carry || fresh.tagName !== typed.control.tagName) return false;
  // Focused first: the field measures its changes against what it holds when it takes the focus.
  if (document.activeElement !== fresh) fresh.focus();
  carry(typed);
  return true;
}

// Whether the inspector shows any of the records a reply rewrote. One selected element shows
// its own fields and the names of what it nests in, holds and links to; one selected line, its
// ends. With nothing or several selected, the view's sections may list anything.
function inspectorShows({ elements, relationships }) {
  const selection = state.selection;
  if (selection?.type !== 'element' && selection?.type !== 'relationship') return true;
  if (selection.type === 'relationship') {
    const rel = relById(selection.id);
    return relationships.has(selection.id) || !rel || elements.has(rel.source) || elements.has(rel.target);
  }
  const id = selection.id;
  if (elements.has(id) || elements.has(elementById(id)?.parent)) return true;
  for (const changed of elements) if (elementById(changed)?.parent === id) return true;
  for (const rel of model().relationships) {
    if (rel.source !== id && rel.target !== id) continue;
    if (relationships.has(rel.id) || elements.has(rel.source) || elements.has(rel.target)) return true;
  }
  return false;
}

// A change of the model's own name or description shows only in the view's sections, with
// nothing selected; a reply that rewrote records, only where the inspector shows one of them.
function redrawInspector(change) {
  if (change.kind === 'model') {
    if (!state.selection) inspectorParts.redrawModelSection();
    return;
  }
  if (change.kind === 'fields' && !inspectorShows(change)) return;
  renderInspector({ keepColumns: change.kind === 'fields' });
}

// The columns section of a wide table costs more than the rest of the inspector together: 200
// rows, most of them built in idle slices after the drawing. A reply that left everything the
// section shows around its rows as it was (a rename of the table, a restyle, a column renamed or
// retyped, the undo of each) keeps the section drawn: its rows as they were, or with only the
// changed columns' rows built again. Only such a reply's redraw keeps it (`allowed`): every other
// drawing builds the section afresh.
const keptColumns = { frame: null, columns: null, box: null, allowed: false };

// What the section shows besides the columns themselves: the table, its key lines and the names
// of the tables they point into, the picked column, the mode, the folding and the row count.
// Which column each key points at the rows compare themselves, so a renamed key column, whose
// pair in the key line is rewritten with it, redraws its own row only.
function columnsFrame(e, keyLines) {
  const refs = keyLines.map((rel) => [rel.id, rel.target, elementById(rel.target)?.name]);
  const picked = state.selectedColumn?.element === e.id ? state.selectedColumn.column : null;
  const mode = [state.columnText.has(e.id), sectionFolded('columns', true)];
  return JSON.stringify([e.id, e.kind, (e.columns || []).length, e.properties, picked, mode, refs]);
}

function columnsSection(e, title, update) {
  const keyLines = (model()?.relationships || []).filter((rel) => rel.kind === 'references' && rel.source === e.id);
  const frame = columnsFrame(e, keyLines);
  const columns = JSON.stringify([e.columns, keyLines.map((rel) => rel.properties?.columns)]);
  const host = document.getElementById('inspector');
  const box = keptColumns.box;
  const kept = keptColumns.allowed && keptColumns.frame === frame && box && host?.contains(box);
  if (kept && (keptColumns.columns === columns || inspectorParts.redrawChangedColumns(box, e))) {
    keptColumns.columns = columns;
    return box;
  }
  const built = section('columns', title, inspectorParts.columnsEditor(e, update), { count: (e.columns || []).length, action: inspectorParts.columnModeLink(e) });
  Object.assign(keptColumns, { frame, columns, box: built });
  return built;
}

// The element page as last drawn: the record it shows, what it shows of other records, and its
// parts by name. A reply that rewrote only that record's columns (a column renamed or retyped,
// a commit while typing in the rows, the undo of either) leaves standing the parts that show
// neither the columns nor anything such a reply can change, and draws again only the rows it
// changed, the card, the issues, the quick actions and the feature sections, some of which are
// built from the columns. Such a reply adds or removes nothing and changes no kind, parent or
// line end (the delta path sends it as a "fields" change), so the lines, views and data flows
// the standing parts list are as they were; the names and labels they show are compared.
// Their handlers hold the record they were built from, which differs from the new one only in
// its columns, and none of them sends or reads the columns. The record is kept as text: a
// colour tried in the picker is written into the drawn record before its edit is sent.
const drawnElement = { id: null, fields: null, besideName: null, icon: null, columns: 0, others: null, parts: new Map(), shown: new Map() };

// The parts that show the record's own name: its head and its decision record. A reply that
// renamed the record (in the Name field, on the canvas, or by undoing either) draws the decision
// record again and keeps the others, writing the new name into the Name field and into the
// head's title: the rest of the page shows nothing of the name, and its handlers send patches
// of their own fields, never the name they were built with. The head and the details show the
// icon, which without a technology is matched from the name: they are drawn again when the icon
// or its label comes out otherwise. A head put in anew has the browser sort the whole window's
// painting into layers again, within the reply's frame; its title
// written in place does not.
const NAMED_PARTS = Object.freeze(['adr']);

function iconShown(e) {
  const choice = iconFor(e);
  return JSON.stringify([typeof choice === 'object' ? choice?.id : choice, iconLabel(e)]);
}

function othersShown(e, rels) {
  return JSON.stringify([
    parentLabel(e.parent),
    rels.map((rel) => {
      const other = elementById(rel.source === e.id ? rel.target : rel.source);
      return [rel.label, other?.name, other?.description];
    }),
  ]);
}

function fieldsBesideColumns(e) {
  return JSON.stringify({ ...e, columns: undefined });
}

function fieldsBesideName(e) {
  return JSON.stringify({ ...e, columns: undefined, name: undefined });
}

// The parts of the last drawing that may stay for `e`: all when only the columns changed, all
// but those showing the name when the name changed too, none otherwise.
function standingParts(e, fields, besideName, icon, others) {
  const drawn = drawnElement;
  if (!keptColumns.allowed || drawn.id !== e.id || drawn.others !== others) return null;
  if (drawn.fields === fields) return drawn.parts;
  if (drawn.besideName !== besideName) return null;
  const standing = new Map(drawn.parts);
  for (const name of NAMED_PARTS) standing.delete(name);
  if (drawn.icon !== icon) {
    standing.delete('head');
    standing.delete('details');
  }
  const title = standing.get('head')?.querySelector('.t1');
  if (title && title.textContent !== e.name) title.textContent = e.name;
  const nameField = standing.get('general')?.querySelector('[data-field="name"]');
  if (nameField && !beingTyped(nameField)) nameField.value = e.name ?? '';
  return standing;
}

// `standing`: the parts that may stay, by name; `make` builds the part when it may not.
function partOf(drawn, standing, name, make) {
  const node = standing?.get(name);
  const part = node?.isConnected ? node : make();
  drawn.set(name, part);
  return part;
}

// What a part shows: its markup and the values of its fields, which the markup leaves out.
function partText(node) {
  const values = [...node.querySelectorAll('input, select, textarea')].map((control) => (control.type === 'checkbox' ? control.checked : control.value));
  return JSON.stringify([node.outerHTML, values]);
}

// The parts whose inputs reach past the record (the issues, the quick actions, the feature
// sections with their lines, naming rules and health of other elements) are built on every
// drawing, but one that reads exactly as the part left standing keeps that part: putting it in
// anew cost its icons, its style and its paint in every reply. Their handlers read the record by
// its id or take only fields that a standing part shares with the new record.
function unlessShownAlready(drawn, standing, name, fresh, { writable = false } = {}) {
  if (!fresh) return null;
  const text = partText(fresh);
  drawn.shown.set(name, text);
  const node = standing?.get(name);
  const kept = node?.isConnected && (drawnElement.shown.get(name) === text || (writable && writeTextsInPlace(node, fresh)));
  const part = kept ? node : fresh;
  drawn.set(name, part);
  return part;
}

// Writes the texts and attributes of `fresh` into `standing` when both hold the same elements in
// the same places, and answers whether it could: a part put in anew has the browser sort the
// whole window's painting into layers again, where a text rewritten in place is only painted.
// Only for parts without handlers, which would otherwise keep those of the record drawn before.
function writeTextsInPlace(standing, fresh) {
  const pairs = [];
  const collect = (a, b) => {
    if (a.nodeType !== b.nodeType || a.nodeName !== b.nodeName || a.childNodes.length !== b.childNodes.length) return false;
    if (a.nodeType === Node.ELEMENT_NODE && !sameAttributeNames(a, b)) return false;
    pairs.push([a, b]);
    for (let i = 0; i < a.childNodes.length; i += 1) if (!collect(a.childNodes[i], b.childNodes[i])) return false;
    return true;
  };
  if (!collect(standing, fresh)) return false;
  for (const [a, b] of pairs) {
    if (a.nodeType === Node.TEXT_NODE) {
      if (a.data !== b.data) a.data = b.data;
      continue;
    }
    if (a.nodeType !== Node.ELEMENT_NODE) continue;
    for (const attribute of b.getAttributeNames()) {
      const value = b.getAttribute(attribute);
      if (a.getAttribute(attribute) !== value) a.setAttribute(attribute, value);
    }
  }
  return true;
}

function elementHead(e) {
  const kind = kindOf(e.kind);
  return h(
    'div',
    { class: 'el-head', title: kind?.description || '' },
    htmlTile(iconFor(e), tokenOf(e.kind)),
    h('div', {}, h('div', { class: 't1' }, e.name), h('div', { class: 't2' }, `${elementKindLabel(e)}${e.technology ? ` · ${e.technology}` : ''}`)),
  );
}

// Until the data-asset feature brings its own kind list, this stands in.
function isDataAssetKind(kind) {
  return inspectorParts.dataAssetKinds ? inspectorParts.dataAssetKinds().has(kind) : ['table', 'dataset', 'data_product', 'entity'].includes(kind);
}

function isApiKind(kind) {
  return inspectorParts.apiKinds ? inspectorParts.apiKinds().has(kind) : kind === 'api';
}

function quickActions(e) {
  const id = e.id;
  return h(
    'div',
    { class: 'button-row quick-actions' },
    laterButton(inspectorParts.openTrace, { onclick: () => inspectorParts.openTrace(id) }, 'ui-alert', 'Trace', 'Lineage and impact: what feeds this and what would be affected (T)'),
    laterButton(inspectorParts.openElement, { onclick: () => inspectorParts.openElement(id) }, 'ui-zoom-in', 'Open', 'Open its contents or lineage (double-click)'),
    laterButton(inspectorParts.connectPicker, { onclick: (event) => inspectorParts.connectPicker(id, event.currentTarget.getBoundingClientRect()) }, 'ui-link', 'Connect', 'Connect it to another element without dragging (C)'),
    state.flowIds.has(id) ? laterButton(inspectorParts.openLineage, { onclick: () => inspectorParts.openLineage(id, 10, 10) }, 'ui-lineage', 'Lineage', 'A data lineage view centred here') : null,
    (e.columns || []).length || isDataAssetKind(e.kind)
      ? laterButton(inspectorParts.aiSuggestDialog, { onclick: () => inspectorParts.aiSuggestDialog([id]) }, 'ui-sparkles', 'Describe', 'Draft descriptions and flag personal data with AI')
      : null,
    isApiKind(e.kind)
      ? laterButton(inspectorParts.apiDialog, { onclick: () => inspectorParts.apiDialog({ url: inspectorParts.elementUrl?.(e) || '', attachTo: id }) }, 'ui-plug', 'API', 'Read this system’s OpenAPI / GraphQL description')
      : null,
  );
}

// Keys of this kind are shown elsewhere or cannot be written one per line, so the Properties
// text leaves them out and every save carries them along unchanged.
function propertyHeldAside(key, value) {
  return key.startsWith('adr.') || String(value).includes('\n');
}

function propertiesText(properties) {
  return Object.entries(properties || {})
    .filter(([key, value]) => !propertyHeldAside(key, value))
    .map(([key, value]) => `${key}: ${value}`)
    .join('\n');
}

// Keys may hold colons themselves (column lineage keys name a catalogue path such as
// "uc:hr_prod.silver.emp"), so a line is split at its first ": " when it has one, and only
// otherwise at its first ":" or "=".
export function parseProperties(text) {
  const map = {};
  for (const line of String(text).split(/\r?\n/)) {
    let at = line.indexOf(': ');
    let width = 2;
    if (at < 0) {
      const colon = line.indexOf(':');
      const equals = line.indexOf('=');
      at = colon < 0 ? equals : equals < 0 ? colon : Math.min(colon, equals);
      width = 1;
    }
    if (at <= 0) continue;
    const key = line.slice(0, at).trim();
    if (!key) continue;
    map[key] = line.slice(at + width).trim();
  }
  return map;
}

function savedProperties(e, text) {
  const kept = {};
  for (const [key, value] of Object.entries(e.properties || {})) if (propertyHeldAside(key, value)) kept[key] = value;
  return { ...kept, ...parseProperties(text) };
}

function heldAsideFacts(e) {
  const rows = Object.entries(e.properties || {}).filter(([key, value]) => !key.startsWith('adr.') && String(value).includes('\n'));
  if (!rows.length) return null;
  return h(
    'div',
    { class: 'facts' },
    rows.map(([key, value]) => h('div', {}, h('span', {}, key), h('code', { class: 'multi-line' }, value))),
  );
}

function autoIconLabel(e) {
  const logo = matchLogo(e.technology || e.name);
  return `Auto: ${logo ? logo.title : `${kindOf(e.kind)?.label || e.kind} glyph`}`;
}

function iconLabel(e) {
  const icon = e.icon || '';
  if (!icon) return autoIconLabel(e);
  if (icon.startsWith('glyph:')) return `${kindOf(icon.slice(6))?.label || icon.slice(6)} glyph`;
  return LOGO_BY_ID.get(icon)?.title || icon;
}

function parentLabel(id) {
  if (!id) return '— none —';
  const parent = elementById(id);
  return parent ? `${parent.name} (${elementKindLabel(parent)})` : `${id} ()`;
}

function parentOptions(e) {
  const choices = (model()?.elements || [])
    .filter((x) => x.id !== e.id && !isAncestorOf(e.id, x.id))
    .sort((a, b) => a.name.localeCompare(b.name));
  return [h('option', { value: '' }, '— none —'), choices.map((x) => h('option', { value: x.id }, `${x.name} (${elementKindLabel(x)})`))];
}

function tagsFromText(text) {
  return String(text)
    .split(',')
    .map((tag) => tag.trim())
    .filter(Boolean);
}

function relationshipVerb(rel) {
  return rel.label || info.rels.get(rel.kind)?.verb || rel.kind;
}

function relationshipList(e, rels) {
  return h(
    'ul',
    { class: 'list' },
    rels.map((rel) => {
      const out = rel.source === e.id;
      const other = elementById(out ? rel.target : rel.source);
      const verb = relationshipVerb(rel);
      const text = out ? `${verb} ${other?.name ?? ''}` : `${other?.name ?? ''} ${verb}`;
      return h('li', { onclick: () => select({ type: 'relationship', id: rel.id }) }, h('span', { class: 'arrow' }, out ? '→' : '←'), text);
    }),
  );
}

function viewList(e, views) {
  return h(
    'ul',
    { class: 'list' },
    views.map((view) =>
      h('li', { class: view.id === state.viewId ? 'active' : null, onclick: () => switchView(view.id, { type: 'element', id: e.id }) }, view.name),
    ),
  );
}

function inspectElement(e) {
  const rels = (model()?.relationships || []).filter((rel) => rel.source === e.id || rel.target === e.id);
  const others = othersShown(e, rels);
  const fields = fieldsBesideColumns(e);
  const besideName = fieldsBesideName(e);
  const icon = iconShown(e);
  const drawnBefore = drawnElement;
  const standing = standingParts(e, fields, besideName, icon, others);
  // The lineage counts include the columns.
  const sameCount = drawnBefore.columns === (e.columns || []).length;
  const drawn = new Map();
  drawn.shown = new Map();
  const kept = (name, make) => partOf(drawn, standing, name, make);
  const unlessShown = (name, fresh, options) => unlessShownAlready(drawn, standing, name, fresh, options);
  const update = (patch) => editElement(e, patch);
  const tags = e.tags || [];
  const props = (patch) => {
    const map = { ...(e.properties || {}) };
    for (const [key, value] of Object.entries(patch)) {
      if (value === '') delete map[key];
      else map[key] = value;
    }
    return update({ properties: map });
  };
  const card = state.selectedColumn?.element === e.id ? (e.columns || []).find((c) => c.name === state.selectedColumn.column) : null;
  const general = () =>
    section('general', 'General', [
      // The text fields come first in Tab order: a technology typed after a Tab from Name must
      // not land in the Kind list, whose type-ahead would change the kind.
      field('Name', textInput('name', e.name, (value) => update({ name: value }))),
      field('Description', textArea('description', e.description, (value) => update({ description: value }))),
      h(
        'div',
        { class: 'field-row' },
        field('Technology', textInput('technology', e.technology, (value) => update({ technology: value }), { placeholder: 'e.g. Snowflake' })),
        field('Kind', selectInput('kind', e.kind, kindOptions(), (value) => update({ kind: value }))),
      ),
      featurePart(inspectorParts.trustFields, e, update),
      e.kind === 'pipeline' ? featurePart(inspectorParts.scheduleFields, e, 'element') : null,
      e.kind !== 'note' && e.kind !== 'text_label' ? featurePart(inspectorParts.referenceLaneField, e) : null,
    ]);
  const hasColumns = (e.columns || []).length > 0 || inspectorParts.hasColumnKind(e.kind);
  const views = (model()?.views || []).filter((view) => view.nodes.some((node) => node.element === e.id));
  const cornerValue = e.properties?.[PROPERTY_KEYS.styleCorners] || '';
  const external = () => {
    const box = h('input', { type: 'checkbox', 'data-field': 'external' });
    box.checked = tags.includes('external');
    box.addEventListener('change', () => update({ tags: box.checked ? [...tags, 'external'] : tags.filter((tag) => tag !== 'external') }));
    return box;
  };
  const details = () =>
    section(
      'details',
      'More details',
      [
        field('Part of', lazySelect('parent', e.parent || '', parentLabel(e.parent), () => parentOptions(e), (value) => update({ parent: value }))),
        field(
          'Icon',
          h(
            'div',
            { class: 'icon-choice' },
            htmlTile(iconFor(e), tokenOf(e.kind)),
            lazySelect(
              'icon',
              e.icon || '',
              iconLabel(e),
              () => [
                h('option', { value: '' }, autoIconLabel(e)),
                h('option', { value: `glyph:${e.kind}` }, `${kindOf(e.kind)?.label || e.kind} glyph`),
                h('optgroup', { label: 'Technology logos' }, logosByTitle().map((logo) => h('option', { value: logo.id }, logo.title))),
              ],
              (value) => update({ icon: value }),
            ),
          ),
        ),
        field(
          'Box corners',
          selectInput(
            'corners',
            cornerValue,
            [h('option', { value: '' }, 'View default'), h('option', { value: 'rounded' }, 'Rounded'), h('option', { value: 'square' }, 'Square')],
            (value) => setCorners([e.id], value),
          ),
        ),
        h('label', { class: 'check' }, external(), 'External (outside your organisation or scope)'),
        field('Tags', textInput('tags', tags.join(', '), (value) => update({ tags: tagsFromText(value) }), { placeholder: 'comma, separated' })),
        field(
          'Properties',
          textArea('properties', propertiesText(e.properties), (value) => update({ properties: savedProperties(e, value) }), {
            placeholder: 'owner: Data team\nsla: 99.9%\nclassification: confidential',
          }),
        ),
        heldAsideFacts(e),
      ],
      { open: false },
    );
  const view = currentView();
  const onView = Boolean(view?.nodes.some((node) => node.element === e.id));
  const columnsTitle = e.kind === 'entity' ? 'Attributes' : e.kind === 'pipeline' ? 'Output columns' : 'Columns';
  const parts = [
    kept('head', () => elementHead(e)),
    unlessShown('issues', issuesFor((issue) => issue.element === e.id), { writable: true }),
    unlessShown('actions', quickActions(e)),
    card ? inspectorParts.columnCard(e, card, update) : null,
    kept('general', general),
    standing?.has('look') || styleFields(e, update)
      ? kept('look', () => section('look', 'Style', styleFields(e, update), { open: false }))
      : null,
    unlessShown('code', featurePart(inspectorParts.codeSection, e)),
    unlessShown('datamodel', featurePart(inspectorParts.dataModelSection, e)),
    unlessShown('health', featurePart(inspectorParts.healthSection, e)),
    // The portfolio fields show the record's kind and properties alone, so they stand as the
    // fields do: built to be compared, they were a third of the inspector's share of a rename.
    kept('portfolio', () => featurePart(inspectorParts.portfolioSection, e, props)),
    e.kind === 'decision' && inspectorParts.adrEditor ? kept('adr', () => section('adr', 'Decision record', inspectorParts.adrEditor(e, update))) : null,
    hasColumns ? columnsSection(e, columnsTitle, update) : null,
    state.flowIds.has(e.id) ? partOf(drawn, sameCount ? standing : null, 'lineage', () => section('lineage', 'Lineage', lineageSummary(e), { open: false })) : null,
    kept('details', details),
    rels.length ? kept('relationships', () => section('relationships', 'Relationships', relationshipList(e, rels), { open: false, count: rels.length })) : null,
    kept('views', () => section('views', 'Appears in views', viewList(e, views), { open: false, count: views.length })),
    kept('footer', () =>
      h(
        'div',
        { class: 'button-row footer-actions' },
        view && !onView ? button('Add to view', () => addExistingAtCenter(e.id)) : null,
        onView ? button('Remove from view', () => removeFromView([e.id])) : null,
        button('Delete', () => deleteElements([e.id]), { icon: 'ui-trash', cls: 'btn danger' }),
      ),
    ),
  ];
  Object.assign(drawnElement, { id: e.id, fields, besideName, icon, columns: (e.columns || []).length, others, parts: drawn, shown: drawn.shown });
  return parts;
}

// Which way data moves along each flow, both ways, walked out of the model once for every set of
// flows: the page replaces its set of flow ends whenever a relationship's kind or ends may have
// changed, and a click on a table otherwise walked all of them twice to count its lineage.
const flowSteps = { key: null, forward: null, backward: null };

function flowStepsNow() {
  if (flowSteps.key === state.flowIds) return flowSteps;
  const forward = new Map();
  const backward = new Map();
  const add = (map, from, to) => {
    const list = map.get(from);
    if (list) list.push(to);
    else map.set(from, [to]);
  };
  for (const rel of model()?.relationships || []) {
    let from;
    let to;
    if (FLOW_FORWARD.has(rel.kind)) [from, to] = [rel.source, rel.target];
    else if (FLOW_BACKWARD.has(rel.kind)) [from, to] = [rel.target, rel.source];
    else continue;
    add(forward, from, to);
    add(backward, to, from);
  }
  return Object.assign(flowSteps, { key: state.flowIds, forward, backward });
}

function flowReach(start, forward) {
  const steps = flowStepsNow();
  const next = forward ? steps.forward : steps.backward;
  const seen = new Set([start]);
  const queue = [start];
  while (queue.length) {
    for (const to of next.get(queue.pop()) || []) {
      if (seen.has(to)) continue;
      seen.add(to);
      queue.push(to);
    }
  }
  return seen.size - 1;
}

function lineageSummary(e) {
  if (!state.flowIds.has(e.id)) return null;
  const stat = (n, label) => h('div', { class: 'stat' }, h('b', {}, String(n)), label);
  return h('div', { class: 'stats' }, stat(flowReach(e.id, false), 'upstream'), stat(flowReach(e.id, true), 'downstream'), stat((e.columns || []).length, 'fields'));
}

const ALIGN_GLYPHS = Object.freeze({ left: '⫷', center: '⫼', right: '⫸', top: '⊤', middle: '⊝', bottom: '⊥' });
const ALIGN_LABELS = Object.freeze({ left: 'Align left', center: 'Align centre', right: 'Align right', top: 'Align top', middle: 'Align middle', bottom: 'Align bottom' });
const LIST_LIMIT = 200;

function inspectMulti(ids) {
  const listed = ids.slice(0, LIST_LIMIT).map((id) => {
    const e = elementById(id);
    if (!e) return null;
    return h('li', { onclick: () => select({ type: 'element', id }) }, htmlTile(iconFor(e), tokenOf(e.kind), 'sm'), e.name);
  });
  const more = ids.length > LIST_LIMIT ? h('li', { class: 'd' }, `…and ${(ids.length - LIST_LIMIT).toLocaleString()} more`) : null;
  const corners = selectInput(
    'multi-corners',
    '',
    [h('option', { value: '' }, 'Choose…'), h('option', { value: 'rounded' }, 'Rounded'), h('option', { value: 'square' }, 'Square'), h('option', { value: 'default' }, 'View default')],
    (value) => {
      if (value) setCorners(ids, value === 'default' ? '' : value);
    },
  );
  const iconOnly = (title, glyph, needs, run) => {
    const made = laterButton(needs, { class: 'btn icon-only', onclick: run, 'aria-label': title }, null, glyph, title);
    return made;
  };
  const anyColumns = ids.some((id) => (elementById(id)?.columns || []).length);
  return [
    h('p', { class: 'hint' }, `${ids.length} elements selected. Drag any of them to move them together. Shift+click adds or removes one.`),
    h('ul', { class: 'list' }, listed, more),
    field('Box corners', corners),
    h(
      'div',
      { class: 'button-row arrange' },
      Object.keys(ALIGN_GLYPHS).map((how) => iconOnly(ALIGN_LABELS[how], ALIGN_GLYPHS[how], inspectorParts.alignSelection, () => inspectorParts.alignSelection(how))),
      iconOnly('Distribute horizontally', '⇹', inspectorParts.distributeSelection, () => inspectorParts.distributeSelection('x')),
      iconOnly('Distribute vertically', '⇳', inspectorParts.distributeSelection, () => inspectorParts.distributeSelection('y')),
    ),
    ids.length === 2
      ? h('div', { class: 'button-row' }, laterButton(inspectorParts.showPath, { onclick: () => inspectorParts.showPath(ids[0], ids[1]) }, 'ui-map', 'Show the path between them', 'Light up every shortest route between the two (P)'))
      : null,
    h(
      'div',
      { class: 'button-row' },
      laterButton(inspectorParts.duplicateSelection, { onclick: () => inspectorParts.duplicateSelection() }, 'ui-copy', 'Duplicate'),
      anyColumns ? laterButton(inspectorParts.aiSuggestDialog, { onclick: () => inspectorParts.aiSuggestDialog(ids) }, 'ui-sparkles', 'Describe with AI') : null,
    ),
    h(
      'div',
      { class: 'button-row' },
      button('Remove from view', () => removeFromView(ids)),
      button('Delete all', () => deleteElements(ids), { icon: 'ui-trash', cls: 'btn danger' }),
    ),
  ];
}

function setCorners(ids, value) {
  const ops = [];
  for (const id of ids) {
    const e = elementById(id);
    if (!e) continue;
    const properties = { ...(e.properties || {}) };
    if (value) properties[PROPERTY_KEYS.styleCorners] = value;
    else delete properties[PROPERTY_KEYS.styleCorners];
    ops.push({ op: 'update_element', id, patch: { properties } });
  }
  if (!ops.length) return Promise.resolve(null);
  return applyBatch(ops, 'Change box corners').catch(() => renderInspector());
}

defineFeature('inspector', {
  renderers: [{ order: 720, on: ['all', 'selection', 'fields', 'model'], afterPicture: true, render: redrawInspector }],
});
