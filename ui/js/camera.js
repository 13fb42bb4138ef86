'use strict';

// Each view keeps its own camera: where its drawing sits on the canvas and at what zoom.
// Applying a camera changes one transform and the background's offsets; it never reads the
// drawing's layout, so panning and zooming cost no layout of the SVG.
//
// A pan of a large view moves the painted canvas instead. Changing the drawing's transform
// makes the browser paint and rasterise every box and line again: 50-90 ms a frame for the
// 2,749 outlines and 3,000 merged lines of a 2,500-table model at 5 %, where moving the canvas
// element, which is its own compositing layer, repaints nothing. The canvas reaches
// CANVAS_REACH pixels past the visible area on every side, so a pan of up to that many pixels
// in either direction still covers the area with the grid and what the drawing pass drew there
// (it draws half as far); a longer pan, a zoom and every drawing pass put the camera on the
// drawing, which paints it all again, so the reach is what keeps those frames rare.

const CAMERA_MIN_ZOOM = 0.05;
const CAMERA_MAX_ZOOM = 3;
const CAMERA_MAX_FIT = 1.25;
const CAMERA_FIT_MARGIN = 56;

let cameraGlide = 0;
let cameraMovingTimer = 0;
// The camera that the drawing's transform and the background carry; a slide shifts the canvas
// element by the difference to the camera applied since.
let paintedCamera = null;
let canvasSlide = { x: 0, y: 0 };

const clampTo = (value, low, high) => Math.min(high, Math.max(low, value));

function camera() {
  const id = state.viewId;
  if (!state.cameras) state.cameras = new Map();
  if (!state.cameras.has(id)) state.cameras.set(id, { x: 0, y: 0, k: 1, fresh: true });
  return state.cameras.get(id);
}

const canvasSvg = () => document.getElementById('canvas');

function isLargeView() {
  return !state.exporting && !!state.geometry && state.geometry.rects.size > LARGE_VIEW;
}

function applyCamera() {
  const viewport = document.getElementById('viewport');
  if (!viewport || !state.viewId) return;
  const cam = camera();
  const svg = canvasSvg();
  if (!slideCanvas(svg, cam)) paintCamera(viewport, cam);
  if (isLargeView() && !state.rendering && svg) {
    svg.classList.add('moving');
    clearTimeout(cameraMovingTimer);
    cameraMovingTimer = setTimeout(() => svg.classList.remove('moving'), 160);
  }
  const display = document.getElementById('zoom-display');
  const zoomText = `${Math.round(cam.k * 100)}%`;
  if (display && display.textContent !== zoomText) display.textContent = zoomText;
  if (!state.rendering) scheduleRefresh();
  render({ kind: 'camera' });
  checkLost();
}

// Puts the camera on the drawing: its transform and the background's offsets, with the canvas
// element back in its place.
function paintCamera(viewport, cam) {
  const transform = `translate(${cam.x},${cam.y}) scale(${cam.k})`;
  // Setting the same transform again would still have the whole drawing painted anew.
  if (viewport.getAttribute('transform') !== transform) viewport.setAttribute('transform', transform);
  unslideCanvas();
  paintGrid(cam);
  paintedCamera = { view: state.viewId, x: cam.x, y: cam.y, k: cam.k };
}

function unslideCanvas() {
  const svg = canvasSvg();
  if (svg) svg.style.transform = '';
  canvasSlide = { x: 0, y: 0 };
}

// A pan that ends where the view was last drawn brings no drawing pass; the canvas still goes
// back in place under a camera put on the drawing.
function settleCanvas() {
  const viewport = document.getElementById('viewport');
  if (!viewport || !state.viewId || (!canvasSlide.x && !canvasSlide.y)) return;
  paintCamera(viewport, camera());
}

// Only a pan of a large view outside a drawing pass slides: a small view repaints in no time,
// and a large one is drawn again once the camera rests, which puts the camera on the drawing.
function slideCanvas(svg, cam) {
  const painted = paintedCamera;
  if (!svg || state.rendering || !isLargeView() || !painted || painted.view !== state.viewId || painted.k !== cam.k) return false;
  const dx = cam.x - painted.x;
  const dy = cam.y - painted.y;
  if (Math.abs(dx) > CANVAS_REACH || Math.abs(dy) > CANVAS_REACH) return false;
  svg.style.transform = dx || dy ? `translate(${dx}px,${dy}px)` : '';
  canvasSlide = { x: dx, y: dy };
  return true;
}

// Lines and dots sit exactly where snapping puts boxes, with a grid line through the origin.
// The background starts CANVAS_REACH pixels before the visible area, and a slid canvas carries
// its background along.
function paintGrid(cam) {
  const svg = canvasSvg();
  if (!svg) return;
  const minor = (state.gridSize || 20) * cam.k;
  const major = minor * 5;
  const step = minor < 7 ? major : minor;
  const x = cam.x - canvasSlide.x + CANVAS_REACH;
  const y = cam.y - canvasSlide.y + CANVAS_REACH;
  const at = `${x}px ${y}px`;
  const background = state.background || 'dots';
  svg.dataset.bg = background;
  const style = svg.style;
  if (background === 'grid') {
    style.backgroundSize = `${major}px ${major}px, ${major}px ${major}px, ${step}px ${step}px, ${step}px ${step}px`;
    style.backgroundPosition = [at, at, at, at].join(', ');
  } else if (background === 'lines') {
    style.backgroundSize = `${major}px ${major}px, ${step}px ${step}px`;
    style.backgroundPosition = `${at}, ${at}`;
  } else if (background === 'cross') {
    style.backgroundSize = `${major}px ${major}px, ${major}px ${major}px`;
    style.backgroundPosition = `${at}, ${at}`;
  } else {
    style.backgroundSize = `${step}px ${step}px`;
    style.backgroundPosition = `${x - step / 2}px ${y - step / 2}px`;
  }
}

function toWorld(clientX, clientY) {
  const rect = canvasRect();
  const cam = camera();
  return { x: (clientX - rect.left - cam.x) / cam.k, y: (clientY - rect.top - cam.y) / cam.k };
}

function contentBox() {
  const geo = state.geometry;
  if (!geo) return null;
  if (geo.bbox) return geo.bbox;
  if (!geo.rects.size) return null;
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (const r of geo.rects.values()) {
    x0 = Math.min(x0, r.x);
    y0 = Math.min(y0, r.y);
    x1 = Math.max(x1, r.x + r.w);
    y1 = Math.max(y1, r.y + r.h);
  }
  geo.bbox = { x0, y0: y0 - 16, x1, y1 };
  return geo.bbox;
}

function fitInArea(box, area) {
  const width = box.x1 - box.x0 || 1;
  const height = box.y1 - box.y0 || 1;
  const k = clampTo(Math.min((area.w - 2 * CAMERA_FIT_MARGIN) / width, (area.h - 2 * CAMERA_FIT_MARGIN) / height), CAMERA_MIN_ZOOM, CAMERA_MAX_FIT);
  return {
    k,
    x: area.left + (area.w - width * k) / 2 - box.x0 * k,
    y: area.top + (area.h - height * k) / 2 - box.y0 * k,
  };
}

function fitTarget() {
  const box = contentBox();
  const rect = canvasRect();
  if (!box || !rect.width) return { x: 40, y: 40, k: 1 };
  const minimap = document.getElementById('minimap');
  if (!minimap || minimap.hidden || !minimap.offsetWidth) return fitInArea(box, { left: 0, top: 0, w: rect.width, h: rect.height });
  const mini = minimap.getBoundingClientRect();
  const beside = fitInArea(box, { left: mini.right - rect.left, top: 0, w: rect.right - mini.right, h: rect.height });
  const above = fitInArea(box, { left: 0, top: 0, w: rect.width, h: mini.top - rect.top });
  return above.k > beside.k ? above : beside;
}

function fitView({ animate = false } = {}) {
  const target = fitTarget();
  if (animate) return animateCamera(target);
  cancelAnimationFrame(cameraGlide);
  Object.assign(camera(), target, { fresh: false });
  applyCamera();
  return undefined;
}

function animateCamera(target, ms = 320) {
  cancelAnimationFrame(cameraGlide);
  const from = { ...camera() };
  const reduced = window.matchMedia?.('(prefers-reduced-motion: reduce)').matches;
  const duration = reduced ? 1 : ms;
  const started = performance.now();
  const step = (now) => {
    const t = Math.min(1, (now - started) / duration);
    const e = 1 - (1 - t) ** 3;
    const cam = camera();
    cam.k = Math.exp(Math.log(from.k) + (Math.log(target.k) - Math.log(from.k)) * e);
    cam.x = from.x + (target.x - from.x) * e;
    cam.y = from.y + (target.y - from.y) * e;
    cam.fresh = false;
    applyCamera();
    if (t < 1) cameraGlide = requestAnimationFrame(step);
  };
  cameraGlide = requestAnimationFrame(step);
}

function zoomBy(factor, clientX, clientY) {
  const rect = canvasRect();
  const cam = camera();
  const ax = clientX == null ? rect.width / 2 : clientX - rect.left;
  const ay = clientY == null ? rect.height / 2 : clientY - rect.top;
  const k = clampTo(cam.k * factor, CAMERA_MIN_ZOOM, CAMERA_MAX_ZOOM);
  cam.x = ax - ((ax - cam.x) * k) / cam.k;
  cam.y = ay - ((ay - cam.y) * k) / cam.k;
  cam.k = k;
  applyCamera();
}

function centerOn(id) {
  const r = state.geometry?.rects.get(id);
  if (!r) return;
  const rect = canvasRect();
  const cam = camera();
  cam.x = rect.width / 2 - (r.x + r.w / 2) * cam.k;
  cam.y = rect.height / 2 - (r.y + r.h / 2) * cam.k;
  applyCamera();
}

function checkLost() {
  const chip = document.getElementById('lost-chip');
  if (!chip) return;
  const box = state.viewId ? contentBox() : null;
  if (!box) {
    chip.hidden = true;
    return;
  }
  const cam = camera();
  const rect = canvasRect();
  const left = Math.max(0, box.x0 * cam.k + cam.x);
  const top = Math.max(0, box.y0 * cam.k + cam.y);
  const right = Math.min(rect.width, box.x1 * cam.k + cam.x);
  const bottom = Math.min(rect.height, box.y1 * cam.k + cam.y);
  const visible = Math.max(0, right - left) * Math.max(0, bottom - top);
  chip.hidden = visible > 1600;
}

function viewCenter() {
  const rect = canvasRect();
  const cam = camera();
  const z = boxSizes();
  const jitter = Math.random() * 60 - 30;
  return {
    x: snap((rect.width / 2 - cam.x) / cam.k - z.node_width / 2 + jitter),
    y: snap((rect.height / 2 - cam.y) / cam.k - z.node_height / 2 + jitter),
  };
}

defineFeature('camera', {
  commands: {
    'zoom-in': () => zoomBy(1.2),
    'zoom-out': () => zoomBy(1 / 1.2),
    fit: () => fitView({ animate: true }),
    recenter: () => fitView({ animate: true }),
  },
});
