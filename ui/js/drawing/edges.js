'use strict';

// One relationship of the open view as SVG: its style from its own properties and the view's
// defaults, where it meets its two boxes, the path in one of three routing styles, arrow heads
// and a label pill. Everything here is in canvas units.

import { attach, takenParts } from '../registry.js';
import { PROPERTY_KEYS, pointsKey } from '../property-keys.js';
import { cssVar, s } from '../base/dom.js';
import {
  REL_TOKENS, currentView, defineFeature, info, previewRecord, relById, state,
} from '../base/state.js';
import { apply } from '../base/backend.js';
import { fit } from '../base/text.js';
import { designOf, safeColor } from './styling.js';
import { fieldRowY } from './nodes.js';

attach('drawing/edges');

// The schedule a line runs on, lent by the schedules feature as it loads.
export const edgeParts = takenParts({ scheduleOfLine: null });

// Relationship id to the route its line was last drawn along, for dragging its label and bends.
defineFeature('edges', { keys: { edgeRoutes: new Map() } });

export function keepRoute(id, route) {
  state.edgeRoutes.set(id, route);
}

export function forgetRoutes() {
  state.edgeRoutes.clear();
}

export const LINE_COLORS = ['blue', 'teal', 'purple', 'amber', 'coral', 'green', 'indigo', 'gray'];
const SIDE_DIRECTIONS = { top: [0, -1], bottom: [0, 1], left: [-1, 0], right: [1, 0] };
// The side each end of a line attaches to, and where along that side.
export const LINE_END_KEYS = Object.freeze({
  from: { side: PROPERTY_KEYS.styleFrom, at: PROPERTY_KEYS.styleFromAt },
  to: { side: PROPERTY_KEYS.styleTo, at: PROPERTY_KEYS.styleToAt },
});

function numberOrNone(text) {
  if (text == null || text === '') return null;
  const value = Number(text);
  return Number.isFinite(value) ? value : null;
}

export function parsePoints(text) {
  if (!text) return [];
  const points = [];
  for (const piece of String(text).split(';')) {
    const parts = piece.split(',');
    if (parts.length !== 2 || parts.some((part) => part.trim() === '')) continue;
    const x = Number(parts[0]);
    const y = Number(parts[1]);
    if (Number.isFinite(x) && Number.isFinite(y)) points.push({ x, y });
  }
  return points;
}

export function formatPoints(points) {
  return points.map((p) => `${Math.round(p.x)},${Math.round(p.y)}`).join(';');
}

export function edgeStyle(rel) {
  const own = rel.properties || {};
  const shared = currentView()?.properties || {};
  const label = numberOrNone(own[PROPERTY_KEYS.styleLabelPosition]);
  return {
    routing: own[PROPERTY_KEYS.styleRouting] || shared[PROPERTY_KEYS.styleRouting] || 'curved',
    color: safeColor(own[PROPERTY_KEYS.styleColor]),
    width: Number(own[PROPERTY_KEYS.styleWidth]) || 0,
    dash: own[PROPERTY_KEYS.styleDash] || '',
    arrow: own[PROPERTY_KEYS.styleArrow] || shared[PROPERTY_KEYS.styleArrow] || 'end',
    t: label ?? 0.5,
    from: own[PROPERTY_KEYS.styleFrom] || 'auto',
    to: own[PROPERTY_KEYS.styleTo] || 'auto',
    front: own[PROPERTY_KEYS.styleZOrder] === 'front',
    hideLabel: own[PROPERTY_KEYS.styleLabel] === 'hidden',
    points: parsePoints(shared[pointsKey(rel.id)]),
    fromAt: numberOrNone(own[PROPERTY_KEYS.styleFromAt]),
    toAt: numberOrNone(own[PROPERTY_KEYS.styleToAt]),
  };
}

export function lineColor(rel, style) {
  if (style.color && style.color.startsWith('#')) return style.color;
  if (!style.color && document.getElementById('canvas')?.dataset.design) return 'var(--design-line)';
  return cssVar(style.color || REL_TOKENS[rel.kind] || 'blue');
}

export function center(rect) {
  return { x: rect.x + rect.w / 2, y: rect.y + rect.h / 2 };
}

export function autoSides(a, b) {
  const ca = center(a);
  const cb = center(b);
  const dx = cb.x - ca.x;
  const dy = cb.y - ca.y;
  if (Math.abs(dx) / (a.w + b.w || 1) > Math.abs(dy) / (a.h + b.h || 1)) return dx >= 0 ? ['right', 'left'] : ['left', 'right'];
  return dy >= 0 ? ['bottom', 'top'] : ['top', 'bottom'];
}

export function sidePoint(rect, side, offset = 0, fraction = null) {
  const known = side in SIDE_DIRECTIONS ? side : 'right';
  const [dx, dy] = SIDE_DIRECTIONS[known];
  const horizontal = known === 'top' || known === 'bottom';
  const given = fraction != null && Number.isFinite(fraction);
  const f = given ? Math.min(1, Math.max(0, fraction)) : null;
  if (horizontal) {
    const x = given ? rect.x + rect.w * f : rect.x + rect.w / 2 + offset;
    return { x, y: known === 'top' ? rect.y : rect.y + rect.h, dx, dy };
  }
  const y = given ? rect.y + rect.h * f : rect.y + rect.h / 2 + offset;
  return { x: known === 'left' ? rect.x : rect.x + rect.w, y, dx, dy };
}

export function linePorts(geometry, rels, skip = () => false) {
  const steps = linePortSteps(geometry, rels, skip);
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
  }
}

// Lines whose ports are worked out between two steps of `linePortSteps`.
const PORT_STEP = 500;

// `linePorts` a step at a time, each step yielding `left` (a drawing's steps yield how many of its
// lines are left), the ports its answer: the ports of a picture's 10,000 lines held the page for a
// tenth of a second in one step.
export function* linePortSteps(geometry, rels, skip = () => false, left = rels.length) {
  const ports = new Map();
  const groups = new Map();
  let since = 0;
  for (const rel of rels) {
    since += 1;
    if (since === PORT_STEP) {
      since = 0;
      yield left;
    }
    if (skip(rel)) continue;
    const sourceBox = geometry.rects.get(rel.source);
    const targetBox = geometry.rects.get(rel.target);
    if (!sourceBox || !targetBox) continue;
    const style = edgeStyle(rel);
    if (style.points.length) continue;
    const [autoFrom, autoTo] = autoSides(sourceBox, targetBox);
    const port = { from: style.from === 'auto' ? autoFrom : style.from, to: style.to === 'auto' ? autoTo : style.to, fromAt: style.fromAt, toAt: style.toAt, style };
    ports.set(rel.id, port);
    const join = (id, side, other, end) => {
      const key = `${id}|${side}`;
      if (!groups.has(key)) groups.set(key, []);
      groups.get(key).push({ rel, other, end, port, side });
    };
    if (port.fromAt == null) join(rel.source, port.from, targetBox, 'fromAt');
    if (port.toAt == null) join(rel.target, port.to, sourceBox, 'toAt');
  }
  for (const ends of groups.values()) {
    if (ends.length < 2) continue;
    const across = ends[0].side === 'top' || ends[0].side === 'bottom';
    ends.sort((a, b) => {
      const apart = across ? center(a.other).x - center(b.other).x : center(a.other).y - center(b.other).y;
      if (apart) return apart;
      return a.rel.id < b.rel.id ? -1 : a.rel.id > b.rel.id ? 1 : 0;
    });
    ends.forEach((end, i) => {
      end.port[end.end] = 0.12 + (0.76 * (i + 1)) / (ends.length + 1);
    });
  }
  return ports;
}

export function samePort(a, b) {
  return !!a && !!b && a.from === b.from && a.to === b.to && a.fromAt === b.fromAt && a.toAt === b.toAt;
}

function dropNearDuplicates(points) {
  const out = [];
  for (const point of points) {
    const last = out[out.length - 1];
    if (last && Math.abs(point.x - last.x) + Math.abs(point.y - last.y) <= 0.5) continue;
    out.push(point);
  }
  return out;
}

export function orthPoints(p1, p2) {
  const a = { x: p1.x + 22 * p1.dx, y: p1.y + 22 * p1.dy };
  const b = { x: p2.x + 22 * p2.dx, y: p2.y + 22 * p2.dy };
  const h1 = p1.dx !== 0;
  const h2 = p2.dx !== 0;
  const corners = [];
  if (h1 && h2) {
    let x = (a.x + b.x) / 2;
    if (p1.dx === p2.dx) x = p1.dx > 0 ? Math.max(a.x, b.x) : Math.min(a.x, b.x);
    corners.push({ x, y: a.y }, { x, y: b.y });
  } else if (!h1 && !h2) {
    let y = (a.y + b.y) / 2;
    if (p1.dy === p2.dy) y = p1.dy > 0 ? Math.max(a.y, b.y) : Math.min(a.y, b.y);
    corners.push({ x: a.x, y }, { x: b.x, y });
  } else if (h1) {
    corners.push({ x: b.x, y: a.y });
  } else {
    corners.push({ x: a.x, y: b.y });
  }
  return dropNearDuplicates([p1, a, ...corners, b, p2]);
}

function roundedPath(points, radius = 8) {
  if (!points.length) return '';
  let d = `M${points[0].x},${points[0].y}`;
  for (let i = 1; i < points.length - 1; i += 1) {
    const p = points[i - 1];
    const c = points[i];
    const n = points[i + 1];
    const lengthIn = Math.hypot(c.x - p.x, c.y - p.y);
    const lengthOut = Math.hypot(n.x - c.x, n.y - c.y);
    const r = Math.min(radius, lengthIn / 2, lengthOut / 2);
    const before = lengthIn ? { x: c.x - ((c.x - p.x) / lengthIn) * r, y: c.y - ((c.y - p.y) / lengthIn) * r } : c;
    const after = lengthOut ? { x: c.x + ((n.x - c.x) / lengthOut) * r, y: c.y + ((n.y - c.y) / lengthOut) * r } : c;
    d += `L${before.x},${before.y}Q${c.x},${c.y} ${after.x},${after.y}`;
  }
  const last = points[points.length - 1];
  return `${d}L${last.x},${last.y}`;
}

function polyAt(points) {
  const lengths = [];
  let total = 0;
  for (let i = 1; i < points.length; i += 1) {
    const length = Math.hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    lengths.push(length);
    total += length;
  }
  if (!total) total = 1;
  return (t) => {
    if (points.length < 2) return { ...points[0] };
    let walk = t * total;
    for (let i = 0; i < lengths.length; i += 1) {
      if (walk <= lengths[i] || i === lengths.length - 1) {
        const f = lengths[i] ? Math.min(1, walk / lengths[i]) : 0;
        return { x: points[i].x + (points[i + 1].x - points[i].x) * f, y: points[i].y + (points[i + 1].y - points[i].y) * f };
      }
      walk -= lengths[i];
    }
    return { ...points[points.length - 1] };
  };
}

const asBox = (point) => ({ x: point.x, y: point.y, w: 0, h: 0 });

// A line from a box back to itself: out of its right side and into its top, near the corner.
function loopRoute(box, offset) {
  const p1 = { x: box.x + box.w, y: box.y + Math.min(24, box.h / 3) + Math.max(0, offset), dx: 1, dy: 0 };
  const p2 = { x: box.x + box.w - Math.min(36, box.w / 3) - Math.max(0, offset), y: box.y, dx: 0, dy: -1 };
  const reach = 44;
  const c1 = { x: p1.x + reach, y: p1.y };
  const c2 = { x: p2.x, y: p2.y - reach };
  return { d: `M${p1.x},${p1.y}C${c1.x},${c1.y} ${c2.x},${c2.y} ${p2.x},${p2.y}`, p1, p2, head: c1, tail: c2, at: (t) => cubicAt(p1, c1, c2, p2, t) };
}

export function routeEdge(sourceBox, targetBox, offset, style) {
  const points = style.points || [];
  if (sourceBox === targetBox && !points.length) return loopRoute(sourceBox, Math.abs(offset));
  let [from, to] = autoSides(sourceBox, targetBox);
  if (points.length) {
    from = autoSides(sourceBox, asBox(points[0]))[0];
    to = autoSides(asBox(points[points.length - 1]), targetBox)[1];
  }
  if (style.from && style.from !== 'auto') from = style.from;
  if (style.to && style.to !== 'auto') to = style.to;
  const p1 = sidePoint(sourceBox, from, offset, style.fromAt);
  const p2 = sidePoint(targetBox, to, offset, style.toAt);
  if (points.length) return routeThrough(p1, p2, points, style.routing);
  if (style.routing === 'straight') {
    return { d: `M${p1.x},${p1.y}L${p2.x},${p2.y}`, p1, p2, head: p2, tail: p1, at: (t) => ({ x: p1.x + (p2.x - p1.x) * t, y: p1.y + (p2.y - p1.y) * t }) };
  }
  if (style.routing === 'orthogonal') {
    const list = orthPoints(p1, p2);
    return { d: roundedPath(list, 8), p1, p2, head: list[1], tail: list[list.length - 2], at: polyAt(list) };
  }
  const reach = Math.max(30, Math.hypot(p2.x - p1.x, p2.y - p1.y) / 2.4);
  const c1 = { x: p1.x + reach * p1.dx, y: p1.y + reach * p1.dy };
  const c2 = { x: p2.x + reach * p2.dx, y: p2.y + reach * p2.dy };
  return {
    d: `M${p1.x},${p1.y}C${c1.x},${c1.y} ${c2.x},${c2.y} ${p2.x},${p2.y}`,
    p1,
    p2,
    head: c1,
    tail: c2,
    at: (t) => cubicAt(p1, c1, c2, p2, t),
  };
}

function cubicAt(p0, p1, p2, p3, t) {
  const u = 1 - t;
  return {
    x: u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
    y: u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y,
  };
}

function routeThrough(p1, p2, bends, routing) {
  const ctrl = [p1, ...bends, p2];
  if (routing === 'orthogonal') {
    const list = [p1, { x: p1.x + 22 * p1.dx, y: p1.y + 22 * p1.dy }];
    let vertical = p1.dy !== 0;
    const targets = [...bends, { x: p2.x + 22 * p2.dx, y: p2.y + 22 * p2.dy }];
    for (const target of targets) {
      const last = list[list.length - 1];
      if (Math.abs(target.x - last.x) > 0.5 && Math.abs(target.y - last.y) > 0.5) {
        list.push(vertical ? { x: last.x, y: target.y } : { x: target.x, y: last.y });
        vertical = !vertical;
      } else {
        vertical = Math.abs(target.x - last.x) <= 0.5;
      }
      list.push(target);
    }
    list.push(p2);
    const points = dropNearDuplicates(list);
    return { d: roundedPath(points, 8), p1, p2, head: points[1], tail: points[points.length - 2], at: polyAt(points), ctrl };
  }
  if (routing === 'straight') {
    return { d: roundedPath(ctrl, 4), p1, p2, head: bends[0], tail: bends[bends.length - 1], at: polyAt(ctrl), ctrl };
  }
  const tangents = ctrl.map((point, i) => {
    if (i === 0) {
      const chord = Math.hypot(ctrl[1].x - point.x, ctrl[1].y - point.y);
      return { x: p1.dx * chord, y: p1.dy * chord };
    }
    if (i === ctrl.length - 1) {
      const chord = Math.hypot(point.x - ctrl[i - 1].x, point.y - ctrl[i - 1].y);
      return { x: -p2.dx * chord, y: -p2.dy * chord };
    }
    return { x: (ctrl[i + 1].x - ctrl[i - 1].x) / 2, y: (ctrl[i + 1].y - ctrl[i - 1].y) / 2 };
  });
  let d = `M${p1.x},${p1.y}`;
  const samples = [{ x: p1.x, y: p1.y }];
  for (let i = 0; i < ctrl.length - 1; i += 1) {
    const s0 = ctrl[i];
    const s1 = ctrl[i + 1];
    const c1 = { x: s0.x + tangents[i].x / 3, y: s0.y + tangents[i].y / 3 };
    const c2 = { x: s1.x - tangents[i + 1].x / 3, y: s1.y - tangents[i + 1].y / 3 };
    d += `C${c1.x},${c1.y} ${c2.x},${c2.y} ${s1.x},${s1.y}`;
    for (let j = 1; j <= 16; j += 1) samples.push(cubicAt(s0, c1, c2, s1, j / 16));
  }
  return { d, p1, p2, head: samples[2], tail: samples[samples.length - 3], at: polyAt(samples), ctrl };
}

function arrowHead(tip, from, color, size = 9, style = '') {
  const angle = Math.atan2(tip.y - from.y, tip.x - from.x);
  const left = { x: tip.x - size * Math.cos(angle - 0.42), y: tip.y - size * Math.sin(angle - 0.42) };
  const right = { x: tip.x - size * Math.cos(angle + 0.42), y: tip.y - size * Math.sin(angle + 0.42) };
  if (style === 'open') {
    return s('path', { class: 'arrow', d: `M${left.x},${left.y}L${tip.x},${tip.y}L${right.x},${right.y}`, fill: 'none', stroke: color, 'stroke-width': 1.6, 'stroke-linejoin': 'miter' });
  }
  return s('path', { class: 'arrow', d: `M${tip.x},${tip.y}L${left.x},${left.y}L${right.x},${right.y}Z`, fill: color });
}

export function relKindOf(kind) {
  return info.rels?.get?.(kind) || null;
}

function edgeLabelText(rel) {
  let text = fit(rel.label || relKindOf(rel.kind)?.verb || '', 30);
  if (rel.technology) text += ` · ${fit(rel.technology, 18)}`;
  // Only a line that stands for one relationship of the model shows when its load starts.
  const scheduleOf = edgeParts.scheduleOfLine;
  const schedule = scheduleOf && relById(rel.id) === rel ? scheduleOf(rel) : null;
  if (schedule?.at) text += ` · ${schedule.at}`;
  return text;
}

export function isSelectedRel(id) {
  return state.selection?.type === 'relationship' && state.selection.id === id;
}

export function drawEdge(rel, sourceBox, targetBox, offset = 0, planned = null, cull = null, port = null) {
  let style = port ? port.style : edgeStyle(rel);
  if (planned) {
    style = { ...style, routing: 'orthogonal', from: planned.from || style.from, to: planned.to || style.to, fromAt: planned.fromAt ?? style.fromAt, toAt: planned.toAt ?? style.toAt, points: planned.points || style.points };
  } else if (port) {
    style = { ...style, from: port.from, to: port.to, fromAt: port.fromAt, toAt: port.toAt };
  }
  const route = routeEdge(sourceBox, targetBox, offset, style);
  if (cull && !cull(route)) return null;
  keepRoute(rel.id, route);
  // A line the change overlay lists as new is drawn green and wide, whatever its own style.
  const isNew = Boolean(state.changeOverlay?.rels.has(rel.id));
  const color = isNew ? cssVar('green') : lineColor(rel, style);
  let dash = null;
  if (style.dash === 'dotted') dash = '1.5 4';
  else if (style.dash === 'solid') dash = null;
  else if (style.dash === 'dashed' || relKindOf(rel.kind)?.dashed) dash = '6 4';
  const design = designOf();
  if (!style.dash && design?.dash && !relKindOf(rel.kind)?.dashed) dash = design.dash;
  const count = Number(rel.count) || 1;
  let width = isNew ? 3 : style.width || (count > 1 ? Math.min(6, 1.6 + Math.log2(count) * 1.1) : design?.lineWidth || 1.6);
  const selected = isSelectedRel(rel.id);
  if (selected) width += 1.2;
  const classes = `edge${selected ? ' selected' : ''}`;
  const line = s('g', { class: `${classes}${isNew ? ' chg-added' : ''}`, dataset: { rel: rel.id } });
  line.front = style.front;
  const lineStyle = `stroke:${color};stroke-width:${width}${dash ? `;stroke-dasharray:${dash};stroke-linecap:round` : ''}`;
  line.append(s('path', { class: 'edge-hit', d: route.d }), s('path', { class: 'edge-line', d: route.d, style: lineStyle }));
  const size = 7 + 1.2 * width;
  if (style.arrow !== 'none') line.append(arrowHead(route.p2, route.tail, color, size));
  if (style.arrow === 'both') line.append(arrowHead(route.p1, route.head, color, size));
  const label = s('g', { class: `${classes} label-grip`, dataset: { rel: rel.id }, style: 'cursor:grab' });
  const text = edgeLabelText(rel);
  if (!style.hideLabel && text) {
    const at = route.at(Math.min(0.95, Math.max(0.05, style.t)));
    const w = [...text].length * 5.4 + 16;
    label.append(
      s('title', {}, 'Drag to move the label along the line'),
      s('rect', { class: 'edge-pill', x: at.x - w / 2, y: at.y - 9, width: w, height: 18, rx: 9, style: `stroke:${color}` }),
      s('text', { class: 'edge-label', x: at.x, y: at.y + 3.5, 'text-anchor': 'middle', style: `fill:${color}` }, text),
    );
  }
  return { line, label, route };
}

export function nearestT(route, point) {
  let best = 0;
  let bestDistance = Infinity;
  for (let i = 0; i <= 100; i += 1) {
    const sample = route.at(i / 100);
    const distance = (sample.x - point.x) ** 2 + (sample.y - point.y) ** 2;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i / 100;
    }
  }
  return best;
}

export function labelBox(group, moved = true) {
  const pill = group.querySelector('.edge-pill');
  if (!pill) return null;
  const box = { x: Number(pill.getAttribute('x')), y: Number(pill.getAttribute('y')), w: Number(pill.getAttribute('width')), h: Number(pill.getAttribute('height')) };
  if (moved) {
    const shift = /translate\(([-\d.e]+),\s*([-\d.e]+)\)/.exec(group.getAttribute('transform') || '');
    if (shift) {
      box.x += Number(shift[1]);
      box.y += Number(shift[2]);
    }
  }
  return box;
}

function boxesCollide(a, b) {
  return a.x - 4 < b.x + b.w + 4 && b.x - 4 < a.x + a.w + 4 && a.y - 2 < b.y + b.h + 2 && b.y - 2 < a.y + a.h + 2;
}

// Where along its line a label may go when its own spot is taken, nearest the middle first.
const LABEL_SPOTS = [0.38, 0.62, 0.28, 0.72, 0.2, 0.8, 0.44, 0.56, 0.33, 0.67, 0.24, 0.76, 0.14, 0.86, 0.1, 0.9];

// Where a label of `box`'s size may go along `route`: centred on the line at each spot, then,
// where none of those is free, just beside it at the same spots, on either side. A line routed
// round the boxes runs close along them, and a label centred on it at every spot still covered
// one, hiding the box's text.
function* labelSpots(route, box) {
  for (const t of LABEL_SPOTS) {
    const p = route.at(t);
    yield { x: p.x - box.w / 2, y: p.y - box.h / 2, w: box.w, h: box.h };
  }
  for (const t of LABEL_SPOTS) {
    const p = route.at(t);
    const ahead = route.at(Math.min(1, t + 0.01));
    const behind = route.at(Math.max(0, t - 0.01));
    const along = Math.abs(ahead.x - behind.x) >= Math.abs(ahead.y - behind.y);
    for (const side of [-1, 1]) {
      yield along
        ? { x: p.x - box.w / 2, y: p.y + side * (box.h / 2 + 2) - box.h / 2, w: box.w, h: box.h }
        : { x: p.x + side * (box.w / 2 + 2) - box.w / 2, y: p.y - box.h / 2, w: box.w, h: box.h };
    }
  }
}

// `occupied` holds what no label may cover, the boxes of the view with them: a label on a box
// hid the box's text.
export function clearLabels(labels, occupied = []) {
  const steps = clearLabelSteps(labels, occupied);
  while (!steps.next().done);
}

// The same placing a label at a time, each step yielding how many are left, so that a draw in
// parts can spread it over its tasks: each label keeps off the ones placed before it.
export function* clearLabelSteps(labels, occupied = []) {
  const taken = [...occupied];
  const ordered = [...labels.filter((l) => l.fixed), ...labels.filter((l) => !l.fixed)];
  for (const [at, label] of ordered.entries()) {
    if (at > 0) yield ordered.length - at;
    const box = labelBox(label.group, false);
    if (!box) continue;
    const hits = (candidate) => taken.some((other) => boxesCollide(candidate, other));
    if (label.fixed || !label.route || !hits(box)) {
      taken.push(box);
      continue;
    }
    let placed = box;
    for (const candidate of labelSpots(label.route, box)) {
      if (hits(candidate)) continue;
      label.group.setAttribute('transform', `translate(${candidate.x - box.x},${candidate.y - box.y})`);
      placed = candidate;
      break;
    }
    taken.push(placed);
  }
}

function crowFoot(point, dir, many, optional, color) {
  const group = s('g', { class: 'crow', stroke: color, fill: 'none' });
  const x = point.x + 12 * dir;
  if (many) {
    for (const dy of [-6, 0, 6]) group.append(s('line', { x1: x, y1: point.y, x2: point.x, y2: point.y + dy }));
  } else {
    group.append(s('line', { x1: point.x + 6 * dir, y1: point.y - 6, x2: point.x + 6 * dir, y2: point.y + 6 }));
  }
  if (optional) group.append(s('circle', { cx: point.x + 17 * dir, cy: point.y, r: 3.5, fill: 'var(--canvas-bg)' }));
  else group.append(s('line', { x1: point.x + 16 * dir, y1: point.y - 6, x2: point.x + 16 * dir, y2: point.y + 6 }));
  return group;
}

export function drawColumnEdges(rel, sourceBox, targetBox, source, target, extraClass = '') {
  const lineage = extraClass.includes('lineage');
  const color = lineage ? cssVar('teal') : lineColor(rel, edgeStyle(rel));
  const sourceMiddle = center(sourceBox);
  const targetMiddle = center(targetBox);
  let dirA = 1;
  let dirB = 1;
  if (Math.abs(targetMiddle.x - sourceMiddle.x) > (sourceBox.w + targetBox.w) / 2) {
    dirA = targetMiddle.x > sourceMiddle.x ? 1 : -1;
    dirB = -dirA;
  }
  const group = s('g', { class: `edge col-edge-group${isSelectedRel(rel.id) ? ' selected' : ''}${extraClass}`, dataset: lineage ? {} : { rel: rel.id } });
  const cardinality = rel.properties?.[PROPERTY_KEYS.cardinality] || (rel.kind === 'references' ? 'n:1' : '');
  const [sourceEnd, targetEnd = ''] = cardinality.split(':');
  for (const pair of String(rel.properties?.[PROPERTY_KEYS.columnPairs] || '').split(',')) {
    const ends = pair.split('>');
    if (ends.length !== 2) continue;
    const [from, to] = ends.map((end) => end.trim());
    const p1 = { x: dirA > 0 ? sourceBox.x + sourceBox.w : sourceBox.x, y: fieldRowY(source, sourceBox, from) };
    const p2 = { x: dirB > 0 ? targetBox.x + targetBox.w : targetBox.x, y: fieldRowY(target, targetBox, to) };
    const reach = Math.max(40, Math.abs(p2.x - p1.x) / 2);
    const d = `M${p1.x},${p1.y}C${p1.x + reach * dirA},${p1.y} ${p2.x + reach * dirB},${p2.y} ${p2.x},${p2.y}`;
    let tip = `${source.name}.${from} → ${target.name}.${to}`;
    const transform = lineage && (target.columns || []).find((column) => column.name.toLowerCase() === to.toLowerCase())?.details?.transform;
    if (transform) tip += `\n${to} = ${transform}`;
    group.append(s('title', {}, tip), s('path', { class: 'edge-hit', d }), s('path', { class: `col-edge${lineage ? ' lineage' : ''}`, d, stroke: color }));
    if (lineage || !cardinality) {
      group.append(s('circle', { cx: p1.x, cy: p1.y, r: 3.2, fill: color }));
      if (lineage) group.append(arrowHead(p2, { x: p2.x + reach * dirB, y: p2.y }, color));
      else group.append(s('circle', { cx: p2.x, cy: p2.y, r: 3.2, fill: color }));
    } else {
      group.append(crowFoot(p1, dirA, sourceEnd.includes('n'), sourceEnd.startsWith('0'), color));
      group.append(crowFoot(p2, dirB, targetEnd.includes('n'), targetEnd.startsWith('0'), color));
    }
  }
  return group;
}

export function routeCrosses(route, rect) {
  const inside = (point) => point.x >= rect.x && point.x <= rect.x + rect.w && point.y >= rect.y && point.y <= rect.y + rect.h;
  let previous = route.at(0);
  if (inside(previous)) return true;
  for (let i = 1; i <= 16; i += 1) {
    const point = route.at(i / 16);
    if (inside(point) || segmentMeets(previous, point, rect)) return true;
    previous = point;
  }
  return false;
}

// Liang–Barsky clipping: does the segment a→b touch the rectangle for some parameter in 0..1.
function segmentMeets(a, b, rect) {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  let t0 = 0;
  let t1 = 1;
  const checks = [[-dx, a.x - rect.x], [dx, rect.x + rect.w - a.x], [-dy, a.y - rect.y], [dy, rect.y + rect.h - a.y]];
  for (const [p, q] of checks) {
    if (p === 0) {
      if (q < 0) return false;
      continue;
    }
    const r = q / p;
    if (p < 0) t0 = Math.max(t0, r);
    else t1 = Math.min(t1, r);
    if (t0 > t1) return false;
  }
  return true;
}

export function drawRouteHandles(rel, route) {
  const group = s('g', { class: 'route-handles', dataset: { rel: rel.id } });
  const ctrl = route.ctrl || [route.p1, route.p2];
  for (let i = 0; i < ctrl.length - 1; i += 1) {
    const mid = { x: (ctrl[i].x + ctrl[i + 1].x) / 2, y: (ctrl[i].y + ctrl[i + 1].y) / 2 };
    const at = route.at(nearestT(route, mid));
    group.append(s('g', { class: 'bend-add', dataset: { rel: rel.id, index: i } },
      s('title', {}, 'Drag to add a bend'),
      s('circle', { cx: at.x, cy: at.y, r: 5 }),
      s('path', { d: `M${at.x - 2.5},${at.y}h5M${at.x},${at.y - 2.5}v5` })));
  }
  ctrl.slice(1, -1).forEach((bend, i) => {
    group.append(s('circle', { class: 'bend-handle', dataset: { rel: rel.id, index: i }, cx: bend.x, cy: bend.y, r: 5.5 },
      s('title', {}, 'Drag to move · double-click to remove')));
  });
  for (const [end, point] of [['from', route.p1], ['to', route.p2]]) {
    group.append(s('rect', { class: 'end-handle', dataset: { rel: rel.id, end }, x: point.x - 5, y: point.y - 5, width: 10, height: 10, rx: 2 },
      s('title', {}, 'Drag along the box edge to move where the line attaches · double-click to reset')));
  }
  return group;
}

export function anchorAt(rect, point) {
  const distances = [
    ['top', Math.abs(point.y - rect.y)],
    ['bottom', Math.abs(point.y - (rect.y + rect.h))],
    ['left', Math.abs(point.x - rect.x)],
    ['right', Math.abs(point.x - (rect.x + rect.w))],
  ];
  let [side, best] = distances[0];
  for (const [name, distance] of distances.slice(1)) {
    if (distance < best) {
      side = name;
      best = distance;
    }
  }
  const along = side === 'top' || side === 'bottom' ? (point.x - rect.x) / (rect.w || 1) : (point.y - rect.y) / (rect.h || 1);
  let at = Math.min(0.95, Math.max(0.05, along));
  if (Math.abs(at - 0.5) < 0.05) at = 0.5;
  return { side, at: Math.round(at * 100) / 100 };
}

export function bendIndex(route, point) {
  const t = nearestT(route, point);
  const bends = (route.ctrl || []).slice(1, -1);
  return bends.filter((bend) => nearestT(route, bend) < t).length;
}

// Shows bends on the page's copy of the view while a handle is dragged; nothing is sent.
export function setBends(relId, points) {
  const view = currentView();
  if (!view) return;
  const properties = { ...view.properties };
  if (points.length) properties[pointsKey(relId)] = formatPoints(points);
  else delete properties[pointsKey(relId)];
  previewRecord(view, { properties });
}

export function saveBends(relId, points) {
  return apply({ op: 'update_view', id: state.viewId, properties: { [pointsKey(relId)]: formatPoints(points) } });
}

export function resetEnds(relId, ends = ['from', 'to']) {
  const properties = {};
  for (const end of ends) {
    properties[LINE_END_KEYS[end].side] = '';
    properties[LINE_END_KEYS[end].at] = '';
  }
  return apply({ op: 'update_relationship', id: relId, patch: { properties } });
}
