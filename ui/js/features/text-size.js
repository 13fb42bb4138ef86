'use strict';

// The interface text size: its steps, the Settings section that sets it, the keys that step it,
// and the size read back from the settings once the first document is in.

import { attach, lend } from '../registry.js';
import { bridge } from '../door.js';
import { announce, h, toast } from '../base/dom.js';
import { render, runCommand } from '../base/features.js';
import { defineFeature, state } from '../base/state.js';
import { call } from '../base/backend.js';
import { checkLost } from '../drawing/camera.js';
import { keyParts } from '../shell/keys.js';

attach('features/text-size');

lend(keyParts, { stepTextSize });

const TEXT_SIZES = Object.freeze([9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24]);
const DEFAULT_TEXT_SIZE = 12;

const TEXT_SIZE_REPAINT_MS = 150;

function sizeText(size) {
  return `Text size ${size} pt${size === DEFAULT_TEXT_SIZE ? ' (default)' : ''}`;
}

async function setTextSize(size) {
  let stored;
  try {
    stored = await call('set_text_size', { size });
  } catch {
    return state.textSize;
  }
  state.textSize = stored;
  zoomForTextSize(stored);
  textSizeSettings += 1;
  announce(`Text size ${stored} points`);
  toast(sizeText(stored));
  requestAnimationFrame(() => {
    // The side panes narrow or widen to the new size's room before the canvas is measured.
    runCommand('apply-pane-layout');
    checkLost();
    render();
  });
  return stored;
}

export function nextTextSize(current, direction) {
  let place = TEXT_SIZES.findIndex((size) => size >= current);
  if (place < 0) place = TEXT_SIZES.length - 1;
  if (TEXT_SIZES[place] === current) place += direction;
  else if (direction < 0) place -= 1;
  place = Math.max(0, Math.min(TEXT_SIZES.length - 1, place));
  return TEXT_SIZES[place];
}

export function stepTextSize(direction) {
  const next = nextTextSize(state.textSize, direction);
  if (next === state.textSize) return Promise.resolve(state.textSize);
  return setTextSize(next);
}

export function textSizeSection(repaint = () => {}) {
  const sizes = h(
    'select',
    {
      'aria-label': 'Text size in points',
      onchange: async (event) => {
        await setTextSize(Number(event.target.value));
        repaint();
      },
    },
    TEXT_SIZES.map((size) => h('option', { value: String(size) }, `${size} pt${size === DEFAULT_TEXT_SIZE ? ' (default)' : ''}`)),
  );
  sizes.value = String(state.textSize);
  const stepButton = (direction, text, title, label) =>
    h(
      'button',
      {
        type: 'button',
        class: 'btn',
        title,
        onclick: () => {
          // Repainted once the size is stored: a slow answer would otherwise leave the dialog
          // showing the size before the step.
          stepTextSize(direction).then(() => setTimeout(repaint, TEXT_SIZE_REPAINT_MS));
        },
      },
      // Named by its words, shown as its glyph: a name given apart from the visible text would
      // not hold what a voice-control user reads on the button.
      h('span', { 'aria-hidden': 'true' }, text),
      h('span', { class: 'sr-only' }, label),
    );
  return h(
    'section',
    { class: 'set-group' },
    h('b', {}, 'Text size'),
    h(
      'div',
      { class: 'set-size' },
      stepButton(-1, 'A−', 'Smaller (Ctrl + -)', 'Smaller text'),
      sizes,
      stepButton(1, 'A+', 'Bigger (Ctrl + =)', 'Bigger text'),
    ),
    h(
      'p',
      { class: 'hint' },
      'Everything scales together: menus, panels, dialogs and the diagram. Ctrl + = and Ctrl + - change it from anywhere.',
    ),
  );
}

let textSizeSettings = 0;

// A size set while the stored one was on its way is newer than the stored one.
async function readTextSize() {
  const before = textSizeSettings;
  let size = DEFAULT_TEXT_SIZE;
  try {
    size = (await call('get_settings', {})).text_size ?? DEFAULT_TEXT_SIZE;
  } catch {
    // The size stays at the default.
  }
  if (before === textSizeSettings) {
    state.textSize = size;
    zoomForTextSize(size);
    // A stored large size narrows the side panes as a change to it does.
    if (size !== DEFAULT_TEXT_SIZE) runCommand('apply-pane-layout');
  }
}

// The desktop window zooms its page to the text size itself; a plain browser offers a page no
// such zoom, so there the page zooms itself by the same factor.
function zoomForTextSize(size) {
  if (bridge.inWindow) return;
  const zoom = Math.min(TEXT_SIZES.at(-1), Math.max(TEXT_SIZES[0], Number(size) || DEFAULT_TEXT_SIZE)) / DEFAULT_TEXT_SIZE;
  document.documentElement.style.zoom = zoom === 1 ? '' : String(zoom);
  // Window heights in the style sheets grow with the zoom too; they divide by it to fit.
  if (zoom === 1) document.documentElement.style.removeProperty('--page-zoom');
  else document.documentElement.style.setProperty('--page-zoom', String(zoom));
}

let textSizeRead = false;

defineFeature('text-size', {
  keys: { textSize: DEFAULT_TEXT_SIZE },
  // Read once the first document is in, so the start-up's own calls (catalog, then snapshot)
  // go first.
  modelChanged: () => {
    if (textSizeRead) return;
    textSizeRead = true;
    readTextSize();
  },
});
