// The grid and the search of the line routing, built into js/route-search.wasm for the pages and
// run by the page's worker (js/route-worker.js) or by the page itself in slices; js/route-search.js
// drives both.
//
// Freestanding: no C library, one arena over the module's memory that a planning run fills from
// its start and the next run begins again at. The page fills the boxes and the lines' end cells
// in, steps the run, and reads each line's corners out.
//
// The grid of a large laid-out view is tens of millions of cells, so nothing here is sized by the
// whole grid: the box marks, the placed-line counters and the search's best costs live in tiles
// of 32 x 32 cells made only where something touches them.
//
// Which of several equally good paths a line takes is decided by the open set's order among equal
// priorities, so the heap's rules and the order the neighbours are pushed in are kept exactly as
// the routes were first planned with: push sifts up past parents of strictly greater priority,
// pop sends the hole down the smaller children (the right one only when strictly smaller) and
// lets the last entry climb back past parents not strictly smaller than itself.

#include <stddef.h>
#include <stdint.h>

#define EXPORT(name) __attribute__((export_name(name)))

enum {
    TILE_SHIFT = 5,
    TILE = 1 << TILE_SHIFT,
    TILE_MASK = TILE - 1,
    TILE_CELLS = TILE * TILE,
    SEARCH_TILES_KEPT = 1024,
    SEARCH_LIMIT = 400000,
    BOX_MARGIN = 8,
    STEP = 20,
    PAGE = 65536,
};

// Grids whose tile count passes this find their tiles by key rather than in a flat table.
#define TILE_TABLE_MAX (1 << 22)

// ---------------------------------------------------------------------------------------------
// Memory: one arena, which a planning run fills from its start. Blocks start on 64-byte
// boundaries, the size of a stretch of memory the processor fetches at once.

extern unsigned char __heap_base;
static uintptr_t arena_top;

static void* take(size_t bytes) {
    uintptr_t at = (arena_top + 63) & ~(uintptr_t)63;
    uintptr_t end = at + bytes;
    size_t have = __builtin_wasm_memory_size(0) * PAGE;
    if (end > have) {
        // Growing the memory costs the engine far more than the bytes, so it grows by at least
        // a quarter of what it holds (and 4 MiB) at a time, not by the block just asked for.
        size_t pages = (end - have + PAGE - 1) / PAGE;
        size_t least = have / PAGE / 4 > 64 ? have / PAGE / 4 : 64;
        if (pages < least) pages = least;
        if (__builtin_wasm_memory_grow(0, pages) == (size_t)-1 &&
            __builtin_wasm_memory_grow(0, (end - have + PAGE - 1) / PAGE) == (size_t)-1)
            __builtin_trap();
    }
    arena_top = end;
    return (void*)at;
}

static void* take_copy(const void* from, size_t had, size_t bytes) {
    void* to = take(bytes);
    if (had) __builtin_memcpy(to, from, had);
    return to;
}

// ---------------------------------------------------------------------------------------------
// Where each tile is kept: an index per tile key, flat or hashed.

typedef struct {
    int64_t across;
    int32_t* flat;
    // Keyed form: open addressing, -1 for an empty key.
    int64_t* keys;
    int32_t* values;
    uint32_t capacity;
    uint32_t used;
} TileTable;

static void table_init(TileTable* table, int32_t cols, int32_t rows) {
    table->across = ((int64_t)cols + TILE - 1) >> TILE_SHIFT;
    int64_t count = table->across * (((int64_t)rows + TILE - 1) >> TILE_SHIFT);
    table->keys = 0;
    table->values = 0;
    table->capacity = 0;
    table->used = 0;
    if (count <= TILE_TABLE_MAX) {
        table->flat = take((size_t)count * sizeof(int32_t));
        __builtin_memset(table->flat, 0xff, (size_t)count * sizeof(int32_t));
    } else {
        table->flat = 0;
        table->capacity = 1024;
        table->keys = take(table->capacity * sizeof(int64_t));
        table->values = take(table->capacity * sizeof(int32_t));
        __builtin_memset(table->keys, 0xff, table->capacity * sizeof(int64_t));
    }
}

static inline int64_t key_of(const TileTable* table, int32_t x, int32_t y) {
    return (int64_t)(y >> TILE_SHIFT) * table->across + (x >> TILE_SHIFT);
}

static inline uint32_t slot_of(int64_t key, uint32_t capacity) {
    uint64_t mixed = (uint64_t)key * 0x9e3779b97f4a7c15ull;
    return (uint32_t)(mixed >> 32) & (capacity - 1);
}

static int32_t table_find(const TileTable* table, int64_t key) {
    if (table->flat) return table->flat[key];
    for (uint32_t at = slot_of(key, table->capacity);; at = (at + 1) & (table->capacity - 1)) {
        if (table->keys[at] == key) return table->values[at];
        if (table->keys[at] < 0) return -1;
    }
}

static void table_place(TileTable* table, int64_t key, int32_t value);

static void table_grow(TileTable* table) {
    int64_t* keys = table->keys;
    int32_t* values = table->values;
    uint32_t capacity = table->capacity;
    table->capacity = capacity * 2;
    table->used = 0;
    table->keys = take(table->capacity * sizeof(int64_t));
    table->values = take(table->capacity * sizeof(int32_t));
    __builtin_memset(table->keys, 0xff, table->capacity * sizeof(int64_t));
    for (uint32_t at = 0; at < capacity; at += 1)
        if (keys[at] >= 0) table_place(table, keys[at], values[at]);
}

// Keyed tables only gain keys: a search state lets all its tiles go at once (`table_clear`).
static void table_place(TileTable* table, int64_t key, int32_t value) {
    if (table->flat) {
        table->flat[key] = value;
        return;
    }
    if (2 * (table->used + 1) > table->capacity) table_grow(table);
    uint32_t at = slot_of(key, table->capacity);
    while (table->keys[at] >= 0 && table->keys[at] != key) at = (at + 1) & (table->capacity - 1);
    if (table->keys[at] < 0) table->used += 1;
    table->keys[at] = key;
    table->values[at] = value;
}

static void table_clear(TileTable* table, int64_t key) {
    if (table->flat) table->flat[key] = -1;
    else if (table->used) {
        __builtin_memset(table->keys, 0xff, table->capacity * sizeof(int64_t));
        table->used = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// The grid: per cell its box mark (0 free, 1 a box's margin, 2 inside a box), the placed lines
// running through it horizontally and vertically, and what a step into it costs beyond its turn,
// horizontally then vertically. Each kind is made in a tile only once something writes it.

typedef struct {
    uint8_t* blocked;
    uint16_t* used_h;
    uint16_t* used_v;
    int32_t* steps;
} GridTile;

typedef struct {
    double x0, y0;
    int32_t cols, rows;
    TileTable table;
    GridTile* tiles;
    int32_t count, capacity;
} Grid;

static inline int32_t cell_x(const Grid* grid, double x) { return (int32_t)__builtin_floor((x - grid->x0) / STEP); }

static inline int32_t cell_y(const Grid* grid, double y) { return (int32_t)__builtin_floor((y - grid->y0) / STEP); }

static inline int32_t in_tile(int32_t x, int32_t y) { return ((y & TILE_MASK) << TILE_SHIFT) | (x & TILE_MASK); }

static GridTile* grid_tile(const Grid* grid, int64_t key) {
    int32_t at = table_find(&grid->table, key);
    return at < 0 ? 0 : &grid->tiles[at];
}

static GridTile* grid_made(Grid* grid, int32_t x, int32_t y) {
    int64_t key = key_of(&grid->table, x, y);
    int32_t at = table_find(&grid->table, key);
    if (at < 0) {
        if (grid->count == grid->capacity) {
            int32_t capacity = grid->capacity ? grid->capacity * 2 : 256;
            grid->tiles = take_copy(grid->tiles, grid->count * sizeof(GridTile), capacity * sizeof(GridTile));
            grid->capacity = capacity;
        }
        at = grid->count++;
        grid->tiles[at] = (GridTile){0, 0, 0, 0};
        table_place(&grid->table, key, at);
    }
    return &grid->tiles[at];
}

static void* zeroed(size_t bytes) {
    void* block = take(bytes);
    __builtin_memset(block, 0, bytes);
    return block;
}

// A cell's step costs made again from its mark and its counters: a step along the placed lines
// costs 10 for each of them, one across them 1, and one into a box 400 (4 into its margin). The
// end cell is never charged for a box, so the search reads the counters there itself.
static void restep(Grid* grid, int32_t x, int32_t y) {
    GridTile* tile = grid_made(grid, x, y);
    if (!tile->steps) tile->steps = zeroed(TILE_CELLS * 2 * sizeof(int32_t));
    int32_t at = in_tile(x, y);
    int32_t mark = tile->blocked ? tile->blocked[at] : 0;
    int32_t box = mark == 2 ? 400 : mark == 1 ? 4 : 0;
    int32_t along = tile->used_h ? tile->used_h[at] : 0;
    int32_t down = tile->used_v ? tile->used_v[at] : 0;
    tile->steps[at << 1] = 10 * along + down + box;
    tile->steps[(at << 1) + 1] = 10 * down + along + box;
}

static void mark_rect(Grid* grid, double x, double y, double w, double h, double grow, uint8_t value) {
    int32_t fx = cell_x(grid, x - grow);
    int32_t fy = cell_y(grid, y - grow);
    int32_t tx = cell_x(grid, x + w + grow);
    int32_t ty = cell_y(grid, y + h + grow);
    if (fx < 0) fx = 0;
    if (fy < 0) fy = 0;
    if (tx > grid->cols - 1) tx = grid->cols - 1;
    if (ty > grid->rows - 1) ty = grid->rows - 1;
    for (int32_t cy = fy; cy <= ty; cy += 1) {
        for (int32_t cx = fx; cx <= tx; cx += 1) {
            GridTile* tile = grid_made(grid, cx, cy);
            if (!tile->blocked) tile->blocked = zeroed(TILE_CELLS);
            int32_t at = in_tile(cx, cy);
            if (tile->blocked[at] < value) tile->blocked[at] = value;
            restep(grid, cx, cy);
        }
    }
}

static void count_line(Grid* grid, int32_t x, int32_t y, int horizontal) {
    GridTile* tile = grid_made(grid, x, y);
    uint16_t** counts = horizontal ? &tile->used_h : &tile->used_v;
    if (!*counts) *counts = zeroed(TILE_CELLS * sizeof(uint16_t));
    int32_t at = in_tile(x, y);
    if ((*counts)[at] < 0xffff) (*counts)[at] += 1;
    restep(grid, x, y);
}

static int32_t used_at(const Grid* grid, int32_t x, int32_t y, int horizontal) {
    const GridTile* tile = grid_tile(grid, key_of(&grid->table, x, y));
    const uint16_t* counts = !tile ? 0 : horizontal ? tile->used_h : tile->used_v;
    return counts ? counts[in_tile(x, y)] : 0;
}

// Read where a cell's tile has no step costs: nothing marked there and no line placed through it.
static const int32_t NO_STEPS[TILE_CELLS * 2];

// ---------------------------------------------------------------------------------------------
// The search's best cost and previous state per (cell, direction), in tiles reused by every line
// of a run: a tile written for an earlier line counts as fresh (unreached) again.
//
// A state is numbered by its tile's place in `tiles` and its slot there, (cell in tile) x 4 +
// direction, so taking a state from the open set finds its tile without a look-up, and each tile
// keeps the places of its four neighbours once it has needed them. The numbering decides nothing:
// the open set orders its states by priority alone.
//
// Costs are kept in 32 bits; a line whose costs or priorities would pass them starts again with
// 64-bit ones for the rest of the run, which finds what it would have found.

typedef struct {
    int64_t key;
    int32_t x0, y0;
    uint32_t line;
    int32_t links[4];
    const int32_t* steps;
    void* best;
    // The direction the state before each state was entered by, or NO_STATE for the start: that
    // state's cell is the one behind, so a byte says which state it is.
    uint8_t* came;
} SearchTile;

typedef struct {
    int64_t priority;
    int32_t state;
    int32_t unused;
} WideEntry;

typedef struct {
    TileTable table;
    SearchTile** tiles;
    int32_t count, capacity;
    SearchTile** spare;
    int32_t spares, spare_capacity;
    uint32_t line;
    int wide;
    int32_t size;
    int32_t heap_capacity;
    int32_t* heap;
    WideEntry* wide_heap;
    int32_t expansions;
    // Where the heap's reads ahead go, so that they are made.
    int64_t ahead;
} Search;

static Grid grid;
static Search search;

static void search_init(void) {
    table_init(&search.table, grid.cols, grid.rows);
    search.tiles = 0;
    search.count = search.capacity = 0;
    search.spare = 0;
    search.spares = search.spare_capacity = 0;
    search.line = 0;
    search.wide = 0;
    search.size = 0;
    search.heap_capacity = 8192;
    search.heap = take((size_t)search.heap_capacity * 2 * sizeof(int32_t));
    search.wide_heap = 0;
    search.expansions = 0;
}

static void keep_spare(SearchTile* tile) {
    if (search.spares == search.spare_capacity) {
        int32_t capacity = search.spare_capacity ? search.spare_capacity * 2 : 1024;
        search.spare = take_copy(search.spare, search.spares * sizeof(SearchTile*), capacity * sizeof(SearchTile*));
        search.spare_capacity = capacity;
    }
    search.spare[search.spares++] = tile;
}

// Tiles left from earlier lines are dropped once there are many, so a run over a huge grid
// holds about what one search touches rather than everything every line touched; their memory
// is kept for the tiles made next.
static void search_begin(void) {
    if (search.count > SEARCH_TILES_KEPT) {
        for (int32_t i = 0; i < search.count; i += 1) {
            table_clear(&search.table, search.tiles[i]->key);
            keep_spare(search.tiles[i]);
        }
        search.count = 0;
    }
    search.line += 1;
    search.size = 0;
    search.expansions = 0;
}

// From now on 64-bit costs: the 32-bit tiles made so far are let go.
static void search_widen(void) {
    for (int32_t i = 0; i < search.count; i += 1) table_clear(&search.table, search.tiles[i]->key);
    search.count = 0;
    search.spares = 0;
    search.wide = 1;
    search.size = 0;
    if (!search.wide_heap) search.wide_heap = take((size_t)search.heap_capacity * sizeof(WideEntry));
}

// A previous state is read only where a best cost was written with it, so only the costs need
// making fresh. The grid changes only between lines, so its step costs are taken here.
static void freshen(SearchTile* tile) {
    if (tile->line == search.line) return;
    tile->line = search.line;
    __builtin_memset(tile->best, 0x7f, TILE_CELLS * 4 * (search.wide ? sizeof(int64_t) : sizeof(int32_t)));
    const GridTile* cells = grid_tile(&grid, tile->key);
    tile->steps = cells && cells->steps ? cells->steps : NO_STEPS;
}

// The place of the tile at a tile key, made fresh for this line.
static int32_t place_of(int64_t key) {
    int32_t at = table_find(&search.table, key);
    if (at < 0) {
        if (search.count == search.capacity) {
            int32_t capacity = search.capacity ? search.capacity * 2 : 1024;
            search.tiles = take_copy(search.tiles, search.count * sizeof(SearchTile*), capacity * sizeof(SearchTile*));
            search.capacity = capacity;
        }
        at = search.count++;
        SearchTile* tile;
        if (search.spares) tile = search.spare[--search.spares];
        else {
            tile = take(sizeof(SearchTile));
            tile->best = take(TILE_CELLS * 4 * (search.wide ? sizeof(int64_t) : sizeof(int32_t)));
            tile->came = take(TILE_CELLS * 4);
        }
        tile->key = key;
        tile->x0 = (int32_t)(key % search.table.across) << TILE_SHIFT;
        tile->y0 = (int32_t)(key / search.table.across) << TILE_SHIFT;
        tile->line = 0;
        for (int d = 0; d < 4; d += 1) tile->links[d] = -1;
        table_place(&search.table, key, at);
        search.tiles[at] = tile;
    }
    freshen(search.tiles[at]);
    return at;
}

// The place of the tile beside the one at `at` in direction `dir`, fresh for this line.
static int32_t beside(int32_t at, int dir, int32_t nx, int32_t ny) {
    SearchTile* tile = search.tiles[at];
    int32_t next = tile->links[dir];
    if (next < 0) {
        next = place_of(key_of(&search.table, nx, ny));
        tile->links[dir] = next;
        search.tiles[next]->links[(dir + 2) & 3] = at;
    } else freshen(search.tiles[next]);
    return next;
}

static void heap_grow(void) {
    int32_t capacity = search.heap_capacity * 2;
    search.heap = take_copy(search.heap, (size_t)search.heap_capacity * 2 * sizeof(int32_t),
                            (size_t)capacity * 2 * sizeof(int32_t));
    if (search.wide_heap)
        search.wide_heap = take_copy(search.wide_heap, (size_t)search.heap_capacity * sizeof(WideEntry),
                                     (size_t)capacity * sizeof(WideEntry));
    search.heap_capacity = capacity;
}

// What a stretch of expanding comes to.
enum { PAUSED, FOUND, FAILED, TOO_DEAR };

// The steps of the four directions: right, down, left, up.
static const int32_t DX[4] = {1, 0, -1, 0};
static const int32_t DY[4] = {0, 1, 0, -1};
enum { NO_STATE = 4 };

// The line being searched: its start and end, and the cost of a horizontal and a vertical step
// into the end cell beyond its turn.
typedef struct {
    int32_t sx, sy, sdir, ex, ey, edir;
    int32_t end_steps[2];
    int32_t found;
} Line;

static Line line;

static inline int32_t distance(int32_t x, int32_t y, int32_t ex, int32_t ey) {
    int32_t dx = x - ex;
    int32_t dy = y - ey;
    return (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
}

// The expanding, once with 32-bit costs and once with 64-bit ones.
#define COST int32_t
#define UNREACHED 0x7f7f7f7f
#define PRIORITY_MAX 0x7fffffffll
#define HEAP int32_t
#define HEAP_BASE search.heap
#define HEAP_PRIORITY(i) heap[2 * (i)]
#define HEAP_STATE(i) heap[2 * (i) + 1]
#define EXPAND expand_narrow
#define PUSH push_narrow
#define POP pop_narrow
#include "route_search_expand.inc"

#define COST int64_t
#define UNREACHED 0x7f7f7f7f7f7f7f7fll
#define PRIORITY_MAX 0x7fffffffffffffffll
#define HEAP WideEntry
#define HEAP_BASE search.wide_heap
#define HEAP_PRIORITY(i) heap[i].priority
#define HEAP_STATE(i) heap[i].state
#define EXPAND expand_wide
#define PUSH push_wide
#define POP pop_wide
#include "route_search_expand.inc"

// ---------------------------------------------------------------------------------------------
// A planning run: the boxes marked on the grid, then each line in the order given against the
// boxes and the lines placed before it.

typedef struct {
    int32_t x, y, dir;
} PathStep;

static struct {
    int32_t boxes, lines;
    double* box_data;
    int32_t* ends;
    // Per line: where its corners begin in `corners` and how many numbers they are, or -1 for a
    // line whose search failed.
    int32_t* corner_at;
    int32_t* corner_count;
    double* corners;
    int32_t corners_used, corners_capacity;
    PathStep* path;
    int32_t path_capacity;
    int32_t marked;
    int32_t next_line;
    int searching;
} run;

// Makes room for a run of `boxes` boxes and `lines` lines on the grid placed at (x0, y0); gives
// where the boxes go (x, y, w, h each, as doubles) and, after them, the lines' end cells (sx, sy,
// sdir, ex, ey, edir each, as 32-bit whole numbers).
EXPORT("plan_begin")
double* plan_begin(double x0, double y0, int32_t cols, int32_t rows, int32_t boxes, int32_t lines) {
    arena_top = (uintptr_t)&__heap_base;
    grid.x0 = x0;
    grid.y0 = y0;
    grid.cols = cols;
    grid.rows = rows;
    table_init(&grid.table, cols, rows);
    grid.tiles = 0;
    grid.count = grid.capacity = 0;
    search_init();
    run.boxes = boxes;
    run.lines = lines;
    run.box_data = take((size_t)boxes * 4 * sizeof(double));
    run.ends = take((size_t)lines * 6 * sizeof(int32_t) + 8);
    run.corner_at = take((size_t)lines * sizeof(int32_t) + 8);
    run.corner_count = take((size_t)lines * sizeof(int32_t) + 8);
    run.corners_capacity = 4096;
    run.corners = take(run.corners_capacity * sizeof(double));
    run.corners_used = 0;
    run.path_capacity = 4096;
    run.path = take(run.path_capacity * sizeof(PathStep));
    run.marked = 0;
    run.next_line = 0;
    run.searching = 0;
    return run.box_data;
}

EXPORT("plan_ends")
int32_t* plan_ends(void) { return run.ends; }

EXPORT("plan_corner_at")
int32_t* plan_corner_at(void) { return run.corner_at; }

EXPORT("plan_corner_count")
int32_t* plan_corner_count(void) { return run.corner_count; }

EXPORT("plan_corners")
double* plan_corners(void) { return run.corners; }

static void start_line(void) {
    search_begin();
    int32_t at = place_of(key_of(&search.table, line.sx, line.sy));
    int32_t slot = (in_tile(line.sx, line.sy) << 2) | line.sdir;
    SearchTile* tile = search.tiles[at];
    int32_t state = (at << 12) | slot;
    int64_t priority = distance(line.sx, line.sy, line.ex, line.ey);
    tile->came[slot] = NO_STATE;
    if (search.wide) {
        ((int64_t*)tile->best)[slot] = 0;
        push_wide(priority, state);
    } else {
        ((int32_t*)tile->best)[slot] = 0;
        push_narrow(priority, state);
    }
}

static void add_corner(double value) {
    if (run.corners_used == run.corners_capacity) {
        int32_t capacity = run.corners_capacity * 2;
        run.corners = take_copy(run.corners, run.corners_used * sizeof(double), capacity * sizeof(double));
        run.corners_capacity = capacity;
    }
    run.corners[run.corners_used++] = value;
}

// The path ending in the found state counted on the grid, and its corners: the centres of the
// cells where its direction changes.
static void place_path(void) {
    int32_t length = 0;
    const SearchTile* tile = search.tiles[(uint32_t)line.found >> 12];
    int32_t slot = line.found & 4095;
    PathStep step = {tile->x0 + ((slot >> 2) & TILE_MASK), tile->y0 + (slot >> (2 + TILE_SHIFT)), slot & 3};
    for (;;) {
        if (length + 1 >= run.path_capacity) {
            int32_t capacity = run.path_capacity * 2;
            run.path = take_copy(run.path, length * sizeof(PathStep), capacity * sizeof(PathStep));
            run.path_capacity = capacity;
        }
        run.path[length++] = step;
        int32_t came = tile->came[slot];
        if (came == NO_STATE) break;
        step.x -= DX[step.dir];
        step.y -= DY[step.dir];
        step.dir = came;
        tile = search.tiles[table_find(&search.table, key_of(&search.table, step.x, step.y))];
        slot = (in_tile(step.x, step.y) << 2) | came;
    }
    for (int32_t i = 0, j = length - 1; i < j; i += 1, j -= 1) {
        PathStep swap = run.path[i];
        run.path[i] = run.path[j];
        run.path[j] = swap;
    }
    if (run.path[length - 1].dir != line.edir) run.path[length++] = (PathStep){line.ex, line.ey, line.edir};
    int32_t line_at = run.next_line;
    run.corner_at[line_at] = run.corners_used;
    for (int32_t i = 0; i < length; i += 1) {
        PathStep step = run.path[i];
        count_line(&grid, step.x, step.y, step.dir == 0 || step.dir == 2);
        if (i + 1 < length && run.path[i + 1].dir != step.dir) {
            add_corner(grid.x0 + (step.x + 0.5) * STEP);
            add_corner(grid.y0 + (step.y + 0.5) * STEP);
        }
    }
    run.corner_count[line_at] = run.corners_used - run.corner_at[line_at];
}

static void line_failed(void) {
    run.corner_at[run.next_line] = 0;
    run.corner_count[run.next_line] = -1;
}

// Gives the cell (x, y) `along` placed lines running through it horizontally and `down`
// vertically, as if lines had been placed there: before the run's first search, for a search
// over a grid crowded as no drawing of a test's size could crowd it.
EXPORT("plan_crowd")
void plan_crowd(int32_t x, int32_t y, int32_t along, int32_t down) {
    GridTile* tile = grid_made(&grid, x, y);
    if (!tile->used_h) tile->used_h = zeroed(TILE_CELLS * sizeof(uint16_t));
    if (!tile->used_v) tile->used_v = zeroed(TILE_CELLS * sizeof(uint16_t));
    tile->used_h[in_tile(x, y)] = (uint16_t)along;
    tile->used_v[in_tile(x, y)] = (uint16_t)down;
    restep(&grid, x, y);
}

// Goes on with the run for about `budget` expansions (or 64 boxes marked); gives 1 once every
// line is searched, else 0.
EXPORT("plan_step")
int32_t plan_step(int32_t budget) {
    if (run.marked < 2 * run.boxes) {
        for (int32_t n = 0; n < 64 && run.marked < 2 * run.boxes; n += 1, run.marked += 1) {
            if (run.marked < run.boxes) {
                const double* box = &run.box_data[4 * run.marked];
                mark_rect(&grid, box[0], box[1], box[2], box[3], BOX_MARGIN, 1);
            } else {
                const double* box = &run.box_data[4 * (run.marked - run.boxes)];
                double w = box[2] - 20 > 0 ? box[2] - 20 : 0;
                double h = box[3] - 20 > 0 ? box[3] - 20 : 0;
                mark_rect(&grid, box[0] + 10, box[1] + 10, w, h, 0, 2);
            }
        }
        return 0;
    }
    int32_t until = budget;
    while (run.next_line < run.lines) {
        if (!run.searching) {
            const int32_t* end = &run.ends[6 * run.next_line];
            line = (Line){end[0], end[1], end[2], end[3], end[4], end[5], {0, 0}, -1};
            if (line.sx < 0 || line.sy < 0 || line.sx >= grid.cols || line.sy >= grid.rows || line.ex < 0 ||
                line.ey < 0 || line.ex >= grid.cols || line.ey >= grid.rows) {
                line_failed();
                run.next_line += 1;
                continue;
            }
            int32_t along = used_at(&grid, line.ex, line.ey, 1);
            int32_t down = used_at(&grid, line.ex, line.ey, 0);
            line.end_steps[0] = 10 * along + down;
            line.end_steps[1] = 10 * down + along;
            start_line();
            run.searching = 1;
        }
        int32_t before = search.expansions;
        int outcome = search.wide ? expand_wide(until) : expand_narrow(until);
        until -= search.expansions - before;
        if (outcome == TOO_DEAR) {
            search_widen();
            start_line();
            continue;
        }
        if (outcome == PAUSED) return 0;
        if (outcome == FOUND) place_path();
        else line_failed();
        run.searching = 0;
        run.next_line += 1;
        if (until <= 0) return run.next_line == run.lines;
    }
    return 1;
}
