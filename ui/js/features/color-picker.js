'use strict';

// A small RGB colour picker in a popover: a slider and a number per channel, a hex field, the
// system's own colour dialog and the recent colours. Every colour it reports is "#rrggbb", so a
// picked colour reaches a style attribute only in that form.

import { attach, lend } from '../registry.js';
import { PROPERTY_KEYS } from '../property-keys.js';
import { h } from '../base/dom.js';
import { defineFeature, previewRecord, relById } from '../base/state.js';
import { stylingParts } from '../drawing/styling.js';
import { edgeStyle, lineColor } from '../drawing/edges.js';
import { redrawChangedRecords } from '../drawing/canvas.js';
import { popover } from '../shell/help.js';
import { inspectorParts, sendEdit } from '../panels/inspector.js';

attach('features/color-picker');
lend(stylingParts, { colorPicker });
lend(inspectorParts, { openColorPicker, recentColors });

const FALLBACK_RGB = Object.freeze([37, 99, 235]);
const RECENT_KEY = 'quav-studio-colors';
const COMMIT_DELAY = 450;

export function rgbHex([r, g, b]) {
  const part = (channel) => Math.min(255, Math.max(0, Math.round(Number(channel) || 0))).toString(16).padStart(2, '0');
  return `#${part(r)}${part(g)}${part(b)}`;
}

export function hexRgb(text) {
  const found = String(text ?? '')
    .trim()
    .match(/^#?([0-9a-f]{3}|[0-9a-f]{6})$/i);
  if (!found) return null;
  const digits = found[1].length === 3 ? [...found[1]].map((digit) => digit + digit).join('') : found[1];
  return [0, 2, 4].map((at) => parseInt(digits.slice(at, at + 2), 16));
}

export function recentColors() {
  try {
    const list = JSON.parse(localStorage.getItem(RECENT_KEY) || '[]');
    return Array.isArray(list) ? list.filter((colour) => typeof colour === 'string' && /^#[0-9a-f]{6}$/i.test(colour)) : [];
  } catch {
    return [];
  }
}

export function addRecentColor(hex) {
  const list = [hex, ...recentColors().filter((colour) => colour !== hex)].slice(0, 10);
  try {
    localStorage.setItem(RECENT_KEY, JSON.stringify(list));
  } catch {
    // Without storage the recent colours are simply not kept.
  }
  return list;
}

export function resolvedColor(css) {
  const probe = h('span', { 'aria-hidden': 'true' });
  probe.style.display = 'none';
  probe.style.color = css;
  document.body.append(probe);
  const numbers = (getComputedStyle(probe).color.match(/[\d.]+/g) || []).map(Number);
  probe.remove();
  return rgbHex(numbers.length >= 3 ? numbers.slice(0, 3) : FALLBACK_RGB);
}

export function colorPicker(anchor, initial, { preview = () => {}, commit = () => {}, title = 'Custom line colour' } = {}) {
  let rgb = hexRgb(initial) || [...FALLBACK_RGB];
  let timer = 0;
  const swatch = h('div', { class: 'cp-preview' });
  const hexField = h('input', { class: 'cp-hex', type: 'text', maxlength: '7', spellcheck: 'false', 'aria-label': 'Hex colour' });
  const native = h('input', { class: 'cp-native', type: 'color', title: 'System colour picker' });
  const channels = ['R', 'G', 'B'].map((label, index) => {
    const range = h('input', { type: 'range', min: '0', max: '255', step: '1', 'aria-label': label });
    const number = h('input', { type: 'number', min: '0', max: '255', 'aria-label': `${label} value` });
    range.addEventListener('input', () => setChannel(index, range.value));
    number.addEventListener('input', () => {
      if (number.value === '') return;
      setChannel(index, number.value);
    });
    return { label, range, number };
  });

  function paint() {
    const hex = rgbHex(rgb);
    swatch.style.background = hex;
    if (document.activeElement !== hexField) hexField.value = hex;
    native.value = hex;
    channels.forEach(({ range, number }, index) => {
      range.value = String(rgb[index]);
      if (document.activeElement !== number) number.value = String(rgb[index]);
      const low = [...rgb];
      const high = [...rgb];
      low[index] = 0;
      high[index] = 255;
      range.style.background = `linear-gradient(to right, ${rgbHex(low)}, ${rgbHex(high)})`;
    });
  }

  function changed(next) {
    rgb = next;
    paint();
    const hex = rgbHex(rgb);
    preview(hex);
    clearTimeout(timer);
    timer = setTimeout(() => commit(rgbHex(rgb)), COMMIT_DELAY);
  }

  function setChannel(index, value) {
    const number = Number(value);
    const next = [...rgb];
    next[index] = Number.isFinite(number) ? Math.min(255, Math.max(0, Math.round(number))) : 0;
    changed(next);
  }

  hexField.addEventListener('input', () => {
    const read = hexRgb(hexField.value);
    if (read) changed(read);
  });
  native.addEventListener('input', () => {
    const read = hexRgb(native.value);
    if (read) changed(read);
  });

  const box = popover(
    anchor,
    () => {
      const recent = recentColors();
      return [
        h('div', { class: 'pop-head' }, title),
        h('div', { class: 'cp-top' }, swatch, hexField, native),
        ...channels.map(({ label, range, number }) => h('div', { class: 'cp-row' }, h('span', {}, label), range, number)),
        recent.length ? h('div', { class: 'pop-head' }, 'Recent') : null,
        recent.length
          ? h(
              'div',
              { class: 'color-row' },
              recent.map((colour) => {
                const button = h('button', { type: 'button', class: 'swatch-btn', title: colour, onclick: () => changed(hexRgb(colour)) });
                button.style.background = colour;
                return button;
              }),
            )
          : null,
      ];
    },
    'color-pop',
  );
  paint();
  return box;
}

// The line colour editor's custom button: previews go into the window's copy of the line only;
// the commit is the one edit sent.
function openColorPicker(anchor, rel) {
  const own = rel?.properties?.[PROPERTY_KEYS.styleColor] || '';
  const start = hexRgb(own) ? own : resolvedColor(lineColor(rel, edgeStyle(rel)));
  return colorPicker(anchor, start, {
    preview: (hex) => {
      const live = relById(rel.id);
      if (!live) return;
      previewRecord(live, { properties: { ...(live.properties || {}), [PROPERTY_KEYS.styleColor]: hex } });
      redrawChangedRecords({ elements: new Set(), relationships: new Set([rel.id]) });
    },
    commit: (hex) => {
      addRecentColor(hex);
      sendEdit({ op: 'update_relationship', id: rel.id, patch: { properties: { [PROPERTY_KEYS.styleColor]: hex } } });
    },
  });
}

defineFeature('color-picker');
