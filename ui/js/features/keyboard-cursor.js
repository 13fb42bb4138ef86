'use strict';

// The canvas keyboard cursor and what it tells screen readers: the arrows step from box to box
// while the canvas has the focus, F2 goes to the selection's inspector and back, the menu key
// opens the options of the box it is on, and each step is spoken through the page's live
// region, as text only.

import { attach, lend } from '../registry.js';
import { announce, canvas, canvasRect } from '../base/dom.js';
import { runCommand } from '../base/features.js';
import {
  currentView, defineFeature, elementById, elementKindLabel, model, select, state,
} from '../base/state.js';
import { camera, centerOn } from '../drawing/camera.js';
import { keyParts } from '../shell/keys.js';

attach('features/keyboard-cursor');

lend(keyParts, { keyboardMenu });

const ROW_HEIGHT = 60;

function describeElement(element) {
  let text = `${element.name}, ${elementKindLabel(element)}`;
  if (element.technology) text += `, ${element.technology}`;
  let connections = 0;
  for (const rel of model().relationships) if (rel.source === element.id || rel.target === element.id) connections += 1;
  if (connections > 0) text += `, ${connections} connection${connections === 1 ? '' : 's'}`;
  return text;
}

// The drawn boxes of the open view in reading order: rows of 60 units from the top, then x.
export function boxesInReadingOrder() {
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

export function selectedId() {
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

// The box an arrow key steps to from `at` (an index into `boxes`, or -1 with none selected): ←
// and → go back and on in reading order, ↑ and ↓ to the row above or below, to the box whose
// middle is nearest across; every way wraps around at the ends.
function boxToward(boxes, at, key) {
  const forward = key === 'ArrowRight' || key === 'ArrowDown';
  if (at < 0) return forward ? 0 : boxes.length - 1;
  if (key === 'ArrowLeft' || key === 'ArrowRight') return (at + (forward ? 1 : -1) + boxes.length) % boxes.length;
  const rows = [...new Set(boxes.map((box) => box.row))];
  const row = rows[(rows.indexOf(boxes[at].row) + (forward ? 1 : -1) + rows.length) % rows.length];
  const middle = (box) => box.rect.x + box.rect.w / 2;
  let best = -1;
  boxes.forEach((box, index) => {
    if (box.row !== row) return;
    if (best < 0 || Math.abs(middle(box) - middle(boxes[at])) < Math.abs(middle(boxes[best]) - middle(boxes[at]))) best = index;
  });
  return best;
}

function stepToBox(key) {
  const boxes = boxesInReadingOrder();
  if (!boxes.length) {
    announce('This view has no boxes yet');
    return;
  }
  const box = boxes[boxToward(boxes, boxes.findIndex((candidate) => candidate.id === selectedId()), key)];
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

const ARROW_KEYS = new Set(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown']);

// Whether the last thing the user did was a key rather than a pointer press: the canvas reached
// by the keys steps between boxes with the arrows, while a box picked with the pointer keeps the
// arrows for moving it.
let keysLast = false;

function selectionName() {
  const selection = state.selection;
  if (selection?.type === 'element') return elementById(selection.id)?.name || '';
  if (selection?.type === 'relationship') return 'the line';
  return '';
}

// Where the inspector key lands: the selection's name (a line's label), else its first field,
// else its first button.
const INSPECTOR_FIRST = ['[data-field="name"]', '[data-field="label"]', ':is(input:not([type="hidden"]), textarea, select):not([disabled])', 'button:not([disabled])'];

// The selection's inspector and back, on one key: from the canvas (or anywhere outside a field
// and a dialog) to the inspector's first field, and from anywhere in the inspector back to the
// canvas, where the arrows go on from the same box.
function inspectorKey(event) {
  if (event.key !== 'F2' || event.ctrlKey || event.metaKey || event.altKey || event.shiftKey) return;
  if (document.getElementById('dialog')?.open) return;
  const panel = document.getElementById('panel');
  if (panel?.contains(document.activeElement)) {
    event.preventDefault();
    state.canvasTabbing = true;
    canvas.focus({ preventScroll: true });
    const element = elementById(selectedId());
    announce(element ? `Back on the diagram, ${describeElement(element)}` : 'Back on the diagram');
    return;
  }
  if (!state.selection) return;
  const field = INSPECTOR_FIRST.map((selector) => document.querySelector(`#inspector ${selector}`)).find(Boolean);
  if (!field) return;
  event.preventDefault();
  field.focus();
  const name = selectionName();
  announce(`Inspector${name ? ` of ${name}` : ''}. F2 goes back to the diagram.`);
}

// The canvas is one stop of the Tab order whatever is selected: Tab and Shift+Tab go on past
// it, as they do past the view tabs, and the arrows step between its boxes.
function setUpCanvasKeys() {
  if (!canvas) return;
  canvas.setAttribute('tabindex', '0');
  canvas.setAttribute('aria-keyshortcuts', 'ArrowLeft ArrowRight ArrowUp ArrowDown F2');
  window.addEventListener('keydown', () => (keysLast = true), true);
  window.addEventListener('pointerdown', () => (keysLast = false), true);
  canvas.addEventListener('pointerdown', () => (state.canvasTabbing = false));
  canvas.addEventListener('focus', () => {
    if (keysLast) state.canvasTabbing = true;
    const view = currentView();
    if (!view) return;
    announce(
      `Diagram ${view.name}. Arrow keys move between boxes, Alt with an arrow moves the selected box, Enter opens it, F2 goes to its inspector and back, C connects it, the menu key shows its options.`,
    );
  });
  canvas.addEventListener('blur', () => {
    state.canvasTabbing = false;
  });
  canvas.addEventListener('keydown', (event) => {
    if (!ARROW_KEYS.has(event.key) || event.ctrlKey || event.metaKey || !state.viewId) return;
    if (event.altKey) {
      // Alt with an arrow is the browser's back and forward: here it moves the box (the key
      // handler's nudge), never the page.
      event.preventDefault();
      return;
    }
    if (!state.canvasTabbing && state.selection) return;
    event.preventDefault();
    event.stopPropagation();
    state.canvasTabbing = true;
    stepToBox(event.key);
  });
  document.addEventListener('keydown', inspectorKey);
  document.getElementById('skip-to-diagram')?.addEventListener('click', (event) => {
    event.preventDefault();
    canvas.focus();
  });
}

setUpCanvasKeys();

defineFeature('keyboard-cursor', {
  keys: {
    // True while the arrows on the canvas step between boxes rather than move the selected one.
    canvasTabbing: false,
  },
  commands: { announce },
});
