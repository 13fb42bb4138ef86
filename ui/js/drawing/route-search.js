'use strict';

// The grid and the search of the line routing, apart from the page so that a worker can run the
// very same code (js/route-worker.js) while the page stays free; the page runs it itself, in
// slices, where no worker can start.
//
// The searches are compiled to WebAssembly (js/route-search.wasm), which runs them a quarter to a
// half faster than the same search in JavaScript did: the grid of a large view, its box marks and
// placed lines, and every search's best costs live in its memory, in tiles made only where
// something touches them. Each planning run takes an instance of its own, so a run stopped
// halfway leaves nothing behind for the next, and the memory a large view's run needed goes with
// it.

import { attach } from '../registry.js';

attach('drawing/route-search');

export const ROUTE_STEP = 20;
export const DIRS = [
  [1, 0],
  [0, 1],
  [-1, 0],
  [0, -1],
];
const ROUTE_GRID_MARGIN = 160;
// Expansions between two pauses of a search in the page's slices: a millisecond or so.
const SLICE_EXPANSIONS = 8192;

// The compiled search, once loaded; null while loading and where it cannot be.
let searchModule = null;
let searchLoading = null;
let searchFailed = false;

// Loads the compiled search from `url` (the page and its worker each name it from where they
// stand); true once it can run. Where it cannot (the file missing, a browser without
// WebAssembly), every line keeps its automatic path.
export function loadRouteSearch(url) {
  searchLoading ||= (async () => {
    try {
      const answer = await fetch(url);
      if (!answer.ok) throw new Error(`${url}: ${answer.status}`);
      searchModule = await WebAssembly.compile(await answer.arrayBuffer());
      return true;
    } catch (error) {
      console.warn('Lines are not routed around boxes: the route search did not load.', error);
      searchFailed = true;
      return false;
    }
  })();
  return searchLoading;
}

// The grid over all rectangles of a drawing, with its margin round them.
export function routeGrid(rects) {
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const r of rects) {
    minX = Math.min(minX, r.x);
    minY = Math.min(minY, r.y);
    maxX = Math.max(maxX, r.x + r.w);
    maxY = Math.max(maxY, r.y + r.h);
  }
  const x0 = minX - ROUTE_GRID_MARGIN;
  const y0 = minY - ROUTE_GRID_MARGIN;
  const cols = Math.ceil((maxX + ROUTE_GRID_MARGIN - x0) / ROUTE_STEP);
  const rows = Math.ceil((maxY + ROUTE_GRID_MARGIN - y0) / ROUTE_STEP);
  return gridOver(x0, y0, cols, rows);
}

// An empty grid placed at (x0, y0): its four numbers are all a worker needs to make the same one.
export function gridOver(x0, y0, cols, rows) {
  return {
    x0,
    y0,
    cols,
    rows,
    cellX: (x) => Math.floor((x - x0) / ROUTE_STEP),
    cellY: (y) => Math.floor((y - y0) / ROUTE_STEP),
    centreX: (cx) => x0 + (cx + 0.5) * ROUTE_STEP,
    centreY: (cy) => y0 + (cy + 0.5) * ROUTE_STEP,
  };
}

// The searches of a whole plan: the boxes marked on the grid, then each line in the order given
// against the boxes and the lines placed before it. `boxes` are {x, y, w, h}; `ends` per line
// [sx, sy, sdir, ex, ey, edir], its start cell and direction and its end cell and arrival
// direction. Gives per line its corners as a flat list [x, y, x, y, ...] in canvas units, or null
// where its search failed. A generator, paused between slices of the work, and until the search
// has loaded (`loadRouteSearch`); without one every line fails. `crowded`, flat [x, y, along,
// down, ...]: cells that start with as many placed lines through them as given, horizontally and
// vertically, as a planning run never has (tests of costs beyond what a view can build).
export function* routeLines(grid, boxes, ends, crowded = []) {
  while (!searchModule) {
    if (!searchLoading || searchFailed) return ends.map(() => null);
    yield;
  }
  const code = new WebAssembly.Instance(searchModule, {}).exports;
  const boxAt = code.plan_begin(grid.x0, grid.y0, grid.cols, grid.rows, boxes.length, ends.length);
  const boxData = new Float64Array(code.memory.buffer, boxAt, boxes.length * 4);
  boxes.forEach((box, i) => {
    boxData[4 * i] = box.x;
    boxData[4 * i + 1] = box.y;
    boxData[4 * i + 2] = box.w;
    boxData[4 * i + 3] = box.h;
  });
  const endData = new Int32Array(code.memory.buffer, code.plan_ends(), ends.length * 6);
  ends.forEach((end, i) => endData.set(end, 6 * i));
  for (let i = 0; i < crowded.length; i += 4) code.plan_crowd(crowded[i], crowded[i + 1], crowded[i + 2], crowded[i + 3]);
  while (!code.plan_step(SLICE_EXPANSIONS)) yield;
  // The memory may have grown during the run, which leaves views made before it empty.
  const at = new Int32Array(code.memory.buffer, code.plan_corner_at(), ends.length);
  const count = new Int32Array(code.memory.buffer, code.plan_corner_count(), ends.length);
  const corners = new Float64Array(code.memory.buffer, code.plan_corners());
  return ends.map((_, i) => (count[i] < 0 ? null : Array.from(corners.subarray(at[i], at[i] + count[i]))));
}

export function runToEnd(steps) {
  for (;;) {
    const { done, value } = steps.next();
    if (done) return value;
  }
}
