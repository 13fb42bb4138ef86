'use strict';

// The window's keys: one key-down handler walks the rows of KEY_ROWS in order and the first row
// that matches acts, so the order is the precedence (text size and saving work with a dialog
// open, undo does not). Keys reach the command table through `runCommand`, so a key whose
// command is not in this build does nothing. Before all of them, Enter and Space on a focused
// list item press it, the way they press a native button.

import { attach, takenParts } from '../registry.js';
import { giveFocusBack, openerOf } from '../base/dom.js';
import { render, runCommand } from '../base/features.js';
import {
  currentView, defineFeature, gridStep, hideHighlight, select, selectedElementIds, state,
} from '../base/state.js';
import { apply, applyBatch } from '../base/backend.js';
import { invertSelection, renderParts, selectionOfIds } from '../base/render.js';
import { applyCamera } from '../drawing/camera.js';
import { nudge, snapToGrid } from '../drawing/interaction.js';
import { closePopovers, shortcutsPopover } from './help.js';
import { closeMenus, commandAvailable, toggleSnap } from './commands.js';

attach('shell/keys');

const TYPING_TAGS = new Set(['INPUT', 'TEXTAREA', 'SELECT']);
const NATIVE_CONTROLS = new Set(['BUTTON', 'A', 'INPUT', 'SELECT', 'TEXTAREA', 'SUMMARY']);
const PRESSABLE_ROLES = new Set(['button', 'tab', 'menuitem', 'menuitemradio', 'menuitemcheckbox', 'option']);
const ARROWS = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };

export function isTyping(target = document.activeElement) {
  return Boolean(target) && (TYPING_TAGS.has(target.tagName) || target.isContentEditable === true);
}

// Input types that hold text, whose own undo the browser keeps while they have the focus.
const TEXT_INPUT_TYPES = new Set(['text', 'search', 'url', 'tel', 'email', 'password', 'number', 'date', 'time', 'datetime-local', 'month', 'week']);

// A focused control whose edits the browser's own Ctrl+Z cannot take back (a select, a checkbox,
// a radio button, a slider): there the model's undo and redo still answer.
function hasOwnUndo(target = document.activeElement) {
  if (!target) return false;
  if (target.tagName === 'TEXTAREA' || target.isContentEditable === true) return true;
  return target.tagName === 'INPUT' && TEXT_INPUT_TYPES.has(target.type);
}

function sharedDialogOpen() {
  return Boolean(document.getElementById('dialog')?.open);
}

function handlesItsOwnPress(target) {
  if (!target || target === document.body) return false;
  if (target.matches?.('button, a[href], summary')) return true;
  return PRESSABLE_ROLES.has(target.getAttribute?.('role'));
}

// What the keys take from the panels and features above them, lent by each as it loads; a key
// whose part no feature lent does nothing (or its plain fallback).
export const keyParts = takenParts({
  clearChangesOnCanvas: null, clearHighlight: null, closeTrace: null, commandPalette: null, connectPicker: null,
  copySelection: null, keyboardMenu: null, removeFromView: null, renderSearch: null, stepTextSize: null,
});

function selectAllBoxes() {
  const view = currentView();
  if (!view) return;
  select(selectionOfIds(view.nodes.map((node) => node.element)));
}

async function deleteSelection() {
  const selection = state.selection;
  const view = currentView();
  try {
    if (selection?.type === 'relationship') {
      await apply({ op: 'delete_relationship', id: selection.id });
      return;
    }
    if (!view) return;
    const onView = new Set(view.nodes.map((node) => node.element));
    const ids = selectedElementIds().filter((id) => onView.has(id));
    if (!ids.length) return;
    if (keyParts.removeFromView) {
      await keyParts.removeFromView(ids);
      return;
    }
    await applyBatch(
      ids.map((element) => ({ op: 'remove_from_view', view: view.id, element })),
      ids.length === 1 ? '' : `Remove ${ids.length} from view`,
    );
  } catch {
    // The bridge has shown the back end's message; the key does nothing more.
  }
}

function clearHighlightNow() {
  if (keyParts.clearHighlight) return keyParts.clearHighlight();
  hideHighlight();
  render();
  return undefined;
}

function tracePanelOpen() {
  const panel = document.getElementById('trace-panel');
  return Boolean(panel) && !panel.hidden;
}

function closeTracePanel() {
  if (keyParts.closeTrace) return keyParts.closeTrace();
  document.getElementById('trace-panel').hidden = true;
  return undefined;
}

// Open menus and popovers close, as a click elsewhere would close them, and that is all the
// key does then: the selection they were about stays for the next press. Otherwise the first
// that applies: a playing flow stops, the trace panel closes, the highlight clears, the
// selection empties.
function escapeStep() {
  const open = document.querySelector('.ctx-menu, .file-drop.show, .popover');
  runCommand('hide-context-menu');
  closeMenus();
  closePopovers();
  if (open) return undefined;
  if (state.flowPlay && renderParts.stopFlow) return renderParts.stopFlow();
  if (tracePanelOpen()) return closeTracePanel();
  if (state.highlight) return clearHighlightNow();
  return select(null);
}

// What Ctrl+F found the search from; Esc there goes back to it (the canvas when the search was
// clicked into, or that control has gone).
let searchOpener = null;

function leaveSearch() {
  const back = searchOpener;
  searchOpener = null;
  giveFocusBack(back);
}

function startSpacePan() {
  if (state.spacePan) return;
  state.spacePan = true;
  document.getElementById('canvas')?.classList.add('pan-ready');
}

function endSpacePan() {
  state.spacePan = false;
  document.getElementById('canvas')?.classList.remove('pan-ready');
}

function nudgeSelection(event, [dx, dy]) {
  const step = (state.snapToGrid ? gridStep() : 1) * (event.shiftKey ? 5 : 1);
  return nudge(dx * step, dy * step);
}

function canvasAnchor() {
  return document.getElementById('canvas-wrapper')?.getBoundingClientRect() ?? null;
}

// `when(event, keys)` decides; `act(event, keys)` does the work.
// `keys`: ctrl (Ctrl or Meta), key (lower case), typing, dialog, selected (ids).
const KEY_ROWS = Object.freeze([
  {
    row: 0,
    when: (event, keys) => (event.key === ' ' || event.key === 'Enter') && !keys.ctrl && handlesItsOwnPress(event.target),
    act: () => {},
  },
  { row: 1, when: (event, keys) => keys.ctrl && (keys.key === 'k' || (event.shiftKey && keys.key === 'p')), act: () => keyParts.commandPalette?.() },
  { row: 2, when: (event, keys) => keys.ctrl && !event.altKey && (keys.key === '=' || keys.key === '+'), act: () => keyParts.stepTextSize?.(1) },
  { row: 3, when: (event, keys) => keys.ctrl && !event.altKey && (keys.key === '-' || keys.key === '_'), act: () => keyParts.stepTextSize?.(-1) },
  {
    row: 4,
    when: (event, keys) => keys.ctrl && keys.key === 's',
    act: (event, keys) => {
      // Leaving the field fires its change, which sends the edit before the save: the door
      // runs commands in the order the page sent them. The focus goes straight back, as a saved
      // document's cursor stays where it was: left on the page, the next letters typed fired the
      // canvas's shortcuts, and in a dialog the keyboard lost its place.
      const field = keys.typing ? document.activeElement : null;
      field?.blur();
      if (field?.isConnected) field.focus({ preventScroll: true });
      runCommand(event.shiftKey ? 'save-as' : 'save');
    },
  },
  { row: 5, when: (event, keys) => keys.ctrl && keys.key === 'o', act: () => runCommand('open') },
  {
    row: 6,
    when: (event, keys) => keys.ctrl && keys.key === 'f',
    act: (event, keys) => {
      // Nothing outside a modal dialog can take the focus, so finding closes it first.
      if (keys.dialog) document.getElementById('dialog').close();
      const search = document.getElementById('search');
      if (search && document.activeElement !== search) searchOpener = openerOf();
      search?.focus();
      search?.select();
    },
  },
  {
    row: 7,
    when: (event, keys) => keys.ctrl && (keys.key === '[' || keys.key === ']'),
    act: (event, keys) => runCommand(keys.key === '[' ? 'toggle-left' : 'toggle-right'),
  },
  { row: 8, when: (event, keys) => keys.ctrl && keys.key === '0' && !keys.typing, act: () => runCommand('fit') },
  {
    row: 9,
    when: (event, keys) => keys.dialog || (keys.typing && !(keys.ctrl && (keys.key === 'z' || keys.key === 'y') && !hasOwnUndo(event.target))),
    act: (event) => {
      if (event.key === 'Escape' && event.target?.id === 'search') leaveSearch();
    },
  },
  { row: 10, when: (event, keys) => keys.ctrl && keys.key === 'z', act: (event) => runCommand(event.shiftKey ? 'redo' : 'undo') },
  { row: 11, when: (event, keys) => keys.ctrl && keys.key === 'y', act: () => runCommand('redo') },
  { row: 12, when: (event, keys) => keys.ctrl && keys.key === 'h', act: () => runCommand('history') },
  {
    row: 13,
    when: (event, keys) => keys.ctrl && keys.key === 'c' && !String(window.getSelection?.() || ''),
    act: () => {
      if (!commandAvailable('copy')) return false;
      return Boolean(keyParts.copySelection());
    },
  },
  { row: 14, when: (event, keys) => keys.ctrl && keys.key === 'v' && commandAvailable('paste') && Boolean(state.clipboard), act: () => runCommand('paste') },
  { row: 15, when: (event, keys) => keys.ctrl && keys.key === 'd', act: () => runCommand('duplicate') },
  { row: 16, when: (event, keys) => keys.key === 'h' && !keys.ctrl && !event.altKey, act: () => runCommand('health') },
  { row: 17, when: (event, keys) => keys.ctrl && event.shiftKey && keys.key === 'a', act: () => select(null) },
  { row: 18, when: (event, keys) => keys.ctrl && keys.key === 'i', act: () => invertSelection() },
  { row: 19, when: (event, keys) => keys.ctrl && keys.key === 'a', act: () => selectAllBoxes() },
  { row: 20, when: (event) => event.key === 'Delete' || event.key === 'Backspace', act: () => deleteSelection() },
  { row: 21, when: (event) => event.key === 'Escape', act: () => escapeStep() },
  { row: 22, when: (event) => event.key === '?', act: () => shortcutsPopover() },
  { row: 23, when: (event) => event.key === 'F1', act: () => runCommand('tutorials') },
  { row: 24, when: (event) => event.key === 'F5', act: () => runCommand('present') },
  { row: 25, when: (event, keys) => keys.key === 't' && !keys.ctrl && keys.selected.length === 1, act: () => runCommand('trace') },
  {
    row: 26,
    when: (event, keys) => keys.key === 'p' && !keys.ctrl && !event.altKey && (keys.selected.length === 1 || keys.selected.length === 2),
    act: () => runCommand('path'),
  },
  {
    row: 27,
    when: (event, keys) => keys.key === 'c' && !keys.ctrl && !event.altKey && keys.selected.length === 1,
    act: (event, keys) => keyParts.connectPicker?.(keys.selected[0], canvasAnchor()),
  },
  { row: 28, when: (event) => event.key === 'ContextMenu' || (event.shiftKey && event.key === 'F10'), act: () => keyParts.keyboardMenu?.() },
  {
    row: 29,
    when: (event, keys) => event.key === 'Enter' && keys.selected.length === 1,
    act: (event, keys) => runCommand('open-element', keys.selected[0]),
  },
  {
    row: 30,
    when: (event, keys) => keys.ctrl && keys.key === 'g',
    act: (event, keys) => snapToGrid(event.shiftKey || !keys.selected.length ? null : keys.selected).catch(() => {}),
  },
  { row: 31, when: (event, keys) => keys.key === 'l' && !keys.ctrl && !event.altKey, act: () => runCommand('lock') },
  { row: 32, when: (event, keys) => event.key === ' ' && !keys.ctrl, act: () => startSpacePan() },
  { row: 33, when: (event, keys) => keys.key === 'g' && !keys.ctrl && !event.altKey, act: () => toggleSnap({ announce: true }) },
  { row: 34, when: (event, keys) => Object.hasOwn(ARROWS, event.key) && !keys.ctrl, act: (event) => nudgeSelection(event, ARROWS[event.key]) },
  { row: 35, when: (event) => event.key === 'f' || event.key === 'F' || event.key === 'Home', act: () => runCommand('fit') },
]);

// Rows whose key loses its default action when they act: every Ctrl row, and F1, F5, P, C, the
// menu key, Space, F and Home. Copying (13) and nudging (34) do so only when something happened.
const SUPPRESSING_ROWS = new Set([1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 14, 15, 17, 18, 19, 23, 24, 26, 27, 28, 30, 32, 35]);
const SUPPRESSING_WHEN_DONE = new Set([13, 34]);

function keyFacts(event) {
  return {
    ctrl: event.ctrlKey || event.metaKey,
    key: String(event.key || '').toLowerCase(),
    // The key's own field counts too: Enter that picks a row or commits a field has often
    // removed or left it by the time the key reaches the document.
    typing: isTyping(event.target) || isTyping(),
    dialog: sharedDialogOpen(),
    selected: selectedElementIds(),
  };
}

// The row that a key-down matches, or null: exposed so the order can be checked on its own.
export function keyRowFor(event) {
  const keys = keyFacts(event);
  return KEY_ROWS.find((candidate) => candidate.when(event, keys)) || null;
}

export function onKeyDown(event) {
  const keys = keyFacts(event);
  const matched = KEY_ROWS.find((candidate) => candidate.when(event, keys));
  if (!matched) return;
  const outcome = matched.act(event, keys);
  if (SUPPRESSING_ROWS.has(matched.row) || (SUPPRESSING_WHEN_DONE.has(matched.row) && outcome === true)) event.preventDefault();
}

// Enter or Space on a focused list item, tab or menu row presses it (or double-clicks it when
// its `kbd` says so), before any other handler sees the key.
function onActivationKey(event) {
  if (event.key !== 'Enter' && event.key !== ' ') return;
  if (event.repeat || event.ctrlKey || event.metaKey || event.altKey) return;
  const target = event.target;
  if (!target || target === document.body || NATIVE_CONTROLS.has(target.tagName)) return;
  if (!PRESSABLE_ROLES.has(target.getAttribute?.('role'))) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  if (target.dataset.kbd === 'dblclick') target.dispatchEvent(new MouseEvent('dblclick', { bubbles: true, cancelable: true, detail: 2 }));
  else target.click();
}

function onKeyUp(event) {
  if (event.key !== ' ' || !state.spacePan) return;
  endSpacePan();
  // The release would otherwise also press a focused button.
  event.preventDefault();
}

// A narrow toolbar leaves the find box too short for its example ("Find e"): it shows the
// short one then, measured in the box's own font whenever the box changes size.
let placeholderPen = null;
function fitPlaceholder(input, short) {
  const long = input.placeholder;
  if (typeof ResizeObserver !== 'function') return;
  new ResizeObserver(() => {
    placeholderPen ||= document.createElement('canvas').getContext('2d');
    if (!placeholderPen) return;
    placeholderPen.font = getComputedStyle(input).font;
    input.placeholder = input.clientWidth > 0 && placeholderPen.measureText(long).width > input.clientWidth ? short : long;
  }).observe(input);
}

function wireSearchBox() {
  const search = document.getElementById('search');
  if (!search) return;
  fitPlaceholder(search, 'Find…');
  for (const id of ['palette-search', 'logo-search', 'template-search']) {
    const field = document.getElementById(id);
    if (field) fitPlaceholder(field, 'Search…');
  }
  const filter = document.getElementById('model-search');
  if (filter) fitPlaceholder(filter, 'Filter…');
  const results = document.getElementById('search-results');
  const hideLater = () =>
    setTimeout(() => {
      if (results) results.hidden = true;
    }, 150);
  search.addEventListener('input', () => keyParts.renderSearch?.());
  // Tab may take the keyboard on into a long list of results to scroll it; the list hides once
  // the focus has left both.
  search.addEventListener('blur', (event) => {
    if (!results?.contains(event.relatedTarget)) {
      searchOpener = null;
      hideLater();
    }
  });
  results?.addEventListener('focusout', (event) => {
    if (event.relatedTarget !== search && !results.contains(event.relatedTarget)) hideLater();
  });
  search.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter') return;
    // A result acts on a pointer press, so the key gives the first one that press.
    const first = document.querySelector('#search-results li, #search-results [role="option"]');
    first?.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, cancelable: true, isPrimary: true }));
  });
}

window.addEventListener('keydown', onActivationKey, true);
document.addEventListener('keydown', onKeyDown);
document.addEventListener('keyup', onKeyUp);
window.addEventListener('blur', endSpacePan);
document.getElementById('hl-clear')?.addEventListener('click', () => clearHighlightNow());
document.getElementById('chg-clear')?.addEventListener('click', () => keyParts.clearChangesOnCanvas?.());
window.addEventListener('resize', () => {
  if (state.viewId) applyCamera();
});
wireSearchBox();

defineFeature('keys', { keys: { spacePan: false } });
