'use strict';

// The Templates tab: one place to start from something ready-made. Whole examples, examples by
// diagram type and built-in code bases replace the open model (`loadSample`, which the File
// menu's sample entries use too); a diagram template is added to the open model as a new view.
// The three catalogues come from the back end once per page load; the search box and the
// groups' fold state decide what is drawn.

import { attach, lend } from '../registry.js';
import { h, toast } from '../base/dom.js';
import { defineFeature, model } from '../base/state.js';
import { apply, call, setSnapshot } from '../base/backend.js';
import { hydrateIcons } from '../base/logos.js';
import { switchView } from '../base/render.js';
import { commandParts, discardAllowed } from '../shell/commands.js';
import { paneLayout, saveLayout } from '../shell/panes.js';
import { clearChangesOnCanvas } from '../panels/changes.js';

attach('features/templates');

lend(commandParts, { loadSample });

const EXAMPLES = Object.freeze([
  {
    id: 'hr-vault',
    name: 'HR data vault on Databricks',
    detail: 'UKG → Data Factory → Bronze → Data Vault → Gold → Power BI. ~200 elements, column lineage, PII masks, 11 views.',
  },
  { id: null, name: 'Retail platform', detail: 'A small model touching every domain: C4, data, deployment, capabilities.' },
]);

// Groups folded until the user says otherwise.
const TEMPLATE_FOLDED = new Set(['code']);
const NOTHING_MATCHES =
  'Nothing matches. Try a technology (Kafka, Snowflake), a language (Lua, C++) or a pattern (data vault, zero trust).';

export const galleryCatalogues = { templates: null, code: null, diagrams: null };

// A catalogue the back end does not answer (a command not in this build) is an empty one: its
// group is left out and the others are drawn.
async function fetchCatalogue(key, command) {
  if (galleryCatalogues[key]) return;
  let rows;
  try {
    rows = await call(command, {});
  } catch {
    rows = null;
  }
  galleryCatalogues[key] = Array.isArray(rows) ? rows : [];
}

async function fetchGalleryCatalogues() {
  await fetchCatalogue('templates', 'templates');
  await fetchCatalogue('code', 'code_examples');
  await fetchCatalogue('diagrams', 'diagram_examples');
}

function templateFoldKey(key) {
  return `tpl:${key}`;
}

function templateGroupFolded(key) {
  const stored = paneLayout.folded[templateFoldKey(key)];
  if (typeof stored === 'boolean') return stored;
  return TEMPLATE_FOLDED.has(key);
}

function setTemplateGroupFolded(key, folded) {
  paneLayout.folded[templateFoldKey(key)] = folded;
  saveLayout();
}

function galleryCard({ className, name, badge = null, detail, title, onclick }) {
  return h(
    'div',
    { class: className, role: 'button', tabindex: '0', title, onclick },
    h('b', {}, name, badge ? h('span', { class: 'lang-badge' }, badge) : null),
    h('p', {}, detail),
  );
}

function templateGroups() {
  const groups = [
    {
      key: 'examples',
      title: 'Complete examples',
      items: EXAMPLES.map((example) => ({
        text: `${example.name} ${example.detail} example`,
        card: () =>
          galleryCard({
            className: 'tpl-card example',
            name: example.name,
            detail: example.detail,
            title: 'Replaces the open model',
            onclick: () => loadSample(example.id),
          }),
      })),
    },
    {
      key: 'diagrams',
      title: 'Examples by diagram type',
      items: (galleryCatalogues.diagrams || []).map((example) => ({
        text: `${example.name} ${example.diagram} ${example.detail} example`,
        card: () =>
          galleryCard({
            className: 'tpl-card example',
            name: example.name,
            badge: example.diagram,
            detail: example.detail,
            title: 'Replaces the open model',
            onclick: () => loadSample(example.id),
          }),
      })),
    },
    {
      key: 'code',
      title: 'Code examples',
      items: (galleryCatalogues.code || []).map((base) => ({
        text: `${base.name} ${base.languages} code ${base.description}`,
        card: () =>
          galleryCard({
            className: 'tpl-card example code',
            name: base.name,
            badge: base.languages,
            detail: base.description,
            title: 'Replaces the open model with this code base, read by the code scanner',
            onclick: () => loadSample(`code:${base.id}`),
          }),
      })),
    },
  ];
  const byCategory = new Map();
  for (const template of galleryCatalogues.templates || []) {
    let group = byCategory.get(template.category);
    if (!group) {
      group = { key: `cat:${template.category}`, title: template.category, items: [] };
      byCategory.set(template.category, group);
      groups.push(group);
    }
    group.items.push({
      text: `${template.name} ${template.category} ${template.keywords ?? ''}`,
      card: () =>
        galleryCard({
          className: 'tpl-card',
          name: template.name,
          detail: `${template.elements} elements · ${template.relationships} connections`,
          title: 'Click to add this template as a new view',
          onclick: () => insertTemplate(template),
        }),
    });
  }
  return groups;
}

// Each word must begin a word of the text: at its start or after anything but a lower-case
// ASCII letter or digit. The word's own characters are taken literally, so "c++" is a search.
export function templateMatcher(query) {
  const words = query.trim().toLowerCase().split(/\s+/).filter(Boolean);
  if (!words.length) return null;
  const patterns = words.map((word) => new RegExp(`(?:^|[^a-z0-9])${word.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}`));
  return (text) => {
    const lower = text.toLowerCase();
    return patterns.every((pattern) => pattern.test(lower));
  };
}

function foldAllTemplates(groups, folded) {
  for (const group of groups) paneLayout.folded[templateFoldKey(group.key)] = folded;
  saveLayout();
  renderTemplates();
}

function templateSection(group, shown, searching) {
  const folded = !searching && templateGroupFolded(group.key);
  const count = searching && shown.length !== group.items.length ? `${shown.length} of ${group.items.length}` : String(group.items.length);
  const header = h(
    'button',
    {
      type: 'button',
      class: 'tpl-cat',
      'aria-expanded': String(!folded),
      title: searching ? null : folded ? 'Show' : 'Hide',
      onclick: () => {
        if (searching) return;
        setTemplateGroupFolded(group.key, !folded);
        renderTemplates();
      },
    },
    h('i', { 'data-icon': 'ui-chevron' }),
    h('span', { class: 'tpl-title' }, group.title),
    h('span', { class: 'tpl-count' }, count),
  );
  return h(
    'section',
    { class: folded ? 'tpl-group folded' : 'tpl-group', dataset: { group: group.key } },
    header,
    folded ? null : shown.map((item) => item.card()),
  );
}

export async function renderTemplates() {
  const host = document.getElementById('template-list');
  if (!host) return;
  await fetchGalleryCatalogues();
  const query = document.getElementById('template-search')?.value || '';
  const matches = templateMatcher(query);
  const searching = matches !== null;
  const groups = [];
  for (const group of templateGroups()) {
    const shown = searching ? group.items.filter((item) => matches(item.text)) : group.items;
    if (shown.length) groups.push({ group, shown });
  }
  const total = groups.reduce((sum, entry) => sum + (searching ? entry.shown.length : entry.group.items.length), 0);
  const countText = searching ? `${total} ${total === 1 ? 'match' : 'matches'}` : `${total} templates and examples`;
  const tools = h(
    'div',
    { class: 'tpl-tools sb-tools' },
    h('span', { class: 'sb-hint tpl-total' }, countText),
    searching ? null : h('button', { class: 'link-btn', type: 'button', onclick: () => foldAllTemplates(groups.map((entry) => entry.group), false) }, 'Expand all'),
    searching ? null : h('button', { class: 'link-btn', type: 'button', onclick: () => foldAllTemplates(groups.map((entry) => entry.group), true) }, 'Collapse all'),
  );
  const sections = groups.map((entry) => templateSection(entry.group, entry.shown, searching));
  const hint = groups.length ? null : h('p', { class: 'sb-hint tpl-empty' }, NOTHING_MATCHES);
  host.replaceChildren(tools, ...sections, ...(hint ? [hint] : []));
  hydrateIcons(host);
}

// The view to open after a load: the HR sample opens on its flow without the catalogue, a
// diagram example on its own start view once the catalogue is known.
function sampleStartView(id) {
  if (id === 'hr-vault') return 'hr-flow';
  const example = (galleryCatalogues.diagrams || []).find((row) => row.id === id);
  return example ? example.start : null;
}

export async function loadSample(id = null) {
  if (!discardAllowed()) return;
  let snapshot;
  try {
    snapshot = await call('load_sample', id ? { name: id } : {});
  } catch {
    // `call` has shown the back end's message; the open model stays.
    return;
  }
  clearChangesOnCanvas();
  setSnapshot(snapshot, { resetView: true });
  const start = sampleStartView(id);
  if (start && model().views.some((view) => view.id === start)) switchView(start);
  const example = (galleryCatalogues.diagrams || []).find((row) => row.id === id);
  if (example) toast(`Loaded the ${example.diagram.toLowerCase()} example. Its other views are in the tabs above the canvas.`);
  else if (id === 'hr-vault') toast('Loaded the example. Try: double-click a schema, select a table and press T, or click a column.');
  else if (id && id.startsWith('code')) {
    toast('Loaded the code example. Double-click a file to see its classes and functions; select a function for who calls it.');
  }
}

async function insertTemplate(template) {
  let created;
  try {
    created = await apply({ op: 'insert_template', template: template.id });
  } catch {
    return;
  }
  if (created && model().views.some((view) => view.id === created)) switchView(created);
  toast(`Added "${template.name}". Its elements are ordinary model elements: rename and connect them.`);
}

function wireTemplateSearch() {
  const search = document.getElementById('template-search');
  if (!search) return;
  search.addEventListener('input', () => renderTemplates());
  search.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape' || !search.value) return;
    search.value = '';
    renderTemplates();
  });
}

wireTemplateSearch();

defineFeature('templates', {
  renderers: [
    {
      order: 640,
      on: ['pane'],
      render: (change) => {
        if (change.pane !== 'templates') return;
        // A gallery that cannot be drawn keeps what it showed before.
        renderTemplates().catch(() => {});
      },
    },
  ],
});
