'use strict';

// The picture saved as text: an SVG file with the page's fonts in it, and a self-contained web
// page that shows the picture beside the view's elements.

import { attach, lend } from '../registry.js';
import { redactSecrets } from '../secrets.js';
import { escapeHtml, toast } from '../base/dom.js';
import { LARGE_VIEW, elementById, elementKindLabel, model, state } from '../base/state.js';
import { errorText, saveText } from '../base/backend.js';
import { viewpointLabel } from '../base/render.js';
import { relKindOf } from '../drawing/edges.js';
import { commandParts } from '../shell/commands.js';
import { presentedDescription } from './view-notes.js';
import { svgPiecesInParts, withPageFontsInParts, withoutShadows } from './export-svg.js';
import { toastProgress } from './export-progress.js';
import { viewToExport } from './export-png.js';

attach('features/export-html');

lend(commandParts, { exportHtml, exportSvg });

const HTML_PAGE_STYLE = [
  'body{font:14px/1.5 system-ui,-apple-system,Segoe UI,sans-serif;color:#1f2433;background:#f4f5f9;margin:0}',
  'header{padding:20px 28px;background:#fff;border-bottom:1px solid #e3e5ec}',
  'h1{font-size:20px;margin:0}',
  'main{padding:20px 28px;display:grid;gap:20px}',
  '#d{background:#fff;border:1px solid #e3e5ec;border-radius:10px;overflow:auto;max-height:80vh}',
  '#d svg{display:block;max-width:none}',
  'table{border-collapse:collapse;width:100%;background:#fff}',
  'td,th{border-bottom:1px solid #e3e5ec;padding:6px 10px;text-align:left;vertical-align:top}',
  'th{font-size:12px;color:#5b6275}',
  '.fields td{border:0;padding:1px 8px;font:12px monospace}',
  '.zoom{margin:0 0 8px}',
  'button{padding:4px 10px;border:1px solid #d0d4de;background:#fff;border-radius:6px;cursor:pointer}',
].join('');

// Sizes the diagram to its box and drives the zoom buttons; it reads nothing from the model.
const HTML_PAGE_SCRIPT = [
  "var box=document.getElementById('d'),svg=box.querySelector('svg'),w=parseFloat(svg.getAttribute('width'))||1600,k=1;",
  'function size(){svg.style.width=w*k+"px";svg.style.height="auto"}',
  'function fit(){k=Math.min(1,(box.clientWidth-2)/w);size()}',
  "document.getElementById('zin').onclick=function(){k*=1.25;size()};",
  "document.getElementById('zout').onclick=function(){k*=0.8;size()};",
  "document.getElementById('zfit').onclick=fit;fit();",
].join('');

// Every text of the page leaves the program, so it is masked as the picture is, then escaped.
function pageText(text) {
  return escapeHtml(redactSecrets(text ?? ''));
}

// The page as its pieces, with those of the picture, `svg`, in the middle.
function htmlPage(view, svg) {
  const onView = new Set(view.nodes.map((node) => node.element));
  const elements = model().elements.filter((element) => onView.has(element.id));
  const shown = new Set(elements.map((element) => element.id));
  const relationships = model().relationships.filter((rel) => shown.has(rel.source) && shown.has(rel.target));
  const nameOf = (id) => elementById(id)?.name ?? id;
  const elementRows = elements.map((element) => {
    const columns = element.columns || [];
    const fields = columns.length
      ? `<details><summary>${columns.length} fields</summary><table class="fields">${columns.map((column) => `<tr><td>${pageText(column.name)}</td><td>${pageText(column.data_type)}</td><td>${pageText(column.key)}</td></tr>`).join('')}</table></details>`
      : '';
    return `<tr><td><b>${pageText(element.name)}</b></td><td>${pageText(elementKindLabel(element))}</td><td>${pageText(element.technology)}</td><td>${pageText(element.description)}${fields}</td></tr>`;
  });
  const relationshipRows = relationships.map((rel) => `<tr><td>${pageText(nameOf(rel.source))}</td><td>${pageText(rel.label || relKindOf(rel.kind)?.verb || '')}</td><td>${pageText(nameOf(rel.target))}</td></tr>`);
  return [
    '<!doctype html><html lang="en"><head><meta charset="utf-8">',
    '<meta name="viewport" content="width=device-width, initial-scale=1">',
    `<title>${pageText(view.name)}</title><style>${HTML_PAGE_STYLE}</style></head><body>`,
    `<header><h1>${pageText(view.name)}</h1><div>${pageText(model().name)} · ${pageText(viewpointLabel(view.viewpoint))} · exported ${escapeHtml(new Date().toLocaleString())}</div>`,
    presentedDescription(view) ? `<p>${pageText(presentedDescription(view))}</p>` : '',
    '</header><main>',
    '<section><div class="zoom"><button id="zin">Zoom in</button> <button id="zout">Zoom out</button> <button id="zfit">Fit</button></div><div id="d">',
    ...svg,
    '</div></section>',
    `<section><h2>Elements (${elements.length})</h2><table><tr><th>Name</th><th>Kind</th><th>Technology</th><th>Description</th></tr>${elementRows.join('')}</table></section>`,
    `<section><h2>Relationships (${relationships.length})</h2><table><tr><th>From</th><th></th><th>To</th></tr>${relationshipRows.join('')}</table></section>`,
    `</main><script>${HTML_PAGE_SCRIPT}</script></body></html>`,
  ];
}

// The open view's picture, in its pieces, for a save that `page` turns into the file's pieces,
// with its progress in the toast; a refusal is told there too.
async function exportSvgText(what, fileName, filterName, extension, page = (svg) => svg) {
  let pieces;
  try {
    pieces = await page(await svgPiecesInParts({}, toastProgress(what)));
  } catch (error) {
    toast(errorText(error), 'error');
    return null;
  }
  return saveText(pieces, fileName, filterName, extension);
}

function exportHtml() {
  const view = viewToExport();
  if (!view) return undefined;
  return exportSvgText('web page', `${view.name}.html`, 'Web page', 'html', (svg) => htmlPage(view, svg));
}

// A large view's SVG goes without the faint shadow of each box: a viewer that draws a filter
// from a bitmap of its own (librsvg, and the tools built on it) took four times as long over
// the shadows of thousands of boxes as over all the rest of the picture.
function exportSvg() {
  const view = viewToExport();
  if (!view) return undefined;
  const large = (state.geometry?.rects.size ?? 0) > LARGE_VIEW;
  return exportSvgText('SVG', `${view.name}.svg`, 'SVG image', 'svg', async (pieces) => withPageFontsInParts(large ? await withoutShadows(pieces) : pieces));
}
