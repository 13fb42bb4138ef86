// The canvas's own tools in headless Chromium through the real program's browser door: the
// clipboard and history list, the grid, layers and reference drawing, the right-click menus,
// the user components and the colour picker.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startProgram, launchBrowser, openSamplePage, loadGeneratedModel } from './harness.mjs';

let server;
let browser;
let files;

before(async () => {
  server = await startProgram({
    env: (work) => {
      // A real drawing from Graphviz, one too wide, one without any size, and a text that is no SVG.
      const dotSource = join(work, 'flow.dot');
      writeFileSync(dotSource, 'digraph { a -> b; b -> c; }\n');
      files = {
        graphviz: join(work, 'flow.svg'),
        wide: join(work, 'wide.svg'),
        plain: join(work, 'plain.svg'),
        fake: join(work, 'fake.svg'),
      };
      execFileSync('dot', ['-Tsvg', dotSource, '-o', files.graphviz]);
      writeFileSync(files.wide, '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 6000 1000"><rect width="10" height="10"/></svg>');
      writeFileSync(files.plain, '<svg xmlns="http://www.w3.org/2000/svg"><rect width="10" height="10"/></svg>');
      writeFileSync(files.fake, 'just some text, <svgish> but not a drawing\n');
      const script = join(work, 'dialogs.json');
      writeFileSync(script, JSON.stringify([files.graphviz, files.wide, files.plain, files.fake]));
      return { RUVEK_DIALOG_SCRIPT: script };
    },
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const samplePage = () => openSamplePage(browser, server.address);

// Plain boxes of the open view, drawn wholly on screen, with their screen centres.
async function visibleBoxes(page) {
  return page.evaluate(() => {
    const geo = ruvekTest.state.geometry;
    const rect = ruvekTest.canvasRect();
    const cam = ruvekTest.camera();
    return [...geo.rects]
      .filter(([id]) => !geo.boundaries.has(id))
      .map(([id, r]) => ({ id, x: rect.left + (r.x + r.w / 2) * cam.k + cam.x, y: rect.top + (r.y + 12) * cam.k + cam.y }))
      .filter((box) => document.elementFromPoint(box.x, box.y)?.closest('#canvas [data-id]')?.dataset.id === box.id);
  });
}

describe('clipboard and history', () => {
  test('pasting the same copy three times lands 40, 80 and 120 units on, and a new copy starts again', async () => {
    const { page, context } = await samplePage();
    const offsets = await page.evaluate(async () => {
      const view = ruvekTest.currentView();
      const source = view.nodes.find((node) => !ruvekTest.state.geometry.boundaries.has(node.element));
      ruvekTest.select({ type: 'element', id: source.element });
      ruvekTest.copySelection();
      const found = [];
      const pasteOnce = async () => {
        await ruvekTest.pasteClipboard();
        const id = ruvekTest.state.selection.id;
        const node = ruvekTest.currentView().nodes.find((entry) => entry.element === id);
        found.push([node.x - source.x, node.y - source.y]);
      };
      for (let i = 0; i < 3; i += 1) await pasteOnce();
      ruvekTest.select({ type: 'element', id: source.element });
      ruvekTest.copySelection();
      await pasteOnce();
      return found;
    });
    assert.deepEqual(offsets, [
      [40, 40],
      [80, 80],
      [120, 120],
      [40, 40],
    ]);
    await context.close();
  });

  test('Ctrl+C and Ctrl+V on the canvas copy the selected box and paste it two grid steps on', async () => {
    const { page, context, traffic } = await samplePage();
    const [box] = await visibleBoxes(page);
    await page.mouse.click(box.x, box.y);
    await page.keyboard.press('Control+c');
    await page.keyboard.press('Control+v');
    await page.waitForFunction((id) => ruvekTest.state.selection?.type === 'element' && ruvekTest.state.selection.id !== id, box.id);
    const pasted = traffic.find((entry) => entry.args?.op?.op === 'paste').args.op;
    const source = await page.evaluate((id) => ruvekTest.currentView().nodes.find((node) => node.element === id), box.id);
    assert.deepEqual(pasted.elements.map((element) => element.id), [box.id]);
    assert.deepEqual([pasted.nodes[0].x - source.x, pasted.nodes[0].y - source.y], [40, 40]);
    await context.close();
  });

  test('duplicate leaves the earlier copy in the clipboard', async () => {
    const { page, context } = await samplePage();
    const result = await page.evaluate(async () => {
      const [first, second] = ruvekTest.currentView().nodes.filter((node) => !ruvekTest.state.geometry.boundaries.has(node.element));
      ruvekTest.select({ type: 'element', id: first.element });
      ruvekTest.copySelection();
      ruvekTest.select({ type: 'element', id: second.element });
      await ruvekTest.duplicateSelection();
      const duplicated = ruvekTest.elementById(ruvekTest.state.selection.id).name;
      return { kept: ruvekTest.clipboard.elements[0].id, first: first.element, duplicated, second: ruvekTest.elementById(second.element).name };
    });
    assert.equal(result.kept, result.first);
    assert.equal(result.duplicated, `${result.second} (copy)`);
    await context.close();
  });

  test('the third undo row of the history list undoes three steps and shows them above "Now"', async () => {
    const { page, context, traffic } = await samplePage();
    await page.evaluate(async () => {
      const id = ruvekTest.currentView().nodes[0].element;
      for (let i = 1; i <= 4; i += 1) await ruvekTest.apply({ op: 'update_element', id, patch: { description: `step ${i}` } });
    });
    traffic.length = 0;
    await page.evaluate(() => ruvekTest.historyPopover());
    const undoRows = page.locator('.hist-pop button.hist-row.undo');
    assert.equal(await undoRows.nth(2).getAttribute('title'), 'Undo 3 steps');
    await undoRows.nth(2).click();
    await page.waitForFunction(() => document.querySelectorAll('.hist-pop .hist-row.redo').length === 3);
    const sent = traffic.filter((entry) => entry.command === 'step_history').map((entry) => entry.args);
    assert.deepEqual(sent, [{ steps: 3 }]);
    const rows = await page.$$eval('.hist-pop .hist-list > *', (nodes) => nodes.map((node) => node.className));
    assert.deepEqual(rows.slice(0, 4), ['hist-row redo', 'hist-row redo', 'hist-row redo', 'hist-row now']);
    const description = await page.evaluate(() => ruvekTest.elementById(ruvekTest.currentView().nodes[0].element).description);
    assert.equal(description, 'step 1');
    await context.close();
  });

  test('align and distribute send one move each and ask for enough boxes', async () => {
    const { page, context, traffic } = await samplePage();
    const result = await page.evaluate(async () => {
      const plain = ruvekTest.currentView().nodes.filter((node) => !ruvekTest.state.geometry.boundaries.has(node.element)).slice(0, 3);
      ruvekTest.select({ type: 'element', id: plain[0].element });
      await ruvekTest.alignSelection('left');
      const shownToast = document.getElementById('toast').textContent;
      ruvekTest.select({ type: 'multi', ids: plain.map((node) => node.element) });
      await ruvekTest.alignSelection('top');
      const tops = plain.map((node) => ruvekTest.state.geometry.rects.get(node.element).y);
      await ruvekTest.distributeSelection('x');
      const rects = plain.map((node) => ruvekTest.state.geometry.rects.get(node.element)).sort((a, b) => a.x - b.x);
      return { tops, gaps: [rects[1].x - rects[0].x - rects[0].w, rects[2].x - rects[1].x - rects[1].w], toasts: [shownToast] };
    });
    assert.equal(new Set(result.tops).size, 1);
    assert.ok(Math.abs(result.gaps[0] - result.gaps[1]) <= 20, `gaps ${result.gaps}`);
    assert.ok(result.toasts.some((text) => text.includes('Select two or more boxes to align')));
    assert.equal(traffic.filter((entry) => entry.args?.op?.op === 'move_nodes').length, 2);
    await context.close();
  });
});

describe('canvas tools', () => {
  test('a typed grid size is kept to a whole number from 4 to 200', async () => {
    const { page, context } = await samplePage();
    const cases = [
      ['3', 4],
      ['500', 200],
      ['12.6', 13],
      ['', 20],
      ['abc', 20],
      ['0', 20],
      [40, 40],
    ];
    for (const [typed, kept] of cases) {
      const stored = await page.evaluate((value) => {
        ruvekTest.setGridSize(value);
        return [ruvekTest.state.gridSize, localStorage.getItem('quav-studio-grid')];
      }, typed);
      assert.deepEqual(stored, [kept, String(kept)], `typed ${JSON.stringify(typed)}`);
    }
    await context.close();
  });

  test('a solo disables every area box, and "Show everything" ends it', async () => {
    const { page, context } = await samplePage();
    const drawnBefore = await page.evaluate(() => ruvekTest.state.geometry.rects.size);
    await page.click('#layers-btn');
    await page.locator('.popover .layer-group button.solo').first().click();
    const solo = await page.evaluate(() => ({
      disabled: [...document.querySelectorAll('.popover .layer-row:not(.kind) input')].every((box) => box.disabled),
      // The soloed area's kinds can still be switched; the other areas' kinds cannot.
      kinds: [...document.querySelectorAll('.popover .layer-group')].map((group) => [...group.querySelectorAll('.kind input')].every((box) => box.disabled === (group.dataset.area !== ruvekTest.state.layers.solo))),
      active: document.getElementById('layers-btn').classList.contains('active'),
      drawn: ruvekTest.state.geometry.rects.size,
    }));
    assert.ok(solo.disabled);
    assert.ok(solo.kinds.every(Boolean));
    assert.ok(solo.active);
    assert.ok(solo.drawn < drawnBefore);
    await page.click('.popover .pop-foot button');
    const after = await page.evaluate(() => ({ solo: ruvekTest.state.layers.solo, drawn: ruvekTest.state.geometry.rects.size, active: document.getElementById('layers-btn').classList.contains('active') }));
    assert.deepEqual(after, { solo: null, drawn: drawnBefore, active: false });
    await context.close();
  });

  test('reference drawings are placed at their own size, refused when not SVG, and drawn only as data URLs', async () => {
    const { page, context } = await samplePage();
    const graphvizSize = execFileSync('xmllint', ['--xpath', 'string(/*[local-name()="svg"]/@viewBox)', files.graphviz]).toString().trim().split(/\s+/).map(Number);
    const placed = [];
    for (let i = 0; i < 3; i += 1) {
      placed.push(
        await page.evaluate(async () => {
          await ruvekTest.addReferenceSvg();
          const p = ruvekTest.currentView().properties;
          const image = document.querySelector('#canvas image.ref-layer');
          return { w: Number(p['ref.w']), h: Number(p['ref.h']), href: image?.getAttribute('href')?.slice(0, 26), opacity: p['ref.opacity'] };
        }),
      );
    }
    assert.deepEqual(placed[0], { w: Math.round(graphvizSize[2]), h: Math.round(graphvizSize[3]), href: 'data:image/svg+xml;base64,', opacity: '0.35' });
    assert.deepEqual([placed[1].w, placed[1].h], [3000, 500]);
    assert.deepEqual([placed[2].w, placed[2].h], [800, 600]);
    const refused = await page.evaluate(async () => {
      const before = ruvekTest.currentView().properties['ref.name'];
      await ruvekTest.addReferenceSvg();
      return { before, after: ruvekTest.currentView().properties['ref.name'], toast: document.getElementById('toast').textContent };
    });
    assert.equal(refused.after, refused.before);
    assert.match(refused.toast, /That file is not an SVG image/);
    const drawn = await page.evaluate(() =>
      ['https://example.com/x.svg', 'javascript:alert(1)', 'data:text/html;base64,PGI+', 'data:image/svg+xml;base64,PHN2Zy8+'].map((url) => Boolean(ruvekTest.drawReference({ properties: { 'ref.svg': url } }))),
    );
    assert.deepEqual(drawn, [false, false, false, true]);
    const controls = await page.evaluate(async () => {
      const view = ruvekTest.currentView();
      const update = (fields) => ruvekTest.apply({ op: 'update_view', id: view.id, ...fields });
      const labels = (box) => [...box.querySelectorAll('button')].map((button) => button.textContent);
      // Each button sends one edit; wait for its reply to change the view rather than for a time.
      const click = async (box, label) => {
        const before = JSON.stringify(ruvekTest.currentView().properties || {});
        [...box.querySelectorAll('button')].find((button) => button.textContent === label).click();
        for (let waited = 0; JSON.stringify(ruvekTest.currentView().properties || {}) === before && waited < 10000; waited += 20) {
          await new Promise((resolve) => setTimeout(resolve, 20));
        }
      };
      const w = Number(ruvekTest.currentView().properties['ref.w']);
      await click(ruvekTest.referenceControls(ruvekTest.currentView(), update), 'Larger');
      const larger = Number(ruvekTest.currentView().properties['ref.w']);
      await click(ruvekTest.referenceControls(ruvekTest.currentView(), update), 'Remove');
      const left = Object.entries(ruvekTest.currentView().properties || {}).filter(([key, value]) => key.startsWith('ref.') && value);
      return { grown: [w, larger], left, after: labels(ruvekTest.referenceControls(ruvekTest.currentView(), update)), drawn: document.querySelectorAll('#canvas image.ref-layer').length };
    });
    assert.deepEqual(controls.grown, [800, 1000]);
    assert.deepEqual(controls.left, []);
    assert.deepEqual(controls.after, ['Trace over an SVG…']);
    assert.equal(controls.drawn, 0);
    await context.close();
  });

  test('the minimap frames both a far drawing and the viewport', async () => {
    const { page, context } = await samplePage();
    const map = await page.evaluate(async () => {
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      await frame();
      const near = ruvekTest.state.minimapMap.k;
      const cam = ruvekTest.camera();
      cam.x += 20000;
      ruvekTest.applyCamera();
      await frame();
      const { k, ox, oy } = ruvekTest.state.minimapMap;
      const rect = ruvekTest.canvasRect();
      const viewport = { x: -cam.x / cam.k, y: -cam.y / cam.k, w: rect.width / cam.k };
      const extent = [...ruvekTest.state.geometry.rects.values()];
      const left = Math.min(viewport.x, ...extent.map((r) => r.x)) * k + ox;
      const right = Math.max(viewport.x + viewport.w, ...extent.map((r) => r.x + r.w)) * k + ox;
      return { hidden: document.getElementById('minimap').hidden, near, k, left, right };
    });
    assert.equal(map.hidden, false);
    assert.ok(map.k < map.near / 5, `scale ${map.k} against ${map.near}`);
    // Both the drawing and the viewport fit inside the 200 pixels, with 4 to spare on each side.
    assert.ok(map.left >= 3.99 && map.right <= 196.01, `mapped ${map.left}…${map.right}`);
    await context.close();
  });

  // On a large view the first frame of a zoom out scales the boxes as last drawn and draws them
  // anew once the page is idle: the two must put every box in the same place.
  test('a zoom out on a large view keeps the minimap boxes where their drawing anew puts them', async () => {
    const { page, context } = await samplePage();
    await loadGeneratedModel(page, 400);
    const idle = () => page.evaluate(() => new Promise((resolve) => requestIdleCallback(() => requestAnimationFrame(() => resolve()))));
    await idle();
    // Read-only watch: the minimap's pixels in the frame that answers the wheel, after the
    // minimap's own callback of that frame (registered by the canvas's handler, which runs first).
    await page.evaluate(() => {
      const pixels = () => {
        const surface = document.querySelector('#minimap canvas');
        return Array.from(surface.getContext('2d').getImageData(0, 0, surface.width, surface.height).data);
      };
      window.__minimapSeen = null;
      window.__pixelsOf = pixels;
      window.addEventListener('wheel', () => requestAnimationFrame(() => (window.__minimapSeen = pixels())), { once: true });
    });
    const area = await page.locator('#canvas').boundingBox();
    await page.mouse.move(area.x + area.width / 2, area.y + area.height / 2);
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, 600);
    await page.keyboard.up('Control');
    await page.waitForFunction(() => window.__minimapSeen);
    await idle();
    const seen = await page.evaluate(() => {
      const now = window.__pixelsOf();
      const before = window.__minimapSeen;
      let painted = 0;
      let apart = 0;
      for (let i = 3; i < now.length; i += 4) {
        if (now[i] > 64 || before[i] > 64) painted += 1;
        if (Math.abs(now[i] - before[i]) > 128) apart += 1;
      }
      return { painted, apart, redrawn: ruvekTest.minimapLayer.key === ruvekTest.minimapKey(ruvekTest.state.minimapMap, window.devicePixelRatio || 1) };
    });
    assert.ok(seen.painted > 1000, `painted ${seen.painted}`);
    assert.ok(seen.apart < seen.painted * 0.1, `${seen.apart} of ${seen.painted} pixels apart`);
    assert.equal(seen.redrawn, true);
    await context.close();
  });
});

describe('context menus', () => {
  const rowsOf = (page) => page.$$eval('.ctx-menu > .ctx-item, .ctx-menu > div > .ctx-item', (items) => items.map((item) => item.childNodes[1].textContent));

  test('a right click on a box of a multi-selection keeps it and offers what acts on all of it', async () => {
    const { page, context } = await samplePage();
    const [a, b] = await visibleBoxes(page);
    await page.evaluate((ids) => ruvekTest.select({ type: 'multi', ids }), [a.id, b.id]);
    await page.mouse.click(a.x, a.y, { button: 'right' });
    await page.waitForSelector('.ctx-menu');
    const rows = await rowsOf(page);
    assert.deepEqual(await page.evaluate(() => ruvekTest.selectedElementIds()), [a.id, b.id]);
    for (const row of ['Size to fit text', 'Snap 2 to grid', 'Bring to front', 'Send to back', 'Align left edges', 'Copy', 'Duplicate', 'Add to User imported components', 'Remove from view', 'Delete from model']) {
      assert.ok(rows.includes(row), `missing ${row} in ${rows}`);
    }
    assert.ok(!rows.includes('Distribute horizontally'));
    await context.close();
  });

  test('the canvas menu offers Paste only after a copy, and nothing opens without a view', async () => {
    const { page, context } = await samplePage();
    const open = (x, y) => page.evaluate(([px, py]) => {
      ruvekTest.showCanvasMenu(px, py);
      return [...document.querySelectorAll('.ctx-menu .ctx-item')].map((item) => item.childNodes[1].textContent);
    }, [x, y]);
    const before = await open(300, 300);
    assert.deepEqual(before, ['Snap everything on this view to grid', 'Snap while dragging: on', 'Auto layout', 'Fit to screen', 'Layers…', 'Background…']);
    const after = await page.evaluate(() => {
      ruvekTest.select({ type: 'element', id: ruvekTest.currentView().nodes[0].element });
      ruvekTest.copySelection();
      ruvekTest.showCanvasMenu(300, 300);
      return [...document.querySelectorAll('.ctx-menu .ctx-item')].map((item) => item.childNodes[1].textContent);
    });
    assert.ok(after.includes('Paste (1)'));
    assert.ok(after.includes('Snap selection to grid (1)'));
    const none = await page.evaluate(async () => {
      ruvekTest.hideContextMenu();
      ruvekTest.state.viewId = null;
      ruvekTest.openContextMenu({ clientX: 5, clientY: 5 });
      return document.querySelectorAll('.ctx-menu').length;
    });
    assert.equal(none, 0);
    await context.close();
  });

  test('the line menu lists the route and style rows, the current routing ticked', async () => {
    const { page, context } = await samplePage();
    const rows = await page.evaluate(() => {
      const [relId] = [...ruvekTest.state.edgeRoutes.keys()];
      ruvekTest.showLineMenu(200, 200, relId, { x: 0, y: 0 });
      return [...document.querySelectorAll('.ctx-menu .ctx-item')].map((item) => [item.querySelector('i').dataset.icon, item.childNodes[1].textContent]);
    });
    assert.deepEqual(rows[0], ['ui-plus', 'Add a bend here']);
    assert.deepEqual(rows.filter(([icon]) => icon === 'ui-check').length, 1);
    assert.deepEqual(rows.at(-1), ['ui-trash', 'Delete relationship']);
    await context.close();
  });

  test('the menu names resolve to commands that open and close the menu', async () => {
    const { page, context } = await samplePage();
    const [box] = await visibleBoxes(page);
    const counts = await page.evaluate(async ([x, y]) => {
      await ruvekTest.runCommand('context-menu', x, y);
      const opened = document.querySelectorAll('.ctx-menu').length;
      await ruvekTest.runCommand('hide-context-menu');
      return [opened, document.querySelectorAll('.ctx-menu').length];
    }, [box.x, box.y]);
    assert.deepEqual(counts, [1, 0]);
    await context.close();
  });
});

describe('user components', () => {
  test('files give one component per view with nodes, or fail with a message', async () => {
    const { page, context } = await samplePage();
    const results = await page.evaluate(() => {
      const doc = {
        elements: [
          { id: 'a', kind: 'service', name: 'A' },
          { id: 'b', kind: 'service', name: 'B' },
        ],
        relationships: [{ id: 'r', kind: 'uses', source: 'a', target: 'b' }],
        views: [
          { id: 'v1', name: 'Both', nodes: [{ element: 'a', x: 100, y: 50 }, { element: 'b', x: 400, y: 50 }] },
          { id: 'v2', name: 'Empty', nodes: [] },
          { id: 'v3', name: 'Only A', nodes: [{ element: 'a', x: 0, y: 0 }] },
        ],
      };
      const attempt = (text, name) => {
        try {
          const list = ruvekTest.componentsFromText(text, name);
          return list.map((component) => [component.name, component.elements.length, component.relationships.length, component.nodes[0].x]);
        } catch (error) {
          return error.message;
        }
      };
      return [
        attempt(JSON.stringify(doc), 'model.json'),
        attempt(JSON.stringify({ format: 'quav-studio-components' }), 'mine.json'),
        attempt('{', 'broken.json'),
        attempt(JSON.stringify({ format: 'other' })),
      ];
    });
    assert.deepEqual(results, [
      [
        ['Both', 2, 1, 0],
        ['Only A', 1, 0, 0],
      ],
      'mine.json has no components',
      'that file is not a components or model file (not JSON)',
      'that file has no components',
    ]);
    await context.close();
  });

  test('a placed component keeps a parent that exists and lifts one that does not', async () => {
    const { page, context, traffic } = await samplePage();
    const result = await page.evaluate(async () => {
      const group = ruvekTest.model().elements.find((element) => ruvekTest.state.childCount.get(element.id));
      const component = ruvekTest.makeComponent('Pair', [
        { id: 'x1', kind: 'service', name: 'Inside', parent: group.id },
        { id: 'x2', kind: 'service', name: 'Lost', parent: 'no-such-parent' },
      ], [], []);
      ruvekTest.addComponents([component]);
      const before = ruvekTest.model().elements.length;
      await ruvekTest.runCommand('place-component', component.id, 100, 200);
      const placed = ruvekTest.selectedElementIds().map((id) => ruvekTest.elementById(id));
      return { added: ruvekTest.model().elements.length - before, parents: placed.map((element) => element.parent ?? null).sort(), group: group.id, listed: document.querySelectorAll('#palette .user-comp').length };
    });
    assert.equal(result.added, 2);
    assert.deepEqual(result.parents, [null, result.group].sort());
    const paste = traffic.find((entry) => entry.args?.op?.op === 'paste');
    assert.deepEqual(paste.args.op.nodes.map((node) => [node.x, node.y]), [[100, 200], [340, 200]]);
    await context.close();
  });
});

describe('colour picker', () => {
  test('hex, channels and the recent list read and write "#rrggbb" only', async () => {
    const { page, context } = await samplePage();
    const result = await page.evaluate(() => {
      localStorage.removeItem('quav-studio-colors');
      for (let i = 0; i < 11; i += 1) ruvekTest.addRecentColor(ruvekTest.rgbHex([i, 0, 0]));
      ruvekTest.addRecentColor('#050000');
      return {
        parsed: ['#0f0', ' ABCDEF ', '12', '#12', 'red', '#1234567'].map(ruvekTest.hexRgb),
        hex: [ruvekTest.rgbHex([300, -5, 12.6]), ruvekTest.rgbHex([0, 0, 0])],
        recent: ruvekTest.recentColors(),
        token: ruvekTest.resolvedColor('var(--no-such-token, rgb(1, 2, 3))'),
      };
    });
    assert.deepEqual(result.parsed, [[0, 255, 0], [171, 205, 239], null, null, null, null]);
    assert.deepEqual(result.hex, ['#ff000d', '#000000']);
    assert.equal(result.recent.length, 10);
    assert.equal(result.recent[0], '#050000');
    assert.ok(!result.recent.includes('#000000'), 'the oldest colour is dropped');
    assert.equal(result.token, '#010203');
    await context.close();
  });

  test('a slider previews every step and commits once, 450 ms after the last', async () => {
    const { page, context } = await samplePage();
    const calls = await page.evaluate(async () => {
      const seen = { preview: [], commit: [] };
      ruvekTest.colorPicker(document.getElementById('history-btn'), '#000000', { preview: (hex) => seen.preview.push(hex), commit: (hex) => seen.commit.push(hex) });
      const number = document.querySelector('.color-pop .cp-row input[type=number]');
      for (const value of ['100', '300', '-5']) {
        number.value = value;
        number.dispatchEvent(new Event('input'));
      }
      const hex = document.querySelector('.color-pop .cp-hex');
      hex.value = '#12';
      hex.dispatchEvent(new Event('input'));
      await new Promise((resolve) => setTimeout(resolve, 600));
      return seen;
    });
    assert.deepEqual(calls.preview, ['#640000', '#ff0000', '#000000']);
    assert.deepEqual(calls.commit, ['#000000']);
    await context.close();
  });
});
