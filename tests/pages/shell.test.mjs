// The page shell in headless Chromium through the real program's browser door: start-up, the
// round trip to the back end (whole snapshots on small models, deltas on large ones), the render
// cycle of the chrome, themes and the saved preferences.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  startProgram,
  launchBrowser,
  openPage,
  openSamplePage,
  waitReady,
  commandsOf,
  opsOf,
  loadGeneratedModel,
  artifactPath, recordedSoFar,
} from './harness.mjs';

let server;
let browser;

before(async () => {
  server = await startProgram();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const samplePage = (options = {}) => openSamplePage(browser, server.address, options);

// The page's timers from here on move only when the test moves them.
async function stopTheClock(page) {
  await page.clock.install({ time: new Date('2026-01-01T00:00:00Z') });
  await page.clock.pauseAt(new Date('2026-01-01T00:00:01Z'));
}

// The page's copy of the model against the back end's own, compared as JSON text.
async function pageMatchesBackEnd(page) {
  const { local, remote } = await page.evaluate(async () => ({
    local: JSON.stringify(ruvekTest.state.snap.model),
    remote: JSON.stringify((await ruvekTest.invoke('snapshot', {})).model),
  }));
  assert.equal(local, remote);
}

describe('start-up', () => {
  test('asks for catalog then snapshot and draws the sample without a console error', async () => {
    const { page, traffic, errors, context } = await openPage(browser, server.address);
    assert.equal(await waitReady(page), 'true');
    await recordedSoFar(page, traffic);
    assert.deepEqual(commandsOf(traffic).slice(0, 2), ['catalog', 'snapshot']);
    assert.deepEqual(errors, []);
    assert.equal(await page.title(), 'Retail Platform — Ruvek');
    const frame = await page.evaluate(() => {
      const views = ruvekTest.model().views;
      return {
        tabs: [...document.querySelectorAll('.diagram-tab .name')].map((tab) => tab.textContent),
        views: views.map((view) => view.name),
        active: document.querySelector('.diagram-tab.active .name')?.textContent,
        relOptions: [...document.querySelectorAll('#rel-kind option')].map((option) => option.value),
        relKinds: ruvekTest.state.catalog.relationships.map((r) => r.kind),
        emptyIcons: document.querySelectorAll('i[data-icon]:empty').length,
        bodyFont: getComputedStyle(document.body).fontFamily,
      };
    });
    assert.deepEqual(frame.tabs, frame.views);
    assert.equal(frame.active, frame.views[0]);
    assert.deepEqual(frame.relOptions, frame.relKinds);
    assert.equal(frame.emptyIcons, 0, 'every icon placeholder of the frame is filled');
    assert.match(frame.bodyFont, /^"DM Sans"/);
    await page.screenshot({ path: artifactPath('shell-start.png') });
    await context.close();
  });

  test('the embedded fonts and the generated icon table are served with the page', async () => {
    const { page, context } = await samplePage();
    // The code font comes with the page, once, not at the first click that shows some of it.
    const codeFonts = () => performance.getEntriesByType('resource').map((entry) => entry.name).filter((name) => name.includes('/fonts/jetbrains-mono-'));
    await page.waitForFunction(`(${codeFonts})().length >= 2`, null, { timeout: 10000 }).catch(() => {});
    const codeFontFetches = (await page.evaluate(codeFonts)).map((name) => name.split('/').pop()).sort();
    assert.deepEqual(codeFontFetches, ['jetbrains-mono-latin-400-normal.woff2', 'jetbrains-mono-latin-500-normal.woff2']);
    const loaded = await page.evaluate(async () => {
      const faces = ['400 12px "DM Sans"', '500 12px "DM Sans"', '600 12px "DM Sans"', '700 12px "DM Sans"',
        '400 12px "JetBrains Mono"', '500 12px "JetBrains Mono"'];
      const results = [];
      for (const face of faces) results.push((await document.fonts.load(face)).length > 0);
      return results;
    });
    assert.deepEqual(loaded, [true, true, true, true, true, true]);
    const icons = await page.evaluate(() => ({
      kindsWithoutGlyph: ruvekTest.state.catalog.kinds.map((k) => k.kind).filter((kind) => !ruvekTest.QUAV_ICONS.glyphs[kind]),
      undo: ruvekTest.QUAV_ICONS.glyphs['ui-undo'],
      snowflake: ruvekTest.QUAV_ICONS.brands.snowflake,
      go: ruvekTest.QUAV_ICONS.brands.go && [ruvekTest.QUAV_ICONS.brands.go.title, ruvekTest.QUAV_ICONS.brands.go.hex],
      delta: Boolean(ruvekTest.QUAV_ICONS.brands.delta),
    }));
    assert.deepEqual(icons.kindsWithoutGlyph, []);
    assert.match(icons.undo, /^<path /);
    assert.equal(icons.snowflake.title, 'Snowflake');
    assert.equal(icons.snowflake.hex, '29B5E8');
    assert.match(icons.snowflake.path, /^M/);
    assert.deepEqual(icons.go, ['Go', '00ADD8']);
    assert.equal(icons.delta, true, 'the table keeps every slug; leaving logos out is the logo list\'s job');
    await context.close();
  });

  test('a failing catalog shows the error toast and the failure block and asks for no snapshot', async () => {
    const { page, traffic, context } = await openPage(browser, server.address, {
      before: (p) => p.route('**/invoke/catalog', (route) => route.fulfill({ status: 400, body: 'the catalogue is gone' })),
    });
    assert.equal(await waitReady(page), 'error');
    assert.equal(await page.textContent('#toast'), 'the catalogue is gone');
    assert.equal(await page.getAttribute('#toast', 'class'), 'show error');
    assert.equal(await page.textContent('body > pre:first-child'), 'Ruvek failed to start: the catalogue is gone');
    await recordedSoFar(page, traffic);
    assert.ok(!commandsOf(traffic).includes('snapshot'));
    await context.close();
  });

  // The start's whole draw leaves the panes for the frame after its picture; a start that fails
  // paints none, and the panes must still be drawn for the document opened after it.
  test('after a start whose snapshot failed, a sample opened from the File menu draws the panes as well as the view', async () => {
    let refused = false;
    const { page, context } = await openPage(browser, server.address, {
      before: (p) => p.route('**/invoke/snapshot', (route) => {
        if (refused) return route.continue();
        refused = true;
        return route.fulfill({ status: 400, body: 'the document is gone' });
      }),
    });
    assert.equal(await waitReady(page), 'error');
    await page.click('#file-btn');
    await page.click('#file-drop [data-cmd="sample"]');
    await page.waitForSelector('#layer-nodes .node');
    await page.waitForSelector('#palette .sb-item');
    await page.waitForSelector('#inspector .el-head');
    await page.waitForSelector('#issue-list > *');
    await context.close();
  });

  test('saved preferences are read back, and values that name nothing fall back', async () => {
    const cases = [
      { stored: {}, want: { theme: 'light', palette: 'theme', gridSize: 20, background: 'dots', minimap: true } },
      {
        stored: { 'quav-studio-theme': 'dracula', 'quav-studio-palette': 'neon', 'quav-studio-grid': '40', 'quav-studio-bg': 'grid', 'quav-studio-minimap': '0' },
        want: { theme: 'dracula', palette: 'neon', gridSize: 40, background: 'grid', minimap: false },
      },
      {
        stored: { 'quav-studio-theme': 'no-such-theme', 'quav-studio-palette': 'plaid', 'quav-studio-grid': '0', 'quav-studio-bg': 'stars' },
        want: { theme: 'light', palette: 'theme', gridSize: 20, background: 'dots', minimap: true },
      },
      { stored: { 'quav-studio-grid': 'abc' }, want: { theme: 'light', palette: 'theme', gridSize: 20, background: 'dots', minimap: true } },
      { stored: { 'quav-studio-grid': '5000' }, want: { theme: 'light', palette: 'theme', gridSize: 200, background: 'dots', minimap: true } },
      { stored: { 'quav-studio-grid': '1' }, want: { theme: 'light', palette: 'theme', gridSize: 4, background: 'dots', minimap: true } },
      { stored: { 'quav-studio-grid': '12.6' }, want: { theme: 'light', palette: 'theme', gridSize: 13, background: 'dots', minimap: true } },
      { stored: 'throws', want: { theme: 'light', palette: 'theme', gridSize: 20, background: 'dots', minimap: true } },
    ];
    for (const c of cases) {
      const { page, context } = await openPage(browser, server.address, {
        before: (p) =>
          p.addInitScript((stored) => {
            if (stored === 'throws') {
              Object.defineProperty(window, 'localStorage', { get() { throw new Error('storage is off'); } });
              return;
            }
            localStorage.clear();
            for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
          }, c.stored),
      });
      assert.equal(await waitReady(page), 'true', JSON.stringify(c.stored));
      const got = await page.evaluate(() => ({
        theme: ruvekTest.state.theme,
        palette: ruvekTest.state.palette,
        gridSize: ruvekTest.state.gridSize,
        background: ruvekTest.state.background,
        minimap: ruvekTest.state.minimap,
        bodyTheme: [...document.body.classList].filter((name) => name.startsWith('theme-')),
      }));
      const { bodyTheme, ...prefs } = got;
      assert.deepEqual(prefs, c.want, JSON.stringify(c.stored));
      assert.equal(bodyTheme.length, 1);
      await context.close();
    }
  });

  test('narrowing the window squeezes the toolbar in stages and never lets it run off screen', async () => {
    const { page, context } = await samplePage();
    const cases = [
      { width: 1800, fitLabel: true, fileLabel: true, logoText: true },
      { width: 1700, fitLabel: false, fileLabel: true, logoText: true },
      { width: 1300, fitLabel: false, fileLabel: false, logoText: false },
      { width: 1000, fitLabel: false, fileLabel: false, logoText: false },
    ];
    for (const c of cases) {
      await page.setViewportSize({ width: c.width, height: 900 });
      const got = await page.evaluate(() => {
        const shown = (selector) => {
          const node = document.querySelector(selector);
          return Boolean(node) && getComputedStyle(node).display !== 'none';
        };
        const bar = document.querySelector('.toolbar');
        const logo = document.querySelector('.logo');
        return {
          fitLabel: shown('#fit-btn > span'),
          fileLabel: shown('#file-btn > span'),
          logoText: parseFloat(getComputedStyle(logo).fontSize) > 0,
          overflow: bar.scrollWidth - bar.clientWidth,
          rightEdge: Math.max(...[...bar.children].map((child) => child.getBoundingClientRect().right)),
        };
      });
      assert.equal(got.fitLabel, c.fitLabel, `${c.width}: Fit label`);
      assert.equal(got.fileLabel, c.fileLabel, `${c.width}: File label`);
      assert.equal(got.logoText, c.logoText, `${c.width}: product name`);
      assert.ok(got.overflow <= 0 && got.rightEdge <= c.width, `${c.width}: the toolbar runs off screen ${JSON.stringify(got)}`);
    }
    await page.screenshot({ path: artifactPath('shell-narrow.png') });
    await context.close();
  });
});

describe('round trip', () => {
  test('edits take the whole snapshot up to 40 elements and the delta above', async () => {
    for (const c of [
      { elements: 40, command: 'apply' },
      { elements: 41, command: 'apply_delta' },
    ]) {
      const { page, traffic, context } = await samplePage();
      await loadGeneratedModel(page, c.elements);
      assert.equal(await page.evaluate(() => ruvekTest.model().elements.length), c.elements);
      traffic.length = 0;
      await page.evaluate(() => ruvekTest.apply({ op: 'add_element', kind: 'database', name: 'Orders DB' }));
      await recordedSoFar(page, traffic);
      assert.deepEqual(commandsOf(traffic), [c.command], `${c.elements} elements`);
      await pageMatchesBackEnd(page);
      await context.close();
    }
  });

  test('on a 2,000-element model every edit, undo and redo travels as a delta and the copy stays exact', async () => {
    const { page, traffic, context } = await samplePage();
    await loadGeneratedModel(page, 2000);
    const steps = [
      { name: 'add', run: () => ruvekTest.apply({ op: 'add_element', kind: 'queue', name: 'Late arrival', view: ruvekTest.state.viewId, x: 40, y: 40 }) },
      { name: 'rename', run: () => ruvekTest.apply({ op: 'update_element', id: ruvekTest.model().elements[10].id, patch: { name: 'Renamed ten' } }) },
      { name: 'link', run: () => ruvekTest.apply({ op: 'add_relationship', kind: 'uses', source: ruvekTest.model().elements[0].id, target: ruvekTest.model().elements[1].id }) },
      { name: 'delete', run: () => ruvekTest.apply({ op: 'delete_element', id: ruvekTest.model().elements[0].id }) },
      { name: 'undo', run: () => ruvekTest.historyStep('undo') },
      { name: 'undo again', run: () => ruvekTest.historyStep('undo') },
      { name: 'redo', run: () => ruvekTest.historyStep('redo') },
    ];
    const sent = [];
    for (const step of steps) {
      traffic.length = 0;
      await page.evaluate(`(${step.run.toString()})()`);
      sent.push(...commandsOf(traffic));
      await pageMatchesBackEnd(page);
    }
    assert.deepEqual(sent, ['apply_delta', 'apply_delta', 'apply_delta', 'apply_delta', 'undo_delta', 'undo_delta', 'redo_delta']);
    await context.close();
  });

  test('a quiet move keeps the model as drawn and only takes the history flags', async () => {
    const { page, traffic, context } = await samplePage();
    await loadGeneratedModel(page, 120);
    traffic.length = 0;
    const outcome = await page.evaluate(async () => {
      const view = ruvekTest.currentView();
      const node = view.nodes[3];
      const modelBefore = ruvekTest.state.snap.model;
      await ruvekTest.applyQuiet({ op: 'move_nodes', view: view.id, moves: [{ element: node.element, x: node.x + 40, y: node.y }] });
      return { sameModel: ruvekTest.state.snap.model === modelBefore, canUndo: ruvekTest.state.snap.can_undo, dirty: ruvekTest.state.snap.dirty, last: ruvekTest.state.snap.history.undo[0] };
    });
    await recordedSoFar(page, traffic);
    assert.deepEqual(commandsOf(traffic), ['apply_quiet']);
    assert.equal(outcome.sameModel, true);
    assert.equal(outcome.canUndo, true);
    assert.equal(outcome.dirty, true);
    assert.ok(outcome.last, 'the move has a history label');
    await context.close();
  });

  test('an operation the quiet path refuses goes the long way and still lands', async () => {
    const { page, traffic, context } = await samplePage();
    const created = await page.evaluate(() => ruvekTest.applyQuiet({ op: 'add_element', kind: 'service', name: 'Not a move' }));
    await recordedSoFar(page, traffic);
    assert.deepEqual(commandsOf(traffic), ['apply_quiet', 'apply']);
    assert.ok(created);
    assert.equal(await page.evaluate((id) => ruvekTest.elementById(id)?.name, created), 'Not a move');
    assert.notEqual(await page.getAttribute('#toast', 'class'), 'show error');
    await context.close();
  });

  test('a batch sends nothing when empty, a lone operation alone, and a labelled one as one step', async () => {
    const { page, traffic, context } = await samplePage();
    assert.equal(await page.evaluate(() => ruvekTest.applyBatch([], 'Nothing')), null);
    await recordedSoFar(page, traffic);
    assert.deepEqual(commandsOf(traffic), []);
    await page.evaluate(() => ruvekTest.applyBatch([{ op: 'add_element', kind: 'team', name: 'Alone' }]));
    await recordedSoFar(page, traffic);
    assert.equal(opsOf(traffic)[0].op, 'add_element');
    traffic.length = 0;
    await page.evaluate(() => ruvekTest.applyBatch([{ op: 'add_element', kind: 'team', name: 'Labelled' }], 'Add a team'));
    await recordedSoFar(page, traffic);
    assert.equal(opsOf(traffic)[0].op, 'batch');
    assert.equal(opsOf(traffic)[0].label, 'Add a team');
    assert.equal(await page.evaluate(() => ruvekTest.state.snap.history.undo[0]), 'Add a team');
    await context.close();
  });

  test('a refused edit shows the back end\'s message for five seconds and leaves the window as it was', async () => {
    const { page, context } = await samplePage();
    await stopTheClock(page);
    const before = await page.evaluate(() => JSON.stringify(ruvekTest.state.snap.model));
    const failed = await page.evaluate(() => ruvekTest.apply({ op: 'delete_element', id: 'no-such-element' }).then(() => false, () => true));
    assert.equal(failed, true);
    assert.equal(await page.getAttribute('#toast', 'class'), 'show error');
    assert.ok((await page.textContent('#toast')).length > 0);
    assert.equal(await page.evaluate(() => JSON.stringify(ruvekTest.state.snap.model)), before);
    await page.clock.runFor(4900);
    assert.match(await page.getAttribute('#toast', 'class'), /show/);
    await page.clock.runFor(200);
    assert.doesNotMatch(await page.getAttribute('#toast', 'class'), /show/);
    await context.close();
  });
});

describe('patching a delta', () => {
  // Pure cases on the page's own functions with small made-up records.
  test('removes, replaces in place, appends and follows an order list', async () => {
    const { page, context } = await samplePage();
    const cases = [
      { name: 'a new record goes to the end', list: ['a', 'b'], changed: ['c'], removed: [], order: null, want: ['a', 'b', 'c'] },
      { name: 'an order list puts it in its place', list: ['a', 'b'], changed: ['c'], removed: [], order: ['a', 'c', 'b'], want: ['a', 'c', 'b'] },
      { name: 'removal comes before the change', list: ['a', 'b', 'c'], changed: ['b*', 'd'], removed: ['a'], order: null, want: ['b*', 'c', 'd'] },
      { name: 'ids the order misses keep their order after it', list: ['a', 'b', 'c', 'd'], changed: [], removed: [], order: ['d', 'b'], want: ['d', 'b', 'a', 'c'] },
      { name: 'removing and re-adding the same id appends it', list: ['a', 'b'], changed: ['a*'], removed: ['a'], order: null, want: ['b', 'a*'] },
    ];
    for (const c of cases) {
      const got = await page.evaluate((test) => {
        const record = (text) => ({ id: text.replace('*', ''), text });
        const list = test.list.map(record);
        const frozen = JSON.stringify(list);
        const next = ruvekTest.patchList(list, test.changed.map(record), test.removed, test.order);
        return { texts: next.map((r) => r.text), untouched: JSON.stringify(list) === frozen, fresh: next !== list };
      }, c);
      assert.deepEqual(got.texts, c.want, c.name);
      assert.ok(got.untouched && got.fresh, `${c.name}: the old list is never changed`);
    }
    await context.close();
  });

  test('only moved boxes take the narrow redraw, up to 300 of them', async () => {
    const { page, context } = await samplePage();
    await loadGeneratedModel(page, 400);
    const cases = [
      { name: 'one box moved', moved: 1, want: 1 },
      { name: '300 boxes moved', moved: 300, want: 300 },
      { name: '301 boxes moved', moved: 301, want: null },
      { name: 'a box resized', resize: true, want: 1 },
      { name: 'the view renamed as well', moved: 1, rename: true, want: null },
      { name: 'an element changed as well', moved: 1, element: true, want: null },
      { name: 'an order list came', moved: 1, order: true, want: null },
    ];
    for (const c of cases) {
      const got = await page.evaluate((test) => {
        const view = ruvekTest.currentView();
        const next = structuredClone(view);
        if (test.resize) next.nodes[0].w = 300;
        for (let i = 0; i < (test.moved || 0); i += 1) next.nodes[i].x += 20;
        if (test.rename) next.name = `${view.name} (2)`;
        const delta = { views: [next] };
        if (test.element) delta.elements = [{ ...ruvekTest.model().elements[0], name: 'Changed' }];
        if (test.order) delta.view_order = ruvekTest.model().views.map((v) => v.id);
        const moved = ruvekTest.movedOnly(ruvekTest.model(), delta);
        return moved ? moved.size : null;
      }, c);
      assert.equal(got, c.want, c.name);
    }
    await context.close();
  });

  test('a reply that carries a snapshot replaces the whole model even beside a delta', async () => {
    const { page, context } = await samplePage();
    const names = await page.evaluate(() => {
      const whole = structuredClone(ruvekTest.state.snap);
      whole.model.elements = whole.model.elements.slice(0, 2);
      ruvekTest.applyChanged({ snapshot: whole, delta: { elements: [{ id: 'zz', name: 'ignored', kind: 'service' }] } });
      return ruvekTest.model().elements.map((e) => e.id);
    });
    assert.equal(names.length, 2);
    assert.ok(!names.includes('zz'));
    await context.close();
  });

  test('the selection keeps what still exists after an edit', async () => {
    const { page, context } = await samplePage();
    const got = await page.evaluate(async () => {
      const ids = ruvekTest.model().elements.slice(0, 3).map((e) => e.id);
      ruvekTest.select({ type: 'multi', ids });
      await ruvekTest.applyBatch(ids.slice(1).map((id) => ({ op: 'delete_element', id })), 'Delete two');
      const afterTwo = ruvekTest.state.selection;
      await ruvekTest.apply({ op: 'delete_element', id: ids[0] });
      return { afterTwo, kept: ids[0], afterAll: ruvekTest.state.selection };
    });
    assert.deepEqual(got.afterTwo, { type: 'element', id: got.kept });
    assert.equal(got.afterAll, null);
    await context.close();
  });
});

describe('render cycle', () => {
  test('the title, undo, redo and history buttons follow the snapshot', async () => {
    const { page, context } = await samplePage();
    await page.evaluate(() => ruvekTest.render());
    const read = () =>
      page.evaluate(() => ({
        title: document.title,
        undo: ruvekTest.$('#undo-btn').disabled,
        redo: ruvekTest.$('#redo-btn').disabled,
        history: ruvekTest.$('#history-btn').disabled,
        historyTitle: ruvekTest.$('#history-btn').title,
      }));
    assert.deepEqual(await read(), { title: 'Retail Platform — Ruvek', undo: true, redo: true, history: true, historyTitle: 'History (Ctrl+H)' });
    await page.evaluate(() => ruvekTest.apply({ op: 'add_element', kind: 'team', name: 'Platform team' }));
    const one = await read();
    assert.equal(one.title, 'Retail Platform • — Ruvek');
    assert.equal(one.undo, false);
    assert.match(one.historyTitle, /^History: 1 step, last “.+” \(Ctrl\+H\)$/);
    await page.evaluate(() => ruvekTest.apply({ op: 'add_element', kind: 'team', name: 'Data team' }));
    assert.match((await read()).historyTitle, /^History: 2 steps, /);
    await page.evaluate(async () => {
      await ruvekTest.historyStep('undo');
      await ruvekTest.historyStep('undo');
    });
    const redoOnly = await read();
    assert.deepEqual({ ...redoOnly, title: undefined }, { title: undefined, undo: true, redo: false, history: false, historyTitle: 'History (Ctrl+H)' });
    await context.close();
  });

  test('without a view the view-bound buttons are disabled', async () => {
    const { page, context } = await samplePage();
    await page.evaluate(async () => {
      ruvekTest.setSnapshot(await ruvekTest.invoke('new_model', {}), { resetView: true });
      await ruvekTest.apply({ op: 'delete_view', id: ruvekTest.model().views[0].id });
    });
    const disabled = await page.evaluate(() =>
      ['populate-btn', 'layout-btn', 'fit-btn', 'zoom-in-btn', 'zoom-out-btn'].map((id) => document.getElementById(id).disabled),
    );
    assert.deepEqual(disabled, [true, true, true, true, true]);
    assert.equal(await page.evaluate(() => ruvekTest.state.viewId), null);
    assert.equal(await page.locator('.diagram-tab').count(), 0);
    await context.close();
  });

  test('switching views marks the tab, takes the view\'s link kind and clears the selection', async () => {
    const { page, context } = await samplePage();
    const got = await page.evaluate(() => {
      ruvekTest.select({ type: 'element', id: ruvekTest.model().elements[0].id });
      const target = ruvekTest.model().views.find((view) => ruvekTest.vpOf(view)?.default_rel !== ruvekTest.state.relKind) || ruvekTest.model().views[1];
      document.querySelector(`.diagram-tab[data-id="${target.id}"]`).click();
      return {
        viewId: ruvekTest.state.viewId,
        target: target.id,
        active: document.querySelector('.diagram-tab.active').dataset.id,
        relKind: ruvekTest.state.relKind,
        wanted: ruvekTest.vpOf(target).default_rel,
        shown: ruvekTest.$('#rel-kind').value,
        selection: ruvekTest.state.selection,
      };
    });
    assert.equal(got.viewId, got.target);
    assert.equal(got.active, got.target);
    assert.equal(got.relKind, got.wanted);
    assert.equal(got.shown, got.wanted);
    assert.equal(got.selection, null);
    await context.close();
  });

  test('selecting the same thing again redraws nothing', async () => {
    const { page, context } = await samplePage();
    const redraws = await page.evaluate(() => {
      const id = ruvekTest.currentView().nodes[0].element;
      ruvekTest.select({ type: 'element', id });
      let count = 0;
      const timing = ruvekTest.timingParts.time;
      ruvekTest.timingParts.time = (part, run) => {
        if (part === 'canvas') count += 1;
        return timing ? timing(part, run) : run();
      };
      ruvekTest.select({ type: 'element', id });
      ruvekTest.timingParts.time = timing;
      return count;
    });
    assert.equal(redraws, 0);
    await context.close();
  });

  test('the component search matches word starts literally', async () => {
    const { page, context } = await samplePage();
    const cases = [
      { query: 'tab', has: 'Table', lacks: 'Data warehouse', hint: false },
      { query: 'team', has: 'Team', lacks: 'Table', hint: false },
      { query: 'able', has: null, lacks: 'Table', hint: null },
      { query: 'c++ (', has: null, lacks: 'Table', hint: true },
      { query: 'zzzz', has: null, lacks: 'Team', hint: true },
    ];
    for (const c of cases) {
      await page.fill('#palette-search', c.query);
      const names = await page.$$eval('#palette .sb-item .name', (items) => items.map((item) => item.textContent));
      const hint = await page.locator('#palette .sb-hint').count();
      if (c.has) assert.ok(names.includes(c.has), `${c.query}: ${names}`);
      assert.ok(!names.includes(c.lacks), `${c.query}: ${names}`);
      if (c.hint !== null) assert.equal(hint > 0, c.hint, c.query);
    }
    await context.close();
  });

  test('double-clicking a component adds one of that kind to the open view', async () => {
    const { page, traffic, context } = await samplePage();
    const before = await page.evaluate(() => ruvekTest.model().elements.length);
    await page.fill('#palette-search', 'queue');
    await page.dblclick('#palette .sb-item[data-kind="queue"]');
    await page.waitForFunction((count) => ruvekTest.model().elements.length === count + 1, before);
    const added = await page.evaluate(() => {
      const e = ruvekTest.model().elements.at(-1);
      return { kind: e.kind, onView: ruvekTest.currentView().nodes.some((node) => node.element === e.id) };
    });
    assert.deepEqual(added, { kind: 'queue', onView: true });
    await recordedSoFar(page, traffic);
    assert.deepEqual(commandsOf(traffic), ['apply']);
    await context.close();
  });

  // A kind added by double-click went to the middle of the screen whatever stood there: three
  // queues added one after another lay on top of each other and of the boxes already there.
  test('a component added by double-click lands clear of every box and boundary', async () => {
    const { page, context } = await samplePage();
    await page.fill('#palette-search', 'queue');
    for (let added = 1; added <= 3; added += 1) {
      const before = await page.evaluate(() => ruvekTest.model().elements.length);
      await page.dblclick('#palette .sb-item[data-kind="queue"]');
      await page.waitForFunction((count) => ruvekTest.model().elements.length === count + 1, before);
      const id = await page.evaluate(() => ruvekTest.model().elements.at(-1).id);
      await page.waitForSelector(`#layer-nodes .node[data-id="${id}"]`);
      const overlaps = await page.evaluate((newId) => {
        const rectOf = (box) => box.getBoundingClientRect();
        const mine = rectOf(document.querySelector(`#layer-nodes .node[data-id="${newId}"]`));
        return [...document.querySelectorAll('#layer-nodes .node, #layer-bounds .boundary')]
          .filter((box) => box.dataset.id !== newId)
          .filter((box) => {
            const other = rectOf(box);
            return mine.left < other.right && other.left < mine.right && mine.top < other.bottom && other.top < mine.bottom;
          })
          .map((box) => ruvekTest.model().elements.find((element) => element.id === box.dataset.id)?.name ?? box.dataset.id);
      }, id);
      assert.deepEqual(overlaps, [], `queue ${added}`);
      await page.keyboard.press('Escape');
    }
    await context.close();
  });

  test('a hidden pane is brought up to date when its tab opens', async () => {
    const { page, context } = await samplePage();
    await page.click('.sb-tab[data-tab="logos"]');
    await page.fill('#logo-search', 'snow');
    const logos = await page.$$eval('#logo-grid .icon-grid-item .caption', (items) => items.map((item) => item.textContent));
    assert.deepEqual(logos, ['Snowflake']);
    // The view changes while the Components pane is hidden; its suited section must follow.
    const wanted = await page.evaluate(() => {
      const other = ruvekTest.model().views.find((view) => view.id !== ruvekTest.state.viewId && (ruvekTest.vpOf(view)?.kinds || []).length);
      ruvekTest.switchView(other.id);
      return `For this view (${ruvekTest.viewpointLabel(ruvekTest.vpOf(other))})`;
    });
    await page.click('.sb-tab[data-tab="components"]');
    assert.equal(await page.textContent('#palette .suited-group .sb-heading span'), wanted);
    await context.close();
  });

  test('the Logos pane fits its four columns in the sidebar without scrolling sideways', async () => {
    const { page, context } = await samplePage();
    await page.click('.sb-tab[data-tab="logos"]');
    const layout = await page.evaluate(() => {
      const grid = ruvekTest.$('#logo-grid').getBoundingClientRect();
      const items = [...document.querySelectorAll('#logo-grid .icon-grid-item')].map((item) => item.getBoundingClientRect());
      const sidebar = ruvekTest.$('#sidebar');
      return {
        columns: new Set(items.map((item) => Math.round(item.left))).size,
        widest: Math.max(...items.map((item) => item.width)),
        outside: items.filter((item) => item.left < grid.left - 0.5 || item.right > grid.right + 0.5).length,
        sideways: sidebar.scrollWidth - sidebar.clientWidth,
        share: (grid.width - 3 * 4) / 4,
      };
    });
    assert.equal(layout.columns, 4);
    assert.equal(layout.outside, 0);
    assert.equal(layout.sideways, 0);
    assert.ok(Math.abs(layout.widest - layout.share) < 1, JSON.stringify(layout));
    await context.close();
  });

  test('the toolbar keeps 4 px between its rows and 6 px between its items, 4 px in small windows', async () => {
    for (const c of [
      { width: 1600, want: { rowGap: '4px', columnGap: '6px' } },
      { width: 1000, want: { rowGap: '4px', columnGap: '4px' } },
    ]) {
      const { page, context } = await samplePage({ viewport: { width: c.width, height: 800 } });
      const gaps = await page.evaluate(() => {
        const style = getComputedStyle(ruvekTest.$('.toolbar'));
        return { rowGap: style.rowGap, columnGap: style.columnGap };
      });
      assert.deepEqual(gaps, c.want, `${c.width} px wide`);
      await context.close();
    }
  });

  // Left to its native look, the desktop window's engine draws the select as a white box under
  // the light text; drawn from the style sheet alone it looks the same in every engine.
  test('the line-kind select draws its own box, arrow and readable text', async () => {
    const { page, context } = await samplePage();
    const look = await page.evaluate(() => {
      const select = ruvekTest.$('#rel-kind');
      const style = getComputedStyle(select);
      const channels = (text) => text.match(/[\d.]+/g).map(Number);
      const [r, g, b, alpha = 1] = channels(style.backgroundColor);
      const under = channels(getComputedStyle(ruvekTest.$('.toolbar')).backgroundColor);
      const hex = (values) => `#${values.map((v) => Math.round(v).toString(16).padStart(2, '0')).join('')}`;
      const shown = hex([r, g, b].map((c, i) => c * alpha + under[i] * (1 - alpha)));
      return {
        appearance: style.appearance,
        webkitAppearance: style.webkitAppearance,
        arrow: (style.backgroundImage.match(/linear-gradient/g) || []).length,
        repeat: style.backgroundRepeat,
        border: style.borderTopStyle !== 'none' && parseFloat(style.borderTopWidth) > 0,
        explicitBackground: style.backgroundColor !== 'rgba(0, 0, 0, 0)',
        contrast: ruvekTest.contrastRatio(hex(channels(style.color).slice(0, 3)), shown),
        value: select.selectedOptions[0]?.textContent,
      };
    });
    assert.deepEqual({ ...look, contrast: look.contrast >= 7 }, {
      appearance: 'none',
      webkitAppearance: 'none',
      arrow: 2,
      repeat: 'no-repeat, no-repeat',
      border: true,
      explicitBackground: true,
      contrast: true,
      value: 'Uses',
    }, JSON.stringify(look));
    await context.close();
  });

  test('the model tree shows 300 per domain and pages in steps of 1,200', async () => {
    const { page, context } = await samplePage();
    await loadGeneratedModel(page, 1800);
    await page.click('.sb-tab[data-tab="model"]');
    const read = () =>
      page.evaluate(() => ({
        items: document.querySelectorAll('#model-tree .sb-item').length,
        more: document.querySelector('#model-tree .sb-more')?.textContent ?? null,
        count: ruvekTest.$('#element-count').textContent,
      }));
    assert.deepEqual(await read(), { items: 300, more: 'Show 1,200 more of 1,500 (or search above)', count: '1800 elements' });
    await page.click('#model-tree .sb-more');
    assert.deepEqual(await read(), { items: 1500, more: 'Show 300 more of 300 (or search above)', count: '1800 elements' });
    await page.click('#model-tree .sb-more');
    assert.deepEqual(await read(), { items: 1800, more: null, count: '1800 elements' });
    await context.close();
  });

  test('a toast lasts 2.2 s, 6 s with an action and 5 s as an error even with one', async () => {
    const { page, context } = await samplePage();
    await stopTheClock(page);
    for (const c of [
      { kind: '', action: false, lasts: 2200 },
      { kind: '', action: true, lasts: 6000 },
      { kind: 'error', action: true, lasts: 5000 },
    ]) {
      await page.evaluate((t) => ruvekTest.toast('Saved', t.kind, { action: t.action ? { label: 'Undo', run() {} } : null }), c);
      await page.clock.runFor(c.lasts - 50);
      assert.match(await page.getAttribute('#toast', 'class'), /show/, JSON.stringify(c));
      await page.clock.runFor(100);
      assert.doesNotMatch(await page.getAttribute('#toast', 'class'), /show/, JSON.stringify(c));
    }
    await context.close();
  });

  test('a floating box taller than the room on both sides opens toward the larger one, at least 120 px', async () => {
    const { page, context } = await openPage(browser, server.address, { viewport: { width: 800, height: 600 } });
    await waitReady(page);
    const cases = [
      { anchor: { top: 400, bottom: 420, left: 100, right: 200 }, height: 2000, up: true, max: 386 },
      { anchor: { top: 100, bottom: 120, left: 100, right: 200 }, height: 2000, up: false, max: 466 },
      { anchor: { top: 40, bottom: 540, left: 100, right: 200 }, height: 2000, up: false, max: 120 },
      { anchor: { top: 100, bottom: 120, left: 100, right: 200 }, height: 50, up: false, max: null },
    ];
    for (const c of cases) {
      const got = await page.evaluate((test) => {
        const box = ruvekTest.h('div', { style: `position:fixed;width:150px;overflow:auto` }, ruvekTest.h('div', { style: `height:${test.height}px` }));
        document.body.append(box);
        ruvekTest.placeFloating(box, { anchor: test.anchor });
        const rect = box.getBoundingClientRect();
        const result = { top: rect.top, bottom: rect.bottom, max: box.style.maxHeight || null };
        box.remove();
        return result;
      }, c);
      assert.equal(got.max, c.max === null ? null : `${c.max}px`, JSON.stringify(c.anchor));
      if (c.up) assert.ok(got.bottom <= c.anchor.top, JSON.stringify(got));
      else if (c.max !== 120) assert.ok(got.top >= c.anchor.bottom, JSON.stringify(got));
    }
    await context.close();
  });
});

describe('feature registry', () => {
  test('renderers draw in their order, only for the changes they follow, the canvas through its timed part', async () => {
    const { page, context } = await samplePage();
    const drawn = await page.evaluate(() => {
      const log = [];
      const timing = ruvekTest.timingParts.time;
      ruvekTest.timingParts.time = (part, run) => {
        if (part === 'canvas') log.push('canvas');
        return timing ? timing(part, run) : run();
      };
      ruvekTest.defineFeature('probe-before', { renderers: [{ order: 650, on: ['all', 'selection'], render: (change) => log.push(`before ${change.kind}`) }] });
      ruvekTest.defineFeature('probe-after', { renderers: [{ order: 750, on: ['all'], render: () => log.push('after') }] });
      const runs = {};
      ruvekTest.render();
      runs.all = log.splice(0);
      ruvekTest.select({ type: 'element', id: ruvekTest.currentView().nodes[0].element });
      runs.selection = log.splice(0);
      ruvekTest.render({ kind: 'nobody-follows-this' });
      runs.unknown = log.splice(0);
      ruvekTest.timingParts.time = timing;
      return runs;
    });
    assert.deepEqual(drawn, { all: ['before all', 'canvas', 'after'], selection: ['before selection', 'canvas'], unknown: [] });
    await context.close();
  });

  test('a new model runs the model-changed hooks before the window is drawn', async () => {
    const { page, context } = await samplePage();
    const calls = await page.evaluate(async () => {
      const seen = [];
      ruvekTest.defineFeature('probe-hook', {
        modelChanged: (change) => seen.push({ ...change, drawnView: document.querySelector('.diagram-tab.active')?.dataset.id ?? null, open: ruvekTest.state.viewId }),
      });
      ruvekTest.setSnapshot(ruvekTest.state.snap);
      ruvekTest.switchView(ruvekTest.model().views[1].id);
      ruvekTest.setSnapshot(await ruvekTest.invoke('load_sample', {}), { resetView: true });
      return seen;
    });
    assert.equal(calls.length, 2);
    assert.deepEqual({ resetView: calls[0].resetView, viewOpened: calls[0].viewOpened }, { resetView: false, viewOpened: false });
    assert.deepEqual({ resetView: calls[1].resetView, viewOpened: calls[1].viewOpened }, { resetView: true, viewOpened: true });
    assert.notEqual(calls[1].drawnView, calls[1].open, 'the tabs still show the view before the new model');
    await context.close();
  });

  test('the mouse and keyboard preferences are read where they act', async () => {
    const { page, context } = await samplePage();
    const read = () =>
      page.evaluate(() => {
        ruvekTest.renderPalette();
        return {
          hint: ruvekTest.$('#palette-how').textContent,
          item: document.querySelector('#palette .sb-item').dataset.kbd,
          middlePans: ruvekTest.panOnly({ button: 1 }),
          leftPans: ruvekTest.panOnly({ button: 0 }),
        };
      });
    assert.deepEqual(await read(), { hint: 'Double-click or drag onto the canvas', item: 'dblclick', middlePans: true, leftPans: false });
    await page.evaluate(() => {
      ruvekTest.setInputPref('palette', 'single');
      ruvekTest.setInputPref('middleDrag', 'select');
    });
    assert.deepEqual(await read(), { hint: 'Click or drag onto the canvas', item: 'click', middlePans: false, leftPans: false });
    await context.close();
  });

  test('a button runs the command it names; taken names are refused and unknown commands do nothing', async () => {
    const { page, context } = await samplePage();
    const got = await page.evaluate(async () => {
      const refused = (run) => {
        try {
          run();
          return null;
        } catch (error) {
          return error.message;
        }
      };
      let runs = 0;
      ruvekTest.defineFeature('probe-command', { state: { count: 0 }, commands: { 'probe-run': () => (runs += 1) } });
      const button = ruvekTest.h('button', { 'data-cmd': 'probe-run' }, ruvekTest.h('span', {}, 'Run'));
      document.body.append(button);
      button.querySelector('span').click();
      const zoom = ruvekTest.camera().k;
      document.getElementById('zoom-in-btn').click();
      const zoomed = ruvekTest.camera().k / zoom;
      await ruvekTest.runCommand('no-such-command');
      button.remove();
      return {
        runs,
        zoomed,
        own: ruvekTest.state['probe-command'],
        known: [ruvekTest.hasCommand('probe-run'), ruvekTest.hasCommand('no-such-command')],
        twice: refused(() => ruvekTest.defineFeature('probe-command')),
        answered: refused(() => ruvekTest.defineFeature('probe-other', { commands: { 'zoom-in': () => {} } })),
        taken: refused(() => ruvekTest.defineFeature('selection', { state: {} })),
        partial: [ruvekTest.hasCommand('probe-other'), Object.hasOwn(ruvekTest.state, 'probe-other')],
      };
    });
    assert.equal(got.runs, 1);
    assert.ok(Math.abs(got.zoomed - 1.2) < 1e-9, String(got.zoomed));
    assert.deepEqual(got.own, { count: 0 });
    assert.deepEqual(got.known, [true, false]);
    assert.equal(got.twice, 'the feature probe-command is defined twice');
    assert.equal(got.answered, 'the command zoom-in is answered twice');
    assert.equal(got.taken, 'the state record already holds selection');
    assert.deepEqual(got.partial, [false, false], 'a refused feature leaves nothing behind');
    await context.close();
  });
});

describe('themes', () => {
  test('colour styles derive their tints and the C4 colours from the table', async () => {
    const { page, context } = await samplePage();
    const cases = [
      {
        theme: 'light',
        palette: 'vivid',
        want: { '--blue': '#2563eb', '--blue-bg': '#e9effd', '--blue-border': '#b3c8f8', '--blue-dark': '#204492', '--c4-container': '#1f54c8' },
      },
      { theme: 'light', palette: 'monochrome', want: { '--blue': '#1f3a63', '--teal': '#2f486e' } },
      { theme: 'paper', palette: 'theme', want: { '--blue': '#4d7ea8', '--bg': '#efe8d8' } },
      { theme: 'slate', palette: 'theme', want: { '--blue': '#2563eb', '--bg': '#e7ebf0' } },
      { theme: 'dark', palette: 'theme', want: { '--blue': '#3b82f6', '--bg': '#0b0d13' } },
    ];
    for (const c of cases) {
      const got = await page.evaluate((test) => {
        ruvekTest.setTheme(test.theme, test.palette);
        const out = {};
        for (const name of Object.keys(test.want)) out[name] = ruvekTest.cssHex(getComputedStyle(document.body).getPropertyValue(name).trim());
        return out;
      }, c);
      assert.deepEqual(got, c.want, `${c.theme} + ${c.palette}`);
    }
    await context.close();
  });

  test('a built-in theme after another shows its own values with nothing left inline', async () => {
    const { page, context } = await samplePage();
    const got = await page.evaluate(() => {
      ruvekTest.setTheme('forest', 'vivid');
      ruvekTest.setTheme('light', 'theme');
      const inline = [...document.body.style].filter((name) => ['--bg', '--canvas-bg', '--blue', '--blue-bg', '--c4-person'].includes(name));
      return { inline, bg: ruvekTest.cssHex('var(--bg)'), classes: [...document.body.classList].filter((n) => n.startsWith('theme-')) };
    });
    assert.deepEqual(got, { inline: [], bg: '#f4f5f9', classes: ['theme-light'] });
    await context.close();
  });

  // Each pair is a colour the style sheets write words in and a surface they put them on: the
  // three texts on the three surfaces, the quieter two on every tint, the sidebar's
  // words, and per colour token its words on the surfaces and its tint, its strong words on the
  // tint and white words on its fill (a primary button, a count badge).
  test('every theme with every colour style gives every pair of text and surface 4.5:1', async () => {
    const { page, context } = await samplePage();
    const failures = await page.evaluate(() => {
      const pairs = [];
      for (const surface of ['--panel-bg', '--canvas-bg', '--bg']) for (const words of ['--text', '--text-2', '--text-3']) pairs.push([words, surface]);
      for (const token of ruvekTest.TOKENS) for (const words of ['--text-2', '--text-3']) pairs.push([words, `--${token}-bg`]);
      for (const words of ['--sidebar-text', '--sidebar-heading', '--sidebar-muted', '--sidebar-faint']) pairs.push([words, '--sidebar-bg']);
      for (const token of ruvekTest.TOKENS) {
        pairs.push(['#ffffff', `--${token}-fill`]);
        for (const surface of ['--panel-bg', '--canvas-bg', `--${token}-bg`]) pairs.push([`--${token}-text`, surface]);
        pairs.push([`--${token}-dark`, `--${token}-bg`]);
      }
      const bad = [];
      for (const theme of ruvekTest.THEMES) {
        for (const palette of ruvekTest.PALETTES) {
          ruvekTest.applyTheme(theme, palette.id);
          const style = getComputedStyle(document.body);
          const value = (name) => (name.startsWith('#') ? name : ruvekTest.cssHex(style.getPropertyValue(name).trim()));
          for (const [words, surface] of pairs) {
            // The style sheet gives indigo no strong shade of its own.
            if (!style.getPropertyValue(words).trim() && !words.startsWith('#')) continue;
            const ratio = ruvekTest.contrastRatio(value(words), value(surface));
            if (ratio < 4.5) bad.push(`${theme.id}/${palette.id} ${words} on ${surface} ${ratio.toFixed(2)}`);
          }
        }
      }
      ruvekTest.applyTheme(ruvekTest.themeOf('light'), 'theme');
      return bad;
    });
    assert.deepEqual(failures, []);
    await context.close();
  });

  test('a theme change is remembered and redraws the canvas', async () => {
    const { page, context } = await samplePage();
    const redrew = await page.evaluate(() => {
      let count = 0;
      const timing = ruvekTest.timingParts.time;
      ruvekTest.timingParts.time = (part, run) => {
        if (part === 'canvas') count += 1;
        return timing ? timing(part, run) : run();
      };
      ruvekTest.setTheme('nord', 'theme');
      ruvekTest.timingParts.time = timing;
      return count;
    });
    assert.equal(redrew, 1);
    await page.reload();
    assert.equal(await waitReady(page), 'true');
    assert.deepEqual(await page.evaluate(() => [ruvekTest.state.theme, ruvekTest.state.palette, document.body.classList.contains('theme-dark')]), ['nord', 'theme', true]);
    await page.evaluate(() => ruvekTest.setTheme('light', 'theme'));
    await context.close();
  });
});
