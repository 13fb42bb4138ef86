'use strict';

// A flow: the ordered steps a request or data takes through a view, kept as JSON in one view
// property so it travels with the model and every change is an undoable edit. Steps are listed
// and edited in the view inspector, played one at a time, and on a "sequence" view drawn as
// messages between participants with lifelines.

import { attach, lend } from '../registry.js';
import { h, s, toast } from '../base/dom.js';
import { render } from '../base/features.js';
import { currentView, defineFeature, elementById, kindOf, model, state } from '../base/state.js';
import { apply, applyBatch } from '../base/backend.js';
import { geometryParts, isSequence } from '../base/geometry.js';
import { fit } from '../base/text.js';
import { renderParts, switchView } from '../base/render.js';
import { relKindOf } from '../drawing/edges.js';
import { centerOn, fitView } from '../drawing/camera.js';
import { canvasLayers } from '../drawing/canvas.js';
import { selectInput, textInput } from '../shell/form-controls.js';
import { inspectorParts, renderInspector, section } from '../panels/inspector.js';
import { clearHighlight, setHighlight } from './graph.js';

attach('features/flows');
lend(geometryParts, { sequenceGeometry });
lend(renderParts, { stopFlow });
lend(inspectorParts, { flowSection });

const SEQ = { head: 56, top: 40, gap: 54, width: 170, spacing: 230 };
const FLOW_STEPS_KEY = 'flow.steps';
const FILL_LIMIT = 40;

// An unreadable value reads as no steps; a step without both ends is dropped.
export function stepsOf(view) {
  const text = view?.properties?.[FLOW_STEPS_KEY];
  if (!text) return [];
  let list;
  try {
    list = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(list)) return [];
  return list
    .filter((step) => step && typeof step === 'object' && step.from && step.to)
    .map((step) => ({ from: String(step.from), to: String(step.to), label: String(step.label ?? ''), reply: Boolean(step.reply) }));
}

// The steps of each view as last sent and not answered yet, by view id. Every edit sends the
// whole list, built on what the section shows: a reply to an earlier edit, drawn while the user
// goes on to the next field, showed the list without the later edits, and the next edit built on
// that took a label typed just before back.
const stepsOnTheirWay = new Map();

export function saveSteps(view, steps) {
  const value = steps.length ? JSON.stringify(steps) : '';
  const sent = { steps };
  stepsOnTheirWay.set(view.id, sent);
  return apply({ op: 'update_view', id: view.id, properties: { [FLOW_STEPS_KEY]: value } }).finally(() => {
    if (stepsOnTheirWay.get(view.id) === sent) stepsOnTheirWay.delete(view.id);
  });
}

// The steps the section shows and edits build on: those on their way, else the stored ones.
function shownSteps(view) {
  const stored = model()?.views.find((one) => one.id === view.id) || view;
  return stepsOnTheirWay.get(view.id)?.steps ?? stepsOf(stored);
}

function sequenceGeometry(view) {
  const shownByLayers = geometryParts.layerShown ? geometryParts.layerShown : () => true;
  const nodes = view.nodes.filter((node) => elementById(node.element) && shownByLayers(elementById(node.element))).sort((a, b) => a.x - b.x);
  const rects = new Map();
  for (const node of nodes) rects.set(node.element, { x: node.x, y: node.y, w: node.w || SEQ.width, h: SEQ.head });
  const ids = new Set(rects.keys());
  const steps = stepsOf(view).map((step, at) => ({ ...step, at })).filter((step) => ids.has(step.from) && ids.has(step.to));
  let lowest = 0;
  let top = Infinity;
  let left = Infinity;
  let right = -Infinity;
  for (const rect of rects.values()) {
    lowest = Math.max(lowest, rect.y + rect.h);
    top = Math.min(top, rect.y);
    left = Math.min(left, rect.x);
    right = Math.max(right, rect.x + rect.w);
  }
  const bottom = lowest + SEQ.top + Math.max(1, steps.length) * SEQ.gap + 24;
  const none = new Map();
  return {
    sequence: true,
    ids,
    rects,
    boundaries: new Set(),
    parentOf: new Map([...ids].map((id) => [id, null])),
    hidden: new Map(),
    collapsed: new Set(),
    members: none,
    nodeOf: new Map(nodes.map((node) => [node.element, node])),
    depth: () => 0,
    bbox: rects.size ? { x0: left, y0: top - 16, x1: right, y1: bottom } : null,
    rels: [],
    steps,
    bottom,
    order: nodes.map((node) => node.element),
  };
}

function ensureSequenceMarkers() {
  const defs = document.querySelector('#canvas defs');
  if (!defs || defs.querySelector('#seq-arrow')) return;
  const marker = (id, path) => s('marker', { id, viewBox: '0 0 10 10', refX: 9, refY: 5, markerWidth: 8, markerHeight: 8, orient: 'auto-start-reverse' }, path);
  defs.append(
    marker('seq-arrow', s('path', { d: 'M0,0 L10,5 L0,10 Z', fill: 'var(--text-2)' })),
    marker('seq-open', s('path', { d: 'M0,0 L10,5 L0,10', fill: 'none', stroke: 'var(--text-2)', 'stroke-width': 1.5 })),
  );
}

function drawSequence(geometry, layers = canvasLayers()) {
  const [, edges, , labels] = layers;
  for (const layer of [edges, labels]) for (const old of layer.querySelectorAll('.seq-lifeline, .seq-msg, .seq-empty')) old.remove();
  ensureSequenceMarkers();
  let lineTop = 0;
  for (const rect of geometry.rects.values()) lineTop = Math.max(lineTop, rect.y + rect.h);
  const centre = (id) => geometry.rects.get(id).x + geometry.rects.get(id).w / 2;
  for (const rect of geometry.rects.values()) {
    const x = rect.x + rect.w / 2;
    edges.append(s('line', { class: 'seq-lifeline', x1: x, y1: rect.y + rect.h, x2: x, y2: geometry.bottom }));
  }
  const playing = state.flowPlay && state.flowPlay.view === state.viewId ? state.flowPlay.i : -1;
  geometry.steps.forEach((step, i) => {
    const y = lineTop + SEQ.top + i * SEQ.gap;
    const ax = centre(step.from);
    const bx = centre(step.to);
    const classes = `seq-msg${step.reply ? ' reply' : ''}${step.at === playing ? ' playing' : ''}`;
    const group = s('g', { class: classes, dataset: { step: String(i) } }, s('title', {}, `${i + 1}. ${step.label}`));
    let numberX;
    if (step.from === step.to) {
      group.append(
        s('path', { class: 'seq-line', d: `M${ax},${y} h40 v22 h-40`, fill: 'none', 'marker-end': 'url(#seq-arrow)' }),
        s('text', { class: 'seq-label', x: ax + 48, y: y + 14 }, fit(step.label, 40)),
      );
      numberX = ax - 14;
    } else {
      const direction = bx > ax ? 1 : -1;
      group.append(
        s('line', { class: 'seq-line', x1: ax, y1: y, x2: bx - 2 * direction, y2: y, 'marker-end': `url(#${step.reply ? 'seq-open' : 'seq-arrow'})` }),
        s('text', { class: 'seq-label', x: (ax + bx) / 2, y: y - 7, 'text-anchor': 'middle' }, fit(step.label, Math.max(8, Math.floor(Math.abs(bx - ax) / 6.5)))),
      );
      numberX = ax - 14 * direction;
    }
    group.append(s('circle', { class: 'seq-num', cx: numberX, cy: y, r: 9 }), s('text', { class: 'seq-num-t', x: numberX, y: y + 3.5, 'text-anchor': 'middle' }, String(i + 1)));
    labels.append(group);
  });
  if (!geometry.steps.length && geometry.order.length) {
    const first = geometry.rects.get(geometry.order[0]);
    labels.append(s('text', { class: 'seq-empty', x: first.x, y: lineTop + SEQ.top }, 'Add messages in the view inspector (Flow steps), or connect participants and use "Fill from lines".'));
  }
}

function flowBar() {
  let bar = document.getElementById('flow-bar');
  if (!bar) {
    bar = h('div', { id: 'flow-bar', class: 'flow-bar' });
    document.getElementById('canvas-wrapper')?.append(bar);
  }
  return bar;
}

export function playFlow(i = 0) {
  const view = currentView();
  const steps = stepsOf(view);
  if (!steps.length) {
    toast('Add steps first (view inspector → Flow steps)');
    return;
  }
  const at = Math.max(0, Math.min(steps.length - 1, i));
  const step = steps[at];
  state.flowPlay = { view: view.id, i: at };
  const rels = (state.snap?.model?.relationships || [])
    .filter((rel) => (rel.source === step.from && rel.target === step.to) || (rel.source === step.to && rel.target === step.from))
    .map((rel) => rel.id);
  setHighlight({ viewId: view.id, root: step.from, ids: [step.from, step.to], rels, text: '', flow: true });
  const name = (id) => elementById(id)?.name || id;
  const bar = flowBar();
  bar.replaceChildren(
    h('button', { type: 'button', class: 'btn small', title: 'Previous step', disabled: at === 0, onclick: () => playFlow(at - 1) }, '‹'),
    h('b', {}, `${at + 1} / ${steps.length}`),
    ` ${name(step.from)} → ${name(step.to)}${step.label ? `: ${step.label}` : ''}`,
    h('button', { type: 'button', class: 'btn small', title: 'Next step', disabled: at === steps.length - 1, onclick: () => playFlow(at + 1) }, '›'),
    h('button', { type: 'button', class: 'btn small', title: 'Stop', onclick: () => stopFlow() }, '✕'),
  );
  bar.hidden = false;
  if (!isSequence(view)) centerOn(step.to);
}

function stopFlow() {
  state.flowPlay = null;
  if (state.highlight?.flow) clearHighlight();
  const bar = document.getElementById('flow-bar');
  if (bar) bar.hidden = true;
  render();
}

function flowCandidates(view) {
  const nodes = [...view.nodes];
  if (isSequence(view)) nodes.sort((a, b) => a.x - b.x);
  return nodes.map((node) => node.element);
}

function stepSelect(view, fieldName, label, value, onChange) {
  const options = flowCandidates(view)
    .map((id) => elementById(id))
    .filter((element) => element && kindOf(element.kind)?.domain !== 'annotation')
    .sort((a, b) => String(a.name).localeCompare(String(b.name)));
  const select = selectInput(fieldName, value || '', [h('option', { value: '' }, 'choose…'), options.map((element) => h('option', { value: element.id }, element.name))], onChange);
  select.classList.add('step-sel');
  select.setAttribute('aria-label', label);
  return select;
}

function addStep(view, steps) {
  const candidates = flowCandidates(view).filter((id) => elementById(id));
  const chosen = state.selection;
  const selected = chosen?.type === 'multi' ? chosen.ids : chosen?.type === 'element' ? [chosen.id] : [];
  const last = steps[steps.length - 1];
  const from = last ? last.to : selected[0] || candidates[0];
  if (!from) {
    toast('Add some elements to the view first');
    return null;
  }
  const other = candidates.find((id) => id !== from);
  const to = (last ? other : selected[1] || other) || from;
  return saveSteps(view, [...steps, { from, to, label: '' }]);
}

function fillFromLines(view) {
  const nodeOf = new Map(view.nodes.map((node) => [node.element, node]));
  const lines = (state.snap?.model?.relationships || [])
    .filter((rel) => rel.source !== rel.target && nodeOf.has(rel.source) && nodeOf.has(rel.target) && rel.properties?.derived !== 'true')
    .sort((a, b) => nodeOf.get(a.source).y - nodeOf.get(b.source).y || nodeOf.get(a.source).x - nodeOf.get(b.source).x);
  if (!lines.length) {
    toast('No lines between the elements on this view');
    return null;
  }
  return saveSteps(view, lines.slice(0, FILL_LIMIT).map((rel) => ({ from: rel.source, to: rel.target, label: rel.label || relKindOf(rel.kind)?.verb || '' })));
}

async function openAsSequence(view, steps) {
  const participants = [];
  for (const step of steps) for (const id of [step.from, step.to]) if (!participants.includes(id)) participants.push(id);
  const created = await apply({ op: 'add_view', name: `${view.name} · sequence`, viewpoint: 'sequence' });
  if (!created) return;
  await applyBatch(participants.map((element, i) => ({ op: 'add_to_view', view: created, element, x: i * SEQ.spacing, y: 0 })), 'Place participants');
  const fresh = state.snap.model.views.find((one) => one.id === created);
  if (fresh) await saveSteps(fresh, steps);
  switchView(created);
  fitView({ animate: true });
}

function flowSection(view) {
  if (!view) return null;
  const steps = shownSteps(view);
  // Each edit builds on the steps as they stand when it is made, those still on their way
  // included, not on the list this drawing was made from.
  const save = (next) => saveSteps(view, next).catch(() => {
    renderInspector();
    return null;
  });
  // Every control carries a field key, so the focus and a text being typed stay where they were
  // when a reply redraws the section.
  const rows = steps.map((step, i) => {
    const change = (patch) => save(shownSteps(view).map((one, at) => (at === i ? { ...one, ...patch } : one)));
    const number = i + 1;
    const label = textInput(`step-${i}-label`, step.label, (value) => change({ label: value }), { class: 'step-label', placeholder: 'What happens, e.g. POST /orders', 'aria-label': `What happens in step ${number}` });
    const reply = h('input', { type: 'checkbox', class: 'step-reply', 'data-field': `step-${i}-reply` });
    reply.checked = step.reply;
    reply.addEventListener('change', () => change({ reply: reply.checked }));
    const swap = (j) => {
      const next = [...shownSteps(view)];
      [next[i], next[j]] = [next[j], next[i]];
      return save(next);
    };
    const tool = (key, title, disabled, onclick, text) =>
      h('button', { type: 'button', class: 'btn small', title, 'aria-label': `${title}: step ${number}`, 'data-field': `step-${i}-${key}`, disabled, onclick }, text);
    return h('div', { class: 'step-row' },
      h('span', { class: 'step-n' }, String(number)),
      stepSelect(view, `step-${i}-from`, `Sender of step ${number}`, step.from, (value) => change({ from: value })),
      '→',
      stepSelect(view, `step-${i}-to`, `Receiver of step ${number}`, step.to, (value) => change({ to: value })),
      label,
      h('label', {}, reply, 'Reply'),
      tool('up', 'Move up', i === 0, () => swap(i - 1), '↑'),
      tool('down', 'Move down', i === steps.length - 1, () => swap(i + 1), '↓'),
      tool('remove', 'Remove step', false, () => save(shownSteps(view).filter((_, at) => at !== i)), '−'));
  });
  const sequence = isSequence(view);
  const buttons = h('div', { class: 'button-row' },
    h('button', { type: 'button', class: 'btn', onclick: () => addStep(view, shownSteps(view)) }, '+ Add step'),
    steps.length ? null : h('button', { type: 'button', class: 'btn', onclick: () => fillFromLines(view) }, 'Fill from lines'),
    steps.length ? h('button', { type: 'button', class: 'btn primary', onclick: () => playFlow(0) }, h('i', { 'data-icon': 'ui-play' }), 'Play') : null,
    steps.length && !sequence ? h('button', { type: 'button', class: 'btn', onclick: () => openAsSequence(view, steps) }, 'Open as sequence diagram') : null);
  const hint = sequence
    ? 'Each step is a message between two participants, top to bottom. Drag participants left or right to reorder them.'
    : 'List the path a request or data takes through this view, then play it step by step or open it as a sequence diagram.';
  return section('flow', 'Flow steps', [h('p', { class: 'hint' }, hint), rows, buttons], { open: steps.length > 0 || sequence, count: steps.length || null });
}

defineFeature('flows', {
  keys: { flowPlay: null },
  renderers: [
    {
      order: 50,
      on: ['drawn'],
      render: () => {
        if (state.geometry?.sequence) drawSequence(state.geometry);
      },
    },
  ],
});
