'use strict';

// The command palette: every menu row and toolbar command, the fixed commands, what the
// selection offers, the views and the elements, found by the beginnings of their words. Model
// text (names, kinds, messages) goes into the page as text nodes only: markup in a page that can
// write files is a file write.

import { attach, lend, takenParts } from '../registry.js';
import { h } from '../base/dom.js';
import { runCommand } from '../base/features.js';
import { elementById, elementKindLabel, model, select, vpOf } from '../base/state.js';
import { invertSelection, selectionOfIds, switchView } from '../base/render.js';
import { shortcutsPopover } from '../shell/help.js';
import { keyParts } from '../shell/keys.js';
import { QUAV_WEB } from '../panels/dialogs.js';
import { goToElement } from '../panels/issues.js';
import { mlModelsDialog } from '../connectors/ml.js';
import { openAssistant } from './assistant.js';
import { boxesInReadingOrder, selectedId } from './keyboard-cursor.js';
import { searchPopover } from './search-popover.js';
import { connectPicker, pathPicker } from './pickers.js';
import { stepTextSize } from './text-size.js';

attach('features/command-palette');

lend(keyParts, { commandPalette });

const PALETTE_ROWS = 80;

// Commands that reach a remote service; a build of the pages for a plain browser has none.
const WEB_LEFT_OUT = /^(assistant|ai |ml models|connect|code base|explain|call graph|describe with ai|sample: order service)/i;

// The settings dialog, lent by the settings as they load.
export const paletteParts = takenParts({ settingsDialog: null });

const FIXED_PALETTE_COMMANDS = Object.freeze([
  { label: 'Settings', run: () => paletteParts.settingsDialog() },
  { label: 'Bigger text', hint: 'Ctrl + =', run: () => stepTextSize(1) },
  { label: 'Smaller text', hint: 'Ctrl + -', run: () => stepTextSize(-1) },
  { label: 'Lock or unlock the layout', hint: 'L', run: () => runCommand('lock') },
  // The list the hint's key opens, not the Help menu's row, whose command opens the help first.
  { label: 'Keyboard shortcuts', hint: '?', run: () => shortcutsPopover() },
  { label: 'Select all on this view', hint: 'Ctrl + A', run: selectAllOnView },
  { label: 'Select none', hint: 'Ctrl + Shift + A', run: () => select(null) },
  { label: 'Invert selection', hint: 'Ctrl + I', run: () => invertSelection() },
  { label: 'Route lines around boxes (on or off)', run: () => runCommand('route-lines') },
  { label: 'Big picture: one box per group', run: () => runCommand('big-picture') },
  { label: 'Show all detail', run: () => runCommand('all-detail') },
  { label: 'Reference architecture: lay out on the Databricks lakehouse lanes', run: () => runCommand('reference-architecture') },
  { label: 'Export PDF (11×17, A3, Letter, A4)', run: () => runCommand('export-pdf') },
  { label: 'About Ruvek', run: () => runCommand('about') },
  {
    label: 'ML models: trace Unity Catalog models, versions, training data and code, and serving',
    run: () => mlModelsDialog(),
  },
  {
    label: 'Assistant: ask about or change the model (Databricks, Snowflake Cortex or Claude), Genie and Cortex Analyst',
    run: () => openAssistant(),
  },
  { label: 'Load schedule: when jobs and loads run', run: () => runCommand('load-schedule') },
  { label: 'Performance overlay (frame rate, render and backend times)', hint: 'Ctrl + Alt + P', run: () => runCommand('perf-overlay') },
  { label: 'Run performance benchmark on this view', run: () => runCommand('perf-bench') },
  { label: 'Stress-test model (thousands of tables)…', run: () => runCommand('perf-stress') },
  { label: 'Import schedules: Airflow, Fivetran, Airbyte, Control-M, AutoSys…', run: () => runCommand('schedulers') },
  { label: 'Fold pipelines into lines (or show them)', run: () => runCommand('fold-steps') },
  { label: 'Layout: zones (groups as columns)', run: () => runCommand('layout-style-zones') },
  { label: 'Reset all lines to automatic', run: () => runCommand('clear-routes') },
]);

function selectAllOnView() {
  const ids = boxesInReadingOrder().map((box) => box.id);
  select(selectionOfIds(ids));
}

function menuGroupOf(item) {
  const menu = item.closest('.file-menu');
  const button = menu?.querySelector(':scope > button');
  const text = button?.textContent.replace(/\s+/g, ' ').trim();
  return text || 'Command';
}

// A menu row's words without its shortcut, which the palette shows apart as the hint, and
// without the tick of a layout choice.
function menuRowLabel(item) {
  let text = '';
  for (const part of item.childNodes) {
    if (part.classList?.contains('fd-key') || part.getAttribute?.('aria-hidden') === 'true') continue;
    text += ` ${part.textContent}`;
  }
  return text;
}

export function paletteEntries() {
  const entries = [];
  const seen = new Set();
  for (const item of document.querySelectorAll('.fd-item[data-cmd], .toolbar [data-cmd][title]')) {
    const name = item.dataset.cmd;
    if (seen.has(name)) continue;
    seen.add(name);
    const source = item.classList.contains('fd-item') ? menuRowLabel(item) : item.getAttribute('title');
    const label = (source || '').replace(/\s+/g, ' ').trim();
    if (!label) continue;
    const shortcut = item.querySelector('.fd-key')?.textContent.trim();
    entries.push({ group: menuGroupOf(item), label, hint: shortcut || undefined, run: () => runCommand(name) });
  }
  for (const fixed of FIXED_PALETTE_COMMANDS) entries.push({ group: 'Command', ...fixed });

  const id = selectedId();
  const chosen = id ? elementById(id) : null;
  if (chosen) {
    entries.push(
      { group: 'Selection', label: `Connect ${chosen.name} to…`, hint: 'C', run: () => connectPicker(chosen.id) },
      { group: 'Selection', label: `Trace ${chosen.name}`, hint: 'T', run: () => runCommand('trace') },
      { group: 'Selection', label: `Path from ${chosen.name} to…`, hint: 'P', run: () => pathPicker(chosen.id) },
      { group: 'Selection', label: `Open ${chosen.name}`, hint: 'Enter', run: () => runCommand('open-element', chosen.id) },
    );
  }
  for (const view of model()?.views || []) {
    entries.push({ group: 'View', label: view.name, hint: vpOf(view)?.label || '', run: () => switchView(view.id) });
  }
  for (const element of model()?.elements || []) {
    entries.push({ group: 'Element', label: element.name, hint: elementKindLabel(element), run: () => goToElement(element.id) });
  }
  if (QUAV_WEB) {
    return entries.filter((entry) => entry.group !== 'Command' || !WEB_LEFT_OUT.test(entry.label));
  }
  return entries;
}

const REGEX_SPECIALS = /[.*+?^${}()|[\]\\]/g;

// Every query word must begin a word of the entry's text: at its start, or after a character
// that is neither a letter a to z nor a digit.
// The plain substring test comes first: it turns most texts away at a fraction of the
// pattern's cost, which matters when a query matches few of 10,000 entries.
function paletteMatcher(query) {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  const patterns = words.map((word) => new RegExp(`(^|[^a-z0-9])${word.replace(REGEX_SPECIALS, '\\$&')}`));
  return (text) => words.every((word, i) => text.includes(word) && patterns[i].test(text));
}

function paletteHaystack(entry) {
  entry.haystack ??= `${entry.label} ${entry.group} ${entry.hint || ''}`.toLowerCase();
  return entry.haystack;
}

function paletteRows(entries, query) {
  const matches = paletteMatcher(query);
  const rows = [];
  for (const entry of entries) {
    if (!matches(paletteHaystack(entry))) continue;
    rows.push(entry);
    if (rows.length === PALETTE_ROWS) break;
  }
  return rows;
}

export function commandPalette() {
  if (document.querySelector('.cmdk.palette')) return null;
  // Collected once; each entry's text is lower-cased at its first test and kept, so a keystroke
  // only tests.
  const entries = paletteEntries();
  return searchPopover({
    classes: 'cmdk palette',
    label: 'Command palette',
    head: null,
    placeholder: 'Type a command, a view or an element…',
    inputLabel: 'Command palette',
    listLabel: 'Results',
    foot: '↑ ↓ choose · Enter run · Esc close',
    rowsFor: (query) =>
      paletteRows(entries, query).map((entry) => ({
        build: () =>
          h(
            'div',
            {},
            h('span', { class: 'cmdk-group' }, entry.group),
            h('span', { class: 'cmdk-name' }, entry.label),
            entry.hint ? h('span', { class: 'cmdk-sub' }, entry.hint) : null,
          ),
        pick: () => entry.run(),
      })),
  });
}
