'use strict';

// The view as a PNG: the page makes the picture's text and the back end draws the bitmap and
// writes the bytes; also what every picture saved as a bitmap shares (the open view to export,
// the save and its "Saved" line).

import { attach, lend } from '../registry.js';
import { bridge } from '../door.js';
import { toast } from '../base/dom.js';
import { currentView } from '../base/state.js';
import { call, errorText, invoke } from '../base/backend.js';
import { commandParts } from '../shell/commands.js';
import { count, pictureInParts, svgPieces, withoutShadows } from './export-svg.js';
import { toastProgress, whileMaking } from './export-progress.js';

attach('features/export-png');

lend(commandParts, { exportPng });

const PNG_LONGEST_SIDE = 16000;
// A PNG of more pixels is drawn smaller: the browser holds a bitmap of 229 million pixels only
// for minutes, with the page still, and some not at all.
const PNG_MOST_PIXELS = 32_000_000;

// The first width and height attributes standing next to each other: the root's own.
export function svgPixelSize(svg, fallback = { width: 1600, height: 1000 }) {
  const found = /\swidth="(\d+)"\s+height="(\d+)"/.exec(svg);
  return found ? { width: parseInt(found[1], 10), height: parseInt(found[2], 10) } : { ...fallback };
}

// The view as a loaded image drawn at `scale` (see `drawPng`, which also takes `how`), with the
// drawing's width and height: a bitmap the back end drew, not the picture's text, which the
// browser draws in one go however long that holds the page.
export async function viewImage(scale, options = {}, progress = null, how = {}) {
  const { png, picture } = await drawPng(scale, options, progress, how);
  const image = new Image();
  await new Promise((resolve, reject) => {
    image.onload = resolve;
    image.onerror = () => reject(new Error('could not render the view'));
    image.src = png;
  });
  return { image, ...picture };
}

// The view as a PNG: `png` its data URL, `width` and `height` its pixels, `wanted` the size at
// `scale` when the picture had to be drawn smaller than that, and `picture` the size of the
// drawing itself. The page makes the picture's text in parts and the back end draws the bitmap
// from it, in the page's own fonts: drawn by the browser, in tiles, the bitmap of a large view
// still held the page for half a second at a time as its script heap filled and was swept.
// `keep` leaves the PNG in the back end, `png` then a text in pieces a save carries back.
// `fit`, when given, answers the scale from the drawing's size in the place of `scale`.
export async function drawPng(scale = 2, options = {}, progress = null, { keep = false, fit = null } = {}) {
  const picture = await pictureInParts(options, (done) => progress?.(0.6 * done));
  const { width, height } = svgPixelSize(picture.start[0]);
  if (fit) scale = fit({ width, height });
  const k = Math.min(scale, PNG_LONGEST_SIDE / Math.max(width, height), Math.sqrt(PNG_MOST_PIXELS / (width * height)));
  const pixels = { width: Math.ceil(width * k), height: Math.ceil(height * k) };
  // The back end's drawing of a filter costs the whole bitmap for each shape, minutes for the
  // shadows of thousands of boxes: the bitmap goes without them, as the PDF does.
  const svg = bridge.textInPieces(await withoutShadows(svgPieces(picture)));
  const drawn = invoke('render_png', { svg, ...pixels }, { keepReply: keep });
  const png = await whileMaking(drawn, progress, 0.6);
  const wanted = k < scale ? { width: Math.ceil(width * scale), height: Math.ceil(height * scale) } : null;
  return { png, ...pixels, wanted, picture: { width, height } };
}

export async function renderPng(scale = 2, options = {}, progress = null) {
  return (await drawPng(scale, options, progress)).png;
}

export function fitCanvasText(context, text, width) {
  if (context.measureText(text).width <= width) return text;
  const characters = [...text];
  while (characters.length > 1 && context.measureText(`${characters.join('')}…`).width > width) characters.pop();
  return `${characters.join('').trimEnd()}…`;
}

// `base64`: the PNG's data URL, or a text in pieces (one the back end kept, see `drawPng`).
async function saveBinary(base64, fileName, note = '') {
  // A PNG of a large view is tens of megabytes of Base64: sent in pieces, as a picture's text is.
  const content = typeof base64 === 'string' ? bridge.textInPieces([base64]) : base64;
  const path = await call('save_binary', { base64: content, fileName, filterName: 'PNG image', extension: 'png' });
  if (path) toast(`Saved ${path}${note}`);
  return path;
}

// The open view, or null after telling the user to open one.
// The open view when it holds something to draw: a picture of an empty view is a blank page, so
// it is refused in words instead of saved.
export function viewToExport() {
  const view = currentView();
  if (!view) {
    toast('Open a view first');
    return null;
  }
  if (!view.nodes?.length) {
    toast('This view is empty: add boxes to it (or open another view) before exporting a picture', 'error');
    return null;
  }
  return view;
}

// `draw` answers the PNG's data URL, or that and a note the "Saved" line adds.
export async function exportPicture(draw, fileName) {
  let picture;
  try {
    picture = await draw();
  } catch (error) {
    toast(errorText(error), 'error');
    return null;
  }
  const { png, note = '' } = typeof picture === 'string' ? { png: picture } : picture;
  // A failing save has shown its own toast already.
  return saveBinary(png, fileName, note).catch(() => null);
}

function exportPng() {
  const view = viewToExport();
  if (!view) return undefined;
  return exportPicture(async () => {
    // Left in the back end, which drew it: brought to the page only to go back to be saved.
    const { png, width, height, wanted } = await drawPng(2, {}, toastProgress('PNG'), { keep: true });
    const note = wanted
      ? `, drawn at ${count(width)} × ${count(height)} pixels: twice the view's size (${count(wanted.width)} × ${count(wanted.height)}) is more than one picture holds`
      : '';
    return { png, note };
  }, `${view.name}.png`);
}
