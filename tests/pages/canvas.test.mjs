// The canvas in headless Chromium through the real program's browser door: what it draws of
// the sample, how the pointer moves boxes and the camera, and what a drag records.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgram, launchBrowser, openPage, waitReady, commandsOf, loadGeneratedModel, artifactPath, recordedSoFar } from './harness.mjs';

let program;
let browser;
let opened;
let page;

before(async () => {
  program = await startProgram();
  browser = await launchBrowser();
  opened = await openPage(browser, program.address, { viewport: { width: 1400, height: 900 } });
  page = opened.page;
  assert.equal(await waitReady(page), 'true');
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const moveEdits = () => opened.traffic.filter((call) => call.command === 'apply_quiet' && call.args?.op?.op === 'move_nodes');

// Where a box is on screen, and where its node is stored on the open view.
async function boxOnScreen(id) {
  const box = await page.locator(`#layer-nodes .node[data-id="${id}"] .card-bg, #layer-nodes .node[data-id="${id}"] .c4-bg`).first().boundingBox();
  assert.ok(box, `box ${id} is not drawn`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

const storedNode = (id) => page.evaluate((element) => ruvekTest.currentView().nodes.find((node) => node.element === element), id);

async function dragBy(from, dx, dy) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let i = 1; i <= 8; i += 1) await page.mouse.move(from.x + (dx * i) / 8, from.y + (dy * i) / 8);
  await page.mouse.up();
}

// A plain box (not a group, not hidden behind another) near the middle of the screen.
async function freeBox() {
  return page.evaluate(() => {
    const geo = ruvekTest.state.geometry;
    const rect = ruvekTest.canvasRect();
    const cam = ruvekTest.camera();
    const ids = [...geo.rects].filter(([id, r]) => !r.boundary && !geo.boundaries.has(id)).map(([id, r]) => ({ id, r }));
    const onScreen = ids.filter(({ r }) => {
      const x = r.x * cam.k + cam.x;
      const y = r.y * cam.k + cam.y;
      return x > 80 && y > 80 && x + r.w * cam.k < rect.width - 80 && y + r.h * cam.k < rect.height - 80;
    });
    const topmost = onScreen.find(({ id, r }) => {
      const cx = rect.left + (r.x + r.w / 2) * cam.k + cam.x;
      const cy = rect.top + (r.y + 12) * cam.k + cam.y;
      return document.elementFromPoint(cx, cy)?.closest('.node')?.dataset.id === id;
    });
    return (topmost || onScreen[0] || ids[0]).id;
  });
}

test('the first view of the sample shows one box or group box per placed element and one line per relationship between them', async () => {
  const outcome = await page.evaluate(() => {
    const view = ruvekTest.currentView();
    const placed = new Set(view.nodes.map((node) => node.element).filter((id) => ruvekTest.elementById(id)));
    const drawn = [...document.querySelectorAll('#layer-nodes .node[data-id], #layer-bounds .boundary[data-id]')].map((el) => el.dataset.id);
    const loops = (rel) => rel.kind === 'references' || !!rel.properties?.columns;
    const joining = ruvekTest.model().relationships.filter((rel) => placed.has(rel.source) && placed.has(rel.target) && (rel.source !== rel.target || loops(rel))).map((rel) => rel.id);
    const lines = [...document.querySelectorAll('#layer-edges .edge[data-rel], #layer-front .edge[data-rel]')].map((el) => el.dataset.rel);
    return { placed: [...placed].sort(), drawn: drawn.sort(), joining: joining.sort(), lines: lines.sort(), label: document.getElementById('canvas').getAttribute('aria-label'), name: view.name, count: view.nodes.length };
  });
  assert.ok(outcome.placed.length > 0, 'the sample opens on an empty view');
  assert.deepEqual(outcome.drawn, outcome.placed);
  assert.deepEqual(outcome.lines, outcome.joining);
  assert.equal(outcome.label, `Diagram: ${outcome.name}, ${outcome.count} boxes`);
});

test('the view is fitted on first draw and each view keeps its own camera', async () => {
  const views = await page.evaluate(() => ruvekTest.model().views.map((view) => view.id));
  const first = await page.evaluate(() => ({ ...ruvekTest.camera() }));
  assert.equal(first.fresh, false);
  assert.ok(first.k >= 0.05 && first.k <= 1.25, `fitted zoom ${first.k}`);
  if (views.length < 2) return;
  await page.evaluate(() => ruvekTest.zoomBy(1.5));
  const zoomed = await page.evaluate(() => ruvekTest.camera().k);
  await page.evaluate((id) => ruvekTest.switchView(id), views[1]);
  await page.evaluate((id) => ruvekTest.switchView(id), views[0]);
  assert.equal(await page.evaluate(() => ruvekTest.camera().k), zoomed);
  await page.evaluate(() => ruvekTest.fitView());
});

test('dragging a box sends one move edit, survives a reload and is undone by undo', async () => {
  const id = await freeBox();
  const before = await storedNode(id);
  const name = await page.evaluate((element) => ruvekTest.elementById(element).name, id);
  const k = await page.evaluate(() => ruvekTest.camera().k);
  const sent = moveEdits().length;
  await dragBy(await boxOnScreen(id), 160, 100);
  await page.waitForFunction(() => ruvekTest.state.snap.history.undo.length > 0 && ruvekTest.state.snap.history.undo[0].startsWith('Move'));
  await recordedSoFar(page, opened.traffic);
  const edits = moveEdits().slice(sent);
  assert.equal(edits.length, 1, JSON.stringify(edits));
  const moves = edits[0].args.op.moves;
  const moved = moves.find((move) => move.element === id);
  assert.ok(moved, JSON.stringify(moves));
  // Snapping puts the box on the grid, within one grid step of where the pointer let go.
  assert.ok(Math.abs(moved.x - (before.x + 160 / k)) <= 20 && Math.abs(moved.y - (before.y + 100 / k)) <= 20, JSON.stringify({ before, moved, k }));
  assert.equal(moved.x % 20, 0);
  const label = await page.evaluate(() => ruvekTest.state.snap.history.undo[0]);
  assert.equal(label, moves.length === 1 ? `Move ${name}` : `Move ${moves.length} boxes`);

  await page.reload();
  await waitReady(page);
  const reloaded = await storedNode(id);
  assert.deepEqual([reloaded.x, reloaded.y], [moved.x, moved.y]);
  const drawnAt = await page.getAttribute(`#layer-nodes .node[data-id="${id}"]`, 'transform');
  assert.equal(drawnAt, `translate(${moved.x},${moved.y})`);

  await page.evaluate(() => ruvekTest.historyStep('undo'));
  await page.waitForFunction(([element, x]) => ruvekTest.currentView().nodes.find((node) => node.element === element).x === x, [id, before.x]);
  assert.equal(await page.getAttribute(`#layer-nodes .node[data-id="${id}"]`, 'transform'), `translate(${before.x},${before.y})`);
});

test('a drag whose release never arrives is finished where the pointer was last seen when the window loses focus', async () => {
  await page.evaluate(() => ruvekTest.fitView());
  const id = await freeBox();
  const before = await storedNode(id);
  const k = await page.evaluate(() => ruvekTest.camera().k);
  const from = await boxOnScreen(id);
  const sent = moveEdits().length;
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let i = 1; i <= 6; i += 1) await page.mouse.move(from.x + i * 10, from.y + i * 10);
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  await page.waitForFunction((count) => ruvekTest.state.drag === null && ruvekTest.state.snap.history.undo[0]?.startsWith('Move'), sent);
  await page.mouse.up();
  await recordedSoFar(page, opened.traffic);
  const edits = moveEdits().slice(sent);
  assert.equal(edits.length, 1);
  const moved = edits[0].args.op.moves.find((move) => move.element === id);
  assert.ok(Math.abs(moved.x - (before.x + 60 / k)) <= 20 && Math.abs(moved.y - (before.y + 60 / k)) <= 20, JSON.stringify({ before, moved, k }));
  await page.evaluate(() => ruvekTest.historyStep('undo'));
  await page.waitForFunction(([element, x]) => ruvekTest.currentView().nodes.find((n) => n.element === element).x === x, [id, before.x]);
});

test('a press without movement selects, shift-click adds, a band selects what it covers, and a drag moves the whole selection', async () => {
  await page.evaluate(() => ruvekTest.fitView());
  const [a, b] = await page.evaluate(() => [...ruvekTest.state.geometry.rects].filter(([, r]) => !r.boundary).map(([id]) => id).slice(0, 2));
  const sent = moveEdits().length;
  await page.mouse.click(...Object.values(await boxOnScreen(a)));
  assert.deepEqual(await page.evaluate(() => ruvekTest.state.selection), { type: 'element', id: a });
  await page.keyboard.down('Shift');
  await page.mouse.click(...Object.values(await boxOnScreen(b)));
  await page.keyboard.up('Shift');
  assert.deepEqual(await page.evaluate(() => ruvekTest.state.selection), { type: 'multi', ids: [a, b] });
  assert.equal(await page.locator('#layer-nodes .node.multi').count(), 2);
  await recordedSoFar(page, opened.traffic);
  assert.equal(moveEdits().length, sent, 'a click must not record a move');

  // A band around the whole drawing, started with Shift on empty canvas, selects every box.
  const rect = await page.evaluate(() => {
    const r = ruvekTest.canvasRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  await page.evaluate(() => ruvekTest.zoomBy(0.5));
  await page.keyboard.down('Shift');
  await page.mouse.move(rect.left + 3, rect.top + 3);
  await page.mouse.down();
  await page.mouse.move(rect.left + rect.width / 2, rect.top + rect.height / 2);
  await page.mouse.move(rect.left + rect.width - 3, rect.top + rect.height - 3);
  await page.mouse.up();
  await page.keyboard.up('Shift');
  const selection = await page.evaluate(() => ruvekTest.state.selection);
  const boxes = await page.evaluate(() => [...ruvekTest.state.geometry.rects].filter(([, r]) => !r.boundary).length);
  assert.equal(selection.type, 'multi');
  assert.equal(selection.ids.length, boxes);

  // Dragging one box of the selection moves every selected box by the same step, as one edit.
  const starts = await page.evaluate(() => Object.fromEntries(ruvekTest.currentView().nodes.map((n) => [n.element, [n.x, n.y]])));
  const k = await page.evaluate(() => ruvekTest.camera().k);
  const sentBefore = moveEdits().length;
  await dragBy(await boxOnScreen(a), 80, 40);
  await page.waitForFunction(() => ruvekTest.state.snap.history.undo[0]?.startsWith('Move'));
  await recordedSoFar(page, opened.traffic);
  const edits = moveEdits().slice(sentBefore);
  assert.equal(edits.length, 1);
  const steps = edits[0].args.op.moves.map((m) => [m.x - starts[m.element][0], m.y - starts[m.element][1]]);
  assert.equal(steps.length, boxes);
  assert.ok(steps.every(([dx, dy]) => Math.abs(dx - 80 / k) <= 20 && Math.abs(dy - 40 / k) <= 20), JSON.stringify(steps));
  assert.deepEqual((await page.evaluate(() => ruvekTest.state.selection)).ids.length, boxes);
  await page.evaluate(() => ruvekTest.historyStep('undo'));
  await page.waitForFunction(([element, x]) => ruvekTest.currentView().nodes.find((n) => n.element === element).x === x, [a, starts[a][0]]);

  // A click on empty canvas clears the selection.
  await page.mouse.click(rect.left + 4, rect.top + 4);
  assert.equal(await page.evaluate(() => ruvekTest.state.selection), null);
  await page.evaluate(() => ruvekTest.fitView());
});

test('dragging empty canvas pans and the wheel zooms about the pointer, sending nothing', async () => {
  const rect = await page.evaluate(() => ruvekTest.canvasRect().toJSON?.() ?? ruvekTest.canvasRect());
  const traffic = opened.traffic.length;
  const before = await page.evaluate(() => ({ ...ruvekTest.camera() }));
  await dragBy({ x: rect.left + 6, y: rect.top + 6 }, 120, 70);
  const panned = await page.evaluate(() => ({ ...ruvekTest.camera() }));
  const close = (a, b) => Math.abs(a - b) < 1e-6;
  assert.ok(close(panned.x - before.x, 120) && close(panned.y - before.y, 70) && panned.k === before.k, JSON.stringify({ before, panned }));

  const at = { x: Math.round(rect.left + rect.width / 3), y: Math.round(rect.top + rect.height / 3) };
  const under = await page.evaluate(([x, y]) => ruvekTest.toWorld(x, y), [at.x, at.y]);
  await page.mouse.move(at.x, at.y);
  await page.mouse.wheel(0, -200);
  await page.waitForFunction((k) => ruvekTest.camera().k !== k, panned.k);
  const zoomed = await page.evaluate(() => ruvekTest.camera().k);
  assert.ok(Math.abs(zoomed - panned.k * Math.exp(0.3)) < 1e-9, `${zoomed}`);
  const still = await page.evaluate(([x, y]) => ruvekTest.toWorld(x, y), [at.x, at.y]);
  assert.ok(close(still.x, under.x) && close(still.y, under.y), JSON.stringify({ still, under }));
  assert.equal(await page.textContent('#zoom-display'), `${Math.round(zoomed * 100)}%`);
  await recordedSoFar(page, opened.traffic);
  assert.deepEqual(commandsOf(opened.traffic.slice(traffic)), []);

  // Panned until only a corner of 20 by 20 pixels is left, the page offers the way back.
  assert.equal(await page.isHidden('#lost-chip'), true);
  await page.evaluate(() => {
    const box = ruvekTest.contentBox();
    const cam = ruvekTest.camera();
    cam.x = -box.x1 * cam.k + 20;
    cam.y = -box.y1 * cam.k + 20;
    ruvekTest.applyCamera();
  });
  assert.equal(await page.isVisible('#lost-chip'), true);
  await page.evaluate(() => ruvekTest.fitView());
  assert.equal(await page.isHidden('#lost-chip'), true);
});

test('screenshots of every sample view at the fitted zoom and close up', async () => {
  const views = await page.evaluate(() => ruvekTest.model().views.map((view) => ({ id: view.id, name: view.name })));
  for (const [i, view] of views.entries()) {
    await page.evaluate((id) => ruvekTest.switchView(id), view.id);
    await page.evaluate(() => ruvekTest.fitView());
    const slug = `${String(i + 1).padStart(2, '0')}-${view.name.toLowerCase().replace(/[^a-z0-9]+/g, '-')}`;
    await page.locator('#canvas-wrapper').screenshot({ path: artifactPath(`canvas-${slug}-fit.png`) });
    await page.evaluate(() => ruvekTest.zoomBy(1.25 / ruvekTest.camera().k));
    await page.locator('#canvas-wrapper').screenshot({ path: artifactPath(`canvas-${slug}-125.png`) });
    assert.ok(await page.locator('#layer-nodes .node').count() > 0 || (await page.evaluate(() => ruvekTest.currentView().nodes.length)) === 0);
  }
  await page.evaluate((id) => ruvekTest.switchView(id), views[0].id);
});

test('drawing rules for text, sides, ports, bends, zoom limits and box sizes', async () => {
  const results = await page.evaluate(() => {
    const out = {};
    out.fitToZero = ruvekTest.fitTo('Anything', 0, 'n-title');
    out.fitToTiny = ruvekTest.fitTo('Anything', 1, 'n-title');
    out.fitSix = ruvekTest.fit('abcdef', 4);
    const long = 'x'.repeat(200);
    out.longWord = ruvekTest.wrapTo(long, 80, 'n-body').map((line) => ({ fits: ruvekTest.textWidth(line, 'n-body') <= 80, hyphen: line.includes('-') }));
    out.cutLines = ruvekTest.wrapTo('one two three four five six seven eight nine ten eleven twelve thirteen fourteen', 60, 'n-body', 2);
    out.tieSides = ruvekTest.autoSides({ x: 0, y: 0, w: 100, h: 100 }, { x: 100, y: 100, w: 100, h: 100 });
    out.points = ruvekTest.parsePoints('10,20;5;1,2,3;word,4;30,40');
    out.noPoints = ruvekTest.parsePoints('');
    out.formatted = ruvekTest.formatPoints([{ x: 1.4, y: 2.6 }, { x: -3.5, y: 0 }]);
    // Three lines into the left side of one table from boxes at y 300, 100 and 200.
    const geo = { rects: new Map([['t', { x: 500, y: 0, w: 200, h: 400 }], ['a', { x: 0, y: 300, w: 10, h: 10 }], ['b', { x: 0, y: 100, w: 10, h: 10 }], ['c', { x: 0, y: 200, w: 10, h: 10 }]]) };
    const rels = ['a', 'b', 'c'].map((id) => ({ id: `r${id}`, kind: 'uses', source: id, target: 't', properties: {} }));
    const ports = ruvekTest.linePorts(geo, rels);
    out.fractions = ['ra', 'rb', 'rc'].map((id) => Math.round(ports.get(id).toAt * 100) / 100);
    out.single = ruvekTest.linePorts(geo, rels.slice(0, 1)).get('ra').toAt;
    out.curveNear = ruvekTest.routeEdge({ x: 0, y: 0, w: 100, h: 50 }, { x: 120, y: 0, w: 100, h: 50 }, 0, ruvekTest.edgeStyle(rels[0])).head;
    const saved = { ...ruvekTest.camera() };
    Object.assign(ruvekTest.camera(), { k: 3 });
    ruvekTest.zoomBy(1.2);
    out.atMax = ruvekTest.camera().k;
    Object.assign(ruvekTest.camera(), { k: 0.06 });
    ruvekTest.zoomBy(0.5);
    out.atMin = ruvekTest.camera().k;
    Object.assign(ruvekTest.camera(), saved);
    ruvekTest.applyCamera();
    const savedGeometry = ruvekTest.state.geometry;
    ruvekTest.state.geometry = { rects: new Map([['only', { x: 100, y: 50, w: 200, h: 84 }]]) };
    const rect = ruvekTest.canvasRect();
    // The fit keeps clear of a showing minimap; this checks the fit over the whole canvas.
    const minimap = document.getElementById('minimap');
    const minimapHidden = minimap.hidden;
    minimap.hidden = true;
    out.fit = ruvekTest.fitTarget();
    minimap.hidden = minimapHidden;
    out.fitExpected = { k: 1.25, x: (rect.width - 250) / 2 - 125, y: (rect.height - 125) / 2 - 34 * 1.25 };
    ruvekTest.state.geometry = savedGeometry;
    const table = (n) => ({ id: 'x', kind: 'table', name: 'T', columns: Array.from({ length: n }, (_, i) => ({ name: `c${i}`, data_type: 'int' })) });
    const view = { id: 'v', nodes: [], properties: {}, show_fields: true };
    out.sizes = [0, 3, 14, 15, 20].map((n) => ruvekTest.nodeSize(table(n), view, null));
    out.own = ruvekTest.nodeSize(table(3), view, { w: 300, h: null });
    return out;
  });
  assert.equal(results.fitToZero, '');
  assert.equal(results.fitToTiny, '…');
  assert.equal(results.fitSix, 'abc…');
  assert.ok(results.longWord.length > 1 && results.longWord.every((line) => line.fits && !line.hyphen), JSON.stringify(results.longWord));
  assert.equal(results.cutLines.length, 2);
  assert.ok(results.cutLines[1].endsWith('…'), results.cutLines[1]);
  assert.deepEqual(results.tieSides, ['bottom', 'top']);
  assert.deepEqual(results.points, [{ x: 10, y: 20 }, { x: 30, y: 40 }]);
  assert.deepEqual(results.noPoints, []);
  assert.equal(results.formatted, '1,3;-3,0');
  assert.deepEqual(results.fractions, [0.69, 0.31, 0.5]);
  assert.equal(results.single, null);
  assert.deepEqual(results.curveNear, { x: 130, y: 25 });
  assert.equal(results.atMax, 3);
  assert.equal(results.atMin, 0.05);
  for (const key of ['k', 'x', 'y']) assert.ok(Math.abs(results.fit[key] - results.fitExpected[key]) < 1e-9, JSON.stringify(results));
  assert.deepEqual(results.sizes, [[200, 84], [260, 130], [260, 350], [260, 370], [260, 370]]);
  assert.deepEqual(results.own, [300, 130]);
});

test('logo matching follows exact names, whole-word aliases and title order', async () => {
  const cases = [
    ['Go', 'brand:go'],
    ['Go service', null],
    ['Apache Kafka 3.6', 'brand:apachekafka'],
    ['kafka', 'brand:apachekafka'],
    ['Delta Lake', 'brand:deltalake'],
    ['SAP HANA', 'brand:sap'],
    ['sapling', null],
    ['Azure Cloud', 'brand:azure'],
    ['dbt Cloud', 'brand:dbt'],
    ['Cloud', null],
    ['Amazon Web Services', 'brand:amazonwebservices'],
    ['ACME web services', null],
    ['Google Cloud', 'brand:googlecloud'],
    ['aws lambda', 'brand:awslambda'],
    ['lambda', 'brand:awslambda'],
    ['', null],
  ];
  const found = await page.evaluate((texts) => texts.map((text) => ruvekTest.matchLogo(text)?.id ?? null), cases.map(([text]) => text));
  assert.deepEqual(found, cases.map(([, id]) => id));
  const choices = await page.evaluate(() => [
    ruvekTest.iconFor({ kind: 'database', name: 'Snowflake', technology: '' })?.id,
    ruvekTest.iconFor({ kind: 'database', name: 'Snowflake', technology: 'in-house engine' }),
    ruvekTest.iconFor({ kind: 'service', name: 'X', technology: '', icon: 'brand:nosuchlogo' }),
    ruvekTest.iconFor({ kind: 'service', name: 'X', technology: '', icon: 'glyph:ui-key' }),
  ]);
  assert.deepEqual(choices, ['brand:snowflake', 'database', 'service', 'ui-key']);
  // The matcher walks the logos in the brands' order and settles a tie by title; it must pick
  // what a walk of the list by title picks, first match winning, for every title, slug and alias
  // alone and for every two aliases side by side (a tie between two logos when they are as long).
  const differing = await page.evaluate(() => {
    const norm = (text) => ` ${String(text ?? '').toLowerCase().replace(/[^a-z0-9]+/g, ' ').trim()} `;
    const byTitle = ruvekTest.logosByTitle();
    const walked = (text) => {
      const words = norm(text);
      const bare = words.trim();
      if (!bare) return null;
      const exact = byTitle.find((logo) => norm(logo.title).trim() === bare || logo.slug === bare.replace(/ /g, ''));
      if (exact) return exact;
      let best = null;
      let bestLength = 1;
      for (const logo of byTitle) {
        for (const alias of logo.aliases) {
          if (alias.length > bestLength && words.includes(` ${alias} `)) [best, bestLength] = [logo, alias.length];
        }
      }
      return best;
    };
    const aliases = [...new Set(byTitle.flatMap((logo) => logo.aliases))];
    const texts = [...byTitle.flatMap((logo) => [logo.title, logo.slug]), ...aliases];
    for (const first of aliases) for (const second of aliases) if (first !== second) texts.push(`${first} ${second}`);
    return { tried: texts.length, differing: texts.filter((text) => ruvekTest.matchLogo(text)?.id !== walked(text)?.id).slice(0, 5) };
  });
  assert.ok(differing.tried > 1000, `only ${differing.tried} names tried`);
  assert.deepEqual(differing.differing, []);
});

test('dragging from a box\'s connect handle onto another box adds one relationship of the chosen kind', async () => {
  await page.evaluate(() => ruvekTest.fitView());
  const [a, b] = await page.evaluate(() => [...ruvekTest.state.geometry.rects].filter(([, r]) => !r.boundary).map(([id]) => id).slice(0, 2));
  const handle = await page.locator(`#layer-nodes .node[data-id="${a}"] .handle`).boundingBox();
  const target = await boxOnScreen(b);
  const sent = opened.traffic.length;
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await page.mouse.down();
  await page.mouse.move(target.x - 20, target.y, { steps: 5 });
  await page.mouse.move(target.x, target.y, { steps: 2 });
  assert.equal(await page.locator(`#layer-nodes .node.drop-target[data-id="${b}"]`).count(), 1);
  await page.mouse.up();
  // An earlier test may have left a line selected, so wait for the new line itself.
  const added = () => opened.traffic.slice(sent).filter((call) => call.args?.op?.op === 'add_relationship');
  for (let waited = 0; added().length === 0 && waited < 10000; waited += 50) await new Promise((resolve) => setTimeout(resolve, 50));
  await page.waitForFunction((source) => ruvekTest.state.selection?.type === 'relationship' && ruvekTest.relById(ruvekTest.state.selection.id)?.source === source, a);
  const adds = added().map((call) => call.args.op);
  const kind = await page.evaluate(() => ruvekTest.state.relKind);
  assert.deepEqual(adds, [{ op: 'add_relationship', kind, source: a, target: b, label: '' }]);
  const rel = await page.evaluate(() => ruvekTest.state.selection.id);
  // The selection is set before the next frame redraws the line as selected.
  // The line's group and its label's group both carry the classes; the drawn path is the line.
  // The pointer rests on the target box, so once its hover shows, the line sits in the front layer.
  await page.waitForFunction((id) => document.querySelectorAll(`:is(#layer-edges, #layer-front) .edge.selected[data-rel="${id}"] > .edge-line`).length === 1, rel);
  assert.equal(await page.locator('#layer-overlay > *').count(), 0);
  await page.evaluate(() => ruvekTest.historyStep('undo'));
});

test('a kind or a logo dropped from the sidebar becomes a box centred on the drop point', async () => {
  await page.evaluate(() => ruvekTest.fitView());
  const drops = [
    { type: 'text/x-kind', value: 'queue', expect: { kind: 'queue', name: 'Queue', technology: '', icon: '' } },
    { type: 'text/x-logo', value: 'brand:fivetran', expect: { kind: 'pipeline', name: 'Fivetran', technology: 'Fivetran', icon: 'brand:fivetran' } },
    { type: 'text/x-logo', value: 'brand:stripe', expect: { kind: 'software_system', name: 'Stripe', technology: 'Stripe', icon: 'brand:stripe' } },
  ];
  const rect = await page.evaluate(() => {
    const r = ruvekTest.canvasRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  for (const drop of drops) {
    const at = { x: Math.round(rect.left + 30), y: Math.round(rect.top + rect.height - 60) };
    const made = await page.evaluate(async ({ type, value, at }) => {
      const data = new DataTransfer();
      data.setData(type, value);
      const before = new Set(ruvekTest.model().elements.map((e) => e.id));
      document.getElementById('canvas').dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, clientX: at.x, clientY: at.y, dataTransfer: data }));
      const started = performance.now();
      // A minute is far past what the drop's round trip takes on a loaded machine.
      while (performance.now() - started < 60000 && ruvekTest.model().elements.every((e) => before.has(e.id))) await new Promise((resolve) => setTimeout(resolve, 20));
      const e = ruvekTest.model().elements.find((el) => !before.has(el.id));
      const node = ruvekTest.currentView().nodes.find((n) => n.element === e.id);
      const point = ruvekTest.toWorld(at.x, at.y);
      return { e: { kind: e.kind, name: e.name, technology: e.technology ?? '', icon: e.icon ?? '' }, node, point, selected: ruvekTest.state.selection?.id === e.id };
    }, { ...drop, at });
    assert.deepEqual(made.e, drop.expect);
    assert.ok(made.selected);
    assert.ok(Math.abs(made.node.x + 100 - made.point.x) <= 10 && Math.abs(made.node.y + 42 - made.point.y) <= 10, JSON.stringify(made));
    await page.evaluate(() => ruvekTest.historyStep('undo'));
  }
});

test('a highlight of the open view dims everything but its boxes and lines, and clears again', async () => {
  const shown = await page.evaluate(() => {
    const view = ruvekTest.currentView();
    const rel = ruvekTest.model().relationships.find((r) => ruvekTest.state.geometry.rects.has(r.source) && ruvekTest.state.geometry.rects.has(r.target));
    ruvekTest.state.highlight = { viewId: view.id, root: rel.source, ids: [rel.source, rel.target], rels: [rel.id], text: 'probe' };
    ruvekTest.renderCanvas();
    const lit = {
      viewport: document.getElementById('viewport').classList.contains('highlighting'),
      boxes: [...document.querySelectorAll('#layer-nodes .node.hl')].map((g) => g.dataset.id).sort(),
      root: [...document.querySelectorAll('#layer-nodes .node.hl-root')].map((g) => g.dataset.id),
      lines: [...document.querySelectorAll('#layer-edges .edge.hl, #layer-front .edge.hl')].map((g) => g.dataset.rel),
      expected: { boxes: [rel.source, rel.target].sort(), root: [rel.source], lines: [rel.id] },
    };
    ruvekTest.state.highlight = null;
    ruvekTest.renderCanvas();
    lit.after = document.querySelectorAll('#canvas .hl').length + (document.getElementById('viewport').classList.contains('highlighting') ? 1 : 0);
    return lit;
  });
  assert.equal(shown.viewport, true);
  assert.deepEqual({ boxes: shown.boxes, root: shown.root, lines: shown.lines }, shown.expected);
  assert.equal(shown.after, 0);
});

test('size to fit widens a box up to 560 for its text and never shrinks or moves a group box', async () => {
  const card = await page.evaluate(() => {
    const e = { id: 'probe', kind: 'service', name: 'W'.repeat(60), technology: '', description: 'words '.repeat(120), properties: {}, tags: [], columns: [] };
    return { long: ruvekTest.fittedSize(e, ruvekTest.currentView()), short: ruvekTest.fittedSize({ ...e, name: 'Tiny', description: '' }, ruvekTest.currentView()) };
  });
  assert.equal(card.long.w, 560);
  assert.ok(card.long.h > 84, JSON.stringify(card));
  assert.deepEqual(card.short, { w: 200, h: 84 });

  const views = await page.evaluate(() => ruvekTest.model().views.map((view) => view.id));
  let group = null;
  for (const id of views) {
    await page.evaluate((view) => ruvekTest.switchView(view), id);
    group = await page.evaluate(() => {
      const found = [...ruvekTest.state.geometry.rects].find(([, r]) => r.boundary);
      return found ? { id: found[0], rect: found[1], name: ruvekTest.elementById(found[0]).name } : null;
    });
    if (group) break;
  }
  assert.ok(group, 'the sample has no view with a group box');
  const sent = opened.traffic.length;
  await page.evaluate((id) => ruvekTest.sizeToFit([id]), group.id);
  const ops = opened.traffic.slice(sent).filter((call) => call.command === 'apply' || call.command === 'apply_delta').map((call) => call.args.op);
  assert.equal(ops.length, 1);
  assert.deepEqual([ops[0].op, ops[0].label, ops[0].ops.length], ['batch', `Size ${group.name} to fit its text`, 1]);
  const [resize] = ops[0].ops;
  assert.equal(resize.op, 'resize_node');
  assert.deepEqual([resize.element, resize.x, resize.y, resize.h], [group.id, group.rect.x, group.rect.y, group.rect.h]);
  assert.ok(resize.w >= group.rect.w);
  assert.equal(await page.evaluate(() => ruvekTest.state.snap.history.undo[0]), `Size ${group.name} to fit its text`);
  await page.evaluate(() => ruvekTest.historyStep('undo'));
  await page.evaluate((id) => ruvekTest.switchView(id), views[0]);
});

test('snap to grid lines boxes up in one step, and arrow-key nudges are saved once the keys rest', async () => {
  await page.evaluate(() => ruvekTest.fitView());
  const id = await freeBox();
  const start = await storedNode(id);
  await page.evaluate(([element, x, y]) => ruvekTest.apply({ op: 'move_nodes', view: ruvekTest.state.viewId, moves: [{ element, x, y }] }), [id, start.x + 7, start.y + 3]);
  let sent = opened.traffic.length;
  await page.evaluate((element) => ruvekTest.snapToGrid([element]), id);
  let ops = opened.traffic.slice(sent).filter((call) => call.command === 'apply' || call.command === 'apply_delta').map((call) => call.args.op);
  const grid = (v) => Math.round(v / 20) * 20;
  const move = { op: 'move_nodes', view: await page.evaluate(() => ruvekTest.state.viewId), moves: [{ element: id, x: grid(start.x + 7), y: grid(start.y + 3) }] };
  assert.deepEqual(ops, [{ op: 'batch', ops: [move], label: 'Snap to grid' }]);
  assert.equal(await page.textContent('#toast'), 'Snapped 1 box to the grid');
  sent = opened.traffic.length;
  await page.evaluate((element) => ruvekTest.snapToGrid([element]), id);
  // Only edits count: the page's own background requests may come in between.
  await recordedSoFar(page, opened.traffic);
  assert.deepEqual(opened.traffic.slice(sent).filter((call) => call.command === 'apply' || call.command === 'apply_delta'), []);
  assert.equal(await page.textContent('#toast'), 'Already on the grid');

  await page.evaluate((element) => ruvekTest.select({ type: 'element', id: element }), id);
  const from = await storedNode(id);
  sent = opened.traffic.length;
  const handled = await page.evaluate(() => [ruvekTest.nudge(20, 0), ruvekTest.nudge(20, 0), ruvekTest.nudge(0, -20)]);
  assert.deepEqual(handled, [true, true, true]);
  assert.equal(await page.getAttribute(`#layer-nodes .node[data-id="${id}"]`, 'transform'), `translate(${from.x + 40},${from.y - 20})`);
  await page.waitForFunction((count) => ruvekTest.state.snap.history.undo[0]?.startsWith('Move'), sent);
  ops = opened.traffic.slice(sent).filter((call) => call.args?.op?.op === 'move_nodes').map((call) => call.args.op.moves);
  assert.deepEqual(ops, [[{ element: id, x: from.x + 40, y: from.y - 20 }]]);

  await page.evaluate(() => {
    ruvekTest.state.lockLayout = true;
  });
  const locked = await page.evaluate(() => ruvekTest.nudge(20, 0));
  await page.evaluate(() => {
    ruvekTest.state.lockLayout = false;
  });
  assert.equal(locked, true);
  assert.equal(await page.textContent('#toast'), 'The layout is locked (L to unlock)');
  const still = await storedNode(id);
  assert.deepEqual([still.x, still.y], [from.x + 40, from.y - 20]);
  for (let i = 0; i < 3; i += 1) await page.evaluate(() => ruvekTest.historyStep('undo'));
});

test('the selected line gets handles: dragging one adds a bend, a double-click removes it, and an end can be moved', async () => {
  await page.evaluate(() => ruvekTest.fitView());
  const rel = await page.evaluate(() => {
    const found = ruvekTest.model().relationships.find((r) => ruvekTest.state.edgeRoutes.has(r.id) && !ruvekTest.currentView().properties?.[`points.${r.id}`]);
    ruvekTest.select({ type: 'relationship', id: found.id });
    return found.id;
  });
  // Under the pointer the line and its handles move to the front layer while its hover shows.
  const handles = `:is(#layer-labels, #layer-front) .route-handles[data-rel="${rel}"]`;
  assert.deepEqual(await page.evaluate((sel) => ['.bend-add', '.bend-handle', '.end-handle'].map((c) => document.querySelectorAll(`${sel} ${c}`).length), handles), [1, 0, 2]);
  const updates = () => opened.traffic.filter((call) => ['update_view', 'update_relationship'].includes(call.args?.op?.op)).map((call) => call.args.op);

  let sent = updates().length;
  const add = await page.locator(`${handles} .bend-add circle`).boundingBox();
  await dragBy({ x: add.x + add.width / 2, y: add.y + add.height / 2 }, 60, 40);
  await page.waitForFunction((id) => Boolean(ruvekTest.currentView().properties?.[`points.${id}`]) && document.querySelectorAll('.bend-handle').length === 1, rel);
  const [bendEdit] = updates().slice(sent);
  assert.deepEqual(Object.keys(bendEdit.properties), [`points.${rel}`]);
  assert.match(bendEdit.properties[`points.${rel}`], /^-?\d+,-?\d+$/);
  assert.equal(updates().length, sent + 1);

  sent = updates().length;
  // The reply's redraw may still be on its way: read the handle once the line's own group has it.
  const bend = await (await page.waitForFunction((sel) => {
    const r = document.querySelector(`${sel} .bend-handle`)?.getBoundingClientRect();
    return r ? { x: r.left + r.width / 2, y: r.top + r.height / 2 } : null;
  }, handles)).jsonValue();
  await page.mouse.dblclick(bend.x, bend.y);
  await page.waitForFunction((id) => !ruvekTest.currentView().properties?.[`points.${id}`], rel);
  assert.deepEqual(updates().slice(sent).map((op) => op.properties), [{ [`points.${rel}`]: '' }]);

  sent = updates().length;
  await page.evaluate((id) => ruvekTest.select({ type: 'relationship', id }), rel);
  const end = await (await page.waitForFunction((sel) => {
    const r = document.querySelector(`${sel} .end-handle[data-end="to"]`)?.getBoundingClientRect();
    return r ? { x: r.left, y: r.top, width: r.width, height: r.height } : null;
  }, handles)).jsonValue();
  const target = await page.evaluate((id) => {
    const r = ruvekTest.state.geometry.rects.get(ruvekTest.relById(id).target);
    const rect = ruvekTest.canvasRect();
    const cam = ruvekTest.camera();
    return { x: rect.left + (r.x + r.w * 0.2) * cam.k + cam.x, y: rect.top + r.y * cam.k + cam.y };
  }, rel);
  await page.mouse.move(end.x + end.width / 2, end.y + end.height / 2);
  await page.mouse.down();
  await page.mouse.move(target.x, target.y, { steps: 4 });
  await page.mouse.up();
  await page.waitForFunction((id) => ruvekTest.relById(id).properties?.['style.to'] === 'top', rel);
  const [endEdit] = updates().slice(sent);
  assert.deepEqual(endEdit, { op: 'update_relationship', id: rel, patch: { properties: { 'style.to': 'top', 'style.to_at': '0.2' } } });
  for (let i = 0; i < 3; i += 1) await page.evaluate(() => ruvekTest.historyStep('undo'));
  await page.evaluate(() => ruvekTest.select(null));
});

test('a selected line under the pointer keeps one set of handles when another box is drawn again', async () => {
  const counts = await page.evaluate(() => {
    const rel = ruvekTest.model().relationships.find((r) => ruvekTest.state.edgeRoutes.has(r.id));
    // A box away from the line: its redraw leaves the line as drawn and only renews the handles.
    const other = [...ruvekTest.state.geometry.rects.keys()].find((id) => !ruvekTest.state.geometry.rects.get(id).boundary && id !== rel.source && id !== rel.target);
    ruvekTest.select({ type: 'relationship', id: rel.id });
    ruvekTest.showHoverTrace(null, rel.id);
    const sets = () => document.querySelectorAll(`#canvas .route-handles[data-rel="${rel.id}"]`).length;
    const lifted = document.querySelectorAll(`#layer-front .route-handles[data-rel="${rel.id}"]`).length;
    ruvekTest.renderCanvas({ only: new Set([other]) });
    const afterRedraw = sets();
    ruvekTest.clearHoverTrace();
    const afterLeave = sets();
    ruvekTest.select(null);
    return { lifted, afterRedraw, afterLeave };
  });
  assert.deepEqual(counts, { lifted: 1, afterRedraw: 1, afterLeave: 1 });
});

test('dragging a selected box\'s corner grip resizes it with one edit', async () => {
  await page.evaluate(() => ruvekTest.fitView());
  const id = await freeBox();
  await page.evaluate((element) => ruvekTest.select({ type: 'element', id: element }), id);
  const { rect, k } = await page.evaluate((element) => ({ rect: { ...ruvekTest.state.geometry.rects.get(element) }, k: ruvekTest.camera().k }), id);
  const grip = await page.evaluate((element) => {
    const r = document.querySelector(`#layer-nodes .node[data-id="${element}"] .resize-grip`).getBoundingClientRect();
    return { x: r.left + r.width * 0.75, y: r.top + r.height * 0.75 };
  }, id);
  const sent = opened.traffic.length;
  await dragBy(grip, 60 * k, 40 * k);
  await page.waitForFunction((element) => ruvekTest.currentView().nodes.find((n) => n.element === element).w != null && ruvekTest.state.snap.history.undo.length > 0, id);
  const ops = opened.traffic.slice(sent).filter((call) => call.args?.op?.op === 'resize_node').map((call) => call.args.op);
  assert.equal(ops.length, 1);
  const snapTo = (v) => Math.round(v / 20) * 20;
  assert.ok(Math.abs(ops[0].w - snapTo(rect.w + 60)) <= 20 && Math.abs(ops[0].h - snapTo(rect.h + 40)) <= 20, JSON.stringify({ rect, op: ops[0] }));
  assert.deepEqual(Object.keys(ops[0]).sort(), ['element', 'h', 'op', 'view', 'w']);
  const drawn = await page.evaluate((element) => ruvekTest.state.geometry.rects.get(element), id);
  assert.deepEqual([drawn.w, drawn.h], [ops[0].w, ops[0].h]);
  await page.evaluate(() => ruvekTest.historyStep('undo'));
  await page.evaluate(() => ruvekTest.select(null));
});

test('a stored colour that is neither a token nor a hex colour cannot add style declarations', async () => {
  const drawn = await page.evaluate(() => {
    const e = { id: 'probe', kind: 'service', name: 'Probe', description: '', technology: '', icon: '', tags: [], properties: {}, columns: [] };
    const styleOf = (properties, detail) => {
      const g = ruvekTest.drawNode({ ...e, properties }, { x: 0, y: 0, w: 200, h: 84 }, '', detail);
      return g.querySelector('.card-bg').getAttribute('style') || '';
    };
    const line = ruvekTest.edgeStyle({ id: 'r', kind: 'uses', source: 'a', target: 'b', properties: { 'style.color': 'red;stroke-width:40' } });
    return {
      injected: styleOf({ 'style.color': 'teal;fill:url(#shadow)' }, 'compact'),
      token: styleOf({ 'style.color': 'teal' }, 'compact'),
      hex: styleOf({ 'style.color': '#12ab34' }, 'compact'),
      line: line.color,
    };
  });
  assert.ok(!drawn.injected.includes('url(') && !drawn.injected.includes('teal'), drawn.injected);
  assert.match(drawn.token, /stroke:var\(--teal\)/);
  assert.match(drawn.hex, /stroke:#12ab34/);
  assert.equal(drawn.line, '');
});

test('text on a coloured fill follows a change of theme values even when their length stays the same', async () => {
  const answers = await page.evaluate(() => {
    const body = document.body;
    const saved = body.getAttribute('style');
    body.style.setProperty('--probe-fill', '#fefefe');
    const light = ruvekTest.textOn('probe-fill');
    body.style.setProperty('--probe-fill', '#010101');
    const dark = ruvekTest.textOn('probe-fill');
    if (saved === null) body.removeAttribute('style');
    else body.setAttribute('style', saved);
    return { light, dark };
  });
  assert.deepEqual(answers, { light: '#111827', dark: '#fff' });
});

test('a box added at the centre lands at the free place nearest the middle of the screen, selected', async () => {
  const before = await page.evaluate(() => ruvekTest.currentView().nodes.length);
  const id = await page.evaluate(() => ruvekTest.addElementAtCenter('service', { name: 'Centre probe' }));
  const placed = await page.evaluate((element) => {
    const node = ruvekTest.currentView().nodes.find((n) => n.element === element);
    const rect = ruvekTest.canvasRect();
    const middle = ruvekTest.toWorld(rect.left + rect.width / 2, rect.top + rect.height / 2);
    const mine = { x: node.x, y: node.y, w: 200, h: 84 };
    const others = [...ruvekTest.state.geometry.rects].filter(([other]) => other !== element).map(([, box]) => box);
    const overlaps = others.filter((o) => mine.x < o.x + o.w && o.x < mine.x + mine.w && mine.y < o.y + o.h && o.y < mine.y + mine.h).length;
    return { node, middle, overlaps, selection: ruvekTest.state.selection, count: ruvekTest.currentView().nodes.length };
  }, id);
  assert.equal(placed.count, before + 1);
  assert.deepEqual(placed.selection, { type: 'element', id });
  // Clear of every box, and near the middle of the screen: at most a few steps of the search away.
  assert.equal(placed.overlaps, 0, JSON.stringify(placed));
  assert.ok(Math.abs(placed.node.x + 100 - placed.middle.x) <= 450 && Math.abs(placed.node.y + 42 - placed.middle.y) <= 450, JSON.stringify(placed));
  assert.equal(await page.locator(`#layer-nodes .node.selected[data-id="${id}"]`).count(), 1);
  await page.evaluate(() => ruvekTest.historyStep('undo'));
});

// A new view of the sample holding the given boxes, opened and fitted; `parent` names another
// box of the list by its index. Returns the view's id and the boxes' ids in the given order.
async function fixtureView(name, boxes) {
  return page.evaluate(
    async ({ viewName, list }) => {
      const view = await ruvekTest.apply({ op: 'add_view', name: viewName, viewpoint: 'custom' });
      ruvekTest.switchView(view);
      const ids = [];
      for (const box of list) {
        const parent = box.parent === undefined ? null : ids[box.parent];
        ids.push(await ruvekTest.apply({ op: 'add_element', kind: box.kind, name: box.name, view, x: box.x, y: box.y, parent, patch: null }));
      }
      ruvekTest.select(null);
      ruvekTest.fitView();
      ruvekTest.renderCanvas();
      return { view, ids };
    },
    { viewName: name, list: boxes },
  );
}

// A point inside what `selector` draws, `along` of the way across its bounding box (a box's
// resize grip is the triangle in the lower right half of its box).
async function pointIn(selector, along = 0.5) {
  const box = await page.locator(selector).first().boundingBox();
  assert.ok(box, `${selector} is not drawn`);
  return { x: box.x + box.width * along, y: box.y + box.height * along };
}

// The screen point of a canvas point.
const onScreen = (x, y) =>
  page.evaluate(([px, py]) => {
    const rect = ruvekTest.canvasRect();
    const cam = ruvekTest.camera();
    return { x: rect.left + px * cam.k + cam.x, y: rect.top + py * cam.k + cam.y };
  }, [x, y]);

test('a double-click on a grip resets a box\'s size, fits a group to its members and shows a group\'s whole label', async () => {
  const { view, ids } = await fixtureView('Grips', [
    { kind: 'software_system', name: 'Grip group', x: 0, y: 0 },
    { kind: 'container', name: 'Grip member', x: 40, y: 80, parent: 0 },
    { kind: 'container', name: 'Other member', x: 340, y: 80, parent: 0 },
  ]);
  const [group, member] = ids;
  await page.evaluate(
    async ({ viewId, groupId, memberId }) => {
      await ruvekTest.applyBatch(
        [
          { op: 'resize_node', view: viewId, element: memberId, w: 260, h: 140 },
          { op: 'resize_node', view: viewId, element: groupId, x: -100, y: -100, w: 900, h: 500 },
          { op: 'update_view', id: viewId, properties: { [`pill.${groupId}`]: '60' } },
        ],
        'Grip fixture',
      );
      ruvekTest.fitView();
      ruvekTest.renderCanvas();
    },
    { viewId: view, groupId: group, memberId: member },
  );
  const sent = () => opened.traffic.slice(start).filter((call) => call.command === 'apply').map((call) => call.args.op);
  const node = (id) => page.evaluate((element) => ruvekTest.currentView().nodes.find((n) => n.element === element), id);
  const lastStep = () => page.evaluate(() => ruvekTest.state.snap.history.undo[0]);
  let start = opened.traffic.length;

  const cases = [
    { grip: `#layer-nodes .node[data-id="${member}"] .resize-grip`, along: 0.75, selected: member, op: { op: 'resize_node', view, element: member, w: null, h: null }, step: 'Reset size' },
    { grip: `#layer-labels .bound-grip.se[data-bound="${group}"]`, selected: group, op: { op: 'resize_node', view, element: group, w: null, h: null }, step: 'Reset size' },
    { grip: `#layer-bounds .pill-grip[data-pill="${group}"]`, selected: null, op: { op: 'update_view', id: view, properties: { [`pill.${group}`]: '' } }, step: 'Show all of the Grip group label' },
  ];
  for (const c of cases) {
    await page.evaluate((id) => ruvekTest.select(id ? { type: 'element', id } : null), c.selected);
    start = opened.traffic.length;
    const steps = await page.evaluate(() => ruvekTest.state.snap.history.undo.length);
    const at = await pointIn(c.grip, c.along);
    await page.mouse.dblclick(at.x, at.y);
    await page.waitForFunction((count) => ruvekTest.state.snap.history.undo.length > count && !ruvekTest.state.drag, steps);
    assert.deepEqual(sent(), [{ op: 'batch', ops: [c.op], label: c.step }], c.grip);
    assert.equal(await lastStep(), c.step);
  }
  const [memberNode, groupNode] = [await node(member), await node(group)];
  assert.deepEqual([memberNode.w ?? null, memberNode.h ?? null, groupNode.w ?? null, groupNode.h ?? null], [null, null, null, null]);
  assert.equal(await page.evaluate((id) => ruvekTest.currentView().properties?.[`pill.${id}`] ?? '', group), '');
  // The group fits its members again: 22 to each side of them, 34 above.
  const fitted = await page.evaluate((id) => ruvekTest.state.geometry.rects.get(id), group);
  assert.deepEqual([fitted.x, fitted.y, fitted.w], [40 - 22, 80 - 34, 340 + 200 - 40 + 44]);
  await page.evaluate(() => ruvekTest.select(null));
});

test('a box drawn again for a selection or a drag stays under the boxes that come later on the view', async () => {
  const { ids } = await fixtureView('Stacking', [
    { kind: 'service', name: 'Lower box', x: 0, y: 0 },
    { kind: 'service', name: 'Upper box', x: 100, y: 40 },
  ]);
  const [lower, upper] = ids;
  const stacking = () =>
    page.evaluate(([a, b]) => {
      const order = [...document.querySelectorAll('#layer-nodes .node')].map((el) => el.dataset.id);
      const rect = ruvekTest.canvasRect();
      const cam = ruvekTest.camera();
      const ra = ruvekTest.state.geometry.rects.get(a);
      const rb = ruvekTest.state.geometry.rects.get(b);
      // The middle of the overlap of the two boxes.
      const x = (Math.max(ra.x, rb.x) + Math.min(ra.x + ra.w, rb.x + rb.w)) / 2;
      const y = (Math.max(ra.y, rb.y) + Math.min(ra.y + ra.h, rb.y + rb.h)) / 2;
      const top = document.elementFromPoint(rect.left + x * cam.k + cam.x, rect.top + y * cam.k + cam.y)?.closest('.node')?.dataset.id;
      return { lowerFirst: order.indexOf(a) < order.indexOf(b), top };
    }, [lower, upper]);
  assert.deepEqual(await stacking(), { lowerFirst: true, top: upper });

  // A press without movement selects the lower box.
  const press = await onScreen(20, 20);
  await page.mouse.click(press.x, press.y);
  await page.waitForFunction((id) => ruvekTest.state.selection?.id === id, lower);
  assert.deepEqual(await stacking(), { lowerFirst: true, top: upper }, 'after selecting');

  const k = await page.evaluate(() => ruvekTest.camera().k);
  await page.mouse.move(press.x, press.y);
  await page.mouse.down();
  for (let i = 1; i <= 4; i += 1) await page.mouse.move(press.x + 10 * i * k, press.y + 5 * i * k);
  // A busy page may take the moves a few frames after they were sent.
  await page.waitForFunction(() => ruvekTest.state.drag?.moved === true);
  assert.deepEqual(await stacking(), { lowerFirst: true, top: upper }, 'while dragging');
  await page.mouse.up();
  await page.waitForFunction(() => ruvekTest.state.snap.history.undo[0]?.startsWith('Move'));
  assert.deepEqual(await stacking(), { lowerFirst: true, top: upper }, 'after the drop');
  await page.evaluate(() => ruvekTest.select(null));
});

test('the hint on an empty view reads as its three lines', async () => {
  await fixtureView('Empty', []);
  const hint = await page.evaluate(() => {
    const box = document.getElementById('empty-hint');
    const range = document.createRange();
    range.selectNodeContents(box);
    const tops = [];
    for (const rect of range.getClientRects()) {
      if (rect.width && !tops.some((top) => Math.abs(top - rect.top) < 4)) tops.push(rect.top);
    }
    return { hidden: box.hidden, text: box.innerText, lines: tops.length };
  });
  assert.equal(hint.hidden, false);
  assert.deepEqual(hint.text.split('\n'), [
    'Double-click or drag a component or logo from the sidebar onto the canvas,',
    'or reuse existing elements from the Model tab.',
    'Hover a box and drag its blue handle to connect.',
  ]);
  assert.equal(hint.lines, 3);
});

test('on a generated 2,000-element model a drag still round-trips', async () => {
  await loadGeneratedModel(page, 2000);
  await page.waitForFunction(() => ruvekTest.currentView() && ruvekTest.currentView().nodes.length >= 2000);
  await page.evaluate(() => ruvekTest.zoomBy(1 / ruvekTest.camera().k));
  await page.waitForFunction(() => ruvekTest.state.renderedAt?.k === 1);
  const drawn = await page.evaluate(() => document.querySelectorAll('#layer-nodes .node').length);
  assert.ok(drawn > 0 && drawn < 2000, `a large view close up draws only what is near the screen, drew ${drawn}`);
  const id = await freeBox();
  const before = await storedNode(id);
  const sent = moveEdits().length;
  await dragBy(await boxOnScreen(id), 100, 60);
  // Every reply still redraws the whole 2,000-box view, which on two busy cores takes seconds.
  await page.waitForFunction(() => ruvekTest.state.snap.history.undo[0]?.startsWith('Move'), null, { timeout: 90000 });
  await recordedSoFar(page, opened.traffic);
  const edits = moveEdits().slice(sent);
  assert.equal(edits.length, 1);
  const moved = edits[0].args.op.moves.find((move) => move.element === id);
  assert.ok(Math.abs(moved.x - before.x - 100) <= 10 && Math.abs(moved.y - before.y - 60) <= 10, JSON.stringify({ before, moved }));
  // Panning a large view brings in the boxes that scrolled into sight once the camera rests.
  const drawnIds = () => page.evaluate(() => [...document.querySelectorAll('#layer-nodes .node')].map((el) => el.dataset.id));
  const seen = new Set(await drawnIds());
  await page.evaluate(() => {
    ruvekTest.state.spacePan = true;
  });
  // The pointer rests before it lets go, so the camera settles while the drag is still on.
  const grip = await boxOnScreen(id);
  await page.mouse.move(grip.x, grip.y);
  await page.mouse.down();
  await page.mouse.move(grip.x - 700, grip.y - 500, { steps: 8 });
  await page.waitForFunction(() => ruvekTest.state.renderedAt.x === ruvekTest.camera().x && ruvekTest.state.renderedAt.y === ruvekTest.camera().y);
  await page.mouse.up();
  await page.evaluate(() => {
    ruvekTest.state.spacePan = false;
  });
  await page.waitForFunction(() => {
    const cam = ruvekTest.camera();
    return ruvekTest.state.renderedAt.x === cam.x && ruvekTest.state.renderedAt.y === cam.y;
  });
  const after = await drawnIds();
  assert.ok(after.some((drawnId) => !seen.has(drawnId)), 'no new box was drawn after the pan');

  // Far out a large view draws outlines: named ones from zoom 0.22, bare ones below it.
  const detail = await page.evaluate(() => {
    const at = (k) => {
      ruvekTest.zoomBy(k / ruvekTest.camera().k);
      ruvekTest.renderCanvas();
      const nodes = document.querySelectorAll('#layer-nodes .node');
      return { nodes: nodes.length, titles: document.querySelectorAll('#layer-nodes .n-title').length, tiles: document.querySelectorAll('#layer-nodes .tile').length };
    };
    return { compact: at(0.3), min: at(0.1) };
  });
  assert.ok(detail.compact.nodes > 0 && detail.compact.titles === detail.compact.nodes && detail.compact.tiles === 0, JSON.stringify(detail));
  assert.ok(detail.min.nodes > 0 && detail.min.titles === 0 && detail.min.tiles === 0, JSON.stringify(detail));
  const largeness = await page.evaluate(() => {
    const saved = ruvekTest.state.geometry;
    const sized = (n) => {
      ruvekTest.state.geometry = { rects: new Map(Array.from({ length: n }, (_, i) => [`e${i}`, { x: 0, y: 0, w: 1, h: 1 }])) };
      return ruvekTest.isLargeView();
    };
    const answer = [sized(120), sized(121)];
    ruvekTest.state.geometry = saved;
    return answer;
  });
  assert.deepEqual(largeness, [false, true]);

  const stored = await page.evaluate(async (element) => {
    const snap = await ruvekTest.invoke('snapshot', {});
    return snap.model.views.find((view) => view.id === ruvekTest.state.viewId).nodes.find((node) => node.element === element);
  }, id);
  assert.deepEqual([stored.x, stored.y], [moved.x, moved.y]);
});

test('a pan of a large view keeps the drawing, the grid and the pointer on the camera, moving or at rest', async () => {
  await page.waitForFunction(() => ruvekTest.currentView()?.nodes.length >= 2000);
  await page.evaluate(() => {
    ruvekTest.zoomBy(1 / ruvekTest.camera().k);
    ruvekTest.renderCanvas();
  });
  const id = await freeBox();
  await page.evaluate((element) => {
    ruvekTest.centerOn(element);
    ruvekTest.renderCanvas();
  }, id);
  // Where the camera says the box is, where it is drawn, what the pointer hits there, and how far
  // the grid's dots are off the camera's grid.
  const placement = () =>
    page.evaluate((element) => {
      const rect = ruvekTest.canvasRect();
      const cam = ruvekTest.camera();
      const r = ruvekTest.state.geometry.rects.get(element);
      const expected = { x: rect.left + (r.x + r.w / 2) * cam.k + cam.x, y: rect.top + (r.y + r.h / 2) * cam.k + cam.y };
      const drawn = document.querySelector(`#layer-nodes .node[data-id="${element}"] .card-bg`).getBoundingClientRect();
      const svg = document.getElementById('canvas');
      const style = getComputedStyle(svg);
      const step = parseFloat(style.backgroundSize);
      const phase = (svg.getBoundingClientRect().left + parseFloat(style.backgroundPositionX) + step / 2 - (rect.left + cam.x)) / step;
      return {
        off: Math.max(Math.abs(drawn.left + drawn.width / 2 - expected.x), Math.abs(drawn.top + drawn.height / 2 - expected.y)),
        hit: document.elementFromPoint(expected.x, expected.y)?.closest('.node')?.dataset.id,
        gridOff: Math.abs(phase - Math.round(phase)) * step,
        slid: document.getElementById('canvas-slide').style.transform !== '',
        // The element that holds the SVG slides, never the SVG itself, which the browser paints
        // whole again at every change of its own transform.
        svgMoved: svg.style.transform !== '',
        viewport: document.getElementById('viewport').getAttribute('transform'),
        camera: `translate(${cam.x},${cam.y}) scale(${cam.k})`,
        redrawn: ruvekTest.state.renderedAt.x === cam.x && ruvekTest.state.renderedAt.y === cam.y,
      };
    }, id);
  const pan = (dx, dy) =>
    page.evaluate(([x, y]) => {
      const cam = ruvekTest.camera();
      cam.x += x;
      cam.y += y;
      ruvekTest.applyCamera();
    }, [dx, dy]);
  const rest = () => page.waitForFunction(() => ruvekTest.state.renderedAt.x === ruvekTest.camera().x && ruvekTest.state.renderedAt.y === ruvekTest.camera().y && !document.getElementById('canvas').classList.contains('moving'));

  // The painted canvas slides along while the pan stays within its reach beyond the screen;
  // the last pan goes past it.
  const reach = await page.evaluate(() => ruvekTest.CANVAS_REACH);
  for (const [dx, dy, slides] of [[-300, -90, true], [130, 170, true], [reach + 40, -260, false]]) {
    await pan(dx, dy);
    const moving = await placement();
    // A loaded machine may have redrawn at the new place already; then nothing slides any more.
    const slidAsExpected = moving.slid === slides || (slides && moving.redrawn && !moving.slid);
    assert.ok(moving.off < 0.5 && moving.gridOff < 0.5 && slidAsExpected && !moving.svgMoved, JSON.stringify({ dx, dy, moving }));
    assert.equal(moving.hit, id);
    await rest();
    const rested = await placement();
    assert.ok(rested.off < 0.5 && rested.gridOff < 0.5, JSON.stringify({ dx, dy, rested }));
    assert.equal(rested.hit, id);
    assert.equal(rested.viewport, rested.camera);
    assert.equal(await page.evaluate(() => document.getElementById('canvas-slide').style.transform), '');
  }

  // Back where the view was last drawn, with the canvas slid from where a longer pan left it:
  // no drawing pass comes, and the canvas still goes back in place.
  const drawnAt = await page.evaluate(() => ({ ...ruvekTest.state.renderedAt }));
  // The three pans run in one task: on a loaded machine a redraw could otherwise come between them.
  const slid = await page.evaluate((steps) => {
    for (const dx of steps) {
      ruvekTest.camera().x += dx;
      ruvekTest.applyCamera();
    }
    return document.getElementById('canvas-slide').style.transform !== '';
  }, [reach + 10, -reach - 1, -9]);
  assert.equal(slid, true);
  // The refresh, due before the canvas stops moving, finds the camera where the view was drawn
  // and only puts the canvas back in place.
  await page.waitForFunction(() => !document.getElementById('canvas').classList.contains('moving') && document.getElementById('canvas-slide').style.transform === '');
  const settled = await placement();
  assert.ok(settled.off < 0.5 && settled.gridOff < 0.5 && !settled.slid, JSON.stringify(settled));
  assert.equal(settled.viewport, settled.camera);
  assert.deepEqual(await page.evaluate(() => ({ ...ruvekTest.state.renderedAt })), drawnAt);
});

test('a key to its own table is drawn as a loop out of the box and back into its top', async () => {
  const ids = await page.evaluate(async () => {
    // A view of its own: the one open may be large enough to draw its lines merged.
    const view = (await ruvekTest.invoke('apply', { op: { op: 'add_view', name: 'Keys', viewpoint: 'data_model' } })).created;
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}));
    ruvekTest.switchView(view);
    const table = (await ruvekTest.invoke('apply', { op: { op: 'add_element', kind: 'table', name: 'Employee', view, x: 40, y: 40 } })).created;
    const rel = (await ruvekTest.invoke('apply', { op: { op: 'add_relationship', kind: 'references', source: table, target: table, label: 'reports to' } })).created;
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}));
    return { table, rel };
  });
  const line = `:is(#layer-edges, #layer-front) .edge[data-rel="${ids.rel}"] > .edge-line`;
  await page.waitForSelector(line, { state: 'attached' });
  const drawn = await page.evaluate(({ table, selector }) => {
    const box = ruvekTest.state.geometry.rects.get(table);
    const numbers = document.querySelector(selector).getAttribute('d').match(/-?[\d.]+/g).map(Number);
    return { box, start: numbers.slice(0, 2), end: numbers.slice(-2) };
  }, { table: ids.table, selector: line });
  assert.equal(drawn.start[0], drawn.box.x + drawn.box.w, JSON.stringify(drawn));
  assert.equal(drawn.end[1], drawn.box.y, JSON.stringify(drawn));
  assert.notDeepEqual(drawn.start, drawn.end);
});

// A view too wide to show whole at 5 % (120 boxes 400 units apart, 48,000 units across):
// Fit still shows every box inside the canvas, and zooming out from there stays at
// that fit instead of jumping back in to the floor of zoom steps.
test('Fit shows the whole of a view too big for the zoom floor, and zooming out keeps it whole', async () => {
  await page.evaluate(async () => {
    ruvekTest.setSnapshot(await ruvekTest.invoke('new_model', {}), { resetView: true });
    const view = await ruvekTest.apply({ op: 'add_view', name: 'Far apart', viewpoint: 'custom', description: '' });
    const ops = [];
    for (let i = 0; i < 120; i += 1) ops.push({ op: 'add_element', kind: 'service', name: `Far ${i}`, view, x: i * 400, y: (i % 3) * 400 });
    await ruvekTest.apply({ op: 'batch', ops, label: 'Spread' });
    ruvekTest.switchView(view);
    ruvekTest.zoomBy(20);
  });
  const wholeInSight = () =>
    page.evaluate(() => {
      const canvas = document.getElementById('canvas').parentElement.getBoundingClientRect();
      const boxes = [...document.querySelectorAll('#layer-nodes .node .card-bg')].map((box) => box.getBoundingClientRect());
      const outside = boxes.filter((box) => box.left < canvas.left || box.right > canvas.right || box.top < canvas.top || box.bottom > canvas.bottom);
      return { k: ruvekTest.camera().k, drawn: boxes.length, outside: outside.length };
    });
  await page.locator('[data-cmd="fit"]').click();
  // The glide's last frame puts the camera on the fit itself, not within a rounding of it.
  const landed = async () => {
    await page.waitForFunction(() => !ruvekTest.cameraGlide && document.querySelectorAll('#layer-nodes .node').length === 120);
    const found = await page.evaluate(() => {
      const [cam, fit] = [ruvekTest.camera(), ruvekTest.fitTarget()];
      return { camera: { x: cam.x, y: cam.y, k: cam.k }, fit: { x: fit.x, y: fit.y, k: fit.k } };
    });
    assert.deepEqual(found.camera, found.fit);
  };
  await landed();
  const fitted = await wholeInSight();
  assert.ok(fitted.k < 0.05, `the fit went to ${fitted.k}`);
  assert.deepEqual({ drawn: fitted.drawn, outside: fitted.outside }, { drawn: 120, outside: 0 }, JSON.stringify(fitted));
  const zoomAfter = async (button) => {
    await page.locator(button).click();
    return page.evaluate(() => ruvekTest.camera().k);
  };
  assert.ok(Math.abs((await zoomAfter('#zoom-out-btn')) - fitted.k) < 1e-9, 'zooming out from the fit keeps it');
  assert.ok((await zoomAfter('#zoom-in-btn')) > fitted.k * 1.1);
  assert.ok(Math.abs((await zoomAfter('#zoom-out-btn')) - fitted.k) < 1e-9, 'zooming in and out again comes back to the fit');
  // From wherever it starts, a glide to the fit ends on it.
  for (const steps of [1, 2, 3, 5, 8]) {
    for (let i = 0; i < steps; i += 1) await page.locator('#zoom-in-btn').click();
    await page.locator('[data-cmd="fit"]').click();
    await landed();
  }
});

test('no script error or console error happened on the page during these gestures', () => {
  assert.deepEqual(opened.errors, []);
});

// A field card's long column names and long types share the row without running over each
// other, whatever the card's width: the name gives way to the type.
test('a long column name and a long type stay apart on a field card', async () => {
  const cases = [
    { w: 260, name: 'customer_preferred_contact_channel_description', type: 'character varying(255)', nullable: true },
    { w: 260, name: 'order_identifier_in_source_system', type: 'timestamp with time zone', nullable: false },
    { w: 420, name: 'the_longest_column_name_anyone_ever_gave_a_column_in_production', type: 'numeric(38, 10)', nullable: true },
  ];
  const gaps = await page.evaluate(async (rows) => {
    ruvekTest.setSnapshot(await ruvekTest.invoke('new_model', {}), { resetView: true });
    const view = await ruvekTest.apply({ op: 'add_view', name: 'Fields', viewpoint: 'data_model', description: '' });
    ruvekTest.state.viewId = view;
    const out = [];
    for (const [index, row] of rows.entries()) {
      const column = { name: row.name, data_type: row.type, key: '', nullable: row.nullable, description: '' };
      const id = await ruvekTest.apply({ op: 'add_element', kind: 'table', name: `t${index}`, view, x: index * 500, y: 0, parent: null, patch: { columns: [column] } });
      await ruvekTest.apply({ op: 'resize_node', view, element: id, w: row.w, h: 120 }).catch(() => null);
      out.push(id);
    }
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    return out.map((id) => {
      const card = document.querySelector(`#layer-nodes .node[data-id="${id}"]`);
      const name = card.querySelector('.f-name').getBBox();
      const type = card.querySelector('.f-type').getBBox();
      return { name: card.querySelector('.f-name').textContent, type: card.querySelector('.f-type').textContent, gap: type.x - (name.x + name.width) };
    });
  }, cases);
  for (const found of gaps) assert.ok(found.gap >= 4, `${found.name} / ${found.type}: ${found.gap.toFixed(1)} px apart`);
  // PostgreSQL's long spellings are shortened before anything is cut, so the length shows.
  assert.deepEqual(gaps.slice(0, 2).map((found) => found.type), ['varchar(255)', 'timestamptz']);
  // The type is cut before the name is cut to nothing.
  assert.ok(gaps.every((found) => found.name.length >= 10), JSON.stringify(gaps));
});
