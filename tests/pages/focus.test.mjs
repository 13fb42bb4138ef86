// Where the keyboard's focus goes: the canvas is one stop of the Tab order whatever is selected,
// its arrows step between boxes, F2 goes to the selection's inspector and back, and every menu,
// popover, mode and tip gives the focus back to what opened it. Every key and click here is a
// real one; the page is only read.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useProgram, openSamplePage, clickBox, differingPixels } from './harness.mjs';

const running = useProgram();

const focused = (page) =>
  page.evaluate(() => {
    const node = document.activeElement;
    if (!node || node === document.body) return 'body';
    return node.id ? `#${node.id}` : node.dataset?.field ? `field ${node.dataset.field}` : node.className || node.tagName;
  });
const focusIs = (page, selector) => page.evaluate((wanted) => document.activeElement === document.querySelector(wanted), selector);
const focusIn = (page, selector) => page.evaluate((wanted) => Boolean(document.activeElement?.closest?.(wanted)), selector);
const selectedId = (page) => page.evaluate(() => ruvekTest.state.selection?.id ?? null);
const spoken = (page, start) => page.waitForFunction((text) => document.getElementById('live').textContent.startsWith(text), start);
const readingOrder = (page) => page.evaluate(() => ruvekTest.boxesInReadingOrder().map((box) => ({ id: box.id, row: box.row, middle: box.rect.x + box.rect.w / 2 })));

// Waits until every command sent so far has answered and a frame has been drawn.
async function settled(page) {
  await page.evaluate(async () => {
    await ruvekTest.invoke('get_settings', {});
    await new Promise((resolve) => requestAnimationFrame(resolve));
  });
}

// The canvas reached the way a keyboard user reaches it: the skip link, then Enter.
async function canvasByKeys(page) {
  await page.locator('#skip-to-diagram').focus();
  await page.keyboard.press('Enter');
  assert.equal(await focused(page), '#canvas');
}

describe('the canvas by keyboard', () => {
  test('the canvas reached by keys shows its focus ring along each edge of the area it shows', async () => {
    const { page, context } = await openSamplePage(running.browser, running.server.address);
    const area = await page.locator('#canvas-wrapper').boundingBox();
    // Strips 6 pixels deep inside each edge, clear of the controls that float over the corners.
    const strips = [
      ['left', { x: area.x, y: area.y + area.height * 0.4, width: 6, height: 80 }],
      ['right', { x: area.x + area.width - 6, y: area.y + area.height * 0.4, width: 6, height: 80 }],
      ['top', { x: area.x + area.width * 0.4, y: area.y, width: 80, height: 6 }],
      ['bottom', { x: area.x + area.width * 0.4, y: area.y + area.height - 6, width: 80, height: 6 }],
    ];
    const shots = () => Promise.all(strips.map(([, clip]) => page.screenshot({ clip })));
    const unfocused = await shots();
    await canvasByKeys(page);
    const focusedShots = await shots();
    for (const [at, [edge]] of strips.entries()) {
      const { differing } = await differingPixels(page, unfocused[at], focusedShots[at], 40);
      assert.ok(differing >= 80, `${edge} edge: ${differing} pixels show the ring`);
    }
    await context.close();
  });

  test('Tab and Shift+Tab leave the canvas with a box selected, and the arrows step between boxes', async () => {
    const { page, context } = await openSamplePage(running.browser, running.server.address);
    const order = await readingOrder(page);
    await canvasByKeys(page);
    await page.keyboard.press('ArrowRight');
    assert.equal(await selectedId(page), order[0].id, 'the first arrow lands on the first box');
    const name = await page.evaluate((id) => ruvekTest.elementById(id).name, order[0].id);
    await spoken(page, `${name}, `);
    await page.keyboard.press('Tab');
    assert.notEqual(await focused(page), '#canvas', 'Tab went on past the canvas');
    assert.ok(await page.evaluate(() => Boolean(document.getElementById('canvas').compareDocumentPosition(document.activeElement) & Node.DOCUMENT_POSITION_FOLLOWING)));
    assert.equal(await selectedId(page), order[0].id, 'leaving kept the selection');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(page), '#canvas');
    await page.keyboard.press('Shift+Tab');
    assert.ok(await page.evaluate(() => Boolean(document.getElementById('canvas').compareDocumentPosition(document.activeElement) & Node.DOCUMENT_POSITION_PRECEDING)), 'Shift+Tab went back before it');
    assert.equal(await selectedId(page), order[0].id);
    await context.close();
  });

  test('each arrow goes to the box that way, wrapping around, and Alt with an arrow moves the box', async () => {
    const { page, context } = await openSamplePage(running.browser, running.server.address);
    const order = await readingOrder(page);
    await canvasByKeys(page);
    const rows = [...new Set(order.map((box) => box.row))];
    assert.ok(rows.length > 1, 'the sample view has boxes in more than one row');
    // The box of a row whose middle is nearest across to `from`'s.
    const nearestIn = (row, from) => order.filter((box) => box.row === row).sort((a, b) => Math.abs(a.middle - from.middle) - Math.abs(b.middle - from.middle))[0].id;
    const first = order[0];
    const secondRow = rows[1];
    const cases = [
      { keys: ['ArrowRight'], lands: order[0].id, why: 'the first box' },
      { keys: ['ArrowLeft'], lands: order.at(-1).id, why: 'with nothing selected, back goes to the last box' },
      { keys: ['ArrowRight', 'ArrowRight'], lands: order[1].id, why: 'the next in reading order' },
      { keys: ['ArrowRight', 'ArrowLeft'], lands: order.at(-1).id, why: 'back from the first wraps to the last' },
      { keys: ['ArrowRight', 'ArrowDown'], lands: nearestIn(secondRow, first), why: 'down to the nearest box of the next row' },
      { keys: ['ArrowRight', 'ArrowUp'], lands: nearestIn(rows.at(-1), first), why: 'up from the top row wraps to the bottom one' },
    ];
    for (const { keys, lands, why } of cases) {
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !ruvekTest.state.selection);
      await page.keyboard.press('Shift+Tab');
      await page.keyboard.press('Tab');
      assert.equal(await focused(page), '#canvas', why);
      for (const key of keys) await page.keyboard.press(key);
      assert.equal(await selectedId(page), lands, why);
    }
    const stepped = await selectedId(page);
    const before = await page.evaluate((id) => ruvekTest.currentView().nodes.find((node) => node.element === id).x, stepped);
    await page.keyboard.press('Alt+ArrowRight');
    await page.waitForFunction(([id, x]) => ruvekTest.currentView().nodes.find((node) => node.element === id).x > x, [stepped, before]);
    assert.equal(await selectedId(page), stepped, 'Alt with an arrow moved the box and kept it selected');
    assert.equal(await focused(page), '#canvas');
    await context.close();
  });

  test('a box picked with the pointer still moves with the plain arrows', async () => {
    const { page, context } = await openSamplePage(running.browser, running.server.address);
    const id = await page.evaluate(() => ruvekTest.currentView().nodes.find((node) => ruvekTest.elementById(node.element)?.kind !== 'person').element);
    await clickBox(page, id);
    const x = await page.evaluate((element) => ruvekTest.currentView().nodes.find((node) => node.element === element).x, id);
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(([element, from]) => ruvekTest.currentView().nodes.find((node) => node.element === element).x > from, [id, x]);
    assert.equal(await selectedId(page), id);
    await context.close();
  });

  test('F2 goes into the selection\'s inspector and back, saying so, and both keys are in the shortcut list', async () => {
    const { page, context } = await openSamplePage(running.browser, running.server.address);
    const order = await readingOrder(page);
    await canvasByKeys(page);
    await page.keyboard.press('ArrowRight');
    const name = await page.evaluate((id) => ruvekTest.elementById(id).name, order[0].id);
    await page.keyboard.press('F2');
    assert.equal(await focused(page), 'field name');
    assert.equal(await page.inputValue('#inspector [data-field="name"]'), name);
    await spoken(page, `Inspector of ${name}. F2 goes back to the diagram.`);
    // From further into the inspector too.
    await page.keyboard.press('Tab');
    assert.ok(await focusIn(page, '#panel'));
    await page.keyboard.press('F2');
    assert.equal(await focused(page), '#canvas');
    await spoken(page, `Back on the diagram, ${name}, `);
    await page.keyboard.press('ArrowRight');
    assert.equal(await selectedId(page), order[1].id, 'the arrows go on from the same box');

    await page.keyboard.press('?');
    const list = page.locator('.popover.kb-pop');
    await list.waitFor();
    const rows = await list.locator('.kb-row').evaluateAll((nodes) => nodes.map((node) => [node.querySelector('kbd').textContent, node.querySelector('span').textContent]));
    assert.ok(rows.some(([keys, what]) => keys === 'F2' && /inspector/.test(what)), JSON.stringify(rows));
    assert.ok(rows.some(([keys, what]) => keys === 'Arrows (on the canvas)' && /box/.test(what)));
    assert.ok(!rows.some(([keys]) => /^Tab/.test(keys)), 'Tab no longer steps between boxes');
    await context.close();
  });

  test('Esc that closes a menu keeps the selection, and the next Esc clears it', async () => {
    const { page, context } = await openSamplePage(running.browser, running.server.address);
    const order = await readingOrder(page);
    await canvasByKeys(page);
    await page.keyboard.press('ArrowRight');
    for (const open of ['Shift+F10', '?']) {
      await page.keyboard.press(open);
      await page.waitForSelector('.ctx-menu, .popover');
      await page.keyboard.press('Escape');
      await page.waitForSelector('.ctx-menu, .popover', { state: 'detached' });
      assert.equal(await selectedId(page), order[0].id, `${open}: the first Esc only closed what was open`);
      assert.equal(await focused(page), '#canvas', `${open}: the focus is back on the canvas`);
    }
    await page.keyboard.press('Escape');
    assert.equal(await selectedId(page), null);
    await context.close();
  });
});

describe('the focus goes back to what opened it', () => {
  test('every row of the Layout menu leaves the focus on its button', async () => {
    const { page, context } = await openSamplePage(running.browser, running.server.address);
    const caret = '.split-menu .caret';
    const rows = await page.locator(`${caret} ~ .file-drop .fd-item`).evaluateAll((nodes) => nodes.map((node) => node.dataset.cmd));
    assert.ok(rows.length >= 20, rows.join(' '));
    const stray = [];
    for (let at = 0; at < rows.length; at += 1) {
      await page.locator(caret).focus();
      await page.keyboard.press('Enter');
      await page.locator(`${caret} ~ .file-drop.show`).waitFor();
      for (let step = 0; step <= at; step += 1) await page.keyboard.press('ArrowDown');
      assert.equal(await page.evaluate(() => document.activeElement.dataset.cmd), rows[at]);
      await page.keyboard.press('Enter');
      await settled(page);
      // A row that opens a dialog gives the focus back when the dialog closes.
      if (await page.locator('#dialog[open]').count()) {
        await page.keyboard.press('Escape');
        await page.locator('#dialog').waitFor({ state: 'hidden' });
      }
      await settled(page);
      if (!(await focusIs(page, caret))) stray.push(`${rows[at]}: ${await focused(page)}`);
    }
    assert.deepEqual(stray, []);
    await context.close();
  });

  test('Esc on the menus, the find box, Present, the shortcuts and the draft bar', async () => {
    const { page, context } = await openSamplePage(running.browser, running.server.address);
    const order = await readingOrder(page);
    const cases = [
      {
        name: 'a box\'s menu from Shift+F10',
        from: '#canvas',
        open: async () => {
          await canvasByKeys(page);
          await page.keyboard.press('ArrowRight');
          await page.keyboard.press('Shift+F10');
          await page.waitForFunction(() => Boolean(document.activeElement?.closest('.ctx-menu')));
        },
        close: () => page.keyboard.press('Escape'),
        keeps: order[0].id,
      },
      {
        name: 'a view tab\'s menu from Shift+F10',
        from: '.diagram-tab.active',
        open: async () => {
          await page.locator('.diagram-tab.active').focus();
          await page.keyboard.press('Shift+F10');
          await page.waitForFunction(() => Boolean(document.activeElement?.closest('.ctx-menu')));
        },
        close: () => page.keyboard.press('Escape'),
      },
      {
        name: 'the find box from Ctrl+F on the canvas',
        from: '#canvas',
        open: async () => {
          await canvasByKeys(page);
          await page.keyboard.press('Control+f');
          assert.equal(await focused(page), '#search');
          await page.keyboard.type('ord');
        },
        close: () => page.keyboard.press('Escape'),
      },
      {
        name: 'the find box clicked into',
        from: '#canvas',
        open: () => page.click('#search'),
        close: () => page.keyboard.press('Escape'),
      },
      {
        name: 'Present from the File menu',
        from: '#file-btn',
        open: async () => {
          await page.locator('#file-btn').focus();
          await page.keyboard.press('Enter');
          await page.locator('.file-drop.show [data-cmd="present"]').click();
          await page.locator('body.presenting').waitFor();
        },
        close: async () => {
          await page.keyboard.press('Escape');
          await page.locator('body:not(.presenting)').waitFor();
        },
      },
      {
        name: 'Present from F5 on the canvas',
        from: '#canvas',
        open: async () => {
          await canvasByKeys(page);
          await page.keyboard.press('F5');
          await page.locator('body.presenting').waitFor();
        },
        close: async () => {
          await page.keyboard.press('Escape');
          await page.locator('body:not(.presenting)').waitFor();
        },
      },
      {
        name: 'Help ▸ Keyboard shortcuts',
        from: '#help-menu-btn',
        open: async () => {
          await page.locator('#help-menu-btn').focus();
          await page.keyboard.press('Enter');
          await page.locator('.file-drop.show [data-cmd="shortcuts"]').click();
          await page.locator('.popover.help-pop').waitFor();
        },
        close: () => page.keyboard.press('Escape'),
      },
      {
        name: 'the help popover\'s "Keyboard and mouse"',
        from: '#help-btn',
        open: async () => {
          await page.locator('#help-btn').focus();
          await page.keyboard.press('Enter');
          await page.locator('.popover.help-pop').waitFor();
          await page.locator('.popover .pop-item', { hasText: 'Keyboard and mouse' }).focus();
          await page.keyboard.press('Enter');
          await page.locator('.popover.kb-pop').waitFor();
          assert.ok(await focusIn(page, '.popover.kb-pop'), 'the list takes the focus, so its keys scroll it');
        },
        close: () => page.keyboard.press('Escape'),
      },
      {
        name: 'the draft bar\'s "Back to model", whose bar goes',
        from: '#canvas',
        open: async () => {
          await page.click('#model-btn');
          await page.click('.fd-item[data-cmd="drafts"]');
          await page.locator('#dialog[open] input[type="text"]').fill('Try Kafka');
          await page.getByRole('button', { name: 'Start a draft' }).click();
          await page.locator('#draft-bar:not([hidden])').waitFor();
          await page.locator('#draft-bar').getByRole('button', { name: 'Back to model' }).focus();
        },
        close: async () => {
          await page.keyboard.press('Enter');
          await page.locator('#draft-bar').waitFor({ state: 'hidden' });
        },
      },
    ];
    for (const row of cases) {
      await row.open();
      await row.close();
      await settled(page);
      await page.waitForSelector('.ctx-menu, .popover', { state: 'detached' });
      assert.ok(await focusIs(page, row.from), `${row.name}: the focus is on ${await focused(page)}, not ${row.from}`);
      if (row.keeps) assert.equal(await selectedId(page), row.keeps, `${row.name}: Esc kept the selection`);
      // Back to a page with the focus nowhere in particular for the next row.
      await page.locator('#inspector-title').click();
    }
    await context.close();
  });
});

describe('a view tab\'s own menu', () => {
  test('Shift+F10 on a view tab offers that view\'s actions only, and its rename reaches the name', async () => {
    const { page, context } = await openSamplePage(running.browser, running.server.address);
    const views = await page.evaluate(() => ruvekTest.model().views.map((view) => ({ id: view.id, name: view.name })));
    // A box is selected, so the canvas's menu would offer to remove and delete it.
    await clickBox(page, await page.evaluate(() => ruvekTest.currentView().nodes[0].element));
    await page.locator('.diagram-tab.active').focus();
    await page.keyboard.press('ArrowRight');
    const other = views[1];
    assert.equal(await page.evaluate(() => document.activeElement.dataset.id), other.id);
    for (const key of ['Shift+F10', 'ContextMenu']) {
      await page.keyboard.press(key);
      const menu = page.getByRole('menu', { name: `View ${other.name}` });
      await menu.waitFor();
      const items = await menu.getByRole('menuitem').allTextContents();
      assert.deepEqual(items.map((item) => item.replace(/(Enter|Del)$/, '')), ['Open view', 'Rename view…', 'Delete view'], key);
      assert.ok(await focusIn(page, '.ctx-menu'), `${key}: the menu has the focus`);
      await page.keyboard.press('Escape');
      await menu.waitFor({ state: 'detached' });
      assert.equal(await page.evaluate(() => document.activeElement.dataset.id), other.id, `${key}: Esc gives the focus back to the tab`);
    }
    await page.keyboard.press('Shift+F10');
    await page.waitForFunction(() => Boolean(document.activeElement?.closest('.ctx-menu')));
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Rename view…');
    await page.keyboard.press('Enter');
    await page.waitForFunction((id) => ruvekTest.state.viewId === id, other.id);
    await page.waitForFunction(() => document.activeElement?.dataset?.field === 'view-name');
    assert.equal(await page.inputValue('#inspector [data-field="view-name"]'), other.name);
    await page.keyboard.press('Control+a');
    await page.keyboard.type('Renamed from its tab');
    await page.keyboard.press('Enter');
    await page.waitForFunction((id) => ruvekTest.model().views.find((view) => view.id === id).name === 'Renamed from its tab', other.id);
    await context.close();
  });
});

describe('the tutorial tip', () => {
  test('takes the focus, says its step, and Esc ends the tutorial', async () => {
    const { page, context } = await openSamplePage(running.browser, running.server.address);
    await page.locator('#help-menu-btn').focus();
    await page.keyboard.press('Enter');
    await page.locator('.file-drop.show [data-cmd="tutorial-first-steps"]').click();
    const tip = page.locator('.tour-tip[role="dialog"]');
    await tip.waitFor();
    await page.waitForFunction(() => Boolean(document.activeElement?.closest('.tour-tip')));
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Next');
    const title = await tip.locator('b').first().textContent();
    await page.waitForFunction((wanted) => document.getElementById('live').textContent.includes(wanted), title);
    assert.match(await page.evaluate(() => document.getElementById('live').textContent), /^First steps, step 1 of \d+: /);
    // Next by Enter shows the second step, which takes the focus in turn.
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => /· 2 of/.test(document.querySelector('.tour-tip .tour-count')?.textContent || ''));
    await page.waitForFunction(() => Boolean(document.activeElement?.closest('.tour-tip')));
    await page.keyboard.press('Escape');
    await tip.waitFor({ state: 'detached' });
    await settled(page);
    assert.equal(await page.locator('.tour-tip, .tour-ring').count(), 0, 'the tutorial ended');
    assert.ok(await focusIs(page, '#help-menu-btn'), `the focus is on ${await focused(page)}`);
    await context.close();
  });
});
