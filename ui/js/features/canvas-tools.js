'use strict';

// The tools on the canvas rather than in the model: background and grid step, the layers
// filter, the minimap and the reference drawing traced over. Background, grid and minimap are
// this computer's choices (local storage); the layers filter lives in the window; the reference
// drawing is a property of the view and travels with the model.

import { attach, lend, timed } from '../registry.js';
import { canvas, canvasRect, cssVar, h, s, toast, whenIdle } from '../base/dom.js';
import { afterFirstPicture, render, runCommand } from '../base/features.js';
import { currentView, defineFeature, elementById, info, kindOf, state, tokenOf } from '../base/state.js';
import { apply, pickTextFile } from '../base/backend.js';
import { boxSizes, geometryParts } from '../base/geometry.js';
import { safeColor } from '../drawing/styling.js';
import { applyCamera, camera, isLargeView, viewCenter } from '../drawing/camera.js';
import { canvasParts } from '../drawing/canvas.js';
import { snapToGrid } from '../drawing/interaction.js';
import { popover } from '../shell/help.js';
import { commandParts } from '../shell/commands.js';
import { inspectorParts } from '../panels/inspector.js';

attach('features/canvas-tools');
lend(geometryParts, { layerShown, layersKey });
lend(canvasParts, { drawReference });
lend(commandParts, { addReferenceSvg, backgroundMenu, layersMenu, toggleMinimap });
lend(inspectorParts, { referenceControls });

// The ids match the shell's `BACKGROUNDS`, which it checks the stored choice against at start.
const BACKGROUND_LABELS = Object.freeze([
  { id: 'dots', label: 'Dots' },
  { id: 'grid', label: 'Grid' },
  { id: 'lines', label: 'Lines' },
  { id: 'cross', label: 'Major lines only' },
  { id: 'none', label: 'Plain' },
]);
const GRID_SIZES = Object.freeze([10, 16, 20, 25, 40, 50]);
const MINIMAP_W = 200;
const MINIMAP_H = 136;
const REF_KEYS = Object.freeze(['ref.svg', 'ref.name', 'ref.x', 'ref.y', 'ref.w', 'ref.h', 'ref.opacity']);

function storeCanvasSetting(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch {
    // Without storage the choice lasts as long as the window.
  }
}

function repaintGrid() {
  if (state.snap && currentView()) applyCamera();
}

// The grid, background and minimap an earlier session stored, put back at start.
export function restoreCanvasLook({ gridSize, background, minimap }) {
  state.gridSize = gridSize;
  state.background = background;
  state.minimap = minimap;
  if (canvas) canvas.dataset.bg = background;
}

function setBackground(id) {
  state.background = id;
  document.getElementById('canvas')?.setAttribute('data-bg', id);
  storeCanvasSetting('quav-studio-bg', id);
  repaintGrid();
}

// Any typed step is kept to a whole number from 4 to 200; what does not read as a number is 20.
function gridSizeOf(n) {
  const value = Number(n);
  if (!Number.isFinite(value) || value === 0 || (typeof n === 'string' && !n.trim())) return 20;
  return Math.min(200, Math.max(4, Math.round(value)));
}

export function setGridSize(n) {
  state.gridSize = gridSizeOf(n);
  storeCanvasSetting('quav-studio-grid', String(state.gridSize));
  repaintGrid();
}

export function backgroundMenu(anchor) {
  return popover(anchor, (refresh) => [
    h('div', { class: 'pop-head' }, 'Canvas background'),
    ...BACKGROUND_LABELS.map((background) =>
      h(
        'div',
        {
          class: `pop-item${state.background === background.id ? ' active' : ''}`,
          role: 'button',
          tabindex: '0',
          dataset: { bg: background.id },
          onclick: () => {
            setBackground(background.id);
            refresh();
          },
        },
        h('span', { class: `bg-swatch bg-${background.id}` }),
        background.label,
      ),
    ),
    h('div', { class: 'pop-head' }, 'Grid size'),
    h(
      'div',
      { class: 'grid-sizes' },
      ...GRID_SIZES.map((size) =>
        h(
          'button',
          {
            type: 'button',
            class: `chip-btn${state.gridSize === size ? ' active' : ''}`,
            onclick: () => {
              setGridSize(size);
              refresh();
            },
          },
          String(size),
        ),
      ),
      h('input', {
        type: 'number',
        class: 'grid-size',
        min: '4',
        max: '200',
        value: String(state.gridSize),
        title: 'Custom size',
        'aria-label': 'Custom grid size',
        onchange: (event) => {
          setGridSize(event.target.value);
          refresh();
        },
      }),
    ),
    h(
      'label',
      { class: 'pop-item check' },
      h('input', { type: 'checkbox', checked: state.snapToGrid, onchange: () => runCommand('snap') }),
      'Snap to the grid while dragging (G)',
    ),
    h('div', { class: 'pop-foot' }, h('button', { type: 'button', class: 'btn', onclick: () => snapToGrid() }, 'Snap everything to the grid')),
  ]);
}

function layerArea(kind) {
  return kindOf(kind)?.domain || '';
}

// Whether the layers filter lets this element be drawn.
function layerShown(element) {
  const layers = state.layers;
  const area = layerArea(element.kind);
  if (layers.solo) return area === layers.solo;
  return !layers.domains.has(area) && !layers.kinds.has(element.kind);
}

function layersKey() {
  const layers = state.layers;
  return `${layers.solo || ''}/${[...layers.domains].sort()}/${[...layers.kinds].sort()}`;
}

function renderLayersButton() {
  const layers = state.layers;
  document.getElementById('layers-btn')?.classList.toggle('active', Boolean(layers.solo || layers.domains.size || layers.kinds.size));
}

// Areas and kinds in the order the view's nodes first show them, with their counts.
function layerCounts(view) {
  const areas = new Map();
  for (const node of view.nodes) {
    const element = elementById(node.element);
    if (!element) continue;
    const area = layerArea(element.kind);
    if (!areas.has(area)) areas.set(area, { count: 0, kinds: new Map() });
    const entry = areas.get(area);
    entry.count += 1;
    entry.kinds.set(element.kind, (entry.kinds.get(element.kind) || 0) + 1);
  }
  return areas;
}

function toggleLayer(set, value, on) {
  if (on) set.delete(value);
  else set.add(value);
}

export function layersMenu(anchor) {
  return popover(anchor, (refresh) => {
    const view = currentView();
    if (!view) return [h('div', { class: 'pop-head' }, 'No view')];
    const layers = state.layers;
    const changed = () => {
      render();
      refresh();
      renderLayersButton();
    };
    const groups = [];
    for (const [area, entry] of layerCounts(view)) {
      const domain = info.domains.get(area);
      const visible = layers.solo ? layers.solo === area : !layers.domains.has(area);
      const areaBox = h('input', {
        type: 'checkbox',
        checked: visible,
        disabled: Boolean(layers.solo),
        'aria-label': domain?.label || area,
        onchange: (event) => {
          toggleLayer(layers.domains, area, event.target.checked);
          changed();
        },
      });
      const soloButton = h(
        'button',
        {
          type: 'button',
          class: `solo${layers.solo === area ? ' on' : ''}`,
          title: 'Show only this layer',
          onclick: () => {
            layers.solo = layers.solo === area ? null : area;
            changed();
          },
        },
        'Solo',
      );
      const dot = h('span', { class: 'layer-dot' });
      dot.style.background = cssVar(safeColor(domain?.token) || 'gray');
      groups.push(
        h(
          'div',
          { class: 'layer-group', dataset: { area } },
          h('div', { class: 'layer-row' }, areaBox, dot, h('b', {}, domain?.label || area), h('span', { class: 'count' }, String(entry.count)), soloButton),
          ...[...entry.kinds].map(([kind, count]) =>
            h(
              'label',
              { class: 'layer-row kind', dataset: { kind } },
              h('input', {
                type: 'checkbox',
                checked: !layers.kinds.has(kind),
                disabled: !visible,
                onchange: (event) => {
                  toggleLayer(layers.kinds, kind, event.target.checked);
                  changed();
                },
              }),
              kindOf(kind)?.label || kind,
              h('span', { class: 'count' }, String(count)),
            ),
          ),
        ),
      );
    }
    return [
      h('div', { class: 'pop-head' }, 'Layers on this view'),
      ...groups,
      h(
        'div',
        { class: 'pop-foot' },
        h(
          'button',
          {
            type: 'button',
            class: 'btn',
            onclick: () => {
              layers.domains.clear();
              layers.kinds.clear();
              layers.solo = null;
              changed();
            },
          },
          'Show everything',
        ),
      ),
    ];
  });
}

let minimapFrame = 0;
let minimapExtent = { geometry: null, box: null };
export let minimapLayer = { canvas: null, geometry: null, key: '' };
let minimapColours = { key: null, values: new Map() };

// The boxes of a large view's minimap are drawn again, when its geometry changed, once the page
// is idle: on a view of 10,000 tables they take more than a frame, which a move or its undo would
// otherwise add to the frame that shows it. The camera's frame over them follows each frame.
// Drawn in a frame after the page's first picture: drawn in that frame's animation callback, it
// held the picture back.
function queueMinimap() {
  if (minimapFrame) return;
  minimapFrame = -1;
  afterFirstPicture(() => {
    minimapFrame = requestAnimationFrame(drawQueuedMinimap);
  });
}

function drawQueuedMinimap() {
  minimapFrame = 0;
  if (state.minimap && minimapLayer.canvas && isLargeView()) {
    // A camera that moves past the drawing's edge (a fit, a zoom far out) moves the boxes on
    // the minimap too: the frame shows them as last drawn, scaled, and they are drawn again
    // once the page is idle, work that was a good share of a fit's frame.
    const drawnLater = minimapLayer.geometry !== state.geometry || !renderMinimap({ boxesAsDrawn: true });
    if (drawnLater) {
      minimapFrame = -1;
      whenIdle(() => {
        minimapFrame = 0;
        renderMinimap();
      });
    }
    return;
  }
  renderMinimap();
}

function extentOf(geometry) {
  if (minimapExtent.geometry === geometry) return minimapExtent.box;
  let box = null;
  for (const rect of geometry.rects.values()) {
    if (!box) box = { x0: rect.x, y0: rect.y, x1: rect.x + rect.w, y1: rect.y + rect.h };
    else {
      box.x0 = Math.min(box.x0, rect.x);
      box.y0 = Math.min(box.y0, rect.y);
      box.x1 = Math.max(box.x1, rect.x + rect.w);
      box.y1 = Math.max(box.y1, rect.y + rect.h);
    }
  }
  minimapExtent = { geometry, box };
  return box;
}

// Reading computed styles right after a drawing change makes the browser restyle the whole
// canvas, so the theme's colours are read once per theme.
export function themeColour(token) {
  const body = document.body;
  const key = `${body.className}|${body.getAttribute('style') || ''}|${document.documentElement.dataset.theme || ''}`;
  if (minimapColours.key !== key) minimapColours = { key, values: new Map() };
  if (!minimapColours.values.has(token)) {
    const value = getComputedStyle(body).getPropertyValue(`--${token}`).trim();
    minimapColours.values.set(token, value || '#888');
  }
  return minimapColours.values.get(token);
}

export function minimapKey(map, ratio) {
  return `${map.k.toFixed(6)}|${map.ox.toFixed(2)}|${map.oy.toFixed(2)}|${ratio}|${document.documentElement.dataset.theme || ''}`;
}

function minimapBoxes(geometry, map, ratio) {
  const key = minimapKey(map, ratio);
  if (minimapLayer.geometry === geometry && minimapLayer.key === key) return minimapLayer.canvas;
  const layer = minimapLayer.canvas || document.createElement('canvas');
  layer.width = MINIMAP_W * ratio;
  layer.height = MINIMAP_H * ratio;
  const context = layer.getContext('2d');
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  context.clearRect(0, 0, MINIMAP_W, MINIMAP_H);
  // One path per colour, boxes filled and then group boxes outlined (the geometry lists the
  // groups after their members): 11,000 boxes drawn one by one, each colour read from text
  // again and each rectangle a step of its own for the raster, cost a view of 10,000 tables
  // more than a frame a drawing, after every move.
  const colours = new Map();
  const colourOf = (token) => {
    if (!colours.has(token)) colours.set(token, themeColour(token));
    return colours.get(token);
  };
  const filled = new Map();
  const outlined = new Map();
  for (const [id, rect] of geometry.rects) {
    const element = elementById(id);
    if (!element) continue;
    const group = geometry.boundaries.has(id);
    const colour = colourOf(group && element.kind === 'software_system' ? 'blue' : tokenOf(element.kind));
    const into = group ? outlined : filled;
    if (!into.has(colour)) into.set(colour, []);
    into.get(colour).push(rect);
  }
  context.globalAlpha = 0.75;
  for (const [colour, rects] of filled) {
    context.beginPath();
    for (const rect of rects) context.rect(rect.x * map.k + map.ox, rect.y * map.k + map.oy, Math.max(1.5, rect.w * map.k), Math.max(1.5, rect.h * map.k));
    context.fillStyle = colour;
    context.fill();
  }
  context.globalAlpha = 0.5;
  for (const [colour, rects] of outlined) {
    context.beginPath();
    for (const rect of rects) context.rect(rect.x * map.k + map.ox, rect.y * map.k + map.oy, rect.w * map.k, rect.h * map.k);
    context.strokeStyle = colour;
    context.stroke();
  }
  context.globalAlpha = 1;
  minimapLayer = { canvas: layer, geometry, key, map, ratio };
  return layer;
}

// With `boxesAsDrawn`, boxes drawn for another frame of the minimap are scaled into this one
// instead of drawn again; answers whether the boxes shown are drawn for this frame.
function renderMinimap(...args) {
  return timed('minimap', () => renderMinimapWork(...args));
}

function renderMinimapWork({ boxesAsDrawn = false } = {}) {
  const box = document.getElementById('minimap');
  document.getElementById('minimap-btn')?.classList.toggle('active', state.minimap);
  if (!box) return true;
  const geometry = state.geometry;
  const extent = geometry ? extentOf(geometry) : null;
  if (!state.minimap || !currentView() || !extent) {
    box.hidden = true;
    return true;
  }
  box.hidden = false;
  const surface = box.querySelector('canvas');
  const ratio = window.devicePixelRatio || 1;
  if (surface.width !== MINIMAP_W * ratio || surface.height !== MINIMAP_H * ratio) {
    surface.width = MINIMAP_W * ratio;
    surface.height = MINIMAP_H * ratio;
    surface.style.width = `${MINIMAP_W}px`;
    surface.style.height = `${MINIMAP_H}px`;
  }
  const viewCamera = camera();
  const rect = canvasRect();
  const viewport = { x: -viewCamera.x / viewCamera.k, y: -viewCamera.y / viewCamera.k, w: rect.width / viewCamera.k, h: rect.height / viewCamera.k };
  const x0 = Math.min(viewport.x, extent.x0);
  const y0 = Math.min(viewport.y, extent.y0);
  const x1 = Math.max(viewport.x + viewport.w, extent.x1);
  const y1 = Math.max(viewport.y + viewport.h, extent.y1);
  const k = Math.min((MINIMAP_W - 8) / Math.max(1, x1 - x0), (MINIMAP_H - 8) / Math.max(1, y1 - y0));
  const map = { k, ox: (MINIMAP_W - (x1 - x0) * k) / 2 - x0 * k, oy: (MINIMAP_H - (y1 - y0) * k) / 2 - y0 * k };
  state.minimapMap = map;
  const context = surface.getContext('2d');
  context.setTransform(1, 0, 0, 1, 0, 0);
  context.clearRect(0, 0, surface.width, surface.height);
  const scaled = boxesAsDrawn && minimapLayer.geometry === geometry && minimapLayer.ratio === ratio && minimapLayer.key !== minimapKey(map, ratio);
  if (scaled) {
    const drawn = minimapLayer.map;
    const by = map.k / drawn.k;
    context.setTransform(by, 0, 0, by, ratio * (map.ox - drawn.ox * by), ratio * (map.oy - drawn.oy * by));
    context.drawImage(minimapLayer.canvas, 0, 0);
  } else context.drawImage(minimapBoxes(geometry, map, ratio), 0, 0);
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  const frame = [viewport.x * k + map.ox, viewport.y * k + map.oy, viewport.w * k, viewport.h * k];
  context.fillStyle = 'rgba(59,130,246,.08)';
  context.fillRect(...frame);
  context.strokeStyle = themeColour('blue');
  context.lineWidth = 1.5;
  context.strokeRect(...frame);
  return !scaled;
}

function minimapPan(ev) {
  const map = state.minimapMap;
  const box = document.getElementById('minimap');
  if (!map || !box || !currentView()) return;
  const area = box.getBoundingClientRect();
  const point = { x: (ev.clientX - area.left - map.ox) / map.k, y: (ev.clientY - area.top - map.oy) / map.k };
  const viewCamera = camera();
  const rect = canvasRect();
  viewCamera.x = rect.width / 2 - point.x * viewCamera.k;
  viewCamera.y = rect.height / 2 - point.y * viewCamera.k;
  applyCamera();
}

function toggleMinimap() {
  state.minimap = !state.minimap;
  storeCanvasSetting('quav-studio-minimap', state.minimap ? '1' : '0');
  renderMinimap();
}

function wireMinimap() {
  const box = document.getElementById('minimap');
  if (!box || box.dataset.wired) return;
  box.dataset.wired = 'true';
  box.addEventListener('pointerdown', (event) => {
    box.setPointerCapture?.(event.pointerId);
    minimapPan(event);
    const move = (next) => minimapPan(next);
    const up = () => {
      box.removeEventListener('pointermove', move);
      box.removeEventListener('pointerup', up);
    };
    box.addEventListener('pointermove', move);
    box.addEventListener('pointerup', up);
  });
}

function utf8Base64(text) {
  return bytesBase64(new TextEncoder().encode(text));
}

export function bytesBase64(bytes) {
  let binary = '';
  for (let start = 0; start < bytes.length; start += 0x8000) binary += String.fromCharCode(...bytes.subarray(start, start + 0x8000));
  return btoa(binary);
}

// The drawing's own size: width and height, else the viewBox, else 800 × 600.
function svgSize(text) {
  const root = new DOMParser().parseFromString(text, 'image/svg+xml').documentElement;
  const box = String(root?.getAttribute?.('viewBox') || '')
    .trim()
    .split(/[\s,]+/)
    .map(Number);
  const read = (attribute, index, fallback) => {
    const own = parseFloat(root?.getAttribute?.(attribute) ?? '');
    if (Number.isFinite(own) && own > 0) return own;
    if (Number.isFinite(box[index]) && box[index] > 0) return box[index];
    return fallback;
  };
  let w = read('width', 2, 800);
  let h = read('height', 3, 600);
  if (w > 3000) {
    h = (h * 3000) / w;
    w = 3000;
  }
  return { w, h };
}

export async function addReferenceSvg() {
  const view = currentView();
  if (!view) {
    toast('Open a view first');
    return;
  }
  const picked = await pickTextFile({ title: 'Choose an SVG to trace over', filterName: 'SVG image', extensions: ['svg'] });
  if (!picked) return;
  if (!/<svg[\s>]/i.test(picked.content)) {
    toast('That file is not an SVG image', 'error');
    return;
  }
  const size = svgSize(picked.content);
  const centre = viewCenter();
  const sizes = boxSizes();
  const x = Math.round(centre.x + sizes.node_width / 2 - size.w / 2);
  const y = Math.round(centre.y + sizes.node_height / 2 - size.h / 2);
  await apply({
    op: 'update_view',
    id: view.id,
    properties: {
      'ref.svg': `data:image/svg+xml;base64,${utf8Base64(picked.content)}`,
      'ref.name': picked.name,
      'ref.x': String(x),
      'ref.y': String(y),
      'ref.w': String(Math.round(size.w)),
      'ref.h': String(Math.round(size.h)),
      'ref.opacity': '0.35',
    },
  });
  toast(`Placed ${picked.name} behind the view`);
}

function refNumber(text, fallback) {
  const value = Number(text);
  return text !== '' && text != null && Number.isFinite(value) && value !== 0 ? value : fallback;
}

// Only a Base64 SVG data URL is drawn: the property travels in shared model files, and any other
// address would let a file make the page fetch or run something.
export function drawReference(view) {
  const p = view?.properties || {};
  const url = p['ref.svg'] || '';
  if (!/^data:image\/svg\+xml;base64,[A-Za-z0-9+/=]*$/.test(url)) return null;
  const x = Number(p['ref.x']);
  const y = Number(p['ref.y']);
  const opacity = Number(p['ref.opacity']);
  return s('image', {
    class: 'ref-layer',
    href: url,
    x: Number.isFinite(x) ? x : 0,
    y: Number.isFinite(y) ? y : 0,
    width: refNumber(p['ref.w'], 800),
    height: refNumber(p['ref.h'], 600),
    opacity: p['ref.opacity'] && Number.isFinite(opacity) ? opacity : 0.35,
    preserveAspectRatio: 'xMidYMid meet',
  });
}

export function referenceControls(view, update) {
  const p = view?.properties || {};
  if (!p['ref.svg']) {
    return h(
      'div',
      { class: 'button-row' },
      h('button', { type: 'button', class: 'btn', onclick: () => addReferenceSvg() }, h('i', { 'data-icon': 'ui-image' }), 'Trace over an SVG…'),
    );
  }
  const store = (properties) => update({ properties });
  const number = (key, label) =>
    h(
      'label',
      { class: 'field' },
      label,
      h('input', { type: 'number', step: '10', value: p[key] || '0', 'data-field': key, onchange: (event) => store({ [key]: String(Number.isFinite(Number(event.target.value)) && event.target.value !== '' ? Number(event.target.value) : 0) }) }),
    );
  const scale = (factor) =>
    store({ 'ref.w': String(Math.round(refNumber(p['ref.w'], 800) * factor)), 'ref.h': String(Math.round(refNumber(p['ref.h'], 600) * factor)) });
  return h(
    'div',
    { class: 'ref-box' },
    h('div', { class: 'subhead' }, `Reference: ${p['ref.name'] || 'SVG'}`),
    h(
      'label',
      { class: 'field' },
      'Opacity',
      h('input', { type: 'range', min: '0.05', max: '1', step: '0.05', value: p['ref.opacity'] || '0.35', 'data-field': 'ref.opacity', onchange: (event) => store({ 'ref.opacity': event.target.value }) }),
    ),
    h('div', { class: 'field-row' }, number('ref.x', 'X'), number('ref.y', 'Y')),
    h(
      'div',
      { class: 'button-row' },
      h('button', { type: 'button', class: 'btn', onclick: () => scale(1.25) }, 'Larger'),
      h('button', { type: 'button', class: 'btn', onclick: () => scale(0.8) }, 'Smaller'),
      h('button', { type: 'button', class: 'btn danger', onclick: () => store(Object.fromEntries(REF_KEYS.map((key) => [key, '']))) }, 'Remove'),
    ),
  );
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', wireMinimap);
else wireMinimap();

defineFeature('canvas-tools', {
  keys: {
    background: 'dots',
    minimap: true,
    gridSize: 20,
    layers: { domains: new Set(), kinds: new Set(), solo: null },
    minimapMap: null,
  },
  renderers: [{ order: 120, on: ['all', 'moved', 'quiet', 'camera', 'drawn', 'fields'], render: () => {
    queueMinimap();
    renderLayersButton();
  } }],
});
