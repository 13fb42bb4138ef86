'use strict';

// The pieces every connector dialog is built from: the source's tile, the "Preview" tag and
// note, the status line and the tab bar of a dialog with several modes.

import { attach } from '../registry.js';
import { bridge } from '../door.js';
import { h } from '../base/dom.js';
import { call } from '../base/backend.js';
import { LOGO_BY_ID, htmlTile } from '../base/logos.js';

attach('connectors/dialog-parts');

const PREVIEW_TOOLTIP =
  'Preview: built to the vendor’s documented API and tested with sample data; not yet proven on every real system. Tell us how it works for you.';

// The brand's logo in its own colours when the logo table has it; the glyph on `token` otherwise.
export function brandTile(slug, fallbackGlyph, token) {
  const logo = LOGO_BY_ID.get(`brand:${slug}`);
  return htmlTile(logo || fallbackGlyph, token);
}

export function previewTag() {
  return h('span', { class: 'preview-tag', title: PREVIEW_TOOLTIP }, 'Preview');
}

export function previewNote(what = 'This source') {
  return h(
    'p',
    { class: 'preview-note' },
    previewTag(),
    ' ',
    `${what} is new in this release: built to the vendor’s documented API and tested with sample data, not yet on every real system. Check the result, and tell us what differs.`,
  );
}

// Where the back end reads a file or folder by its path and a browser, which tells a page no path,
// shows the page: the path field takes the focus, and a note under its row says why it is typed.
export function typePathNote(input, what = 'folder') {
  const row = input.closest('.path-row') || input;
  let note = row.nextElementSibling;
  if (!note?.classList.contains('typed-path-note')) {
    note = h('p', { class: 'hint typed-path-note', role: 'note' });
    row.after(note);
  }
  note.textContent = `A browser does not tell the page where a ${what} is: type its full path on this computer here.`;
  input.focus();
  input.select();
}

// A folder for a path field: the program's own folder dialog where it shows one, else the typed
// path with its note.
export async function chooseFolderInto(input) {
  if (!(await bridge.fileDialogs())) return typePathNote(input, 'folder');
  const folder = await call('pick_folder', {}).catch(() => null);
  if (folder) input.value = folder;
  return undefined;
}

// A dialog's status line: `set(text, kind)` with "busy" (a spinner before the text), "ok" or "err".
export function statusLine() {
  const line = h('div', { class: 'status-line', role: 'status', 'aria-live': 'polite' });
  line.set = (text, kind = '') => {
    line.className = `status-line${kind === 'ok' || kind === 'err' ? ` ${kind}` : ''}`;
    line.dataset.kind = kind;
    line.replaceChildren(...(kind === 'busy' ? [h('span', { class: 'spin', 'aria-hidden': 'true' }), ' '] : []), text);
  };
  return line;
}

// `modes`: [id, label] pairs; `panes`: each id's pane. Returns the bar and a function that tells
// the open mode.
export function modeTabs(modes, initial, panes) {
  let open = initial;
  const tabs = modes.map(([id, label]) =>
    h('button', { type: 'button', class: 'mode-tab', role: 'tab', 'data-mode': id, onclick: () => show(id) }, label),
  );
  function show(id) {
    open = id;
    for (const tab of tabs) {
      const active = tab.dataset.mode === id;
      tab.classList.toggle('active', active);
      tab.setAttribute('aria-selected', String(active));
    }
    for (const [paneId, pane] of Object.entries(panes)) if (pane) pane.hidden = paneId !== id;
  }
  show(initial);
  return [h('div', { class: 'mode-tabs', role: 'tablist' }, ...tabs), () => open];
}
