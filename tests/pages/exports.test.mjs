// The text exports and the published site, through the real program: masking on the page side
// with the back end's own list, and the texts the back end answers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { useProgram, openPage, waitReady } from './harness.mjs';

const source = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const running = useProgram();

test('the page masks secrets exactly as the back end does, from the same list', async () => {
  const cases = JSON.parse(readFileSync(join(source, 'tests', 'fixtures', 'masking', 'cases.json'), 'utf8'));
  const { context, page, errors } = await openPage(running.browser, running.server.address);
  try {
    assert.equal(await waitReady(page), 'true');
    const got = await page.evaluate((texts) => texts.map((text) => ruvekTest.redactSecrets(text)), cases.map((entry) => entry.text));
    cases.forEach((entry, index) => assert.equal(got[index], entry.masked, entry.name));
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

// The published site opened as a reader would: from a file, offline, with hostile model texts.
test('the published site opens from a file without running or loading anything of the model', async () => {
  const { context, page } = await openPage(running.browser, running.server.address);
  const folder = mkdtempSync(join(tmpdir(), 'ruvek-site-'));
  try {
    assert.equal(await waitReady(page), 'true');
    const hostile = '</script><img src=x onerror="window.pwned=1"> <!-- password: "hunter2"';
    const { html, table } = await page.evaluate(async (text) => {
      ruvekTest.setSnapshot(await ruvekTest.invoke('load_sample', { name: 'hr-vault' }), { resetView: true });
      const first = ruvekTest.model().elements.find((element) => element.kind === 'table');
      await ruvekTest.apply({ op: 'update_element', id: first.id, patch: { description: text } });
      const views = [
        { name: 'Shop: overview', description: text, svg: '<svg xmlns="http://www.w3.org/2000/svg" onload="window.pwned=2" viewBox="0 0 100 50"><text x="1" y="20">token=abc</text><script>window.pwned=3</script><image href="https://example.invalid/x.png"/></svg>' },
        { name: 'Shop: overview', description: '', svg: '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="5" height="5"/></svg>' },
      ];
      return { html: await ruvekTest.invoke('render_site', { views, publishedAt: '16/12/2026, 18:00:00 · été' }), table: first };
    }, hostile);
    const file = join(folder, 'site.html');
    writeFileSync(file, html);

    const reader = await running.browser.newContext();
    const site = await reader.newPage();
    const problems = [];
    const requests = [];
    site.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
    site.on('pageerror', (error) => problems.push(String(error)));
    site.on('request', (request) => { if (!request.url().startsWith('file:')) requests.push(request.url()); });
    await site.goto(`${pathToFileURL(file).href}#table=${encodeURIComponent(table.id)}`);
    await site.waitForSelector('#asset h2');
    assert.equal(await site.textContent('#asset h2'), table.name);
    assert.equal(await site.getAttribute('[data-tab=catalog]', 'aria-selected'), 'true');
    // Only the chosen tab's section is on screen: the diagrams above the catalog would push it
    // below the fold.
    assert.equal(await site.isVisible('#views'), false);
    assert.ok((await site.locator('#catalog').boundingBox()).y < 200);
    // The text shows as written, secrets masked; nothing of it ran.
    assert.equal(await site.textContent('#asset p'), '</script><img src=x onerror="window.pwned=1"> <!-- password: "***"');
    assert.equal(await site.evaluate(() => window.pwned), undefined);
    assert.equal(await site.textContent('#foot'), 'Published from Ruvek on 16/12/2026, 18:00:00 · été. Read only.');

    // Deep links: the second view of the same name is "-2"; the picture is the cleaned one.
    await site.evaluate(() => { location.hash = 'view=shop-overview-2'; });
    await site.waitForFunction(() => document.querySelector('#svg-host rect') !== null);
    await site.evaluate(() => { location.hash = 'view=shop-overview'; });
    await site.waitForFunction(() => document.querySelector('#svg-host text')?.textContent === 'token=***');
    assert.equal(await site.evaluate(() => document.querySelector('#svg-host svg').getAttribute('onload')), null);
    assert.equal(await site.evaluate(() => window.pwned), undefined);
    await site.click('[data-tab=glossary]');
    // The address is written once the frame showing the tab is drawn, which a loaded machine
    // draws later than the click's answer comes back.
    await site.waitForFunction(() => location.hash === '#tab=glossary');
    await site.fill('#q', 'no such thing at all');
    await site.waitForFunction(() => location.hash.includes('&q=no%20such'));
    // An asset id the catalog does not hold opens the diagrams tab.
    const fresh = await reader.newPage();
    fresh.on('pageerror', (error) => problems.push(String(error)));
    await fresh.goto(`${pathToFileURL(file).href}#table=no-such-asset`);
    await fresh.waitForSelector('#svg-host svg');
    assert.equal(await fresh.getAttribute('[data-tab=views]', 'aria-selected'), 'true');
    assert.deepEqual(requests, []);
    assert.deepEqual(problems, []);
    await reader.close();
  } finally {
    await context.close();
    rmSync(folder, { recursive: true, force: true });
  }
});

test('the published site fits a wide and a tall diagram inside the stage, scrollbars and all', async () => {
  const { context, page } = await openPage(running.browser, running.server.address);
  const folder = mkdtempSync(join(tmpdir(), 'ruvek-site-'));
  try {
    assert.equal(await waitReady(page), 'true');
    const picture = (w, h) => `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${w} ${h}" width="${w}" height="${h}"><rect width="${w}" height="${h}" fill="#def"/></svg>`;
    const html = await page.evaluate(
      (views) => ruvekTest.invoke('render_site', { views, publishedAt: 'today' }),
      [{ name: 'Wide', description: '', svg: picture(3000, 900) }, { name: 'Tall', description: '', svg: picture(900, 3000) }],
    );
    const file = join(folder, 'site.html');
    writeFileSync(file, html);
    const reader = await running.browser.newContext({ viewport: { width: 1280, height: 800 } });
    const site = await reader.newPage();
    await site.goto(pathToFileURL(file).href);
    for (const name of ['Wide', 'Tall']) {
      await site.click(`#view-list button:has-text("${name}")`);
      await site.click('#zoom button:has-text("Fit")');
      const overflow = await site.evaluate(() => {
        const stage = document.getElementById('stage');
        return { across: stage.scrollWidth - stage.clientWidth, down: stage.scrollHeight - stage.clientHeight };
      });
      assert.deepEqual(overflow, { across: 0, down: 0 }, name);
    }
    await reader.close();
  } finally {
    await context.close();
    rmSync(folder, { recursive: true, force: true });
  }
});

// The catalog of a large model as a reader uses it: every keystroke lists every match (the rows
// near the list's window drawn, the rest reached by scrolling, by Tab or by a link), whether the
// query grows, shrinks, changes case, is replaced or finds nothing.
test('the published catalog of 2,500 tables lists every match, scrolled, tabbed through or linked to', async () => {
  const { context, page } = await openPage(running.browser, running.server.address);
  const folder = mkdtempSync(join(tmpdir(), 'ruvek-site-'));
  try {
    assert.equal(await waitReady(page), 'true');
    const html = await page.evaluate(async () => {
      await ruvekTest.invoke('load_sample', { name: 'stress:2500:8' });
      return ruvekTest.invoke('render_site', { views: [], publishedAt: 'today' });
    });
    const file = join(folder, 'site.html');
    writeFileSync(file, html);
    const { assets } = JSON.parse(html.match(/<script type="application\/json" id="data">([\s\S]*?)<\/script>/)[1]).dictionary;
    // What the site's search promises: the box text, trimmed and lower-cased, within one of the
    // asset's texts.
    const matching = (query) => {
      const q = query.trim().toLowerCase();
      return assets.filter((asset) => {
        const texts = [asset.name, asset.path, asset.description, asset.owner, asset.terms.join(' ')];
        for (const column of asset.columns) texts.push(column.name, column.description, column.term);
        return !q || texts.some((text) => text.toLowerCase().includes(q));
      }).map((asset) => asset.name);
    };

    const reader = await running.browser.newContext({ viewport: { width: 1280, height: 800 } });
    const site = await reader.newPage();
    const problems = [];
    site.on('pageerror', (error) => problems.push(String(error)));
    await site.goto(`${pathToFileURL(file).href}#tab=catalog`);
    await site.waitForSelector('#asset-list button');
    const list = site.locator('#asset-list');
    // The drawn rows in list order, each with whether it lies inside the list's window.
    const drawn = () => site.$$eval('#asset-list button', (buttons) => {
      const frame = document.getElementById('asset-list').getBoundingClientRect();
      return buttons.map((button) => {
        const box = button.getBoundingClientRect();
        return {
          name: [...button.childNodes].filter((node) => node.nodeType === Node.TEXT_NODE).map((node) => node.textContent).join(''),
          current: button.getAttribute('aria-current') === 'true',
          inView: box.top >= frame.top - 1 && box.bottom <= frame.bottom + 1,
          focused: button === document.activeElement,
        };
      });
    });
    // The rows drawn are a run of the matches, in their order, holding the chosen one in view.
    const assertListed = async (want, what) => {
      const rows = await drawn();
      if (!want.length) {
        assert.deepEqual(rows, [], what);
        assert.equal(await site.textContent('#asset'), 'Nothing matches your search.', what);
        return;
      }
      const from = want.indexOf(rows[0]?.name);
      assert.ok(from >= 0, `${what}: the first drawn row ${rows[0]?.name} is a match`);
      assert.deepEqual(rows.map((row) => row.name), want.slice(from, from + rows.length), what);
      const chosen = rows.find((row) => row.current);
      assert.ok(chosen?.inView, `${what}: the chosen asset is drawn in view`);
      assert.equal(await site.textContent('#asset h2'), chosen.name, what);
      assert.ok(rows.length < 80, `${what}: ${rows.length} rows drawn`);
    };
    // Then the wheel to the list's end shows the last match, and back to its start the first.
    const assertEnds = async (want, what) => {
      await list.hover();
      await site.mouse.wheel(0, 10 ** 6);
      await site.waitForFunction((last) => [...document.querySelectorAll('#asset-list button')].some((button) => button.textContent.startsWith(last)), want.at(-1));
      const end = await drawn();
      assert.ok(end.find((row) => row.name === want.at(-1))?.inView, `${what}: the last match is in view at the end`);
      await site.mouse.wheel(0, -(10 ** 6));
      await site.waitForFunction((first) => document.querySelector('#asset-list button').textContent.startsWith(first), want[0]);
    };

    await assertListed(matching(''), 'the whole catalog');
    await assertEnds(matching(''), 'the whole catalog');
    await site.click('#q');
    const steps = [
      { what: 'typed in capitals', keys: (q) => q.type('GOLD_table_011'), box: 'GOLD_table_011' },
      { what: 'one letter taken back', keys: (q) => q.press('Backspace'), box: 'GOLD_table_01' },
      { what: 'one letter more', keys: (q) => q.type('2'), box: 'GOLD_table_012' },
      { what: 'replaced by words of the description', keys: async (q) => { await q.press('Control+a'); await q.type(' table 17'); }, box: ' table 17' },
      { what: 'nothing matches', keys: (q) => q.type('x'), box: ' table 17x' },
      { what: 'emptied', keys: async (q) => { await q.press('Control+a'); await q.press('Backspace'); }, box: '' },
    ];
    for (const { what, keys, box } of steps) {
      await keys(site.keyboard);
      // The link the page writes after each search holds the box as typed.
      await site.waitForFunction((text) => (new URLSearchParams(location.hash.slice(1)).get('q') || '') === text, box);
      const want = matching(box);
      await assertListed(want, what);
      if (want.length > 30) await assertEnds(want, what);
    }

    // Tab walks the rows beyond those first drawn, each brought into view; scrolling away keeps
    // the focus on its row, and Shift+Tab then goes to the row before it.
    const all = matching('');
    await site.locator('#asset-list button').first().click();
    for (let step = 0; step < 45; step += 1) await site.keyboard.press('Tab');
    let rows = await drawn();
    assert.deepEqual(rows.filter((row) => row.focused).map((row) => [row.name, row.inView]), [[all[45], true]]);
    await site.keyboard.press('Enter');
    assert.equal(await site.textContent('#asset h2'), all[45]);
    await list.hover();
    await site.mouse.wheel(0, 10 ** 6);
    await site.waitForFunction((last) => [...document.querySelectorAll('#asset-list button')].some((button) => button.textContent.startsWith(last)), all.at(-1));
    assert.equal(await site.evaluate(() => document.activeElement.firstChild.textContent), all[45]);
    await site.keyboard.press('Shift+Tab');
    await site.waitForFunction((name) => document.activeElement.firstChild.textContent === name, all[44]);
    rows = await drawn();
    assert.ok(rows.find((row) => row.focused)?.inView, 'the row before is brought into view');

    // A link to a table far down the list opens on its row.
    const far = assets[1800];
    await site.goto(`${pathToFileURL(file).href}#table=${encodeURIComponent(far.id)}`);
    await site.waitForFunction((name) => document.querySelector('#asset h2')?.textContent === name, far.name);
    rows = await drawn();
    assert.ok(rows.find((row) => row.name === far.name && row.current)?.inView, 'the linked table is drawn in view');
    assert.deepEqual(problems, []);
    await reader.close();
  } finally {
    await context.close();
    rmSync(folder, { recursive: true, force: true });
  }
});

// A term's card offers exactly the kinds the glossary links to: of a model holding one element of
// every other kind, named by its kind, the physical data and reports, not the logical entity, the ML
// models or anything else.
test('a term links to the data assets of every kind the glossary names and to nothing else', async () => {
  const { context, page, errors } = await openPage(running.browser, running.server.address);
  try {
    assert.equal(await waitReady(page), 'true');
    await page.evaluate(async () => {
      // Every kind but the term's own, so that the one card is the new term's.
      const kinds = ruvekTest.state.catalog.kinds.map((descriptor) => descriptor.kind).filter((kind) => kind !== 'glossary_term');
      await ruvekTest.invoke('new_model', {});
      const ops = kinds.map((kind, i) => ({ op: 'add_element', kind, name: kind, x: (i % 10) * 240, y: Math.floor(i / 10) * 140 }));
      await ruvekTest.invoke('apply', { op: { op: 'batch', ops, label: 'Every kind' } });
      ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
    });
    await page.keyboard.press('Control+K');
    await page.keyboard.type('Business glossary');
    await page.locator('.cmdk.palette .cmdk-row.active', { hasText: 'Business glossary' }).waitFor();
    await page.keyboard.press('Enter');
    await page.waitForSelector('#dialog[open] .term-list');
    await page.click('[aria-label="New term"]');
    await page.keyboard.type('Revenue');
    await page.click('text=Add term');
    await page.waitForSelector('.term-card select');
    const offered = await page.$$eval('.term-card select option', (options) => options.filter((option) => option.value).map((option) => option.textContent.split(' (')[0]));
    assert.deepEqual(offered.sort(), ['data_lake', 'data_product', 'data_warehouse', 'database', 'dataset', 'report', 'table']);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a term added in the glossary links to a table, shows in the inspector and in the dictionary', async () => {
  const { context, page, errors } = await openPage(running.browser, running.server.address);
  try {
    assert.equal(await waitReady(page), 'true');
    const table = await page.evaluate(async () => {
      ruvekTest.setSnapshot(await ruvekTest.invoke('load_sample', {}), { resetView: true });
      return ruvekTest.model().elements.find((element) => element.kind === 'table');
    });
    await page.evaluate(() => ruvekTest.runCommand('glossary'));
    await page.waitForSelector('#dialog[open] .term-list');
    assert.match(await page.textContent('.term-list'), /No terms yet/);
    await page.fill('[aria-label="New term"]', '  Active customer ');
    await page.fill('.term-new [aria-label="Definition"]', 'Bought in the last year');
    await page.click('text=Add term');
    await page.waitForSelector('.term-card');
    await page.selectOption('.term-card select', table.id);
    await page.waitForFunction((id) => ruvekTest.model().relationships.some((rel) => rel.kind === 'describes' && rel.target === id), table.id);
    await page.waitForFunction((name) => document.querySelector('.term-card .chip')?.textContent === `${name} ×`, table.name);
    await page.fill('[aria-label="Search terms"]', 'nothing like it');
    await page.waitForFunction(() => document.querySelector('.term-list').textContent === 'No terms match.');
    await page.evaluate(() => ruvekTest.sharedDialog().close('close'));

    // The inspector of the table offers its certification and the term's chip.
    await page.evaluate((id) => { ruvekTest.state.selection = { type: 'element', id }; ruvekTest.render(); }, table.id);
    await page.waitForSelector('.trust-fields .term-chip');
    assert.equal(await page.textContent('.trust-fields .term-chip'), '📖 Active customer');
    await page.selectOption('[data-field=certification]', 'certified');
    await page.waitForFunction((id) => ruvekTest.elementById(id).properties.certification === 'certified', table.id);

    await page.evaluate(() => ruvekTest.runCommand('export-dictionary'));
    await page.waitForSelector('#dialog[open] textarea');
    const text = await page.inputValue('#dialog textarea');
    assert.match(text, /\| \*\*Active customer\*\* \| Bought in the last year \|  \| /);
    assert.match(text, /\*\*Certification:\*\* certified/);
    assert.ok(await page.isVisible('text=Save as CSV'));
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
