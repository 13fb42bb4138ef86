'use strict';

// The command table: every menu row, toolbar button, key, palette entry and tour step runs a
// command of this one table by name. An entry says what it is called and where it shows, and
// either reaches the function that does the work (`calls`, with `args`) or runs its own `run`.
// Whether it can run is decided from the entry alone (`commandAvailable`): the function `calls`
// returns, and every one `needs` returns, must be there, and `built` must not be false. A
// function of a later feature is a part of `commandParts`, there once that feature has lent it
// as it loads; so a feature switches its entries on by lending its function, and nothing here
// changes.
//
// Entry fields: name (the `data-cmd` value), label (menu text, or what the palette shows), menu
// ("File", "Model", "Help", "Layout", "Toolbar" or null), heading (the menu heading above it),
// key (shortcut text), title (tooltip), layout (the `data-layout` value), calls, args, needs,
// built, run.

import { attach, takenParts } from '../registry.js';
import { bridge } from '../door.js';
import { giveFocusBack, h, pageZoom, toast } from '../base/dom.js';
import { runCommand } from '../base/features.js';
import { currentView, defineFeature, model, selectedElementIds, state } from '../base/state.js';
import { apply, browserReadText, call, errorText, saveText, setSnapshot } from '../base/backend.js';
import { historyStep } from '../base/history.js';
import { hydrateIcons } from '../base/logos.js';
import { renderToolbar } from '../base/render.js';
import { fitView, zoomBy } from '../drawing/camera.js';
import { designDialog } from '../drawing/designs.js';
import { LINES_ROUTE_KEY, clearRoutes, routeAroundBoxes } from '../drawing/routing.js';
import {
  bigPicture, gridOrNull, renderLayoutTicks, setLayout, toggleFold,
} from '../drawing/layout-choices.js';
import { helpPopover } from './help.js';

attach('shell/commands');

export const UNAVAILABLE_TITLE = 'Not in this build yet';

// What the commands take from the panels and features above them, lent by each as it loads: an
// entry that calls a part, or needs one, waits until its feature has lent it.
export const commandParts = takenParts({
  aboutDialog: null, addReferenceSvg: null, alertsPopover: null, apiDialog: null,
  assessmentDialog: null, backgroundMenu: null, capabilityHeatMap: null, codeDialog: null,
  connectHub: null, copySelection: null, dataModellingDialog: null, databricksDialog: null,
  dbtDialog: null, ddlDialog: null, decisionsDialog: null, draftsDialog: null, duplicateSelection: null,
  exportDiagramDialog: null, exportDictionary: null, exportHtml: null, exportPng: null,
  exportShareCard: null, exportSvg: null, glossaryDialog: null, governanceDialog: null,
  historyPopover: null, importDiagramDialog: null, importDialog: null, layersMenu: null,
  loadSample: null, loadScheduleDialog: null, namingDialog: null, openTrace: null, pasteClipboard: null,
  pathPicker: null, pdfDialog: null, portfolioDialog: null, powerBiDialog: null, presentMode: null,
  publishDialog: null, referenceDialog: null, roadmapDialog: null, runBenchmark: null,
  saveDocumentAsked: null, schedulersDialog: null, settingsDialog: null, showPath: null,
  snowflakeDialog: null, startTour: null, startTutorial: null, stressDialog: null, surveyDialog: null,
  textDialog: null, toggleAi: null, toggleFoldCopies: null, toggleHealth: null, toggleMinimap: null,
  togglePanel: null, togglePerfOverlay: null, tutorialsDialog: null, versionsDialog: null,
});

function readStoredLock() {
  try {
    return localStorage.getItem('quav-studio-lock') === '1';
  } catch {
    return false;
  }
}

function storeLock(on) {
  try {
    localStorage.setItem('quav-studio-lock', on ? '1' : '0');
  } catch {
    // Without storage the lock lasts until the page closes.
  }
}

// Asks before a new or opened document replaces unsaved work; true goes on.
export function discardAllowed() {
  if (!state.snap?.dirty) return true;
  return window.confirm('Discard unsaved changes?');
}

async function newDocument() {
  if (!discardAllowed()) return;
  setSnapshot(await call('new_model', {}), { resetView: true });
}

async function openDocument() {
  if (!discardAllowed()) return;
  const reply = (await bridge.fileDialogs()) ? await call('open_model', {}) : await openPickedModel();
  if (reply) setSnapshot(reply, { resetView: true });
}

// Where the program can show no open dialog: the browser's picker reads the file for it. A file
// that is not UTF-8 but reads as JSON would open with U+FFFD where its bytes stood, and is refused
// here; any other such file cannot open as a model at all, and the back end names what it is (a
// picture, a document) from the text as the browser decoded it.
async function openPickedModel() {
  const picked = await browserReadText(['json']).catch((error) => {
    toast(errorText(error), 'error');
    throw error;
  });
  if (!picked) return null;
  if (picked.encoding || (picked.refusal && /^\s*[{[]/.test(picked.content))) {
    toast(picked.refusal, 'error');
    return null;
  }
  return call('open_model_text', { name: picked.name, content: picked.content });
}

async function saveDocument(saveAs) {
  const reply = await commandParts.saveDocumentAsked(saveAs);
  if (!reply) return;
  setSnapshot(reply);
  toast('Saved');
}

async function renderedExport(format, viewId) {
  return call('render_export', { format, view: viewId });
}

export function modelName() {
  return model()?.name || 'Model';
}

async function exportMermaid() {
  const view = currentView();
  if (!view) return;
  const text = await renderedExport('mermaid', view.id);
  commandParts.textDialog(`Mermaid — ${view.name}`, text, () => saveText(text, `${view.name}.mmd`, 'Mermaid diagram', 'mmd'));
}

async function exportDbml() {
  const view = currentView();
  const text = await renderedExport('dbml', view ? view.id : null);
  if (!String(text || '').trim()) {
    toast('No tables on this view to export');
    return;
  }
  const name = view ? view.name : modelName();
  commandParts.textDialog(`DBML — ${name}`, text, () => saveText(text, `${name}.dbml`, 'DBML', 'dbml'));
}

async function exportReport() {
  const text = await renderedExport('markdown', null);
  commandParts.textDialog('Architecture report (Markdown)', text, () => saveText(text, `${modelName()}.md`, 'Markdown', 'md'));
}

async function autoLayout() {
  const view = currentView();
  if (!view) return;
  await apply({ op: 'auto_layout', view: view.id, grid: gridOrNull() });
  fitView({ animate: true });
}

async function populate() {
  const view = currentView();
  if (!view) return;
  await apply({ op: 'populate_view', view: view.id });
  fitView();
}

function showTemplates() {
  document.querySelector('.sb-tab[data-tab="templates"]')?.click();
}

function toggleLock() {
  state.lockLayout = !state.lockLayout;
  storeLock(state.lockLayout);
  renderToolbar();
  renderLockChip();
  toast(state.lockLayout ? 'Layout locked: drag anywhere to look around. L to unlock.' : 'Layout unlocked: drag boxes to move them.');
}

export function toggleSnap({ announce = false } = {}) {
  state.snapToGrid = !state.snapToGrid;
  renderToolbar();
  if (announce) toast(state.snapToGrid ? 'Snap to grid on (hold Alt while dragging to place freely)' : 'Snap to grid off');
}

function toggleRouteLines() {
  const view = currentView();
  if (!view) return undefined;
  const routed = (view.properties?.[LINES_ROUTE_KEY] || '') === 'around';
  return routed ? clearRoutes() : routeAroundBoxes();
}

function traceSelection() {
  const ids = selectedElementIds();
  if (ids.length !== 1) {
    toast('Select an element to trace');
    return undefined;
  }
  return commandParts.openTrace(ids[0]);
}

function pathBetween() {
  const ids = selectedElementIds();
  if (ids.length === 2) return commandParts.showPath(ids[0], ids[1]);
  if (ids.length === 1) return commandParts.pathPicker(ids[0], document.getElementById('canvas-wrapper')?.getBoundingClientRect());
  toast('Select one box (then pick the other end) or two boxes to show the path between them');
  return undefined;
}

function underButton(id, open) {
  return () => open(document.getElementById(id));
}

const layoutRow = (name, label, key, value, change) => ({
  name,
  label,
  menu: 'Layout',
  layout: `${key}:${value}`,
  run: () => setLayout(change),
});

export const COMMAND_TABLE = Object.freeze([
  // File menu
  { name: 'new', label: 'New model', menu: 'File', heading: 'Model', run: newDocument },
  { name: 'open', label: 'Open…', menu: 'File', key: 'Ctrl+O', run: openDocument },
  { name: 'save', label: 'Save', menu: 'File', key: 'Ctrl+S', run: () => saveDocument(false) },
  { name: 'save-as', label: 'Save as…', menu: 'File', key: 'Ctrl+Shift+S', run: () => saveDocument(true) },
  { name: 'sample', label: 'Sample: Retail platform (small)', menu: 'File', calls: () => commandParts.loadSample, args: [null] },
  { name: 'sample-hr', label: 'Sample: HR data vault on Databricks (UKG → Power BI)', menu: 'File', calls: () => commandParts.loadSample, args: ['hr-vault'] },
  { name: 'sample-code', label: 'Sample: Order service code (classes, functions, calls)', menu: 'File', calls: () => commandParts.loadSample, args: ['code'] },
  { name: 'import', label: 'Data model (SQL, DBML, JSON, YAML, CSV, Python)…', menu: 'File', heading: 'Import', calls: () => commandParts.importDialog, args: ['auto'] },
  { name: 'import-mermaid', label: 'Mermaid diagram…', menu: 'File', calls: () => commandParts.importDialog, args: ['mermaid'] },
  { name: 'import-diagram', label: 'Diagram from draw.io, Visio, Structurizr or PlantUML…', menu: 'File', calls: () => commandParts.importDiagramDialog },
  { name: 'reference-svg', label: 'SVG to trace over (reference layer)…', menu: 'File', calls: () => commandParts.addReferenceSvg },
  { name: 'export-png', label: 'Current view as PNG', menu: 'File', heading: 'Export', calls: () => commandParts.exportPng },
  {
    name: 'export-card',
    label: 'Share card for chat (PNG)',
    title: '1200×630, the size chat and pull requests preview: title, diagram and what is highlighted',
    menu: 'File',
    calls: () => commandParts.exportShareCard,
  },
  { name: 'export-pdf', label: 'Current view as PDF (11×17, A3…)…', menu: 'File', calls: () => commandParts.pdfDialog },
  { name: 'export-svg', label: 'Current view as SVG', menu: 'File', calls: () => commandParts.exportSvg },
  { name: 'export-html', label: 'Current view as web page (HTML)', menu: 'File', calls: () => commandParts.exportHtml },
  { name: 'export-mermaid', label: 'Current view as Mermaid', menu: 'File', needs: () => [commandParts.textDialog], run: exportMermaid },
  { name: 'export-drawio', label: 'Views as draw.io (.drawio)…', menu: 'File', calls: () => commandParts.exportDiagramDialog, args: ['drawio'] },
  { name: 'export-vsdx', label: 'Views as Visio (.vsdx)…', menu: 'File', calls: () => commandParts.exportDiagramDialog, args: ['vsdx'] },
  { name: 'export-pptx', label: 'Views as PowerPoint slides (.pptx)…', menu: 'File', calls: () => commandParts.exportDiagramDialog, args: ['pptx'] },
  { name: 'export-structurizr', label: 'Views as Structurizr DSL…', menu: 'File', calls: () => commandParts.exportDiagramDialog, args: ['structurizr'] },
  { name: 'export-plantuml', label: 'Views as C4-PlantUML…', menu: 'File', calls: () => commandParts.exportDiagramDialog, args: ['plantuml'] },
  { name: 'export-dbml', label: 'Tables as DBML', menu: 'File', needs: () => [commandParts.textDialog], run: exportDbml },
  { name: 'export-ddl', label: 'Tables as SQL DDL (CREATE TABLE)…', menu: 'File', calls: () => commandParts.ddlDialog },
  { name: 'export-report', label: 'Architecture report (Markdown)', menu: 'File', needs: () => [commandParts.textDialog], run: exportReport },
  { name: 'export-dictionary', label: 'Data dictionary (Markdown or CSV)', menu: 'File', calls: () => commandParts.exportDictionary },
  { name: 'present', label: 'Present (full screen)', menu: 'File', key: 'F5', calls: () => commandParts.presentMode },
  { name: 'publish', label: 'Publish read-only site…', menu: 'File', calls: () => commandParts.publishDialog },

  // Model menu
  { name: 'templates', label: 'Templates', menu: 'Model', run: showTemplates },
  { name: 'design', label: 'Design style (Azure, AWS, C4, ArchiMate…)', menu: 'Model', calls: () => designDialog },
  { name: 'governance', label: 'Governance dashboard', menu: 'Model', calls: () => commandParts.governanceDialog },
  { name: 'decisions', label: 'Architecture decisions (ADRs)', menu: 'Model', calls: () => commandParts.decisionsDialog },
  { name: 'glossary', label: 'Business glossary', menu: 'Model', calls: () => commandParts.glossaryDialog },
  { name: 'versions', label: 'Versions and changes', menu: 'Model', calls: () => commandParts.versionsDialog },
  { name: 'drafts', label: 'Drafts (what-if copies)…', menu: 'Model', calls: () => commandParts.draftsDialog },
  { name: 'naming', label: 'Naming standard…', menu: 'Model', calls: () => commandParts.namingDialog },
  { name: 'data-modelling', label: 'Logical and physical models…', menu: 'Model', calls: () => commandParts.dataModellingDialog },
  { name: 'assessment', label: 'Data assessment…', menu: 'Model', calls: () => commandParts.assessmentDialog },
  { name: 'load-schedule', label: 'Load schedule…', menu: 'Model', calls: () => commandParts.loadScheduleDialog },
  { name: 'portfolio', label: 'Application portfolio (TIME, fit, cost)…', menu: 'Model', calls: () => commandParts.portfolioDialog },
  { name: 'capability-map', label: 'Capability heat map…', menu: 'Model', calls: () => commandParts.capabilityHeatMap },
  { name: 'roadmap', label: 'Roadmap…', menu: 'Model', calls: () => commandParts.roadmapDialog },
  { name: 'survey', label: 'Data-quality survey…', menu: 'Model', calls: () => commandParts.surveyDialog },

  // Help menu
  { name: 'tutorials', label: 'Tutorials…', menu: 'Help', calls: () => commandParts.tutorialsDialog },
  { name: 'tutorial-first-steps', label: 'First steps (2 min)', menu: 'Help', calls: () => commandParts.startTutorial, args: ['first-steps'] },
  { name: 'tutorial-lineage', label: 'Trace lineage and impact', menu: 'Help', calls: () => commandParts.startTutorial, args: ['lineage'] },
  { name: 'tutorial-code', label: 'Explore a code base', menu: 'Help', calls: () => commandParts.startTutorial, args: ['code'] },
  { name: 'shortcuts', label: 'Keyboard shortcuts', menu: 'Help', key: '?', run: () => helpPopover() },
  { name: 'about', label: 'About Ruvek', menu: 'Help', calls: () => commandParts.aboutDialog },
  { name: 'perf-overlay', label: 'Performance overlay', menu: 'Help', key: 'Ctrl+Alt+P', calls: () => commandParts.togglePerfOverlay },
  { name: 'perf-bench', label: 'Run performance benchmark', menu: 'Help', calls: () => commandParts.runBenchmark },
  { name: 'perf-stress', label: 'Stress-test model…', menu: 'Help', calls: () => commandParts.stressDialog },

  // Layout split menu
  { name: 'layout', label: 'Layout', title: 'Auto layout this view', menu: 'Toolbar', run: autoLayout },
  { ...layoutRow('layout-style-flow', 'Flow (layered, follows the lines)', 'style', 'flow', { style: 'flow' }), heading: 'Arrangement' },
  layoutRow('layout-style-grid', 'Grid (aligned rows and columns)', 'style', 'grid', { style: 'grid' }),
  layoutRow('layout-style-hub', 'Hub and spoke (busiest box in the middle)', 'style', 'hub', { style: 'hub' }),
  layoutRow('layout-style-zones', 'Zones (each group a column: sources → layers → consumers)', 'style', 'zones', { style: 'zones' }),
  { name: 'reference-architecture', label: 'Reference architecture (Databricks lakehouse)…', menu: 'Layout', calls: () => commandParts.referenceDialog },
  { name: 'big-picture', label: 'Big picture: one box per group', menu: 'Layout', run: () => bigPicture(true) },
  { name: 'all-detail', label: 'Show all detail (expand every group)', menu: 'Layout', run: () => bigPicture(false) },
  { name: 'fold-steps', label: 'Fold pipelines into lines', menu: 'Layout', layout: 'fold:pipeline', run: () => toggleFold() },
  { name: 'fold-copies', label: 'Fold copies into lines (from a data assessment)', menu: 'Layout', layout: 'fold:passthrough', calls: () => commandParts.toggleFoldCopies },
  { ...layoutRow('layout-dir-auto', 'As the view type suggests', 'direction', '', { direction: '' }), heading: 'Direction' },
  layoutRow('layout-dir-lr', 'Left to right', 'direction', 'left-right', { direction: 'left-right' }),
  layoutRow('layout-dir-tb', 'Top to bottom', 'direction', 'top-down', { direction: 'top-down' }),
  layoutRow('layout-dir-lr-wrap', 'Left to right, wrapped into rows', 'direction', 'left-right-wrap', { direction: 'left-right-wrap' }),
  layoutRow('layout-dir-tb-wrap', 'Top to bottom, wrapped into columns', 'direction', 'top-down-wrap', { direction: 'top-down-wrap' }),
  { ...layoutRow('layout-compact', 'Compact (large models)', 'spacing', 'compact', { spacing: 'compact' }), heading: 'Spacing' },
  layoutRow('layout-standard', 'Standard', 'spacing', 'standard', { spacing: 'standard' }),
  layoutRow('layout-roomy', 'Roomy (presentations)', 'spacing', 'roomy', { spacing: 'roomy' }),
  layoutRow('layout-spacious', 'Spacious (posters, big screens)', 'spacing', 'spacious', { spacing: 'spacious' }),
  {
    name: 'route-lines',
    label: 'Route lines around boxes',
    menu: 'Layout',
    heading: 'Lines',
    layout: 'lines:around',
    run: toggleRouteLines,
  },
  { name: 'clear-routes', label: 'Reset all lines to automatic', menu: 'Layout', calls: () => clearRoutes },
  { name: 'trace', label: 'Trace selection', menu: 'Layout', key: 'T', needs: () => [commandParts.openTrace], run: traceSelection },

  // Toolbar and canvas buttons
  { name: 'undo', label: 'Undo', title: 'Undo (Ctrl+Z)', menu: 'Toolbar', key: 'Ctrl+Z', run: () => historyStep('undo') },
  { name: 'redo', label: 'Redo', title: 'Redo (Ctrl+Y)', menu: 'Toolbar', key: 'Ctrl+Y', run: () => historyStep('redo') },
  {
    name: 'history',
    label: 'History',
    title: 'History: jump back to any step (Ctrl+H)',
    menu: 'Toolbar',
    key: 'Ctrl+H',
    calls: () => commandParts.historyPopover,
    run: underButton('history-btn', (anchor) => commandParts.historyPopover(anchor)),
  },
  { name: 'zoom-out', label: 'Zoom out', title: 'Zoom out', menu: 'Toolbar', run: () => zoomBy(1 / 1.2) },
  { name: 'zoom-in', label: 'Zoom in', title: 'Zoom in', menu: 'Toolbar', run: () => zoomBy(1.2) },
  { name: 'fit', label: 'Fit', title: 'Fit to screen (F)', menu: 'Toolbar', key: 'F', run: () => fitView({ animate: true }) },
  { name: 'populate', label: 'Populate', title: 'Add every model element this viewpoint allows', menu: 'Toolbar', run: populate },
  { name: 'lock', label: 'Lock layout', title: 'Lock the layout so dragging looks around instead of moving boxes (L)', menu: 'Toolbar', key: 'L', run: toggleLock },
  {
    name: 'snap',
    label: 'Snap to grid',
    title: 'Snap to grid while dragging (G). Ctrl+G snaps the selection, Ctrl+Shift+G the whole view; Alt while dragging places freely',
    menu: 'Toolbar',
    key: 'G',
    run: () => toggleSnap(),
  },
  { name: 'alerts', label: 'Notifications', menu: 'Toolbar', calls: () => commandParts.alertsPopover, run: underButton('alerts-btn', (anchor) => commandParts.alertsPopover(anchor)) },
  { name: 'ai', label: 'AI assistant', menu: 'Toolbar', calls: () => commandParts.toggleAi },
  { name: 'connect', label: 'Connect', menu: 'Toolbar', calls: () => commandParts.connectHub },
  { name: 'settings', label: 'Settings', menu: 'Toolbar', calls: () => commandParts.settingsDialog },
  { name: 'layers', label: 'Layers', title: 'Layers: show or hide kinds of element', menu: 'Toolbar', calls: () => commandParts.layersMenu, run: underButton('layers-btn', (anchor) => commandParts.layersMenu(anchor)) },
  { name: 'background', label: 'Canvas background', title: 'Canvas background', menu: 'Toolbar', calls: () => commandParts.backgroundMenu, run: underButton('bg-btn', (anchor) => commandParts.backgroundMenu(anchor)) },
  { name: 'minimap', label: 'Minimap', title: 'Minimap', menu: 'Toolbar', calls: () => commandParts.toggleMinimap },
  { name: 'health', label: 'Health badges', title: 'Health, usage and certification badges (H)', menu: 'Toolbar', key: 'H', calls: () => commandParts.toggleHealth },
  { name: 'recenter', label: 'Back to center', title: 'Back to center: fit the diagram on screen (Home)', menu: 'Toolbar', key: 'Home', run: () => fitView({ animate: true }) },

  // Reached by name only: keys, tours, the palette and other features
  { name: 'tour', label: 'Take the tour', menu: null, calls: () => commandParts.startTour },
  { name: 'copy', label: 'Copy', menu: null, key: 'Ctrl+C', calls: () => commandParts.copySelection },
  { name: 'paste', label: 'Paste', menu: null, key: 'Ctrl+V', calls: () => commandParts.pasteClipboard },
  { name: 'duplicate', label: 'Duplicate', menu: null, key: 'Ctrl+D', calls: () => commandParts.duplicateSelection },
  { name: 'code', label: 'Code map…', menu: null, calls: () => commandParts.codeDialog },
  { name: 'path', label: 'Path between two boxes', menu: null, key: 'P', needs: () => [commandParts.showPath, commandParts.pathPicker], run: pathBetween },
  { name: 'snowflake', label: 'Snowflake…', menu: null, calls: () => commandParts.snowflakeDialog },
  { name: 'powerbi', label: 'Power BI…', menu: null, calls: () => commandParts.powerBiDialog },
  { name: 'dbt', label: 'dbt…', menu: null, calls: () => commandParts.dbtDialog },
  { name: 'schedulers', label: 'Schedulers and orchestration…', menu: null, calls: () => commandParts.schedulersDialog },
  { name: 'api', label: 'API specifications…', menu: null, calls: () => commandParts.apiDialog },
  { name: 'databricks', label: 'Databricks…', menu: null, calls: () => commandParts.databricksDialog },
  { name: 'toggle-left', label: 'Hide or show the sidebar', menu: null, key: 'Ctrl+[', calls: () => commandParts.togglePanel, args: ['left'] },
  { name: 'toggle-right', label: 'Hide or show the panel', menu: null, key: 'Ctrl+]', calls: () => commandParts.togglePanel, args: ['right'] },
]);

export const COMMAND_INDEX = new Map(COMMAND_TABLE.map((entry) => [entry.name, entry]));

// Whether the named entry can run in this build: its page functions are all defined, and it is
// not marked as waiting for the back end (`built: false`, a sample this build does not make).
// A name outside the table is not available.
export function commandAvailable(name) {
  const entry = COMMAND_INDEX.get(name);
  if (!entry || entry.built === false) return false;
  if (entry.calls && !entry.calls()) return false;
  return (entry.needs?.() || []).every(Boolean);
}

function runEntry(entry) {
  if (entry.run) return entry.run();
  return entry.calls()(...(entry.args || []));
}

// A list that held the focus gives it back to its button as it closes; left on a hidden row it
// would fall to the page's body.
export function closeMenus(except = null) {
  for (const list of document.querySelectorAll('.file-drop.show')) {
    if (except && except.contains(list)) continue;
    const held = list.contains(document.activeElement);
    list.classList.remove('show');
    const button = list.parentElement.querySelector(':scope > button[aria-haspopup]:not([data-cmd])');
    button?.setAttribute('aria-expanded', 'false');
    if (held) giveFocusBack(button);
  }
}

// The table's commands join the registry, so `runCommand` reaches them like any feature's: it
// closes the menus first, and an entry that cannot run in this build sends nothing.
const tableCommands = {};
for (const entry of COMMAND_TABLE) {
  tableCommands[entry.name] = () => {
    closeMenus();
    if (!commandAvailable(entry.name)) return undefined;
    return runEntry(entry);
  };
}

// What a row or button shows while its command cannot run: greyed and saying why. The first
// title is kept so that the row gets it back once the command arrives.
function markAvailability(root = document) {
  let arrived = false;
  for (const node of root.querySelectorAll('[data-cmd]')) {
    const name = node.dataset.cmd;
    if (!COMMAND_INDEX.has(name)) continue;
    const available = commandAvailable(name);
    if (node.dataset.plainTitle === undefined) node.dataset.plainTitle = node.getAttribute('title') || '';
    if (available) {
      if (node.dataset.unavailable) {
        delete node.dataset.unavailable;
        node.classList.remove('disabled');
        node.removeAttribute('aria-disabled');
        if (node.dataset.plainTitle) node.title = node.dataset.plainTitle;
        else node.removeAttribute('title');
        if (node.tagName === 'BUTTON') node.disabled = false;
        arrived = true;
      }
      continue;
    }
    node.dataset.unavailable = 'true';
    node.classList.add('disabled');
    node.setAttribute('aria-disabled', 'true');
    node.title = UNAVAILABLE_TITLE;
    if (node.tagName === 'BUTTON') node.disabled = true;
  }
  // A button that has just become available takes the toolbar's own state again (history is
  // disabled while there is nothing to step through).
  if (arrived) renderToolbar();
}

let lockChip = null;

function renderLockChip() {
  const host = document.getElementById('canvas-wrapper');
  if (!host) return;
  if (!lockChip) {
    lockChip = h(
      'button',
      { id: 'lock-chip', class: 'lock-chip', type: 'button', title: 'Unlock the layout (L)', onclick: () => runCommand('lock') },
      h('i', { 'data-icon': 'ui-lock', 'aria-hidden': 'true' }),
      'Layout locked · drag to look around',
      h('kbd', {}, 'L'),
    );
    host.append(lockChip);
    hydrateIcons(lockChip);
  }
  lockChip.hidden = !state.lockLayout;
  document.getElementById('canvas')?.classList.toggle('locked', state.lockLayout);
}

// Menu buttons toggle their list; any other click runs the command it lands on and closes the
// lists it fell outside of.
function placeMenu(block, list) {
  list.style.left = '';
  list.style.right = '';
  const blockRect = block.getBoundingClientRect();
  // Measured on the screen, set inside the page's own zoom (a plain browser's text size).
  list.style.maxHeight = `${Math.max(80, window.innerHeight - blockRect.bottom - 16) / pageZoom()}px`;
  const rect = list.getBoundingClientRect();
  if (rect.right > window.innerWidth - 8) {
    list.style.left = 'auto';
    list.style.right = '0';
    // A list wider than the room left of its block's right edge (the Layout menu at the largest
    // text in a small window) starts 8 px from the window's left edge instead: aligned right, the
    // start of every row was cut off at the window's edge.
    if (list.getBoundingClientRect().left < 8) {
      list.style.right = 'auto';
      list.style.left = `${(8 - blockRect.left) / pageZoom()}px`;
    }
  }
}

function menuButtonOf(target) {
  const button = target.closest?.('.file-menu > button');
  return button && !button.hasAttribute('data-cmd') ? button : null;
}

function onDocumentClick(event) {
  const menuButton = menuButtonOf(event.target);
  if (menuButton) {
    const block = menuButton.parentElement;
    const list = block.querySelector('.file-drop');
    closeMenus(block);
    if (!list) return;
    const opening = !list.classList.contains('show');
    list.classList.toggle('show', opening);
    menuButton.setAttribute('aria-expanded', String(opening));
    if (opening) placeMenu(block, list);
    return;
  }
  const source = event.target.closest?.('[data-cmd]');
  if (source && !source.disabled && !source.classList.contains('disabled')) {
    // A row's list closes as it runs, and the focus it held would fall to the page's body: it
    // goes back to the menu's button first, so a dialog the row opens gives it back there.
    if (source.closest('.file-drop')) giveFocusBack(source.closest('.file-menu')?.querySelector(':scope > button[aria-haspopup]:not([data-cmd])'));
    runCommand(source.dataset.cmd);
  }
  const block = event.target.closest?.('.file-menu');
  closeMenus(block);
  if (!event.target.closest?.('.ctx-menu')) runCommand('hide-context-menu');
}

document.addEventListener('click', onDocumentClick);

defineFeature('commands', {
  renderers: [
    {
      // After the toolbar, which enables its buttons by whether a view is open. Not after a
      // reply that only rewrote records: it brings no script and changes no view, so neither
      // what can run nor the view's layout choices can differ, and the toolbar leaves the rows
      // as marked.
      order: 110,
      on: ['all', 'moved', 'quiet', 'model'],
      render: () => {
        markAvailability();
        renderLayoutTicks();
      },
    },
  ],
  keys: { snapToGrid: true, lockLayout: readStoredLock() },
  commands: { ...tableCommands, 'show-lock-chip': renderLockChip },
});
