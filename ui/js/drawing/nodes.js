'use strict';

// One placed element turned into its SVG drawing: a card with an icon tile, a C4 shape, a field
// card, or, far out on a large view, a bare outline. Interaction finds what was hit by the
// classes and data attributes set here, so they are part of the canvas's contract.

import { attach, takenParts } from '../registry.js';
import { PROPERTY_KEYS, pillKey } from '../property-keys.js';
import { pictureDrawing } from '../base/picture-text.js';
import { cssVar, s } from '../base/dom.js';
import { C4_KINDS, currentView, elementById, isExternal, kindOf, state, tokenOf } from '../base/state.js';
import { contrastRatio } from '../base/themes.js';
import { glyphMarkup, iconFor, svgTile } from '../base/logos.js';
import { fieldCapacity, fieldMode, showsFields, visibleColumns } from '../base/geometry.js';
import { fit, fitTo, textDesignFont, textWidth, wrapTo } from '../base/text.js';
import { redrawInPlace } from './redraw.js';
import {
  borderDash, designOf, drawAnnotation, lifecycleClass, nodeOutline, nodeToken, safeColor,
} from './styling.js';

attach('drawing/nodes');

// What a box takes from the layers above, lent by them as they load: the designed shapes
// (designs), a column's facts (columns) and the mark of a compared change (changes).
export const nodeParts = takenParts({
  drawDesignedNode: null, drawDesignedBoundary: null, columnFacts: null, changeMark: null,
});

export function cornerRadius(element, radius) {
  const own = element?.properties?.[PROPERTY_KEYS.styleCorners];
  const shared = currentView()?.properties?.[PROPERTY_KEYS.styleCorners];
  return (own || shared || 'rounded') === 'square' ? 2 : radius;
}

// The colour token of a box: its own colour, else the view's colour-by value, else its domain's.
function nodeColor(element) {
  return nodeToken(element);
}

function isStale(element) {
  return (element.tags || []).includes('stale');
}

function lifecycleClasses(element) {
  return lifecycleClass(element);
}

export const textOnCache = new Map();

// White or near-black, whichever stands out more on the token's colour. The cache is keyed by
// the theme's whole inline style and classes: keyed by the style's length alone, a palette whose
// values are as long as the last one's would keep the old answers.
export function textOn(token) {
  const body = document.body;
  const key = `${token}\u0001${body.getAttribute('style') || ''}\u0001${body.className}`;
  if (textOnCache.has(key)) return textOnCache.get(key);
  const value = token.startsWith('#') ? token : getComputedStyle(body).getPropertyValue(`--${token}`).trim();
  const answer = contrastRatio(value, '#111827') > contrastRatio(value, '#ffffff') ? '#111827' : '#fff';
  if (textOnCache.size > 500) textOnCache.clear();
  textOnCache.set(key, answer);
  return answer;
}

const glyphTemplates = new Map();

export function glyphCopy(name, style, x, y, size = 12) {
  // A drawing made as text keeps templates of its own, never lent to the page's drawing.
  const key = `${name}\u0001${style}\u0001${size}\u0001${pictureDrawing.on}`;
  let template = glyphTemplates.get(key);
  if (!template) {
    const inner = s('g', { style });
    inner.innerHTML = glyphMarkup(name);
    template = s('svg', { width: size, height: size, viewBox: '0 0 24 24' }, inner);
    glyphTemplates.set(key, template);
  }
  const copy = template.cloneNode(true);
  copy.setAttribute('x', x);
  copy.setAttribute('y', y);
  return copy;
}

function nodeTooltip(element) {
  const kind = kindOf(element.kind)?.label || element.kind;
  let text = `${element.name}\n${kind}${element.technology ? ` · ${element.technology}` : ''}`;
  if (element.description) text += `\n\n${element.description}`;
  return s('title', {}, `${text}\n\nDouble-click to open · right-click for lineage`);
}

function drillBadge(element, width) {
  const children = state.childCount?.get?.(element.id) || 0;
  let token;
  let glyph;
  let tip;
  if (children > 0) {
    token = 'blue';
    glyph = 'ui-zoom-in';
    tip = `Open ${element.name} (${children} inside)`;
  } else if (state.flowIds?.has?.(element.id)) {
    token = 'purple';
    glyph = 'ui-lineage';
    tip = `Trace lineage of ${element.name}`;
  } else {
    return null;
  }
  return s('g', { class: 'drill-badge', dataset: { drill: element.id } },
    s('title', {}, tip),
    s('circle', { cx: width, cy: 0, r: 10, fill: cssVar(token) }),
    glyphCopy(glyph, 'stroke:#fff;stroke-width:2.6;stroke-linecap:round;stroke-linejoin:round;fill:none', width - 6, -6, 12));
}

function commonParts(group, element, width, height, selectionClass, detail) {
  if (selectionClass) {
    const ring = cornerRadius(element, 12) === 2 ? 4 : 14;
    group.append(s('rect', { class: 'sel-ring', x: -4, y: -4, width: width + 8, height: height + 8, rx: ring }));
  }
  group.append(s('circle', { class: 'handle', cx: width, cy: height / 2, r: 6 }));
  if (detail === 'full') {
    const badge = drillBadge(element, width);
    if (badge) group.append(badge);
  }
  if (selectionClass === 'selected') {
    group.append(s('path', { class: 'resize-grip', dataset: { resize: element.id }, d: `M${width - 2},${height - 12}L${width - 2},${height - 2}L${width - 12},${height - 2}Z` },
      s('title', {}, 'Drag to resize · double-click to reset')));
  }
}

// A box the change overlay marks (changes page) carries the mark of what happened to it. Boxes
// placed by a transform take it in their own coordinates; outlines and group boxes, drawn at
// world coordinates, take it moved to their corner.
export function withChangeMark(group, id, rect) {
  const change = state.changeOverlay?.elements.get(id);
  if (!change || !nodeParts.changeMark) return group;
  const mark = nodeParts.changeMark(change, rect);
  if (!group.hasAttribute('transform')) mark.setAttribute('transform', `translate(${rect.x},${rect.y})`);
  group.append(mark);
  return group;
}

function nodeGroup(element, rect, classes) {
  return s('g', { class: classes.trim().replace(/\s+/g, ' '), dataset: { id: element.id }, transform: `translate(${rect.x},${rect.y})` });
}

function outlineStyle(element) {
  const outline = element.properties?.[PROPERTY_KEYS.styleOutline];
  if (outline === 'dashed') return 'stroke-dasharray:6 4';
  if (outline === 'dotted') return 'stroke-dasharray:1.5 4';
  return borderDash(element);
}

export function drawNode(element, rect, selectionClass, detail) {
  const width = rect.w;
  const height = rect.h;
  const stale = isStale(element) ? ' stale' : '';
  const lifecycle = lifecycleClasses(element);
  if (detail === 'compact' || detail === 'min') return drawOutline(element, rect, selectionClass, detail, `node ${selectionClass}${stale}${lifecycle}`);
  const view = currentView();
  if (kindOf(element.kind)?.domain === 'annotation') {
    const group = drawAnnotation(element, rect, `${selectionClass}${stale}${lifecycle}`, { dataset: { id: element.id }, transform: `translate(${rect.x},${rect.y})` });
    commonParts(group, element, width, height, selectionClass, 'full');
    return group;
  }
  if (view && showsFields(element, view)) {
    const group = nodeGroup(element, rect, `node ${selectionClass}${stale}${lifecycle}`);
    group.append(drawFieldCard(element, width, height), nodeTooltip(element));
    commonParts(group, element, width, height, selectionClass, detail);
    return group;
  }
  const design = designOf(view);
  if (design && !(design.id === 'c4' && C4_KINDS.has(element.kind))) {
    const attrs = { dataset: { id: element.id }, transform: `translate(${rect.x},${rect.y})` };
    const group = nodeParts.drawDesignedNode(element, rect, design, { tip: nodeTooltip(element), stale: stale + lifecycle, selClass: selectionClass, attrs, handle: null });
    if (group) {
      commonParts(group, element, width, height, selectionClass, detail);
      return group;
    }
  }
  if (C4_KINDS.has(element.kind)) return drawC4(element, rect, selectionClass, detail);
  return drawCard(element, rect, selectionClass, detail, stale + lifecycle);
}

// Far out thousands of outlines are drawn at once, each placed by its own coordinates rather
// than by a transform: a transform per box is a separate piece of painting for the browser to
// sort into layers, which took most of every frame of a pan over thousands of outlines.
//
// A fitted view of 10,000 tables draws them all at once, so each outline is a copy of one made
// beforehand with only its own values written in: made piece by piece, through the generic
// attribute writer, the boxes took many frames.
let outlineModel = null;

function drawOutline(element, rect, selectionClass, detail, classes) {
  const { x, y, w: width, h: height } = rect;
  const radius = cornerRadius(element, 12);
  const group = pictureDrawing.on ? s('g', {}, s('rect', { class: 'card-bg' })) : (outlineModel ||= s('g', {}, s('rect', { class: 'card-bg' }))).cloneNode(true);
  group.setAttribute('class', classes.trim().replace(/\s+/g, ' '));
  group.setAttribute('data-id', element.id);
  const background = group.firstChild;
  background.setAttribute('x', x);
  background.setAttribute('y', y);
  background.setAttribute('width', width);
  background.setAttribute('height', height);
  background.setAttribute('rx', radius);
  background.setAttribute('style', `stroke:${cssVar(nodeColor(element))};stroke-width:2`);
  if (selectionClass) group.append(s('rect', { class: 'sel-ring', x: x - 4, y: y - 4, width: width + 8, height: height + 8, rx: radius === 2 ? 4 : 14 }));
  if (detail === 'compact') {
    group.append(s('text', { class: 'n-title', x: x + width / 2, y: y + Math.min(height / 2, 30) + 5, 'text-anchor': 'middle', 'font-size': 18 }, fitTo(element.name, width - 16, 'n-title-big')));
  }
  return group;
}

// A rounded rectangle as a piece of a path, drawn as `rect` with `rx` draws it; at a zoom
// `scale` that makes the rounding less than a pixel, a plain rectangle, a quarter of the text.
function roundedRectPath(x, y, width, height, radius, scale) {
  const r = Math.min(radius, width / 2, height / 2);
  if (r * scale < 1) return `M${x},${y}h${width}v${height}h${-width}z`;
  const across = width - 2 * r;
  const down = height - 2 * r;
  return `M${x + r},${y}h${across}a${r},${r} 0 0 1 ${r},${r}v${down}a${r},${r} 0 0 1 ${-r},${r}h${-across}a${r},${r} 0 0 1 ${-r},${-r}v${-down}a${r},${r} 0 0 1 ${r},${-r}z`;
}

// Each box's piece of the outlines' path, kept with what it was made from: every draw far out
// asks it of thousands of boxes whose rectangles mostly stay as they were (a drag moves one in
// place, so where it stands is compared).
const outlinePieces = new WeakMap();

function outlinePiece(rect, radius, scale) {
  const rounded = Math.min(radius, rect.w / 2, rect.h / 2) * scale >= 1;
  const kept = outlinePieces.get(rect);
  if (kept && kept.radius === radius && kept.rounded === rounded && kept.x === rect.x && kept.y === rect.y && kept.w === rect.w && kept.h === rect.h) return kept.piece;
  const piece = roundedRectPath(rect.x, rect.y, rect.w, rect.h, radius, scale);
  outlinePieces.set(rect, { radius, rounded, x: rect.x, y: rect.y, w: rect.w, h: rect.h, piece });
  return piece;
}

// Bare outlines (the farthest detail) drawn together: one path per colour and set of classes
// in each tile of the drawing, and one for the rings of the boxes selected among several, each
// piece where the box's own outline would be. A fitted view of 10,000 tables drew 11,000 groups,
// whose making and layout took many frames a draw; these paths take a fraction of one. `boxes`
// holds { element, rect, multi }; `scale` is the zoom they are drawn at.
//
// The tiles keep each path small on the screen. The browser rasters the canvas in tiles of its
// own and, for each, plays every path that crosses it: one path over the whole view was played
// in full for each of the canvas's tiles, which far out made a wheel notch wait a third of a
// second for its frame, and a pointer over it was tested against every outline. A zoom or pan
// that brings boxes into reach or takes them out changes the paths of the tiles they lie in,
// and the others stay standing.
//
// `standing`: the groups drawn before. One made from the same pieces (the kept piece of each box
// is the same text from draw to draw) with the same classes, colour and tile is answered in its
// stead: joining the pieces of 11,000 outlines into a path, which the browser then parses, to
// find it equal to the one drawn, was a third of every redraw far out.
const mergedMade = new WeakMap();

// The side of a tile of the paths drawn together, in canvas units: a few hundred pixels at the
// zooms that draw them.
const MERGED_TILE = 2048;

// The tile a box or a line belongs to, by the point it starts from.
export function mergedTile(x, y) {
  return `${Math.floor(x / MERGED_TILE)},${Math.floor(y / MERGED_TILE)}`;
}

export function samePieces(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) return false;
  return true;
}

export function mergedOutlines(boxes, scale, standing = []) {
  const outlines = new Map();
  const rings = new Map();
  for (const { element, rect, multi } of boxes) {
    const radius = cornerRadius(element, 12);
    const classes = `${isStale(element) ? ' stale' : ''}${lifecycleClasses(element)}`.trim().replace(/\s+/g, ' ');
    const stroke = cssVar(nodeColor(element));
    const tile = mergedTile(rect.x, rect.y);
    const key = `${classes}\u0001${stroke}\u0001${tile}`;
    let outline = outlines.get(key);
    if (!outline) {
      outline = { key, group: `node-bulk${classes ? ` ${classes}` : ''}`, path: 'card-bg', style: `stroke:${stroke};stroke-width:2`, pieces: [] };
      outlines.set(key, outline);
    }
    outline.pieces.push(outlinePiece(rect, radius, scale));
    if (multi) {
      if (!rings.has(tile)) rings.set(tile, { key: `multi\u0001${tile}`, group: 'node-bulk multi', path: 'sel-ring', style: null, pieces: [] });
      rings.get(tile).pieces.push(roundedRectPath(rect.x - 4, rect.y - 4, rect.w + 8, rect.h + 8, radius === 2 ? 4 : 14, scale));
    }
  }
  const drawn = new Map();
  for (const old of standing) {
    const made = mergedMade.get(old);
    if (made) drawn.set(made.key, { old, made });
  }
  return [...outlines.values(), ...rings.values()].map((want) => {
    const { old, made } = drawn.get(want.key) || {};
    if (made && made.group === want.group && made.path === want.path && made.style === want.style && samePieces(made.pieces, want.pieces)) return old;
    const group = s('g', { class: want.group }, s('path', { class: want.path, d: want.pieces.join(''), style: want.style }));
    mergedMade.set(group, want);
    return group;
  });
}

function drawCard(element, rect, selectionClass, detail, extra) {
  const { w: width, h: height } = rect;
  const group = nodeGroup(element, rect, `node ${extra} ${selectionClass}`);
  const token = nodeColor(element);
  const meta = `${kindOf(element.kind)?.label || element.kind}${element.technology ? ` · ${element.technology}` : ''}`;
  const top = element.description ? 12 : (height - 30) / 2;
  const style = [isExternal(element) ? 'stroke-dasharray:5 4' : '', nodeOutline(element)].filter(Boolean).join(';');
  group.append(s('rect', { class: 'card-bg', width, height, rx: cornerRadius(element, 12), filter: 'url(#shadow)', style: style || null }));
  group.append(svgTile(iconFor(element), token, 12, top, 30));
  group.append(s('text', { class: 'n-title', x: 52, y: top + 13 }, fitTo(element.name, width - 64, 'n-title')));
  group.append(s('text', { class: 'n-meta', x: 52, y: top + 28 }, fitTo(meta, width - 64, 'n-meta')));
  if (element.description) {
    const lines = wrapTo(element.description, width - 24, 'n-body', Math.max(1, Math.floor((height - 62) / 14)));
    lines.forEach((line, i) => group.append(s('text', { class: 'n-body', x: 12, y: 66 + 14 * i }, line)));
  }
  group.append(nodeTooltip(element));
  commonParts(group, element, width, height, selectionClass, detail);
  return group;
}

function c4Fill(element) {
  if (safeColor(element.properties?.[PROPERTY_KEYS.styleColor]) || currentView()?.properties?.[PROPERTY_KEYS.styleColorBy]) return cssVar(nodeColor(element));
  if (element.kind === 'person') return 'var(--c4-person)';
  if (element.kind === 'container') return 'var(--c4-container)';
  if (element.kind === 'component') return 'var(--c4-component)';
  if (isExternal(element)) return 'var(--c4-external)';
  return 'var(--c4-system)';
}

function drawC4(element, rect, selectionClass, detail) {
  const { w: width, h: height } = rect;
  const person = element.kind === 'person';
  const group = nodeGroup(element, rect, `node${element.kind === 'component' ? ' c4-component' : ''} ${selectionClass}`);
  const fill = c4Fill(element);
  const dash = outlineStyle(element);
  // A dashed outline in the fill's own colour would not show against the fill.
  const style = `fill:${fill};stroke:${dash ? 'var(--text-2)' : fill}${dash ? `;stroke-width:2;${dash}` : ''}`;
  const radius = cornerRadius(element, 10);
  if (person) {
    const top = 0.45 * height;
    const d = `M0,${height - 10}L0,${top}A${width / 2},${top} 0 0 1 ${width},${top}L${width},${height - 10}Q${width},${height} ${width - 10},${height}L10,${height}Q0,${height} 0,${height - 10}Z`;
    group.append(s('path', { class: 'c4-bg', d, style, filter: 'url(#shadow)' }));
  } else {
    group.append(s('rect', { class: 'c4-bg', width, height, rx: radius, style, filter: 'url(#shadow)' }));
  }
  const type = `[${isExternal(element) ? 'External ' : ''}${kindOf(element.kind)?.label || element.kind}${element.technology ? `: ${element.technology}` : ''}]`;
  const lines = [
    { cls: 'c4-name', text: fitTo(element.name, width - 20, 'c4-name'), height: 14 },
    { cls: 'c4-tech', text: fitTo(type, width - 20, 'c4-tech'), height: 12 },
  ];
  if (element.description) {
    const most = Math.max(1, Math.floor((height - (person ? 64 : 48)) / 13));
    for (const line of wrapTo(element.description, width - 24, 'c4-desc', most)) lines.push({ cls: 'c4-desc', text: line, height: 13 });
  }
  const total = lines.reduce((sum, line) => sum + line.height, 0);
  let baseline = (person ? height / 2 + 8 : height / 2) - total / 2 + 10;
  for (const line of lines) {
    group.append(s('text', { class: line.cls, x: width / 2, y: baseline, 'text-anchor': 'middle' }, line.text));
    baseline += line.height;
  }
  group.append(nodeTooltip(element));
  commonParts(group, element, width, height, selectionClass, detail);
  return group;
}

export function groupLabel(element) {
  return `${element.name}  [${kindOf(element.kind)?.label || element.kind}${element.technology ? `: ${element.technology}` : ''}]`;
}

function boundaryColor(element) {
  if (safeColor(element.properties?.[PROPERTY_KEYS.styleColor]) || currentView()?.properties?.[PROPERTY_KEYS.styleColorBy]) return nodeColor(element);
  if (element.kind === 'software_system') return 'blue';
  return tokenOf(element.kind) || 'blue';
}

export function drawBoundary(element, rect, selected) {
  const token = boundaryColor(element);
  const design = designOf();
  const designed = design ? nodeParts.drawDesignedBoundary(element, rect, selected, design, token) : null;
  if (designed) return designed;
  const color = cssVar(token);
  const border = element.properties?.[PROPERTY_KEYS.styleBorder];
  const dash = border === 'solid' ? 'none' : border === 'dotted' ? '2 4' : null;
  const label = groupLabel(element);
  const full = Math.ceil(textWidth(label, 'pill') + 28);
  const dragged = Number(currentView()?.properties?.[pillKey(element.id)]);
  const width = Math.max(60, dragged > 0 ? Math.min(full, dragged) : full);
  const group = s('g', { class: `boundary${selected ? ' selected' : ''}`, dataset: { id: element.id } });
  group.append(
    s('title', {}, element.description ? `${label}\n\n${element.description}` : label),
    s('rect', { class: 'boundary-rect', x: rect.x, y: rect.y, width: rect.w, height: rect.h, rx: cornerRadius(element, 12), style: `fill:${color};fill-opacity:.04;stroke:${color}${dash ? `;stroke-dasharray:${dash}` : ''}` }),
    s('rect', { class: 'boundary-pill', x: rect.x + 12, y: rect.y - 13, width, height: 26, rx: 13, fill: color, filter: 'url(#shadow)' }),
    s('text', { class: 'boundary-pill-text', x: rect.x + 26, y: rect.y + 4.5, fill: textOn(token) }, fitTo(label, width - 28, 'pill')),
    s('rect', { class: 'pill-grip', dataset: { pill: element.id }, x: rect.x + 12 + width - 7, y: rect.y - 10, width: 10, height: 20, rx: 4 },
      s('title', {}, 'Drag to make the label shorter or longer · double-click to show all of it')),
  );
  return group;
}

export function boundGrips(id, rect) {
  const group = s('g', { class: 'bound-grips' });
  const corners = { nw: [rect.x, rect.y], ne: [rect.x + rect.w, rect.y], sw: [rect.x, rect.y + rect.h], se: [rect.x + rect.w, rect.y + rect.h] };
  for (const [corner, [x, y]] of Object.entries(corners)) {
    group.append(s('rect', { class: `bound-grip ${corner}`, dataset: { bound: id, corner }, x: x - 5, y: y - 5, width: 10, height: 10, rx: 2 },
      s('title', {}, 'Drag to resize the group · double-click to fit it to its contents')));
  }
  return group;
}

// A lineage view of a hundred tables would rebuild every row on each redraw; a card is reused
// while everything it shows is unchanged.
const fieldCards = new Map();

function fieldCardKey(element, width, height) {
  const view = currentView();
  const picked = state.selectedColumn?.element === element.id ? state.selectedColumn.column : '';
  const parent = element.parent != null ? elementById(element.parent)?.name || '' : '';
  return JSON.stringify([width, height, element.name, element.kind, element.technology, element.icon, parent, nodeColor(element), outlineStyle(element), isExternal(element),
    cornerRadius(element, 10), fieldMode(element, view), textDesignFont, picked, element.properties?.[PROPERTY_KEYS.lifecycle] || '', element.columns]);
}

function drawFieldCard(element, width, height) {
  if (state.exporting) return buildFieldCard(element, width, height);
  const key = fieldCardKey(element, width, height);
  const known = fieldCards.get(element.id);
  if (known && known.key === key) return onLoan(known.card);
  if (fieldCards.size > 4000) fieldCards.clear();
  let card = buildFieldCard(element, width, height);
  // Written into the card drawn before, piece by piece: a renamed table of 200 columns puts in
  // its title, not its rows, and only the title's tiles are rastered again.
  if (known && redrawInPlace(known.card, [...known.card.childNodes], card)) card = known.card;
  fieldCards.set(element.id, { key, card });
  return onLoan(card);
}

// A card still on the canvas is handed out as a copy: put into the new box, the card itself
// would leave the box drawn now, and the box's redraw in place would put it back. Taken out
// and put back, its whole drawing was styled and painted again, and the pointer resting on it
// met it as a new element, which lit its lines once more after a click.
function onLoan(card) {
  return card.isConnected ? card.cloneNode(true) : card;
}

function columnTip(column) {
  const parts = [`${column.name}  ${column.data_type || ''}`.trimEnd()];
  if (column.description) parts.push(column.description);
  // The facts read as the column card shows them (columns.js).
  for (const [, text] of nodeParts.columnFacts(column)) parts.push(text);
  return `${parts.join('\n')}\n\nClick for details · double-click to trace`;
}


// A column type in its short spelling, so that a box cut to its width still shows the length:
// "character varying(40)" is varchar(40), "timestamp with time zone" timestamptz. The tip keeps
// the type as stored.
const SHORT_TYPES = [
  [/^character varying\b/i, 'varchar'],
  [/^character\b(?= *\(|$)/i, 'char'],
  [/^timestamp( *\(\d+\))? with time zone$/i, 'timestamptz$1'],
  [/^timestamp( *\(\d+\))? without time zone$/i, 'timestamp$1'],
  [/^time( *\(\d+\))? with time zone$/i, 'timetz$1'],
  [/^time( *\(\d+\))? without time zone$/i, 'time$1'],
  [/^double precision\b/i, 'float8'],
  [/^bit varying\b/i, 'varbit'],
];
// Each spelling shortened once: a view of thousands of tables asks it of every row it draws.
const shortTypes = new Map();

function shortType(type) {
  const given = String(type || '');
  let text = shortTypes.get(given);
  if (text !== undefined) return text;
  text = given.trim();
  for (const [pattern, short] of SHORT_TYPES) text = text.replace(pattern, short);
  if (shortTypes.size > 4000) shortTypes.clear();
  shortTypes.set(given, text);
  return text;
}

function buildFieldCard(element, width, height) {
  const view = currentView();
  const token = nodeColor(element);
  const parent = element.parent != null ? elementById(element.parent) : null;
  const columns = element.columns || [];
  const visible = visibleColumns(element, view);
  const capacity = fieldCapacity(height);
  const narrow = width < 220;
  const listed = visible.length > capacity ? visible.slice(0, Math.max(0, capacity - 1)) : visible;
  const pipeline = element.kind === 'pipeline';
  const picked = state.selectedColumn?.element === element.id ? String(state.selectedColumn.column).toLowerCase() : null;
  const group = s('g', { class: 'field-card' });
  const style = [isExternal(element) ? 'stroke-dasharray:5 4' : '', nodeOutline(element)].filter(Boolean).join(';');
  group.append(s('rect', { class: 'card-bg', width, height, rx: cornerRadius(element, 10), filter: 'url(#shadow)', style: style || null }));
  group.append(svgTile(iconFor(element), token, 12, 11, 24));
  let schemaRoom = 0;
  if (parent) {
    const schema = fitTo(parent.name, width / 3, 'f-schema');
    schemaRoom = textWidth(schema, 'f-schema') + 12;
    group.append(s('text', { class: 'f-schema', x: width - 12, y: 27, 'text-anchor': 'end' }, schema));
  }
  group.append(s('text', { class: 'f-title', x: 44, y: 27 }, fitTo(element.name, width - 56 - schemaRoom, 'f-title')));
  group.append(s('line', { class: 'f-rule', x1: 0, x2: width, y1: 45.5, y2: 45.5 }));
  const extra = Math.floor((width - 260) / 7);
  listed.forEach((column, i) => {
    const y = 46 + 20 * i;
    const middle = y + 10;
    const lower = column.name.toLowerCase();
    const rowClass = picked === lower ? 'f-row picked' : 'f-row';
    group.append(s('rect', { class: rowClass, x: 1, y, width: width - 2, height: 20, dataset: { col: column.name } }, s('title', {}, columnTip(column))));
    if (i > 0) group.append(s('line', { class: 'f-rule', x1: 10, x2: width - 10, y1: y, y2: y, 'stroke-opacity': 0.55 }));
    const details = column.details || {};
    if (details.transform) group.append(s('text', { class: 'f-fx', x: 25, y: middle + 4, 'text-anchor': 'middle' }, 'ƒ'));
    else if (Object.keys(details).length) group.append(s('circle', { class: `f-mark${details.mask ? ' masked' : ''}`, cx: 25, cy: middle - 5, r: 2.4 }));
    if (column.key === 'pk') group.append(glyphCopy('ui-key', 'stroke:var(--amber);stroke-width:2.4;stroke-linecap:round;stroke-linejoin:round;fill:none', 11, middle - 6, 12));
    else if (column.key === 'fk') group.append(glyphCopy('ui-link', 'stroke:var(--blue);stroke-width:2.4;stroke-linecap:round;stroke-linejoin:round;fill:none', 11, middle - 6, 12));
    const type = fit(shortType(column.data_type), Math.max(6, 16 + Math.floor(extra / 2)));
    if (pipeline) {
      const name = fit(column.name, Math.max(8, 14 + Math.ceil(extra / 3)));
      group.append(s('text', { class: 'f-name', x: 30, y: middle + 3.8 }, name));
      if (details.transform) {
        const room = (width - 54 - 1.1 * textWidth(name, 'f-name')) / 1.1;
        group.append(s('text', { class: 'f-expr', x: width - 12, y: middle + 3.4, 'text-anchor': 'end' }, fitTo(details.transform, room, 'f-expr')));
      } else {
        group.append(s('text', { class: 'f-type', x: width - 12, y: middle + 3.4, 'text-anchor': 'end' }, type));
      }
      return;
    }
    const primaryKey = column.key === 'pk';
    const showNull = column.nullable !== false && !primaryKey && !narrow;
    // The type takes at most a little under half the row and the name the room left beside it,
    // both measured: counted in characters, a long name ran over a long type ("character varyi…").
    const typeRight = showNull ? width - 38 : width - 12;
    const fittedType = fitTo(shortType(column.data_type), Math.max(30, (typeRight - 30) * 0.45), 'f-type');
    const nameRoom = typeRight - 30 - (fittedType ? textWidth(fittedType, 'f-type') + 8 : 0);
    group.append(s('text', { class: `f-name${primaryKey ? ' pk' : ''}`, x: 30, y: middle + 3.8 }, fitTo(column.name, nameRoom, 'f-name')));
    group.append(s('text', { class: 'f-type', x: typeRight, y: middle + 3.4, 'text-anchor': 'end' }, fittedType));
    if (showNull) group.append(s('text', { class: 'f-null', x: width - 12, y: middle + 3, 'text-anchor': 'end' }, 'NULL'));
  });
  if (listed.length < visible.length) {
    const what = visible.length < columns.length ? ' keys' : ' fields';
    group.append(s('text', { class: 'f-more', x: 30, y: 46 + 20 * listed.length + 13.5 }, `+ ${visible.length - listed.length} more${what}`));
  }
  group.append(s('line', { class: 'f-rule', x1: 0, x2: width, y1: height - 24 + 0.5, y2: height - 24 + 0.5 }));
  const plural = (count, word) => `${count} ${word}${count === 1 ? '' : 's'}`;
  const parts = [];
  if (pipeline) {
    parts.push(plural(columns.length, 'output column'));
    const computed = columns.filter((column) => column.details?.transform).length;
    if (computed) parts.push(`${computed} computed`);
  } else {
    parts.push(plural(columns.length, 'column'));
    const primaryKeys = columns.filter((column) => column.key === 'pk').length;
    const foreignKeys = columns.filter((column) => column.key === 'fk').length;
    if (primaryKeys) parts.push(`${primaryKeys} PK`);
    if (foreignKeys) parts.push(`${foreignKeys} FK`);
  }
  const summary = parts.join(' · ');
  group.append(s('text', { class: 'f-foot', x: width - 12, y: height - 8, 'text-anchor': 'end' }, summary));
  if (element.technology) group.append(s('text', { class: 'f-foot', x: 12, y: height - 8 }, fitTo(element.technology, width - 36 - textWidth(summary, 'f-foot'), 'f-foot')));
  return group;
}

export function fieldRowY(element, rect, name) {
  const view = currentView();
  const visible = visibleColumns(element, view);
  const lower = String(name).toLowerCase();
  const at = visible.findIndex((column) => column.name.toLowerCase() === lower);
  if (at < 0) return rect.y + 23;
  const capacity = fieldCapacity(rect.h);
  const listed = visible.length > capacity ? Math.max(0, capacity - 1) : visible.length;
  return rect.y + 46 + 20 * Math.min(at, listed) + 10;
}
