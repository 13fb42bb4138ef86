'use strict';

// The page's DOM builders and the frame's shared pieces: the canvas and its rectangle, floating
// menus placed inside the window, the focus handed back when they close, the toast and the
// screen reader's live region.

import { attach } from '../registry.js';
import { SVG_NS, pictureDrawing, pictureElement } from './picture-text.js';

attach('base/dom');

const EDGE = 8;
// How far, in screen pixels, the SVG reaches past the visible area on every side (the canvas
// style sheet gives it the same reach): how far a pan can slide the painted canvas before the
// drawing has to be painted again.
export const CANVAS_REACH = 480;

// Work for a moment after the last of a run of calls to `restart`, once the browser has drawn a
// frame since the timer ran out. While a frame is late the browser holds the pointer's moves for
// that frame and hands them over before its animation callbacks; a plain timer then ran out
// between two moves of a pan that went on, and the redraw it started made the next frame late in
// turn (on a large view every tile of the canvas rastered again, so a drag-pan went on at a few
// frames a second).
export function restTimer(ms, work) {
  let timer = 0;
  let frame = 0;
  const stop = () => {
    clearTimeout(timer);
    cancelAnimationFrame(frame);
    frame = 0;
  };
  const restart = () => {
    stop();
    timer = setTimeout(() => {
      frame = requestAnimationFrame(() => {
        frame = 0;
        work();
      });
    }, ms);
  };
  return { restart, stop };
}

// Work that can wait until the page is idle: handed a deadline, as the browser's idle callback
// gives one; where there is none, a timer's turn of a few milliseconds stands in.
export function whenIdle(work) {
  if (typeof requestIdleCallback === 'function') return requestIdleCallback(work, { timeout: 300 });
  return setTimeout(() => {
    const end = performance.now() + 8;
    work({ didTimeout: false, timeRemaining: () => Math.max(0, end - performance.now()) });
  }, 0);
}

// Runs `work` in a task of its own, next after the one running now: not a timer, which the
// browser may put off by a millisecond or more.
export function afterThisTask(work) {
  const channel = new MessageChannel();
  channel.port1.onmessage = () => work();
  channel.port2.postMessage(null);
}

// Text as HTML or XML text: the five characters that could start markup or end an attribute
// value become entities, so a model's text is shown and never read as markup.
export function escapeHtml(text) {
  return String(text ?? '').replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&#39;');
}

export function $(selector) {
  return document.querySelector(selector);
}

// The drawing pass builds tens of thousands of SVG nodes through these two, so they avoid
// per-call copies: no entry arrays, and no flattening when there are no children.
function setAttrs(node, attrs = {}) {
  for (const key in attrs) {
    const value = attrs[key];
    if (value === null || value === undefined || value === false) continue;
    if (key.startsWith('on')) {
      node.addEventListener(key.slice(2), value);
    } else if (key === 'dataset') {
      Object.assign(node.dataset, value);
    } else if (key === 'value' || key === 'checked') {
      node[key] = value;
    } else if (key === 'html') {
      node.innerHTML = value;
    } else {
      node.setAttribute(key, value === true ? '' : value);
    }
  }
  return node;
}

function appendChildren(node, children) {
  if (!children.length) return node;
  for (const child of children.flat(Infinity)) {
    if (child === null || child === undefined || child === false) continue;
    node.append(typeof child === 'string' || typeof child === 'number' ? String(child) : child);
  }
  return node;
}

export function h(tag, attrs = {}, ...children) {
  return appendChildren(setAttrs(document.createElement(tag), attrs || {}), children);
}

export function s(tag, attrs = {}, ...children) {
  if (pictureDrawing.on) return pictureElement(tag, attrs || {}, children);
  return appendChildren(setAttrs(document.createElementNS(SVG_NS, tag), attrs || {}), children);
}

export function cssVar(token) {
  if (typeof token === 'string' && token.startsWith('#')) return token;
  return `var(--${token})`;
}

export const canvas = document.getElementById('canvas');
const canvasArea = document.getElementById('canvas-wrapper') || canvas;
// Reading the canvas rectangle right after the drawing changed forces a layout of the whole
// SVG, which costs over 10 ms on a big view at every zoom step; so it is measured once and
// forgotten only when the canvas or the window changes size. It is the visible area: the SVG
// reaches past it on every side (see the camera), with its own origin at the area's corner.
let canvasBox = null;

export function canvasRect() {
  if (!canvasBox && canvasArea) canvasBox = canvasArea.getBoundingClientRect();
  return canvasBox;
}

// For a change of the canvas's size that no resize tells of (presenting hides the panels).
export function forgetCanvasRect() {
  canvasBox = null;
}

function fitCanvasViewBox() {
  if (!canvas || canvasArea === canvas) return;
  const { width, height } = canvasArea.getBoundingClientRect();
  canvas.setAttribute('viewBox', `${-CANVAS_REACH} ${-CANVAS_REACH} ${width + 2 * CANVAS_REACH} ${height + 2 * CANVAS_REACH}`);
}

// The observer's first report comes right after the page's first layout and sets the view box:
// measuring the area while the scripts load forced that layout there (40 ms when the scripts
// were ready before the first frame), ahead of the start's first request.
if (canvasArea && typeof ResizeObserver === 'function') {
  new ResizeObserver(() => {
    canvasBox = null;
    fitCanvasViewBox();
  }).observe(canvasArea);
} else {
  fitCanvasViewBox();
}
window.addEventListener('resize', () => {
  canvasBox = null;
});

// The zoom the page gives itself for the text size where no window zooms it (a plain browser).
// Places are measured on the screen; as styles inside the zoomed page they are divided by it.
export function pageZoom() {
  return Number(document.documentElement.style.zoom) || 1;
}

// The control a menu, popover or mode opening now should give the focus back to when it closes:
// a row of a toolbar list stands for the list's button, and a control inside a menu or popover
// for what opened that one, so a popover replacing another hands on the first one's opener.
export function openerOf(node = document.activeElement) {
  if (!node || node === document.body) return null;
  const list = node.closest?.('.file-drop');
  if (list) return list.parentElement.querySelector(':scope > button[aria-haspopup]:not([data-cmd])');
  const floating = node.closest?.('.popover, .ctx-menu');
  if (floating) return floating.opener || null;
  return node;
}

// Gives the focus back to `opener`, or to the canvas when that control is gone or hidden (a
// draft bar that closed, a tab of a view deleted meanwhile), never to the page's body.
export function giveFocusBack(opener) {
  const shown = opener?.isConnected && opener.getClientRects().length > 0 && !opener.closest('[hidden], [inert]');
  const target = shown ? opener : document.getElementById('canvas');
  target?.focus({ preventScroll: true });
}

export function placeFloating(box, { anchor = null, x = 0, y = 0, align = 'start' } = {}) {
  box.style.maxHeight = '';
  let rect = box.getBoundingClientRect();
  const viewportWidth = window.innerWidth;
  const viewportHeight = window.innerHeight;
  let left;
  let top;
  if (anchor) {
    const below = viewportHeight - anchor.bottom - 6 - EDGE;
    const above = anchor.top - 6 - EDGE;
    const upwards = rect.height > below && above > below;
    const room = upwards ? above : below;
    if (rect.height > room) {
      box.style.maxHeight = `${Math.max(120, room) / pageZoom()}px`;
      rect = box.getBoundingClientRect();
    }
    top = upwards ? anchor.top - 6 - rect.height : anchor.bottom + 6;
    left = align === 'end' ? anchor.right - rect.width : anchor.left;
  } else {
    if (rect.height > viewportHeight - 2 * EDGE) {
      box.style.maxHeight = `${(viewportHeight - 2 * EDGE) / pageZoom()}px`;
      rect = box.getBoundingClientRect();
    }
    left = x;
    top = y + rect.height > viewportHeight - EDGE ? Math.max(EDGE, y - rect.height) : y;
  }
  left = Math.min(Math.max(EDGE, left), Math.max(EDGE, viewportWidth - rect.width - EDGE));
  top = Math.min(Math.max(EDGE, top), Math.max(EDGE, viewportHeight - rect.height - EDGE));
  box.style.left = `${left / pageZoom()}px`;
  box.style.top = `${top / pageZoom()}px`;
}

// Says the text to a screen reader through the frame's live region.
export function announce(text) {
  const live = document.getElementById('live');
  if (!live) return;
  live.textContent = '';
  // Emptied first and filled a frame later, so the same text twice in a row is spoken twice.
  requestAnimationFrame(() => {
    live.textContent = text;
  });
}

// A modal dialog is drawn in the top layer above everything and leaves the rest of the page
// inert: a box that floats over the page (a popover, the palette, a picker) while one is open goes
// inside it, or it opens underneath, out of reach, and the keys meant for it go to the dialog's
// own controls. Such a box closes with the dialog, or the next dialog would open with it inside.
const closesFloats = new WeakSet();

export function floatingHost(fallback) {
  const modal = document.querySelector('dialog:modal');
  if (!modal) return fallback;
  if (!closesFloats.has(modal)) {
    closesFloats.add(modal);
    modal.addEventListener('close', () => {
      for (const float of modal.querySelectorAll(':scope > .popover, :scope > .cmdk')) float.remove();
    });
  }
  return modal;
}

let toastTimer = null;

export function toast(message, kind = '', { action = null } = {}) {
  const box = document.getElementById('toast');
  if (!box) return;
  const dialog = document.getElementById('dialog');
  // A modal dialog sits in the top layer above everything, so the toast has to live inside it.
  const home = dialog && dialog.open ? dialog : document.body;
  if (box.parentNode !== home) home.append(box);
  box.replaceChildren(String(message));
  if (action) {
    box.append(
      h(
        'button',
        {
          type: 'button',
          class: 'toast-action',
          onclick: () => {
            box.classList.remove('show');
            action.run();
          },
        },
        action.label,
      ),
    );
  }
  box.className = ['show', kind, action ? 'has-action' : ''].filter(Boolean).join(' ');
  clearTimeout(toastTimer);
  const duration = kind === 'error' || kind === 'warn' ? 5000 : action ? 6000 : 2200;
  toastTimer = setTimeout(() => box.classList.remove('show'), duration);
}

// A stored setting, or null: every read is guarded, since a disabled or broken storage must never
// stop the start or a feature that asks.
export function storedValue(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

// Resolves once the browser has drawn the next frame.
export function nextFrame() {
  return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}
