'use strict';

// The question before the window closes over unsaved changes. Model text goes into the page as
// text nodes only: markup in a page that can write files is a file write.

import { attach } from '../registry.js';
import { bridge } from '../door.js';
import { h } from '../base/dom.js';
import { state } from '../base/state.js';
import { call, setSnapshot } from '../base/backend.js';
import { openDialog } from '../panels/dialogs.js';

attach('features/close-question');

function closeQuestion() {
  const name = state.snap?.model?.name || 'this model';
  const dialog = openDialog([
    h('h3', {}, `Save changes to “${name}”?`),
    h('p', { class: 'hint' }, 'Your changes are lost if you close without saving.'),
    h(
      'div',
      { class: 'dialog-actions' },
      h('button', { type: 'button', class: 'btn danger', onclick: () => call('quit_app', { discard: true }).catch(() => {}) }, 'Don’t save'),
      h('button', { class: 'btn', value: 'close' }, 'Cancel'),
      h(
        'button',
        {
          type: 'button',
          class: 'btn primary',
          onclick: async () => {
            let snapshot;
            try {
              snapshot = await call('save_model', { saveAs: false });
            } catch {
              return;
            }
            // A cancelled file dialog leaves the question open.
            if (!snapshot) return;
            setSnapshot(snapshot);
            await call('quit_app', { discard: true }).catch(() => {});
          },
        },
        'Save',
      ),
    ),
  ]);
  return dialog;
}

bridge.listen('close-requested', () => closeQuestion());
