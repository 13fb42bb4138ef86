'use strict';

// With nothing selected the inspector edits the open view and the model. View settings are
// keys of the view's properties; each control sends only its own key, and empty text for a
// default, so the back end removes the key rather than storing the default.

import { attach, lend } from '../registry.js';
import { PROPERTY_KEYS } from '../property-keys.js';
import { h, toast } from '../base/dom.js';
import { runCommand } from '../base/features.js';
import { currentView, model, state, vpOf } from '../base/state.js';
import { apply } from '../base/backend.js';
import { htmlTile, hydrateIcons } from '../base/logos.js';
import { designOf, viewStyleFields } from '../drawing/styling.js';
import { designDialog } from '../drawing/designs.js';
import { clearRoutes, routeAroundBoxes, routesLive } from '../drawing/routing.js';
import { SPACING_GAPS, bigPicture, layoutOf, setLayout } from '../drawing/layout-choices.js';
import { button, field, selectInput, textArea, textInput } from '../shell/form-controls.js';
import {
  actionButton, featurePart, inspectorParts, issuesFor, laterButton, renderInspector, section, sendEdit,
} from './inspector.js';
import { optionsOf } from './line-style.js';

attach('panels/view-inspector');
lend(inspectorParts, { inspectView, redrawModelSection });

function modelSection(open) {
  const m = model();
  const stat = (n, label) => h('div', { class: 'stat' }, h('b', {}, String(n)), label);
  const send = (fields) => sendEdit({ op: 'update_model', ...fields });
  return section(
    'model',
    'Model',
    [
      field('Model name', textInput('model-name', m.name, (value) => send({ name: value }))),
      field('Model description', textArea('model-description', m.description, (value) => send({ description: value }))),
      h('div', { class: 'stats' }, stat(m.elements.length, 'elements'), stat(m.relationships.length, 'relationships'), stat(m.views.length, 'views')),
      h('p', { class: 'hint' }, state.snap?.path || 'Not saved yet'),
    ],
    { open },
  );
}

// A change of the model's own name or description redraws its section alone, in its place: the
// view's sections beside it show neither, and on a large view they are most of the work.
function redrawModelSection() {
  const host = document.getElementById('inspector');
  const shown = host?.querySelector(':scope > [data-section="model"]');
  if (!shown) {
    renderInspector();
    return;
  }
  const focused = shown.contains(document.activeElement) ? document.activeElement.dataset?.field || null : null;
  const fresh = modelSection(!currentView());
  shown.replaceWith(fresh);
  hydrateIcons(fresh);
  if (focused) fresh.querySelector(`[data-field="${CSS.escape(focused)}"]`)?.focus();
}

const GAP_LIMIT = 1000;

function clampGap(text) {
  if (String(text).trim() === '') return '';
  const value = Number(text);
  if (!Number.isFinite(value)) return '';
  return String(Math.min(GAP_LIMIT, Math.max(0, Math.round(value))));
}

const ARRANGEMENT_TEXT = {
  zones: 'Each group is a column along the flow — sources, then each layer, then consumers — with its boxes packed inside. How data platforms are usually drawn.',
  hub: 'The most connected box sits in the middle with what it links to around it: good for star schemas and system context diagrams.',
  grid: 'Boxes in aligned rows and columns, one block per group. Lines do not move boxes: good for inventories and catalogs.',
  flow: 'Boxes follow the lines in layers, with crossings kept low and a lane for each group: good for flows, lineage and C4.',
};

function layoutSection(view) {
  if (view.viewpoint === 'sequence') return null;
  const lay = layoutOf(view);
  const gaps = SPACING_GAPS[lay.spacing] || SPACING_GAPS.standard;
  const choice = (name, pairs) => selectInput(`layout-${name}`, lay[name], optionsOf(pairs), (value) => setLayout({ [name]: value }));
  const leftRight = vpOf(view)?.direction === 'left_right';
  const gapInput = (name, value, placeholder, label) => {
    const input = h('input', { type: 'number', min: '0', max: String(GAP_LIMIT), step: '10', 'data-field': `layout-${name}`, placeholder: String(placeholder), 'aria-label': label });
    input.value = value;
    input.addEventListener('change', () => setLayout({ [name]: clampGap(input.value) }));
    return input;
  };
  const groups = Boolean(state.geometry?.groups?.size);
  const collapsed = String(view.properties?.[PROPERTY_KEYS.collapsed] || '').trim();
  const live = routesLive();
  return section(
    'layout',
    'Layout',
    [
      h(
        'div',
        { class: 'field-row' },
        field('Arrangement', choice('style', [['flow', 'Flow (layered)'], ['zones', 'Zones (groups as columns)'], ['grid', 'Grid'], ['hub', 'Hub and spoke']])),
        field(
          'Direction',
          choice('direction', [
            ['', `Auto (${leftRight ? 'left to right' : 'top to bottom'})`],
            ['left-right', 'Left to right'],
            ['top-down', 'Top to bottom'],
            ['left-right-wrap', 'Left to right, in rows'],
            ['top-down-wrap', 'Top to bottom, in columns'],
          ]),
        ),
      ),
      h(
        'div',
        { class: 'field-row' },
        field('Spacing', choice('spacing', [['compact', 'Compact'], ['standard', 'Standard'], ['roomy', 'Roomy'], ['spacious', 'Spacious']])),
        field('Gap between layers', gapInput('rankGap', lay.rankGap, gaps.rank, 'Gap between layers in pixels')),
        field('Gap between boxes', gapInput('nodeGap', lay.nodeGap, gaps.node, 'Gap between boxes in pixels')),
      ),
      h('p', { class: 'd' }, ARRANGEMENT_TEXT[lay.style] || ARRANGEMENT_TEXT.flow),
      h(
        'div',
        { class: 'button-row' },
        button('Lay out again', () => runCommand('layout'), { icon: 'ui-layout' }),
        groups ? button('Big picture', () => bigPicture(true), { icon: 'ui-layers', title: 'Collapse every group into one box and lay the view out in zones' }) : null,
        collapsed ? button('All detail', () => bigPicture(false)) : null,
        live
          ? actionButton({ onclick: () => clearRoutes() }, null, 'Stop routing lines', 'Lines go back to automatic paths')
          : actionButton(
              { onclick: () => routeAroundBoxes() },
              'ui-lineage',
              'Route lines around boxes',
              'Right-angled lines around the boxes, kept apart from each other. They follow when boxes move or the view is laid out again.',
            ),
      ),
      h('p', { class: 'd' }, 'Rest the pointer on a box or line to light up its connections and bring them to the front.'),
    ],
    { open: false },
  );
}

function diagramStyleSection(view, update) {
  const p = view.properties || {};
  const setKey = (key, value) => update({ properties: { [key]: value } });
  const pick = (fieldName, value, pairs, onCommit) => selectInput(fieldName, value, optionsOf(pairs), onCommit);
  const design = p[PROPERTY_KEYS.styleDesign] || '';
  const designLabel = designOf(view)?.label || 'Ruvek (default)';
  const fieldsShown = p[PROPERTY_KEYS.styleFields] || (view.show_fields === false ? 'none' : 'all');
  return section('style', 'Diagram style', [
    field(
      'Design standard',
      actionButton(
        { onclick: () => designDialog(view.id) },
        'ui-palette',
        `${designLabel} · Change…`,
        'Microsoft Azure, AWS, Google Cloud, C4, ArchiMate, Visio, Executive…',
      ),
    ),
    design
      ? [
          h(
            'div',
            { class: 'field-row' },
            field('Version', textInput('meta-version', p['meta.version'], (value) => setKey('meta.version', value))),
            field(
              'Status',
              pick('meta-status', p['meta.status'] || 'Draft', ['Draft', 'In review', 'Approved', 'Superseded'].map((s) => [s, s]), (value) => setKey('meta.status', value)),
            ),
          ),
          h(
            'div',
            { class: 'field-row' },
            field('Owner', textInput('meta-author', p['meta.author'], (value) => setKey('meta.author', value))),
            field(
              'Title block',
              pick('style-frame', p['style.frame'] === 'off' ? 'off' : 'on', [['on', 'Title and legend'], ['off', 'Hidden']], (value) => setKey('style.frame', value === 'off' ? 'off' : '')),
            ),
          ),
        ]
      : null,
    viewStyleFields(view, update),
    h(
      'div',
      { class: 'field-row' },
      field(
        'Lines',
        pick('view-routing', p[PROPERTY_KEYS.styleRouting] || 'curved', [['curved', 'Curved'], ['orthogonal', 'Orthogonal'], ['straight', 'Straight']], (value) =>
          setKey(PROPERTY_KEYS.styleRouting, value === 'curved' ? '' : value),
        ),
      ),
      field(
        'Arrows',
        pick('view-arrows', p[PROPERTY_KEYS.styleArrow] || 'end', [['end', 'At target'], ['both', 'Both ends'], ['none', 'None']], (value) =>
          setKey(PROPERTY_KEYS.styleArrow, value === 'end' ? '' : value),
        ),
      ),
    ),
    h(
      'div',
      { class: 'field-row' },
      field(
        'Corners',
        pick('view-corners', p[PROPERTY_KEYS.styleCorners] || 'rounded', [['rounded', 'Rounded'], ['square', 'Square']], (value) =>
          setKey(PROPERTY_KEYS.styleCorners, value === 'rounded' ? '' : value),
        ),
      ),
      field(
        'Table fields',
        pick('view-fields', fieldsShown, [['all', 'All fields'], ['keys', 'Keys only'], ['none', 'Names only']], async (value) => {
          const done = await update({ show_fields: value !== 'none', properties: { [PROPERTY_KEYS.styleFields]: value === 'all' ? '' : value } });
          if (done !== false) await runCommand('layout');
        }),
      ),
    ),
    inspectorParts.toggleColumnLineage
      ? h(
          'label',
          { class: 'check' },
          h('input', { type: 'checkbox', 'data-field': 'column-lineage', checked: state.columnLineage.has(view.id), onchange: () => inspectorParts.toggleColumnLineage(view.id) }),
          'Show column-level lineage',
        )
      : null,
  ]);
}

function inspectView(view) {
  if (!model()) return [];
  if (!view) return [h('p', { class: 'hint' }, 'No view selected.'), modelSection(true)];
  // A refused edit answers false, so a follow-up step (laying out again) is skipped.
  const update = (fields) => apply({ op: 'update_view', id: view.id, ...fields }).then(
    () => true,
    () => {
      renderInspector();
      return false;
    },
  );
  const vp = vpOf(view);
  const count = view.nodes.length;
  return [
    h(
      'div',
      { class: 'el-head', title: vp?.description || '' },
      htmlTile('ui-layers', 'blue'),
      h('div', {}, h('div', { class: 't1' }, view.name), h('div', { class: 't2' }, `${vp?.label || view.viewpoint} · ${count} element${count === 1 ? '' : 's'}`)),
    ),
    issuesFor((issue) => issue.view === view.id && !issue.element),
    h('p', { class: 'hint' }, 'Select something on the canvas to edit it. Drag kinds from the left to add them.'),
    section('view', 'View', [
      field('Name', textInput('view-name', view.name, (value) => update({ name: value }))),
      field(
        'Viewpoint',
        selectInput('viewpoint', view.viewpoint, (state.catalog?.viewpoints || []).map((v) => h('option', { value: v.viewpoint }, v.label)), (value) => update({ viewpoint: value })),
      ),
      field('Description', textArea('view-description', view.description, (value) => update({ description: value }))),
    ]),
    featurePart(inspectorParts.lineageDisplaySection, view),
    layoutSection(view),
    featurePart(inspectorParts.viewDataModelSection, view),
    featurePart(inspectorParts.flowSection, view),
    diagramStyleSection(view, update),
    section(
      'tools',
      'Tools',
      [
        h(
          'div',
          { class: 'button-row' },
          button('Auto layout', () => runCommand('layout'), { icon: 'ui-layout' }),
          button('Populate', () => runCommand('populate'), { icon: 'ui-populate' }),
          button('Infer keys', () => inferKeys(), { icon: 'ui-key', title: 'Link tables whose columns are named <table>_id or <table>_key' }),
          laterButton(inspectorParts.assessmentDialog, { onclick: () => inspectorParts.assessmentDialog('view') }, 'ui-key', 'Data assessment…', 'Find likely keys, renamed columns and plain copies, for review'),
        ),
        featurePart(inspectorParts.referenceControls, view, update),
        h('div', { class: 'button-row' }, button('Delete view', () => inspectorParts.deleteView(view), { cls: 'btn danger' })),
      ],
      { open: false },
    ),
    modelSection(false),
  ];
}

export async function inferKeys() {
  const view = currentView();
  if (!view) return;
  const created = await apply({ op: 'infer_foreign_keys', view: view.id });
  const n = Number(created) || 0;
  if (n > 0) toast(`Linked ${n} foreign key${n === 1 ? '' : 's'} by naming convention`);
  else toast('No new foreign keys found (looks for <table>_id / <table>_key columns)');
}
