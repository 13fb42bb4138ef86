// Lines routed around boxes, in headless Chromium through the real program: the routes a small
// view gets, which lines keep their own shape, switching routing on and off as single history
// steps, a drawing far larger than the page could hold cell by cell, and the hover trace.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgram, launchBrowser, openPage, waitReady } from './harness.mjs';

let program;
let browser;
let page;

before(async () => {
  program = await startProgram();
  browser = await launchBrowser();
  page = (await openPage(browser, program.address, { viewport: { width: 1400, height: 900 } })).page;
  assert.equal(await waitReady(page), 'true');
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

// A new view holding `boxes` ({name, x, y}) and `lines` ([from, to] as indexes into the boxes),
// opened with routing switched on. Gives the view's id and the ids of the boxes and lines.
async function routedView(name, boxes, lines, { routed = true } = {}) {
  return page.evaluate(
    async ({ viewName, list, joins, on }) => {
      const view = await ruvekTest.apply({ op: 'add_view', name: viewName, viewpoint: 'custom' });
      ruvekTest.switchView(view);
      const ids = [];
      for (const box of list) ids.push(await ruvekTest.apply({ op: 'add_element', kind: 'service', name: box.name, view, x: box.x, y: box.y, parent: null, patch: null }));
      const rels = [];
      for (const [from, to] of joins) rels.push(await ruvekTest.apply({ op: 'add_relationship', kind: ruvekTest.state.relKind, source: ids[from], target: ids[to], label: '' }));
      if (on) await ruvekTest.apply({ op: 'update_view', id: view, properties: { 'lines.route': 'around' } });
      ruvekTest.fitView();
      ruvekTest.renderCanvas();
      await ruvekTest.routesSettled();
      return { view, ids, rels };
    },
    { viewName: name, list: boxes, joins: lines, on: routed },
  );
}

test('a line between two boxes in a row goes round the box between them, turning on cell centres', async () => {
  const { ids, rels } = await routedView('Row', [
    { name: 'A', x: 0, y: 0 },
    { name: 'B', x: 400, y: 0 },
    { name: 'C', x: 800, y: 0 },
  ], [[0, 2]]);
  const found = await page.evaluate(
    ({ middle, rel }) => {
      const geo = ruvekTest.state.geometry;
      const route = ruvekTest.liveRoutes(ruvekTest.currentView(), geo).get(rel);
      const a = geo.rects.get(route.rel.source);
      const c = geo.rects.get(route.rel.target);
      const s = ruvekTest.sidePoint(a, route.from, 0, route.fromAt);
      const e = ruvekTest.sidePoint(c, route.to, 0, route.toAt);
      const rects = [...geo.rects.values()];
      const x0 = Math.min(...rects.map((r) => r.x)) - 160;
      const y0 = Math.min(...rects.map((r) => r.y)) - 160;
      const drawn = document.querySelector(`#layer-edges [data-rel="${rel}"] .edge-line`)?.getAttribute('d') || '';
      return {
        crossings: ruvekTest.crossesBoxes([s, ...route.points, e], [geo.rects.get(middle)]),
        offCentre: route.points.filter((p) => ((p.x - x0) / 20 - 0.5) % 1 !== 0 || ((p.y - y0) / 20 - 0.5) % 1 !== 0),
        corners: route.points.length,
        drawnThroughCorners: route.points.every((p) => drawn.includes(`${p.x}`)),
      };
    },
    { middle: ids[1], rel: rels[0] },
  );
  assert.equal(found.crossings, 0);
  assert.deepEqual(found.offCentre, []);
  assert.ok(found.corners >= 2, JSON.stringify(found));
  assert.ok(found.drawnThroughCorners);
});

test('two lines leaving one side leave at a third and two thirds, on grid centre lines', async () => {
  const { ids, rels } = await routedView('Fan', [
    { name: 'P', x: 0, y: 0 },
    { name: 'Q', x: 600, y: -300 },
    { name: 'R', x: 600, y: 300 },
  ], [[0, 2], [0, 1]]);
  const found = await page.evaluate(
    ({ source, lines }) => {
      const geo = ruvekTest.state.geometry;
      const routes = ruvekTest.liveRoutes(ruvekTest.currentView(), geo);
      const p = geo.rects.get(source);
      const rects = [...geo.rects.values()];
      const y0 = Math.min(...rects.map((r) => r.y)) - 160;
      return lines.map((id) => {
        const route = routes.get(id);
        const y = ruvekTest.sidePoint(p, route.from, 0, route.fromAt).y;
        return { side: route.from, along: (y - p.y) / p.h, onCentre: ((y - y0) / 20 - 0.5) % 1 === 0, h: p.h };
      });
    },
    { source: ids[0], lines: rels },
  );
  // The line to R was added first but R is lower, so it takes the lower port.
  const [toR, toQ] = found;
  assert.equal(toQ.side, 'right');
  assert.equal(toR.side, 'right');
  assert.ok(toQ.onCentre && toR.onCentre, JSON.stringify(found));
  assert.ok(Math.abs(toQ.along - 1 / 3) * toQ.h <= 10, JSON.stringify(found));
  assert.ok(Math.abs(toR.along - 2 / 3) * toR.h <= 10, JSON.stringify(found));
});

test('lines shaped by hand keep their shape on a routed view; a saved old route does not count', async () => {
  const { view, rels } = await routedView('Hand', [
    { name: 'A', x: 0, y: 0 },
    { name: 'B', x: 400, y: 0 },
    { name: 'C', x: 800, y: 0 },
    { name: 'D', x: 0, y: 300 },
  ], [[0, 2], [0, 3], [1, 3]], { routed: false });
  const [bent, sided, saved] = rels;
  const found = await page.evaluate(
    async ({ viewId, bentId, sidedId, savedId }) => {
      await ruvekTest.applyBatch(
        [
          { op: 'update_view', id: viewId, properties: { [`points.${bentId}`]: '500,300', [`points.${savedId}`]: '300,200' } },
          { op: 'update_relationship', id: sidedId, patch: { properties: { 'style.from': 'top' } } },
          { op: 'update_relationship', id: savedId, patch: { properties: { 'style.routed': '1', 'style.from': 'top' } } },
        ],
        'Shape by hand',
      );
      const path = (id) => document.querySelector(`#layer-edges [data-rel="${id}"] .edge-line`).getAttribute('d');
      const before = { bent: path(bentId), sided: path(sidedId) };
      await ruvekTest.routeAroundBoxes();
      await ruvekTest.routesSettled();
      const routes = ruvekTest.liveRoutes(ruvekTest.currentView(), ruvekTest.state.geometry);
      const rel = ruvekTest.relById(savedId);
      return {
        before,
        after: { bent: path(bentId), sided: path(sidedId) },
        routed: [...routes.keys()].sort(),
        savedProps: ['style.routed', 'style.from'].map((key) => rel.properties?.[key] ?? null),
        savedPoints: ruvekTest.currentView().properties?.[`points.${savedId}`] ?? null,
        bentPoints: ruvekTest.currentView().properties?.[`points.${bentId}`] ?? null,
      };
    },
    { viewId: view, bentId: bent, sidedId: sided, savedId: saved },
  );
  assert.deepEqual(found.after, found.before);
  assert.deepEqual(found.routed, [saved]);
  assert.deepEqual(found.savedProps, [null, null]);
  assert.equal(found.savedPoints, null);
  assert.equal(found.bentPoints, '500,300');
});

test('switching routing on and off are one history step each, with the hand bends removed by off', async () => {
  const { view, rels } = await routedView('Steps', [
    { name: 'A', x: 0, y: 0 },
    { name: 'B', x: 400, y: 200 },
  ], [[0, 1]], { routed: false });
  const found = await page.evaluate(
    async ({ viewId, rel }) => {
      await ruvekTest.apply({ op: 'update_view', id: viewId, properties: { [`points.${rel}`]: '300,0' } });
      const read = () => ({ route: ruvekTest.currentView().properties?.['lines.route'] ?? null, bend: ruvekTest.currentView().properties?.[`points.${rel}`] ?? null, menu: ruvekTest.commandAvailable('route-lines') && ruvekTest.commandAvailable('clear-routes') });
      const seen = [read()];
      await ruvekTest.runCommand('route-lines');
      seen.push(read());
      await ruvekTest.runCommand('route-lines');
      seen.push(read());
      await ruvekTest.historyStep('undo');
      seen.push(read());
      await ruvekTest.historyStep('undo');
      seen.push(read());
      return seen;
    },
    { viewId: view, rel: rels[0] },
  );
  assert.deepEqual(found, [
    { route: null, bend: '300,0', menu: true },
    { route: 'around', bend: '300,0', menu: true },
    { route: null, bend: null, menu: true },
    { route: 'around', bend: '300,0', menu: true },
    { route: null, bend: '300,0', menu: true },
  ]);
});

test('no routing while boxes are dragged', async () => {
  await routedView('Drag', [
    { name: 'A', x: 0, y: 0 },
    { name: 'B', x: 400, y: 200 },
  ], [[0, 1]]);
  const found = await page.evaluate(() => {
    const routed = ruvekTest.liveRoutes(ruvekTest.currentView(), ruvekTest.state.geometry)?.size ?? 0;
    ruvekTest.state.drag = { mode: 'move', moved: true };
    const dragging = ruvekTest.liveRoutes(ruvekTest.currentView(), ruvekTest.state.geometry);
    ruvekTest.state.drag = null;
    return { routed, dragging };
  });
  assert.deepEqual(found, { routed: 1, dragging: null });
});

// Boxes a long way apart make a grid of a hundred million cells: routing must hold only what it
// touches, and answer the same way every time. The far line has a square of equally good paths
// to look through, so the search gives up at its limit and only that line is left out.
test('a drawing far larger than the page could hold cell by cell is routed, the same each time', async () => {
  await routedView('Far', [
    { name: 'A', x: 0, y: 0 },
    { name: 'B', x: 400, y: 100 },
    { name: 'Far', x: 200000, y: 200000 },
  ], [[0, 1], [1, 2]], { routed: false });
  const found = await page.evaluate(() => {
    const first = ruvekTest.planRoutes();
    const again = ruvekTest.planRoutes();
    return { count: first.routes.length, skipped: first.skipped, same: JSON.stringify(first.routes.map((r) => r.points)) === JSON.stringify(again.routes.map((r) => r.points)) };
  });
  assert.deepEqual(found, { count: 1, skipped: 1, same: true });
});

// A row of cells each as crowded as its counters allow: the straight way along it costs more
// than 32 bits hold, and the open set must still order it by its true costs, or costs wrapped
// round to below zero send the search off the row (and its route gets corners).
test('a search whose costs pass what 32 bits hold still finds the one best way', async () => {
  const found = await page.evaluate(() => {
    const grid = ruvekTest.routeGrid([{ x: 0, y: 0, w: 4000 * 20 - 320, h: 80 }]);
    const crowded = [];
    for (let y = 0; y < grid.rows; y += 1) {
      for (let x = 0; x < grid.cols; x += 1) crowded.push(x, y, 0xffff, 0xfff0 + (x % 7));
    }
    const [corners] = ruvekTest.runToEnd(ruvekTest.routeLines(grid, [], [[0, 5, 0, grid.cols - 1, 5, 0]], crowded));
    return { cols: grid.cols, corners };
  });
  assert.deepEqual(found, { cols: 4000, corners: [] });
});

test('resting on a box lights its lines and ends, and the trace comes off again', async () => {
  const { ids, rels } = await routedView('Hover', [
    { name: 'A', x: 0, y: 0 },
    { name: 'B', x: 400, y: 0 },
    { name: 'Lone', x: 0, y: 400 },
  ], [[0, 1]]);
  const found = await page.evaluate(
    ({ box, lone, rel }) => {
      const where = () => document.querySelector(`#layer-edges [data-rel="${rel}"], #layer-front [data-rel="${rel}"]`).parentNode.id;
      ruvekTest.showHoverTrace(lone);
      const none = document.getElementById('canvas').classList.contains('hover-trace');
      ruvekTest.showHoverTrace(box);
      const lit = { layer: where(), hot: document.querySelectorAll('#layer-nodes .hot').length, traced: document.getElementById('canvas').classList.contains('hover-trace') };
      ruvekTest.clearHoverTrace();
      return { none, lit, cleared: { layer: where(), hot: document.querySelectorAll('.hot').length } };
    },
    { box: ids[0], lone: ids[2], rel: rels[0] },
  );
  assert.deepEqual(found, { none: false, lit: { layer: 'layer-front', hot: 2, traced: true }, cleared: { layer: 'layer-edges', hot: 0 } });
});

// A plan too long for one slice goes on in later tasks while the canvas draws automatic paths;
// a move before it ends starts a plan for the new places, and the old one never lands.
test('a long plan runs in slices, and a newer arrangement replaces it', async () => {
  const { view, ids, rels } = await routedView('Slices', [
    { name: 'A', x: 0, y: 0 },
    { name: 'B', x: 400, y: 100 },
    { name: 'Far', x: 200000, y: 200000 },
  ], [[0, 1], [1, 2]], { routed: false });
  const found = await page.evaluate(
    async ({ viewId, moved, near }) => {
      await ruvekTest.apply({ op: 'update_view', id: viewId, properties: { 'lines.route': 'around' } });
      const first = ruvekTest.liveRoutes(ruvekTest.currentView(), ruvekTest.state.geometry);
      const busy = !!ruvekTest.routeJob;
      const oldJob = ruvekTest.routeJob;
      await ruvekTest.apply({ op: 'move_nodes', view: viewId, moves: [{ element: moved, x: 0, y: 300 }] });
      const replaced = ruvekTest.routeJob !== oldJob;
      const settled = await ruvekTest.routesSettled();
      const key = ruvekTest.routeKey(ruvekTest.currentView(), ruvekTest.state.geometry);
      return { first, busy, replaced, current: settled.key === key, routed: [...settled.routes.keys()], drawn: !!document.querySelector(`#layer-edges [data-rel="${near}"]`) };
    },
    { viewId: view, moved: ids[0], near: rels[0] },
  );
  assert.deepEqual(found, { first: null, busy: true, replaced: true, current: true, routed: [rels[0]], drawn: true });
});

// The routes coming back from the worker are drawn into the drawing standing: the boxes stay the
// very nodes drawn before (a whole draw puts every box anew), the line takes its route, and
// those waiting for the plan find it drawn, the same as a whole draw would draw it.
test('routes that come back are drawn on the lines alone, before those waiting hear of them', async () => {
  const { view, rels } = await routedView('Arrive', [
    { name: 'A', x: 0, y: 0 },
    { name: 'B', x: 400, y: 0 },
    { name: 'C', x: 800, y: 0 },
    { name: 'D', x: 400, y: 300 },
  ], [[0, 2], [1, 3]], { routed: false });
  const found = await page.evaluate(
    async ({ viewId, round, near }) => {
      const path = (id) => document.querySelector(`#layer-edges [data-rel="${id}"] .edge-line`).getAttribute('d');
      const boxes = () => [...document.querySelectorAll('#layer-nodes > [data-id]')];
      const straight = path(round);
      await ruvekTest.apply({ op: 'update_view', id: viewId, properties: { 'lines.route': 'around' } });
      const pending = !!ruvekTest.routeJob;
      const standing = boxes();
      await ruvekTest.routesSettled();
      const arrived = { round: path(round), near: path(near) };
      const kept = boxes();
      ruvekTest.renderCanvas();
      return {
        pending,
        keptBoxes: kept.length === standing.length && kept.every((box, at) => box === standing[at]),
        bent: arrived.round !== straight,
        asWhole: JSON.stringify(arrived) === JSON.stringify({ round: path(round), near: path(near) }),
      };
    },
    { viewId: view, round: rels[0], near: rels[1] },
  );
  assert.deepEqual(found, { pending: true, keptBoxes: true, bent: true, asWhole: true });
});

// Letting go of a press brings the pointer back over the box as if it had come there; resting
// on it still, the lines stay dark, and they light once it moves.
test('the pointer resting on a box lights its lines unless the preference is off, and a click clears them until the pointer moves', async () => {
  const { ids } = await routedView('Rest', [
    { name: 'A', x: 0, y: 0 },
    { name: 'B', x: 400, y: 0 },
  ], [[0, 1]]);
  const traced = () => page.evaluate(() => document.getElementById('canvas').classList.contains('hover-trace'));
  // Nothing is left to light the lines later: a pointer coming over a box that may light them
  // starts the timer that lights them, and the timer running out lights them.
  const restsUnlit = async () => {
    await page.waitForFunction(() => !ruvekTest.hover.timer);
    assert.equal(await traced(), false);
  };
  const box = await page.locator(`#layer-nodes .node[data-id="${ids[0]}"]`).first().boundingBox();
  const away = { x: box.x + box.width / 2, y: box.y - 200 };
  await page.evaluate(() => ruvekTest.setInputPref('hoverTrace', 'off'));
  await page.mouse.move(away.x, away.y);
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await restsUnlit();
  await page.evaluate(() => ruvekTest.setInputPref('hoverTrace', 'on'));
  await page.mouse.move(away.x, away.y);
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForFunction(() => document.getElementById('canvas').classList.contains('hover-trace'));
  await page.mouse.down();
  assert.equal(await traced(), false);
  await page.mouse.up();
  await page.waitForFunction((id) => ruvekTest.state.selection?.id === id, ids[0]);
  await restsUnlit();
  await page.mouse.move(box.x + box.width / 2 + 3, box.y + box.height / 2);
  await page.waitForFunction(() => document.getElementById('canvas').classList.contains('hover-trace'));
});

// The look is each group's own fade: a group faded as a whole layer would blend overlapping
// lines differently, and a group left out would stand out at full strength.
test('a lit trace fades every other line, label and box on its own, and the pointer leaving brings them back', async () => {
  const { ids, rels } = await routedView('Look', [
    { name: 'A', x: 0, y: 0 },
    { name: 'B', x: 400, y: 0 },
    { name: 'C', x: 0, y: 300 },
    { name: 'D', x: 400, y: 300 },
  ], [[0, 1], [2, 3]], { routed: false });
  const box = await page.locator(`#layer-nodes .node[data-id="${ids[0]}"]`).first().boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y - 200);
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  const unlit = ([line]) => getComputedStyle(document.querySelector(`#layer-edges > [data-rel="${line}"]`)).opacity;
  await page.waitForFunction((line) => getComputedStyle(document.querySelector(`#layer-edges > [data-rel="${line}"]`)).opacity === '0.14', rels[1]);
  const look = () => page.evaluate(([lit, other, [a, b, c]]) => {
    const opacity = (selector) => getComputedStyle(document.querySelector(selector)).opacity;
    const edge = (where, rel) => `#${where} > [data-rel="${rel}"]`;
    return {
      litLine: document.querySelector(edge('layer-front', lit)) ? opacity(`${edge('layer-front', lit)} .edge-line`) : null,
      litWidth: document.querySelector(edge('layer-front', lit)) ? getComputedStyle(document.querySelector(`${edge('layer-front', lit)} .edge-line`)).strokeWidth : null,
      otherLine: opacity(edge('layer-edges', other)),
      otherLabel: opacity(edge('layer-labels', other)),
      layers: ['layer-edges', 'layer-labels', 'layer-nodes'].map((id) => opacity(`#${id}`)),
      ends: [a, b].map((id) => opacity(`#layer-nodes .node[data-id="${id}"]`)),
      away: opacity(`#layer-nodes .node[data-id="${c}"]`),
      hotBoxes: document.querySelectorAll('#layer-nodes .hot').length,
    };
  }, [rels[0], rels[1], ids]);
  assert.deepEqual(await look(), {
    litLine: '1', litWidth: '3px', otherLine: '0.14', otherLabel: '0.14', layers: ['1', '1', '1'], ends: ['1', '1'], away: '0.45', hotBoxes: 2,
  });
  await page.mouse.move(box.x + box.width / 2, 2);
  await page.waitForFunction(() => !document.getElementById('canvas').classList.contains('hover-trace'));
  assert.equal(await page.evaluate(unlit, [rels[1]]), '1');
  assert.deepEqual(await look(), {
    litLine: null, litWidth: null, otherLine: '1', otherLabel: '1', layers: ['1', '1', '1'], ends: ['1', '1'], away: '1', hotBoxes: 0,
  });
});

// The wide stroke round a line is never painted, but a press on it, beside the thin line
// itself, still picks the line (away from its label); a press farther out picks nothing.
test('a press just beside a line picks it, and one well beside it does not', async () => {
  const { rels } = await routedView('Beside', [
    { name: 'A', x: 0, y: 0 },
    { name: 'B', x: 600, y: 0 },
  ], [[0, 1]], { routed: false });
  const at = await page.evaluate((rel) => {
    const line = document.querySelector(`#layer-edges [data-rel="${rel}"] .edge-line`);
    const near = line.getPointAtLength(line.getTotalLength() * 0.3);
    const point = new DOMPoint(near.x, near.y).matrixTransform(line.getScreenCTM());
    return { x: point.x, y: point.y, k: ruvekTest.camera().k };
  }, rels[0]);
  await page.mouse.click(at.x, at.y - 20 * at.k);
  await page.waitForFunction(() => ruvekTest.state.selection === null);
  await page.mouse.click(at.x, at.y - 4.5 * at.k);
  await page.waitForFunction((rel) => ruvekTest.state.selection?.type === 'relationship' && ruvekTest.state.selection.id === rel, rels[0]);
  await page.mouse.click(at.x, at.y - 20 * at.k);
  await page.waitForFunction(() => ruvekTest.state.selection === null);
});

// While the pointer rests on a lit box the drawing may be put up anew (an undo redraws it all)
// or a highlight may begin before the trace's timer fires: the trace must neither leave the
// canvas faded with nothing lit nor light over the highlight.
test('a lit trace outlives a whole redraw, and a highlight that begins while it waits keeps it off', async () => {
  const { view, ids, rels } = await routedView('Relight', [
    { name: 'A', x: 0, y: 0 },
    { name: 'B', x: 400, y: 0 },
    { name: 'C', x: 0, y: 300 },
  ], [[0, 1]], { routed: false });
  const lone = await page.evaluate(async (viewId) => ruvekTest.apply({ op: 'add_element', kind: 'service', name: 'Lone', view: viewId, x: 400, y: 300, parent: null, patch: null }), view);
  const box = await page.locator(`#layer-nodes .node[data-id="${ids[0]}"]`).first().boundingBox();
  const rest = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  await page.mouse.move(rest.x, rest.y - 200);
  await page.mouse.move(rest.x, rest.y);
  await page.waitForFunction(() => document.getElementById('canvas').classList.contains('hover-trace'));
  await page.keyboard.press('Control+z');
  // Read in the first frame that shows the undo, before a pointer-over could light it again.
  const redrawn = await page.waitForFunction(([gone, line]) => {
    if (ruvekTest.elementById(gone)) return false;
    return {
      faded: document.getElementById('layer-edges').classList.contains('hover-dim'),
      litLine: !!document.querySelector(`#layer-front > .hot[data-rel="${line}"]`),
      hotBoxes: document.querySelectorAll('#layer-nodes .hot').length,
    };
  }, [lone, rels[0]], { polling: 'raf' });
  assert.deepEqual(await redrawn.jsonValue(), { faded: true, litLine: true, hotBoxes: 2 });
  // Selecting every box draws the boxes again, and only them: the ends keep their light.
  await page.keyboard.press('Control+a');
  const selected = await page.waitForFunction((line) => ruvekTest.state.selection?.type === 'multi' && {
    litLine: !!document.querySelector(`#layer-front > .hot[data-rel="${line}"]`),
    hotBoxes: [...document.querySelectorAll('#layer-nodes .hot')].map((box) => box.dataset.id).sort(),
  }, rels[0], { polling: 'raf' });
  assert.deepEqual(await selected.jsonValue(), { litLine: true, hotBoxes: [ids[0], ids[1]].sort() });

  await page.mouse.move(rest.x, rest.y - 200);
  await page.waitForFunction(() => !document.getElementById('canvas').classList.contains('hover-trace'));
  await page.mouse.click(rest.x, rest.y);
  await page.mouse.move(rest.x, rest.y - 200);
  await page.mouse.move(rest.x, rest.y);
  await page.keyboard.press('t');
  await page.waitForFunction(() => !!ruvekTest.state.highlight);
  await page.waitForFunction(() => ruvekTest.hover.timer === null);
  assert.equal(await page.evaluate(() => document.getElementById('canvas').classList.contains('hover-trace')), false);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !ruvekTest.state.highlight);
});

test('a line to a group leaves from its outline, and a line to the group a box sits in is not routed', async () => {
  const found = await page.evaluate(async () => {
    const view = await ruvekTest.apply({ op: 'add_view', name: 'Groups', viewpoint: 'custom' });
    ruvekTest.switchView(view);
    const group = await ruvekTest.apply({ op: 'add_element', kind: 'software_system', name: 'G', view, x: 0, y: 0, parent: null, patch: null });
    const member = await ruvekTest.apply({ op: 'add_element', kind: 'service', name: 'M', view, x: 40, y: 60, parent: group, patch: null });
    const outside = await ruvekTest.apply({ op: 'add_element', kind: 'service', name: 'X', view, x: 700, y: 40, parent: null, patch: null });
    const toGroup = await ruvekTest.apply({ op: 'add_relationship', kind: ruvekTest.state.relKind, source: outside, target: group, label: '' });
    const inside = await ruvekTest.apply({ op: 'add_relationship', kind: ruvekTest.state.relKind, source: member, target: group, label: '' });
    await ruvekTest.apply({ op: 'update_view', id: view, properties: { 'lines.route': 'around' } });
    ruvekTest.renderCanvas();
    await ruvekTest.routesSettled();
    const geo = ruvekTest.state.geometry;
    const routes = ruvekTest.liveRoutes(ruvekTest.currentView(), geo);
    const route = routes.get(toGroup);
    const outline = geo.rects.get(group);
    const end = ruvekTest.sidePoint(outline, route.to, 0, route.toAt);
    const onOutline = (end.x === outline.x || end.x === outline.x + outline.w || end.y === outline.y || end.y === outline.y + outline.h);
    return { boundary: !!outline.boundary, onOutline, inside: routes.has(inside) };
  });
  assert.deepEqual(found, { boundary: true, onOutline: true, inside: false });
});
