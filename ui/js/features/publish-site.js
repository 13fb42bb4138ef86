'use strict';

// Publishing the read-only site: the views chosen, each drawn as the picture the site shows, go to
// the back end, which writes the one HTML file with the catalog and the glossary around them.

import { attach, lend } from '../registry.js';
import { bridge } from '../door.js';
import { h } from '../base/dom.js';
import { renderPictureFirst } from '../base/features.js';
import { borrowViews, model, state } from '../base/state.js';
import { call, errorText, saveText } from '../base/backend.js';
import { drawCanvasInTurns } from '../drawing/canvas.js';
import { commandParts, modelName } from '../shell/commands.js';
import { closeDialogShowing, dialogActions, openDialog } from '../panels/dialogs.js';
import { tourParts } from './tour.js';
import { presentedDescription } from './view-notes.js';
import { svgPiecesInParts } from './export-svg.js';
import { makingProgress } from './export-progress.js';

attach('features/publish-site');

lend(tourParts, { publishDialog });
lend(commandParts, { publishDialog });

function publishDialog() {
  const views = model()?.views || [];
  // The site opens on the first view it holds: a view with nothing on it (a new model's
  // Overview, ahead of the views an import added) starts unticked, so the site never opens blank
  // unless it is chosen.
  const boxes = views.map((view) => h('input', { type: 'checkbox', checked: view.nodes.length > 0, 'data-view': view.id }));
  const status = h('p', { class: 'hint', role: 'status' });
  // A line marked busy while the site is made and saved: the dialog at work keeps its dim
  // without the blur, which over a large view was drawn again in each frame of the progress.
  const show = (text, busy = false) => {
    status.textContent = text;
    if (busy) status.dataset.kind = 'busy';
    else delete status.dataset.kind;
  };
  const tick = (on) => boxes.forEach((box) => { box.checked = on; });

  // Each chosen view is drawn as the picture the site shows, every box whole at full detail,
  // made in parts as the picture exports are, so the progress shows and the page answers; the
  // canvas draws each view, and the window the open one after, in parts as well.
  async function publish() {
    const chosen = views.filter((view, index) => boxes[index].checked);
    const progress = makingProgress('site', (text) => show(text, true));
    const open = state.viewId;
    const bare = borrowViews();
    const published = [];
    try {
      for (const [at, view] of chosen.entries()) {
        bare.show(view.id);
        // The open view is drawn already; each other one is drawn for its picture.
        if (view.id !== open) await drawCanvasInTurns();
        // The picture's styles go as its one block of classes; the site keeps no style sheet,
        // and its cleaning writes each class's rule onto the class's elements.
        const svg = await svgPiecesInParts({}, (done) => progress((at + done) / chosen.length));
        published.push({ name: view.name, description: presentedDescription(view), svg: bridge.textInPieces(svg) });
      }
    } catch (error) {
      show(errorText(error));
      return;
    } finally {
      // The open view alone, with nothing selected or lit, stands on the canvas as its picture
      // left it: drawn again with every panel, the view of 10,000 tables and its inspector held
      // the page in tasks of 75-95 ms more before the site went out.
      if (bare.giveBack()) await renderPictureFirst();
    }
    // The site stays in the back end until it is saved: read back whole, it held the page. A
    // site the back end could not write says why here, as a picture that failed does above.
    let page;
    try {
      page = await call('render_site', { views: published, publishedAt: new Date().toLocaleString() }, { keepReply: true });
    } catch (error) {
      show(errorText(error));
      return;
    }
    show('Choose where to save the site.', true);
    try {
      await saveText(typeof page === 'string' ? [page] : page, `${modelName()}.html`, 'Web page', 'html');
    } finally {
      closeDialogShowing(status, 'close');
    }
  }

  openDialog([
    h('h3', {}, 'Publish a read-only site'),
    h('p', { class: 'hint' }, 'One HTML file anyone can open in a browser, with no install and no connection: the diagrams you choose, a searchable data catalog with columns, owners, certification, health and lineage, and the glossary. Credentials and connection details are never included.'),
    h('div', { class: 'publish-views' }, ...views.map((view, index) => h('label', { class: 'check' }, boxes[index], h('span', {}, view.nodes.length ? view.name : `${view.name} (empty)`)))),
    h('p', {}, h('a', { href: '#', onclick: (event) => { event.preventDefault(); tick(true); } }, 'All'), ' · ',
      h('a', { href: '#', onclick: (event) => { event.preventDefault(); tick(false); } }, 'None')),
    status,
    dialogActions(
      h('button', { class: 'btn', value: 'cancel' }, 'Cancel'),
      h('button', { type: 'button', class: 'btn primary', 'data-action': 'publish', onclick: publish }, 'Publish'),
    ),
  ]);
}
