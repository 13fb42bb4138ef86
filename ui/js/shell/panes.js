'use strict';

// The three columns of the window: the sidebar and the right panel are resized and collapsed by
// their splitters, the validation list by its own, and the sidebar's sections fold. All of it is
// one record kept in local storage on this computer, so the window opens as it was left.

import { attach, lend } from '../registry.js';
import { h, pageZoom } from '../base/dom.js';
import { currentView, defineFeature, model } from '../base/state.js';
import { hydrateIcons } from '../base/logos.js';
import { renderPalette } from '../base/render.js';
import { applyCamera, camera, checkLost } from '../drawing/camera.js';
import { commandParts } from './commands.js';

attach('shell/panes');

lend(commandParts, { togglePanel });

const PANE_LAYOUT_KEY = 'quav-studio-layout';
const PANE_DEFAULTS = Object.freeze({
  left: 236,
  right: 330,
  leftCollapsed: false,
  rightCollapsed: false,
  issues: 180,
  issuesCollapsed: false,
});
const PANE_LIMITS = Object.freeze({ left: [170, 520], right: [250, 680] });
const ISSUES_MIN = 70;
// The inspector keeps at least this much of the panel's height above the validation list.
const ISSUES_ROOM = 140;
// Below this share of its minimum a dragged pane folds away instead of stopping at the minimum.
const FOLD_SHARE = 0.55;

function clampStoredNumber(value, low, high, fallback) {
  const number = Number(value);
  if (typeof value === 'boolean' || value === null || value === '' || !Number.isFinite(number)) return fallback;
  return Math.round(Math.min(high, Math.max(low, number)));
}

// A stored record written by hand or by an older build may hold anything: a width of 5000 hid
// the canvas behind the sidebar, and a text height broke the panel. Every field that the page
// lays out is brought into its range here, once; fields we do not know are kept as they came.
function readPaneLayout() {
  let stored = null;
  try {
    stored = JSON.parse(localStorage.getItem(PANE_LAYOUT_KEY));
  } catch {
    stored = null;
  }
  const layout = { ...PANE_DEFAULTS, folded: {} };
  if (!stored || typeof stored !== 'object' || Array.isArray(stored)) return layout;
  Object.assign(layout, stored);
  layout.left = clampStoredNumber(stored.left, ...PANE_LIMITS.left, PANE_DEFAULTS.left);
  layout.right = clampStoredNumber(stored.right, ...PANE_LIMITS.right, PANE_DEFAULTS.right);
  layout.issues = clampStoredNumber(stored.issues, ISSUES_MIN, 4000, PANE_DEFAULTS.issues);
  for (const flag of ['leftCollapsed', 'rightCollapsed', 'issuesCollapsed']) {
    layout[flag] = typeof stored[flag] === 'boolean' ? stored[flag] : PANE_DEFAULTS[flag];
  }
  const folded = stored.folded;
  layout.folded = folded && typeof folded === 'object' && !Array.isArray(folded) ? folded : {};
  return layout;
}

export const paneLayout = readPaneLayout();
let panesWired = false;

export function saveLayout() {
  try {
    localStorage.setItem(PANE_LAYOUT_KEY, JSON.stringify(paneLayout));
  } catch {
    // A full or disabled storage keeps the layout for this session only.
  }
}

function canvasLeftEdge() {
  return document.getElementById('canvas-wrapper')?.getBoundingClientRect().left ?? 0;
}

// The most the validation list may take of the panel now; on a short panel this is below the
// minimum, and then the maximum wins.
function issuesMaximum() {
  const panel = document.getElementById('panel');
  return (panel ? panel.getBoundingClientRect().height : 0) - ISSUES_ROOM;
}

// In a narrow window or at a large text size the side panes give way to the canvas: when they
// would leave it less than this many of the page's pixels they are narrowed alike, each down to
// its floor. The stored widths wait for a wider window.
const CANVAS_LEAST = 400;
const PANE_FLOORS = Object.freeze({ left: 120, right: 160 });

function shownWidths() {
  const open = (paneLayout.leftCollapsed ? 0 : paneLayout.left) + (paneLayout.rightCollapsed ? 0 : paneLayout.right);
  const room = Math.max(0, window.innerWidth / pageZoom() - CANVAS_LEAST);
  if (open <= room) return { left: paneLayout.left, right: paneLayout.right };
  const share = room / open;
  return {
    left: Math.max(PANE_FLOORS.left, Math.round(paneLayout.left * share)),
    right: Math.max(PANE_FLOORS.right, Math.round(paneLayout.right * share)),
  };
}

export function applyLayout() {
  // The canvas's edge is measured only where a drawing must stay put over it: before the first
  // snapshot (the start lays the panes out then) each measure was a layout of the whole page.
  const drawing = Boolean(model() && currentView());
  const before = drawing ? canvasLeftEdge() : 0;
  const sidebar = document.getElementById('sidebar');
  const panel = document.getElementById('panel');
  const shown = shownWidths();
  if (sidebar) sidebar.style.width = `${shown.left}px`;
  if (panel) panel.style.width = `${shown.right}px`;
  document.body.classList.toggle('left-collapsed', Boolean(paneLayout.leftCollapsed));
  document.body.classList.toggle('right-collapsed', Boolean(paneLayout.rightCollapsed));
  const issues = document.getElementById('issues');
  if (issues) {
    issues.classList.toggle('collapsed', Boolean(paneLayout.issuesCollapsed));
    // Shown no taller than the panel allows now, so a tall stored list never pushes the
    // inspector out of a smaller window; the stored height stays for a larger one.
    const maximum = issuesMaximum();
    const height = maximum >= ISSUES_MIN ? Math.min(paneLayout.issues, maximum) : ISSUES_MIN;
    issues.style.height = paneLayout.issuesCollapsed ? '' : `${height}px`;
  }
  const splitter = document.getElementById('split-issues');
  if (splitter) splitter.hidden = Boolean(paneLayout.issuesCollapsed);
  if (!drawing) return;
  const shift = canvasLeftEdge() - before;
  // The diagram stays where it was on screen while the canvas's left edge moves under it.
  if (shift) camera().x -= shift;
  applyCamera();
}

export function togglePanel(side) {
  const flag = side === 'left' ? 'leftCollapsed' : 'rightCollapsed';
  paneLayout[flag] = !paneLayout[flag];
  applyLayout();
  saveLayout();
}

// A splitter drag: every move lays the panes out, the release saves them once.
function followDrag(splitter, event, move) {
  splitter.setPointerCapture?.(event.pointerId);
  splitter.classList.add('dragging');
  const up = () => {
    splitter.classList.remove('dragging');
    splitter.removeEventListener('pointermove', move);
    splitter.removeEventListener('pointerup', up);
    splitter.removeEventListener('pointercancel', up);
    saveLayout();
  };
  splitter.addEventListener('pointermove', move);
  splitter.addEventListener('pointerup', up);
  splitter.addEventListener('pointercancel', up);
}

function dragVertical(splitter, event) {
  const side = splitter.dataset.side;
  const flag = side === 'left' ? 'leftCollapsed' : 'rightCollapsed';
  const [low, high] = PANE_LIMITS[side];
  const startX = event.clientX;
  const startWidth = paneLayout[flag] ? 0 : paneLayout[side];
  const move = (moved) => {
    const delta = moved.clientX - startX;
    const raw = side === 'left' ? startWidth + delta : startWidth - delta;
    paneLayout[flag] = raw < FOLD_SHARE * low;
    if (!paneLayout[flag]) paneLayout[side] = Math.round(Math.min(high, Math.max(low, raw)));
    applyLayout();
  };
  followDrag(splitter, event, move);
}

function dragIssues(splitter, event) {
  const issues = document.getElementById('issues');
  const startY = event.clientY;
  const startHeight = issues ? issues.getBoundingClientRect().height : paneLayout.issues;
  const maximum = issuesMaximum();
  const move = (moved) => {
    paneLayout.issues = Math.round(Math.min(maximum, Math.max(ISSUES_MIN, startHeight + startY - moved.clientY)));
    applyLayout();
  };
  followDrag(splitter, event, move);
}

function initPanes() {
  for (const splitter of document.querySelectorAll('.splitter[data-side]')) {
    const onToggle = (event) => Boolean(event.target.closest('.split-toggle'));
    splitter.addEventListener('pointerdown', (event) => {
      if (event.button !== 0 || onToggle(event)) return;
      event.preventDefault();
      dragVertical(splitter, event);
    });
    splitter.addEventListener('dblclick', (event) => {
      if (!onToggle(event)) togglePanel(splitter.dataset.side);
    });
    splitter.querySelector('.split-toggle')?.addEventListener('click', (event) => {
      event.stopPropagation();
      togglePanel(splitter.dataset.side);
    });
  }
  const hsplit = document.getElementById('split-issues');
  hsplit?.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    event.preventDefault();
    dragIssues(hsplit, event);
  });
  document.querySelector('#issues .issues-head')?.addEventListener('click', () => {
    paneLayout.issuesCollapsed = !paneLayout.issuesCollapsed;
    applyLayout();
    saveLayout();
  });
  window.addEventListener('resize', () => {
    applyLayout();
    checkLost();
  });
}

// The label a section is remembered by: its heading's first text. The group of kinds suited to
// the open view shares one key whatever the viewpoint.
function sectionLabel(section) {
  if (section.classList.contains('suited-group')) return 'suited';
  const heading = section.querySelector(':scope > .sb-heading');
  const walker = document.createTreeWalker(heading, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = node.textContent.trim();
    if (text) return text;
  }
  return '';
}

function foldSections(root, pane, { ignore = false } = {}) {
  if (!root) return;
  for (const section of root.children) {
    if (!section.classList.contains('sb-section')) continue;
    const heading = section.querySelector(':scope > .sb-heading');
    if (!heading) continue;
    const key = `${pane}:${sectionLabel(section)}`;
    section.classList.toggle('folded', !ignore && Boolean(paneLayout.folded[key]));
    heading.title = 'Click to fold or unfold';
    if (heading.dataset.foldable) continue;
    heading.dataset.foldable = '1';
    heading.prepend(h('i', { class: 'fold', 'data-icon': 'ui-chevron' }));
    heading.addEventListener('click', () => {
      const folded = !section.classList.contains('folded');
      if (folded) paneLayout.folded[key] = true;
      else delete paneLayout.folded[key];
      section.classList.toggle('folded', folded);
      saveLayout();
    });
  }
  hydrateIcons(root);
}

function paletteSearching() {
  return Boolean(document.getElementById('palette-search')?.value.trim());
}

function foldPalette() {
  foldSections(document.getElementById('palette'), 'palette', { ignore: paletteSearching() });
}

function foldModelTree() {
  foldSections(document.getElementById('model-tree'), 'model');
}

// "Expand all" and "Collapse all" write the same keys as a click on each heading.
function foldAllPalette(folded) {
  for (const section of document.querySelectorAll('#palette > .sb-section')) {
    if (!section.querySelector(':scope > .sb-heading')) continue;
    const key = `palette:${sectionLabel(section)}`;
    if (folded) paneLayout.folded[key] = true;
    else delete paneLayout.folded[key];
  }
  saveLayout();
  renderPalette();
  foldPalette();
}

// The sidebar lists redraw themselves on typing without the render cycle; these run after their
// own listeners (this script loads later), so the folds follow every redraw.
document.getElementById('palette-search')?.addEventListener('input', foldPalette);
document.getElementById('palette-search')?.addEventListener('keydown', (event) => {
  if (event.key === 'Escape') foldPalette();
});
document.getElementById('model-search')?.addEventListener('input', foldModelTree);
document.getElementById('palette-expand')?.addEventListener('click', () => foldAllPalette(false));
document.getElementById('palette-collapse')?.addEventListener('click', () => foldAllPalette(true));

defineFeature('panes', {
  renderers: [
    {
      order: 630,
      on: ['all', 'pane', 'selection', 'fields'],
      afterPicture: true,
      render: (change) => {
        if (change.kind !== 'selection' && change.kind !== 'fields' && (change.kind !== 'pane' || change.pane === 'components')) foldPalette();
        if (change.kind !== 'pane' || change.pane === 'model') foldModelTree();
      },
    },
  ],
  commands: {
    'apply-pane-layout': () => {
      applyLayout();
      if (panesWired) return;
      panesWired = true;
      initPanes();
    },
  },
});
