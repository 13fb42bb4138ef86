'use strict';

// The page of one selected relationship: what it is, how its line is drawn, and where it was
// found. Style changes send only the keys they change; the back end merges them key by key and
// removes a key sent as empty text, which is how a choice goes back to its default.

import { attach, lend } from '../registry.js';
import { PROPERTY_KEYS } from '../property-keys.js';
import { cssVar, h } from '../base/dom.js';
import { FLOW_BACKWARD, FLOW_FORWARD, REL_TOKENS, elementById, info, select, state } from '../base/state.js';
import { htmlTile } from '../base/logos.js';
import { safeColor } from '../drawing/styling.js';
import { LINE_COLORS, edgeStyle, resetEnds, saveBends } from '../drawing/edges.js';
import { UNAVAILABLE_TITLE } from '../shell/commands.js';
import { button, field, selectInput, textInput } from '../shell/form-controls.js';
import { featurePart, inspectorParts, issuesFor, renderInspector, sendEdit } from './inspector.js';

attach('panels/line-style');
lend(inspectorParts, { inspectRelationship });

function relationshipHead(r) {
  const kind = info.rels.get(r.kind);
  const source = elementById(r.source);
  const target = elementById(r.target);
  const link = (e, id) => h('button', { type: 'button', class: 'link-btn', onclick: () => select({ type: 'element', id }) }, e?.name ?? id);
  return h(
    'div',
    { class: 'el-head', title: kind?.description || '' },
    htmlTile('ui-link', REL_TOKENS[r.kind] || 'blue'),
    h('div', {}, h('div', { class: 't1' }, kind?.label || r.kind), h('div', { class: 't2' }, link(source, r.source), ' → ', link(target, r.target))),
  );
}

function inspectRelationship(r) {
  const update = (patch) => sendEdit({ op: 'update_relationship', id: r.id, patch });
  const kind = info.rels.get(r.kind);
  const moves = FLOW_FORWARD.has(r.kind) || FLOW_BACKWARD.has(r.kind) || r.kind === 'triggers';
  return [
    relationshipHead(r),
    issuesFor((issue) => issue.relationship === r.id),
    field(
      'Kind',
      selectInput(
        'kind',
        r.kind,
        (state.catalog?.relationships || []).map((k) => h('option', { value: k.kind }, k.label)),
        (value) => update({ kind: value }),
      ),
    ),
    field('Label', textInput('label', r.label, (value) => update({ label: value }), { placeholder: kind?.verb || '' })),
    field('Technology / protocol', textInput('technology', r.technology, (value) => update({ technology: value }), { placeholder: 'e.g. HTTPS/JSON, Kafka, SFTP' })),
    kind?.description ? h('p', { class: 'hint' }, kind.description) : null,
    moves ? featurePart(inspectorParts.scheduleFields, r, 'relationship') : null,
    lineStyleEditor(r),
    lineageFacts(r),
    h(
      'div',
      { class: 'button-row' },
      button('Delete relationship', () => sendEdit({ op: 'delete_relationship', id: r.id }), { icon: 'ui-trash', cls: 'btn danger' }),
    ),
  ];
}

const ROUTING_LABELS = { curved: 'Curved', orthogonal: 'Orthogonal', straight: 'Straight' };
const SIDE_OPTIONS = [['', 'Auto'], ['top', 'Top'], ['right', 'Right'], ['bottom', 'Bottom'], ['left', 'Left']];

export function optionsOf(pairs) {
  return pairs.map(([value, label]) => h('option', { value }, label));
}

function lineStyleEditor(r) {
  const p = r.properties || {};
  const st = edgeStyle(r);
  const set = (key, value) => {
    const properties = { [key]: value };
    if (key === PROPERTY_KEYS.styleFrom) properties[PROPERTY_KEYS.styleFromAt] = '';
    if (key === PROPERTY_KEYS.styleTo) properties[PROPERTY_KEYS.styleToAt] = '';
    return sendEdit({ op: 'update_relationship', id: r.id, patch: { properties } });
  };
  const choose = (key, pairs) => selectInput(key, p[key] || '', optionsOf(pairs), (value) => set(key, value));
  const bends = st.points.length;
  const sideSet = Boolean(p[PROPERTY_KEYS.styleFrom] || p[PROPERTY_KEYS.styleTo]);
  const own = p[PROPERTY_KEYS.styleColor] || '';
  const custom = own.startsWith('#') ? safeColor(own) : '';
  const swatch = (attrs, fill, text = '') => {
    const made = h('button', { type: 'button', ...attrs }, text);
    if (fill) made.style.background = fill;
    return made;
  };
  const recent = inspectorParts.recentColors ? inspectorParts.recentColors().filter((c) => c !== custom && safeColor(c)).slice(0, 4) : [];
  const picker = inspectorParts.openColorPicker;
  const t = Math.round(st.t * 100);
  const slider = h('input', { type: 'range', min: '5', max: '95', value: String(Math.min(95, Math.max(5, t))), 'data-field': PROPERTY_KEYS.styleLabelPosition, 'aria-label': 'Label position' });
  slider.addEventListener('change', () => set(PROPERTY_KEYS.styleLabelPosition, (Number(slider.value) / 100).toFixed(2)));
  const hidden = p[PROPERTY_KEYS.styleLabel] === 'hidden';
  const front = p[PROPERTY_KEYS.styleZOrder] === 'front';
  return h(
    'div',
    { class: 'line-style' },
    h('div', { class: 'subhead' }, 'Line'),
    h(
      'div',
      { class: 'field-row' },
      field('Routing', choose(PROPERTY_KEYS.styleRouting, [['', `View default (${st.routing})`], ...Object.entries(ROUTING_LABELS)])),
      field('Arrows', choose(PROPERTY_KEYS.styleArrow, [['', 'End'], ['both', 'Both ends'], ['none', 'None']])),
    ),
    h('div', { class: 'field-row' }, field('From side', choose(PROPERTY_KEYS.styleFrom, SIDE_OPTIONS)), field('To side', choose(PROPERTY_KEYS.styleTo, SIDE_OPTIONS))),
    h(
      'div',
      { class: 'route-box' },
      h(
        'div',
        { class: 'route-info' },
        h('b', {}, bends ? `${bends} bend${bends > 1 ? 's' : ''} on this view` : 'No bends'),
        ' Drag the line (or a + handle) to add a bend, drag a bend to move it, double-click it to remove it. Drag a square end along the box to change where the line attaches. Right-click the line for more.',
      ),
      bends || sideSet
        ? h(
            'div',
            { class: 'button-row' },
            bends ? button('Remove bends', () => saveBends(r.id, []).catch(() => renderInspector())) : null,
            sideSet ? button('Reset ends', () => resetEnds(r.id).catch(() => renderInspector())) : null,
          )
        : null,
    ),
    field(
      'Colour',
      h(
        'div',
        { class: 'color-row' },
        swatch({ class: `swatch-btn auto${own ? '' : ' active'}`, title: 'By relationship kind', 'aria-label': 'By relationship kind', onclick: () => set(PROPERTY_KEYS.styleColor, '') }, null, 'A'),
        LINE_COLORS.map((token) =>
          swatch({ class: `swatch-btn${own === token ? ' active' : ''}`, title: token, 'aria-label': token, onclick: () => set(PROPERTY_KEYS.styleColor, token) }, cssVar(token)),
        ),
        recent.map((colour) =>
          swatch({ class: 'swatch-btn recent', title: `Recent: ${colour}`, 'aria-label': `Recent: ${colour}`, onclick: () => set(PROPERTY_KEYS.styleColor, colour) }, safeColor(colour)),
        ),
        swatch(
          {
            class: `swatch-btn custom${custom ? ' active' : ''}`,
            title: picker ? 'Custom colour (any RGB)' : UNAVAILABLE_TITLE,
            'aria-label': 'Custom colour (any RGB)',
            disabled: !picker,
            onclick: picker ? (event) => picker(event.currentTarget, r) : null,
          },
          custom || null,
          custom ? '' : '+',
        ),
      ),
    ),
    h(
      'div',
      { class: 'field-row' },
      field('Width', choose(PROPERTY_KEYS.styleWidth, [['', 'Normal'], ['1', 'Thin'], ['2.5', 'Bold'], ['4', 'Heavy']])),
      field('Pattern', choose(PROPERTY_KEYS.styleDash, [['', 'By kind'], ['solid', 'Solid'], ['dashed', 'Dashed'], ['dotted', 'Dotted']])),
    ),
    field(`Label position (${t}%) — or drag the label on the canvas`, slider),
    h(
      'div',
      { class: 'button-row' },
      button(hidden ? 'Show label' : 'Hide label', () => set(PROPERTY_KEYS.styleLabel, hidden ? '' : 'hidden')),
      button(front ? 'Send line to back' : 'Bring line to front', () => set(PROPERTY_KEYS.styleZOrder, front ? '' : 'front')),
      button('Reset style', () => {
        const properties = {};
        for (const key of Object.keys(p)) if (key.startsWith(PROPERTY_KEYS.stylePrefix)) properties[key] = '';
        return sendEdit({ op: 'update_relationship', id: r.id, patch: { properties } });
      }),
    ),
  );
}

function lineageFacts(r) {
  const p = r.properties || {};
  const rows = [
    ['Found by', p['lineage.source'] || p.source || ''],
    ['Evidence', p['lineage.evidence'] || ''],
    ['Via', p['lineage.via'] || ''],
    ['Runtime calls', p['runtime.calls'] ? `${p['runtime.calls']} (${p['runtime.failed'] || 0} failed)` : ''],
    ['Last seen', p['lineage.last_seen'] || ''],
    ['Columns', p.columns || ''],
  ].filter(([, value]) => value);
  if (!rows.length) return null;
  return h('div', { class: 'facts' }, rows.map(([label, value]) => h('div', {}, h('span', {}, label), h('code', {}, value))));
}
