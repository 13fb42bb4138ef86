'use strict';

// Each view keeps its own camera: where its drawing sits on the canvas and at what zoom.
// Applying a camera changes one transform and the background's offsets; it never reads the
// drawing's layout, so panning and zooming cost no layout of the SVG.
//
// A pan of a large view moves the painted canvas instead. Changing the drawing's transform
// makes the browser paint and rasterise every box and line again, several frames' worth for the
// thousands of outlines and merged lines of a large model far out, where moving the element
// that holds the canvas, which is its own compositing layer, repaints nothing. The SVG element
// itself is not moved: the browser paints an SVG root whose transform changes afresh, and every
// tile of the canvas was rastered again at each step of a pan. The canvas reaches
// CANVAS_REACH pixels past the visible area on every side, so a pan of up to that many pixels
// in either direction still covers the area with the grid and what the drawing pass drew there
// (it draws half as far); a longer pan, a zoom and every drawing pass put the camera on the
// drawing, which paints it all again, so the reach is what keeps those frames rare.

import { attach, takenParts } from '../registry.js';
import { CANVAS_REACH, canvasRect, restTimer } from '../base/dom.js';
import { render } from '../base/features.js';
import { LARGE_VIEW, cameraFor, currentView, snap, state } from '../base/state.js';
import { boxSizes } from '../base/geometry.js';
import { scheduleRefresh } from './redraw.js';
import { designOf } from './styling.js';

attach('drawing/camera');

// The box of a planning view's lanes, lent by the planner as it loads, so a fit takes them in.
export const cameraParts = takenParts({ lanesBox: null });

const CAMERA_MIN_ZOOM = 0.05;
// A view too big to show whole at the zoom floor (10,000 tables) is still fitted whole: the fit
// goes below the floor, and zooming out stops at that fit (or where it started, when lower).
const CAMERA_MIN_FIT = 0.005;
const CAMERA_MAX_ZOOM = 3;
const CAMERA_MAX_FIT = 1.25;
const CAMERA_FIT_MARGIN = 56;

export let cameraGlide = 0;
const cameraMoving = restTimer(160, () => canvasSvg()?.classList.remove('moving'));
// The camera that the drawing's transform and the background carry; a slide shifts the canvas
// element by the difference to the camera applied since.
let paintedCamera = null;
let canvasSlide = { x: 0, y: 0, k: 1 };

const clampTo = (value, low, high) => Math.min(high, Math.max(low, value));

export function camera() {
  return cameraFor(state.viewId);
}

const canvasSvg = () => document.getElementById('canvas');

export function isLargeView() {
  return !state.exporting && !!state.geometry && state.geometry.rects.size > LARGE_VIEW;
}

export function applyCamera() {
  const viewport = document.getElementById('viewport');
  if (!viewport || !state.viewId) return;
  const viewCamera = camera();
  const svg = canvasSvg();
  // Only a camera put on the drawing repaints it, cheaper with the lines drawn coarse while it
  // moves; a slid canvas repaints nothing, and switching how the lines are drawn would repaint
  // every box and line of a large view twice, once as the slide starts and once as it rests.
  const slid = slideCanvas(svg, viewCamera);
  if (!slid) paintCamera(viewport, viewCamera);
  if (!slid && isLargeView() && !state.rendering && svg) {
    svg.classList.add('moving');
    cameraMoving.restart();
  }
  const display = document.getElementById('zoom-display');
  const zoomText = `${Math.round(viewCamera.k * 100)}%`;
  if (display && display.textContent !== zoomText) display.textContent = zoomText;
  if (!state.rendering && isLargeView()) scheduleRefresh({ zoomed: slid && canvasSlide.k !== 1 });
  render({ kind: 'camera' });
  checkLost();
}

// Puts the camera on the drawing: its transform and the background's offsets, with the canvas
// element back in its place.
function paintCamera(viewport, viewCamera) {
  const transform = `translate(${viewCamera.x},${viewCamera.y}) scale(${viewCamera.k})`;
  // Setting the same transform again would still have the whole drawing painted anew.
  if (viewport.getAttribute('transform') !== transform) viewport.setAttribute('transform', transform);
  // The merged lines keep 1.2 pixels of the screen at every zoom in canvas units: drawn with a
  // stroke that ignores the zoom instead, they were painted afresh at every step of a zoom slide,
  // the slide's scale changing their outline too, which rastered every tile of the view again.
  const lineWidth = `${1.2 / viewCamera.k}`;
  if (viewport.style.getPropertyValue('--bulk-line-width') !== lineWidth) viewport.style.setProperty('--bulk-line-width', lineWidth);
  unslideCanvas();
  paintGrid(viewCamera);
  paintedCamera = { view: state.viewId, x: viewCamera.x, y: viewCamera.y, k: viewCamera.k };
}

export function unslideCanvas() {
  const slide = document.getElementById('canvas-slide');
  if (slide) slide.style.transform = '';
  canvasSlide = { x: 0, y: 0, k: 1 };
}

// A pan that ends where the view was last drawn brings no drawing pass; the canvas still goes
// back in place under a camera put on the drawing.
export function settleCanvas() {
  const viewport = document.getElementById('viewport');
  if (!viewport || !state.viewId || (!canvasSlide.x && !canvasSlide.y && canvasSlide.k === 1)) return;
  paintCamera(viewport, camera());
}

// Only a pan or a zoom of a large view outside a drawing pass slides: a small view repaints in
// no time, and a large one is drawn again once the camera rests, which puts the camera on the
// drawing. A zoom scales the painted canvas about its top-left corner, which lies CANVAS_REACH
// pixels before the visible area, as long as the scaled canvas still covers that area: a wheel
// step of a view of 10,000 tables so costs a frame of compositing instead of many frames of
// painting every box and line again at the new zoom.
function slideCanvas(svg, viewCamera) {
  const painted = paintedCamera;
  if (!svg || state.rendering || !isLargeView() || !painted || painted.view !== state.viewId) return false;
  const ratio = viewCamera.k / painted.k;
  const dx = viewCamera.x - painted.x * ratio + CANVAS_REACH * (1 - ratio);
  const dy = viewCamera.y - painted.y * ratio + CANVAS_REACH * (1 - ratio);
  if (ratio === 1) {
    if (Math.abs(dx) > CANVAS_REACH || Math.abs(dy) > CANVAS_REACH) return false;
  } else {
    const rect = canvasRect();
    const covers = (shift, size) => shift <= CANVAS_REACH && shift + (size + 2 * CANVAS_REACH) * ratio >= size + CANVAS_REACH;
    if (ratio < 0.5 || ratio > 2 || !covers(dx, rect.width) || !covers(dy, rect.height)) return false;
  }
  // A pan slides by whole pixels of the screen: the browser rasters a layer afresh at each new
  // fraction of a pixel it is moved by, while a move by whole pixels only composites it again.
  const pixel = (value) => Math.round(value * devicePixelRatio) / devicePixelRatio;
  const slide = document.getElementById('canvas-slide');
  slide.style.transformOrigin = '0 0';
  slide.style.transform = ratio !== 1 ? `translate(${dx}px,${dy}px) scale(${ratio})` : dx || dy ? `translate(${pixel(dx)}px,${pixel(dy)}px)` : '';
  canvasSlide = { x: dx, y: dy, k: ratio };
  return true;
}

// Lines and dots sit exactly where snapping puts boxes, with a grid line through the origin.
// The background starts CANVAS_REACH pixels before the visible area, and a slid canvas carries
// its background along.
function paintGrid(viewCamera) {
  const svg = canvasSvg();
  if (!svg) return;
  const minor = (state.gridSize || 20) * viewCamera.k;
  const major = minor * 5;
  const step = minor < 7 ? major : minor;
  const x = viewCamera.x - canvasSlide.x + CANVAS_REACH;
  const y = viewCamera.y - canvasSlide.y + CANVAS_REACH;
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

export function toWorld(clientX, clientY) {
  const rect = canvasRect();
  const viewCamera = camera();
  return { x: (clientX - rect.left - viewCamera.x) / viewCamera.k, y: (clientY - rect.top - viewCamera.y) / viewCamera.k };
}

export function contentBox() {
  const geometry = state.geometry;
  if (!geometry) return null;
  if (geometry.bbox) return geometry.bbox;
  if (!geometry.rects.size) return null;
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (const rect of geometry.rects.values()) {
    x0 = Math.min(x0, rect.x);
    y0 = Math.min(y0, rect.y);
    x1 = Math.max(x1, rect.x + rect.w);
    y1 = Math.max(y1, rect.y + rect.h);
  }
  geometry.bbox = { x0, y0: y0 - 16, x1, y1 };
  // A designed view's title block sits above the drawing and its legend to the right.
  const view = currentView();
  if (designOf(view) && view.properties?.['style.frame'] !== 'off') {
    geometry.bbox.y0 -= 92;
    geometry.bbox.x1 += 250;
  }
  return geometry.bbox;
}

function fitInArea(box, area) {
  const width = box.x1 - box.x0 || 1;
  const height = box.y1 - box.y0 || 1;
  const scale = clampTo(Math.min((area.w - 2 * CAMERA_FIT_MARGIN) / width, (area.h - 2 * CAMERA_FIT_MARGIN) / height), CAMERA_MIN_FIT, CAMERA_MAX_FIT);
  return {
    k: scale,
    x: area.left + (area.w - width * scale) / 2 - box.x0 * scale,
    y: area.top + (area.h - height * scale) / 2 - box.y0 * scale,
  };
}

// A planned view's lane bands reach beyond its boxes (empty lanes, the bands' heads).
function withLanes(box) {
  const lanes = cameraParts.lanesBox?.(currentView());
  if (!lanes) return box;
  if (!box) return lanes;
  return { x0: Math.min(box.x0, lanes.x0), y0: Math.min(box.y0, lanes.y0), x1: Math.max(box.x1, lanes.x1), y1: Math.max(box.y1, lanes.y1) };
}

export function fitTarget() {
  const box = withLanes(contentBox());
  const rect = canvasRect();
  if (!box || !rect.width) return { x: 40, y: 40, k: 1 };
  const minimap = document.getElementById('minimap');
  if (!minimap || minimap.hidden || !minimap.offsetWidth) return fitInArea(box, { left: 0, top: 0, w: rect.width, h: rect.height });
  const minimapBox = minimap.getBoundingClientRect();
  const beside = fitInArea(box, { left: minimapBox.right - rect.left, top: 0, w: rect.right - minimapBox.right, h: rect.height });
  const above = fitInArea(box, { left: 0, top: 0, w: rect.width, h: minimapBox.top - rect.top });
  return above.k > beside.k ? above : beside;
}

export function fitView({ animate = false } = {}) {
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
    const eased = 1 - (1 - t) ** 3;
    const viewCamera = camera();
    // The last frame lands on the target itself: from + (target - from) × 1 misses it in the
    // last digit for some pairs, and a drawing made there would differ from one made at the fit.
    if (t < 1) {
      viewCamera.k = Math.exp(Math.log(from.k) + (Math.log(target.k) - Math.log(from.k)) * eased);
      viewCamera.x = from.x + (target.x - from.x) * eased;
      viewCamera.y = from.y + (target.y - from.y) * eased;
    } else {
      Object.assign(viewCamera, { x: target.x, y: target.y, k: target.k });
    }
    viewCamera.fresh = false;
    applyCamera();
    cameraGlide = t < 1 ? requestAnimationFrame(step) : 0;
  };
  cameraGlide = requestAnimationFrame(step);
}

export function zoomBy(factor, clientX, clientY) {
  const rect = canvasRect();
  const viewCamera = camera();
  const anchorX = clientX == null ? rect.width / 2 : clientX - rect.left;
  const anchorY = clientY == null ? rect.height / 2 : clientY - rect.top;
  const scale = clampTo(viewCamera.k * factor, Math.min(CAMERA_MIN_ZOOM, viewCamera.k, fitTarget().k), CAMERA_MAX_ZOOM);
  viewCamera.x = anchorX - ((anchorX - viewCamera.x) * scale) / viewCamera.k;
  viewCamera.y = anchorY - ((anchorY - viewCamera.y) * scale) / viewCamera.k;
  viewCamera.k = scale;
  applyCamera();
}

export function centerOn(id) {
  const box = state.geometry?.rects.get(id);
  if (!box) return;
  const rect = canvasRect();
  const viewCamera = camera();
  viewCamera.x = rect.width / 2 - (box.x + box.w / 2) * viewCamera.k;
  viewCamera.y = rect.height / 2 - (box.y + box.h / 2) * viewCamera.k;
  applyCamera();
}

export function checkLost() {
  const chip = document.getElementById('lost-chip');
  if (!chip) return;
  const box = state.viewId ? contentBox() : null;
  if (!box) {
    chip.hidden = true;
    return;
  }
  const viewCamera = camera();
  const rect = canvasRect();
  const left = Math.max(0, box.x0 * viewCamera.k + viewCamera.x);
  const top = Math.max(0, box.y0 * viewCamera.k + viewCamera.y);
  const right = Math.min(rect.width, box.x1 * viewCamera.k + viewCamera.x);
  const bottom = Math.min(rect.height, box.y1 * viewCamera.k + viewCamera.y);
  const visible = Math.max(0, right - left) * Math.max(0, bottom - top);
  chip.hidden = visible > 1600;
}

export function viewCenter() {
  const rect = canvasRect();
  const viewCamera = camera();
  const sizes = boxSizes();
  const jitter = Math.random() * 60 - 30;
  return {
    x: snap((rect.width / 2 - viewCamera.x) / viewCamera.k - sizes.node_width / 2 + jitter),
    y: snap((rect.height / 2 - viewCamera.y) / viewCamera.k - sizes.node_height / 2 + jitter),
  };
}
