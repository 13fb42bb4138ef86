'use strict';

// What the open view places and where: the rectangle of every box and group box and the lines
// drawn between them. Worked out in the page from its copy of the model, once per snapshot and
// view state; a drag only moves rectangles and refits the groups around them, because views
// hold thousands of boxes and a pointer move must not recompute them all.

import { attach, takenParts, timed } from '../registry.js';
import { PROPERTY_KEYS, fieldsKey } from '../property-keys.js';
import { BOUND_PAD, BOUND_TOP, currentView, elementById, state } from './state.js';

attach('base/geometry');

// The filters and the sequence layout of later features, lent by them as they load: the layers
// filter and its key (canvas tools), the usage, time-window and collapsed-group rules (health),
// the lifecycle filter (styling), a sequence's placement (flows).
export const geometryParts = takenParts({
  layerShown: null, layersKey: null, hiddenByUsage: null, hiddenByState: null, inWindow: null,
  collapsedRelationships: null, sequenceGeometry: null,
});

// A sequence view is drawn as lifelines and messages, not as boxes and lines.
export function isSequence(view) {
  return view?.viewpoint === 'sequence';
}

const GEOMETRY_DEFAULTS = {
  node_width: 200,
  node_height: 84,
  field_width: 260,
  field_header_height: 46,
  field_row_height: 20,
  field_footer_height: 24,
  field_max_rows: 14,
};

// Read once per catalogue: a geometry asks for every box's size.
let boxSizesOf = { catalog: undefined, sizes: null };

export function boxSizes() {
  if (boxSizesOf.catalog === state.catalog && boxSizesOf.sizes) return boxSizesOf.sizes;
  const catalog = state.catalog || {};
  const out = {};
  for (const [key, fallback] of Object.entries(GEOMETRY_DEFAULTS)) out[key] = Number(catalog[key]) || fallback;
  boxSizesOf = { catalog: state.catalog, sizes: Object.freeze(out) };
  return out;
}

export const propertiesOf = (record) => record?.properties || {};

export function fieldMode(element, view) {
  const own = propertiesOf(view)[fieldsKey(element.id)];
  if (own) return own;
  const shared = propertiesOf(view)[PROPERTY_KEYS.styleFields];
  if (shared) return shared;
  return view?.show_fields === false ? 'none' : 'all';
}

export function visibleColumns(element, view) {
  const columns = element.columns || [];
  const mode = fieldMode(element, view);
  if (mode === 'none') return [];
  if (mode === 'keys') {
    if (element.kind === 'pipeline') return columns.filter((column) => column.details && column.details.transform);
    return columns.filter((column) => column.key);
  }
  return columns;
}

export function showsFields(element, view) {
  return (element.columns || []).length > 0 && fieldMode(element, view) !== 'none';
}

export function fieldCapacity(height) {
  const sizes = boxSizes();
  return Math.max(0, Math.floor((height - sizes.field_header_height - sizes.field_footer_height + 0.5) / sizes.field_row_height));
}

export function nodeSize(element, view, node) {
  const sizes = boxSizes();
  let width = sizes.node_width;
  let height = sizes.node_height;
  if (showsFields(element, view)) {
    const count = visibleColumns(element, view).length;
    const rows = Math.min(count, sizes.field_max_rows) + (count > sizes.field_max_rows ? 1 : 0);
    width = sizes.field_width;
    height = sizes.field_header_height + rows * sizes.field_row_height + sizes.field_footer_height;
  }
  if (node && node.w != null) width = node.w;
  if (node && node.h != null) height = node.h;
  return [width, height];
}

export function idList(text) {
  return String(text || '')
    .split(',')
    .map((piece) => piece.trim())
    .filter(Boolean);
}

let geometryCache = { snap: null, key: '', geometry: null };

function geometryKey(view) {
  const properties = propertiesOf(view);
  let fingerprint = 0;
  view.nodes.forEach((node, i) => {
    fingerprint += (i + 1) * (1.31 * node.x + 2.17 * node.y + 3.07 * (node.w || 0) + 4.31 * (node.h || 0) + node.element.length);
  });
  const fields = Object.keys(properties)
    .filter((key) => key.startsWith(PROPERTY_KEYS.fieldsPrefix))
    .map((key) => `${key}=${properties[key]}`)
    .join(',');
  return [view.id, view.nodes.length, fingerprint, properties[PROPERTY_KEYS.collapsed] || '', properties[PROPERTY_KEYS.styleFields] || '', view.show_fields, fields, properties[PROPERTY_KEYS.layoutFlat] || '', properties[PROPERTY_KEYS.linesKinds] || '', properties['usage.hide'] || '', state.lineageDays || '', properties['state.show'] || '', geometryParts.layersKey ? geometryParts.layersKey() : ''].join('|');
}

export function computeGeometry(...args) {
  return timed('geometry', () => computeGeometryWork(...args));
}

function computeGeometryWork(view) {
  // A sequence diagram places its participants in a row with lifelines, not as the view lays out.
  if (isSequence(view)) return geometryParts.sequenceGeometry(view);
  const key = geometryKey(view);
  if (geometryCache.geometry && geometryCache.snap === state.snap && geometryCache.key === key) return geometryCache.geometry;
  const geometry = buildGeometry(view);
  geometryCache = { snap: state.snap, key, geometry };
  return geometry;
}

// Whether the view places the element's box, filters considered.
function placedOnView(element, view) {
  if (!element) return false;
  // The layers filter of the canvas tools, when that script is on the page.
  if (geometryParts.layerShown && !geometryParts.layerShown(element)) return false;
  if (geometryParts.hiddenByUsage && propertiesOf(view)['usage.hide'] && geometryParts.hiddenByUsage(element, view)) return false;
  return !(geometryParts.hiddenByState && geometryParts.hiddenByState(element, view));
}

function buildGeometry(view) {
  const properties = propertiesOf(view);
  const nodes = view.nodes.filter((node) => placedOnView(elementById(node.element), view));
  const placed = new Set(nodes.map((node) => node.element));
  const collapsed = new Set(idList(properties[PROPERTY_KEYS.collapsed]));
  const hidden = new Map();

  const ancestorsOf = (id) => {
    const chain = [];
    const seen = new Set([id]);
    let parent = elementById(id)?.parent;
    while (parent != null && !seen.has(parent)) {
      seen.add(parent);
      chain.push(parent);
      parent = elementById(parent)?.parent;
    }
    return chain;
  };

  for (const id of placed) {
    let outer = null;
    for (const ancestor of ancestorsOf(id)) if (placed.has(ancestor) && collapsed.has(ancestor)) outer = ancestor;
    if (outer) hidden.set(id, outer);
  }
  const ids = new Set([...placed].filter((id) => !hidden.has(id)));

  const parentOf = new Map();
  const flat = properties[PROPERTY_KEYS.layoutFlat] === '1';
  for (const id of ids) {
    let group = null;
    if (!flat) group = ancestorsOf(id).find((ancestor) => ids.has(ancestor)) ?? null;
    parentOf.set(id, group);
  }
  const boundaries = new Set();
  for (const group of parentOf.values()) if (group) boundaries.add(group);

  const rects = new Map();
  const nodeOf = new Map(nodes.map((node) => [node.element, node]));
  for (const node of nodes) {
    const id = node.element;
    if (!ids.has(id) || boundaries.has(id)) continue;
    const [width, height] = nodeSize(elementById(id), view, node);
    rects.set(id, { x: node.x, y: node.y, w: width, h: height });
  }

  const members = new Map();
  for (const [id, group] of parentOf) {
    if (!group) continue;
    if (!members.has(group)) members.set(group, []);
    members.get(group).push(id);
  }
  const geometry = { ids, rects, boundaries, parentOf, hidden, collapsed, members, nodeOf };
  const depths = new Map();
  geometry.depth = (id) => {
    if (depths.has(id)) return depths.get(id);
    let depth = 0;
    const seen = new Set([id]);
    for (let parent = parentOf.get(id); parent && !seen.has(parent); parent = parentOf.get(parent)) {
      seen.add(parent);
      depth += 1;
    }
    depths.set(id, depth);
    return depth;
  };
  const guard = new Set();
  const fitGroup = (group) => {
    if (rects.has(group) || guard.has(group)) return rects.get(group);
    guard.add(group);
    for (const member of members.get(group) || []) if (boundaries.has(member)) fitGroup(member);
    rects.set(group, groupRect(geometry, group));
    return rects.get(group);
  };
  for (const group of boundaries) fitGroup(group);
  return geometry;
}

// A group box surrounds its members with room for its label; a size set by hand only ever
// enlarges it, so it always contains its members.
function groupRect(geometry, group) {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (const member of geometry.members.get(group) || []) {
    const box = geometry.rects.get(member);
    if (!box) continue;
    x0 = Math.min(x0, box.x);
    y0 = Math.min(y0, box.y);
    x1 = Math.max(x1, box.x + box.w);
    y1 = Math.max(y1, box.y + box.h);
  }
  const node = geometry.nodeOf.get(group);
  let rect = { x: x0 - BOUND_PAD, y: y0 - BOUND_TOP, w: x1 - x0 + 2 * BOUND_PAD, h: y1 - y0 + BOUND_TOP + BOUND_PAD, boundary: true };
  if (!Number.isFinite(x0)) rect = { x: node?.x ?? 0, y: node?.y ?? 0, w: boxSizes().node_width, h: boxSizes().node_height, boundary: true };
  if (node && node.w != null && node.h != null) {
    const left = Math.min(rect.x, node.x);
    const top = Math.min(rect.y, node.y);
    const right = Math.max(rect.x + rect.w, node.x + node.w);
    const bottom = Math.max(rect.y + rect.h, node.y + node.h);
    rect = { x: left, y: top, w: right - left, h: bottom - top, boundary: true, sized: true };
  }
  return rect;
}

export function patchGeometry(geometry, view, moved, nodeOf) {
  const groups = new Set();
  for (const id of moved) {
    const rect = geometry.rects.get(id);
    const node = nodeOf.get(id);
    if (!rect || rect.boundary || !node) continue;
    rect.x = node.x;
    rect.y = node.y;
    for (let parent = geometry.parentOf.get(id); parent && !groups.has(parent); parent = geometry.parentOf.get(parent)) groups.add(parent);
  }
  const deepestFirst = [...groups].sort((a, b) => geometry.depth(b) - geometry.depth(a));
  for (const group of deepestFirst) {
    const sizedNode = nodeOf.get(group);
    if (sizedNode) geometry.nodeOf.set(group, sizedNode);
    geometry.rects.set(group, groupRect(geometry, group));
  }
  geometry.bbox = null;
  return geometry;
}

// After a reply that rewrote records and nothing of the view or the nesting, the geometry last
// drawn is brought up to date box by box instead of being built again, which on a view of
// thousands of boxes costs more than the redraw itself. Answers the ids whose rectangles
// changed (boxes and the groups around them), or nothing when a changed element is placed or
// filtered otherwise than before: then only a new geometry will do.
export function refreshGeometry(view, geometry, elements, relationships) {
  if (geometryCache.geometry !== geometry || geometry.sequence || geometryCache.key !== geometryKey(view)) return null;
  const resized = new Set();
  const groups = new Set();
  for (const id of elements) {
    const node = geometry.nodeOf.get(id);
    if (!node) continue;
    const element = elementById(id);
    if (placedOnView(element, view) !== (geometry.ids.has(id) || geometry.hidden.has(id))) return null;
    const rect = geometry.rects.get(id);
    if (!rect || rect.boundary) continue;
    const [width, height] = nodeSize(element, view, node);
    if (width === rect.w && height === rect.h) continue;
    geometry.rects.set(id, { ...rect, w: width, h: height });
    resized.add(id);
    for (let parent = geometry.parentOf.get(id); parent && !groups.has(parent); parent = geometry.parentOf.get(parent)) groups.add(parent);
  }
  for (const group of [...groups].sort((a, b) => geometry.depth(b) - geometry.depth(a))) {
    const before = geometry.rects.get(group);
    const after = groupRect(geometry, group);
    geometry.rects.set(group, after);
    if (!before || before.x !== after.x || before.y !== after.y || before.w !== after.w || before.h !== after.h) resized.add(group);
  }
  if (resized.size) geometry.bbox = null;
  // The lines hold the records they were made from, and which of them the view draws depends
  // on their fields: changed lines have them chosen afresh.
  if (relationships.size) geometry.rels = null;
  geometryCache.snap = state.snap;
  return resized;
}

// After a reply that only moved or resized boxes of the view, a copy of the geometry last drawn
// takes their new rectangles and the group boxes around them anew; the view's membership, its
// nesting and its lines are the same, so what was worked out of them is kept. Building it again
// took more than a frame on a view of 10,000 tables, its lines chosen and paired afresh. Answers
// nothing when the geometry is not the one the view last had, or a group box itself moved.
export function movedGeometry(view, geometry, moved) {
  if (!view || !geometry || geometryCache.geometry !== geometry || geometry.sequence) return null;
  const moves = new Map();
  for (const node of view.nodes) if (moved.has(node.element)) moves.set(node.element, node);
  const patched = { ...geometry, rects: new Map(geometry.rects), nodeOf: new Map(geometry.nodeOf), bbox: null, mergedRoutes: null };
  const groups = new Set();
  for (const id of moved) {
    const node = moves.get(id);
    const rect = geometry.rects.get(id);
    if (!node) return null;
    patched.nodeOf.set(id, node);
    if (!rect) continue;
    if (rect.boundary) return null;
    const [width, height] = nodeSize(elementById(id), view, node);
    patched.rects.set(id, { x: node.x, y: node.y, w: width, h: height });
    for (let parent = geometry.parentOf.get(id); parent && !groups.has(parent); parent = geometry.parentOf.get(parent)) groups.add(parent);
  }
  for (const group of [...groups].sort((a, b) => geometry.depth(b) - geometry.depth(a))) patched.rects.set(group, groupRect(patched, group));
  geometryCache = { snap: state.snap, key: geometryKey(view), geometry: patched };
  return patched;
}

export function isAncestorOf(maybe, id) {
  const seen = new Set([id]);
  for (let parent = elementById(id)?.parent; parent != null && !seen.has(parent); parent = elementById(parent)?.parent) {
    if (parent === maybe) return true;
    seen.add(parent);
  }
  return false;
}

const isWithin = (id, outer) => id === outer || isAncestorOf(outer, id);

export function viewRelationships(geometry) {
  if (geometry.rels) return geometry.rels;
  const rels = state.snap?.model?.relationships || [];
  const candidates = rels.filter((rel) => {
    // A key to its own table (an employee's manager) is drawn as a loop; other lines need two ends.
    if (rel.source === rel.target && rel.kind !== 'references' && !propertiesOf(rel)[PROPERTY_KEYS.columnPairs]) return false;
    if (!geometry.ids.has(rel.source) || !geometry.ids.has(rel.target)) return false;
    const touchesGroup = geometry.boundaries.has(rel.source) || geometry.boundaries.has(rel.target);
    if (touchesGroup && propertiesOf(rel)[PROPERTY_KEYS.derived] === 'true') return false;
    return !isAncestorOf(rel.source, rel.target) && !isAncestorOf(rel.target, rel.source);
  });
  const refined = candidates.filter((a) => {
    if (!geometry.boundaries.has(a.source) && !geometry.boundaries.has(a.target)) return true;
    return !candidates.some((b) => b !== a && isWithin(b.source, a.source) && isWithin(b.target, a.target) && (b.source !== a.source || b.target !== a.target));
  });
  const kinds = idList(propertiesOf(currentView())[PROPERTY_KEYS.linesKinds]);
  let lines = kinds.length ? refined.filter((rel) => kinds.includes(rel.kind)) : refined;
  // The health page adds the time window and the lines rolled up onto collapsed groups.
  if (geometryParts.inWindow) lines = lines.filter(geometryParts.inWindow);
  if (geometryParts.collapsedRelationships) lines = lines.concat(geometryParts.collapsedRelationships(currentView(), geometry.ids, geometry.hidden));
  geometry.rels = lines;
  return geometry.rels;
}

// A drag patches the cached geometry in place; once it ends, the next draw must start afresh
// even when the boxes came back to where they were.
export function forgetGeometry() {
  geometryCache = { snap: null, key: '', geometry: null };
}
