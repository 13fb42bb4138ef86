// The Templates tab and the File menu's samples in headless Chromium through the real program's
// browser door: what loads, which view opens, what the gallery shows for a search, and the fold
// choices kept in local storage.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useProgram, openSamplePage, openPage, waitReady, commandsOf, recordedSoFar } from './harness.mjs';

const running = useProgram();

const HR_TOAST = 'Loaded the example. Try: double-click a schema, select a table and press T, or click a column.';
const CODE_TOAST =
  'Loaded the code example. Double-click a file to see its classes and functions; select a function for who calls it.';

async function clearToast(page) {
  await page.evaluate(() => {
    document.getElementById('toast').className = '';
    document.getElementById('toast').textContent = '';
  });
}

async function toastText(page) {
  await page.waitForSelector('#toast.show');
  return page.textContent('#toast');
}

async function openGallery(page) {
  await page.click('.sb-tab[data-tab="templates"]');
  await page.waitForSelector('#template-list .tpl-group');
}

async function fromFileMenu(page, name) {
  await page.click('#file-btn');
  await page.click(`.file-drop.show [data-cmd="${name}"]`);
}

test('the File menu samples open their start view and toast, the HR one before the gallery was ever opened', async () => {
  const { page, context, traffic, errors } = await openSamplePage(running.browser, running.server.address);
  await clearToast(page);
  await fromFileMenu(page, 'sample-hr');
  await page.waitForFunction(() => ruvekTest.state.viewId === 'hr-flow' && ruvekTest.model().name.startsWith('Contoso HR'));
  assert.equal(await toastText(page), HR_TOAST);
  const sent = commandsOf(traffic);
  assert.equal(sent[0], 'load_sample');
  assert.equal(sent.includes('diagram_examples'), false, 'the start view does not wait for the catalogue');
  assert.deepEqual(traffic.find((entry) => entry.command === 'load_sample').args, { name: 'hr-vault' });
  const loaded = await page.evaluate(() => ({ views: ruvekTest.model().views.length, dirty: ruvekTest.state.snap.dirty }));
  assert.deepEqual(loaded, { views: 11, dirty: false });

  await clearToast(page);
  await fromFileMenu(page, 'sample-code');
  await page.waitForFunction(() => ruvekTest.model().name.includes('example'));
  assert.equal(await toastText(page), CODE_TOAST);

  await clearToast(page);
  await fromFileMenu(page, 'sample');
  await page.waitForFunction(() => ruvekTest.model().name === 'Retail Platform');
  assert.equal(await page.evaluate(() => ruvekTest.state.viewId === ruvekTest.model().views[0].id), true);
  assert.equal(await page.getAttribute('#toast', 'class'), '');
  assert.deepEqual(errors, []);
  await context.close();
});

test('declining the discard question leaves the model, the view and the gallery as they were', async () => {
  const { page, context, traffic, errors } = await openSamplePage(running.browser, running.server.address);
  await page.evaluate(async () => {
    const id = ruvekTest.model().elements[0].id;
    await ruvekTest.apply({ op: 'update_element', id, patch: { name: 'Changed here' } });
  });
  await openGallery(page);
  const before = await page.evaluate(() => ({
    gallery: document.getElementById('template-list').innerHTML,
    name: ruvekTest.model().name,
    view: ruvekTest.state.viewId,
    first: ruvekTest.model().elements[0].name,
  }));
  traffic.length = 0;
  const asked = new Promise((resolve) => {
    page.once('dialog', async (dialog) => {
      await dialog.dismiss();
      resolve(dialog.message());
    });
  });
  await page.click('#template-list .tpl-card.example');
  assert.equal(await asked, 'Discard unsaved changes?');
  const after = await page.evaluate(() => ({
    gallery: document.getElementById('template-list').innerHTML,
    name: ruvekTest.model().name,
    view: ruvekTest.state.viewId,
    first: ruvekTest.model().elements[0].name,
  }));
  assert.deepEqual(after, before);
  await recordedSoFar(page, traffic);
  assert.equal(commandsOf(traffic).includes('load_sample'), false);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a diagram example card, pressed from the keyboard, loads it on its start view and names its type', async () => {
  const { page, context, traffic, errors } = await openSamplePage(running.browser, running.server.address);
  await openGallery(page);
  const fetched = commandsOf(traffic).filter((command) => ['templates', 'code_examples', 'diagram_examples'].includes(command));
  assert.deepEqual(fetched, ['templates', 'code_examples', 'diagram_examples']);
  const card = page.locator('#template-list [data-group="diagrams"] .tpl-card', { hasText: 'Patient portal threat model' });
  assert.equal(await card.getAttribute('role'), 'button');
  assert.equal(await card.getAttribute('title'), 'Replaces the open model');
  assert.equal(await card.locator('.lang-badge').textContent(), 'Threat model');
  await clearToast(page);
  await card.focus();
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => ruvekTest.state.viewId === 'tm-main');
  assert.equal(await toastText(page), 'Loaded the threat model example. Its other views are in the tabs above the canvas.');
  assert.deepEqual(traffic.filter((entry) => entry.command === 'load_sample').map((entry) => entry.args), [{ name: 'ex-threat' }]);
  // The catalogues were fetched once; drawing the gallery again asks for nothing.
  traffic.length = 0;
  await page.evaluate(() => ruvekTest.renderTemplates());
  await recordedSoFar(page, traffic);
  assert.deepEqual(commandsOf(traffic).filter((command) => ['templates', 'code_examples', 'diagram_examples'].includes(command)), []);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a template card adds the template as a new view and opens it', async () => {
  const { page, context, traffic, errors } = await openSamplePage(running.browser, running.server.address);
  await openGallery(page);
  const card = page.locator('#template-list .tpl-group:not([data-group="examples"]):not([data-group="diagrams"]):not([data-group="code"]) .tpl-card').first();
  const name = await card.locator('b').textContent();
  assert.match(await card.locator('p').textContent(), /^\d+ elements · \d+ connections$/);
  const views = await page.evaluate(() => ruvekTest.model().views.length);
  await clearToast(page);
  await card.click();
  assert.equal(await toastText(page), `Added "${name}". Its elements are ordinary model elements: rename and connect them.`);
  const inserted = traffic.find((entry) => entry.args?.op?.op === 'insert_template');
  assert.ok(inserted, 'the edit went through');
  const opened = await page.evaluate(() => ({ views: ruvekTest.model().views.length, last: ruvekTest.model().views.at(-1).id, current: ruvekTest.state.viewId }));
  assert.equal(opened.views, views + 1);
  assert.equal(opened.current, opened.last);
  assert.deepEqual(errors, []);
  await context.close();
});

test('searching matches word starts literally, opens every group with matches and counts them', async () => {
  const { page, context, errors } = await openSamplePage(running.browser, running.server.address);
  await openGallery(page);
  const matcher = await page.evaluate(() => {
    const lua = ruvekTest.templateMatcher('lua');
    const both = ruvekTest.templateMatcher('vault data');
    const plus = ruvekTest.templateMatcher('c++');
    return {
      lua: lua('Game engine Lua, C'),
      evaluate: lua('evaluate'),
      both: both('HR data vault'),
      one: both('data lake'),
      plus: plus('C++ code'),
      plusLetter: plus('cxx'),
      dot: ruvekTest.templateMatcher('a.b')('axb'),
      none: ruvekTest.templateMatcher('   '),
    };
  });
  assert.deepEqual(matcher, { lua: true, evaluate: false, both: true, one: false, plus: true, plusLetter: false, dot: false, none: null });

  const search = page.locator('#template-search');
  await search.fill('patient portal threat');
  await page.waitForFunction(() => document.querySelector('#template-list .tpl-total')?.textContent === '1 match');
  const searching = await page.evaluate(() => ({
    buttons: [...document.querySelectorAll('#template-list .link-btn')].length,
    folded: document.querySelectorAll('#template-list .tpl-group.folded').length,
    titles: [...document.querySelectorAll('#template-list .tpl-cat')].map((header) => header.getAttribute('title')),
    count: document.querySelector('#template-list .tpl-count').textContent,
  }));
  assert.equal(searching.buttons, 0);
  assert.equal(searching.folded, 0);
  assert.deepEqual(searching.titles, [null]);
  assert.match(searching.count, /^1 of \d+$/);
  await page.click('#template-list .tpl-cat');
  assert.equal(await page.locator('#template-list .tpl-card').count(), 1, 'a header click while searching changes nothing');

  // A search the code group alone answers opens it although it is folded by default.
  await search.fill('order service code');
  await page.waitForSelector('#template-list [data-group="code"]:not(.folded) .tpl-card');

  await search.fill('zzqx nothing');
  await page.waitForFunction(() => document.querySelector('#template-list .tpl-total')?.textContent === '0 matches');
  assert.equal(await page.locator('#template-list .tpl-group').count(), 0);
  assert.match(await page.textContent('#template-list .tpl-empty'), /^Nothing matches\. Try a technology/);

  await search.press('Escape');
  await page.waitForFunction(() => /templates and examples$/.test(document.querySelector('#template-list .tpl-total')?.textContent));
  assert.equal(await search.inputValue(), '');
  assert.equal(await page.locator('#template-list [data-group="code"]').getAttribute('class'), 'tpl-group folded');
  assert.deepEqual(errors, []);
  await context.close();
});

test('only the code group is folded at first, and the user\'s fold choices survive a restart', async () => {
  const { page, context, errors } = await openPage(running.browser, running.server.address);
  assert.equal(await waitReady(page), 'true');
  await openGallery(page);
  const folded = () =>
    page.evaluate(() => [...document.querySelectorAll('#template-list .tpl-group')].filter((group) => group.classList.contains('folded')).map((group) => group.dataset.group));
  assert.deepEqual(await folded(), ['code']);
  const header = page.locator('#template-list [data-group="code"] .tpl-cat');
  assert.equal(await header.getAttribute('aria-expanded'), 'false');
  assert.equal(await header.getAttribute('title'), 'Show');
  await header.click();
  await page.waitForSelector('#template-list [data-group="code"]:not(.folded)');
  await page.click('#template-list [data-group="examples"] .tpl-cat');
  await page.waitForSelector('#template-list [data-group="examples"].folded');

  await page.reload();
  assert.equal(await waitReady(page), 'true');
  await openGallery(page);
  assert.deepEqual(await folded(), ['examples']);
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('quav-studio-layout')).folded);
  assert.equal(stored['tpl:code'], false);
  assert.equal(stored['tpl:examples'], true);

  await page.click('#template-list .link-btn:text("Collapse all")');
  await page.waitForFunction(() => document.querySelectorAll('#template-list .tpl-group:not(.folded)').length === 0);
  await page.click('#template-list .link-btn:text("Expand all")');
  await page.waitForFunction(() => document.querySelectorAll('#template-list .tpl-group.folded').length === 0);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the complete examples say the HR sample has eleven views, as it has', async () => {
  const { page, context } = await openSamplePage(running.browser, running.server.address);
  await openGallery(page);
  const detail = await page.textContent('#template-list [data-group="examples"] .tpl-card p');
  assert.match(detail, /11 views\.$/);
  const views = await page.evaluate(async () => (await ruvekTest.invoke('load_sample', { name: 'hr-vault' })).model.views.length);
  assert.equal(views, 11);
  await context.close();
});

test('every diagram example loads on its start view with the toast naming its type', async () => {
  const { page, context, errors } = await openSamplePage(running.browser, running.server.address);
  await openGallery(page);
  const rows = await page.evaluate(() => ruvekTest.galleryCatalogues.diagrams.map((row) => ({ id: row.id, start: row.start, diagram: row.diagram })));
  assert.equal(rows.length, 6);
  for (const row of rows) {
    await clearToast(page);
    await page.evaluate((id) => ruvekTest.loadSample(id), row.id);
    assert.equal(await page.evaluate(() => ruvekTest.state.viewId), row.start, row.id);
    assert.equal(await toastText(page), `Loaded the ${row.diagram.toLowerCase()} example. Its other views are in the tabs above the canvas.`);
  }
  assert.deepEqual(errors, []);
  await context.close();
});
