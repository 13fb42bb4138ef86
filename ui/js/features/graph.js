'use strict';

// Walks over the page's copy of the model: which way data moves along a line, lineage walks
// that keep to the input-output pairs a job recorded, shortest routes and parent chains. On top
// of them the highlight (with its chip), the path between two elements, drilling into an
// element and the breadcrumb trail of views drilled through.

import { attach, lend } from '../registry.js';
import { announce, h, toast } from '../base/dom.js';
import { render } from '../base/features.js';
import {
  currentView, defineFeature, elementById, hideHighlight, leaveCrumbs, pruneTrail, showHighlight, state,
} from '../base/state.js';
import { applyBatch } from '../base/backend.js';
import { switchView } from '../base/render.js';
import { stylingParts } from '../drawing/styling.js';
import { commandParts } from '../shell/commands.js';
import { keyParts } from '../shell/keys.js';
import { inspectorParts } from '../panels/inspector.js';
import { tourParts } from './tour.js';

attach('features/graph');

lend(tourParts, { clearHighlight, openElement });
lend(stylingParts, { ancestors });
lend(commandParts, { showPath });
lend(keyParts, { clearHighlight });
lend(inspectorParts, { openElement, openLineage, showPath });

const DATA_FORWARD = new Set(['data_flow', 'writes', 'publishes']);
const DATA_BACKWARD = new Set(['reads', 'subscribes']);
const NOT_ROUTES = new Set(['owned_by', 'governed_by']);

function modelRelationships() {
  return state.snap?.model?.relationships || [];
}

// A read moves data from the store to the reader, so its pair runs target to source.
export function flowOf(rel) {
  if (DATA_FORWARD.has(rel.kind)) return [rel.source, rel.target];
  if (DATA_BACKWARD.has(rel.kind)) return [rel.target, rel.source];
  return null;
}

function reverse(step) {
  return (rel) => {
    const pair = step(rel);
    return pair ? [pair[1], pair[0]] : null;
  };
}

function adjacency(step, undirected = false) {
  const out = new Map();
  const add = (from, to, id) => {
    if (!out.has(from)) out.set(from, []);
    out.get(from).push([to, id]);
  };
  for (const rel of modelRelationships()) {
    const pair = step(rel);
    if (!pair) continue;
    add(pair[0], pair[1], rel.id);
    if (undirected) add(pair[1], pair[0], rel.id);
  }
  return out;
}

function trace(start, step, depth = Infinity) {
  const next = adjacency(step);
  const ids = new Set([start]);
  const rels = new Set();
  let layer = [start];
  for (let level = 0; layer.length && level < depth; level += 1) {
    const following = [];
    for (const id of layer) {
      for (const [to, rel] of next.get(id) || []) {
        rels.add(rel);
        if (!ids.has(to)) {
          ids.add(to);
          following.push(to);
        }
      }
    }
    layer = following;
  }
  return { ids, rels };
}

function throughList(rel, downstream) {
  const text = rel.properties?.[downstream ? 'lineage.outputs' : 'lineage.inputs'];
  if (text === undefined || text === null) return null;
  return String(text).split(',').map((piece) => piece.trim()).filter(Boolean);
}

// A job that loads many tables from many sources is walked only along the pairs it recorded:
// an edge with a "through" list does not go on from the job itself but only to the partners
// listed, so an empty list stops the walk at the job.
export function lineageWalk(start, downstream) {
  const step = downstream ? flowOf : reverse(flowOf);
  const leaving = new Map();
  for (const rel of modelRelationships()) {
    const pair = step(rel);
    if (!pair) continue;
    if (!leaving.has(pair[0])) leaving.set(pair[0], []);
    leaving.get(pair[0]).push({ to: pair[1], rel: rel.id, through: throughList(rel, downstream) });
  }
  const ids = new Set([start]);
  const rels = new Set();
  let layer = [start];
  while (layer.length) {
    const following = [];
    const reach = (id) => {
      if (ids.has(id)) return;
      ids.add(id);
      following.push(id);
    };
    for (const id of layer) {
      for (const edge of leaving.get(id) || []) {
        rels.add(edge.rel);
        if (!edge.through) {
          reach(edge.to);
          continue;
        }
        ids.add(edge.to);
        const listed = new Set(edge.through);
        for (const onward of leaving.get(edge.to) || []) {
          if (!listed.has(onward.to)) continue;
          rels.add(onward.rel);
          reach(onward.to);
        }
        for (const partner of edge.through) reach(partner);
      }
    }
    layer = following;
  }
  return { ids, rels };
}

function displayName(id) {
  return elementById(id)?.name || id;
}

export function highlight(root, mode) {
  const name = displayName(root);
  if (mode === 'lineage') {
    const up = lineageWalk(root, false);
    const down = lineageWalk(root, true);
    const result = { ids: new Set([...up.ids, ...down.ids]), rels: new Set([...up.rels, ...down.rels]) };
    return setHighlight(root, result, `Lineage of ${name}: ${up.ids.size - 1} upstream, ${down.ids.size - 1} downstream`);
  }
  const keys = (rel) => (rel.kind === 'references' ? [rel.source, rel.target] : null);
  const forwards = trace(root, keys);
  const backwards = trace(root, reverse(keys));
  const result = { ids: new Set([...forwards.ids, ...backwards.ids]), rels: new Set([...forwards.rels, ...backwards.rels]) };
  const n = result.ids.size - 1;
  return setHighlight(root, result, `Key relationships of ${name}: ${n} related table${n === 1 ? '' : 's'}`);
}

// Takes either (root, result, text) or one record with its own flags, as the trace panel and
// flow playback hand it over.
export function setHighlight(root, result, text) {
  const record = root && typeof root === 'object' ? { ...root } : { root, ids: result.ids, rels: result.rels, text };
  const ids = new Set(record.ids || []);
  for (const id of [...ids]) for (const ancestor of ancestors(id)) ids.add(ancestor);
  const view = currentView();
  const onView = new Set((view?.nodes || []).map((node) => node.element));
  let away = 0;
  for (const id of ids) if (!onView.has(id) && elementById(id) && elementById(id).parent == null) away += 1;
  const note = ' (some are not on this view)';
  // The trace panel writes its own note; it must not read twice.
  const chipText = (record.text || '') + (away > 0 && !String(record.text || '').endsWith(note) ? note : '');
  showHighlight({ ...record, viewId: record.viewId || state.viewId, ids, rels: new Set(record.rels || []) }, chipText);
  render();
  return state.highlight;
}

export function clearHighlight() {
  if (!state.highlight) return;
  hideHighlight();
  render();
}

function shortestRoutes(from, to, step, undirected = false) {
  const next = adjacency(step, undirected);
  const distance = new Map([[from, 0]]);
  const waysIn = new Map();
  let layer = [from];
  for (let level = 1; layer.length && !distance.has(to); level += 1) {
    const following = [];
    for (const id of layer) {
      for (const [onward, rel] of next.get(id) || []) {
        if (!distance.has(onward)) {
          distance.set(onward, level);
          following.push(onward);
        }
        if (distance.get(onward) === level) {
          if (!waysIn.has(onward)) waysIn.set(onward, []);
          waysIn.get(onward).push([id, rel]);
        }
      }
    }
    layer = following;
  }
  if (!distance.has(to)) return null;
  const ids = new Set();
  const rels = new Set();
  const pending = [to];
  while (pending.length) {
    const id = pending.pop();
    if (ids.has(id)) continue;
    ids.add(id);
    for (const [previous, rel] of waysIn.get(id) || []) {
      rels.add(rel);
      pending.push(previous);
    }
  }
  const counts = new Map([[from, 1]]);
  const ordered = [...ids].filter((id) => id !== from).sort((a, b) => distance.get(a) - distance.get(b));
  for (const id of ordered) {
    let sum = 0;
    for (const [previous] of waysIn.get(id) || []) if (ids.has(previous)) sum += counts.get(previous) || 0;
    counts.set(id, sum);
  }
  return { ids, rels, steps: distance.get(to), routes: counts.get(to) || 1 };
}

function pathStep(rel) {
  if (DATA_FORWARD.has(rel.kind) || DATA_BACKWARD.has(rel.kind)) return flowOf(rel);
  if (NOT_ROUTES.has(rel.kind)) return null;
  return [rel.source, rel.target];
}

export function showPath(a, b) {
  if (!a || !b || a === b || !elementById(a) || !elementById(b)) return null;
  const nameA = displayName(a);
  const nameB = displayName(b);
  let found = shortestRoutes(a, b, pathStep);
  let clause = '';
  if (!found) {
    found = shortestRoutes(b, a, pathStep);
    if (found) clause = `, which flows the other way: ${nameB} → ${nameA}`;
  }
  if (!found) {
    found = shortestRoutes(a, b, pathStep, true);
    if (found) clause = ', ignoring direction';
  }
  if (!found) {
    clearHighlight();
    toast(`${nameA} and ${nameB} are not connected`);
    return null;
  }
  const n = found.steps;
  let text = `Path ${nameA} → ${nameB}: ${n} step${n === 1 ? '' : 's'}`;
  if (found.routes > 1) text += `, ${found.routes > 999 ? 'over 1,000' : found.routes.toLocaleString()} routes`;
  text += clause;
  setHighlight(a, found, text);
  announce(`Path found: ${n} steps`);
  return found;
}

export async function openElement(id) {
  const viewId = await applyBatch([{ op: 'open_element', element: id }]);
  if (!viewId) return;
  const trail = viewId !== state.viewId && state.viewId ? [...state.trail.filter((entry) => entry !== viewId), state.viewId] : state.trail;
  leaveCrumbs(trail);
  switchView(viewId, id, { keepTrail: true });
}

export async function openLineage(id, upstream, downstream) {
  const viewId = await applyBatch([{ op: 'lineage_view', element: id, upstream, downstream }]);
  if (!viewId) return;
  const trail = state.viewId ? [...state.trail, state.viewId] : state.trail;
  leaveCrumbs(trail);
  switchView(viewId, id, { keepTrail: true });
}

function viewName(id) {
  return state.snap?.model?.views.find((view) => view.id === id)?.name || id;
}

function renderCrumbs() {
  const nav = document.getElementById('crumbs');
  if (!nav) return;
  pruneTrail();
  if (!state.trail.length) {
    nav.hidden = true;
    nav.replaceChildren();
    return;
  }
  const parts = [];
  state.trail.forEach((id, i) => {
    const crumb = h('button', { type: 'button', class: 'crumb' }, viewName(id));
    crumb.onclick = () => {
      leaveCrumbs(state.trail.slice(0, i));
      switchView(id, null, { keepTrail: true });
    };
    parts.push(crumb, h('span', { class: 'sepc' }, '›'));
  });
  parts.push(h('span', { class: 'crumb current' }, viewName(state.viewId)));
  nav.replaceChildren(...parts);
  nav.hidden = false;
}

// A cycle of parents cannot loop: the chain stops at an id it already holds.
export function ancestors(id) {
  const chain = [];
  const seen = new Set([id]);
  for (let parent = elementById(id)?.parent; parent != null && !seen.has(parent) && elementById(parent); parent = elementById(parent).parent) {
    seen.add(parent);
    chain.push(parent);
  }
  return chain;
}

export function confirmDiscard() {
  return !state.snap?.dirty || window.confirm('Discard unsaved changes?');
}

defineFeature('graph', {
  renderers: [{ order: 90, on: ['all'], render: () => renderCrumbs() }],
  commands: {
    'open-element': (id) => openElement(id),
  },
});
