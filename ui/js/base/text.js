'use strict';

// Text on the canvas is fitted by its drawn width in its own font, not by a count of
// characters, so a box made wider shows more of its name. Widths come from one off-screen 2D
// measureContext (never from the SVG's layout, which would force a layout of the whole drawing) and are
// cached; a per-font scale corrects set-ups where SVG text is drawn wider than measured.

import { attach } from '../registry.js';
import { toast } from './dom.js';
import { render } from './features.js';
import { C4_KINDS, currentView, elementById, isExternal, kindOf, state } from './state.js';
import { applyBatch } from './backend.js';
import { boxSizes, showsFields } from './geometry.js';

attach('base/text');

const TEXT_SANS = '"DM Sans", system-ui, sans-serif';
const TEXT_MONO = '"JetBrains Mono", monospace';

const TEXT_FONTS = {
  'n-title': { font: `600 13px ${TEXT_SANS}`, spacing: 0 },
  'n-title-big': { font: `600 18px ${TEXT_SANS}`, spacing: 0 },
  'n-meta': { font: `500 10px ${TEXT_SANS}`, spacing: 0.2 },
  'n-body': { font: `400 11px ${TEXT_SANS}`, spacing: 0 },
  'c4-name': { font: `700 13px ${TEXT_SANS}`, spacing: 0 },
  'c4-tech': { font: `italic 400 9.5px ${TEXT_SANS}`, spacing: 0 },
  'c4-desc': { font: `400 10px ${TEXT_SANS}`, spacing: 0 },
  'f-title': { font: `600 13px ${TEXT_SANS}`, spacing: 0 },
  'f-schema': { font: `400 10px ${TEXT_MONO}`, spacing: 0 },
  'f-foot': { font: `400 9.5px ${TEXT_SANS}`, spacing: 0 },
  pill: { font: `600 12px ${TEXT_SANS}`, spacing: 0.2 },
  'note-title': { font: `700 12px ${TEXT_SANS}`, spacing: 0 },
  'note-body': { font: `400 11.5px ${TEXT_SANS}`, spacing: 0 },
  'tl-title': { font: `700 18px ${TEXT_SANS}`, spacing: 0 },
  'tl-body': { font: `400 12px ${TEXT_SANS}`, spacing: 0 },
  'f-name': { font: `400 11px ${TEXT_MONO}`, spacing: 0 },
  'f-type': { font: `400 9.5px ${TEXT_MONO}`, spacing: 0 },
  'f-expr': { font: `500 10.5px ${TEXT_MONO}`, spacing: 0 },
};

const TEXT_SAMPLE = 'The quick brown fox jumps over the lazy dog 0123456789';
const TEXT_CACHE_LIMIT = 20000;
const ELLIPSIS = '…';

const textWidths = new Map();
const fontScales = new Map();
let measureContext = null;
// A view's design swaps the sans family for its own font; monospace texts keep theirs.
export let textDesignFont = '';

function measuringContext() {
  if (!measureContext) measureContext = document.createElement('canvas').getContext('2d');
  return measureContext;
}

function textFontOf(className) {
  const entry = TEXT_FONTS[className] || TEXT_FONTS['n-body'];
  if (!textDesignFont || !entry.font.includes(TEXT_SANS)) return entry;
  return { font: entry.font.replace(TEXT_SANS, textDesignFont), spacing: entry.spacing };
}

export function setDesignFont(font) {
  if (font === textDesignFont) return;
  textDesignFont = font || '';
}

export function clearTextCaches() {
  textWidths.clear();
  fontScales.clear();
}

// How much wider the SVG draws `font` than the 2D context measures it, as the SVG lays out a
// sample text now; 0 while the SVG cannot lay it out (a hidden window).
export function drawnFontScale(font) {
  const overlay = document.getElementById('layer-overlay');
  if (!overlay || !overlay.isConnected) return 0;
  const probe = document.createElementNS('http://www.w3.org/2000/svg', 'text');
  probe.setAttribute('x', '-99999');
  probe.setAttribute('y', '-99999');
  probe.style.font = font;
  probe.textContent = TEXT_SAMPLE;
  overlay.append(probe);
  let drawn = 0;
  try {
    drawn = probe.getComputedTextLength();
  } finally {
    probe.remove();
  }
  const context = measuringContext();
  context.font = font;
  const measured = context.measureText(TEXT_SAMPLE).width;
  return drawn && measured ? Math.min(2, Math.max(0.5, drawn / measured)) : 0;
}

function fontScale(font) {
  const known = fontScales.get(font);
  if (known !== undefined) return known;
  // Not laid out yet (hidden window): answer 1 and try again next time.
  let scale = drawnFontScale(font);
  if (!scale) return 1;
  if (Math.abs(scale - 1) <= 0.02) scale = 1;
  fontScales.set(font, scale);
  return scale;
}

// The width of `text` in `font` (a CSS font shorthand) with `spacing` (letter-spacing in
// pixels) as the 2D context measures it, times `scale` (see `drawnFontScale`), uncached: a
// picture keeps the widths of its own texts.
let measuredFont = '';

export function measuredTextWidth(text, font, spacing, scale) {
  const context = measuringContext();
  if (measuredFont !== font || context.font === '10px sans-serif') {
    context.font = font;
    measuredFont = font;
  }
  return context.measureText(text).width * scale + spacing * [...text].length;
}

export function textWidth(text, className) {
  const value = String(text ?? '');
  const { font, spacing } = textFontOf(className);
  const key = `${font}\u0001${className}\u0001${value}`;
  const cached = textWidths.get(key);
  if (cached !== undefined) return cached;
  if (textWidths.size > TEXT_CACHE_LIMIT) textWidths.clear();
  const context = measuringContext();
  context.font = font;
  const width = context.measureText(value).width * fontScale(font) + spacing * [...value].length;
  textWidths.set(key, width);
  return width;
}

export function fitTo(text, px, className) {
  const value = String(text ?? '');
  if (!(px > 0)) return '';
  if (textWidth(value, className) <= px) return value;
  const chars = [...value];
  const candidate = (n) => `${chars.slice(0, n).join('').trimEnd()}${ELLIPSIS}`;
  let low = 0;
  let high = chars.length;
  let best = -1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    if (textWidth(candidate(middle), className) <= px) {
      best = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  // A candidate of no characters is the ellipsis alone, which is also the answer when even
  // that does not fit: there is nothing shorter to show.
  return best <= 0 ? ELLIPSIS : candidate(best);
}

function breakWordTo(word, px, className) {
  const pieces = [];
  let rest = [...word];
  while (rest.length > 1 && textWidth(rest.join(''), className) > px) {
    let keep = rest.length - 1;
    while (keep > 1 && textWidth(rest.slice(0, keep).join(''), className) > px) keep -= 1;
    pieces.push(rest.slice(0, keep).join(''));
    rest = rest.slice(keep);
  }
  pieces.push(rest.join(''));
  return pieces;
}

export function wrapTo(text, px, className, lines = Infinity) {
  const words = String(text ?? '').split(/\s+/).filter(Boolean);
  const out = [];
  let line = '';
  for (const word of words) {
    const joined = line ? `${line} ${word}` : word;
    if (textWidth(joined, className) <= px) {
      line = joined;
      continue;
    }
    if (line) out.push(line);
    if (textWidth(word, className) <= px) {
      line = word;
      continue;
    }
    const pieces = breakWordTo(word, px, className);
    line = pieces.pop();
    out.push(...pieces);
  }
  if (line) out.push(line);
  if (out.length <= lines) return out;
  const kept = out.slice(0, Math.max(0, lines));
  if (kept.length) kept[kept.length - 1] = fitTo(`${kept[kept.length - 1]} ${ELLIPSIS}`, px, className);
  return kept;
}

export function fit(text, max) {
  const chars = [...String(text ?? '')];
  if (chars.length <= max) return chars.join('');
  return `${chars.slice(0, Math.max(1, max - 1)).join('')}${ELLIPSIS}`;
}

function wrap(text, max, lines = Infinity) {
  const words = String(text ?? '').split(/\s+/).filter(Boolean);
  const out = [];
  let line = '';
  for (const word of words) {
    const joined = line ? `${line} ${word}` : word;
    if (!line || [...joined].length <= max) {
      line = joined;
      continue;
    }
    out.push(line);
    line = word;
  }
  if (line) out.push(line);
  let kept = out;
  if (out.length > lines) {
    kept = out.slice(0, Math.max(0, lines));
    if (kept.length) kept[kept.length - 1] = `${kept[kept.length - 1]} ${ELLIPSIS}`;
  }
  return kept.map((piece) => fit(piece, max));
}

// The embedded fonts arrive a moment after the first paint: widths measured before then were
// taken in a fallback font.
if (document.fonts && document.fonts.ready) {
  document.fonts.ready.then(() => {
    clearTextCaches();
    if (state.snap && currentView()) render({ kind: 'look' });
  });
}

const FIT_MAX_WIDTH = 560;

function clampWidth(width, min) {
  return Math.ceil(Math.min(FIT_MAX_WIDTH, Math.max(min, width)) / 10) * 10;
}

function widthFor(text, className, pad, start, most) {
  let width = start;
  while (width < FIT_MAX_WIDTH && wrapTo(text, width - pad, className).length > most) width += 20;
  return Math.min(width, FIT_MAX_WIDTH);
}

export function fittedSize(element, view) {
  const sizes = boxSizes();
  const geometry = state.geometry;
  const rect = geometry?.rects.get(element.id);
  if (rect && rect.boundary) {
    const label = `${element.name}  [${kindOf(element.kind)?.label || element.kind}${element.technology ? `: ${element.technology}` : ''}]`;
    return { w: Math.max(rect.w, Math.ceil(textWidth(label, 'pill') + 60)), h: rect.h, x: rect.x, y: rect.y };
  }
  const description = element.description || '';
  if (element.kind === 'text_label') {
    const width = clampWidth(Math.max(textWidth(element.name, 'tl-title') + 12, widthFor(description, 'tl-body', 8, 160, 4)), 120);
    return { w: width, h: Math.max(40, 42 + 15 * wrapTo(description, width - 8, 'tl-body').length) };
  }
  if (element.kind === 'note') {
    const width = clampWidth(Math.max(textWidth(element.name, 'note-title') + 40, widthFor(description || element.name, 'note-body', 22, 180, 6)), 160);
    const lines = wrapTo(description || element.name, width - 22, 'note-body').length;
    return { w: width, h: Math.max(80, (description ? 38 : 22) + 14 * lines + 12) };
  }
  if (showsFields(element, view)) {
    const parent = element.parent != null ? elementById(element.parent) : null;
    const schemaRoom = parent ? Math.min(textWidth(parent.name, 'f-schema'), FIT_MAX_WIDTH / 3) + 12 : 0;
    return { w: clampWidth(textWidth(element.name, 'f-title') + 60 + schemaRoom, sizes.field_width), h: null };
  }
  if (C4_KINDS.has(element.kind)) {
    const type = `[${isExternal(element) ? 'External ' : ''}${kindOf(element.kind)?.label || element.kind}${element.technology ? `: ${element.technology}` : ''}]`;
    const base = Math.max(textWidth(element.name, 'c4-name') + 30, textWidth(type, 'c4-tech') + 30, sizes.node_width);
    const width = clampWidth(widthFor(description, 'c4-desc', 24, base, 5), sizes.node_width);
    const lines = description ? wrapTo(description, width - 24, 'c4-desc').length : 0;
    return { w: width, h: Math.max(sizes.node_height, (element.kind === 'person' ? 64 : 48) + 13 * lines + 14) };
  }
  const meta = `${kindOf(element.kind)?.label || element.kind}${element.technology ? ` · ${element.technology}` : ''}`;
  const base = Math.max(textWidth(element.name, 'n-title') + 72, textWidth(meta, 'n-meta') + 72, sizes.node_width);
  const width = clampWidth(widthFor(description, 'n-body', 24, base, 6), sizes.node_width);
  const lines = description ? wrapTo(description, width - 24, 'n-body').length : 0;
  return { w: width, h: lines ? Math.max(sizes.node_height, 66 + 14 * lines + 4) : sizes.node_height };
}

export async function sizeToFit(ids) {
  const view = currentView();
  if (!view || !ids || !ids.length) return null;
  const elements = ids.map((id) => elementById(id)).filter(Boolean);
  if (!elements.length) return null;
  const ops = elements.map((element) => {
    const size = fittedSize(element, view);
    const op = { op: 'resize_node', view: view.id, element: element.id, w: size.w, h: size.h };
    if (size.x !== undefined) Object.assign(op, { x: size.x, y: size.y });
    return op;
  });
  const one = elements.length === 1;
  const label = one ? `Size ${elements[0].name} to fit its text` : `Size ${elements.length} boxes to fit their text`;
  const created = await applyBatch(ops, label);
  toast(one ? 'Sized to show all its text. Drag the corner to adjust, double-click it to reset.' : `${elements.length} boxes sized to their text`);
  return created;
}
