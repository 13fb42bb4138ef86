'use strict';

// The page side of the code map: the inspector section of a code element (its signature, where
// it lives, what it holds, and what it calls, uses, reads, writes, extends and imports, read both
// ways), its source, its explanation in the AI panel, and call graphs.

import { attach, lend, takenParts } from '../registry.js';
import { h } from '../base/dom.js';
import { defineFeature, elementById, elementKindLabel, leaveCrumbs, model, state } from '../base/state.js';
import { apply, call, invoke, saveText } from '../base/backend.js';
import { switchView } from '../base/render.js';
import { fitView } from '../drawing/camera.js';
import { button } from '../shell/form-controls.js';
import { inspectorParts, section } from '../panels/inspector.js';
import { textDialog } from '../panels/dialogs.js';
import { goToElement } from '../panels/issues.js';

attach('features/code-map');

lend(inspectorParts, { codeSection });

// The AI panel's Ask tab that Explain opens, lent by the AI panel as it loads.
export const codeMapParts = takenParts({ aiAsk: null, showAiTab: null });

const CODE_KINDS = new Set(['code_package', 'code_module', 'code_class', 'code_function', 'code_variable']);
// A module of a large scan calls hundreds of things; the inspector shows the first ones.
const CODE_CHIP_LIMIT = 40;
const CODE_CALL_HOPS = 2;

// The code map's relationship kinds, each read from both ends: a function calls, and is called.
const CODE_LINKS = [
  { kind: 'calls', out: 'Calls', in: 'Called by' },
  { kind: 'uses', out: 'Uses', in: 'Used by' },
  { kind: 'reads', out: 'Reads', in: 'Read by' },
  { kind: 'writes', out: 'Writes', in: 'Written by' },
  { kind: 'extends', out: 'Extends', in: 'Extended by' },
  { kind: 'depends_on', out: 'Imports', in: 'Imported by', codeOnly: true },
];

const CODE_MEMBER_WORDS = [
  ['code_package', 'package', 'packages'],
  ['code_module', 'file', 'files'],
  ['code_class', 'class', 'classes'],
  ['code_function', 'function', 'functions'],
  ['code_variable', 'variable', 'variables'],
];

function isCodeElement(e) {
  return Boolean(e) && CODE_KINDS.has(e.kind);
}

// "orders/service.py:12–40", or the path alone when the lines are unknown.
function codeLocation(e) {
  const props = e.properties || {};
  const path = props['code.path'] || '';
  if (!path) return '';
  const first = props['code.line'] || '';
  const last = props['code.end_line'] || '';
  if (!first) return path;
  return last && last !== first ? `${path}:${first}–${last}` : `${path}:${first}`;
}

function codeMemberCounts(e) {
  const counts = new Map();
  for (const element of model()?.elements || []) {
    if (element.parent === e.id) counts.set(element.kind, (counts.get(element.kind) || 0) + 1);
  }
  const parts = [];
  for (const [kind, one, many] of CODE_MEMBER_WORDS) {
    const n = counts.get(kind) || 0;
    if (n) parts.push(`${n} ${n === 1 ? one : many}`);
  }
  return parts.join(' · ');
}

// The linked elements of each list, in model order, each once.
function codeLinkLists(e) {
  const lists = [];
  for (const link of CODE_LINKS) {
    const out = [];
    const into = [];
    for (const rel of model()?.relationships || []) {
      if (rel.kind !== link.kind) continue;
      if (rel.source === e.id && rel.target !== e.id) out.push(rel.target);
      else if (rel.target === e.id && rel.source !== e.id) into.push(rel.source);
    }
    for (const [title, ids] of [[link.out, out], [link.in, into]]) {
      const elements = [...new Set(ids)].map((id) => elementById(id)).filter((other) => other && (!link.codeOnly || isCodeElement(other)));
      if (elements.length) lists.push({ title, elements });
    }
  }
  return lists;
}

function codeChip(other) {
  return h(
    'button',
    {
      type: 'button',
      class: `chip code-chip k-${other.kind}`,
      title: codeLocation(other) || other.name,
      onclick: () => goToElement(other.id),
    },
    other.name,
  );
}

function codeLinksBlock(lists) {
  if (!lists.length) return null;
  return h(
    'div',
    { class: 'code-links' },
    lists.map(({ title, elements }) => {
      const shown = elements.slice(0, CODE_CHIP_LIMIT);
      const more = elements.length - shown.length;
      return [
        h('div', { class: 'd' }, `${title} (${elements.length})`),
        h('div', { class: 'chips' }, shown.map(codeChip), more > 0 ? h('span', { class: 'd' }, `and ${more} more`) : null),
      ];
    }),
  );
}

function codeSection(e) {
  if (!isCodeElement(e)) return null;
  const props = e.properties || {};
  const signature = props['code.signature'] || '';
  const location = codeLocation(e);
  const members = codeMemberCounts(e);
  const lists = codeLinkLists(e);
  const hasSource = e.kind !== 'code_package' && Boolean(props['code.path']);
  return section('code', 'Code', [
    signature ? h('pre', { class: 'code-sig' }, signature) : null,
    location ? h('div', { class: 'code-at' }, location) : null,
    members ? h('div', { class: 'd' }, members) : null,
    codeLinksBlock(lists),
    h(
      'div',
      { class: 'button-row' },
      button('Call graph', () => callGraph(e.id), { icon: 'ui-lineage', title: `Who calls ${e.name} and what it calls, ${CODE_CALL_HOPS} steps each way` }),
      h(
        'button',
        {
          type: 'button',
          class: 'btn',
          disabled: !hasSource,
          title: hasSource ? 'Show the source code' : 'A package has no source of its own',
          onclick: () => showCodeSource(e.id),
        },
        'Source',
      ),
      button('Explain', () => explainCode(e.id), { icon: 'ui-sparkles', title: 'Ask the AI copilot to explain it, side effects included' }),
    ),
  ]);
}

export async function callGraph(id) {
  if (!elementById(id)) return;
  let viewId;
  try {
    viewId = await apply({ op: 'call_graph', element: id, callers: CODE_CALL_HOPS, callees: CODE_CALL_HOPS });
  } catch {
    return;
  }
  if (!viewId) return;
  leaveCrumbs(state.viewId && state.viewId !== viewId ? [...state.trail, state.viewId] : state.trail);
  switchView(viewId, { type: 'element', id }, { keepTrail: true });
  fitView();
}

async function showCodeSource(id) {
  const e = elementById(id);
  if (!e) return;
  let source;
  try {
    source = await call('code_source', { element: id });
  } catch {
    return;
  }
  const name = String(source.path).split('/').pop() || e.name;
  const dialog = textDialog(`${e.name} · ${source.path}:${source.start}`, source.text, () => saveText(source.text, name, 'Source code', name.includes('.') ? name.split('.').pop() : 'txt'));
  dialog.querySelector('textarea.code')?.classList.add('source');
}

// What the copilot is told: the element, where it lives, what it is linked to and, when the
// source can be read, the code itself.
function codeQuestion(e, source) {
  const lines = [`Explain the ${elementKindLabel(e)} "${e.name}" in plain words, including its side effects.`];
  const location = codeLocation(e);
  if (location) lines.push(`Location: ${location}`);
  const signature = e.properties?.['code.signature'];
  if (signature) lines.push(`Signature: ${signature}`);
  for (const { title, elements } of codeLinkLists(e)) {
    lines.push(`${title}: ${elements.slice(0, CODE_CHIP_LIMIT).map((other) => other.name).join(', ')}`);
  }
  if (source) lines.push('', 'Source:', '```', source, '```');
  return lines.join('\n');
}

async function explainCode(id) {
  const e = elementById(id);
  if (!e) return;
  let source = '';
  if (e.kind !== 'code_package') {
    try {
      source = (await invoke('code_source', { element: id })).text;
    } catch {
      // Without the source the copilot still has the name, place and links to go on.
    }
  }
  codeMapParts.showAiTab('ask');
  await codeMapParts.aiAsk('ask', codeQuestion(e, source), `Explain ${e.name}`);
}

defineFeature('code-map');
