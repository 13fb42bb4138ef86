'use strict';
// The application portfolio: the Portfolio and Capability sections of the inspector, the
// portfolio dialog (fit matrix, sortable list, CSV) and the capability heat map. The figures come
// from the back end's `portfolio` command; what the user sets here is stored as ordinary element
// properties, so connectors and owner surveys fill the same fields.

import { attach, lend } from '../registry.js';
import { cssVar, h, s } from '../base/dom.js';
import { model } from '../base/state.js';
import { call, saveText } from '../base/backend.js';
import { fit } from '../base/text.js';
import { stylingParts } from '../drawing/styling.js';
import { commandParts } from '../shell/commands.js';
import { field, selectInput, textInput } from '../shell/form-controls.js';
import { inspectorParts, section } from '../panels/inspector.js';
import { dialogActions, openDialog, sharedDialog } from '../panels/dialogs.js';
import { goToElement } from '../panels/issues.js';

attach('features/portfolio');
lend(stylingParts, { timeOf, timeInfo });
lend(commandParts, { capabilityHeatMap, portfolioDialog });
lend(inspectorParts, { portfolioSection });

const TIME = Object.freeze([
  { value: 'invest', label: 'Invest', token: 'green', description: 'Keep and develop: the business needs it and it is sound.' },
  { value: 'tolerate', label: 'Tolerate', token: 'blue', description: 'Keep as it is: sound, but of little value to the business.' },
  { value: 'migrate', label: 'Migrate', token: 'amber', description: 'Move to something better: needed, but on weak technology.' },
  { value: 'eliminate', label: 'Eliminate', token: 'coral', description: 'Retire: little value and weak technology.' },
]);

// More than the application-like kinds the back end lists: databases and reports have owners,
// costs and retirement dates too, they are just not plotted.
const PORTFOLIO_KINDS = new Set([
  'software_system', 'application', 'service', 'user_interface', 'api', 'container',
  'data_product', 'data_warehouse', 'database', 'data_lake', 'report', 'model_endpoint',
]);

const HEAT_MEASURES = Object.freeze([
  { key: 'heat', label: 'Needs attention', description: 'Gap to target, weak technology and applications to migrate or eliminate, weighted by importance.' },
  { key: 'gap', label: 'Maturity gap', description: 'Target maturity minus maturity now.' },
  { key: 'maturity', label: 'Maturity now', description: 'How well the business can do it today (1–5).' },
  { key: 'avg_technical_fit', label: 'Technical fit', description: 'Average technical fit of the applications that realise it.' },
  { key: 'apps', label: 'Applications', description: 'How many applications realise it (many can mean overlap).' },
  { key: 'cost', label: 'Cost', description: 'Yearly cost of the applications that realise it.' },
]);

const CRITICALITIES = ['low', 'medium', 'high', 'mission critical'];
const CSV_FORMULA_START = /^[=+\-@]/;

// The page reads 1 to 5 only: an unset select is the empty text, which must not count as 0.
function scoreOf(element, key) {
  const raw = element?.properties?.[key];
  if (raw === undefined || raw === null || String(raw).trim() === '') return null;
  const value = Number(raw);
  return Number.isFinite(value) && value >= 1 && value <= 5 ? value : null;
}

function timeInfo(value) {
  const wanted = typeof value === 'string' ? value : value?.value;
  return TIME.find((row) => row.value === wanted);
}

function suggestedTime(business, technical) {
  if (business >= 3) return technical >= 3 ? 'invest' : 'migrate';
  return technical >= 3 ? 'tolerate' : 'eliminate';
}

// The recorded TIME category, else the one the two fits suggest; `suggested` tells them apart.
function timeOf(element) {
  const recorded = String(element?.properties?.['apm.time'] || '').toLowerCase();
  if (timeInfo(recorded)) return { value: recorded, suggested: false, toString: () => recorded };
  const business = scoreOf(element, 'apm.business_fit');
  const technical = scoreOf(element, 'apm.technical_fit');
  if (business === null || technical === null) return null;
  const value = suggestedTime(business, technical);
  return { value, suggested: true, toString: () => value };
}

function knownCurrency(code) {
  if (typeof Intl.supportedValuesOf !== 'function') return true;
  return Intl.supportedValuesOf('currency').includes(String(code).toUpperCase());
}

function money(n, currency) {
  if (n === null || n === undefined || !Number.isFinite(n)) return '';
  const code = currency || model()?.properties?.['cost.currency'] || 'USD';
  try {
    if (!knownCurrency(code)) throw new RangeError(code);
    return new Intl.NumberFormat(undefined, {
      style: 'currency',
      currency: code,
      maximumFractionDigits: 0,
      minimumFractionDigits: 0,
      notation: Math.abs(n) >= 1e6 ? 'compact' : 'standard',
    }).format(n);
  } catch {
    return `${Math.round(n).toLocaleString()} ${code}`;
  }
}

function scoreSelect(element, key, props) {
  const current = element.properties?.[key] ?? '';
  return selectInput(
    key,
    current,
    [h('option', { value: '' }, '—'), ...[1, 2, 3, 4, 5].map((score) => h('option', { value: String(score) }, String(score)))],
    (value) => props({ [key]: value }),
  );
}

function capabilitySection(element, props) {
  const now = scoreOf(element, 'cap.maturity');
  const target = scoreOf(element, 'cap.target_maturity');
  let gap = null;
  if (now !== null && target !== null) {
    const levels = target - now;
    gap = levels > 0 ? `${levels} level${levels === 1 ? '' : 's'} to go` : 'At target';
  }
  return section(
    'capability',
    'Capability',
    [
      h('div', { class: 'field-row' },
        field('Maturity now', scoreSelect(element, 'cap.maturity', props)),
        field('Target maturity', scoreSelect(element, 'cap.target_maturity', props))),
      h('div', { class: 'field-row' },
        field('Strategic importance', scoreSelect(element, 'cap.importance', props)),
        gap === null ? null : field('Gap', h('output', { 'data-field': 'cap-gap' }, gap))),
      h('p', { class: 'hint' }, 'Applications that realise this capability are linked with Realizes. Model → Capability heat map shows them all.'),
    ],
    { open: false },
  );
}

function lifecycleField(element, label, key, placeholder, props) {
  return field(label, textInput(key, element.properties?.[key] ?? '', (value) => props({ [key]: value.trim() }), { placeholder }));
}

function applicationSection(element, props) {
  const properties = element.properties || {};
  const time = timeOf(element);
  const info = time ? timeInfo(time) : null;
  const timeSelect = selectInput(
    'apm.time',
    String(properties['apm.time'] || '').toLowerCase(),
    [
      h('option', { value: '' }, time?.suggested ? `Suggested: ${info.label}` : '—'),
      ...TIME.map((row) => h('option', { value: row.value }, row.label)),
    ],
    (value) => props({ 'apm.time': value }),
  );
  const criticality = selectInput(
    'apm.criticality',
    properties['apm.criticality'] ?? '',
    [h('option', { value: '' }, '—'), ...CRITICALITIES.map((level) => h('option', { value: level }, level))],
    (value) => props({ 'apm.criticality': value }),
  );
  const open = ['apm.time', 'apm.business_fit', 'lifecycle.retire', 'cost.annual'].some((key) => String(properties[key] ?? '') !== '');
  return section(
    'portfolio',
    'Portfolio',
    [
      h('div', { class: 'field-row' },
        field('Business fit', scoreSelect(element, 'apm.business_fit', props)),
        field('Technical fit', scoreSelect(element, 'apm.technical_fit', props))),
      h('div', { class: 'field-row' }, field('TIME', timeSelect), field('Criticality', criticality)),
      info ? h('p', { class: 'hint', 'data-field': 'time-hint' }, `${info.label}${time.suggested ? ' (from the fits)' : ''}: ${info.description}`) : null,
      h('div', { class: 'field-row' },
        lifecycleField(element, 'Planned from', 'lifecycle.plan', '2026-Q1', props),
        lifecycleField(element, 'Live from', 'lifecycle.live', '2021', props)),
      h('div', { class: 'field-row' },
        lifecycleField(element, 'Phasing out from', 'lifecycle.sunset', '2027-06', props),
        lifecycleField(element, 'Retire by', 'lifecycle.retire', '2027-12', props)),
      h('div', { class: 'field-row' },
        lifecycleField(element, 'Yearly cost', 'cost.annual', '120000', props),
        lifecycleField(element, 'Users', 'apm.users', 'e.g. 1,200 or Finance', props)),
    ],
    { open },
  );
}

function portfolioSection(element, props) {
  if (!element) return null;
  if (element.kind === 'capability') return capabilitySection(element, props);
  if (PORTFOLIO_KINDS.has(element.kind)) return applicationSection(element, props);
  return null;
}

function appTime(app) {
  return app.time || app.time_suggested || '';
}

function goFromDialog(id) {
  sharedDialog().close('close');
  goToElement(id);
}

const MATRIX = Object.freeze({ width: 760, height: 440, margin: 46 });

function matrixX(score) {
  return MATRIX.margin + ((score - 0.5) / 5) * (MATRIX.width - 2 * MATRIX.margin);
}

function matrixY(score) {
  return MATRIX.height - MATRIX.margin - ((score - 0.5) / 5) * (MATRIX.height - 2 * MATRIX.margin);
}

// Where the n-th application on one pair of fits sits: a sunflower spiral around the spot, so
// that any number of them stay apart without a layout pass.
function fanOut(x, y, n) {
  const distance = 14 * Math.sqrt(n);
  return { x: x + distance * Math.cos(n * 2.4), y: y + distance * Math.sin(n * 2.4) };
}

function appTooltip(app) {
  const info = timeInfo(appTime(app));
  return [
    app.name,
    `Business fit ${app.business_fit} · technical fit ${app.technical_fit}`,
    info ? `${info.label}${app.time ? '' : ' (suggested)'}` : appTime(app),
    app.cost_total ? `${money(app.cost_total)} a year` : '',
    app.owner ? `Owner: ${app.owner}` : '',
  ].filter(Boolean).join('\n');
}

function portfolioMatrix(data) {
  const { width, height, margin } = MATRIX;
  const split = { x: matrixX(3), y: matrixY(3) };
  const quadrants = [
    ['invest', split.x, margin, width - margin - split.x, split.y - margin],
    ['migrate', margin, margin, split.x - margin, split.y - margin],
    ['tolerate', split.x, split.y, width - margin - split.x, height - margin - split.y],
    ['eliminate', margin, split.y, split.x - margin, height - margin - split.y],
  ];
  const svg = s('svg', { viewBox: `0 0 ${width} ${height}`, width, height, role: 'img', 'aria-label': 'Portfolio matrix', class: 'pf-matrix' });
  for (const [value, x, y, w, hgt] of quadrants) {
    const info = timeInfo(value);
    svg.append(
      s('rect', { x, y, width: w, height: hgt, fill: cssVar(info.token), 'fill-opacity': 0.07 }),
      s('text', { x: x + 10, y: y + 20, fill: cssVar(info.token), 'font-size': 12, 'font-weight': 700 }, info.label),
    );
  }
  svg.append(
    s('line', { x1: split.x, y1: margin, x2: split.x, y2: height - margin, stroke: cssVar('gray'), 'stroke-dasharray': '4 3' }),
    s('line', { x1: margin, y1: split.y, x2: width - margin, y2: split.y, stroke: cssVar('gray'), 'stroke-dasharray': '4 3' }),
    s('text', { x: width / 2, y: height - 12, 'text-anchor': 'middle', 'font-size': 12 }, 'Technical fit →'),
    s('text', { x: 0, y: 0, transform: `translate(16 ${height / 2}) rotate(-90)`, 'text-anchor': 'middle', 'font-size': 12 }, 'Business fit →'),
  );
  const plotted = data.apps.filter((app) => Number.isFinite(app.business_fit) && Number.isFinite(app.technical_fit));
  const largest = Math.max(1, ...plotted.map((app) => app.cost_total || 0));
  const taken = new Map();
  for (const app of plotted) {
    const spot = `${app.business_fit}|${app.technical_fit}`;
    const n = taken.get(spot) || 0;
    taken.set(spot, n + 1);
    const { x, y } = fanOut(matrixX(app.technical_fit), matrixY(app.business_fit), n);
    const radius = 7 + 16 * Math.sqrt((app.cost_total || 0) / largest);
    const token = timeInfo(appTime(app))?.token || 'gray';
    const dot = s(
      'g',
      { class: 'pf-dot', 'data-id': app.id, style: 'cursor:pointer', onclick: () => goFromDialog(app.id) },
      s('title', {}, appTooltip(app)),
      s('circle', { cx: x, cy: y, r: radius, fill: cssVar(token), 'fill-opacity': 0.75 }),
      s('text', { x, y: y - radius - 3, 'text-anchor': 'middle', 'font-size': 10 }, fit(app.name, 22)),
    );
    svg.append(dot);
  }
  const unrated = data.apps.filter((app) => !plotted.includes(app));
  const names = unrated.slice(0, 12).map((app) => app.name).join(', ');
  return h(
    'div',
    { class: 'pf-matrix-wrap' },
    svg,
    unrated.length
      ? h('p', { class: 'hint pf-unrated' }, `${unrated.length} not rated yet: ${names}${unrated.length > 12 ? '…' : ''}. A data-quality survey (Model menu) can ask their owners.`)
      : null,
  );
}

const LIST_COLUMNS = Object.freeze([
  { label: 'Name', field: 'name' },
  { label: 'Owner', field: 'owner' },
  { label: 'Lifecycle', field: 'lifecycle' },
  { label: 'TIME', field: 'time' },
  { label: 'Business', field: 'business_fit' },
  { label: 'Technical', field: 'technical_fit' },
  { label: 'Criticality', field: 'criticality' },
  { label: 'Yearly cost', field: 'cost_total' },
  { label: 'Retire by', field: 'retire' },
  { label: 'Capabilities', field: 'capabilities' },
]);

function listValue(app, fieldName) {
  const value = app[fieldName];
  if (Array.isArray(value)) return value.join(', ');
  return value ?? '';
}

function compareApps(a, b, fieldName) {
  const left = listValue(a, fieldName);
  const right = listValue(b, fieldName);
  if (typeof left === 'number' && typeof right === 'number') return left - right;
  return String(left).localeCompare(String(right));
}

function timeChip(app) {
  const value = appTime(app);
  if (!value) return '';
  const info = timeInfo(value);
  const token = info?.token || 'gray';
  const label = `${info?.label || value}${app.time ? '' : ' *'}`;
  return h('span', { class: 'pf-chip', style: `background:var(--${token}-bg);color:var(--${token}-dark)` }, label);
}

function portfolioList(data, order) {
  const sorted = [...data.apps].sort((a, b) => compareApps(a, b, order.field) * (order.ascending ? 1 : -1));
  const table = h('table', { class: 'pf-table' });
  const repaint = () => table.parentElement?.replaceWith(portfolioList(data, order));
  table.append(
    h('thead', {}, h('tr', {}, LIST_COLUMNS.map((column) =>
      h('th', {
        class: column.field === order.field ? 'sorted' : '',
        'aria-sort': column.field === order.field ? (order.ascending ? 'ascending' : 'descending') : 'none',
        onclick: () => {
          if (order.field === column.field) order.ascending = !order.ascending;
          else Object.assign(order, { field: column.field, ascending: true });
          repaint();
        },
      }, column.label)))),
    h('tbody', {}, sorted.map((app) =>
      h('tr', { class: app.external ? 'ext' : '', 'data-id': app.id, style: 'cursor:pointer', onclick: () => goFromDialog(app.id) },
        h('td', {}, app.name),
        h('td', {}, app.owner || ''),
        h('td', {}, app.lifecycle || ''),
        h('td', {}, timeChip(app)),
        h('td', {}, app.business_fit ?? ''),
        h('td', {}, app.technical_fit ?? ''),
        h('td', {}, app.criticality || ''),
        h('td', {}, app.cost_total ? money(app.cost_total, data.currency) : ''),
        h('td', {}, app.retire || ''),
        h('td', {}, (app.capabilities || []).join(', '))))),
  );
  return h('div', { class: 'pf-list' }, table, h('p', { class: 'hint' }, '* suggested from the two fits. Click a row to show it on a view.'));
}

// A cell a spreadsheet would read as a formula is written as text: a name such as
// "=HYPERLINK(…)" typed into the model must not run when the file is opened.
function csvCell(value) {
  if (value === null || value === undefined) return '""';
  let text = String(value);
  if (typeof value === 'string' && CSV_FORMULA_START.test(text)) text = `'${text}`;
  return `"${text.replaceAll('"', '""')}"`;
}

function portfolioCsv(data) {
  const header = 'name,kind,owner,lifecycle,time,time_suggested,business_fit,technical_fit,criticality,yearly_cost,live,sunset,retire,capabilities';
  const lines = data.apps.map((app) =>
    [
      app.name, app.kind, app.owner, app.lifecycle, app.time, app.time_suggested, app.business_fit, app.technical_fit,
      app.criticality, app.cost_total ? app.cost_total : null, app.live, app.sunset, app.retire, (app.capabilities || []).join('; '),
    ].map(csvCell).join(','));
  return [header, ...lines].join('\n');
}

function exportPortfolioCsv(data) {
  return saveText(portfolioCsv(data), `${model()?.name || 'Model'} portfolio.csv`, 'CSV', 'csv');
}

function portfolioChips(data) {
  const byTime = data.by_time || {};
  return h(
    'div',
    { class: 'chips pf-chips' },
    TIME.map((row) => h('span', { class: 'pf-chip', style: `background:var(--${row.token}-bg);color:var(--${row.token}-dark)` }, `${byTime[row.value] || 0} ${row.label}`)),
    byTime.unrated ? h('span', { class: 'pf-chip', style: 'background:var(--gray-bg);color:var(--gray-dark)' }, `${byTime.unrated} not rated`) : null,
    data.total_cost > 0 ? h('span', { class: 'pf-chip total' }, `Yearly cost ${money(data.total_cost, data.currency)}`) : null,
  );
}

async function portfolioDialog(tab = 'matrix') {
  const data = await call('portfolio');
  const order = { field: 'name', ascending: true };
  const body = h('div', { class: 'pf-body' });
  let current = tab;
  const tabs = h('div', { class: 'pf-tabs', role: 'tablist' });
  const paint = () => {
    for (const button of tabs.children) {
      const on = button.dataset.tab === current;
      button.classList.toggle('active', on);
      button.setAttribute('aria-selected', String(on));
    }
    body.replaceChildren(current === 'list' ? portfolioList(data, order) : portfolioMatrix(data));
  };
  for (const [key, label] of [['matrix', 'Matrix'], ['list', `List (${data.apps.length})`]]) {
    tabs.append(h('button', { type: 'button', class: 'chip-btn', role: 'tab', dataset: { tab: key }, onclick: () => { current = key; paint(); } }, label));
  }
  paint();
  openDialog(
    [
      h('h3', {}, 'Application portfolio'),
      h('p', { class: 'hint' }, 'Applications and systems by business and technical fit (1–5, set in the inspector’s Portfolio section or by a survey), with TIME: tolerate, invest, migrate or eliminate. Unrated ones are listed, not plotted.'),
      portfolioChips(data),
      tabs,
      body,
      dialogActions(
        h('button', { type: 'button', class: 'btn', onclick: () => exportPortfolioCsv(data).catch(() => {}) }, 'Save as CSV…'),
        h('button', { class: 'btn primary', value: 'close' }, 'Close'),
      ),
    ],
    { wide: true },
  );
}

function heatValue(capability, measure) {
  return measure === 'apps' ? (capability.apps || []).length : capability[measure] ?? null;
}

// 0 is fine, 1 needs attention; measures where more is better are turned round.
function heatLevel(value, measure, largest) {
  if (value === null || value === undefined || !Number.isFinite(value)) return null;
  if (measure === 'maturity' || measure === 'avg_technical_fit') return (5 - value) / 4;
  if (measure === 'gap') return Math.min(1, value / 4);
  if (measure === 'heat') return value;
  return largest > 0 ? value / largest : 0;
}

function heatColour(level) {
  if (level === null) return 'var(--gray-bg)';
  return `color-mix(in srgb, var(--coral) ${Math.round(level * 100)}%, var(--green))`;
}

function heatText(value, measure) {
  if (value === null || value === undefined) return '—';
  if (measure === 'cost') return money(value);
  if (measure === 'heat') return `${Math.round(value * 100)}%`;
  if (Number.isInteger(value)) return String(value);
  return value.toFixed(1);
}

function capabilityTooltip(capability) {
  const score = (value) => (value === null || value === undefined ? '—' : value);
  return [
    capability.name,
    `Maturity ${score(capability.maturity)} → ${score(capability.target)} · importance ${score(capability.importance)}`,
    `${(capability.apps || []).length} application(s), ${capability.at_risk} to migrate or eliminate`,
    capability.cost ? `${money(capability.cost)} a year` : '',
  ].filter(Boolean).join('\n');
}

function capabilityTiles(capabilities, measure) {
  const largest = Math.max(0, ...capabilities.map((capability) => heatValue(capability, measure) ?? 0));
  const children = new Map();
  for (const capability of capabilities) {
    const key = capability.parent ?? null;
    if (!children.has(key)) children.set(key, []);
    children.get(key).push(capability);
  }
  const known = new Set(capabilities.map((capability) => capability.id));
  const tile = (capability) => {
    const value = heatValue(capability, measure);
    const kids = children.get(capability.id) || [];
    return h(
      'div',
      { class: 'cap-tile', 'data-id': capability.id, title: capabilityTooltip(capability), style: `background:${heatColour(heatLevel(value, measure, largest))}` },
      h('div', { class: 'cap-head', onclick: () => goFromDialog(capability.id) }, h('b', {}, capability.name), ' ', h('span', { class: 'cap-value' }, heatText(value, measure))),
      kids.length ? h('div', { class: 'cap-kids' }, kids.map(tile)) : null,
    );
  };
  // A parent that is no capability leaves its children at the top rather than hiding them.
  const top = capabilities.filter((capability) => capability.parent === null || capability.parent === undefined || !known.has(capability.parent));
  return h('div', { class: 'cap-map' }, top.map(tile));
}

function heatLegend(measure) {
  const info = HEAT_MEASURES.find((row) => row.key === measure);
  return h(
    'div',
    { class: 'cap-legend' },
    h('p', { class: 'hint' }, info.description),
    h('div', { class: 'cap-scale' },
      h('span', {}, 'fine'),
      ...[0, 0.5, 1].map((level) => h('span', { class: 'cap-swatch', style: `background:${heatColour(level)}` })),
      h('span', {}, 'needs attention')),
  );
}

async function capabilityHeatMap(measure = 'heat') {
  const data = await call('portfolio');
  const capabilities = data.capabilities || [];
  if (!capabilities.length) {
    openDialog([
      h('h3', {}, 'Capability heat map'),
      h('p', { class: 'hint' }, 'There are no capabilities in this model yet. Add Capability elements (Business in the palette, or the Capability map viewpoint), nest them, and link applications to them with Realizes.'),
      dialogActions(h('button', { class: 'btn primary', value: 'close' }, 'Close')),
    ]);
    return;
  }
  let chosen = measure;
  const body = h('div', { class: 'cap-body' });
  const paint = () => body.replaceChildren(heatLegend(chosen), capabilityTiles(capabilities, chosen));
  const select = h('select', { 'data-field': 'heat-measure' }, HEAT_MEASURES.map((row) => h('option', { value: row.key }, row.label)));
  select.value = chosen;
  select.addEventListener('change', () => {
    chosen = select.value;
    paint();
  });
  paint();
  openDialog(
    [
      h('h3', {}, 'Capability heat map'),
      field('Colour by', select),
      body,
      dialogActions(h('button', { class: 'btn primary', value: 'close' }, 'Close')),
    ],
    { wide: true },
  );
}
