'use strict';
// The business glossary and the data dictionary export. Terms are model elements of kind
// glossary_term, linked to what they describe by `describes` lines and to columns by the column
// detail "term"; the back end writes the dictionary (and the published site) from them.

import { attach, lend } from '../registry.js';
import { h } from '../base/dom.js';
import { elementById, elementKindLabel, kindOf, model, openColumn } from '../base/state.js';
import { apply, call, saveText } from '../base/backend.js';
import { hydrateIcons } from '../base/logos.js';
import { commandParts, modelName } from '../shell/commands.js';
import { field, selectInput } from '../shell/form-controls.js';
import { inspectorParts } from '../panels/inspector.js';
import { dialogActions, openDialog, sharedDialog, textDialog } from '../panels/dialogs.js';
import { tourParts } from './tour.js';
import { aiParts } from './ai.js';

attach('features/glossary');

lend(tourParts, { glossaryDialog });
lend(commandParts, { exportDictionary, glossaryDialog });
lend(inspectorParts, { columnTermField, dataAssetKinds, trustFields });
lend(aiParts, { dataAssetKinds });

// The kinds a term's card links to and that always show the certification field: the back end's
// data assets (vocabulary's data_asset_kinds) but the logical entity, the ML model and its
// versions, which a reader does not look up by a business word. A back-end test holds the two so.
export const DATA_ASSET_KINDS = new Set(['table', 'dataset', 'data_product', 'report', 'database', 'data_warehouse', 'data_lake']);

// For the modules that load before this one, which take it as a lent part.
function dataAssetKinds() {
  return DATA_ASSET_KINDS;
}

function glossaryTerms() {
  return (model()?.elements || [])
    .filter((element) => element.kind === 'glossary_term')
    .sort((a, b) => a.name.localeCompare(b.name));
}

function termsOf(elementId) {
  return (model()?.relationships || [])
    .filter((rel) => rel.kind === 'describes' && rel.target === elementId)
    .map((rel) => elementById(rel.source))
    .filter(Boolean);
}

function columnsUsing(termId) {
  const pairs = [];
  for (const element of model()?.elements || []) {
    for (const column of element.columns || []) {
      if ((column.details || {}).term === termId) pairs.push({ element, column });
    }
  }
  return pairs;
}

function termCard(term, repaint) {
  const field = (label, input) => h('label', { class: 'field' }, h('span', {}, label), input);
  const name = h('input', { type: 'text', value: term.name, 'aria-label': 'Term' });
  name.addEventListener('change', () => apply({ op: 'update_element', id: term.id, patch: { name: name.value.trim() } }).then(repaint));
  const synonyms = h('input', { type: 'text', value: (term.properties || {})['term.synonyms'] || '', placeholder: 'synonyms, abbreviations' });
  synonyms.addEventListener('change', () => {
    const properties = { ...(term.properties || {}), 'term.synonyms': synonyms.value };
    apply({ op: 'update_element', id: term.id, patch: { properties } }).then(repaint);
  });
  const definition = h('textarea', { placeholder: 'The agreed meaning', 'aria-label': 'Definition' });
  definition.value = term.description || '';
  definition.addEventListener('change', () => apply({ op: 'update_element', id: term.id, patch: { description: definition.value } }).then(repaint));

  const chips = h('div', { class: 'term-links' });
  for (const rel of model().relationships.filter((line) => line.kind === 'describes' && line.source === term.id)) {
    const target = elementById(rel.target);
    chips.append(
      h('button', { type: 'button', class: 'chip', title: 'Click to remove the link', onclick: () => apply({ op: 'delete_relationship', id: rel.id }).then(repaint) },
        `${target ? target.name : rel.target} ×`),
    );
  }
  for (const { element, column } of columnsUsing(term.id)) {
    chips.append(
      h('button', {
        type: 'button',
        class: 'chip',
        title: 'Set from the column',
        onclick: () => {
          sharedDialog().close('close');
          openColumn(element.id, column.name);
        },
      }, `${element.name}.${column.name}`),
    );
  }
  const linked = new Set(model().relationships.filter((line) => line.kind === 'describes' && line.source === term.id).map((line) => line.target));
  const choices = model().elements
    .filter((element) => DATA_ASSET_KINDS.has(element.kind) && !linked.has(element.id))
    .sort((a, b) => a.name.localeCompare(b.name));
  const link = h('select', { 'aria-label': 'Link to a table, report…' },
    h('option', { value: '' }, 'Link to a table, report…'),
    ...choices.map((element) => h('option', { value: element.id }, `${element.name} (${elementKindLabel(element)})`)));
  link.addEventListener('change', () => {
    if (!link.value) return;
    apply({ op: 'add_relationship', kind: 'describes', source: term.id, target: link.value, label: '' }).then(repaint);
  });
  const remove = h('button', {
    type: 'button',
    class: 'btn icon',
    title: 'Delete this term',
    onclick: () => {
      if (!window.confirm(`Delete the term "${term.name}"?`)) return;
      apply({ op: 'delete_element', id: term.id }).then(repaint);
    },
  }, h('i', { 'data-icon': 'ui-trash' }));
  return h('div', { class: 'term-card', 'data-term': term.id },
    h('div', { class: 'term-fields' }, field('Term', name), field('Also called', synonyms), remove),
    field('Definition', definition), chips, link);
}

function glossaryDialog(openOn = null) {
  const name = h('input', { type: 'text', placeholder: 'Term, e.g. Active customer', 'aria-label': 'New term' });
  const definition = h('input', { type: 'text', placeholder: 'What it means, in one or two sentences', 'aria-label': 'Definition' });
  const search = h('input', { type: 'search', placeholder: 'Search terms and definitions…', 'aria-label': 'Search terms' });
  const list = h('div', { class: 'term-list' });
  let scrollTo = openOn;

  function repaint() {
    const needle = search.value.trim().toLowerCase();
    const terms = glossaryTerms().filter((term) =>
      !needle || [term.name, term.description, (term.properties || {})['term.synonyms']].some((text) => String(text || '').toLowerCase().includes(needle)));
    list.replaceChildren(...terms.map((term) => termCard(term, repaint)));
    if (!terms.length) {
      list.append(h('p', { class: 'hint' }, glossaryTerms().length ? 'No terms match.'
        : 'No terms yet. Add the words your business uses, with the meaning everyone agrees on, then link them to tables and columns.'));
    }
    hydrateIcons(list);
    if (scrollTo) {
      list.querySelector(`[data-term="${CSS.escape(scrollTo)}"]`)?.scrollIntoView({ block: 'center' });
      scrollTo = null;
    }
  }

  async function addTerm() {
    const text = name.value.trim();
    if (!text) {
      name.focus();
      return;
    }
    const created = await apply({ op: 'add_element', kind: 'glossary_term', name: text, view: null, x: 0, y: 0, parent: null, patch: null });
    const id = Array.isArray(created) ? created[0] : created;
    if (definition.value.trim() && id) await apply({ op: 'update_element', id, patch: { description: definition.value.trim() } });
    name.value = '';
    definition.value = '';
    scrollTo = id;
    repaint();
  }

  search.addEventListener('input', repaint);
  openDialog([
    h('h3', {}, 'Business glossary'),
    h('p', { class: 'hint' }, 'Terms are model elements: link them to tables, reports and columns, and they appear in the data dictionary and the published site.'),
    h('div', { class: 'term-new' }, h('label', { class: 'field' }, h('span', {}, 'New term'), name),
      h('label', { class: 'field' }, h('span', {}, 'Definition'), definition),
      h('button', { type: 'button', class: 'btn', onclick: addTerm }, 'Add term')),
    search,
    list,
    dialogActions(h('button', { class: 'btn primary', value: 'close' }, 'Close')),
  ], { wide: true });
  repaint();
}

async function exportDictionary() {
  const text = await call('render_export', { format: 'dictionary', view: null });
  const base = `${modelName()} data dictionary`;
  const dialog = textDialog('Data dictionary', text, () => saveText(text, `${base}.md`, 'Markdown', 'md'));
  const actions = dialog.querySelector('.dialog-actions');
  actions?.prepend(h('button', {
    type: 'button',
    class: 'btn',
    onclick: async () => {
      const csv = await call('render_export', { format: 'dictionary_csv', view: null });
      await saveText(csv, `${base}.csv`, 'CSV', 'csv');
    },
  }, 'Save as CSV'));
}

// The inspector's trust fields of a data asset: certification, and a chip per term describing it.
function trustFields(element, update) {
  if (element.kind === 'pipeline') return null;
  const descriptor = kindOf(element.kind);
  if (!DATA_ASSET_KINDS.has(element.kind) && descriptor?.domain !== 'data') return null;
  const certification = selectInput('certification', (element.properties || {}).certification || '', [
    h('option', { value: '' }, 'Not set'),
    h('option', { value: 'certified' }, 'Certified'),
    h('option', { value: 'warning' }, 'Use with care'),
    h('option', { value: 'deprecated' }, 'Deprecated'),
  ], (value) => update({ properties: { ...(element.properties || {}), certification: value } }));
  const chips = termsOf(element.id).map((term) =>
    h('button', { type: 'button', class: 'chip term-chip', title: term.description || '', onclick: () => glossaryDialog(term.id) }, `📖 ${term.name}`));
  return h('div', { class: 'trust-fields' }, field('Certification', certification), chips.length ? h('div', { class: 'chips' }, ...chips) : null);
}

// On a column card: which glossary term the column holds (the column detail "term").
function columnTermField(column, change) {
  const terms = glossaryTerms();
  if (!terms.length) return null;
  const select = selectInput('term', (column.details || {}).term || '', [
    h('option', { value: '' }, '— none —'),
    ...terms.map((term) => h('option', { value: term.id }, term.name)),
  ], (value) => {
    const details = { ...(column.details || {}) };
    if (value) details.term = value;
    else delete details.term;
    change({ details });
  });
  return field('Glossary term', select);
}
