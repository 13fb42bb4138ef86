'use strict';

// What each mouse button, the wheel and the modifier keys do on the canvas, and how the
// Components list adds a box: choices of this computer, kept in the web view's storage and read
// through one cached function. The canvas and the lists ask at the moment they act
// (`state.input` reads through here), so a change takes effect at once.

import { attach, lend } from '../registry.js';
import { h } from '../base/dom.js';
import { render } from '../base/features.js';
import { defineFeature } from '../base/state.js';
import { hoverParts } from './hover-trace.js';
import { interactionParts } from './interaction.js';

attach('drawing/input');

lend(hoverParts, { inputPrefs });
lend(interactionParts, { addsToSelection });

const INPUT_STORAGE_KEY = 'quav-studio-input';

// Each choice key: its label in Settings, its choices (value and the text shown) and default.
const INPUT_CHOICES = Object.freeze({
  leftDrag: {
    label: 'Left-drag on empty canvas',
    choices: [
      ['pan', 'Pans the view (Shift + drag selects with a box)'],
      ['select', 'Selects with a box (Space or middle-drag pans)'],
    ],
  },
  middleDrag: {
    label: 'Middle-drag',
    choices: [
      ['pan', 'Pans the view'],
      ['select', 'Selects with a box'],
      ['none', 'Does nothing'],
    ],
  },
  rightDrag: {
    label: 'Right button',
    choices: [
      ['menu', 'Opens the menu'],
      ['pan', 'Drag pans the view; a click still opens the menu'],
    ],
  },
  addSelect: {
    label: 'Add to the selection with',
    choices: [
      ['shift-ctrl', 'Shift or Ctrl + click'],
      ['shift', 'Shift + click'],
      ['ctrl', 'Ctrl + click'],
    ],
  },
  wheel: {
    label: 'Mouse wheel',
    choices: [
      ['zoom', 'Zooms'],
      ['pan', 'Pans (Ctrl + wheel or pinch zooms; Shift + wheel pans sideways)'],
    ],
  },
  palette: {
    label: 'Components list',
    choices: [
      ['double', 'Double-click adds a box'],
      ['single', 'A single click adds a box'],
    ],
  },
  hoverTrace: {
    label: 'Resting on a box or line',
    choices: [
      ['on', 'Light up its lines and what they connect to'],
      ['off', 'Nothing'],
    ],
  },
});

const INPUT_DEFAULTS = Object.freeze({
  leftDrag: 'pan',
  middleDrag: 'pan',
  rightDrag: 'menu',
  addSelect: 'shift-ctrl',
  wheel: 'zoom',
  zoomSpeed: 1,
  palette: 'double',
  hoverTrace: 'on',
});

const ZOOM_SPEED_MIN = 0.5;
const ZOOM_SPEED_MAX = 2;

let inputCache = null;

function storedInputRecord() {
  try {
    const parsed = JSON.parse(localStorage.getItem(INPUT_STORAGE_KEY) || '{}');
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : {};
  } catch {
    return {};
  }
}

export function inputPrefs() {
  if (inputCache) return inputCache;
  const record = { ...INPUT_DEFAULTS };
  for (const [key, value] of Object.entries(storedInputRecord())) {
    if (key === 'zoomSpeed') {
      const speed = Number(value);
      if (value !== null && value !== '' && Number.isFinite(speed)) record.zoomSpeed = Math.min(ZOOM_SPEED_MAX, Math.max(ZOOM_SPEED_MIN, speed));
      continue;
    }
    const known = Object.hasOwn(INPUT_CHOICES, key) ? INPUT_CHOICES[key] : null;
    if (known && known.choices.some(([choice]) => choice === value)) record[key] = value;
  }
  inputCache = Object.freeze(record);
  return inputCache;
}

// The Components pane shows the palette preference; drawn as a pane, it keeps its folding heads.
function rerenderComponents() {
  render({ kind: 'pane', pane: 'components' });
}

export function setInputPref(key, value) {
  const record = { ...inputPrefs(), [key]: value };
  try {
    localStorage.setItem(INPUT_STORAGE_KEY, JSON.stringify(record));
  } catch {
    // Storage refused: the choice is not kept, the defaults stay in force.
  }
  inputCache = null;
  rerenderComponents();
}

function resetInputPrefs() {
  inputCache = null;
  try {
    localStorage.removeItem(INPUT_STORAGE_KEY);
  } catch {
    // Nothing stored to remove.
  }
  rerenderComponents();
}

export function addsToSelection(event) {
  const choice = inputPrefs().addSelect;
  if (choice === 'shift') return event.shiftKey;
  if (choice === 'ctrl') return event.ctrlKey || event.metaKey;
  return event.shiftKey || event.ctrlKey || event.metaKey;
}

function labelledControl(label, control) {
  return h('label', { class: 'field' }, h('span', {}, label), control);
}

export function inputSettingsSection(repaint = () => {}) {
  const current = inputPrefs();
  const choiceField = (key) => {
    const { label, choices } = INPUT_CHOICES[key];
    const select = h(
      'select',
      {
        dataset: { pref: key },
        onchange: (event) => {
          setInputPref(key, event.target.value);
          repaint();
        },
      },
      choices.map(([value, text]) => h('option', { value, selected: value === current[key] }, text)),
    );
    select.value = current[key];
    return labelledControl(label, select);
  };
  const speed = h('input', {
    type: 'range',
    min: ZOOM_SPEED_MIN,
    max: ZOOM_SPEED_MAX,
    step: 0.25,
    value: String(current.zoomSpeed),
    dataset: { pref: 'zoomSpeed' },
    onchange: (event) => {
      setInputPref('zoomSpeed', Number(event.target.value));
      repaint();
    },
  });
  return h(
    'section',
    { class: 'set-group' },
    h('h3', {}, 'Mouse and keyboard'),
    ['leftDrag', 'middleDrag', 'rightDrag', 'addSelect', 'wheel'].map(choiceField),
    labelledControl(`Zoom speed (${current.zoomSpeed}×)`, speed),
    choiceField('palette'),
    choiceField('hoverTrace'),
    h('p', { class: 'hint' }, 'Space + drag always pans, and L locks the layout so every drag pans.'),
    h(
      'div',
      { class: 'btn-row' },
      h(
        'button',
        {
          type: 'button',
          class: 'btn',
          onclick: () => {
            resetInputPrefs();
            repaint();
          },
        },
        'Back to defaults',
      ),
    ),
  );
}

// The canvas and the lists read `state.input` where they act; it reads through the cache.
defineFeature('input', {
  keys: {
    get input() {
      return inputPrefs();
    },
  },
});
