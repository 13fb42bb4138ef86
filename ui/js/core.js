'use strict';

// The front end's one state record, the look-up maps, the shared constants, the DOM builders,
// the toast, the round trip to the back end, and the registry where the features plug in. The
// back end owns the model: the pages keep the last snapshot for drawing only and bring it up to
// date from every reply.

import { attach, pageFunction, provided } from './registry.js';
import { bridge } from './door.js';
import { PROPERTY_KEYS } from './property-keys.js';

attach('core', {
  provides: {
    $, apply, applyBatch, applyQuiet, borrowViews, browserPickBytes, browserPickText, call,
    canvasRect, cssVar, currentView, defineFeature, dropSelection, elementById, elementWhereabouts,
    enterView, errorText, gridStep, h, hasCommand, hideHighlight, historyStep, invoke, isExternal,
    kindOf, leaveCrumbs, model, openColumn, pageZoom, panOnly, pickColumn, pickTextFile,
    placeFloating, pruneTrail, putBackCameras, relById, render, runCommand, s, saveText, select,
    selectedElementIds, setSnapshot, showHighlight, showNoView, snap, takeCatalog, toast, tokenOf,
    vpOf, whenIdle,
  },
});

const SVG_NS = 'http://www.w3.org/2000/svg';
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
// Above this many elements an edit answers with what changed instead of the whole model: a
// snapshot of a few hundred tables costs more to send and parse than the edit itself.
const DELTA_ELEMENTS = 40;
const EDGE = 8;
// How far, in screen pixels, the SVG reaches past the visible area on every side (the canvas
// style sheet gives it the same reach): how far a pan can slide the painted canvas before the
// drawing has to be painted again.
export const CANVAS_REACH = 480;
// A moved-boxes delta redraws only the boxes up to this many; beyond it a full draw is cheaper.
const MOVED_REDRAW_LIMIT = 300;

// Data leaves the source of these kinds and reaches the target; the reading kinds point the
// other way round.
export const FLOW_FORWARD = new Set(['data_flow', 'writes', 'publishes']);
export const FLOW_BACKWARD = new Set(['reads', 'subscribes']);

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
const index = { elements: new Map(), rels: new Map() };

// Features plug in here instead of being called by name: each says what it draws and for which
// changes, in which order, what it does when a new model arrives, the commands it answers, and
// the state it keeps, under its own name. Core and the render cycle call only what registered,
// so a page without some feature has nothing to call for it, and a feature joins without an
// edit anywhere else.
export const features = {
  names: new Set(),
  // Change kind to the renderers that redraw for it, lowest order first.
  renderers: new Map(),
  modelChanged: [],
  commands: new Map(),
};

// `renderers`: [{ order, on: [change kinds], render(change), afterPicture }]; `afterPicture`:
// the renderer draws nothing of the view, so the page's first whole draw leaves it for the
// frame after the picture (`render`). The kinds core sends: "all"
// (everything, `render()`), "moved" (a delta that only moved the boxes in `change.moved`),
// "fields" (a delta that only rewrote the elements in `change.elements` and the relationships
// in `change.relationships`, records the page already held, the structure as it was),
// "model" (the model's own name or description changed, nothing else),
// "quiet" (a move recorded by `applyQuiet`, `change.moved` the boxes or null for the whole
// view), "selection" (`change.touched`, `change.narrow`), "look" (theme or fonts), "pane" (a
// sidebar pane opened, `change.pane`), "camera" (the camera was applied) and "drawn" (the canvas
// was drawn). A renderer that another page may wrap by name (the timing overlay wraps the
// drawing functions) must call it by its global name inside `render`, not be that function.
// `modelChanged({ resetView, viewOpened })` runs for every new snapshot, before the window is
// drawn. `commands`: command name to its handler. `state`: the feature's record, kept as
// `state[name]`. `keys`: keys of the page state the feature keeps under names of their own, with
// their first values (a getter stays a getter), for what other scripts and the page tests have
// long read by those names. The script that declares a key, here or in the record above, is the
// one that changes it; another asks it through a function it offers.
export function defineFeature(name, { state: own, keys = {}, renderers = [], modelChanged = null, commands = {} } = {}) {
  if (features.names.has(name)) throw new Error(`the feature ${name} is defined twice`);
  if (own !== undefined && Object.hasOwn(state, name)) throw new Error(`the state record already holds ${name}`);
  for (const key of Object.keys(keys)) {
    if (Object.hasOwn(state, key) || (own !== undefined && key === name)) throw new Error(`the state record already holds ${key}`);
  }
  for (const command of Object.keys(commands)) {
    if (features.commands.has(command)) throw new Error(`the command ${command} is answered twice`);
  }
  features.names.add(name);
  if (own !== undefined) state[name] = own;
  Object.defineProperties(state, Object.getOwnPropertyDescriptors(keys));
  for (const renderer of renderers) {
    for (const kind of renderer.on) {
      const list = features.renderers.get(kind) || [];
      list.push({ feature: name, order: renderer.order, render: renderer.render, afterPicture: !!renderer.afterPicture });
      // A stable sort: renderers of the same order keep the order they were defined in.
      list.sort((a, b) => a.order - b.order);
      features.renderers.set(kind, list);
    }
  }
  if (modelChanged) features.modelChanged.push(modelChanged);
  for (const [command, run] of Object.entries(commands)) features.commands.set(command, run);
}

// The page's first picture goes up before what it does not need: the sidebar's lists, the
// inspector and the validation list are drawn in the frame after it (their renderers say
// `afterPicture`), and work that draws beside the picture waits for it (`afterFirstPicture`).
// Built in the same task as the view, they made the sample's first frame wait some 30 ms for
// regions the eye reaches after the drawing, and a large model's some 150 ms.
const firstPicture = { painted: false, renderers: new Set(), work: [] };

// Redraws every region that follows the change, in order; without a change, the whole window.
// Until the page's first picture is painted, a whole-window draw leaves the renderers that wait
// for it (`afterPicture`) to run, in their order, once it is.
export function render(change = { kind: 'all' }) {
  const renderers = features.renderers.get(change.kind);
  if (!renderers) return;
  for (const renderer of renderers) {
    if (renderer.afterPicture && change.kind === 'all' && !firstPicture.painted) firstPicture.renderers.add(renderer);
    else renderer.render(change);
  }
}

// `work` runs once the first picture is painted: at once when it already is.
export function afterFirstPicture(work) {
  if (firstPicture.painted) work();
  else firstPicture.work.push(work);
}

// A page that is not shown (a window still hidden, a tab in the background) paints no frame:
// the waiting work then goes ahead after this long.
const UNPAINTED_MS = 250;

// Resolves once the frame after this task has been painted and what waited for it is drawn, or
// rejects with what failed in that drawing. An intersection observer's first report is posted
// once the next frame is laid out and painted; unlike an animation callback or a timer it
// follows no clock of the page's own, which a test may hold still.
export function firstPicturePainted() {
  if (firstPicture.painted) return Promise.resolve();
  return new Promise((resolve, reject) => {
    let done = false;
    const paintedNow = () => {
      if (done) return;
      done = true;
      clearTimeout(unpainted);
      try {
        drawWhatWaited();
        resolve();
      } catch (error) {
        reject(error);
      }
    };
    const unpainted = setTimeout(paintedNow, UNPAINTED_MS);
    const frame = new IntersectionObserver(() => {
      frame.disconnect();
      paintedNow();
    });
    frame.observe(document.getElementById('canvas') || document.body);
  });
}

// Each waiting renderer runs once, for the window as it is now, so a change made meanwhile is in it.
function drawWhatWaited() {
  firstPicture.painted = true;
  const waiting = [...firstPicture.renderers].sort((a, b) => a.order - b.order);
  firstPicture.renderers.clear();
  for (const renderer of waiting) renderer.render({ kind: 'all' });
  for (const work of firstPicture.work.splice(0)) work();
}

export function hasCommand(name) {
  return features.commands.has(name);
}

// Runs the named command; a name nobody answers does nothing. A command's failure has already
// been shown by `call`, so its promise settles either way.
export function runCommand(name, ...args) {
  const run = features.commands.get(name);
  if (!run) return Promise.resolve();
  const waiting = provided('flushNudge') ? pageFunction('flushNudge')() : null;
  if (waiting) return waiting.then(() => run(...args)).catch(() => {});
  return Promise.resolve(run(...args)).catch(() => {});
}

// Work that can wait until the page is idle: handed a deadline, as the browser's idle callback
// gives one; where there is none, a timer's turn of a few milliseconds stands in.
export function whenIdle(work) {
  if (typeof requestIdleCallback === 'function') return requestIdleCallback(work, { timeout: 300 });
  return setTimeout(() => {
    const end = performance.now() + 8;
    work({ didTimeout: false, timeRemaining: () => Math.max(0, end - performance.now()) });
  }, 0);
}

export function $(selector) {
  return document.querySelector(selector);
}

// The drawing pass builds tens of thousands of SVG nodes through these two, so they avoid
// per-call copies: no entry arrays, and no flattening when there are no children.
function setAttrs(node, attrs = {}) {
  for (const key in attrs) {
    const value = attrs[key];
    if (value === null || value === undefined || value === false) continue;
    if (key.startsWith('on')) {
      node.addEventListener(key.slice(2), value);
    } else if (key === 'dataset') {
      Object.assign(node.dataset, value);
    } else if (key === 'value' || key === 'checked') {
      node[key] = value;
    } else if (key === 'html') {
      node.innerHTML = value;
    } else {
      node.setAttribute(key, value === true ? '' : value);
    }
  }
  return node;
}

function appendChildren(node, children) {
  if (!children.length) return node;
  for (const child of children.flat(Infinity)) {
    if (child === null || child === undefined || child === false) continue;
    node.append(typeof child === 'string' || typeof child === 'number' ? String(child) : child);
  }
  return node;
}

export function h(tag, attrs = {}, ...children) {
  return appendChildren(setAttrs(document.createElement(tag), attrs || {}), children);
}

export function s(tag, attrs = {}, ...children) {
  return appendChildren(setAttrs(document.createElementNS(SVG_NS, tag), attrs || {}), children);
}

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
  if (source) parts.push(pageFunction('diagramFormatLabel')(source) || source);
  return parts;
}

export function relById(id) {
  return index.rels.get(id);
}

export function kindOf(kind) {
  return info.kinds.get(kind);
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

export function cssVar(token) {
  if (typeof token === 'string' && token.startsWith('#')) return token;
  return `var(--${token})`;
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

export const canvas = document.getElementById('canvas');
const canvasArea = document.getElementById('canvas-wrapper') || canvas;
// Reading the canvas rectangle right after the drawing changed forces a layout of the whole
// SVG, which costs over 10 ms on a big view at every zoom step; so it is measured once and
// forgotten only when the canvas or the window changes size. It is the visible area: the SVG
// reaches past it on every side (see the camera), with its own origin at the area's corner.
export let canvasBox = null;

export function canvasRect() {
  if (!canvasBox && canvasArea) canvasBox = canvasArea.getBoundingClientRect();
  return canvasBox;
}

function fitCanvasViewBox() {
  if (!canvas || canvasArea === canvas) return;
  const { width, height } = canvasArea.getBoundingClientRect();
  canvas.setAttribute('viewBox', `${-CANVAS_REACH} ${-CANVAS_REACH} ${width + 2 * CANVAS_REACH} ${height + 2 * CANVAS_REACH}`);
}

// The observer's first report comes right after the page's first layout and sets the view box:
// measuring the area while the scripts load forced that layout there (40 ms when the scripts
// were ready before the first frame), ahead of the start's first request.
if (canvasArea && typeof ResizeObserver === 'function') {
  new ResizeObserver(() => {
    canvasBox = null;
    fitCanvasViewBox();
  }).observe(canvasArea);
} else {
  fitCanvasViewBox();
}
window.addEventListener('resize', () => {
  canvasBox = null;
});

// The zoom the page gives itself for the text size where no window zooms it (a plain browser).
// Places are measured on the screen; as styles inside the zoomed page they are divided by it.
export function pageZoom() {
  return Number(document.documentElement.style.zoom) || 1;
}

// The control a menu, popover or mode opening now should give the focus back to when it closes:
// a row of a toolbar list stands for the list's button, and a control inside a menu or popover
// for what opened that one, so a popover replacing another hands on the first one's opener.
export function openerOf(node = document.activeElement) {
  if (!node || node === document.body) return null;
  const list = node.closest?.('.file-drop');
  if (list) return list.parentElement.querySelector(':scope > button[aria-haspopup]:not([data-cmd])');
  const floating = node.closest?.('.popover, .ctx-menu');
  if (floating) return floating.opener || null;
  return node;
}

// Gives the focus back to `opener`, or to the canvas when that control is gone or hidden (a
// draft bar that closed, a tab of a view deleted meanwhile), never to the page's body.
export function giveFocusBack(opener) {
  const shown = opener?.isConnected && opener.getClientRects().length > 0 && !opener.closest('[hidden], [inert]');
  const target = shown ? opener : document.getElementById('canvas');
  target?.focus({ preventScroll: true });
}

export function placeFloating(box, { anchor = null, x = 0, y = 0, align = 'start' } = {}) {
  box.style.maxHeight = '';
  let rect = box.getBoundingClientRect();
  const viewportWidth = window.innerWidth;
  const viewportHeight = window.innerHeight;
  let left;
  let top;
  if (anchor) {
    const below = viewportHeight - anchor.bottom - 6 - EDGE;
    const above = anchor.top - 6 - EDGE;
    const upwards = rect.height > below && above > below;
    const room = upwards ? above : below;
    if (rect.height > room) {
      box.style.maxHeight = `${Math.max(120, room) / pageZoom()}px`;
      rect = box.getBoundingClientRect();
    }
    top = upwards ? anchor.top - 6 - rect.height : anchor.bottom + 6;
    left = align === 'end' ? anchor.right - rect.width : anchor.left;
  } else {
    if (rect.height > viewportHeight - 2 * EDGE) {
      box.style.maxHeight = `${(viewportHeight - 2 * EDGE) / pageZoom()}px`;
      rect = box.getBoundingClientRect();
    }
    left = x;
    top = y + rect.height > viewportHeight - EDGE ? Math.max(EDGE, y - rect.height) : y;
  }
  left = Math.min(Math.max(EDGE, left), Math.max(EDGE, viewportWidth - rect.width - EDGE));
  top = Math.min(Math.max(EDGE, top), Math.max(EDGE, viewportHeight - rect.height - EDGE));
  box.style.left = `${left / pageZoom()}px`;
  box.style.top = `${top / pageZoom()}px`;
}

let toastTimer = null;

export function toast(message, kind = '', { action = null } = {}) {
  const box = document.getElementById('toast');
  if (!box) return;
  const dialog = document.getElementById('dialog');
  // A modal dialog sits in the top layer above everything, so the toast has to live inside it.
  const home = dialog && dialog.open ? dialog : document.body;
  if (box.parentNode !== home) home.append(box);
  box.replaceChildren(String(message));
  if (action) {
    box.append(
      h(
        'button',
        {
          type: 'button',
          class: 'toast-action',
          onclick: () => {
            box.classList.remove('show');
            action.run();
          },
        },
        action.label,
      ),
    );
  }
  box.className = ['show', kind, action ? 'has-action' : ''].filter(Boolean).join(' ');
  clearTimeout(toastTimer);
  const duration = kind === 'error' || kind === 'warn' ? 5000 : action ? 6000 : 2200;
  toastTimer = setTimeout(() => box.classList.remove('show'), duration);
}

export function errorText(error) {
  if (typeof error === 'string') return error;
  if (error && typeof error.message === 'string') return error.message;
  try {
    return JSON.stringify(error);
  } catch {
    return String(error);
  }
}

export function invoke(command, args = {}, options = undefined) {
  // Looked up on every call so that a wrapper installed later (the timing overlay) takes part.
  return bridge.invoke(command, args, options);
}

export async function call(command, args = {}, options = undefined) {
  try {
    return await invoke(command, args, options);
  } catch (error) {
    toast(errorText(error), 'error');
    throw error;
  }
}

// The largest file a picker reads, as the program's own open dialog allows.
const PICKED_TEXT_LIMIT = 50 * 1024 * 1024;

// A file chosen in the browser's own picker (a File), or null when the user closed the picker.
// Used where the program can show no open dialog of its own.
function browserPickFile(extensions = []) {
  return new Promise((resolve, reject) => {
    const input = h('input', { type: 'file', hidden: true });
    const accept = extensions.filter((extension) => extension && extension !== '*').map((extension) => `.${extension}`);
    if (accept.length) input.accept = accept.join(',');
    const done = () => input.remove();
    input.addEventListener('cancel', () => {
      done();
      resolve(null);
    });
    input.addEventListener('change', () => {
      const file = input.files?.[0];
      done();
      if (!file) return resolve(null);
      if (file.size > PICKED_TEXT_LIMIT) return reject(new Error('that file is over 50 MB'));
      return resolve(file);
    });
    document.body.append(input);
    input.click();
  });
}

// The same file read as text: {name, content}, or null.
export async function browserPickText(extensions = []) {
  const file = await browserPickFile(extensions);
  return file ? { name: file.name, content: await file.text() } : null;
}

// The same file's bytes as Base64: {name, base64}, or null. Read in slices, since one call of
// fromCharCode over megabytes overflows the argument stack.
export async function browserPickBytes(extensions = []) {
  const file = await browserPickFile(extensions);
  if (!file) return null;
  const bytes = new Uint8Array(await file.arrayBuffer());
  let binary = '';
  for (let start = 0; start < bytes.length; start += 0x8000) binary += String.fromCharCode(...bytes.subarray(start, start + 0x8000));
  return { name: file.name, base64: btoa(binary) };
}

// A text file the user chooses, as `pick_text_file` answers it: through the program's own open
// dialog where it has one, else the browser's picker. A failure shows as the bridge's toast.
export async function pickTextFile({ title, filterName, extensions }) {
  if (await bridge.fileDialogs()) return call('pick_text_file', { title, filterName, extensions });
  try {
    return await browserPickText(extensions);
  } catch (error) {
    toast(errorText(error), 'error');
    throw error;
  }
}

// A text saved to the file the user chooses, as `save_text` answers it: the counterpart of
// `pickTextFile`, here beside it because scripts all through the page save text. `content`: the
// text, or its pieces (a large picture's, sent a piece at a time).
export async function saveText(content, fileName, filterName, extension) {
  if (Array.isArray(content)) content = bridge.textInPieces(content);
  const path = await call('save_text', { content, fileName, filterName, extension });
  if (path) toast(`Saved ${path}`);
  return path;
}

function useDelta() {
  return Boolean(state.snap) && state.snap.model.elements.length > DELTA_ELEMENTS;
}

export async function apply(op) {
  if (useDelta()) {
    const reply = await call('apply_delta', { op });
    if (op.op === 'update_model' && reply.snapshot && modelFieldsOnly(state.snap, reply.snapshot)) applyModelFields(reply.snapshot);
    else applyChanged(reply);
    return reply.created ?? null;
  }
  const reply = await call('apply', { op });
  setSnapshot(reply.snapshot);
  return reply.created ?? null;
}

export async function applyBatch(ops, label = '') {
  if (!ops || ops.length === 0) return null;
  if (ops.length === 1 && !label) return apply(ops[0]);
  return apply({ op: 'batch', ops, label });
}

export async function applyQuiet(op) {
  let reply;
  try {
    reply = await invoke('apply_quiet', { op });
  } catch {
    // The back end takes only moves here; anything else goes the long way, which also brings
    // the window back in step.
    return apply(op);
  }
  if (state.snap) {
    state.snap = {
      ...state.snap,
      dirty: reply.dirty,
      can_undo: reply.can_undo,
      can_redo: reply.can_redo,
      history: reply.history,
    };
  }
  const movedHere = op && op.op === 'move_nodes' && op.view === state.viewId;
  render({ kind: 'quiet', moved: movedHere ? new Set((op.moves || []).map((move) => move.element)) : null });
  return reply.created ?? null;
}

// Where each changed record's id stands in `list`; ids not there are left out. An edit changes a
// record or two of thousands, and a map of every id took a few milliseconds a reply on 2,000
// elements.
function positionsOf(list, changed) {
  const wanted = new Set(changed.map((record) => record.id));
  const at = new Map();
  for (let i = 0; i < list.length && at.size < wanted.size; i += 1) {
    if (wanted.has(list[i].id)) at.set(list[i].id, i);
  }
  return at;
}

// Drops the removed ids, replaces changed records where they stand (new ones at the end), then
// follows the order list when one came. Always a new list: the old snapshot stays as it was.
function patchList(list, changed = [], removed = [], order = null) {
  const gone = new Set(removed);
  const next = gone.size ? list.filter((record) => !gone.has(record.id)) : list.slice();
  if (!changed.length && !order) return next;
  const at = positionsOf(next, changed);
  for (const record of changed) {
    const i = at.get(record.id);
    if (i === undefined) {
      at.set(record.id, next.length);
      next.push(record);
    } else {
      next[i] = record;
    }
  }
  if (!order) return next;
  const place = new Map(order.map((id, i) => [id, i]));
  const rank = (record) => (place.has(record.id) ? place.get(record.id) : order.length);
  // Array sort is stable, so ids missing from the order keep their relative order at the end.
  return next.sort((a, b) => rank(a) - rank(b));
}

const PLACE_KEYS = new Set(['x', 'y', 'w', 'h']);

// Whether two nodes of a view hold the same besides their place and size, compared in place:
// written out as text, the 10,000 nodes of a large view took some 10 ms a reply.
function sameBesidesPlace(a, b) {
  let keys = 0;
  for (const key in a) {
    if (PLACE_KEYS.has(key)) continue;
    if (!sameJson(a[key], b[key])) return false;
    keys += 1;
  }
  for (const key in b) if (!PLACE_KEYS.has(key)) keys -= 1;
  return keys === 0;
}

function movedOnly(model, delta) {
  const changedViews = delta.views || [];
  if ((delta.elements || []).length || (delta.removed_elements || []).length) return null;
  if ((delta.relationships || []).length || (delta.removed_relationships || []).length) return null;
  if ((delta.removed_views || []).length || changedViews.length !== 1) return null;
  if (delta.element_order || delta.relationship_order || delta.view_order) return null;
  const next = changedViews[0];
  if (next.id !== state.viewId) return null;
  const before = model.views.find((view) => view.id === next.id);
  if (!before || before.nodes.length !== next.nodes.length) return null;
  const { nodes: beforeNodes, ...beforeRest } = before;
  const { nodes: nextNodes, ...nextRest } = next;
  if (JSON.stringify(beforeRest) !== JSON.stringify(nextRest)) return null;
  const moved = new Set();
  for (let i = 0; i < beforeNodes.length; i += 1) {
    const a = beforeNodes[i];
    const b = nextNodes[i];
    if (a.element !== b.element) return null;
    if (a.x !== b.x || a.y !== b.y || a.w !== b.w || a.h !== b.h) {
      moved.add(a.element);
    } else if (!sameBesidesPlace(a, b)) {
      return null;
    }
  }
  return moved.size <= MOVED_REDRAW_LIMIT ? moved : null;
}

// A delta that only rewrote records the page already holds: nothing added, removed or
// reordered, no view touched, no element given another kind or parent and no line another kind
// or other ends. The view's membership, the nesting, the child counts and the data flows stay
// as they were, so only what shows the changed records is drawn again. Answers the changed ids,
// or nothing.
function fieldsOnly(delta) {
  if ((delta.removed_elements || []).length || (delta.removed_relationships || []).length) return null;
  if ((delta.views || []).length || (delta.removed_views || []).length) return null;
  if (delta.element_order || delta.relationship_order || delta.view_order) return null;
  const elements = new Set();
  for (const next of delta.elements || []) {
    const before = index.elements.get(next.id);
    if (!before || before.kind !== next.kind || (before.parent ?? null) !== (next.parent ?? null)) return null;
    elements.add(next.id);
  }
  const relationships = new Set();
  for (const next of delta.relationships || []) {
    const before = index.rels.get(next.id);
    if (!before || before.kind !== next.kind || before.source !== next.source || before.target !== next.target) return null;
    relationships.add(next.id);
  }
  if (elements.size + relationships.size > MOVED_REDRAW_LIMIT) return null;
  return { elements, relationships };
}

function applyChanged(reply) {
  if (reply.snapshot) {
    if (sameRecordsAsShown(state.snap, reply.snapshot)) applyModelFields(reply.snapshot);
    else setSnapshot(reply.snapshot);
    return reply;
  }
  const current = state.snap;
  const previous = current.model;
  const delta = reply.delta || {};
  const nextModel = {
    ...previous,
    elements: patchList(previous.elements, delta.elements, delta.removed_elements, delta.element_order),
    relationships: patchList(previous.relationships, delta.relationships, delta.removed_relationships, delta.relationship_order),
    views: patchList(previous.views, delta.views, delta.removed_views, delta.view_order),
  };
  if (delta.next_id !== undefined) nextModel.next_id = delta.next_id;
  const next = {
    ...current,
    model: nextModel,
    dirty: reply.dirty,
    can_undo: reply.can_undo,
    can_redo: reply.can_redo,
    history: reply.history,
    issues: reply.issues ?? current.issues,
  };
  const moved = movedOnly(previous, delta);
  if (moved) {
    // Only boxes moved: the look-up maps still hold, so only what shows positions is redrawn.
    state.snap = next;
    render({ kind: 'moved', moved });
    return reply;
  }
  const fields = fieldsOnly(delta);
  if (!fields) {
    setSnapshot(next);
    return reply;
  }
  state.snap = next;
  for (const element of delta.elements || []) index.elements.set(element.id, element);
  for (const rel of delta.relationships || []) index.rels.set(rel.id, rel);
  render({ kind: 'fields', ...fields });
  return reply;
}

// The model's fields that the lists and panes draw from besides its records.
function sameModelFrame(before, after) {
  if (before.next_id !== after.next_id || before.format_version !== after.format_version) return false;
  if (JSON.stringify(before.properties ?? {}) !== JSON.stringify(after.properties ?? {})) return false;
  const sameNames = (a = [], b = []) => a.length === b.length && a.every((record, i) => record.name === b[i].name);
  return sameNames(before.versions, after.versions) && sameNames(before.drafts, after.drafts);
}

// The reply to a change of the model's own fields is the whole document. When its history has
// this one step more than the page's copy, and its lists hold the same records in the same
// order, nothing but the model's name or description changed: the page keeps its own lists,
// and with them every look-up map and drawing.
function modelFieldsOnly(current, snapshot) {
  const before = current.model;
  const after = snapshot.model;
  // The label lists come most recent first: the new step leads, the page's steps follow it.
  const undo = current.history?.undo || [];
  const now = snapshot.history?.undo || [];
  // A full undo stack lets go of its oldest step as it takes the new one.
  const kept = now.length === undo.length + 1 ? undo : undo.slice(0, -1);
  if (now.length !== kept.length + 1 || kept.some((label, i) => now[i + 1] !== label)) return false;
  if ((snapshot.history?.redo || []).length) return false;
  if (!sameModelFrame(before, after)) return false;
  const sameIds = (a = [], b = []) => a.length === b.length && a.every((record, i) => record.id === b[i].id);
  return sameIds(before.elements, after.elements) && sameIds(before.relationships, after.relationships) && sameIds(before.views, after.views);
}

// Two values read from the back end's JSON, compared by what they hold. JSON has no undefined,
// so a key that `b` lacks reads as unequal; counting the keys of both then leaves none of `b`'s
// out. Counted in place: a list of keys for each of 200,000 columns took half again as long.
function sameJson(a, b) {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a)) {
    if (!Array.isArray(b) || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i += 1) if (!sameJson(a[i], b[i])) return false;
    return true;
  }
  if (Array.isArray(b)) return false;
  let keys = 0;
  for (const key in a) {
    if (!sameJson(a[key], b[key])) return false;
    keys += 1;
  }
  for (const key in b) keys -= 1;
  return keys === 0;
}

// A whole document whose records are all the page's own, by content: the undo or redo of a
// change to the model's own fields. One walk of the records costs a few milliseconds where
// drawing 10,000 boxes again costs seconds.
function sameRecordsAsShown(current, snapshot) {
  const before = current?.model;
  const after = snapshot.model;
  if (!before || !sameModelFrame(before, after)) return false;
  return sameJson(before.elements, after.elements) && sameJson(before.relationships, after.relationships) && sameJson(before.views, after.views);
}

function applyModelFields(snapshot) {
  const { elements, relationships, views } = state.snap.model;
  state.snap = { ...snapshot, model: { ...snapshot.model, elements, relationships, views } };
  render({ kind: 'model' });
}

function rebuildIndex(nextModel) {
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

export function setSnapshot(snapshot, { resetView = false } = {}) {
  state.snap = snapshot;
  const nextModel = snapshot.model;
  rebuildIndex(nextModel);
  if (resetView) state.cameras = new Map();
  const viewStillThere = state.viewId && nextModel.views.some((view) => view.id === state.viewId);
  const viewOpened = resetView || !viewStillThere;
  if (viewOpened) state.viewId = nextModel.views.length ? nextModel.views[0].id : null;
  for (const hook of features.modelChanged) hook({ resetView, viewOpened });
  pruneSelection();
  render();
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
// `show(id)` opens one, `giveBack()` puts the open view, the selection and the highlight back.
export function borrowViews() {
  const kept = { viewId: state.viewId, selection: state.selection, highlight: state.highlight };
  state.selection = null;
  state.highlight = null;
  return {
    show: (id) => {
      state.viewId = id;
    },
    giveBack: () => {
      state.viewId = kept.viewId;
      state.selection = kept.selection;
      state.highlight = kept.highlight;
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

// The selection goes without a redraw, for elements about to go.
export function dropSelection() {
  state.selection = null;
}

// A model with no view left shows none.
export function showNoView() {
  state.viewId = null;
  render();
}

function pruneSelection() {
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

// Undo or redo from the page: large models take the delta, small ones the whole snapshot.
// Nothing to undo answers with the unchanged state, so the window stays as it is.
export async function historyStep(direction) {
  if (provided('flushNudge')) await pageFunction('flushNudge')();
  if (useDelta()) {
    applyChanged(await call(`${direction}_delta`, {}));
    return;
  }
  setSnapshot(await call(direction, {}));
}
