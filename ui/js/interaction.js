'use strict';

// Pointer gestures on the canvas. A gesture changes the window's copy of the model while the
// pointer moves, so the drawing follows it, and records the result on release as one edit:
// a drag of many boxes is one "Move" step in the history, not one per frame.

const DRAG_THRESHOLD = 3;
let lastPointer = { x: 0, y: 0 };

// Whether a click adds to (or takes from) the selection instead of replacing it, by the
// modifier keys the preference names.
function pressAdds(ev) {
  const choice = state.input.addSelect;
  if (choice === 'shift') return ev.shiftKey;
  if (choice === 'ctrl') return ev.ctrlKey || ev.metaKey;
  return ev.shiftKey || ev.ctrlKey || ev.metaKey;
}

function gridRound(v) {
  const step = gridStep();
  return Math.round(v / step) * step;
}

function hitAt(ev) {
  return document.elementFromPoint(ev.clientX, ev.clientY);
}

function drawnInside(geo, group) {
  const out = [];
  for (const id of geo.ids) {
    if (geo.boundaries.has(id) || !geo.rects.has(id)) continue;
    for (let parent = geo.parentOf.get(id); parent; parent = geo.parentOf.get(parent)) {
      if (parent === group) {
        out.push(id);
        break;
      }
    }
  }
  return out;
}

function dragMembers(id) {
  const geo = state.geometry;
  if (!geo) return [];
  const selected = selectedElementIds();
  const roots = selected.includes(id) ? selected : [id];
  const members = [];
  const seen = new Set();
  for (const root of roots) {
    if (!geo.rects.has(root)) continue;
    const found = geo.boundaries.has(root) ? drawnInside(geo, root) : [root];
    for (const member of found) {
      if (seen.has(member)) continue;
      seen.add(member);
      members.push(member);
    }
  }
  return members;
}

function boxesOf(ids) {
  const geo = state.geometry;
  if (!geo) return [];
  const out = [];
  const seen = new Set();
  for (const id of ids) {
    if (!geo.rects.has(id)) continue;
    for (const box of geo.boundaries.has(id) ? drawnInside(geo, id) : [id]) {
      if (seen.has(box)) continue;
      seen.add(box);
      out.push(box);
    }
  }
  return out;
}

function viewNodeMap(view) {
  return new Map(view.nodes.map((node) => [node.element, node]));
}

function startMove(target, id, column) {
  const view = currentView();
  const geo = state.geometry;
  const sel = state.selection;
  const inMulti = sel?.type === 'multi' && sel.ids.includes(id);
  if (!selectedElementIds().includes(id)) select({ type: 'element', id });
  const nodes = viewNodeMap(view);
  const origin = new Map();
  for (const member of dragMembers(id)) {
    const node = nodes.get(member);
    if (node) origin.set(member, { x: node.x, y: node.y });
  }
  // A group the user sized by hand travels with its members instead of stretching around them.
  const chosen = new Set(selectedElementIds());
  for (const group of geo.boundaries) {
    const node = nodes.get(group);
    if (!node || node.w == null || node.h == null || origin.has(group)) continue;
    const related = group === id || isInsideOf(group, id) || chosen.has(group);
    if (related && [...origin.keys()].some((member) => isInsideOf(member, group))) origin.set(group, { x: node.x, y: node.y });
  }
  const bends = new Map();
  for (const rel of viewRelationships(geo)) {
    const text = view.properties?.[pointsKey(rel.id)];
    if (text && origin.has(rel.source) && origin.has(rel.target)) bends.set(rel.id, parsePoints(text));
  }
  return { mode: 'move', moved: false, origin, start: null, bends, column, id, inMulti, nodeOf: null, frame: 0 };
}

function isInsideOf(id, group) {
  const geo = state.geometry;
  for (let parent = geo?.parentOf.get(id); parent; parent = geo.parentOf.get(parent)) if (parent === group) return true;
  return false;
}

function capture(ev) {
  try {
    document.getElementById('canvas').setPointerCapture(ev.pointerId);
  } catch {
    // A synthetic or already-ended pointer cannot be captured; the drag still works.
  }
}

function onPointerDown(ev) {
  const prefs = state.input;
  const rightPan = ev.button === 2 && prefs.rightDrag === 'pan';
  if (!currentView() || !(ev.button === 0 || ev.button === 1 || rightPan)) return;
  if (ev.button === 1) {
    ev.preventDefault();
    if (prefs.middleDrag === 'none') return;
  }
  runCommand('hide-context-menu');
  let target = ev.target;
  let handle = target.closest('.handle');
  const badge = target.closest('.drill-badge');
  let box = target.closest('.node, .boundary');
  let line = target.closest('.edge');
  // A line drawn across a box must not steal the press from the box, unless it is the
  // selected line, whose label and bends stay grabbable.
  if (!box && line && !isSelectedRel(line.dataset.rel)) {
    const under = document.elementsFromPoint(ev.clientX, ev.clientY).find((el) => el.closest('#layer-nodes .node'));
    if (under) {
      target = under;
      box = under.closest('.node');
      handle = target.closest('.handle');
      line = null;
    }
  }
  if (badge && ev.button === 0) {
    runCommand('open-element', badge.dataset.drill);
    return;
  }
  const start = toWorld(ev.clientX, ev.clientY);
  const cam = camera();
  const svg = document.getElementById('canvas');
  if (rightPan) {
    state.drag = { mode: 'pan', moved: false, sx: ev.clientX, sy: ev.clientY, cx: cam.x, cy: cam.y, menuAt: { x: ev.clientX, y: ev.clientY } };
    capture(ev);
    return;
  }
  if (ev.button === 1 && prefs.middleDrag === 'select') {
    state.drag = { mode: 'rubber', moved: false, start, add: pressAdds(ev), end: null };
    capture(ev);
    return;
  }
  if (panOnly(ev) || (ev.button === 1 && prefs.middleDrag === 'pan')) {
    const click = ev.button === 0 ? { id: box?.dataset.id, column: target.closest('[data-col]')?.dataset.col, rel: line?.dataset.rel, add: pressAdds(ev) } : undefined;
    state.drag = { mode: 'pan', moved: false, sx: ev.clientX, sy: ev.clientY, cx: cam.x, cy: cam.y, click };
    svg.classList.add('panning');
    capture(ev);
    return;
  }
  const routeHandle = target.closest('.bend-handle, .bend-add, .end-handle');
  const onSelectedLine = line && isSelectedRel(line.dataset.rel) && !target.closest('.label-grip');
  const relId = routeHandle?.dataset.rel || (onSelectedLine ? line.dataset.rel : null);
  const route = relId ? state.edgeRoutes?.get(relId) : null;
  if (routeHandle?.classList.contains('end-handle')) {
    state.drag = { mode: 'end', moved: false, rel: relId, start, end: routeHandle.dataset.end, before: { ...(relById(relId)?.properties || {}) }, anchor: null };
  } else if (route && (routeHandle || onSelectedLine)) {
    const points = (route.ctrl || [route.p1, route.p2]).slice(1, -1).map((p) => ({ x: p.x, y: p.y }));
    if (routeHandle?.classList.contains('bend-handle')) {
      state.drag = { mode: 'bend', moved: false, rel: relId, start, points, index: Number(routeHandle.dataset.index) };
    } else {
      const index = routeHandle ? Number(routeHandle.dataset.index) : bendIndex(route, start);
      points.splice(index, 0, { x: snap(start.x), y: snap(start.y) });
      state.drag = { mode: 'bend', moved: false, rel: relId, start, points, index, inserted: true };
    }
  } else if (target.closest('.pill-grip') && ev.button === 0) {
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
    if (pressAdds(ev)) {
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
    capture(ev);
    return;
  } else if (ev.shiftKey || ev.ctrlKey || ev.metaKey || prefs.leftDrag === 'select') {
    const add = ev.ctrlKey || ev.metaKey || (ev.shiftKey && prefs.leftDrag === 'select');
    state.drag = { mode: 'rubber', moved: false, start, add, end: null };
  } else {
    state.drag = { mode: 'pan', moved: false, sx: ev.clientX, sy: ev.clientY, cx: cam.x, cy: cam.y, click: { background: true } };
    svg.classList.add('panning');
  }
  capture(ev);
}

function recordPointer(ev) {
  lastPointer = { x: ev.clientX, y: ev.clientY };
}

function onPointerMove(ev) {
  const drag = state.drag;
  if (!drag) return;
  if (drag.mode === 'pan') {
    const dx = ev.clientX - drag.sx;
    const dy = ev.clientY - drag.sy;
    if (!drag.moved && Math.abs(dx) + Math.abs(dy) <= DRAG_THRESHOLD) return;
    drag.moved = true;
    const cam = camera();
    cam.x = drag.cx + dx;
    cam.y = drag.cy + dy;
    applyCamera();
    return;
  }
  const p = toWorld(ev.clientX, ev.clientY);
  if (drag.mode === 'move') return moveBoxes(drag, p, ev.altKey);
  if (drag.mode === 'rubber') return stretchBand(drag, p);
  if (drag.mode === 'connect') return drawConnectLine(drag, p, ev);
  if (drag.mode === 'label') return slideLabel(drag, p);
  if (drag.mode === 'bend') return moveBend(drag, p, ev.altKey);
  if (drag.mode === 'resize') return resizeBox(drag, p);
  if (drag.mode === 'bound') return resizeGroup(drag, p, ev.altKey);
  if (drag.mode === 'pill') return stretchPill(drag, p);
  if (drag.mode === 'end') return moveEnd(drag, p);
}

// The page's copy of a node takes a size while a grip is dragged; the edit goes on release.
function setNodeSize(id, size) {
  const view = currentView();
  const node = view?.nodes.find((n) => n.element === id);
  if (!node) return;
  Object.assign(node, size);
  forgetGeometry();
  renderCanvas();
}

function resizeBox(drag, p) {
  drag.moved = true;
  drag.size = { w: Math.max(80, snap(drag.w + p.x - drag.start.x)), h: Math.max(40, snap(drag.h + p.y - drag.start.y)) };
  setNodeSize(drag.id, drag.size);
}

function resizeGroup(drag, p, alt) {
  drag.moved = true;
  const place = (v) => (alt ? Math.round(v) : snap(v));
  const dx = p.x - drag.start.x;
  const dy = p.y - drag.start.y;
  const r = drag.rect;
  let [x0, y0, x1, y1] = [r.x, r.y, r.x + r.w, r.y + r.h];
  if (drag.corner.includes('w')) x0 = place(r.x + dx);
  if (drag.corner.includes('e')) x1 = place(r.x + r.w + dx);
  if (drag.corner.includes('n')) y0 = place(r.y + dy);
  if (drag.corner.includes('s')) y1 = place(r.y + r.h + dy);
  drag.box = { x: Math.min(x0, x1 - 80), y: Math.min(y0, y1 - 40), w: Math.max(80, x1 - x0), h: Math.max(40, y1 - y0) };
  setNodeSize(drag.id, drag.box);
}

function stretchPill(drag, p) {
  const view = currentView();
  if (!view) return;
  drag.moved = true;
  drag.width = Math.max(60, Math.round(p.x - drag.left));
  view.properties = { ...view.properties, [pillKey(drag.id)]: String(drag.width) };
  renderCanvas();
}

function moveBend(drag, p, alt) {
  if (!drag.moved && Math.abs(p.x - drag.start.x) + Math.abs(p.y - drag.start.y) <= DRAG_THRESHOLD) return;
  drag.moved = true;
  drag.points[drag.index] = alt ? { x: Math.round(p.x), y: Math.round(p.y) } : { x: snap(p.x), y: snap(p.y) };
  setBends(drag.rel, drag.points);
  renderCanvas();
}

function moveEnd(drag, p) {
  const rel = relById(drag.rel);
  const r = rel && state.geometry?.rects.get(drag.end === 'from' ? rel.source : rel.target);
  if (!r) return;
  drag.moved = true;
  drag.anchor = anchorAt(r, p);
  const keys = LINE_END_KEYS[drag.end];
  rel.properties = { ...drag.before, [keys.side]: drag.anchor.side, [keys.at]: String(drag.anchor.at) };
  renderCanvas();
}

function moveBoxes(drag, p, alt) {
  const dx = p.x - drag.start.x;
  const dy = p.y - drag.start.y;
  if (!drag.moved && Math.abs(dx) + Math.abs(dy) <= DRAG_THRESHOLD) return;
  drag.moved = true;
  const view = currentView();
  if (!drag.nodeOf) drag.nodeOf = viewNodeMap(view);
  const place = (v) => (alt ? Math.round(v) : snap(v));
  let shift = null;
  for (const [id, at] of drag.origin) {
    const node = drag.nodeOf.get(id);
    if (!node) continue;
    node.x = place(at.x + dx);
    node.y = place(at.y + dy);
    if (!shift) shift = { x: node.x - at.x, y: node.y - at.y };
  }
  if (shift && drag.bends.size) {
    const properties = { ...view.properties };
    for (const [rel, points] of drag.bends) properties[pointsKey(rel)] = formatPoints(points.map((b) => ({ x: b.x + shift.x, y: b.y + shift.y })));
    view.properties = properties;
  }
  if (drag.frame) return;
  drag.frame = requestAnimationFrame(() => {
    drag.frame = 0;
    if (state.drag !== drag) return;
    const geo = state.dragGeometry || state.geometry;
    state.dragGeometry = patchGeometry(geo, view, [...drag.origin.keys()], drag.nodeOf);
    renderCanvas({ only: new Set(drag.origin.keys()) });
  });
}

function bandRect(drag) {
  const x = Math.min(drag.start.x, drag.end.x);
  const y = Math.min(drag.start.y, drag.end.y);
  return { x, y, w: Math.abs(drag.end.x - drag.start.x), h: Math.abs(drag.end.y - drag.start.y) };
}

function stretchBand(drag, p) {
  drag.moved = true;
  drag.end = p;
  const overlay = document.getElementById('layer-overlay');
  const r = bandRect(drag);
  let band = overlay.querySelector('rect.rubber');
  if (!band) {
    band = s('rect', { class: 'rubber' });
    overlay.append(band);
  }
  band.setAttribute('x', r.x);
  band.setAttribute('y', r.y);
  band.setAttribute('width', r.w);
  band.setAttribute('height', r.h);
}

function drawConnectLine(drag, p, ev) {
  const from = state.geometry?.rects.get(drag.from);
  if (!from) return;
  const c = center(from);
  const overlay = document.getElementById('layer-overlay');
  let path = overlay.querySelector('path.connect-line');
  if (!path) {
    path = s('path', { class: 'connect-line' });
    overlay.append(path);
  }
  path.setAttribute('d', `M${c.x},${c.y}L${p.x},${p.y}`);
  for (const el of document.querySelectorAll('#canvas .drop-target')) el.classList.remove('drop-target');
  const over = hitAt(ev)?.closest('.node, .boundary');
  if (over && over.dataset.id !== drag.from) over.classList.add('drop-target');
}

function slideLabel(drag, p) {
  const route = state.edgeRoutes?.get(drag.rel);
  const rel = relById(drag.rel);
  if (!route || !rel) return;
  drag.moved = true;
  drag.t = nearestT(route, p);
  rel.properties = { ...rel.properties, [PROPERTY_KEYS.styleLabelPosition]: drag.t.toFixed(2) };
  renderCanvas({ only: new Set([rel.source, rel.target]) });
}

async function onPointerUp(ev) {
  const drag = state.drag;
  state.drag = null;
  state.dragGeometry = null;
  const svg = document.getElementById('canvas');
  svg?.classList.remove('panning');
  document.getElementById('layer-overlay')?.replaceChildren();
  for (const el of document.querySelectorAll('#canvas .drop-target')) el.classList.remove('drop-target');
  if (!drag) return;
  try {
    await finishGesture(drag, ev);
  } catch {
    // The bridge has already shown the back end's message; the next reply brings the window
    // back in step.
  }
}

async function finishGesture(drag, ev) {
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
    if (click.id && click.column && hasCommand('select-column')) return runCommand('select-column', click.id, click.column);
    if (click.id && click.add) return toggleInSelection(click.id);
    if (click.id) return select({ type: 'element', id: click.id });
    if (click.rel) return select({ type: 'relationship', id: click.rel });
    return select(null);
  }
  if (drag.mode === 'move') {
    if (drag.frame) cancelAnimationFrame(drag.frame);
    if (!drag.moved) {
      if (drag.column && hasCommand('select-column')) return runCommand('select-column', drag.id, drag.column);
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
    for (const [id, r] of state.geometry?.rects || []) {
      if (r.boundary) continue;
      if (r.x >= band.x && r.y >= band.y && r.x + r.w <= band.x + band.w && r.y + r.h <= band.y + band.h) inside.push(id);
    }
    const ids = drag.add ? [...new Set([...selectedElementIds(), ...inside])] : inside;
    if (ids.length >= 2) return select({ type: 'multi', ids });
    if (ids.length === 1) return select({ type: 'element', id: ids[0] });
    return select(null);
  }
  if (drag.mode === 'connect') {
    const over = hitAt(ev)?.closest('.node, .boundary');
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
    const e = elementById(drag.id);
    const whole = !e || drag.width >= textWidth(groupLabel(e), 'pill') + 28;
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

function onWheel(ev) {
  ev.preventDefault();
  if (!currentView()) return;
  const prefs = state.input;
  if (prefs.wheel === 'pan' && !ev.ctrlKey && !ev.metaKey) {
    const cam = camera();
    if (ev.shiftKey && !ev.deltaX) cam.x -= ev.deltaY;
    else {
      cam.x -= ev.deltaX;
      cam.y -= ev.deltaY;
    }
    applyCamera();
    return;
  }
  zoomBy(Math.exp(-ev.deltaY * 0.0015 * (Number(prefs.zoomSpeed) || 1)), ev.clientX, ev.clientY);
}

// A group's label pill as wide as `width` canvas units; empty text shows the whole label again.
function setPillWidth(id, width) {
  const view = currentView();
  if (!view) return Promise.resolve(null);
  const name = elementById(id)?.name ?? '';
  const label = width === '' ? `Show all of the ${name} label` : `Shorten the ${name} label`;
  return applyBatch([{ op: 'update_view', id: view.id, properties: { [pillKey(id)]: width } }], label);
}

function onDoubleClick(ev) {
  const hit = hitAt(ev);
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
  if (box) {
    runCommand('open-element', box.dataset.id);
    return;
  }
  if (hit?.closest('.edge')) document.querySelector('#inspector [data-field="label"]')?.focus();
}

// ---- adding boxes ----

async function addElement({ kind, name = '', technology, icon, columns, parent = null, x = 0, y = 0 }) {
  const view = currentView();
  const patch = {};
  if (technology !== undefined) patch.technology = technology;
  if (icon !== undefined) patch.icon = icon;
  if (columns !== undefined) patch.columns = columns;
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

// Takes the fields record, or a kind and the other fields, as the palette and logo panes call it.
function addElementAtCenter(fields, extra = {}) {
  const record = typeof fields === 'string' ? { ...extra, kind: fields } : { ...fields };
  if (!currentView()) {
    toast('Create a view first.');
    return Promise.resolve(null);
  }
  return addElement({ ...record, ...viewCenter() });
}

async function addExistingAtCenter(id) {
  const view = currentView();
  if (!view) {
    toast('Create a view first.');
    return;
  }
  const at = viewCenter();
  await apply({ op: 'add_to_view', view: view.id, element: id, x: at.x, y: at.y });
  select({ type: 'element', id });
}

function focusName() {
  requestAnimationFrame(() => {
    const input = document.querySelector('#inspector [data-field="name"]');
    if (!input) return;
    input.focus();
    input.select?.();
  });
}

// ---- dropping from the sidebar ----

function onDragOver(ev) {
  if (!currentView()) return;
  ev.preventDefault();
}

async function onDrop(ev) {
  const view = currentView();
  if (!view) return;
  ev.preventDefault();
  const data = ev.dataTransfer;
  const p = toWorld(ev.clientX, ev.clientY);
  const z = boxSizes();
  const x = snap(p.x - z.node_width / 2);
  const y = snap(p.y - z.node_height / 2);
  const parent = hitAt(ev)?.closest('.boundary')?.dataset.id ?? null;
  try {
    const component = data.getData('text/x-component');
    if (component && hasCommand('place-component')) {
      await runCommand('place-component', component, snap(p.x), snap(p.y));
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

// ---- the grid and the arrow keys ----

let nudgeTimer = 0;

function nudge(dx, dy) {
  if (state.lockLayout) {
    toast('The layout is locked (L to unlock)');
    return true;
  }
  const view = currentView();
  const boxes = boxesOf(selectedElementIds());
  if (!view || !boxes.length) return false;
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
  clearTimeout(nudgeTimer);
  nudgeTimer = setTimeout(() => {
    const current = currentView();
    if (!current || current.id !== view.id) return;
    const at = viewNodeMap(current);
    const moves = boxes.filter((id) => at.has(id)).map((id) => ({ element: id, x: at.get(id).x, y: at.get(id).y }));
    apply({ op: 'move_nodes', view: view.id, moves }).catch(() => {});
  }, 350);
  return true;
}

async function snapToGrid(ids = null) {
  const view = currentView();
  if (!view) return;
  const geo = state.geometry;
  const boxes = ids ? boxesOf(ids) : boxesOf([...(geo?.rects.keys() || [])]);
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
    const rounded = formatPoints(parsePoints(text).map((p) => ({ x: gridRound(p.x), y: gridRound(p.y) })));
    if (rounded !== text) bends[key] = rounded;
  }
  const snappedLines = Object.keys(bends).length;
  if (snappedLines) await apply({ op: 'update_view', id: view.id, properties: bends });
  if (!moves.length && !snappedLines && !resizes.length) {
    toast('Already on the grid');
    return;
  }
  const plural = (n, one, many) => `${n} ${n === 1 ? one : many}`;
  toast(`Snapped ${plural(moves.length, 'box', 'boxes')}${snappedLines ? ` and ${plural(snappedLines, 'line', 'lines')}` : ''} to the grid`);
}

function resetSize(ids) {
  const view = currentView();
  if (!view || !ids || !ids.length) return Promise.resolve(null);
  return applyBatch(ids.map((id) => ({ op: 'resize_node', view: view.id, element: id, w: null, h: null })), 'Reset size');
}
