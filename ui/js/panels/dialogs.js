'use strict';

// The one modal dialog of the pages and the shell's own dialogs in it: new view, text output,
// about and the legal notices, and the question before a view is deleted. Every dialog of the
// system is drawn into the same `#dialog` by `openDialog`; one that opens another swaps the
// content in place.

import { attach, lend } from '../registry.js';
import { bridge } from '../door.js';
import { h, toast } from '../base/dom.js';
import { defineFeature, info, model, state } from '../base/state.js';
import { apply, invoke, saveText } from '../base/backend.js';
import { hydrateIcons } from '../base/logos.js';
import { switchView } from '../base/render.js';
import { designParts } from '../drawing/designs.js';
import { commandParts } from '../shell/commands.js';
import { field } from '../shell/form-controls.js';
import { inspectorParts } from './inspector.js';

attach('panels/dialogs');

lend(designParts, { dialogActions, openDialog, sharedDialog });
lend(commandParts, { aboutDialog, textDialog });
lend(inspectorParts, { deleteView });

// True only in a build of the pages that runs in a plain browser without our program behind it.
export const QUAV_WEB = false;
const ENTER_KEEPS_NATIVE = new Set(['checkbox', 'radio', 'button', 'submit', 'file', 'range', 'color']);

export function sharedDialog() {
  return document.getElementById('dialog');
}

// Closes the shared dialog if it still shows `node`. A dialog whose work ends after a wait (a
// save, an edit's reply) may by then have given its place to one the user opened meanwhile,
// which closing the shared dialog blindly shut.
export function closeDialogShowing(node, ...value) {
  const dialog = sharedDialog();
  if (dialog.open && node?.isConnected && dialog.contains(node)) dialog.close(...value);
}

export function openDialog(content, { wide = false } = {}) {
  const dialog = sharedDialog();
  const form = document.getElementById('dialog-form');
  dialog.classList.toggle('wide', Boolean(wide));
  const nodes = (Array.isArray(content) ? content : [content])
    .flat(1)
    .filter((node) => node !== null && node !== undefined && node !== false && node !== '');
  form.replaceChildren(...nodes);
  const heading = form.querySelector('h3');
  for (const other of form.querySelectorAll('#dialog-title')) other.removeAttribute('id');
  if (heading) {
    heading.id = 'dialog-title';
    dialog.setAttribute('aria-labelledby', 'dialog-title');
  } else {
    dialog.removeAttribute('aria-labelledby');
  }
  hydrateIcons(form);
  dialog.onclose = null;
  showAsItStands(dialog);
  if (!dialog.open) dialog.showModal();
  return dialog;
}

// A dialog shows itself as it stands, without transitions, until the user first moves the
// pointer or presses a key: the focus that lands on a field as the dialog opens turned the field's
// border in 0.15 s, and without a graphics card each frame of that drew the backdrop's blur again
// over the whole window, 55-90 ms a frame over a large view, three to five such frames for an
// opening instead of one. Ended at the user's first move, not after a frame: a list or a field
// drawn again for the transitions' return cost one blurred frame more.
const SETTLING = ['keydown', 'pointerdown', 'pointermove'];

function showAsItStands(dialog) {
  dialog.classList.add('opening');
  for (const type of SETTLING) dialog.addEventListener(type, settle, true);
}

function settle(event) {
  const dialog = event.currentTarget;
  dialog.classList.remove('opening');
  for (const type of SETTLING) dialog.removeEventListener(type, settle, true);
}

// Enter in a text field commits the field, as Tab would, instead of submitting (and so closing)
// the whole dialog.
document.getElementById('dialog-form')?.addEventListener('keydown', (event) => {
  if (event.key !== 'Enter' || event.isComposing) return;
  const target = event.target;
  if (!(target instanceof HTMLInputElement) || ENTER_KEEPS_NATIVE.has(target.type)) return;
  event.preventDefault();
  target.blur();
});

export function warningHint(text) {
  return h(
    'p',
    { class: 'hint warn-line', role: 'note' },
    h('i', { 'data-icon': 'ui-alert', 'aria-hidden': 'true' }),
    h('span', {}, text),
  );
}

export function dialogActions(...buttons) {
  return h('div', { class: 'dialog-actions' }, ...buttons);
}

function newViewDialog() {
  const viewpoints = state.catalog?.viewpoints || [];
  let chosen = viewpoints[0]?.viewpoint || 'custom';
  const name = h('input', { type: 'text', placeholder: 'e.g. Order data lineage', 'data-field': 'view-name' });
  const populate = h('input', { type: 'checkbox', checked: true });
  const options = viewpoints.map((viewpoint) =>
    h(
      'button',
      {
        type: 'button',
        class: `vp-opt${viewpoint.viewpoint === chosen ? ' active' : ''}`,
        'aria-pressed': String(viewpoint.viewpoint === chosen),
        dataset: { viewpoint: viewpoint.viewpoint },
        onclick: (event) => {
          chosen = viewpoint.viewpoint;
          for (const option of grid.children) {
            const on = option === event.currentTarget;
            option.classList.toggle('active', on);
            option.setAttribute('aria-pressed', String(on));
          }
        },
      },
      h('b', {}, viewpoint.label),
      h('p', {}, viewpoint.description || ''),
    ),
  );
  const grid = h('div', { class: 'vp-grid', role: 'group', 'aria-label': 'Viewpoint' }, options);
  const dialog = openDialog(
    [
      h('h3', {}, 'New view'),
      field('Name', name),
      h('div', { class: 'field' }, h('span', {}, 'Viewpoint'), grid),
      h('label', { class: 'check' }, populate, 'Add matching elements from the model'),
      dialogActions(
        h('button', { class: 'btn', value: 'cancel' }, 'Cancel'),
        h('button', { class: 'btn primary', value: 'ok' }, 'Create view'),
      ),
    ],
    { wide: true },
  );
  name.focus();
  dialog.onclose = async () => {
    if (dialog.returnValue !== 'ok') return;
    const viewpoint = info.viewpoints.get(chosen);
    const typed = name.value.trim();
    try {
      const id = await apply({
        op: 'add_view',
        name: typed || viewpoint?.label || chosen,
        viewpoint: chosen,
        populate: populate.checked && chosen !== 'custom',
      });
      if (id) switchView(id);
    } catch {
      // `call` has shown the back end's message; the open view stays.
    }
  };
  return dialog;
}

export function textDialog(title, text, save) {
  const area = h('textarea', { class: 'code', readonly: true, spellcheck: 'false', 'aria-label': title });
  area.value = text;
  return openDialog(
    [
      h('h3', {}, title),
      area,
      dialogActions(
        h(
          'button',
          {
            type: 'button',
            class: 'btn',
            onclick: async () => {
              try {
                await navigator.clipboard.writeText(text);
                toast('Copied to clipboard');
              } catch {
                // The clipboard said no; there is nothing the user can do about it here.
              }
            },
          },
          'Copy',
        ),
        h(
          'button',
          {
            type: 'button',
            class: 'btn',
            onclick: async () => {
              try {
                await save();
              } catch {
                return;
              }
              closeDialogShowing(area, 'close');
            },
          },
          h('i', { 'data-icon': 'ui-export' }),
          'Save to file…',
        ),
        h('button', { class: 'btn primary', value: 'close' }, 'Close'),
      ),
    ],
    { wide: true },
  );
}

async function aboutRecord() {
  try {
    const response = await fetch('about.json', { cache: 'no-store' });
    if (!response.ok) return null;
    const record = await response.json();
    return record && typeof record === 'object' ? record : null;
  } catch {
    return null;
  }
}

async function appVersion() {
  try {
    return String((await bridge.version()) || '');
  } catch {
    return '';
  }
}

// Only addresses of the web and of mail leave the window, and only to the user's own browser
// or mail program: a link never replaces the pages that hold the command channel.
function outsideLink(address, text) {
  const safe = /^(https?:|mailto:)/i.test(String(address || ''));
  if (!safe) return h('span', {}, text);
  return h('a', { href: address, target: '_blank', rel: 'noopener noreferrer' }, text);
}

function ownerBlock(record) {
  if (!record) return h('p', { class: 'hint' }, 'Made by its maker; the maker’s details are not in this build.');
  const website = record.website ? outsideLink(record.website, String(record.website).replace(/^https?:\/\//i, '')) : null;
  const email = record.email ? outsideLink(`mailto:${record.email}`, record.email) : null;
  return h(
    'div',
    { class: 'about-owner' },
    record.copyright ? h('p', {}, record.copyright) : null,
    record.license ? h('p', { class: 'hint' }, record.license) : null,
    website || email ? h('p', { class: 'about-links' }, website, website && email ? ' · ' : null, email) : null,
  );
}

export async function aboutDialog() {
  const [record, version] = await Promise.all([aboutRecord(), appVersion()]);
  const facts = [version ? `Version ${version}` : '', QUAV_WEB ? 'browser version' : ''].filter(Boolean).join(' · ');
  return openDialog([
    h('div', { class: 'dlg-title' }, h('span', { class: 'logo-mark', 'aria-hidden': 'true' }, '◆'), h('h3', {}, 'Ruvek')),
    facts ? h('p', { class: 'hint about-version' }, facts) : null,
    ownerBlock(record),
    h(
      'p',
      { class: 'hint' },
      'Ruvek includes open-source components (fonts, icons and libraries), each under its own licence.',
      QUAV_WEB ? null : ' ',
      QUAV_WEB ? null : h('button', { type: 'button', class: 'link-btn', onclick: () => openSourceLicences() }, 'Open-source licences'),
    ),
    dialogActions(h('button', { class: 'btn primary', value: 'close' }, 'Close')),
  ]);
}

async function saveLicences(text) {
  return saveText(text, 'Ruvek licences.txt', 'Text', 'txt');
}

async function openSourceLicences() {
  let text;
  try {
    text = await invoke('open_source_licences', {});
  } catch {
    return;
  }
  sharedDialog().close('close');
  textDialog('Open-source licences', String(text ?? ''), () => saveLicences(String(text ?? '')));
}

function deleteView(view) {
  if (!view) return;
  if (!window.confirm(`Delete view "${view.name}"? Its elements stay in the model.`)) return;
  return apply({ op: 'delete_view', id: view.id });
}

defineFeature('dialogs', {
  commands: {
    'new-view': () => newViewDialog(),
    'delete-view': (id) => deleteView(model()?.views.find((view) => view.id === id)),
  },
});
