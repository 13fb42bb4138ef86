'use strict';

// Lines routed around the boxes: a view setting (`lines.route` "around"), worked out again from
// the current boxes whenever they move, by an A* search on a 20-unit grid over the drawing.
//
// The plan runs in slices, so a large view never holds the page for long: the sides and ends of
// the lines here, the searches (js/route-search.js) in a worker, or here in slices of their own
// where no worker can start. The canvas draws automatic paths until the plan is done, and a newer
// key abandons an older plan.

import { attach, lend } from '../registry.js';
import { PROPERTY_KEYS } from '../property-keys.js';
import { afterThisTask, toast } from '../base/dom.js';
import { currentView, relById, state } from '../base/state.js';
import { applyBatch } from '../base/backend.js';
import { isAncestorOf, isSequence, viewRelationships } from '../base/geometry.js';
import { autoSides, orthPoints, sidePoint } from './edges.js';
import { canvasParts, isColumnLine, renderCanvas } from './canvas.js';
import { DIRS, ROUTE_STEP, gridOver, routeGrid, routeLines, runToEnd } from './route-search.js';

attach('drawing/routing');
lend(canvasParts, { liveRoutes });

const SIDE_DIR = { right: 0, bottom: 1, left: 2, top: 3 };
const ROUTE_SIDE_ROOM = 30;
// Half a frame: a slice, and the browser's own work after it, stay within the frame.
const ROUTE_SLICE_MS = 8;

// The view property that turns routing around boxes on for the view's lines.
export const LINES_ROUTE_KEY = 'lines.route';

let routeCache = { key: null, routes: new Map(), skipped: 0 };
export let routeJob = null;
// A plan done whose lines are still to be drawn (`drawArrived`).
let routeArriving = null;

export function routesLive(view = currentView()) {
  return (view?.properties?.[LINES_ROUTE_KEY] || '') === 'around';
}

function rectCenter(rect) {
  return { x: rect.x + rect.w / 2, y: rect.y + rect.h / 2 };
}

const OPPOSITE_SIDE = { right: 'left', left: 'right', top: 'bottom', bottom: 'top' };

export function crossesBoxes(points, boxes) {
  let count = 0;
  for (const box of boxes) {
    const x0 = box.x + 2;
    const y0 = box.y + 2;
    const x1 = box.x + box.w - 2;
    const y1 = box.y + box.h - 2;
    for (let i = 0; i + 1 < points.length; i += 1) {
      const a = points[i];
      const b = points[i + 1];
      if (Math.max(a.x, b.x) > x0 && Math.min(a.x, b.x) < x1 && Math.max(a.y, b.y) > y0 && Math.min(a.y, b.y) < y1) {
        count += 1;
        break;
      }
    }
  }
  return count;
}

function sideBlocked(rect, side, boxes, a, b) {
  let strip;
  if (side === 'top') strip = { x: rect.x + 6, y: rect.y - ROUTE_SIDE_ROOM, w: rect.w - 12, h: ROUTE_SIDE_ROOM };
  else if (side === 'bottom') strip = { x: rect.x + 6, y: rect.y + rect.h, w: rect.w - 12, h: ROUTE_SIDE_ROOM };
  else if (side === 'left') strip = { x: rect.x - ROUTE_SIDE_ROOM, y: rect.y + 6, w: ROUTE_SIDE_ROOM, h: rect.h - 12 };
  else strip = { x: rect.x + rect.w, y: rect.y + 6, w: ROUTE_SIDE_ROOM, h: rect.h - 12 };
  for (const box of boxes) {
    if (box === a || box === b) continue;
    if (box.x < strip.x + strip.w && box.x + box.w > strip.x && box.y < strip.y + strip.h && box.y + box.h > strip.y) return true;
  }
  return false;
}

// A side's blocking does not depend on the candidate, so each side is tested once per line.
function blockedSide(rect, side, a, b, near, seen) {
  if (!seen.has(side)) {
    const room = near({ x: rect.x - ROUTE_SIDE_ROOM, y: rect.y - ROUTE_SIDE_ROOM, w: rect.w + 2 * ROUTE_SIDE_ROOM, h: rect.h + 2 * ROUTE_SIDE_ROOM });
    seen.set(side, sideBlocked(rect, side, room, a, b));
  }
  return seen.get(side);
}

// `boxes` may be a list, or a function giving the boxes near a rectangle (large views).
function chooseSides(a, b, boxes) {
  const near = typeof boxes === 'function' ? boxes : () => boxes;
  const ca = rectCenter(a);
  const cb = rectCenter(b);
  const hx = cb.x >= ca.x ? 'right' : 'left';
  const vy = cb.y >= ca.y ? 'bottom' : 'top';
  const candidates = [autoSides(a, b), [hx, OPPOSITE_SIDE[hx]], [vy, OPPOSITE_SIDE[vy]], [hx, OPPOSITE_SIDE[vy]], [vy, OPPOSITE_SIDE[hx]]];
  let best = null;
  let bestScore = Infinity;
  const blockedA = new Map();
  const blockedB = new Map();
  for (const [from, to] of candidates) {
    const points = orthPoints(sidePoint(a, from), sidePoint(b, to));
    let score = 0;
    let minX = Infinity;
    let minY = Infinity;
    let maxX = -Infinity;
    let maxY = -Infinity;
    for (let i = 0; i < points.length; i += 1) {
      if (i > 0) score += Math.abs(points[i].x - points[i - 1].x) + Math.abs(points[i].y - points[i - 1].y);
      minX = Math.min(minX, points[i].x);
      minY = Math.min(minY, points[i].y);
      maxX = Math.max(maxX, points[i].x);
      maxY = Math.max(maxY, points[i].y);
    }
    score += 40 * Math.max(0, points.length - 2);
    const others = near({ x: minX, y: minY, w: maxX - minX, h: maxY - minY }).filter((box) => box !== a && box !== b);
    score += 400 * crossesBoxes(points, others);
    if (blockedSide(a, from, a, b, near, blockedA)) score += 5000;
    if (blockedSide(b, to, a, b, near, blockedB)) score += 5000;
    if (!best || score < bestScore - 0.5) {
      best = [from, to];
      bestScore = score;
    }
  }
  return best;
}

// Boxes by 400-unit buckets, so the side scores on a view of thousands of boxes look only at
// the boxes near a path. The answer keeps the boxes' own order, so scores do not change.
const bucketKey = (bx, by) => (bx + 32768) * 65536 + (by + 32768);

// Made a few hundred boxes at a time, a pause after each, as thousands took a slice's time.
function* boxIndex(boxes) {
  if (boxes.length <= 64) return () => boxes;
  const size = 400;
  const buckets = new Map();
  for (let at = 0; at < boxes.length; at += 1) {
    const box = boxes[at];
    for (let by = Math.floor(box.y / size); by <= Math.floor((box.y + box.h) / size); by += 1) {
      for (let bx = Math.floor(box.x / size); bx <= Math.floor((box.x + box.w) / size); bx += 1) {
        const key = bucketKey(bx, by);
        if (!buckets.has(key)) buckets.set(key, []);
        buckets.get(key).push(at);
      }
    }
    if (at % 256 === 255) yield;
  }
  return (rect) => {
    const found = new Set();
    for (let by = Math.floor((rect.y - 1) / size); by <= Math.floor((rect.y + rect.h + 1) / size); by += 1) {
      for (let bx = Math.floor((rect.x - 1) / size); bx <= Math.floor((rect.x + rect.w + 1) / size); bx += 1) {
        for (const at of buckets.get(bucketKey(bx, by)) || []) found.add(at);
      }
    }
    return [...found].sort((p, q) => p - q).map((at) => boxes[at]);
  };
}


function isHandShaped(rel, view = currentView()) {
  const props = rel.properties || {};
  if (props[PROPERTY_KEYS.styleRouted] === '1') return false;
  if ((view?.properties?.[`points.${rel.id}`] || '') !== '') return true;
  return (props[PROPERTY_KEYS.styleFrom] || '') !== '' || (props[PROPERTY_KEYS.styleTo] || '') !== '';
}

export function routeKeep(view) {
  return (rel) => !!relById(rel.id) && !isHandShaped(rel, view) && !(rel.properties?.[PROPERTY_KEYS.columnPairs] && isColumnLine(rel, view));
}

// The whole planning run as a generator: each `yield` is a point where the caller may pause.
export function* planSteps(view, geometry, keep) {
  const outcome = { routes: new Map(), skipped: 0 };
  const rects = [...geometry.rects.values()];
  const boxIds = [...geometry.rects.keys()].filter((id) => !geometry.rects.get(id).boundary);
  const boxes = boxIds.map((id) => geometry.rects.get(id));
  const within = (a, b) => a === b || isAncestorOf(a, b) || isAncestorOf(b, a);
  // Every step here is kept to a few milliseconds, as the page waits while it runs: the lines are
  // sorted out a few hundred at a time (each walks up both ends' containers), and the sides
  // below are chosen a line at a time (each looks at every box near four paths, and the first
  // few calls also wait for the engine to compile what they call).
  const drawn = viewRelationships(geometry);
  const lines = [];
  for (let i = 0; i < drawn.length; i += 1) {
    const rel = drawn[i];
    if (keep(rel) && rel.source !== rel.target && geometry.rects.has(rel.source) && geometry.rects.has(rel.target) && !within(rel.source, rel.target)) lines.push(rel);
    if (i % 256 === 255) yield;
  }
  if (!lines.length || !boxes.length) return outcome;
  yield { searchesAhead: true };
  const grid = routeGrid(rects);
  yield;
  const near = yield* boxIndex(boxes);
  yield;
  const items = [];
  const ends = new Map();
  for (const rel of lines) {
    const a = geometry.rects.get(rel.source);
    const b = geometry.rects.get(rel.target);
    const [from, to] = chooseSides(a, b, near);
    const item = { rel, a, b, from, to, fromAt: 0.5, toAt: 0.5 };
    items.push(item);
    const join = (id, side, other, end) => {
      const key = `${id}|${side}`;
      if (!ends.has(key)) ends.set(key, []);
      ends.get(key).push({ item, other, end, side });
    };
    join(rel.source, from, b, 'fromAt');
    join(rel.target, to, a, 'toAt');
    yield;
  }
  yield;
  let placed = 0;
  for (const group of ends.values()) {
    const across = group[0].side === 'top' || group[0].side === 'bottom';
    const sorted = group.map((end, at) => ({ end, at })).sort((p, q) => {
      const apart = across ? rectCenter(p.end.other).x - rectCenter(q.end.other).x : rectCenter(p.end.other).y - rectCenter(q.end.other).y;
      return apart || p.at - q.at;
    });
    const n = sorted.length;
    sorted.forEach(({ end }, i) => {
      const rect = end.end === 'fromAt' ? end.item.a : end.item.b;
      const length = across ? rect.w : rect.h;
      const start = across ? rect.x : rect.y;
      let at = start + (length * (i + 1)) / (n + 1);
      at = across ? grid.centreX(grid.cellX(at)) : grid.centreY(grid.cellY(at));
      at = Math.min(start + length - 6, Math.max(start + 6, at));
      end.item[end.end] = length > 0 ? (at - start) / length : 0.5;
    });
    placed += sorted.length;
    if (placed >= 32) {
      placed = 0;
      yield;
    }
  }
  yield;
  const span = (item) => Math.hypot(rectCenter(item.a).x - rectCenter(item.b).x, rectCenter(item.a).y - rectCenter(item.b).y);
  const order = items.map((item, at) => ({ item, at, span: span(item) })).sort((p, q) => p.span - q.span || p.at - q.at);
  yield;
  const lineEnds = [];
  for (const { item } of order) {
    const s = sidePoint(item.a, item.from, 0, item.fromAt);
    const e = sidePoint(item.b, item.to, 0, item.toAt);
    const sdir = SIDE_DIR[item.from];
    const tdir = SIDE_DIR[item.to];
    const start = [grid.cellX(s.x + ROUTE_STEP * DIRS[sdir][0]), grid.cellY(s.y + ROUTE_STEP * DIRS[sdir][1]), sdir];
    lineEnds.push([...start, grid.cellX(e.x + ROUTE_STEP * DIRS[tdir][0]), grid.cellY(e.y + ROUTE_STEP * DIRS[tdir][1]), (tdir + 2) % 4]);
    if (lineEnds.length % 256 === 0) yield;
  }
  yield;
  // The searches go away whole, to a worker where there is one, and come back as each line's
  // corners; the driver of this plan resumes it with them.
  const away = { x0: grid.x0, y0: grid.y0, cols: grid.cols, rows: grid.rows, boxes: boxes.map(({ x, y, w, h }) => ({ x, y, w, h })), ends: lineEnds };
  const corners = yield { away };
  for (let i = 0; i < order.length; i += 1) {
    if (i % 256 === 255) yield;
    const { item } = order[i];
    const flat = corners[i];
    if (!flat) {
      outcome.skipped += 1;
      continue;
    }
    const points = [];
    for (let at = 0; at < flat.length; at += 2) points.push({ x: flat[at], y: flat[at + 1] });
    outcome.routes.set(item.rel.id, { rel: item.rel, points, from: item.from, to: item.to, fromAt: item.fromAt, toAt: item.toAt });
  }
  return outcome;
}

// The searches a plan sends away, run here.
function searchesHere(away) {
  return routeLines(gridOver(away.x0, away.y0, away.cols, away.rows), away.boxes, away.ends);
}

// A plan run to its end in one go, its searches with it.
function planToEnd(steps) {
  let answer;
  for (;;) {
    const { done, value } = steps.next(answer);
    if (done) return value;
    answer = value?.away ? runToEnd(searchesHere(value.away)) : undefined;
  }
}

export function planRoutes(view = currentView(), geometry = state.geometry, keep = (rel) => !!relById(rel.id)) {
  if (!view || !geometry) return { routes: [], skipped: 0 };
  const outcome = planToEnd(planSteps(view, geometry, keep));
  return { routes: [...outcome.routes.values()], skipped: outcome.skipped };
}

// The key of a large view is long, and the canvas asks for it on every redraw (a pan, a hover):
// it is made again only for a new geometry or a new snapshot, which is when it can change.
let routeKeyMemo = { geometry: null, snap: null, view: null, key: '' };

export function routeKey(view, geometry) {
  const memo = routeKeyMemo;
  // A drag's geometry is patched in place, so its key is always made afresh.
  if (memo.geometry === geometry && memo.snap === state.snap && memo.view === view && geometry !== state.dragGeometry) return memo.key;
  const key = freshRouteKey(view, geometry);
  routeKeyMemo = { geometry, snap: state.snap, view, key };
  return key;
}

function freshRouteKey(view, geometry) {
  const boxes = [];
  for (const [id, r] of geometry.rects) if (!r.boundary) boxes.push(`${id}:${Math.round(r.x)},${Math.round(r.y)},${Math.round(r.w)},${Math.round(r.h)}`);
  const lines = viewRelationships(geometry).map((rel) => (isHandShaped(rel, view) ? `${rel.id}!` : rel.id));
  return `${view.id}|${boxes.join(';')}|${lines.join(';')}`;
}

function routingPaused(view) {
  if (isSequence(view)) return true;
  return state.drag?.mode === 'move' && !!state.drag.moved;
}

// The worker that runs a plan's searches while the page goes on: made at the first plan that
// needs it, and again after one was stopped. Where none can start (no workers, a policy that
// refuses the script, a script that fails), `workerRefused` stays set and plans search in the
// page's own slices from then on.
let routeWorker = null;
let workerRefused = false;

function searchWorker() {
  if (routeWorker || workerRefused) return routeWorker;
  try {
    const worker = new Worker('js/route-worker.js', { type: 'module' });
    const held = { worker, job: null };
    worker.addEventListener('message', (event) => {
      if (routeWorker === held) workerAnswered(held, event.data);
    });
    worker.addEventListener('error', (event) => {
      event.preventDefault();
      if (routeWorker === held) workerFailed(held);
    });
    routeWorker = held;
  } catch {
    workerRefused = true;
  }
  return routeWorker;
}

// Hands a job's searches to the worker; false when there is none. A worker still busy with a plan
// nobody wants any longer is stopped rather than waited for.
function sendAway(job, away) {
  if (routeWorker?.job && routeWorker.job !== routeJob) {
    routeWorker.worker.terminate();
    routeWorker = null;
  }
  const held = searchWorker();
  if (!held) return false;
  held.job = job;
  job.away = away;
  held.worker.postMessage(away);
  return true;
}

function workerAnswered(held, corners) {
  const { job } = held;
  held.job = null;
  if (routeJob !== job) return;
  job.answer = corners;
  // Reading the answer of thousands of lines takes its task a few milliseconds; the routes are
  // made from it in slices of their own.
  resumeLater(job);
}

// The job it held searches in the page instead, where it left off: from its beginning.
function workerFailed(held) {
  held.worker.terminate();
  routeWorker = null;
  workerRefused = true;
  const { job } = held;
  if (!job || routeJob !== job) return;
  job.inner = searchesHere(job.away);
  if (advanceJob(job)) drawArrived(job);
}

// The routes of a plan done in the background are drawn in tasks after the plan's last slice,
// a few lines each, and only the lines whose route changed: a whole draw of a large view, its boxes and every
// line in reach laid out again, held the page for several frames. Where the lines are merged paths
// (far out) no line takes a route, and the draw that next needs them finds them cached. Those
// waiting for the plan hear of it once its lines are drawn.
function drawArrived(job) {
  routeArriving = job;
  const drawn = () => {
    if (routeArriving === job) routeArriving = null;
    settle(job);
  };
  afterThisTask(() => {
    if (!routeJob && state.routesDrawn) {
      const before = state.drawnRoutes || new Map();
      const now = routeCache.routes;
      const changed = new Set();
      for (const [id, route] of now) if (before.get(id) !== route) changed.add(id);
      for (const id of before.keys()) if (!now.has(id)) changed.add(id);
      if (changed.size) {
        renderCanvas({ only: [], lines: changed, inParts: drawn });
        return;
      }
    }
    drawn();
  });
}

export function settle(job) {
  for (const resolve of job.waiting) resolve(job.outcome);
}

// Runs a plan for at most the slice's time; the rest goes on in later tasks. True when the plan
// is done here and now: its caller then draws it and tells those waiting (`settle`). A job whose
// key is no longer wanted stops at its next pause. Its searches go to the worker, whose answer
// resumes it, or run here in slices of their own.
function advanceJob(job) {
  const began = performance.now();
  const until = began + ROUTE_SLICE_MS;
  let longestStep = 0;
  for (;;) {
    if (routeJob !== job) return false;
    const stepBegan = performance.now();
    let step;
    if (job.inner) {
      const searched = job.inner.next();
      if (searched.done) {
        job.inner = null;
        job.answer = searched.value;
      }
      step = { done: false, value: undefined };
    } else {
      step = job.steps.next(job.answer);
      job.answer = undefined;
    }
    const { done, value } = step;
    const now = performance.now();
    longestStep = Math.max(longestStep, now - stepBegan);
    job.longest = Math.max(job.longest || 0, now - began);
    if (done) {
      routeCache = { key: job.key, routes: value.routes, skipped: value.skipped };
      routeJob = null;
      job.outcome = value;
      return true;
    }
    if (value?.away) {
      if (job.inPage || !sendAway(job, value.away)) job.inner = searchesHere(value.away);
      else return false;
    }
    // The worker is made once the plan knows it will search, where it loads its script while
    // the page chooses the sides, in a slice that ends there rather than in the one that sends
    // it the searches.
    if (value?.searchesAhead && !job.inPage && !routeWorker && searchWorker()) return resumeLater(job);
    // The slice ends early rather than let a step as long as its longest yet carry it past.
    // The next one comes in a task of its own rather than after a timer, which the browser holds
    // back by at least 4 ms once timers nest: with slices of 8 ms, half as much time again waiting
    // as working. A task waits behind input and drawing all the same.
    if (now + longestStep >= until) return resumeLater(job);
  }
}

// Goes on with a plan in a task of its own; answers false, as the plan is not done here.
function resumeLater(job) {
  afterThisTask(() => {
    if (advanceJob(job)) drawArrived(job);
  });
  return false;
}

// A plan no longer wanted stops at its next pause; those waiting for it hear at once.
export function dropPlan() {
  const job = routeJob;
  routeJob = null;
  if (job) settle(job);
}

// Puts a plan of the caller's own under way in place of the open view's, for the routing
// benchmark, which times one from its first step to its end; true when it is done here and now,
// as `advanceJob` answers.
export function startPlan(job) {
  routeJob = job;
  return advanceJob(job);
}

export function liveRoutes(view = currentView(), geometry = state.geometry) {
  if (!view || !geometry || !routesLive(view) || routingPaused(view)) {
    dropPlan();
    return null;
  }
  const key = routeKey(view, geometry);
  if (routeCache.key === key) return routeCache.routes;
  if (routeJob?.key === key) return null;
  // Boxes moved while a plan was under way: those waiting for it wait for the new one.
  const job = { key, steps: planSteps(view, geometry, routeKeep(view)), waiting: routeJob?.waiting || [] };
  routeJob = job;
  if (!advanceJob(job)) return null;
  settle(job);
  return routeCache.routes;
}

// The routes of the open view once any plan under way is done.
export function routesSettled() {
  const job = routeJob || routeArriving;
  if (!job) return Promise.resolve(routeCache);
  return new Promise((resolve) => job.waiting.push(() => resolve(routeCache)));
}

function savedRouteOps(view) {
  const onView = new Set(view.nodes.map((node) => node.element));
  const marked = (state.snap?.model?.relationships || []).filter((rel) => rel.properties?.[PROPERTY_KEYS.styleRouted] === '1' && onView.has(rel.source));
  const viewOp = { op: 'update_view', id: view.id, properties: {} };
  for (const rel of marked) if (`points.${rel.id}` in (view.properties || {})) viewOp.properties[`points.${rel.id}`] = '';
  const relOps = marked.map((rel) => ({
    op: 'update_relationship',
    id: rel.id,
    patch: { properties: { [PROPERTY_KEYS.styleFrom]: '', [PROPERTY_KEYS.styleTo]: '', [PROPERTY_KEYS.styleFromAt]: '', [PROPERTY_KEYS.styleToAt]: '', [PROPERTY_KEYS.styleRouted]: '' } },
  }));
  return { viewOps: Object.keys(viewOp.properties).length ? [viewOp] : [], relOps };
}

export async function routeAroundBoxes() {
  const view = currentView();
  if (!view || !state.geometry) return;
  const started = performance.now();
  routeCache = { key: null, routes: new Map(), skipped: 0 };
  dropPlan();
  const { viewOps, relOps } = savedRouteOps(view);
  await applyBatch([...viewOps, ...relOps, { op: 'update_view', id: view.id, properties: { [LINES_ROUTE_KEY]: 'around' } }], 'Route lines around boxes');
  const settled = await routesSettled();
  const n = settled.routes.size;
  const ms = Math.round(performance.now() - started);
  toast(`${n} line${n === 1 ? '' : 's'} routed around the boxes in ${ms} ms. They follow when you move boxes or lay out again.`);
}

export async function clearRoutes() {
  const view = currentView();
  if (!view) return;
  const properties = { [LINES_ROUTE_KEY]: '' };
  for (const key of Object.keys(view.properties || {})) if (key.startsWith('points.')) properties[key] = '';
  const { relOps } = savedRouteOps(view);
  await applyBatch([{ op: 'update_view', id: view.id, properties }, ...relOps], 'Stop routing lines');
  toast('Lines are back to automatic paths');
}
