'use strict';

// The searches of a routing plan, off the page's thread. The page sends the grid's placing, the
// boxes and each line's end cells in routing order, and gets back each line's corners (or null),
// found by the very script the page runs when it searches in its own slices. That script attaches
// to the page's registry, which a worker does not have, so its attaching is a no-op here.
globalThis.attach = () => {};
importScripts('route-search.js');

addEventListener('message', (event) => {
  const away = event.data;
  const grid = gridOver(away.x0, away.y0, away.cols, away.rows);
  postMessage(runToEnd(routeLines(grid, away.boxes, away.ends)));
});
