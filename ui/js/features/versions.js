'use strict';
// The versions dialog: named copies of the model kept inside the model file, saved, restored,
// compared with now and deleted, each as one undoable edit.

import { attach, lend } from '../registry.js';
import { h, toast } from '../base/dom.js';
import { model, showNoView } from '../base/state.js';
import { apply } from '../base/backend.js';
import { hydrateIcons } from '../base/logos.js';
import { switchView } from '../base/render.js';
import { commandParts } from '../shell/commands.js';
import { field } from '../shell/form-controls.js';
import { dialogActions, openDialog } from '../panels/dialogs.js';
import { compareWithVersion } from '../panels/changes.js';

attach('features/versions');

lend(commandParts, { versionsDialog });

function versionLine(version) {
  const saved = new Date(version.saved_at);
  const when = Number.isNaN(saved.getTime()) ? version.saved_at : saved.toLocaleString();
  return `${when} · ${version.elements} elements · ${version.relationships} relationships · ${version.views} views`;
}

async function restoreVersion(version, index, repaint) {
  if (!window.confirm(`Restore "${version.name}"? The current model is replaced (you can undo).`)) return;
  await apply({ op: 'restore_version', index });
  const first = model()?.views?.[0]?.id ?? null;
  if (first) switchView(first);
  else showNoView();
  repaint();
  toast(`Restored "${version.name}"`);
}

function versionRow(version, index, repaint) {
  return h(
    'div',
    { class: 'version-row', 'data-index': String(index) },
    h('div', { class: 'version-text' },
      h('b', {}, version.name),
      h('div', { class: 'dim' }, versionLine(version)),
      version.note ? h('div', { class: 'version-note' }, version.note) : null),
    h('div', { class: 'button-row' },
      h('button', { type: 'button', class: 'btn', onclick: () => restoreVersion(version, index, repaint).catch(() => {}) }, 'Restore'),
      h('button', { type: 'button', class: 'btn', title: 'What changed between this version and now', onclick: () => compareWithVersion(index).catch(() => {}) }, 'Compare'),
      h('button', {
        type: 'button',
        class: 'btn danger icon',
        title: 'Delete this version',
        'aria-label': 'Delete this version',
        onclick: () => apply({ op: 'delete_version', index }).then(repaint).catch(() => {}),
      }, h('i', { 'data-icon': 'ui-trash' }))),
  );
}

function versionsDialog() {
  const today = new Date().toLocaleDateString(undefined, { month: 'short', day: 'numeric' });
  const name = h('input', { type: 'text', 'data-field': 'version-name', placeholder: `e.g. Before ${today} review`, 'aria-label': 'Name' });
  const note = h('input', { type: 'text', 'data-field': 'version-note', placeholder: 'Optional note', 'aria-label': 'Note' });
  const list = h('div', { class: 'version-list' });
  const repaint = () => {
    const versions = model()?.versions || [];
    list.replaceChildren(
      ...(versions.length
        ? versions.map((version, index) => versionRow(version, index, repaint))
        : [h('p', { class: 'hint' }, 'No versions yet. Save one before big changes; versions are stored inside the model file.')]),
    );
    hydrateIcons(list);
  };
  const save = async () => {
    const count = model()?.versions?.length || 0;
    await apply({
      op: 'save_version',
      name: name.value.trim() || `Version ${count + 1}`,
      saved_at: new Date().toISOString(),
      note: note.value.trim(),
    });
    name.value = '';
    note.value = '';
    repaint();
    toast('Version saved (save the model to keep it)');
  };
  repaint();
  openDialog([
    h('h3', {}, 'Versions and changes'),
    h('div', { class: 'field-row' }, field('Name', name), field('Note', note)),
    h('div', { class: 'button-row' }, h('button', { type: 'button', class: 'btn primary', onclick: () => save().catch(() => {}) }, 'Save current version')),
    list,
    dialogActions(h('button', { class: 'btn', value: 'close' }, 'Close')),
  ], { wide: true });
}
