'use strict';

// The canvas keyboard cursor and what it tells screen readers: Tab steps from box to box in
// reading order while the canvas has the focus, the menu key opens the options of the box it is
// on, and each step is spoken through the page's live region, as text only.

import { attach } from './registry.js';
import {
  canvas, canvasRect, currentView, defineFeature, elementById, kindOf, model, runCommand, select, state,
} from './core.js';
import { camera, centerOn } from './camera.js';

attach('keyboard-cursor', { provides: { announce, boxesInReadingOrder, keyboardMenu, selectedId } });

const ROW_HEIGHT = 60;

export function announce(text) {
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

setUpCanvasKeys();

defineFeature('keyboard-cursor', {
  keys: {
    canvasTabbing: false,
    // Set by Esc with nothing selected: the next Tab leaves the canvas instead of stepping.
    canvasLeaving: false,
  },
  commands: { announce },
});
