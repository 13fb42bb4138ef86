'use strict';

// The question before the window closes over unsaved changes. Model text goes into the page as
// text nodes only: markup in a page that can write files is a file write.

import { attach, lend } from '../registry.js';
import { bridge } from '../door.js';
import { h } from '../base/dom.js';
import { state } from '../base/state.js';
import { call, setSnapshot } from '../base/backend.js';
import { commandParts } from '../shell/commands.js';
import { openDialog } from '../panels/dialogs.js';

attach('features/close-question');

lend(commandParts, { saveDocumentAsked });

// Another program (a second copy of this one) saved the document's file after this page's
// program read it: overwrite it, save the work as another file, or leave it unsaved. Resolves
// to the answer's value ('overwrite', 'saveAs') or '' for Cancel.
function changedOnDiskQuestion(text) {
  return new Promise((resolve) => {
    const dialog = openDialog([
      h('h3', {}, 'The file was changed by another program'),
      h('p', { class: 'hint' }, text),
      h(
        'div',
        { class: 'dialog-actions' },
        h('button', { class: 'btn', value: 'cancel' }, 'Cancel'),
        h('button', { class: 'btn', value: 'saveAs' }, 'Save as…'),
        h('button', { class: 'btn danger', value: 'overwrite' }, 'Overwrite'),
      ),
    ]);
    dialog.returnValue = '';
    dialog.onclose = () => resolve(dialog.returnValue === 'cancel' ? '' : dialog.returnValue);
  });
}

// Save and Save as, asking first when the file changed on disk: the snapshot saved, or null when
// nothing was (a dialog cancelled). A failure is thrown after its toast, as `call` throws it.
async function saveDocumentAsked(saveAs) {
  let reply = await call('save_model', { saveAs });
  while (reply && typeof reply.changed_on_disk === 'string') {
    const answer = await changedOnDiskQuestion(reply.changed_on_disk);
    if (!answer) return null;
    reply = await call('save_model', answer === 'overwrite' ? { saveAs: false, overwrite: true } : { saveAs: true });
  }
  return reply || null;
}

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
              snapshot = await saveDocumentAsked(false);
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
