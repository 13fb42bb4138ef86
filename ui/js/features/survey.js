'use strict';

// The owner survey dialog: picks the questions and the elements, writes one offline form per
// owner, and later reads the answers files back into a review table. It is the only road from
// an answers file to the model: nothing is applied before the user has seen it here and left
// it ticked.

import { attach, lend } from '../registry.js';
import { h, toast } from '../base/dom.js';
import { currentView, model, selectedElementIds } from '../base/state.js';
import { call, errorText, setSnapshot } from '../base/backend.js';
import { commandParts } from '../shell/commands.js';
import { field } from '../shell/form-controls.js';
import { dialogActions, openDialog, sharedDialog } from '../panels/dialogs.js';
import { statusLine } from '../connectors/dialog-parts.js';

attach('features/survey');

lend(commandParts, { surveyDialog });

const SURVEY_TICKED = new Set(['description', 'owner', 'lifecycle', 'lifecycle.retire', 'apm.business_fit', 'apm.technical_fit', 'cost.annual']);

const SURVEY_SCOPES = [
  ['gaps', 'Applications and data with something missing'],
  ['all', 'All applications and data'],
  ['view', 'Everything on this view'],
  ['selection', 'The selection'],
];

function countedWord(count, word) {
  return `${count} ${word}${count === 1 ? '' : 's'}`;
}

function surveyMonthTitle() {
  const month = new Date().toLocaleDateString(undefined, { month: 'long', year: 'numeric' });
  return `${model()?.name || 'Model'}: ${month} review`;
}

async function surveyScopeIds(scope, keys) {
  if (scope === 'view') return (currentView()?.nodes || []).map((node) => node.element);
  if (scope === 'selection') return selectedElementIds();
  const setup = await call('survey_setup', { questions: keys, onlyGaps: scope === 'gaps' });
  return setup.scope;
}

function surveyCampaign(fields, keys, elements) {
  return {
    id: `s${Date.now().toString(36)}`,
    title: fields.title.value.trim() || 'Data-quality survey',
    message: fields.message.value.trim(),
    due: fields.due.value.trim(),
    questions: keys,
    elements,
  };
}

async function surveyDialog() {
  const [setup, campaigns] = await Promise.all([call('survey_setup', { questions: [], onlyGaps: false }), call('survey_campaigns', {})]);
  const boxes = setup.questions.map((question) => {
    const box = h('input', { type: 'checkbox', value: question.key, 'data-question': question.key });
    box.checked = SURVEY_TICKED.has(question.key);
    return { question, box, row: h('label', { title: question.help }, box, ' ', question.label) };
  });
  const tickedKeys = () => boxes.filter((entry) => entry.box.checked).map((entry) => entry.question.key);
  const scope = h('select', { 'data-field': 'survey-scope' }, ...SURVEY_SCOPES.map(([value, label]) => h('option', { value }, label)));
  const count = h('span', { class: 'muted', 'data-field': 'survey-count' });
  const fields = {
    due: h('input', { type: 'text', placeholder: 'e.g. 2026-11-15', 'data-field': 'survey-due' }),
    title: h('input', { type: 'text', 'data-field': 'survey-title' }),
    message: h('textarea', { placeholder: 'A note for owners: why this matters and who to ask.', 'data-field': 'survey-message' }),
  };
  fields.title.value = surveyMonthTitle();
  const status = statusLine();
  const review = h('div', { class: 'survey-review-area' });

  // Only the newest count shows, whatever order the answers arrive in.
  let counting = 0;
  const recount = async () => {
    const asked = ++counting;
    const ids = await surveyScopeIds(scope.value, tickedKeys());
    if (asked === counting) count.textContent = countedWord(ids.length, 'element');
  };
  scope.addEventListener('change', recount);
  for (const entry of boxes) entry.box.addEventListener('change', recount);

  const write = async () => {
    const keys = tickedKeys();
    if (keys.length === 0) return status.set('Choose at least one question', 'err');
    const elements = await surveyScopeIds(scope.value, keys);
    if (elements.length === 0) return status.set('Nothing to ask about with these choices', 'err');
    status.set('Writing the forms…', 'busy');
    let reply;
    try {
      reply = await call('survey_write', { campaign: surveyCampaign(fields, keys, elements) });
    } catch (error) {
      return status.set(errorText(error), 'err');
    }
    setSnapshot(reply.snapshot);
    if (reply.folder === null) return status.set('');
    const written = reply.forms.map(([owner, size]) => `${owner} (${size})`).join(', ');
    status.set(`${countedWord(reply.forms.length, 'form')} in ${reply.folder}: ${written}. Send each owner their file; they send back the answers file it saves.`, 'ok');
  };

  const chosen = h('select', { 'data-field': 'survey-campaign' }, ...campaigns.map((campaign) => h('option', { value: campaign.id }, `${campaign.title} (${campaign.elements.length})`)));
  const readAnswers = async () => {
    if (!chosen.value) return;
    const paths = await call('pick_paths', { title: 'Choose the answers files', filterName: 'Survey answers', extensions: ['json'], multiple: true });
    if (!paths || paths.length === 0) return;
    try {
      showReview(chosen.value, await call('survey_read', { campaignId: chosen.value, paths }), review);
    } catch (error) {
      review.replaceChildren(h('p', { class: 'status-line err', 'data-kind': 'err' }, errorText(error)));
    }
  };

  openDialog(
    [
      h('h3', {}, 'Data-quality survey'),
      h('p', { class: 'hint' }, 'Ask owners to confirm or fill in what you need: descriptions, lifecycle and retirement dates, fit, cost, classification. Each owner gets one HTML form (works offline, in any browser); they send back the small answers file it saves, and you review the changes before anything is applied.'),
      h('h4', {}, 'Questions'),
      h('div', { class: 'survey-qs' }, ...boxes.map((entry) => entry.row)),
      h('div', { class: 'row' }, field('Ask about', h('div', { class: 'row' }, scope, count)), field('Reply by', fields.due)),
      field('Title', fields.title),
      field('Message', fields.message),
      status,
      h('button', { type: 'button', class: 'btn primary', 'data-action': 'survey-write', onclick: write }, 'Write the forms…'),
      campaigns.length > 0
        ? [
            h('h4', {}, 'Read answers'),
            h('div', { class: 'row' }, field('Survey', chosen), h('button', { type: 'button', class: 'btn', 'data-action': 'survey-read', onclick: readAnswers }, h('i', { 'data-icon': 'ui-upload', 'aria-hidden': 'true' }), ' Choose answers files…')),
            review,
          ]
        : null,
      dialogActions(h('button', { type: 'button', class: 'btn', 'data-action': 'close', onclick: () => sharedDialog().close() }, 'Close')),
    ].flat(),
    { wide: true },
  );
  await recount();
}

// Changes from a file that names another owner than the one whose form lists the element are
// shown flagged and unticked: anyone holding a form can write such a file.
function showReview(campaignId, reading, area) {
  const outside = new Map((reading.outside || []).map(([index, formOwner]) => [index, formOwner]));
  const parts = [];
  if (reading.problems.length > 0) {
    parts.push(h('details', { class: 'survey-problems' }, h('summary', {}, `${countedWord(reading.problems.length, 'answer')} not used`), h('ul', {}, ...reading.problems.map((text) => h('li', {}, text)))));
  }
  if (reading.changes.length === 0) {
    parts.push(h('p', { class: 'hint' }, 'The answers change nothing.'));
    area.replaceChildren(...parts);
    return;
  }
  const rows = reading.changes.map((change, index) => {
    const box = h('input', { type: 'checkbox', 'data-change': String(index) });
    const formOwner = outside.get(index);
    box.checked = formOwner === undefined;
    const from = formOwner === undefined ? change.owner : h('span', { class: 'warn-line', title: `${change.name} is on the form of ${formOwner}, not of ${change.owner}` }, `${change.owner} (not their form)`);
    const row = h(
      'tr',
      { class: formOwner === undefined ? '' : 'outside' },
      h('td', {}, box),
      h('td', {}, change.name),
      h('td', {}, change.label),
      h('td', { class: 'before' }, change.before || '—'),
      h('td', { class: 'after' }, change.after),
      h('td', {}, from),
    );
    return { change, box, row };
  });
  const table = h(
    'table',
    { class: 'pf-table survey-review' },
    h('thead', {}, h('tr', {}, h('th', {}, ''), ...['Element', 'Question', 'Now', 'Answer', 'From'].map((heading) => h('th', {}, heading)))),
    h('tbody', {}, ...rows.map((entry) => entry.row)),
  );
  const applyTicked = async () => {
    const accepted = rows.filter((entry) => entry.box.checked).map((entry) => entry.change);
    if (accepted.length === 0) return toast('Nothing accepted');
    let snapshot;
    try {
      snapshot = await call('survey_apply', { campaignId, changes: accepted });
    } catch {
      return;
    }
    setSnapshot(snapshot);
    area.replaceChildren(h('p', { class: 'status-line ok', 'data-kind': 'ok' }, `Applied ${countedWord(accepted.length, 'change')} (one undo step).`));
  };
  parts.push(table, h('button', { type: 'button', class: 'btn primary', 'data-action': 'survey-apply', onclick: applyTicked }, 'Apply the ticked changes'));
  area.replaceChildren(...parts);
}
