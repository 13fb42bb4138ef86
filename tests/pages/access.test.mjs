// Settings, text size, the command palette, the close question and the recovery copy, in
// headless Chromium through the real program's browser door. Programs that crash or end are
// real processes: SIGKILL leaves a recovery copy, SIGUSR1 is the browser mode's close button.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, writeFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startProgram, launchBrowser, openPage, waitReady, recordedSoFar } from './harness.mjs';

let browser;
const programs = [];

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  for (const program of programs) await program.stop();
});

async function program(options = {}) {
  const started = await startProgram(options);
  programs.push(started);
  return started;
}

// The page's timers from here on move only when the test moves them.
// Stopped before the page's scripts run, so a slow start cannot let the 1.2 s offer fire early.
// The installed clock runs until paused, so the pause lies a little ahead of the install: a pause
// at a time already passed is refused.
const withClock = async (page) => {
  await page.clock.install({ time: new Date('2026-03-07T14:05:00Z') });
  await page.clock.pauseAt(new Date('2026-03-07T14:05:05Z'));
};

async function samplePage(server, options = {}) {
  const opened = await openPage(browser, server.address, options);
  assert.equal(await waitReady(opened.page), 'true');
  await opened.page.evaluate(async () => ruvekTest.setSnapshot(await ruvekTest.invoke('load_sample', {}), { resetView: true }));
  return opened;
}

// One undoable edit, so the document has unsaved changes.
async function makeDirty(page, name = 'Edited') {
  await page.evaluate(async (newName) => {
    const element = ruvekTest.model().elements[0];
    await ruvekTest.apply({ op: 'update_element', id: element.id, patch: { description: newName } });
  }, name);
  assert.equal(await page.evaluate(() => ruvekTest.state.snap.dirty), true);
}

// A program that ended without warning, leaving a recovery copy of an edited sample behind.
async function crashedWithCopy() {
  const crashed = await program();
  const { page, context } = await samplePage(crashed);
  await page.evaluate(async () => {
    const element = ruvekTest.model().elements[0];
    await ruvekTest.apply({ op: 'update_element', id: element.id, patch: { description: 'Work not saved' } });
    await ruvekTest.invoke('autosave', {});
  });
  await context.close();
  crashed.signal('SIGKILL');
  await crashed.exited;
  return crashed.work;
}

const sent = (traffic, command) => traffic.filter((entry) => entry.command === command);

// Every toast the page shows from here on, in `window.toastsShown`.
const watchToasts = (page) =>
  page.evaluate(() => {
    window.toastsShown = [];
    const box = document.getElementById('toast');
    new MutationObserver(() => window.toastsShown.push(box.textContent)).observe(box, { childList: true });
  });

// The page's clock moved on a minute at a time, each minute's autosave waited for.
async function autosaveMinutes(page, minutes) {
  for (let minute = 0; minute < minutes; minute += 1) {
    const answered = page.waitForResponse((response) => response.url().includes('/invoke/autosave'));
    await page.clock.runFor(60000);
    await answered;
  }
}

describe('two running copies, one document', () => {
  async function copyWithDialogs(answers) {
    const scratch = mkdtempSync(join(tmpdir(), 'ruvek-copies-'));
    const script = join(scratch, 'dialogs.json');
    writeFileSync(script, JSON.stringify(answers));
    const server = await program({ env: { RUVEK_DIALOG_SCRIPT: script } });
    return samplePage(server);
  }

  // The save's keys, and the reply they brought.
  async function saveWith(page, keys) {
    const answered = page.waitForResponse((response) => response.url().includes('/invoke/save_model'));
    await page.keyboard.press(keys);
    return (await answered).json();
  }

  const heading = 'The file was changed by another program';

  test('the second Save asks before it writes over the first one’s work: cancel, overwrite or save as', async () => {
    const scratch = mkdtempSync(join(tmpdir(), 'ruvek-shared-'));
    const file = join(scratch, 'shared.quav.json');
    const elsewhere = join(scratch, 'mine.quav.json');
    // The first copy saves the sample as the file; the second opens it with Ctrl+O.
    const first = await copyWithDialogs([file, elsewhere]);
    await makeDirty(first.page, 'First copy’s work');
    await saveWith(first.page, 'Control+Shift+s');
    const second = await copyWithDialogs([file]);
    const opened = second.page.waitForResponse((response) => response.url().includes('/invoke/open_model'));
    await second.page.keyboard.press('Control+o');
    await opened;
    await second.page.waitForFunction((path) => ruvekTest.state.snap?.path === path, file);
    // Saved again by the copy that wrote it last: nothing is asked.
    await makeDirty(first.page, 'First copy’s second work');
    assert.equal((await saveWith(first.page, 'Control+s')).changed_on_disk, undefined);
    assert.ok(readFileSync(file, 'utf8').includes('First copy’s second work'));

    await makeDirty(second.page, 'Second copy’s work');
    const question = second.page.locator('#dialog[open]');
    for (const answer of ['Cancel', 'Overwrite']) {
      const reply = await saveWith(second.page, 'Control+s');
      assert.ok(String(reply.changed_on_disk).startsWith(`${file} was changed by another program`), JSON.stringify(reply));
      await question.locator('h3', { hasText: heading }).waitFor();
      assert.deepEqual(await question.locator('.dialog-actions button').allTextContents(), ['Cancel', 'Save as…', 'Overwrite']);
      const next = answer === 'Overwrite' ? second.page.waitForResponse((r) => r.url().includes('/invoke/save_model')) : null;
      await question.getByRole('button', { name: answer, exact: true }).click();
      await question.waitFor({ state: 'detached' });
      if (next) await next;
      if (answer === 'Cancel') {
        assert.ok(readFileSync(file, 'utf8').includes('First copy’s second work'));
        assert.equal(await second.page.evaluate(() => ruvekTest.state.snap.dirty), true);
      }
    }
    await second.page.waitForFunction(() => ruvekTest.state.snap.dirty === false);
    assert.ok(readFileSync(file, 'utf8').includes('Second copy’s work'));

    // Now the first copy is the one behind: its answer Save as… writes its work elsewhere.
    await makeDirty(first.page, 'First copy’s later work');
    await saveWith(first.page, 'Control+s');
    const asked = first.page.locator('#dialog[open]');
    await asked.locator('h3', { hasText: heading }).waitFor();
    const saved = first.page.waitForResponse((r) => r.url().includes('/invoke/save_model'));
    await asked.getByRole('button', { name: 'Save as…' }).click();
    await saved;
    await first.page.waitForFunction((path) => ruvekTest.state.snap?.path === path && !ruvekTest.state.snap.dirty, elsewhere);
    assert.ok(readFileSync(elsewhere, 'utf8').includes('First copy’s later work'));
    assert.ok(readFileSync(file, 'utf8').includes('Second copy’s work'));
    await first.context.close();
    await second.context.close();
    rmSync(scratch, { recursive: true, force: true });
  });
});

describe('settings', () => {
  test('shows software rendering and keeps A+ when the rendering mode changes', async () => {
    const server = await program();
    const { page, context } = await samplePage(server);
    await page.evaluate(() => ruvekTest.settingsDialog());
    const status = page.locator('#dialog .gpu-status');
    await status.waitFor();
    assert.equal(await status.textContent(), 'Software rendering (no GPU in use)');
    assert.ok(await status.evaluate((node) => node.classList.contains('off')));

    // A slow back end: each stored size comes well after the dialog's repaint delay.
    await page.route('**/invoke/set_text_size', async (route) => {
      await new Promise((resolve) => setTimeout(resolve, 400));
      await route.continue();
    });
    for (let i = 0; i < 2; i += 1) {
      await page.getByRole('button', { name: 'Bigger text' }).click();
      await page.waitForFunction((size) => ruvekTest.state.textSize === size, 13 + i);
    }
    // The dialog repaints 150 ms after a step; the radio then belongs to the new content.
    await page.waitForFunction(() => document.querySelector('#dialog select[aria-label="Text size in points"]')?.value === '14');
    await page.getByRole('radio', { name: /^Software/ }).check();
    await page.waitForFunction(() => document.getElementById('toast').textContent.startsWith('Saved. Restart'));
    assert.deepEqual(await page.evaluate(() => ruvekTest.invoke('get_settings', {})), { gpu: 'off', text_size: 14 });
    const stored = readFileSync(join(server.work, 'config', 'com.zelquor.quavstudio', 'settings.json'), 'utf8');
    assert.equal(stored, '{\n  "gpu": "off",\n  "text_size": 14\n}');
    await context.close();
  });

  test('a damaged settings file is kept aside and said once, in a notice that stays until closed', async () => {
    const work = mkdtempSync(join(tmpdir(), 'ruvek-pages-'));
    const folder = join(work, 'config', 'com.zelquor.quavstudio');
    mkdirSync(folder, { recursive: true });
    // Cut short while it was written: its text size of 130 would have been lost at the next change.
    const damaged = '{\n  "gpu": "off",\n  "text_size": 130';
    writeFileSync(join(folder, 'settings.json'), damaged);
    const server = await program({ work });
    const opened = await openPage(browser, server.address);
    const { page, context } = opened;
    const asked = page.waitForResponse((response) => response.url().includes('/invoke/settings_notice'));
    assert.equal(await waitReady(page), 'true');
    await page.evaluate(async () => ruvekTest.setSnapshot(await ruvekTest.invoke('load_sample', {}), { resetView: true }));
    await asked;
    const notice = page.getByRole('alert', { name: 'Settings file damaged' });
    await notice.waitFor();
    const kept = readdirSync(folder).filter((name) => name.startsWith('settings.json.damaged-'));
    assert.equal(kept.length, 1, JSON.stringify(readdirSync(folder)));
    assert.equal(readFileSync(join(folder, kept[0]), 'utf8'), damaged);
    const text = await notice.textContent();
    assert.ok(text.includes(`The settings file ${join(folder, 'settings.json')} could not be read (`), text);
    assert.ok(text.includes(`the damaged file is kept as ${kept[0]}`), text);
    assert.deepEqual(await page.evaluate(() => ruvekTest.invoke('get_settings', {})), { gpu: 'auto', text_size: 12 });
    // Closed by the pointer, and not said again: not after a reload, nor in a second tab.
    await notice.getByRole('button', { name: 'OK' }).click();
    await notice.waitFor({ state: 'detached' });
    const again = page.waitForResponse((response) => response.url().includes('/invoke/settings_notice'));
    await page.reload();
    assert.equal(await waitReady(page), 'true');
    await page.evaluate(async () => ruvekTest.setSnapshot(await ruvekTest.invoke('load_sample', {}), { resetView: true }));
    assert.equal(await (await again).text(), 'null');
    assert.equal(await page.locator('.settings-notice').count(), 0);
    assert.equal(readFileSync(join(folder, kept[0]), 'utf8'), damaged);
    await context.close();
  });

  test('reset forgets every preference and the text size but keeps an unanswered crash copy', async () => {
    const work = await crashedWithCopy();
    const server = await program({ work });
    const { page, context } = await samplePage(server);
    await page.locator('.recovery-card').waitFor();
    await page.evaluate(async () => {
      localStorage.setItem('quav-studio-theme', 'dark');
      localStorage.setItem('quav-studio-grid', '40');
      localStorage.setItem('quav-studio-dbx', '{"host":"x"}');
      localStorage.setItem('unrelated', 'kept');
      await ruvekTest.invoke('set_text_size', { size: 18 });
      ruvekTest.state.textSize = 18;
      await ruvekTest.settingsDialog();
    });
    let question = null;
    page.once('dialog', (dialog) => {
      question = dialog.message();
      dialog.accept();
    });
    const reloaded = page.waitForEvent('load');
    await page.getByRole('button', { name: 'Reset everything to defaults' }).click();
    await reloaded;
    assert.match(question, /^Reset Ruvek to its defaults\?/);
    assert.equal(await waitReady(page), 'true');
    // A reset user is a new user again: the tutorials are offered once more, and marking that
    // offer is the one preference written after the reset.
    await page.locator('.tour-offer').waitFor();
    const after = await page.evaluate(async () => ({
      keys: Object.keys(localStorage).filter((key) => key.startsWith('quav-studio')),
      unrelated: localStorage.getItem('unrelated'),
      settings: await ruvekTest.invoke('get_settings', {}),
      offer: await ruvekTest.invoke('recovery_info', {}),
    }));
    assert.deepEqual(after.keys, ['quav-studio-toured']);
    assert.equal(after.unrelated, 'kept');
    assert.deepEqual(after.settings, { gpu: 'auto', text_size: 12 });
    assert.equal(after.offer?.name, 'Retail Platform', 'the crash copy is still on offer');
    await page.locator('.recovery-card').waitFor();
    await context.close();
  });
});

describe('graphics adapter names', () => {
  test('show the vendor and model alone', async () => {
    const server = await program();
    const { page, context } = await samplePage(server);
    const cases = [
      {
        renderer: 'ANGLE (NVIDIA, NVIDIA GeForce RTX 3060 (0x00002503) Direct3D11 vs_5_0 ps_5_0, D3D11)',
        shown: 'NVIDIA GeForce RTX 3060',
      },
      { renderer: 'ANGLE (Intel, Intel(R) UHD Graphics 620 (0x00005917) Direct3D11 vs_5_0 ps_5_0, D3D11)', shown: 'Intel(R) UHD Graphics 620' },
      { renderer: 'AMD Radeon Pro 560, OpenGL 4.1', shown: 'AMD Radeon Pro 560' },
      { renderer: 'Apple M1', shown: 'Apple M1' },
    ];
    const shown = await page.evaluate((table) => table.map((c) => ruvekTest.cleanRendererName(c.renderer)), cases);
    assert.deepEqual(shown, cases.map((c) => c.shown));
    await context.close();
  });
});

describe('text size', () => {
  test('steps through the offered sizes and stops at both ends', async () => {
    const server = await program();
    const { page, context } = await samplePage(server);
    const cases = [
      { from: 14, dir: 1, to: 16 },
      { from: 16, dir: -1, to: 14 },
      { from: 15, dir: 1, to: 16 },
      { from: 15, dir: -1, to: 14 },
      { from: 24, dir: 1, to: 24 },
      { from: 9, dir: -1, to: 9 },
      { from: 12, dir: 1, to: 13 },
    ];
    const got = await page.evaluate((table) => table.map((c) => ruvekTest.nextTextSize(c.from, c.dir)), cases);
    assert.deepEqual(got, cases.map((c) => c.to));
    const { stored, toast } = await page.evaluate(async () => {
      ruvekTest.state.textSize = 11;
      await ruvekTest.stepTextSize(1);
      return { stored: (await ruvekTest.invoke('get_settings', {})).text_size, toast: document.getElementById('toast').textContent };
    });
    assert.equal(stored, 12);
    assert.equal(toast, 'Text size 12 pt (default)');
    await context.close();
  });
});

describe('command palette', () => {
  test('finds commands by the starts of their words and shows model text as text', async () => {
    const server = await program();
    const { page, context } = await samplePage(server);
    const markup = '<img src=x onerror="window.injected=1">Billing';
    await page.evaluate(async (name) => {
      const element = ruvekTest.model().elements[0];
      await ruvekTest.apply({ op: 'update_element', id: element.id, patch: { name } });
    }, markup);
    await page.keyboard.press('Control+k');
    const input = page.getByRole('combobox', { name: 'Command palette' });
    const rows = () => page.$$eval('.cmdk.palette .cmdk-row .cmdk-name', (nodes) => nodes.map((node) => node.textContent));

    await input.fill('exp pdf');
    assert.ok((await rows()).includes('Export PDF (11×17, A3, Letter, A4)'));
    await input.fill('port');
    assert.ok(!(await rows()).includes('Export PDF (11×17, A3, Letter, A4)'), '"port" starts no word of it');
    await input.fill('img');
    assert.ok((await rows()).includes(markup), 'the name is shown as it is written');
    assert.equal(await page.evaluate(() => document.querySelectorAll('.cmdk img').length), 0);
    assert.equal(await page.evaluate(() => window.injected), undefined);
    await input.fill('zzzz nothing');
    assert.equal(await page.locator('.cmdk-empty').textContent(), 'Nothing matches');

    // A second opening while one is open does nothing; Esc closes it and leaves the selection.
    await page.evaluate(() => ruvekTest.select({ type: 'element', id: ruvekTest.model().elements[1].id }));
    await page.evaluate(() => ruvekTest.commandPalette());
    assert.equal(await page.locator('.cmdk').count(), 1);
    await input.press('Escape');
    assert.equal(await page.locator('.cmdk').count(), 0);
    assert.equal(await page.evaluate(() => ruvekTest.state.selection?.type), 'element');
    await context.close();
  });

  // A toolbar control is found by any word of its tooltip, not by its short label alone: a
  // source named there ("postgres") finds the Connect button, whose hub then leads to the card.
  test('finds a toolbar control by a word of its tooltip, and the Connect hub it opens by keys alone', async () => {
    const server = await program();
    const { page, context } = await samplePage(server);
    const cases = [
      { query: 'postgres', control: 'connect' },
      { query: 'BigQuery', control: 'connect' },
      { query: 'google cloud', control: 'connect' },
      { query: 'theme', control: 'settings' },
      { query: 'notifications', control: 'alerts' },
    ];
    // The notifications button's tooltip says what needs attention once the page has asked the
    // back end, which may be after the first cases: read before that, it named the button as the
    // page first drew it, while the palette already showed the answer.
    await page.waitForFunction(() => document.getElementById('alerts-btn')?.title !== 'Notifications');
    for (const { query, control } of cases) {
      const tooltip = await page.getAttribute(`.toolbar [data-cmd="${control}"]`, 'title');
      await page.keyboard.press('Control+k');
      const input = page.getByRole('combobox', { name: 'Command palette' });
      await input.pressSequentially(query);
      assert.equal(await page.locator('.cmdk.palette .cmdk-row.active .cmdk-name').textContent(), tooltip, query);
      await input.press('Escape');
    }
    await page.keyboard.press('Control+k');
    await page.getByRole('combobox', { name: 'Command palette' }).pressSequentially('postgres');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#dialog[open] .hub-grid');
    assert.equal(await page.textContent('#dialog h3'), 'Connect a source');
    let reached = '';
    for (let step = 0; step < 40 && !reached.startsWith('PostgreSQL / Redshift'); step += 1) {
      await page.keyboard.press('Tab');
      reached = await page.evaluate(() => document.activeElement.closest('#dialog .hub-card')?.querySelector('b')?.textContent || '');
    }
    assert.equal(reached, 'PostgreSQL / Redshift');
    await context.close();
  });

  test('runs the chosen view entry with the keyboard', async () => {
    const server = await program();
    const { page, context } = await samplePage(server);
    const second = await page.evaluate(() => ruvekTest.model().views[1]);
    await page.evaluate(() => ruvekTest.commandPalette());
    const input = page.getByRole('combobox', { name: 'Command palette' });
    await input.fill(`${second.name} view`);
    const first = await page.locator('.cmdk-row.active .cmdk-name').textContent();
    assert.equal(first, second.name);
    await input.press('Enter');
    assert.equal(await page.evaluate(() => ruvekTest.state.viewId), second.id);
    assert.equal(await page.locator('.cmdk').count(), 0);
    await context.close();
  });
});

describe('canvas keyboard', () => {
  test('an arrow on a view without boxes says so and keeps the focus', async () => {
    const server = await program();
    const { page, context } = await samplePage(server);
    await page.evaluate(async () => {
      await ruvekTest.apply({ op: 'add_view', name: 'Empty', viewpoint: 'custom' });
      ruvekTest.switchView(ruvekTest.model().views[ruvekTest.model().views.length - 1].id);
    });
    await page.locator('#canvas').focus();
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => document.getElementById('live').textContent === 'This view has no boxes yet');
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'canvas');
    await context.close();
  });

  test('steps through boxes row by row and says where it landed', async () => {
    const server = await program();
    const { page, context } = await samplePage(server);
    const order = await page.evaluate(async () => {
      const view = ruvekTest.currentView();
      const ids = view.nodes.slice(0, 3).map((node) => node.element);
      // y 0 and 29 share a row (ordered by x); 30 is the next one.
      const places = [
        { x: 400, y: 29 },
        { x: 0, y: 0 },
        { x: 0, y: 30 },
      ];
      await ruvekTest.apply({ op: 'move_nodes', view: view.id, moves: ids.map((element, i) => ({ element, ...places[i] })) });
      return ruvekTest.boxesInReadingOrder()
        .filter((box) => ids.includes(box.id))
        .map((box) => ids.indexOf(box.id));
    });
    assert.deepEqual(order, [1, 0, 2]);
    await page.locator('#canvas').focus();
    await page.keyboard.press('ArrowRight');
    const first = await page.evaluate(() => ({ selected: ruvekTest.state.selection?.id, first: ruvekTest.boxesInReadingOrder()[0].id }));
    assert.equal(first.selected, first.first);
    await page.waitForFunction(() => document.getElementById('live').textContent.length > 0);
    const said = await page.evaluate(() => document.getElementById('live').textContent);
    const element = await page.evaluate((id) => ruvekTest.elementById(id), first.selected);
    assert.ok(said.startsWith(`${element.name}, `), said);
    await context.close();
  });
});

describe('pickers', () => {
  test('connecting to an element off the view places it beside the source on free space in one undoable step', async () => {
    const server = await program();
    const { page, context } = await openPage(browser, server.address);
    assert.equal(await waitReady(page), 'true');
    // Right of Checkout stands Stock, so 60 across is taken; Billing's group lies further down.
    const ids = await page.evaluate(async () => {
      await ruvekTest.invoke('new_model', {});
      const view = (await ruvekTest.invoke('apply', { op: { op: 'add_view', name: 'Shop', viewpoint: 'custom' } })).created;
      const add = async (kind, name, at, parent = null) =>
        (await ruvekTest.invoke('apply', { op: { op: 'add_element', kind, name, view: at ? view : null, x: at?.[0] ?? 0, y: at?.[1] ?? 0, parent, patch: null } })).created;
      const checkout = await add('service', 'Checkout', [0, 0]);
      await add('service', 'Stock', [260, 0]);
      const billing = await add('software_system', 'Billing', [0, 300]);
      await add('container', 'Invoices', [0, 300], billing);
      const payments = await add('service', 'Payments', null);
      ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
      ruvekTest.switchView(view);
      return { checkout, payments, steps: ruvekTest.state.snap.history.undo.length };
    });
    await page.evaluate((id) => ruvekTest.select({ type: 'element', id }), ids.checkout);
    await page.click('#inspector .quick-actions button:has-text("Connect")');
    const picker = page.getByRole('dialog', { name: 'Connect Checkout' });
    await picker.locator('input[type="search"]').waitFor();
    await page.keyboard.type('Payments');
    assert.match(await picker.locator('.cmdk-row.active').textContent(), /· not on this view$/);
    await picker.locator('.cmdk-row.active').click();
    await page.waitForFunction(() => ruvekTest.state.selection?.type === 'relationship');
    const after = await page.evaluate((target) => {
      const geometry = ruvekTest.computeGeometry(ruvekTest.currentView());
      const box = geometry.rects.get(target);
      const crossed = [...geometry.rects].filter(([id, rect]) => id !== target && ruvekTest.rectsOverlap(box, rect, 0)).map(([id]) => ruvekTest.elementById(id).name);
      const rel = ruvekTest.relById(ruvekTest.state.selection.id);
      const undo = ruvekTest.state.snap.history.undo;
      return { x: box.x, y: box.y, crossed, source: rel.source, target: rel.target, steps: undo.length, label: undo[0] };
    }, ids.payments);
    assert.deepEqual(after, {
      x: 260,
      y: 124,
      crossed: [],
      source: ids.checkout,
      target: ids.payments,
      steps: ids.steps + 1,
      label: 'Connect Checkout → Payments',
    });
    assert.match(await page.evaluate(() => document.getElementById('live').textContent), /^Connected /);
    await context.close();
  });
});

describe('recovery copy', () => {
  test('a copy whose time cannot be read is offered without a date', async () => {
    const work = await crashedWithCopy();
    const record = join(work, 'data', 'com.zelquor.quavstudio', 'recovery', 'autosave.meta.json');
    writeFileSync(record, JSON.stringify({ name: 'Retail Platform', saved_at: 'not a time', path: null }));
    const server = await program({ work });
    const { page, context } = await samplePage(server);
    const card = page.locator('.recovery-card');
    await card.waitFor();
    assert.equal(await card.locator('p').textContent(), '“Retail Platform” had changes that were not saved.');
    await card.getByRole('button', { name: 'Discard' }).click();
    await page.waitForFunction(async () => (await ruvekTest.invoke('recovery_info', {})) === null);
    await context.close();
  });

  // The card sat above the open File menu: the items under it could not be clicked.
  test('the File menu opens over the card, and its items under the card take the click', async () => {
    const work = await crashedWithCopy();
    const server = await program({ work });
    const { page, context } = await samplePage(server);
    const card = page.locator('.recovery-card');
    await card.waitFor();
    await page.click('#file-btn');
    await page.waitForSelector('#file-drop.show');
    const under = await page.evaluate(() => {
      const box = document.querySelector('.recovery-card').getBoundingClientRect();
      const items = [...document.querySelectorAll('#file-drop.show [data-cmd]')];
      const item = items.find((candidate) => {
        const rect = candidate.getBoundingClientRect();
        return rect.height > 0 && rect.top >= box.top && rect.bottom <= box.bottom && rect.right > box.left + 8 && rect.left < box.right - 8;
      });
      if (!item) return null;
      const rect = item.getBoundingClientRect();
      const x = Math.max(rect.left, box.left) + 4;
      const y = rect.top + rect.height / 2;
      return { cmd: item.dataset.cmd, x, y, hit: document.elementFromPoint(x, y)?.closest('[data-cmd]')?.dataset.cmd ?? null };
    });
    assert.ok(under, 'an item of the File menu lies over the card');
    assert.equal(under.hit, under.cmd);
    await page.mouse.click(under.x, under.y);
    // The menu closes once its item is taken; the card stays on offer.
    await page.waitForSelector('#file-drop.show', { state: 'detached' }).catch(() => {});
    assert.equal(await page.locator('#file-drop.show').count(), 0);
    assert.equal(await card.count(), 1);
    await context.close();
  });

  test('autosaves every minute only while there are unsaved changes', async () => {
    const server = await program();
    const { page, traffic, context } = await samplePage(server, { before: withClock });
    await page.clock.runFor(60000);
    await recordedSoFar(page, traffic);
    assert.equal(sent(traffic, 'autosave').length, 0, 'a clean document is not copied');
    await makeDirty(page);
    await page.clock.runFor(59000);
    await recordedSoFar(page, traffic);
    assert.equal(sent(traffic, 'autosave').length, 0);
    // Watched before the minute is up: on a busy machine the copy's reply came back before a
    // watch begun afterwards, which then waited for one that never came.
    const saved = page.waitForResponse((response) => response.url().includes('/invoke/autosave'));
    await page.clock.runFor(1000);
    await saved;
    assert.equal(sent(traffic, 'autosave').length, 1);
    assert.ok(existsSync(join(server.work, 'data', 'com.zelquor.quavstudio', 'recovery', 'autosave.quav.json')));
    await context.close();
  });

  test('offers a crashed session’s work at 1.2 s and restores it unsaved with no history', async () => {
    const work = await crashedWithCopy();
    const server = await program({ work });
    const { page, context } = await openPage(browser, server.address, { before: withClock });
    assert.equal(await waitReady(page), 'true');
    await page.clock.runFor(1100);
    assert.equal(await page.locator('.recovery-card').count(), 0);
    await page.clock.runFor(100);
    const card = page.getByRole('alertdialog', { name: 'Unsaved work found' });
    await card.waitFor();
    assert.match(await card.locator('p').textContent(), /^“Retail Platform” had changes that were not saved \(.+\)\.$/);
    await card.getByRole('button', { name: 'Restore' }).click();
    await page.waitForFunction(() => document.getElementById('toast').textContent === 'Unsaved work restored. Save it to keep it.');
    const restored = await page.evaluate(() => ({
      dirty: ruvekTest.state.snap.dirty,
      canUndo: ruvekTest.state.snap.can_undo,
      canRedo: ruvekTest.state.snap.can_redo,
      description: ruvekTest.model().elements[0].description,
    }));
    assert.deepEqual(restored, { dirty: true, canUndo: false, canRedo: false, description: 'Work not saved' });
    assert.equal(await page.locator('.recovery-card').count(), 0);
    await context.close();
  });

  test('a copy that cannot be written is said once, with its folder, not every minute', async () => {
    const server = await program();
    const { page, context } = await samplePage(server, { before: withClock });
    // The offer's question claims the recovery folder before its copy is blocked.
    const asked = page.waitForResponse((response) => response.url().includes('/invoke/recovery_info'));
    await page.clock.runFor(1200);
    await asked;
    const folder = join(server.work, 'data', 'com.zelquor.quavstudio', 'recovery');
    // A folder in the copy's place: the copy cannot be renamed over it, as on a full disk.
    mkdirSync(join(folder, 'autosave.quav.json', 'inside'), { recursive: true });
    await makeDirty(page);
    await watchToasts(page);
    await autosaveMinutes(page, 3);
    const shown = await page.evaluate(() => window.toastsShown);
    const failures = shown.filter((text) => text.startsWith('could not write the recovery copy in '));
    assert.equal(failures.length, 1, JSON.stringify(shown));
    assert.ok(failures[0].startsWith(`could not write the recovery copy in ${folder}: `), failures[0]);
    await context.close();
  });

  test('a recovery folder that cannot be used is said at the start, once, and the autosaves after it say no more', async () => {
    // A file where the data folder belongs: no recovery folder can be made in it or looked in, as
    // when another user owns it (which the superuser running the tests is not refused).
    const server = await program({
      env: (folder) => {
        writeFileSync(join(folder, 'data'), 'not a folder');
        return {};
      },
    });
    const opened = await openPage(browser, server.address, { before: withClock });
    const { page, context } = opened;
    assert.equal(await waitReady(page), 'true');
    await watchToasts(page);
    const asked = page.waitForResponse((response) => response.url().includes('/invoke/recovery_info'));
    await page.clock.runFor(1200);
    await asked;
    const folder = join(server.work, 'data', 'com.zelquor.quavstudio');
    await page.locator('#toast.show', { hasText: `could not keep a recovery copy in ${folder}: ` }).waitFor();
    // Unsaved changes by a key: a box taken off the view.
    await page.locator('#layer-nodes .node').first().click();
    await page.keyboard.press('Delete');
    await page.waitForFunction(() => ruvekTest.state.snap.dirty);
    await autosaveMinutes(page, 2);
    const shown = await page.evaluate(() => window.toastsShown);
    const failures = shown.filter((text) => text.startsWith('could not keep a recovery copy in '));
    assert.deepEqual(failures, [`could not keep a recovery copy in ${folder}: Not a directory`], JSON.stringify(shown));
    await context.close();
  });

  test('a reload or a second tab of the running program is offered nothing of its own work', async () => {
    const server = await program();
    const { page, context } = await samplePage(server);
    await makeDirty(page);
    assert.equal(await page.evaluate(() => ruvekTest.invoke('autosave', {})), true);
    const offerOf = (tab) => tab.waitForResponse((response) => response.url().includes('/invoke/recovery_info'));

    const reloaded = offerOf(page);
    await page.reload();
    assert.equal(await waitReady(page), 'true');
    assert.equal(await (await reloaded).text(), 'null');
    const second = await context.newPage();
    const opened = offerOf(second);
    await second.goto(server.address);
    assert.equal(await waitReady(second), 'true');
    assert.equal(await (await opened).text(), 'null');
    for (const tab of [page, second]) assert.equal(await tab.locator('.recovery-card').count(), 0);
    assert.ok(existsSync(join(server.work, 'data', 'com.zelquor.quavstudio', 'recovery', 'autosave.quav.json')));
    await context.close();
  });

  test('a save handed to the browser keeps the copy until the next minute finds the document unchanged', async () => {
    const copy = (work) => join(work, 'data', 'com.zelquor.quavstudio', 'recovery', 'autosave.quav.json');
    const saveByKey = async (page) => {
      const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Control+S')]);
      assert.equal(download.suggestedFilename(), 'Retail Platform.quav.json');
      await page.waitForFunction(() => ruvekTest.state.snap.dirty === false);
    };
    const crashed = await program();
    const first = await samplePage(crashed, { before: withClock });
    await makeDirty(first.page, 'Saved as a download');
    const written = first.page.waitForResponse((response) => response.url().includes('/invoke/autosave'));
    await first.page.clock.runFor(60000);
    await written;
    await saveByKey(first.page);
    assert.ok(existsSync(copy(crashed.work)), 'the copy went with the save’s reply');
    // The program ends before the browser could have written the file.
    crashed.signal('SIGKILL');
    await crashed.exited;

    const server = await program({ work: crashed.work });
    const { page, traffic, context } = await samplePage(server, { before: withClock });
    await page.clock.runFor(1200);
    const card = page.getByRole('alertdialog', { name: 'Unsaved work found' });
    await card.waitFor();
    await card.getByRole('button', { name: 'Restore' }).click();
    await page.waitForFunction(() => ruvekTest.model().elements[0].description === 'Saved as a download');
    await saveByKey(page);
    const cleared = page.waitForResponse((response) => response.url().includes('/invoke/autosave'));
    await page.clock.runFor(60000);
    assert.equal(await (await cleared).text(), 'false');
    assert.equal(sent(traffic, 'autosave').length, 1);
    assert.ok(!existsSync(copy(server.work)), 'the copy outlived the minute after the save');
    await page.clock.runFor(60000);
    assert.equal(sent(traffic, 'autosave').length, 1, 'a clean document is asked about once');
    await first.context.close();
    await context.close();
  });

  test('two tabs show one offer: an answer in one takes the card from the other and removes nothing more', async () => {
    const work = await crashedWithCopy();
    const server = await program({ work });
    const { page, context } = await samplePage(server);
    const second = await context.newPage();
    await second.goto(server.address);
    assert.equal(await waitReady(second), 'true');
    for (const tab of [page, second]) await tab.locator('.recovery-card').waitFor();
    await makeDirty(page, 'This session');
    assert.equal(await page.evaluate(() => ruvekTest.invoke('autosave', {})), true);
    const own = join(server.work, 'data', 'com.zelquor.quavstudio', 'recovery', 'autosave.quav.json');

    await page.locator('.recovery-card').getByRole('button', { name: 'Discard' }).click();
    await second.locator('.recovery-card').waitFor({ state: 'detached' });
    assert.equal(await page.locator('.recovery-card').count(), 0);
    assert.ok(existsSync(own), 'the answer removed this session’s own copy');
    assert.equal(await second.evaluate(() => ruvekTest.invoke('recovery_info', {})), null);
    await context.close();
  });

  test('asks before the restored work replaces unsaved changes', async () => {
    const work = await crashedWithCopy();
    const server = await program({ work });
    const { page, context } = await samplePage(server);
    await makeDirty(page, 'Newer work');
    const card = page.locator('.recovery-card');
    await card.waitFor();
    await card.getByRole('button', { name: 'Restore' }).click();
    const question = page.locator('#dialog[open]');
    assert.equal(await question.locator('h3').textContent(), 'Replace your unsaved changes?');
    await question.getByRole('button', { name: 'Cancel' }).click();
    assert.equal(await card.count(), 1, 'the offer stays for a later answer');
    assert.equal(await page.evaluate(async () => (await ruvekTest.invoke('snapshot', {})).dirty), true);
    assert.notEqual(await page.evaluate(() => ruvekTest.model().elements[0].description), 'Work not saved');

    await card.getByRole('button', { name: 'Restore' }).click();
    await question.getByRole('button', { name: 'Restore' }).click();
    await page.waitForFunction(() => ruvekTest.model().elements[0].description === 'Work not saved');
    await context.close();
  });
});

describe('close question', () => {
  const heading = 'Save changes to “Retail Platform”?';

  // The page hears the close button only through its event stream, so the signal waits until
  // the stream is open: on a slow machine that can take longer than any fixed pause.
  const keepEventStream = (page) => page.addInitScript(() => {
    const Native = window.EventSource;
    window.EventSource = class extends Native {
      constructor(...args) {
        super(...args);
        window.__eventStream = this;
      }
    };
  });

  async function askedToClose(server) {
    const { page, context } = await samplePage(server, { before: keepEventStream });
    await page.evaluate(async () => {
      const element = ruvekTest.model().elements[0];
      await ruvekTest.apply({ op: 'update_element', id: element.id, patch: { description: 'Unsaved' } });
    });
    await page.waitForFunction(() => window.__eventStream?.readyState === 1);
    server.signal('SIGUSR1');
    const dialog = page.locator('#dialog[open]');
    await dialog.locator('h3', { hasText: heading }).waitFor();
    return { page, context, dialog };
  }

  test('Cancel keeps the program running and the changes unsaved', async () => {
    const server = await program();
    const { page, context, dialog } = await askedToClose(server);
    assert.equal(await dialog.locator('.hint').first().textContent(), 'Your changes are lost if you close without saving.');
    const buttons = await dialog.locator('.dialog-actions button').allTextContents();
    assert.deepEqual(buttons, ['Don’t save', 'Cancel', 'Save']);
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    assert.equal(await page.locator('#dialog[open]').count(), 0);
    // A call made after Cancel is answered, and the program still runs after it: anything Cancel
    // had sent would have gone ahead of it.
    assert.equal(await page.evaluate(async () => (await ruvekTest.invoke('snapshot', {})).dirty), true);
    assert.ok(server.running());
    await context.close();
  });

  test('Don’t save ends the program with 0 and leaves no recovery copy', async () => {
    const server = await program();
    const { page, dialog } = await askedToClose(server);
    await page.evaluate(() => ruvekTest.invoke('autosave', {}));
    const recovery = join(server.work, 'data', 'com.zelquor.quavstudio', 'recovery', 'autosave.quav.json');
    assert.ok(existsSync(recovery));
    await dialog.getByRole('button', { name: 'Don’t save' }).click();
    assert.equal(await server.exited, 0);
    assert.ok(!existsSync(recovery));
  });

  test('Save writes the model where the file dialog says, then ends with 0', async () => {
    const scratch = mkdtempSync(join(tmpdir(), 'ruvek-close-'));
    const target = join(scratch, 'retail.quav.json');
    const script = join(scratch, 'dialogs.json');
    writeFileSync(script, JSON.stringify([target]));
    const server = await program({ env: { RUVEK_DIALOG_SCRIPT: script } });
    const { dialog } = await askedToClose(server);
    await dialog.getByRole('button', { name: 'Save', exact: true }).click();
    assert.equal(await server.exited, 0);
    const saved = JSON.parse(readFileSync(target, 'utf8'));
    assert.equal(saved.name, 'Retail Platform');
    assert.ok(saved.elements.some((element) => element.description === 'Unsaved'));
    rmSync(scratch, { recursive: true, force: true });
  });

  test('a clean document closes at once', async () => {
    const server = await program();
    const { page } = await samplePage(server);
    await page.waitForTimeout(100);
    server.signal('SIGUSR1');
    assert.equal(await server.exited, 0);
  });
});
