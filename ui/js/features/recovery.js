'use strict';

// Keeping work safe between runs: the minute's recovery copy of a document with unsaved changes,
// and its offer at the next start. Model text goes into the page as text nodes only: markup in a
// page that can write files is a file write.

import { attach } from '../registry.js';
import { bridge } from '../door.js';
import { h, toast } from '../base/dom.js';
import { state } from '../base/state.js';
import { call, errorText, invoke, setSnapshot } from '../base/backend.js';
import { openDialog } from '../panels/dialogs.js';

attach('features/recovery');

const AUTOSAVE_EVERY_MS = 60000;
const RECOVERY_OFFER_AFTER_MS = 1200;

// Whether a recovery copy may be left that the document, clean now, no longer needs: one this
// page's autosave wrote, or one a save that went to the browser as a download kept.
let copyMayBeLeft = false;

// A clean document's first tick after such a copy asks once more, and the back end removes it:
// a download save keeps the copy until then, since the browser writes the file only after the
// save's reply, and a crash meanwhile must still find the work.
// What the last failing autosave or look for an offer said. A copy that cannot be written (a full
// or read-only disk) is said once, with the folder the failure names, and again only when what it
// says changes: the same toast every minute hid everything else the page had to say. A recovery
// folder that cannot be used at all (another user's, after a run with sudo) is said at the start,
// where the look for an offer found it, rather than a minute into the first unsaved changes.
let recoveryFailure = null;

function sayRecoveryFailure(error) {
  const text = errorText(error);
  if (text === recoveryFailure) return;
  recoveryFailure = text;
  toast(text, 'error');
}

function autosaveWhenDirty() {
  const dirty = Boolean(state.snap?.dirty);
  if (!dirty && !copyMayBeLeft) return;
  copyMayBeLeft = dirty;
  invoke('autosave', {}).then(() => {
    recoveryFailure = null;
  }, sayRecoveryFailure);
}

function savedAtText(savedAt) {
  const date = new Date(savedAt);
  if (!savedAt || Number.isNaN(date.getTime())) return '';
  return ` (${date.toLocaleString(undefined, { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' })})`;
}

// The card's buttons answer the offer it showed, by its id: another tab may have answered it
// already, and then nothing is restored or removed here.
async function restoreRecovered(id) {
  let snapshot;
  try {
    snapshot = await call('recovery_restore', { id });
  } catch {
    return;
  }
  if (!snapshot) {
    offerRecovery();
    return;
  }
  setSnapshot(snapshot, { resetView: true });
  toast('Unsaved work restored. Save it to keep it.');
  // Two crashes, or a second copy of the program, can each have left work: the next is offered.
  offerRecovery();
}

// Restoring replaces the open document, so unsaved work in it is not dropped unasked; a "no"
// leaves the card for a later answer.
function askBeforeReplacing(card, id) {
  const name = state.snap?.model?.name || 'this model';
  const dialog = openDialog([
    h('h3', {}, 'Replace your unsaved changes?'),
    h('p', { class: 'hint' }, `“${name}” has changes that are not saved. Restoring the recovered work replaces them.`),
    h(
      'div',
      { class: 'dialog-actions' },
      h('button', { class: 'btn', value: 'cancel' }, 'Cancel'),
      h('button', { class: 'btn primary', value: 'ok' }, 'Restore'),
    ),
  ]);
  dialog.returnValue = '';
  dialog.onclose = () => {
    if (dialog.returnValue !== 'ok') return;
    card.remove();
    restoreRecovered(id);
  };
}

function recoveryCard(recovered) {
  const card = h(
    'div',
    { class: 'recovery-card', role: 'alertdialog', 'aria-label': 'Unsaved work found', 'data-offer': recovered.id || '' },
    h('b', {}, 'Unsaved work found'),
    h('p', {}, `“${recovered.name}” had changes that were not saved${savedAtText(recovered.saved_at)}.`),
  );
  card.append(
    h(
      'div',
      { class: 'recovery-actions' },
      h(
        'button',
        {
          type: 'button',
          class: 'btn primary',
          onclick: () => {
            if (state.snap?.dirty) return askBeforeReplacing(card, recovered.id);
            card.remove();
            return restoreRecovered(recovered.id);
          },
        },
        'Restore',
      ),
      h(
        'button',
        {
          type: 'button',
          class: 'btn',
          onclick: () => {
            card.remove();
            call('recovery_clear', { id: recovered.id }).then(offerRecovery, () => {});
          },
        },
        'Discard',
      ),
    ),
  );
  return card;
}

async function offerRecovery() {
  let recovered;
  try {
    recovered = await invoke('recovery_info', {});
  } catch (error) {
    sayRecoveryFailure(error);
    return;
  }
  if (!recovered) return;
  document.querySelector('.recovery-card')?.remove();
  document.body.append(recoveryCard(recovered));
}

// Another tab answered an offer: a card still showing it goes, and the next offer, if any, is shown.
function offerAnswered(payload) {
  const answered = typeof payload === 'string' ? JSON.parse(payload) : payload;
  const card = document.querySelector('.recovery-card');
  if (!card || card.dataset.offer !== answered?.id) return;
  card.remove();
  offerRecovery();
}

bridge.listen('recovery-answered', offerAnswered);
bridge.listen('download-handed', () => {
  copyMayBeLeft = true;
});
setInterval(autosaveWhenDirty, AUTOSAVE_EVERY_MS);
setTimeout(offerRecovery, RECOVERY_OFFER_AFTER_MS);
