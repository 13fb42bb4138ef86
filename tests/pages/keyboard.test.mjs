// Keys that a picker, the palette, a field, the find box or a menu takes stop there: Enter that
// picks a row must not also open the selected element, and arrows in an open menu move through
// its rows instead of the selected box. Every key here is a real key press.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useProgram, openSamplePage, clickBox } from './harness.mjs';

const running = useProgram();

// The sample with one box of the open view selected by a click on it; `facts` tells what the
// window looked like before the key under test.
async function sampleWithOneSelected() {
  const opened = await openSamplePage(running.browser, running.server.address);
  const { page } = opened;
  const id = await page.evaluate(() => ruvekTest.currentView().nodes.find((node) => ruvekTest.elementById(node.element)?.kind !== 'person').element);
  await clickBox(page, id);
  const facts = await page.evaluate(() => ({
    view: ruvekTest.state.viewId,
    views: ruvekTest.model().views.length,
    steps: ruvekTest.state.snap.history.undo.length,
    id: ruvekTest.state.selection.id,
    name: ruvekTest.elementById(ruvekTest.state.selection.id).name,
  }));
  return { ...opened, facts };
}

// Waits until every command the page sent so far has answered and the window has drawn: the door
// answers in the order the page asked, so a reply to a later call comes after all of them.
async function settled(page) {
  await page.evaluate(async () => {
    await ruvekTest.invoke('get_settings', {});
    await new Promise((resolve) => requestAnimationFrame(resolve));
  });
}

const lastStep = (page) => page.evaluate(() => ruvekTest.state.snap.history.undo.at(-1) ?? null);

// What must hold after a key that a picker or field took: the open view and the list of views as
// they were, and no "Open …" step in the history.
async function assertNothingOpened(page, facts) {
  await settled(page);
  const now = await page.evaluate(() => ({ view: ruvekTest.state.viewId, views: ruvekTest.model().views.length, steps: ruvekTest.state.snap.history.undo }));
  assert.equal(now.view, facts.view, 'the open view stays');
  assert.equal(now.views, facts.views, 'no view was made');
  assert.ok(!now.steps.some((label) => /^Open /.test(label)), `no step opened the element: ${now.steps.join(' | ')}`);
}

describe('Enter that a picker or a field takes goes no further', () => {
  test('Enter in the connect picker connects, and Ctrl+Z then undoes the connection', async () => {
    const { page, context, facts } = await sampleWithOneSelected();
    const target = await page.evaluate((source) => ruvekTest.model().elements.find((element) => element.id !== source && element.kind !== 'person'), facts.id);
    await page.keyboard.press('c');
    const search = page.getByRole('dialog', { name: `Connect ${facts.name}` }).locator('input[type="search"]');
    await search.fill(target.name);
    await page.waitForSelector('.cmdk-row.active');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => ruvekTest.state.selection?.type === 'relationship');
    await assertNothingOpened(page, facts);
    assert.equal(await lastStep(page), `Connect ${facts.name} → ${target.name}`);
    const rel = await page.evaluate(() => ruvekTest.state.selection.id);

    await page.keyboard.press('Control+z');
    await page.waitForFunction((id) => !ruvekTest.relById(id), rel);
    assert.equal(await page.evaluate(() => ruvekTest.state.viewId), facts.view);
    assert.equal(await page.evaluate(() => ruvekTest.state.snap.history.undo.length), facts.steps);
    await context.close();
  });

  test('Enter in the path picker shows the path and opens nothing', async () => {
    const { page, context, facts } = await sampleWithOneSelected();
    const target = await page.evaluate((source) => {
      const rel = ruvekTest.model().relationships.find((candidate) => candidate.source === source || candidate.target === source);
      return rel.source === source ? rel.target : rel.source;
    }, facts.id);
    const targetName = await page.evaluate((id) => ruvekTest.elementById(id).name, target);
    await page.keyboard.press('p');
    const search = page.getByRole('dialog', { name: `Path from ${facts.name}` }).locator('input[type="search"]');
    await search.fill(targetName);
    await page.waitForSelector('.cmdk-row.active');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.cmdk', { state: 'detached' });
    await page.waitForFunction(() => Boolean(ruvekTest.state.highlight));
    await assertNothingOpened(page, facts);
    await context.close();
  });

  test('Enter in the palette runs the row alone', async () => {
    const { page, context, facts } = await sampleWithOneSelected();
    await page.keyboard.press('Control+k');
    await page.getByRole('combobox', { name: 'Command palette' }).fill('keyboard shortcuts');
    await page.waitForSelector('.cmdk.palette .cmdk-row.active');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.popover');
    await assertNothingOpened(page, facts);
    assert.equal(await page.evaluate(() => ruvekTest.state.snap.history.undo.length), facts.steps);
    await context.close();
  });

  test('Enter after a rename in the Name field renames and opens nothing', async () => {
    const { page, context, facts } = await sampleWithOneSelected();
    const name = page.locator('#inspector input[data-field="name"]');
    await name.click();
    await name.press('Control+a');
    await page.keyboard.type('Renamed by keys');
    await page.keyboard.press('Enter');
    await page.waitForFunction((id) => ruvekTest.elementById(id)?.name === 'Renamed by keys', facts.id);
    await assertNothingOpened(page, facts);
    assert.equal(await page.evaluate(() => ruvekTest.state.snap.history.undo.length), facts.steps + 1);
    await context.close();
  });
});

describe('find and menus from the keyboard', () => {
  test('Enter in the find box goes to the first result', async () => {
    const { page, context } = await openSamplePage(running.browser, running.server.address);
    const wanted = await page.evaluate(() => ruvekTest.model().elements.at(-1));
    await page.keyboard.press('Control+f');
    await page.keyboard.type(wanted.name);
    await page.waitForSelector('#search-results:not([hidden]) .search-result');
    const first = await page.locator('#search-results .search-result .name').first().textContent();
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => ruvekTest.state.selection?.type === 'element');
    assert.equal(await page.evaluate(() => ruvekTest.elementById(ruvekTest.state.selection.id).name), first);
    assert.equal(await page.inputValue('#search'), '');
    await context.close();
  });

  test('Shift+F10 and the menu key put the focus on the options menu, whose arrows leave the box alone', async () => {
    for (const key of ['Shift+F10', 'ContextMenu']) {
      const { page, context, facts } = await sampleWithOneSelected();
      const before = await page.evaluate((id) => ({ ...ruvekTest.currentView().nodes.find((node) => node.element === id) }), facts.id);
      await page.keyboard.press(key);
      await page.waitForSelector('.ctx-menu');
      await page.waitForFunction(() => document.activeElement?.closest('.ctx-menu') !== null);
      const items = await page.$$eval('.ctx-menu [role="menuitem"]', (nodes) => nodes.map((node) => node.textContent));
      assert.equal(await page.evaluate(() => document.activeElement.textContent), items[0], key);
      await page.keyboard.press('ArrowDown');
      assert.equal(await page.evaluate(() => document.activeElement.textContent), items[1], key);
      await page.keyboard.press('ArrowUp');
      await page.keyboard.press('ArrowUp');
      assert.equal(await page.evaluate(() => document.activeElement.textContent), items.at(-1), `${key}: up from the first wraps`);
      const after = await page.evaluate((id) => ({ ...ruvekTest.currentView().nodes.find((node) => node.element === id) }), facts.id);
      assert.deepEqual(after, before, `${key}: the box did not move`);
      await page.keyboard.press('Escape');
      await page.waitForSelector('.ctx-menu', { state: 'detached' });
      await context.close();
    }
  });

  test('arrows reach every row of the File, Model, Help and Layout menus', async () => {
    const { page, context } = await openSamplePage(running.browser, running.server.address);
    const menus = [
      { button: '#file-btn', name: 'File' },
      { button: '#model-btn', name: 'Model' },
      { button: '#help-menu-btn', name: 'Help' },
      { button: '.split-menu .caret', name: 'Layout' },
    ];
    for (const menu of menus) {
      await page.locator(menu.button).focus();
      await page.keyboard.press('Enter');
      const list = page.locator(`${menu.button} ~ .file-drop.show`);
      await list.waitFor();
      const rows = await list.locator('.fd-item').evaluateAll((nodes) => nodes.map((node) => node.dataset.cmd));
      const reached = [];
      for (let i = 0; i < rows.length; i += 1) {
        await page.keyboard.press('ArrowDown');
        reached.push(await page.evaluate(() => document.activeElement?.dataset?.cmd ?? null));
      }
      assert.deepEqual(reached, rows, `${menu.name}: ArrowDown walks every row in order`);
      await page.keyboard.press('ArrowDown');
      assert.equal(await page.evaluate(() => document.activeElement?.dataset?.cmd), rows[0], `${menu.name}: past the last row comes the first`);
      await page.keyboard.press('End');
      assert.equal(await page.evaluate(() => document.activeElement?.dataset?.cmd), rows.at(-1), `${menu.name}: End`);
      await page.keyboard.press('Escape');
      await list.waitFor({ state: 'hidden' });
      assert.equal(await page.evaluate((selector) => document.activeElement === document.querySelector(selector), menu.button), true, `${menu.name}: Esc goes back to its button`);
    }
    // A row reached by the arrows runs with Enter.
    await page.locator('#help-menu-btn').focus();
    await page.keyboard.press('Enter');
    await page.keyboard.press('ArrowDown');
    const chosen = await page.evaluate(() => document.activeElement?.dataset?.cmd);
    assert.equal(chosen, 'tutorials');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#dialog[open] .tutorial-card');
    await context.close();
  });
});

// Whether the focus sits inside (or on) the element the selector names.
const focusIn = (page, selector) => page.evaluate((wanted) => Boolean(document.activeElement?.closest?.(wanted)), selector);
const focusedId = (page) => page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName);

describe('Tab and the focus through the window', () => {
  test('the first Tab offers a skip link to the diagram, and Tab goes on past it to the inspector', async () => {
    const { page, context } = await openSamplePage(running.browser, running.server.address);
    await page.keyboard.press('Tab');
    assert.equal(await focusedId(page), 'skip-to-diagram');
    await page.keyboard.press('Enter');
    assert.equal(await focusedId(page), 'canvas');
    await page.keyboard.press('ArrowRight');
    assert.ok(await page.evaluate(() => ruvekTest.state.selection?.type === 'element'), 'an arrow steps onto a box');
    assert.equal(await focusedId(page), 'canvas');
    await page.keyboard.press('Tab');
    assert.ok(await page.evaluate(() => Boolean(document.getElementById('canvas').compareDocumentPosition(document.activeElement) & Node.DOCUMENT_POSITION_FOLLOWING)), 'the focus went on forwards');
    let presses = 0;
    while (!(await focusIn(page, '#panel')) && presses < 40) {
      await page.keyboard.press('Tab');
      presses += 1;
    }
    assert.ok(await focusIn(page, '#panel'), 'Tab reaches the inspector');
    await context.close();
  });

  test('a dialog opened from a menu row gives the focus back to its menu button', async () => {
    const { page, context } = await openSamplePage(running.browser, running.server.address);
    for (const [menu, command] of [['#file-btn', 'import'], ['#model-btn', 'design'], ['#help-menu-btn', 'about']]) {
      await page.click(menu);
      await page.click(`.file-drop [data-cmd="${command}"]`);
      await page.locator('#dialog[open]').waitFor();
      await page.keyboard.press('Escape');
      await page.locator('#dialog').waitFor({ state: 'hidden' });
      assert.ok(await page.evaluate((wanted) => document.activeElement === document.querySelector(wanted), menu), `${command}: the focus is on ${await focusedId(page)}`);
    }
    await context.close();
  });

  test('the view tabs are one tab stop whose arrows move the focus, Enter opens and Delete deletes', async () => {
    const { page, context } = await openSamplePage(running.browser, running.server.address);
    const views = await page.evaluate(() => ruvekTest.model().views.map((view) => view.id));
    assert.ok(views.length > 2);
    assert.equal(await page.locator('[role="tablist"][aria-label="Views"] [role="tab"][tabindex="0"]').count(), 1);
    await page.locator('.diagram-tab.active').focus();
    const open = await page.evaluate(() => ruvekTest.state.viewId);
    await page.keyboard.press('ArrowRight');
    const next = views[(views.indexOf(open) + 1) % views.length];
    assert.equal(await page.evaluate(() => document.activeElement.dataset.id), next);
    assert.equal(await page.evaluate(() => ruvekTest.state.viewId), open, 'moving the focus opens nothing');
    await page.keyboard.press('Enter');
    await page.waitForFunction((wanted) => ruvekTest.state.viewId === wanted, next);
    assert.equal(await page.evaluate(() => document.activeElement.dataset.id), next, 'the focus stays on the opened tab');
    assert.equal(await page.getAttribute(`.diagram-tab[data-id="${next}"]`, 'aria-selected'), 'true');
    page.once('dialog', (question) => question.accept());
    await page.keyboard.press('Delete');
    await page.waitForFunction((gone) => !ruvekTest.model().views.some((view) => view.id === gone), next);
    await context.close();
  });

  test('the palette is a combobox that names its active row, and Esc gives the focus back', async () => {
    const { page, context } = await openSamplePage(running.browser, running.server.address);
    await page.click('#search');
    await page.keyboard.press('Control+K');
    const input = page.getByRole('combobox', { name: 'Command palette' });
    await input.waitFor();
    const activeRow = () => page.evaluate(() => {
      const field = document.activeElement;
      const row = document.getElementById(field.getAttribute('aria-activedescendant'));
      return { controls: document.getElementById(field.getAttribute('aria-controls'))?.getAttribute('role'), id: row?.id, selected: row?.getAttribute('aria-selected'), index: row?.dataset.index };
    });
    assert.deepEqual(await activeRow(), { controls: 'listbox', id: (await activeRow()).id, selected: 'true', index: '0' });
    await page.keyboard.press('ArrowDown');
    assert.equal((await activeRow()).index, '1');
    assert.equal((await activeRow()).selected, 'true');
    await page.keyboard.press('Escape');
    assert.equal(await focusedId(page), 'search');
    await context.close();
  });

  test('popovers and the AI panel take the focus, and Esc gives it back to their button', async () => {
    const { page, context } = await openSamplePage(running.browser, running.server.address);
    for (const button of ['#layers-btn', '#bg-btn', '#help-btn', '#alerts-btn']) {
      await page.click(button);
      await page.locator('.popover').waitFor();
      assert.ok(await focusIn(page, '.popover'), `${button}: the focus is on ${await focusedId(page)}`);
      await page.keyboard.press('Escape');
      await page.locator('.popover').waitFor({ state: 'detached' });
      assert.equal(`#${await focusedId(page)}`, button);
    }
    await page.click('#ai-btn');
    await page.locator('#ai-panel:not([hidden])').waitFor();
    assert.ok(await focusIn(page, '#ai-panel'));
    await page.keyboard.press('Escape');
    await page.locator('#ai-panel').waitFor({ state: 'hidden' });
    assert.equal(await focusedId(page), 'ai-btn');
    await context.close();
  });
});

describe('undo beside the inspector\'s choices', () => {
  test('arrows on the Kind list edit once, when Enter settles, and Ctrl+Z there undoes it', async () => {
    const { page, context, facts } = await sampleWithOneSelected();
    const kind = page.locator('#inspector [data-field="kind"]');
    const before = await kind.inputValue();
    await kind.focus();
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await settled(page);
    assert.equal(await page.evaluate(() => ruvekTest.state.snap.history.undo.length), facts.steps, 'stepping through the list is no edit');
    await page.keyboard.press('Enter');
    await page.waitForFunction((steps) => ruvekTest.state.snap.history.undo.length === steps + 1, facts.steps);
    const changed = await page.evaluate((id) => ruvekTest.elementById(id).kind, facts.id);
    assert.notEqual(changed, before);
    await page.locator('#inspector [data-field="kind"]').focus();
    await page.keyboard.press('Control+z');
    await page.waitForFunction(([id, wanted]) => ruvekTest.elementById(id).kind === wanted, [facts.id, before]);
    await page.keyboard.press('Control+y');
    await page.waitForFunction(([id, wanted]) => ruvekTest.elementById(id).kind === wanted, [facts.id, changed]);
    await context.close();
  });
});
