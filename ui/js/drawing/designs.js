'use strict';

// Recognised diagram standards a view can be drawn in with one click: canvas surface, fonts, the
// eight token colours, how boxes, groups and lines look, a title block and a legend. A design is
// the view property `style.design`; layout and content stay as they are, and undo takes it back.

import { attach, lend, takenParts } from '../registry.js';
import { PROPERTY_KEYS } from '../property-keys.js';
import { cssVar, escapeHtml, h, s, toast } from '../base/dom.js';
import { currentView, elementById, isExternal, kindOf, model, state } from '../base/state.js';
import { apply } from '../base/backend.js';
import { glyphMarkup, iconFor, svgTile } from '../base/logos.js';
import { clearTextCaches, fitTo, setDesignFont, wrapTo } from '../base/text.js';
import { DESIGNS, borderDash, designOf, nodeToken, safeColor, swatchColor } from './styling.js';
import { cornerRadius, nodeParts, textOn, textOnCache } from './nodes.js';
import { relKindOf } from './edges.js';
import { contentBox } from './camera.js';

attach('drawing/designs');
lend(nodeParts, { drawDesignedNode, drawDesignedBoundary });

// The shared dialog the design choice opens in, lent by the dialogs as they load.
export const designParts = takenParts({ dialogActions: null, openDialog: null, sharedDialog: null });

const DESIGN_TOKENS = ['blue', 'teal', 'amber', 'purple', 'coral', 'green', 'gray', 'indigo'];

const DEFAULT_DESIGN_LOOK = { id: '', label: 'Ruvek (default)', box: 'card', group: 'pill', colors: ['#2563eb', '#0d9488', '#d97706', '#7c3aed', '#dc2626', '#059669', '#6b7280', '#4f46e5'], line: '#2563eb', font: '"DM Sans", Arial, sans-serif', corners: 'rounded', about: 'The app’s own look: icon cards, coloured lines, rounded corners.' };

const ARCHIMATE_LAYERS = {
  business: ['Business', '#ffffb5'],
  system: ['Application', '#b5ffff'],
  application: ['Application', '#b5ffff'],
  integration: ['Application', '#b5ffff'],
  code: ['Application', '#b5ffff'],
  data: ['Application (data)', '#b5ffff'],
  infrastructure: ['Technology', '#c9e7b7'],
  security: ['Technology', '#c9e7b7'],
  governance: ['Motivation', '#ccccff'],
};
const ARCHIMATE_OTHER = ['Other', '#eeeeee'];

const DESIGN_FRAME_TOP = 92;
const DESIGN_FRAME_RIGHT = 250;
const DESIGN_CANVAS_VARS = ['--canvas-bg', '--text', '--text-2', '--text-3', '--border', '--dot-color', '--gray-border', '--design-font', '--design-line'];
const FITTED_CLASSES = ['n-title', 'n-meta', 'n-body', 'c4-name', 'c4-tech', 'c4-desc', 'f-title'];

let appliedDesignKey = null;

const todayUtc = () => new Date().toISOString().slice(0, 10);
const isSquareDesign = (d) => d?.corners === 'square';

export function applyDesignToCanvas(view) {
  const svg = document.getElementById('canvas');
  if (!svg) return;
  const design = designOf(view);
  const key = design?.id || '';
  if (appliedDesignKey !== null && svg.dataset.design === key && appliedDesignKey === key) return;
  appliedDesignKey = key;
  svg.dataset.design = key;
  for (const name of DESIGN_CANVAS_VARS) svg.style.removeProperty(name);
  for (const token of DESIGN_TOKENS) for (const suffix of ['', '-bg', '-border', '-dark']) svg.style.removeProperty(`--${token}${suffix}`);
  if (design) {
    const set = (name, value) => svg.style.setProperty(name, value);
    set('--canvas-bg', '#ffffff');
    set('--text', '#1b1b1f');
    set('--text-2', '#3f4250');
    set('--text-3', '#6b6f7d');
    set('--border', '#d5d8e0');
    set('--gray-border', '#b9bdc8');
    set('--dot-color', '#e6e8ee');
    set('--design-font', design.font);
    set('--design-line', design.line);
    DESIGN_TOKENS.forEach((token, i) => {
      const colour = design.colors[i];
      set(`--${token}`, colour);
      set(`--${token}-bg`, `color-mix(in srgb, ${colour} 10%, #ffffff)`);
      set(`--${token}-border`, `color-mix(in srgb, ${colour} 35%, #ffffff)`);
      set(`--${token}-dark`, `color-mix(in srgb, ${colour} 75%, #000000)`);
    });
  }
  // Text is now measured in another font, and colours under it changed.
  setDesignFont(design?.font || '');
  clearTextCaches();
  textOnCache.clear();
}

function clipText(w, h, texts) {
  return s('svg', { class: 'box-text', x: 0, y: 0, width: w, height: h, overflow: 'hidden' }, ...texts);
}

function kindLabel(e) {
  return kindOf(e.kind)?.label || e.kind;
}

function metaText(e) {
  return e.technology ? `${kindLabel(e)} · ${e.technology}` : kindLabel(e);
}

function archimateLayer(e) {
  return ARCHIMATE_LAYERS[kindOf(e.kind)?.domain] || ARCHIMATE_OTHER;
}

function designedGroup(e, d, record, style) {
  const classes = `node${record.stale || ''} ${record.selClass || ''} design-${style}`.replace(/\s+/g, ' ').trim();
  const group = s('g', { ...(record.attrs || {}), class: classes });
  if (record.tip) group.append(record.tip);
  return group;
}

function drawDesignedNode(e, r, d, record = {}) {
  if (!d || d.box === 'card') return null;
  const { w, h: height } = r;
  const token = nodeToken(e);
  const border = borderDash(e);
  const external = border ? `${border};` : isExternal(e) ? 'stroke-dasharray:5 4;' : '';
  const group = designedGroup(e, d, record, d.box);
  if (d.box === 'icon') {
    const size = Math.round(Math.min(48, Math.max(30, Math.min(0.3 * w, height - 28))));
    const top = Math.max(0, (height - size - 30) / 2);
    group.append(s('rect', { class: 'card-bg design-hit', width: w, height, rx: 2, style: external || null }));
    group.append(svgTile(iconFor(e), token, (w - size) / 2, top, size));
    group.append(s('text', { class: 'n-title', x: w / 2, y: top + size + 15, 'text-anchor': 'middle' }, fitTo(e.name, w - 8, 'n-title')));
    group.append(s('text', { class: 'n-meta', x: w / 2, y: top + size + 28, 'text-anchor': 'middle' }, fitTo(e.technology || kindLabel(e), w - 8, 'n-meta')));
  } else if (d.box === 'minimal') {
    const most = e.description ? Math.max(0, Math.floor((height - 48) / 14)) : 0;
    group.append(s('rect', { class: 'card-bg', width: w, height, rx: cornerRadius(e, 2), style: external || null }));
    group.append(s('rect', { x: 0, y: 0, width: 5, height, style: `fill:${cssVar(token)}` }));
    const texts = [
      s('text', { class: 'n-title', x: 18, y: 26 }, fitTo(e.name, w - 30, 'n-title')),
      s('text', { class: 'n-meta', x: 18, y: 41 }, fitTo(metaText(e).toUpperCase(), w - 30, 'n-meta')),
      ...(most ? wrapTo(e.description, w - 30, 'n-body', most) : []).map((line, i) => s('text', { class: 'n-body', x: 18, y: 60 + 14 * i }, line)),
    ];
    group.append(clipText(w, height, texts));
  } else {
    // `filled` and `archimate`: a filled rectangle with the texts centred as one block.
    const archimate = d.box === 'archimate';
    const fill = archimate ? archimateLayer(e)[1] : cssVar(token);
    const ink = archimate ? '#111111' : textOn(token);
    const sub = d.id === 'c4' ? `[${isExternal(e) ? 'External ' : ''}${kindLabel(e)}${e.technology ? `: ${e.technology}` : ''}]` : metaText(e);
    const most = e.description ? Math.max(0, Math.floor((height - 50) / 13)) : 0;
    const lines = [
      ['n-title', fitTo(e.name, w - 20, 'n-title'), 15],
      ['n-meta', fitTo(sub, w - 20, 'n-meta'), 13],
      ...(most ? wrapTo(e.description, w - 24, 'n-body', most) : []).map((line) => ['n-body', line, 13]),
    ];
    const total = lines.reduce((sum, line) => sum + line[2], 0);
    let baseline = height / 2 - total / 2 + 11;
    const texts = lines.map(([cls, text, step]) => {
      const node = s('text', { class: cls, x: w / 2, y: baseline, 'text-anchor': 'middle', style: `fill:${ink}` }, text);
      baseline += step;
      return node;
    });
    // A dashed border in the fill's own colour would not show against the fill.
    const stroke = archimate ? '#111111' : border ? 'var(--text-2)' : fill;
    group.append(s('rect', { class: 'card-bg', width: w, height, rx: cornerRadius(e, archimate ? 2 : 8), style: `fill:${fill};stroke:${stroke};${external}` }));
    if (archimate && glyphMarkup(e.kind)) {
      const inner = s('g', { style: 'stroke:#111;stroke-width:2;stroke-linecap:round;stroke-linejoin:round;fill:none' });
      inner.innerHTML = glyphMarkup(e.kind);
      group.append(s('svg', { x: w - 20, y: 5, width: 14, height: 14, viewBox: '0 0 24 24' }, inner));
    }
    group.append(clipText(w, height, texts));
  }
  if (record.handle) group.append(record.handle);
  return group;
}

const GROUP_STYLES = {
  outline: { rect: 'fill:none;stroke:#8a8886;stroke-width:1;stroke-dasharray:5 3', at: [10, 18], label: 'fill:#3b3a39;font-weight:600' },
  zone: { rect: 'fill:#f1f3f4;stroke:none', rx: 8, at: [12, 20], label: 'fill:#5f6368;font-weight:700' },
};

function drawDesignedBoundary(e, r, selected, d, token) {
  if (!d || d.group === 'pill') return null;
  const colour = cssVar(safeColor(token) || 'blue');
  const kind = kindLabel(e);
  const base = e.technology ? `${e.name} (${e.technology})` : e.name;
  const tip = `${e.name}  [${kind}]${e.description ? `\n\n${e.description}` : ''}`;
  const group = s('g', { class: `boundary${selected ? ' selected' : ''} design-group-${d.group}`, dataset: { id: e.id } }, s('title', {}, tip));
  let rectStyle;
  let rx = 0;
  let at;
  let labelStyle;
  let text = base;
  const extra = [];
  if (d.group === 'vendor') {
    rectStyle = `fill:none;stroke:${colour};stroke-width:1.6`;
    extra.push(s('rect', { x: r.x, y: r.y, width: 22, height: 22, style: `fill:${colour}` }));
    at = [r.x + 30, r.y + 16];
    labelStyle = `fill:${colour};font-weight:700`;
  } else if (d.group === 'dashed') {
    rectStyle = `fill:none;stroke:${d.box === 'archimate' ? '#111' : '#666'};stroke-width:1;stroke-dasharray:7 4`;
    at = [r.x + 10, r.y + r.h - 10];
    labelStyle = 'fill:#333;font-weight:700';
    if (d.id === 'c4') text = `${base}  [${kind}]`;
  } else if (d.group === 'band') {
    rectStyle = `fill:${colour};fill-opacity:0.06;stroke:none`;
    extra.push(s('rect', { x: r.x, y: r.y, width: r.w, height: 3, style: `fill:${colour}` }));
    at = [r.x + 12, r.y + 20];
    labelStyle = `fill:${colour};font-weight:700;letter-spacing:1.2px;font-size:11px`;
    text = base.toUpperCase();
  } else {
    const look = GROUP_STYLES[d.group] || GROUP_STYLES.outline;
    rectStyle = look.rect;
    rx = look.rx || 0;
    at = [r.x + look.at[0], r.y + look.at[1]];
    labelStyle = look.label;
  }
  group.append(s('rect', { class: 'boundary-rect', x: r.x, y: r.y, width: r.w, height: r.h, rx, style: rectStyle }), ...extra);
  group.append(s('text', { class: 'design-group-label', x: at[0], y: at[1], style: labelStyle }, fitTo(text, r.w - 24, 'pill')));
  return group;
}

// Measured text can still be drawn wider in another font: after drawing, a line wider than its
// box loses whole words first, and only a single word loses letters.
export function fitDrawnText(layer, geo) {
  const candidates = [...layer.querySelectorAll('text:not([data-fitted])')].filter((text) => {
    const box = text.closest('[data-id]');
    if (!box) return false;
    if (String(box.getAttribute('class') || '').includes('design-')) return true;
    return FITTED_CLASSES.some((cls) => text.classList.contains(cls));
  });
  for (const text of candidates) {
    text.dataset.fitted = '1';
    const rect = geo?.rects?.get(text.closest('[data-id]').dataset.id);
    const full = (text.textContent || '').replace(/…$/, '');
    const anchor = text.getAttribute('text-anchor');
    if (!rect || !full || anchor === 'end') continue;
    const room = anchor === 'middle' ? rect.w - 10 : rect.w - Number(text.getAttribute('x') || 0) - 8;
    if (room <= 0 || text.getComputedTextLength() <= room) continue;
    const fits = (candidate) => {
      text.textContent = candidate;
      return text.getComputedTextLength() <= room;
    };
    const words = full.split(/\s+/).filter(Boolean);
    let done = false;
    while (words.length > 1) {
      words.pop();
      const rest = words.join(' ').replace(/[\s,;:.\-–]+$/, '');
      if (rest && fits(`${rest}…`)) {
        done = true;
        break;
      }
    }
    if (done) continue;
    const letters = [...full];
    while (letters.length > 1) {
      letters.pop();
      if (fits(`${letters.join('')}…`)) break;
    }
  }
}

function designMeta(view) {
  const p = view?.properties || {};
  return {
    title: view?.name || '',
    description: view?.description || '',
    version: p['meta.version'] || '1.0',
    author: p['meta.author'] || model()?.properties?.owner || '',
    status: p['meta.status'] || 'Draft',
    updated: p['meta.updated'] || todayUtc(),
  };
}

function designLegend(view) {
  const design = designOf(view);
  const archimate = design?.box === 'archimate';
  const placed = new Set((view?.nodes || []).map((node) => node.element));
  const boxes = new Map();
  const lines = new Map();
  const groups = view?.id === state.viewId && state.geometry ? state.geometry.boundaries : new Set();
  for (const node of view?.nodes || []) {
    const e = elementById(node.element);
    if (!e || groups.has(e.id) || e.kind === 'note' || e.kind === 'text_label' || kindOf(e.kind)?.domain === 'annotation') continue;
    const label = archimate ? archimateLayer(e)[0] : kindLabel(e);
    if (!boxes.has(label)) boxes.set(label, archimate ? archimateLayer(e)[1] : nodeToken(e, view));
  }
  for (const rel of model()?.relationships || []) {
    if (!placed.has(rel.source) || !placed.has(rel.target)) continue;
    const kind = relKindOf(rel.kind);
    const label = kind?.label || rel.kind;
    if (!lines.has(label)) lines.set(label, Boolean(kind?.dashed));
  }
  return { boxes: [...boxes].slice(0, 10), lines: [...lines].slice(0, 6) };
}

function designContentBox() {
  const box = contentBox();
  if (!box) return null;
  return { x0: box.x0, y0: box.y0 + DESIGN_FRAME_TOP, x1: box.x1 - DESIGN_FRAME_RIGHT, y1: box.y1 };
}

export function drawDesignFrame(view, layer) {
  const design = designOf(view);
  if (!design || view.properties?.['style.frame'] === 'off') return;
  const b = designContentBox();
  if (!b) return;
  const meta = designMeta(view);
  const x = b.x0;
  const y = b.y0 - DESIGN_FRAME_TOP;
  const { boxes, lines } = designLegend(view);
  if (boxes.length || lines.length) {
    const lx = b.x1 + 40;
    const ly = b.y0;
    const count = boxes.length + lines.length;
    const legend = s('g', { class: 'design-legend', style: `font-family:${design.font}` });
    legend.append(s('rect', { x: lx, y: ly, width: 210, height: 40 + 22 * count + (lines.length ? 10 : 0), rx: 4, fill: '#ffffff', stroke: '#c9ccd6' }));
    legend.append(s('text', { x: lx + 14, y: ly + 24, 'font-size': '12px', 'font-weight': 700, fill: '#1b1b1f' }, 'Legend'));
    boxes.forEach(([label, colour], i) => {
      const fill = swatchColor(colour);
      legend.append(s('rect', { x: lx + 14, y: ly + 38 + 22 * i, width: 16, height: 12, rx: isSquareDesign(design) ? 1 : 3, style: `fill:${fill};stroke:${design.box === 'archimate' ? '#111' : fill}` }));
      legend.append(s('text', { x: lx + 38, y: ly + 48 + 22 * i, 'font-size': '11px', fill: '#3f4250' }, fitTo(label, 160, 'n-meta')));
    });
    lines.forEach(([label, dashed], i) => {
      const yy = ly + 44 + 22 * (boxes.length + i) + 10;
      legend.append(s('line', { x1: lx + 14, y1: yy, x2: lx + 30, y2: yy, stroke: design.line, 'stroke-width': 1.5, 'stroke-dasharray': dashed || design.dash ? '4 3' : null }));
      legend.append(s('path', { d: `M${lx + 34},${yy}L${lx + 28},${yy - 4}L${lx + 28},${yy + 4}Z`, fill: design.line }));
      legend.append(s('text', { x: lx + 38, y: yy + 4, 'font-size': '11px', fill: '#3f4250' }, label));
    });
    layer.append(legend);
  }
  const facts = [`v${meta.version}`, meta.status, `Updated ${meta.updated}`, meta.author ? `Owner: ${meta.author}` : null, `${design.label} style`].filter(Boolean).join('   ·   ');
  const block = s('g', { class: 'design-frame', style: `font-family:${design.font}` },
    s('text', { x, y: y + 24, 'font-size': '24px', 'font-weight': 700, fill: '#1b1b1f' }, meta.title),
    meta.description ? s('text', { x, y: y + 46, 'font-size': '13px', fill: '#4a4d5a' }, fitTo(meta.description, Math.max(400, b.x1 - b.x0 - 300), 'n-body')) : null,
    s('text', { x, y: y + 66, 'font-size': '11px', fill: '#6b6f7d', 'letter-spacing': '.3px' }, facts),
    s('line', { x1: x, y1: y + 78, x2: Math.max(b.x1, x + 600), y2: y + 78, stroke: '#c9ccd6', 'stroke-width': 1 }));
  layer.append(block);
}

export function designChecks(view = currentView()) {
  if (!view) return [];
  const p = view.properties || {};
  const placed = new Set(view.nodes.map((node) => node.element));
  const rels = (model()?.relationships || []).filter((rel) => placed.has(rel.source) && placed.has(rel.target));
  const findings = [];
  const plural = (n, word) => `${n} ${word}${n === 1 ? '' : word.endsWith('x') ? 'es' : 's'}`;
  if (!view.description) findings.push(['warn', 'No description: say what question this diagram answers.']);
  if (!p['meta.version'] || !p['meta.updated']) findings.push(['info', 'No version or last-updated date in the title block.']);
  const twoHeaded = rels.filter((rel) => (rel.properties?.[PROPERTY_KEYS.styleArrow] || p[PROPERTY_KEYS.styleArrow]) === 'both').length;
  if (twoHeaded) findings.push(['warn', `${plural(twoHeaded, 'two-headed arrow')}: show two one-way flows instead.`]);
  if ((p[PROPERTY_KEYS.styleArrow] || 'end') === 'none') findings.push(['warn', 'Lines have no arrows: direction is unclear.']);
  const unlabelled = rels.filter((rel) => !rel.label && rel.kind !== 'contains' && rel.kind !== 'owned_by').length;
  if (unlabelled > 3) findings.push(['info', `${unlabelled} lines without a label (they show the relationship type only).`]);
  const nameless = view.nodes.filter((node) => !elementById(node.element)?.name?.trim()).length;
  if (nameless) findings.push(['warn', `${plural(nameless, 'box')} without a name.`]);
  if (view.nodes.length > 60) findings.push(['info', `${view.nodes.length} boxes on one view: consider a context view and a detailed view (layer, don’t overload).`]);
  if (!designOf(view)) findings.push(['info', 'No design standard applied: pick one so every diagram in the set looks the same.']);
  return findings;
}

export async function applyDesign(viewId, id) {
  const view = (model()?.views || []).find((candidate) => candidate.id === viewId);
  if (!view) return;
  const design = DESIGNS.find((candidate) => candidate.id === id) || null;
  const p = view.properties || {};
  const properties = {
    [PROPERTY_KEYS.styleDesign]: design ? design.id : '',
    [PROPERTY_KEYS.styleRouting]: design && design.routing !== 'curved' ? design.routing : '',
    [PROPERTY_KEYS.styleCorners]: design && design.corners !== 'rounded' ? design.corners : '',
    [PROPERTY_KEYS.styleArrow]: '',
  };
  if (design && !p['meta.updated']) properties['meta.updated'] = todayUtc();
  if (design && !p['meta.version']) properties['meta.version'] = '1.0';
  await apply({ op: 'update_view', id: viewId, properties });
  toast(design ? `${design.label} style applied` : 'Back to the Ruvek style');
}

export function designSwatch(d) {
  const c = d.colors.map((colour) => (/^#[0-9a-f]{6}$/i.test(colour) ? colour : '#888888'));
  const line = /^#[0-9a-f]{6}$/i.test(d.line) ? d.line : '#888888';
  const square = isSquareDesign(d);
  const parts = [`<svg xmlns="http://www.w3.org/2000/svg" width="150" height="74" viewBox="0 0 150 74" style="font-family:${escapeHtml(d.font)}"><rect width="150" height="74" fill="#ffffff"/>`];
  if (d.group === 'zone') parts.push('<rect x="88" y="6" width="58" height="62" rx="6" fill="#f1f3f4"/>');
  else if (d.group === 'vendor') parts.push(`<rect x="88" y="6" width="58" height="62" fill="none" stroke="${c[0]}" stroke-width="1.4"/><rect x="88" y="6" width="9" height="9" fill="${c[0]}"/>`);
  else if (d.group === 'band') parts.push(`<rect x="88" y="6" width="58" height="62" fill="${c[0]}" fill-opacity="0.07"/><rect x="88" y="6" width="58" height="2" fill="${c[0]}"/>`);
  else parts.push('<rect x="88" y="6" width="58" height="62" fill="none" stroke="#888" stroke-dasharray="4 3"/>');
  const archFills = ['#ffffb5', '#b5ffff', '#c9e7b7'];
  [[6, 8, c[0]], [95, 12, c[1]], [95, 42, c[5]]].forEach(([x, y, colour], i) => {
    if (d.box === 'icon') parts.push(`<rect x="${x + 13}" y="${y}" width="18" height="18" rx="3" fill="${colour}"/><rect x="${x + 6}" y="${y + 22}" width="32" height="3" fill="#555"/>`);
    else if (d.box === 'filled') parts.push(`<rect x="${x}" y="${y}" width="44" height="26" rx="${square ? 1 : 5}" fill="${colour}"/><rect x="${x + 8}" y="${y + 11}" width="28" height="3" fill="#ffffff"/>`);
    else if (d.box === 'archimate') parts.push(`<rect x="${x}" y="${y}" width="44" height="26" fill="${archFills[i]}" stroke="#111"/><rect x="${x + 8}" y="${y + 11}" width="26" height="3" fill="#111"/>`);
    else if (d.box === 'minimal') parts.push(`<rect x="${x}" y="${y}" width="44" height="26" fill="#ffffff" stroke="#c9ccd6"/><rect x="${x}" y="${y}" width="3" height="26" fill="${colour}"/><rect x="${x + 9}" y="${y + 9}" width="26" height="3" fill="#333"/>`);
    else parts.push(`<rect x="${x}" y="${y}" width="44" height="26" rx="5" fill="#ffffff" stroke="#d5d8e0"/><rect x="${x + 5}" y="${y + 6}" width="12" height="12" rx="3" fill="${colour}"/><rect x="${x + 21}" y="${y + 10}" width="18" height="3" fill="#333"/>`);
  });
  const end = d.box === 'icon' ? 104 : 93;
  parts.push(`<path d="M50,21H70V25H${end}" fill="none" stroke="${line}" stroke-width="1.3"${d.dash ? ' stroke-dasharray="4 3"' : ''}/>`);
  parts.push(`<path d="M28,36V55H93" fill="none" stroke="${line}" stroke-width="1.3"/>`);
  parts.push('</svg>');
  return parts.join('');
}

function designCard(d, current, viewId) {
  const picture = h('span', { class: 'design-sw', html: designSwatch(d) });
  return h('button', { type: 'button', class: `design-card${current === d.id ? ' on' : ''}`, onclick: () => { designParts.sharedDialog().close(); applyDesign(viewId, d.id).catch(() => {}); } },
    // A blank between the name and the description, so the card's text and name read
    // "Azure Azure Architecture Center style", not the two run together.
    picture, h('b', {}, d.label), ' ', h('span', { class: 'd' }, d.about));
}

export function designDialog(viewId = state.viewId) {
  const view = (model()?.views || []).find((candidate) => candidate.id === viewId);
  if (!view) {
    toast('Open a view first');
    return;
  }
  const current = designOf(view)?.id || '';
  const families = [...new Set(DESIGNS.map((d) => d.family))];
  const findings = designChecks(view);
  designParts.openDialog([
    h('h3', {}, 'Design style'),
    h('p', { class: 'hint' }, 'Turn this view into a recognised standard in one click. Colours, fonts, boxes, groups, lines, a title block and a legend all change together; your layout and content stay as they are. Undo puts it back.'),
    h('div', { class: 'design-grid' }, designCard(DEFAULT_DESIGN_LOOK, current, viewId)),
    ...families.flatMap((family) => [h('h4', {}, family), h('div', { class: 'design-grid' }, ...DESIGNS.filter((d) => d.family === family).map((d) => designCard(d, current, viewId)))]),
    findings.length ? h('div', { class: 'design-checks' },
      h('h4', {}, 'Diagram standards check'),
      h('p', { class: 'hint' }, 'From Microsoft’s Well-Architected guidance on architecture diagrams.'),
      ...findings.map(([severity, text]) => h('div', { class: `design-check ${severity}` }, h('span', { class: 'dot' }), text))) : null,
    designParts.dialogActions(h('button', { type: 'button', class: 'btn', onclick: () => designParts.sharedDialog().close() }, 'Close')),
  ], { wide: true });
}
