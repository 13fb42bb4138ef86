'use strict';

// The trace panel: for one element, or one of its columns, what a change would affect, where
// its data goes and where it comes from, nearest first; it lights the result up on the canvas,
// opens it as a view of its own, or copies it as a Markdown report. It asks the back end only
// through the `trace` command and the `trace_view` edit.
//
// The trace follows the model: every full redraw of the window looks whether the snapshot, the
// root, the column or the depth changed since the last request, and asks again only then. A pan
// or a selection costs nothing, and a reply that arrives after a newer request went out is
// dropped, so a slow answer never overwrites a fresh one.

import { attach, lend } from '../registry.js';
import { h, toast } from '../base/dom.js';
import { hasCommand, runCommand } from '../base/features.js';
import {
  currentView, defineFeature, elementById, elementKindLabel, model, select, state, tokenOf,
} from '../base/state.js';
import { apply, call, errorText } from '../base/backend.js';
import { htmlTile, iconFor } from '../base/logos.js';
import { switchView } from '../base/render.js';
import { centerOn } from '../drawing/camera.js';
import { commandParts } from '../shell/commands.js';
import { keyParts } from '../shell/keys.js';
import { inspectorParts } from '../panels/inspector.js';
import { changeParts } from '../panels/changes.js';
import { tourParts } from './tour.js';
import { clearHighlight, setHighlight } from './graph.js';
import { traceHealthNote } from './health.js';

attach('features/trace');

lend(tourParts, { closeTrace, openTrace, traceToView });
lend(commandParts, { openTrace });
lend(keyParts, { closeTrace });
lend(inspectorParts, { openTrace });
lend(changeParts, { openTrace });

const TRACE_DEPTHS = [
  { value: 1, label: '1 hop' },
  { value: 2, label: '2 hops' },
  { value: 3, label: '3 hops' },
  { value: 5, label: '5 hops' },
  { value: 0, label: 'All' },
];

const TRACE_TABS = [
  { id: 'impact', label: 'Impact', list: 'impact', title: 'Affected' },
  { id: 'downstream', label: 'Downstream', list: 'downstream', title: 'Downstream' },
  { id: 'upstream', label: 'Upstream', list: 'upstream', title: 'Upstream' },
];

const TRACE_HINTS = {
  impact:
    'Everything that would be affected if this changed or failed: consumers of its data, callers, things deployed on it, tables whose keys point at it.',
  downstream: 'Where its data goes.',
  upstream: 'Where its data comes from.',
};

// What the last request asked, so that a redraw for the same question sends nothing, its answer
// once it came, and the number of the newest request, so that only its reply lands.
const traceRequests = { asked: null, answer: null, sequence: 0 };

function tracePanel() {
  return document.getElementById('trace-panel');
}

// A table's name with its schema's in front, as two tables of one name in two schemas (pe.e and
// hr.e) must read apart.
function traceName(element) {
  const parent = element.parent ? elementById(element.parent) : null;
  return parent?.kind === 'schema' && parent.name ? `${parent.name}.${element.name}` : element.name;
}

function traceElementName(id) {
  const element = elementById(id);
  return element ? traceName(element) : id;
}

function traceLabel() {
  const trace = state.traceState;
  if (!trace) return '';
  const element = elementById(trace.root);
  if (!element) return trace.root;
  return trace.column ? `${traceName(element)}.${trace.column}` : traceName(element);
}

function traceAncestors(id) {
  const chain = [];
  const seen = new Set([id]);
  let parent = elementById(id)?.parent;
  while (parent !== undefined && parent !== null && !seen.has(parent)) {
    seen.add(parent);
    chain.push(parent);
    parent = elementById(parent)?.parent;
  }
  return chain;
}

function traceHits(result) {
  return [...result.upstream, ...result.downstream, ...result.impact];
}

export function openTrace(id, column = null) {
  const previous = state.traceState;
  state.traceState = {
    root: id,
    column: column || null,
    depth: previous ? previous.depth : 0,
    tab: previous && previous.root === id ? previous.tab : 'impact',
    result: null,
  };
  const ai = document.getElementById('ai-panel');
  if (ai && !ai.hidden) {
    if (hasCommand('close-ai')) runCommand('close-ai');
    else ai.hidden = true;
  }
  const panel = tracePanel();
  if (panel) panel.hidden = false;
  refreshTrace();
}

export function closeTrace() {
  const wasTrace = Boolean(state.highlight && state.highlight.trace);
  state.traceState = null;
  traceRequests.asked = null;
  traceRequests.answer = null;
  traceRequests.sequence += 1; // a reply still on its way has nowhere to land
  const panel = tracePanel();
  if (panel) {
    panel.hidden = true;
    panel.replaceChildren();
  }
  if (wasTrace) clearHighlight();
}

function traceQuestion(trace) {
  return { snap: state.snap, root: trace.root, column: trace.column, depth: trace.depth };
}

function sameTraceQuestion(a, b) {
  return Boolean(a && b) && a.snap === b.snap && a.root === b.root && a.column === b.column && a.depth === b.depth;
}

// Asks the back end again when the question changed; otherwise only redraws what it has.
function refreshTrace() {
  const trace = state.traceState;
  if (!trace) return;
  if (!elementById(trace.root)) {
    closeTrace();
    return;
  }
  const question = traceQuestion(trace);
  if (sameTraceQuestion(question, traceRequests.asked)) {
    // The same trace opened again (the second click of a double-click on a column row, a second
    // T) takes the answer already come; one still on its way lands on it below. It once kept
    // "Tracing…" for good, as the answer went to the trace it had replaced.
    if (!trace.result) trace.result = traceRequests.answer;
    renderTrace();
    return;
  }
  traceRequests.asked = question;
  traceRequests.answer = null;
  const sequence = ++traceRequests.sequence;
  trace.result = null;
  renderTrace();
  const options = { column: trace.column, depth: trace.depth === 0 ? null : trace.depth };
  call('trace', { element: trace.root, options })
    .then((result) => {
      if (sequence !== traceRequests.sequence) return;
      traceRequests.answer = result;
      const current = state.traceState;
      if (!current || !sameTraceQuestion(traceQuestion(current), question)) return;
      current.result = result;
      renderTrace();
      if (!state.highlight || state.highlight.trace) highlightTrace();
    })
    .catch(() => {
      // The failure has been shown; the next change of the question asks again.
      if (sequence === traceRequests.sequence) traceRequests.asked = null;
    });
}

function highlightTrace() {
  const trace = state.traceState;
  if (!trace || !trace.result || !state.viewId) return;
  const result = trace.result;
  const ids = new Set([trace.root, ...traceAncestors(trace.root)]);
  const rels = new Set();
  for (const hit of traceHits(result)) {
    ids.add(hit.element);
    for (const ancestor of traceAncestors(hit.element)) ids.add(ancestor);
    if (hit.relationship) rels.add(hit.relationship);
  }
  const view = currentView();
  const shown = view ? view.nodes.filter((node) => ids.has(node.element)).length : 0;
  const counts = `${result.upstream.length} upstream, ${result.downstream.length} downstream, ${result.impact.length} affected`;
  const text = `${traceLabel()}: ${counts}${shown < ids.size ? ' (some are not on this view)' : ''}`;
  setHighlight({ viewId: state.viewId, root: trace.root, ids, rels, text, trace: true });
}

async function traceToView() {
  const trace = state.traceState;
  if (!trace) return;
  let id;
  try {
    id = await apply({ op: 'trace_view', element: trace.root, column: trace.column, depth: trace.depth === 0 ? null : trace.depth });
  } catch {
    return; // apply has shown the failure
  }
  if (!id) return;
  switchView(id);
  highlightTrace();
}

function traceReportName(id) {
  return traceElementName(id);
}

// A column step reads source first, whichever way the trace runs: downstream the element it
// came from feeds this one, upstream this one feeds it. Null for a step that is no column's.
function traceColumnStep(trace, hit) {
  if (!hit.from_column || !hit.columns || !hit.columns.length) return null;
  const here = `${traceElementName(hit.element)}.${hit.columns.join(', ')}`;
  const there = `${traceElementName(hit.from)}.${hit.from_column}`;
  return trace.tab === 'upstream' || hit.reason.startsWith('feeds') ? `${here} feeds ${there}` : `${there} feeds ${here}`;
}

export function traceReport() {
  const trace = state.traceState;
  if (!trace || !trace.result) return '';
  const result = trace.result;
  const lines = [`# Impact of ${traceLabel()}`, ''];
  const within = trace.depth ? ` (within ${trace.depth} hops)` : '';
  lines.push(`${result.impact.length} affected, ${result.downstream.length} downstream, ${result.upstream.length} upstream${within}.`, '');
  if (result.critical.length) lines.push(`**Used directly:** ${result.critical.map(traceReportName).join(', ')}`, '');
  if (result.untraced) lines.push(result.untraced, '');
  for (const tab of TRACE_TABS) {
    const hits = result[tab.list];
    if (!hits.length) continue;
    lines.push(`## ${tab.title}`, '');
    for (const hit of hits) {
      const element = elementById(hit.element);
      const columns = hit.columns && hit.columns.length ? ` (${hit.columns.join(', ')})` : '';
      const kind = element ? elementKindLabel(element) : '';
      const step = traceColumnStep({ ...trace, tab: tab.id }, hit);
      lines.push(`- ${hit.depth} · **${traceReportName(hit.element)}**${columns} — ${kind}, ${step ?? `${hit.reason} ${traceReportName(hit.from)}`}`);
    }
    lines.push('');
  }
  return lines.join('\n');
}

async function copyTraceReport() {
  const text = traceReport();
  try {
    await navigator.clipboard.writeText(text);
  } catch (error) {
    toast(errorText(error), 'error');
    return;
  }
  toast('Impact report copied');
}

// Shows the element on this view when it is there, else on the first view that shows it.
function traceGoTo(id) {
  if (!elementById(id)) return;
  const here = currentView()?.nodes.some((node) => node.element === id);
  if (!here) {
    const other = model()?.views.find((view) => view.nodes.some((node) => node.element === id));
    if (other) switchView(other.id, { type: 'element', id });
    else select({ type: 'element', id });
  } else {
    select({ type: 'element', id });
  }
  centerOn(id);
}

function traceSelect(label, value, options, onChange) {
  const control = h(
    'select',
    { onchange: (event) => onChange(event.target.value) },
    options.map((option) => h('option', { value: String(option.value) }, option.label)),
  );
  control.value = String(value);
  return h('label', { class: 'field trace-field' }, h('span', { class: 'field-label' }, label), control);
}

function traceHead(trace) {
  const element = elementById(trace.root);
  return h(
    'div',
    { class: 'trace-head' },
    element ? htmlTile(iconFor(element), tokenOf(element.kind)) : null,
    h('div', { class: 'trace-title' }, h('strong', {}, traceLabel()), h('div', { class: 'trace-sub' }, `Trace · ${element ? elementKindLabel(element) : ''}`)),
    h('button', { type: 'button', class: 'icon-btn trace-close', title: 'Close (Esc)', 'aria-label': 'Close', onclick: closeTrace }, '×'),
  );
}

function traceFields(trace) {
  const element = elementById(trace.root);
  const columns = element && Array.isArray(element.columns) ? element.columns : [];
  const fields = [];
  if (columns.length) {
    const options = [{ value: '', label: 'Whole element' }, ...columns.map((column) => ({ value: column.name, label: column.name }))];
    fields.push(
      traceSelect('Column', trace.column || '', options, (value) => {
        trace.column = value || null;
        refreshTrace();
      }),
    );
  }
  fields.push(
    traceSelect('Depth', trace.depth, TRACE_DEPTHS, (value) => {
      trace.depth = Number(value);
      refreshTrace();
    }),
  );
  return h('div', { class: 'trace-fields' }, fields);
}

function traceSummary(result) {
  const count = result.impact.length;
  const box = h(
    'div',
    { class: `trace-summary ${count === 0 ? 'calm' : 'alarm'}` },
    h('span', { class: 'trace-count' }, String(count)),
    h('span', {}, count === 1 ? ' element affected' : ' elements affected'),
  );
  const parts = [box];
  const kinds = Object.entries(result.summary || {});
  if (kinds.length) {
    // A stable sort keeps equal counts in the byte order of their labels.
    kinds.sort((a, b) => b[1] - a[1]);
    parts.push(h('div', { class: 'trace-chips' }, kinds.map(([label, n]) => h('span', { class: 'chip' }, `${n} ${label}`))));
  }
  if (result.critical.length) {
    parts.push(
      h('div', { class: 'trace-critical-head' }, 'Used directly by people or other parties:'),
      h(
        'div',
        { class: 'trace-chips' },
        result.critical.map((id) => h('button', { type: 'button', class: 'chip warn', onclick: () => traceGoTo(id) }, traceElementName(id))),
      ),
    );
  }
  return parts;
}

function traceTabs(trace) {
  const result = trace.result;
  return h(
    'div',
    { class: 'trace-tabs', role: 'tablist' },
    TRACE_TABS.map((tab) =>
      h(
        'button',
        {
          type: 'button',
          role: 'tab',
          class: `trace-tab${trace.tab === tab.id ? ' active' : ''}`,
          'aria-selected': trace.tab === tab.id ? 'true' : 'false',
          dataset: { tab: tab.id },
          onclick: () => {
            trace.tab = tab.id;
            renderTrace();
          },
        },
        `${tab.label} (${result ? result[tab.list].length : 0})`,
      ),
    ),
  );
}

function traceRow(trace, hit) {
  const element = elementById(hit.element);
  const onView = currentView()?.nodes.some((node) => node.element === hit.element);
  const columns = hit.columns && hit.columns.length ? `.${hit.columns.join(', .')}` : '';
  const fromIsLabel = hit.from === trace.root || !elementById(hit.from);
  const verb = trace.tab === 'upstream' ? 'feeds' : hit.reason;
  const row = h(
    'div',
    {
      class: `trace-row${onView ? '' : ' dim'}`,
      title: onView ? 'Show on this view' : 'Not on this view: click to find it',
      dataset: { id: hit.element },
      onclick: () => traceGoTo(hit.element),
    },
    htmlTile(iconFor(element), tokenOf(element.kind)),
    h(
      'div',
      { class: 'trace-row-text' },
      h('div', {}, h('strong', {}, traceName(element)), columns),
      h('div', { class: 'trace-row-sub' }, `${elementKindLabel(element)} · ${traceColumnStep(trace, hit) ?? `${verb} ${fromIsLabel ? traceLabel() : traceElementName(hit.from)}`}`),
    ),
  );
  if (Array.isArray(element.columns) && element.columns.length) {
    row.append(
      h(
        'button',
        {
          type: 'button',
          class: 'icon-btn trace-again',
          title: `Trace ${element.name}`,
          onclick: (event) => {
            event.stopPropagation();
            openTrace(hit.element);
          },
        },
        '⤳',
      ),
    );
  }
  return row;
}

// An empty list's line. A column made of an expression that reads no column (count(*), a
// constant) has no sources because it was not traced, which the back end says in its own words.
function emptyListText(trace) {
  if (trace.tab !== 'upstream') return 'Nothing depends on this yet.';
  return trace.result.untraced || 'No recorded sources.';
}

function traceList(trace) {
  if (!trace.result) return h('div', { class: 'trace-busy' }, 'Tracing…');
  const tab = TRACE_TABS.find((candidate) => candidate.id === trace.tab) || TRACE_TABS[0];
  const hits = trace.result[tab.list].filter((hit) => elementById(hit.element));
  if (!hits.length) return h('div', { class: 'trace-empty' }, emptyListText(trace));
  const groups = new Map();
  for (const hit of hits) {
    if (!groups.has(hit.depth)) groups.set(hit.depth, []);
    groups.get(hit.depth).push(hit);
  }
  const depths = [...groups.keys()].sort((a, b) => a - b);
  return h(
    'div',
    { class: 'trace-list' },
    depths.map((depth) => {
      const group = groups.get(depth);
      return h(
        'section',
        { class: 'trace-group', dataset: { depth: String(depth) } },
        h('h4', {}, `${depth === 1 ? 'Directly' : `${depth} hops away`} (${group.length})`),
        group.map((hit) => traceRow(trace, hit)),
      );
    }),
  );
}

function renderTrace() {
  const panel = tracePanel();
  const trace = state.traceState;
  if (!panel || panel.hidden || !trace) return;
  const parts = [traceHead(trace), traceFields(trace)];
  if (trace.result) {
    parts.push(...traceSummary(trace.result));
    const note = traceHealthNote(trace);
    if (note) parts.push(note);
  }
  parts.push(traceTabs(trace), h('p', { class: 'trace-hint' }, TRACE_HINTS[trace.tab]), traceList(trace));
  parts.push(
    h(
      'div',
      { class: 'trace-actions' },
      h('button', { type: 'button', class: 'btn', onclick: highlightTrace }, 'Highlight'),
      h('button', { type: 'button', class: 'btn primary', onclick: traceToView }, 'Open as view'),
      h('button', { type: 'button', class: 'btn', onclick: copyTraceReport }, 'Copy report'),
    ),
  );
  panel.replaceChildren(...parts);
}

function selectedTraceRoot() {
  const selection = state.selection;
  return selection && selection.type === 'element' ? selection.id : null;
}

// T and Esc reach the panel through the key table (keys.js): a second listener here asked for
// every trace twice, and the first answer was dropped as stale.

defineFeature('trace', {
  keys: { traceState: null },
  renderers: [{ order: 900, on: ['all', 'fields'], afterPicture: true, render: () => state.traceState && refreshTrace() }],
  commands: {
    'trace-lineage': (id = selectedTraceRoot(), column = null) => id && openTrace(id, column),
    'close-trace': closeTrace,
  },
});
