'use strict';
// Architecture decision records: the inspector's "Decision record" section for elements of kind
// decision, and the list of every decision in the model. A record is the element's `adr.*`
// properties; a cleared field removes its key rather than storing an empty text.

import { attach, lend } from '../registry.js';
import { h, toast } from '../base/dom.js';
import { currentView, elementById, model, select } from '../base/state.js';
import { apply, call, saveText } from '../base/backend.js';
import { fit } from '../base/text.js';
import { viewCenter } from '../drawing/camera.js';
import { focusName } from '../drawing/interaction.js';
import { commandParts } from '../shell/commands.js';
import { field, selectInput, textArea, textInput } from '../shell/form-controls.js';
import { inspectorParts } from '../panels/inspector.js';
import { dialogActions, openDialog, sharedDialog, textDialog } from '../panels/dialogs.js';
import { goToElement } from '../panels/issues.js';

attach('features/decisions');

lend(commandParts, { decisionsDialog });
lend(inspectorParts, { adrEditor });

const ADR_STATUSES = Object.freeze(['Proposed', 'Accepted', 'Superseded', 'Deprecated', 'Rejected']);
const ADR_SUMMARY_CHARS = 180;

function adrStatus(element) {
  return element?.properties?.['adr.status'] || 'Proposed';
}

function adrChip(status) {
  return h('span', { class: `adr-chip ${String(status).toLowerCase()}` }, status);
}

function adrEditor(element, update) {
  const properties = element.properties || {};
  const set = (key, value) => {
    const map = { ...properties };
    if (value === '') delete map[`adr.${key}`];
    else map[`adr.${key}`] = value;
    return update({ properties: map });
  };
  const status = selectInput('adr-status', adrStatus(element), ADR_STATUSES.map((value) => h('option', { value }, value)), (value) => set('status', value));
  const date = h('input', { type: 'date', 'data-field': 'adr-date' });
  date.value = properties['adr.date'] || '';
  date.addEventListener('change', () => set('date', date.value));
  const area = (key, label, placeholder) =>
    field(label, textArea(`adr-${key}`, properties[`adr.${key}`] ?? '', (value) => set(key, value), { rows: 3, placeholder }));
  return h(
    'div',
    { class: 'adr-box' },
    h('div', { class: 'adr-title' }, adrChip(adrStatus(element)), h('span', {}, 'Architecture decision record')),
    h('div', { class: 'field-row' }, field('Status', status), field('Date', date)),
    field('Author', textInput('adr-author', properties['adr.author'] ?? '', (value) => set('author', value), { placeholder: 'Who decided' })),
    area('context', 'Context', 'What forces are at play? What problem are we solving?'),
    area('decision', 'Decision', 'What we will do.'),
    area('alternatives', 'Alternatives considered', 'Options rejected and why.'),
    area('consequences', 'Consequences', 'What becomes easier or harder.'),
    h('p', { class: 'hint' }, 'Connect this decision to what it affects with a "Constrains" relationship. ADRs are included in the architecture report.'),
  );
}

function adrAffects(decision) {
  const names = [];
  for (const relationship of model()?.relationships || []) {
    if (relationship.source !== decision.id) continue;
    const target = elementById(relationship.target);
    if (target?.name) names.push(target.name);
  }
  return names;
}

function decisionEntry(decision, position, close) {
  const properties = decision.properties || {};
  const dated = [properties['adr.date'], properties['adr.author']].filter(Boolean).join(' · ');
  const summary = properties['adr.decision'] || decision.description || '';
  const affects = adrAffects(decision);
  return h(
    'div',
    { class: 'adr-entry', 'data-id': decision.id, onclick: () => { close(); goToElement(decision.id); } },
    h('div', { class: 'adr-entry-head' }, h('b', {}, `ADR-${String(position).padStart(3, '0')} ${decision.name}`), adrChip(adrStatus(decision))),
    h('div', { class: 'dim' }, dated || 'No date or author'),
    summary ? h('div', { class: 'adr-summary' }, fit(summary, ADR_SUMMARY_CHARS)) : null,
    affects.length ? h('div', { class: 'dim' }, `Affects: ${affects.join(', ')}`) : null,
  );
}

async function newDecision() {
  sharedDialog().close('close');
  if (!currentView()) {
    toast('Open a view first');
    return;
  }
  const at = viewCenter();
  // Made with its record in one edit, so one undo takes the whole new decision away.
  const created = await apply({
    op: 'add_element',
    kind: 'decision',
    name: 'New decision',
    view: currentView().id,
    x: at.x,
    y: at.y,
    parent: null,
    patch: { technology: '', icon: '', properties: { 'adr.status': 'Proposed', 'adr.date': new Date().toISOString().slice(0, 10) } },
  });
  if (!created) return;
  select({ type: 'element', id: created });
  focusName();
}

async function exportArchitectureReport() {
  const text = await call('render_export', { format: 'markdown', view: null });
  const name = model()?.name || 'Model';
  textDialog('Architecture report (Markdown)', text, () => saveText(text, `${name}.md`, 'Markdown', 'md'));
}

function decisionsDialog() {
  const decisions = (model()?.elements || []).filter((element) => element.kind === 'decision');
  const close = () => sharedDialog().close('close');
  openDialog(
    [
      h('h3', {}, `Architecture decisions (${decisions.length})`),
      decisions.length
        ? h('div', { class: 'adr-list' }, decisions.map((decision, at) => decisionEntry(decision, at + 1, close)))
        : h('p', { class: 'hint' }, 'No decisions recorded yet.'),
      dialogActions(
        h('button', { type: 'button', class: 'btn', onclick: () => exportArchitectureReport().catch(() => {}) }, 'Report with ADRs…'),
        h('button', { class: 'btn', value: 'close' }, 'Close'),
        h('button', { type: 'button', class: 'btn primary', onclick: () => newDecision().catch(() => {}) }, 'New decision'),
      ),
    ],
    { wide: true },
  );
}
