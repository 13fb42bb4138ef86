'use strict';

// The layout choices of a view and the commands that change them: arrangement, direction,
// spacing, folding pipelines into lines and collapsing groups. Each change writes the view's
// layout properties and lays the view out again as one undo step, which the layout engine
// reads back from those properties.

import { attach } from '../registry.js';
import { PROPERTY_KEYS } from '../property-keys.js';
import { toast } from '../base/dom.js';
import { currentView, elementById, gridStep, state } from '../base/state.js';
import { applyBatch } from '../base/backend.js';
import { idList, isAncestorOf } from '../base/geometry.js';
import { fitView } from './camera.js';
import { LINES_ROUTE_KEY } from './routing.js';

attach('drawing/layout-choices');

export const SPACING_GAPS = Object.freeze({
  compact: { rank: 60, node: 18 },
  standard: { rank: 110, node: 50 },
  roomy: { rank: 170, node: 90 },
  spacious: { rank: 240, node: 140 },
});

const LAYOUT_LABELS = Object.freeze({
  style: { flow: 'flow', grid: 'grid', hub: 'hub and spoke', zones: 'zones' },
  direction: {
    '': 'view type direction',
    'left-right': 'left to right',
    'top-down': 'top to bottom',
    'left-right-wrap': 'left to right in rows',
    'top-down-wrap': 'top to bottom in columns',
  },
  spacing: { compact: 'compact', standard: 'standard spacing', roomy: 'roomy', spacious: 'spacious' },
});

export function gridOrNull() {
  return state.snapToGrid ? gridStep() : null;
}

function emptyAsMissing(value) {
  return value === undefined || value === null ? '' : String(value);
}

export function layoutOf(view = currentView()) {
  const properties = view?.properties || {};
  const read = (key) => emptyAsMissing(properties[key]);
  const spacing = read(PROPERTY_KEYS.layoutSpacing) || (read(PROPERTY_KEYS.layoutMode) === 'compact' ? 'compact' : 'standard');
  return {
    style: read(PROPERTY_KEYS.layoutStyle) || 'flow',
    direction: read(PROPERTY_KEYS.layoutDirection),
    spacing,
    rankGap: read(PROPERTY_KEYS.layoutRankGap),
    nodeGap: read(PROPERTY_KEYS.layoutNodeGap),
    fold: read(PROPERTY_KEYS.foldKinds),
    lines: read(LINES_ROUTE_KEY),
  };
}

// The view's properties, then a layout, as one undo step.
export function layoutStep(view, properties, label) {
  return applyBatch(
    [
      { op: 'update_view', id: view.id, properties },
      { op: 'auto_layout', view: view.id, grid: gridOrNull() },
    ],
    label,
  );
}

export async function setLayout(change) {
  const view = currentView();
  if (!view) return;
  const properties = {};
  const words = [];
  if ('style' in change) {
    properties[PROPERTY_KEYS.layoutStyle] = change.style === 'flow' ? '' : change.style;
    words.push(LAYOUT_LABELS.style[change.style] || change.style);
  }
  if ('direction' in change) {
    properties[PROPERTY_KEYS.layoutDirection] = change.direction || '';
    words.push(LAYOUT_LABELS.direction[change.direction || ''] || change.direction);
  }
  if ('spacing' in change) {
    properties[PROPERTY_KEYS.layoutSpacing] = change.spacing === 'standard' ? '' : change.spacing;
    // A preset replaces exact gaps and the older spacing key.
    properties[PROPERTY_KEYS.layoutMode] = '';
    properties[PROPERTY_KEYS.layoutRankGap] = '';
    properties[PROPERTY_KEYS.layoutNodeGap] = '';
    words.push(LAYOUT_LABELS.spacing[change.spacing] || change.spacing);
  }
  for (const [field, key, word] of [
    ['rankGap', PROPERTY_KEYS.layoutRankGap, 'layer gap'],
    ['nodeGap', PROPERTY_KEYS.layoutNodeGap, 'box gap'],
  ]) {
    if (!(field in change)) continue;
    const value = emptyAsMissing(change[field]);
    properties[key] = value;
    words.push(`${word} ${value || 'default'}`);
  }
  await layoutStep(view, properties, `Layout: ${words.join(', ')}`);
  fitView({ animate: true });
}

export function foldedKinds(view) {
  return emptyAsMissing(view?.properties?.[PROPERTY_KEYS.foldKinds])
    .split(',')
    .map((kind) => kind.trim())
    .filter(Boolean);
}

// Pipeline boxes with data flowing both in and out: folding draws each as the line it carries.
function foldablePipelines(view) {
  return view.nodes.filter((node) => {
    const element = elementById(node.element);
    return element?.kind === 'pipeline' && state.flowIn.has(element.id) && state.flowOut.has(element.id);
  }).length;
}

export function innermostGroups(geometry) {
  const groups = [...geometry.boundaries];
  return groups.filter((group) => !groups.some((other) => other !== group && isAncestorOf(group, other)));
}

export async function bigPicture(on = true) {
  const view = currentView();
  const geometry = state.geometry;
  if (!view || !geometry) return;
  const innermost = innermostGroups(geometry);
  const collapsed = idList(view.properties?.[PROPERTY_KEYS.collapsed]);
  const folded = foldedKinds(view);
  if (on && !innermost.length && !collapsed.length && !foldablePipelines(view)) {
    toast('This view has no groups to collapse. Groups come from Part of (a table in a schema, a service in a system).');
    return;
  }
  const kinds = folded.filter((kind) => kind !== 'pipeline');
  if (on) kinds.push('pipeline');
  const properties = {
    [PROPERTY_KEYS.collapsed]: on ? [...new Set([...collapsed, ...innermost])].join(',') : '',
    [PROPERTY_KEYS.foldKinds]: kinds.join(','),
  };
  if (on) properties[PROPERTY_KEYS.layoutStyle] = 'zones';
  const count = innermost.length;
  const label = on ? `Big picture: ${count} group${count === 1 ? '' : 's'} as single boxes` : 'Show all detail';
  await layoutStep(view, properties, label);
  fitView({ animate: true });
  toast(on ? 'Each group is one box now; lines between them are rolled up. Double-click a group to open it, or Layout → Show all detail.' : 'All groups expanded');
}

export async function toggleFold() {
  const view = currentView();
  if (!view) return;
  const folded = foldedKinds(view);
  const turningOn = !folded.includes('pipeline');
  let label = 'Show pipelines';
  let kinds = folded.filter((kind) => kind !== 'pipeline');
  if (turningOn) {
    const count = foldablePipelines(view);
    if (!count) {
      toast('No pipelines with data flowing in and out on this view');
      return;
    }
    kinds = [...folded, 'pipeline'];
    label = `Fold ${count} pipeline${count === 1 ? '' : 's'} into lines`;
  }
  await layoutStep(view, { [PROPERTY_KEYS.foldKinds]: kinds.join(',') }, label);
  fitView({ animate: true });
}

// Ticks the layout rows that stand for the open view's current choices.
export function renderLayoutTicks() {
  const choices = layoutOf();
  const folded = new Set(choices.fold.split(',').map((kind) => kind.trim()).filter(Boolean));
  for (const row of document.querySelectorAll('[data-layout]')) {
    const [key, value] = row.dataset.layout.split(':');
    let on = false;
    if (key === 'fold') on = folded.has(value);
    else if (key in choices) on = choices[key] === value;
    row.classList.toggle('checked', on);
    row.setAttribute('aria-checked', String(on));
  }
}
