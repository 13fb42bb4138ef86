'use strict';

// User components: a box or a few connected boxes kept at the top of the Components palette and
// placed again as copies. The list lives in the page only; a components file or a model file can
// fill it, and it can be saved as a components file.

import { attach, lend } from '../registry.js';
import { canvasRect, h, toast } from '../base/dom.js';
import {
  currentView, defineFeature, elementById, info, kindOf, model, selectedElementIds, snap,
} from '../base/state.js';
import { apply, pickTextFile, saveText } from '../base/backend.js';
import { htmlTile } from '../base/logos.js';
import { boxSizes } from '../base/geometry.js';
import { paletteSingleClick, renderPalette, renderParts } from '../base/render.js';
import { camera } from '../drawing/camera.js';
import { copiedNode, copiedRecords, copyRecord, selectCreated, selectionWithContents } from './edit-tools.js';
import { menuParts } from './context-menus.js';

attach('features/components');
lend(renderParts, { userComponentsSection });
lend(menuParts, { componentFromSelection });

const COMPONENTS_FORMAT = 'quav-studio-components';

let userComponents = [];
let componentCounter = 0;

function domainToken(domain) {
  return info.domains.get(domain)?.token || 'gray';
}

export function makeComponent(name, elements, relationships, nodes) {
  const ids = new Set((elements || []).map((element) => element.id));
  const placed = (nodes || []).filter((node) => ids.has(node.element));
  const x0 = placed.length ? Math.min(...placed.map((node) => node.x)) : 0;
  const y0 = placed.length ? Math.min(...placed.map((node) => node.y)) : 0;
  const moved = placed.map((node) => ({ ...copiedNode(node), x: node.x - x0, y: node.y - y0 }));
  // Elements without a node are stacked below, four to a row.
  const hasNode = new Set(moved.map((node) => node.element));
  let row = placed.length ? Math.max(...moved.map((node) => node.y)) + 140 : 0;
  let column = 0;
  for (const element of elements || []) {
    if (hasNode.has(element.id)) continue;
    moved.push({ element: element.id, x: column * 240, y: row });
    column += 1;
    if (column === 4) {
      column = 0;
      row += 130;
    }
  }
  componentCounter += 1;
  return {
    id: `uc${componentCounter}`,
    name: name || elements?.[0]?.name || 'Component',
    elements: copyRecord(elements || []),
    relationships: copyRecord((relationships || []).filter((rel) => ids.has(rel.source) && ids.has(rel.target))),
    nodes: moved,
  };
}

function renderUserComponents() {
  renderPalette();
}

export function addComponents(list) {
  const kept = list.filter((component) => component.elements.length > 0);
  userComponents.push(...kept);
  renderUserComponents();
  return kept.length;
}

function componentFromSelection() {
  const view = currentView();
  const selected = selectedElementIds();
  if (!view || !selected.length) {
    toast('Select boxes to add as a component');
    return null;
  }
  const ids = selectionWithContents(view, selected);
  const { elements, relationships, nodes } = copiedRecords(view, ids);
  const tops = elements.filter((element) => !ids.has(element.parent));
  const first = tops[0]?.name || 'Component';
  const name = tops.length === 1 ? first : `${first} + ${elements.length - 1} more`;
  const component = makeComponent(name, elements, relationships, nodes);
  addComponents([component]);
  toast(`Added “${component.name}” to User imported components (this session only; Save… keeps it)`);
  return component;
}

export function componentsFromText(text, fileName) {
  let parsed;
  try {
    parsed = JSON.parse(text);
  } catch {
    throw new Error('that file is not a components or model file (not JSON)');
  }
  const list = (value) => (Array.isArray(value) ? value : []);
  if (parsed && parsed.format === COMPONENTS_FORMAT && Array.isArray(parsed.components)) {
    return parsed.components.map((entry) => makeComponent(entry?.name, list(entry?.elements), list(entry?.relationships), list(entry?.nodes)));
  }
  if (parsed && Array.isArray(parsed.elements) && Array.isArray(parsed.views)) {
    const byId = new Map(parsed.elements.filter((element) => element && element.id != null).map((element) => [element.id, element]));
    return parsed.views
      .filter((view) => Array.isArray(view?.nodes) && view.nodes.some((node) => byId.has(node?.element)))
      .map((view) => {
        const nodes = view.nodes.filter((node) => byId.has(node?.element));
        const elements = [...new Set(nodes.map((node) => node.element))].map((id) => byId.get(id));
        return makeComponent(String(view.name || ''), elements, list(parsed.relationships), nodes);
      });
  }
  throw new Error(`${fileName || 'that file'} has no components`);
}

async function openComponentsFile() {
  const picked = await pickTextFile({ title: 'Open components', filterName: 'Components or model', extensions: ['json'] });
  if (!picked) return;
  try {
    const added = addComponents(componentsFromText(picked.content, picked.name));
    toast(`${added} component${added === 1 ? '' : 's'} added from ${picked.name}`);
  } catch (error) {
    toast(error.message, 'error');
  }
}

async function saveComponentsFile() {
  if (!userComponents.length) {
    toast('No components to save');
    return;
  }
  const file = {
    format: COMPONENTS_FORMAT,
    version: 1,
    components: userComponents.map(({ name, elements, relationships, nodes }) => ({ name, elements, relationships, nodes })),
  };
  const text = JSON.stringify(file, null, 2);
  const fileName = `${model()?.name || 'Model'} components.json`;
  return saveText(text, fileName, 'Components', 'json');
}

async function placeComponent(id, at) {
  const component = userComponents.find((entry) => entry.id === id);
  if (!component) return;
  const view = currentView();
  if (!view) {
    toast('Create a view first.');
    return;
  }
  let corner = at;
  if (!corner) {
    const sizes = boxSizes();
    const right = Math.max(0, ...component.nodes.map((node) => node.x + (node.w ?? sizes.node_width)));
    const bottom = Math.max(0, ...component.nodes.map((node) => node.y + (node.h ?? sizes.node_height)));
    const rect = canvasRect();
    const viewCamera = camera();
    const centre = { x: (rect.width / 2 - viewCamera.x) / viewCamera.k, y: (rect.height / 2 - viewCamera.y) / viewCamera.k };
    corner = { x: snap(centre.x - right / 2), y: snap(centre.y - bottom / 2) };
  }
  const ids = new Set(component.elements.map((element) => element.id));
  const elements = component.elements.map((element) =>
    element.parent != null && !ids.has(element.parent) && !elementById(element.parent) ? { ...element, parent: null } : element,
  );
  const nodes = component.nodes.map((node) => ({ ...node, x: node.x + corner.x, y: node.y + corner.y }));
  const created = await apply({ op: 'paste', view: view.id, elements, relationships: component.relationships, nodes });
  selectCreated(created);
}

function componentTip(component) {
  const lines = component.relationships.length;
  const count = component.elements.length;
  let tip = `${component.name}: ${count} element${count === 1 ? '' : 's'}`;
  if (lines) tip += `, ${lines} line${lines === 1 ? '' : 's'}`;
  return `${tip}\n${paletteSingleClick() ? 'Click' : 'Double-click'} to add a copy, or drag onto the canvas.`;
}

function componentItem(component) {
  const ids = new Set(component.elements.map((element) => element.id));
  const main = component.elements.find((element) => !ids.has(element.parent)) || component.elements[0];
  const token = domainToken(kindOf(main?.kind)?.domain);
  const place = () => placeComponent(component.id).catch(() => {});
  return h(
    'div',
    {
      class: 'sb-item user-comp',
      draggable: 'true',
      role: 'button',
      tabindex: '0',
      'aria-label': `Add ${component.name}`,
      dataset: { kbd: paletteSingleClick() ? 'click' : 'dblclick', component: component.id },
      title: componentTip(component),
      ondragstart: (event) => event.dataTransfer.setData('text/x-component', component.id),
      onclick: (event) => {
        if (event.target.closest('.uc-remove')) return;
        if (paletteSingleClick()) place();
      },
      ondblclick: (event) => {
        if (event.target.closest('.uc-remove')) return;
        if (!paletteSingleClick()) place();
      },
    },
    htmlTile(main?.icon || main?.kind, token),
    h('span', { class: 'name' }, component.name),
    component.elements.length > 1 ? h('span', { class: 'sb-count' }, String(component.elements.length)) : null,
    h(
      'button',
      {
        type: 'button',
        class: 'uc-remove',
        title: 'Remove from this list',
        'aria-label': `Remove ${component.name}`,
        onclick: () => {
          userComponents = userComponents.filter((entry) => entry !== component);
          renderUserComponents();
        },
      },
      '×',
    ),
  );
}

function userComponentsSection(matches) {
  const shown = matches ? userComponents.filter((component) => matches(component.name)) : userComponents;
  if (matches && !shown.length) return null;
  const tool = (label, title, onclick, extra = {}) => h('button', { type: 'button', class: 'btn small', title, onclick, ...extra }, label);
  return h(
    'div',
    { class: 'sb-section user-comps' },
    h('div', { class: 'sb-heading' }, h('span', {}, 'User imported components'), h('span', { class: 'sb-count' }, String(userComponents.length))),
    h(
      'div',
      { class: 'button-row uc-tools' },
      tool('+ Selection', 'Add the selected boxes (and the lines between them) as one component', () => componentFromSelection()),
      tool('Open…', 'Open a components file, or a model file (one component per view)', () => openComponentsFile().catch(() => {})),
      tool('Save…', '', () => saveComponentsFile().catch(() => {}), { disabled: !userComponents.length }),
      userComponents.length
        ? tool('Clear', '', () => {
            userComponents = [];
            renderUserComponents();
          })
        : null,
    ),
    shown.length ? shown.map(componentItem) : h('p', { class: 'sb-hint' }, 'Kept for this session only. Add selected boxes, or open a saved components file or model file.'),
  );
}

defineFeature('components', {
  commands: { 'place-component': (id, x, y) => placeComponent(id, x === undefined ? undefined : { x, y }) },
});
