'use strict';

// The Settings dialog: the back end's settings file (rendering mode and text size, known before
// the window opens) and the preferences the pages keep in local storage, plus "Reset everything
// to defaults". Tokens and passwords are never stored anywhere.

import { attach, lend } from '../registry.js';
import { h, toast } from '../base/dom.js';
import { defineFeature, state } from '../base/state.js';
import { call, invoke } from '../base/backend.js';
import { PALETTES, THEMES, TOKENS, bodyValue, paletteOf, setTheme, themeOf } from '../base/themes.js';
import { inputSettingsSection } from '../drawing/input.js';
import { commandParts } from '../shell/commands.js';
import { openDialog } from '../panels/dialogs.js';
import { setReviewSyncs } from '../panels/drafts.js';
import { forgetConnections, rememberDetails } from '../connectors/remember.js';
import { textSizeSection } from './text-size.js';
import { paletteParts } from './command-palette.js';

attach('features/settings');

lend(commandParts, { settingsDialog });
lend(paletteParts, { settingsDialog });

const GPU_MODES = Object.freeze([
  { value: 'auto', label: 'Auto', hint: 'Use the graphics card when Chromium considers it reliable, software otherwise.' },
  {
    value: 'always',
    label: 'Always use the GPU',
    hint: 'Also uses cards whose drivers are on Chromium’s blocklist. Faster, occasionally glitchy.',
  },
  { value: 'off', label: 'Software', hint: 'No graphics card. For remote desktops, VMs or driver problems.' },
]);

const STORAGE_PREFIX = 'quav-studio';
const SOFTWARE_RENDERERS = /swiftshader|microsoft basic render|warp|llvmpipe|software/i;
const MEBIBYTE = 1048576;

const RESET_QUESTION =
  'Reset Ruvek to its defaults? This forgets saved connection details, the theme, panel layout, grid and recent colours on this computer, and deletes downloaded repositories. Your model files are not touched.';

function storedPreference(name) {
  try {
    return localStorage.getItem(`${STORAGE_PREFIX}-${name}`);
  } catch {
    return null;
  }
}

function storePreference(name, value) {
  try {
    localStorage.setItem(`${STORAGE_PREFIX}-${name}`, value);
  } catch {
    // A full or disabled storage keeps the choice for this page's life only.
  }
}

// The adapter's name as the user knows it: "ANGLE (Vendor, Vendor Model (0x1234) Direct3D11 …)"
// becomes "Vendor Model".
export function cleanRendererName(name) {
  let text = String(name).trim();
  const angle = text.match(/^ANGLE \((.*)\)$/);
  if (angle) text = angle[1];
  text = text.replace(/\s*\(0x[0-9a-f]+\)/gi, '');
  text = text.replace(/,?\s*(Direct3D|D3D|OpenGL|Vulkan|Metal).*$/i, '');
  const repeated = text.match(/^(\w+),\s*(\w+)/);
  if (repeated && repeated[1] === repeated[2]) text = text.slice(text.indexOf(',') + 1).trim();
  return text.trim();
}

function detectGpu() {
  try {
    const probe = document.createElement('canvas');
    const gl = probe.getContext('webgl2') || probe.getContext('webgl');
    if (!gl) return null;
    const debug = gl.getExtension('WEBGL_debug_renderer_info');
    const name = debug ? gl.getParameter(debug.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
    if (!name || SOFTWARE_RENDERERS.test(name)) return null;
    return cleanRendererName(name) || null;
  } catch {
    return null;
  }
}

const settingsView = { settings: null, cache: null, gpu: undefined };

export async function settingsDialog() {
  settingsView.settings = await call('get_settings', {});
  // The downloaded repositories belong to the code scans; without them there is nothing to show.
  settingsView.cache = await invoke('repo_cache_info', {}).catch(() => null);
  if (settingsView.gpu === undefined) settingsView.gpu = detectGpu();
  paintSettings();
}

function settingsGroup(caption, ...content) {
  return h('section', { class: 'set-group' }, h('b', {}, caption), ...content);
}

function themeButton(theme) {
  const swatch = h('span', { class: 'set-swatch', 'aria-hidden': 'true' });
  swatch.style.background = theme.swatch;
  return h(
    'button',
    {
      type: 'button',
      class: theme.id === state.theme ? 'set-theme active' : 'set-theme',
      title: theme.label,
      'aria-pressed': String(theme.id === state.theme),
      onclick: () => {
        setTheme(theme.id, state.palette);
        paintSettings();
      },
    },
    swatch,
    theme.label,
  );
}

// The first six colours a colour style paints with, as the strip shows them.
function paletteStrip(palette) {
  const ownStyle = themeOf(state.theme).colors;
  let colors;
  if (palette.id === 'monochrome') colors = Array(6).fill(bodyValue('--blue'));
  else if (palette.colors) colors = palette.colors;
  else if (ownStyle && paletteOf(ownStyle)?.colors) colors = paletteOf(ownStyle).colors;
  else colors = TOKENS.map((token) => bodyValue(`--${token}`));
  return h(
    'span',
    { class: 'palette-strip', 'aria-hidden': 'true' },
    colors.slice(0, 6).map((color) => {
      const span = h('span');
      span.style.background = color;
      return span;
    }),
  );
}

function themeSection() {
  const modes = [
    ['Light', 'light'],
    ['Dark', 'dark'],
  ];
  return settingsGroup(
    'Theme',
    modes.map(([caption, mode]) =>
      h('div', { class: 'set-themes' }, h('span', { class: 'set-sub' }, caption), THEMES.filter((theme) => theme.mode === mode).map(themeButton)),
    ),
  );
}

function colourStyleSection() {
  return settingsGroup(
    'Colour style',
    h('p', { class: 'hint' }, 'The colours of elements and lines, with any theme.'),
    h(
      'div',
      { class: 'palettes' },
      PALETTES.map((palette) =>
        h(
          'button',
          {
            type: 'button',
            class: palette.id === state.palette ? 'palette active' : 'palette',
            title: palette.label,
            'aria-pressed': String(palette.id === state.palette),
            onclick: () => {
              setTheme(state.theme, palette.id);
              paintSettings();
            },
          },
          paletteStrip(palette),
          h('span', {}, palette.label),
        ),
      ),
    ),
  );
}

// The record read when the dialog opened may be older than a text size changed since (A+), so
// the stored record is read again and only `gpu` changes.
async function chooseGpuMode(mode) {
  try {
    const stored = await call('get_settings', {});
    const settings = { ...stored, gpu: mode };
    await call('set_settings', { settings });
    settingsView.settings = settings;
  } catch {
    return;
  }
  toast('Saved. Restart Ruvek to apply the rendering change.');
  paintSettings();
}

function renderingSection() {
  const gpu = settingsView.gpu;
  const current = settingsView.settings?.gpu || 'auto';
  return settingsGroup(
    'Rendering',
    h('p', { class: gpu ? 'gpu-status on' : 'gpu-status off' }, gpu ? `GPU: ${gpu}` : 'Software rendering (no GPU in use)'),
    GPU_MODES.map((mode) =>
      h(
        'label',
        { class: 'set-option' },
        h('input', {
          type: 'radio',
          name: 'gpu',
          value: mode.value,
          checked: mode.value === current,
          onchange: () => chooseGpuMode(mode.value),
        }),
        h('span', {}, h('b', {}, mode.label), h('span', { class: 'hint' }, mode.hint)),
      ),
    ),
  );
}

function reviewSyncsOn() {
  return storedPreference('review-syncs') !== '0';
}

// The drafts part stores the flag and tells the back end.
function setReviewPreference(on) {
  return setReviewSyncs(on);
}

function repositoryButton() {
  const cache = settingsView.cache;
  if (!cache || !(cache.repositories > 0)) return null;
  const size = (cache.bytes / MEBIBYTE).toFixed(1);
  return h(
    'button',
    {
      type: 'button',
      class: 'btn',
      title: 'Repositories downloaded for code scans. Models keep what was mapped; Source needs a new scan.',
      onclick: async () => {
        try {
          await call('repo_cache_clear', {});
        } catch {
          return;
        }
        settingsView.cache = await invoke('repo_cache_info', {}).catch(() => null);
        toast('Downloaded repositories deleted');
        paintSettings();
      },
    },
    `Delete downloaded repositories (${cache.repositories}, ${size} MB)`,
  );
}

function privacySection() {
  return settingsGroup(
    'Privacy',
    h(
      'p',
      { class: 'hint' },
      'Tokens and passwords are never saved. Nothing from your computer (CLI profiles, hosts) is shown until you ask for it.',
    ),
    h(
      'label',
      { class: 'set-check' },
      h('input', {
        type: 'checkbox',
        checked: rememberDetails(),
        onchange: (event) => storePreference('remember-details', event.target.checked ? '1' : '0'),
      }),
      'Remember hosts, accounts and folders between sessions',
    ),
    h(
      'label',
      { class: 'set-check' },
      h('input', { type: 'checkbox', checked: reviewSyncsOn(), onchange: (event) => setReviewPreference(event.target.checked) }),
      'Review connector re-syncs as drafts before they change the model',
    ),
    h(
      'div',
      { class: 'set-buttons' },
      h('button', { type: 'button', class: 'btn', onclick: () => forgetConnections() }, 'Forget saved connection details'),
      h('button', { type: 'button', class: 'btn danger', onclick: () => resetEverything() }, 'Reset everything to defaults'),
      repositoryButton(),
    ),
  );
}

function paintSettings() {
  const mouse = inputSettingsSection(paintSettings);
  openDialog(
    [
      h('div', { class: 'set-title' }, h('h3', {}, 'Settings')),
      h(
        'div',
        { class: 'set-columns' },
        h('div', { class: 'set-col' }, themeSection(), colourStyleSection()),
        h('div', { class: 'set-col' }, renderingSection(), textSizeSection(paintSettings), mouse, privacySection()),
      ),
      h('div', { class: 'dialog-actions' }, h('button', { class: 'btn primary', value: 'close' }, 'Done')),
    ],
    { wide: true },
  );
}

async function resetEverything() {
  if (!window.confirm(RESET_QUESTION)) return;
  try {
    const keys = [];
    for (let i = 0; i < localStorage.length; i += 1) keys.push(localStorage.key(i));
    for (const key of keys) if (key && key.startsWith(STORAGE_PREFIX)) localStorage.removeItem(key);
  } catch {
    // A storage that cannot be read holds nothing to reset.
  }
  try {
    await call('set_settings', { settings: { gpu: 'auto' } });
  } catch {
    return;
  }
  // A crash copy that is still on offer is the user's to answer, so only this session's copy
  // goes. The repositories belong to the code scans, which this build may lack.
  await invoke('repo_cache_clear', {}).catch(() => {});
  await call('recovery_clear', { keep_offer: true }).catch(() => {});
  await call('set_text_size', { size: 12 }).catch(() => {});
  location.reload();
}

// A settings file the back end found damaged was moved aside and the defaults used: said once, in
// a notice of its own that stays until it is closed, as a toast is gone before one has read
// where the file went. Asked once the first document is in, after the start-up's own calls.
async function noticeDamagedSettings() {
  const text = await invoke('settings_notice', {}).catch(() => null);
  if (typeof text !== 'string' || !text) return;
  document.querySelector('.settings-notice')?.remove();
  const notice = h(
    'div',
    { class: 'settings-notice', role: 'alert', 'aria-label': 'Settings file damaged' },
    h('b', {}, 'Settings reset to their defaults'),
    h('p', {}, text),
  );
  notice.append(
    h(
      'div',
      { class: 'recovery-actions' },
      h('button', { type: 'button', class: 'btn primary', onclick: () => notice.remove() }, 'OK'),
    ),
  );
  document.body.append(notice);
}

let settingsNoticeAsked = false;

defineFeature('settings-notice', {
  modelChanged: () => {
    if (settingsNoticeAsked) return;
    settingsNoticeAsked = true;
    noticeDamagedSettings();
  },
});
