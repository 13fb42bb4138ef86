'use strict';

// Themes set the surfaces, colour styles the eight colours; any theme goes with any style. The
// four built-in themes keep their hand-tuned values in css/theme.css; every other theme and
// every colour style is a table here. Whatever is applied, a last pass nudges text colours until
// they read well on the surfaces they sit on.

import { attach } from '../registry.js';
import { render } from './features.js';
import { currentView, defineFeature, state } from './state.js';

attach('base/themes');

export const TOKENS = ['blue', 'teal', 'amber', 'purple', 'coral', 'green', 'gray', 'indigo'];
const BUILT_IN_THEMES = new Set(['light', 'dark', 'blueprint', 'minimal']);
const SURFACE_VARS = [
  '--bg',
  '--canvas-bg',
  '--panel-bg',
  '--sidebar-bg',
  '--sidebar-text',
  '--sidebar-heading',
  '--border',
  '--text',
  '--text-2',
  '--text-3',
  '--dot-color',
];

function themeRecord(id, label, swatch, mode, colors = null, surfaces = null) {
  return Object.freeze({ id, label, swatch, mode, colors, surfaces });
}

export const THEMES = Object.freeze([
  themeRecord('light', 'Light', '#ffffff', 'light'),
  themeRecord('dark', 'Dark', '#13151d', 'dark'),
  themeRecord('blueprint', 'Blueprint', '#0a192f', 'dark'),
  themeRecord('minimal', 'Minimal', 'linear-gradient(135deg,#fff 50%,#111 50%)', 'light'),
  themeRecord('paper', 'Paper', '#f6f0e3', 'light', 'earth',
    ['#efe8d8', '#f8f3e8', '#fbf7ee', '#3b3226', '#cdbfa4', '#f3ead6', '#e0d5bd', '#2f2a22', '#5e5544', '#8f8470', '#e6dcc6']),
  themeRecord('slate', 'Slate', '#e7ebf0', 'light', null,
    ['#e7ebf0', '#f4f6f9', '#f8fafc', '#1e293b', '#94a3b8', '#e2e8f0', '#cbd5e1', '#0f172a', '#334155', '#64748b', '#d6dde6']),
  themeRecord('whiteboard', 'Whiteboard', '#ffffff', 'light', 'vivid',
    ['#ffffff', '#ffffff', '#ffffff', '#24292f', '#adb5bd', '#f8f9fa', '#e9ecef', '#111111', '#495057', '#868e96', '#f1f3f5']),
  themeRecord('github-light', 'GitHub Light', '#f6f8fa', 'light', 'github',
    ['#f6f8fa', '#ffffff', '#ffffff', '#24292f', '#8c959f', '#f6f8fa', '#d0d7de', '#1f2328', '#424a53', '#6e7781', '#eaeef2']),
  themeRecord('solarized-light', 'Solarized Light', '#fdf6e3', 'light', 'solarized',
    ['#eee8d5', '#fdf6e3', '#fdf6e3', '#002b36', '#839496', '#eee8d5', '#e3dcc6', '#073642', '#586e75', '#93a1a1', '#ece4cc']),
  themeRecord('nord-light', 'Nord Light', '#eceff4', 'light', 'nord',
    ['#e5e9f0', '#eceff4', '#f2f4f8', '#2e3440', '#d8dee9', '#eceff4', '#d8dee9', '#2e3440', '#434c5e', '#7b88a1', '#dfe4ec']),
  themeRecord('gruvbox-light', 'Gruvbox Light', '#fbf1c7', 'light', 'gruvbox',
    ['#ebdbb2', '#fbf1c7', '#f9f5d7', '#282828', '#bdae93', '#fbf1c7', '#d5c4a1', '#3c3836', '#504945', '#7c6f64', '#efe3bb']),
  themeRecord('lavender', 'Lavender', '#f3f0fb', 'light', 'pastel',
    ['#ece8f7', '#f7f5fd', '#faf9fe', '#2a2342', '#b3a9d4', '#f0ecfb', '#ddd6f0', '#231d38', '#4d4569', '#857c9f', '#e7e1f5']),
  themeRecord('high-contrast-light', 'High contrast (light)', 'linear-gradient(135deg,#fff 50%,#000 50%)', 'light', 'colorblind',
    ['#ffffff', '#ffffff', '#ffffff', '#000000', '#ffffff', '#ffffff', '#000000', '#000000', '#000000', '#333333', '#d0d0d0']),
  themeRecord('nord', 'Nord', '#2e3440', 'dark', 'nord',
    ['#242933', '#2e3440', '#2e3440', '#242933', '#81a1c1', '#eceff4', '#3b4252', '#eceff4', '#d8dee9', '#7b88a1', '#3b4252']),
  themeRecord('solarized-dark', 'Solarized Dark', '#002b36', 'dark', 'solarized',
    ['#00212b', '#002b36', '#073642', '#00212b', '#839496', '#eee8d5', '#0e4552', '#eee8d5', '#93a1a1', '#657b83', '#0a3a47']),
  themeRecord('dracula', 'Dracula', '#282a36', 'dark', 'dracula',
    ['#1e1f29', '#282a36', '#2b2d3a', '#191a21', '#a9acc9', '#f8f8f2', '#3a3d4e', '#f8f8f2', '#c4c6d9', '#6272a4', '#343746']),
  themeRecord('github-dark', 'GitHub Dark', '#0d1117', 'dark', 'github',
    ['#010409', '#0d1117', '#0d1117', '#010409', '#8b949e', '#e6edf3', '#30363d', '#e6edf3', '#9da7b3', '#6e7681', '#161b22']),
  themeRecord('one-dark', 'One Dark', '#282c34', 'dark', 'onedark',
    ['#21252b', '#282c34', '#282c34', '#1b1e23', '#9da5b4', '#e6e6e6', '#3a3f4b', '#dcdfe4', '#abb2bf', '#5c6370', '#31353f']),
  themeRecord('gruvbox-dark', 'Gruvbox Dark', '#282828', 'dark', 'gruvbox',
    ['#1d2021', '#282828', '#282828', '#1d2021', '#bdae93', '#fbf1c7', '#3c3836', '#ebdbb2', '#d5c4a1', '#928374', '#32302f']),
  themeRecord('monokai', 'Monokai', '#272822', 'dark', 'neon',
    ['#1e1f1c', '#272822', '#272822', '#1e1f1c', '#a59f85', '#f8f8f2', '#3e3d32', '#f8f8f2', '#cfcfc2', '#75715e', '#2f302a']),
  themeRecord('midnight', 'Midnight', '#05070d', 'dark', 'ocean',
    ['#000000', '#05070d', '#0a0d16', '#000000', '#6b7a99', '#dbe4ff', '#161c2c', '#dbe4ff', '#93a0bd', '#56627d', '#0f1424']),
  themeRecord('forest', 'Forest', '#14201a', 'dark', 'earth',
    ['#0e1712', '#14201a', '#17241d', '#0b130f', '#8aa894', '#e3efe6', '#24372c', '#e3efe6', '#a9c2b1', '#6b8a75', '#1c2c23']),
  themeRecord('high-contrast', 'High contrast (dark)', 'linear-gradient(135deg,#000 50%,#fff 50%)', 'dark', 'colorblind',
    ['#000000', '#000000', '#000000', '#000000', '#ffffff', '#ffffff', '#ffffff', '#ffffff', '#ffffff', '#cccccc', '#262626']),
]);

// Main colours in TOKENS order; "Theme default" and "Monochrome" carry none of their own.
export const PALETTES = Object.freeze([
  { id: 'theme', label: 'Theme default', colors: null },
  { id: 'vivid', label: 'Vivid', colors: ['#2563eb', '#0d9488', '#d97706', '#7c3aed', '#dc2626', '#059669', '#6b7280', '#4f46e5'] },
  { id: 'pastel', label: 'Pastel', colors: ['#7aa7e8', '#6cc7bc', '#e8b86b', '#b39ce8', '#ec8c8c', '#7fcf9f', '#a0a6b2', '#9a9ff0'] },
  { id: 'muted', label: 'Muted', colors: ['#4a6fa5', '#3e8a83', '#b0813a', '#7a64a8', '#b0554f', '#4f8a64', '#7a7f88', '#5d63a8'] },
  { id: 'earth', label: 'Earth', colors: ['#4d7ea8', '#4f8a7a', '#c08a3e', '#8e6c8a', '#b5543c', '#6b8f4e', '#857a6a', '#5f6aa0'] },
  { id: 'ocean', label: 'Ocean', colors: ['#3b82f6', '#06b6d4', '#38bdf8', '#6366f1', '#f472b6', '#14b8a6', '#64748b', '#818cf8'] },
  { id: 'neon', label: 'Neon', colors: ['#66d9ef', '#2de2c5', '#e6db74', '#ae81ff', '#f92672', '#a6e22e', '#90908a', '#8c9eff'] },
  { id: 'colorblind', label: 'Colour-blind safe', colors: ['#0072b2', '#009e73', '#e69f00', '#cc79a7', '#d55e00', '#56b4e9', '#7f7f7f', '#4b4fa6'] },
  { id: 'monochrome', label: 'Monochrome', colors: null },
  { id: 'grayscale', label: 'Grayscale', colors: ['#4b5563', '#6b7280', '#9ca3af', '#374151', '#1f2937', '#52525b', '#a1a1aa', '#3f3f46'] },
  { id: 'nord', label: 'Nord', colors: ['#5e81ac', '#8fbcbb', '#ebcb8b', '#b48ead', '#bf616a', '#a3be8c', '#7b88a1', '#81a1c1'] },
  { id: 'solarized', label: 'Solarized', colors: ['#268bd2', '#2aa198', '#b58900', '#6c71c4', '#dc322f', '#859900', '#839496', '#6c71c4'] },
  { id: 'dracula', label: 'Dracula', colors: ['#8be9fd', '#50fa7b', '#f1fa8c', '#bd93f9', '#ff5555', '#50fa7b', '#6272a4', '#ff79c6'] },
  { id: 'github', label: 'GitHub', colors: ['#0969da', '#1a7f37', '#9a6700', '#8250df', '#cf222e', '#1a7f37', '#6e7781', '#0550ae'] },
  { id: 'onedark', label: 'One Dark', colors: ['#61afef', '#56b6c2', '#e5c07b', '#c678dd', '#e06c75', '#98c379', '#7f848e', '#61afef'] },
  { id: 'gruvbox', label: 'Gruvbox', colors: ['#458588', '#689d6a', '#d79921', '#b16286', '#cc241d', '#98971a', '#928374', '#83a598'] },
]);

// The variables the last application put on the body, so the next one removes exactly those.
let THEME_VARS = [];

export function themeOf(id) {
  return THEMES.find((theme) => theme.id === id) || THEMES[0];
}

export function paletteOf(id) {
  return PALETTES.find((palette) => palette.id === id) || null;
}

function parseHex(color) {
  const text = String(color || '').trim();
  let digits = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(text)?.[1];
  if (!digits) return [0, 0, 0];
  if (digits.length === 3) digits = [...digits].map((d) => d + d).join('');
  return [0, 2, 4].map((i) => parseInt(digits.slice(i, i + 2), 16));
}

function toHex(channels) {
  return `#${channels.map((c) => Math.min(255, Math.max(0, Math.round(c))).toString(16).padStart(2, '0')).join('')}`;
}

function mix(a, b, t) {
  const from = parseHex(a);
  const to = parseHex(b);
  return toHex(from.map((c, i) => c + (to[i] - c) * t));
}

function relativeLuminance(color) {
  const [r, g, b] = parseHex(color).map((value) => {
    const c = value / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

export function contrastRatio(a, b) {
  const la = relativeLuminance(a);
  const lb = relativeLuminance(b);
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}

// The plain brightness the C4 darkening uses (no gamma step), as for brand colours.
function plainLuminance(color) {
  const [r, g, b] = parseHex(color);
  return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
}

function readable(color, backgrounds, toward, min = 4.5) {
  let result = color;
  for (let step = 0; step < 24; step += 1) {
    if (backgrounds.every((background) => contrastRatio(result, background) >= min)) break;
    result = mix(result, toward, 0.1);
  }
  return result;
}

let cssProbe = null;

export function cssHex(value) {
  if (!cssProbe) {
    cssProbe = document.createElement('span');
    cssProbe.hidden = true;
  }
  if (!cssProbe.isConnected) document.body.append(cssProbe);
  cssProbe.style.color = '';
  cssProbe.style.color = value;
  const numbers = getComputedStyle(cssProbe).color.match(/[\d.]+/g) || ['0', '0', '0'];
  return toHex(numbers.slice(0, 3).map(Number));
}

function setBodyVar(name, value) {
  document.body.style.setProperty(name, value);
  THEME_VARS.push(name);
}

export function bodyValue(name) {
  const value = getComputedStyle(document.body).getPropertyValue(name).trim();
  if (!value) return '#000000';
  // Plain hex needs no trip through the style engine.
  return /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.test(value) ? toHex(parseHex(value)) : cssHex(value);
}

function applyColors(theme, paletteId) {
  const body = document.body;
  for (const name of THEME_VARS) body.style.removeProperty(name);
  THEME_VARS = [];
  const themeClass = `theme-${BUILT_IN_THEMES.has(theme.id) ? theme.id : theme.mode}`;
  for (const name of [...body.classList]) if (name.startsWith('theme-')) body.classList.remove(name);
  body.classList.add(themeClass);

  const builtIn = BUILT_IN_THEMES.has(theme.id);
  if (!builtIn) SURFACE_VARS.forEach((name, i) => setBodyVar(name, theme.surfaces[i]));

  const styleId = paletteId === 'theme' ? theme.colors || 'theme' : paletteId;
  const palette = paletteOf(styleId);
  if (!palette || palette.id === 'theme') return;

  const dark = theme.mode === 'dark';
  let canvasColor;
  let textColor;
  if (builtIn) {
    const computed = getComputedStyle(body).getPropertyValue('--canvas-bg').trim();
    canvasColor = computed ? cssHex(computed) : dark ? '#13151d' : '#ffffff';
    textColor = dark ? '#e2e8f0' : '#1a1d26';
  } else {
    canvasColor = theme.surfaces[1];
    textColor = theme.surfaces[7];
  }
  const base = dark ? '#9fb4d9' : '#1f3a63';
  const colors = palette.id === 'monochrome' ? TOKENS.map((_, i) => mix(base, canvasColor, i * 0.07)) : palette.colors;

  TOKENS.forEach((token, i) => {
    const main = dark ? mix(colors[i], '#ffffff', 0.08) : colors[i];
    setBodyVar(`--${token}`, main);
    setBodyVar(`--${token}-bg`, mix(main, canvasColor, dark ? 0.78 : 0.9));
    setBodyVar(`--${token}-border`, mix(main, canvasColor, dark ? 0.55 : 0.65));
    setBodyVar(`--${token}-dark`, mix(main, textColor, 0.45));
  });
  setBodyVar('--border-focus', colors[0]);

  // C4 shapes carry white text, so their blue is darkened until white reads on it.
  let blue = colors[0];
  for (let step = 0; step < 8 && plainLuminance(blue) > 0.36; step += 1) blue = mix(blue, '#000000', 0.15);
  setBodyVar('--c4-person', mix(blue, '#000000', 0.5));
  setBodyVar('--c4-system', mix(blue, '#000000', 0.22));
  setBodyVar('--c4-container', readable(blue, ['#ffffff'], '#000000'));
  setBodyVar('--c4-component', mix(blue, '#ffffff', 0.45));
  setBodyVar('--c4-component-text', mix(blue, '#000000', 0.7));
  setBodyVar('--c4-external', readable(colors[6], ['#ffffff'], '#000000'));
}

// Every value is read before the first one is written: each write to the body's style would
// otherwise force a style pass over the whole page on the next read, dozens per theme change.
function applyReadability() {
  const names = ['--panel-bg', '--canvas-bg', '--bg', '--sidebar-bg', '--text', '--sidebar-heading', '--text-2', '--text-3', '--sidebar-text'];
  for (const token of TOKENS) names.push(`--${token}`, `--${token}-bg`, `--${token}-dark`);
  const read = new Map(names.map((name) => [name, bodyValue(name)]));
  const value = (name) => read.get(name);
  const panel = value('--panel-bg');
  const canvasColor = value('--canvas-bg');
  const page = value('--bg');
  const sidebar = value('--sidebar-bg');
  const text = value('--text');
  const heading = value('--sidebar-heading');

  const tints = TOKENS.map((token) => value(`--${token}-bg`));
  const pill = mix(sidebar, '#ffffff', 0.12);
  const blue = value('--blue');
  const tab = mix(sidebar, blue, 0.2);
  const writes = [
    // The quieter texts read on the tints too: a chosen row, a selected column's card and a
    // finding's band put them on one.
    ['--text-2', readable(value('--text-2'), [panel, canvasColor, page, ...tints], text)],
    ['--text-3', readable(value('--text-3'), [panel, canvasColor, page, ...tints], text)],
    ['--sidebar-text', readable(value('--sidebar-text'), [sidebar, pill], heading)],
    ['--sidebar-muted', readable(mix(heading, sidebar, 0.5), [sidebar, pill], heading)],
    ['--sidebar-faint', readable(mix(heading, sidebar, 0.6), [sidebar, pill], heading)],
    ['--sidebar-accent', readable(mix(blue, '#ffffff', 0.25), [tab], '#ffffff')],
  ];
  for (const token of TOKENS) {
    writes.push([`--${token}-text`, readable(value(`--${token}`), [panel, canvasColor, value(`--${token}-bg`)], text)]);
    // A fill under white words (a primary button, a count badge): the colour darkened until
    // the words read on it.
    writes.push([`--${token}-fill`, readable(value(`--${token}`), ['#ffffff'], '#000000')]);
    // The strong words on the token's tint (a badge, a chip): a light colour style's tint and
    // a dark theme's text can meet too near.
    const dark = value(`--${token}-dark`);
    // The style sheet gives indigo no strong shade; only one a colour style set is made readable.
    if (token === 'indigo' && dark === '#000000') continue;
    writes.push([`--${token}-dark`, readable(dark, [value(`--${token}-bg`)], text)]);
  }
  for (const [name, color] of writes) setBodyVar(name, color);
}

export function applyTheme(theme, paletteId) {
  applyColors(theme, paletteId);
  applyReadability();
}

// The look an earlier session stored, put on at start without storing it again.
export function applyStoredTheme(id, paletteId) {
  state.theme = id;
  state.palette = paletteId;
  applyTheme(themeOf(id), paletteId);
}

export function setTheme(id, paletteId = state.palette || 'theme') {
  const theme = themeOf(id);
  state.theme = theme.id;
  state.palette = paletteId;
  applyTheme(theme, paletteId);
  try {
    localStorage.setItem('quav-studio-theme', theme.id);
    localStorage.setItem('quav-studio-palette', paletteId);
  } catch {
    // A full or disabled storage only means the choice is not remembered.
  }
  if (state.snap && currentView()) render({ kind: 'look' });
}

defineFeature('themes', { keys: { theme: 'light', palette: 'theme' } });
