'use strict';

// The front end's one state record, the look-up maps over the catalogue and the model, the
// constants the canvas and the panes share, and the functions through which the record's own
// keys change. The back end owns the model: the pages keep the last snapshot for drawing only.

import { attach, provided, takenParts } from '../registry.js';
import { PROPERTY_KEYS } from '../property-keys.js';
import { checkFeatureName, registerFeature, render } from './features.js';

attach('base/state');

// The name of the format a view was imported from, lent by the diagram import as it loads.
export const stateParts = takenParts({ diagramFormatLabel: null });

// The icon table is the one script the build writes; without it the page still starts, with
// empty tiles.
export const ICONS = provided('QUAV_ICONS') && QUAV_ICONS ? QUAV_ICONS : { glyphs: {}, brands: {} };
export const BOUND_PAD = 22;
export const BOUND_TOP = 34;
export const C4_KINDS = new Set(['person', 'software_system', 'container', 'component']);
export const LARGE_VIEW = 120;
export const REL_TOKENS = Object.freeze({
  uses: 'blue',
  calls: 'blue',
  data_flow: 'teal',
  reads: 'teal',
  writes: 'teal',
  publishes: 'purple',
  subscribes: 'purple',
  depends_on: 'gray',
  deployed_on: 'gray',
  connects_to: 'gray',
  realizes: 'amber',
  serves: 'amber',
  triggers: 'coral',
});

// Data leaves the source of these kinds and reaches the target; the reading kinds point the
// other way round.
export const FLOW_FORWARD = new Set(['data_flow', 'writes', 'publishes']);
export const FLOW_BACKWARD = new Set(['reads', 'subscribes']);

// The page's one state record. Its keys here change only through this module's functions; the
// features add the keys they keep (`defineFeature`), each changed only by its own script.
export const state = {
  catalog: null,
  snap: null,
  viewId: null,
  selection: null,
  cameras: new Map(),
  childCount: new Map(),
  flowIds: new Set(),
  flowIn: new Set(),
  flowOut: new Set(),
  columnLineage: new Set(),
  highlight: null,
  trail: [],
  selectedColumn: null,
  // Element ids whose columns the inspector shows as text.
  columnText: new Set(),
  // The features add the keys they keep (`defineFeature`).
};

export const info = { kinds: new Map(), domains: new Map(), rels: new Map(), viewpoints: new Map() };
export const index = { elements: new Map(), rels: new Map() };

export function model() {
  return state.snap ? state.snap.model : null;
}

export function currentView() {
  if (!state.snap || !state.viewId) return null;
  return state.snap.model.views.find((view) => view.id === state.viewId) || null;
}

export function elementById(id) {
  return index.elements.get(id);
}

// What tells elements of one name apart in a list of them: the element each sits in and the
// import that brought it ("in Internet Banking System", "Structurizr DSL"); empty for neither.
export function elementWhereabouts(element) {
  const parts = [];
  const parent = element?.parent != null ? elementById(element.parent) : null;
  if (parent) parts.push(`in ${parent.name}`);
  const source = element?.properties?.[PROPERTY_KEYS.source];
  if (source) parts.push(stateParts.diagramFormatLabel(source) || source);
  return parts;
}

export function relById(id) {
  return index.rels.get(id);
}

export function kindOf(kind) {
  return info.kinds.get(kind);
}

// What a list calls an element: its kind's label, but "View" or "Materialized view" for a table or
// dataset a connector read as a view (technology "PostgreSQL view", SQL Server's "View"), which
// the user would take for a table of rows under "Table". The back end's catalog and reports name
// them by the same test.
export function elementKindLabel(element) {
  const label = kindOf(element.kind)?.label || element.kind;
  if (element.kind !== 'table' && element.kind !== 'dataset') return label;
  const technology = String(element.technology || '').trim().toLowerCase();
  if (technology !== 'view' && !technology.endsWith(' view')) return label;
  return technology.endsWith('materialized view') ? 'Materialized view' : 'View';
}

export function tokenOf(kind) {
  const descriptor = info.kinds.get(kind);
  const domain = descriptor ? info.domains.get(descriptor.domain) : null;
  return (domain && domain.token) || 'gray';
}

export function vpOf(view) {
  return view ? info.viewpoints.get(view.viewpoint) : undefined;
}

export function isExternal(element) {
  return Array.isArray(element?.tags) && element.tags.includes('external');
}

export function gridStep() {
  return state.gridSize;
}

export function snap(v) {
  if (!state.snapToGrid) return Math.round(v);
  const step = gridStep();
  return Math.round(v / step) * step;
}

export function panOnly(event) {
  if (state.lockLayout || state.spacePan) return true;
  return Boolean(event && event.button === 1 && state.input.middleDrag === 'pan');
}

export function rebuildIndex(nextModel) {
  index.elements = new Map(nextModel.elements.map((element) => [element.id, element]));
  index.rels = new Map(nextModel.relationships.map((rel) => [rel.id, rel]));
  state.childCount = new Map();
  for (const element of nextModel.elements) {
    if (element.parent) state.childCount.set(element.parent, (state.childCount.get(element.parent) || 0) + 1);
  }
  state.flowIds = new Set();
  state.flowIn = new Set();
  state.flowOut = new Set();
  for (const rel of nextModel.relationships) {
    let from = null;
    let to = null;
    if (FLOW_FORWARD.has(rel.kind)) [from, to] = [rel.source, rel.target];
    else if (FLOW_BACKWARD.has(rel.kind)) [from, to] = [rel.target, rel.source];
    else continue;
    state.flowIds.add(from);
    state.flowIds.add(to);
    state.flowOut.add(from);
    state.flowIn.add(to);
  }
}

function sameSelection(a, b) {
  if (a === b) return true;
  if (!a || !b || a.type !== b.type) return false;
  if (a.type === 'multi') return a.ids.length === b.ids.length && a.ids.every((id, i) => id === b.ids[i]);
  return a.id === b.id;
}

function selectionElementIds(selection) {
  if (!selection) return [];
  if (selection.type === 'element') return [selection.id];
  if (selection.type === 'multi') return selection.ids;
  return [];
}

export function select(selection) {
  const before = state.selection;
  if (sameSelection(before, selection)) return;
  const column = state.selectedColumn;
  if (column && !(selection && selection.type === 'element' && selection.id === column.element)) {
    state.selectedColumn = null;
  }
  const touchesLine = before?.type === 'relationship' || selection?.type === 'relationship';
  const touched = new Set([...selectionElementIds(before), ...selectionElementIds(selection)]);
  // A picked column shows only as its row in its own box, so that box is all it adds.
  if (column) touched.add(column.element);
  state.selection = selection;
  render({ kind: 'selection', touched, narrow: !touchesLine });
}

// `state`: the feature's record, kept as `state[name]`. `keys`: keys of the page state the
// feature keeps under names of their own, with their first values (a getter stays a getter), for
// what other scripts and the page tests have long read by those names. The script that declares
// a key, here or in the record above, is the one that changes it; another asks it through a
// function it offers. The renderers, model hook and commands go to the registry (features.js).
export function defineFeature(name, { state: own, keys = {}, ...parts } = {}) {
  checkFeatureName(name);
  if (own !== undefined && Object.hasOwn(state, name)) throw new Error(`the state record already holds ${name}`);
  for (const key of Object.keys(keys)) {
    if (Object.hasOwn(state, key) || (own !== undefined && key === name)) throw new Error(`the state record already holds ${key}`);
  }
  registerFeature(name, parts);
  if (own !== undefined) state[name] = own;
  Object.defineProperties(state, Object.getOwnPropertyDescriptors(keys));
}

// The snapshot the back end last sent becomes the page's copy.
export function takeSnapshot(snapshot) {
  state.snap = snapshot;
}

// A record of the page's copy (a view, a box on it, an element, a line) changed in place while a
// gesture shows what it will do: a drag, a colour tried in the picker. Nothing is sent; the edit
// that ends the gesture brings the back end's record, and one dropped leaves the next snapshot to
// put it back. Every such change is made here, so the snapshot has this one writer.
export function previewRecord(record, changes) {
  if (record) Object.assign(record, changes);
  return record;
}

// Records the page already held, rewritten in place: the look-up maps take the new ones.
export function indexRecords(elements, relationships) {
  for (const element of elements) index.elements.set(element.id, element);
  for (const rel of relationships) index.rels.set(rel.id, rel);
}

// After a new snapshot: the open view stays while it is there, else the first view opens; with
// `resetView` every camera is forgotten and the first view opens. Answers whether a view opened.
export function reopenView(views, resetView) {
  if (resetView) state.cameras = new Map();
  const viewStillThere = state.viewId && views.some((view) => view.id === state.viewId);
  const viewOpened = resetView || !viewStillThere;
  if (viewOpened) state.viewId = views.length ? views[0].id : null;
  return viewOpened;
}

// The crumbs back to the open view: the views `trail` went through to reach it.
export function leaveCrumbs(trail) {
  state.trail = trail;
}

// The view `id` becomes the open one, with `selection`; a highlight of another view goes.
export function enterView(id, selection) {
  if (state.highlight && state.highlight.viewId !== id) hideHighlight();
  state.viewId = id;
  state.selection = selection;
}

// The crumbs back lose the views that are gone and the open one.
export function pruneTrail() {
  const views = new Set((state.snap?.model?.views || []).map((view) => view.id));
  state.trail = state.trail.filter((id) => views.has(id) && id !== state.viewId);
}

// The highlight `record` lit, its chip shown with `text`.
export function showHighlight(record, text) {
  state.highlight = record;
  const chip = document.getElementById('hl-chip');
  const label = document.getElementById('hl-text');
  if (label) label.textContent = text;
  if (chip) chip.hidden = false;
}

// The highlight gone, and its chip with it.
export function hideHighlight() {
  state.highlight = null;
  const chip = document.getElementById('hl-chip');
  if (chip) chip.hidden = true;
}

// The column picked in the box of element `id`, or none.
export function pickColumn(id, column) {
  state.selectedColumn = column === null || column === undefined ? null : { element: id, column };
}

// The element selected with one of its columns picked, as a link to the column opens it.
export function openColumn(id, column) {
  state.selectedColumn = { element: id, column };
  state.selection = { type: 'element', id };
  render();
}

// The canvas lent to draw the views one at a time as they are, nothing selected or lit:
// `show(id)` opens one, `giveBack()` puts the open view, the selection and the highlight back,
// and answers whether the page then has to be drawn again: not when only the open view was
// shown, with nothing selected or lit to take away.
export function borrowViews() {
  const kept = { viewId: state.viewId, selection: state.selection, highlight: state.highlight };
  let otherShown = false;
  state.selection = null;
  state.highlight = null;
  return {
    show: (id) => {
      if (id !== kept.viewId) otherShown = true;
      state.viewId = id;
    },
    giveBack: () => {
      state.viewId = kept.viewId;
      state.selection = kept.selection;
      state.highlight = kept.highlight;
      return otherShown || !!kept.selection || !!kept.highlight;
    },
  };
}

// The kinds, domains, relationships and viewpoints the back end describes, each found by its key.
export function takeCatalog(catalog) {
  state.catalog = catalog;
  info.kinds = new Map(catalog.kinds.map((descriptor) => [descriptor.kind, descriptor]));
  info.domains = new Map(catalog.domains.map((descriptor) => [descriptor.domain, descriptor]));
  info.rels = new Map(catalog.relationships.map((descriptor) => [descriptor.kind, descriptor]));
  info.viewpoints = new Map(catalog.viewpoints.map((descriptor) => [descriptor.viewpoint, descriptor]));
}

// Every view's camera as a presentation found them, put back when it ends.
export function putBackCameras(saved) {
  state.cameras = saved;
}

// The view's camera, made the first time it is asked for: not yet placed, so the first draw of
// the view fits it.
export function cameraFor(viewId) {
  if (!state.cameras.has(viewId)) state.cameras.set(viewId, { x: 0, y: 0, k: 1, fresh: true });
  return state.cameras.get(viewId);
}

// Whether the inspector shows the element's columns as text rather than as rows.
export function showColumnText(id, on) {
  if (on) state.columnText.add(id);
  else state.columnText.delete(id);
}

// Whether the view draws its lines between columns (column-level lineage).
export function showColumnLineage(viewId, on) {
  if (on) state.columnLineage.add(viewId);
  else state.columnLineage.delete(viewId);
}

// The selection goes without a redraw, for elements about to go.
export function dropSelection() {
  state.selection = null;
}

// A model with no view left shows none.
export function showNoView() {
  state.viewId = null;
  render();
}

export function pruneSelection() {
  const selection = state.selection;
  if (!selection) return;
  if (selection.type === 'element' && !index.elements.has(selection.id)) state.selection = null;
  else if (selection.type === 'relationship' && !index.rels.has(selection.id)) state.selection = null;
  else if (selection.type === 'multi') {
    const ids = selection.ids.filter((id) => index.elements.has(id));
    if (ids.length >= 2) state.selection = { type: 'multi', ids };
    else if (ids.length === 1) state.selection = { type: 'element', id: ids[0] };
    else state.selection = null;
  }
}

export function selectedElementIds() {
  const selection = state.selection;
  if (!selection) return [];
  if (selection.type === 'element') return [selection.id];
  if (selection.type === 'multi') return [...selection.ids];
  return [];
}