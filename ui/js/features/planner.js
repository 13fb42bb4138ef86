'use strict';

// The page side of the reference-architecture planner: the dialog that previews which element
// lands in which lane and creates (or lays out again) the planned view, the lane bands drawn
// behind a planned view's boxes, their extent for fitting the view, and the inspector field that
// pins an element to a lane.
//
// The bands come from the view property "lanes", which travels inside files anyone may send: it
// is read with JSON.parse only, every caption goes into a text node, and a band whose numbers are
// not finite is skipped rather than drawn somewhere absurd.

import { attach, lend } from '../registry.js';
import { cssVar, h, s, toast } from '../base/dom.js';
import { currentView, model, selectedElementIds } from '../base/state.js';
import { apply, call, errorText } from '../base/backend.js';
import { boxSizes } from '../base/geometry.js';
import { switchView } from '../base/render.js';
import { cameraParts, fitView } from '../drawing/camera.js';
import { canvasParts } from '../drawing/canvas.js';
import { commandParts } from '../shell/commands.js';
import { field, selectInput } from '../shell/form-controls.js';
import { inspectorParts } from '../panels/inspector.js';
import { closeDialogShowing, dialogActions, openDialog } from '../panels/dialogs.js';

attach('features/planner');
lend(cameraParts, { lanesBox });
lend(canvasParts, { drawLanes });
lend(commandParts, { referenceDialog });
lend(inspectorParts, { referenceLaneField });

const LANE_TOKENS = {
  source: 'gray',
  ingest: 'blue',
  transform: 'purple',
  process: 'indigo',
  serve: 'teal',
  analysis: 'amber',
  collaboration: 'green',
  bronze: '#b87333',
  silver: '#8f99a6',
  gold: '#c9a227',
  storage: 'teal',
  integrate: 'gray',
  governance: 'coral',
  orchestration: 'indigo',
};

const LANE_ORDER = ['source', 'ingest', 'transform', 'process', 'serve', 'analysis', 'collaboration'];

const LANE_CHOICES = [
  { value: '', label: 'Automatic' },
  { value: 'source', label: 'Source' },
  { value: 'ingest', label: 'Ingest' },
  { value: 'transform', label: 'Transform' },
  { value: 'process', label: 'Query & Process' },
  { value: 'serve', label: 'Serve' },
  { value: 'analysis', label: 'Analysis' },
  { value: 'collaboration', label: 'Collaboration' },
  { value: 'bronze', label: 'Storage: bronze' },
  { value: 'silver', label: 'Storage: silver' },
  { value: 'gold', label: 'Storage: gold' },
  { value: 'storage', label: 'Storage: other' },
  { value: 'integrate', label: 'Integrate' },
  { value: 'governance', label: 'Governance' },
  { value: 'orchestration', label: 'Orchestration' },
  { value: 'none', label: 'Leave out' },
];

const REFERENCE_HINT =
  'Places what you imported on the lanes of the Databricks lakehouse reference architecture: Source, Ingest, Transform, Query & Process, Serve and Analysis, with storage in medallion layers (bronze, silver, gold), Integrate (identity, orchestrators, external services) and the common capabilities (governance, orchestration). Each element is placed from its kind, technology, name and which way data flows; tables are grouped by schema so the picture stays readable.';

const REFERENCE_TOAST =
  'Laid out on the lakehouse reference architecture. Right-click a box to drill in; set “Reference lane” in the inspector to move one.';

function laneColor(lane) {
  const token = Object.hasOwn(LANE_TOKENS, lane) ? LANE_TOKENS[lane] : 'gray';
  return cssVar(token);
}

function laneText(value) {
  return typeof value === 'string' ? value : '';
}

// Only bands whose four numbers are finite: a band with NaN or an infinite width would blow up the
// fitted extent or draw nowhere sensible.
function lanesOf(view) {
  const text = view?.properties?.lanes;
  if (typeof text !== 'string') return [];
  let parsed;
  try {
    parsed = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return parsed.filter(
    (band) => band && typeof band === 'object' && ['x', 'y', 'w', 'h'].every((key) => typeof band[key] === 'number' && Number.isFinite(band[key])),
  );
}

export function lanesBox(view) {
  const bands = lanesOf(view);
  if (!bands.length) return null;
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (const band of bands) {
    x0 = Math.min(x0, band.x);
    y0 = Math.min(y0, band.y);
    x1 = Math.max(x1, band.x + band.w);
    y1 = Math.max(y1, band.y + band.h);
  }
  return { x0, y0, x1, y1 };
}

export function fitLaneText(text, width) {
  const chars = [...String(text ?? '')];
  const max = Math.max(8, Math.floor(width / 6));
  if (chars.length <= max) return chars.join('');
  return `${chars.slice(0, max - 1).join('')}…`;
}

function laneTitle(band) {
  const name = laneText(band.name);
  if (band.group === 'storage') return `Storage · ${name}`;
  if (band.group === 'common') return `Common · ${name}`;
  return name;
}

function drawLanes(view, layer) {
  const bands = lanesOf(view);
  if (!bands.length || !layer) return;
  const sizes = boxSizes();
  const nodeW = sizes.node_width;
  const nodeH = sizes.node_height;
  const group = s('g', { class: 'lanes' });
  for (const band of bands) {
    const lane = laneText(band.lane);
    const color = laneColor(lane);
    const at = LANE_ORDER.indexOf(lane);
    const { x, y, w, h: height } = band;
    group.append(s('rect', { class: 'lane-band', x, y, width: Math.max(0, w), height: Math.max(0, height), rx: 14, fill: color, stroke: color }));
    group.append(s('rect', { class: 'lane-head', x, y, width: Math.max(0, w), height: 40, rx: 14, fill: color }));
    if (at >= 0) group.append(s('text', { class: 'lane-num', x: x + 16, y: y + 26 }, String(at + 1)));
    group.append(s('text', { class: 'lane-title', x: at >= 0 ? x + 38 : x + 16, y: y + 26 }, laneTitle(band).toUpperCase()));
    const products = laneText(band.products);
    if (products) group.append(s('text', { class: 'lane-products', x: x + 16, y: y + 53 }, fitLaneText(products, w - 24)));
    const placeholder = laneText(band.placeholder);
    if (placeholder) {
      const px = x + 26;
      const py = band.group === 'main' ? y + Math.max(58, Math.round(height / 2 - nodeH / 2)) : y + 58;
      const cx = px + nodeW / 2;
      const cy = py + nodeH / 2;
      group.append(
        s('rect', { class: 'lane-placeholder', x: px, y: py, width: nodeW, height: nodeH, rx: 10, stroke: color }),
        s('text', { class: 'lane-ph-head', x: cx, y: cy - 7, 'text-anchor': 'middle' }, 'Not in the model yet'),
        s('text', { class: 'lane-ph-text', x: cx, y: cy + 10, 'text-anchor': 'middle' }, fitLaneText(placeholder, nodeW - 14)),
      );
    }
  }
  layer.append(group);
}

function referenceLaneField(element) {
  const current = element?.properties?.['ref.lane'] ?? '';
  const options = LANE_CHOICES.map((choice) => h('option', { value: choice.value }, choice.label));
  const select = selectInput('ref-lane', current, options, (value) => {
    const properties = { ...(element.properties || {}) };
    if (value) properties['ref.lane'] = value;
    else delete properties['ref.lane'];
    apply({ op: 'update_element', id: element.id, patch: { properties } }).catch(() => {});
  });
  // A lane the list does not know still shows as it is stored.
  if (current && !LANE_CHOICES.some((choice) => choice.value === current)) {
    select.prepend(h('option', { value: current }, current));
    select.value = current;
  }
  return field('Reference lane', select);
}

function referenceRadio(value, label, hint, { checked, disabled }) {
  const input = h('input', { type: 'radio', name: 'ref-scope', value });
  input.checked = checked;
  input.disabled = disabled;
  return h('label', { class: 'check' }, input, h('span', {}, label), ' ', h('span', { class: 'hint' }, hint));
}

export function referencePreviewTable(reply) {
  const number = new Intl.NumberFormat();
  const rows = (reply?.lanes || []).map((entry) =>
    h(
      'tr',
      {},
      h('td', {}, h('span', { class: 'ref-swatch', style: `background:${laneColor(laneText(entry.lane))}` }), ' ', laneText(entry.label)),
      h('td', { class: 'num' }, String(entry.boxes ?? 0)),
      h('td', { class: 'num' }, number.format(entry.elements ?? 0)),
      h('td', {}, (entry.names || []).map(laneText).join(', ')),
    ),
  );
  const table = h(
    'table',
    { class: 'ref-preview-table' },
    h('thead', {}, h('tr', {}, h('th', {}, 'Lane'), h('th', { class: 'num' }, 'Boxes'), h('th', { class: 'num' }, 'Elements'), h('th', {}, 'For example'))),
    h('tbody', {}, rows),
  );
  const parts = [table];
  const count = Number(reply?.left_out_count) || 0;
  if (count > 0) {
    const names = (reply.left_out || []).map(laneText);
    const more = count > names.length ? '…' : '';
    parts.push(
      h(
        'p',
        { class: 'hint ref-left-out' },
        `Left out (${count}): ${names.join(', ')}${more}. Infrastructure, teams, code, notes and glossary terms are not placed; set “Reference lane” on an element to place it.`,
      ),
    );
  }
  return parts;
}

function referenceDialog() {
  const view = currentView();
  const planned = Boolean(view?.properties?.['ref.planner']);
  const selected = selectedElementIds();
  const elementCount = model()?.elements?.length || 0;
  const radios = [
    referenceRadio('view', 'This view', view ? `“${view.name}”, ${view.nodes.length} boxes` : 'no view open', {
      checked: Boolean(view) && !planned,
      disabled: !view || planned,
    }),
    referenceRadio('model', 'The whole model', `${new Intl.NumberFormat().format(elementCount)} elements`, { checked: !view || planned, disabled: false }),
    referenceRadio('selection', 'The selection', `${selected.length} selected`, { checked: false, disabled: !selected.length }),
  ];
  const detail = h(
    'select',
    { 'data-field': 'ref-detail' },
    h('option', { value: 'overview' }, 'Overview: tables by schema, outside tables by database'),
    h('option', { value: 'detailed' }, 'Detailed: tables inside their schemas (up to 24 each)'),
  );
  const cloud = h(
    'select',
    { 'data-field': 'ref-cloud' },
    h('option', { value: '' }, 'Detect from the model'),
    h('option', { value: 'azure' }, 'Azure'),
    h('option', { value: 'aws' }, 'AWS'),
    h('option', { value: 'gcp' }, 'Google Cloud'),
    h('option', { value: 'none' }, 'None (Databricks only)'),
  );
  const check = (name, label, title = '') => {
    const input = h('input', { type: 'checkbox', 'data-field': `ref-${name}` });
    input.checked = true;
    return { input, row: h('label', { class: 'check', title }, input, label) };
  };
  const bands = check('bands', 'Integrate and common-capability bands');
  const route = check('route', 'Route lines around boxes');
  const flows = check('flows_only', 'Only lines that move data or start work', 'Data flows, reads and writes, events, triggers and calls; not ownership, governance or keys');
  const placeholders = check(
    'placeholders',
    'Show where missing pieces would go',
    'A dashed box in each empty lane saying what usually goes there, e.g. Databricks SQL in Serve',
  );
  const preview = h('div', { class: 'ref-preview', style: 'max-height:46vh;overflow:auto' });
  const status = h('p', { class: 'ref-status', role: 'status' });
  const scope = () => radios.map((row) => row.querySelector('input')).find((input) => input.checked)?.value || 'model';
  const options = () => {
    const chosen = scope();
    return {
      from_view: chosen === 'view' && view ? view.id : null,
      ids: chosen === 'selection' ? [...selected] : [],
      detail: detail.value,
      bands: bands.input.checked,
      route: route.input.checked,
      flows_only: flows.input.checked,
      placeholders: placeholders.input.checked,
      cloud: cloud.value,
    };
  };
  // Only the newest request's reply lands, so a slow preview never overwrites a fresh one.
  let asked = 0;
  const refresh = async () => {
    const mine = ++asked;
    try {
      const reply = await call('reference_preview', { options: options() });
      if (mine === asked) preview.replaceChildren(...referencePreviewTable(reply));
    } catch (error) {
      if (mine === asked) preview.replaceChildren(h('p', { class: 'hint warn-line' }, errorText(error)));
    }
  };
  const lay = async (again) => {
    status.className = 'ref-status busy';
    status.textContent = 'Laying out…';
    const sent = again ? { ...options(), replace: view.id, from_view: null } : { ...options(), replace: null };
    try {
      const id = await apply({ op: 'reference_architecture', options: sent });
      closeDialogShowing(status);
      if (id) switchView(id);
      fitView({ animate: true });
      toast(REFERENCE_TOAST);
    } catch (error) {
      status.className = 'ref-status error';
      status.textContent = errorText(error);
    }
  };
  for (const row of radios) row.querySelector('input').addEventListener('change', refresh);
  detail.addEventListener('change', refresh);
  // The bands box decides whether the integrate and common boxes are placed or left out.
  bands.input.addEventListener('change', refresh);
  const dialog = openDialog(
    [
      h('h3', {}, 'Reference architecture: Databricks lakehouse'),
      h('p', { class: 'hint' }, REFERENCE_HINT),
      h('div', { class: 'field', role: 'radiogroup', 'aria-label': 'Plan' }, h('span', {}, 'Plan'), ...radios),
      h('div', { class: 'field-row' }, field('Detail', detail), field('Cloud product names on the lanes', cloud)),
      bands.row,
      route.row,
      flows.row,
      placeholders.row,
      h('h4', {}, 'What goes where'),
      preview,
      status,
      dialogActions(
        h('button', { class: 'btn', value: 'cancel' }, 'Cancel'),
        planned
          ? h('button', { type: 'button', class: 'btn', 'data-action': 'relayout', onclick: () => lay(true) }, 'Lay out this view again')
          : null,
        h(
          'button',
          { type: 'button', class: 'btn primary', 'data-action': 'create', onclick: () => lay(false) },
          h('i', { 'data-icon': 'ui-layout', 'aria-hidden': 'true' }),
          'Create the view',
        ),
      ),
    ],
    { wide: true },
  );
  refresh();
  return dialog;
}
