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
    const got = await page.evaluate((texts) => texts.map((text) => redactSecrets(text)), cases.map((entry) => entry.text));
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
      setSnapshot(await invoke('load_sample', { name: 'hr-vault' }), { resetView: true });
      const first = model().elements.find((element) => element.kind === 'table');
      await apply({ op: 'update_element', id: first.id, patch: { description: text } });
      const views = [
        { name: 'Shop: overview', description: text, svg: '<svg xmlns="http://www.w3.org/2000/svg" onload="window.pwned=2" viewBox="0 0 100 50"><text x="1" y="20">token=abc</text><script>window.pwned=3</script><image href="https://example.invalid/x.png"/></svg>' },
        { name: 'Shop: overview', description: '', svg: '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="5" height="5"/></svg>' },
      ];
      return { html: await invoke('render_site', { views, publishedAt: '16/12/2026, 18:00:00 · été' }), table: first };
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
    assert.match(await site.evaluate(() => location.hash), /^#tab=glossary$/);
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
      (views) => invoke('render_site', { views, publishedAt: 'today' }),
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

test('a term added in the glossary links to a table, shows in the inspector and in the dictionary', async () => {
  const { context, page, errors } = await openPage(running.browser, running.server.address);
  try {
    assert.equal(await waitReady(page), 'true');
    const table = await page.evaluate(async () => {
      setSnapshot(await invoke('load_sample', {}), { resetView: true });
      return model().elements.find((element) => element.kind === 'table');
    });
    await page.evaluate(() => runCommand('glossary'));
    await page.waitForSelector('#dialog[open] .term-list');
    assert.match(await page.textContent('.term-list'), /No terms yet/);
    await page.fill('[aria-label="New term"]', '  Active customer ');
    await page.fill('.term-new [aria-label="Definition"]', 'Bought in the last year');
    await page.click('text=Add term');
    await page.waitForSelector('.term-card');
    await page.selectOption('.term-card select', table.id);
    await page.waitForFunction((id) => model().relationships.some((rel) => rel.kind === 'describes' && rel.target === id), table.id);
    await page.waitForFunction((name) => document.querySelector('.term-card .chip')?.textContent === `${name} ×`, table.name);
    await page.fill('[aria-label="Search terms"]', 'nothing like it');
    await page.waitForFunction(() => document.querySelector('.term-list').textContent === 'No terms match.');
    await page.evaluate(() => sharedDialog().close('close'));

    // The inspector of the table offers its certification and the term's chip.
    await page.evaluate((id) => { state.selection = { type: 'element', id }; render(); }, table.id);
    await page.waitForSelector('.trust-fields .term-chip');
    assert.equal(await page.textContent('.trust-fields .term-chip'), '📖 Active customer');
    await page.selectOption('[data-field=certification]', 'certified');
    await page.waitForFunction((id) => elementById(id).properties.certification === 'certified', table.id);

    await page.evaluate(() => runCommand('export-dictionary'));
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
