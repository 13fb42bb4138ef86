'use strict';

// What the user sees while a picture is being made and saved: the progress line in steps, shown
// again while the back end draws, and the save step of the export dialogs.

import { attach } from '../registry.js';
import { toast } from '../base/dom.js';
import { errorText } from '../base/backend.js';
import { statusLine } from '../connectors/dialog-parts.js';

attach('features/export-progress');

// A progress line for making `what`, in steps of 5 %, so a screen reader is not told each part;
// shown `again` at the same step only when asked (a toast that would fade meanwhile).
export function makingProgress(what, show) {
  let shown = -1;
  return (done, { again = false } = {}) => {
    const percent = Math.min(100, Math.floor(done * 20) * 5);
    if (percent === shown && !again) return;
    shown = percent;
    show(`Making the ${what}… ${percent} %`);
  };
}

export const toastProgress = (what) => makingProgress(what, (text) => toast(text));

// How often a progress line is shown again while the back end draws, so it stays up (a toast
// fades) for the seconds a large picture takes there.
const STILL_MAKING_MS = 2000;

// `work`'s answer, `progress` told `done` again every `STILL_MAKING_MS` until it comes.
export async function whileMaking(work, progress, done) {
  progress?.(done);
  const again = progress ? setInterval(() => progress(done, { again: true }), STILL_MAKING_MS) : null;
  try {
    return await work;
  } finally {
    clearInterval(again);
  }
}

// A dialog's status line, the shell's own.
export function exportStatusLine() {
  return statusLine();
}

// The save step of the export dialogs: busy while `save` runs; a path closes the dialog with
// "Saved {}", a cancel clears the line, and a failure stays in the line, not in a toast. A save
// that could not keep everything answers {path, notes}, and the "Saved" line says what.
export async function saveFromDialog(dialog, status, busyText, save) {
  status.set(busyText, 'busy');
  try {
    const saved = await save();
    const { path, notes = [] } = saved && typeof saved === 'object' ? saved : { path: saved };
    if (!path) {
      status.set('');
      return;
    }
    dialog.close();
    if (notes.length) toast(`Saved ${path}; ${notes.join('; ')}`, 'warn');
    else toast(`Saved ${path}`);
  } catch (error) {
    status.set(errorText(error), 'err');
  }
}
