'use strict';

// PDF pages of the open view: the dialog that chooses the paper and the title block, the page
// around the picture, and the picture in light colours when asked; the back end draws the PDF.

import { attach, lend } from '../registry.js';
import { bridge } from '../door.js';
import { h } from '../base/dom.js';
import { model, state } from '../base/state.js';
import { invoke } from '../base/backend.js';
import { applyTheme, themeOf } from '../base/themes.js';
import { renderCanvas } from '../drawing/canvas.js';
import { commandParts } from '../shell/commands.js';
import { field } from '../shell/form-controls.js';
import { dialogActions, openDialog, sharedDialog } from '../panels/dialogs.js';
import { svgPiecesInParts, withoutShadows, xmlEscape } from './export-svg.js';
import { exportStatusLine, makingProgress, saveFromDialog } from './export-progress.js';
import { viewToExport } from './export-png.js';

attach('features/export-pdf');

lend(commandParts, { pdfDialog });

// Page sizes in points, portrait, in the order the PDF dialog lists them.
const PAPER = Object.freeze([
  { id: 'tabloid', label: '11 × 17 in (Tabloid / Ledger)', width: 792, height: 1224 },
  { id: 'a3', label: 'A3 (297 × 420 mm)', width: 841.89, height: 1190.55 },
  { id: 'letter', label: 'Letter (8.5 × 11 in)', width: 612, height: 792 },
  { id: 'a4', label: 'A4 (210 × 297 mm)', width: 595.28, height: 841.89 },
]);

const PDF_OPTIONS_KEY = 'quav-studio-pdf';

// The open view's picture, in light colours when asked and a dark theme is on; the theme comes
// back after.
export async function diagramSvg(light, progress = null) {
  return (await diagramPieces(light, progress)).join('');
}

// The same picture in its pieces (see `svgPieces`).
async function diagramPieces(light, progress = null) {
  const theme = themeOf(state.theme);
  if (!light || theme?.mode !== 'dark') return svgPiecesInParts({}, progress);
  const palette = state.palette || 'theme';
  applyTheme(themeOf('light'), palette);
  try {
    renderCanvas();
    return await svgPiecesInParts({}, progress);
  } finally {
    applyTheme(theme, palette);
    renderCanvas();
  }
}

function paperOf(id) {
  return PAPER.find((paper) => paper.id === id) || PAPER[0];
}

export function pdfPageSvg(svg, options = {}) {
  return pdfPagePieces([svg], options).join('');
}

// The PDF's page around the picture's pieces, `svg`, the root's tag first.
export function pdfPagePieces(svg, { paper = 'tabloid', orientation = 'auto', title = '', subtitle = '', note = '', titleBlock = true } = {}) {
  const sheet = paperOf(paper);
  const [first = '', ...rest] = svg;
  const root = /<svg\b[^>]*>/.exec(first)?.[0] || '<svg>';
  const size = /viewBox="[^"]*"\s+width="([\d.]+)"\s+height="([\d.]+)"/.exec(root);
  const diagram = size ? { width: parseFloat(size[1]), height: parseFloat(size[2]) } : { width: 1600, height: 1000 };
  const landscape = orientation === 'landscape' || (orientation === 'auto' && diagram.width >= diagram.height);
  const pageWidth = landscape ? sheet.height : sheet.width;
  const pageHeight = landscape ? sheet.width : sheet.height;
  const margin = 28;
  const block = titleBlock ? 44 + 10 : 0;
  const area = { x: margin, y: margin, w: pageWidth - 2 * margin, h: pageHeight - 2 * margin - block };
  const viewBox = /\sviewBox="([^"]*)"/.exec(root)?.[1];
  const placed = `<svg xmlns="http://www.w3.org/2000/svg"${viewBox !== undefined ? ` viewBox="${viewBox}"` : ''} x="${area.x}" y="${area.y}" width="${area.w}" height="${area.h}" preserveAspectRatio="xMidYMid meet">`;
  const parts = [
    `<svg xmlns="http://www.w3.org/2000/svg" width="${pageWidth}" height="${pageHeight}" viewBox="0 0 ${pageWidth} ${pageHeight}">`,
    `<rect x="0" y="0" width="${pageWidth}" height="${pageHeight}" fill="#ffffff"/>`,
    placed + first.slice(first.indexOf(root) + root.length),
    ...rest,
  ];
  if (titleBlock) {
    const base = pageHeight - margin - 44;
    const right = pageWidth - margin;
    const fonts = 'font-family="DM Sans, sans-serif"';
    const paperName = sheet.label.split(' (')[0];
    parts.push(
      `<line x1="${margin}" y1="${base}" x2="${right}" y2="${base}" stroke="#9aa1ad" stroke-width="0.8"/>`,
      `<text x="${margin}" y="${base + 19}" ${fonts} font-size="14px" font-weight="700" fill="#111827">${xmlEscape(title)}</text>`,
      `<text x="${margin}" y="${base + 35}" ${fonts} font-size="10px" font-weight="500" fill="#4b5563">${xmlEscape(subtitle)}</text>`,
      `<text x="${right}" y="${base + 19}" text-anchor="end" ${fonts} font-size="10px" font-weight="500" fill="#4b5563">${xmlEscape(note)}</text>`,
      `<text x="${right}" y="${base + 35}" text-anchor="end" ${fonts} font-size="9px" fill="#6b7280">${xmlEscape(`${paperName} · ${landscape ? 'landscape' : 'portrait'} · Ruvek`)}</text>`,
    );
  }
  parts.push('</svg>');
  return parts;
}

function rememberedPdfOptions() {
  const defaults = { paper: 'tabloid', orientation: 'auto', titleBlock: true, light: true };
  try {
    const stored = JSON.parse(localStorage.getItem(PDF_OPTIONS_KEY) || 'null');
    if (stored && typeof stored === 'object') return { ...defaults, ...stored };
  } catch {
    // Unreadable options are as good as none.
  }
  return defaults;
}

function selectField(options, value) {
  const select = h('select', {}, options.map(([id, label]) => h('option', { value: id }, label)));
  select.value = value;
  return select;
}

function pdfDialog() {
  const view = viewToExport();
  if (!view) return;
  const remembered = rememberedPdfOptions();
  const paper = selectField(PAPER.map((entry) => [entry.id, entry.label]), paperOf(remembered.paper).id);
  const orientation = selectField(
    [
      ['auto', 'Automatic (follows the diagram)'],
      ['landscape', 'Landscape'],
      ['portrait', 'Portrait'],
    ],
    remembered.orientation,
  );
  const light = h('input', { type: 'checkbox' });
  light.checked = !!remembered.light;
  const titleBlock = h('input', { type: 'checkbox' });
  titleBlock.checked = !!remembered.titleBlock;
  const title = h('input', { type: 'text', value: view.name });
  const subtitle = h('input', { type: 'text', value: model()?.name || '' });
  const note = h('input', { type: 'text', value: new Date().toLocaleDateString(undefined, { year: 'numeric', month: 'short', day: 'numeric' }), placeholder: 'date, revision, author…' });
  const status = exportStatusLine();
  const dialog = openDialog([
    h('h3', {}, 'Export PDF'),
    h('p', { class: 'hint' }, 'A vector PDF of this view, scaled to fit the page: sharp at any zoom, with real (selectable) text. Large architecture diagrams read best on 11 × 17 or A3.'),
    field('Paper', paper),
    field('Orientation', orientation),
    h('label', { class: 'check' }, light, ' Light colours for printing (when a dark theme is on)'),
    h('label', { class: 'check' }, titleBlock, ' Title block along the bottom'),
    field('Title', title),
    field('Subtitle', subtitle),
    field('Right-hand note', note),
    status,
    dialogActions(
      h('button', { type: 'button', class: 'btn', onclick: () => sharedDialog().close() }, 'Cancel'),
      h('button', { type: 'button', class: 'btn primary', 'data-action': 'save-pdf', onclick: () => savePdf() }, 'Save PDF…'),
    ),
  ]);
  async function savePdf() {
    const options = { paper: paper.value, orientation: orientation.value, titleBlock: titleBlock.checked, light: light.checked };
    try {
      localStorage.setItem(PDF_OPTIONS_KEY, JSON.stringify(options));
    } catch {
      // The options are only not remembered.
    }
    await saveFromDialog(dialog, status, 'Making the PDF…', async () => {
      const picture = await diagramPieces(options.light, makingProgress('PDF', (text) => status.set(text, 'busy')));
      status.set('Making the PDF…', 'busy');
      const page = pdfPagePieces(await withoutShadows(picture), { ...options, title: title.value, subtitle: subtitle.value, note: note.value });
      return invoke('save_pdf', { svg: bridge.textInPieces(page), fileName: `${view.name}.pdf` });
    });
  }
}
