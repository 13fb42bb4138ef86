'use strict';

// Views as files for other tools (draw.io, Visio, PowerPoint, Structurizr DSL, C4-PlantUML)
// through one export dialog, the slide pictures a PowerPoint deck is made of, and presentation
// mode, which shows the views full screen one at a time.

import { attach, lend } from '../registry.js';
import { bridge } from '../door.js';
import { forgetCanvasRect, giveFocusBack, h, nextFrame, openerOf, toast } from '../base/dom.js';
import { render } from '../base/features.js';
import { currentView, model, putBackCameras, state } from '../base/state.js';
import { invoke } from '../base/backend.js';
import { switchView } from '../base/render.js';
import { camera, cameraGlide, fitView } from '../drawing/camera.js';
import { commandParts, modelName } from '../shell/commands.js';
import { dialogActions, openDialog, sharedDialog } from '../panels/dialogs.js';
import { presentedDescription } from './view-notes.js';
import { exportStatusLine, makingProgress, saveFromDialog } from './export-progress.js';
import { drawPng } from './export-png.js';

attach('features/diagram-export');

lend(commandParts, { exportDiagramDialog, presentMode });

const EXPORT_FORMATS = Object.freeze([
  {
    key: 'drawio',
    label: 'draw.io (.drawio)',
    note: 'Opens in the draw.io web and desktop apps and in draw.io for Confluence and VS Code. One page per view; groups hold their members and tables are ER lists.',
  },
  { key: 'vsdx', label: 'Visio (.vsdx)', note: 'Opens in Visio 2013 and later. One page per view; connectors are glued, so they follow boxes moved in Visio.' },
  { key: 'structurizr', label: 'Structurizr DSL (.dsl)', note: 'Diagrams as code: the model (people, systems, containers, components, relationships) and one view per view.' },
  { key: 'plantuml', label: 'C4-PlantUML (.puml)', note: 'One @startuml block per view, with the C4-PlantUML library: renders in PlantUML, Confluence and most wikis.' },
  { key: 'pptx', label: 'PowerPoint (.pptx)', note: 'One 16:9 slide per view: its name, its description and the diagram as a picture, in the view’s design style.' },
]);

const PRESENT_HINT_MS = 2500;
const PRESENT_REFIT_MS = 80;

// The deck's picture area, width over height: 11277600 by 4892040 EMU below the title, and
// 4526280 high when a subtitle takes the line above it.
const SLIDE_PICTURE_ASPECT = Object.freeze({ plain: 11277600 / 4892040, subtitled: 11277600 / 4526280 });

// Each slide's picture, the PNG of a whole view, goes to the back end in pieces: the PNGs of a
// large deck are tens of megabytes, which held the page for seconds in one call. A picture the
// back end kept (see `renderSlides`) goes by its reference alone.
const slidesToSend = (slides) =>
  slides.map((slide) => ({ ...slide, png: typeof slide.png === 'string' ? bridge.textInPieces([slide.png]) : slide.png }));

// One slide picture per view id, in order; ids that name no view are passed over. The view and
// camera shown before come back afterwards, also when a picture fails. Each picture is made in
// parts, as the PNG export makes it, telling `progress` how far the whole deck has come, 0 to 1.
// The view on screen is drawn as it stands: switching to it, and back at the end, drew a large
// view whole twice more, each a task of some 100 ms in which the page answered nothing, and left
// the trail of views the user came by empty. With `keep`, each PNG stays in the back end that
// drew it, a text in pieces the deck's call carries back: read into the page only to be sent
// back, the picture of a large view held the page some 80 ms while its reply was taken in.
export async function renderSlides(ids, progress = null, { keep = false } = {}) {
  const shownId = state.viewId;
  const shownSelection = state.selection;
  const shownCamera = state.viewId ? { ...camera() } : null;
  const views = ids.map((id) => model()?.views.find((candidate) => candidate.id === id)).filter(Boolean);
  const slides = [];
  let switched = false;
  try {
    for (const [at, view] of views.entries()) {
      if (view.id !== state.viewId) {
        switchView(view.id, null, { keepTrail: true });
        switched = true;
      }
      const subtitle = presentedDescription(view);
      // Drawn to the shape of the slide's picture area, so the picture fills it and the deck
      // fits it without margins of the slide's own colour.
      const framed = { aspect: subtitle ? SLIDE_PICTURE_ASPECT.subtitled : SLIDE_PICTURE_ASPECT.plain };
      const { png, picture } = await drawPng(2, framed, (done) => progress?.((at + done) / views.length), { keep });
      slides.push({ title: view.name, subtitle, png, width: picture.width, height: picture.height });
      await nextFrame();
    }
  } finally {
    const moved = shownCamera && Object.keys(shownCamera).some((key) => camera()[key] !== shownCamera[key]);
    if (switched) switchView(shownId, shownSelection, { keepTrail: true });
    if (shownCamera) Object.assign(camera(), shownCamera);
    if (switched || moved) render();
  }
  return slides;
}

function exportFileName(ids) {
  if (ids.length !== 1) return modelName();
  return model().views.find((view) => view.id === ids[0])?.name ?? modelName();
}

function exportDiagramDialog(formatKey) {
  const format = EXPORT_FORMATS.find((candidate) => candidate.key === formatKey);
  if (!format || !model()) return undefined;
  const views = model().views;
  const current = currentView();
  let choice = current ? 'this' : 'all';
  const boxes = views.map((view) => {
    const box = h('input', { type: 'checkbox', value: view.id, checked: view.id === current?.id });
    return { view, box, row: h('label', { class: 'check' }, box, ` ${view.name}`) };
  });
  const list = h('div', { class: 'export-views', hidden: true }, boxes.map((entry) => entry.row));
  const radio = (value, label) =>
    h(
      'label',
      { class: 'check' },
      h('input', {
        type: 'radio',
        name: 'export-views',
        value,
        checked: value === choice,
        onchange: () => {
          choice = value;
          list.hidden = choice !== 'choose';
        },
      }),
      ` ${label}`,
    );
  const status = exportStatusLine();
  const exportButton = h('button', { type: 'button', class: 'btn primary', 'data-action': 'export', onclick: () => runExport() }, 'Export…');
  const dialog = openDialog([
    h('h3', {}, `Export as ${format.label}`),
    h('p', { class: 'hint' }, format.note),
    h(
      'div',
      { class: 'field', role: 'radiogroup', 'aria-label': 'Views' },
      h('span', {}, 'Views'),
      radio('this', `This view (${current ? current.name : 'none'})`),
      radio('all', `All ${views.length} views`),
      radio('choose', 'Choose views…'),
      list,
    ),
    status,
    dialogActions(h('button', { type: 'button', class: 'btn', onclick: () => sharedDialog().close() }, 'Close'), exportButton),
  ]);

  function chosenIds() {
    if (choice === 'this') return current ? [current.id] : [];
    if (choice === 'all') return views.map((view) => view.id);
    return boxes.filter((entry) => entry.box.checked).map((entry) => entry.view.id);
  }

  async function runExport() {
    const ids = chosenIds();
    if (!ids.length) {
      status.set('Choose at least one view', 'err');
      return;
    }
    const fileName = exportFileName(ids);
    exportButton.disabled = true;
    const busy = format.key === 'pptx' ? `Drawing ${ids.length} slide${ids.length === 1 ? '' : 's'}…` : 'Exporting…';
    const progress = makingProgress(ids.length === 1 ? 'slide' : 'slides', (text) => status.set(text, 'busy'));
    try {
      await saveFromDialog(dialog, status, busy, async () =>
        format.key === 'pptx'
          ? invoke('export_pptx', { deck: model().name, slides: slidesToSend(await renderSlides(ids, progress, { keep: true })), fileName })
          : invoke('export_diagram', { format: format.key, views: ids, fileName }),
      );
    } finally {
      exportButton.disabled = false;
    }
  }
  return dialog;
}

// Presentation mode: the model's views as a deck, full screen, stepped through with the keys.
export function presentMode(start = state.viewId) {
  const views = model()?.views || [];
  if (!views.length) {
    toast('No views to present');
    return;
  }
  let at = Math.max(0, views.findIndex((view) => view.id === start));
  const savedView = state.viewId;
  // The control Present was started from gets the focus back when it ends: the panels it hides
  // drop the focus meanwhile.
  const opener = openerOf();
  // Copies of the cameras: fitting a view while presenting moves its camera object in place.
  const savedCameras = new Map([...(state.cameras || [])].map(([id, viewCamera]) => [id, { ...viewCamera }]));
  const caption = h('div', { class: 'present-caption' });
  const hint = h('div', { class: 'present-hint' }, '← → or Space to move · Esc to leave');
  document.body.append(caption, hint);
  document.body.classList.add('presenting');

  let refitTimer = 0;
  const refit = () => {
    refitTimer = 0;
    forgetCanvasRect();
    fitView();
  };
  const observer = new ResizeObserver(() => {
    clearTimeout(refitTimer);
    refitTimer = setTimeout(refit, PRESENT_REFIT_MS);
  });
  observer.observe(document.getElementById('canvas-wrapper') || document.getElementById('canvas'));

  // The panels have just been hidden and the window may have changed size, so the view is fitted
  // two frames later, once the canvas has its new size.
  let fitFrame = 0;
  function show() {
    const view = views[at];
    switchView(view.id);
    cancelAnimationFrame(fitFrame);
    fitFrame = requestAnimationFrame(() => {
      fitFrame = requestAnimationFrame(() => {
        forgetCanvasRect();
        fitView({ animate: true });
      });
    });
    caption.replaceChildren(
      h('b', {}, view.name),
      presentedDescription(view) ? h('span', { class: 'desc' }, presentedDescription(view)) : '',
      h('span', { class: 'place' }, `${at + 1} / ${views.length}`),
    );
  }

  const moves = {
    ArrowRight: () => Math.min(views.length - 1, at + 1),
    ArrowDown: () => Math.min(views.length - 1, at + 1),
    PageDown: () => Math.min(views.length - 1, at + 1),
    ' ': () => Math.min(views.length - 1, at + 1),
    Enter: () => Math.min(views.length - 1, at + 1),
    ArrowLeft: () => Math.max(0, at - 1),
    ArrowUp: () => Math.max(0, at - 1),
    PageUp: () => Math.max(0, at - 1),
    Backspace: () => Math.max(0, at - 1),
    Home: () => 0,
    End: () => views.length - 1,
  };

  // Captures every key first, so no shortcut of the pages edits the model while presenting.
  function onKey(event) {
    event.stopImmediatePropagation();
    if (event.key === 'Escape') {
      event.preventDefault();
      leave();
      return;
    }
    const move = moves[event.key];
    if (!move) return;
    event.preventDefault();
    at = move();
    show();
  }

  function onFullscreenChange() {
    if (!document.fullscreenElement && document.body.classList.contains('presenting')) leave();
  }

  function leave() {
    observer.disconnect();
    clearTimeout(refitTimer);
    // A fit still on its way would move the restored view's camera.
    cancelAnimationFrame(fitFrame);
    cancelAnimationFrame(cameraGlide);
    document.removeEventListener('keydown', onKey, true);
    document.removeEventListener('fullscreenchange', onFullscreenChange);
    document.body.classList.remove('presenting');
    caption.remove();
    hint.remove();
    if (document.fullscreenElement) document.exitFullscreen?.().catch(() => {});
    putBackCameras(savedCameras);
    forgetCanvasRect();
    switchView(savedView);
    giveFocusBack(opener);
  }

  document.addEventListener('keydown', onKey, true);
  const request = document.documentElement.requestFullscreen?.();
  Promise.resolve(request)
    .then(() => {
      if (document.fullscreenElement) document.addEventListener('fullscreenchange', onFullscreenChange);
    })
    .catch(() => {
      // Refused: presentation runs in the window.
    });
  setTimeout(() => hint.classList.add('fade'), PRESENT_HINT_MS);
  show();
}
