'use strict';

// The grid and the search of the line routing, apart from the page so that a worker can run the
// very same code (js/route-worker.js) while the page stays free; the page runs it itself, in
// slices, where no worker can start.
//
// The grid of a large laid-out view is tens of millions of cells, so nothing here is sized by the
// whole grid: the box marks, the placed-line counters and the search's best costs live in tiles
// of 32 × 32 cells made only where something touches them, and one set of them serves a whole
// planning run.

import { attach } from './registry.js';

attach('route-search', { provides: { gridOver, routeGrid, routeLines, runToEnd, search } });

export const ROUTE_STEP = 20;
export const DIRS = [
  [1, 0],
  [0, 1],
  [-1, 0],
  [0, -1],
];
const ROUTE_GRID_MARGIN = 160;
const ROUTE_BOX_MARGIN = 8;
const ROUTE_SEARCH_LIMIT = 400000;

const TILE_SHIFT = 5;
const TILE = 1 << TILE_SHIFT;
const TILE_MASK = TILE - 1;
const TILE_CELLS = TILE * TILE;
const SEARCH_TILES_KEPT = 1024;

// Where each tile of the grid is kept: a place per tile in one flat table, found by index (a
// tile holds 1,024 cells, so even a large view's table is small); only a grid too large for such
// a table finds its tiles by key.
const TILE_TABLE_MAX = 1 << 22;

class TileTable {
  constructor(cols, rows) {
    this.across = Math.ceil(cols / TILE);
    const count = this.across * Math.ceil(rows / TILE);
    this.flat = count <= TILE_TABLE_MAX ? new Int32Array(count).fill(-1) : null;
    this.keyed = this.flat ? null : new Map();
  }

  keyOf(x, y) {
    return (y >> TILE_SHIFT) * this.across + (x >> TILE_SHIFT);
  }

  find(key) {
    if (this.flat) return this.flat[key];
    const at = this.keyed.get(key);
    return at === undefined ? -1 : at;
  }

  place(key, at) {
    if (this.flat) this.flat[key] = at;
    else if (at < 0) this.keyed.delete(key);
    else this.keyed.set(key, at);
  }
}

// A grid value per cell (or `per` values side by side), kept only in tiles that something wrote;
// reading elsewhere gives 0.
class SparseCells {
  constructor(cols, rows, Kind, per = 1) {
    this.table = new TileTable(cols, rows);
    this.Kind = Kind;
    this.per = per;
    this.tiles = [];
  }

  // The tile at a tile key, or null where nothing was written.
  tileAt(key) {
    const at = this.table.find(key);
    return at < 0 ? null : this.tiles[at];
  }

  made(x, y) {
    const key = this.table.keyOf(x, y);
    let tile = this.tileAt(key);
    if (!tile) {
      tile = new this.Kind(TILE_CELLS * this.per);
      this.table.place(key, this.tiles.length);
      this.tiles.push(tile);
    }
    return tile;
  }

  get(x, y) {
    const tile = this.tileAt(this.table.keyOf(x, y));
    return tile ? tile[((y & TILE_MASK) << TILE_SHIFT) | (x & TILE_MASK)] : 0;
  }

  raise(x, y, value) {
    const tile = this.made(x, y);
    const at = ((y & TILE_MASK) << TILE_SHIFT) | (x & TILE_MASK);
    if (tile[at] < value) tile[at] = value;
  }

  add(x, y) {
    const tile = this.made(x, y);
    const at = ((y & TILE_MASK) << TILE_SHIFT) | (x & TILE_MASK);
    if (tile[at] < 0xffff) tile[at] += 1;
  }
}

// Read where a cell's tile has no step costs: nothing marked there and no line placed through it.
const NO_STEPS = new Int32Array(TILE_CELLS * 2);

// The search's best cost and previous state per (cell, direction), in tiles reused by every
// line of a run: a tile written for an earlier line counts as fresh (infinite cost) again.
//
// A state is numbered by its tile's place in `tiles` and its slot there, (cell in tile) × 4 +
// direction, so taking a state from the open set finds its tile without a look-up, and each
// tile keeps the places of its four neighbours once it has needed them. The numbering decides
// nothing: the open set orders its states by priority alone. A line's search touches a tile
// only next to a cell it expanded, far fewer than the 2^19 places the numbers have room for.
//
// The open set is a binary heap in one typed array, each entry's priority and state side by
// side, so a step down the heap reads one stretch of memory rather than two.
//
// The best costs are whole numbers kept in 32 bits, the engine's fastest kind for them, with the
// largest such number standing for a state not reached yet; a search whose costs would pass it
// starts again with costs in 64-bit floating point (`widen`), so it finds what it would have.
class SearchState {
  constructor(cols, rows) {
    this.cols = cols;
    this.rows = rows;
    this.table = new TileTable(cols, rows);
    this.tiles = [];
    this.spare = [];
    this.line = 0;
    this.Costs = Int32Array;
    this.unreached = 0x7fffffff;
    this.heap = new Int32Array(16384);
    // Above every priority the heap can hold.
    this.ceiling = 0x7fffffff;
    this.size = 0;
    this.expansions = 0;
  }

  // Tiles left from earlier lines are dropped once there are many, so a run over a huge grid
  // holds about what one search touches rather than everything every line touched.
  // Their arrays are kept for reuse, not left to the collector, whose pauses would stall the page.
  begin() {
    if (this.tiles.length > SEARCH_TILES_KEPT) {
      for (const tile of this.tiles) {
        this.table.place(tile.key, -1);
        this.spare.push(tile);
      }
      this.tiles.length = 0;
    }
    this.line += 1;
    this.size = 0;
    this.expansions = 0;
  }

  // From now on costs of any size: the tiles made so far, in 32 bits, are let go.
  widen() {
    for (const tile of this.tiles) this.table.place(tile.key, -1);
    this.tiles.length = 0;
    this.spare.length = 0;
    this.Costs = Float64Array;
    this.unreached = Infinity;
  }

  // The place of the tile at a tile key, made fresh for this line.
  placeOf(key, grid) {
    let at = this.table.find(key);
    if (at < 0) {
      at = this.tiles.length;
      const tile = this.spare.pop() || { key: 0, x0: 0, y0: 0, line: 0, steps: NO_STEPS, links: new Int32Array(4), best: new this.Costs(TILE_CELLS * 4), prev: new Int32Array(TILE_CELLS * 4) };
      tile.key = key;
      tile.x0 = (key % this.table.across) << TILE_SHIFT;
      tile.y0 = Math.floor(key / this.table.across) << TILE_SHIFT;
      tile.line = 0;
      tile.links.fill(-1);
      this.table.place(key, at);
      this.tiles.push(tile);
    }
    this.freshen(this.tiles[at], grid);
    return at;
  }

  // A previous state is read only where a best cost was written with it, so only the costs
  // need making fresh. The grid changes only between lines, so its step costs are taken here.
  freshen(tile, grid) {
    if (tile.line === this.line) return;
    tile.line = this.line;
    tile.best.fill(this.unreached);
    tile.steps = grid.steps.tileAt(tile.key) || NO_STEPS;
  }

  // The place of the tile beside the one at `at` in direction `dir`, fresh for this line.
  beside(at, dir, nx, ny, grid) {
    const tile = this.tiles[at];
    let next = tile.links[dir];
    if (next < 0) {
      next = this.placeOf(this.table.keyOf(nx, ny), grid);
      tile.links[dir] = next;
      this.tiles[next].links[(dir + 2) & 3] = at;
    } else this.freshen(this.tiles[next], grid);
    return next;
  }

  // Entry i (from 1) sits at 2i and 2i + 1, so the two children of an entry share one stretch
  // of 16 bytes. Priorities are whole numbers; they stay 32-bit until one would not fit.
  push(priority, state) {
    if (2 * this.size + 2 >= this.heap.length || (priority > 0x7fffffff && !(this.heap instanceof Float64Array))) this.grow(priority);
    const h = this.heap;
    this.size += 1;
    let i = this.size;
    while (i > 1) {
      const parent = i >> 1;
      const above = h[2 * parent];
      if (above <= priority) break;
      h[2 * i] = above;
      h[2 * i + 1] = h[2 * parent + 1];
      i = parent;
    }
    h[2 * i] = priority;
    h[2 * i + 1] = state;
  }

  grow(priority) {
    const Kind = priority > 0x7fffffff || this.heap instanceof Float64Array ? Float64Array : Int32Array;
    const grown = new Kind(2 * this.size + 2 >= this.heap.length ? this.heap.length * 2 : this.heap.length);
    grown.set(this.heap);
    this.heap = grown;
    if (Kind === Float64Array) this.ceiling = Infinity;
  }

  // The least priority in the heap.
  least() {
    return this.heap[2];
  }

  // The hole at the top goes down the smaller children to the bottom, then the last entry
  // climbs back to just below the last entry lower than itself: where sifting it down would have
  // stopped, ties included, at about half the comparisons.
  pop() {
    const h = this.heap;
    const top = h[3];
    const n = this.size;
    this.size -= 1;
    if (n > 1) {
      const priority = h[2 * n];
      const state = h[2 * n + 1];
      const last = n - 1;
      // The place the last entry left holds a priority no entry reaches, so a lone left child
      // needs no test of its own.
      h[2 * n] = this.ceiling;
      let i = 1;
      for (;;) {
        const left = 2 * i;
        if (left > last) break;
        const pick = left + ((h[2 * left + 2] < h[2 * left]) | 0);
        h[2 * i] = h[2 * pick];
        h[2 * i + 1] = h[2 * pick + 1];
        i = pick;
      }
      while (i > 1) {
        const parent = i >> 1;
        const above = h[2 * parent];
        if (above < priority) break;
        h[2 * i] = above;
        h[2 * i + 1] = h[2 * parent + 1];
        i = parent;
      }
      h[2 * i] = priority;
      h[2 * i + 1] = state;
    }
    return top;
  }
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
    blocked: new SparseCells(cols, rows, Uint8Array),
    usedH: new SparseCells(cols, rows, Uint16Array),
    usedV: new SparseCells(cols, rows, Uint16Array),
    // Per cell, what a step into it costs beyond its turn: horizontally, then vertically.
    steps: new SparseCells(cols, rows, Int32Array, 2),
    cellX: (x) => Math.floor((x - x0) / ROUTE_STEP),
    cellY: (y) => Math.floor((y - y0) / ROUTE_STEP),
    centreX: (cx) => x0 + (cx + 0.5) * ROUTE_STEP,
    centreY: (cy) => y0 + (cy + 0.5) * ROUTE_STEP,
  };
}

function markRect(grid, x, y, w, h, grow, value) {
  const fx = Math.max(0, grid.cellX(x - grow));
  const fy = Math.max(0, grid.cellY(y - grow));
  const tx = Math.min(grid.cols - 1, grid.cellX(x + w + grow));
  const ty = Math.min(grid.rows - 1, grid.cellY(y + h + grow));
  for (let cy = fy; cy <= ty; cy += 1) {
    for (let cx = fx; cx <= tx; cx += 1) {
      grid.blocked.raise(cx, cy, value);
      restep(grid, cx, cy);
    }
  }
}

// A cell's step costs made again from its mark and its counters: a step along the placed lines
// costs 10 for each of them, one across them 1, and one into a box 400 (4 into its margin). The
// end cell is never charged for a box, so the search reads the counters there itself.
function restep(grid, x, y) {
  const tile = grid.steps.made(x, y);
  const at = (((y & TILE_MASK) << TILE_SHIFT) | (x & TILE_MASK)) << 1;
  const mark = grid.blocked.get(x, y);
  const box = mark === 2 ? 400 : mark === 1 ? 4 : 0;
  const along = grid.usedH.get(x, y);
  const down = grid.usedV.get(x, y);
  tile[at] = 10 * along + down + box;
  tile[at + 1] = 10 * down + along + box;
}

// A* from (sx, sy) entered by sdir to (ex, ey) arriving by edir. Gives [{x, y, dir}] or null;
// the search is a generator so a caller can spread it over slices. The expanding itself runs in
// a plain function between the pauses, which the engine optimises far better than a generator.
function* searchSteps(start, end, grid, search) {
  const { cols, rows } = grid;
  const [sx, sy, sdir] = start;
  const [ex, ey] = end;
  if (sx < 0 || sy < 0 || sx >= cols || sy >= rows || ex < 0 || ey < 0 || ex >= cols || ey >= rows) return null;
  const along = grid.usedH.get(ex, ey);
  const down = grid.usedV.get(ex, ey);
  const endSteps = [10 * along + down, 10 * down + along];
  for (;;) {
    search.begin();
    const at = search.placeOf(search.table.keyOf(sx, sy), grid);
    const slot = ((((sy & TILE_MASK) << TILE_SHIFT) | (sx & TILE_MASK)) << 2) | sdir;
    search.tiles[at].best[slot] = 0;
    search.tiles[at].prev[slot] = -1;
    search.push(Math.abs(sx - ex) + Math.abs(sy - ey), (at << 12) | slot);
    for (;;) {
      const found = expandSome(end, endSteps, grid, search);
      if (found === TOO_DEAR) break;
      if (found !== undefined) return found;
      yield;
    }
    search.widen();
  }
}

// The path that ends in `state`, from the start.
function pathTo(state, search) {
  const path = [];
  for (let at = state; at !== -1; ) {
    const tile = search.tiles[at >>> 12];
    const slot = at & 4095;
    path.push({ x: tile.x0 + ((slot >> 2) & TILE_MASK), y: tile.y0 + (slot >> (2 + TILE_SHIFT)), dir: slot & 3 });
    at = tile.prev[slot];
  }
  return path.reverse();
}

// What `expandSome` answers when a cost would not fit the search's costs.
const TOO_DEAR = Symbol('too dear');

// Expands states until the end is reached (the path), the search fails (null), a pause is due
// (undefined), every 1,024 expansions, or a cost is too large to keep (TOO_DEAR). `endSteps`: a
// horizontal and a vertical step's cost into the end cell beyond its turn.
function expandSome(end, endSteps, grid, search) {
  const { cols, rows } = grid;
  const [ex, ey, edir] = end;
  const { tiles, unreached } = search;
  while (search.size > 0) {
    const priority = search.least();
    const state = search.pop();
    const at = state >>> 12;
    const tile = tiles[at];
    const slot = state & 4095;
    const dir = slot & 3;
    const cell = slot >> 2;
    const lx = cell & TILE_MASK;
    const ly = cell >> TILE_SHIFT;
    const x = tile.x0 + lx;
    const y = tile.y0 + ly;
    if (x === ex && y === ey) {
      const path = pathTo(state, search);
      if (dir !== edir) path.push({ x: ex, y: ey, dir: edir });
      return path;
    }
    search.expansions += 1;
    if (search.expansions > ROUTE_SEARCH_LIMIT) return null;
    const pause = (search.expansions & 1023) === 0;
    const cost = tile.best[slot];
    // A state queued again at a lower cost was taken out and expanded at that cost before this
    // older entry; expanding it again could lower no neighbour's cost, so only its count stays.
    if (priority > cost + Math.abs(x - ex) + Math.abs(y - ey)) {
      if (pause) return undefined;
      continue;
    }
    const back = (dir + 2) & 3;
    for (let nd = 0; nd < 4; nd += 1) {
      if (nd === back) continue;
      let nx = x;
      let ny = y;
      let nextCell;
      let inside;
      if (nd === 0) {
        nx += 1;
        if (nx >= cols) continue;
        inside = lx < TILE_MASK;
        nextCell = inside ? cell + 1 : cell - TILE_MASK;
      } else if (nd === 1) {
        ny += 1;
        if (ny >= rows) continue;
        inside = ly < TILE_MASK;
        nextCell = inside ? cell + TILE : cell - TILE_MASK * TILE;
      } else if (nd === 2) {
        nx -= 1;
        if (nx < 0) continue;
        inside = lx > 0;
        nextCell = inside ? cell - 1 : cell + TILE_MASK;
      } else {
        ny -= 1;
        if (ny < 0) continue;
        inside = ly > 0;
        nextCell = inside ? cell - TILE : cell + TILE_MASK * TILE;
      }
      const nextAt = inside ? at : search.beside(at, nd, nx, ny, grid);
      const next = inside ? tile : tiles[nextAt];
      let step = nd === dir ? 1 : 7;
      if (nx !== ex || ny !== ey) step += next.steps[(nextCell << 1) | (nd & 1)];
      else {
        step += endSteps[nd & 1];
        if (nd !== edir) step += 3;
      }
      const reached = cost + step;
      if (reached >= unreached) return TOO_DEAR;
      const nextSlot = (nextCell << 2) | nd;
      if (reached < next.best[nextSlot]) {
        next.best[nextSlot] = reached;
        next.prev[nextSlot] = state;
        search.push(reached + Math.abs(nx - ex) + Math.abs(ny - ey), (nextAt << 12) | nextSlot);
      }
    }
    if (pause) return undefined;
  }
  return null;
}

export function runToEnd(steps) {
  for (;;) {
    const { done, value } = steps.next();
    if (done) return value;
  }
}

// The search on its own, run to the end: for callers outside a planning run.
function search(start, end, grid) {
  return runToEnd(searchSteps(start, end, grid, new SearchState(grid.cols, grid.rows)));
}

// The searches of a whole plan: the boxes marked on the grid, then each line in the order given
// against the boxes and the lines placed before it. `boxes` are {x, y, w, h}; `ends` per line
// [sx, sy, sdir, ex, ey, edir], its start cell and direction and its end cell and arrival
// direction. Gives per line its corners as a flat list [x, y, x, y, ...] in canvas units, or null
// where its search failed. A generator, paused every few boxes and between and inside searches.
export function* routeLines(grid, boxes, ends) {
  for (let i = 0; i < boxes.length; i += 1) {
    const box = boxes[i];
    markRect(grid, box.x, box.y, box.w, box.h, ROUTE_BOX_MARGIN, 1);
    if (i % 64 === 63) yield;
  }
  for (let i = 0; i < boxes.length; i += 1) {
    const box = boxes[i];
    markRect(grid, box.x + 10, box.y + 10, Math.max(0, box.w - 20), Math.max(0, box.h - 20), 0, 2);
    if (i % 64 === 63) yield;
  }
  yield;
  const searchState = new SearchState(grid.cols, grid.rows);
  const corners = [];
  for (const [sx, sy, sdir, ex, ey, edir] of ends) {
    const path = yield* searchSteps([sx, sy, sdir], [ex, ey, edir], grid, searchState);
    yield;
    if (!path) {
      corners.push(null);
      continue;
    }
    const points = [];
    for (let i = 0; i < path.length; i += 1) {
      const step = path[i];
      if (step.dir === 0 || step.dir === 2) grid.usedH.add(step.x, step.y);
      else grid.usedV.add(step.x, step.y);
      restep(grid, step.x, step.y);
      if (i + 1 < path.length && path[i + 1].dir !== step.dir) points.push(grid.centreX(step.x), grid.centreY(step.y));
    }
    corners.push(points);
  }
  return corners;
}
