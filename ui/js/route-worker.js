'use strict';

// The searches of a routing plan, off the page's thread. The page sends the grid's placing, the
// boxes and each line's end cells in routing order, and gets back each line's corners (or null),
// found by the very module the page runs when it searches in its own slices. The worker is a
// module worker for that: the search module's import and export syntax would stop a classic
// worker's importScripts, and the page's own planning would take over in silence. The search
// module attaches to a registry of the worker's own, which nothing here asks.
import { gridOver, loadRouteSearch, routeLines, runToEnd } from './drawing/route-search.js';

// Named from this script's folder, where the compiled search sits beside it.
const loaded = loadRouteSearch('route-search.wasm');

addEventListener('message', async (event) => {
  const away = event.data;
  await loaded;
  const grid = gridOver(away.x0, away.y0, away.cols, away.rows);
  postMessage(runToEnd(routeLines(grid, away.boxes, away.ends)));
});
