'use strict';

// Drafts in the pages: the Drafts dialog, the review of one draft, the bar over the canvas while
// a draft is open, the review block under an import whose re-sync waits in a draft, and the
// switch that sends re-syncs into drafts. The back end owns the drafts; every reply that carries
// a snapshot goes to `setSnapshot`, whose redraw brings the bar in line.
//
// A row or a review block acts on the draft it painted, which need not be the one at that
// position by the time it is clicked (a draft discarded or applied elsewhere, a re-sync that
// replaced a review draft): each sends the draft's name and creation time along, and the back
// end refuses "that draft is gone" instead of acting on another draft's work.
//
// Draft names, notes and conflicts are user and import text: text nodes only.

import { attach, lend, takenParts } from '../registry.js';
import { giveFocusBack, h, toast } from '../base/dom.js';
import { afterFirstPicture } from '../base/features.js';
import { defineFeature, model, state } from '../base/state.js';
import { call, setSnapshot } from '../base/backend.js';
import { hydrateIcons } from '../base/logos.js';
import { commandParts } from '../shell/commands.js';
import { openDialog } from './dialogs.js';

attach('panels/drafts');

lend(commandParts, { draftsDialog });

// How a change is worded and reported, lent by the changes panel as it loads.
export const draftParts = takenParts({ changeHeadline: null, changeReport: null, changeValue: null });

const REVIEW_KEY = 'quav-studio-review-syncs';
const REVIEW_LABEL = 'Review connector re-syncs as drafts before they change the model';
const CONFLICTS_LISTED = 50;

function reviewSyncs() {
  try {
    return localStorage.getItem(REVIEW_KEY) !== '0';
  } catch {
    return true;
  }
}

export async function setReviewSyncs(on) {
  try {
    localStorage.setItem(REVIEW_KEY, on ? '1' : '0');
  } catch {
    // Storage that cannot be written is skipped: the back end still takes the choice.
  }
  try {
    await call('set_review_syncs', { on: Boolean(on) });
  } catch {
    // `call` has shown the message; the stored choice stays.
  }
}

function draftsOfModel() {
  return model()?.drafts || [];
}

function openDraft() {
  const at = state.snap?.draft;
  if (at === null || at === undefined) return null;
  return draftsOfModel()[at] || null;
}

// What tells the painted draft apart from whatever sits at its position later.
function draftIdentity(draft) {
  return draft ? { name: draft.name, created_at: draft.created_at } : {};
}

function draftWhen(draft) {
  const when = new Date(draft?.created_at ?? '');
  if (!draft?.created_at || Number.isNaN(when.getTime())) return '';
  return when.toLocaleString(undefined, { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' });
}

function draftIcon(name) {
  return h('i', { 'data-icon': name, 'aria-hidden': 'true' });
}

function closeDraftDialog() {
  const dialog = document.getElementById('dialog');
  if (dialog?.open) dialog.close();
}

// Closes the dialog first: the draft's canvas is what the user wants to see next.
function openDraftButton(index, painted, label) {
  const open = () => {
    closeDraftDialog();
    openDraftAt(index, painted).catch(() => {});
  };
  return h('button', { type: 'button', class: 'btn', onclick: open }, label);
}

async function newDraft(name = '') {
  setSnapshot(await call('draft_new', { name, note: '' }));
  toast(`Editing draft “${openDraft()?.name ?? ''}”. The model is unchanged until you apply it.`);
}

async function openDraftAt(index, painted = null) {
  setSnapshot(await call('draft_open', { index, ...draftIdentity(painted) }));
  toast(`Editing draft “${openDraft()?.name ?? ''}”`);
}

async function closeDraft() {
  setSnapshot(await call('draft_close', {}));
  toast('Back to the model. The draft keeps its changes.');
}

async function discardDraft(index, painted = null) {
  const draft = painted || draftsOfModel()[index];
  const name = draft?.name ?? '';
  if (!window.confirm(`Discard the draft “${name}”? Its changes are not applied (you can undo).`)) return false;
  setSnapshot(await call('draft_discard', { index, ...draftIdentity(painted) }));
  toast(`Discarded “${name}”`);
  return true;
}

async function applyDraft(index, preferDraft = true, painted = null) {
  const name = (painted || draftsOfModel()[index])?.name ?? '';
  const reply = await call('draft_apply', { index, preferDraft, ...draftIdentity(painted) });
  setSnapshot(reply.snapshot);
  const conflicts = reply.report?.conflicts?.length || 0;
  const clause = conflicts
    ? `; ${conflicts} conflict${conflicts === 1 ? '' : 's'} kept the ${preferDraft ? 'draft' : 'model'}’s version`
    : '';
  toast(`Applied “${name}”${clause}. Undo to take it back.`);
}

// What applying drops of one conflicting item, for the side the choice keeps.
function conflictDropped(conflict, preferDraft) {
  const winner = preferDraft ? 'draft' : 'model';
  const loser = preferDraft ? 'the model’s' : 'the draft’s';
  const lost = (conflict.fields || []).filter((field) => (preferDraft ? field.lost_if_draft_kept : field.lost_if_model_kept));
  const values = lost.map((field) => `${field.field.toLowerCase()} ${draftParts.changeValue(preferDraft ? field.model : field.draft)}`).join(', ');
  if (conflict.removed_in === winner) return `Applying deletes it${values ? `, dropping ${loser} ${values}` : ''}.`;
  if (conflict.removed_in) return `Applying keeps it; ${loser} deletion is dropped.`;
  if (values) return `Applying drops ${loser} ${values}.`;
  return `Applying drops nothing ${loser.replace('’s', '')} changed.`;
}

function conflictFields(conflict) {
  const fields = conflict.fields || [];
  if (!fields.length) return null;
  return h(
    'table',
    { class: 'conflict-fields' },
    fields.map((field) =>
      h('tr', {}, h('th', {}, field.field), h('td', {}, 'Draft: ', draftParts.changeValue(field.draft)), h('td', {}, 'Model: ', draftParts.changeValue(field.model))),
    ),
  );
}

// The conflicts as the copied report states them, with the side the choice keeps.
function conflictsText(conflicts, preferDraft) {
  const lines = [`Changed in both (${conflicts.length}), keeping ${preferDraft ? 'the draft’s' : 'the model’s'} version:`];
  for (const conflict of conflicts) lines.push(`- ${conflict.name} (${conflict.kind}): ${conflictDropped(conflict, preferDraft)}`);
  return lines.join('\n');
}

function conflictsBlock(conflicts, choice) {
  const listed = conflicts.slice(0, CONFLICTS_LISTED);
  const dropped = listed.map(() => h('p', { class: 'conflict-dropped' }));
  const showDropped = () => {
    const preferDraft = choice.value !== 'model';
    listed.forEach((conflict, i) => {
      dropped[i].textContent = conflictDropped(conflict, preferDraft);
    });
  };
  choice.addEventListener('change', showDropped);
  showDropped();
  return h(
    'div',
    { class: 'breaking' },
    h('b', {}, `Changed in both (${conflicts.length})`),
    h('div', { class: 'd' }, 'The model was edited since this draft began, and these were changed on both sides.'),
    h(
      'ul',
      { class: 'conflict-list' },
      listed.map((conflict, i) => h('li', {}, conflict.name, ' ', h('span', { class: 'd' }, conflict.kind), conflictFields(conflict), dropped[i])),
    ),
    h('label', { class: 'field' }, h('span', {}, 'When both changed something'), choice),
  );
}

export async function reviewDraft(index, painted = null) {
  const draft = painted || draftsOfModel()[index];
  const reply = await call('draft_compare', { index, ...draftIdentity(painted) });
  // The detailed conflicts name each side's values; an older reply has only the names.
  const conflicts = reply.conflicts || reply.preview?.conflicts || [];
  const resync = Boolean(draft?.source);
  const isOpen = state.snap?.draft === index;
  const hint = resync
    ? `${(draft.name || '').replace(/ sync$/, '')} imported again (${draftWhen(draft)}). Nothing has changed in the model yet.`
    : `Draft made ${draftWhen(draft)}. Applying it changes the model in one step you can undo.`;
  const choice = h(
    'select',
    {},
    h('option', { value: 'draft', selected: true }, 'Keep the draft’s version'),
    h('option', { value: 'model' }, 'Keep the model’s version'),
  );
  const intro = [h('p', { class: 'hint' }, hint), conflicts.length ? conflictsBlock(conflicts, choice) : null];
  const actions = [
    h(
      'button',
      {
        type: 'button',
        class: 'btn danger',
        onclick: async () => {
          if (await discardDraft(index, draft)) closeDraftDialog();
        },
      },
      draftIcon('ui-trash'),
      'Discard',
    ),
    isOpen ? null : openDraftButton(index, draft, [draftIcon('ui-draft'), 'Open the draft']),
    h(
      'button',
      {
        type: 'button',
        class: 'btn primary',
        onclick: () => {
          const preferDraft = !conflicts.length || choice.value !== 'model';
          closeDraftDialog();
          applyDraft(index, preferDraft, draft).catch(() => {});
        },
      },
      draftIcon('ui-check'),
      resync ? 'Apply the re-sync' : 'Apply to the model',
    ),
  ];
  const title = `${resync ? 'Review' : 'Draft'}: ${draft?.name ?? ''}`;
  const copyExtra = conflicts.length ? () => conflictsText(conflicts, choice.value !== 'model') : null;
  return draftParts.changeReport(reply.diff, title, { intro, actions, emptyText: 'The draft changes nothing in the model.', copyExtra });
}

function reviewSwitch() {
  return h(
    'label',
    { class: 'check' },
    h('input', { type: 'checkbox', checked: reviewSyncs(), onchange: (event) => setReviewSyncs(event.target.checked) }),
    REVIEW_LABEL,
  );
}

function draftRow(draft, index, list) {
  const open = state.snap?.draft === index;
  const anyOpen = state.snap?.draft !== null && state.snap?.draft !== undefined;
  const when = [draftWhen(draft), draft.note].filter(Boolean).join(' · ');
  let due = null;
  if (!draft.source) {
    const input = h('input', {
      type: 'text',
      value: draft.target ?? '',
      placeholder: 'e.g. 2027-Q2',
      title: 'When the target state is due: shown on the roadmap',
      'aria-label': `Due date of ${draft.name}`,
      disabled: anyOpen,
      onchange: async () => {
        try {
          setSnapshot(await call('draft_set_target', { index, target: input.value, ...draftIdentity(draft) }));
        } catch {
          // Shown by `call`; the input keeps the typed text until the list is painted again.
        }
      },
    });
    due = h('label', { class: 'draft-due' }, 'Due ', input);
  }
  const primary = open
    ? h(
        'button',
        {
          type: 'button',
          class: 'btn',
          onclick: async () => {
            await closeDraft();
            paintDraftList(list);
          },
        },
        'Back to model',
      )
    : openDraftButton(index, draft, 'Open');
  return h(
    'div',
    { class: `draft-row${open ? ' current' : ''}` },
    h(
      'div',
      { class: 'draft-row-text' },
      h(
        'div',
        {},
        h('b', {}, draft.name),
        draft.source ? h('span', { class: 'chip warn' }, 're-sync to review') : null,
        open ? h('span', { class: 'chip' }, 'open') : null,
      ),
      when ? h('div', { class: 'd' }, when) : null,
    ),
    due,
    h(
      'div',
      { class: 'button-row' },
      primary,
      h(
        'button',
        { type: 'button', class: 'btn', title: 'What it would change, and apply or discard it', onclick: () => reviewDraft(index, draft).catch(() => {}) },
        draftIcon('ui-diff'),
        'Review',
      ),
      h(
        'button',
        {
          type: 'button',
          class: 'btn danger',
          title: 'Discard this draft',
          'aria-label': `Discard ${draft.name}`,
          onclick: async () => {
            if (await discardDraft(index, draft)) paintDraftList(list);
          },
        },
        draftIcon('ui-trash'),
      ),
    ),
  );
}

function paintDraftList(list) {
  const drafts = draftsOfModel();
  if (!drafts.length) {
    list.replaceChildren(
      h(
        'p',
        { class: 'hint' },
        'No drafts. A draft is a copy of the model to try a change on: edit it freely, compare it with the model, then apply or discard it. Drafts are saved inside the model file.',
      ),
    );
    return;
  }
  list.replaceChildren(...drafts.map((draft, index) => draftRow(draft, index, list)));
  hydrateIcons(list);
}

export function draftsDialog() {
  const name = h('input', { type: 'text', placeholder: 'e.g. Move orders to Kafka' });
  const list = h('div', { class: 'draft-list' });
  const dialog = openDialog(
    [
      h('h3', {}, 'Drafts'),
      h('label', { class: 'field' }, h('span', {}, 'New draft'), name),
      h(
        'div',
        { class: 'button-row' },
        h(
          'button',
          {
            type: 'button',
            class: 'btn primary',
            onclick: () => {
              const typed = name.value.trim();
              closeDraftDialog();
              newDraft(typed).catch(() => {});
            },
          },
          draftIcon('ui-draft'),
          'Start a draft',
        ),
      ),
      reviewSwitch(),
      list,
      h('div', { class: 'dialog-actions' }, h('button', { value: 'close', class: 'btn' }, 'Close')),
    ],
    { wide: true },
  );
  paintDraftList(list);
  return dialog;
}

function draftBar() {
  let bar = document.getElementById('draft-bar');
  if (bar) return bar;
  const wrapper = document.getElementById('canvas-wrapper');
  if (!wrapper) return null;
  bar = h('div', { id: 'draft-bar', class: 'draft-bar', role: 'status', hidden: true });
  wrapper.prepend(bar);
  return bar;
}

function renderDraftBar() {
  const bar = draftBar();
  if (!bar) return;
  const wrapper = document.getElementById('canvas-wrapper');
  const draft = openDraft();
  wrapper.classList.toggle('in-draft', Boolean(draft));
  if (!draft) {
    // The bar's own "Back to model" or "Apply" ends the draft: the focus they held goes to the
    // canvas, which now shows the model, rather than to the page's body.
    const held = !bar.hidden && bar.contains(document.activeElement);
    bar.hidden = true;
    if (held) giveFocusBack(null);
    return;
  }
  const index = state.snap.draft;
  bar.replaceChildren(
    draftIcon('ui-draft'),
    h('span', { class: 'draft-name', title: draft.note || draft.name }, h('b', { class: 'draft-label' }, 'Draft: '), draft.name),
    h('button', { type: 'button', class: 'btn small', onclick: () => reviewDraft(index).catch(() => {}) }, 'Compare'),
    h('button', { type: 'button', class: 'btn small primary', onclick: () => applyDraft(index, true).catch(() => {}) }, 'Apply'),
    h('button', { type: 'button', class: 'btn small', onclick: () => closeDraft().catch(() => {}) }, 'Back to model'),
  );
  hydrateIcons(bar);
  bar.hidden = false;
  requestAnimationFrame(() => {
    if (!bar.hidden) wrapper.style.setProperty('--draft-h', `${bar.offsetHeight + 18}px`);
  });
}

export function syncReviewBlock(summary) {
  if (!summary || summary.draft === null || summary.draft === undefined) return null;
  const index = summary.draft;
  // The draft as it stood when the import answered: what the buttons below mean to act on.
  const painted = draftsOfModel()[index] || null;
  const headline = draftParts.changeHeadline ? draftParts.changeHeadline(summary.changes) : '';
  const block = h(
    'div',
    { class: 'sync-review' },
    h('p', {}, h('b', {}, 'Waiting for your review. '), 'This re-sync is in a draft; the model has not changed yet.'),
    h(
      'div',
      { class: 'button-row' },
      h(
        'button',
        { type: 'button', class: 'btn primary', onclick: () => reviewDraft(index, painted).catch(() => {}) },
        draftIcon('ui-diff'),
        `Review ${headline.toLowerCase()}`,
      ),
      h(
        'button',
        {
          type: 'button',
          class: 'btn',
          onclick: () => {
            closeDraftDialog();
            applyDraft(index, true, painted).catch(() => {});
          },
        },
        'Apply now',
      ),
      openDraftButton(index, painted, 'Open the draft'),
    ),
  );
  hydrateIcons(block);
  return block;
}

export function importedText(label, summary) {
  const stitched = summary.stitched ? `, ${summary.stitched} matched to things other sources found` : '';
  const stale = summary.stale ? `, ${summary.stale} no longer found` : '';
  const waiting = summary.draft !== null && summary.draft !== undefined ? ' (in a draft, waiting for review)' : '';
  return `${label}: ${summary.elements_added} added, ${summary.elements_updated} updated${stitched}, ${summary.relationships_added} new connections${stale}${waiting}.`;
}

let reviewSwitchSent = false;

defineFeature('drafts', {
  renderers: [{ order: 710, on: ['all'], render: () => renderDraftBar() }],
  // The back end starts with the switch on; the user's stored choice follows once the pages
  // have their first snapshot, so the start-up's own round trips go first, and once its picture
  // is painted: sending a request costs the page a few milliseconds.
  modelChanged: () => {
    if (reviewSwitchSent) return;
    reviewSwitchSent = true;
    afterFirstPicture(() => call('set_review_syncs', { on: reviewSyncs() }).catch(() => {}));
  },
});
