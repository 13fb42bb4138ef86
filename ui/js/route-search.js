'use strict';

// The grid and the search of the line routing, apart from the page so that a worker can run the
// very same code (js/route-worker.js) while the page stays free; the page runs it itself, in
// slices, where no worker can start.
//
// The grid of a large laid-out view is tens of millions of cells, so nothing here is sized by the
// whole grid: the box marks, the placed-line counters and the search's best costs live in tiles
// of 32 × 32 cells made only where something touches them, and one set of them serves a whole
// planning run.

attach('route-search', {
  provides: { gridOver, routeGrid, routeLines, runToEnd, search, searchSteps },
  shares: ['DIRS', 'ROUTE_STEP'],
});

const ROUTE_STEP = 20;
const DIRS = [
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

// A grid value per cell, kept only in tiles that something wrote; reading elsewhere gives 0.
class SparseCells {
  constructor(cols, rows, Kind) {
    this.table = new TileTable(cols, rows);
    this.Kind = Kind;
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
      tile = new this.Kind(TILE_CELLS);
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

// The search's best cost and previous state per (cell, direction), in tiles reused by every
// line of a run: a tile written for an earlier line counts as fresh (infinite cost) again.
// The open set is a binary heap on two typed arrays, priorities and states side by side.
class SearchState {
  constructor(cols, rows) {
    this.cols = cols;
    // States are numbered (cell, direction); whole numbers the engine keeps as such are far
    // quicker to take apart than the same numbers held as doubles.
    this.Prev = cols * rows * 4 < 2 ** 31 ? Int32Array : Float64Array;
    this.table = new TileTable(cols, rows);
    this.tiles = [];
    this.keys = [];
    this.spare = [];
    this.line = 0;
    this.heapPriority = new Float64Array(4096);
    this.heapState = new this.Prev(4096);
    this.size = 0;
    this.expansions = 0;
  }

  // Tiles left from earlier lines are dropped once there are many, so a run over a huge grid
  // holds about what one search touches rather than everything every line touched.
  // Their arrays are kept for reuse, not left to the collector, whose pauses would stall the page.
  begin() {
    if (this.tiles.length > SEARCH_TILES_KEPT) {
      for (let i = 0; i < this.tiles.length; i += 1) {
        this.table.place(this.keys[i], -1);
        this.spare.push(this.tiles[i]);
      }
      this.tiles.length = 0;
      this.keys.length = 0;
    }
    this.line += 1;
    this.size = 0;
    this.expansions = 0;
  }

  tileAt(key) {
    const at = this.table.find(key);
    let tile;
    if (at < 0) {
      tile = this.spare.pop() || { line: 0, best: new Float64Array(TILE_CELLS * 4), prev: new this.Prev(TILE_CELLS * 4) };
      this.table.place(key, this.tiles.length);
      this.tiles.push(tile);
      this.keys.push(key);
    } else tile = this.tiles[at];
    // A previous state is read only where a best cost was written with it, so only the costs
    // need making fresh.
    if (tile.line !== this.line) {
      tile.line = this.line;
      tile.best.fill(Infinity);
    }
    return tile;
  }

  tile(x, y) {
    return this.tileAt(this.table.keyOf(x, y));
  }

  slot(x, y, dir) {
    return ((((y & TILE_MASK) << TILE_SHIFT) | (x & TILE_MASK)) << 2) | dir;
  }

  push(priority, key) {
    if (this.size === this.heapPriority.length) {
      const priorities = new Float64Array(this.size * 2);
      const states = new this.Prev(this.size * 2);
      priorities.set(this.heapPriority);
      states.set(this.heapState);
      this.heapPriority = priorities;
      this.heapState = states;
    }
    const p = this.heapPriority;
    const k = this.heapState;
    let i = this.size;
    this.size += 1;
    while (i > 0) {
      const parent = (i - 1) >> 1;
      if (p[parent] <= priority) break;
      p[i] = p[parent];
      k[i] = k[parent];
      i = parent;
    }
    p[i] = priority;
    k[i] = key;
  }

  // The hole at the top goes down the smaller children to the bottom, then the last entry
  // climbs back to just below the last entry lower than itself: where sifting it down would have
  // stopped, ties included, at about half the comparisons.
  pop() {
    const p = this.heapPriority;
    const k = this.heapState;
    const top = k[0];
    this.size -= 1;
    const n = this.size;
    if (n > 0) {
      const priority = p[n];
      const key = k[n];
      let i = 0;
      for (;;) {
        const left = 2 * i + 1;
        if (left >= n) break;
        const right = left + 1;
        const pick = right < n && p[right] < p[left] ? right : left;
        p[i] = p[pick];
        k[i] = k[pick];
        i = pick;
      }
      while (i > 0) {
        const parent = (i - 1) >> 1;
        if (p[parent] < priority) break;
        p[i] = p[parent];
        k[i] = k[parent];
        i = parent;
      }
      p[i] = priority;
      k[i] = key;
    }
    return top;
  }
}

// The grid over all rectangles of a drawing, with its margin round them.
function routeGrid(rects) {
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
function gridOver(x0, y0, cols, rows) {
  return {
    x0,
    y0,
    cols,
    rows,
    blocked: new SparseCells(cols, rows, Uint8Array),
    usedH: new SparseCells(cols, rows, Uint16Array),
    usedV: new SparseCells(cols, rows, Uint16Array),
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
  for (let cy = fy; cy <= ty; cy += 1) for (let cx = fx; cx <= tx; cx += 1) grid.blocked.raise(cx, cy, value);
}

// A* from (sx, sy) entered by sdir to (ex, ey) arriving by edir. Gives [{x, y, dir}] or null;
// the search is a generator so a caller can spread it over slices. The expanding itself runs in
// a plain function between the pauses, which the engine optimises far better than a generator.
function* searchSteps(start, end, grid, search) {
  const { cols, rows } = grid;
  const [sx, sy, sdir] = start;
  const [ex, ey] = end;
  if (sx < 0 || sy < 0 || sx >= cols || sy >= rows || ex < 0 || ey < 0 || ex >= cols || ey >= rows) return null;
  search.begin();
  const first = search.tile(sx, sy);
  first.best[search.slot(sx, sy, sdir)] = 0;
  first.prev[search.slot(sx, sy, sdir)] = -1;
  search.push(Math.abs(sx - ex) + Math.abs(sy - ey), (sy * cols + sx) * 4 + sdir);
  for (;;) {
    const found = expandSome(end, grid, search);
    if (found !== undefined) return found;
    yield;
  }
}

// Expands states until the end is reached (the path), the search fails (null) or a pause is due
// (undefined), every 1,024 expansions.
function expandSome(end, grid, search) {
  const { cols, rows, blocked, usedH, usedV } = grid;
  const [ex, ey, edir] = end;
  const across = search.table.across;
  const narrow = search.Prev === Int32Array;
  // The tiles of the cell last expanded: its steps mostly stay within them.
  let homeKey = -1;
  let home = null;
  let homeMarks = null;
  let homeH = null;
  let homeV = null;
  while (search.size > 0) {
    const priority = search.heapPriority[0];
    const key = search.pop();
    let dir;
    let x;
    let y;
    if (narrow) {
      dir = key & 3;
      y = ((key >> 2) / cols) | 0;
      x = (key >> 2) - y * cols;
    } else {
      dir = key % 4;
      const cell = (key - dir) / 4;
      x = cell % cols;
      y = (cell - x) / cols;
    }
    if (x === ex && y === ey) {
      const path = [];
      for (let at = key; at !== -1; ) {
        const d = at % 4;
        const c = (at - d) / 4;
        const px = c % cols;
        const py = (c - px) / cols;
        path.push({ x: px, y: py, dir: d });
        at = search.tile(px, py).prev[search.slot(px, py, d)];
      }
      path.reverse();
      if (dir !== edir) path.push({ x: ex, y: ey, dir: edir });
      return path;
    }
    search.expansions += 1;
    if (search.expansions > ROUTE_SEARCH_LIMIT) return null;
    const pause = (search.expansions & 1023) === 0;
    const tileKey = (y >> TILE_SHIFT) * across + (x >> TILE_SHIFT);
    if (tileKey !== homeKey) {
      homeKey = tileKey;
      home = search.tileAt(tileKey);
      homeMarks = blocked.tileAt(tileKey);
      homeH = usedH.tileAt(tileKey);
      homeV = usedV.tileAt(tileKey);
    }
    const cost = home.best[((((y & TILE_MASK) << TILE_SHIFT) | (x & TILE_MASK)) << 2) | dir];
    // A state queued again at a lower cost was taken out and expanded at that cost before this
    // older entry; expanding it again could lower no neighbour's cost, so only its count stays.
    if (priority > cost + Math.abs(x - ex) + Math.abs(y - ey)) {
      if (pause) return undefined;
      continue;
    }
    const back = (dir + 2) & 3;
    for (let nd = 0; nd < 4; nd += 1) {
      if (nd === back) continue;
      const nx = nd === 0 ? x + 1 : nd === 2 ? x - 1 : x;
      const ny = nd === 1 ? y + 1 : nd === 3 ? y - 1 : y;
      if (nx < 0 || ny < 0 || nx >= cols || ny >= rows) continue;
      let tile = home;
      let marks = homeMarks;
      let countsH = homeH;
      let countsV = homeV;
      const nextKey = (ny >> TILE_SHIFT) * across + (nx >> TILE_SHIFT);
      if (nextKey !== homeKey) {
        tile = search.tileAt(nextKey);
        marks = blocked.tileAt(nextKey);
        countsH = usedH.tileAt(nextKey);
        countsV = usedV.tileAt(nextKey);
      }
      const at = ((ny & TILE_MASK) << TILE_SHIFT) | (nx & TILE_MASK);
      const onH = countsH ? countsH[at] : 0;
      const onV = countsV ? countsV[at] : 0;
      const atEnd = nx === ex && ny === ey;
      let step = nd === dir ? 1 : 7;
      step += nd === 0 || nd === 2 ? 10 * onH + onV : 10 * onV + onH;
      if (!atEnd) {
        const mark = marks ? marks[at] : 0;
        if (mark === 2) step += 400;
        else if (mark === 1) step += 4;
      } else if (nd !== edir) step += 3;
      const next = cost + step;
      const slot = (at << 2) | nd;
      if (next < tile.best[slot]) {
        tile.best[slot] = next;
        tile.prev[slot] = key;
        search.push(next + Math.abs(nx - ex) + Math.abs(ny - ey), (ny * cols + nx) * 4 + nd);
      }
    }
    if (pause) return undefined;
  }
  return null;
}

function runToEnd(steps) {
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
function* routeLines(grid, boxes, ends) {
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
      if (i + 1 < path.length && path[i + 1].dir !== step.dir) points.push(grid.centreX(step.x), grid.centreY(step.y));
    }
    corners.push(points);
  }
  return corners;
}
