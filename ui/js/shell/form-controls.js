'use strict';

// The form controls every inspector page and feature dialog is built from. Each editable control
// carries its field key in `data-field`, so focus can be found again after a redraw, and a text
// control keeps what was typed in it across a redraw that puts it in anew.

import { attach, lend } from '../registry.js';
import { afterThisTask, h } from '../base/dom.js';
import { stylingParts } from '../drawing/styling.js';

attach('shell/form-controls');
lend(stylingParts, { field, selectInput });

export function field(label, control) {
  return h('label', { class: 'field' }, h('span', {}, label), control);
}

// The text fields and areas typed in since they last committed. A redraw that keeps such a field
// while it has the focus leaves the user's text in it: what it shows when they leave it is what
// commits. One that puts the field in anew hands the text on to its successor (`carryTyped`).
const typedFields = new WeakSet();

export function beingTyped(input) {
  return input === document.activeElement && typedFields.has(input);
}

// How a text control built here takes over the uncommitted text of the one a redraw replaced
// (`carryTyped`).
export const carryInto = new WeakMap();

// The browser fires the change and the blur of a focused control as a redraw takes it out, in the
// middle of that redraw. The control whose text the redraw may hand on to its successor holds
// them back (`held`): handed on, the text commits when the user leaves the new field; otherwise
// the held event goes on as the browser fired it.
export const handover = { control: null, held: null };

function heldBack(control, settle) {
  if (handover.control !== control) return false;
  handover.held = settle;
  return true;
}

// `settle()` is what the control's change event does, and `unsettled()` says whether that change
// is due. A text written in by the page is no edit of the user's to the browser, which fires no
// change for it when the control loses the focus: the blur that follows a carried text does what
// that change would have done.
function takesTypedText(control, unsettled, settle) {
  let carried = false;
  control.addEventListener('change', () => {
    if (!heldBack(control, settle)) settle();
  });
  carryInto.set(control, ({ value, start, end, direction }) => {
    control.value = value;
    control.setSelectionRange(start, end, direction);
    typedFields.add(control);
    carried = true;
  });
  const leave = () => {
    carried = false;
    if (unsettled()) settle();
  };
  control.addEventListener('blur', () => {
    if (carried && !heldBack(control, leave)) leave();
  });
}

// A text field built without `textInput` (a row of the column editor) that keeps what was typed
// in it across a redraw as the ones built here do: `settle()` is what its change does, and
// `unsettled()` says whether a change is due. Answers what commits the field while it keeps the
// focus (Enter): its later change finds nothing left to send.
export function keepTypedText(control, unsettled, settle) {
  control.addEventListener('input', () => typedFields.add(control));
  const commit = () => {
    typedFields.delete(control);
    settle();
  };
  takesTypedText(control, unsettled, commit);
  return commit;
}

// What a text field and a text area share: the text a change is measured against, as the
// browser measures it (`baseline`: the text when the control took the focus or last committed),
// and a commit sent with a key whose blur is still to come (`sent`): that blur's change must not
// send it again. Typing in the meantime clears it, so the blur commits what was typed. Tab sends
// the edit at once and moves the focus in a task of its own right after the key's (`tabCommits`).
function committingText(control, onCommit) {
  const text = { baseline: control.value, sent: false };
  control.addEventListener('focus', () => {
    text.baseline = control.value;
  });
  control.addEventListener('input', () => {
    text.sent = false;
    typedFields.add(control);
  });
  const settle = () => {
    const again = text.sent;
    text.baseline = control.value;
    typedFields.delete(control);
    if (!again) onCommit(control.value);
    // The blur of Tab's own move, or of leaving a field Enter committed, whose text went with
    // the key.
    else text.sent = false;
  };
  takesTypedText(control, () => text.sent || control.value !== text.baseline, settle);
  text.commitNow = () => {
    text.baseline = control.value;
    text.sent = true;
    typedFields.delete(control);
    // A callback that throws answers a refused promise, as a failed edit does.
    return new Promise((resolve) => resolve(onCommit(control.value)));
  };
  tabCommits(control, () => !text.sent && control.value !== text.baseline, text.commitNow);
  return text;
}

export function textInput(fieldName, value, onCommit, attrs = {}) {
  const input = h('input', { type: 'text', 'data-field': fieldName, ...attrs });
  input.value = value ?? '';
  const text = committingText(input, onCommit);
  // Enter commits the field where it stands, as a spreadsheet's cell does: the focus stays in it
  // (in the field a reply puts in its place, which takes the focus over) and the next key goes
  // on in it. Let go of, the focus fell to the page, where letters are the canvas's shortcuts.
  // The change the browser fires when the field is left later finds the text sent. The control
  // Tab moves to is found among the inspector's own; past them (or at a stop of an order of its
  // own) the browser moves the focus itself, and the blur commits.
  input.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || event.isComposing) return;
    event.preventDefault();
    if (text.sent || input.value === text.baseline) return;
    text.commitNow();
  });
  return input;
}

// Tab (or Shift+Tab) in a text control whose text is `changed()`: `commit()` sends it with the
// key, and the focus moves on in the next task.
function tabCommits(control, changed, commit) {
  control.addEventListener('keydown', (event) => {
    if (event.key !== 'Tab' || event.isComposing || event.altKey || event.ctrlKey || event.metaKey || !changed()) return;
    const next = tabNeighbour(control, event.shiftKey);
    if (!next) return;
    event.preventDefault();
    commit();
    afterThisTask(() => {
      if (document.activeElement === control && next.isConnected) next.focus();
    });
  });
}

// The controls that take the focus in the inspector, in document order; which of them Tab
// stops at is decided in `tabNeighbour`.
const TAB_STOPS = 'input, select, textarea, button, a[href], summary, [tabindex], [contenteditable]';

// The control Tab (Shift+Tab: backwards) moves to from `field`, when it is in the inspector,
// or null where the browser's own order could differ: a radio button (a group is one stop), a
// positive tab index, or no stop left in the inspector in that direction.
function tabNeighbour(field, backwards) {
  const host = field.closest('#inspector');
  if (!host) return null;
  const stops = [...host.querySelectorAll(TAB_STOPS)];
  const step = backwards ? -1 : 1;
  for (let i = stops.indexOf(field) + step; i >= 0 && i < stops.length; i += step) {
    const stop = stops[i];
    if (stop.tabIndex > 0 || stop.type === 'radio') return null;
    if (stop.tabIndex < 0 || stop.matches(':disabled') || stop.type === 'hidden') continue;
    if (stop.tagName === 'SUMMARY' && stop.parentElement?.querySelector(':scope > summary') !== stop) continue;
    if (!stop.checkVisibility({ visibilityProperty: true }) || stop.closest('[inert]')) continue;
    return stop;
  }
  return null;
}

// Tab commits as in `textInput`; the blur of its move does not send the text again.
export function textArea(fieldName, value, onCommit, attrs = {}) {
  const area = h('textarea', { 'data-field': fieldName, ...attrs });
  area.value = value ?? '';
  committingText(area, onCommit);
  return area;
}

// Keys that step a closed select from one option to the next: the browser fires a change for
// each step.
const SELECT_STEP_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown']);

// A select commits a choice made with the pointer at once, and one stepped to with the keys when
// the user settles on it (Enter, or leaving the control), as a listbox's selection follows its
// focus without acting: committed on each change, every arrow press past the options the user
// did not want was an edit and an undo step of its own, and its reply redrew the inspector.
function commitWhenSettled(select, onCommit) {
  let committed = select.value;
  let stepping = false;
  const send = () => {
    stepping = false;
    committed = select.value;
    onCommit(select.value);
  };
  const commit = () => {
    stepping = false;
    if (select.value !== committed) send();
  };
  select.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') commit();
    // Alt with an arrow and Space open the list instead; a choice there commits when made.
    else if (event.altKey || event.ctrlKey || event.metaKey || event.key === ' ') return;
    else if (SELECT_STEP_KEYS.has(event.key) || event.key.length === 1) stepping = true;
  });
  select.addEventListener('pointerdown', () => {
    stepping = false;
  });
  select.addEventListener('change', () => {
    if (!stepping) send();
  });
  select.addEventListener('blur', commit);
}

export function selectInput(fieldName, value, options, onCommit) {
  const select = h('select', { 'data-field': fieldName }, options);
  select.value = value ?? '';
  commitWhenSettled(select, onCommit);
  return select;
}

// Long lists (every element as a parent, every logo) are built only when the user opens them:
// the inspector is rebuilt on every selection and every reply.
export function lazySelect(fieldName, value, label, makeOptions, onCommit) {
  const select = h('select', { 'data-field': fieldName }, h('option', { value: value ?? '' }, label));
  select.value = value ?? '';
  const fill = () => {
    if (select.dataset.filled) return;
    select.dataset.filled = '1';
    select.replaceChildren(...[makeOptions()].flat(2).filter(Boolean));
    select.value = value ?? '';
  };
  for (const type of ['mousedown', 'focus', 'keydown']) select.addEventListener(type, fill);
  commitWhenSettled(select, onCommit);
  return select;
}

export function button(label, onclick, { icon = null, cls = 'btn', title = null } = {}) {
  return h('button', { type: 'button', class: cls, title, onclick }, icon ? h('i', { 'data-icon': icon, 'aria-hidden': 'true' }) : null, label);
}
