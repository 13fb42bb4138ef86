'use strict';

// Data assessment in the pages: the run dialog, the review queue of one run, and the layout
// toggle that folds marked pass-through copies into lines.
//
// Loading a source never infers anything. A run snapshots the tables in scope, compares them
// with the last run over the same scope and puts what it suggests in a review queue; only an
// accepted suggestion changes the diagram, as one undoable step each. This script holds no
// inference of its own: it sends run_assessment and decide_assessment, asks assessment_profile
// to test keys on the warehouses, and reads the runs from the model's assessment store.

import { attach, lend } from '../registry.js';
import { PROPERTY_KEYS } from '../property-keys.js';
import { h, toast } from '../base/dom.js';
import { currentView, elementById, elementKindLabel, model, state } from '../base/state.js';
import { apply, applyBatch, errorText, invoke, setSnapshot } from '../base/backend.js';
import { fitView } from '../drawing/camera.js';
import { foldedKinds, layoutStep } from '../drawing/layout-choices.js';
import { commandParts } from '../shell/commands.js';
import { field } from '../shell/form-controls.js';
import { inspectorParts } from '../panels/inspector.js';
import { dialogActions, openDialog, sharedDialog, warningHint } from '../panels/dialogs.js';
import { runTask } from '../panels/activity.js';
import { ancestors } from './graph.js';

attach('features/assess');

lend(commandParts, { assessmentDialog, toggleFoldCopies });
lend(inspectorParts, { assessmentDialog });

const TIER_LABEL = { confirmed: 'Confirmed', strong: 'Strong', probable: 'Probable', hint: 'Hint' };
const HOP_LABEL = {
  pure_copy: 'Plain copy',
  projection: 'Columns picked or renamed',
  filtered_copy: 'Filtered copy',
  transform: 'Transform',
};
const CHANGE_LABEL = {
  rename_confirmed: 'Renamed (confirmed by platform id)',
  rename_proposed: 'Possibly renamed',
  replaced: 'Dropped and re-added',
  table_renamed: 'Table renamed',
  added: 'Added',
  dropped: 'Dropped',
};

const PROFILE_OPTIONS_KEY = 'quav-studio-profile';
// A review group draws at most this many rows; thousands of rows would make the dialog crawl.
const REVIEW_ROWS = 200;
const CHANGE_ROWS = 100;

const countedWords = (count, one, many) => `${count} ${count === 1 ? one : many}`;

function assessmentRuns() {
  return model()?.assessments?.runs || [];
}

function decisionOf(suggestionId) {
  const decisions = model()?.assessments?.decisions || [];
  for (let i = decisions.length - 1; i >= 0; i -= 1) if (decisions[i].suggestion === suggestionId) return decisions[i];
  return null;
}

const nameOfId = (id) => elementById(id)?.name || id;
const isAssessTable = (element) => element?.kind === 'table';

// Every element above at least one table, with the number of tables beneath it.
function assessContainers() {
  const counts = new Map();
  for (const element of model()?.elements || []) {
    if (!isAssessTable(element)) continue;
    for (const ancestor of ancestors(element.id)) counts.set(ancestor, (counts.get(ancestor) || 0) + 1);
  }
  return [...counts]
    .map(([id, tables]) => ({ element: elementById(id), tables }))
    .filter((entry) => entry.element)
    .sort((a, b) => a.element.name.localeCompare(b.element.name));
}

function scopeLabel(scope) {
  if (scope?.kind === 'view') {
    const view = model()?.views.find((candidate) => candidate.id === scope.view);
    return `tables on “${view ? view.name : scope.view}”`;
  }
  if (scope?.kind === 'within') return (scope.elements || []).map(nameOfId).join(', ');
  return 'the whole model';
}

function runWhen(run) {
  const at = new Date(run.at);
  if (Number.isNaN(at.getTime())) return run.at;
  return at.toLocaleString(undefined, { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' });
}

// The tables a scope covers, counted as the back end resolves it.
function scopeTables(scope) {
  const elements = model()?.elements || [];
  if (scope.kind === 'view') {
    const view = model()?.views.find((candidate) => candidate.id === scope.view);
    return (view?.nodes || []).map((node) => elementById(node.element)).filter(isAssessTable);
  }
  if (scope.kind === 'within') {
    const chosen = new Set(scope.elements);
    return elements.filter((element) => isAssessTable(element) && (chosen.has(element.id) || ancestors(element.id).some((id) => chosen.has(id))));
  }
  return elements.filter(isAssessTable);
}

function rememberedProfile() {
  try {
    return JSON.parse(localStorage.getItem(PROFILE_OPTIONS_KEY) || '{}') || {};
  } catch {
    return {};
  }
}

function rememberProfile(options) {
  try {
    localStorage.setItem(PROFILE_OPTIONS_KEY, JSON.stringify(options));
  } catch {
    // Storage refused: the next dialog starts from the defaults.
  }
}

function radioRow(name, value, label, detail, { checked = false, disabled = false } = {}) {
  const input = h('input', { type: 'radio', name, value, 'data-choice': value });
  input.checked = checked;
  input.disabled = disabled;
  return h('label', { class: 'choice-row' }, input, h('span', {}, label), h('span', { class: 'hint' }, detail));
}

function checkedValue(form, name) {
  return form.querySelector(`input[name="${name}"]:checked`)?.value || '';
}

export function assessmentDialog(preset = null) {
  const view = currentView();
  const viewTables = view ? scopeTables({ kind: 'view', view: view.id }) : [];
  const containers = assessContainers();
  const modelTables = scopeTables({ kind: 'model' });
  const runs = assessmentRuns();
  const remembered = rememberedProfile();
  const ticked = [];

  const scopeChoice = preset || (viewTables.length ? 'view' : 'model');
  const scopes = h(
    'fieldset',
    { class: 'assess-scope' },
    h('legend', {}, 'Scope'),
    radioRow('assess-scope', 'view', 'Tables on this view', view ? `${viewTables.length} on “${view.name}”` : 'no view open', {
      checked: scopeChoice === 'view',
      disabled: !viewTables.length,
    }),
    radioRow('assess-scope', 'within', 'Catalogs, databases or schemas', 'choose below', {
      checked: scopeChoice === 'within',
      disabled: !containers.length,
    }),
    radioRow('assess-scope', 'model', 'The whole model', `${modelTables.length} tables`, {
      checked: scopeChoice === 'model',
      disabled: !modelTables.length,
    }),
  );
  const containerList = h(
    'div',
    { class: 'assess-containers', 'data-part': 'containers' },
    containers.length
      ? containers.map(({ element, tables }) => {
          const box = h('input', { type: 'checkbox', value: element.id });
          box.addEventListener('change', () => {
            const at = ticked.indexOf(element.id);
            if (box.checked && at < 0) ticked.push(element.id);
            if (!box.checked && at >= 0) ticked.splice(at, 1);
            refresh();
          });
          return h('label', { class: 'choice-row' }, box, h('span', {}, element.name), h('span', { class: 'hint' }, `${elementKindLabel(element)} · ${countedWords(tables, 'table', 'tables')}`));
        })
      : h('p', { class: 'hint' }, 'No catalogs, databases or schemas with tables yet.'),
  );
  const depths = h(
    'fieldset',
    { class: 'assess-depth' },
    h('legend', {}, 'Depth'),
    radioRow('assess-depth', 'metadata', '1 · Metadata', 'platform ids, declared keys, naming patterns (vault, star schema), types', { checked: true }),
    radioRow('assess-depth', 'lineage', '2 · Lineage', 'also column lineage from connectors, and pass-through copies'),
    radioRow('assess-depth', 'profiling', '3 · Profiling', 'also sampled queries: is the parent key unique, do child values all have a parent'),
  );
  const pct = h('input', { type: 'number', min: '0.1', max: '100', step: '0.1', 'data-field': 'pct' });
  pct.value = String(remembered.pct ?? 10);
  const max = h('input', { type: 'number', min: '1', max: '500', step: '1', 'data-field': 'max' });
  max.value = String(remembered.max ?? 50);
  const warehouses = profileWarehouses();
  const warehouse = h('select', { 'data-field': 'warehouse' });
  if (warehouses.length) {
    for (const entry of warehouses) warehouse.append(h('option', { value: entry.id }, entry.state ? `${entry.name} (${String(entry.state).toLowerCase()})` : entry.name));
    if (warehouses.some((entry) => entry.id === remembered.warehouse)) warehouse.value = remembered.warehouse;
  } else {
    warehouse.append(h('option', { value: '' }, 'Connect to Databricks for its tables'));
  }
  const profiling = h(
    'div',
    { class: 'assess-profiling', 'data-part': 'profiling' },
    field('Sample (% of child rows, up to 200,000)', pct),
    field('Keys to check at most', max),
    field('Databricks SQL warehouse', warehouse),
    h('p', { class: 'hint' }, `${profileConnections()} Each key is one SELECT reading a sample of the child table and the parent's key column. SQL Server tables are not profiled yet.`),
  );
  const hints = h('input', { type: 'checkbox', 'data-field': 'hints' });
  const summary = h('p', { class: 'hint', 'data-part': 'summary' });
  const runButton = h('button', { type: 'button', class: 'btn primary' }, 'Run assessment');
  const last = runs.at(-1);
  const lastButton = last ? h('button', { type: 'button', class: 'btn' }, `Last run (${runWhen(last)})`) : null;
  const cancel = h('button', { type: 'button', class: 'btn' }, 'Cancel');

  const content = h(
    'div',
    { class: 'assess-dialog' },
    h('h3', {}, 'Data assessment'),
    h('p', { class: 'hint' }, 'Finds likely keys, renamed columns and tables that only copy another table. Nothing changes on the diagram until you accept a suggestion.'),
    scopes,
    containerList,
    depths,
    profiling,
    h('label', { class: 'choice-row' }, hints, h('span', {}, 'Also list weak hints (below Probable)')),
    summary,
    dialogActions(lastButton, cancel, runButton),
  );

  function chosenScope() {
    const kind = checkedValue(content, 'assess-scope');
    if (kind === 'view') return { kind: 'view', view: view?.id };
    if (kind === 'within') return { kind: 'within', elements: [...ticked] };
    return { kind: 'model' };
  }

  function refresh() {
    const depth = checkedValue(content, 'assess-depth');
    const scope = chosenScope();
    containerList.hidden = scope.kind !== 'within';
    profiling.hidden = depth !== 'profiling';
    const tables = scope.kind === 'view' && !view ? [] : scopeTables(scope);
    const columns = tables.flatMap((table) => table.columns || []);
    const stable = columns.filter((column) => String(column.details?.stable_id ?? '').trim()).length;
    let text = `${countedWords(tables.length, 'table', 'tables')}, ${countedWords(columns.length, 'column', 'columns')} in scope. `;
    text += `Reads what is already in the model: names, types, declared keys${depth === 'metadata' ? '' : ' and recorded column lineage'}. `;
    text += depth === 'profiling' ? 'Then runs one sampled query per key on Databricks or Snowflake (read-only). ' : 'No queries are sent to Snowflake or Databricks. ';
    if (columns.length) text += stable ? `${countedWords(stable, 'column has', 'columns have')} a stable platform id. ` : 'No stable column ids in scope, so renames can only be proposed. ';
    summary.textContent = text.trim();
    runButton.disabled = tables.length === 0;
  }

  content.addEventListener('change', refresh);
  cancel.addEventListener('click', () => sharedDialog().close());
  lastButton?.addEventListener('click', () => assessmentReview(last.id));
  runButton.addEventListener('click', async () => {
    const depth = checkedValue(content, 'assess-depth');
    runButton.disabled = true;
    let runId;
    try {
      runId = await apply({
        op: 'run_assessment',
        scope: chosenScope(),
        depth: depth === 'profiling' ? 'lineage' : depth,
        include_hints: hints.checked,
      });
    } catch {
      runButton.disabled = false;
      return;
    }
    if (depth === 'profiling') {
      const options = { pct: Number(pct.value), max: Number(max.value), warehouse: warehouse.value || null };
      rememberProfile(options);
      await profileRun(runId, options);
    }
    assessmentReview(runId);
  });
  openDialog(content, { wide: true });
  refresh();
  // The dialog would put the focus on the first radio button, chosen or not: it goes to the
  // chosen scope, where the arrows change it.
  scopes.querySelector('input:checked')?.focus();
}

// The Databricks SQL warehouses of the connected workspace, as its connect reply listed them;
// none until that connection exists.
function profileWarehouses() {
  return state.dbx?.connected ? state.dbx.warehouses || [] : [];
}

function profileConnections() {
  const databricks = state.dbx?.connected ? 'connected' : 'not connected';
  const snowflake = state.snowflake?.connected ? 'connected' : 'not connected';
  return `Databricks: ${databricks}. Snowflake: ${snowflake}.`;
}

async function profileRun(runId, options) {
  try {
    await runTask({ label: 'Profiling keys', channel: 'connector-progress' }, async (task) => {
      const reply = await invoke('assessment_profile', {
        run: runId,
        samplePct: options.pct,
        warehouseId: options.warehouse || null,
        maxChecks: options.max,
      });
      setSnapshot(reply.snapshot);
      task.summary = `Profiled ${countedWords(reply.checked, 'key', 'keys')}${reply.skipped ? ` (${reply.skipped} not on Databricks or Snowflake, or over the limit)` : ''}`;
      return reply;
    });
  } catch (error) {
    toast(`Profiling did not run: ${errorText(error)}`, 'error');
  }
}

function suggestionTitle(suggestion) {
  if (suggestion.kind === 'foreign_key') return `${nameOfId(suggestion.source)}.${suggestion.source_column} → ${nameOfId(suggestion.target)}.${suggestion.target_column}`;
  if (suggestion.kind === 'rename') return `${nameOfId(suggestion.source)}: ${suggestion.source_column} → ${suggestion.target_column}`;
  return `${nameOfId(suggestion.source)} copies ${nameOfId(suggestion.target)}`;
}

async function decide(run, suggestion, accept) {
  try {
    await apply({ op: 'decide_assessment', run: run.id, suggestion: suggestion.id, accept });
  } finally {
    assessmentReview(run.id);
  }
}

function suggestionRow(run, suggestion) {
  const copy = suggestion.kind === 'collapse_hop';
  const hintCopy = copy && suggestion.tier === 'hint';
  const reject = h('button', { type: 'button', class: 'btn', 'data-action': 'reject' }, hintCopy ? 'Dismiss' : 'Reject');
  reject.addEventListener('click', () => decide(run, suggestion, false));
  let accept = null;
  if (!hintCopy) {
    accept = h('button', { type: 'button', class: 'btn primary', 'data-action': 'accept' }, copy ? 'Mark as copy' : 'Accept');
    accept.addEventListener('click', () => decide(run, suggestion, true));
  }
  return h(
    'li',
    { class: 'assess-row', 'data-suggestion': suggestion.id },
    h('span', { class: `chip tier-${suggestion.tier}` }, TIER_LABEL[suggestion.tier] || suggestion.tier),
    h('span', { class: 'assess-title' }, suggestionTitle(suggestion)),
    h('span', { class: 'assess-score' }, Number(suggestion.score).toFixed(2)),
    suggestion.hop ? h('span', { class: 'hint' }, HOP_LABEL[suggestion.hop] || suggestion.hop) : null,
    suggestion.note ? h('span', { class: 'hint' }, suggestion.note) : null,
    h('ul', { class: 'assess-evidence' }, (suggestion.evidence || []).map((item) => h('li', {}, `+${Number(item.weight).toFixed(2)} ${item.detail}`))),
    h('span', { class: 'assess-buttons' }, reject, accept),
  );
}

function reviewGroup(run, title, hint, suggestions, key) {
  if (!suggestions.length) return null;
  const rows = suggestions.slice(0, REVIEW_ROWS).map((suggestion) => suggestionRow(run, suggestion));
  const more = suggestions.length - rows.length;
  return h(
    'section',
    { class: 'assess-group', 'data-group': key },
    h('h4', {}, `${title} (${suggestions.length})`),
    h('p', { class: 'hint' }, hint),
    h('ul', { class: 'assess-rows' }, rows),
    more > 0 ? h('p', { class: 'hint', 'data-part': 'more' }, `…and ${more} more. Narrow the scope to review them.`) : null,
  );
}

function changeLines(run) {
  const shown = (run.changes || []).filter((change) => change.kind !== 'added' && change.kind !== 'dropped');
  const addedOrDropped = (run.changes || []).length - shown.length;
  if (!(run.changes || []).length) return null;
  const line = (change) => {
    const both = change.before && change.after && change.before !== change.after;
    const what = both ? `${change.before} → ${change.after}` : change.after || change.before;
    return h('li', {}, `${nameOfId(change.table)}: ${CHANGE_LABEL[change.kind] || change.kind} ${what}`);
  };
  return h(
    'section',
    { class: 'assess-changes' },
    h('h4', {}, 'Since the last run'),
    h('ul', {}, shown.slice(0, CHANGE_ROWS).map(line)),
    addedOrDropped ? h('p', { class: 'hint' }, `${addedOrDropped}${addedOrDropped === 1 ? ' column' : ' columns'} added or dropped.`) : null,
    shown.some((change) => change.kind === 'rename_confirmed') ? h('p', { class: 'hint' }, 'Confirmed renames were followed in keys and column lineage already.') : null,
  );
}

function copyHint() {
  const view = currentView();
  return view && foldedKinds(view).includes('passthrough')
    ? 'This view folds marked copies into the lines between tables.'
    : 'Mark plain copies, then use Layout → “Fold copies into lines” to hide them on a view.';
}

export function assessmentReview(runId) {
  const runs = assessmentRuns();
  const run = runs.find((candidate) => candidate.id === runId);
  if (!run) {
    toast('That assessment run is no longer in the model');
    return;
  }
  const suggestions = run.suggestions || [];
  const pending = suggestions.filter((suggestion) => !decisionOf(suggestion.id));
  const reviewed = suggestions.filter((suggestion) => decisionOf(suggestion.id));
  const ofKind = (kind) => pending.filter((suggestion) => suggestion.kind === kind);
  const depthText = run.depth === 'metadata' ? 'metadata' : run.depth === 'lineage' ? 'metadata and lineage' : run.depth;
  const summary = run.summary || {};

  const strongKeys = ofKind('foreign_key').filter((suggestion) => suggestion.tier === 'strong' || suggestion.tier === 'confirmed');
  let acceptStrong = null;
  if (strongKeys.length > 1) {
    const label = `Accept ${strongKeys.length} strong keys`;
    acceptStrong = h('button', { type: 'button', class: 'btn primary', 'data-action': 'accept-strong' }, label);
    acceptStrong.addEventListener('click', async () => {
      try {
        await applyBatch(strongKeys.map((suggestion) => ({ op: 'decide_assessment', run: run.id, suggestion: suggestion.id, accept: true })), label);
      } finally {
        assessmentReview(run.id);
      }
    });
  }
  let selector = null;
  if (runs.length > 1) {
    selector = h('select', { 'data-field': 'run' });
    for (const other of [...runs].reverse()) selector.append(h('option', { value: other.id }, `${runWhen(other)} · ${scopeLabel(other.scope)}`));
    selector.value = run.id;
    selector.addEventListener('change', () => assessmentReview(selector.value));
  }
  const newRun = h('button', { type: 'button', class: 'btn' }, 'New run…');
  newRun.addEventListener('click', () => assessmentDialog());
  const close = h('button', { type: 'button', class: 'btn' }, 'Close');
  close.addEventListener('click', () => sharedDialog().close());

  const nothingPending = pending.length
    ? null
    : h('p', { class: 'hint', 'data-part': 'empty' }, reviewed.length ? 'Everything from this run has been reviewed.' : 'Nothing to review: no new keys, renames or copies found in this scope.');
  const reviewedList = reviewed.length
    ? h(
        'details',
        { class: 'assess-reviewed' },
        h('summary', {}, `Reviewed (${reviewed.length})`),
        h('ul', {}, reviewed.map((suggestion) => h('li', {}, `${decisionOf(suggestion.id).accept ? '✓ ' : '✗ '}${suggestionTitle(suggestion)}`))),
      )
    : null;

  openDialog(
    h(
      'div',
      { class: 'assess-review', 'data-run': run.id },
      h('h3', {}, 'Data assessment'),
      h('p', { class: 'hint' }, `${runWhen(run)} · ${scopeLabel(run.scope)} · ${depthText}${run.previous ? ' · compared with the previous run' : ' · first run over this scope'}`),
      h(
        'p',
        { class: 'assess-chips' },
        h('span', { class: 'chip' }, `${summary.tables ?? 0} tables`),
        h('span', { class: 'chip' }, `${summary.columns ?? 0} columns`),
        h('span', { class: 'chip' }, `${summary.stable_columns ?? 0} with stable ids`),
        h('span', { class: 'chip' }, `${summary.known_keys ?? 0} known keys`),
        h('span', { class: 'chip' }, `${pending.length} to review`),
      ),
      (run.notes || []).map((note) => warningHint(note)),
      changeLines(run),
      reviewGroup(run, 'Foreign keys', 'Accepted keys are drawn as references; Probable ones dashed.', ofKind('foreign_key'), 'keys'),
      reviewGroup(run, 'Renames to confirm', 'No stable platform id, so these are matched by position and type.', ofKind('rename'), 'renames'),
      reviewGroup(run, 'Pass-through copies', copyHint(), ofKind('collapse_hop'), 'copies'),
      nothingPending,
      reviewedList,
      dialogActions(selector, acceptStrong, newRun, close),
    ),
    { wide: true },
  );
}

// Marked copies on the view with data flowing both in and out: folding draws each as a line.
function foldableCopies(view) {
  return view.nodes.filter((node) => {
    const element = elementById(node.element);
    return element?.properties?.[PROPERTY_KEYS.assessPassthrough] && state.flowIn.has(element.id) && state.flowOut.has(element.id);
  }).length;
}

export async function toggleFoldCopies() {
  const view = currentView();
  if (!view) return;
  const folded = foldedKinds(view);
  const turningOn = !folded.includes('passthrough');
  let kinds = folded.filter((kind) => kind !== 'passthrough');
  let label = 'Show copies';
  if (turningOn) {
    const count = foldableCopies(view);
    if (!count) {
      toast('No marked copies with data flowing in and out on this view. Mark them in a data assessment (depth 2).');
      return;
    }
    kinds = [...folded, 'passthrough'];
    label = `Fold ${count} ${count === 1 ? 'copy into lines' : 'copies into lines'}`;
  }
  await layoutStep(view, { [PROPERTY_KEYS.foldKinds]: kinds.join(',') }, label);
  fitView({ animate: true });
}
