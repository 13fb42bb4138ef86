'use strict';

// Pointer gestures on the canvas. A gesture changes the window's copy of the model while the
// pointer moves, so the drawing follows it, and records the result on release as one edit:
// a drag of many boxes is one "Move" step in the history, not one per frame.

import { attach, lend, takenParts } from '../registry.js';
import { PROPERTY_KEYS, pillKey, pointsKey } from '../property-keys.js';
import { s, toast } from '../base/dom.js';
import { featureParts, hasCommand, runCommand } from '../base/features.js';
import {
  currentView, defineFeature, elementById, gridStep, kindOf, panOnly, previewRecord, relById, select,
  selectedElementIds, snap, state,
} from '../base/state.js';
import { apply, applyBatch, applyQuiet } from '../base/backend.js';
import { LOGO_BY_ID } from '../base/logos.js';
import { boxSizes, forgetGeometry, patchGeometry, viewRelationships } from '../base/geometry.js';
import { textWidth } from '../base/text.js';
import { logoKind, renderParts, toggleInSelection } from '../base/render.js';
import { groupLabel } from './nodes.js';
import {
  LINE_END_KEYS, anchorAt, bendIndex, center, formatPoints, isSelectedRel, nearestT, parsePoints, resetEnds,
  saveBends, setBends,
} from './edges.js';
import { applyCamera, camera, toWorld, viewCenter, zoomBy } from './camera.js';
import { canvasHit, renderCanvas } from './canvas.js';

attach('drawing/interaction');
lend(featureParts, { flushNudge });
lend(renderParts, { addElementAtCenter, addExistingAtCenter });

// The starter columns of a new table, lent by the columns panel as it loads, and which pointer
// gestures add to the selection, lent by the input settings.
export const interactionParts = takenParts({ starterColumnsOf: null, addsToSelection: null });

const DRAG_THRESHOLD = 3;
let lastPointer = { x: 0, y: 0 };

export function gridRound(v) {
  const step = gridStep();
  return Math.round(v / step) * step;
}

function hitAt(event) {
  return canvasHit(event.clientX, event.clientY);
}

function drawnInside(geometry, group) {
  const out = [];
  for (const id of geometry.ids) {
    if (geometry.boundaries.has(id) || !geometry.rects.has(id)) continue;
    for (let parent = geometry.parentOf.get(id); parent; parent = geometry.parentOf.get(parent)) {
      if (parent === group) {
        out.push(id);
        break;
      }
    }
  }
  return out;
}

function dragMembers(id) {
  const geometry = state.geometry;
  if (!geometry) return [];
  const selected = selectedElementIds();
  const roots = selected.includes(id) ? selected : [id];
  const members = [];
  const seen = new Set();
  for (const root of roots) {
    if (!geometry.rects.has(root)) continue;
    const found = geometry.boundaries.has(root) ? drawnInside(geometry, root) : [root];
    for (const member of found) {
      if (seen.has(member)) continue;
      seen.add(member);
      members.push(member);
    }
  }
  return members;
}

function boxesOf(ids) {
  const geometry = state.geometry;
  if (!geometry) return [];
  const out = [];
  const seen = new Set();
  for (const id of ids) {
    if (!geometry.rects.has(id)) continue;
    for (const box of geometry.boundaries.has(id) ? drawnInside(geometry, id) : [id]) {
      if (seen.has(box)) continue;
      seen.add(box);
      out.push(box);
    }
  }
  return out;
}

export function viewNodeMap(view) {
  return new Map(view.nodes.map((node) => [node.element, node]));
}

// The nodes of the given elements only: a press looks up a few boxes, and a map of every node
// of a view of 10,000 boxes cost some milliseconds of each one.
function viewNodesOf(view, ids) {
  const found = new Map();
  for (const node of view.nodes) if (ids.has(node.element)) found.set(node.element, node);
  return found;
}

function startMove(target, id, column) {
  const view = currentView();
  const geometry = state.geometry;
  const selection = state.selection;
  const inMulti = selection?.type === 'multi' && selection.ids.includes(id);
  if (!selectedElementIds().includes(id)) select({ type: 'element', id });
  const members = dragMembers(id);
  const nodes = viewNodesOf(view, new Set([...members, ...geometry.boundaries]));
  const origin = new Map();
  for (const member of members) {
    const node = nodes.get(member);
    if (node) origin.set(member, { x: node.x, y: node.y });
  }
  // A group the user sized by hand travels with its members instead of stretching around them.
  const chosen = new Set(selectedElementIds());
  for (const group of geometry.boundaries) {
    const node = nodes.get(group);
    if (!node || node.w == null || node.h == null || origin.has(group)) continue;
    const related = group === id || isInsideOf(group, id) || chosen.has(group);
    if (related && [...origin.keys()].some((member) => isInsideOf(member, group))) origin.set(group, { x: node.x, y: node.y });
  }
  const bends = new Map();
  for (const rel of viewRelationships(geometry)) {
    const text = view.properties?.[pointsKey(rel.id)];
    if (text && origin.has(rel.source) && origin.has(rel.target)) bends.set(rel.id, parsePoints(text));
  }
  return { mode: 'move', moved: false, origin, start: null, bends, column, id, inMulti, nodeOf: null, frame: 0 };
}

function isInsideOf(id, group) {
  const geometry = state.geometry;
  for (let parent = geometry?.parentOf.get(id); parent; parent = geometry.parentOf.get(parent)) if (parent === group) return true;
  return false;
}

function capture(event) {
  try {
    document.getElementById('canvas').setPointerCapture(event.pointerId);
  } catch {
    // A synthetic or already-ended pointer cannot be captured; the drag still works.
  }
}

function onPointerDown(event) {
  const preferences = state.input;
  const rightPan = event.button === 2 && preferences.rightDrag === 'pan';
  if (!currentView() || !(event.button === 0 || event.button === 1 || rightPan)) return;
  if (event.button === 1) {
    event.preventDefault();
    if (preferences.middleDrag === 'none') return;
  }
  runCommand('hide-context-menu');
  // Boxes drawn together far out are one shape: the box pressed is found by where it is.
  let target = event.target.closest('.node-bulk') ? canvasHit(event.clientX, event.clientY) : event.target;
  let handle = target.closest('.handle');
  const badge = target.closest('.drill-badge');
  let box = target.closest('.node, .boundary');
  let line = target.closest('.edge');
  // A line drawn across a box must not steal the press from the box, unless it is the
  // selected line, whose label and bends stay grabbable.
  if (!box && line && !isSelectedRel(line.dataset.rel)) {
    const under = document.elementsFromPoint(event.clientX, event.clientY).find((candidate) => candidate.closest('#layer-nodes .node'));
    if (under) {
      target = under;
      box = under.closest('.node');
      handle = target.closest('.handle');
      line = null;
    }
  }
  if (badge && event.button === 0) {
    runCommand('open-element', badge.dataset.drill);
    return;
  }
  const start = toWorld(event.clientX, event.clientY);
  const viewCamera = camera();
  const svg = document.getElementById('canvas');
  if (rightPan) {
    state.drag = { mode: 'pan', moved: false, sx: event.clientX, sy: event.clientY, cx: viewCamera.x, cy: viewCamera.y, menuAt: { x: event.clientX, y: event.clientY } };
    capture(event);
    return;
  }
  if (event.button === 1 && preferences.middleDrag === 'select') {
    state.drag = { mode: 'rubber', moved: false, start, add: interactionParts.addsToSelection(event), end: null };
    capture(event);
    return;
  }
  if (panOnly(event) || (event.button === 1 && preferences.middleDrag === 'pan')) {
    const click = event.button === 0 ? { id: box?.dataset.id, column: target.closest('[data-col]')?.dataset.col, rel: line?.dataset.rel, add: interactionParts.addsToSelection(event) } : undefined;
    state.drag = { mode: 'pan', moved: false, sx: event.clientX, sy: event.clientY, cx: viewCamera.x, cy: viewCamera.y, click };
    svg.classList.add('panning');
    capture(event);
    return;
  }
  const routeHandle = target.closest('.bend-handle, .bend-add, .end-handle');
  const onSelectedLine = line && isSelectedRel(line.dataset.rel) && !target.closest('.label-grip');
  const relId = routeHandle?.dataset.rel || (onSelectedLine ? line.dataset.rel : null);
  const route = relId ? state.edgeRoutes?.get(relId) : null;
  if (routeHandle?.classList.contains('end-handle')) {
    state.drag = { mode: 'end', moved: false, rel: relId, start, end: routeHandle.dataset.end, before: { ...(relById(relId)?.properties || {}) }, anchor: null };
  } else if (route && (routeHandle || onSelectedLine)) {
    const points = (route.ctrl || [route.p1, route.p2]).slice(1, -1).map((point) => ({ x: point.x, y: point.y }));
    if (routeHandle?.classList.contains('bend-handle')) {
      state.drag = { mode: 'bend', moved: false, rel: relId, start, points, index: Number(routeHandle.dataset.index) };
    } else {
      const index = routeHandle ? Number(routeHandle.dataset.index) : bendIndex(route, start);
      points.splice(index, 0, { x: snap(start.x), y: snap(start.y) });
      state.drag = { mode: 'bend', moved: false, rel: relId, start, points, index, inserted: true };
    }
  } else if (target.closest('.pill-grip') && event.button === 0) {
    const id = target.closest('.pill-grip').dataset.pill;
    state.drag = { mode: 'pill', moved: false, id, left: (state.geometry.rects.get(id)?.x ?? 0) + 12, width: null };
  } else if (target.closest('.bound-grip')) {
    const grip = target.closest('.bound-grip');
    const rect = state.geometry.rects.get(grip.dataset.bound);
    if (!rect) return;
    state.drag = { mode: 'bound', moved: false, id: grip.dataset.bound, corner: grip.dataset.corner, start, rect: { ...rect } };
  } else if (target.closest('.resize-grip')) {
    const id = target.closest('.resize-grip').dataset.resize;
    const rect = state.geometry.rects.get(id);
    if (!rect) return;
    state.drag = { mode: 'resize', moved: false, id, start, w: rect.w, h: rect.h };
  } else if (handle && box) {
    state.drag = { mode: 'connect', from: box.dataset.id };
  } else if (box) {
    const id = box.dataset.id;
    if (interactionParts.addsToSelection(event)) {
      toggleInSelection(id);
      return;
    }
    state.drag = startMove(target, id, target.closest('[data-col]')?.dataset.col || null);
    state.drag.start = start;
  } else if (line && target.closest('.label-grip')) {
    select({ type: 'relationship', id: line.dataset.rel });
    state.drag = { mode: 'label', moved: false, rel: line.dataset.rel, t: null };
  } else if (line) {
    select({ type: 'relationship', id: line.dataset.rel });
    capture(event);
    return;
  } else if (event.shiftKey || event.ctrlKey || event.metaKey || preferences.leftDrag === 'select') {
    const add = event.ctrlKey || event.metaKey || (event.shiftKey && preferences.leftDrag === 'select');
    state.drag = { mode: 'rubber', moved: false, start, add, end: null };
  } else {
    state.drag = { mode: 'pan', moved: false, sx: event.clientX, sy: event.clientY, cx: viewCamera.x, cy: viewCamera.y, click: { background: true } };
    svg.classList.add('panning');
  }
  capture(event);
}

function recordPointer(event) {
  lastPointer = { x: event.clientX, y: event.clientY };
}

function onPointerMove(event) {
  const drag = state.drag;
  if (!drag) return;
  if (drag.mode === 'pan') {
    const dx = event.clientX - drag.sx;
    const dy = event.clientY - drag.sy;
    if (!drag.moved && Math.abs(dx) + Math.abs(dy) <= DRAG_THRESHOLD) return;
    drag.moved = true;
    const viewCamera = camera();
    viewCamera.x = drag.cx + dx;
    viewCamera.y = drag.cy + dy;
    applyCamera();
    return;
  }
  const point = toWorld(event.clientX, event.clientY);
  if (drag.mode === 'move') return moveBoxes(drag, point, event.altKey);
  if (drag.mode === 'rubber') return stretchBand(drag, point);
  if (drag.mode === 'connect') return drawConnectLine(drag, point, event);
  if (drag.mode === 'label') return slideLabel(drag, point);
  if (drag.mode === 'bend') return moveBend(drag, point, event.altKey);
  if (drag.mode === 'resize') return resizeBox(drag, point);
  if (drag.mode === 'bound') return resizeGroup(drag, point, event.altKey);
  if (drag.mode === 'pill') return stretchPill(drag, point);
  if (drag.mode === 'end') return moveEnd(drag, point);
}

// The page's copy of a node takes a size while a grip is dragged; the edit goes on release.
function setNodeSize(id, size) {
  const view = currentView();
  const node = view?.nodes.find((candidate) => candidate.element === id);
  if (!node) return;
  Object.assign(node, size);
  forgetGeometry();
  renderCanvas();
}

function resizeBox(drag, point) {
  drag.moved = true;
  drag.size = { w: Math.max(80, snap(drag.w + point.x - drag.start.x)), h: Math.max(40, snap(drag.h + point.y - drag.start.y)) };
  setNodeSize(drag.id, drag.size);
}

function resizeGroup(drag, point, alt) {
  drag.moved = true;
  const place = (v) => (alt ? Math.round(v) : snap(v));
  const dx = point.x - drag.start.x;
  const dy = point.y - drag.start.y;
  const rect = drag.rect;
  let [x0, y0, x1, y1] = [rect.x, rect.y, rect.x + rect.w, rect.y + rect.h];
  if (drag.corner.includes('w')) x0 = place(rect.x + dx);
  if (drag.corner.includes('e')) x1 = place(rect.x + rect.w + dx);
  if (drag.corner.includes('n')) y0 = place(rect.y + dy);
  if (drag.corner.includes('s')) y1 = place(rect.y + rect.h + dy);
  drag.box = { x: Math.min(x0, x1 - 80), y: Math.min(y0, y1 - 40), w: Math.max(80, x1 - x0), h: Math.max(40, y1 - y0) };
  setNodeSize(drag.id, drag.box);
}

function stretchPill(drag, point) {
  const view = currentView();
  if (!view) return;
  drag.moved = true;
  drag.width = Math.max(60, Math.round(point.x - drag.left));
  previewRecord(view, { properties: { ...view.properties, [pillKey(drag.id)]: String(drag.width) } });
  renderCanvas();
}

function moveBend(drag, point, alt) {
  if (!drag.moved && Math.abs(point.x - drag.start.x) + Math.abs(point.y - drag.start.y) <= DRAG_THRESHOLD) return;
  drag.moved = true;
  drag.points[drag.index] = alt ? { x: Math.round(point.x), y: Math.round(point.y) } : { x: snap(point.x), y: snap(point.y) };
  setBends(drag.rel, drag.points);
  renderCanvas();
}

function moveEnd(drag, point) {
  const rel = relById(drag.rel);
  const rect = rel && state.geometry?.rects.get(drag.end === 'from' ? rel.source : rel.target);
  if (!rect) return;
  drag.moved = true;
  drag.anchor = anchorAt(rect, point);
  const keys = LINE_END_KEYS[drag.end];
  previewRecord(rel, { properties: { ...drag.before, [keys.side]: drag.anchor.side, [keys.at]: String(drag.anchor.at) } });
  renderCanvas();
}

function moveBoxes(drag, point, alt) {
  const dx = point.x - drag.start.x;
  const dy = point.y - drag.start.y;
  if (!drag.moved && Math.abs(dx) + Math.abs(dy) <= DRAG_THRESHOLD) return;
  drag.moved = true;
  const view = currentView();
  if (!drag.nodeOf) drag.nodeOf = viewNodeMap(view);
  const place = (v) => (alt ? Math.round(v) : snap(v));
  let shift = null;
  for (const [id, at] of drag.origin) {
    const node = drag.nodeOf.get(id);
    if (!node) continue;
    previewRecord(node, { x: place(at.x + dx), y: place(at.y + dy) });
    if (!shift) shift = { x: node.x - at.x, y: node.y - at.y };
  }
  if (shift && drag.bends.size) {
    const properties = { ...view.properties };
    for (const [rel, points] of drag.bends) properties[pointsKey(rel)] = formatPoints(points.map((bend) => ({ x: bend.x + shift.x, y: bend.y + shift.y })));
    previewRecord(view, { properties });
  }
  if (drag.frame) return;
  drag.frame = requestAnimationFrame(() => {
    drag.frame = 0;
    if (state.drag !== drag) return;
    patchDragGeometry(() => state.geometry, view, [...drag.origin.keys()], drag.nodeOf);
    renderCanvas({ only: new Set(drag.origin.keys()) });
  });
}

// The geometry the frames of a drag draw from: the one before it (`before()`, asked only at the
// first frame) with the boxes in `ids` patched to where `nodeOf` has them now.
export function patchDragGeometry(before, view, ids, nodeOf) {
  state.dragGeometry = patchGeometry(state.dragGeometry || before(), view, ids, nodeOf);
}

// Frames that imitated a drag (the benchmark's) are done: the canvas draws from the view again.
export function endDragGeometry() {
  state.dragGeometry = null;
}

function bandRect(drag) {
  const x = Math.min(drag.start.x, drag.end.x);
  const y = Math.min(drag.start.y, drag.end.y);
  return { x, y, w: Math.abs(drag.end.x - drag.start.x), h: Math.abs(drag.end.y - drag.start.y) };
}

function stretchBand(drag, point) {
  drag.moved = true;
  drag.end = point;
  const overlay = document.getElementById('layer-overlay');
  const rect = bandRect(drag);
  let band = overlay.querySelector('rect.rubber');
  if (!band) {
    band = s('rect', { class: 'rubber' });
    overlay.append(band);
  }
  band.setAttribute('x', rect.x);
  band.setAttribute('y', rect.y);
  band.setAttribute('width', rect.w);
  band.setAttribute('height', rect.h);
}

function drawConnectLine(drag, point, event) {
  const from = state.geometry?.rects.get(drag.from);
  if (!from) return;
  const middle = center(from);
  const overlay = document.getElementById('layer-overlay');
  let path = overlay.querySelector('path.connect-line');
  if (!path) {
    path = s('path', { class: 'connect-line' });
    overlay.append(path);
  }
  path.setAttribute('d', `M${middle.x},${middle.y}L${point.x},${point.y}`);
  for (const marked of document.querySelectorAll('#canvas .drop-target')) marked.classList.remove('drop-target');
  const over = hitAt(event)?.closest('.node, .boundary');
  if (over && over.dataset.id !== drag.from) over.classList.add('drop-target');
}

function slideLabel(drag, point) {
  const route = state.edgeRoutes?.get(drag.rel);
  const rel = relById(drag.rel);
  if (!route || !rel) return;
  drag.moved = true;
  drag.t = nearestT(route, point);
  previewRecord(rel, { properties: { ...rel.properties, [PROPERTY_KEYS.styleLabelPosition]: drag.t.toFixed(2) } });
  renderCanvas({ only: new Set([rel.source, rel.target]) });
}

async function onPointerUp(event) {
  const drag = state.drag;
  state.drag = null;
  state.dragGeometry = null;
  const svg = document.getElementById('canvas');
  svg?.classList.remove('panning');
  document.getElementById('layer-overlay')?.replaceChildren();
  for (const marked of document.querySelectorAll('#canvas .drop-target')) marked.classList.remove('drop-target');
  if (!drag) return;
  try {
    await finishGesture(drag, event);
  } catch {
    // The bridge has already shown the back end's message; the next reply brings the window
    // back in step.
  }
}

async function finishGesture(drag, event) {
  const view = currentView();
  if (drag.mode === 'pan') {
    if (drag.menuAt) {
      state.menuAfter = Date.now() + 400;
      if (!drag.moved) runCommand('context-menu', drag.menuAt.x, drag.menuAt.y);
      return;
    }
    if (drag.moved || !drag.click) return;
    const click = drag.click;
    if (click.background) return select(null);
    if (click.id && click.column && hasCommand('select-column')) return pressColumnRow(click.id, click.column, event.timeStamp);
    if (click.id && click.add) return toggleInSelection(click.id);
    if (click.id) return select({ type: 'element', id: click.id });
    if (click.rel) return select({ type: 'relationship', id: click.rel });
    return select(null);
  }
  if (drag.mode === 'move') {
    if (drag.frame) cancelAnimationFrame(drag.frame);
    if (!drag.moved) {
      if (drag.column && hasCommand('select-column')) return pressColumnRow(drag.id, drag.column, event.timeStamp);
      if (drag.inMulti) select({ type: 'element', id: drag.id });
      return;
    }
    const nodes = drag.nodeOf || viewNodeMap(view);
    const moves = [...drag.origin.keys()].map((element) => ({ element, x: nodes.get(element).x, y: nodes.get(element).y }));
    forgetGeometry();
    renderCanvas({ only: new Set(drag.origin.keys()) });
    await applyQuiet({ op: 'move_nodes', view: view.id, moves });
    return;
  }
  if (drag.mode === 'rubber') {
    if (!drag.end) {
      if (!drag.add) select(null);
      return;
    }
    const band = bandRect(drag);
    const inside = [];
    for (const [id, rect] of state.geometry?.rects || []) {
      if (rect.boundary) continue;
      if (rect.x >= band.x && rect.y >= band.y && rect.x + rect.w <= band.x + band.w && rect.y + rect.h <= band.y + band.h) inside.push(id);
    }
    const ids = drag.add ? [...new Set([...selectedElementIds(), ...inside])] : inside;
    if (ids.length >= 2) return select({ type: 'multi', ids });
    if (ids.length === 1) return select({ type: 'element', id: ids[0] });
    return select(null);
  }
  if (drag.mode === 'connect') {
    const over = hitAt(event)?.closest('.node, .boundary');
    if (!over || over.dataset.id === drag.from) return renderCanvas();
    const created = await apply({ op: 'add_relationship', kind: state.relKind || 'uses', source: drag.from, target: over.dataset.id, label: '' });
    if (created) select({ type: 'relationship', id: created });
    return;
  }
  if (drag.mode === 'resize' && drag.size) {
    await apply({ op: 'resize_node', view: view.id, element: drag.id, w: drag.size.w, h: drag.size.h });
    return;
  }
  if (drag.mode === 'bound' && drag.box) {
    await apply({ op: 'resize_node', view: view.id, element: drag.id, ...drag.box });
    return;
  }
  if (drag.mode === 'pill' && drag.moved) {
    const element = elementById(drag.id);
    const whole = !element || drag.width >= textWidth(groupLabel(element), 'pill') + 28;
    await setPillWidth(drag.id, whole ? '' : String(drag.width));
    return;
  }
  if (drag.mode === 'bend') {
    // Redrawing under a press that changed nothing would replace the handle between the two
    // clicks of a double-click, and the browser would no longer see one.
    if (!drag.moved) return drag.inserted ? renderCanvas() : undefined;
    await saveBends(drag.rel, drag.points);
    return;
  }
  if (drag.mode === 'end' && drag.anchor) {
    const { side, at } = drag.anchor;
    const keys = LINE_END_KEYS[drag.end];
    await apply({ op: 'update_relationship', id: drag.rel, patch: { properties: { [keys.side]: side, [keys.at]: String(at) } } });
    return;
  }
  if (drag.mode === 'label' && drag.moved && drag.t != null) {
    await apply({ op: 'update_relationship', id: drag.rel, patch: { properties: { [PROPERTY_KEYS.styleLabelPosition]: drag.t.toFixed(2) } } });
  }
}

function onWheel(event) {
  event.preventDefault();
  if (!currentView()) return;
  const preferences = state.input;
  if (preferences.wheel === 'pan' && !event.ctrlKey && !event.metaKey) {
    const viewCamera = camera();
    if (event.shiftKey && !event.deltaX) viewCamera.x -= event.deltaY;
    else {
      viewCamera.x -= event.deltaX;
      viewCamera.y -= event.deltaY;
    }
    applyCamera();
    return;
  }
  zoomBy(Math.exp(-event.deltaY * 0.0015 * (Number(preferences.zoomSpeed) || 1)), event.clientX, event.clientY);
}

// A group's label pill as wide as `width` canvas units; empty text shows the whole label again.
function setPillWidth(id, width) {
  const view = currentView();
  if (!view) return Promise.resolve(null);
  const name = elementById(id)?.name ?? '';
  const label = width === '' ? `Show all of the ${name} label` : `Shorten the ${name} label`;
  return applyBatch([{ op: 'update_view', id: view.id, properties: { [pillKey(id)]: width } }], label);
}

// Picking a column draws its row again, so the second press of a double-click lands on another
// element than the first and the browser sends no dblclick: two quick presses on the same row
// count as one here.
const ROW_DOUBLE_PRESS_MS = 500;
let lastRowPress = null;

// `at`: when the release happened, not when it is handled, which on a busy page is later.
function pressColumnRow(id, column, at) {
  const again = lastRowPress && lastRowPress.id === id && lastRowPress.column === column && at - lastRowPress.at < ROW_DOUBLE_PRESS_MS;
  lastRowPress = again ? null : { id, column, at };
  if (again && hasCommand('trace-lineage')) return runCommand('trace-lineage', id, column);
  return runCommand('select-column', id, column);
}

function onDoubleClick(event) {
  const hit = hitAt(event);
  const bend = hit?.closest('.bend-handle');
  if (bend) {
    const route = state.edgeRoutes?.get(bend.dataset.rel);
    const points = (route?.ctrl || []).slice(1, -1).filter((_, i) => i !== Number(bend.dataset.index));
    saveBends(bend.dataset.rel, points).catch(() => {});
    return;
  }
  const end = hit?.closest('.end-handle');
  if (end) {
    resetEnds(end.dataset.rel, [end.dataset.end]).catch(() => {});
    return;
  }
  const pill = hit?.closest('.pill-grip');
  if (pill) {
    setPillWidth(pill.dataset.pill, '').catch(() => {});
    return;
  }
  const grip = hit?.closest('.bound-grip, .resize-grip');
  if (grip) {
    resetSize([grip.dataset.bound ?? grip.dataset.resize]).catch(() => {});
    return;
  }
  const box = hit?.closest('.node, .boundary');
  const row = hit?.closest('[data-col]');
  if (box && row && hasCommand('trace-lineage')) {
    runCommand('trace-lineage', box.dataset.id, row.dataset.col);
    return;
  }
  if (box) {
    runCommand('open-element', box.dataset.id);
    return;
  }
  if (hit?.closest('.edge')) document.querySelector('#inspector [data-field="label"]')?.focus();
}

async function addElement({ kind, name = '', technology, icon, columns, parent = null, x = 0, y = 0 }) {
  const view = currentView();
  const patch = {};
  if (technology !== undefined) patch.technology = technology;
  if (icon !== undefined) patch.icon = icon;
  // A new table starts with the key column everyone adds first.
  const starter = columns === undefined ? interactionParts.starterColumnsOf(kind) : columns;
  if (starter !== undefined) patch.columns = starter;
  const created = await apply({
    op: 'add_element',
    kind,
    name: name || kindOf(kind)?.label || kind,
    view: view ? view.id : null,
    x,
    y,
    parent,
    patch: Object.keys(patch).length ? patch : null,
  });
  if (created) {
    select({ type: 'element', id: created });
    focusName();
  }
  return created;
}

// The place nearest the middle of the screen where a new box touches no box or boundary of the
// view: at the middle itself, a kind added from the palette landed on top of what was there.
function freeCenterSpot() {
  const start = viewCenter();
  const { node_width: width, node_height: height } = boxSizes();
  const taken = [...(state.geometry?.rects?.values() || [])];
  const gap = 20;
  const free = (x, y) => taken.every((o) => x + width + gap <= o.x || o.x + o.w + gap <= x || y + height + gap <= o.y || o.y + o.h + gap <= y);
  const step = 40;
  for (let ring = 0; ring <= 40; ring += 1) {
    const spots = [];
    for (let dx = -ring; dx <= ring; dx += 1)
      for (let dy = -ring; dy <= ring; dy += 1) if (Math.max(Math.abs(dx), Math.abs(dy)) === ring) spots.push([dx, dy]);
    spots.sort((a, b) => Math.hypot(a[0], a[1]) - Math.hypot(b[0], b[1]));
    for (const [dx, dy] of spots) {
      const x = snap(start.x + dx * step);
      const y = snap(start.y + dy * step);
      if (free(x, y)) return { x, y };
    }
  }
  return start;
}

// Takes the fields record, or a kind and the other fields, as the palette and logo panes call it.
export function addElementAtCenter(fields, extra = {}) {
  const record = typeof fields === 'string' ? { ...extra, kind: fields } : { ...fields };
  if (!currentView()) {
    toast('Create a view first.');
    return Promise.resolve(null);
  }
  return addElement({ ...record, ...freeCenterSpot() });
}

export async function addExistingAtCenter(id) {
  const view = currentView();
  if (!view) {
    toast('Create a view first.');
    return;
  }
  const at = freeCenterSpot();
  await apply({ op: 'add_to_view', view: view.id, element: id, x: at.x, y: at.y });
  select({ type: 'element', id });
}

export function focusName() {
  requestAnimationFrame(() => {
    const input = document.querySelector('#inspector [data-field="name"]');
    if (!input) return;
    input.focus();
    input.select?.();
  });
}

export function focusField(name) {
  requestAnimationFrame(() => {
    const input = document.querySelector(`#inspector [data-field="${CSS.escape(name)}"]`);
    if (!input) return;
    input.scrollIntoView({ block: 'center' });
    input.focus();
  });
}

function onDragOver(event) {
  if (!currentView()) return;
  event.preventDefault();
}

async function onDrop(event) {
  const view = currentView();
  if (!view) return;
  event.preventDefault();
  const data = event.dataTransfer;
  const point = toWorld(event.clientX, event.clientY);
  const sizes = boxSizes();
  const x = snap(point.x - sizes.node_width / 2);
  const y = snap(point.y - sizes.node_height / 2);
  const parent = hitAt(event)?.closest('.boundary')?.dataset.id ?? null;
  try {
    const component = data.getData('text/x-component');
    if (component && hasCommand('place-component')) {
      await runCommand('place-component', component, snap(point.x), snap(point.y));
      return;
    }
    const kind = data.getData('text/x-kind');
    if (kind) {
      await addElement({ kind, parent, x, y });
      return;
    }
    const logo = LOGO_BY_ID.get(data.getData('text/x-logo'));
    if (logo) {
      await addElement({ kind: logoKind(logo), name: logo.title, technology: logo.title, icon: logo.id, parent, x, y });
      return;
    }
    const element = data.getData('text/x-element');
    if (element) {
      await apply({ op: 'add_to_view', view: view.id, element, x, y });
      select({ type: 'element', id: element });
    }
  } catch {
    // The bridge has shown the back end's message.
  }
}

// A release that never arrives (the window lost the mouse, a dialog opened) ends the drag
// where the pointer was last seen, so no gesture is left half done.
function finishDrag() {
  if (!state.drag) return;
  const svg = document.getElementById('canvas');
  svg?.dispatchEvent(new PointerEvent('pointerup', { bubbles: true, button: 0, pointerId: 1, clientX: lastPointer.x, clientY: lastPointer.y }));
}

function wireCanvasInteraction() {
  const svg = document.getElementById('canvas');
  if (!svg || svg.dataset.wired) return;
  svg.dataset.wired = 'true';
  svg.addEventListener('pointerdown', onPointerDown);
  svg.addEventListener('pointermove', recordPointer, true);
  svg.addEventListener('pointermove', onPointerMove);
  svg.addEventListener('pointerup', onPointerUp);
  svg.addEventListener('pointercancel', finishDrag);
  svg.addEventListener('lostpointercapture', () => setTimeout(finishDrag, 0));
  svg.addEventListener('dblclick', onDoubleClick);
  svg.addEventListener('wheel', onWheel, { passive: false });
  svg.addEventListener('dragover', onDragOver);
  svg.addEventListener('drop', onDrop);
  window.addEventListener('blur', finishDrag);
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', wireCanvasInteraction);
else wireCanvasInteraction();

export let nudgeTimer = 0;
export let nudgePending = null;

// Sends the moves of arrow-key nudges still waiting for the keys to rest. A command, an undo or a
// view switch inside the wait would otherwise go first and the moves be dropped or land on top of
// the undone state, so each of those flushes the wait before it acts.
function flushNudge() {
  clearTimeout(nudgeTimer);
  nudgeTimer = 0;
  const pending = nudgePending;
  nudgePending = null;
  if (!pending) return null;
  const view = (state.snap?.model?.views || []).find((candidate) => candidate.id === pending.viewId);
  if (!view) return null;
  const at = viewNodeMap(view);
  const moves = pending.boxes.filter((id) => at.has(id)).map((id) => ({ element: id, x: at.get(id).x, y: at.get(id).y }));
  if (!moves.length) return null;
  return apply({ op: 'move_nodes', view: view.id, moves }).catch(() => {});
}

export function nudge(dx, dy) {
  if (state.lockLayout) {
    toast('The layout is locked (L to unlock)');
    return true;
  }
  const view = currentView();
  const boxes = boxesOf(selectedElementIds());
  if (!view || !boxes.length) return false;
  // A nudge of another selection or view is a separate step: the waiting one is sent first.
  if (nudgePending && (nudgePending.viewId !== view.id || nudgePending.boxes.join() !== boxes.join())) flushNudge();
  const nodes = viewNodeMap(view);
  for (const id of boxes) {
    const node = nodes.get(id);
    if (!node) continue;
    node.x = (state.snapToGrid ? gridRound(node.x) : node.x) + dx;
    node.y = (state.snapToGrid ? gridRound(node.y) : node.y) + dy;
  }
  forgetGeometry();
  renderCanvas();
  // Holding an arrow key repeats it; the history gets one step once the keys rest.
  nudgePending = { viewId: view.id, boxes };
  clearTimeout(nudgeTimer);
  nudgeTimer = setTimeout(flushNudge, 350);
  return true;
}

export async function snapToGrid(ids = null) {
  const view = currentView();
  if (!view) return;
  const geometry = state.geometry;
  const boxes = ids ? boxesOf(ids) : boxesOf([...(geometry?.rects.keys() || [])]);
  const chosen = new Set(boxes);
  const nodes = viewNodeMap(view);
  const moves = [];
  const resizes = [];
  for (const id of boxes) {
    const node = nodes.get(id);
    if (!node) continue;
    if (gridRound(node.x) !== node.x || gridRound(node.y) !== node.y) moves.push({ element: id, x: gridRound(node.x), y: gridRound(node.y) });
    const offW = node.w != null && gridRound(node.w) !== node.w;
    const offH = node.h != null && gridRound(node.h) !== node.h;
    if (offW || offH) {
      resizes.push({ op: 'resize_node', view: view.id, element: id, w: node.w != null ? gridRound(node.w) : null, h: node.h != null ? gridRound(node.h) : null });
    }
  }
  const lines = Object.keys(view.properties || {})
    .filter((key) => key.startsWith(PROPERTY_KEYS.pointsPrefix))
    .map((key) => key.slice(PROPERTY_KEYS.pointsPrefix.length))
    .filter((relId) => {
      const rel = relById(relId);
      return rel && (!ids || (chosen.has(rel.source) && chosen.has(rel.target)));
    });
  const ops = [...(moves.length ? [{ op: 'move_nodes', view: view.id, moves }] : []), ...resizes];
  if (ops.length) await applyBatch(ops, 'Snap to grid');
  const after = currentView();
  const bends = {};
  for (const relId of lines) {
    const key = pointsKey(relId);
    const text = after?.properties?.[key] || '';
    const rounded = formatPoints(parsePoints(text).map((point) => ({ x: gridRound(point.x), y: gridRound(point.y) })));
    if (rounded !== text) bends[key] = rounded;
  }
  const snappedLines = Object.keys(bends).length;
  if (snappedLines) await apply({ op: 'update_view', id: view.id, properties: bends });
  if (!moves.length && !snappedLines && !resizes.length) {
    toast('Already on the grid');
    return;
  }
  const plural = (count, one, many) => `${count} ${count === 1 ? one : many}`;
  toast(`Snapped ${plural(moves.length, 'box', 'boxes')}${snappedLines ? ` and ${plural(snappedLines, 'line', 'lines')}` : ''} to the grid`);
}

export function resetSize(ids) {
  const view = currentView();
  if (!view || !ids || !ids.length) return Promise.resolve(null);
  return applyBatch(ids.map((id) => ({ op: 'resize_node', view: view.id, element: id, w: null, h: null })), 'Reset size');
}

defineFeature('interaction', {
  keys: {
    drag: null,
    // The geometry of the view as the drag under way has moved it, drawn from by every frame.
    dragGeometry: undefined,
    // Until when a right-button press that panned keeps the menu from opening.
    menuAfter: undefined,
  },
});
