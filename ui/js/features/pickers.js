'use strict';

// Pickers that connect a box or show a path without dragging: a search over the model's
// elements, those on the open view first, and what picking one does. Model text (names,
// kinds, messages) goes into the page as text nodes only: markup in a page that can write files
// is a file write.

import { attach, lend } from '../registry.js';
import { announce, h } from '../base/dom.js';
import {
  BOUND_PAD, BOUND_TOP, currentView, elementById, elementKindLabel, elementWhereabouts, model, select, state,
} from '../base/state.js';
import { apply } from '../base/backend.js';
import { computeGeometry, nodeSize } from '../base/geometry.js';
import { kindTile } from '../base/render.js';
import { commandParts } from '../shell/commands.js';
import { keyParts } from '../shell/keys.js';
import { inspectorParts } from '../panels/inspector.js';
import { ancestors, showPath } from './graph.js';
import { searchPopover } from './search-popover.js';

attach('features/pickers');

lend(commandParts, { pathPicker });
lend(keyParts, { connectPicker });
lend(inspectorParts, { connectPicker });

const CONNECT_OFFSET = 280;
// Room a connected box keeps from the box it is put beside (across, down) and from anything
// else, and how many spots away from it one is looked for: the back end places the boxes it
// shows by the same numbers.
const PLACE_ACROSS = 60;
const PLACE_DOWN = 40;
const PLACE_CLEARANCE = 16;
const PLACE_STEPS = 12;
const PICKER_ROWS = 60;

function elementPicker({ title, placeholder, exclude = null, head = null, foot = '', onPick, anchor = null }) {
  const titleId = `cmdk-title-${Date.now()}`;
  const onView = new Set((currentView()?.nodes || []).map((node) => node.element));
  const rowsFor = (query) => {
    const words = query.toLowerCase().split(/\s+/).filter(Boolean);
    const found = [];
    for (const element of model().elements) {
      if (element.id === exclude) continue;
      const text = `${element.name} ${elementKindLabel(element)} ${element.technology || ''}`.toLowerCase();
      if (words.every((word) => text.includes(word))) found.push(element);
    }
    const byName = (a, b) => a.name.localeCompare(b.name);
    const near = found.filter((element) => onView.has(element.id)).sort(byName);
    const far = found.filter((element) => !onView.has(element.id)).sort(byName);
    return [...near, ...far].slice(0, PICKER_ROWS).map((element) => ({
      build: () =>
        h(
          'div',
          {},
          kindTile(element.kind),
          h('span', { class: 'cmdk-name' }, element.name),
          h(
            'span',
            { class: 'cmdk-sub' },
            [elementKindLabel(element), ...elementWhereabouts(element), ...(onView.has(element.id) ? [] : ['not on this view'])].join(' · '),
          ),
        ),
      pick: () => onPick(element.id),
    }));
  };
  return searchPopover({
    classes: 'cmdk',
    labelledBy: titleId,
    head: h('div', { class: 'cmdk-head' }, h('b', { id: titleId }, title), head),
    placeholder,
    listLabel: 'Elements',
    foot,
    rowsFor,
    anchor,
  });
}

export function connectPicker(sourceId, anchor = null) {
  const source = elementById(sourceId);
  if (!source) return;
  const kinds = h(
    'select',
    { 'aria-label': 'Relationship kind' },
    (state.catalog?.relationships || []).map((descriptor) => h('option', { value: descriptor.kind }, descriptor.label)),
  );
  kinds.value = state.relKind;
  elementPicker({
    title: `Connect ${source.name}`,
    placeholder: 'Find what it connects to…',
    exclude: sourceId,
    head: h('label', { class: 'field' }, h('span', {}, 'As'), kinds),
    foot: '↑ ↓ choose · Enter connect · Esc close',
    anchor,
    onPick: (targetId) => connectTo(source, targetId, kinds.value),
  });
}

async function connectTo(source, targetId, kind) {
  const target = elementById(targetId);
  if (!target) return;
  const view = currentView();
  const ops = [];
  if (view && !view.nodes.some((node) => node.element === targetId)) {
    const node = view.nodes.find((candidate) => candidate.element === source.id);
    const spot = freeSpotBeside(targetId, source.id) || { x: (node?.x ?? 0) + CONNECT_OFFSET, y: node?.y ?? 0 };
    ops.push({ op: 'add_to_view', view: view.id, element: targetId, x: spot.x, y: spot.y });
  }
  ops.push({ op: 'add_relationship', kind, source: source.id, target: targetId, label: '' });
  try {
    await apply({ op: 'batch', ops, label: `Connect ${source.name} → ${target.name}` });
  } catch {
    return;
  }
  const made = model().relationships.find((rel) => rel.source === source.id && rel.target === targetId && rel.kind === kind);
  if (made) select({ type: 'relationship', id: made.id });
  announce(`Connected ${source.name} to ${target.name}`);
}

export const rectsOverlap = (a, b, room) => a.x < b.x + b.w + room && b.x < a.x + a.w + room && a.y < b.y + b.h + room && b.y < a.y + a.h + room;

function unitedRect(a, b) {
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return { x, y, w: Math.max(a.x + a.w, b.x + b.w) - x, h: Math.max(a.y + a.h, b.y + b.h) - y };
}

// Where a box of element `id` goes beside the box of `besideId` on the open view: the free spot
// nearest to the right of it, inside the groups of the element's own containers and outside
// every other group, on no box. A fixed step to the right lands on whatever stands there, and a
// box far from its container stretches that group over boxes it does not hold. Null when
// `besideId` has no box.
function freeSpotBeside(id, besideId) {
  const view = currentView();
  const element = elementById(id);
  if (!view || !element) return null;
  const geometry = computeGeometry(view);
  const anchor = geometry.rects.get(besideId);
  if (!anchor) return null;
  const own = new Set(ancestors(id).filter((ancestor) => geometry.ids.has(ancestor)));
  const drawn = [...geometry.rects].filter(([other]) => other !== id);
  const holds = (group, other) => {
    for (let up = geometry.parentOf.get(other); up; up = geometry.parentOf.get(up)) if (up === group) return true;
    return false;
  };
  const [w, h] = nodeSize(element, view, null);
  const fits = (box) => {
    if (drawn.some(([other, rect]) => !own.has(other) && rectsOverlap(box, rect, PLACE_CLEARANCE))) return false;
    const framed = { x: box.x - BOUND_PAD, y: box.y - BOUND_TOP, w: box.w + 2 * BOUND_PAD, h: box.h + BOUND_TOP + BOUND_PAD };
    for (const group of own) {
      if (!geometry.boundaries.has(group)) continue;
      const grown = unitedRect(geometry.rects.get(group), framed);
      if (drawn.some(([other, rect]) => !own.has(other) && !holds(group, other) && rectsOverlap(grown, rect, 0))) return false;
    }
    return true;
  };
  const right = { x: anchor.x + anchor.w + PLACE_ACROSS, y: anchor.y };
  const steps = (starts) => {
    const out = [];
    for (let i = 0; i <= PLACE_STEPS; i += 1) for (const [start, step] of starts) if (!out.includes(start + i * step)) out.push(start + i * step);
    return out;
  };
  const across = w + PLACE_ACROSS;
  const down = h + PLACE_DOWN;
  const xs = steps([[right.x, across], [anchor.x - PLACE_ACROSS - w, -across], [anchor.x, across], [anchor.x, -across]]);
  const ys = steps([[anchor.y, down], [anchor.y, -down], [anchor.y + anchor.h + PLACE_DOWN, down], [anchor.y - PLACE_DOWN - h, -down]]);
  const spots = xs.flatMap((x) => ys.map((y) => ({ x, y, far: (x - right.x) ** 2 + (y - right.y) ** 2 })));
  spots.sort((a, b) => a.far - b.far);
  const spot = spots.find((candidate) => fits({ x: candidate.x, y: candidate.y, w, h }));
  return spot ? { x: spot.x, y: spot.y } : null;
}

export function pathPicker(fromId, anchor = null) {
  const from = elementById(fromId);
  if (!from) return;
  elementPicker({
    title: `Path from ${from.name}`,
    placeholder: 'Find where the path goes…',
    exclude: fromId,
    foot: '↑ ↓ choose · Enter show the path · Esc close',
    anchor,
    onPick: (toId) => {
      showPath(fromId, toId);
    },
  });
}
