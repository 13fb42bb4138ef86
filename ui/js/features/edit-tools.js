'use strict';

// The clipboard, align and distribute, and the history list: tools that act on the selection of
// the open view and reach the back end as one edit each.

import { attach, lend } from '../registry.js';
import { h, toast } from '../base/dom.js';
import {
  currentView, defineFeature, elementById, gridStep, model, select, selectedElementIds, snap, state,
} from '../base/state.js';
import { apply, call, setSnapshot } from '../base/backend.js';
import { selectionOfIds } from '../base/render.js';
import { viewNodeMap } from '../drawing/interaction.js';
import { popover } from '../shell/help.js';
import { commandParts } from '../shell/commands.js';
import { keyParts } from '../shell/keys.js';
import { inspectorParts } from '../panels/inspector.js';
import { healthParts } from './health.js';

attach('features/edit-tools');

lend(commandParts, { copySelection, duplicateSelection, historyPopover, pasteClipboard });
lend(keyParts, { copySelection });
lend(inspectorParts, { alignSelection, distributeSelection, duplicateSelection });
lend(healthParts, { snapIf });

// Null until the first copy; shared by every view of the window and gone with it.
export let clipboard = null;

const ALIGN = Object.freeze([
  { key: 'left', label: 'Align left edges', axis: 'x', target: (rects) => Math.min(...rects.map((r) => r.x)), place: (v) => v },
  { key: 'center', label: 'Align centres (vertical line)', axis: 'x', target: (rects) => alignMean(rects.map((r) => r.x + r.w / 2)), place: (v, r) => v - r.w / 2 },
  { key: 'right', label: 'Align right edges', axis: 'x', target: (rects) => Math.max(...rects.map((r) => r.x + r.w)), place: (v, r) => v - r.w },
  { key: 'top', label: 'Align top edges', axis: 'y', target: (rects) => Math.min(...rects.map((r) => r.y)), place: (v) => v },
  { key: 'middle', label: 'Align middles (horizontal line)', axis: 'y', target: (rects) => alignMean(rects.map((r) => r.y + r.h / 2)), place: (v, r) => v - r.h / 2 },
  { key: 'bottom', label: 'Align bottom edges', axis: 'y', target: (rects) => Math.max(...rects.map((r) => r.y + r.h)), place: (v, r) => v - r.h },
]);

function alignMean(values) {
  return values.reduce((sum, value) => sum + value, 0) / values.length;
}

export function copyRecord(value) {
  return JSON.parse(JSON.stringify(value));
}

function snapIf(v) {
  return snap(v);
}

// Whether `id` has one of `chosen` among its ancestors.
export function insideChosen(id, chosen) {
  const seen = new Set([id]);
  for (let parent = elementById(id)?.parent; parent != null && !seen.has(parent); parent = elementById(parent)?.parent) {
    if (chosen.has(parent)) return true;
    seen.add(parent);
  }
  return false;
}

// The selection plus what it holds on this view: a group is copied with its contents.
export function selectionWithContents(view, selected) {
  const chosen = new Set(selected.filter((id) => elementById(id)));
  for (const node of view.nodes) if (!chosen.has(node.element) && insideChosen(node.element, chosen)) chosen.add(node.element);
  return chosen;
}

export function copiedNode(node) {
  const copy = { element: node.element, x: node.x, y: node.y };
  if (node.w != null) copy.w = node.w;
  if (node.h != null) copy.h = node.h;
  return copy;
}

// The elements, the lines among them and their nodes on `view`, all as copies.
export function copiedRecords(view, ids) {
  const elements = [...ids].map((id) => elementById(id)).filter(Boolean).map(copyRecord);
  const relationships = model().relationships.filter((rel) => ids.has(rel.source) && ids.has(rel.target)).map(copyRecord);
  const nodes = view.nodes.filter((node) => ids.has(node.element)).map(copiedNode);
  return { elements, relationships, nodes };
}

export function copySelection() {
  const view = currentView();
  const selected = selectedElementIds();
  if (!view || !selected.length) return false;
  const ids = selectionWithContents(view, selected);
  if (!ids.size) return false;
  clipboard = { ...copiedRecords(view, ids), pastes: 0 };
  state.clipboard = clipboard;
  toast(`Copied ${ids.size} element${ids.size === 1 ? '' : 's'}`);
  return true;
}

export function selectCreated(created) {
  const ids = String(created || '')
    .split(',')
    .map((id) => id.trim())
    .filter(Boolean);
  if (ids.length) select(selectionOfIds(ids));
  return ids;
}

export async function pasteClipboard() {
  const view = currentView();
  if (!clipboard || !view) return;
  clipboard.pastes += 1;
  const offset = Math.max(gridStep(), 20) * 2 * clipboard.pastes;
  const nodes = clipboard.nodes.map((node) => ({ ...node, x: node.x + offset, y: node.y + offset }));
  const created = await apply({ op: 'paste', view: view.id, elements: clipboard.elements, relationships: clipboard.relationships, nodes });
  selectCreated(created);
}

export async function duplicateSelection() {
  const before = clipboard;
  try {
    if (copySelection()) await pasteClipboard();
  } finally {
    if (before) {
      clipboard = before;
      state.clipboard = before;
    }
  }
}

// Groups follow their contents, so only plain boxes are arranged.
function alignTargets() {
  const view = currentView();
  const geometry = state.geometry;
  if (!view || !geometry) return [];
  const nodes = viewNodeMap(view);
  return selectedElementIds()
    .filter((id) => !geometry.boundaries.has(id) && geometry.rects.has(id) && nodes.has(id))
    .map((id) => ({ id, rect: geometry.rects.get(id), node: nodes.get(id) }));
}

function moveRecord(target, axis, value) {
  return { ...copiedNode(target.node), [axis]: snapIf(value) };
}

export async function alignSelection(how) {
  const targets = alignTargets();
  const alignment = ALIGN.find((entry) => entry.key === how);
  if (!alignment) return;
  if (targets.length < 2) {
    toast('Select two or more boxes to align');
    return;
  }
  const v = alignment.target(targets.map((target) => target.rect));
  const moves = targets.map((target) => moveRecord(target, alignment.axis, alignment.place(v, target.rect)));
  await apply({ op: 'move_nodes', view: currentView().id, moves });
}

export async function distributeSelection(axis) {
  const targets = alignTargets();
  if (targets.length < 3) {
    toast('Select three or more boxes to distribute');
    return;
  }
  const size = axis === 'x' ? 'w' : 'h';
  targets.sort((a, b) => a.rect[axis] - b.rect[axis]);
  const first = targets[0].rect;
  const last = targets[targets.length - 1].rect;
  const total = targets.reduce((sum, target) => sum + target.rect[size], 0);
  const gap = (last[axis] + last[size] - first[axis] - total) / (targets.length - 1);
  let running = first[axis];
  const moves = targets.map((target) => {
    const record = moveRecord(target, axis, running);
    running += target.rect[size] + gap;
    return record;
  });
  await apply({ op: 'move_nodes', view: currentView().id, moves });
}

export function arrangeItems(item) {
  const targets = alignTargets();
  if (targets.length < 2) return null;
  return h(
    'div',
    {},
    h('div', { class: 'ctx-head' }, `Arrange ${targets.length} boxes`),
    ALIGN.map((entry) => item('ui-align', entry.label, () => alignSelection(entry.key))),
    targets.length > 2 ? item('ui-align', 'Distribute horizontally', () => distributeSelection('x')) : null,
    targets.length > 2 ? item('ui-align', 'Distribute vertically', () => distributeSelection('y')) : null,
  );
}

function historyRow(label, steps, refresh) {
  const n = Math.abs(steps);
  const verb = steps > 0 ? 'Undo' : 'Redo';
  return h(
    'button',
    {
      type: 'button',
      class: `hist-row ${steps > 0 ? 'undo' : 'redo'}`,
      title: `${verb} ${n} step${n === 1 ? '' : 's'}`,
      onclick: async () => {
        try {
          setSnapshot(await call('step_history', { steps }));
        } catch {
          return;
        }
        refresh();
      },
    },
    label,
  );
}

export function historyPopover(anchor = document.getElementById('history-btn')) {
  const box = popover(
    anchor,
    (refresh) => {
      const history = state.snap?.history || { undo: [], redo: [] };
      const undo = history.undo || [];
      const redo = history.redo || [];
      const rows = [];
      for (let i = redo.length - 1; i >= 0; i -= 1) rows.push(historyRow(redo[i], -(i + 1), refresh));
      rows.push(h('div', { class: 'hist-row now' }, 'Now'));
      undo.forEach((label, i) => rows.push(historyRow(label, i + 1, refresh)));
      if (!undo.length && !redo.length) rows.push(h('div', { class: 'pop-hint' }, 'Nothing to undo yet.'));
      return [
        h('div', { class: 'pop-head' }, 'History'),
        h('div', { class: 'hist-list' }, rows),
        h('div', { class: 'pop-hint' }, 'Click a step to go back to just before it. Steps above “Now” were undone and can be redone.'),
      ];
    },
    'hist-pop',
  );
  return box;
}

defineFeature('edit-tools', { keys: { clipboard: undefined } });
