'use strict';

// The render cycle of the chrome around the canvas: after every change of the state record a
// renderer rebuilds its region from the state, never patching from events. `render()` runs the
// renderers of every feature in their order; selection and box moves take narrower paths so a
// big model stays quick. The chrome draws at these orders, leaving room between them for the
// regions of other features: the toolbar 100, the view tabs 300, the Components, Logos and
// Model panes 600 to 620; the canvas draws at 700.

import { attach, takenParts } from '../registry.js';
import { $, h, s, toast } from './dom.js';
import { featureParts, render, runCommand } from './features.js';
import {
  currentView, defineFeature, elementKindLabel, enterView, info, kindOf, leaveCrumbs, model, select,
  selectedElementIds, state, tokenOf, vpOf,
} from './state.js';
import { applyBatch } from './backend.js';
import { LOGO_KIND, htmlTile, hydrateIcons, iconFor, logosByTitle, luminance } from './logos.js';

attach('base/render');

// What the window's regions take from the layers above, lent by them as they load: adding a box at
// the centre (pointer gestures), stopping a playing flow (flows) and the user's own components.
export const renderParts = takenParts({
  addElementAtCenter: null, addExistingAtCenter: null, stopFlow: null, userComponentsSection: null,
});

const treeState = { key: null, shown: new Map(), items: new Map() };
const TREE_FIRST_PAGE = 300;
const TREE_MORE = 1200;

function historyTitle(snapshot) {
  const undo = snapshot?.history?.undo || [];
  if (!undo.length) return 'History (Ctrl+H)';
  const steps = undo.length;
  return `History: ${steps} step${steps === 1 ? '' : 's'}, last “${undo[0]}” (Ctrl+H)`;
}

function setIcon(button, name) {
  const icon = button.querySelector('i[data-icon]');
  if (!icon || icon.dataset.icon === name) return;
  icon.dataset.icon = name;
  icon.replaceChildren();
  hydrateIcons(button);
}

// A reply that only rewrote records (`fields`) leaves the same view open, so the buttons and
// export rows that follow it stay as drawn: finding those rows walks the whole document, every
// box of a large view with it.
export function renderToolbar(change = null) {
  const snapshot = state.snap;
  const openModel = model();
  // Written only when it differs: writing the title puts its text in anew and tells the
  // browser window, even when the text is the same.
  const title = openModel ? `${openModel.name}${snapshot.dirty ? ' •' : ''} — Ruvek` : null;
  if (title !== null && document.title !== title) document.title = title;
  const undoButton = $('#undo-btn');
  const redoButton = $('#redo-btn');
  if (undoButton) undoButton.disabled = !snapshot?.can_undo;
  if (redoButton) redoButton.disabled = !snapshot?.can_redo;

  const view = currentView();
  if (change?.kind !== 'fields') {
    for (const id of ['populate-btn', 'layout-btn', 'fit-btn', 'zoom-in-btn', 'zoom-out-btn']) {
      const button = document.getElementById(id);
      if (button) button.disabled = !view;
    }
    for (const row of document.querySelectorAll('[data-cmd^="export-"]')) {
      if (row.dataset.cmd === 'export-report') continue;
      row.classList.toggle('disabled', !view);
    }
  }

  $('#snap-btn')?.classList.toggle('active', state.snapToGrid);
  const lock = $('#lock-btn');
  if (lock) {
    lock.classList.toggle('active', state.lockLayout);
    lock.title = state.lockLayout
      ? 'Layout locked: every drag pans the view (L to unlock)'
      : 'Lock the layout so dragging looks around instead of moving boxes (L)';
    setIcon(lock, state.lockLayout ? 'ui-lock' : 'ui-unlock');
  }

  const history = $('#history-btn');
  if (history) {
    history.disabled = !snapshot?.can_undo && !snapshot?.can_redo;
    history.title = historyTitle(snapshot);
  }
  const relKind = $('#rel-kind');
  if (relKind) relKind.value = state.relKind;
}

export function viewpointLabel(viewpoint) {
  return String(viewpoint?.label || '').replace(/\s*\([^)]*\)\s*$/, '');
}

// The views' tab strip follows the tab pattern: one tab stop, the open view's tab; ← → Home End
// move the focus between tabs, Enter or Space opens the focused view (a large view takes a while
// to draw, so focus alone does not switch), and Delete deletes it as its "×" does.
function renderTabs() {
  const strip = $('#view-tabs');
  if (!strip) return;
  const openModel = model();
  const focusedId = strip.contains(document.activeElement) ? document.activeElement.closest?.('.diagram-tab')?.dataset.id : null;
  const tabs = (openModel ? openModel.views : []).map((view) => {
    const viewpoint = vpOf(view);
    const active = view.id === state.viewId;
    return h(
      'div',
      {
        class: `diagram-tab${active ? ' active' : ''}`,
        role: 'tab',
        'aria-selected': String(active),
        'aria-controls': 'canvas',
        'aria-keyshortcuts': 'Delete',
        tabindex: active ? '0' : '-1',
        title: viewpoint?.description || '',
        dataset: { id: view.id },
        onclick: () => switchView(view.id),
      },
      h('span', { class: 'name' }, view.name),
      h('span', { class: 'vp' }, viewpointLabel(viewpoint)),
      // The pointer's way to delete; the keyboard's is Delete on the tab, since a tab holds no
      // control of its own.
      h('i', {
        class: 'tab-close',
        'data-icon': 'ui-close',
        'aria-hidden': 'true',
        title: 'Delete view',
        onclick: (event) => {
          event.stopPropagation();
          runCommand('delete-view', view.id);
        },
      }),
    );
  });
  // No tab is the stop while no view is open: the first one is.
  if (tabs.length && !tabs.some((tab) => tab.tabIndex === 0)) tabs[0].tabIndex = 0;
  const list = h('div', { class: 'view-tablist', role: 'tablist', 'aria-label': 'Views', onkeydown: onTabKey, oncontextmenu: onTabMenu }, tabs);
  const add = h(
    'button',
    { class: 'tab-add', type: 'button', onclick: () => runCommand('new-view') },
    h('i', { 'data-icon': 'ui-plus', 'aria-hidden': 'true' }),
    'New view',
  );
  strip.replaceChildren(list, add);
  hydrateIcons(strip);
  if (focusedId) strip.querySelector(`.diagram-tab[data-id="${CSS.escape(focusedId)}"]`)?.focus({ preventScroll: true });
  showActiveTab(strip);
}

// The open view's tab is scrolled into the strip when the view or the list of views changed (a
// switch, an import that adds views): left where it was, it could sit out of sight. Measured in
// the strip's own pixels, which its scroll position is in whatever the page's zoom.
let shownTab = '';
function showActiveTab(strip) {
  const tab = strip.querySelector('.diagram-tab.active');
  const key = `${state.viewId}|${strip.querySelectorAll('.diagram-tab').length}`;
  if (!tab || key === shownTab) return;
  shownTab = key;
  const left = tab.offsetLeft;
  const right = left + tab.offsetWidth;
  if (left < strip.scrollLeft) strip.scrollLeft = Math.max(0, left - 8);
  else if (right > strip.scrollLeft + strip.clientWidth) strip.scrollLeft = right - strip.clientWidth + 8;
}

// The view's own menu under its tab, from the menu key, Shift+F10 or a right click; opened by
// the keys it takes the focus, and Esc gives it back to the tab.
function openViewMenu(tab, { focus }) {
  const rect = tab.getBoundingClientRect();
  runCommand('view-menu', rect.left, rect.bottom + 2, tab.dataset.id);
  // The menu is there as the command returns: focused at once, so a key pressed right after
  // the menu key moves through its rows.
  if (focus) document.querySelector('.ctx-menu [role="menuitem"]')?.focus();
}

function onTabMenu(event) {
  const tab = event.target.closest?.('.diagram-tab');
  if (!tab) return;
  event.preventDefault();
  openViewMenu(tab, { focus: false });
}

function onTabKey(event) {
  const tab = event.target.closest?.('.diagram-tab');
  if (!tab || event.ctrlKey || event.metaKey) return;
  if (event.key === 'ContextMenu' || (event.shiftKey && event.key === 'F10')) {
    event.preventDefault();
    event.stopPropagation();
    openViewMenu(tab, { focus: true });
    return;
  }
  if (event.altKey) return;
  const tabs = [...event.currentTarget.querySelectorAll('.diagram-tab')];
  const at = tabs.indexOf(tab);
  let next = null;
  if (event.key === 'ArrowRight') next = tabs[(at + 1) % tabs.length];
  else if (event.key === 'ArrowLeft') next = tabs[(at - 1 + tabs.length) % tabs.length];
  else if (event.key === 'Home') next = tabs[0];
  else if (event.key === 'End') next = tabs.at(-1);
  else if (event.key === 'Delete') {
    event.preventDefault();
    event.stopPropagation();
    runCommand('delete-view', tab.dataset.id);
    return;
  } else return;
  event.preventDefault();
  event.stopPropagation();
  for (const other of tabs) other.tabIndex = other === next ? 0 : -1;
  next.focus();
}

export function switchView(id, selection = null, { keepTrail = false } = {}) {
  if (featureParts.flushNudge) featureParts.flushNudge();
  if (!keepTrail) leaveCrumbs([]);
  if (state.flowPlay && state.flowPlay.view !== id && renderParts.stopFlow) renderParts.stopFlow();
  enterView(id, selection);
  syncRelKind();
  render();
}

function syncRelKind() {
  const viewpoint = vpOf(currentView());
  if (viewpoint && viewpoint.default_rel) state.relKind = viewpoint.default_rel;
  const select = $('#rel-kind');
  if (select) select.value = state.relKind;
}

export function paletteSingleClick() {
  return state.input.palette === 'single';
}

function escapePattern(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// Every search word has to begin a word of the text; a word begins at the start or after any
// character that is not a letter or digit.
function wordMatcher(query) {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  const patterns = words.map((word) => new RegExp(`(^|[^\\p{L}\\p{N}])${escapePattern(word)}`, 'u'));
  return (text) => patterns.every((pattern) => pattern.test(text.toLowerCase()));
}

export function kindTile(kind, className = '') {
  return htmlTile(kind, tokenOf(kind), className);
}

function paletteItem(kind, suited) {
  const single = paletteSingleClick();
  const descriptor = kindOf(kind);
  const addIt = () => renderParts.addElementAtCenter(kind);
  return h(
    'div',
    {
      class: `sb-item${suited ? ' suited' : ''}`,
      draggable: 'true',
      role: 'button',
      tabindex: '0',
      'aria-label': `Add ${descriptor.label}`,
      dataset: { kbd: single ? 'click' : 'dblclick', kind },
      title: `${descriptor.description}\n${single ? 'Click' : 'Double-click'} to add, or drag onto the canvas.`,
      ondragstart: (event) => event.dataTransfer.setData('text/x-kind', kind),
      onclick: () => {
        if (paletteSingleClick()) addIt();
      },
      ondblclick: () => {
        if (!paletteSingleClick()) addIt();
      },
    },
    kindTile(kind),
    h('span', { class: 'name' }, descriptor.label),
  );
}

function paletteSection(label, items, className = '') {
  return h(
    'div',
    { class: `sb-section${className ? ` ${className}` : ''}` },
    h('div', { class: 'sb-heading' }, h('span', {}, label), h('span', { class: 'sb-count' }, String(items.length))),
    items,
  );
}

// A pane that is not showing is built when its tab opens: rebuilding a hundred tiles on every
// snapshot for a hidden list is most of what a render costs on a small model.
function paneShowing(id) {
  const pane = document.getElementById(id);
  return Boolean(pane) && !pane.hidden;
}

export function renderPalette() {
  const list = $('#palette');
  if (!list || !state.catalog || !paneShowing('pane-components')) return;
  const single = paletteSingleClick();
  const how = $('#palette-how');
  if (how) how.textContent = `${single ? 'Click' : 'Double-click'} or drag onto the canvas`;
  const query = ($('#palette-search')?.value || '').trim();
  const matches = wordMatcher(query);
  const searching = query.length > 0;
  const viewpoint = vpOf(currentView());
  const suitedKinds = new Set(viewpoint?.kinds || []);
  const sections = [];
  // The user's own components come first, when that script is on the page.
  const own = renderParts.userComponentsSection ? renderParts.userComponentsSection(searching ? matches : null) : null;
  if (own) sections.push(own);
  if (!searching && suitedKinds.size) {
    const kinds = state.catalog.kinds.filter((descriptor) => suitedKinds.has(descriptor.kind));
    sections.push(
      paletteSection(
        `For this view (${viewpointLabel(viewpoint)})`,
        kinds.map((descriptor) => paletteItem(descriptor.kind, true)),
        'suited-group',
      ),
    );
  }
  let found = 0;
  for (const domain of state.catalog.domains) {
    const kinds = state.catalog.kinds.filter((descriptor) => {
      if (descriptor.domain !== domain.domain) return false;
      return !searching || matches(`${descriptor.label} ${domain.label} ${descriptor.description}`);
    });
    if (!kinds.length) continue;
    found += kinds.length;
    sections.push(
      paletteSection(domain.label, kinds.map((descriptor) => paletteItem(descriptor.kind, suitedKinds.has(descriptor.kind))), searching ? 'searching' : ''),
    );
  }
  if (searching && !found) {
    sections.push(h('p', { class: 'sb-hint' }, 'No component matches. Try a word like table, queue, team or function.'));
  }
  list.replaceChildren(...sections);
}

export function logoKind(logo) {
  for (const [kind, slugs] of Object.entries(LOGO_KIND)) {
    const list = Array.isArray(slugs) ? slugs : String(slugs).split(/\s+/);
    if (list.includes(logo.slug)) return kind;
  }
  return 'application';
}

async function applyLogo(logo) {
  const ids = selectedElementIds();
  if (!ids.length) {
    await renderParts.addElementAtCenter(logoKind(logo), { name: logo.title, technology: logo.title, icon: logo.id });
    return;
  }
  await applyBatch(
    ids.map((id) => ({ op: 'update_element', id, patch: { icon: logo.id } })),
    `Set icon to ${logo.title}`,
  );
  toast(`Icon set to ${logo.title}`);
}

function logoPicture(logo) {
  const hex = `#${logo.hex}`;
  const light = luminance(logo.hex);
  if (logo.path) {
    return s(
      'svg',
      { viewBox: '0 0 24 24', width: 22, height: 22, 'aria-hidden': 'true' },
      s('path', { d: logo.path, fill: light < 0.2 ? '#e5e7eb' : hex }),
    );
  }
  const letters = logo.abbr || '';
  return h(
    'span',
    {
      class: 'text-logo',
      style: `background:${hex};color:${light > 0.6 ? '#1a1d26' : '#ffffff'};font-size:${letters.length > 3 ? 7 : 9}px`,
    },
    letters,
  );
}

function renderLogos() {
  const grid = $('#logo-grid');
  if (!grid || !paneShowing('pane-logos')) return;
  const filter = state.logoFilter.toLowerCase();
  const shown = logosByTitle().filter((logo) => !filter || logo.title.toLowerCase().includes(filter) || logo.slug.includes(filter));
  const single = paletteSingleClick();
  grid.replaceChildren(
    ...shown.map((logo) =>
      h(
        'div',
        {
          class: 'icon-grid-item',
          draggable: 'true',
          role: 'button',
          tabindex: '0',
          title: `${logo.title}\nClick to apply to the selected boxes · ${single ? 'click' : 'double-click'} or drag to add a new box`,
          ondragstart: (event) => event.dataTransfer.setData('text/x-logo', logo.id),
          onclick: (event) => {
            const fromKeyboard = event.detail === 0;
            if (fromKeyboard || selectedElementIds().length || paletteSingleClick()) applyLogo(logo);
          },
          ondblclick: () => {
            if (!selectedElementIds().length && !paletteSingleClick()) applyLogo(logo);
          },
        },
        logoPicture(logo),
        h('span', { class: 'caption' }, logo.title),
      ),
    ),
  );
}

function modelTabOpen() {
  return paneShowing('pane-model');
}

function onViewIds() {
  const view = currentView();
  return new Set(view ? view.nodes.map((node) => node.element) : []);
}

function treeItemState(item, id, onView, selected) {
  item.classList.toggle('in-view', onView.has(id));
  item.classList.toggle('active', selected.has(id));
  item.dataset.kbd = onView.has(id) ? 'click' : 'dblclick';
  item.title = onView.has(id) ? 'On this view' : 'Drag onto the canvas, or double-click, to show it on this view';
}

function treeOrder(elements) {
  const filter = state.filter.toLowerCase();
  const groups = new Map(state.catalog ? state.catalog.domains.map((domain) => [domain.domain, []]) : []);
  for (const element of elements) {
    if (filter) {
      const label = elementKindLabel(element);
      const text = `${element.name}\u0001${label}\u0001${element.technology || ''}`.toLowerCase();
      if (!text.includes(filter)) continue;
    }
    const domain = kindOf(element.kind)?.domain;
    if (!groups.has(domain)) groups.set(domain, []);
    groups.get(domain).push(element);
  }
  for (const list of groups.values()) list.sort((a, b) => a.name.localeCompare(b.name));
  return groups;
}

function renderModelTree({ force = false } = {}) {
  const openModel = model();
  const count = $('#element-count');
  if (count) count.textContent = `${openModel ? openModel.elements.length : 0} elements`;
  const tree = $('#model-tree');
  if (!tree || !openModel) return;
  if (!modelTabOpen()) {
    treeState.key = null;
    return;
  }
  const onView = onViewIds();
  const selected = new Set(selectedElementIds());
  const parts = [state.filter, [...treeState.shown.entries()].join(','), openModel.elements.length];
  for (const element of openModel.elements) parts.push(`${element.id}\u0001${element.name}\u0001${element.kind}\u0001${elementKindLabel(element)}`);
  const key = parts.join('\u0001');
  if (key === treeState.key && !force) {
    for (const [id, item] of treeState.items) treeItemState(item, id, onView, selected);
    return;
  }
  treeState.key = key;
  treeState.items = new Map();
  const groups = treeOrder(openModel.elements);
  const order = [...groups.values()].flat().map((element) => element.id);
  const sections = [];
  for (const [domain, members] of groups) {
    if (!members.length) continue;
    const limit = treeState.shown.get(domain) || TREE_FIRST_PAGE;
    const items = members.slice(0, limit).map((element) => {
      const item = h(
        'div',
        {
          class: 'sb-item',
          draggable: 'true',
          role: 'button',
          tabindex: '0',
          dataset: { id: element.id },
          ondragstart: (event) => event.dataTransfer.setData('text/x-element', element.id),
          onclick: (event) => listSelect(element.id, event, order),
          ondblclick: () => {
            if (!onViewIds().has(element.id)) renderParts.addExistingAtCenter(element.id);
          },
        },
        htmlTile(iconFor(element), tokenOf(element.kind), 'sm'),
        h('span', { class: 'name' }, element.name),
        h('span', { class: 'sub' }, elementKindLabel(element)),
      );
      treeItemState(item, element.id, onView, selected);
      treeState.items.set(element.id, item);
      return item;
    });
    const remaining = members.length - items.length;
    const more =
      remaining > 0
        ? h(
            'button',
            {
              class: 'btn small sb-more',
              type: 'button',
              onclick: () => {
                treeState.shown.set(domain, limit + TREE_MORE);
                renderModelTree({ force: true });
              },
            },
            `Show ${Math.min(remaining, TREE_MORE).toLocaleString()} more of ${remaining.toLocaleString()} (or search above)`,
          )
        : null;
    const label = info.domains.get(domain)?.label || domain;
    sections.push(
      h(
        'div',
        { class: 'sb-section' },
        h('div', { class: 'sb-heading' }, h('span', {}, label), h('span', { class: 'sb-count' }, String(members.length))),
        items,
        more,
      ),
    );
  }
  if (!sections.length) sections.push(h('p', { class: 'sb-hint' }, state.filter ? 'No matches.' : 'The model is empty.'));
  tree.replaceChildren(...sections);
}

function listSelect(id, event, order) {
  if (event.ctrlKey || event.metaKey) {
    state.listAnchor = id;
    toggleInSelection(id);
    return;
  }
  if (event.shiftKey && state.listAnchor && order.includes(state.listAnchor)) {
    const from = order.indexOf(state.listAnchor);
    const to = order.indexOf(id);
    const range = order.slice(Math.min(from, to), Math.max(from, to) + 1);
    select(range.length === 1 ? { type: 'element', id: range[0] } : { type: 'multi', ids: range });
    return;
  }
  state.listAnchor = id;
  select({ type: 'element', id });
}

export function selectionOfIds(ids) {
  if (ids.length >= 2) return { type: 'multi', ids };
  if (ids.length === 1) return { type: 'element', id: ids[0] };
  return null;
}

export function invertSelection() {
  const view = currentView();
  if (!view) return;
  const chosen = new Set(selectedElementIds());
  const ids = view.nodes.map((node) => node.element).filter((id) => !chosen.has(id));
  select(selectionOfIds(ids));
  runCommand('announce', `${ids.length} selected`);
}

export function toggleInSelection(id) {
  const ids = selectedElementIds();
  const next = ids.includes(id) ? ids.filter((other) => other !== id) : [...ids, id];
  select(selectionOfIds(next));
}

function showSidebarTab(tab) {
  for (const other of document.querySelectorAll('.sb-tab')) {
    const on = other === tab;
    other.classList.toggle('active', on);
    other.setAttribute('aria-selected', String(on));
  }
  for (const pane of document.querySelectorAll('.sb-pane')) pane.hidden = pane.id !== `pane-${tab.dataset.tab}`;
  render({ kind: 'pane', pane: tab.dataset.tab });
}

for (const tab of document.querySelectorAll('.sb-tab')) {
  tab.addEventListener('click', () => showSidebarTab(tab));
  tab.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      showSidebarTab(tab);
    }
  });
}

$('#palette-search')?.addEventListener('input', renderPalette);
$('#palette-search')?.addEventListener('keydown', (event) => {
  if (event.key === 'Escape' && event.target.value) {
    event.target.value = '';
    renderPalette();
  }
});
$('#model-search')?.addEventListener('input', (event) => {
  state.filter = event.target.value;
  renderModelTree();
});
$('#logo-search')?.addEventListener('input', (event) => {
  state.logoFilter = event.target.value;
  renderLogos();
});
$('#rel-kind')?.addEventListener('change', (event) => {
  state.relKind = event.target.value;
});

// Opening a sidebar pane redraws that pane alone.
function forPane(change, pane) {
  return change.kind !== 'pane' || change.pane === pane;
}

defineFeature('chrome', {
  keys: {
    relKind: 'uses',
    filter: '',
    logoFilter: '',
    // The row a Shift-click in a list selects from.
    listAnchor: undefined,
  },
  renderers: [
    { order: 100, on: ['all', 'moved', 'quiet', 'fields', 'model'], render: (change) => renderToolbar(change) },
    { order: 300, on: ['all'], render: () => renderTabs() },
    {
      order: 600,
      on: ['all', 'pane'],
      afterPicture: true,
      render: (change) => {
        if (forPane(change, 'components')) renderPalette();
      },
    },
    {
      order: 610,
      on: ['all', 'pane'],
      afterPicture: true,
      render: (change) => {
        if (forPane(change, 'logos')) renderLogos();
      },
    },
    {
      order: 620,
      on: ['all', 'pane', 'selection', 'fields'],
      afterPicture: true,
      render: (change) => {
        if (forPane(change, 'model')) renderModelTree();
      },
    },
  ],
  // A view opened by a new model, not by the user, brings its own kind of new link.
  modelChanged: ({ viewOpened }) => {
    if (viewOpened) syncRelKind();
  },
});
