'use strict';

// Lines routed around the boxes: a view setting (`lines.route` "around"), worked out again from
// the current boxes whenever they move, by an A* search on a 20-unit grid over the drawing. Also
// the hover trace, which lights a box's lines while the pointer rests on it.
//
// The grid of a large laid-out view is tens of millions of cells, so nothing here is sized by the
// whole grid: the box marks, the placed-line counters and the search's best costs live in tiles
// of 32 × 32 cells made only where something touches them, and one set of them serves a whole
// planning run. The plan itself runs in slices, so a large view never holds the page for long;
// the canvas draws automatic paths until it is done, and a newer key abandons an older plan.

attach('routing', {
  uses: [
    'LINES_ROUTE_KEY', 'PROPERTY_KEYS', 'applyBatch', 'autoSides', 'currentView', 'inputPrefs',
    'defineFeature', 'isAncestorOf', 'isColumnLine', 'isSequence', 'orthPoints', 'relById', 'renderCanvas',
    'sidePoint', 'state', 'toast', 'viewRelationships',
  ],
  provides: {
    clearHoverTrace, clearRoutes, hoverTrace, liveRoutes, routeAroundBoxes, routesLive, search,
  },
});

const ROUTE_STEP = 20;
const DIRS = [
  [1, 0],
  [0, 1],
  [-1, 0],
  [0, -1],
];
const SIDE_DIR = { right: 0, bottom: 1, left: 2, top: 3 };
const ROUTE_GRID_MARGIN = 160;
const ROUTE_BOX_MARGIN = 8;
const ROUTE_SIDE_ROOM = 30;
const ROUTE_SEARCH_LIMIT = 400000;
const ROUTE_SLICE_MS = 12;
const HOVER_SHOW_MS = 140;
const HOVER_CLEAR_MS = 120;

const TILE_SHIFT = 5;
const TILE = 1 << TILE_SHIFT;
const TILE_MASK = TILE - 1;
const TILE_CELLS = TILE * TILE;
const SEARCH_TILES_KEPT = 1024;

let routeCache = { key: null, routes: new Map(), skipped: 0 };
let routeJob = null;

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

function routesLive(view = currentView()) {
  return (view?.properties?.[LINES_ROUTE_KEY] || '') === 'around';
}

function rectCenter(rect) {
  return { x: rect.x + rect.w / 2, y: rect.y + rect.h / 2 };
}

const OPPOSITE_SIDE = { right: 'left', left: 'right', top: 'bottom', bottom: 'top' };

function crossesBoxes(points, boxes) {
  let count = 0;
  for (const box of boxes) {
    const x0 = box.x + 2;
    const y0 = box.y + 2;
    const x1 = box.x + box.w - 2;
    const y1 = box.y + box.h - 2;
    for (let i = 0; i + 1 < points.length; i += 1) {
      const a = points[i];
      const b = points[i + 1];
      if (Math.max(a.x, b.x) > x0 && Math.min(a.x, b.x) < x1 && Math.max(a.y, b.y) > y0 && Math.min(a.y, b.y) < y1) {
        count += 1;
        break;
      }
    }
  }
  return count;
}

function sideBlocked(rect, side, boxes, a, b) {
  let strip;
  if (side === 'top') strip = { x: rect.x + 6, y: rect.y - ROUTE_SIDE_ROOM, w: rect.w - 12, h: ROUTE_SIDE_ROOM };
  else if (side === 'bottom') strip = { x: rect.x + 6, y: rect.y + rect.h, w: rect.w - 12, h: ROUTE_SIDE_ROOM };
  else if (side === 'left') strip = { x: rect.x - ROUTE_SIDE_ROOM, y: rect.y + 6, w: ROUTE_SIDE_ROOM, h: rect.h - 12 };
  else strip = { x: rect.x + rect.w, y: rect.y + 6, w: ROUTE_SIDE_ROOM, h: rect.h - 12 };
  for (const box of boxes) {
    if (box === a || box === b) continue;
    if (box.x < strip.x + strip.w && box.x + box.w > strip.x && box.y < strip.y + strip.h && box.y + box.h > strip.y) return true;
  }
  return false;
}

// A side's blocking does not depend on the candidate, so each side is tested once per line.
function blockedSide(rect, side, a, b, near, seen) {
  if (!seen.has(side)) {
    const room = near({ x: rect.x - ROUTE_SIDE_ROOM, y: rect.y - ROUTE_SIDE_ROOM, w: rect.w + 2 * ROUTE_SIDE_ROOM, h: rect.h + 2 * ROUTE_SIDE_ROOM });
    seen.set(side, sideBlocked(rect, side, room, a, b));
  }
  return seen.get(side);
}

// `boxes` may be a list, or a function giving the boxes near a rectangle (large views).
function chooseSides(a, b, boxes) {
  const near = typeof boxes === 'function' ? boxes : () => boxes;
  const ca = rectCenter(a);
  const cb = rectCenter(b);
  const hx = cb.x >= ca.x ? 'right' : 'left';
  const vy = cb.y >= ca.y ? 'bottom' : 'top';
  const candidates = [autoSides(a, b), [hx, OPPOSITE_SIDE[hx]], [vy, OPPOSITE_SIDE[vy]], [hx, OPPOSITE_SIDE[vy]], [vy, OPPOSITE_SIDE[hx]]];
  let best = null;
  let bestScore = Infinity;
  const blockedA = new Map();
  const blockedB = new Map();
  for (const [from, to] of candidates) {
    const points = orthPoints(sidePoint(a, from), sidePoint(b, to));
    let score = 0;
    let minX = Infinity;
    let minY = Infinity;
    let maxX = -Infinity;
    let maxY = -Infinity;
    for (let i = 0; i < points.length; i += 1) {
      if (i > 0) score += Math.abs(points[i].x - points[i - 1].x) + Math.abs(points[i].y - points[i - 1].y);
      minX = Math.min(minX, points[i].x);
      minY = Math.min(minY, points[i].y);
      maxX = Math.max(maxX, points[i].x);
      maxY = Math.max(maxY, points[i].y);
    }
    score += 40 * Math.max(0, points.length - 2);
    const others = near({ x: minX, y: minY, w: maxX - minX, h: maxY - minY }).filter((box) => box !== a && box !== b);
    score += 400 * crossesBoxes(points, others);
    if (blockedSide(a, from, a, b, near, blockedA)) score += 5000;
    if (blockedSide(b, to, a, b, near, blockedB)) score += 5000;
    if (!best || score < bestScore - 0.5) {
      best = [from, to];
      bestScore = score;
    }
  }
  return best;
}

// Boxes by 400-unit buckets, so the side scores on a view of thousands of boxes look only at
// the boxes near a path. The answer keeps the boxes' own order, so scores do not change.
const bucketKey = (bx, by) => (bx + 32768) * 65536 + (by + 32768);

function boxIndex(boxes) {
  if (boxes.length <= 64) return () => boxes;
  const size = 400;
  const buckets = new Map();
  boxes.forEach((box, at) => {
    for (let by = Math.floor(box.y / size); by <= Math.floor((box.y + box.h) / size); by += 1) {
      for (let bx = Math.floor(box.x / size); bx <= Math.floor((box.x + box.w) / size); bx += 1) {
        const key = bucketKey(bx, by);
        if (!buckets.has(key)) buckets.set(key, []);
        buckets.get(key).push(at);
      }
    }
  });
  return (rect) => {
    const found = new Set();
    for (let by = Math.floor((rect.y - 1) / size); by <= Math.floor((rect.y + rect.h + 1) / size); by += 1) {
      for (let bx = Math.floor((rect.x - 1) / size); bx <= Math.floor((rect.x + rect.w + 1) / size); bx += 1) {
        for (const at of buckets.get(bucketKey(bx, by)) || []) found.add(at);
      }
    }
    return [...found].sort((p, q) => p - q).map((at) => boxes[at]);
  };
}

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

function isHandShaped(rel, view = currentView()) {
  const props = rel.properties || {};
  if (props[PROPERTY_KEYS.styleRouted] === '1') return false;
  if ((view?.properties?.[`points.${rel.id}`] || '') !== '') return true;
  return (props[PROPERTY_KEYS.styleFrom] || '') !== '' || (props[PROPERTY_KEYS.styleTo] || '') !== '';
}

function routeKeep(view) {
  return (rel) => !!relById(rel.id) && !isHandShaped(rel, view) && !(rel.properties?.[PROPERTY_KEYS.columnPairs] && isColumnLine(rel, view));
}

// The whole planning run as a generator: each `yield` is a point where the caller may pause.
function* planSteps(view, geometry, keep) {
  const outcome = { routes: new Map(), skipped: 0 };
  const rects = [...geometry.rects.values()];
  const boxIds = [...geometry.rects.keys()].filter((id) => !geometry.rects.get(id).boundary);
  const boxes = boxIds.map((id) => geometry.rects.get(id));
  const within = (a, b) => a === b || isAncestorOf(a, b) || isAncestorOf(b, a);
  const lines = viewRelationships(geometry).filter(
    (rel) => keep(rel) && rel.source !== rel.target && geometry.rects.has(rel.source) && geometry.rects.has(rel.target) && !within(rel.source, rel.target),
  );
  if (!lines.length || !boxes.length) return outcome;
  yield;
  const grid = routeGrid(rects);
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

  const near = boxIndex(boxes);
  const items = [];
  const ends = new Map();
  for (const rel of lines) {
    const a = geometry.rects.get(rel.source);
    const b = geometry.rects.get(rel.target);
    const [from, to] = chooseSides(a, b, near);
    const item = { rel, a, b, from, to, fromAt: 0.5, toAt: 0.5 };
    items.push(item);
    const join = (id, side, other, end) => {
      const key = `${id}|${side}`;
      if (!ends.has(key)) ends.set(key, []);
      ends.get(key).push({ item, other, end, side });
    };
    join(rel.source, from, b, 'fromAt');
    join(rel.target, to, a, 'toAt');
    // Choosing a line's sides looks at every box near four paths: a few lines fill a slice.
    if (items.length % 4 === 0) yield;
  }
  yield;
  let placed = 0;
  for (const group of ends.values()) {
    const across = group[0].side === 'top' || group[0].side === 'bottom';
    const sorted = group.map((end, at) => ({ end, at })).sort((p, q) => {
      const apart = across ? rectCenter(p.end.other).x - rectCenter(q.end.other).x : rectCenter(p.end.other).y - rectCenter(q.end.other).y;
      return apart || p.at - q.at;
    });
    const n = sorted.length;
    sorted.forEach(({ end }, i) => {
      const rect = end.end === 'fromAt' ? end.item.a : end.item.b;
      const length = across ? rect.w : rect.h;
      const start = across ? rect.x : rect.y;
      let at = start + (length * (i + 1)) / (n + 1);
      at = across ? grid.centreX(grid.cellX(at)) : grid.centreY(grid.cellY(at));
      at = Math.min(start + length - 6, Math.max(start + 6, at));
      end.item[end.end] = length > 0 ? (at - start) / length : 0.5;
    });
    placed += sorted.length;
    if (placed >= 32) {
      placed = 0;
      yield;
    }
  }
  yield;
  const span = (item) => Math.hypot(rectCenter(item.a).x - rectCenter(item.b).x, rectCenter(item.a).y - rectCenter(item.b).y);
  const order = items.map((item, at) => ({ item, at, span: span(item) })).sort((p, q) => p.span - q.span || p.at - q.at);

  const searchState = new SearchState(grid.cols, grid.rows);
  for (const { item } of order) {
    const s = sidePoint(item.a, item.from, 0, item.fromAt);
    const e = sidePoint(item.b, item.to, 0, item.toAt);
    const sdir = SIDE_DIR[item.from];
    const tdir = SIDE_DIR[item.to];
    const start = [grid.cellX(s.x + ROUTE_STEP * DIRS[sdir][0]), grid.cellY(s.y + ROUTE_STEP * DIRS[sdir][1]), sdir];
    const end = [grid.cellX(e.x + ROUTE_STEP * DIRS[tdir][0]), grid.cellY(e.y + ROUTE_STEP * DIRS[tdir][1]), (tdir + 2) % 4];
    const path = yield* searchSteps(start, end, grid, searchState);
    yield;
    if (!path) {
      outcome.skipped += 1;
      continue;
    }
    const points = [];
    for (let i = 0; i < path.length; i += 1) {
      const step = path[i];
      if (step.dir === 0 || step.dir === 2) grid.usedH.add(step.x, step.y);
      else grid.usedV.add(step.x, step.y);
      if (i + 1 < path.length && path[i + 1].dir !== step.dir) points.push({ x: grid.centreX(step.x), y: grid.centreY(step.y) });
    }
    outcome.routes.set(item.rel.id, { rel: item.rel, points, from: item.from, to: item.to, fromAt: item.fromAt, toAt: item.toAt });
  }
  return outcome;
}

function planRoutes(view = currentView(), geometry = state.geometry, keep = (rel) => !!relById(rel.id)) {
  if (!view || !geometry) return { routes: [], skipped: 0 };
  const outcome = runToEnd(planSteps(view, geometry, keep));
  return { routes: [...outcome.routes.values()], skipped: outcome.skipped };
}

// The key of a large view is long, and the canvas asks for it on every redraw (a pan, a hover):
// it is made again only for a new geometry or a new snapshot, which is when it can change.
let routeKeyMemo = { geometry: null, snap: null, view: null, key: '' };

function routeKey(view, geometry) {
  const memo = routeKeyMemo;
  // A drag's geometry is patched in place, so its key is always made afresh.
  if (memo.geometry === geometry && memo.snap === state.snap && memo.view === view && geometry !== state.dragGeometry) return memo.key;
  const key = freshRouteKey(view, geometry);
  routeKeyMemo = { geometry, snap: state.snap, view, key };
  return key;
}

function freshRouteKey(view, geometry) {
  const boxes = [];
  for (const [id, r] of geometry.rects) if (!r.boundary) boxes.push(`${id}:${Math.round(r.x)},${Math.round(r.y)},${Math.round(r.w)},${Math.round(r.h)}`);
  const lines = viewRelationships(geometry).map((rel) => (isHandShaped(rel, view) ? `${rel.id}!` : rel.id));
  return `${view.id}|${boxes.join(';')}|${lines.join(';')}`;
}

function routingPaused(view) {
  const sequence = pageFunction('isSequence');
  if (sequence && sequence(view)) return true;
  return state.drag?.mode === 'move' && !!state.drag.moved;
}

// Runs a plan for at most the slice's time; the rest goes on in later tasks, and the canvas is
// drawn again when it is done. A job whose key is no longer wanted stops at its next pause.
function advanceJob(job) {
  const began = performance.now();
  const until = began + ROUTE_SLICE_MS;
  let longestStep = 0;
  for (;;) {
    if (routeJob !== job) return false;
    const stepBegan = performance.now();
    const { done, value } = job.steps.next();
    const now = performance.now();
    longestStep = Math.max(longestStep, now - stepBegan);
    job.longest = Math.max(job.longest || 0, now - began);
    if (done) {
      routeCache = { key: job.key, routes: value.routes, skipped: value.skipped };
      routeJob = null;
      for (const resolve of job.waiting) resolve(value);
      return true;
    }
    // The slice ends early rather than let a step as long as its longest yet carry it past.
    if (now + longestStep >= until) {
      setTimeout(() => {
        if (advanceJob(job)) renderCanvas();
      }, 0);
      return false;
    }
  }
}

function liveRoutes(view = currentView(), geometry = state.geometry) {
  if (!view || !geometry || !routesLive(view) || routingPaused(view)) return null;
  const key = routeKey(view, geometry);
  if (routeCache.key === key) return routeCache.routes;
  if (routeJob?.key === key) return null;
  routeJob = { key, steps: planSteps(view, geometry, routeKeep(view)), waiting: [] };
  return advanceJob(routeJob) ? routeCache.routes : null;
}

// The routes of the open view once any plan under way is done.
function routesSettled() {
  if (!routeJob) return Promise.resolve(routeCache);
  const job = routeJob;
  return new Promise((resolve) => job.waiting.push(() => resolve(routeCache)));
}

function savedRouteOps(view) {
  const onView = new Set(view.nodes.map((node) => node.element));
  const marked = (state.snap?.model?.relationships || []).filter((rel) => rel.properties?.[PROPERTY_KEYS.styleRouted] === '1' && onView.has(rel.source));
  const viewOp = { op: 'update_view', id: view.id, properties: {} };
  for (const rel of marked) if (`points.${rel.id}` in (view.properties || {})) viewOp.properties[`points.${rel.id}`] = '';
  const relOps = marked.map((rel) => ({
    op: 'update_relationship',
    id: rel.id,
    patch: { properties: { [PROPERTY_KEYS.styleFrom]: '', [PROPERTY_KEYS.styleTo]: '', [PROPERTY_KEYS.styleFromAt]: '', [PROPERTY_KEYS.styleToAt]: '', [PROPERTY_KEYS.styleRouted]: '' } },
  }));
  return { viewOps: Object.keys(viewOp.properties).length ? [viewOp] : [], relOps };
}

async function routeAroundBoxes() {
  const view = currentView();
  if (!view || !state.geometry) return;
  const started = performance.now();
  routeCache = { key: null, routes: new Map(), skipped: 0 };
  routeJob = null;
  const { viewOps, relOps } = savedRouteOps(view);
  await applyBatch([...viewOps, ...relOps, { op: 'update_view', id: view.id, properties: { [LINES_ROUTE_KEY]: 'around' } }], 'Route lines around boxes');
  const settled = await routesSettled();
  const n = settled.routes.size;
  const ms = Math.round(performance.now() - started);
  toast(`${n} line${n === 1 ? '' : 's'} routed around the boxes in ${ms} ms. They follow when you move boxes or lay out again.`);
}

async function clearRoutes() {
  const view = currentView();
  if (!view) return;
  const properties = { [LINES_ROUTE_KEY]: '' };
  for (const key of Object.keys(view.properties || {})) if (key.startsWith('points.')) properties[key] = '';
  const { relOps } = savedRouteOps(view);
  await applyBatch([{ op: 'update_view', id: view.id, properties }, ...relOps], 'Stop routing lines');
  toast('Lines are back to automatic paths');
}

const hover = { timer: null, moved: [], lit: [], shown: false, target: null, ends: null };

// The layers whose groups a lit trace fades. Each carries the mark the fade's style rules are
// keyed on, so the trace restyles what it fades and what it lights, not the whole drawing.
const HOVER_DIMMED = ['layer-bounds', 'layer-edges', 'layer-nodes', 'layer-labels'];

function markDimmed(on) {
  for (const id of HOVER_DIMMED) document.getElementById(id)?.classList.toggle('hover-dim', on);
}

function clearHoverTrace() {
  clearTimeout(hover.timer);
  hover.timer = null;
  for (const { node, parent, next } of hover.moved) {
    if (!node.isConnected) continue;
    parent.insertBefore(node, next && next.parentNode === parent ? next : null);
  }
  hover.moved = [];
  if (hover.shown) {
    document.getElementById('canvas')?.classList.remove('hover-trace');
    markDimmed(false);
  }
  for (const lit of hover.lit) lit.classList.remove('hot');
  hover.lit = [];
  hover.shown = false;
  hover.target = null;
  hover.ends = null;
}

// Whether the pointer's resting place may light a trace now. A picture being exported is
// drawn on the canvas and must not come out lit.
function hoverAllowed() {
  return inputPrefs().hoverTrace !== 'off' && !state.drag && !state.highlight && !state.exporting;
}

function hoverTrace(elementId, relId) {
  clearHoverTrace();
  if (!elementId && !relId) return;
  const svg = document.getElementById('canvas');
  if (!svg) return;
  const lit = new Set();
  const ends = new Set();
  if (relId) {
    lit.add(relId);
    const rel = relById(relId);
    if (rel) ends.add(rel.source).add(rel.target);
  } else {
    for (const line of document.querySelectorAll('#layer-edges [data-rel]')) {
      const rel = relById(line.dataset.rel);
      if (rel && (rel.source === elementId || rel.target === elementId)) {
        lit.add(rel.id);
        ends.add(rel.source).add(rel.target);
      }
    }
    if (!lit.size) return;
    ends.add(elementId);
  }
  hover.target = { id: elementId, rel: relId };
  hover.ends = ends;
  const front = document.getElementById('layer-front');
  const edges = document.getElementById('layer-edges');
  const labels = document.getElementById('layer-labels');
  svg.classList.add('hover-trace');
  markDimmed(true);
  for (const part of [...svg.querySelectorAll('[data-rel]')]) {
    if (!lit.has(part.dataset.rel)) continue;
    part.classList.add('hot');
    hover.lit.push(part);
    if (front && (part.parentNode === edges || part.parentNode === labels)) {
      hover.moved.push({ node: part, parent: part.parentNode, next: part.nextSibling });
      front.append(part);
    }
  }
  for (const box of document.querySelectorAll('#layer-nodes [data-id]')) {
    if (!ends.has(box.dataset.id)) continue;
    box.classList.add('hot');
    hover.lit.push(box);
  }
  hover.shown = true;
}

function hoverTarget(event) {
  const box = event.target.closest?.('#layer-nodes [data-id]');
  if (box) return { id: box.dataset.id, rel: null };
  const line = event.target.closest?.('[data-rel]');
  return line ? { id: null, rel: line.dataset.rel } : null;
}

function watchHover() {
  const svg = document.getElementById('canvas');
  if (!svg) return;
  const cameOver = (event) => {
    if (!hoverAllowed()) return;
    const target = hoverTarget(event);
    clearTimeout(hover.timer);
    // A drag or a highlight may have begun while the timer ran.
    if (target) hover.timer = setTimeout(() => (hoverAllowed() ? hoverTrace(target.id, target.rel) : clearHoverTrace()), HOVER_SHOW_MS);
    else if (hover.shown) hover.timer = setTimeout(clearHoverTrace, HOVER_CLEAR_MS);
    else hover.timer = null;
  };
  // A press hands the pointer to the canvas until it is let go (a drag's pointer capture), and
  // letting go brings it back over what lies under it as if it had just come there. It has not
  // moved: the box just pressed lights its lines again only once the pointer moves on it.
  let pressed = null;
  const stillPressed = (event) => pressed && event.clientX === pressed.x && event.clientY === pressed.y;
  svg.addEventListener('pointerover', (event) => {
    if (!stillPressed(event)) cameOver(event);
    else pressed.cameBack = true;
  });
  svg.addEventListener('pointermove', (event) => {
    if (!pressed || stillPressed(event)) return;
    const cameBack = pressed.cameBack;
    pressed = null;
    if (cameBack) cameOver(event);
  });
  // A wheel brings another box under the pointer, which then has come over it.
  svg.addEventListener('wheel', () => {
    pressed = null;
  }, { passive: true });
  svg.addEventListener('pointerleave', () => {
    pressed = null;
    clearHoverTrace();
  });
  svg.addEventListener('pointerdown', (event) => {
    pressed = { x: event.clientX, y: event.clientY, cameBack: false };
    clearHoverTrace();
  }, { capture: true });
}

// A drawing pass that put up the lit lines or boxes anew would leave the layers faded with
// nothing lit: the trace is lit again on what now stands where the pointer rests. When only
// boxes were drawn again (a change of selection), those boxes take their mark back, and the
// lines and the layers' fade stay as they are.
function relightHoverTrace() {
  if (!hover.shown) return;
  // A box drawn again in place keeps its element and loses its mark.
  const gone = hover.lit.filter((part) => !part.isConnected || !part.classList.contains('hot'));
  if (!gone.length) return;
  if (!hoverAllowed()) {
    clearHoverTrace();
    return;
  }
  if (gone.some((part) => part.dataset.rel !== undefined)) {
    hoverTrace(hover.target.id, hover.target.rel);
    return;
  }
  hover.lit = hover.lit.filter((part) => !gone.includes(part));
  for (const part of gone) {
    const box = document.querySelector(`#layer-nodes [data-id="${CSS.escape(part.dataset.id)}"]`);
    if (!box || !hover.ends.has(box.dataset.id)) continue;
    box.classList.add('hot');
    hover.lit.push(box);
  }
}

defineFeature('hover-trace', { renderers: [{ order: 200, on: ['drawn'], render: relightHoverTrace }] });

if (typeof document !== 'undefined') {
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', watchHover);
  else watchHover();
}
