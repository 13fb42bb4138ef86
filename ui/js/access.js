'use strict';

// Keyboard access and keeping work safe: the canvas keyboard cursor and what it tells screen
// readers, pickers that connect a box or show a path without dragging, the command palette, the
// interface text size, the question before the window closes over unsaved changes, the minute's
// recovery copy and its offer at the next start. Model text (names, kinds, messages) goes into
// the page as text nodes only: markup in a page that can write files is a file write.

import { attach, pageFunction, provided } from './registry.js';
import { bridge } from './door.js';
import {
  BOUND_PAD, BOUND_TOP, apply, call, canvas, canvasRect, currentView, defineFeature, elementById,
  elementWhereabouts, h, invoke, kindOf, model, placeFloating, render, runCommand, setSnapshot, state, toast,
  vpOf,
} from './core.js';
import { computeGeometry, nodeSize } from './geometry.js';
import { invertSelection, kindTile, select, selectionOfIds, switchView } from './render.js';
import { camera, centerOn, checkLost } from './camera.js';
import { QUAV_WEB, openDialog } from './dialogs.js';
import { goToElement } from './issues.js';
import { ancestors, showPath } from './graph.js';

attach('access', {
  provides: {
    announce, commandPalette, connectPicker, keyboardMenu, pathPicker, shellDialog, stepTextSize,
    textSizeSection,
  },
});

const TEXT_SIZES = Object.freeze([9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24]);
const DEFAULT_TEXT_SIZE = 12;
const ROW_HEIGHT = 60;
const CONNECT_OFFSET = 280;
// Room a connected box keeps from the box it is put beside (across, down) and from anything
// else, and how many spots away from it one is looked for: the back end places the boxes it
// shows by the same numbers.
const PLACE_ACROSS = 60;
const PLACE_DOWN = 40;
const PLACE_CLEARANCE = 16;
const PLACE_STEPS = 12;
const PICKER_ROWS = 60;
const PALETTE_ROWS = 80;
const AUTOSAVE_EVERY_MS = 60000;
const RECOVERY_OFFER_AFTER_MS = 1200;
const TEXT_SIZE_REPAINT_MS = 150;
// Commands that reach a remote service; a build of the pages for a plain browser has none.
const WEB_LEFT_OUT = /^(assistant|ai |ml models|connect|code base|explain|call graph|describe with ai|sample: order service)/i;

state.textSize = DEFAULT_TEXT_SIZE;
state.canvasTabbing = false;
// Set by Esc with nothing selected: the next Tab leaves the canvas instead of stepping.
state.canvasLeaving = false;

// The shared dialog frame when the dialogs part is loaded; a bare frame otherwise, so the close
// question and Settings still open.
export function shellDialog(content, { wide = false } = {}) {
  if (provided('openDialog')) return openDialog(content, { wide });
  const dialog = document.getElementById('dialog');
  const form = document.getElementById('dialog-form');
  dialog.classList.toggle('wide', wide);
  form.replaceChildren(...content.flat(1).filter((node) => node !== null && node !== undefined && node !== false && node !== ''));
  const heading = form.querySelector('h3');
  if (heading) {
    heading.id = 'dialog-title';
    dialog.setAttribute('aria-labelledby', 'dialog-title');
  } else {
    dialog.removeAttribute('aria-labelledby');
  }
  dialog.onclose = null;
  if (!dialog.open) dialog.showModal();
  return dialog;
}

function announce(text) {
  const live = document.getElementById('live');
  if (!live) return;
  live.textContent = '';
  // Emptied first and filled a frame later, so the same text twice in a row is spoken twice.
  requestAnimationFrame(() => {
    live.textContent = text;
  });
}

function describeElement(element) {
  let text = `${element.name}, ${kindOf(element.kind)?.label || element.kind}`;
  if (element.technology) text += `, ${element.technology}`;
  let connections = 0;
  for (const rel of model().relationships) if (rel.source === element.id || rel.target === element.id) connections += 1;
  if (connections > 0) text += `, ${connections} connection${connections === 1 ? '' : 's'}`;
  return text;
}

// The drawn boxes of the open view in reading order: rows of 60 units from the top, then x.
function boxesInReadingOrder() {
  const geometry = state.geometry;
  if (!geometry) return [];
  const boxes = [];
  for (const [id, rect] of geometry.rects) {
    if (geometry.boundaries.has(id)) continue;
    boxes.push({ id, rect, row: Math.round(rect.y / ROW_HEIGHT) });
  }
  boxes.sort((a, b) => a.row - b.row || a.rect.x - b.rect.x);
  return boxes;
}

function selectedId() {
  return state.selection?.type === 'element' ? state.selection.id : null;
}

function boxOnScreen(rect) {
  const viewCamera = camera();
  return {
    left: rect.x * viewCamera.k + viewCamera.x,
    top: rect.y * viewCamera.k + viewCamera.y,
    right: (rect.x + rect.w) * viewCamera.k + viewCamera.x,
    bottom: (rect.y + rect.h) * viewCamera.k + viewCamera.y,
  };
}

function cycleBox(back = false) {
  const boxes = boxesInReadingOrder();
  if (!boxes.length) {
    announce('This view has no boxes yet');
    return;
  }
  const at = boxes.findIndex((box) => box.id === selectedId());
  let next;
  if (at < 0) next = back ? boxes.length - 1 : 0;
  else next = (at + (back ? -1 : 1) + boxes.length) % boxes.length;
  const box = boxes[next];
  select({ type: 'element', id: box.id });
  const screen = boxOnScreen(box.rect);
  const area = canvasRect();
  if (screen.left < 0 || screen.top < 0 || screen.right > area.width || screen.bottom > area.height) centerOn(box.id);
  const element = elementById(box.id);
  if (element) announce(describeElement(element));
}

// Only the menu just opened: the toolbar's hidden menus hold menu items too, earlier in the page.
function focusFirstMenuItem() {
  const menu = document.querySelector('.ctx-menu');
  const item = menu?.querySelector('[role="menuitem"], button, .ctx-item');
  item?.focus();
}

function keyboardMenu() {
  const id = selectedId();
  const rect = id ? state.geometry?.rects.get(id) : null;
  const area = canvasRect();
  if (rect) {
    const screen = boxOnScreen(rect);
    runCommand('context-menu', area.left + (screen.left + screen.right) / 2, area.top + (screen.top + screen.bottom) / 2);
  } else if (state.viewId) {
    runCommand('context-menu', area.left + area.width / 2, area.top + area.height / 2);
  } else {
    return;
  }
  requestAnimationFrame(focusFirstMenuItem);
}

// Tab steps from box to box while the canvas has the focus, so it takes a word to leave it: Esc
// with nothing selected stops the stepping, and the next Tab goes on past the canvas, as
// Shift+Tab then goes back before it.
function setUpCanvasKeys() {
  if (!canvas) return;
  canvas.setAttribute('tabindex', '0');
  canvas.addEventListener('focus', () => {
    state.canvasLeaving = false;
    const view = currentView();
    if (!view) return;
    announce(
      `Diagram ${view.name}. Tab moves between boxes, arrows move the selected box, Enter opens it, C connects it, the menu key shows its options. Escape with nothing selected, then Tab, leaves the diagram.`,
    );
  });
  canvas.addEventListener('blur', () => {
    state.canvasTabbing = false;
    state.canvasLeaving = false;
  });
  canvas.addEventListener('keydown', (event) => {
    if (event.key === 'Tab' && !event.ctrlKey && !event.altKey && state.viewId) {
      if (state.canvasLeaving && !state.selection) return;
      if (event.shiftKey && !state.selection && !state.canvasTabbing) return;
      event.preventDefault();
      state.canvasTabbing = true;
      cycleBox(event.shiftKey);
      return;
    }
    if (event.key === 'Escape' && !state.selection && !state.canvasLeaving) {
      state.canvasTabbing = false;
      state.canvasLeaving = true;
      announce('Tab leaves the diagram, Shift+Tab goes back before it.');
    }
  });
  document.getElementById('skip-to-diagram')?.addEventListener('click', (event) => {
    event.preventDefault();
    canvas.focus();
  });
}

// Where a popover goes: a point, or the top-left corner of a rectangle.
function anchorPoint(anchor) {
  if (!anchor) return null;
  if ('left' in anchor) return { x: anchor.left, y: anchor.top };
  return { x: anchor.x, y: anchor.y };
}

// Popovers go into one element kept at the end of the page: adding a child to the body itself
// made the browser recheck the style of the whole page, 5-25 ms on a model of 10,000 boxes.
function popoverHost() {
  let host = document.getElementById('cmdk-host');
  if (!host) {
    host = h('div', { id: 'cmdk-host' });
    document.body.append(host);
  }
  return host;
}

let searchPopoverCount = 0;

// The search popover the pickers and the palette share: a head, a search field, a list of rows
// and a foot. `rowsFor(query)` returns [{ build(), pick() }]; the list redraws on each keystroke.
function searchPopover({ classes, label, labelledBy, head, placeholder, inputLabel, listLabel, foot, rowsFor, anchor }) {
  // The search field is a combobox over the list: the focus stays in the field while the active
  // row, named by `aria-activedescendant`, moves, so a screen reader says each row it lands on.
  searchPopoverCount += 1;
  const listId = `cmdk-list-${searchPopoverCount}`;
  // Focusable, so a keyboard can reach and scroll a list longer than its box.
  const list = h('div', { id: listId, class: 'cmdk-list', role: 'listbox', 'aria-label': listLabel, tabindex: '0' });
  const input = h('input', {
    type: 'search',
    role: 'combobox',
    'aria-expanded': 'true',
    'aria-controls': listId,
    'aria-autocomplete': 'list',
    placeholder,
    'aria-label': inputLabel || placeholder,
    autocomplete: 'off',
    spellcheck: 'false',
  });
  // Where the focus goes back to when the popover closes by a key: the control that opened it, or
  // the canvas when nothing had the focus.
  const opener = document.activeElement && document.activeElement !== document.body ? document.activeElement : canvas;
  const box = h(
    'div',
    { class: classes, role: 'dialog', 'aria-label': label, 'aria-labelledby': labelledBy },
    head,
    input,
    list,
    h('div', { class: 'cmdk-foot' }, foot),
  );
  let rows = [];
  let active = 0;
  let closed = false;

  // A fresh list is drawn with its first row active and starts at its top; scrolling, which asks
  // for a layout at once, is left to the arrow keys.
  const paintActive = () => {
    for (const node of list.children) {
      const on = Number(node.dataset.index) === active;
      node.classList.toggle('active', on);
      node.setAttribute('aria-selected', String(on));
    }
    markActive();
    list.children[active]?.scrollIntoView?.({ block: 'nearest' });
  };
  const markActive = () => {
    if (rows.length) input.setAttribute('aria-activedescendant', `${listId}-${active}`);
    else input.removeAttribute('aria-activedescendant');
  };
  const fill = () => {
    rows = rowsFor(input.value);
    active = 0;
    markActive();
    if (!rows.length) {
      list.replaceChildren(h('div', { class: 'cmdk-empty' }, 'Nothing matches'));
      return;
    }
    list.replaceChildren(
      ...rows.map((row, index) => {
        const node = row.build();
        node.className = index === 0 ? 'cmdk-row active' : 'cmdk-row';
        node.setAttribute('role', 'option');
        node.setAttribute('aria-selected', String(index === 0));
        node.id = `${listId}-${index}`;
        node.dataset.index = index;
        return node;
      }),
    );
    list.scrollTop = 0;
  };
  const close = () => {
    if (closed) return;
    closed = true;
    box.remove();
    document.removeEventListener('pointerdown', outside, true);
  };
  // Given back before a choice runs, so a dialog the choice opens returns the focus there too.
  const giveFocusBack = () => {
    if (opener?.isConnected && document.activeElement === document.body) opener.focus({ preventScroll: true });
  };
  const choose = (index) => {
    const row = rows[index];
    if (!row) return;
    close();
    giveFocusBack();
    row.pick();
  };
  const outside = (event) => {
    if (!box.contains(event.target)) close();
  };

  input.addEventListener('input', fill);
  // One listener for every row the list will hold.
  list.addEventListener('click', (event) => {
    const row = event.target.closest('.cmdk-row');
    if (row) choose(Number(row.dataset.index));
  });
  // A key the popover takes goes no further: Enter that picks a row must not also open the
  // selected element, Esc must not also clear the selection.
  const onKey = (event) => {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      event.stopPropagation();
      if (!rows.length) return;
      active = (active + (event.key === 'ArrowDown' ? 1 : -1) + rows.length) % rows.length;
      paintActive();
    } else if (event.key === 'Enter') {
      event.preventDefault();
      event.stopPropagation();
      choose(active);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      close();
      giveFocusBack();
    }
  };
  input.addEventListener('keydown', onKey);
  list.addEventListener('keydown', onKey);

  document.querySelector('.cmdk')?.remove();
  popoverHost().append(box);
  const point = anchorPoint(anchor);
  if (point) placeFloating(box, { x: point.x, y: point.y });
  fill();
  input.focus();
  // From the next turn on, so the press that opened it does not close it at once.
  setTimeout(() => {
    if (!closed) document.addEventListener('pointerdown', outside, true);
  }, 0);
  return { box, input, close, refill: fill };
}

function elementPicker({ title, placeholder, exclude = null, head = null, foot = '', onPick, anchor = null }) {
  const titleId = `cmdk-title-${Date.now()}`;
  const onView = new Set((currentView()?.nodes || []).map((node) => node.element));
  const rowsFor = (query) => {
    const words = query.toLowerCase().split(/\s+/).filter(Boolean);
    const found = [];
    for (const element of model().elements) {
      if (element.id === exclude) continue;
      const text = `${element.name} ${kindOf(element.kind)?.label || ''} ${element.technology || ''}`.toLowerCase();
      if (words.every((word) => text.includes(word))) found.push(element);
    }
    const byName = (a, b) => a.name.localeCompare(b.name);
    const near = found.filter((element) => onView.has(element.id)).sort(byName);
    const far = found.filter((element) => !onView.has(element.id)).sort(byName);
    return [...near, ...far].slice(0, PICKER_ROWS).map((element) => ({
      build: () =>
        h(
          'div',
          {},
          kindTile(element.kind),
          h('span', { class: 'cmdk-name' }, element.name),
          h(
            'span',
            { class: 'cmdk-sub' },
            [kindOf(element.kind)?.label || element.kind, ...elementWhereabouts(element), ...(onView.has(element.id) ? [] : ['not on this view'])].join(' · '),
          ),
        ),
      pick: () => onPick(element.id),
    }));
  };
  return searchPopover({
    classes: 'cmdk',
    labelledBy: titleId,
    head: h('div', { class: 'cmdk-head' }, h('b', { id: titleId }, title), head),
    placeholder,
    listLabel: 'Elements',
    foot,
    rowsFor,
    anchor,
  });
}

function connectPicker(sourceId, anchor = null) {
  const source = elementById(sourceId);
  if (!source) return;
  const kinds = h(
    'select',
    { 'aria-label': 'Relationship kind' },
    (state.catalog?.relationships || []).map((descriptor) => h('option', { value: descriptor.kind }, descriptor.label)),
  );
  kinds.value = state.relKind;
  elementPicker({
    title: `Connect ${source.name}`,
    placeholder: 'Find what it connects to…',
    exclude: sourceId,
    head: h('label', { class: 'field' }, h('span', {}, 'As'), kinds),
    foot: '↑ ↓ choose · Enter connect · Esc close',
    anchor,
    onPick: (targetId) => connectTo(source, targetId, kinds.value),
  });
}

async function connectTo(source, targetId, kind) {
  const target = elementById(targetId);
  if (!target) return;
  const view = currentView();
  const ops = [];
  if (view && !view.nodes.some((node) => node.element === targetId)) {
    const node = view.nodes.find((candidate) => candidate.element === source.id);
    const spot = freeSpotBeside(targetId, source.id) || { x: (node?.x ?? 0) + CONNECT_OFFSET, y: node?.y ?? 0 };
    ops.push({ op: 'add_to_view', view: view.id, element: targetId, x: spot.x, y: spot.y });
  }
  ops.push({ op: 'add_relationship', kind, source: source.id, target: targetId, label: '' });
  try {
    await apply({ op: 'batch', ops, label: `Connect ${source.name} → ${target.name}` });
  } catch {
    return;
  }
  const made = model().relationships.find((rel) => rel.source === source.id && rel.target === targetId && rel.kind === kind);
  if (made) select({ type: 'relationship', id: made.id });
  announce(`Connected ${source.name} to ${target.name}`);
}

const rectsOverlap = (a, b, room) => a.x < b.x + b.w + room && b.x < a.x + a.w + room && a.y < b.y + b.h + room && b.y < a.y + a.h + room;

function unitedRect(a, b) {
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return { x, y, w: Math.max(a.x + a.w, b.x + b.w) - x, h: Math.max(a.y + a.h, b.y + b.h) - y };
}

// Where a box of element `id` goes beside the box of `besideId` on the open view: the free spot
// nearest to the right of it, inside the groups of the element's own containers and outside
// every other group, on no box. A fixed step to the right lands on whatever stands there, and a
// box far from its container stretches that group over boxes it does not hold. Null when
// `besideId` has no box.
function freeSpotBeside(id, besideId) {
  const view = currentView();
  const element = elementById(id);
  if (!view || !element) return null;
  const geometry = computeGeometry(view);
  const anchor = geometry.rects.get(besideId);
  if (!anchor) return null;
  const own = new Set(ancestors(id).filter((ancestor) => geometry.ids.has(ancestor)));
  const drawn = [...geometry.rects].filter(([other]) => other !== id);
  const holds = (group, other) => {
    for (let up = geometry.parentOf.get(other); up; up = geometry.parentOf.get(up)) if (up === group) return true;
    return false;
  };
  const [w, h] = nodeSize(element, view, null);
  const fits = (box) => {
    if (drawn.some(([other, rect]) => !own.has(other) && rectsOverlap(box, rect, PLACE_CLEARANCE))) return false;
    const framed = { x: box.x - BOUND_PAD, y: box.y - BOUND_TOP, w: box.w + 2 * BOUND_PAD, h: box.h + BOUND_TOP + BOUND_PAD };
    for (const group of own) {
      if (!geometry.boundaries.has(group)) continue;
      const grown = unitedRect(geometry.rects.get(group), framed);
      if (drawn.some(([other, rect]) => !own.has(other) && !holds(group, other) && rectsOverlap(grown, rect, 0))) return false;
    }
    return true;
  };
  const right = { x: anchor.x + anchor.w + PLACE_ACROSS, y: anchor.y };
  const steps = (starts) => {
    const out = [];
    for (let i = 0; i <= PLACE_STEPS; i += 1) for (const [start, step] of starts) if (!out.includes(start + i * step)) out.push(start + i * step);
    return out;
  };
  const across = w + PLACE_ACROSS;
  const down = h + PLACE_DOWN;
  const xs = steps([[right.x, across], [anchor.x - PLACE_ACROSS - w, -across], [anchor.x, across], [anchor.x, -across]]);
  const ys = steps([[anchor.y, down], [anchor.y, -down], [anchor.y + anchor.h + PLACE_DOWN, down], [anchor.y - PLACE_DOWN - h, -down]]);
  const spots = xs.flatMap((x) => ys.map((y) => ({ x, y, far: (x - right.x) ** 2 + (y - right.y) ** 2 })));
  spots.sort((a, b) => a.far - b.far);
  const spot = spots.find((candidate) => fits({ x: candidate.x, y: candidate.y, w, h }));
  return spot ? { x: spot.x, y: spot.y } : null;
}

function pathPicker(fromId, anchor = null) {
  const from = elementById(fromId);
  if (!from) return;
  elementPicker({
    title: `Path from ${from.name}`,
    placeholder: 'Find where the path goes…',
    exclude: fromId,
    foot: '↑ ↓ choose · Enter show the path · Esc close',
    anchor,
    onPick: (toId) => {
      if (provided('showPath')) showPath(fromId, toId);
    },
  });
}

// A page function by name, or null while its part is not in the build.
function pageCall(name, ...args) {
  const found = pageFunction(name);
  return found ? () => found(...args) : null;
}

const FIXED_PALETTE_COMMANDS = Object.freeze([
  { label: 'Settings', run: () => pageFunction('settingsDialog')() },
  { label: 'Bigger text', hint: 'Ctrl + =', run: () => stepTextSize(1) },
  { label: 'Smaller text', hint: 'Ctrl + -', run: () => stepTextSize(-1) },
  { label: 'Lock or unlock the layout', hint: 'L', run: () => runCommand('lock') },
  { label: 'Keyboard shortcuts', hint: '?', run: () => runCommand('shortcuts') },
  { label: 'Select all on this view', hint: 'Ctrl + A', run: selectAllOnView },
  { label: 'Select none', hint: 'Ctrl + Shift + A', run: () => select(null) },
  { label: 'Invert selection', hint: 'Ctrl + I', run: () => invertSelection() },
  { label: 'Route lines around boxes (on or off)', run: () => runCommand('route-lines') },
  { label: 'Big picture: one box per group', run: () => runCommand('big-picture') },
  { label: 'Show all detail', run: () => runCommand('all-detail') },
  { label: 'Reference architecture: lay out on the Databricks lakehouse lanes', run: () => runCommand('reference-architecture') },
  { label: 'Export PDF (11×17, A3, Letter, A4)', run: () => runCommand('export-pdf') },
  { label: 'About Ruvek', run: () => runCommand('about') },
  {
    label: 'ML models: trace Unity Catalog models, versions, training data and code, and serving',
    run: () => pageCall('mlModelsDialog')?.(),
  },
  {
    label: 'Assistant: ask about or change the model (Databricks, Snowflake Cortex or Claude), Genie and Cortex Analyst',
    run: () => pageCall('openAssistant')?.(),
  },
  { label: 'Load schedule: when jobs and loads run', run: () => runCommand('load-schedule') },
  { label: 'Performance overlay (frame rate, render and backend times)', hint: 'Ctrl + Alt + P', run: () => runCommand('perf-overlay') },
  { label: 'Run performance benchmark on this view', run: () => runCommand('perf-bench') },
  { label: 'Stress-test model (thousands of tables)…', run: () => runCommand('perf-stress') },
  { label: 'Import schedules: Airflow, Fivetran, Airbyte, Control-M, AutoSys…', run: () => runCommand('schedulers') },
  { label: 'Fold pipelines into lines (or show them)', run: () => runCommand('fold-steps') },
  { label: 'Layout: zones (groups as columns)', run: () => runCommand('layout-style-zones') },
  { label: 'Reset all lines to automatic', run: () => runCommand('clear-routes') },
]);

function selectAllOnView() {
  const ids = boxesInReadingOrder().map((box) => box.id);
  select(selectionOfIds(ids));
}

function menuGroupOf(item) {
  const menu = item.closest('.file-menu');
  const button = menu?.querySelector(':scope > button');
  const text = button?.textContent.replace(/\s+/g, ' ').trim();
  return text || 'Command';
}

// A menu row's words without its shortcut, which the palette shows apart as the hint, and
// without the tick of a layout choice.
function menuRowLabel(item) {
  let text = '';
  for (const part of item.childNodes) {
    if (part.classList?.contains('fd-key') || part.getAttribute?.('aria-hidden') === 'true') continue;
    text += ` ${part.textContent}`;
  }
  return text;
}

function paletteEntries() {
  const entries = [];
  const seen = new Set();
  for (const item of document.querySelectorAll('.fd-item[data-cmd], .toolbar [data-cmd][title]')) {
    const name = item.dataset.cmd;
    if (seen.has(name)) continue;
    seen.add(name);
    const source = item.classList.contains('fd-item') ? menuRowLabel(item) : item.getAttribute('title');
    const label = (source || '').replace(/\s+/g, ' ').trim();
    if (!label) continue;
    const shortcut = item.querySelector('.fd-key')?.textContent.trim();
    entries.push({ group: menuGroupOf(item), label, hint: shortcut || undefined, run: () => runCommand(name) });
  }
  for (const fixed of FIXED_PALETTE_COMMANDS) entries.push({ group: 'Command', ...fixed });

  const id = selectedId();
  const chosen = id ? elementById(id) : null;
  if (chosen) {
    entries.push(
      { group: 'Selection', label: `Connect ${chosen.name} to…`, hint: 'C', run: () => connectPicker(chosen.id) },
      { group: 'Selection', label: `Trace ${chosen.name}`, hint: 'T', run: () => runCommand('trace') },
      { group: 'Selection', label: `Path from ${chosen.name} to…`, hint: 'P', run: () => pathPicker(chosen.id) },
      { group: 'Selection', label: `Open ${chosen.name}`, hint: 'Enter', run: () => runCommand('open-element', chosen.id) },
    );
  }
  for (const view of model()?.views || []) {
    entries.push({ group: 'View', label: view.name, hint: vpOf(view)?.label || '', run: () => switchView(view.id) });
  }
  for (const element of model()?.elements || []) {
    entries.push({ group: 'Element', label: element.name, hint: kindOf(element.kind)?.label || '', run: () => goToElementFromPalette(element.id) });
  }
  if (QUAV_WEB) {
    return entries.filter((entry) => entry.group !== 'Command' || !WEB_LEFT_OUT.test(entry.label));
  }
  return entries;
}

function goToElementFromPalette(id) {
  if (provided('goToElement')) return goToElement(id);
  const holder = model().views.find((view) => view.id === state.viewId && view.nodes.some((node) => node.element === id))
    || model().views.find((view) => view.nodes.some((node) => node.element === id));
  if (holder && holder.id !== state.viewId) switchView(holder.id, { type: 'element', id });
  else select({ type: 'element', id });
  requestAnimationFrame(() => centerOn(id));
  return undefined;
}

const REGEX_SPECIALS = /[.*+?^${}()|[\]\\]/g;

// Every query word must begin a word of the entry's text: at its start, or after a character
// that is neither a letter a to z nor a digit.
// The plain substring test comes first: it turns most texts away at a fraction of the
// pattern's cost, which matters when a query matches few of 10,000 entries.
function paletteMatcher(query) {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  const patterns = words.map((word) => new RegExp(`(^|[^a-z0-9])${word.replace(REGEX_SPECIALS, '\\$&')}`));
  return (text) => words.every((word, i) => text.includes(word) && patterns[i].test(text));
}

function paletteHaystack(entry) {
  entry.haystack ??= `${entry.label} ${entry.group} ${entry.hint || ''}`.toLowerCase();
  return entry.haystack;
}

function paletteRows(entries, query) {
  const matches = paletteMatcher(query);
  const rows = [];
  for (const entry of entries) {
    if (!matches(paletteHaystack(entry))) continue;
    rows.push(entry);
    if (rows.length === PALETTE_ROWS) break;
  }
  return rows;
}

function commandPalette() {
  if (document.querySelector('.cmdk.palette')) return null;
  // Collected once; each entry's text is lower-cased at its first test and kept, so a keystroke
  // only tests.
  const entries = paletteEntries();
  return searchPopover({
    classes: 'cmdk palette',
    label: 'Command palette',
    head: null,
    placeholder: 'Type a command, a view or an element…',
    inputLabel: 'Command palette',
    listLabel: 'Results',
    foot: '↑ ↓ choose · Enter run · Esc close',
    rowsFor: (query) =>
      paletteRows(entries, query).map((entry) => ({
        build: () =>
          h(
            'div',
            {},
            h('span', { class: 'cmdk-group' }, entry.group),
            h('span', { class: 'cmdk-name' }, entry.label),
            entry.hint ? h('span', { class: 'cmdk-sub' }, entry.hint) : null,
          ),
        pick: () => entry.run(),
      })),
  });
}

function sizeText(size) {
  return `Text size ${size} pt${size === DEFAULT_TEXT_SIZE ? ' (default)' : ''}`;
}

async function setTextSize(size) {
  let stored;
  try {
    stored = await call('set_text_size', { size });
  } catch {
    return state.textSize;
  }
  state.textSize = stored;
  zoomForTextSize(stored);
  textSizeSettings += 1;
  announce(`Text size ${stored} points`);
  toast(sizeText(stored));
  requestAnimationFrame(() => {
    checkLost();
    render();
  });
  return stored;
}

function nextTextSize(current, direction) {
  let place = TEXT_SIZES.findIndex((size) => size >= current);
  if (place < 0) place = TEXT_SIZES.length - 1;
  if (TEXT_SIZES[place] === current) place += direction;
  else if (direction < 0) place -= 1;
  place = Math.max(0, Math.min(TEXT_SIZES.length - 1, place));
  return TEXT_SIZES[place];
}

function stepTextSize(direction) {
  const next = nextTextSize(state.textSize, direction);
  if (next === state.textSize) return Promise.resolve(state.textSize);
  return setTextSize(next);
}

export function textSizeSection(repaint = () => {}) {
  const sizes = h(
    'select',
    {
      'aria-label': 'Text size in points',
      onchange: async (event) => {
        await setTextSize(Number(event.target.value));
        repaint();
      },
    },
    TEXT_SIZES.map((size) => h('option', { value: String(size) }, `${size} pt${size === DEFAULT_TEXT_SIZE ? ' (default)' : ''}`)),
  );
  sizes.value = String(state.textSize);
  const stepButton = (direction, text, title, label) =>
    h(
      'button',
      {
        type: 'button',
        class: 'btn',
        title,
        onclick: () => {
          // Repainted once the size is stored: a slow answer would otherwise leave the dialog
          // showing the size before the step.
          stepTextSize(direction).then(() => setTimeout(repaint, TEXT_SIZE_REPAINT_MS));
        },
      },
      // Named by its words, shown as its glyph: a name given apart from the visible text would
      // not hold what a voice-control user reads on the button.
      h('span', { 'aria-hidden': 'true' }, text),
      h('span', { class: 'sr-only' }, label),
    );
  return h(
    'section',
    { class: 'set-group' },
    h('b', {}, 'Text size'),
    h(
      'div',
      { class: 'set-size' },
      stepButton(-1, 'A−', 'Smaller (Ctrl + -)', 'Smaller text'),
      sizes,
      stepButton(1, 'A+', 'Bigger (Ctrl + =)', 'Bigger text'),
    ),
    h(
      'p',
      { class: 'hint' },
      'Everything scales together: menus, panels, dialogs and the diagram. Ctrl + = and Ctrl + - change it from anywhere.',
    ),
  );
}

let textSizeSettings = 0;

// A size set while the stored one was on its way is newer than the stored one.
async function readTextSize() {
  const before = textSizeSettings;
  let size = DEFAULT_TEXT_SIZE;
  try {
    size = (await call('get_settings', {})).text_size ?? DEFAULT_TEXT_SIZE;
  } catch {
    // The size stays at the default.
  }
  if (before === textSizeSettings) {
    state.textSize = size;
    zoomForTextSize(size);
  }
}

// The desktop window zooms its page to the text size itself; a plain browser offers a page no
// such zoom, so there the page zooms itself by the same factor.
function zoomForTextSize(size) {
  if (bridge.inWindow) return;
  const zoom = Math.min(TEXT_SIZES.at(-1), Math.max(TEXT_SIZES[0], Number(size) || DEFAULT_TEXT_SIZE)) / DEFAULT_TEXT_SIZE;
  document.documentElement.style.zoom = zoom === 1 ? '' : String(zoom);
  // Window heights in the style sheets grow with the zoom too; they divide by it to fit.
  if (zoom === 1) document.documentElement.style.removeProperty('--page-zoom');
  else document.documentElement.style.setProperty('--page-zoom', String(zoom));
}

function closeQuestion() {
  const name = state.snap?.model?.name || 'this model';
  const dialog = shellDialog([
    h('h3', {}, `Save changes to “${name}”?`),
    h('p', { class: 'hint' }, 'Your changes are lost if you close without saving.'),
    h(
      'div',
      { class: 'dialog-actions' },
      h('button', { type: 'button', class: 'btn danger', onclick: () => call('quit_app', { discard: true }).catch(() => {}) }, 'Don’t save'),
      h('button', { class: 'btn', value: 'close' }, 'Cancel'),
      h(
        'button',
        {
          type: 'button',
          class: 'btn primary',
          onclick: async () => {
            let snapshot;
            try {
              snapshot = await call('save_model', { saveAs: false });
            } catch {
              return;
            }
            // A cancelled file dialog leaves the question open.
            if (!snapshot) return;
            setSnapshot(snapshot);
            await call('quit_app', { discard: true }).catch(() => {});
          },
        },
        'Save',
      ),
    ),
  ]);
  return dialog;
}

// Whether a recovery copy may be left that the document, clean now, no longer needs: one this
// page's autosave wrote, or one a save that went to the browser as a download kept.
let copyMayBeLeft = false;

// A clean document's first tick after such a copy asks once more, and the back end removes it:
// a download save keeps the copy until then, since the browser writes the file only after the
// save's reply, and a crash meanwhile must still find the work.
function autosaveWhenDirty() {
  const dirty = Boolean(state.snap?.dirty);
  if (!dirty && !copyMayBeLeft) return;
  copyMayBeLeft = dirty;
  call('autosave', {}).catch(() => {});
}

function savedAtText(savedAt) {
  const date = new Date(savedAt);
  if (!savedAt || Number.isNaN(date.getTime())) return '';
  return ` (${date.toLocaleString(undefined, { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' })})`;
}

async function restoreRecovered() {
  let snapshot;
  try {
    snapshot = await call('recovery_restore', {});
  } catch {
    return;
  }
  setSnapshot(snapshot, { resetView: true });
  toast('Unsaved work restored. Save it to keep it.');
  // Two crashes, or a second copy of the program, can each have left work: the next is offered.
  offerRecovery();
}

// Restoring replaces the open document, so unsaved work in it is not dropped unasked; a "no"
// leaves the card for a later answer.
function askBeforeReplacing(card) {
  const name = state.snap?.model?.name || 'this model';
  const dialog = shellDialog([
    h('h3', {}, 'Replace your unsaved changes?'),
    h('p', { class: 'hint' }, `“${name}” has changes that are not saved. Restoring the recovered work replaces them.`),
    h(
      'div',
      { class: 'dialog-actions' },
      h('button', { class: 'btn', value: 'cancel' }, 'Cancel'),
      h('button', { class: 'btn primary', value: 'ok' }, 'Restore'),
    ),
  ]);
  dialog.returnValue = '';
  dialog.onclose = () => {
    if (dialog.returnValue !== 'ok') return;
    card.remove();
    restoreRecovered();
  };
}

function recoveryCard(recovered) {
  const card = h(
    'div',
    { class: 'recovery-card', role: 'alertdialog', 'aria-label': 'Unsaved work found' },
    h('b', {}, 'Unsaved work found'),
    h('p', {}, `“${recovered.name}” had changes that were not saved${savedAtText(recovered.saved_at)}.`),
  );
  card.append(
    h(
      'div',
      { class: 'recovery-actions' },
      h(
        'button',
        {
          type: 'button',
          class: 'btn primary',
          onclick: () => {
            if (state.snap?.dirty) return askBeforeReplacing(card);
            card.remove();
            return restoreRecovered();
          },
        },
        'Restore',
      ),
      h(
        'button',
        {
          type: 'button',
          class: 'btn',
          onclick: () => {
            card.remove();
            call('recovery_clear', {}).then(offerRecovery, () => {});
          },
        },
        'Discard',
      ),
    ),
  );
  return card;
}

async function offerRecovery() {
  const recovered = await invoke('recovery_info', {}).catch(() => null);
  if (!recovered) return;
  document.querySelector('.recovery-card')?.remove();
  document.body.append(recoveryCard(recovered));
}

setUpCanvasKeys();
bridge.listen('close-requested', () => closeQuestion());
bridge.listen('download-handed', () => {
  copyMayBeLeft = true;
});
setInterval(autosaveWhenDirty, AUTOSAVE_EVERY_MS);
setTimeout(offerRecovery, RECOVERY_OFFER_AFTER_MS);

let textSizeRead = false;

defineFeature('access', {
  commands: { announce },
  // Read once the first document is in, so the start-up's own calls (catalog, then snapshot)
  // go first.
  modelChanged: () => {
    if (textSizeRead) return;
    textSizeRead = true;
    readTextSize();
  },
});
