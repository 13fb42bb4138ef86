'use strict';

// Guided tutorials: short walkthroughs, one use case each, from Help → Tutorials or offered once
// at the first start. A step points at part of the screen with a ring, explains it in a tip,
// can do its task for the user ("Show me"), and notices when the user did it; only Next moves
// on. Most tutorials load a fresh copy of a built-in example so that earlier clicks cannot tick
// steps in advance.
//
// Steps reach into other features (the trace panel, the glossary, the Connect hub...). A
// tutorial whose example or features this build lacks is listed, disabled, with the reason,
// instead of walking the user into buttons that do nothing.

import { attach, lend, takenParts } from '../registry.js';
import { announce, giveFocusBack, h, openerOf, pageZoom, storedValue, toast } from '../base/dom.js';
import { runCommand } from '../base/features.js';
import { currentView, defineFeature, elementById, model, select, state } from '../base/state.js';
import { apply, call, setSnapshot } from '../base/backend.js';
import { switchView } from '../base/render.js';
import { fitView } from '../drawing/camera.js';
import { addElementAtCenter } from '../drawing/interaction.js';
import { commandParts } from '../shell/commands.js';
import { inferKeys } from '../panels/view-inspector.js';
import { openDialog } from '../panels/dialogs.js';
import { goToElement, hideSearchResults } from '../panels/issues.js';
import { compareWithVersion } from '../panels/changes.js';
import { connectHub } from '../connectors/hub.js';
import { callGraph } from './code-map.js';

attach('features/tour');

lend(commandParts, { startTour, startTutorial, tutorialsDialog });

const TOURED_KEY = 'quav-studio-toured';
const TUTORIALS_DONE_KEY = 'quav-studio-tutorials';
const HR_TABLE = 'uc:hr_prod.gold.dim_employee';
const TOUR_CHECK_MS = 500;
const TOUR_SETTLE_MS = 120;
const TOUR_SHOW_ME_MS = 250;
const TOUR_TASK_DONE = '✓ Done. Press Next when you are ready.';
const TOUR_TASK_OPEN = 'Your turn: do it on screen, or use Show me.';
const SAMPLE_USE = { 'hr-vault': 'Opens the HR data vault example', code: 'Opens the code example' };
const SAMPLE_NAMES = { 'hr-vault': 'The HR data vault example', code: 'The code example' };

const tourRun = { tutorial: null, step: 0, timer: null, memo: null, ring: null, tip: null, done: false, generation: 0, opener: null };
// Examples the back end refused to load in this session: their tutorials are disabled.
const missingSamples = new Map();

// What the steps take from the features that load after the tutorials, lent by each as it
// loads; a part no feature lent stays null, and the tutorials that need it say so.
export const tourParts = takenParts({
  clearHighlight: null, closeTrace: null, collapseKind: null, glossaryDialog: null, openElement: null,
  openTrace: null, publishDialog: null, traceToView: null,
});
const tourWait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function tourSelectedId() {
  return state.selection?.type === 'element' ? state.selection.id : null;
}

function tourDialogOpen() {
  return Boolean(document.getElementById('dialog')?.open);
}

function closeTourDialog() {
  const dialog = document.getElementById('dialog');
  if (dialog?.open) dialog.close();
}

function tourTraceOpen() {
  const panel = document.getElementById('trace-panel');
  return Boolean(panel && !panel.hidden);
}

function tourTraceRoot() {
  return tourTraceOpen() ? document.getElementById('trace-panel').dataset.root || null : null;
}

function tourNewView(memo) {
  return Boolean(state.viewId) && !memo.views.includes(state.viewId);
}

function tourElementEnding(suffix) {
  return model()?.elements.find((element) => element.id.endsWith(suffix)) || null;
}

function tourHrColumns() {
  return elementById(HR_TABLE)?.columns || [];
}

function tourGoTo(id) {
  if (id) goToElement(id);
}

function tourEnsureTrace() {
  if (tourTraceRoot() !== HR_TABLE) tourParts.openTrace?.(HR_TABLE, null);
}

function tourCloseTrace() {
  tourParts.closeTrace?.();
}

function tourViewCollapsed() {
  const collapsed = currentView()?.properties?.collapsed;
  return Boolean(collapsed && String(collapsed).trim());
}

const TUTORIALS = [
  {
    id: 'first-steps',
    title: 'First steps',
    minutes: 2,
    icon: 'ui-help',
    sample: 'hr-vault',
    detail: 'Find your way around: views, drilling down, tracing, health badges and the history.',
    needs: [[() => tourParts.openElement, 'drilling down into a box'], [() => tourParts.openTrace, 'the trace panel']],
    steps: [
      { target: '#view-tabs', title: 'One model, many views', text: 'This example runs UKG → Data Factory → Databricks (bronze, data vault, gold) → Power BI. Each tab is a different view of the same model: change something once and every view shows it.' },
      {
        target: '#canvas',
        title: 'Drill down',
        text: 'Double-click a schema box (bronze, raw_vault, gold…) to open the tables inside it. Breadcrumbs at the top take you back.',
        before: () => switchView('hr-flow'),
        do: () => tourParts.openElement?.('uc:hr_prod.gold'),
        waitFor: () => state.trail.length > 0 || state.viewId !== 'hr-flow',
      },
      {
        target: '#trace-panel',
        title: 'Trace lineage and impact',
        text: 'Select a table and press T: where its data comes from, where it goes, and what breaks if it changes.',
        do: () => tourParts.openTrace?.(HR_TABLE, null),
        waitFor: () => tourTraceOpen(),
        after: () => tourCloseTrace(),
      },
      { target: '#health-btn', title: 'Health, usage and trust', text: 'Red marks a failed job, amber anything downstream of it, grey "unused" a table nobody reads, green a certified one. Press H to show or hide them.' },
      { target: '#history-btn', title: 'Nothing is lost', text: 'Every change is a named step. Open the history (Ctrl+H) to jump back to any point.' },
      { target: '#help-menu-btn', title: 'More tutorials', text: 'Help → Tutorials has walkthroughs for lineage, impact checks, data modelling, code, governance and big diagrams.' },
    ],
  },
  {
    id: 'lineage',
    title: 'Trace data lineage and impact',
    minutes: 3,
    icon: 'ui-lineage',
    sample: 'hr-vault',
    detail: 'Follow a table and a single column from the source system to the reports, and see what a change would break.',
    needs: [[() => tourParts.openTrace, 'the trace panel']],
    steps: [
      {
        target: '#canvas',
        title: 'Pick a table',
        text: 'Select dim_employee, the Gold employee dimension. Find it with Ctrl+F or let us show you.',
        before: () => switchView('hr-gold'),
        do: () => tourGoTo(HR_TABLE),
        waitFor: () => tourSelectedId() === HR_TABLE,
      },
      {
        target: '#trace-panel',
        title: 'Trace it',
        text: 'Press T (or the Trace button in the inspector). Impact lists everything affected if this table changed, nearest first.',
        do: () => tourParts.openTrace?.(HR_TABLE, null),
        waitFor: () => tourTraceRoot() === HR_TABLE,
      },
      { target: '#trace-panel .trace-critical', fallback: '#trace-panel', title: 'What people would notice', text: 'These are the reports and people that use the data directly: the ones to warn before a change.', before: tourEnsureTrace },
      { target: '#trace-panel .health-line', fallback: '#trace-panel', title: 'A failing source', text: 'The satellite load failed last night, so this table may be stale. Click the job name to jump to it.', before: tourEnsureTrace },
      {
        target: '#trace-panel [data-field="trace-column"]',
        title: 'Down to one column',
        text: 'Choose a column, e.g. full_name, to trace just that field: back to the UKG landing file and forward to the Power BI "Employee Name" column.',
        before: tourEnsureTrace,
        do: () => {
          tourEnsureTrace();
          tourParts.openTrace?.(HR_TABLE, 'full_name');
        },
        waitFor: () => Boolean(tourTraceOpen() && document.getElementById('trace-panel').dataset.column),
      },
      {
        target: '#trace-panel .trace-actions',
        title: 'Keep it as a view',
        text: '"Open as view" turns the trace into a diagram you can share or export. "Copy report" gives you text for a ticket.',
        before: () => {
          if (!tourTraceOpen()) tourParts.openTrace?.(HR_TABLE, null);
        },
        do: () => {
          if (!tourTraceOpen()) tourParts.openTrace?.(HR_TABLE, null);
          tourParts.traceToView?.();
        },
        waitFor: () => String(state.viewId || '').startsWith('trace:'),
        after: () => tourCloseTrace(),
      },
    ],
  },
  {
    id: 'change',
    title: 'Check a change before you make it',
    minutes: 2,
    icon: 'ui-diff',
    sample: 'hr-vault',
    detail: 'Save a version, make a breaking change, see exactly what it breaks, then roll it back.',
    needs: [],
    steps: [
      {
        target: '#model-btn',
        title: 'Save a version first',
        text: 'Model → Versions and changes keeps named snapshots inside the model file. We will save one called "Before the change".',
        do: () => apply({ op: 'save_version', name: 'Before the change', saved_at: new Date().toISOString(), note: '' }),
        waitFor: () => (model()?.versions?.length || 0) >= 1,
      },
      {
        target: '#inspector',
        title: 'Make a breaking change',
        text: 'We remove the full_name column from dim_employee, as a refactor might.',
        before: () => tourGoTo(HR_TABLE),
        do: () =>
          apply({ op: 'update_element', id: HR_TABLE, patch: { columns: tourHrColumns().filter((column) => column.name !== 'full_name') } }),
        waitFor: (memo) => {
          const gone = Boolean(elementById(HR_TABLE)) && !tourHrColumns().some((column) => column.name === 'full_name');
          if (gone) memo.removed = true;
          return gone;
        },
      },
      {
        target: '#dialog',
        title: 'What does it break?',
        text: 'Comparing with the saved version shows the change and flags it as breaking, with the tables and reports that read the column. Imports from connectors show the same report automatically.',
        do: () => compareWithVersion((model()?.versions?.length || 1) - 1),
        waitFor: () => tourDialogOpen() && Boolean(document.querySelector('#dialog .breaking')),
      },
      {
        target: '#history-btn',
        title: 'Roll it back',
        text: 'Close the report and open the history: click the step before the column edit to go back. Ctrl+Z works too.',
        before: closeTourDialog,
        do: async () => {
          runCommand('history');
          for (let i = 0; i < 8; i += 1) {
            if (tourHrColumns().some((column) => column.name === 'full_name') || !state.snap?.can_undo) break;
            setSnapshot(await call('step_history', { steps: 1 }));
          }
        },
        waitFor: (memo) => Boolean(memo.removed) && tourHrColumns().some((column) => column.name === 'full_name'),
      },
    ],
  },
  {
    id: 'data-model',
    title: 'Design a data model (ERD)',
    minutes: 3,
    icon: 'ui-columns',
    sample: null,
    detail: 'Start a data model view, add tables and columns, link keys and export DBML. Works in your current model.',
    needs: [],
    steps: [
      {
        target: '#view-tabs .tab-add',
        title: 'A data model view',
        text: 'Views of the "Data model (ERD)" viewpoint show tables as field cards. We will add one called "Tutorial model".',
        do: async () => {
          const id = await apply({ op: 'add_view', name: 'Tutorial model', viewpoint: 'data_model' });
          if (id) switchView(id);
        },
        waitFor: (memo) => tourNewView(memo) && currentView()?.viewpoint === 'data_model',
      },
      {
        target: '#sidebar',
        title: 'Add a table',
        text: 'Drag Table from the Data group onto the canvas (or double-click it). New tables start with a few columns.',
        do: () => addElementAtCenter({ kind: 'table', name: 'customer' }),
        waitFor: (memo) => tourNewView(memo) && tourTablesOnView() >= 1,
      },
      { target: '#inspector [data-section="columns"]', fallback: '#inspector', title: 'Edit columns as a table', text: 'Type names and types, mark keys, use − to remove and + to add. "Edit as text" lets you paste a list.' },
      {
        target: '#canvas',
        title: 'A second table',
        text: 'Add an order table. A column named customer_id is enough: "Infer keys" will link it to customer.',
        do: async () => {
          await addElementAtCenter({ kind: 'table', name: 'order' });
          const id = tourSelectedId();
          if (!id) return;
          await apply({
            op: 'update_element',
            id,
            patch: {
              columns: [
                { name: 'order_id', data_type: 'bigint', key: 'pk', nullable: false },
                { name: 'customer_id', data_type: 'bigint', key: '', nullable: false },
                { name: 'ordered_at', data_type: 'timestamp' },
              ],
            },
          });
        },
        waitFor: (memo) => tourNewView(memo) && tourTablesOnView() > 1,
      },
      {
        target: '#inspector',
        title: 'Link the keys',
        text: 'Click the canvas background, then "Infer keys" in the view inspector\'s Tools. You can also drag from one table\'s handle to another to add a reference.',
        before: () => select(null),
        do: () => inferKeys(),
        waitFor: (memo) => {
          if (!tourNewView(memo)) return false;
          const shown = new Set(currentView().nodes.map((node) => node.element));
          return model().relationships.some((rel) => rel.kind === 'references' && shown.has(rel.source));
        },
      },
      { target: '#file-btn', title: 'Take it with you', text: 'File → Tables as DBML exports the model for a website that draws DBML diagrams, and File → Data dictionary exports Markdown or CSV.' },
    ],
  },
  {
    id: 'code',
    title: 'Explore a code base',
    minutes: 3,
    icon: 'code_function',
    sample: 'code',
    detail: 'Classes, functions and shared variables: who calls what, and where state is read and changed.',
    needs: [[() => tourParts.openElement, 'opening a file to see inside it']],
    steps: [
      { target: '#canvas', title: 'The code map', text: 'Packages and source files, with what imports and calls what. Map your own code from Connect → Code base: a GitHub, Azure DevOps or GitLab repository, or a folder. This example is a small order service.' },
      {
        target: '#canvas',
        title: 'Open a file',
        text: 'Double-click service.py to see its classes and functions.',
        do: () => tourParts.openElement?.(tourElementEnding('orders/service.py')?.id),
        waitFor: () => Boolean(currentView()?.nodes.some((node) => node.element.endsWith('#OrderService.place_order'))),
      },
      {
        target: '#inspector [data-section="code"]',
        fallback: '#inspector',
        title: 'A function at a glance',
        text: 'Select place_order: its signature, where it lives, who calls it, what it calls, and the shared state it touches.',
        do: () => tourGoTo(tourElementEnding('#OrderService.place_order')?.id),
        waitFor: () => Boolean(tourSelectedId()?.endsWith('#OrderService.place_order')),
      },
      {
        target: '#canvas',
        title: 'Follow the calls',
        text: '"Call graph" draws two hops of callers and callees, inside their files: from the HTTP handler down to sending the email.',
        do: () => callGraph(tourElementEnding('#OrderService.place_order')?.id),
        waitFor: () => Boolean(currentView()?.name.startsWith('Calls')),
      },
      {
        target: '#inspector [data-section="code"]',
        fallback: '#inspector',
        title: 'Where state lives',
        text: 'OPEN_CONNECTIONS is module state: the inspector shows which functions change it and which read it. Shared state like this is where bugs hide.',
        do: () => tourGoTo(tourElementEnding('db.py#OPEN_CONNECTIONS')?.id),
        waitFor: () => Boolean(tourSelectedId()?.endsWith('#OPEN_CONNECTIONS')),
      },
      { target: '#inspector [data-section="code"] .button-row', fallback: '#inspector', title: 'Read it, or have it explained', text: '"Source" shows the code itself; "Explain" asks the AI copilot (with your Claude key) to explain it in plain words, including side effects.' },
    ],
  },
  {
    id: 'governance',
    title: 'Govern and publish',
    minutes: 3,
    icon: 'ui-book',
    sample: 'hr-vault',
    detail: 'Glossary terms, certification, a data dictionary, and a read-only site for people without Ruvek.',
    needs: [[() => tourParts.glossaryDialog, 'the glossary'], [() => tourParts.publishDialog, 'publishing a read-only site']],
    steps: [
      {
        target: '#dialog',
        title: 'The business glossary',
        text: 'Terms with agreed meanings, linked to tables, reports and single columns. Add a term, then link it from the list.',
        do: () => tourParts.glossaryDialog?.(),
        waitFor: () => tourDialogOpen(),
      },
      {
        target: '#inspector [data-field="certification"]',
        fallback: '#inspector',
        title: 'Certify what people can trust',
        text: 'For any table or report: certified, use with care, or deprecated. The badge shows on the canvas and in the published site.',
        before: () => {
          closeTourDialog();
          tourGoTo(HR_TABLE);
        },
      },
      { target: '#model-btn', title: 'Owners and policies', text: 'Model → Governance dashboard scores ownership, policy and documentation coverage and lists the gaps.' },
      {
        target: '#dialog',
        title: 'Publish a read-only site',
        text: 'File → Publish read-only site: one HTML file with the diagrams, a searchable catalog and the glossary. No credentials or hosts are included.',
        do: () => tourParts.publishDialog?.(),
        waitFor: () => tourDialogOpen(),
        after: closeTourDialog,
      },
    ],
  },
  {
    id: 'big-diagrams',
    title: 'Tame big diagrams',
    minutes: 2,
    icon: 'ui-layers',
    sample: 'hr-vault',
    detail: 'Collapse groups, hide layers, limit lineage by time and lay out large views.',
    needs: [[() => tourParts.collapseKind, 'collapsing groups']],
    steps: [
      {
        target: '#canvas',
        title: 'A big view',
        text: 'Medallion lineage shows all 119 tables and jobs at once: too much to read.',
        before: () => {
          switchView('hr-medallion');
          fitView();
        },
      },
      {
        target: '#inspector [data-section="lineage-display"]',
        fallback: '#inspector',
        title: 'Collapse schemas',
        text: 'In the view inspector, Grouping and time → Schema → Collapse turns each schema into one box, with lines merged onto it.',
        before: () => select(null),
        do: () => tourParts.collapseKind?.('schema', true),
        waitFor: (memo) => {
          if (tourViewCollapsed()) memo.collapsed = true;
          return tourViewCollapsed();
        },
      },
      {
        target: '#lock-btn',
        title: 'Look around without moving anything',
        text: 'Press L (or this lock) to lock the layout: then dragging anywhere, even on a container, pans the view, and clicks still select. Hold Space or drag with the middle mouse button to do the same for a moment. Press L again to unlock.',
        before: (memo) => {
          memo.wasLocked = state.lockLayout;
        },
        do: () => {
          if (!state.lockLayout) runCommand('lock');
        },
        waitFor: (memo) => {
          if (state.lockLayout && !memo.wasLocked) memo.lockedHere = true;
          return state.lockLayout;
        },
        after: (memo) => {
          if (memo.lockedHere && state.lockLayout) runCommand('lock');
        },
      },
      { target: '#layers-btn', title: 'Hide what you do not need', text: 'Layers hides or solos domains and kinds on every view, e.g. only data, or no jobs.' },
      { target: '.split-menu', title: 'Compact layout', text: 'Layout → Compact packs large views tightly. Auto layout respects collapsed groups.' },
      {
        target: '#inspector [data-section="lineage-display"]',
        fallback: '#inspector',
        title: 'Expand again',
        text: 'Expand brings the tables back where they were.',
        do: () => tourParts.collapseKind?.('schema', false),
        waitFor: (memo) => Boolean(memo.collapsed) && !tourViewCollapsed(),
      },
    ],
  },
  {
    id: 'connect',
    title: 'Bring in your own systems',
    minutes: 2,
    icon: 'ui-plug',
    sample: null,
    detail: 'What each connector reads, how sources merge, and what is (and is not) saved.',
    needs: [],
    steps: [
      {
        target: '#dialog',
        title: 'One place for every source',
        text: 'Databricks, SQL Server, Snowflake, Azure, Power BI, APIs, dbt, code and files all add to the same model. When two sources find the same thing they are merged, so lineage runs end to end.',
        do: () => connectHub(),
        waitFor: () => tourDialogOpen(),
      },
      { target: '#dialog .hub-grid', title: 'Start with what you have', text: 'Databricks gives tables, lineage and job health from system tables; Code base maps a whole repository from GitHub, Azure DevOps or a folder; Data model files take SQL DDL, DBML or CSV.' },
      { target: '#dialog .dialog-actions', title: 'Privacy', text: 'Tokens and passwords are never saved. Hosts and folders are remembered only if you choose to, and "Forget saved connection details" clears them all.' },
      { target: '#dialog', title: 'Every import tells you what changed', text: 'After a scan, "What changed" lists additions, removals and breaking changes. Re-scanning updates elements in place and keeps your layout.', after: closeTourDialog },
    ],
  },
];

function tourTablesOnView() {
  const view = currentView();
  if (!view) return 0;
  return view.nodes.filter((node) => elementById(node.element)?.kind === 'table').length;
}

// Why a tutorial cannot run in this build, or null when it can.
function tutorialBlocker(tutorial) {
  if (tutorial.sample && missingSamples.has(tutorial.sample)) return missingSamples.get(tutorial.sample);
  const missing = tutorial.needs.filter(([part]) => !part()).map(([, what]) => what);
  if (!missing.length) return null;
  return `Not in this build yet: ${missing.join(', ')}.`;
}

function finishedTutorials() {
  try {
    const stored = JSON.parse(storedValue(TUTORIALS_DONE_KEY) || '{}');
    return stored && typeof stored === 'object' ? stored : {};
  } catch {
    return {};
  }
}

function recordFinished(id) {
  try {
    localStorage.setItem(TUTORIALS_DONE_KEY, JSON.stringify({ ...finishedTutorials(), [id]: true }));
    localStorage.setItem(TOURED_KEY, 'done');
  } catch {
    // Nothing to remember it in: the tutorial simply shows as not done.
  }
}

function removeOffer() {
  document.querySelector('.tour-offer')?.remove();
}

export function offerTour() {
  if (storedValue(TOURED_KEY)) return;
  try {
    localStorage.setItem(TOURED_KEY, 'offered');
  } catch {
    return;
  }
  const card = h(
    'div',
    { class: 'tour-offer', role: 'dialog', 'aria-labelledby': 'tour-offer-title' },
    h('b', { id: 'tour-offer-title' }, 'New to Ruvek?'),
    h('p', {}, 'Take a two-minute walkthrough, or pick a tutorial for what you want to do.'),
    h(
      'div',
      { class: 'button-row' },
      h('button', { type: 'button', class: 'btn primary', onclick: () => { removeOffer(); startTutorial('first-steps'); } }, 'First steps'),
      h('button', { type: 'button', class: 'btn', onclick: () => { removeOffer(); tutorialsDialog(); } }, 'All tutorials'),
      h('button', { type: 'button', class: 'btn', onclick: removeOffer }, 'Not now'),
    ),
  );
  (document.getElementById('canvas-wrapper') || document.body).append(card);
}

function tutorialCard(tutorial, finished) {
  const blocker = tutorialBlocker(tutorial);
  const use = SAMPLE_USE[tutorial.sample] || 'Uses your current model';
  return h(
    'button',
    {
      type: 'button',
      class: `tutorial-card${finished ? ' done' : ''}`,
      dataset: { tutorial: tutorial.id },
      disabled: Boolean(blocker),
      onclick: () => {
        closeTourDialog();
        startTutorial(tutorial.id);
      },
    },
    h('span', { class: 'tutorial-tile', 'aria-hidden': 'true' }, h('i', { 'data-icon': tutorial.icon })),
    h(
      'span',
      { class: 'tutorial-body' },
      h('b', {}, tutorial.title, finished ? h('span', { title: 'Done' }, ' ✓') : null),
      h('span', {}, tutorial.detail),
      h('span', { class: 'd' }, `${tutorial.minutes} min · ${tutorial.steps.length} steps · ${use}`),
      blocker ? h('span', { class: 'tutorial-why' }, blocker) : null,
    ),
  );
}

export function tutorialsDialog() {
  const finished = finishedTutorials();
  return openDialog(
    [
      h('h3', {}, 'Tutorials'),
      h('p', { class: 'hint' }, 'Pick what you want to do. Each walkthrough points at the screen, can do a step for you with "Show me", and moves on when you do it yourself.'),
      h('div', { class: 'tutorial-grid' }, TUTORIALS.map((tutorial) => tutorialCard(tutorial, Boolean(finished[tutorial.id])))),
      h('div', { class: 'dialog-actions' }, h('button', { value: 'close', class: 'btn primary' }, 'Close')),
    ],
    { wide: true },
  );
}

function tidyScreen({ keepDialog = false } = {}) {
  for (const node of document.querySelectorAll('.popover, .ctx-menu')) node.remove();
  for (const menu of document.querySelectorAll('.file-drop.show')) menu.classList.remove('show');
  hideSearchResults();
  if (!keepDialog) closeTourDialog();
}

function stopTourTimer() {
  clearInterval(tourRun.timer);
  tourRun.timer = null;
}

function removeTourParts() {
  tourRun.ring?.remove();
  tourRun.tip?.remove();
  tourRun.ring = null;
  tourRun.tip = null;
}

function endTutorial(finished) {
  const tutorial = tourRun.tutorial;
  stopTourTimer();
  // The tip held the focus: it goes back to where the tutorial was started from.
  const held = Boolean(tourRun.tip?.contains(document.activeElement)) || document.activeElement === document.body;
  removeTourParts();
  if (held) giveFocusBack(tourRun.opener);
  tidyScreen();
  tourRun.tutorial = null;
  tourRun.generation += 1;
  if (finished && tutorial) {
    recordFinished(tutorial.id);
    toast(`Tutorial done: ${tutorial.title}. More under Help → Tutorials.`);
  }
}

export async function startTutorial(id) {
  const tutorial = TUTORIALS.find((candidate) => candidate.id === id);
  if (!tutorial) return;
  // The menu and the keys reach a tutorial without its card: they say why it cannot run too.
  const blocker = tutorialBlocker(tutorial);
  if (blocker) {
    toast(blocker);
    return;
  }
  removeOffer();
  if (tourRun.tutorial) endTutorial(false);
  tidyScreen();
  if (tourTraceOpen()) tourCloseTrace();
  tourParts.clearHighlight?.();
  if (tutorial.sample) {
    if (state.snap?.dirty && !window.confirm('This tutorial opens a fresh copy of an example, which replaces the current model. Unsaved changes will be lost. Continue?')) return;
    let snapshot;
    try {
      snapshot = await call('load_sample', { name: tutorial.sample });
    } catch {
      // `call` has shown the back end's message.
      missingSamples.set(tutorial.sample, `${SAMPLE_NAMES[tutorial.sample]} is not in this build yet.`);
      return;
    }
    setSnapshot(snapshot, { resetView: true });
    const views = model().views;
    const first = tutorial.sample === 'code' ? views.find((view) => view.id.startsWith('code-map')) : views.find((view) => view.id === 'hr-flow');
    if (first) switchView(first.id);
  }
  tourRun.tutorial = tutorial;
  tourRun.opener = openerOf();
  tourRun.memo = { views: (model()?.views || []).map((view) => view.id) };
  tourRun.generation += 1;
  showStep(0);
}

function startTour() {
  return startTutorial('first-steps');
}

async function tryStepPart(part, memo) {
  if (!part) return;
  try {
    await part(memo);
  } catch {
    // A step's behaviour may fail (a panel this build lacks, a refused edit): the tip shows
    // anyway and the user can do the task by hand.
  }
}

function tourButton(label, onclick, extra = '') {
  return h('button', { type: 'button', class: `btn${extra ? ` ${extra}` : ''}`, onclick }, label);
}

async function showStep(at) {
  stopTourTimer();
  removeTourParts();
  const tutorial = tourRun.tutorial;
  if (!tutorial) return;
  const step = tutorial.steps[at];
  if (!step) {
    endTutorial(true);
    return;
  }
  tourRun.step = at;
  const generation = ++tourRun.generation;
  await tryStepPart(step.before, tourRun.memo);
  await tourWait(TOUR_SETTLE_MS);
  if (tourRun.generation !== generation || tourRun.tutorial !== tutorial) return;

  const hasTask = typeof step.waitFor === 'function';
  const taskDone = hasTask && taskHolds(step);
  const titleId = `tour-title-${at}`;
  const task = hasTask ? h('p', { class: `tour-task${taskDone ? ' done' : ''}` }, taskDone ? TOUR_TASK_DONE : TOUR_TASK_OPEN) : null;
  const last = at === tutorial.steps.length - 1;
  const next = tourButton(last ? 'Finish' : 'Next', () => leaveStep(at + 1), `primary${taskDone ? ' ready' : ''}`);
  const showMe =
    step.do && !taskDone
      ? tourButton('Show me', async () => {
          await tryStepPart(step.do, tourRun.memo);
          await tourWait(TOUR_SHOW_ME_MS);
          checkStep(generation);
        })
      : null;
  const tip = h(
    'div',
    {
      class: 'tour-tip',
      role: 'dialog',
      'aria-labelledby': titleId,
      tabindex: '-1',
      // Esc in the tip ends the tutorial, and goes no further: it must not also drop the
      // selection a step has just made. Tab goes round the tip's buttons: the tip is the page's
      // last part, and Tab past its last button left the focus on nothing.
      onkeydown: (event) => {
        if (event.key === 'Tab' && !event.altKey && !event.ctrlKey && !event.metaKey) {
          keepTabInTip(event);
          return;
        }
        if (event.key !== 'Escape') return;
        event.preventDefault();
        event.stopPropagation();
        endTutorial(false);
      },
    },
    h('div', { class: 'tour-count' }, `${tutorial.title} · ${at + 1} of ${tutorial.steps.length}`),
    h('b', { id: titleId }, step.title),
    h('p', {}, step.text),
    task,
    h(
      'div',
      { class: 'tour-buttons' },
      tourButton('End', () => endTutorial(false)),
      at > 0 ? tourButton('Back', () => leaveStep(at - 1)) : null,
      h('span', { class: 'grow' }),
      showMe,
      next,
    ),
  );
  tip.parts = { task, next, showMe, done: taskDone };
  tourRun.ring = h('div', { class: 'tour-ring', 'aria-hidden': 'true' });
  // The focus goes to the tip's next button (the tip itself is a dialog named by its step) at
  // the first step, and at a later one when it fell with the last tip; a user busy with the
  // step's task elsewhere keeps it there.
  const takeFocus = at === 0 || !document.activeElement || document.activeElement === document.body;
  tourRun.tip = tip;
  placeTour(step);
  if (takeFocus) next.focus({ preventScroll: true });
  announce(`${tutorial.title}, step ${at + 1} of ${tutorial.steps.length}: ${step.title}. ${step.text}`);
  tourRun.timer = setInterval(() => checkStep(generation), TOUR_CHECK_MS);
}

// Tab from the tip's last button goes to its first, Shift+Tab from its first to its last.
function keepTabInTip(event) {
  const buttons = [...event.currentTarget.querySelectorAll('button:not(:disabled)')];
  if (!buttons.length) return;
  const first = buttons[0];
  const last = buttons[buttons.length - 1];
  const at = document.activeElement;
  const wrapTo = event.shiftKey ? (at === first || at === event.currentTarget ? last : null) : at === last ? first : null;
  if (!wrapTo) return;
  event.preventDefault();
  wrapTo.focus();
}

function taskHolds(step) {
  try {
    return Boolean(step.waitFor(tourRun.memo));
  } catch {
    return false;
  }
}

function checkStep(generation) {
  if (tourRun.generation !== generation || !tourRun.tutorial || !tourRun.tip) return;
  const step = tourRun.tutorial.steps[tourRun.step];
  placeTour(step);
  const parts = tourRun.tip.parts;
  if (parts.done || !step.waitFor || !taskHolds(step)) return;
  parts.done = true;
  parts.task.classList.add('done');
  parts.task.textContent = TOUR_TASK_DONE;
  parts.showMe?.remove();
  parts.next.classList.add('ready');
}

function leaveStep(to) {
  const tutorial = tourRun.tutorial;
  if (!tutorial) return;
  const step = tutorial.steps[tourRun.step];
  stopTourTimer();
  const nextStep = tutorial.steps[to];
  tidyScreen({ keepDialog: tourDialogOpen() && Boolean(nextStep?.target.startsWith('#dialog')) });
  tryStepPart(step.after, tourRun.memo).then(() => {
    if (tourRun.tutorial !== tutorial) return;
    if (to >= tutorial.steps.length) endTutorial(true);
    else showStep(to);
  });
}

function tourTargetRect(step) {
  for (const selector of [step.target, step.fallback]) {
    if (!selector) continue;
    const node = document.querySelector(selector);
    if (!node) continue;
    if (node.closest('[hidden]')) continue;
    const rect = node.getBoundingClientRect();
    if (rect.width || rect.height) return rect;
  }
  return null;
}

function placeTour(step) {
  const { ring, tip } = tourRun;
  if (!ring || !tip) return;
  const dialog = document.getElementById('dialog');
  const host = dialog?.open ? dialog : document.body;
  if (ring.parentNode !== host) host.append(ring);
  if (tip.parentNode !== host) host.append(tip);
  const width = window.innerWidth;
  const height = window.innerHeight;
  const rect = tourTargetRect(step);
  const tipBox = tip.getBoundingClientRect();
  let left;
  let top;
  if (!rect) {
    ring.hidden = true;
    left = (width - tipBox.width) / 2;
    top = (height - tipBox.height) / 2;
  } else {
    ring.hidden = false;
    const zoom = pageZoom();
    Object.assign(ring.style, { left: `${(rect.left - 4) / zoom}px`, top: `${(rect.top - 4) / zoom}px`, width: `${(rect.width + 8) / zoom}px`, height: `${(rect.height + 8) / zoom}px` });
    if (rect.height > height * 0.45) {
      if (rect.left > tipBox.width + 24) {
        left = rect.left - tipBox.width - 12;
        top = rect.top + 24;
      } else if (rect.right + tipBox.width + 24 < width) {
        left = rect.right + 12;
        top = rect.top + 24;
      } else {
        left = rect.right - tipBox.width - 24;
        top = rect.bottom - tipBox.height - 84;
      }
    } else {
      left = rect.left;
      top = rect.bottom + 12 + tipBox.height < height ? rect.bottom + 12 : rect.top - tipBox.height - 12;
    }
  }
  left = Math.min(Math.max(12, left), width - tipBox.width - 12);
  top = Math.min(Math.max(12, top), height - tipBox.height - 12);
  tip.style.left = `${left / pageZoom()}px`;
  tip.style.top = `${top / pageZoom()}px`;
}

defineFeature('tour', {
  commands: { 'offer-tours': offerTour },
  // A tutorial walks one document: when another one replaces it (New model, Open, a sample),
  // its steps point at what is gone, so it ends unfinished. Its own example is loaded before
  // the run starts.
  modelChanged: ({ resetView }) => {
    if (resetView && tourRun.tutorial) endTutorial(false);
  },
});
