'use strict';

// The round trip to the back end: its commands called through the bridge (with the failure
// shown), files picked and saved, and every edit sent and brought back into the page's copy of
// the model, whole on small models and as what changed on large ones.

import { attach, timed } from '../registry.js';
import { afterPaint, bridge } from '../door.js';
import { h, toast } from './dom.js';
import { render, renderPictureFirst, tellModelChanged } from './features.js';
import {
  elementById, indexRecords, pruneSelection, rebuildIndex, relById, reopenView, state, takeSnapshot,
} from './state.js';

attach('base/backend');

// Above this many elements an edit answers with what changed instead of the whole model: a
// snapshot of a few hundred tables costs more to send and parse than the edit itself.
const DELTA_ELEMENTS = 40;
// A moved-boxes delta redraws only the boxes up to this many; beyond it a full draw is cheaper.
const MOVED_REDRAW_LIMIT = 300;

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

// UTF-16 or UTF-32 as the program's readers tell it, from a mark or the zero bytes around the
// first characters (one stray zero byte is no UTF-16); null for any other text.
function otherEncoding(bytes) {
  const n = bytes.length;
  const at = (i) => (i < n ? bytes[i] : 0x100);
  const starts = (...wanted) => wanted.every((byte, i) => at(i) === byte);
  if (starts(0xff, 0xfe, 0, 0) || (n >= 4 && at(0) !== 0 && starts(at(0), 0, 0, 0))) return 'UTF-32 (little-endian)';
  if (starts(0, 0, 0xfe, 0xff) || (n >= 4 && at(3) !== 0 && starts(0, 0, 0, at(3)))) return 'UTF-32 (big-endian)';
  const sixteen = (zero, other) => n >= 2 && at(zero) === 0 && at(other) !== 0 && (n < 4 || (at(zero + 2) === 0 && at(other + 2) !== 0));
  if (starts(0xff, 0xfe) || sixteen(1, 0)) return 'UTF-16 (little-endian)';
  if (starts(0xfe, 0xff) || sixteen(0, 1)) return 'UTF-16 (big-endian)';
  return null;
}

// Where the first byte that starts no UTF-8 character stands: a stray continuation byte, a cut
// or overlong sequence, a surrogate or a value past U+10FFFF.
function firstInvalidUtf8(bytes) {
  for (let at = 0; at < bytes.length;) {
    const lead = bytes[at];
    if (lead < 0x80) {
      at += 1;
      continue;
    }
    const length = (lead & 0xe0) === 0xc0 ? 2 : (lead & 0xf0) === 0xe0 ? 3 : (lead & 0xf8) === 0xf0 ? 4 : 0;
    if (length === 0 || at + length > bytes.length) return at;
    let code = lead & (0xff >> (length + 1));
    for (let i = 1; i < length; i += 1) {
      if ((bytes[at + i] & 0xc0) !== 0x80) return at;
      code = code * 64 + (bytes[at + i] & 0x3f);
    }
    const smallest = [0, 0, 0x80, 0x800, 0x10000][length];
    if (code < smallest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return at;
    at += length;
  }
  return -1;
}

// A picked file's bytes as text: `content` as the browser decodes them (a UTF-8 mark passed over,
// U+FFFD for each byte that is no UTF-8) and `refusal`, the program's readers' own words for bytes
// that are not UTF-8 (null when they are), `encoding` telling UTF-16 or UTF-32 from a stray byte.
// The browser's reading took a Latin-1 "é" for U+FFFD and a UTF-16 file for marks and zero bytes,
// and the reader the text went on to never saw the byte.
function decodedText(name, bytes) {
  const content = new TextDecoder('utf-8').decode(bytes);
  const marked = bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf;
  const encoding = marked ? null : otherEncoding(bytes);
  if (encoding) {
    return { name, content, encoding, refusal: `${name} is in ${encoding}, and Ruvek reads it in UTF-8; save it as UTF-8 and try again` };
  }
  const at = firstInvalidUtf8(bytes);
  if (at < 0) return { name, content, encoding: null, refusal: null };
  let lineStart = at;
  while (lineStart > 0 && bytes[lineStart - 1] !== 0x0a) lineStart -= 1;
  let line = 1;
  for (let i = 0; i < lineStart; i += 1) if (bytes[i] === 0x0a) line += 1;
  const column = 1 + [...new TextDecoder('utf-8').decode(bytes.subarray(lineStart, at))].length;
  const byte = bytes[at].toString(16).toUpperCase().padStart(2, '0');
  const refusal = `${name} is not UTF-8: the byte 0x${byte} at line ${line}, column ${column} is no UTF-8 character `
    + '(a Latin-1 or Windows-1252 text?); save it as UTF-8 and try again';
  return { name, content, encoding: null, refusal };
}

// The browser's picker's file decoded (decodedText), or null when the user closed the picker.
export async function browserReadText(extensions = []) {
  const file = await browserPickFile(extensions);
  return file ? decodedText(file.name, new Uint8Array(await file.arrayBuffer())) : null;
}

// The same file read as text: {name, content}, or null; a file that is not UTF-8 is refused.
export async function browserPickText(extensions = []) {
  const picked = await browserReadText(extensions);
  if (picked?.refusal) throw new Error(picked.refusal);
  return picked ? { name: picked.name, content: picked.content } : null;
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

export function useDelta() {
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
    takeSnapshot({
      ...state.snap,
      dirty: reply.dirty,
      can_undo: reply.can_undo,
      can_redo: reply.can_redo,
      history: reply.history,
    });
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
export function patchList(list, changed = [], removed = [], order = null) {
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

export function movedOnly(model, delta) {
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
    const before = elementById(next.id);
    if (!before || before.kind !== next.kind || (before.parent ?? null) !== (next.parent ?? null)) return null;
    elements.add(next.id);
  }
  const relationships = new Set();
  for (const next of delta.relationships || []) {
    const before = relById(next.id);
    if (!before || before.kind !== next.kind || before.source !== next.source || before.target !== next.target) return null;
    relationships.add(next.id);
  }
  if (elements.size + relationships.size > MOVED_REDRAW_LIMIT) return null;
  return { elements, relationships };
}

export function applyChanged(reply) {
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
    takeSnapshot(next);
    render({ kind: 'moved', moved });
    return reply;
  }
  const fields = fieldsOnly(delta);
  if (!fields) {
    setSnapshot(next);
    return reply;
  }
  takeSnapshot(next);
  indexRecords(delta.elements || [], delta.relationships || []);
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
  takeSnapshot({ ...snapshot, model: { ...snapshot.model, elements, relationships, views } });
  render({ kind: 'model' });
}

export function setSnapshot(...args) {
  return timed('snapshot', () => setSnapshotWork(...args));
}

function setSnapshotWork(snapshot, { resetView = false } = {}) {
  takeModel(snapshot, resetView);
  render();
}

// The page's copy of the model and what follows it, up to the window's drawing.
function takeModel(snapshot, resetView) {
  takeSnapshot(snapshot);
  const nextModel = snapshot.model;
  rebuildIndex(nextModel);
  const viewOpened = reopenView(nextModel.views, resetView);
  tellModelChanged({ resetView, viewOpened });
  pruneSelection();
}

// `setSnapshot` for a new model of thousands of elements, a part at a time with a frame painted
// between parts (`renderPictureFirst`): the reply's parse, the page's copy of the model and its
// drawing each in turns of their own. Answers once the window is drawn.
export async function setSnapshotInTurns(snapshot, { resetView = false } = {}) {
  await afterPaint();
  takeModel(snapshot, resetView);
  await afterPaint();
  await renderPictureFirst();
}
