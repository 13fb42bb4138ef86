'use strict';

// Start-up: the saved look first, then the catalogue and the open document from the back end,
// then the first picture. Loaded last, after every feature script, so that everything `start`
// reaches is already defined.

import { attach } from '../registry.js';
import { $, h, storedValue } from '../base/dom.js';
import { firstPicturePainted, runCommand } from '../base/features.js';
import { state, takeCatalog } from '../base/state.js';
import { call, errorText, setSnapshot } from '../base/backend.js';
import { PALETTES, THEMES, applyStoredTheme } from '../base/themes.js';
import { hydrateIcons } from '../base/logos.js';
import { loadRouteSearch } from '../drawing/route-search.js';
import { restoreCanvasLook } from '../features/canvas-tools.js';

attach('start/main');

const BACKGROUNDS = ['dots', 'grid', 'lines', 'cross', 'none'];

// A stored step outside 4 to 200 (typed into the storage, or left by an older build) would
// make snapping and the grid useless or freeze the background's painting, so it is brought
// into range as the grid-size field would.
function storedGrid() {
  const value = Number(storedValue('quav-studio-grid'));
  if (!Number.isFinite(value) || value === 0) return 20;
  return Math.min(200, Math.max(4, Math.round(value)));
}

function fillCatalog(catalog) {
  takeCatalog(catalog);
  const select = $('#rel-kind');
  if (select) {
    select.replaceChildren(
      ...catalog.relationships.map((descriptor) => h('option', { value: descriptor.kind, title: descriptor.description }, descriptor.label)),
    );
    select.value = state.relKind;
  }
}

function showStartFailure(error) {
  console.error('Ruvek failed to start', error);
  const block = h('pre', { class: 'start-failure' }, `Ruvek failed to start: ${errorText(error)}`);
  block.style.cssText = 'color:#dc2626;padding:12px;background:#fff;';
  document.body.prepend(block);
}

function applySavedLook() {
  const themeId = storedValue('quav-studio-theme');
  const paletteId = storedValue('quav-studio-palette');
  const theme = THEMES.some((known) => known.id === themeId) ? themeId : 'light';
  const palette = PALETTES.some((known) => known.id === paletteId) ? paletteId : 'theme';
  applyStoredTheme(theme, palette);

  const background = storedValue('quav-studio-bg');
  restoreCanvasLook({
    gridSize: storedGrid(),
    background: BACKGROUNDS.includes(background) ? background : 'dots',
    minimap: storedValue('quav-studio-minimap') !== '0',
  });
}

async function start() {
  try {
    // Each request goes out as soon as the page may make it, and the page's own work is done
    // while the back end answers: the icons and the saved look while the catalogue comes, the
    // look-up maps and the pane layout while the snapshot does. The snapshot is still asked for
    // only once the catalogue has come. Nothing asks the back end before start does, so a page
    // whose scripts failed to load has made no request.
    const catalog = call('catalog', {});
    // The compiled route search comes with the rest, so a routed view plans its lines from the
    // first draw on.
    const routeSearch = loadRouteSearch('js/route-search.wasm');
    hydrateIcons();
    applySavedLook();
    const catalogReply = await catalog;
    const snapshot = call('snapshot', {});
    fillCatalog(catalogReply);
    runCommand('apply-pane-layout');
    setSnapshot(await snapshot, { resetView: true });
    runCommand('show-lock-chip');
    await firstPicturePainted();
    setTimeout(() => runCommand('offer-tours'), 800);
    await routeSearch;
    document.body.dataset.ready = 'true';
  } catch (error) {
    showStartFailure(error);
    // A start that failed paints no picture: what waits for one is let go, so a document opened
    // later draws the whole window.
    firstPicturePainted().catch(() => {});
    document.body.dataset.ready = 'error';
  }
}

start();
