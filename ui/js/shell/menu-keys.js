'use strict';

// Arrow keys in an open menu: the toolbar's File, Model, Help and Layout lists and the canvas's
// right-click menu. While one is open, ↑ and ↓ move the focus through its rows (wrapping), Home
// and End go to its ends, ← and → go to the neighbouring toolbar menu, and Esc closes a toolbar
// list and gives the focus back to its button. The arrows go no further, so they never nudge
// the selected box. Enter and Space on a row press it (the list-item rule of the key handler).

import { attach } from '../registry.js';
import { closeMenus } from './commands.js';
import { isTyping } from './keys.js';

attach('shell/menu-keys');

const MENU_ROWS = '[role="menuitem"], [role="menuitemradio"], [role="menuitemcheckbox"]';
const MENU_KEYS = new Set(['ArrowDown', 'ArrowUp', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'Escape']);

function toolbarMenuButtons() {
  return [...document.querySelectorAll('.toolbar .file-menu > button[aria-haspopup]:not([data-cmd])')].filter((button) => button.getClientRects().length > 0);
}

function menuRows(menu) {
  return [...menu.querySelectorAll(MENU_ROWS)].filter((row) => row.getClientRects().length > 0);
}

// The menu the keys go to: the one holding the focus, else the right-click menu, else the open
// toolbar list.
function menuForKeys() {
  const focused = document.activeElement?.closest?.('.ctx-menu, .file-drop.show');
  return focused || document.querySelector('.ctx-menu') || document.querySelector('.file-drop.show');
}

function openToolbarMenu(button) {
  button.click();
  const list = button.parentElement.querySelector('.file-drop.show');
  if (list) menuRows(list)[0]?.focus();
}

function stepThroughMenu(menu, key) {
  const rows = menuRows(menu);
  if (!rows.length) return;
  const at = rows.indexOf(document.activeElement);
  let next;
  if (key === 'Home') next = 0;
  else if (key === 'End') next = rows.length - 1;
  else if (at < 0) next = key === 'ArrowUp' ? rows.length - 1 : 0;
  else next = (at + (key === 'ArrowUp' ? -1 : 1) + rows.length) % rows.length;
  rows[next].focus();
}

// ← and → close this toolbar list and open the neighbouring one, wrapping at both ends.
function neighbourMenu(list, key) {
  const buttons = toolbarMenuButtons();
  const own = list.parentElement.querySelector(':scope > button[aria-haspopup]:not([data-cmd])');
  const at = buttons.indexOf(own);
  if (at < 0) return;
  const next = buttons[(at + (key === 'ArrowLeft' ? -1 : 1) + buttons.length) % buttons.length];
  openToolbarMenu(next);
}

function onMenuKey(event) {
  if (!MENU_KEYS.has(event.key) || event.ctrlKey || event.metaKey || event.altKey) return;
  if (isTyping(event.target)) return;
  const menu = menuForKeys();
  if (!menu) {
    // ↓ on a focused toolbar menu button opens its list at the first row.
    const button = event.target?.closest?.('.file-menu > button[aria-haspopup]:not([data-cmd])');
    if (button && event.key === 'ArrowDown') {
      event.preventDefault();
      event.stopPropagation();
      openToolbarMenu(button);
    }
    return;
  }
  const inMenu = menu.contains(document.activeElement);
  const toolbarList = menu.classList.contains('file-drop');
  if (event.key === 'Escape') {
    // The right-click menu closes through the Esc row of the key handler; a toolbar list the
    // keyboard is in closes here and leaves the focus where the keyboard can go on.
    if (!toolbarList || !inMenu) return;
    event.preventDefault();
    event.stopPropagation();
    closeMenus();
    menu.parentElement.querySelector(':scope > button[aria-haspopup]:not([data-cmd])')?.focus();
    return;
  }
  event.preventDefault();
  event.stopPropagation();
  if (event.key === 'ArrowLeft' || event.key === 'ArrowRight') {
    if (toolbarList) neighbourMenu(menu, event.key);
    return;
  }
  stepThroughMenu(menu, event.key);
}

document.addEventListener('keydown', onMenuKey, true);
