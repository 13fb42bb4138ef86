'use strict';

// The right-click menus of the canvas: for a line, a box or group, a column row of a table card
// and the empty canvas. Each lists only what applies to what was clicked and runs the same
// actions as the toolbar, the keys and the inspector.

import { attach, lend, takenParts } from '../registry.js';
import { PROPERTY_KEYS } from '../property-keys.js';
import { giveFocusBack, h, openerOf, placeFloating } from '../base/dom.js';
import { render, runCommand } from '../base/features.js';
import {
  currentView, defineFeature, elementById, gridStep, model, relById, select, selectedElementIds,
  showColumnLineage, snap, state,
} from '../base/state.js';
import { apply } from '../base/backend.js';
import { hydrateIcons } from '../base/logos.js';
import { fieldMode, idList } from '../base/geometry.js';
import { sizeToFit } from '../base/text.js';
import { switchView } from '../base/render.js';
import { bendIndex, edgeStyle, resetEnds, saveBends } from '../drawing/edges.js';
import { fitView, toWorld } from '../drawing/camera.js';
import { canvasHit } from '../drawing/canvas.js';
import { focusField, gridRound, resetSize, snapToGrid } from '../drawing/interaction.js';
import { deleteElements, inspectorParts, removeFromView } from '../panels/inspector.js';
import { STARTER_COLUMNS, keyTarget, selectColumn, setKeyTarget } from '../panels/columns.js';
import { highlight, openElement, openLineage, showPath } from './graph.js';
import { setCollapsed } from './health.js';
import { openTrace } from './trace.js';
import { pathPicker } from './pickers.js';
import { backgroundMenu, layersMenu } from './canvas-tools.js';
import {
  arrangeItems, clipboard, copySelection, duplicateSelection, insideChosen, pasteClipboard,
} from './edit-tools.js';

attach('features/context-menus');

lend(inspectorParts, { toggleColumnLineage });

const FIELD_KINDS = new Set(['table', 'dataset', 'api', 'entity', 'pipeline']);

// A menu the keyboard is in gives the focus back to what opened it (the canvas, a view's tab)
// as it closes, whether by Esc or by a row; a row's dialog then returns it there too.
export function hideContextMenu() {
  for (const open of document.querySelectorAll('.ctx-menu')) {
    const held = open.contains(document.activeElement);
    open.remove();
    if (held) giveFocusBack(open.opener);
  }
}

// The component made from the selection, lent by the user components as they load; the item
// does nothing while they are absent.
export const menuParts = takenParts({ componentFromSelection: null });

// Clicking an item closes the menu first; a rejected action has already been shown by `call`.
function menuItem(icon, label, action, { key = '', danger = false } = {}) {
  return h(
    'div',
    {
      class: `ctx-item${danger ? ' danger' : ''}`,
      role: 'menuitem',
      tabindex: '-1',
      onclick: () => {
        hideContextMenu();
        Promise.resolve()
          .then(action)
          .catch(() => {});
      },
    },
    h('i', { 'data-icon': icon, 'aria-hidden': 'true' }),
    label,
    key ? h('span', { class: 'k' }, key) : null,
  );
}

const menuSeparator = () => h('div', { class: 'ctx-sep' });
const menuHead = (text) => h('div', { class: 'ctx-head' }, text);

function openMenu(x, y, rows, label = '') {
  const opener = openerOf();
  hideContextMenu();
  const menu = h('div', { class: 'ctx-menu', role: 'menu', 'aria-label': label || null }, rows.filter(Boolean));
  menu.opener = opener;
  // Inside the main landmark, beside the canvas it belongs to: on the body it stood outside every
  // landmark, where a screen reader's list of regions never finds it.
  (document.querySelector('main') || document.body).append(menu);
  hydrateIcons(menu);
  placeFloating(menu, { x, y });
  return menu;
}

// The selection when there is one, else the element clicked.
function actedOn(id) {
  const selected = selectedElementIds();
  return selected.length ? selected : [id];
}

function selectUnlessSelected(id) {
  if (!selectedElementIds().includes(id)) select({ type: 'element', id });
}

function openLabel(element) {
  const children = state.childCount.get(element.id) || 0;
  if (children) return `Open ${element.name} (${children} inside)`;
  return state.flowIds.has(element.id) ? 'Open lineage' : 'Open context';
}

function fieldsMenu(id, item) {
  const view = currentView();
  const clicked = elementById(id);
  if (!view || !clicked) return null;
  const pool = selectedElementIds().includes(id) ? selectedElementIds() : [id];
  const tables = pool.map((other) => elementById(other)).filter((element) => element && (element.columns || []).length);
  if (!tables.length) return null;
  const current = fieldMode(clicked, view);
  const choose = async (mode) => {
    const properties = Object.fromEntries(tables.map((table) => [`${PROPERTY_KEYS.fieldsPrefix}${table.id}`, mode]));
    await apply({ op: 'update_view', id: view.id, properties });
    await apply({ op: 'auto_layout', view: view.id, grid: state.snapToGrid ? gridStep() : null });
  };
  const options =
    clicked.kind === 'pipeline'
      ? [['all', 'All output columns'], ['keys', 'Computed columns only'], ['none', 'Name only (collapsed)']]
      : [['all', 'All fields'], ['keys', 'Keys only'], ['none', 'Name only']];
  const own = tables.some((table) => Object.hasOwn(view.properties || {}, `${PROPERTY_KEYS.fieldsPrefix}${table.id}`) && view.properties[`${PROPERTY_KEYS.fieldsPrefix}${table.id}`]);
  return h(
    'div',
    {},
    menuHead(tables.length > 1 ? `Fields shown (${tables.length} tables)` : 'Fields shown'),
    options.map(([mode, label]) => item(mode === current ? 'ui-check' : 'ui-columns', label, () => choose(mode))),
    own ? item('ui-refresh', 'Use the view setting', () => choose('')) : null,
  );
}

function collapseItem(id, item) {
  const view = currentView();
  if (!view) return null;
  const collapsed = idList(view.properties?.[PROPERTY_KEYS.collapsed]);
  if (collapsed.includes(id)) return item('ui-zoom-in', 'Expand group', () => setCollapsed([id], false));
  const holds = view.nodes.some((node) => node.element !== id && insideChosen(node.element, new Set([id])));
  return holds ? item('ui-columns', 'Collapse group to one box', () => setCollapsed([id], true)) : null;
}

function hasKeys(id) {
  return model().relationships.some((rel) => rel.kind === 'references' && (rel.source === id || rel.target === id));
}

function showContextMenu(x, y, id) {
  const element = elementById(id);
  const view = currentView();
  if (!element || !view) return null;
  const lineage = state.flowIds.has(id);
  const fields = (element.columns || []).length > 0;
  const selected = selectedElementIds();
  const node = view.nodes.find((entry) => entry.element === id);
  const pipeline = element.kind === 'pipeline';
  const addColumns = async () => {
    if (!fields) {
      const starter = STARTER_COLUMNS[element.kind] || STARTER_COLUMNS.table;
      await apply({ op: 'update_element', id, patch: { columns: starter } });
    }
    focusField('col-0-name');
  };
  const pathItem =
    selected.length === 2 && selected.includes(id)
      ? menuItem('ui-map', 'Path between the two selected', () => showPath(selected[0], selected[1]), { key: 'P' })
      : menuItem('ui-map', 'Path to…', () => pathPicker(id, { x, y }), { key: 'P' });
  return openMenu(x, y, [
    menuItem('ui-zoom-in', openLabel(element), () => openElement(id), { key: 'dbl-click' }),
    menuSeparator(),
    lineage ? menuHead('Lineage') : null,
    lineage ? menuItem('ui-lineage', 'Full lineage view', () => openLineage(id, 10, 10)) : null,
    lineage && state.flowIn.has(id) ? menuItem('ui-lineage', 'Upstream only (sources)', () => openLineage(id, 10, 0)) : null,
    lineage && state.flowOut.has(id) ? menuItem('ui-lineage', 'Downstream only (consumers)', () => openLineage(id, 0, 10)) : null,
    lineage ? menuItem('ui-eye', 'Highlight lineage here', () => highlight(id, 'lineage')) : null,
    hasKeys(id) ? menuItem('ui-key', 'Highlight FK relationships', () => highlight(id, 'keys')) : null,
    fields ? menuItem('ui-columns', state.columnLineage.has(view.id) ? 'Hide column-level lineage' : 'Show column-level lineage', () => toggleColumnLineage()) : null,
    menuItem('ui-alert', 'Trace lineage & impact…', () => openTrace(id), { key: 'T' }),
    pathItem,
    menuSeparator(),
    fields || FIELD_KINDS.has(element.kind)
      ? menuItem('ui-columns', `${fields ? 'Edit' : 'Add'} ${pipeline ? 'output columns' : 'columns'}…`, addColumns)
      : null,
    fields ? fieldsMenu(id, menuItem) : null,
    menuItem('ui-fit', 'Size to fit text', () => sizeToFit(actedOn(id))),
    node && (node.w != null || node.h != null) ? menuItem('ui-fit', 'Reset size', () => resetSize(actedOn(id))) : null,
    menuItem('ui-grid', selected.length > 1 ? `Snap ${selected.length} to grid` : 'Snap to grid', () => snapToGrid(actedOn(id)), { key: 'Ctrl+G' }),
    menuItem('ui-layers', 'Bring to front', () => apply({ op: 'reorder_nodes', view: view.id, elements: actedOn(id), to_front: true })),
    menuItem('ui-layers', 'Send to back', () => apply({ op: 'reorder_nodes', view: view.id, elements: actedOn(id), to_front: false })),
    arrangeItems(menuItem),
    state.geometry?.boundaries.has(id) ? collapseItem(id, menuItem) : null,
    menuSeparator(),
    menuItem(
      'ui-copy',
      'Copy',
      () => {
        if (copySelection()) return;
        select({ type: 'element', id });
        copySelection();
      },
      { key: 'Ctrl+C' },
    ),
    menuItem(
      'ui-copy',
      'Duplicate',
      () => {
        selectUnlessSelected(id);
        return duplicateSelection();
      },
      { key: 'Ctrl+D' },
    ),
    menuItem('ui-plus', 'Add to User imported components', () => {
      selectUnlessSelected(id);
      menuParts.componentFromSelection?.();
    }),
    menuSeparator(),
    menuItem('ui-eye', 'Remove from view', () => removeFromView([id]), { key: 'Del' }),
    menuItem('ui-trash', 'Delete from model', () => deleteElements([id]), { danger: true }),
  ]);
}

function showColumnMenu(x, y, id, name) {
  const element = elementById(id);
  const columns = element?.columns || [];
  const at = columns.findIndex((column) => column.name === name);
  if (at < 0) return null;
  const column = columns[at];
  const send = (change) =>
    apply({ op: 'update_element', id, patch: { columns: columns.map((other, i) => (i === at ? change(other) : other)).filter(Boolean) } });
  const target = keyTarget(id, name);
  return openMenu(x, y, [
    menuHead(`${element.name}.${column.name}`),
    menuItem('ui-alert', 'Trace this column', () => openTrace(id, name), { key: 'dbl-click' }),
    menuItem('ui-info', 'Details and edit', () => selectColumn(id, name)),
    menuSeparator(),
    column.key !== 'pk' ? menuItem('ui-key', 'Make primary key', () => send((c) => ({ ...c, key: 'pk', nullable: false }))) : null,
    column.key !== 'fk'
      ? menuItem('ui-link', 'Make foreign key…', async () => {
          await send((c) => ({ ...c, key: 'fk' }));
          focusField('cc-ref');
        })
      : null,
    column.key
      ? menuItem('ui-close', 'Not a key', async () => {
          await send((c) => ({ ...c, key: '' }));
          if (target) await setKeyTarget(id, name, '');
        })
      : null,
    menuSeparator(),
    menuItem(
      'ui-trash',
      'Remove column',
      async () => {
        if (target) await setKeyTarget(id, name, '');
        selectColumn(id, null);
        await send(() => null);
      },
      { danger: true },
    ),
  ]);
}

export function showLineMenu(x, y, relId, at, bendAt) {
  const rel = relById(relId);
  const route = state.edgeRoutes?.get(relId);
  if (!rel || !route) return null;
  const bends = (route.ctrl || []).slice(1, -1).map((point) => ({ x: point.x, y: point.y }));
  const style = edgeStyle(rel);
  const setStyle = (properties) => apply({ op: 'update_relationship', id: relId, patch: { properties } });
  const props = rel.properties || {};
  const bendIndexAt = bendAt === undefined || bendAt === null || bendAt === '' ? null : Number(bendAt);
  const routing = style.routing;
  return openMenu(x, y, [
    menuHead('Route'),
    menuItem('ui-plus', 'Add a bend here', () => {
      const next = [...bends];
      next.splice(bendIndex(route, at), 0, { x: snap(at.x), y: snap(at.y) });
      return saveBends(relId, next);
    }),
    bendIndexAt !== null ? menuItem('ui-close', 'Remove this bend', () => saveBends(relId, bends.filter((_, i) => i !== bendIndexAt))) : null,
    bends.length ? menuItem('ui-refresh', `Remove all bends (${bends.length})`, () => saveBends(relId, [])) : null,
    bends.length ? menuItem('ui-grid', 'Snap bends to grid', () => saveBends(relId, bends.map((b) => ({ x: gridRound(b.x), y: gridRound(b.y) })))) : null,
    props[PROPERTY_KEYS.styleFrom] || props[PROPERTY_KEYS.styleTo] ? menuItem('ui-refresh', 'Reset where it attaches', () => resetEnds(relId)) : null,
    menuSeparator(),
    menuHead('Line style'),
    ...[
      ['curved', 'Curved'],
      ['orthogonal', 'Orthogonal'],
      ['straight', 'Straight'],
    ].map(([value, label]) => menuItem(routing === value ? 'ui-check' : 'ui-lineage', label, () => setStyle({ [PROPERTY_KEYS.styleRouting]: value }))),
    menuSeparator(),
    props[PROPERTY_KEYS.styleZOrder] === 'front'
      ? menuItem('ui-layers', 'Send line to back', () => setStyle({ [PROPERTY_KEYS.styleZOrder]: '' }))
      : menuItem('ui-layers', 'Bring line to front', () => setStyle({ [PROPERTY_KEYS.styleZOrder]: 'front' })),
    menuItem('ui-trash', 'Delete relationship', () => apply({ op: 'delete_relationship', id: relId }), { danger: true }),
  ]);
}

export function showCanvasMenu(x, y) {
  const selected = selectedElementIds();
  return openMenu(x, y, [
    menuHead('Grid'),
    selected.length ? menuItem('ui-grid', `Snap selection to grid (${selected.length})`, () => snapToGrid(selected), { key: 'Ctrl+G' }) : null,
    menuItem('ui-grid', 'Snap everything on this view to grid', () => snapToGrid(), { key: selected.length ? 'Ctrl+Shift+G' : 'Ctrl+G' }),
    menuItem(state.snapToGrid ? 'ui-check' : 'ui-grid', `Snap while dragging: ${state.snapToGrid ? 'on' : 'off'}`, () => runCommand('snap'), { key: 'G' }),
    menuSeparator(),
    clipboard ? menuItem('ui-copy', `Paste (${clipboard.elements.length})`, () => pasteClipboard(), { key: 'Ctrl+V' }) : null,
    menuItem('ui-layout', 'Auto layout', () => runCommand('layout')),
    menuItem('ui-fit', 'Fit to screen', () => fitView({ animate: true }), { key: 'F' }),
    menuItem('ui-layers', 'Layers…', () => layersMenu(document.getElementById('layers-btn'))),
    menuItem('ui-grid', 'Background…', () => backgroundMenu(document.getElementById('bg-btn'))),
  ]);
}

// A view's own menu, from its tab: what the tab offers by pointer and keys, and nothing of the
// canvas's selection. Renaming opens the view and puts the focus on its name in the inspector.
function showViewMenu(x, y, viewId) {
  const view = model()?.views.find((candidate) => candidate.id === viewId);
  if (!view) return null;
  const open = () => switchView(view.id);
  return openMenu(
    x,
    y,
    [
      menuHead(view.name),
      view.id === state.viewId ? null : menuItem('ui-zoom-in', 'Open view', open, { key: 'Enter' }),
      menuItem('ui-naming', 'Rename view…', () => {
        if (view.id !== state.viewId) open();
        select(null);
        requestAnimationFrame(() => focusField('view-name'));
      }),
      menuSeparator(),
      menuItem('ui-trash', 'Delete view', () => runCommand('delete-view', view.id), { key: 'Del', danger: true }),
    ],
    `View ${view.name}`,
  );
}

export function openContextMenu(ev) {
  const x = ev.clientX;
  const y = ev.clientY;
  const hit = canvasHit(x, y);
  const part = hit?.closest?.('.bend-handle, .end-handle, .bend-add, .edge, .label-grip');
  const relId = part?.dataset.rel;
  if (relId && relById(relId)) {
    if (!(state.selection?.type === 'relationship' && state.selection.id === relId)) select({ type: 'relationship', id: relId });
    const bend = part.classList.contains('bend-handle') ? part.dataset.index : undefined;
    return showLineMenu(x, y, relId, toWorld(x, y), bend);
  }
  const box = hit?.closest?.('#canvas [data-id]');
  const id = box?.dataset.id;
  if (!id || !elementById(id)) {
    if (currentView()) return showCanvasMenu(x, y);
    hideContextMenu();
    return null;
  }
  const row = hit.closest('.f-row');
  if (row?.dataset.col) {
    selectColumn(id, row.dataset.col);
    return showColumnMenu(x, y, id, row.dataset.col);
  }
  if (!selectedElementIds().includes(id)) select({ type: 'element', id });
  return showContextMenu(x, y, id);
}

function toggleColumnLineage() {
  const id = state.viewId;
  if (!id) return;
  showColumnLineage(id, !state.columnLineage.has(id));
  render();
}

function onCanvasContextMenu(event) {
  event.preventDefault();
  if (state.input?.rightDrag === 'pan' && (state.drag?.menuAt || Date.now() < (state.menuAfter || 0))) return;
  openContextMenu(event);
}

function wireContextMenus() {
  const svg = document.getElementById('canvas');
  if (!svg || svg.dataset.menusWired) return;
  svg.dataset.menusWired = 'true';
  svg.addEventListener('contextmenu', onCanvasContextMenu);
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', wireContextMenus);
else wireContextMenus();

defineFeature('context-menus', {
  commands: {
    'context-menu': (x, y) => openContextMenu({ clientX: x, clientY: y }),
    'hide-context-menu': hideContextMenu,
    'view-menu': showViewMenu,
  },
});
