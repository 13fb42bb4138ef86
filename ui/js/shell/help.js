'use strict';

// The small popovers that open under a button, and the two help lists under the round help
// button: where to start, and every key and mouse gesture.

import { attach } from '../registry.js';
import { floatingHost, giveFocusBack, h, openerOf, placeFloating } from '../base/dom.js';
import { runCommand } from '../base/features.js';
import { hydrateIcons } from '../base/logos.js';

attach('shell/help');

const POPOVER_FOCUSABLE = 'button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), summary, [tabindex]:not([tabindex="-1"])';

// A small box under a button; opening one closes any other, and a press outside both closes it.
// It is a dialog that takes the focus as it opens (its first control, or itself), so the keys
// reach what it offers, and Esc closes it and gives the focus back to the control that opened
// it: its button, or the menu button of the row that asked for it.
export function popover(anchor, build, cls = '') {
  const opener = openerOf() || anchor;
  for (const open of document.querySelectorAll('.popover')) open.remove();
  const box = h('div', { class: `popover${cls ? ` ${cls}` : ''}`, role: 'dialog', tabindex: '-1' });
  box.opener = opener;
  const takeFocus = () => (box.querySelector(POPOVER_FOCUSABLE) || box).focus({ preventScroll: true });
  const refresh = () => {
    const focused = box.contains(document.activeElement);
    box.replaceChildren(...build(refresh).filter(Boolean));
    hydrateIcons(box);
    // A list with nothing to focus in it (the keys and gestures) scrolls by the keys only when
    // the box itself is a stop of the Tab order.
    box.tabIndex = box.querySelector(POPOVER_FOCUSABLE) ? -1 : 0;
    const head = box.querySelector('.pop-head');
    if (head) box.setAttribute('aria-label', head.textContent.trim());
    if (box.isConnected && anchor) placeFloating(box, { anchor: anchor.getBoundingClientRect(), align: 'end' });
    if (focused) takeFocus();
  };
  refresh();
  floatingHost(document.body).append(box);
  if (anchor) placeFloating(box, { anchor: anchor.getBoundingClientRect(), align: 'end' });
  // Listening from now on is safe: the press that opened the box has already gone by (a click
  // comes after its pointer-down). Waiting a turn would let a quick press outside slip past.
  const outside = (event) => {
    if (box.contains(event.target) || anchor?.contains(event.target)) return;
    box.remove();
    document.removeEventListener('pointerdown', outside, true);
  };
  document.addEventListener('pointerdown', outside, true);
  box.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    box.remove();
    document.removeEventListener('pointerdown', outside, true);
    giveFocusBack(opener);
  });
  takeFocus();
  return box;
}

// A popover holding the focus gives it back as it closes, so what a row of it opens next (a
// dialog) returns the focus there too, not to the page's body.
export function closePopovers() {
  for (const open of document.querySelectorAll('.popover')) {
    const held = open.contains(document.activeElement);
    open.remove();
    if (held) giveFocusBack(open.opener);
  }
}

function popoverRow(text, onclick) {
  return h('div', { class: 'pop-item', role: 'button', tabindex: '0', onclick }, text);
}

export function helpPopover() {
  return popover(
    document.getElementById('help-btn'),
    () => [
      h('div', { class: 'pop-head' }, 'Help'),
      popoverRow('Tutorials for specific tasks…', () => {
        closePopovers();
        runCommand('tutorials');
      }),
      popoverRow('First steps (2 min)', () => {
        closePopovers();
        runCommand('tutorial-first-steps');
      }),
      popoverRow('Keyboard and mouse', () => shortcutsPopover()),
    ],
    'help-pop',
  );
}

const SHORTCUT_GROUPS = Object.freeze([
  [
    'Canvas',
    [
      ['Scroll', 'Zoom'],
      ['Drag empty canvas', 'Pan'],
      ['Space + drag, middle drag', 'Pan anywhere'],
      ['L', 'Lock layout: every drag pans'],
      ['F or Home', 'Fit / back to center'],
    ],
  ],
  [
    'Selecting',
    [
      ['Click', 'Select one (clicking empty canvas clears)'],
      ['Ctrl or Shift + click', 'Add or remove one'],
      ['Shift + drag', 'Select with a box'],
      ['Ctrl + drag', 'Add a box of items'],
      ['Ctrl + A / Ctrl + Shift + A', 'Select all / none'],
      ['Ctrl + I', 'Invert the selection'],
      ['Esc', 'Close a menu, then clear the selection'],
    ],
  ],
  [
    'Keyboard',
    [
      ['Ctrl + K', 'Command palette: any command, view or element'],
      ['Arrows (on the canvas)', 'Next box that way'],
      ['F2', 'Into the selection’s inspector and back'],
      ['C', 'Connect the selected box to…'],
      ['Menu key or Shift + F10', 'Options for the selection'],
      ['Ctrl + = / Ctrl + -', 'Bigger / smaller text'],
    ],
  ],
  [
    'Editing',
    [
      ['Del', 'Remove from view'],
      ['Ctrl + Z / Ctrl + Y', 'Undo / redo'],
      ['Ctrl + H', 'History'],
      ['Ctrl + C / V / D', 'Copy, paste, duplicate'],
      ['Alt + arrows (Shift)', 'Nudge 1 (5) grid steps (plain arrows after a click)'],
      ['G', 'Snap while dragging on / off'],
      ['Ctrl + G', 'Snap selection to grid'],
      ['Alt + drag', 'Place freely'],
    ],
  ],
  [
    'Explore',
    [
      ['Double-click', 'Open contents or lineage'],
      ['T', 'Trace lineage and impact'],
      ['P', 'Path between two boxes'],
      ['H', 'Health and usage badges'],
      ['Click a column', 'Column details'],
      ['Double-click a column', 'Trace the column'],
      ['Right-click', 'More options'],
    ],
  ],
  [
    'App',
    [
      ['Ctrl + S / Ctrl + O', 'Save / open'],
      ['F5', 'Present the views full screen'],
      ['Ctrl + F', 'Find'],
      ['Ctrl + [ / Ctrl + ]', 'Hide side panels'],
      ['?', 'This list'],
    ],
  ],
]);

export function shortcutsPopover() {
  return popover(
    document.getElementById('help-btn'),
    () => [
      h('div', { class: 'pop-head' }, 'Keyboard and mouse'),
      ...SHORTCUT_GROUPS.map(([group, rows]) =>
        h(
          'div',
          { class: 'kb-group' },
          h('b', {}, group),
          rows.map(([keys, description]) => h('div', { class: 'kb-row' }, h('kbd', {}, keys), h('span', {}, description))),
        ),
      ),
    ],
    'kb-pop',
  );
}
