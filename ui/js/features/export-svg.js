'use strict';

// The open view as a picture's text, the start of every picture that leaves the program: drawn as
// text by the canvas's own drawers from `textPictureParts`, so each is cleaned of handles and
// tooltips, coloured like the current theme and masked the same way (`redactSecrets`, the back
// end's own list), made in parts so the page keeps its turns, with the page's fonts written in.

import { attach } from '../registry.js';
import { afterPaint } from '../door.js';
import { redactSecrets, secretRulesCompiled } from '../secrets.js';
import { PictureElement, SVG_NS, drawnAsText } from '../base/picture-text.js';
import { LARGE_VIEW, currentView, defineFeature, elementById, state } from '../base/state.js';
import { viewRelationships, visibleColumns } from '../base/geometry.js';
import { drawnFontScale, measuredTextWidth } from '../base/text.js';
import { legendSvg } from '../drawing/styling.js';
import {
  canvasLayers, drawAgainInTurns, drawLaterBoxes, drawLaterLines, holdCanvas, releaseCanvas, renderCanvas,
  wholeDrawingSteps,
} from '../drawing/canvas.js';
import { routesSettled } from '../drawing/routing.js';
import { bytesBase64 } from './canvas-tools.js';

attach('features/export-svg');

// The computed styles copied onto every exported element, so the picture keeps the theme's
// look without the page's style sheets.
const BAKED = Object.freeze(['fill', 'fill-opacity', 'stroke', 'stroke-width', 'stroke-dasharray', 'stroke-opacity', 'opacity', 'font-family', 'font-size', 'font-weight', 'font-style', 'letter-spacing']);

const EXPORT_MARGIN = 32;

// A picture past this many shapes is refused: its text would run to hundreds of megabytes,
// more than the page can hold with the tab (and the PDF maker with it) still alive.
const PICTURE_MOST_SHAPES = 400_000;
// The shapes the canvas draws at full detail for a box, a listed field and a line (measured on
// the generated stress models).
const SHAPES_PER = Object.freeze({ box: 20, row: 6, line: 8 });
// How long one part of a picture's making holds the page before it gets a turn.
const PART_MS = 30;

// XML 1.0 allows no C0 control but tab, line feed and carriage return, nor U+FFFE and U+FFFF: a
// name holding one, serialised as it stands, makes the whole picture unreadable.
const XML_FORBIDDEN = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]/g;

export function xmlText(text) {
  return String(text ?? '').replace(XML_FORBIDDEN, '');
}

// What `xmlEscape` changes: most values of a drawing (numbers, classes, paths) hold none of it.
// The one escaper of the pictures' XML, for attribute values, texts and the style sheet alike.
const XML_ESCAPED = /[&<>"'\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]/;

export function xmlEscape(text) {
  const value = String(text ?? '');
  if (!XML_ESCAPED.test(value)) return value;
  return xmlText(value).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&apos;');
}

// A text drawn faint through `opacity` goes into the picture with the same faintness in its fill
// instead: a PDF writer draws an element with opacity as a group of its own, where the text
// becomes outlines, and the PDF loses it from its selectable text. A text with an outline keeps
// its opacity, as the outline would show through a fainter fill.
function bakedValues(element, computed, textOpacity) {
  const values = { ...computed };
  const opacity = parseFloat(values.opacity);
  if (element.localName === 'text' && opacity < 1 && values.stroke === 'none') {
    textOpacity.set(element, opacity);
    values.opacity = '1';
  }
  const faint = textOpacity.get(element.closest('text'));
  if (faint !== undefined) values['fill-opacity'] = String(Math.round(parseFloat(values['fill-opacity']) * faint * 1000) / 1000);
  return values;
}

// The attributes a style rule of the page can look at on a drawn shape, and those that give it a
// style of its own; the rest (where it stands, its size, its name, its element) leave it as it is.
const STYLING_ATTRIBUTES = new Set(['id', 'class', 'style', 'hidden', 'font', 'display', 'visibility', ...BAKED]);

// The computed values of `BAKED` for each element of a drawing, read once for all the elements
// that style alike: an element takes its values from its parent's and from the rules that match
// it, and the page's rules for the drawing look at an element's and its ancestors' tags, classes
// and ids, never at its siblings or its place among them. So elements of one tag and the same
// styling attributes under parents that style alike have the same values; the few under the
// pointer or with the focus (rules for a hovered box) are read for themselves. Reading each
// element's twelve values was a fifth of a large picture's making; a drawing of thousands of
// boxes has a few hundred kinds of element. `eachRead` reads every element for itself.
function sharedStyles({ eachRead = false } = {}) {
  const kindOfElement = new Map();
  const kinds = new Map();
  const own = new Set(document.querySelectorAll(':hover, :focus, :focus-within'));
  const read = (element) => {
    const computed = getComputedStyle(element);
    return Object.fromEntries(BAKED.map((name) => [name, computed.getPropertyValue(name)]));
  };
  return (element) => {
    if (eachRead || own.has(element)) {
      kindOfElement.set(element, -1 - kindOfElement.size);
      return read(element);
    }
    let key = `${kindOfElement.get(element.parentNode) ?? 'root'}\u0001${element.localName}`;
    for (const attribute of element.attributes) {
      if (STYLING_ATTRIBUTES.has(attribute.name)) key += `\u0001${attribute.name}=${attribute.value}`;
    }
    let kind = kinds.get(key);
    if (!kind) {
      kind = { id: kinds.size, values: read(element) };
      kinds.set(key, kind);
    }
    kindOfElement.set(element, kind.id);
    return kind.values;
  };
}

const writtenStyle = (values, names = BAKED) => names.map((name) => `${name}:${values[name]}`).join(';');

// The baked properties a picture's classes hold: all but the opacity, which stays on each element
// that has one, where the PDF maker looks for the texts it can only draw as outlines.
const CLASSED = Object.freeze(BAKED.filter((name) => name !== 'opacity'));

const VIEW_DRAWN_AGAIN = 'The view was drawn again while its picture was being made: export it again';

let pictureSerial = 0;

// The baked styles of one picture, each written once, as a class of the picture's `<style>`
// block: a drawing of thousands of boxes uses a few dozen styles, and written on each element
// they were three quarters of its text, which every reader (the PDF and PNG makers among them)
// parsed again for each element. The class names carry the picture's own serial, so pictures
// side by side in one page keep their own; a text's style has a class of its own ("t"), which
// tells `facesInSvg` the faces the texts use.
function pictureStyles() {
  pictureSerial += 1;
  const prefix = `q${pictureSerial.toString(36)}-`;
  const names = new Map();
  return {
    nameOf(style, text) {
      const key = `${text ? 't' : 's'}${style}`;
      let name = names.get(key);
      if (name === undefined) {
        name = `${prefix}${key[0]}${names.size}`;
        names.set(key, name);
      }
      return name;
    },
    sheet() {
      if (!names.size) return '';
      const rules = [...names].map(([key, name]) => `.${name}{${key.slice(1)}}`);
      return `<style>${xmlEscape(rules.join(''))}</style>`;
    },
  };
}

const isText = (element) => element.localName === 'text' || element.localName === 'tspan';

// `bake` a step at a time; each step yields how far the whole picture has come, from `from` to
// `to` over this part of its making. With `styles` (see `pictureStyles`) each copy is given its
// style's class instead of the style itself; either way its own inline style goes, as a style
// written on the element would outweigh the class.
// The two trees are walked side by side rather than listed first: the lists of a drawing of
// thousands of boxes took a quarter of a second in one step.
function* bakeParts(source, clone, from, to, styles = null, reading = {}) {
  const total = source.getElementsByTagName('*').length + 1;
  const sources = document.createTreeWalker(source, NodeFilter.SHOW_ELEMENT);
  const clones = document.createTreeWalker(clone, NodeFilter.SHOW_ELEMENT);
  const textOpacity = new Map();
  const computedOf = sharedStyles(reading);
  for (let i = 0, element = source, copy = clone; element && copy; i += 1, element = sources.nextNode(), copy = clones.nextNode()) {
    // A drawing replaced while its picture is made in parts has no style left to read.
    if (!element.isConnected) throw new Error(VIEW_DRAWN_AGAIN);
    const values = bakedValues(element, computedOf(element), textOpacity);
    if (!styles) {
      copy.setAttribute('style', writtenStyle(values));
    } else {
      if (copy.hasAttribute('style')) copy.removeAttribute('style');
      const name = styles.nameOf(writtenStyle(values, CLASSED), isText(element));
      const own = copy.getAttribute('class');
      copy.setAttribute('class', own ? `${own} ${name}` : name);
      if (values.opacity !== '1') copy.setAttribute('opacity', values.opacity);
      else if (copy.hasAttribute('opacity')) copy.removeAttribute('opacity');
    }
    yield from + ((to - from) * i) / total;
  }
}

// A picture is made a step at a time (a box cloned, an element's style read, a piece written),
// so that a large one can hand the page back between steps; for a small one the steps simply
// run one after another.
function atOnce(parts) {
  let step = parts.next();
  while (!step.done) step = parts.next();
  return step.value;
}

// Runs the steps in parts of about `PART_MS`, giving the page a turn (a frame, a key press)
// between parts and telling `progress` how far the picture has come.
async function inParts(parts, progress) {
  // The task that asks for the steps may have held the page already (the last part of drawing
  // the view again, before a picture's text is cleaned of its shadows): the first part gets a
  // turn of its own.
  await afterPaint();
  let since = performance.now();
  let step = parts.next();
  while (!step.done) {
    if (performance.now() - since >= PART_MS) {
      progress?.(step.value);
      await afterPaint();
      since = performance.now();
    }
    step = parts.next();
  }
  return step.value;
}

// What the canvas draws for working on the view, not for reading it: handles, rings, line hit
// areas and tooltips, the corner badges that open a box or its lineage, and the grips of a
// selected box, group or line.
const NOT_IN_PICTURES = '.handle, .sel-ring, .edge-hit, title, .drill-badge, .resize-grip, .pill-grip, .bound-grips, .bend-add, .bend-handle, .end-handle';

// Takes `NOT_IN_PICTURES` out of the copied drawing a layer's child at a time, yielding `at`:
// looked for in the whole copy at once, they held the page for a sixth of a second.
function* withoutWorkingShapes(clone, at) {
  for (const layer of [...clone.children]) {
    if (layer.matches(NOT_IN_PICTURES)) {
      layer.remove();
      continue;
    }
    for (const child of [...layer.children]) {
      if (child.matches(NOT_IN_PICTURES)) child.remove();
      else for (const found of child.querySelectorAll(NOT_IN_PICTURES)) found.remove();
      yield at;
    }
  }
}

// Each text keeps the width it has on the canvas whatever font draws the picture: an image, a
// slide or a page without the page's own font draws wider letters, which would run out of their
// pills and boxes and past the picture's edge.
function* keepTextWidths(source, clone, from, to) {
  const cloned = clone.querySelectorAll('text');
  const texts = source.querySelectorAll('text');
  for (let i = 0; i < texts.length; i += 1) {
    const length = texts[i].getComputedTextLength();
    if (length > 0) {
      cloned[i].setAttribute('textLength', String(Math.round(length * 100) / 100));
      cloned[i].setAttribute('lengthAdjust', 'spacingAndGlyphs');
    }
    yield from + ((to - from) * i) / texts.length;
  }
}

// A deep copy made a layer's child at a time: a whole large drawing copied at once holds the
// page for seconds.
function* cloneParts(viewport, from, to) {
  const clone = viewport.cloneNode(false);
  const layers = [...viewport.childNodes];
  for (const [i, layer] of layers.entries()) {
    const copy = clone.appendChild(layer.cloneNode(false));
    for (const child of layer.childNodes) {
      copy.appendChild(child.cloneNode(true));
      yield from + ((to - from) * i) / layers.length;
    }
  }
  return clone;
}

const SVG_NAMESPACE_ATTRIBUTE = ' xmlns="http://www.w3.org/2000/svg"';

// `element` written as XMLSerializer writes it, its children down to `depth` levels each in a
// step of its own; `out` is given each piece. A child written alone names the SVG namespace on
// its tag, which its parent has named already, so that is taken out again.
function* serializedParts(serializer, element, depth, out, nested = false) {
  const alone = (node) => {
    const text = serializer.serializeToString(node);
    const at = nested ? text.indexOf(SVG_NAMESPACE_ATTRIBUTE) : -1;
    return at >= 0 && at < text.indexOf('>') ? text.slice(0, at) + text.slice(at + SVG_NAMESPACE_ATTRIBUTE.length) : text;
  };
  if (depth === 0 || element.nodeType !== Node.ELEMENT_NODE || !element.hasChildNodes()) {
    out.push(alone(element));
    yield;
    return;
  }
  out.push(alone(element.cloneNode(false)).replace(/\/>$/, '>'));
  for (const child of element.childNodes) yield* serializedParts(serializer, child, depth - 1, out, true);
  out.push(`</${element.tagName}>`);
}

// The picture's making, step by step (see `atOnce` and `inParts`); each step yields how far it
// has come, from 0 to 1. `aspect` (width over height), when given, widens or heightens the
// picture around the drawing to that shape, so it fills a frame of that shape with the drawing
// fitted in its middle. The picture comes in pieces (see `svgText`): its `frame` (the viewBox),
// the `start` before the drawing (the root's tag, the definitions, the background), the drawing's
// `pieces`, each a `text`, and the `end` after it. Its styles are classes of one `<style>` block
// (see `pictureStyles`), an opacity below 1 written on its element, unless `inlineStyles` asks
// for each style written on its element, for a reader that keeps no style sheet; `eachRead` reads
// each element's style for itself (see `sharedStyles`).
function* pictureParts({ aspect = null, inlineStyles = false, eachRead = false } = {}) {
  const viewport = document.getElementById('viewport');
  const box = viewport.getBBox();
  const clone = yield* cloneParts(viewport, 0, 0.15);
  const styles = inlineStyles ? null : pictureStyles();
  yield* bakeParts(viewport, clone, 0.15, 0.65, styles, { eachRead });
  yield* keepTextWidths(viewport, clone, 0.65, 0.8);
  clone.removeAttribute('transform');
  yield* withoutWorkingShapes(clone, 0.8);
  clone.querySelector('#layer-overlay')?.replaceChildren();
  yield* secretRulesCompiled(0.8);
  const walker = document.createTreeWalker(clone, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    node.nodeValue = redactSecrets(node.nodeValue);
    yield 0.8;
  }
  const serializer = new XMLSerializer();
  // Each piece is cleaned as it is written: the whole text of a large picture at once would
  // hold the page for seconds.
  const drawing = [];
  const count = [...clone.childNodes].reduce((sum, layer) => sum + layer.childNodes.length + 1, 1);
  const out = { push: (text) => drawing.push({ text: xmlText(text) }) };
  const writing = serializedParts(serializer, clone, 2, out);
  for (let written = 1; !writing.next().done; written += 1) yield 0.8 + (0.2 * written) / count;
  return framedPicture(box, aspect, styles, drawing);
}

// The picture around its `drawing` (its pieces), the drawing's `box` and a margin framed, to
// `aspect` when given (see `pictureParts`).
function framedPicture(box, aspect, styles, drawing) {
  const background = getComputedStyle(document.body).getPropertyValue('--canvas-bg').trim();
  let x = box.x - EXPORT_MARGIN;
  let y = box.y - EXPORT_MARGIN;
  let w = box.width + 2 * EXPORT_MARGIN;
  let h = box.height + 2 * EXPORT_MARGIN;
  if (aspect > 0 && w / h < aspect) {
    x -= (h * aspect - w) / 2;
    w = h * aspect;
  } else if (aspect > 0) {
    y -= (w / aspect - h) / 2;
    h = w / aspect;
  }
  const defs = document.querySelector('#canvas > defs');
  return {
    frame: { x, y, w, h },
    start: [
      `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${x} ${y} ${w} ${h}" width="${Math.ceil(w)}" height="${Math.ceil(h)}">`,
      xmlText(defs ? new XMLSerializer().serializeToString(defs) : ''),
      xmlText(styles ? styles.sheet() : ''),
      `<rect x="${x}" y="${y}" width="${w}" height="${h}" fill="${xmlEscape(background)}"/>`,
    ],
    pieces: drawing,
    end: [xmlText(legendSvg(x + 8, y + 8)), '</svg>'],
  };
}

// The classes of `NOT_IN_PICTURES`, for a drawing made as text.
const WORKING_CLASSES = new Set(['handle', 'sel-ring', 'edge-hit', 'drill-badge', 'resize-grip', 'pill-grip', 'bound-grips', 'bend-add', 'bend-handle', 'end-handle']);

function isWorkingShape(element) {
  if (element.localName === 'title') return true;
  const classes = element.getAttribute('class');
  if (!classes) return false;
  for (const name of classes.split(' ')) if (WORKING_CLASSES.has(name)) return true;
  return false;
}

// The baked styles of a drawing made as text, read from the page for each kind of element (see
// `sharedStyles`: the tag and styling attributes, under a parent of one kind): each kind stands
// once in a hidden copy of its ancestors' kinds beside the canvas's own drawing, where the page's
// rules find it as they find the drawing's elements, and its values are read there.
function pageKinds(viewport) {
  const holder = document.createElementNS(SVG_NS, 'g');
  holder.setAttribute('display', 'none');
  viewport.after(holder);
  const root = { id: 0, stand: holder, values: null, children: new Map() };
  let made = 1;
  // The kinds under a parent kind are found by the tag, then by each styling attribute's name and
  // value in the element's order, one map after another: a key string made for each element
  // asked about (each text as it is measured, each element as its box is found) was 54 MB of the
  // 800 MB a picture of 10,000 tables allocated, and each megabyte brings the collector sooner.
  const stepOf = (steps, key) => {
    let step = steps.get(key);
    if (!step) {
      step = { kind: null, next: new Map() };
      steps.set(key, step);
    }
    return step;
  };
  // An element's kind is kept on it once its drawing is done (its box and its text each ask).
  const kindUnder = (parent, element) => {
    if (element.kindIn === parent) return element.kind;
    const pairs = element.attributes;
    let at = stepOf(parent.children, element.localName);
    for (let i = 0; i < pairs.length; i += 1) {
      const name = pairs[i][0];
      if (!STYLING_ATTRIBUTES.has(name)) continue;
      let values = at.next.get(name);
      if (!values) {
        values = new Map();
        at.next.set(name, values);
      }
      at = stepOf(values, pairs[i][1]);
    }
    let kind = at.kind;
    if (!kind) {
      const stand = document.createElementNS(SVG_NS, element.localName);
      for (const [name, value] of pairs) if (STYLING_ATTRIBUTES.has(name)) stand.setAttribute(name, value);
      parent.stand.append(stand);
      const computed = getComputedStyle(stand);
      kind = { id: made, stand, values: Object.fromEntries(BAKED.map((name) => [name, computed.getPropertyValue(name)])), children: new Map(), style: undefined };
      made += 1;
      at.kind = kind;
    }
    if (kept) {
      element.kindIn = parent;
      element.kind = kind;
    }
    return kind;
  };
  // The kind of an element wherever it stands in the drawing, its ancestors' kinds with it.
  const kindOf = (element) => kindUnder(element.parentNode ? kindOf(element.parentNode) : root, element);
  let kept = false;
  return {
    root,
    scales: new Map(),
    kindUnder,
    // From now on the drawing no longer changes.
    keep: () => {
      kept = true;
    },
    kindOf,
    done: () => holder.remove(),
  };
}

// The width a text of `kind` takes in the drawing, its spaces run together as the drawing's
// layout runs them ("Shop  [System]" draws one space), each kind keeping the widths of its
// texts. `scales` holds the picture's measures of how the SVG draws each font (see
// `drawnFontScale`), taken as the picture is made: a scale kept from before the page's fonts
// came in is that of another font.
function kindTextLength(kind, text, scales) {
  if (!kind.widths) {
    const { values } = kind;
    kind.font = `${values['font-style']} ${values['font-weight']} ${values['font-size']} ${values['font-family']}`;
    kind.spacing = parseFloat(values['letter-spacing']) || 0;
    if (!scales.has(kind.font)) scales.set(kind.font, drawnFontScale(kind.font) || 1);
    kind.widths = new Map();
  }
  let width = kind.widths.get(text);
  if (width === undefined) {
    width = measuredTextWidth(text.replace(/\s+/g, ' ').trim(), kind.font, kind.spacing, scales.get(kind.font));
    kind.widths.set(text, width);
  }
  return width;
}

// `redactSecrets` of each text of one picture, each distinct text masked once: a view of
// thousands of tables repeats its column types, keys and counts many times over.
function maskedTexts() {
  const masked = new Map();
  return (text) => {
    let answer = masked.get(text);
    if (answer === undefined) {
      answer = xmlEscape(redactSecrets(text));
      masked.set(text, answer);
    }
    return answer;
  };
}

// The words of one piece of a picture's text, joined once it is written. Their list serves every
// piece: emptied by its length, a list lets go of its room and grows again for the next piece,
// which for a large picture's thousands of boxes was as much garbage as the words themselves.
// Each word is a string.
class Words {
  constructor() {
    this.list = [];
    this.count = 0;
  }

  push(a, b, c, d, e) {
    const list = this.list;
    list[this.count++] = a;
    if (b === undefined) return;
    list[this.count++] = b;
    if (c === undefined) return;
    list[this.count++] = c;
    if (d === undefined) return;
    list[this.count++] = d;
    if (e !== undefined) list[this.count++] = e;
  }

  joined() {
    this.list.length = this.count;
    this.count = 0;
    return this.list.join('');
  }
}

// `element` of a drawing made as text written as the picture's text, pushed to `out` in words
// (see `Words`),
// the way `bakeParts` and `keepTextWidths` leave a copy of the page's drawing: each element its
// style's class, an opacity below 1 of its own, a text its drawn width; the working shapes left
// out and every text masked.
function writeElement(element, parent, faint, kinds, styles, out, mask) {
  if (isWorkingShape(element)) return;
  const kind = kinds.kindUnder(parent, element);
  let values = kind.values;
  const opacity = parseFloat(values.opacity);
  const text = element.localName === 'text';
  if (text && opacity < 1 && values.stroke === 'none') {
    faint = opacity;
    kind.unfaded ??= { ...values, opacity: '1' };
    values = kind.unfaded;
  }
  const fainter = faint !== undefined && (text || element.localName === 'tspan');
  // Its style: a class of the picture's `styles`, or, without them, written on the element. A
  // faint text's style follows from its kind and its faintness alone, so each kind keeps those
  // it has written: the thousands of faint texts of a large view each wrote theirs again.
  const written = fainter ? (kind.faint ??= new Map()) : null;
  let style = fainter ? written.get(faint) : kind.style;
  if (style === undefined) {
    const shown = fainter ? { ...values, 'fill-opacity': String(Math.round(parseFloat(values['fill-opacity']) * faint * 1000) / 1000) } : values;
    style = styles ? styles.nameOf(writtenStyle(shown, CLASSED), isText(element)) : xmlEscape(writtenStyle(shown));
    if (fainter) written.set(faint, style);
    else kind.style = style;
  }
  // The tag goes into `out` a word at a time, joined once with the rest of its box or line:
  // built up one attribute after another, each longer copy was garbage the moment the next was
  // made.
  out.push('<', element.localName);
  const pairs = element.attributes;
  for (let i = 0; i < pairs.length; i += 1) {
    const attribute = pairs[i][0];
    if (attribute === 'style' || attribute === 'class' || attribute === 'opacity' || attribute === 'textLength' || attribute === 'lengthAdjust') continue;
    out.push(' ', attribute, '="', xmlEscape(pairs[i][1]), '"');
  }
  const own = element.getAttribute('class');
  if (!styles) {
    if (own) out.push(' class="', xmlEscape(own), '"');
    out.push(' style="', style, '"');
  } else {
    // Escaping goes a character at a time, so the class and the style's name escape apart.
    if (own) out.push(' class="', xmlEscape(own), ' ', xmlEscape(style), '"');
    else out.push(' class="', xmlEscape(style), '"');
    if (values.opacity !== '1') out.push(' opacity="', xmlEscape(values.opacity), '"');
  }
  if (text) {
    const length = kindTextLength(kind, element.textContent, kinds.scales);
    if (length > 0) out.push(' textLength="', String(Math.round(length * 100) / 100), '" lengthAdjust="spacingAndGlyphs"');
  }
  const children = element.childNodes;
  if (!children.length) {
    out.push('/>');
    return;
  }
  out.push('>');
  const childFaint = text ? faint : fainter ? faint : undefined;
  for (let i = 0; i < children.length; i += 1) {
    const child = children[i];
    if (child instanceof PictureElement) writeElement(child, kind, childFaint, kinds, styles, out, mask);
    else out.push(mask(child.data));
  }
  out.push('</', element.localName, '>');
}

const numberOf = (element, name) => parseFloat(element.getAttribute(name)) || 0;

// The corners a shape of a drawing made as text covers, as the page's layout would measure them
// (a path by the points its commands pass through, a text by its drawn width and its font's
// height), in its own coordinates, each handed to `cover(x, y)`: a list of pairs for each of a
// large picture's shapes, and the lists of a path's numbers, were a tenth of what it allocated.
function coverShape(element, kind, scales, cover) {
  switch (element.localName) {
    case 'rect':
    case 'image':
    case 'svg':
    case 'use':
    case 'foreignObject':
      cover(numberOf(element, 'x'), numberOf(element, 'y'));
      cover(numberOf(element, 'x') + numberOf(element, 'width'), numberOf(element, 'y') + numberOf(element, 'height'));
      return;
    case 'circle':
      cover(numberOf(element, 'cx') - numberOf(element, 'r'), numberOf(element, 'cy') - numberOf(element, 'r'));
      cover(numberOf(element, 'cx') + numberOf(element, 'r'), numberOf(element, 'cy') + numberOf(element, 'r'));
      return;
    case 'ellipse':
      cover(numberOf(element, 'cx') - numberOf(element, 'rx'), numberOf(element, 'cy') - numberOf(element, 'ry'));
      cover(numberOf(element, 'cx') + numberOf(element, 'rx'), numberOf(element, 'cy') + numberOf(element, 'ry'));
      return;
    case 'line':
      cover(numberOf(element, 'x1'), numberOf(element, 'y1'));
      cover(numberOf(element, 'x2'), numberOf(element, 'y2'));
      return;
    case 'polygon':
    case 'polyline': {
      const values = (element.getAttribute('points') || '').split(/[\s,]+/).filter(Boolean).map(Number);
      for (let i = 0; i + 1 < values.length; i += 2) cover(values[i], values[i + 1]);
      return;
    }
    case 'path':
      coverPath(element.getAttribute('d') || '', cover);
      return;
    case 'text': {
      const values = kind.values;
      const size = parseFloat(values['font-size']) || 12;
      const width = kindTextLength(kind, element.textContent, scales);
      if (!(width > 0)) return;
      const anchor = element.getAttribute('text-anchor');
      const left = numberOf(element, 'x') - (anchor === 'middle' ? width / 2 : anchor === 'end' ? width : 0);
      cover(left, numberOf(element, 'y') - 0.96 * size);
      cover(left + width, numberOf(element, 'y') + 0.28 * size);
      return;
    }
    default:
  }
}

const PATH_COMMAND = /([MLHVCSQTAZ])([^MLHVCSQTAZ]*)/gi;
const PATH_NUMBER = /-?(?:\d+\.?\d*|\.\d+)(?:e[-+]?\d+)?/gi;
const PATH_STEPS = Object.freeze({ M: 2, L: 2, T: 2, H: 1, V: 1, C: 6, S: 4, Q: 4, A: 7, Z: 0 });

// The points a path's commands pass through (its ends and its curves' control points), each
// handed to `cover(x, y)`. A command's numbers are read into one list kept for the whole path.
function coverPath(d, cover) {
  const values = [];
  let x = 0;
  let y = 0;
  let startX = 0;
  let startY = 0;
  PATH_COMMAND.lastIndex = 0;
  for (let command = PATH_COMMAND.exec(d); command; command = PATH_COMMAND.exec(d)) {
    const letter = command[1];
    const upper = letter.toUpperCase();
    const relative = letter !== upper;
    if (upper === 'Z') {
      x = startX;
      y = startY;
      continue;
    }
    values.length = 0;
    const list = command[2];
    PATH_NUMBER.lastIndex = 0;
    for (let found = PATH_NUMBER.exec(list); found; found = PATH_NUMBER.exec(list)) values.push(Number(found[0]));
    const step = PATH_STEPS[upper];
    for (let i = 0; i < values.length; i += step) {
      // The numbers of this step: up to `step` of them, fewer at a short list's end.
      const count = Math.min(step, values.length - i);
      if (upper === 'H') x = relative ? x + values[i] : values[i];
      else if (upper === 'V') y = relative ? y + values[i] : values[i];
      else {
        // A step's pairs: an arc's end alone, any other's pairs of numbers, the last its end.
        let first = i;
        let pairs = 0;
        if (upper === 'A') {
          first = i + 5;
          pairs = 1;
        } else {
          pairs = count >> 1;
          // A lone number left at the list's end makes no point.
          if (!pairs) break;
        }
        const endX = values[first + 2 * (pairs - 1)];
        const endY = values[first + 2 * (pairs - 1) + 1];
        for (let j = 0; j + 1 < pairs; j += 1) {
          const px = values[first + 2 * j];
          const py = values[first + 2 * j + 1];
          cover(relative ? x + px : px, relative ? y + py : py);
        }
        x = relative ? x + endX : endX;
        y = relative ? y + endY : endY;
      }
      if (upper === 'M' && i === 0) {
        startX = x;
        startY = y;
      }
      cover(x, y);
    }
  }
}

const TRANSLATE = /^\s*translate\(\s*([-\d.e]+)[\s,]*([-\d.e]+)?\s*\)\s*$/;

// The box the shapes of a drawing made as text cover, working shapes with them, as the page's
// `getBBox` of the whole drawing measures it; a step for each box or line of a layer, each
// yielding how far it has come, from `from` to `to`.
function* drawingBoxParts(root, kinds, from, to) {
  const box = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity };
  // Where the shape being visited stands: `cover` is made once, not once a shape.
  let dx = 0;
  let dy = 0;
  const cover = (x, y) => {
    box.left = Math.min(box.left, x + dx);
    box.top = Math.min(box.top, y + dy);
    box.right = Math.max(box.right, x + dx);
    box.bottom = Math.max(box.bottom, y + dy);
  };
  const visit = (element, parent, fromX, fromY) => {
    if (element.localName === 'title' || element.localName === 'defs') return;
    const kind = kinds.kindUnder(parent, element);
    let atX = fromX;
    let atY = fromY;
    const transform = element.getAttribute('transform');
    const shift = transform && TRANSLATE.exec(transform);
    if (shift) {
      atX += Number(shift[1]);
      atY += Number(shift[2] || 0);
    }
    dx = atX;
    dy = atY;
    coverShape(element, kind, kinds.scales, cover);
    // A nested picture (a glyph) covers its own box, whatever it draws inside.
    if (element.localName === 'svg') return;
    const children = element.childNodes;
    for (let i = 0; i < children.length; i += 1) if (children[i] instanceof PictureElement) visit(children[i], kind, atX, atY);
  };
  const rootKind = kinds.kindUnder(kinds.root, root);
  const layers = root.children;
  const count = layers.reduce((sum, layer) => sum + layer.childNodes.length, 0) || 1;
  let done = 0;
  for (const layer of layers) {
    const layerKind = kinds.kindUnder(rootKind, layer);
    for (const child of layer.childNodes) {
      if (child instanceof PictureElement) visit(child, layerKind, 0, 0);
      done += 1;
      yield from + ((to - from) * done) / count;
    }
  }
  if (box.left > box.right) return { x: 0, y: 0, width: 0, height: 0 };
  return { x: box.left, y: box.top, width: box.right - box.left, height: box.bottom - box.top };
}

// The open view's picture drawn as text (see picture-text.js) from its geometry, its routes and
// the page's text measures, a step at a time (see `atOnce` and `inParts`): no element of it goes
// into the page, which lays out, styles and measures only one element for each kind of them.
// `whole` tells that the canvas shows the whole view, laid out: its box is then measured there.
// `aspect` and `inlineStyles` are those of `pictureParts`.
function* textPictureParts({ aspect = null, inlineStyles = false } = {}, whole = false) {
  const viewport = document.getElementById('viewport');
  const view = currentView();
  const geometry = state.geometry;
  const root = new PictureElement('g');
  for (const attribute of viewport.attributes) if (attribute.name !== 'transform' && attribute.name !== 'style') root.setAttribute(attribute.name, attribute.value);
  // The layers in the canvas's order, drawn into in the order `canvasLayers` names them.
  const copies = new Map();
  for (const layer of viewport.children) {
    const copy = root.appendChild(new PictureElement(layer.localName));
    for (const attribute of layer.attributes) copy.setAttribute(attribute.name, attribute.value);
    copies.set(layer, copy);
  }
  const layers = canvasLayers().map((layer) => copies.get(layer));
  const kinds = pageKinds(viewport);
  try {
    const measure = (text) => kindTextLength(kinds.kindOf(text), text.textContent, kinds.scales);
    const steps = drawnAsText(wholeDrawingSteps(layers), measure);
    for (let step = exportingStep(steps); !step.done; step = exportingStep(steps)) {
      if (currentView() !== view || state.geometry !== geometry) throw new Error(VIEW_DRAWN_AGAIN);
      yield 0.5 * step.value;
    }
    layers[4].replaceChildren();
    kinds.keep();
    const box = whole ? viewport.getBBox() : yield* drawingBoxParts(root, kinds, 0.5, 0.6);
    yield* secretRulesCompiled(0.6);
    const styles = inlineStyles ? null : pictureStyles();
    const mask = maskedTexts();
    const rootKind = kinds.kindUnder(kinds.root, root);
    const drawing = [];
    const out = { push: (text) => drawing.push({ text }) };
    let tag = '<g';
    for (const [name, value] of root.attributes) tag += ` ${name}="${xmlEscape(value)}"`;
    out.push(`${tag}>`);
    const count = layers.reduce((sum, layer) => sum + layer.childNodes.length, 0) || 1;
    let written = 0;
    const words = new Words();
    for (const layer of root.children) {
      const layerKind = kinds.kindUnder(rootKind, layer);
      let open = `<${layer.localName}`;
      for (const [name, value] of layer.attributes) if (name !== 'style' && name !== 'class') open += ` ${name}="${xmlEscape(value)}"`;
      const own = layer.getAttribute('class');
      if (styles) {
        const name = styles.nameOf(writtenStyle(layerKind.values, CLASSED), false);
        out.push(`${open} class="${xmlEscape(own ? `${own} ${name}` : name)}">`);
      } else {
        out.push(`${open}${own ? ` class="${xmlEscape(own)}"` : ''} style="${xmlEscape(writtenStyle(layerKind.values))}">`);
      }
      for (const child of layer.childNodes) {
        // A box or a line is one piece of the picture's text.
        if (child instanceof PictureElement) writeElement(child, layerKind, undefined, kinds, styles, words, mask);
        if (words.count) out.push(words.joined());
        written += 1;
        yield 0.6 + (0.4 * written) / count;
      }
      out.push(`</${layer.localName}>`);
    }
    out.push('</g>');
    return framedPicture(box, aspect, styles, drawing);
  } finally {
    kinds.done();
  }
}

// A step of a drawing made for a picture: the view drawn whole at full detail (`state.exporting`)
// during the step, and only then, so the canvas's own drawing between steps is as it was.
function exportingStep(steps) {
  const before = state.exporting;
  state.exporting = true;
  try {
    return steps.next();
  } finally {
    state.exporting = before;
  }
}

// The picture's text as its pieces, the root's tag first.
export function svgPieces({ start, pieces, end }) {
  return [...start, ...pieces.map((piece) => piece.text), ...end];
}

// The picture's whole text.
function svgText(picture) {
  return svgPieces(picture).join('');
}

// Whether a picture is made from a copy of the canvas's drawing, as the pictures were made
// before they were drawn as text: each element's style read for that element (`eachRead`), to
// compare a picture with.
const fromCanvas = ({ eachRead = false } = {}) => eachRead;

// Whether the canvas shows the whole open view, every box at full detail.
const canvasShowsAll = () => !!state.geometry && state.geometry.rects.size <= LARGE_VIEW;

// The open view's picture at once (see `buildSvgInParts`).
export function buildSvg(options = {}) {
  if (fromCanvas(options)) {
    if (state.exporting || canvasShowsAll()) return svgText(atOnce(pictureParts(options)));
    state.exporting = true;
    try {
      renderCanvas();
      return svgText(atOnce(pictureParts(options)));
    } finally {
      state.exporting = false;
      renderCanvas();
    }
  }
  holdCanvas();
  try {
    return svgText(atOnce(textPictureParts(options, canvasShowsAll())));
  } finally {
    if (releaseCanvas() || !canvasShowsAll()) renderCanvas();
  }
}

// The faces of the page's own fonts, from its style sheets' @font-face rules: family, weight,
// style and the file's address.
function pageFontFaces() {
  const faces = [];
  for (const sheet of document.styleSheets) {
    let rules = [];
    try {
      rules = sheet.cssRules;
    } catch {
      continue;
    }
    for (const rule of rules) {
      if (!(rule instanceof CSSFontFaceRule)) continue;
      const family = rule.style.getPropertyValue('font-family').trim().replace(/^["']|["']$/g, '');
      const url = /url\(\s*["']?([^"')]+)["']?\s*\)/.exec(rule.style.getPropertyValue('src'))?.[1];
      if (!family || !url || url.startsWith('data:')) continue;
      faces.push({
        family,
        weight: parseInt(rule.style.getPropertyValue('font-weight'), 10) || 400,
        style: rule.style.getPropertyValue('font-style').trim() || 'normal',
        url: new URL(url, sheet.href || document.baseURI).href,
      });
    }
  }
  return faces;
}

// The face a browser takes for `weight` among `faces` of one family (the CSS font matching
// order): the weight itself; from 400 to 500 the heavier ones up to 500, then the lighter, then
// the heavier; below 400 the lighter first; above 500 the heavier first.
function faceForWeight(faces, weight) {
  const exact = faces.find((face) => face.weight === weight);
  if (exact) return exact;
  const lighter = faces.filter((face) => face.weight < weight).sort((a, b) => b.weight - a.weight);
  const heavier = faces.filter((face) => face.weight > weight).sort((a, b) => a.weight - b.weight);
  if (weight >= 400 && weight <= 500) {
    const upTo500 = heavier.filter((face) => face.weight <= 500);
    return [...upTo500, ...lighter, ...heavier.filter((face) => face.weight > 500)][0];
  }
  return (weight < 400 ? [...lighter, ...heavier] : [...heavier, ...lighter])[0];
}

// The styles of the texts of `svg`: written on each text, or as the text classes of its style
// block (see `pictureStyles`).
const TEXT_STYLES = /<(?:text|tspan)\b[^>]*\sstyle="([^"]*)"|\.q[0-9a-z]+-t\d+\{([^}]*)\}/g;

// The page's faces the texts of `svg` are drawn in: the family each text names first, at its
// weight.
function facesInSvg(svg, faces) {
  const used = new Set();
  // The one expression read along each piece rather than `matchAll`, which makes a copy of it for
  // every piece of a picture's thousands.
  TEXT_STYLES.lastIndex = 0;
  for (let found = TEXT_STYLES.exec(svg); found; found = TEXT_STYLES.exec(svg)) {
    const style = found[1] ?? found[2];
    const family = /font-family:\s*(?:&quot;|")?([^;,&"]+)/.exec(style)?.[1]?.trim();
    const weight = parseInt(/font-weight:\s*(\d+)/.exec(style)?.[1] || '400', 10);
    const own = faces.filter((face) => face.family === family && face.style === 'normal');
    const face = own.length ? faceForWeight(own, weight) : null;
    if (face) used.add(face);
  }
  return faces.filter((face) => used.has(face));
}

const FONT_DATA = new Map();

function fontType(url) {
  const extension = /\.(\w+)(?:[?#].*)?$/.exec(url)?.[1]?.toLowerCase();
  return { woff: { type: 'font/woff', format: 'woff' }, ttf: { type: 'font/ttf', format: 'truetype' }, otf: { type: 'font/otf', format: 'opentype' } }[extension] || { type: 'font/woff2', format: 'woff2' };
}

async function fontDataUrl(url) {
  if (!FONT_DATA.has(url)) {
    FONT_DATA.set(url, (async () => {
      const response = await fetch(url);
      if (!response.ok) throw new Error(`could not read the font ${url}`);
      return `data:${fontType(url).type};base64,${bytesBase64(new Uint8Array(await response.arrayBuffer()))}`;
    })());
  }
  try {
    return await FONT_DATA.get(url);
  } catch (error) {
    FONT_DATA.delete(url);
    throw error;
  }
}

// The definitions that embed `faces` in a picture.
async function fontDefinitions(faces) {
  const rules = await Promise.all(faces.map(async (face) => {
    const family = face.family.replace(/["\\]/g, '');
    return `@font-face{font-family:"${family}";font-style:${face.style};font-weight:${face.weight};src:url(${await fontDataUrl(face.url)}) format("${fontType(face.url).format}")}`;
  }));
  return `<defs><style>${rules.join('')}</style></defs>`;
}

// The SVG with the page's own faces that its texts use written into it, so any viewer draws
// them in the font the page measured them in rather than in one of its own, wider or narrower.
export async function withPageFonts(svg) {
  const faces = facesInSvg(svg, pageFontFaces());
  if (!faces.length) return svg;
  const root = /<svg\b[^>]*>/.exec(svg);
  if (!root) return svg;
  const at = root.index + root[0].length;
  return `${svg.slice(0, at)}${await fontDefinitions(faces)}${svg.slice(at)}`;
}

// `withPageFonts` for a picture's text in pieces (see `svgPieces`), read a piece at a time.
export async function withPageFontsInParts(pieces) {
  const faces = pageFontFaces();
  const used = new Set();
  await inParts(eachPiece(pieces, (piece) => {
    for (const face of facesInSvg(piece, faces)) used.add(face);
  }));
  if (!used.size) return pieces;
  return [pieces[0], await fontDefinitions(faces.filter((face) => used.has(face))), ...pieces.slice(1)];
}

// Steps of `inParts` that hand each piece to `read`.
function* eachPiece(pieces, read) {
  for (const [at, piece] of pieces.entries()) {
    read(piece, at);
    yield at / pieces.length;
  }
}

// What a picture of the open view would draw: its boxes, the field rows they list and its lines,
// and about how many shapes those make at full detail.
function pictureSize() {
  const view = currentView();
  const geometry = state.geometry;
  if (!view || !geometry) return { boxes: 0, rows: 0, lines: 0, shapes: 0 };
  let rows = 0;
  for (const id of geometry.rects.keys()) {
    const element = elementById(id);
    if (element?.columns?.length) rows += visibleColumns(element, view).length;
  }
  const boxes = geometry.rects.size;
  const lines = viewRelationships(geometry).length;
  return { boxes, rows, lines, shapes: SHAPES_PER.box * boxes + SHAPES_PER.row * rows + SHAPES_PER.line * lines };
}

export const count = (n) => n.toLocaleString('en-US');

// Why the open view is refused as a picture, or null when it can be made.
function pictureRefusal() {
  const { boxes, rows, shapes } = pictureSize();
  if (shapes <= PICTURE_MOST_SHAPES) return null;
  return `This view is too large for one picture: it draws about ${count(Math.round(shapes / 1000) * 1000)} shapes (${count(boxes)} boxes, ${count(rows)} fields) and a picture holds up to ${count(PICTURE_MOST_SHAPES)}. Show fewer fields (the view's Table fields: Keys only or Names only) or export a smaller view.`;
}

// `buildSvgInParts`'s picture in its pieces (see `pictureParts`).
export async function pictureInParts(options = {}, progress = null) {
  const refusal = pictureRefusal();
  if (refusal) throw new Error(refusal);
  progress?.(0);
  await afterPaint();
  // Lines routed around the boxes take their automatic paths, through the boxes, until the plan
  // of their routes is done and drawn: the picture waits for it.
  await routesSettled();
  // The texts are measured in the page's own fonts, once they are in.
  await document.fonts?.ready;
  if (!fromCanvas(options)) {
    holdCanvas();
    try {
      return await inParts(textPictureParts(options, canvasShowsAll()), progress);
    } finally {
      // The whole drawing's routes and ports were worked out for the picture: a large view
      // draws those in sight again, and whatever changed meanwhile.
      if (releaseCanvas() || !canvasShowsAll()) await drawAgainInTurns();
    }
  }
  const whole = !state.exporting && state.geometry && state.geometry.rects.size > LARGE_VIEW;
  const viewport = document.getElementById('viewport');
  try {
    if (whole) {
      state.exporting = true;
      // The whole drawing is laid out for the picture but not painted: each frame would paint
      // all of it again as it grows, for seconds a frame once thousands of boxes are in; nor
      // does a frame lay it out (see `grownInParts`).
      viewport?.style.setProperty('visibility', 'hidden');
      document.getElementById('canvas')?.style.setProperty('content-visibility', 'hidden');
      renderCanvas({ later: true });
    }
    holdCanvas();
    if (!whole) return await inParts(pictureParts(options), progress);
    const lines = viewRelationships(state.geometry).length || 1;
    await grownInParts(viewport, drawLaterLines, (left) => progress?.(0.1 * (1 - left / lines)));
    const boxes = state.geometry.rects.size;
    await grownInParts(viewport, drawLaterBoxes, (left) => progress?.(0.1 + 0.2 * (1 - left / boxes)));
    return await inParts(pictureParts(options), (done) => progress?.(0.3 + 0.7 * done));
  } finally {
    // The whole drawing is taken down a slice at a time while still held and hidden, as it was
    // put up.
    if (whole) await takeDownInParts();
    const missed = releaseCanvas();
    if (whole) state.exporting = false;
    viewport?.style.removeProperty('visibility');
    document.getElementById('canvas')?.style.removeProperty('content-visibility');
    // A large view back to what is on screen, and whatever changed while the picture was made.
    if (whole || missed) await drawAgainInTurns();
  }
}

// How long one part of drawing the hidden picture draws; it then lays out what it drew, which
// takes about as long again.
const GROW_PART_MS = 15;

// Draws the hidden drawing's lines or boxes left for later (`draw`, see `drawLaterBoxes`) a part
// at a time, telling `progress` how many are left. The canvas skips the drawing in its frames
// meanwhile (`content-visibility`), where each frame laid out and painted it whole again, 0.1 s
// to 0.4 s a frame and more as it grew; a part lays out only what it added instead, so the work
// of a part stays the same however far the drawing has come and the picture finds it laid out.
async function grownInParts(viewport, draw, progress) {
  for (let left = draw(GROW_PART_MS); left !== 0; left = draw(GROW_PART_MS)) {
    if (left === null) throw new Error(VIEW_DRAWN_AGAIN);
    progress(left);
    viewport.getBBox();
    await afterPaint();
  }
}

async function takeDownInParts() {
  for (const layer of canvasLayers()) {
    while (layer?.lastChild) {
      const until = performance.now() + PART_MS;
      while (layer.lastChild && performance.now() < until) layer.lastChild.remove();
      await afterPaint();
    }
  }
}

// `buildSvg` for an export the user waits on: refused in words past what a picture holds, and
// made in parts, a large view's lines and boxes drawn a slice at a time, so the page keeps
// answering while `progress` (given how far it has come, 0 to 1) shows it.
export async function buildSvgInParts(options = {}, progress = null) {
  return svgText(await pictureInParts(options, progress));
}

// The same picture's text in its pieces, for a save that sends it a piece at a time.
export async function svgPiecesInParts(options = {}, progress = null) {
  return svgPieces(await pictureInParts(options, progress));
}

// A PDF reader draws a filtered shape from a bitmap of it, which blurs when zoomed in; the PDF's
// boxes go without their faint shadow and stay sharp (and so do a PNG's, see `drawPng`).
export async function withoutShadows(pieces) {
  const plain = [];
  await inParts(eachPiece(pieces, (piece) => plain.push(piece.replace(/ filter="url\(#shadow\)"/g, ''))));
  return plain;
}

defineFeature('export', { keys: { exporting: false } });
