'use strict';

// What connectors record about how jobs run and how tables are used, turned into badges on the
// boxes, the elements downstream of a failed job, the "unused tables" filter and the inspector's
// "Health and usage" section. Also the two controls that thin out large lineage views: groups
// collapsed to one box (their lines rolled up onto it) and a window on when lineage was last seen.

import { attach, lend, takenParts } from '../registry.js';
import { PROPERTY_KEYS } from '../property-keys.js';
import { cssVar, h, s, toast } from '../base/dom.js';
import { render, runCommand } from '../base/features.js';
import { currentView, defineFeature, elementById, kindOf, state } from '../base/state.js';
import { apply } from '../base/backend.js';
import { geometryParts, idList, propertiesOf } from '../base/geometry.js';
import { stylingParts } from '../drawing/styling.js';
import { glyphCopy } from '../drawing/nodes.js';
import { canvasParts } from '../drawing/canvas.js';
import { commandParts } from '../shell/commands.js';
import { field } from '../shell/form-controls.js';
import { inspectorParts, section } from '../panels/inspector.js';
import { goToElement } from '../panels/issues.js';
import { tourParts } from './tour.js';
import { ancestors, flowOf, lineageWalk } from './graph.js';

attach('features/health');
lend(geometryParts, { hiddenByUsage, inWindow, collapsedRelationships });
lend(stylingParts, { certLabels, healthOf, lastReadBucket, lastReadOrder, hasUsage, usageFilters, usageHiddenCount });
lend(canvasParts, { statusBadges });
lend(tourParts, { collapseKind });

// Snapping to the grid, lent by the editing tools as they load; without them a value stays as it is.
export const healthParts = takenParts({ snapIf: null });
lend(commandParts, { toggleHealth });
lend(inspectorParts, { healthSection, lineageDisplaySection });

const FAILED_STATES = new Set(['failed']);
export const DAY_MS = 86400000;

const USAGE_FILTERS = [
  ['', 'Show all'],
  ['unread', 'Hide tables nobody read'],
  ['30', 'Hide tables not read in 30 days'],
  ['90', 'Hide tables not read in 90 days'],
  ['180', 'Hide tables not read in 180 days'],
  ['only', 'Show only unused tables'],
];

const CERT_LABELS = {
  certified: 'Certified: trusted for reporting',
  warning: 'Use with care: under review',
  deprecated: 'Deprecated: do not build on this',
};

const LAST_READ_ORDER = ['Read this week', 'Read this month', 'Read 1–3 months ago', 'Not read for over 3 months', 'Not read in the window'];

// The usage tables for styling, which loads before this module and so takes them as a lent part.
function usageFilters() {
  return USAGE_FILTERS;
}

function certLabels() {
  return CERT_LABELS;
}

function lastReadOrder() {
  return LAST_READ_ORDER;
}

const LINEAGE_WINDOWS = [
  [null, 'All lineage'],
  [1, 'Last day'],
  [7, 'Last 7 days'],
  [30, 'Last 30 days'],
  [90, 'Last 90 days'],
];

const HEALTH_STORAGE_KEY = 'quav-studio-health-overlay';

function readShowHealth() {
  try {
    return localStorage.getItem(HEALTH_STORAGE_KEY) !== '0';
  } catch {
    return true;
  }
}

// Both "YYYY-MM-DD HH:MM:SS" and the "T" form read; anything else is no time at all.
function parseTime(text) {
  if (text === undefined || text === null) return null;
  const trimmed = String(text).trim();
  if (!trimmed) return null;
  const ms = Date.parse(trimmed.replace(' ', 'T'));
  return Number.isFinite(ms) ? ms : null;
}

// Rebuilt when the snapshot object changes, never per box or per redraw: one lineage walk per
// failed element.
let failureCache = { snap: undefined, map: new Map() };

function upstreamFailures() {
  if (failureCache.snap === state.snap) return failureCache.map;
  const map = new Map();
  for (const element of state.snap?.model?.elements || []) {
    if (!FAILED_STATES.has(propertiesOf(element)['health.status'])) continue;
    for (const id of lineageWalk(element.id, true).ids) {
      if (id === element.id) continue;
      if (!map.has(id)) map.set(id, []);
      map.get(id).push(element.id);
    }
  }
  failureCache = { snap: state.snap, map };
  return map;
}

export function healthOf(element) {
  if (!element) return null;
  const p = propertiesOf(element);
  const status = p['health.status'];
  if (FAILED_STATES.has(status)) {
    return { level: 'failed', text: `Last run failed${p['health.last_run'] ? ` (${p['health.last_run']})` : ''}` };
  }
  const failed = upstreamFailures().get(element.id);
  if (failed && failed.length) {
    return { level: 'blocked', text: `Upstream failure: ${failed.map((id) => elementById(id)?.name || id).join(', ')}` };
  }
  if (status === 'warning') return { level: 'warning', text: `${p['health.failures'] ?? '?'} failed run(s) in the window` };
  if (status === 'ok') return { level: 'ok', text: 'Recent runs succeeded' };
  return null;
}

function isUnused(element) {
  return propertiesOf(element)['usage.reads'] === '0';
}

function daysSince(text) {
  const ms = parseTime(text);
  if (ms === null) return null;
  return Math.max(0, Math.floor((Date.now() - ms) / DAY_MS));
}

export function ago(text) {
  const d = daysSince(text);
  if (d === null) return '';
  if (d === 0) return 'today';
  if (d === 1) return 'yesterday';
  if (d < 60) return `${d} days ago`;
  if (d < 730) return `${Math.round(d / 30.4)} months ago`;
  return `${Math.round(d / 365)} years ago`;
}

function lastUsed(element) {
  const p = propertiesOf(element);
  if (p['usage.last_used']) return p['usage.last_used'];
  const read = p['usage.last_read'] || '';
  const write = p['usage.last_write'] || '';
  return (read > write ? read : write) || '';
}

function hasUsage(element) {
  const p = propertiesOf(element);
  return p['usage.reads'] !== undefined || p['usage.last_read'] !== undefined || p['usage.last_used'] !== undefined;
}

function daysSinceRead(element) {
  if (isUnused(element)) return Infinity;
  return daysSince(propertiesOf(element)['usage.last_read']);
}

function hiddenByUsage(element, view = currentView()) {
  const filter = propertiesOf(view)['usage.hide'];
  if (!filter || !element || !hasUsage(element)) return false;
  const days = daysSinceRead(element);
  if (filter === 'unread') return days === Infinity;
  if (filter === 'only') return days !== Infinity;
  const limit = Number(filter);
  if (!Number.isFinite(limit)) return false;
  return days !== null && days > limit;
}

export function usageHiddenCount(view = currentView()) {
  if (!view) return 0;
  return view.nodes.filter((node) => {
    const element = elementById(node.element);
    return element && hiddenByUsage(element, view);
  }).length;
}

function lastReadBucket(element) {
  if (!hasUsage(element)) return null;
  if (isUnused(element)) return ['Not read in the window', 'gray'];
  const days = daysSinceRead(element);
  if (days === null) return null;
  if (days <= 7) return ['Read this week', 'green'];
  if (days <= 30) return ['Read this month', 'teal'];
  if (days <= 90) return ['Read 1–3 months ago', 'amber'];
  return ['Not read for over 3 months', 'coral'];
}

function statusBadges(element, width) {
  if (!state.showHealth || !element) return null;
  const parts = [];
  const health = healthOf(element);
  if (health && health.level === 'ok') {
    parts.push(s('circle', { class: 'health-badge ok', cx: 0, cy: 0, r: 4, fill: cssVar('green') }, s('title', {}, health.text)));
  } else if (health) {
    const token = health.level === 'failed' ? 'coral' : 'amber';
    const hollow = health.level === 'blocked';
    parts.push(
      s('g', { class: `health-badge ${health.level}` },
        s('title', {}, health.text),
        s('circle', { cx: 0, cy: 0, r: 8, fill: hollow ? 'var(--card-bg, #fff)' : cssVar(token), stroke: cssVar(token), 'stroke-width': 2.5 }),
        s('text', { x: 0, y: 3.6, 'text-anchor': 'middle', style: 'font:700 10px system-ui', fill: hollow ? cssVar(token) : '#fff' }, health.level === 'failed' ? '!' : '↯')),
    );
  }
  let x = width - 30;
  const p = propertiesOf(element);
  const cert = p.certification;
  if (cert) {
    const fill = cert === 'certified' ? 'green' : cert === 'deprecated' ? 'coral' : 'amber';
    parts.push(
      s('g', { class: 'cert-badge', dataset: { x: String(x) } },
        s('title', {}, CERT_LABELS[cert] || cert),
        s('circle', { cx: x, cy: 0, r: 9, fill: cssVar(fill) }),
        glyphCopy(cert === 'certified' ? 'ui-check' : 'ui-alert', 'stroke:#fff;stroke-width:2.8;stroke-linecap:round;stroke-linejoin:round;fill:none', x - 6, -6, 12)),
    );
    x -= 24;
  }
  if (isUnused(element)) {
    let tip = `Not read in the last ${p['usage.window_days'] ?? '?'} days: a candidate to retire`;
    if (p['usage.last_write']) tip += `\nStill written, last on ${p['usage.last_write']}`;
    parts.push(
      s('g', { class: 'unused-badge', dataset: { x: String(x) } },
        s('title', {}, tip),
        s('rect', { x: x - 22, y: -8, width: 44, height: 16, rx: 8, fill: cssVar('gray') }),
        s('text', { x, y: 3.5, 'text-anchor': 'middle', style: 'font:600 9.5px system-ui', fill: '#fff' }, 'unused')),
    );
  }
  return parts.length ? s('g', { class: 'status-badges' }, ...parts) : null;
}

function toggleHealth() {
  state.showHealth = !state.showHealth;
  try {
    localStorage.setItem(HEALTH_STORAGE_KEY, state.showHealth ? '1' : '0');
  } catch {
    // Private windows refuse storage; the switch still holds for this page.
  }
  render();
  toast(state.showHealth ? 'Showing health, usage and certification badges' : 'Badges hidden');
}

function thousands(text) {
  const number = Number(text);
  return text !== '' && text !== undefined && Number.isFinite(number) ? number.toLocaleString() : String(text ?? '');
}

function withAgo(text) {
  const relative = ago(text);
  return relative ? `${text} (${relative})` : text;
}

export function healthSection(element) {
  const p = propertiesOf(element);
  const keyed = Object.keys(p).some((key) => key.startsWith('health.') || key.startsWith('usage.') || (key.startsWith('cost.') && key !== 'cost.annual'));
  const health = healthOf(element);
  if (!keyed && !health) return null;
  const parts = [];
  if (health) {
    parts.push(h('div', { class: `health-line ${health.level}` }, h('i', { 'data-icon': health.level === 'ok' ? 'ui-check' : 'ui-alert' }), health.text));
  }
  for (const id of upstreamFailures().get(element.id) || []) {
    parts.push(h('button', { type: 'button', class: 'btn small', onclick: () => goToElement(id) }, `Show ${elementById(id)?.name || id}`));
  }
  const unused = isUnused(element);
  if (unused) parts.push(h('p', { class: 'hint' }, 'Nothing read this in the window: check before keeping it.'));
  const windowDays = p['usage.window_days'];
  const rows = [];
  const row = (label, value) => {
    if (value) rows.push([label, value]);
  };
  if (p['health.last_state'] || p['health.last_run']) row('Last run', `${String(p['health.last_state'] || '').toLowerCase()} · ${p['health.last_run'] || ''}`);
  if (p['health.runs']) row('Runs', `${p['health.runs']}${p['health.failures'] && p['health.failures'] !== '0' ? `, ${p['health.failures']} failed` : ''}`);
  row('Last error', p['health.error']);
  row('Now', p['health.running']);
  if (p['health.avg_minutes']) row('Average duration', `${p['health.avg_minutes']} min`);
  if (p['health.updated'] !== p['usage.last_write']) row('Last changed', p['health.updated']);
  const used = lastUsed(element);
  if (used) row('Last used', withAgo(used));
  if (p['usage.last_read']) row('Last read', withAgo(p['usage.last_read']));
  else if (unused) row('Last read', `not in the last ${windowDays ?? '?'} days`);
  if (p['usage.last_write']) row('Last written', withAgo(p['usage.last_write']));
  if (p['usage.reads'] !== undefined) row('Reads', `${thousands(p['usage.reads'])}${windowDays ? ` in ${windowDays} days` : ''}`);
  if (p['usage.readers'] && p['usage.readers'] !== '0') row('Readers', thousands(p['usage.readers']));
  if (p['cost.dbus']) row('Compute', `${thousands(p['cost.dbus'])} DBU${p['cost.list_usd'] ? ` · ~$${thousands(p['cost.list_usd'])} list price` : ''}`);
  if (rows.length) parts.push(h('table', { class: 'kv' }, rows.map(([label, value]) => h('tr', {}, h('th', {}, label), h('td', {}, value)))));
  return section('health', 'Health and usage', parts, { open: !health || health.level !== 'ok' ? true : false });
}

export function traceHealthNote(trace) {
  const hits = trace?.result?.upstream || trace?.upstream || [];
  const failing = [];
  const root = trace?.root;
  if (root && FAILED_STATES.has(propertiesOf(elementById(root))['health.status'])) failing.push(root);
  for (const hit of hits) {
    const id = typeof hit === 'string' ? hit : hit?.id || hit?.element;
    if (id && id !== root && FAILED_STATES.has(propertiesOf(elementById(id))['health.status']) && !failing.includes(id)) failing.push(id);
  }
  if (!failing.length) return null;
  const links = [];
  failing.forEach((id, i) => {
    if (i) links.push(', ');
    links.push(h('a', { href: '#', onclick: (event) => { event.preventDefault(); goToElement(id); } }, elementById(id)?.name || id));
  });
  return h('div', { class: 'health-line failed' }, h('i', { 'data-icon': 'ui-alert' }),
    failing.length === 1 ? 'A source is' : `${failing.length} sources are`, ' failing: ', links, '. Data here may be out of date.');
}

function collapsedOf(view) {
  return new Set(idList(propertiesOf(view)[PROPERTY_KEYS.collapsed]));
}

function snapTo(value) {
  return healthParts.snapIf ? healthParts.snapIf(value) : value;
}

export async function setCollapsed(ids, collapse) {
  const view = currentView();
  if (!view) return;
  const set = collapsedOf(view);
  const moves = [];
  const resizes = [];
  const nodeOf = new Map(view.nodes.map((node) => [node.element, node]));
  for (const id of ids) {
    if (!collapse) {
      set.delete(id);
      continue;
    }
    set.add(id);
    const outline = state.geometry?.rects?.get(id);
    const node = nodeOf.get(id);
    if (!outline || !outline.boundary || !node) continue;
    moves.push({ element: id, x: snapTo(outline.x), y: snapTo(outline.y) });
    // A size set by hand fitted the open group; the collapsed box takes its own size again.
    if (node.w != null || node.h != null) resizes.push({ op: 'resize_node', view: view.id, element: id, w: null, h: null });
  }
  const ops = [{ op: 'update_view', id: view.id, properties: { [PROPERTY_KEYS.collapsed]: [...set].join(',') } }];
  if (moves.length) ops.push({ op: 'move_nodes', view: view.id, moves }, ...resizes);
  const name = ids.length === 1 ? elementById(ids[0])?.name || 'group' : null;
  const label = name ? `${collapse ? 'Collapse' : 'Expand'} ${name}` : `${collapse ? 'Collapse' : 'Expand'} ${ids.length} groups`;
  await apply({ op: 'batch', ops, label });
}

function groupsByKind(view) {
  const out = new Map();
  if (!view) return out;
  const hasChildren = (id) => (state.childCount?.get?.(id) || 0) > 0;
  // One pass over the chains: views hold thousands of boxes, and asking each box whether any
  // other lies inside it would be quadratic.
  const chains = new Map();
  const holding = new Set();
  for (const node of view.nodes) {
    if (!elementById(node.element)) continue;
    const chain = ancestors(node.element);
    chains.set(node.element, chain);
    for (const id of chain) holding.add(id);
  }
  for (const [own, chain] of chains) {
    const candidates = holding.has(own) ? [own, ...chain] : chain;
    for (const id of candidates) {
      const element = elementById(id);
      if (!element || !hasChildren(id)) continue;
      if (!out.has(element.kind)) out.set(element.kind, new Set());
      out.get(element.kind).add(id);
    }
  }
  return out;
}

export async function collapseKind(kind, collapse) {
  const view = currentView();
  const groups = [...(groupsByKind(view).get(kind) || [])];
  if (!groups.length) {
    toast(`No ${String(kindOf(kind)?.label || kind).toLowerCase()} groups on this view`);
    return;
  }
  if (collapse) {
    const onView = new Set(view.nodes.map((node) => node.element));
    const missing = groups.filter((id) => !onView.has(id));
    if (missing.length) {
      const ops = missing.map((id) => {
        let x = Infinity;
        let y = Infinity;
        for (const [member, rect] of state.geometry?.rects || []) {
          if (rect.boundary || !ancestors(member).includes(id)) continue;
          x = Math.min(x, rect.x);
          y = Math.min(y, rect.y);
        }
        return { op: 'add_to_view', view: view.id, element: id, x: snapTo(Number.isFinite(x) ? x : 0), y: snapTo(Number.isFinite(y) ? y : 0) };
      });
      await apply({ op: 'batch', ops, label: `Show ${missing.length} group${missing.length === 1 ? '' : 's'}` });
      render();
    }
  }
  await setCollapsed(groups, collapse);
  await runCommand('layout');
}

// Lines that ended inside a collapsed group are drawn to the group instead, one line per ordered
// pair of boxes, unless a line already joins the two boxes that way.
function collapsedRelationships(view, shownIds, hiddenMap) {
  if (!hiddenMap || !hiddenMap.size) return [];
  const rels = state.snap?.model?.relationships || [];
  const joined = new Set();
  for (const rel of rels) if (shownIds.has(rel.source) && shownIds.has(rel.target)) joined.add(`${rel.source}>${rel.target}`);
  const rolled = new Map();
  const boxOf = (id) => hiddenMap.get(id) ?? (shownIds.has(id) ? id : null);
  for (const rel of rels) {
    if (propertiesOf(rel)[PROPERTY_KEYS.derived] === 'true') continue;
    const source = boxOf(rel.source);
    const target = boxOf(rel.target);
    if (!source || !target || source === target) continue;
    if (!hiddenMap.has(rel.source) && !hiddenMap.has(rel.target)) continue;
    if (!inWindow(rel)) continue;
    const key = `${source}>${target}`;
    if (joined.has(key)) continue;
    let line = rolled.get(key);
    if (!line) {
      line = { id: `agg:${key}`, kind: rel.kind, source, target, label: '', properties: { [PROPERTY_KEYS.derived]: 'true', merged: 'true' }, count: 0 };
      rolled.set(key, line);
    } else if (line.kind !== rel.kind && flowOf(rel)) {
      line.kind = 'data_flow';
    }
    line.count += 1;
    line.label = line.count > 1 ? `${line.count} links` : '';
  }
  return [...rolled.values()];
}

let latestCache = { snap: undefined, ms: 0 };

function latestSeen() {
  if (latestCache.snap === state.snap) return latestCache.ms;
  let newest = null;
  for (const rel of state.snap?.model?.relationships || []) {
    const ms = parseTime(propertiesOf(rel)['lineage.last_seen']);
    if (ms !== null && (newest === null || ms > newest)) newest = ms;
  }
  latestCache = { snap: state.snap, ms: newest ?? Date.now() };
  return latestCache.ms;
}

// Counted back from the last scan, not from today: a model read a month ago still shows its
// last week of lineage.
function inWindow(rel) {
  if (!state.lineageDays) return true;
  const ms = parseTime(propertiesOf(rel)['lineage.last_seen']);
  if (ms === null) return true;
  return ms >= latestSeen() - state.lineageDays * DAY_MS;
}

function hasLineageTimes() {
  return (state.snap?.model?.relationships || []).some((rel) => propertiesOf(rel)['lineage.last_seen'] !== undefined);
}

export function setLineageWindow(days) {
  const value = Number(days);
  state.lineageDays = days === null || days === '' || !Number.isFinite(value) || value <= 0 ? null : value;
  render();
}

function lineageDisplaySection(view) {
  const groups = groupsByKind(view);
  const times = hasLineageTimes();
  if (!groups.size && !times) return null;
  const collapsed = collapsedOf(view);
  const parts = [];
  if (groups.size) {
    parts.push(h('p', { class: 'hint' }, 'Show groups as single boxes to see the big picture; lines are merged onto them.'));
    for (const [kind, ids] of groups) {
      parts.push(h('div', { class: 'grp-row' },
        h('span', {}, `${kindOf(kind)?.label || kind} (${ids.size})`),
        h('button', { type: 'button', class: 'btn small', onclick: () => collapseKind(kind, true) }, 'Collapse'),
        h('button', { type: 'button', class: 'btn small', onclick: () => collapseKind(kind, false) }, 'Expand')));
    }
  }
  if (collapsed.size) {
    parts.push(h('button', { type: 'button', class: 'link', onclick: () => setCollapsed([...collapsed], false) }, `Expand all (${collapsed.size} collapsed)`));
  }
  if (times) {
    const select = h('select', { 'data-field': 'lineage-window' },
      LINEAGE_WINDOWS.map(([days, label]) => h('option', { value: days === null ? '' : String(days) }, label)));
    select.value = state.lineageDays ? String(state.lineageDays) : '';
    select.addEventListener('change', () => setLineageWindow(select.value || null));
    parts.push(field('Lineage seen in', select));
  }
  return section('lineage-display', 'Grouping and time', parts, { open: collapsed.size > 0 || Boolean(state.lineageDays) });
}

// The command `health` is the command table's, answered once `toggleHealth` exists; the trace
// panel imports `traceHealthNote`.
defineFeature('health', {
  keys: { showHealth: readShowHealth(), lineageDays: null },
  renderers: [
    {
      order: 95,
      on: ['all'],
      render: () => {
        const button = document.getElementById('health-btn');
        button?.classList.toggle('active', state.showHealth);
        button?.setAttribute('aria-pressed', String(state.showHealth));
      },
    },
  ],
});
