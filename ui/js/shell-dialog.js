'use strict';

// A dialog frame for the parts of the shell that must open whichever parts the build holds.

import { attach, provided } from './registry.js';
import { openDialog } from './dialogs.js';

attach('shell-dialog', { provides: { shellDialog } });

// The shared dialog frame when the dialogs part is loaded; a bare frame otherwise, so the close
// question and Settings still open.
export function shellDialog(content, { wide = false } = {}) {
  if (provided('openDialog')) return openDialog(content, { wide });
  const dialog = document.getElementById('dialog');
  const form = document.getElementById('dialog-form');
  dialog.classList.toggle('wide', wide);
  form.replaceChildren(...content.flat(1).filter((node) => node !== null && node !== undefined && node !== false && node !== ''));
  const heading = form.querySelector('h3');
  if (heading) {
    heading.id = 'dialog-title';
    dialog.setAttribute('aria-labelledby', 'dialog-title');
  } else {
    dialog.removeAttribute('aria-labelledby');
  }
  dialog.onclose = null;
  if (!dialog.open) dialog.showModal();
  return dialog;
}
