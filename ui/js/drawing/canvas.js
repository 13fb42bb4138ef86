'use strict';

// The drawing pass: turns the open view's geometry into SVG in six layers. Large views draw
// only what is near the screen and less detail the farther out the zoom; drags and selection
// changes redraw only the boxes they touch and the lines on them.

import { attach, lend, takenParts, timed } from '../registry.js';
import { afterPaint } from '../door.js';
import { PROPERTY_KEYS } from '../property-keys.js';
import { afterThisTask, canvasRect, s, whenIdle } from '../base/dom.js';
import { render } from '../base/features.js';
import { LARGE_VIEW, currentView, defineFeature, elementById, state } from '../base/state.js';
import {
  computeGeometry, isSequence, movedGeometry, refreshGeometry, showsFields, viewRelationships,
} from '../base/geometry.js';
import { paletteSingleClick } from '../base/render.js';
import { redrawInPlace, writePieces } from './redraw.js';
import { designOf, stylingParts } from './styling.js';
import {
  boundGrips, drawBoundary, drawNode, mergedOutlines, mergedTile, samePieces, withChangeMark,
} from './nodes.js';
import {
  clearLabelSteps, clearLabels, drawColumnEdges, drawEdge, drawRouteHandles, edgeStyle, forgetRoutes,
  isSelectedRel, keepRoute, labelBox, lineColor, linePortSteps, linePorts, routeCrosses, routeEdge, samePort,
} from './edges.js';
import {
  applyCamera, camera, checkLost, fitView, isLargeView, settleCanvas, toWorld, unslideCanvas,
} from './camera.js';
import { applyDesignToCanvas, drawDesignFrame, fitDrawnText } from './designs.js';

attach('drawing/canvas');
lend(stylingParts, { redrawChangedRecords });

// What the drawing pass takes from the modules drawn on top of it, lent by them as they load: the
// live routes (routing), the hover trace (hover tracing), status badges (health) and the reference
// picture (canvas tools).
export const canvasParts = takenParts({
  liveRoutes: null, clearHoverTrace: null, statusBadges: null, drawReference: null, drawLanes: null,
});

// The zoom below which a large view is drawn with the least detail, its lines merged.
const MERGED_BELOW = 0.22;

// How far past its rectangle a drawn box reaches, for the labels that keep off it.
const LABEL_BOX_MARGIN = 6;
// Half the height of a boundary's title pill, which is drawn centred on the boundary's top edge.
const BOUNDARY_TITLE_HALF = 13;
// A large view draws what lies within this many screen pixels of the screen.
const DRAWN_PAST_SCREEN = 240;
// A selection change redraws only the boxes it touches up to this many; beyond it a full draw
// is cheaper.
const SELECT_REDRAW_LIMIT = 300;

export function canvasLayers() {
  return ['layer-bounds', 'layer-edges', 'layer-nodes', 'layer-labels', 'layer-overlay', 'layer-front'].map((id) => document.getElementById(id));
}

function showHint(text) {
  const hint = document.getElementById('empty-hint');
  if (!hint) return;
  hint.hidden = !text;
  if (!text) return;
  const paragraph = document.createElement('p');
  paragraph.innerHTML = text;
  hint.replaceChildren(paragraph);
}

function emptyHint() {
  const verb = paletteSingleClick() ? 'Click' : 'Double-click';
  return `${verb} or drag a component or logo from the sidebar onto the canvas,<br>or reuse existing elements from the <b>Model</b> tab.<br>Hover a box and drag its blue handle to connect.`;
}

// A selection of all 10,000 boxes of a view is asked about each of them: its ids are looked up in
// a set made once per selection, not searched through for every box.
const selectedSets = new WeakMap();

function selectionClassOf(id) {
  const selection = state.selection;
  if (!selection) return '';
  if (selection.type === 'element' && selection.id === id) return 'selected';
  if (selection.type !== 'multi') return '';
  let known = selectedSets.get(selection);
  if (!known || known.count !== selection.ids.length) {
    known = { count: selection.ids.length, ids: new Set(selection.ids) };
    selectedSets.set(selection, known);
  }
  return known.ids.has(id) ? 'multi' : '';
}

function visibleWorldRect(viewCamera, past = DRAWN_PAST_SCREEN) {
  const rect = canvasRect();
  const pad = past / viewCamera.k;
  return { x: -viewCamera.x / viewCamera.k - pad, y: -viewCamera.y / viewCamera.k - pad, w: rect.width / viewCamera.k + 2 * pad, h: rect.height / viewCamera.k + 2 * pad };
}

function overlaps(rect, area) {
  return rect.x < area.x + area.w && rect.x + rect.w > area.x && rect.y < area.y + area.h && rect.y + rect.h > area.y;
}

function spanOf(a, b) {
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return { x, y, w: Math.max(a.x + a.w, b.x + b.w) - x, h: Math.max(a.y + a.h, b.y + b.h) - y };
}

function removeMatching(layer, selector) {
  for (const found of layer.querySelectorAll(selector)) found.remove();
}

const cssEscape = (value) => (window.CSS && CSS.escape ? CSS.escape(value) : String(value).replace(/["\\]/g, '\\$&'));

// Per set of lines: which lines join the same two boxes, and which lines touch each box.
function linePairs(geometry, rels) {
  if (geometry.pairRels === rels) return;
  geometry.pairRels = rels;
  // Each line's key made once: far out every draw asks it of thousands of lines.
  const keys = new Map();
  geometry.pairKey = (rel) => {
    let key = keys.get(rel);
    if (key === undefined) {
      key = rel.source < rel.target ? `${rel.source}|${rel.target}` : `${rel.target}|${rel.source}`;
      keys.set(rel, key);
    }
    return key;
  };
  geometry.pairCount = new Map();
  geometry.incident = new Map();
  for (const rel of rels) {
    const key = geometry.pairKey(rel);
    geometry.pairCount.set(key, (geometry.pairCount.get(key) || 0) + 1);
    for (const end of [rel.source, rel.target]) {
      if (!geometry.incident.has(end)) geometry.incident.set(end, []);
      geometry.incident.get(end).push(rel);
    }
  }
}

export function isColumnLine(rel, view) {
  if (!rel.properties?.[PROPERTY_KEYS.columnPairs]) return false;
  const source = elementById(rel.source);
  const target = elementById(rel.target);
  return !!source && !!target && showsFields(source, view) && showsFields(target, view);
}

// `geometry`: the view's geometry as its caller has just brought it up to date, which spares
// checking again (a walk of every box) that it still fits the view. `later`: every box is left
// for `drawLaterBoxes` and every line for `drawLaterLines`, which the caller runs in slices of
// its own; 'lines' leaves only the lines.
// `inParts`, with `only`: the lines are drawn in parts, a task each, and `inParts` is called once
// the draw is whole (at once when there was nothing to draw in parts).
export function renderCanvas(...args) {
  return timed('canvas', () => renderCanvasWork(...args));
}

function renderCanvasWork(options = {}) {
  // A draw still in parts is done first, so every draw starts from a whole drawing.
  finishDrawing();
  if (!drawCanvas(options)) options.inParts?.();
}

// Answers true when the draw goes on in parts.
function drawCanvas({ only = null, boxesOnly = false, lines = null, lineEnds = null, geometry: fresh = null, refresh = false, later = false, inParts = null }) {
  const began = performance.now();
  // A picture made in parts reads the drawing between the page's turns; what happens meanwhile
  // is drawn once it is done.
  if (state.canvasHeld) {
    state.canvasHeld = 'missed';
    return false;
  }
  const svg = document.getElementById('canvas');
  const layers = canvasLayers();
  if (!svg || layers.some((layer) => !layer)) return false;
  const [bounds, edges, nodes, labels, overlay, front] = layers;
  const view = currentView();
  applyDesignToCanvas(view);
  if (!view) {
    for (const layer of layers) layer.replaceChildren();
    unslideCanvas();
    forgetRoutes();
    showHint('Create a view to start drawing.');
    state.geometry = null;
    svg.setAttribute('aria-label', 'Diagram');
    checkLost();
    return false;
  }
  showHint(view.nodes.length ? '' : emptyHint());
  const geometry = state.dragGeometry || fresh || computeGeometry(view);
  state.geometry = geometry;

  const viewCamera = camera();
  const firstDraw = viewCamera.fresh;
  state.rendering = true;
  try {
    if (viewCamera.fresh) fitView();
    else applyCamera();
  } finally {
    state.rendering = false;
  }
  const large = !state.exporting && geometry.rects.size > LARGE_VIEW;
  const detail = !large || viewCamera.k >= 0.55 ? 'full' : viewCamera.k >= MERGED_BELOW ? 'compact' : 'min';
  const visible = visibleWorldRect(viewCamera);
  const shown = (rect) => !large || overlaps(rect, visible);
  const design = designOf(view);
  const merged = large && detail === 'min' && !design;
  svg.setAttribute('aria-label', `Diagram: ${view.name}, ${view.nodes.length} boxes`);

  const partial = !!only;
  const keepBoxes = refresh && !partial && !design && boxesStillDrawn(geometry, view, detail, large, highlightNow(view));
  // A whole draw of a large view writes each box into the one drawn before it, as a partial draw
  // does: a box put in anew is laid out and painted again, its texts shaped, which for the
  // tables in sight at full zoom took several frames of every redraw.
  const rewrite = !partial && !keepBoxes && large && !design;
  if (!partial) {
    laterBoxes.ids = new Set();
    liftedBoxes.clear();
  }
  // Only a whole draw brings in what the camera now shows; a partial one right after a zoom
  // must leave the refresh still to come.
  if (!partial) state.renderedAt = { k: viewCamera.k, x: viewCamera.x, y: viewCamera.y };
  const touched = new Set();
  // The touched boxes as drawn now, each rewritten in place below when it is drawn again.
  const standing = new Map();
  if (partial) {
    for (const id of only) {
      touched.add(id);
      for (let parent = geometry.parentOf.get(id); parent && !touched.has(parent); parent = geometry.parentOf.get(parent)) touched.add(parent);
    }
    for (const id of touched) {
      laterBoxes.ids.delete(id);
      const selector = `[data-id="${cssEscape(id)}"]`;
      const drawn = nodes.querySelector(`:scope > ${selector}`);
      if (drawn) standing.set(id, { drawn, pieces: [...drawn.childNodes] });
      for (const found of nodes.querySelectorAll(selector)) if (found !== drawn) found.remove();
      removeMatching(bounds, selector);
    }
    removeMatching(labels, '.bound-grips, .route-handles');
    // A hovered line's handles wait in the front layer until the pointer leaves; left there,
    // they would stay behind as a second, stale set beside the ones drawn anew below.
    removeMatching(front, '.route-handles');
  } else {
    // Far out the lines are a few merged paths, written in place at the end of the draw.
    const mergedLines = detail === 'min' && !isSequence(view);
    const kept = new Set([...(keepBoxes || rewrite ? [nodes] : []), ...(mergedLines ? [edges] : [])]);
    for (const layer of layers) if (!kept.has(layer)) layer.replaceChildren();
    if (rewrite) {
      for (const box of [...nodes.children]) {
        const id = box.dataset.id;
        // The merged outlines are written over at the end, when they are still drawn.
        if (box.classList.contains('node-bulk') && merged) continue;
        if (id === undefined || standing.has(id)) box.remove();
        else standing.set(id, { drawn: box, pieces: [...box.childNodes] });
      }
    }
    drawBackdrop(view, bounds);
  }

  if (design && !partial && !boxesOnly) drawDesignFrame(view, bounds);

  drawGroups(geometry, bounds, labels, { partial, touched, shown });
  const highlight = highlightNow(view);
  document.getElementById('viewport')?.classList.toggle('highlighting', !!highlight);
  if (highlight) lightGroups(bounds, highlight);
  const apart = merged ? carriedApart(geometry, highlight) : null;

  laterLines.steps = null;
  let drawing = null;
  if (!boxesOnly) {
    drawing = drawLineSteps(geometry, view, { partial, touched: lineEnds || touched, lines, detail, large, visible, edges, labels, front, apart });
    if (later && !partial) {
      Object.assign(laterLines, { steps: drawing, geometry });
      drawing = null;
    }
  }
  const rest = () => drawBoxesAfterLines({ geometry, view, viewCamera, firstDraw, partial, touched, shown, visible, merged, keepBoxes, rewrite, standing, nodes, detail, large, design, later, highlight, apart });
  if (inParts && partial && drawing) {
    drawInParts(drawing, began, () => {
      rest();
      inParts();
    });
    return true;
  }
  while (drawing && !drawing.next().done);
  rest();
  return false;
}

// What a whole draw starts from: no routes kept from before, then the planner's lane bands,
// which lie behind everything and so go first into the rearmost layer, then the drawing traced
// over, which lies behind every group box.
function drawBackdrop(view, bounds) {
  forgetRoutes();
  canvasParts.drawLanes?.(view, bounds);
  const reference = canvasParts.drawReference ? canvasParts.drawReference(view) : null;
  if (reference) bounds.append(reference);
}

// Group boxes, outer before inner, so nesting reads right.
function drawGroups(geometry, bounds, labels, { partial = false, touched = null, shown = () => true } = {}) {
  const groups = [...geometry.boundaries].filter((id) => geometry.rects.has(id)).sort((a, b) => geometry.depth(a) - geometry.depth(b));
  for (const id of groups) {
    const rect = geometry.rects.get(id);
    const selected = selectionClassOf(id) === 'selected';
    // The grips come before every line label, where a whole draw puts them.
    if (selected) labels.prepend(boundGrips(id, rect));
    if (partial && !touched.has(id)) continue;
    if (!shown(rect)) continue;
    const element = elementById(id);
    if (!element) continue;
    const boundary = withChangeMark(drawBoundary(element, rect, selected), id, rect);
    if (partial) {
      const deeper = [...bounds.querySelectorAll('.boundary')].find((other) => geometry.depth(other.dataset.id) > geometry.depth(id));
      bounds.insertBefore(boundary, deeper || null);
    } else {
      bounds.append(boundary);
    }
  }
}

function lightGroups(bounds, highlight) {
  for (const boundary of bounds.querySelectorAll('.boundary')) if (inList(highlight.ids, boundary.dataset.id)) boundary.classList.add('hl');
}

// The open view drawn whole, at full detail, into `layers` (those of `canvasLayers`, or copies
// made as text for a picture), a step at a time: each step yields how far it has come, 0 to 1.
// It draws what a whole draw of the view puts on the canvas, in the same order, for a picture
// made while the canvas itself shows only what is on screen.
export function* wholeDrawingSteps(layers) {
  const [bounds, edges, nodes, labels, , front] = layers;
  const view = currentView();
  const geometry = state.geometry;
  if (!view || !geometry) return;
  drawBackdrop(view, bounds);
  const design = designOf(view);
  if (design) drawDesignFrame(view, bounds);
  drawGroups(geometry, bounds, labels);
  const highlight = highlightNow(view);
  if (highlight) lightGroups(bounds, highlight);
  const lines = viewRelationships(geometry).length;
  const boxes = geometry.rects.size;
  const share = lines / (lines + boxes || 1);
  const visible = { x: -Infinity, y: -Infinity, w: Infinity, h: Infinity };
  for (const left of drawLineSteps(geometry, view, { partial: false, touched: new Set(), detail: 'full', large: false, visible, edges, labels, front })) {
    yield share * (1 - left / (lines || 1));
  }
  let drawn = 0;
  for (const [id, rect] of geometry.rects) {
    drawn += 1;
    if (rect.boundary) continue;
    const box = drawBox(id, rect, geometry, 'full', highlight);
    if (box) nodes.append(box);
    yield share + (1 - share) * (drawn / boxes);
  }
  if (design) fitDrawnText(nodes, geometry);
}

// A partial draw whose lines are drawn in parts, a task each (`renderCanvas` with `inParts`):
// the routes of a large view's plan come back for hundreds of lines at once, and drawing the
// ones in sight and placing their labels in one go held the page for longer than a frame
// on a busy machine. Anything that draws or reads
// the lines as a whole finishes it first (`finishDrawing`), so the drawing it finds is the one
// a draw at once would have left.
const LINE_PART_MS = 8;
let linesInParts = null;

function drawInParts(steps, began, done) {
  const part = { steps, done };
  linesInParts = part;
  drawSomeLines(part, began);
}

function drawSomeLines(part, began) {
  if (linesInParts !== part) return;
  const until = began + LINE_PART_MS;
  for (;;) {
    const step = part.steps.next();
    if (step.done) {
      linesInParts = null;
      part.done();
      return;
    }
    // The labels' placing begins in a part of its own, after the last line.
    if (step.value === 0 || performance.now() >= until) break;
  }
  afterThisTask(() => drawSomeLines(part, performance.now()));
}

// Draws at once what a draw in parts still has to draw.
export function finishDrawing() {
  const part = linesInParts;
  if (!part) return;
  linesInParts = null;
  while (!part.steps.next().done);
  part.done();
}

// The boxes of a draw, after its lines.
function drawBoxesAfterLines({ geometry, view, viewCamera, firstDraw, partial, touched, shown, visible, merged, keepBoxes, rewrite, standing, nodes, detail, large, design, later, highlight, apart }) {
  // The first drawing of a large view puts up at once the boxes nearest the middle of the
  // screen; the others it shows, and those in the margin around it that a pan finds drawn,
  // follow in idle slices.
  const first = later === true && !partial ? new Set() : firstDraw && large && !partial && !design && !merged ? firstBoxes(geometry, visibleWorldRect(viewCamera, 0)) : null;
  const redrawn = [];
  const kept = keepBoxes ? keepShownBoxes(nodes, geometry, shown, merged) : null;
  for (const [id, rect] of geometry.rects) {
    if (rect.boundary) continue;
    if (partial && !touched.has(id)) continue;
    if (!shown(rect)) continue;
    if (merged && !standsOut(id, geometry, highlight)) continue;
    if (kept?.has(id)) continue;
    if (first && !first.has(id)) {
      laterBoxes.ids.add(id);
      continue;
    }
    const box = drawBox(id, rect, geometry, detail, highlight);
    if (!box) continue;
    if (apart?.has(id)) box.classList.add('carried');
    if (kept) {
      redrawn.push(box);
      continue;
    }
    if (!partial && !rewrite) {
      nodes.append(box);
      continue;
    }
    const before = standing.get(id);
    standing.delete(id);
    if (before && redrawInPlace(before.drawn, before.pieces, box)) continue;
    before?.drawn.remove();
    redrawn.push(box);
  }
  // Boxes drawn before and not now: gone from the view, out of sight, or not drawn at all.
  for (const left of standing.values()) left.drawn.remove();
  if (redrawn.length) insertInDrawingOrder(nodes, redrawn, geometry);
  if (merged) drawMergedBoxes(nodes, geometry, { shown, visible, partial, apart, carriedOnly: partial && onlyCarried(touched, apart) });
  if (laterBoxes.ids.size && !partial) {
    Object.assign(laterBoxes, { geometry, detail });
    if (later !== true) whenIdle(drawLaterSlice);
  }
  if (design && !laterBoxes.ids.size) fitDrawnText(nodes, geometry);
  noteDrawnBoxes({ partial, geometry, view, detail, large, highlight, design, merged });
  render({ kind: 'drawn' });
}

const highlightNow = (view) => (state.highlight && state.highlight.viewId === view.id ? state.highlight : null);

// What the boxes on the canvas were drawn for. A refresh after the camera moved keeps them when
// nothing else changed since: they are drawn in canvas units, so a pan or a zoom within the same
// level of detail leaves each one as it is, and only the boxes that came into reach are drawn
// (on a view of 10,000 tables a whole draw of its boxes takes many frames). Partial draws keep
// the boxes they touch up to date in place, so they keep this record, written for their geometry.
let drawnBoxes = null;

function noteDrawnBoxes({ partial, geometry, view, detail, large, highlight, design, merged }) {
  if (!partial) {
    drawnBoxes = { geometry, view: view.id, detail, large, highlight, overlay: state.changeOverlay, design: !!design, merged };
    return;
  }
  if (drawnBoxes && drawnBoxes.view === view.id && drawnBoxes.detail === detail) drawnBoxes.geometry = geometry;
  else drawnBoxes = null;
}

function boxesStillDrawn(geometry, view, detail, large, highlight) {
  const drawn = drawnBoxes;
  return !!drawn && large && drawn.large && !drawn.design && drawn.geometry === geometry && drawn.view === view.id &&
    drawn.detail === detail && drawn.highlight === highlight && drawn.overlay === state.changeOverlay;
}

// Takes off the canvas the boxes now out of reach and answers the ids of those that stay. The
// paths of the boxes drawn together stay for `drawMergedBoxes` to write over tile by tile: taken
// off here, every refresh far out put all of them in anew, and the browser laid out and rastered
// the whole view again, which held the frame after a wheel notch for a third of a second.
function keepShownBoxes(nodes, geometry, shown, merged) {
  const kept = new Set();
  for (const box of [...nodes.children]) {
    if (merged && box.classList.contains('node-bulk')) continue;
    const id = box.dataset.id;
    const rect = id === undefined ? null : geometry.rects.get(id);
    if (!rect || !shown(rect) || kept.has(id)) box.remove();
    else kept.add(id);
  }
  return kept;
}

// Far out on a large view most boxes are outlines a few pixels wide, drawn together as a few
// paths (`mergedOutlines`); a box still stands on its own when it looks or behaves unlike the
// others: selected alone (its ring, handle and grip), lit by a highlight, marked by a comparison,
// a collapsed group, or pressed by the pointer.
const liftedBoxes = new Set();

function standsOut(id, geometry, highlight) {
  return liftedBoxes.has(id) || selectionClassOf(id) === 'selected' || geometry.collapsed.has(id) ||
    !!state.changeOverlay?.elements.has(id) || (!!highlight && inList(highlight.ids, id));
}

// The paths go first in the layer, under the boxes drawn on their own, and hold every box in
// reach, those drawn on their own too, each of which covers its piece: a box that comes to stand
// out, or no longer does, leaves the paths as they are. Rewriting them for each selection far
// out on a view of 10,000 tables took a noticeable part of the click.
//
// A partial draw leaves them standing when every box in reach would be drawn into them from what
// it was drawn from before (its record, its rectangle and its ring) at the same zoom; what it
// was asked to redraw says nothing of the rings of a selection of several, which change with the
// selection of boxes it does not redraw. A whole draw writes them over.
const mergedDrawn = { geometry: null, scale: null, boxes: new Map(), reach: '' };

function mergedStillDrawn(nodes, geometry, shown, apart) {
  const { boxes } = mergedDrawn;
  if (mergedDrawn.geometry !== geometry || mergedDrawn.scale !== camera().k || !nodes.firstElementChild?.classList.contains('node-bulk')) return false;
  let count = 0;
  for (const [id, rect] of geometry.rects) {
    if (rect.boundary || !shown(rect) || apart?.has(id)) continue;
    const element = elementById(id);
    const drawn = boxes.get(id);
    if (!element && !drawn) continue;
    if (!drawn || drawn.rect !== rect || drawn.element !== element || drawn.multi !== (selectionClassOf(id) === 'multi')) return false;
    if (drawn.x !== rect.x || drawn.y !== rect.y || drawn.w !== rect.w || drawn.h !== rect.h) return false;
    count += 1;
  }
  return count === boxes.size;
}

// `carriedOnly`: the draw moves nothing but boxes carried apart (a frame of their drag), so with
// the same reach and zoom as before no box in the paths changed, and a frame need not look
// through every box in reach for one that did.
function drawMergedBoxes(nodes, geometry, { shown, visible, partial, apart, carriedOnly }) {
  // A drag of the boxes carried apart changes only their rectangles, which the paths leave out.
  if (partial && sameApart(apart, mergedDrawn.apart)) {
    mergedDrawn.geometry = geometry;
    if (carriedOnly && mergedDrawn.reach === reachKey(visible) && mergedDrawn.scale === camera().k && nodes.firstElementChild?.classList.contains('node-bulk')) return;
  }
  if (partial && mergedStillDrawn(nodes, geometry, shown, apart)) return;
  const boxes = [];
  const drawn = new Map();
  for (const [id, rect] of geometry.rects) {
    if (rect.boundary || !shown(rect) || apart?.has(id)) continue;
    const element = elementById(id);
    if (!element) continue;
    const box = { element, rect, x: rect.x, y: rect.y, w: rect.w, h: rect.h, multi: selectionClassOf(id) === 'multi' };
    drawn.set(id, box);
    boxes.push(box);
  }
  Object.assign(mergedDrawn, { geometry, scale: camera().k, boxes: drawn, apart, reach: reachKey(visible) });
  // Written over the paths there, as the merged lines are.
  const standing = [];
  for (let child = nodes.firstElementChild; child?.classList.contains('node-bulk'); child = child.nextElementSibling) standing.push(child);
  const made = mergedOutlines(boxes, camera().k, standing);
  // Each path left standing stays where it is unless one before it went; only those of the
  // tiles that changed are taken out or put in.
  const wanted = new Set(made);
  for (const stray of nodes.querySelectorAll(':scope > .node-bulk')) if (!wanted.has(stray)) stray.remove();
  let cursor = nodes.firstChild;
  for (const group of made) {
    if (group === cursor) cursor = cursor.nextSibling;
    else nodes.insertBefore(group, cursor);
  }
}

const sameApart = (a, b) => !!a && !!b && a.size === b.size && [...a].every((id) => b.has(id));
// Whether a draw touches nothing but the boxes carried apart (a frame of their drag).
const onlyCarried = (touched, apart) => !!apart && touched.size > 0 && [...touched].every((id) => apart.has(id));
const reachKey = (rect) => `${rect.x},${rect.y},${rect.w},${rect.h}`;

// The boxes a drag carries that are drawn on their own (selected alone, or lifted by the press)
// stay out of the merged outlines and lines far out until the drop, so that a frame of the drag
// changes only their own pieces: written into the merged paths at every frame, a box and its
// lines had the browser raster each path's whole extent again, most of the view, and rebuild
// the paths of every box in reach.
function carriedApart(geometry, highlight) {
  const drag = state.drag;
  if (drag?.mode !== 'move' || !drag.moved) return null;
  const ids = new Set();
  for (const id of drag.origin.keys()) if (standsOut(id, geometry, highlight)) ids.add(id);
  return ids.size ? ids : null;
}

const drawnMerged = () => !!drawnBoxes?.merged && drawnBoxes.geometry === state.geometry && drawnBoxes.view === state.viewId;

// What the pointer is on, for the canvas's handlers: over boxes drawn together, the box under
// it by the geometry (the last drawn, as the browser would find it), drawn on its own from then
// on so that it is the target, as a box drawn alone would be.
export function canvasHit(clientX, clientY) {
  const hit = document.elementFromPoint(clientX, clientY);
  if (!hit?.closest?.('#layer-nodes > .node-bulk') || !drawnMerged()) return hit;
  const geometry = state.geometry;
  const { x, y } = toWorld(clientX, clientY);
  let found = null;
  for (const [id, rect] of geometry.rects) {
    if (!rect.boundary && x >= rect.x && x <= rect.x + rect.w && y >= rect.y && y <= rect.y + rect.h) found = id;
  }
  if (found === null) return hit;
  liftedBoxes.add(found);
  renderCanvas({ only: new Set([found]), boxesOnly: true });
  return document.querySelector(`#layer-nodes > [data-id="${cssEscape(found)}"] .card-bg`) || hit;
}

// The boxes a selection change redraws on their own: those so drawn before it that it touches
// or that no longer stand out (a box lifted by a press goes back among the others with it), and
// those it makes stand out; the rest are redrawn with the paths.
function apartOf(touched) {
  const geometry = state.geometry;
  const apart = new Set();
  for (const box of document.getElementById('layer-nodes')?.children || []) {
    const id = box.dataset.id;
    if (id !== undefined && (touched.has(id) || !standsOut(id, geometry, null))) apart.add(id);
  }
  for (const id of touched) if (!geometry.boundaries.has(id) && geometry.rects.has(id) && standsOut(id, geometry, null)) apart.add(id);
  return addDrawnGroups(apart, touched);
}

// The group boxes among `touched` that are on the canvas. One out of reach is not drawn, and
// a selection of several does not change how a group box looks, so only those drawn can
// change; a group selected alone, whose grips are drawn even out of reach, gets them from any
// partial draw. Ctrl+A on 10,000 tables in 1,000 groups so redraws the few in sight.
function addDrawnGroups(into, touched) {
  for (const group of document.getElementById('layer-bounds')?.children || []) {
    const id = group.dataset.id;
    if (id !== undefined && touched.has(id) && state.geometry.boundaries.has(id)) into.add(id);
  }
  return into;
}

function drawBox(id, rect, geometry, detail, highlight) {
  const element = elementById(id);
  if (!element) return null;
  const box = withChangeMark(drawNode(element, rect, selectionClassOf(id), detail), id, rect);
  if (geometry.collapsed.has(id)) box.classList.add('collapsed');
  if (detail !== 'min' && canvasParts.statusBadges) {
    const badges = canvasParts.statusBadges(element, rect.w);
    if (badges && !box.hasAttribute('transform')) badges.setAttribute('transform', `translate(${rect.x},${rect.y})`);
    if (badges) box.append(badges);
  }
  if (highlight && inList(highlight.ids, id)) {
    box.classList.add('hl');
    if (highlight.root === id) box.classList.add('hl-root');
  }
  return box;
}

// The boxes a first drawing leaves for later; a whole draw starts the set afresh and a partial
// one takes out the boxes it draws itself.
export const laterBoxes = { ids: new Set(), geometry: null, detail: 'full' };
// Boxes a first drawing puts up at once: a few frames' worth, against thousands on a view.
const FIRST_BOXES = 500;

function firstBoxes(geometry, screen) {
  const middleX = screen.x + screen.w / 2;
  const middleY = screen.y + screen.h / 2;
  const onScreen = [];
  for (const [id, rect] of geometry.rects) {
    if (rect.boundary || !overlaps(rect, screen)) continue;
    onScreen.push({ id, far: (rect.x + rect.w / 2 - middleX) ** 2 + (rect.y + rect.h / 2 - middleY) ** 2 });
  }
  if (onScreen.length > FIRST_BOXES) onScreen.sort((a, b) => a.far - b.far);
  return new Set(onScreen.slice(0, FIRST_BOXES).map((box) => box.id));
}
// Boxes a slice draws at the least, so that a page too busy for idle time still finishes.
const LATER_SLICE = 200;

// Draws boxes left for later for about `ms` milliseconds; answers how many are left, or null
// once the view was drawn anew and those boxes will never be drawn.
export function drawLaterBoxes(ms) {
  const { ids, geometry } = laterBoxes;
  if (!ids.size) return 0;
  const until = performance.now() + ms;
  drawLaterSlice({ timeRemaining: () => until - performance.now() }, { least: 1, again: false });
  if (state.geometry !== geometry) return null;
  const view = currentView();
  if (!ids.size && view && designOf(view)) fitDrawnText(document.getElementById('layer-nodes'), geometry);
  return ids.size;
}

function drawLaterSlice(deadline, { least = LATER_SLICE, again = true } = {}) {
  const { ids, geometry, detail } = laterBoxes;
  if (!ids.size) return;
  const nodes = document.getElementById('layer-nodes');
  const view = currentView();
  if (!nodes || !view || state.geometry !== geometry) {
    ids.clear();
    return;
  }
  const highlight = state.highlight && state.highlight.viewId === view.id ? state.highlight : null;
  const boxes = [];
  for (const id of ids) {
    ids.delete(id);
    const box = drawBox(id, geometry.rects.get(id), geometry, detail, highlight);
    if (box) boxes.push(box);
    if (boxes.length >= least && deadline.timeRemaining() <= 0) break;
  }
  insertInDrawingOrder(nodes, boxes, geometry);
  if (ids.size && again) whenIdle(drawLaterSlice);
}

// Later nodes of the view are drawn over earlier ones. Boxes drawn again (a selection, a drag
// frame) go back to their place among the others, in one pass over the layer, instead of on
// top, where a selected or dragged box would cover the boxes that overlapped it.
function insertInDrawingOrder(layer, boxes, geometry) {
  if (!geometry.drawingOrder) geometry.drawingOrder = new Map([...geometry.rects.keys()].map((id, at) => [id, at]));
  const order = geometry.drawingOrder;
  let next = 0;
  for (const child of [...layer.children]) {
    const at = order.get(child.dataset.id);
    if (at === undefined) continue;
    while (next < boxes.length && order.get(boxes[next].dataset.id) < at) layer.insertBefore(boxes[next++], child);
    if (next === boxes.length) return;
  }
  while (next < boxes.length) layer.append(boxes[next++]);
}

// The lines of a whole draw that leaves them for `drawLaterLines`, as the boxes wait in `laterBoxes`.
export const laterLines = { steps: null, geometry: null };

// Draws lines left for later for about `ms` milliseconds; answers how many are left, or null
// once the view was drawn anew and those lines will never be drawn.
export function drawLaterLines(ms) {
  const { steps, geometry } = laterLines;
  if (!steps) return 0;
  if (state.geometry !== geometry) return null;
  const until = performance.now() + ms;
  for (;;) {
    const step = steps.next();
    if (step.done) {
      laterLines.steps = null;
      return 0;
    }
    if (performance.now() >= until) return step.value;
  }
}

// The lines drawn a line at a time: each step yields how many lines are left. Whatever the
// lines share (their ports, the labels kept clear of each other) is worked out before the first
// line and after the last.
function* drawLineSteps(geometry, view, { partial, touched, lines = null, detail, large, visible, edges, labels, front, apart = null }) {
  const rels = viewRelationships(geometry);
  linePairs(geometry, rels);
  const merged = detail === 'min';
  let ports = state.ports || new Map();
  let redrawIds = null;
  const planned = (!merged && canvasParts.liveRoutes && canvasParts.liveRoutes(view, geometry)) || null;
  const plannedBefore = state.drawnRoutes || null;
  state.drawnRoutes = planned;
  // Far out the lines are merged paths that take no routes, so routes coming in change nothing drawn.
  state.routesDrawn = !merged;
  // Routes follow every box, so lines far from the touched boxes may have new ones too, unless
  // the draw was given every line whose route changed.
  if (partial && planned !== plannedBefore && !allGiven(lines, planned, plannedBefore)) queueMicrotask(() => renderCanvas());
  const design = document.getElementById('canvas')?.dataset.design || '';
  if (merged && partial && !lines && onlyCarried(touched, apart) && carriedLinesMoved(geometry, view, { apart, visible, edges, design })) return;
  carriedLines.geometry = null;
  if (!merged) {
    const skip = (rel) => isColumnLine(rel, view) || !!planned?.has(rel.id);
    if (partial) {
      // A lit hover trace has lifted lines into the front layer; back in their places first,
      // the lines drawn again take those places.
      canvasParts.clearHoverTrace?.();
      const near = new Set(touched);
      for (const id of touched) for (const rel of geometry.incident.get(id) || []) near.add(rel.source).add(rel.target);
      // A line drawn again for its own record shares its boxes' sides with their other lines.
      // On a large view a line out of sight is not drawn, so its boxes need not be drawn round.
      for (const rel of rels) {
        if (!lines?.has(rel.id)) continue;
        const from = geometry.rects.get(rel.source);
        const to = geometry.rects.get(rel.target);
        if (large && from && to && !overlaps(spanOf(from, to), visible)) continue;
        near.add(rel.source).add(rel.target);
      }
      const local = new Set();
      for (const id of near) for (const rel of geometry.incident.get(id) || []) local.add(rel);
      const fresh = linePorts(geometry, [...local], skip);
      redrawIds = new Set();
      for (const rel of local) {
        const port = fresh.get(rel.id);
        const endTouched = touched.has(rel.source) || touched.has(rel.target) || !!lines?.has(rel.id);
        if (endTouched || !samePort(port, ports.get(rel.id)) || planned?.get(rel.id) !== plannedBefore?.get(rel.id)) {
          redrawIds.add(rel.id);
          if (port) ports.set(rel.id, port);
        }
      }
    } else {
      ports = yield* linePortSteps(geometry, large ? linesNear(geometry, rels, visible) : rels, skip, rels.length);
      state.ports = ports;
    }
  }
  const fanNumber = new Map();
  const bulk = new Map();
  const carriedDrawn = new Set();
  const drawnLabels = [];
  for (const [at, rel] of rels.entries()) {
    yield rels.length - at;
    const sourceBox = geometry.rects.get(rel.source);
    const targetBox = geometry.rects.get(rel.target);
    if (!sourceBox || !targetBox) continue;
    if (large && !overlaps(spanOf(sourceBox, targetBox), visible)) continue;
    const key = geometry.pairKey(rel);
    if (!merged && isColumnLine(rel, view)) {
      if (partial && !(touched.has(rel.source) || touched.has(rel.target) || lines?.has(rel.id))) continue;
      const spots = partial ? holdPlaces(rel.id, edges, labels, front) : null;
      putInPlace(edges, drawColumnEdges(rel, sourceBox, targetBox, elementById(rel.source), elementById(rel.target)), spots);
      releasePlaces(spots);
      continue;
    }
    const fan = fanNumber.get(key) || 0;
    fanNumber.set(key, fan + 1);
    const sign = rel.source < rel.target ? 1 : -1;
    const offset = (fan - (geometry.pairCount.get(key) - 1) / 2) * 16 * sign;
    if (merged) {
      const line = mergedLineInReach(geometry, { rel, sourceBox, targetBox, offset, view, design }, visible);
      if (!line) continue;
      const { route, color } = line;
      keepRoute(rel.id, route);
      // The lines of the carried boxes are paths of their own, one per colour, until the drop.
      const carried = !!apart && (apart.has(rel.source) || apart.has(rel.target));
      const tile = `${color}\u0001${carried ? 'carried' : mergedTile(sourceBox.x, sourceBox.y)}`;
      if (!bulk.has(tile)) bulk.set(tile, { color, routes: [], carried });
      bulk.get(tile).routes.push(route.d);
      if (carried) carriedDrawn.add(rel.id);
      continue;
    }
    if (partial && !redrawIds.has(rel.id)) {
      const kept = state.edgeRoutes.get(rel.id);
      if (isSelectedRel(rel.id) && kept) afterLabel(labels, rel.id, drawRouteHandles(rel, kept));
      continue;
    }
    const spots = partial ? holdPlaces(rel.id, edges, labels, front) : null;
    const drawn = drawEdge(rel, sourceBox, targetBox, offset, planned?.get(rel.id) || null, large ? (route) => routeCrosses(route, visible) : null, ports.get(rel.id));
    if (!drawn) {
      releasePlaces(spots);
      continue;
    }
    const highlight = state.highlight && state.highlight.viewId === view.id ? state.highlight : null;
    if (highlight && inList(highlight.rels, rel.id)) {
      drawn.line.classList.add('hl');
      drawn.label.classList.add('hl');
    }
    putInPlace(drawn.line.front ? front : edges, drawn.line, spots);
    if (detail === 'full') {
      const label = putInPlace(labels, drawn.label, spots);
      drawnLabels.push({ group: label, route: drawn.route, fixed: rel.properties?.[PROPERTY_KEYS.styleLabelPosition] != null });
    }
    releasePlaces(spots);
    if (isSelectedRel(rel.id)) afterLabel(labels, rel.id, drawRouteHandles(rel, drawn.route));
  }
  // Drawn in parts, a partial draw begins placing its labels in a part of their own, and may
  // spread them over more.
  if (partial) yield 0;
  // Labels keep off the boxes as well as off each other, while the work stays bounded.
  // Each box as drawn, its outline and shadow reaching a few units past its rectangle: a line
  // routed round the boxes runs close along them, and its label, clear of the rectangle, still
  // sat on the drawn edge.
  // Gathered only when there are labels to place: far out, a frame of a drag drew none, and
  // made a rectangle of every box of the view all the same.
  const clearOf = (occupied) => {
    const boxes = labelClearBoxes(geometry);
    return drawnLabels.length * (boxes.length + occupied.length) <= 200000 ? [...boxes, ...occupied] : occupied;
  };
  if (!partial && drawnLabels.length >= 1 && drawnLabels.length <= 1500) clearLabels(drawnLabels, clearOf([]));
  if (partial && drawnLabels.length) {
    const others = [...labels.querySelectorAll('.label-grip')].filter((grip) => !drawnLabels.some((label) => label.group === grip));
    if (drawnLabels.length * others.length <= 200000) yield* clearLabelSteps(drawnLabels, clearOf(others.map((grip) => labelBox(grip)).filter(Boolean)));
  }
  // Written over what the layer holds: a merged path put in anew, or another in its place, has
  // the browser raster every tile of the screen it crosses, which far out is all of them; one
  // drawn as before is left standing.
  if (merged) {
    const standing = [...edges.children];
    const drawnBulk = new Map();
    for (const old of standing) if (bulkLines.has(old)) drawnBulk.set(bulkLines.get(old).key, old);
    const paths = new Map();
    const pieces = [...bulk].map(([key, { color, routes, carried }]) => {
      const path = bulkLine(drawnBulk.get(key), key, color, routes, carried);
      if (carried) paths.set(color, path);
      return path;
    });
    writePieces(edges, standing, pieces);
    if (apart) Object.assign(carriedLines, { geometry, reach: reachKey(visible), apart, paths, lines: carriedDrawn });
  }
}

// Each box as drawn, its outline and shadow reaching a few units past its rectangle: a line
// routed round the boxes runs close along them, and its label, clear of the rectangle, still
// sat on the drawn edge. A boundary's title sits astride its top edge: the band along that edge
// is kept clear too, where a line into the boundary put its label over the boundary's name.
function labelClearBoxes(geometry) {
  const boxes = [...geometry.rects.values()].filter((rect) => !rect.boundary).map((rect) => ({ x: rect.x - LABEL_BOX_MARGIN, y: rect.y - LABEL_BOX_MARGIN, w: rect.w + 2 * LABEL_BOX_MARGIN, h: rect.h + 2 * LABEL_BOX_MARGIN }));
  for (const rect of geometry.rects.values())
    if (rect.boundary) boxes.push({ x: rect.x, y: rect.y - BOUNDARY_TITLE_HALF - LABEL_BOX_MARGIN, w: rect.w, h: 2 * (BOUNDARY_TITLE_HALF + LABEL_BOX_MARGIN) });
  return boxes;
}

// A merged line's route and colour, or null when the route does not cross the rectangle in reach.
function mergedLineInReach(geometry, line, visible) {
  const merged = mergedRoute(geometry, line);
  return routeCrosses(merged.route, visible) ? merged : null;
}

// The lines of the boxes carried apart as the last far-out draw wrote them: a path of their own
// for each colour (`paths`, by colour), holding the lines in reach (`lines`, their ids), drawn
// for that geometry, reach and set of boxes. A path for each line was a layer of its own for
// each, hundreds for a table many others refer to.
const carriedLines = { geometry: null, reach: '', apart: null, paths: new Map(), lines: new Set() };

// A frame of a drag far out moves only the carried boxes, so only their lines change: they are
// routed again and their paths rewritten in place, where the frame went through every line of
// the view to gather the merged paths anew (on stress:10000:20 most of a frame's script). Answers
// false, drawing nothing, when the paths standing are not the ones to rewrite: another draw came
// between, the reach moved, or a line came into reach or left it, which can move a path among
// the others.
function carriedLinesMoved(geometry, view, { apart, visible, edges, design }) {
  const drawn = carriedLines;
  if (drawn.geometry !== geometry || drawn.reach !== reachKey(visible) || !sameApart(apart, drawn.apart)) return false;
  const order = lineOrder(geometry);
  const lines = new Set();
  for (const id of apart) for (const rel of geometry.incident.get(id) || []) lines.add(rel);
  const byColor = new Map();
  let inReach = 0;
  for (const rel of [...lines].sort((a, b) => order.get(a) - order.get(b))) {
    const line = carriedLine(geometry, rel, view, design, visible);
    if (!line) continue;
    if (!drawn.lines.has(rel.id)) return false;
    inReach += 1;
    if (!byColor.has(line.color)) byColor.set(line.color, []);
    byColor.get(line.color).push({ rel, route: line.route });
  }
  if (inReach !== drawn.lines.size || byColor.size !== drawn.paths.size) return false;
  for (const [color, path] of drawn.paths) if (!byColor.has(color) || path.parentNode !== edges) return false;
  for (const [color, moved] of byColor) {
    for (const { rel, route } of moved) keepRoute(rel.id, route);
    const routes = moved.map(({ route }) => route.d);
    const path = drawn.paths.get(color);
    const made = bulkLines.get(path);
    if (made && samePieces(made.routes, routes)) continue;
    path.setAttribute('d', routes.join(' '));
    if (made) made.routes = routes;
  }
  return true;
}

// Each line of the view by its place in the view's order of lines, which the merged paths follow.
const lineOrders = new WeakMap();

function lineOrder(geometry) {
  const rels = viewRelationships(geometry);
  if (!lineOrders.has(rels)) lineOrders.set(rels, new Map(rels.map((rel, at) => [rel, at])));
  return lineOrders.get(rels);
}

// One line of a far-out draw as the draw of all of them routes it: its place among the lines
// between the same two boxes gives its offset, counted in the view's order of lines.
function carriedLine(geometry, rel, view, design, visible) {
  const sourceBox = geometry.rects.get(rel.source);
  const targetBox = geometry.rects.get(rel.target);
  if (!sourceBox || !targetBox || !overlaps(spanOf(sourceBox, targetBox), visible)) return null;
  const key = geometry.pairKey(rel);
  // The box's lines are listed in that order, a line from the box to itself twice.
  const before = new Set();
  for (const other of geometry.incident.get(rel.source) || []) {
    if (other === rel) break;
    if (geometry.pairKey(other) === key) before.add(other);
  }
  const fan = before.size;
  const sign = rel.source < rel.target ? 1 : -1;
  const offset = (fan - (geometry.pairCount.get(key) - 1) / 2) * 16 * sign;
  return mergedLineInReach(geometry, { rel, sourceBox, targetBox, offset, view, design }, visible);
}

// Whether `lines` holds every line whose route differs between two plans.
function allGiven(lines, planned, before) {
  if (!lines) return false;
  for (const [id, route] of planned || []) if (before?.get(id) !== route && !lines.has(id)) return false;
  for (const id of before?.keys() || []) if (!planned?.has(id) && !lines.has(id)) return false;
  return true;
}

// The merged lines as written, by their path, one per colour in each tile of the drawing, as
// the outlines are (by the tile of the box each line starts from): a draw that routes every line
// of a colour and tile as the one before (each route kept with its geometry is the same text from
// draw to draw) answers the path standing, instead of joining thousands of routes into a new one
// for the browser to parse and to compare with it.
const bulkLines = new WeakMap();

// `carried`: the path of the lines of the boxes carried apart, painted on a layer of its own.
function bulkLine(standing, key, color, routes, carried = false) {
  const made = standing && bulkLines.get(standing);
  if (made && made.color === color && samePieces(made.routes, routes)) return standing;
  const path = s('path', { class: carried ? 'edge-bulk carried' : 'edge-bulk', d: routes.join(' '), stroke: color, fill: 'none' });
  bulkLines.set(path, { key, color, routes });
  return path;
}

// The lines whose ports a whole draw of a large view needs: every line on a box at either end of
// a line in reach, which is every line sharing a box side with one drawn. Working out the ports
// of all 10,000 lines of a view took more than a frame a draw at any zoom.
function linesNear(geometry, rels, visible) {
  const ends = new Set();
  for (const rel of rels) {
    const sourceBox = geometry.rects.get(rel.source);
    const targetBox = geometry.rects.get(rel.target);
    if (sourceBox && targetBox && overlaps(spanOf(sourceBox, targetBox), visible)) ends.add(rel.source).add(rel.target);
  }
  const near = new Set();
  for (const id of ends) for (const rel of geometry.incident.get(id) || []) near.add(rel);
  return [...near];
}

// Far out every draw joins the routes of all the lines in reach, thousands on a large view: the
// geometry keeps each line's route and colour for as long as its record, its boxes' rectangles,
// its place among the lines between them, the view and its design stay the same.
function mergedRoute(geometry, line) {
  if (!geometry.mergedRoutes) geometry.mergedRoutes = new Map();
  const kept = geometry.mergedRoutes.get(line.rel.id);
  // A drag moves its boxes' rectangles in place: where they stand is compared too.
  if (kept && kept.rel === line.rel && kept.offset === line.offset && kept.view === line.view && kept.design === line.design &&
    sameRect(kept.from, line.sourceBox) && sameRect(kept.to, line.targetBox)) return kept;
  const style = edgeStyle(line.rel);
  const made = { ...line, from: { ...line.sourceBox }, to: { ...line.targetBox }, route: routeEdge(line.sourceBox, line.targetBox, line.offset, style), color: lineColor(line.rel, style) };
  geometry.mergedRoutes.set(line.rel.id, made);
  return made;
}

// A highlight's ids and lines come as arrays from some callers and as sets from others.
function inList(list, id) {
  if (!list) return false;
  return typeof list.has === 'function' ? list.has(id) : list.includes(id);
}

// A line drawn again takes the place of its old drawing in each layer, so the paint order is
// the one a whole draw gives: each layer's first old piece stays standing, to be written over
// in place as a box is (putting a line or its label in anew has the whole canvas rastered
// again), and the rest go.
function holdPlaces(id, ...layers) {
  const spots = new Map();
  const selector = `[data-rel="${cssEscape(id)}"]`;
  for (const layer of layers) {
    const first = layer.querySelector(`:scope > ${selector}`);
    for (const found of layer.querySelectorAll(selector)) if (found !== first) found.remove();
    if (first) spots.set(layer, { standing: first, pieces: [...first.childNodes] });
  }
  return spots;
}

// Answers the node now drawn: the standing one when the new drawing could be written into it.
function putInPlace(layer, node, spots) {
  const spot = spots?.get(layer);
  if (!spot) {
    layer.append(node);
    return node;
  }
  spots.delete(layer);
  if (redrawInPlace(spot.standing, spot.pieces, node)) return spot.standing;
  spot.standing.replaceWith(node);
  return node;
}

function releasePlaces(spots) {
  for (const spot of spots?.values() || []) spot.standing.remove();
}

// A selected line's handles follow its label, as in a whole draw.
function afterLabel(labels, id, handles) {
  const label = labels.querySelector(`:scope > [data-rel="${cssEscape(id)}"]`);
  if (label) label.after(handles);
  else labels.append(handles);
}

// A large view brings in what scrolled into sight once the camera rests (the camera asks for
// it, the canvas answers the "rested" change).
function refreshAtRest() {
  const viewCamera = state.viewId ? camera() : null;
  const last = state.renderedAt;
  if (!viewCamera) return;
  if (last && last.k === viewCamera.k && last.x === viewCamera.x && last.y === viewCamera.y) {
    settleCanvas();
    return;
  }
  // Far out before and after, the merged lines stand until the draw's last part writes them
  // over: a refresh that routed the lines of 10,000 tables in one go held the page after every
  // zoom notch and every pan past the canvas's reach.
  if (drawnMerged() && viewCamera.k < MERGED_BELOW) {
    drawMergedInTurns({ refresh: true });
    return;
  }
  renderCanvas({ refresh: true });
}

const sameRect = (a, b) => a.x === b.x && a.y === b.y && a.w === b.w && a.h === b.h;

function sameEntries(a, b) {
  if (a.size !== b.size) return false;
  for (const [key, value] of a) if (!b.has(key) || b.get(key) !== value) return false;
  return true;
}

// Whether two geometries place the same boxes in the same groups, whatever their sizes.
function sameMembership(before, after) {
  if (before.rects.size !== after.rects.size || before.boundaries.size !== after.boundaries.size) return false;
  for (const id of after.rects.keys()) if (!before.rects.has(id)) return false;
  for (const id of after.boundaries) if (!before.boundaries.has(id)) return false;
  return sameEntries(before.parentOf, after.parentOf) && sameEntries(before.hidden, after.hidden);
}

// A reply that rewrote records: the changed elements' boxes are drawn again; a box the change
// resized (columns added or taken away) is redrawn with its lines, as a move would be; a line
// whose record changed, or that shows a changed box's columns, is drawn again in its place. A
// change that alters what the view shows or how it nests draws the whole view.
export function redrawChangedRecords({ elements, relationships }) {
  const view = currentView();
  const before = state.geometry;
  if (!view || !before || state.dragGeometry || isSequence(view)) {
    renderCanvas();
    return;
  }
  let resized = refreshGeometry(view, before, elements, relationships);
  const geometry = resized ? before : computeGeometry(view);
  if (!resized) {
    if (!sameMembership(before, geometry)) {
      renderCanvas();
      return;
    }
    resized = new Set();
    for (const [id, rect] of geometry.rects) if (!sameRect(rect, before.rects.get(id))) resized.add(id);
  }
  const boxes = new Set([...elements].filter((id) => geometry.rects.has(id)));
  const rels = viewRelationships(geometry);
  linePairs(geometry, rels);
  const lines = new Set([...relationships].filter((id) => rels.some((rel) => rel.id === id)));
  for (const id of boxes) {
    for (const rel of geometry.incident.get(id) || []) if (rel.properties?.[PROPERTY_KEYS.columnPairs]) lines.add(rel.id);
  }
  if (!boxes.size && !resized.size && !lines.size) return;
  if (!resized.size && !lines.size) {
    renderCanvas({ only: boxes, boxesOnly: true, geometry });
    return;
  }
  renderCanvas({ only: new Set([...boxes, ...resized]), lines, lineEnds: resized, geometry });
}

// Of the boxes a selection change touches, those a large view has on the canvas: one out of
// reach takes its look from the selection when it is drawn, so a Ctrl+A on a view of 10,000
// tables redraws the few hundred in sight, not all of them. A box still waiting for its slice of
// a first drawing is not on the canvas either and is drawn the same way.
function drawnOf(touched) {
  if (!isLargeView() || touched.size <= SELECT_REDRAW_LIMIT) return touched;
  const nodes = document.getElementById('layer-nodes');
  if (!nodes) return touched;
  const drawn = new Set();
  for (const box of nodes.children) if (touched.has(box.dataset.id)) drawn.add(box.dataset.id);
  return addDrawnGroups(drawn, touched);
}

// A selection of thousands of outlines (Ctrl+A on a fitted view of 10,000 tables, and Escape
// after it) changes each one's class and ring only: they are written into the outlines on the
// canvas as a whole draw would make them, instead of drawing all 11,000 boxes again (some 400
// ms). Group boxes among them, drawn differently, are redrawn as usual.
function reselectOutlines(touched) {
  const drawn = drawnBoxes;
  const nodes = document.getElementById('layer-nodes');
  if (!nodes || !drawn || drawn.detail === 'full' || drawn.geometry !== state.geometry || drawn.view !== state.viewId) return false;
  const groups = new Set([...touched].filter((id) => state.geometry.boundaries.has(id)));
  if (groups.size > SELECT_REDRAW_LIMIT) return false;
  // A copy: the live list of children is walked again from its start after each change inside it.
  for (const box of [...nodes.children]) {
    const id = box.dataset.id;
    if (!touched.has(id) || groups.has(id)) continue;
    const wanted = selectionClassOf(id);
    const rest = [...box.classList].filter((name) => name !== 'node' && name !== 'selected' && name !== 'multi');
    const className = ['node', ...(wanted ? [wanted] : []), ...rest].join(' ');
    if (box.getAttribute('class') !== className) box.setAttribute('class', className);
    const background = box.firstElementChild;
    const ring = background?.nextElementSibling?.classList.contains('sel-ring') ? background.nextElementSibling : null;
    if (!wanted && ring) ring.remove();
    if (wanted && !ring && background) {
      const at = (name) => Number(background.getAttribute(name));
      background.after(s('rect', { class: 'sel-ring', x: at('x') - 4, y: at('y') - 4, width: at('width') + 8, height: at('height') + 8, rx: at('rx') === 2 ? 4 : 14 }));
    }
  }
  if (groups.size) renderCanvas({ only: groups, boxesOnly: true });
  return true;
}

// What each change redraws of the canvas. `renderCanvas` hands its work to the timing overlay's
// hook, so these draws are timed too.
function redrawCanvas(change) {
  if (change.kind === 'all' && change.inTurns) return drawCanvasInTurns();
  if (change.kind === 'rested') {
    refreshAtRest();
    return;
  }
  if (change.kind === 'moved' || (change.kind === 'quiet' && change.moved)) {
    if (change.moved.size) renderCanvas({ only: change.moved, geometry: state.dragGeometry ? null : movedGeometry(currentView(), state.geometry, change.moved) });
    return;
  }
  if (change.kind === 'fields') {
    redrawChangedRecords(change);
    return;
  }
  if (change.kind === 'selection' && change.narrow && state.geometry && !state.highlight && drawnMerged()) {
    liftedBoxes.clear();
    renderCanvas({ only: apartOf(change.touched), boxesOnly: true });
    return;
  }
  if (change.kind === 'selection') {
    const touched = change.narrow && state.geometry ? drawnOf(change.touched) : null;
    if (touched && touched.size <= SELECT_REDRAW_LIMIT && !state.highlight) {
      renderCanvas({ only: touched, boxesOnly: true });
      return;
    }
    if (touched && !state.highlight && reselectOutlines(touched)) return;
  }
  renderCanvas();
}

// How long one part of a draw in turns draws before the page paints a frame.
const TURN_PART_MS = 25;

// A whole draw of a new model's view, or of another view, in parts, a frame painted after each:
// its geometry, the camera and what a draw puts up at once, then its lines and its boxes a part
// at a time (those a draw leaves for later). Answers once the drawing is whole, or once a draw
// made meanwhile has taken its place.
export async function drawCanvasInTurns() {
  finishDrawing();
  const view = currentView();
  if (view && !state.dragGeometry) computeGeometry(view);
  await afterPaint();
  // The lines of the model before stand in their layer until the new ones are written over them,
  // which far out is at the end of the lines' parts: over the new boxes until then.
  canvasLayers()[1]?.replaceChildren();
  renderCanvas({ later: true });
  await drawLaterInTurns([drawLaterLines, drawLaterBoxes]);
}

async function drawLaterInTurns(draws) {
  for (const draw of draws) {
    do await afterPaint();
    while (draw(TURN_PART_MS));
  }
}

// The view drawn again once a picture of it is made, after a frame: far out, where the merged
// lines stand until the draw's last part writes them over, its lines a part at a time. Drawn in
// the picture's last turn, the view of 10,000 tables held the page for a sixth of a second at
// the end of every export. Nearer, where a draw puts every line in anew, it is drawn at once,
// so that no line goes missing for a frame. Answers once the drawing is whole.
export async function drawAgainInTurns() {
  await afterPaint();
  if (!drawnMerged()) {
    renderCanvas();
    return;
  }
  await drawMergedInTurns();
}

// A whole draw of a view drawn far out (`drawnMerged`), its lines a part at a time, the merged
// lines drawn before standing until the last part writes them over.
async function drawMergedInTurns(options = {}) {
  renderCanvas({ ...options, later: 'lines' });
  await drawLaterInTurns([drawLaterLines]);
}

// A picture made in parts holds the drawing while it reads it between the page's turns; a draw
// asked for meanwhile is missed, and made by the picture once it lets go.
export function holdCanvas() {
  finishDrawing();
  state.canvasHeld = true;
}

// Lets go of the hold, and answers whether a draw was missed while it was held.
export function releaseCanvas() {
  const missed = state.canvasHeld === 'missed';
  state.canvasHeld = false;
  return missed;
}

defineFeature('canvas', {
  keys: {
    geometry: null,
    canvasHeld: false,
    rendering: false,
    renderedAt: null,
    ports: null,
    drawnRoutes: null,
    routesDrawn: false,
  },
  renderers: [{ order: 700, on: ['all', 'moved', 'quiet', 'selection', 'look', 'fields', 'rested'], render: redrawCanvas }],
});
