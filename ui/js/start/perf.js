'use strict';

// Timings of the pages on the model at hand: a live overlay, a benchmark of the usual gestures
// on the open view, and a generated model of thousands of tables. This script loads last so that
// every function it times already exists; nothing is measured until the overlay or a benchmark
// asks for it, and until then each wrapper costs one flag test.

import { attach, lend, timingParts } from '../registry.js';
import { bridge } from '../door.js';
import { h, nextFrame, toast } from '../base/dom.js';
import { runCommand } from '../base/features.js';
import { currentView, model, previewRecord, select, state } from '../base/state.js';
import { apply, applyQuiet, call, errorText, setSnapshotInTurns } from '../base/backend.js';
import { computeGeometry, forgetGeometry } from '../base/geometry.js';
import { applyCamera, camera, contentBox, fitView, zoomBy } from '../drawing/camera.js';
import { renderCanvas } from '../drawing/canvas.js';
import { clearHoverTrace, showHoverTrace } from '../drawing/hover-trace.js';
import { endDragGeometry, patchDragGeometry } from '../drawing/interaction.js';
import { commandParts } from '../shell/commands.js';
import { field, selectInput } from '../shell/form-controls.js';
import { dialogActions, openDialog, sharedDialog } from '../panels/dialogs.js';
import { confirmDiscard } from '../features/graph.js';

attach('start/perf');

// Samples are kept under each row's key (`timed` in the registry); the overlay shows its label.
lend(timingParts, { time: timedCall });

lend(commandParts, { runBenchmark, stressDialog, togglePerfOverlay });

const PERF_TIMED = [
  ['canvas', 'Draw canvas'],
  ['geometry', 'Geometry'],
  ['snapshot', 'Apply model'],
  ['inspector', 'Inspector'],
  ['minimap', 'Minimap'],
  ['backend', 'Backend'],
];
const PERF_SAMPLES = 120;
const PERF_BUDGET_FRAME = 16.7;
const PERF_BUDGET_CLICK = 100;
const PERF_BUDGET_LAYOUT = 2000;

export const perf = {
  on: false,
  bench: false,
  samples: new Map(),
  last: new Map(),
  frames: [],
  frameRequest: 0,
  refreshTimer: 0,
  redrawTimer: 0,
};

const perfMeasuring = () => perf.on || perf.bench;
const perfNumber = (value) => Math.round(value).toLocaleString('en-US');

function perfRecord(name, ms, extra = '') {
  let list = perf.samples.get(name);
  if (!list) {
    list = [];
    perf.samples.set(name, list);
  }
  list.push(ms);
  if (list.length > PERF_SAMPLES) list.shift();
  perf.last.set(name, { ms, extra, at: Date.now() });
  if (perf.on && !perf.redrawTimer) {
    perf.redrawTimer = setTimeout(() => {
      perf.redrawTimer = 0;
      drawPerfOverlay();
    }, 250);
  }
}

export function pct(samples, p) {
  if (!samples.length) return 0;
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

// Each timed function hands its work here (`timed` in the registry), so every caller is timed.
function timedCall(label, run, extra = null) {
  if (!perfMeasuring()) return run();
  const started = performance.now();
  const result = run();
  if (result && typeof result.then === 'function') {
    return result.then(
      (value) => {
        perfRecord(label, performance.now() - started, extra ? extra(value) : '');
        return value;
      },
      (error) => {
        perfRecord(label, performance.now() - started, extra ? extra(null) : '');
        throw error;
      },
    );
  }
  perfRecord(label, performance.now() - started, extra ? extra(result) : '');
  return result;
}

function replySize(reply) {
  const carried = reply?.snapshot || (reply && typeof reply === 'object' && 'model' in reply ? reply : null);
  if (!carried) return 0;
  try {
    return Math.round(JSON.stringify(carried).length / 1024);
  } catch {
    return 0;
  }
}

function wrapBackend() {
  if (!bridge || typeof bridge.invoke !== 'function' || bridge.invoke.perfWrapped) return;
  const original = bridge.invoke;
  const wrapper = (command, args, options) =>
    timedCall('backend', () => original.call(bridge, command, args, options), (reply) => {
      const size = replySize(reply);
      return size ? `${command} · ${perfNumber(size)} KB` : command;
    });
  wrapper.perfWrapped = true;
  try {
    bridge.invoke = wrapper;
  } catch {
    // A frozen bridge: back-end times are simply not shown.
  }
}

function frameLoop(now) {
  perf.frames.push(now);
  while (perf.frames.length && now - perf.frames[0] > 1000) perf.frames.shift();
  perf.frameRequest = requestAnimationFrame(frameLoop);
}

function togglePerfOverlay(on = !perf.on) {
  cancelAnimationFrame(perf.frameRequest);
  clearInterval(perf.refreshTimer);
  clearTimeout(perf.redrawTimer);
  perf.frameRequest = 0;
  perf.refreshTimer = 0;
  perf.redrawTimer = 0;
  perf.on = Boolean(on);
  if (!perf.on) {
    document.getElementById('perf-overlay')?.remove();
    perf.frames = [];
    return;
  }
  if (!document.getElementById('perf-overlay')) {
    document.getElementById('canvas-wrapper')?.append(h('aside', { id: 'perf-overlay', class: 'perf-overlay', 'aria-label': 'Performance' }));
  }
  perf.frameRequest = requestAnimationFrame(frameLoop);
  perf.refreshTimer = setInterval(drawPerfOverlay, 1000);
  drawPerfOverlay();
}

function perfFacts() {
  const snap = model();
  const view = currentView();
  const geometry = state.geometry;
  const camera = view ? state.cameras?.get(view.id) : null;
  const inLayer = (id, selector) => document.querySelectorAll(`#${id} > ${selector}`).length;
  return {
    elements: snap?.elements.length || 0,
    links: snap?.relationships.length || 0,
    boxes: view?.nodes.length || 0,
    placed: geometry?.rects.size || 0,
    drawn: document.querySelectorAll('#layer-nodes .node').length,
    lines: inLayer('layer-edges', '[data-rel]') + inLayer('layer-front', '[data-rel]'),
    nodes: document.querySelectorAll('#viewport *').length,
    zoom: Math.round((camera?.k || 1) * 100),
  };
}

function drawPerfOverlay() {
  const overlay = document.getElementById('perf-overlay');
  if (!overlay || !perf.on) return;
  const fps = perf.frames.length;
  const f = perfFacts();
  const rows = PERF_TIMED.filter(([name]) => perf.samples.get(name)?.length).map(([name, label]) => {
    const list = perf.samples.get(name);
    return h('tr', {}, h('td', {}, label), h('td', {}, perf.last.get(name).ms.toFixed(1)), h('td', {}, pct(list, 50).toFixed(1)), h('td', {}, pct(list, 95).toFixed(1)));
  });
  const backend = perf.last.get('backend');
  overlay.replaceChildren(
    h('div', { class: 'perf-top' },
      h('b', {}, 'Performance'),
      h('span', { class: `perf-fps${fps < 30 ? ' slow' : ''}` }, `${fps} fps`),
      h('button', { type: 'button', title: 'Close', onclick: () => togglePerfOverlay(false) }, '×')),
    h('div', { class: 'perf-facts' },
      `${perfNumber(f.elements)} elements · ${perfNumber(f.links)} links in the model`,
      h('br'),
      `View: ${perfNumber(f.boxes)} boxes · ${perfNumber(f.placed)} placed · ${perfNumber(f.drawn)} drawn · ${perfNumber(f.lines)} lines · ${perfNumber(f.nodes)} SVG nodes · zoom ${f.zoom}%`),
    h('table', { class: 'perf-table' },
      h('thead', {}, h('tr', {}, h('th', {}, 'ms'), h('th', {}, 'last'), h('th', {}, 'p50'), h('th', {}, 'p95'))),
      h('tbody', {}, ...rows)),
    backend ? h('div', { class: 'perf-last' }, 'Last backend call: ', backend.extra) : null,
    h('div', { class: 'perf-actions' },
      h('button', { type: 'button', class: 'btn', onclick: () => runBenchmark() }, 'Run benchmark'),
      h('button', { type: 'button', class: 'btn', onclick: () => stressDialog() }, 'Stress model…')),
  );
}

// One step of the benchmark: each run is timed until its work is done and the next frame came.
async function benchStep(label, runs, action) {
  const times = [];
  for (let i = 0; i < runs; i += 1) {
    const started = performance.now();
    await action(i);
    await nextFrame();
    times.push(performance.now() - started);
  }
  return { label, runs, p50: pct(times, 50), p95: pct(times, 95), max: times.length ? Math.max(...times) : 0 };
}

export function stepBudget(label) {
  if (label.startsWith('Pan') || label.startsWith('Zoom')) return PERF_BUDGET_FRAME;
  if (label.startsWith('Lay out')) return PERF_BUDGET_LAYOUT;
  return PERF_BUDGET_CLICK;
}

function benchmarkSteps(view) {
  const nodes = () => currentView()?.nodes || [];
  const steps = [
    ['Redraw the view', 5, () => renderCanvas()],
    ['Redraw, whole view in sight', 3, () => renderCanvas(), () => fitView()],
    ['Pan one frame (1:1)', 60, (i) => {
      const cam = camera();
      cam.x -= 12;
      cam.y += i % 2 === 0 ? 6 : -6;
      applyCamera();
    }, () => {
      const box = contentBox();
      if (!box) return;
      Object.assign(camera(), { k: 1, x: 400 - (box.x0 + box.x1) / 2, y: 300 - (box.y0 + box.y1) / 2, fresh: false });
      renderCanvas();
    }],
    ['Zoom one step', 20, (i) => zoomBy(i % 2 === 0 ? 1.15 : 1 / 1.15)],
    ['Settle after pan (redraw)', 3, () => renderCanvas()],
    ['Select all', 1, () => {
      const ids = nodes().map((node) => node.element);
      select(ids.length > 1 ? { type: 'multi', ids } : ids.length ? { type: 'element', id: ids[0] } : null);
    }],
  ];
  // With no node there is nothing to select one at a time or to hover: node i of none would be
  // node i mod 0.
  if (view.nodes.length) steps.push(['Select one', 5, (i) => select({ type: 'element', id: nodes()[i % nodes().length].element })]);
  if (view.nodes.length) {
    const first = view.nodes[0].element;
    const startX = view.nodes[0].x;
    const startY = view.nodes[0].y;
    steps.push(['Move one box (edit + redraw)', 4, (i) => applyQuiet({ op: 'move_nodes', view: view.id, moves: [{ element: first, x: i % 2 === 0 ? startX + 20 : startX, y: startY }] })]);
    steps.push(['Drag a box (one frame)', 30, (i) => {
      const current = currentView();
      const node = current.nodes.find((candidate) => candidate.element === first);
      previewRecord(node, { x: startX + (i % 10) * 8 });
      const nodeOf = new Map(current.nodes.map((candidate) => [candidate.element, candidate]));
      patchDragGeometry(() => computeGeometry(current), current, [first], nodeOf);
      renderCanvas({ only: [first] });
    }, null, () => {
      const node = currentView()?.nodes.find((candidate) => candidate.element === first);
      previewRecord(node, { x: startX });
      endDragGeometry();
      forgetGeometry();
      renderCanvas();
    }]);
    steps.push(['Undo', 2, () => runCommand('undo')]);
    steps.push(['Hover a box (light up its lines)', 5, (i) => {
      showHoverTrace(nodes()[i % nodes().length].element);
    }, null, () => {
      clearHoverTrace();
    }]);
  }
  steps.push(['Lay out the view', 1, () => apply({ op: 'auto_layout', view: view.id, grid: null }), null, () => runCommand('undo')]);
  return steps;
}

function benchmarkReport(view, results) {
  const snap = model();
  const pad = (value) => value.toFixed(1).padStart(8);
  const head = `Ruvek benchmark · ${view.name} · ${view.nodes.length} boxes · ${snap.elements.length} elements · ${snap.relationships.length} links`;
  return [head, ...results.map((r) => `${r.label.padEnd(36)} p50 ${pad(r.p50)} ms   p95 ${pad(r.p95)} ms   max ${pad(r.max)} ms   (${r.runs}×)`)].join('\n');
}

function showBenchmark(view, results) {
  const snap = model();
  const text = benchmarkReport(view, results);
  const ms = (value) => `${value.toFixed(1)} ms`;
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(text);
      toast('Copied');
    } catch {
      toast('Could not copy', 'error');
    }
  };
  openDialog([
    h('h3', {}, 'Benchmark'),
    h('p', { class: 'hint' }, `${view.name}: ${perfNumber(view.nodes.length)} boxes, ${perfNumber(snap.elements.length)} elements, ${perfNumber(snap.relationships.length)} links. Targets: a frame within 16.7 ms (60 fps) for panning and zooming, 100 ms for clicks and edits.`),
    h('table', { class: 'perf-report' },
      h('thead', {}, h('tr', {}, h('th', {}, 'Action'), h('th', {}, 'Typical'), h('th', {}, 'Slow (p95)'), h('th', {}, 'Worst'))),
      h('tbody', {}, ...results.map((r) => h('tr', { class: r.p95 > stepBudget(r.label) ? 'over' : null },
        h('td', {}, `${r.label} (${r.runs}×)`), h('td', {}, ms(r.p50)), h('td', {}, ms(r.p95)), h('td', {}, ms(r.max)))))),
    dialogActions(
      h('button', { type: 'button', class: 'btn', onclick: copy }, 'Copy report'),
      h('button', { type: 'button', class: 'btn primary', onclick: () => sharedDialog().close() }, 'Close')),
  ], { wide: true });
}

export async function runBenchmark() {
  const view = currentView();
  if (!view) {
    toast('Open a view first');
    return [];
  }
  perf.bench = true;
  const saved = { ...camera() };
  toast('Running the benchmark…');
  const results = [];
  try {
    for (const [label, runs, action, before, after] of benchmarkSteps(view)) {
      if (before) before();
      results.push(await benchStep(label, runs, action));
      if (after) await after();
    }
  } catch (error) {
    toast(`Benchmark stopped: ${errorText(error)}`, 'error');
  } finally {
    perf.bench = false;
    Object.assign(camera(), saved, { fresh: false });
    applyCamera();
    select(null);
  }
  showBenchmark(view, results);
  return results;
}

function stressDialog() {
  const size = selectInput('stress-size', '2500', [500, 1000, 2500, 5000, 10000].map((n) => h('option', { value: String(n) }, `${perfNumber(n)} tables`)), () => {});
  const columns = selectInput('stress-columns', '8', [0, 8, 20].map((n) => h('option', { value: String(n) }, n ? `${n} columns each` : 'no columns')), () => {});
  const generate = async () => {
    const allowed = confirmDiscard();
    if (!(await allowed)) return;
    sharedDialog().close();
    const started = performance.now();
    const snapshot = await call('load_sample', { name: `stress:${size.value}:${columns.value}` });
    await setSnapshotInTurns(snapshot, { resetView: true });
    await nextFrame();
    toast(`Generated and drawn in ${perfNumber(performance.now() - started)} ms`);
  };
  openDialog([
    h('h3', {}, 'Stress-test model'),
    h('p', { class: 'hint' }, 'Generates a lakehouse of the chosen size with schemas, columns, pipelines and keys, all on one view in a grid, to see how the app copes. It replaces the open model (you are asked to save changes first).'),
    field('Size', size),
    field('Columns', columns),
    dialogActions(
      h('button', { type: 'button', class: 'btn', onclick: () => sharedDialog().close() }, 'Cancel'),
      h('button', { type: 'button', class: 'btn primary', onclick: () => generate().catch(() => {}) }, 'Generate')),
  ]);
}

wrapBackend();

document.addEventListener('keydown', (event) => {
  if (!(event.ctrlKey || event.metaKey) || !event.altKey || event.key.toLowerCase() !== 'p') return;
  event.preventDefault();
  togglePerfOverlay();
});
