'use strict';

// The drawing pass: turns the open view's geometry into SVG in six layers. Large views draw
// only what is near the screen and less detail the farther out the zoom; drags and selection
// changes redraw only the boxes they touch and the lines on them.

const CANVAS_REFRESH_MS = 120;
// A large view draws what lies within this many screen pixels of the screen.
const DRAWN_PAST_SCREEN = 240;
// A selection change redraws only the boxes it touches up to this many; beyond it a full draw
// is cheaper.
const SELECT_REDRAW_LIMIT = 300;
let canvasRefreshTimer = 0;

function canvasLayers() {
  return ['layer-bounds', 'layer-edges', 'layer-nodes', 'layer-labels', 'layer-overlay', 'layer-front'].map((id) => document.getElementById(id));
}

function showHint(text) {
  const hint = document.getElementById('empty-hint');
  if (!hint) return;
  hint.hidden = !text;
  if (!text) return;
  const paragraph = document.createElement('p');
  paragraph.innerHTML = text;
  hint.replaceChildren(paragraph);
}

function emptyHint() {
  const verb = paletteSingleClick() ? 'Click' : 'Double-click';
  return `${verb} or drag a component or logo from the sidebar onto the canvas,<br>or reuse existing elements from the <b>Model</b> tab.<br>Hover a box and drag its blue handle to connect.`;
}

function selectionClassOf(id) {
  const sel = state.selection;
  if (!sel) return '';
  if (sel.type === 'element' && sel.id === id) return 'selected';
  if (sel.type === 'multi' && sel.ids.includes(id)) return 'multi';
  return '';
}

function visibleWorldRect(cam) {
  const rect = canvasRect();
  const pad = DRAWN_PAST_SCREEN / cam.k;
  return { x: -cam.x / cam.k - pad, y: -cam.y / cam.k - pad, w: rect.width / cam.k + 2 * pad, h: rect.height / cam.k + 2 * pad };
}

function overlaps(r, v) {
  return r.x < v.x + v.w && r.x + r.w > v.x && r.y < v.y + v.h && r.y + r.h > v.y;
}

function spanOf(a, b) {
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return { x, y, w: Math.max(a.x + a.w, b.x + b.w) - x, h: Math.max(a.y + a.h, b.y + b.h) - y };
}

function removeMatching(layer, selector) {
  for (const el of layer.querySelectorAll(selector)) el.remove();
}

const cssEscape = (value) => (window.CSS && CSS.escape ? CSS.escape(value) : String(value).replace(/["\\]/g, '\\$&'));

// Per set of lines: which lines join the same two boxes, and which lines touch each box.
function linePairs(geo, rels) {
  if (geo.pairRels === rels) return;
  geo.pairRels = rels;
  geo.pairKey = (rel) => (rel.source < rel.target ? `${rel.source}|${rel.target}` : `${rel.target}|${rel.source}`);
  geo.pairCount = new Map();
  geo.incident = new Map();
  for (const rel of rels) {
    const key = geo.pairKey(rel);
    geo.pairCount.set(key, (geo.pairCount.get(key) || 0) + 1);
    for (const end of [rel.source, rel.target]) {
      if (!geo.incident.has(end)) geo.incident.set(end, []);
      geo.incident.get(end).push(rel);
    }
  }
}

function isColumnLine(rel, view) {
  if (!rel.properties?.[PROPERTY_KEYS.columnPairs]) return false;
  const a = elementById(rel.source);
  const b = elementById(rel.target);
  return !!a && !!b && showsFields(a, view) && showsFields(b, view);
}

function renderCanvas({ only = null, boxesOnly = false } = {}) {
  const svg = document.getElementById('canvas');
  const layers = canvasLayers();
  if (!svg || layers.some((layer) => !layer)) return;
  const [bounds, edges, nodes, labels, overlay, front] = layers;
  if (!state.edgeRoutes) state.edgeRoutes = new Map();
  const view = currentView();
  svg.dataset.design = view?.properties?.[PROPERTY_KEYS.styleDesign] || '';
  if (!view) {
    for (const layer of layers) layer.replaceChildren();
    unslideCanvas();
    state.edgeRoutes.clear();
    showHint('Create a view to start drawing.');
    state.geometry = null;
    svg.setAttribute('aria-label', 'Diagram');
    checkLost();
    return;
  }
  showHint(view.nodes.length ? '' : emptyHint());
  const geo = state.dragGeometry || computeGeometry(view);
  state.geometry = geo;

  const cam = camera();
  state.rendering = true;
  try {
    if (cam.fresh) fitView();
    else applyCamera();
  } finally {
    state.rendering = false;
  }
  const large = !state.exporting && geo.rects.size > LARGE_VIEW;
  const detail = !large || cam.k >= 0.55 ? 'full' : cam.k >= 0.22 ? 'compact' : 'min';
  const visible = visibleWorldRect(cam);
  const shown = (r) => !large || overlaps(r, visible);
  state.renderedAt = { k: cam.k, x: cam.x, y: cam.y };
  svg.setAttribute('aria-label', `Diagram: ${view.name}, ${view.nodes.length} boxes`);

  const partial = !!only;
  const touched = new Set();
  if (partial) {
    for (const id of only) {
      touched.add(id);
      for (let parent = geo.parentOf.get(id); parent && !touched.has(parent); parent = geo.parentOf.get(parent)) touched.add(parent);
    }
    for (const id of touched) {
      const selector = `[data-id="${cssEscape(id)}"]`;
      removeMatching(nodes, selector);
      removeMatching(bounds, selector);
    }
    removeMatching(labels, '.bound-grips, .route-handles');
    if (!boxesOnly && detail === 'min') removeMatching(edges, '.edge-bulk');
  } else {
    for (const layer of layers) layer.replaceChildren();
    state.edgeRoutes.clear();
  }

  // Group boxes, outer before inner, so nesting reads right.
  const groups = [...geo.boundaries].filter((id) => geo.rects.has(id)).sort((a, b) => geo.depth(a) - geo.depth(b));
  for (const id of groups) {
    const r = geo.rects.get(id);
    const selected = selectionClassOf(id) === 'selected';
    if (selected) labels.append(boundGrips(id, r));
    if (partial && !touched.has(id)) continue;
    if (!shown(r)) continue;
    const e = elementById(id);
    if (!e) continue;
    const g = drawBoundary(e, r, selected);
    if (partial) {
      const deeper = [...bounds.querySelectorAll('.boundary')].find((el) => geo.depth(el.dataset.id) > geo.depth(id));
      bounds.insertBefore(g, deeper || null);
    } else {
      bounds.append(g);
    }
  }

  const highlight = state.highlight && state.highlight.viewId === view.id ? state.highlight : null;
  document.getElementById('viewport')?.classList.toggle('highlighting', !!highlight);
  if (highlight) {
    for (const g of bounds.querySelectorAll('.boundary')) if (inList(highlight.ids, g.dataset.id)) g.classList.add('hl');
  }

  if (!boxesOnly) drawLines(geo, view, { partial, touched, detail, large, visible, edges, labels, front });

  const redrawn = [];
  for (const [id, r] of geo.rects) {
    if (r.boundary) continue;
    if (partial && !touched.has(id)) continue;
    if (!shown(r)) continue;
    const e = elementById(id);
    if (!e) continue;
    const g = drawNode(e, r, selectionClassOf(id), detail);
    if (geo.collapsed.has(id)) g.classList.add('collapsed');
    if (highlight && inList(highlight.ids, id)) {
      g.classList.add('hl');
      if (highlight.root === id) g.classList.add('hl-root');
    }
    if (partial) redrawn.push(g);
    else nodes.append(g);
  }
  if (redrawn.length) insertInDrawingOrder(nodes, redrawn, geo);
  render({ kind: 'drawn' });
}

// Later nodes of the view are drawn over earlier ones. Boxes drawn again (a selection, a drag
// frame) go back to their place among the others, in one pass over the layer, instead of on
// top, where a selected or dragged box would cover the boxes that overlapped it.
function insertInDrawingOrder(layer, boxes, geo) {
  if (!geo.drawingOrder) geo.drawingOrder = new Map([...geo.rects.keys()].map((id, at) => [id, at]));
  const order = geo.drawingOrder;
  let next = 0;
  for (const child of [...layer.children]) {
    const at = order.get(child.dataset.id);
    if (at === undefined) continue;
    while (next < boxes.length && order.get(boxes[next].dataset.id) < at) layer.insertBefore(boxes[next++], child);
    if (next === boxes.length) return;
  }
  while (next < boxes.length) layer.append(boxes[next++]);
}

function drawLines(geo, view, { partial, touched, detail, large, visible, edges, labels, front }) {
  const rels = viewRelationships(geo);
  linePairs(geo, rels);
  const merged = detail === 'min';
  let ports = state.ports || new Map();
  let redrawIds = null;
  if (!merged) {
    const skip = (rel) => isColumnLine(rel, view);
    if (partial) {
      const near = new Set(touched);
      for (const id of touched) for (const rel of geo.incident.get(id) || []) near.add(rel.source).add(rel.target);
      const local = new Set();
      for (const id of near) for (const rel of geo.incident.get(id) || []) local.add(rel);
      const fresh = linePorts(geo, [...local], skip);
      redrawIds = new Set();
      for (const rel of local) {
        const port = fresh.get(rel.id);
        const endTouched = touched.has(rel.source) || touched.has(rel.target);
        if (endTouched || !samePort(port, ports.get(rel.id))) {
          redrawIds.add(rel.id);
          if (port) ports.set(rel.id, port);
        }
      }
    } else {
      ports = linePorts(geo, rels, skip);
      state.ports = ports;
    }
  }
  const fanNumber = new Map();
  const bulk = new Map();
  const drawnLabels = [];
  for (const rel of rels) {
    const a = geo.rects.get(rel.source);
    const b = geo.rects.get(rel.target);
    if (!a || !b) continue;
    if (large && !overlaps(spanOf(a, b), visible)) continue;
    const key = geo.pairKey(rel);
    if (!merged && isColumnLine(rel, view)) {
      if (partial && !(touched.has(rel.source) || touched.has(rel.target))) continue;
      if (partial) removeRel(rel.id, edges, labels, front);
      edges.append(drawColumnEdges(rel, a, b, elementById(rel.source), elementById(rel.target)));
      continue;
    }
    const n = fanNumber.get(key) || 0;
    fanNumber.set(key, n + 1);
    const sign = rel.source < rel.target ? 1 : -1;
    const offset = (n - (geo.pairCount.get(key) - 1) / 2) * 16 * sign;
    if (merged) {
      const route = routeEdge(a, b, offset, edgeStyle(rel));
      if (!routeCrosses(route, visible)) continue;
      state.edgeRoutes.set(rel.id, route);
      const color = lineColor(rel, edgeStyle(rel));
      if (!bulk.has(color)) bulk.set(color, []);
      bulk.get(color).push(route.d);
      continue;
    }
    if (partial && !redrawIds.has(rel.id)) {
      const kept = state.edgeRoutes.get(rel.id);
      if (isSelectedRel(rel.id) && kept) labels.append(drawRouteHandles(rel, kept));
      continue;
    }
    if (partial) removeRel(rel.id, edges, labels, front);
    const drawn = drawEdge(rel, a, b, offset, null, large ? (route) => routeCrosses(route, visible) : null, ports.get(rel.id));
    if (!drawn) continue;
    const highlight = state.highlight && state.highlight.viewId === view.id ? state.highlight : null;
    if (highlight && inList(highlight.rels, rel.id)) {
      drawn.line.classList.add('hl');
      drawn.label.classList.add('hl');
    }
    (drawn.line.front ? front : edges).append(drawn.line);
    if (detail === 'full') {
      labels.append(drawn.label);
      drawnLabels.push({ group: drawn.label, route: drawn.route, fixed: rel.properties?.[PROPERTY_KEYS.styleLabelPosition] != null });
    }
    if (isSelectedRel(rel.id)) labels.append(drawRouteHandles(rel, drawn.route));
  }
  if (!partial && drawnLabels.length >= 2 && drawnLabels.length <= 1500) clearLabels(drawnLabels);
  if (partial && drawnLabels.length) {
    const others = [...labels.querySelectorAll('.label-grip')].filter((g) => !drawnLabels.some((l) => l.group === g));
    if (drawnLabels.length * others.length <= 200000) clearLabels(drawnLabels, others.map((g) => labelBox(g)).filter(Boolean));
  }
  for (const [color, paths] of bulk) edges.append(s('path', { class: 'edge-bulk', d: paths.join(' '), stroke: color, fill: 'none' }));
}

// A highlight's ids and lines come as arrays from some callers and as sets from others.
function inList(list, id) {
  if (!list) return false;
  return typeof list.has === 'function' ? list.has(id) : list.includes(id);
}

function removeRel(id, ...layers) {
  const selector = `[data-rel="${cssEscape(id)}"]`;
  for (const layer of layers) removeMatching(layer, selector);
}

// A large view brings in what scrolled into sight once the camera rests.
function scheduleRefresh() {
  if (!isLargeView()) return;
  clearTimeout(canvasRefreshTimer);
  canvasRefreshTimer = setTimeout(() => {
    const cam = state.viewId ? camera() : null;
    const last = state.renderedAt;
    if (!cam) return;
    if (last && last.k === cam.k && last.x === cam.x && last.y === cam.y) {
      settleCanvas();
      return;
    }
    renderCanvas();
  }, CANVAS_REFRESH_MS);
}

// What each change redraws of the canvas. `renderCanvas` is called by its global name, so a
// wrapper put in its place (the timing overlay's) sees these draws too.
function redrawCanvas(change) {
  if (change.kind === 'moved') {
    if (change.moved.size) renderCanvas({ only: change.moved });
    return;
  }
  if (change.kind === 'quiet' && change.moved) {
    renderCanvas({ only: change.moved });
    return;
  }
  if (change.kind === 'selection') {
    const narrow = change.narrow && Boolean(state.geometry) && change.touched.size <= SELECT_REDRAW_LIMIT && !state.highlight;
    if (narrow) {
      renderCanvas({ only: change.touched, boxesOnly: true });
      return;
    }
  }
  renderCanvas();
}

defineFeature('canvas', {
  renderers: [{ order: 700, on: ['all', 'moved', 'quiet', 'selection', 'look'], render: redrawCanvas }],
});
