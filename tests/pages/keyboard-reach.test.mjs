// What the keyboard reaches at every window size and text size: the findings of the validation
// list, the Layout menu, the command palette over a modal dialog. Real keys all through; axe looks
// at the parts the keys reach.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { useProgram, openSamplePage, loadGeneratedModel, commandsOf, recordedSoFar } from './harness.mjs';
import { modelFixturePage } from './model-fixture.mjs';

const running = useProgram();
const axeSource = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

// The window sizes the keys must serve: the default text in a small window, and the largest
// text in a common one (the page is then 700 CSS pixels wide).
const WINDOWS = [
  { name: '12 pt in 1000 × 620', viewport: { width: 1000, height: 620 }, size: 12 },
  { name: '24 pt in 1400 × 900', viewport: { width: 1400, height: 900 }, size: 24 },
];

async function pageAt(look, options = {}) {
  const opened = await openSamplePage(running.browser, running.server.address, {
    viewport: look.viewport,
    firstStart: Boolean(options.firstStart),
    before: async (page) => {
      await page.addInitScript({ path: axeSource });
      if (options.theme) await page.addInitScript((theme) => localStorage.setItem('quav-studio-theme', theme), options.theme);
    },
  });
  const { page } = opened;
  // Sixty boxes joined to nothing: as many findings, more than the list shows at once.
  if (options.findings) await loadGeneratedModel(page, options.findings);
  // The size is the program's setting, which an earlier page of this program may have changed.
  for (let guard = 0; guard < 24; guard += 1) {
    const size = await page.evaluate(() => ruvekTest.state.textSize);
    if (size === look.size) break;
    await page.keyboard.press(size < look.size ? 'Control+Equal' : 'Control+Minus');
    await page.waitForFunction((before) => ruvekTest.state.textSize !== before, size);
  }
  assert.equal(await page.evaluate(() => ruvekTest.state.textSize), look.size);
  return opened;
}

async function axeOn(page, within, rules = null) {
  return page.evaluate(
    async ({ within, rules }) => {
      const result = await axe.run(
        { include: within.split(',').map((part) => [part.trim()]) },
        rules ? { runOnly: { type: 'rule', values: rules } } : { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22a', 'wcag22aa'] } },
      );
      return result.violations.map((violation) => ({ rule: violation.id, nodes: violation.nodes.slice(0, 5).map((node) => node.target.join(' ')) }));
    },
    { within, rules },
  );
}

const focusedRow = (page) => page.evaluate(() => {
  const row = document.activeElement?.closest?.('#issue-list li[data-issue]');
  return row ? Number(row.dataset.issue) : null;
});

for (const look of WINDOWS) {
  test(`at ${look.name} the findings are reached by Tab, stepped through by the arrows, and Enter goes to the element`, async () => {
    const { page, context } = await pageAt(look, { findings: 60 });
    const findings = await page.evaluate(() => ruvekTest.state.snap.issues.map((issue, i) => ({ i, element: issue.element ?? null })));
    const onElement = findings.filter((finding) => finding.element);
    assert.ok(onElement.length >= 3, `the sample has findings about elements (${findings.length} findings)`);
    // Tab goes on from where the pointer last pressed: the inspector's heading, just above.
    await page.click('#inspector-title');
    let stops = 0;
    while ((await focusedRow(page)) === null && stops < 200) {
      await page.keyboard.press('Tab');
      stops += 1;
    }
    assert.equal(await focusedRow(page), 0, 'Tab reaches the first finding');
    const target = onElement[1].i;
    const before = await page.evaluate(() => JSON.stringify(ruvekTest.state.snap.model.views.map((view) => view.nodes)));
    for (let i = 0; i < target; i += 1) await page.keyboard.press('ArrowDown');
    assert.equal(await focusedRow(page), target, 'the arrows step to the finding');
    await page.keyboard.press('Enter');
    await page.waitForFunction((id) => ruvekTest.state.selection?.type === 'element' && ruvekTest.state.selection.id === id, onElement[1].element);
    assert.equal(await focusedRow(page), target, 'the finding keeps the focus');
    await page.keyboard.press('ArrowUp');
    assert.equal(await focusedRow(page), target - 1, 'ArrowUp steps back');
    await page.keyboard.press('Home');
    assert.equal(await focusedRow(page), 0);
    await page.keyboard.press('End');
    assert.equal(await focusedRow(page), findings.length - 1);
    assert.equal(await page.evaluate(() => JSON.stringify(ruvekTest.state.snap.model.views.map((view) => view.nodes))), before, 'no arrow moved a box');
    // Shift+Tab leaves the list in one step: one finding at a time is a stop.
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focusedRow(page), null);
    await page.keyboard.press('Tab');
    assert.equal(await focusedRow(page), findings.length - 1, 'Tab comes back to the finding last on');
    assert.deepEqual(await axeOn(page, '#issues'), []);
    await context.close();
  });
}

// The rows of the open toolbar menu that the focus is in, and the menu button it belongs to.
const openMenu = (page) => page.evaluate(() => {
  const list = document.activeElement?.closest?.('.file-drop.show');
  if (!list) return null;
  const rows = [...list.querySelectorAll('[role^="menuitem"]')];
  const inWindow = (rect) => rect.top >= 0 && rect.left >= 0 && rect.right <= innerWidth && rect.bottom <= innerHeight;
  return {
    button: list.parentElement.querySelector(':scope > button[aria-haspopup]').title,
    rows: rows.length,
    shown: inWindow(list.getBoundingClientRect()),
    row: document.activeElement.textContent,
  };
});

for (const look of WINDOWS) {
  test(`at ${look.name} the Layout menu is reached from Help by ArrowRight, by Tab and by the pointer, and its rows act`, async () => {
    const { page, context, traffic } = await pageAt(look);
    // Tab goes on from where the pointer last pressed: the name beside the File menu.
    await page.click('.toolbar .logo');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'file-btn');
    await page.keyboard.press('ArrowDown');
    const seen = [(await openMenu(page))?.button];
    for (let i = 0; i < 3; i += 1) {
      await page.keyboard.press('ArrowRight');
      seen.push((await openMenu(page))?.button);
    }
    assert.deepEqual(seen.map((title) => title?.split(':')[0]), ['File', 'Model', 'Help', 'Layout mode'], 'ArrowRight goes File, Model, Help, Layout');
    const layout = await openMenu(page);
    assert.deepEqual({ rows: layout.rows, shown: layout.shown }, { rows: 21, shown: true });
    // "Spacious" is the 18th row.
    for (let i = 1; i < 18; i += 1) await page.keyboard.press('ArrowDown');
    assert.match((await openMenu(page)).row, /Spacious/);
    traffic.length = 0;
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => ruvekTest.currentView().properties?.['layout.spacing'] === 'spacious');
    assert.equal(await page.evaluate(() => document.querySelector('.file-drop.show')), null, 'choosing a row closes the menu');
    const caret = page.locator('.split-menu .caret');
    await caret.click();
    assert.equal(await page.evaluate(() => Boolean(document.querySelector('.split-menu .file-drop.show'))), true, 'a click on the caret opens the menu');
    await page.keyboard.press('Escape');
    await page.keyboard.press('ArrowDown');
    assert.equal((await openMenu(page))?.rows, 21, 'ArrowDown on the caret opens the menu at its first row');
    await context.close();
  });
}

// The dialogs the palette was opened over, each reached from its menu, and the keys typed in the
// dialog before Ctrl+K.
const MODALS = [
  { name: 'the capability heat map', menu: '#model-btn', row: 'capability-map', ready: '#dialog[open] select', before: [] },
  { name: 'the Mermaid import with Import focused', menu: '#file-btn', row: 'import-mermaid', ready: '#dialog[open] textarea', before: ['flowchart LR', 'Tab'] },
];

// What the open dialog's own controls hold.
const dialogValues = (page) => page.evaluate(() => [...document.querySelectorAll('#dialog[open] input, #dialog[open] select, #dialog[open] textarea')]
  .filter((control) => !control.closest('.cmdk'))
  .map((control) => (control.type === 'checkbox' ? control.checked : control.value)));

for (const modal of MODALS) {
  test(`Ctrl+K over ${modal.name} opens the palette above the dialog with the keys going into it`, async () => {
    const { page, context, traffic } = await pageAt(WINDOWS[1]);
    await page.click(modal.menu);
    await page.click(`.file-drop.show [data-cmd="${modal.row}"]`);
    await page.waitForSelector(modal.ready);
    await page.locator(modal.ready).focus();
    for (const key of modal.before) {
      if (key === 'Tab') await page.keyboard.press('Tab');
      else await page.keyboard.type(key);
    }
    // Tab past the text area lands on the first button after it.
    const opener = await page.evaluate(() => document.activeElement?.outerHTML.slice(0, 60));
    const before = await dialogValues(page);
    await page.keyboard.press('Control+k');
    await page.waitForSelector('.cmdk.palette');
    traffic.length = 0;
    await page.keyboard.type('Save as');
    const shown = await page.evaluate(() => {
      const box = document.querySelector('.cmdk.palette');
      const input = box.querySelector('input');
      const rect = box.getBoundingClientRect();
      const top = document.elementFromPoint(rect.left + rect.width / 2, rect.top + 12);
      return { focused: document.activeElement === input, typed: input.value, onTop: box.contains(top), rows: box.querySelectorAll('.cmdk-row').length };
    });
    assert.deepEqual(shown, { focused: true, typed: 'Save as', onTop: true, rows: shown.rows });
    assert.ok(shown.rows > 0, 'the palette lists what matches');
    assert.deepEqual(await dialogValues(page), before, 'the dialog\'s controls kept what they held');
    await page.keyboard.press('Escape');
    const after = await page.evaluate(() => ({
      palette: Boolean(document.querySelector('.cmdk')),
      dialog: document.getElementById('dialog').open,
      focused: document.activeElement?.outerHTML.slice(0, 60),
    }));
    assert.deepEqual(after, { palette: false, dialog: true, focused: opener }, 'Esc closes the palette alone and gives the focus back');
    await recordedSoFar(page, traffic);
    assert.deepEqual(commandsOf(traffic).filter((command) => command !== 'get_settings'), [], 'nothing was sent');
    await context.close();
  });
}

const column = (name, type, key = '') => ({ name, data_type: type, key, nullable: key !== 'pk', description: '' });
const WIDE_TEXTS = [column('order_id', 'BIGINT', 'pk'), column('customer_id', 'BIGINT', 'fk'), column('total_amount', 'DECIMAL(12,2)'), column('currency_code', 'NVARCHAR(255)')];

for (const look of [{ name: '12 pt in 1440 × 900', viewport: { width: 1440, height: 900 }, size: 12 }, ...WINDOWS]) {
  test(`at ${look.name} in the dark theme the column fields show their whole text and axe finds nothing in the column editor`, async () => {
    const { page, context } = await pageAt(look, { theme: 'dark' });
    // The fixture's tables: the one edited and the one its foreign key points at.
    const { page: fixture, context: own, ids } = await modelFixturePage(running, {
      elements: [{ kind: 'table', name: 'Orders', technology: 'PostgreSQL 16', columns: WIDE_TEXTS }, { kind: 'table', name: 'Customers', columns: [column('id', 'BIGINT', 'pk')] }],
    });
    await context.close();
    await fixture.setViewportSize(look.viewport);
    await fixture.addInitScript({ path: axeSource });
    await fixture.evaluate(() => localStorage.setItem('quav-studio-theme', 'dark'));
    await fixture.reload();
    await fixture.waitForSelector('body[data-ready]');
    assert.equal(await fixture.evaluate(() => ruvekTest.state.textSize), look.size);
    await fixture.locator('#search').click();
    await fixture.keyboard.type('Orders');
    await fixture.keyboard.press('Enter');
    await fixture.waitForFunction((id) => ruvekTest.state.selection?.id === id && document.querySelectorAll('#inspector .col-row').length === 4, ids.Orders);
    // Every text field the inspector shows: the grid's names and types, and the element's own
    // fields beside them.
    const cut = () => fixture.evaluate(() =>
      [...document.querySelectorAll('#inspector input[type="text"]')]
        .filter((input) => input.checkVisibility() && input.scrollWidth > input.clientWidth)
        .map((input) => `${input.dataset.field}=${input.value}: ${input.clientWidth} of ${input.scrollWidth}`),
    );
    assert.deepEqual(await cut(), [], 'every name and type shows whole');
    // In sight, so that axe can tell the colours of the key line's list.
    await fixture.locator('#inspector .col-ref').scrollIntoViewIfNeeded();
    assert.deepEqual(await axeOn(fixture, '#inspector [data-section="columns"]'), []);
    // The card of the widest type: its Type field beside the Key list.
    await fixture.locator('#inspector [aria-label="Details of total_amount"]').click();
    await fixture.waitForSelector('#inspector .col-card [data-field="cc-type"]');
    assert.deepEqual(await cut(), [], 'the card\'s type shows whole');
    assert.deepEqual(await axeOn(fixture, '#inspector .col-card'), []);
    await own.close();
  });
}

// The first box of the open view selected from the keyboard.
async function selectFirstBox(page) {
  await page.locator('#skip-to-diagram').focus();
  await page.keyboard.press('Enter');
  await page.keyboard.press('ArrowRight');
  await page.waitForFunction(() => ruvekTest.state.selection?.type === 'element');
}

// Smaller parts the keys and screen readers meet, one case each.
const SMALL = [
  {
    name: 'Tab goes round the tutorial tip\'s buttons and never falls to the page',
    run: async (page) => {
      await page.click('#help-menu-btn');
      await page.click('.file-drop.show [data-cmd="tutorial-first-steps"]');
      await page.waitForSelector('.tour-tip');
      await page.waitForFunction(() => document.activeElement?.closest('.tour-tip'));
      const seen = [];
      for (const key of ['Tab', 'Tab', 'Shift+Tab', 'Shift+Tab']) {
        await page.keyboard.press(key);
        seen.push(await page.evaluate(() => (document.activeElement?.closest('.tour-tip') ? document.activeElement.textContent : 'outside the tip')));
      }
      assert.deepEqual(seen, ['End', 'Next', 'End', 'Next']);
    },
  },
  {
    name: 'the palette\'s "Keyboard shortcuts ?" opens the list "?" opens',
    run: async (page) => {
      await page.keyboard.press('Control+k');
      await page.keyboard.type('keyboard shortcuts');
      const rows = await page.evaluate(() => [...document.querySelectorAll('.cmdk-row')].map((row) => row.textContent));
      const at = rows.indexOf('CommandKeyboard shortcuts?');
      assert.ok(at >= 0, rows.join(' | '));
      for (let i = 0; i < at; i += 1) await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      await page.waitForSelector('.popover');
      assert.deepEqual(await page.evaluate(() => [Boolean(document.querySelector('.kb-pop')), Boolean(document.querySelector('.help-pop'))]), [true, false]);
    },
  },
  {
    name: 'the design-style cards read their name and description apart',
    run: async (page) => {
      await page.click('#model-btn');
      await page.click('.file-drop.show [data-cmd="design"]');
      await page.waitForSelector('#dialog[open] .design-card');
      const joined = await page.evaluate(() => [...document.querySelectorAll('.design-card')]
        .filter((card) => card.textContent !== `${card.querySelector('b').textContent} ${card.querySelector('.d').textContent}`)
        .map((card) => card.textContent));
      assert.deepEqual(joined, []);
    },
  },
  {
    name: 'the AI panel opened over the canvas gives the focus back to the canvas, and its headings go in order',
    run: async (page) => {
      await selectFirstBox(page);
      await page.keyboard.press('Control+k');
      await page.keyboard.type('ai assistant');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.activeElement?.closest('#ai-panel, .ai-panel'));
      assert.deepEqual(await axeOn(page, 'body', ['heading-order']), []);
      await page.keyboard.press('Escape');
      assert.equal(await page.evaluate(() => document.activeElement?.id), 'canvas');
    },
  },
  {
    name: 'the canvas menu opened by Shift+F10 stands in a landmark',
    run: async (page) => {
      await selectFirstBox(page);
      await page.keyboard.press('Shift+F10');
      await page.waitForSelector('.ctx-menu');
      assert.deepEqual(await axeOn(page, 'body', ['region']), []);
    },
  },
];

for (const small of SMALL) {
  test(small.name, async () => {
    const { page, context } = await pageAt(WINDOWS[0]);
    await small.run(page);
    await context.close();
  });
}

// Whether the point at the middle of each element of `selector` in sight (inside `clip`, when
// given, and the window) hits that element: nothing is drawn over it.
const uncovered = (page, selector, clip = null) => page.evaluate(({ chosen, clip }) => {
  const bounds = clip ? document.querySelector(clip).getBoundingClientRect() : { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
  return [...document.querySelectorAll(chosen)].map((node) => {
    const rect = node.getBoundingClientRect();
    const [x, y] = [rect.left + rect.width / 2, rect.top + rect.height / 2];
    if (x < bounds.left || x > bounds.right || y < bounds.top || y > bounds.bottom || y > innerHeight || x > innerWidth) return 'clear';
    const hit = document.elementFromPoint(x, y);
    return node.contains(hit) ? 'clear' : `${node.textContent.trim()} under ${hit?.className || hit?.tagName}`;
  });
}, { chosen: selector, clip });

for (const look of WINDOWS) {
  test(`at ${look.name} the first-start offer covers neither the validation list, the Help menu nor its buttons under a toast, and the sidebar's buttons show whole`, async () => {
    const { page, context } = await pageAt(look, { firstStart: true, findings: 60 });
    await page.waitForSelector('.tour-offer');
    const clear = (rows) => rows.filter((row) => row !== 'clear');
    assert.deepEqual(clear(await uncovered(page, '#issues .issues-head, #issue-list li', '#issues')), [], 'the validation list');
    // A toast of the text size, which the keys bring up, and the offer's buttons beside it.
    await page.keyboard.press(look.size < 24 ? 'Control+Equal' : 'Control+Minus');
    await page.waitForSelector('#toast.show');
    // The panes take the new size's room in the frame after the toast shows: a frame asked for
    // now runs its callbacks after the page's own.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    // The toast lets the pointer through, so it is found by where it is drawn.
    const underToast = await page.evaluate(() => {
      const toastBox = document.getElementById('toast').getBoundingClientRect();
      return [...document.querySelectorAll('.tour-offer button')].filter((button) => {
        const box = button.getBoundingClientRect();
        return box.left < toastBox.right && toastBox.left < box.right && box.top < toastBox.bottom && toastBox.top < box.bottom;
      }).map((button) => button.textContent);
    });
    assert.deepEqual(underToast, [], 'the offer\'s buttons clear of the toast');
    assert.deepEqual(clear(await uncovered(page, '.tour-offer button')), [], 'the offer\'s buttons');
    await page.keyboard.press(look.size < 24 ? 'Control+Minus' : 'Control+Equal');
    await page.click('#help-menu-btn');
    assert.deepEqual(clear(await uncovered(page, '.file-drop.show [role="menuitem"]')), [], 'the Help menu\'s rows');
    await page.keyboard.press('Escape');
    const cut = await page.evaluate(() => {
      const side = document.getElementById('sidebar').getBoundingClientRect();
      return [...document.querySelectorAll('#palette-expand, #palette-collapse')]
        .filter((button) => button.getBoundingClientRect().right > side.right || button.scrollWidth > button.clientWidth)
        .map((button) => button.textContent);
    });
    assert.deepEqual(cut, [], 'Expand all and Collapse all show whole');
    await context.close();
  });
}

// Fields that Ctrl+S commits before it saves: the letters typed after the save go on into the
// same field, none fires a canvas shortcut (L locks the layout, G turns snapping off).
const SAVED_FIELDS = [
  {
    name: 'the inspector\'s Name',
    open: async (page) => {
      await selectFirstBox(page);
      await page.locator('#inspector [data-field="name"]').click();
    },
    field: '#inspector [data-field="name"]',
    edit: 'apply',
  },
  {
    name: 'the import dialog\'s view name',
    open: async (page) => {
      await page.click('#file-btn');
      await page.click('.file-drop.show [data-cmd="import"]');
      await page.locator('#dialog[open] [data-field="import-name"]').click();
    },
    field: '#dialog[open] [data-field="import-name"]',
    edit: null,
  },
];

for (const saved of SAVED_FIELDS) {
  test(`Ctrl+S in ${saved.name} commits it, saves, and keeps the focus there for the next letters`, async () => {
    const { page, context, traffic } = await pageAt(WINDOWS[0]);
    await saved.open(page);
    await page.keyboard.press('End');
    await page.keyboard.type(' two');
    const before = await page.evaluate(() => ({ lock: ruvekTest.state.lockLayout, snap: ruvekTest.state.snapToGrid }));
    const typed = await page.locator(saved.field).inputValue();
    traffic.length = 0;
    await page.keyboard.press('Control+s');
    await page.keyboard.type('lg');
    await recordedSoFar(page, traffic);
    const sent = commandsOf(traffic).filter((command) => command !== 'get_settings');
    assert.equal(sent.at(-1), 'save_model', sent.join(', '));
    if (saved.edit) assert.ok(sent.indexOf(saved.edit) >= 0 && sent.indexOf(saved.edit) < sent.indexOf('save_model'), `the edit goes before the save: ${sent.join(', ')}`);
    const after = await page.evaluate((selector) => ({
      focused: document.activeElement === document.querySelector(selector),
      lock: ruvekTest.state.lockLayout,
      snap: ruvekTest.state.snapToGrid,
    }), saved.field);
    assert.deepEqual(after, { focused: true, ...before });
    assert.equal(await page.locator(saved.field).inputValue(), `${typed}lg`);
    await context.close();
  });
}

// Each row of the menu the focus is in, as the keys step onto it: whether it is drawn in the
// window, inside its list's scrolled box and on top at its middle.
const rowInSight = (page) => page.evaluate(() => {
  const row = document.activeElement;
  const list = row?.closest?.('.file-drop.show');
  if (!list) return `${row?.tagName} outside any menu`;
  const rect = row.getBoundingClientRect();
  const box = list.getBoundingClientRect();
  const [x, y] = [rect.left + rect.width / 2, rect.top + rect.height / 2];
  const drawn = rect.top >= Math.max(0, box.top) - 1 && rect.bottom <= Math.min(innerHeight, box.bottom) + 1 && rect.left >= 0 && rect.right <= innerWidth + 1;
  const hit = document.elementFromPoint(x, y);
  return drawn && row.contains(hit) ? 'seen' : `${row.textContent.trim()}: ${drawn ? `under ${hit?.className || hit?.tagName}` : 'out of sight'}`;
});

// The narrowest page too: the largest text in the small window, 500 CSS pixels wide, where the
// toolbar wraps onto rows of its own.
for (const look of [...WINDOWS, { name: '24 pt in 1000 × 620', viewport: { width: 1000, height: 620 }, size: 24 }]) {
  test(`at ${look.name} every menu of the menu bar opens by keys and by the pointer, and every row is in sight as the keys reach it`, async () => {
    const { page, context } = await pageAt(look);
    const menus = await page.evaluate(() => [...document.querySelectorAll('.toolbar .file-menu > button[aria-haspopup]:not([data-cmd])')]
      .map((button) => ({ id: button.id, title: button.title.split(':')[0], rows: button.parentElement.querySelectorAll('.file-drop [role^="menuitem"]').length })));
    assert.deepEqual(menus.map((menu) => menu.title), ['File', 'Model', 'Help', 'Layout mode']);
    await page.click('.toolbar .logo');
    await page.keyboard.press('Tab');
    await page.keyboard.press('ArrowDown');
    const unseen = [];
    for (const menu of menus) {
      const open = await openMenu(page);
      assert.equal(open?.button.split(':')[0], menu.title, 'ArrowRight goes on to the next menu');
      // ArrowDown from the last row wraps to the first: one more step than rows.
      for (let i = 0; i <= menu.rows; i += 1) {
        const seen = await rowInSight(page);
        if (seen !== 'seen') unseen.push(`${menu.title}: ${seen}`);
        if (i < menu.rows) await page.keyboard.press('ArrowDown');
      }
      await page.keyboard.press('ArrowRight');
    }
    assert.deepEqual(unseen, []);
    assert.equal((await openMenu(page))?.button.split(':')[0], 'File', 'ArrowRight from the last menu wraps to File');
    await page.keyboard.press('Escape');
    for (const menu of menus) {
      const button = menu.id ? `#${menu.id}` : '.split-menu .caret';
      await page.click(button);
      const rows = await page.evaluate(() => document.querySelectorAll('.file-drop.show [role^="menuitem"]').length);
      assert.equal(rows, menu.rows, `a click on ${menu.title} opens its list`);
      await page.click(button);
    }
    await context.close();
  });
}

// The dialogs that take pasted text, by their File menu rows: in a short window the dialog
// scrolls, and its text box keeps the rows it asks for rather than shrinking to fit.
const PASTE_DIALOGS = ['import', 'import-mermaid', 'import-diagram'];

for (const look of WINDOWS) {
  test(`at ${look.name} the import dialogs' text boxes keep their rows`, async () => {
    const { page, context } = await pageAt(look);
    const short = [];
    for (const row of PASTE_DIALOGS) {
      await page.click('#file-btn');
      await page.click(`.file-drop.show [data-cmd="${row}"]`);
      await page.waitForSelector('#dialog[open] textarea');
      const box = await page.evaluate(() => {
        const text = document.querySelector('#dialog[open] textarea');
        const line = parseFloat(getComputedStyle(text).fontSize) * 1.2;
        return { lines: Math.floor(text.clientHeight / line), rows: text.rows };
      });
      // Ten lines at least, whatever the dialog's own layout asks for beyond that.
      if (box.lines < Math.min(10, box.rows)) short.push(`${row}: ${box.lines} lines of ${box.rows}`);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.getElementById('dialog').open);
    }
    assert.deepEqual(short, []);
    await context.close();
  });
}

// Palette rows that open a popover, chosen over a modal dialog: the popover stands above the
// dialog with the focus in it, and Esc closes it alone, back to the dialog's control.
const POPOVERS_OVER_A_MODAL = [
  { query: 'keyboard shortcuts', row: 'CommandKeyboard shortcuts?', popover: '.kb-pop' },
  { query: 'keyboard shortcuts', row: 'HelpKeyboard shortcuts?', popover: '.popover' },
  { query: 'notifications', row: /^CommandNotifications/, popover: '.popover' },
];

test('popovers chosen from the palette over a modal dialog open above it with the keys going into them, and close with the dialog', async () => {
  const { page, context } = await pageAt(WINDOWS[0]);
  const control = page.locator('#dialog[open] select').first();
  const found = [];
  for (const chosen of POPOVERS_OVER_A_MODAL) {
    if (!(await page.evaluate(() => document.getElementById('dialog').open))) {
      await page.click('#model-btn');
      await page.click('.file-drop.show [data-cmd="capability-map"]');
      await page.waitForSelector('#dialog[open] select');
    }
    await control.focus();
    const before = await control.inputValue();
    await page.keyboard.press('Control+k');
    await page.waitForSelector('.cmdk.palette');
    await page.keyboard.type(chosen.query);
    const rows = await page.evaluate(() => [...document.querySelectorAll('.cmdk-row')].map((row) => row.textContent));
    const at = rows.findIndex((text) => (typeof chosen.row === 'string' ? text === chosen.row : chosen.row.test(text)));
    assert.ok(at >= 0, `${chosen.query}: ${rows.join(' | ')}`);
    for (let i = 0; i < at; i += 1) await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await page.waitForSelector(chosen.popover);
    // Letters typed now go to the popover, not to the dialog's list beneath it.
    await page.keyboard.type('zz');
    const shown = await page.evaluate((selector) => {
      const box = document.querySelector(selector);
      const rect = box.getBoundingClientRect();
      const top = document.elementFromPoint(rect.left + rect.width / 2, rect.top + Math.min(12, rect.height / 2));
      return { onTop: box.contains(top), focused: box.contains(document.activeElement) };
    }, chosen.popover);
    await page.keyboard.press('Escape');
    const after = await page.evaluate(() => ({
      popover: Boolean(document.querySelector('.popover')),
      dialog: document.getElementById('dialog').open,
      back: document.activeElement === document.querySelector('#dialog[open] select'),
      value: document.querySelector('#dialog[open] select')?.value ?? null,
    }));
    found.push({ query: chosen.query, ...shown, popover: after.popover, dialog: after.dialog, back: after.back, kept: after.value === before });
  }
  assert.deepEqual(found, POPOVERS_OVER_A_MODAL.map(({ query }) => ({ query, onTop: true, focused: true, popover: false, dialog: true, back: true, kept: true })));
  // Ctrl+F from the palette closes the dialog to reach the find box; the palette goes with it,
  // and the next Ctrl+K opens one where the keys reach it.
  await control.focus();
  await page.keyboard.press('Control+k');
  await page.waitForSelector('.cmdk.palette');
  await page.keyboard.press('Control+f');
  // The dialog's close event, which takes the palette with it, comes as a task of its own
  // after the key: on a busy machine the key's reply can be read before it.
  await page.waitForFunction(() => !document.getElementById('dialog').open && document.querySelectorAll('.cmdk').length === 0, null, { timeout: 10_000 }).catch(() => {});
  assert.deepEqual(await page.evaluate(() => [document.getElementById('dialog').open, document.activeElement?.id, document.querySelectorAll('.cmdk').length]), [false, 'search', 0]);
  await page.keyboard.press('Escape');
  await page.keyboard.press('Control+k');
  await page.keyboard.type('about');
  assert.equal(await page.evaluate(() => document.querySelector('.cmdk.palette input')?.value), 'about');
  await context.close();
});

test('Enter on a finding about an element on another view switches to that view, selects it and keeps the focus on the finding', async () => {
  const { page, context } = await pageAt(WINDOWS[0], { findings: 3 });
  // A box on a second view only: its finding (a box joined to nothing) takes the user there.
  const ids = await page.evaluate(async () => {
    const first = ruvekTest.state.snap.model.views[0].id;
    const other = (await ruvekTest.invoke('apply', { op: { op: 'add_view', name: 'Elsewhere', viewpoint: 'custom' } })).created;
    const element = (await ruvekTest.invoke('apply', { op: { op: 'add_element', kind: 'service', name: 'Far away', view: other, x: 0, y: 0 } })).created;
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
    return { first, other, element };
  });
  await page.waitForFunction((first) => ruvekTest.currentView()?.id === first, ids.first);
  const target = await page.evaluate((id) => ruvekTest.state.snap.issues.findIndex((issue) => issue.element === id), ids.element);
  assert.ok(target >= 0, 'the box on the other view has a finding');
  await page.click('#inspector-title');
  for (let stops = 0; stops < 200 && (await focusedRow(page)) === null; stops += 1) await page.keyboard.press('Tab');
  for (let i = 0; i < target; i += 1) await page.keyboard.press('ArrowDown');
  assert.equal(await focusedRow(page), target);
  await page.keyboard.press('Enter');
  await page.waitForFunction(({ other, element }) => ruvekTest.currentView()?.id === other && ruvekTest.state.selection?.id === element, ids);
  // The switch redraws the list; the focus stays on the finding it was on.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  assert.equal(await focusedRow(page), target);
  await context.close();
});
