'use strict';

// A drawing made as text for a picture: while `drawnAsText` runs, the canvas's drawers build
// these elements instead of the page's, with the few methods of the page's elements they use
// (attributes, classes, children, copies, a simple query). A picture of a large view drawn into
// the page laid out, styled and measured some 150,000 elements that nobody sees, for seconds;
// these are only written out.

import { attach } from '../registry.js';

attach('base/picture-text');

export const SVG_NS = 'http://www.w3.org/2000/svg';

// Whether the drawers make text elements now; see `drawnAsText`.
export const pictureDrawing = { on: false, measure: null };

// `steps` (a generator) run a step at a time with the drawers making text elements, and only
// then: between steps the page draws its own canvas. `measure(text)` answers a text element's
// drawn width for those that ask it (see `getComputedTextLength`).
export function* drawnAsText(steps, measure = null) {
  for (;;) {
    const before = { ...pictureDrawing };
    Object.assign(pictureDrawing, { on: true, measure });
    let step;
    try {
      step = steps.next();
    } finally {
      Object.assign(pictureDrawing, before);
    }
    if (step.done) return step.value;
    yield step.value;
  }
}

class PictureText {
  constructor(data) {
    this.data = String(data);
    this.parentNode = null;
  }

  get nodeType() {
    return 3;
  }

  get nodeValue() {
    return this.data;
  }

  set nodeValue(value) {
    this.data = String(value);
  }

  get textContent() {
    return this.data;
  }

  cloneNode() {
    return new PictureText(this.data);
  }

  remove() {
    this.parentNode?.removeChild(this);
  }
}

const dataName = (key) => `data-${key.replace(/[A-Z]/g, (letter) => `-${letter.toLowerCase()}`)}`;

// An element of a page's drawing copied as a text element, so a drawer's template made before
// (a tile, a glyph) can go into a text drawing.
function copiedFromPage(node) {
  if (node.nodeType === 3) return new PictureText(node.data);
  if (node.nodeType === 11) return [...node.childNodes].map(copiedFromPage).filter(Boolean);
  if (node.nodeType !== 1) return null;
  const copy = new PictureElement(node.localName);
  for (const attribute of node.attributes) copy.setAttribute(attribute.name, attribute.value);
  for (const child of node.childNodes) {
    const made = copiedFromPage(child);
    if (made) copy.appendChild(made);
  }
  return copy;
}

function asChild(node) {
  if (node instanceof PictureElement || node instanceof PictureText) return node;
  if (typeof node === 'string' || typeof node === 'number') return new PictureText(node);
  return copiedFromPage(node);
}

class PictureClasses {
  constructor(element) {
    this.element = element;
  }

  names() {
    return (this.element.getAttribute('class') || '').split(/\s+/).filter(Boolean);
  }

  contains(name) {
    return this.names().includes(name);
  }

  add(...names) {
    const now = this.names();
    for (const name of names) if (!now.includes(name)) now.push(name);
    this.element.setAttribute('class', now.join(' '));
  }

  remove(...names) {
    const now = this.names().filter((name) => !names.includes(name));
    if (now.length) this.element.setAttribute('class', now.join(' '));
    else this.element.removeAttribute('class');
  }

  toggle(name, on = !this.contains(name)) {
    if (on) this.add(name);
    else this.remove(name);
    return on;
  }

  [Symbol.iterator]() {
    return this.names()[Symbol.iterator]();
  }
}

// One step of a selector: a tag, classes, an id, attributes present, equal or absent.
const COMPOUND = /^([a-z][\w-]*|\*)?((?:[.#][\w-]+|\[[\w-]+(?:="[^"]*")?\]|:not\(\[[\w-]+\]\))*)$/i;
const COMPOUND_PART = /([.#])([\w-]+)|\[([\w-]+)(?:="([^"]*)")?\]|:not\(\[([\w-]+)\]\)/g;

function compiledCompound(text) {
  const found = COMPOUND.exec(text);
  if (!found) throw new Error(`a drawing made as text cannot look for "${text}"`);
  const tag = found[1] && found[1] !== '*' ? found[1].toLowerCase() : null;
  const tests = [];
  for (const [, sign, name, attribute, value, absent] of found[2].matchAll(COMPOUND_PART)) {
    if (sign === '.') tests.push((element) => element.classList.contains(name));
    else if (sign === '#') tests.push((element) => element.getAttribute('id') === name);
    else if (attribute) tests.push(value === undefined ? (element) => element.hasAttribute(attribute) : (element) => element.getAttribute(attribute) === value);
    else tests.push((element) => !element.hasAttribute(absent));
  }
  return (element) => (!tag || element.localName === tag) && tests.every((test) => test(element));
}

const compiledSelectors = new Map();

// A selector list of compounds and descendant steps, as the drawers write them.
function compiledSelector(selector) {
  let compiled = compiledSelectors.get(selector);
  if (compiled) return compiled;
  const alternatives = selector.split(',').map((one) => one.trim().split(/\s+/).map(compiledCompound));
  compiled = (element) => alternatives.some((steps) => {
    if (!steps[steps.length - 1](element)) return false;
    let at = element.parentNode;
    for (let i = steps.length - 2; i >= 0; i -= 1) {
      while (at && !steps[i](at)) at = at.parentNode;
      if (!at) return false;
      at = at.parentNode;
    }
    return true;
  });
  compiledSelectors.set(selector, compiled);
  return compiled;
}

// `attributes` holds [name, value] pairs: a drawing's elements have a handful each, and a large
// picture's 150,000 of them each with a map of its own kept the collector busy.
export class PictureElement {
  constructor(tag) {
    this.localName = tag;
    this.attributes = [];
    this.childNodes = [];
    this.parentNode = null;
    // The kind a picture's writer found for it, under the kind of parent it was found under.
    this.kindIn = null;
    this.kind = null;
  }

  get nodeType() {
    return 1;
  }

  get tagName() {
    return this.localName;
  }

  get namespaceURI() {
    return SVG_NS;
  }

  // Never in the page: what a drawer would lend out of the page's drawing is its own.
  get isConnected() {
    return false;
  }

  setAttribute(name, value) {
    const text = String(value);
    for (const pair of this.attributes) {
      if (pair[0] === name) {
        pair[1] = text;
        return;
      }
    }
    this.attributes.push([name, text]);
  }

  getAttribute(name) {
    for (const [own, value] of this.attributes) if (own === name) return value;
    return null;
  }

  hasAttribute(name) {
    return this.getAttribute(name) !== null;
  }

  removeAttribute(name) {
    this.attributes = this.attributes.filter(([own]) => own !== name);
  }

  get classList() {
    return new PictureClasses(this);
  }

  get dataset() {
    const element = this;
    return new Proxy({}, {
      get: (_, key) => (typeof key === 'string' ? element.getAttribute(dataName(key)) ?? undefined : undefined),
      set: (_, key, value) => {
        element.setAttribute(dataName(key), value);
        return true;
      },
    });
  }

  get children() {
    return this.childNodes.filter((node) => node instanceof PictureElement);
  }

  get firstChild() {
    return this.childNodes[0] ?? null;
  }

  get lastChild() {
    return this.childNodes[this.childNodes.length - 1] ?? null;
  }

  get firstElementChild() {
    return this.children[0] ?? null;
  }

  get lastElementChild() {
    const children = this.children;
    return children[children.length - 1] ?? null;
  }

  siblingAt(step, elementsOnly) {
    const siblings = this.parentNode?.childNodes;
    if (!siblings) return null;
    for (let at = siblings.indexOf(this) + step; at >= 0 && at < siblings.length; at += step) {
      if (!elementsOnly || siblings[at] instanceof PictureElement) return siblings[at];
    }
    return null;
  }

  get nextSibling() {
    return this.siblingAt(1, false);
  }

  get previousSibling() {
    return this.siblingAt(-1, false);
  }

  get nextElementSibling() {
    return this.siblingAt(1, true);
  }

  get previousElementSibling() {
    return this.siblingAt(-1, true);
  }

  hasChildNodes() {
    return this.childNodes.length > 0;
  }

  insertBefore(node, before) {
    const child = asChild(node);
    if (Array.isArray(child)) {
      for (const one of child) this.insertBefore(one, before);
      return node;
    }
    if (!child) return node;
    child.parentNode?.removeChild(child);
    const at = before ? this.childNodes.indexOf(before) : -1;
    if (at >= 0) this.childNodes.splice(at, 0, child);
    else this.childNodes.push(child);
    child.parentNode = this;
    return node;
  }

  appendChild(node) {
    return this.insertBefore(node, null);
  }

  append(...nodes) {
    for (const node of nodes) this.insertBefore(node, null);
  }

  prepend(...nodes) {
    const first = this.firstChild;
    for (const node of nodes) this.insertBefore(node, first);
  }

  removeChild(node) {
    const at = this.childNodes.indexOf(node);
    if (at >= 0) this.childNodes.splice(at, 1);
    node.parentNode = null;
    return node;
  }

  remove() {
    this.parentNode?.removeChild(this);
  }

  replaceChildren(...nodes) {
    for (const child of this.childNodes) child.parentNode = null;
    this.childNodes = [];
    this.append(...nodes);
  }

  cloneNode(deep = false) {
    const copy = new PictureElement(this.localName);
    copy.attributes = this.attributes.map(([name, value]) => [name, value]);
    if (deep) for (const child of this.childNodes) copy.appendChild(child.cloneNode(true));
    return copy;
  }

  get textContent() {
    const nodes = this.childNodes;
    if (nodes.length === 1) return nodes[0].textContent;
    return nodes.map((child) => child.textContent).join('');
  }

  set textContent(text) {
    this.replaceChildren(...(text === '' || text == null ? [] : [String(text)]));
  }

  // Markup (a glyph's paths) read by the page's own parser, then copied.
  set innerHTML(markup) {
    const holder = document.createElementNS(SVG_NS, 'g');
    holder.innerHTML = markup;
    this.replaceChildren(...[...holder.childNodes].map(copiedFromPage).filter(Boolean));
  }

  matches(selector) {
    return compiledSelector(selector)(this);
  }

  closest(selector) {
    const test = compiledSelector(selector);
    for (let at = this; at; at = at.parentNode) if (test(at)) return at;
    return null;
  }

  * descendants() {
    for (const child of this.childNodes) {
      if (!(child instanceof PictureElement)) continue;
      yield child;
      yield* child.descendants();
    }
  }

  querySelectorAll(selector) {
    const test = compiledSelector(selector.replace(/^:scope\s*>\s*/, ''));
    const direct = /^:scope\s*>/.test(selector);
    return (direct ? this.children : [...this.descendants()]).filter(test);
  }

  querySelector(selector) {
    return this.querySelectorAll(selector)[0] ?? null;
  }

  getComputedTextLength() {
    return pictureDrawing.measure ? pictureDrawing.measure(this) : 0;
  }
}

// `s` of core.js while a drawing is made as text.
export function pictureElement(tag, attrs, children) {
  const element = new PictureElement(tag);
  for (const key in attrs) {
    const value = attrs[key];
    if (value === null || value === undefined || value === false || key.startsWith('on')) continue;
    if (key === 'dataset') {
      for (const name in value) element.setAttribute(dataName(name), value[name]);
    } else if (key === 'html') {
      element.innerHTML = value;
    } else if (key !== 'value' && key !== 'checked') {
      element.setAttribute(key, value === true ? '' : value);
    }
  }
  for (const child of children.flat(Infinity)) {
    if (child === null || child === undefined || child === false) continue;
    element.appendChild(child);
  }
  return element;
}
