// The command table, the menus, the keys and the mouse preferences, in headless Chromium through
// the real program's browser door: what a click, a key or a name runs, and what it sends.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startProgram, launchBrowser, openPage, openSamplePage, waitReady, commandsOf, opsOf, recordedSoFar } from './harness.mjs';

let server;
let browser;

before(async () => {
  // The save dialog answers with a file in the program's own folder, again and again.
  server = await startProgram({
    env: (work) => {
      const script = join(work, 'dialogs.json');
      writeFileSync(script, JSON.stringify(Array.from({ length: 20 }, () => join(work, 'saved.quav.json'))));
      return { RUVEK_DIALOG_SCRIPT: script };
    },
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const samplePage = (options = {}) => openSamplePage(browser, server.address, options);

async function openView(page, name) {
  await page.evaluate((viewName) => ruvekTest.switchView(ruvekTest.model().views.find((view) => view.name === viewName).id), name);
}

describe('command table', () => {
  test('every data-cmd on the page names an entry, and the menus show the table\'s labels and keys', async () => {
    const { page, context, errors } = await samplePage();
    const got = await page.evaluate(() => ({
      size: ruvekTest.COMMAND_TABLE.length,
      unique: ruvekTest.COMMAND_INDEX.size,
      missing: [...document.querySelectorAll('[data-cmd]')].map((node) => node.dataset.cmd).filter((name) => !ruvekTest.COMMAND_INDEX.has(name)),
      rows: [...document.querySelectorAll('.fd-item[data-cmd]')].map((row) => ({
        name: row.dataset.cmd,
        label: row.querySelector('span:not(.tick):not(.fd-key)').textContent,
        key: row.querySelector('.fd-key')?.textContent ?? null,
        layout: row.dataset.layout ?? null,
      })),
      table: ruvekTest.COMMAND_TABLE.filter((entry) => entry.menu && entry.menu !== 'Toolbar').map((entry) => ({
        name: entry.name,
        label: entry.label,
        key: entry.key ?? null,
        layout: entry.layout ?? null,
      })),
      headings: [...document.querySelectorAll('.file-drop')].map((list) => [...list.querySelectorAll('.fd-head')].map((head) => head.textContent)),
    }));
    assert.equal(got.size, 106);
    assert.equal(got.unique, 106);
    assert.deepEqual(got.missing, []);
    assert.deepEqual(got.rows, got.table);
    assert.deepEqual(got.headings, [['Model', 'Import', 'Export'], [], [], ['Arrangement', 'Direction', 'Spacing', 'Lines']]);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('availability follows the parts an entry needs, and a lent part switches it on', async () => {
    const { page, context } = await samplePage();
    const got = await page.evaluate(async () => {
      const row = document.querySelector('[data-cmd="import-diagram"]');
      const built = ruvekTest.commandParts.importDiagramDialog;
      // A build without the feature: the part the entry calls was never lent.
      ruvekTest.commandParts.importDiagramDialog = null;
      ruvekTest.render();
      const before = { about: ruvekTest.commandAvailable('about'), save: ruvekTest.commandAvailable('save'), hr: ruvekTest.commandAvailable('sample-hr'), map: ruvekTest.commandAvailable('import-diagram') };
      const shown = { disabled: row.classList.contains('disabled'), title: row.title, aria: row.getAttribute('aria-disabled') };
      let ran = 0;
      // The feature arrives and lends the part the entry calls.
      ruvekTest.commandParts.importDiagramDialog = () => {
        ran += 1;
      };
      ruvekTest.render();
      const after = { map: ruvekTest.commandAvailable('import-diagram'), disabled: row.classList.contains('disabled'), title: row.getAttribute('title') };
      await ruvekTest.runCommand('import-diagram');
      ruvekTest.commandParts.importDiagramDialog = null;
      ruvekTest.render();
      const again = row.classList.contains('disabled');
      ruvekTest.commandParts.importDiagramDialog = built;
      ruvekTest.render();
      return { before, shown, after, ran, again };
    });
    assert.deepEqual(got.before, { about: true, save: true, hr: true, map: false });
    assert.deepEqual(got.shown, { disabled: true, title: 'Not in this build yet', aria: 'true' });
    assert.deepEqual(got.after, { map: true, disabled: false, title: null });
    assert.equal(got.ran, 1);
    assert.equal(got.again, true);
    await context.close();
  });

  test('an unavailable entry sends nothing when clicked, keyed or run by name', async () => {
    const { page, context, traffic, errors } = await samplePage();
    // Every entry of this build can run; one is made to wait for its feature as a later one would.
    const unavailable = await page.evaluate(() => {
      ruvekTest.commandParts.importDiagramDialog = null;
      ruvekTest.render();
      return ruvekTest.COMMAND_TABLE.filter((entry) => !ruvekTest.commandAvailable(entry.name)).map((entry) => entry.name);
    });
    assert.ok(unavailable.includes('import-diagram') && !unavailable.includes('sample-hr'));
    // Clicked: every row and button of theirs, menus open.
    for (const menu of ['#file-btn', '#model-btn', '#help-menu-btn', '.split-menu .caret']) {
      await page.click(menu);
      for (const name of unavailable) {
        const row = page.locator(`.file-drop.show [data-cmd="${name}"]`);
        if (await row.count()) await row.first().click({ force: true });
      }
      await page.keyboard.press('Escape');
    }
    const buttons = await page.evaluate((names) => {
      const found = [...document.querySelectorAll('button[data-cmd]')].filter((button) => names.includes(button.dataset.cmd));
      for (const button of found) button.dispatchEvent(new MouseEvent('click', { bubbles: true }));
      return found.map((button) => [button.dataset.cmd, button.disabled, button.title]);
    }, unavailable);
    for (const [name, disabled, title] of buttons) {
      assert.equal(disabled, true, name);
      assert.equal(title, 'Not in this build yet', name);
    }
    // Keyed: health (one box selected).
    await page.evaluate(() => ruvekTest.select({ type: 'element', id: ruvekTest.currentView().nodes[0].element }));
    await page.locator('#canvas').focus();
    for (const key of ['h']) await page.keyboard.press(key);
    // By name, as the palette and the tours run them.
    await page.evaluate((names) => Promise.all(names.map((name) => ruvekTest.runCommand(name))), unavailable);
    await recordedSoFar(page, traffic);
    assert.deepEqual(commandsOf(traffic), []);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('menus', () => {
  test('one list open at a time; a row runs its command and closes it; a click outside closes it', async () => {
    const { page, context, traffic } = await samplePage();
    const open = () => page.evaluate(() => [...document.querySelectorAll('.file-drop.show')].map((list) => list.previousElementSibling.id || 'caret'));
    await page.click('#file-btn');
    assert.deepEqual(await open(), ['file-btn']);
    await page.click('#model-btn');
    assert.deepEqual(await open(), ['model-btn']);
    await page.click('#model-btn');
    assert.deepEqual(await open(), []);
    await page.click('#help-menu-btn');
    // A press on a box starts a drag, which is no click; the outside click lands on bare canvas.
    const bare = await page.evaluate(() => {
      const area = ruvekTest.canvasRect();
      for (let y = area.top + 40; y < area.bottom - 40; y += 20) {
        for (let x = area.left + 40; x < area.right - 40; x += 20) if (document.elementFromPoint(x, y)?.id === 'canvas') return { x, y };
      }
      return null;
    });
    await page.mouse.click(bare.x, bare.y);
    assert.deepEqual(await open(), []);
    await page.click('#help-menu-btn');
    await page.keyboard.press('Escape');
    assert.deepEqual(await open(), []);
    await page.click('#file-btn');
    await page.click('[data-cmd="sample"]');
    await recordedSoFar(page, traffic);
    assert.deepEqual(await open(), []);
    assert.deepEqual(commandsOf(traffic), ['load_sample']);
    await context.close();
  });

  test('New and Open ask before unsaved changes go, and send nothing when the answer is no', async () => {
    const { page, context, traffic } = await samplePage();
    await page.evaluate(() => ruvekTest.apply({ op: 'update_model', name: 'Unsaved' }));
    const asked = [];
    let answer = false;
    page.on('dialog', (dialog) => {
      asked.push(dialog.message());
      return answer ? dialog.accept() : dialog.dismiss();
    });
    traffic.length = 0;
    for (const name of ['new', 'open']) await page.evaluate((command) => ruvekTest.runCommand(command), name);
    await recordedSoFar(page, traffic);
    assert.deepEqual(asked, ['Discard unsaved changes?', 'Discard unsaved changes?']);
    assert.deepEqual(commandsOf(traffic), []);
    answer = true;
    await page.evaluate(() => ruvekTest.runCommand('new'));
    await recordedSoFar(page, traffic);
    assert.deepEqual(commandsOf(traffic), ['new_model']);
    assert.equal(await page.evaluate(() => ruvekTest.model().elements.length), 0);
    await context.close();
  });

  test('a list near the right edge aligns to its button\'s right edge, and a tall list scrolls', async () => {
    const { page, context } = await samplePage({ viewport: { width: 1000, height: 400 } });
    const placed = await page.evaluate(() => {
      const block = document.querySelector('.split-menu');
      block.style.position = 'fixed';
      block.style.right = '4px';
      block.style.top = '40px';
      block.querySelector('.caret').click();
      const list = block.querySelector('.file-drop');
      const rect = list.getBoundingClientRect();
      return { right: list.style.right, within: rect.right <= window.innerWidth, maxHeight: parseFloat(list.style.maxHeight), bottom: block.getBoundingClientRect().bottom, scrolls: list.scrollHeight > list.clientHeight };
    });
    assert.equal(placed.right, '0px');
    assert.ok(placed.within);
    assert.equal(placed.maxHeight, Math.round(400 - placed.bottom - 16));
    assert.ok(placed.scrolls);
    await context.close();
  });

  test('layout rows tick the view\'s choices, and Standard spacing empties the exact gaps as one step', async () => {
    const { page, context, traffic } = await samplePage();
    await page.evaluate(async () => {
      await ruvekTest.apply({ op: 'update_view', id: ruvekTest.state.viewId, properties: { 'layout.style': 'grid', 'layout.mode': 'compact', 'layout.rank_gap': '80', 'layout.node_gap': '30' } });
    });
    const ticks = () => page.evaluate(() => [...document.querySelectorAll('.fd-item.checked')].map((row) => row.dataset.cmd));
    assert.deepEqual(await ticks(), ['layout-style-grid', 'layout-dir-auto', 'layout-compact']);
    traffic.length = 0;
    await page.click('.split-menu .caret');
    await page.click('[data-cmd="layout-standard"]');
    await page.waitForFunction(() => ruvekTest.state.snap.history.undo[0] === 'Layout: standard spacing', null, { timeout: 30000 });
    const after = await page.evaluate(() => ({ properties: ruvekTest.currentView().properties, last: ruvekTest.state.snap.history.undo[0] }));
    assert.deepEqual(after.properties, { 'layout.style': 'grid' });
    assert.equal(after.last, 'Layout: standard spacing');
    await recordedSoFar(page, traffic);
    assert.deepEqual(commandsOf(traffic), ['apply']);
    assert.deepEqual(opsOf(traffic)[0].ops.map((op) => op.op), ['update_view', 'auto_layout']);
    assert.equal(opsOf(traffic)[0].ops[1].grid, 20);
    assert.deepEqual(await ticks(), ['layout-style-grid', 'layout-dir-auto', 'layout-standard']);
    await context.close();
  });

  test('folding pipelines counts those with data in and out; a view without any only says so', async () => {
    const { page, context, traffic } = await samplePage();
    await page.evaluate(() => ruvekTest.runCommand('fold-steps'));
    await recordedSoFar(page, traffic);
    assert.equal(await page.textContent('#toast'), 'No pipelines with data flowing in and out on this view');
    assert.deepEqual(commandsOf(traffic), []);
    await openView(page, 'Sales Data Lineage');
    await page.evaluate(() => ruvekTest.runCommand('fold-steps'));
    assert.equal(await page.evaluate(() => ruvekTest.state.snap.history.undo[0]), 'Fold 2 pipelines into lines');
    assert.equal(await page.evaluate(() => ruvekTest.currentView().properties['fold.kinds']), 'pipeline');
    await page.evaluate(() => ruvekTest.runCommand('fold-steps'));
    assert.equal(await page.evaluate(() => ruvekTest.state.snap.history.undo[0]), 'Show pipelines');
    await context.close();
  });

  test('big picture collapses the innermost groups into zones, and all detail keeps the zones', async () => {
    const { page, context } = await samplePage();
    await page.evaluate(() => ruvekTest.runCommand('big-picture'));
    assert.equal(await page.textContent('#toast'), 'This view has no groups to collapse. Groups come from Part of (a table in a schema, a service in a system).');
    await openView(page, 'Production Deployment');
    const groups = await page.evaluate(() => ruvekTest.innermostGroups(ruvekTest.state.geometry));
    assert.ok(groups.length > 0);
    await page.evaluate(() => ruvekTest.runCommand('big-picture'));
    const on = await page.evaluate(() => ({ properties: ruvekTest.currentView().properties, label: ruvekTest.state.snap.history.undo[0] }));
    assert.deepEqual(on.properties.collapsed.split(',').sort(), [...groups].sort());
    assert.equal(on.properties['layout.style'], 'zones');
    assert.equal(on.properties['fold.kinds'], 'pipeline');
    assert.equal(on.label, `Big picture: ${groups.length} group${groups.length === 1 ? '' : 's'} as single boxes`);
    await page.evaluate(() => ruvekTest.runCommand('all-detail'));
    const off = await page.evaluate(() => ({ properties: ruvekTest.currentView().properties, label: ruvekTest.state.snap.history.undo[0], toast: ruvekTest.$('#toast').textContent }));
    assert.equal(off.properties.collapsed, undefined);
    assert.equal(off.properties['layout.style'], 'zones');
    assert.equal(off.label, 'Show all detail');
    assert.equal(off.toast, 'All groups expanded');
    await context.close();
  });

  test('the lock survives a reload, shows its chip and turns every drag into a pan', async () => {
    const { page, context } = await samplePage();
    await page.locator('#canvas').focus();
    await page.keyboard.press('l');
    const locked = await page.evaluate(() => ({
      stored: localStorage.getItem('quav-studio-lock'),
      chip: !ruvekTest.$('#lock-chip').hidden,
      chipText: ruvekTest.$('#lock-chip').textContent,
      canvas: ruvekTest.$('#canvas').classList.contains('locked'),
      toast: ruvekTest.$('#toast').textContent,
      pans: ruvekTest.panOnly({ button: 0 }),
    }));
    assert.deepEqual(locked, {
      stored: '1',
      chip: true,
      chipText: 'Layout locked · drag to look aroundL',
      canvas: true,
      toast: 'Layout locked: drag anywhere to look around. L to unlock.',
      pans: true,
    });
    await page.reload();
    await waitReady(page);
    assert.equal(await page.evaluate(() => ruvekTest.state.lockLayout && !ruvekTest.$('#lock-chip').hidden), true);
    await page.click('#lock-chip');
    assert.equal(await page.evaluate(() => [ruvekTest.state.lockLayout, ruvekTest.$('#lock-chip').hidden, localStorage.getItem('quav-studio-lock')].join()), 'false,true,0');
    await context.close();
  });

  test('the help popovers list the rows and the shortcut groups, and a press outside closes them', async () => {
    const { page, context } = await samplePage();
    await page.click('#help-btn');
    assert.deepEqual(await page.$$eval('.help-pop .pop-item', (rows) => rows.map((row) => row.textContent)), [
      'Tutorials for specific tasks…',
      'First steps (2 min)',
      'Keyboard and mouse',
    ]);
    await page.click('.help-pop .pop-item:has-text("Keyboard and mouse")');
    const list = await page.evaluate(() => ({
      groups: [...document.querySelectorAll('.kb-pop .kb-group > b')].map((group) => group.textContent),
      rows: document.querySelectorAll('.kb-pop .kb-row').length,
      popovers: document.querySelectorAll('.popover').length,
    }));
    assert.deepEqual(list, { groups: ['Canvas', 'Selecting', 'Keyboard', 'Editing', 'Explore', 'App'], rows: 38, popovers: 1 });
    await page.mouse.click(700, 500);
    assert.equal(await page.locator('.popover').count(), 0);
    await context.close();
  });
});

describe('keys', () => {
  // Which row of the key table a key-down reaches, in the state the case sets up.
  const rows = [
    { keys: 'Space', on: '#help-btn', row: 0 },
    { keys: 'Control+k', row: 1 },
    { keys: 'Control+Shift+P', row: 1 },
    { keys: 'Control+=', row: 2 },
    { keys: 'Control+-', row: 3 },
    { keys: 'Control+s', typing: true, row: 4 },
    { keys: 'Control+o', dialog: true, row: 5 },
    { keys: 'Control+f', dialog: true, row: 6 },
    { keys: 'Control+[', row: 7 },
    { keys: 'Control+0', row: 8 },
    { keys: 'Control+0', typing: true, row: 9 },
    { keys: 'Control+z', dialog: true, row: 9 },
    { keys: 'Control+z', row: 10 },
    { keys: 'Control+Shift+Z', row: 10 },
    { keys: 'Control+y', row: 11 },
    { keys: 'Control+h', row: 12 },
    { keys: 'Control+c', row: 13 },
    { keys: 'Control+v', row: null },
    { keys: 'Control+d', row: 15 },
    { keys: 'h', row: 16 },
    { keys: 'Control+Shift+A', row: 17 },
    { keys: 'Control+i', row: 18 },
    { keys: 'Control+a', row: 19 },
    { keys: 'Delete', row: 20 },
    { keys: 'Backspace', row: 20 },
    { keys: 'Escape', row: 21 },
    { keys: 'Shift+?', row: 22 },
    { keys: 'F1', row: 23 },
    { keys: 'F5', row: 24 },
    { keys: 't', select: 1, row: 25 },
    { keys: 't', select: 0, row: null },
    { keys: 'p', select: 2, row: 26 },
    { keys: 'p', select: 3, row: null },
    { keys: 'c', select: 1, row: 27 },
    { keys: 'ContextMenu', row: 28 },
    { keys: 'Shift+F10', row: 28 },
    { keys: 'Enter', select: 1, row: 29 },
    { keys: 'Control+g', row: 30 },
    { keys: 'l', row: 31 },
    { keys: 'Space', row: 32 },
    { keys: 'g', row: 33 },
    { keys: 'ArrowLeft', row: 34 },
    { keys: 'Shift+ArrowDown', row: 34 },
    { keys: 'f', row: 35 },
    { keys: 'Home', row: 35 },
  ];

  test('each key reaches its row of the key table, first match first', async () => {
    const { page, context } = await samplePage();
    await page.evaluate(() => {
      window.__rows = [];
      window.addEventListener('keydown', (event) => window.__rows.push(ruvekTest.keyRowFor(event)?.row ?? null), true);
      // The key handler itself stays out of it: these cases only read the table.
      document.removeEventListener('keydown', ruvekTest.onKeyDown);
    });
    const covered = new Set();
    for (const c of rows) {
      await page.evaluate(({ typing, dialog, select: count }) => {
        const ids = ruvekTest.currentView().nodes.slice(0, count || 0).map((node) => node.element);
        ruvekTest.state.selection = ruvekTest.selectionOfIds(ids);
        const field = ruvekTest.$('#search');
        if (typing) field.focus();
        else field.blur();
        if (dialog && !ruvekTest.$('#dialog').open) ruvekTest.$('#dialog').showModal();
        if (!dialog && ruvekTest.$('#dialog').open) ruvekTest.$('#dialog').close();
        window.__rows = [];
      }, c);
      if (c.on) await page.focus(c.on);
      else if (!c.typing && !c.dialog) await page.evaluate(() => document.activeElement?.blur());
      await page.keyboard.press(c.keys);
      // A combination presses its modifiers first; the last key-down is the one that counts.
      const seen = await page.evaluate(() => window.__rows.at(-1));
      assert.equal(seen, c.row, JSON.stringify(c));
      if (c.row !== null) covered.add(c.row);
    }
    // Row 14 needs a page clipboard, which copying fills once it is in this build.
    assert.deepEqual([...Array(36).keys()].filter((row) => !covered.has(row)), [14]);
    await context.close();
  });

  test('with the shared dialog open Ctrl+Z does nothing, while Ctrl+S, Ctrl+O, Ctrl+F and Ctrl+K still act', async () => {
    const { page, context, traffic } = await samplePage();
    // Opening asks before it drops the unsaved rename; the answer here is yes.
    page.on('dialog', (dialog) => dialog.accept());
    await page.evaluate(async () => {
      await ruvekTest.apply({ op: 'update_model', name: 'Renamed once' });
      window.__palette = 0;
      ruvekTest.keyParts.commandPalette = () => (window.__palette += 1);
      ruvekTest.$('#dialog-form').replaceChildren(ruvekTest.h('input', { type: 'text', 'aria-label': 'probe' }));
      ruvekTest.$('#dialog').showModal();
    });
    traffic.length = 0;
    for (const key of ['Control+z', 'Control+s', 'Control+o', 'Control+k']) await page.keyboard.press(key);
    await recordedSoFar(page, traffic);
    assert.deepEqual(commandsOf(traffic), ['save_model', 'open_model']);
    assert.equal(await page.evaluate(() => window.__palette), 1);
    await page.keyboard.press('Control+f');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'search');
    await context.close();
  });

  test('Ctrl+S while typing in a field commits the field and then saves it', async () => {
    const { page, context, traffic } = await samplePage();
    // A field that commits on change, as the inspector's do.
    await page.evaluate(() => {
      const field = ruvekTest.h('input', { type: 'text', id: 'probe-name', 'aria-label': 'Model name', onchange: (event) => ruvekTest.apply({ op: 'update_model', name: event.target.value }) });
      ruvekTest.$('#inspector').append(field);
    });
    await page.click('#probe-name');
    await page.keyboard.type('Typed but not left');
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => ruvekTest.$('#toast').textContent === 'Saved');
    await recordedSoFar(page, traffic);
    assert.deepEqual(commandsOf(traffic), ['apply', 'save_model']);
    const saved = JSON.parse(readFileSync(join(server.work, 'saved.quav.json'), 'utf8'));
    assert.equal(saved.name, 'Typed but not left');
    // The save's reply may be read a moment after its toast shows.
    await page.waitForFunction(() => ruvekTest.state.snap.dirty === false);
    await context.close();
  });

  test('an edit\'s reply that comes in behind the save\'s leaves the document shown saved, as the back end holds it', async () => {
    const { page, context, errors } = await samplePage();
    // The edit's reply is held on its way to the page until the save's reply has come in whole:
    // the order two parallel connections can hand them over in on a busy machine.
    let saveArrived;
    const saveIn = new Promise((resolve) => (saveArrived = resolve));
    page.on('requestfinished', (request) => {
      if (new URL(request.url()).pathname === '/invoke/save_model') saveArrived();
    });
    let editHandedOver;
    const editIn = new Promise((resolve) => (editHandedOver = resolve));
    await page.route(/\/invoke\/apply(_delta)?$/, async (route) => {
      const response = await route.fetch();
      await saveIn;
      await route.fulfill({ response });
      editHandedOver();
    });
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !ruvekTest.state.selection);
    const section = page.locator('#inspector [data-section="model"]');
    if (await section.evaluate((found) => found.classList.contains('folded'))) await section.locator('.insp-head').click();
    const field = page.locator('#inspector [data-field="model-name"]');
    await field.click();
    await field.press('Control+a');
    await page.keyboard.type('Saved behind');
    await page.keyboard.press('Control+s');
    await editIn;
    await page.waitForFunction(() => ruvekTest.$('#toast').textContent === 'Saved');
    // A call made now is answered after both: whatever the page does with their replies is done.
    await page.evaluate(() => ruvekTest.invoke('get_settings', {}));
    const shown = await page.evaluate(() => ({ name: ruvekTest.model().name, dirty: ruvekTest.state.snap.dirty, title: document.title }));
    const held = await page.evaluate(() => ruvekTest.invoke('snapshot', {}));
    assert.deepEqual({ name: held.model.name, dirty: held.dirty }, { name: 'Saved behind', dirty: false });
    assert.deepEqual(shown, { name: 'Saved behind', dirty: false, title: 'Saved behind — Ruvek' });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a reply lost on its way holds back none of the replies after it', async () => {
    const { page, context } = await samplePage();
    // The back end answers the first save, and the page never gets the answer.
    let lose = true;
    await page.route('**/invoke/save_model', async (route) => {
      if (!lose) return route.continue();
      lose = false;
      await route.fetch();
      return route.abort('connectionreset');
    });
    await page.keyboard.press('Control+s');
    await page.locator('#toast.show.error').waitFor();
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => ruvekTest.$('#toast').textContent === 'Saved');
    await context.close();
  });

  test('Delete takes a selected line out of the model, and selected boxes off the view only', async () => {
    const { page, context, traffic } = await samplePage();
    const picked = await page.evaluate(() => {
      const view = ruvekTest.currentView();
      const rel = ruvekTest.viewRelationships(ruvekTest.state.geometry)[0];
      ruvekTest.select({ type: 'relationship', id: rel.id });
      return { rel: rel.id, boxes: view.nodes.slice(0, 2).map((node) => node.element) };
    });
    await page.locator('#canvas').focus();
    await page.keyboard.press('Delete');
    await recordedSoFar(page, traffic);
    assert.deepEqual(opsOf(traffic).map((op) => op.op), ['delete_relationship']);
    // The reply, and the model without the line, may come a moment after the request shows.
    await page.waitForFunction((id) => !ruvekTest.index.rels.has(id), picked.rel);
    traffic.length = 0;
    await page.evaluate((ids) => ruvekTest.select({ type: 'multi', ids }), picked.boxes);
    await page.keyboard.press('Backspace');
    await recordedSoFar(page, traffic);
    assert.deepEqual(opsOf(traffic)[0].ops.map((op) => op.op), ['remove_from_view', 'remove_from_view']);
    // The batch's reply may land a moment after the traffic shows it sent.
    await page.waitForFunction((ids) => ids.every((id) => !ruvekTest.currentView().nodes.some((node) => node.element === id)), picked.boxes);
    const after = await page.evaluate((ids) => ({ inModel: ids.map((id) => ruvekTest.index.elements.has(id)), onView: ids.map((id) => ruvekTest.currentView().nodes.some((node) => node.element === id)) }), picked.boxes);
    assert.deepEqual(after, { inModel: [true, true], onView: [false, false] });
    await context.close();
  });

  test('Escape stops a playing flow first, then closes the trace panel, clears the highlight, then the selection', async () => {
    const { page, context } = await samplePage();
    const id = await page.evaluate(() => {
      const first = ruvekTest.currentView().nodes[0].element;
      ruvekTest.select({ type: 'element', id: first });
      ruvekTest.state.highlight = { viewId: ruvekTest.state.viewId, ids: new Set([first]) };
      ruvekTest.$('#trace-panel').hidden = false;
      // A flow playing, as flow playback keeps it in the page's state.
      ruvekTest.state.flowPlay = { view: ruvekTest.state.viewId, i: 0 };
      return first;
    });
    const look = () =>
      page.evaluate(() => ({ flow: Boolean(ruvekTest.state.flowPlay), trace: !ruvekTest.$('#trace-panel').hidden, highlight: Boolean(ruvekTest.state.highlight), selected: ruvekTest.selectedElementIds() }));
    await page.locator('#canvas').focus();
    await page.keyboard.press('Escape');
    assert.deepEqual(await look(), { flow: false, trace: true, highlight: true, selected: [id] });
    await page.keyboard.press('Escape');
    assert.deepEqual(await look(), { flow: false, trace: false, highlight: true, selected: [id] });
    await page.keyboard.press('Escape');
    assert.deepEqual(await look(), { flow: false, trace: false, highlight: false, selected: [id] });
    await page.keyboard.press('Escape');
    assert.deepEqual(await look(), { flow: false, trace: false, highlight: false, selected: [] });
    await context.close();
  });

  test('an arrow with the layout locked moves nothing and the page does not scroll; unlocked it nudges by the grid', async () => {
    const { page, context } = await samplePage();
    const id = await page.evaluate(() => {
      const first = ruvekTest.currentView().nodes[0].element;
      ruvekTest.select({ type: 'element', id: first });
      return first;
    });
    const at = () => page.evaluate((element) => ruvekTest.currentView().nodes.find((node) => node.element === element).x, id);
    const x = await at();
    await page.locator('#canvas').focus();
    await page.keyboard.press('l');
    const prevented = await page.evaluate(() => {
      const event = new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true, cancelable: true });
      document.getElementById('canvas').dispatchEvent(event);
      return event.defaultPrevented;
    });
    assert.equal(prevented, true);
    assert.equal(await at(), x);
    await page.keyboard.press('l');
    await page.keyboard.press('Shift+ArrowRight');
    assert.equal(await at(), Math.round(x / 20) * 20 + 100);
    await context.close();
  });

  test('Space held makes the canvas ready to pan and its release presses nothing', async () => {
    const { page, context } = await samplePage();
    await page.locator('#canvas').focus();
    await page.keyboard.down(' ');
    assert.deepEqual(await page.evaluate(() => [ruvekTest.state.spacePan, ruvekTest.$('#canvas').classList.contains('pan-ready'), ruvekTest.panOnly({ button: 0 })]), [true, true, true]);
    await page.keyboard.up(' ');
    assert.deepEqual(await page.evaluate(() => [ruvekTest.state.spacePan, ruvekTest.$('#canvas').classList.contains('pan-ready')]), [false, false]);
    await context.close();
  });

  test('Enter on a focused list item presses it, a double-click when its kbd says so', async () => {
    const { page, context, traffic } = await samplePage();
    await page.focus('.sb-item[data-kind]');
    await page.keyboard.press('Enter');
    await recordedSoFar(page, traffic);
    assert.deepEqual(opsOf(traffic).map((op) => op.op), ['add_element']);
    await page.focus('.sb-tab[data-tab="logos"]');
    await page.keyboard.press(' ');
    assert.equal(await page.evaluate(() => ruvekTest.$('#pane-logos').hidden), false);
    await context.close();
  });
});

describe('mouse and keyboard preferences', () => {
  test('stored values are read key by key, out-of-range speeds clamped and unknown values dropped', async () => {
    const cases = [
      { stored: null, want: {} },
      { stored: '{"zoomSpeed":5}', want: { zoomSpeed: 2 } },
      { stored: '{"zoomSpeed":"0.1"}', want: { zoomSpeed: 0.5 } },
      { stored: '{"zoomSpeed":"fast"}', want: {} },
      { stored: '{"wheel":"scroll","leftDrag":"select","palette":"single","extra":"x"}', want: { leftDrag: 'select', palette: 'single' } },
      { stored: 'not json', want: {} },
      { stored: '[1,2]', want: {} },
    ];
    for (const c of cases) {
      const { page, context } = await openPage(browser, server.address, {
        before: (p) =>
          p.addInitScript((stored) => {
            if (stored === null) localStorage.removeItem('quav-studio-input');
            else localStorage.setItem('quav-studio-input', stored);
          }, c.stored),
      });
      assert.equal(await waitReady(page), 'true');
      const got = await page.evaluate(() => ruvekTest.inputPrefs());
      await context.close();
      const defaults = { leftDrag: 'pan', middleDrag: 'pan', rightDrag: 'menu', addSelect: 'shift-ctrl', wheel: 'zoom', zoomSpeed: 1, palette: 'double', hoverTrace: 'on' };
      assert.deepEqual(got, { ...defaults, ...c.want }, c.stored);
    }
  });

  test('under "ctrl" a Shift click replaces the selection, and under "shift" it adds', async () => {
    const { page, context } = await samplePage();
    const click = (addSelect) =>
      page.evaluate((choice) => {
        ruvekTest.setInputPref('addSelect', choice);
        return [
          ruvekTest.addsToSelection({ shiftKey: true, ctrlKey: false, metaKey: false }),
          ruvekTest.addsToSelection({ shiftKey: false, ctrlKey: true, metaKey: false }),
          ruvekTest.addsToSelection({ shiftKey: false, ctrlKey: false, metaKey: true }),
        ];
      }, addSelect);
    assert.deepEqual(await click('ctrl'), [false, true, true]);
    assert.deepEqual(await click('shift'), [true, false, false]);
    assert.deepEqual(await click('shift-ctrl'), [true, true, true]);
    const ids = await page.evaluate(() => ruvekTest.currentView().nodes.slice(0, 2).map((node) => node.element));
    await page.evaluate(() => ruvekTest.setInputPref('addSelect', 'ctrl'));
    await page.evaluate((first) => ruvekTest.select({ type: 'element', id: first }), ids[0]);
    const box = page.locator(`#layer-nodes [data-id="${ids[1]}"]`).first();
    await box.click({ modifiers: ['Shift'] });
    assert.deepEqual(await page.evaluate(() => ruvekTest.selectedElementIds()), [ids[1]]);
    await context.close();
  });

  test('the Settings section stores a choice, and Back to defaults removes the key and the single-click hint', async () => {
    const { page, context } = await samplePage();
    await page.evaluate(() => {
      window.__repaints = 0;
      const host = ruvekTest.h('div', { id: 'probe-settings' });
      const paint = () => host.replaceChildren(ruvekTest.inputSettingsSection(() => {
        window.__repaints += 1;
        paint();
      }));
      paint();
      document.body.append(host);
    });
    const labels = await page.$$eval('#probe-settings label.field > span', (spans) => spans.map((span) => span.textContent));
    assert.deepEqual(labels, [
      'Left-drag on empty canvas',
      'Middle-drag',
      'Right button',
      'Add to the selection with',
      'Mouse wheel',
      'Zoom speed (1×)',
      'Components list',
      'Resting on a box or line',
    ]);
    await page.selectOption('#probe-settings select[data-pref="palette"]', 'single');
    const single = await page.evaluate(() => ({
      stored: JSON.parse(localStorage.getItem('quav-studio-input')).palette,
      hint: ruvekTest.$('#palette-how').textContent,
      kbd: document.querySelector('#palette .sb-item').dataset.kbd,
      repaints: window.__repaints,
    }));
    assert.deepEqual(single, { stored: 'single', hint: 'Click or drag onto the canvas', kbd: 'click', repaints: 1 });
    await page.click('#probe-settings button:has-text("Back to defaults")');
    const reset = await page.evaluate(() => ({ stored: localStorage.getItem('quav-studio-input'), hint: ruvekTest.$('#palette-how').textContent }));
    assert.deepEqual(reset, { stored: null, hint: 'Double-click or drag onto the canvas' });
    await context.close();
  });
});
