'use strict';

// Where the features plug in: the renderers each region draws with and the changes they follow,
// the hooks a new model runs, and the commands, with the render cycle and the command runner
// over them.

import { attach, takenParts } from '../registry.js';
import { afterPaint } from '../door.js';

attach('base/features');

// The nudge a gesture still holds back, sent before a command, an undo or a view switch: lent by
// the pointer gestures as they load.
export const featureParts = takenParts({ flushNudge: null });

// Features plug in here instead of being called by name: each says what it draws and for which
// changes, in which order, what it does when a new model arrives, the commands it answers, and
// the state it keeps, under its own name. The page and the render cycle call only what registered,
// so a page without some feature has nothing to call for it, and a feature joins without an
// edit anywhere else.
const features = {
  names: new Set(),
  // Change kind to the renderers that redraw for it, lowest order first.
  renderers: new Map(),
  modelChanged: [],
  commands: new Map(),
};

// `renderers`: [{ order, on: [change kinds], render(change), afterPicture }]; `afterPicture`:
// the renderer draws nothing of the view, so the page's first whole draw leaves it for the
// frame after the picture (`render`). The kinds the page sends: "all"
// (everything, `render()`), "moved" (a delta that only moved the boxes in `change.moved`),
// "fields" (a delta that only rewrote the elements in `change.elements` and the relationships
// in `change.relationships`, records the page already held, the structure as it was),
// "model" (the model's own name or description changed, nothing else),
// "quiet" (a move recorded by `applyQuiet`, `change.moved` the boxes or null for the whole
// view), "selection" (`change.touched`, `change.narrow`), "look" (theme or fonts), "pane" (a
// sidebar pane opened, `change.pane`), "camera" (the camera was applied), "rested" (the camera
// of a large view has rested, and what came into sight may be drawn) and "drawn" (the canvas
// was drawn).
// `modelChanged({ resetView, viewOpened })` runs for every new snapshot, before the window is
// drawn. `commands`: command name to its handler. A feature's state joins the page's record
// through `defineFeature` (state.js), which hands the rest here.
export function registerFeature(name, { renderers = [], modelChanged = null, commands = {} }) {
  for (const command of Object.keys(commands)) {
    if (features.commands.has(command)) throw new Error(`the command ${command} is answered twice`);
  }
  features.names.add(name);
  for (const renderer of renderers) {
    for (const kind of renderer.on) {
      const list = features.renderers.get(kind) || [];
      list.push({ feature: name, order: renderer.order, render: renderer.render, afterPicture: !!renderer.afterPicture });
      // A stable sort: renderers of the same order keep the order they were defined in.
      list.sort((a, b) => a.order - b.order);
      features.renderers.set(kind, list);
    }
  }
  if (modelChanged) features.modelChanged.push(modelChanged);
  for (const [command, run] of Object.entries(commands)) features.commands.set(command, run);
}

// Redraws every region that follows the change, in order; without a change, the whole window.
// A feature of this name is already in; a second one of the same name is refused.
export function checkFeatureName(name) {
  if (features.names.has(name)) throw new Error(`the feature ${name} is defined twice`);
}

// Every feature's hook for a new model, before the window is drawn.
export function tellModelChanged(change) {
  for (const hook of features.modelChanged) hook(change);
}

// The page's first picture goes up before what it does not need: the sidebar's lists, the
// inspector and the validation list are drawn in the frame after it (their renderers say
// `afterPicture`), and work that draws beside the picture waits for it (`afterFirstPicture`).
// Built in the same task as the view, they held the first frame back for regions the eye reaches
// after the drawing, the longer the larger the model.
const firstPicture = { painted: false, renderers: new Set(), work: [] };

// Redraws every region that follows the change, in order; without a change, the whole window.
// Until the page's first picture is painted, a whole-window draw leaves the renderers that wait
// for it (`afterPicture`) to run, in their order, once it is.
export function render(change = { kind: 'all' }) {
  const renderers = features.renderers.get(change.kind);
  if (!renderers) return;
  for (const renderer of renderers) {
    if (renderer.afterPicture && change.kind === 'all' && !firstPicture.painted) firstPicture.renderers.add(renderer);
    else renderer.render(change);
  }
}

// The whole window redrawn as the first picture is, for a new model of thousands of elements or
// after a published site drew other views: the drawing first, asked to draw in turns (`inTurns`:
// a part at a time with a frame painted between parts, its renderer answering a promise of its
// end), then each region that waits for a picture in a turn of its own. Drawn in one task, the
// window of a model of 10,000 tables held the page for half a second. Answers once all of it is
// drawn.
export async function renderPictureFirst() {
  const change = { kind: 'all', inTurns: true };
  const waiting = [];
  const drawing = [];
  for (const renderer of features.renderers.get('all') || []) {
    if (renderer.afterPicture) waiting.push(renderer);
    else drawing.push(renderer.render(change));
  }
  await Promise.all(drawing);
  for (const renderer of waiting) {
    await afterPaint();
    renderer.render({ kind: 'all' });
  }
}

// `work` runs once the first picture is painted: at once when it already is.
export function afterFirstPicture(work) {
  if (firstPicture.painted) work();
  else firstPicture.work.push(work);
}

// A page that is not shown (a window still hidden, a tab in the background) paints no frame:
// the waiting work then goes ahead after this long.
const UNPAINTED_MS = 250;

// Resolves once the frame after this task has been painted and what waited for it is drawn, or
// rejects with what failed in that drawing. An intersection observer's first report is posted
// once the next frame is laid out and painted; unlike an animation callback or a timer it
// follows no clock of the page's own, which a test may hold still.
export function firstPicturePainted() {
  if (firstPicture.painted) return Promise.resolve();
  return new Promise((resolve, reject) => {
    let done = false;
    const paintedNow = () => {
      if (done) return;
      done = true;
      clearTimeout(unpainted);
      try {
        drawWhatWaited();
        resolve();
      } catch (error) {
        reject(error);
      }
    };
    const unpainted = setTimeout(paintedNow, UNPAINTED_MS);
    const frame = new IntersectionObserver(() => {
      frame.disconnect();
      paintedNow();
    });
    frame.observe(document.getElementById('canvas') || document.body);
  });
}

// Each waiting renderer runs once, for the window as it is now, so a change made meanwhile is in it.
function drawWhatWaited() {
  firstPicture.painted = true;
  const waiting = [...firstPicture.renderers].sort((a, b) => a.order - b.order);
  firstPicture.renderers.clear();
  for (const renderer of waiting) renderer.render({ kind: 'all' });
  for (const work of firstPicture.work.splice(0)) work();
}

export function hasCommand(name) {
  return features.commands.has(name);
}

// Runs the named command; a name nobody answers does nothing. A command's failure has already
// been shown by `call`, so its promise settles either way.
export function runCommand(name, ...args) {
  const run = features.commands.get(name);
  if (!run) return Promise.resolve();
  const waiting = featureParts.flushNudge ? featureParts.flushNudge() : null;
  if (waiting) return waiting.then(() => run(...args)).catch(() => {});
  return Promise.resolve(run(...args)).catch(() => {});
}