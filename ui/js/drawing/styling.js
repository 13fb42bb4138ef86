'use strict';

// Looks beyond the colour of a kind: a box's own colour and border, the lifecycle with its look
// and the current/target state filter, colouring a whole view by a property with its legend, and
// notes and text labels. All of it is element and view properties, so it travels with the model;
// the drawing code asks here for colours, outlines, classes and visibility.

import { attach, lend, takenParts } from '../registry.js';
import { PROPERTY_KEYS } from '../property-keys.js';
import { cssVar, escapeHtml, h, s, toast } from '../base/dom.js';
import {
  currentView, defineFeature, elementById, info, kindOf, model, previewRecord, state, tokenOf,
} from '../base/state.js';
import { geometryParts, propertiesOf } from '../base/geometry.js';
import { fitTo, sizeToFit, wrapTo } from '../base/text.js';

attach('drawing/styling');
lend(geometryParts, { hiddenByState });

// What the looks take from later features, lent by them as they load: the certification, health,
// last-read and usage rules (health), the time of an element (portfolio), the colour picker, the
// canvas's redraw of changed records, the form controls their fields are built from, and an
// element's ancestors (the graph).
export const stylingParts = takenParts({
  certLabels: null, healthOf: null, lastReadBucket: null, lastReadOrder: null, hasUsage: null,
  usageFilters: null, usageHiddenCount: null, timeOf: null, timeInfo: null, colorPicker: null,
  redrawChangedRecords: null, field: null, selectInput: null, ancestors: null,
});

// A stored colour is a token name or "#" and six hex digits. Properties are free text, and the
// value lands inside style attributes, so anything else (a pasted "red;fill:url(...)") is
// treated as no colour at all rather than as extra declarations.
export function safeColor(value) {
  const text = String(value || '');
  return /^#[0-9a-f]{6}$/i.test(text) || /^[a-z][a-z0-9-]*$/i.test(text) ? text : '';
}

// The design standards a view can be drawn in (the design dialog offers them).
export const DESIGNS = [
  { id: 'azure', label: 'Microsoft Azure', family: 'Cloud vendors', font: '"Segoe UI", "Segoe UI Web (West European)", Arial, sans-serif', colors: ['#0078d4', '#008575', '#c19c00', '#5c2d91', '#d13438', '#107c10', '#605e5c', '#243a5e'], box: 'icon', group: 'outline', corners: 'square', routing: 'orthogonal', line: '#505050', lineWidth: 1.25, about: 'Azure Architecture Center style: service icons with the name underneath, Segoe UI, thin grey groups, orthogonal single-ended arrows.' },
  { id: 'aws', label: 'AWS', family: 'Cloud vendors', font: '"Amazon Ember", Arial, Helvetica, sans-serif', colors: ['#8c4fff', '#01a88d', '#ed7100', '#c925d1', '#dd344c', '#7aa116', '#232f3e', '#e7157b'], box: 'icon', group: 'vendor', corners: 'square', routing: 'orthogonal', line: '#000000', lineWidth: 1.5, arrowStyle: 'open', about: 'AWS Architecture Icons style: category-coloured icons, labels below, coloured group borders with a tab label, bold black open arrows.' },
  { id: 'gcp', label: 'Google Cloud', family: 'Cloud vendors', font: '"Google Sans", Roboto, Arial, sans-serif', colors: ['#4285f4', '#12b5cb', '#f9ab00', '#a142f4', '#ea4335', '#34a853', '#5f6368', '#1a73e8'], box: 'card', group: 'zone', corners: 'rounded', routing: 'orthogonal', line: '#4285f4', lineWidth: 1.5, about: 'Google Cloud style: white product cards with a soft shadow, shaded grey zones, Google blue lines.' },
  { id: 'databricks', label: 'Databricks', family: 'Cloud vendors', font: '"DM Sans", Arial, sans-serif', colors: ['#1b3139', '#00a972', '#ffab00', '#98102a', '#ff3621', '#00a972', '#5a6f77', '#2272b4'], box: 'card', group: 'band', corners: 'rounded', routing: 'curved', line: '#1b3139', lineWidth: 1.4, about: 'Databricks style: navy and lava, medallion-friendly colours, rounded cards.' },
  { id: 'c4', label: 'C4 model', family: 'Notations', font: 'Arial, Helvetica, sans-serif', colors: ['#1168bd', '#438dd5', '#85bbf0', '#08427b', '#999999', '#438dd5', '#999999', '#1168bd'], box: 'filled', group: 'dashed', corners: 'rounded', routing: 'straight', line: '#707070', lineWidth: 1.2, dash: '6 4', about: 'C4 model style: filled boxes in the C4 blues, [type: technology] under each name, dashed boundaries, labelled arrows and a key.' },
  { id: 'archimate', label: 'ArchiMate 3.2', family: 'Notations', font: 'Arial, Helvetica, sans-serif', colors: ['#0b6fa4', '#2b8a3e', '#b58900', '#5c5cb8', '#b03a2e', '#2b8a3e', '#555555', '#3949ab'], box: 'archimate', group: 'dashed', corners: 'square', routing: 'orthogonal', line: '#000000', lineWidth: 1, about: 'The Open Group’s ArchiMate colours by layer: business yellow, application blue, technology green, motivation purple; square boxes, thin black lines.' },
  { id: 'visio', label: 'Visio / Office', family: 'Business', font: 'Calibri, "Segoe UI", Arial, sans-serif', colors: ['#4472c4', '#5b9bd5', '#ffc000', '#7030a0', '#ed7d31', '#70ad47', '#7f7f7f', '#264478'], box: 'filled', group: 'outline', corners: 'square', routing: 'orthogonal', line: '#595959', lineWidth: 1.25, about: 'Microsoft Office theme colours as in Visio and PowerPoint: filled shapes, white text, Calibri, right-angle connectors.' },
  { id: 'executive', label: 'Executive / board', family: 'Business', font: '"Segoe UI", Calibri, Arial, sans-serif', colors: ['#0b2545', '#13315c', '#b08d57', '#4f5d75', '#a4243b', '#2e6f40', '#8d99ae', '#1b3a5c'], box: 'minimal', group: 'band', corners: 'square', routing: 'straight', line: '#8d99ae', lineWidth: 1.2, about: 'Board-room style: navy and one accent, no icons, square cards with a colour bar, generous spacing, quiet straight lines.' },
];

// The design standard the view is drawn in, or null for the app's own look.
export function designOf(view = currentView()) {
  const id = view?.properties?.[PROPERTY_KEYS.styleDesign];
  return (id && DESIGNS.find((design) => design.id === id)) || null;
}

const COLOR_TOKENS = ['blue', 'teal', 'green', 'amber', 'coral', 'purple', 'indigo', 'gray'];
const HASH_TOKENS = ['blue', 'teal', 'purple', 'amber', 'coral', 'green', 'indigo'];

const LIFECYCLE = [
  ['plan', 'Planned', 'blue'],
  ['build', 'Being built', 'purple'],
  ['live', 'Live', 'green'],
  ['sunset', 'Phasing out', 'amber'],
  ['retired', 'Retired', 'gray'],
];

const COLOR_BY = [
  ['', 'Kind (default)'],
  ['lifecycle', 'Lifecycle'],
  ['health', 'Health'],
  ['certification', 'Certification'],
  ['owner', 'Owner (team)'],
  ['lastread', 'Last read'],
  ['time', 'TIME (portfolio)'],
  ['technology', 'Technology'],
  ['domain', 'Area'],
];

const STATES = [
  ['', 'Everything'],
  ['current', 'Current state (as-is)'],
  ['target', 'Target state (to-be)'],
];

const STATE_HIDES = { current: new Set(['plan', 'build', 'retired']), target: new Set(['sunset', 'retired']) };

const HEALTH_COLORS = { failed: ['Failed', 'coral'], blocked: ['Upstream failure', 'amber'], warning: ['Recent failures', 'amber'], ok: ['Healthy', 'green'] };
const CERT_TOKENS = { certified: 'green', warning: 'amber', deprecated: 'coral' };
const CERT_FALLBACK = { certified: 'Certified: trusted for reporting', warning: 'Use with care: under review', deprecated: 'Deprecated: do not build on this' };
const READ_ORDER = ['Read this week', 'Read this month', 'Read 1–3 months ago', 'Not read for over 3 months', 'Not read in the window'];

// Keys offered for "colour by a property" leave out what the system itself keeps per element.
// `source.` holds what an import read from the file it came from (a diagram shape's style), not a
// property a user would colour by.
const COLOR_BY_SKIP_PREFIXES = ['key.', 'style.', 'code.', 'lineage.', 'points.', 'health.', 'usage.', 'cost.', 'uc.', 'adr.', 'source.'];
const COLOR_BY_SKIP_KEYS = new Set(['source', 'lifecycle', 'certification', 'owner']);

const viewOrOpen = (view) => (view === undefined ? currentView() : view);

function lifecycleOf(e) {
  return propertiesOf(e)[PROPERTY_KEYS.lifecycle] || '';
}

export function hashToken(text) {
  let h = 0;
  for (const ch of String(text)) h = (h * 31 + ch.charCodeAt(0)) % 4294967296;
  return HASH_TOKENS[h % HASH_TOKENS.length];
}

function ancestorIds(id) {
  if (stylingParts.ancestors) return stylingParts.ancestors(id).map((item) => (typeof item === 'object' && item ? item.id : item));
  const chain = [];
  const seen = new Set([id]);
  for (let parent = elementById(id)?.parent; parent != null && !seen.has(parent); parent = elementById(parent)?.parent) {
    seen.add(parent);
    chain.push(parent);
  }
  return chain;
}

function ownerOf(e) {
  if (!e) return '';
  const relationships = model()?.relationships || [];
  for (const id of [e.id, ...ancestorIds(e.id)]) {
    const owned = relationships.find((rel) => rel.kind === 'owned_by' && rel.source === id);
    if (owned) return elementById(owned.target)?.name || '';
  }
  return propertiesOf(e).owner || '';
}

function certificationValue(value) {
  const labels = stylingParts.certLabels ? stylingParts.certLabels() : CERT_FALLBACK;
  const full = (labels instanceof Map ? labels.get(value) : labels[value]) || '';
  return [full ? full.split(':')[0] : value, CERT_TOKENS[value] || 'gray'];
}

function colorValue(by, e) {
  const p = propertiesOf(e);
  if (by === 'lifecycle') {
    const found = LIFECYCLE.find(([value]) => value === lifecycleOf(e));
    return found ? [found[1], found[2]] : null;
  }
  if (by === 'health') {
    const level = stylingParts.healthOf ? stylingParts.healthOf(e) : null;
    const name = typeof level === 'string' ? level : level?.level;
    return HEALTH_COLORS[name] ? [...HEALTH_COLORS[name]] : null;
  }
  if (by === 'certification') return p.certification ? certificationValue(p.certification) : null;
  if (by === 'owner') {
    const owner = ownerOf(e);
    return owner ? [owner, hashToken(owner)] : null;
  }
  if (by === 'lastread') {
    const bucket = stylingParts.lastReadBucket ? stylingParts.lastReadBucket(e) : null;
    return bucket ? [bucket[0] ?? bucket.label, bucket[1] ?? bucket.token] : null;
  }
  if (by === 'time') {
    const value = stylingParts.timeOf ? stylingParts.timeOf(e) : '';
    const info = value && stylingParts.timeInfo ? stylingParts.timeInfo(value) : null;
    return info ? [info.label ?? info[0], info.token ?? info[1]] : null;
  }
  if (by === 'technology') return e?.technology ? [e.technology, hashToken(e.technology)] : null;
  if (by === 'domain') {
    const domain = kindOf(e?.kind)?.domain;
    return [info.domains.get(domain)?.label || domain || '', tokenOf(e?.kind) || 'gray'];
  }
  if (typeof by === 'string' && by.startsWith('prop:')) {
    const value = p[by.slice(5)];
    return value ? [value, hashToken(value)] : null;
  }
  return null;
}

export function nodeToken(e, view = currentView()) {
  const own = safeColor(propertiesOf(e)[PROPERTY_KEYS.styleColor]);
  if (own) return own;
  const by = propertiesOf(view)[PROPERTY_KEYS.styleColorBy];
  if (by) return safeColor(colorValue(by, e)?.[1]) || 'gray';
  return tokenOf(e?.kind) || 'blue';
}

export function nodeOutline(e, view = currentView()) {
  const parts = [];
  if (safeColor(propertiesOf(e)[PROPERTY_KEYS.styleColor]) || propertiesOf(view)[PROPERTY_KEYS.styleColorBy]) parts.push(`stroke:${cssVar(nodeToken(e, view))};stroke-width:2`);
  const dash = borderDash(e);
  if (dash) parts.push(dash);
  return parts.join(';');
}

// The dash of the box's own border, else of its lifecycle; every way of drawing a box uses it.
export function borderDash(e) {
  const lifecycle = lifecycleOf(e);
  const border = propertiesOf(e)[PROPERTY_KEYS.styleBorder] || (lifecycle === 'plan' || lifecycle === 'build' ? 'dashed' : '');
  if (border === 'dashed') return 'stroke-dasharray:7 4';
  if (border === 'dotted') return 'stroke-dasharray:2 3';
  return '';
}

// The value becomes a class name: only a known lifecycle does, so a stored text cannot add
// classes of its own.
export function lifecycleClass(e) {
  const lifecycle = lifecycleOf(e);
  let classes = LIFECYCLE.some(([value]) => value === lifecycle) ? ` lc-${lifecycle}` : '';
  if (Number(propertiesOf(e)['secret.copies']) > 1) classes += ' sec-copies';
  return classes;
}

export function hiddenByState(e, view = currentView()) {
  const filter = propertiesOf(view)['state.show'];
  const lifecycle = lifecycleOf(e);
  if (!filter || !lifecycle) return false;
  return STATE_HIDES[filter]?.has(lifecycle) || false;
}

function drawnAsGroup(id, view) {
  if (view && view.id === state.viewId && state.geometry) return state.geometry.boundaries.has(id);
  return (model()?.elements || []).some((other) => other.parent === id && view?.nodes.some((node) => node.element === other.id));
}

function legendEntries(view = currentView()) {
  const by = propertiesOf(view)[PROPERTY_KEYS.styleColorBy];
  if (!view || !by) return [];
  const found = new Map();
  let missing = 0;
  for (const node of view.nodes) {
    const e = elementById(node.element);
    if (!e || drawnAsGroup(e.id, view)) continue;
    const value = colorValue(by, e);
    if (value) found.set(value[0], value[1]);
    else missing += 1;
  }
  const entries = [...found];
  if (by === 'lifecycle') {
    const order = LIFECYCLE.map(([, label]) => label);
    entries.sort((a, b) => order.indexOf(a[0]) - order.indexOf(b[0]));
  } else if (by === 'lastread') {
    const order = stylingParts.lastReadOrder ? [...stylingParts.lastReadOrder()] : READ_ORDER;
    entries.sort((a, b) => order.indexOf(a[0]) - order.indexOf(b[0]));
  } else {
    entries.sort((a, b) => String(a[0]).localeCompare(String(b[0])));
  }
  if (missing) entries.push(['Not set', 'gray']);
  return entries;
}

function legendTitle(view = currentView()) {
  const by = propertiesOf(view)[PROPERTY_KEYS.styleColorBy] || '';
  if (by.startsWith('prop:')) return by.slice(5);
  return COLOR_BY.find(([value]) => value === by)?.[1] || by;
}

export function swatchColor(token) {
  const safe = safeColor(token) || 'gray';
  return safe.startsWith('#') ? safe : cssVar(safe);
}

function renderLegend() {
  const host = document.getElementById('canvas-wrapper');
  if (!host) return;
  let legend = document.getElementById('legend');
  if (!legend) {
    legend = h('div', { id: 'legend', class: 'legend' });
    host.append(legend);
  }
  const entries = legendEntries();
  legend.hidden = !entries.length;
  if (!entries.length) {
    legend.replaceChildren();
    return;
  }
  legend.replaceChildren(
    h('b', {}, legendTitle(currentView())),
    ...entries.map(([label, token]) => h('div', { class: 'legend-row' }, h('span', { class: 'sw', style: `background:${swatchColor(token)}` }), h('span', {}, label))),
  );
}

// Exports paste markup into an SVG file: every model text is escaped (escapeHtml), and a colour
// is a token's computed value or a checked "#rrggbb".

function tokenValue(token) {
  const safe = safeColor(token) || 'gray';
  if (safe.startsWith('#')) return safe;
  const computed = getComputedStyle(document.body).getPropertyValue(`--${safe}`).trim();
  return /^#[0-9a-f]{3,8}$|^rgba?\([0-9., ]+\)$/i.test(computed) ? computed : safe;
}

export function legendSvg(x, y) {
  const entries = legendEntries();
  if (!entries.length) return '';
  const longest = Math.max(...entries.map(([label]) => [...String(label)].length));
  const width = 40 + 6.5 * longest;
  const height = 40 + 18 * entries.length;
  const parts = [
    `<g class="legend">`,
    `<rect x="${x}" y="${y}" width="${width}" height="${height}" rx="8" fill="#ffffff" stroke="#e2e5ee"/>`,
    `<text x="${x + 12}" y="${y + 19}" font-size="11" font-weight="700" font-family="system-ui" fill="#1a1d26">${escapeHtml(legendTitle(currentView()))}</text>`,
  ];
  entries.forEach(([label, token], i) => {
    parts.push(`<rect x="${x + 12}" y="${y + 30 + 18 * i}" width="12" height="12" rx="3" fill="${escapeHtml(tokenValue(token))}"/>`);
    parts.push(`<text x="${x + 30}" y="${y + 40 + 18 * i}" font-size="11" font-family="system-ui" fill="#4a5068">${escapeHtml(label)}</text>`);
  });
  parts.push('</g>');
  return parts.join('');
}

export function drawAnnotation(e, r, selClass, attrs = {}, handle = null) {
  const { w, h: height } = r;
  const description = e.description || '';
  if (e.kind === 'text_label') {
    const group = s('g', { ...attrs, class: `node annotation text-label ${selClass || ''}`.trim() });
    group.append(s('rect', { class: 'card-bg annotation-hit', width: w, height, rx: 4 }));
    group.append(s('text', { class: 'tl-title', x: 4, y: 22 }, fitTo(e.name, w - 8, 'tl-title')));
    if (description) {
      wrapTo(description, w - 8, 'tl-body', Math.max(1, Math.floor((height - 34) / 15))).forEach((line, i) => group.append(s('text', { class: 'tl-body', x: 4, y: 42 + 15 * i }, line)));
    }
    if (handle) group.append(handle);
    return group;
  }
  const fold = 14;
  const color = cssVar(safeColor(propertiesOf(e)[PROPERTY_KEYS.styleColor]) || 'amber');
  const group = s('g', { ...attrs, class: `node annotation note ${selClass || ''}`.trim() });
  group.append(s('title', {}, description ? `${e.name}\n\n${description}` : e.name));
  group.append(s('path', { class: 'note-bg', d: `M0,0L${w - fold},0L${w},${fold}L${w},${height}L0,${height}Z`, style: `fill:${color};fill-opacity:0.18;stroke:${color}` }));
  group.append(s('path', { class: 'note-fold', d: `M${w - fold},0L${w - fold},${fold}L${w},${fold}`, style: `fill:none;stroke:${color}` }));
  const most = Math.max(1, Math.floor((height - 40) / 14));
  if (description) {
    group.append(s('text', { class: 'note-title', x: 10, y: 20 }, fitTo(e.name, w - 26, 'note-title')));
    wrapTo(description, w - 22, 'note-body', most).forEach((line, i) => group.append(s('text', { class: 'note-body', x: 10, y: 38 + 14 * i }, line)));
  } else {
    wrapTo(e.name, w - 22, 'note-body', most).forEach((line, i) => group.append(s('text', { class: 'note-body', x: 10, y: 22 + 14 * i }, line)));
  }
  if (handle) group.append(handle);
  return group;
}

export function styleFields(e, update) {
  const p = propertiesOf(e);
  const own = safeColor(p[PROPERTY_KEYS.styleColor]);
  const store = (changes) => update({ properties: { ...p, ...changes } });
  const choose = h('button', { type: 'button', class: 'btn color-choice', title: 'Choose a colour (RGB, hex or theme colour)' },
    h('span', { class: 'sw', style: `background:${swatchColor(nodeToken(e))}` }), own ? 'Custom' : 'Automatic');
  choose.addEventListener('click', () => {
    if (!stylingParts.colorPicker) return;
    stylingParts.colorPicker(choose, own.startsWith('#') ? own : '#2563eb', {
      title: 'Box colour',
      preview: (colour) => {
        previewRecord(e, { properties: { ...p, [PROPERTY_KEYS.styleColor]: safeColor(colour) } });
        // Only this box's look changed: its box and lines are drawn again, not the whole view.
        stylingParts.redrawChangedRecords({ elements: new Set([e.id]), relationships: new Set() });
      },
      commit: (colour) => store({ [PROPERTY_KEYS.styleColor]: safeColor(colour) }),
    });
  });
  const swatches = h('div', { class: 'token-swatches' },
    ...COLOR_TOKENS.map((token) => h('button', { type: 'button', class: `tok${own === token ? ' on' : ''}`, title: token, style: `background:${cssVar(token)}`, onclick: () => store({ [PROPERTY_KEYS.styleColor]: token }) })));
  const rows = [h('div', { class: 'color-field' }, stylingParts.field('Colour', choose), swatches, own ? h('button', { type: 'button', class: 'link', onclick: () => store({ [PROPERTY_KEYS.styleColor]: '' }) }, 'Reset') : null)];
  if (kindOf(e.kind)?.domain !== 'annotation') {
    const group = drawnAsGroup(e.id, currentView());
    const borders = group ? [['', 'Dashed (group)'], ['solid', 'Solid'], ['dotted', 'Dotted']] : [['', 'Solid'], ['dashed', 'Dashed'], ['dotted', 'Dotted']];
    rows.push(h('div', { class: 'field-row' },
      stylingParts.field('Border', stylingParts.selectInput('style-border', p[PROPERTY_KEYS.styleBorder] || '', borders.map(([value, label]) => h('option', { value }, label)), (value) => store({ [PROPERTY_KEYS.styleBorder]: value }))),
      stylingParts.field('Lifecycle', stylingParts.selectInput('lifecycle', lifecycleOf(e), [h('option', { value: '' }, 'Not set'), ...LIFECYCLE.map(([value, label]) => h('option', { value }, label))], (value) => store({ [PROPERTY_KEYS.lifecycle]: value })))));
  }
  if (currentView()?.nodes.some((node) => node.element === e.id)) {
    rows.push(h('div', { class: 'btn-row' },
      h('button', { type: 'button', class: 'btn', title: 'Make the box big enough to show its whole name and description', onclick: () => sizeToFit([e.id]) }, h('i', { 'data-icon': 'ui-fit' }), 'Size to fit text'),
      h('span', { class: 'hint' }, 'or drag the box’s corner')));
  }
  return rows;
}

function colorByKeys(view) {
  const keys = new Set();
  for (const node of view.nodes) {
    for (const key of Object.keys(propertiesOf(elementById(node.element)))) {
      if (COLOR_BY_SKIP_KEYS.has(key) || COLOR_BY_SKIP_PREFIXES.some((prefix) => key.startsWith(prefix))) continue;
      keys.add(key);
    }
  }
  return [...keys].sort();
}

export function viewStyleFields(view, update) {
  const p = propertiesOf(view);
  const stored = p[PROPERTY_KEYS.styleColorBy] || '';
  const keys = colorByKeys(view);
  const options = COLOR_BY.map(([value, label]) => h('option', { value }, label));
  if (keys.length) options.push(h('optgroup', { label: 'A property' }, ...keys.map((key) => h('option', { value: `prop:${key}` }, key))));
  const known = COLOR_BY.some(([value]) => value === stored) || keys.some((key) => `prop:${key}` === stored);
  if (stored && !known) options.push(h('option', { value: stored }, stored));
  const store = (key, value) => update({ properties: { [key]: value } });
  return [
    h('div', { class: 'field-row' },
      stylingParts.field('Colour boxes by', stylingParts.selectInput('view-color-by', stored, options, (value) => store(PROPERTY_KEYS.styleColorBy, value))),
      stylingParts.field('Show', stylingParts.selectInput('view-state', p['state.show'] || '', STATES.map(([value, label]) => h('option', { value }, label)), (value) => store('state.show', value)))),
    usageFilterField(view, update),
  ];
}

function usageFilterField(view, update) {
  if (!stylingParts.hasUsage || !stylingParts.usageFilters) return null;
  if (!view.nodes.some((node) => stylingParts.hasUsage(elementById(node.element) || {}))) return null;
  const hiddenNow = stylingParts.usageHiddenCount ? stylingParts.usageHiddenCount(view) : 0;
  const choose = async (value) => {
    await update({ properties: { 'usage.hide': value } });
    const n = stylingParts.usageHiddenCount ? stylingParts.usageHiddenCount() : 0;
    toast(value ? `${n} table${n === 1 ? '' : 's'} hidden by when they were last read` : 'Showing every table');
  };
  return h('div', {},
    stylingParts.field('Unused tables', stylingParts.selectInput('view-usage', propertiesOf(view)['usage.hide'] || '', [...stylingParts.usageFilters()].map(([value, label]) => h('option', { value }, label)), choose)),
    hiddenNow ? h('p', { class: 'hint' }, `${hiddenNow} hidden on this view`) : null);
}

defineFeature('styling', { renderers: [{ order: 90, on: ['drawn', 'all'], render: () => renderLegend() }] });
