// C4 diagrams from the C4-PlantUML samples as the canvas draws them after an import, in headless
// Chromium through the real program's browser door: a line's label on a box hid the box's text
// (three on the techtribes Web Application), so each label finds free space along its line; and
// the picture of an imported container view, whose lines once ran through the boxes between
// their ends.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { useProgram, openSample } from './harness.mjs';

const INTERCHANGE = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'interchange');
const FIXTURES = join(INTERCHANGE, 'c4-plantuml');

const running = useProgram();

async function importPasted(page, text) {
  await page.click('#file-btn');
  await page.click('.file-drop.show [data-cmd="import-diagram"]');
  await page.waitForSelector('#dialog[open] [data-field="diagram-text"]');
  await page.fill('[data-field="diagram-text"]', text);
  await page.click('#dialog [data-action="import"]');
  // A reader's notes keep the dialog open; Escape closes it.
  await page.waitForFunction(
    () => !document.getElementById('dialog').open || ['ok', 'err'].includes(document.querySelector('#dialog .status-line')?.dataset.kind),
  );
  const status = await page.$eval('#dialog .status-line', (line) => ({ kind: line.dataset.kind, text: line.textContent }));
  assert.notEqual(status.kind, 'err', status.text);
  if (await page.evaluate(() => document.getElementById('dialog').open)) await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('dialog').open);
}

for (const file of ['container-techtribesjs.puml', 'context-enterprise.puml', 'deployment-bigbankplc.puml']) {
  test(`no line label of ${file} covers a box`, async () => {
    const { page, context } = await openSample(running.browser, running.server.address);
    await page.click('#file-btn');
    await page.click('.file-drop.show [data-cmd="import-diagram"]');
    await page.waitForSelector('#dialog[open] [data-field="diagram-text"]');
    await page.fill('[data-field="diagram-text"]', readFileSync(join(FIXTURES, file), 'utf8'));
    await page.click('#dialog [data-action="import"]');
    // A reader's notes keep the dialog open; Escape closes it.
    await page.waitForFunction(
      () => !document.getElementById('dialog').open || document.querySelector('#dialog .status-line')?.dataset.kind === 'ok',
    );
    if (await page.evaluate(() => document.getElementById('dialog').open)) await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('dialog').open);
    await page.waitForFunction(() => document.querySelectorAll('#layer-labels .edge-pill').length > 0);
    // The lines go round the boxes once their routes are planned; their labels are placed then.
    await page.evaluate(() => ruvekTest.routesSettled());
    const covered = await page.evaluate(() => {
      const boxes = [...document.querySelectorAll('#layer-nodes .node')].map((node) => ({
        name: ruvekTest.model().elements.find((element) => element.id === node.dataset.id)?.name,
        rect: node.getBoundingClientRect(),
      }));
      // A boundary's title, its pill astride the boundary's top edge, is as much the diagram's
      // text as a box's.
      for (const pill of document.querySelectorAll('#layer-bounds .boundary .boundary-pill')) {
        const id = pill.closest('.boundary').dataset.id;
        boxes.push({ name: `the title of ${ruvekTest.model().elements.find((element) => element.id === id)?.name}`, rect: pill.getBoundingClientRect() });
      }
      const out = [];
      for (const pill of document.querySelectorAll('#layer-labels .edge-pill')) {
        const label = pill.getBoundingClientRect();
        const text = pill.parentNode.querySelector('.edge-label')?.textContent;
        for (const { name, rect } of boxes) {
          if (label.left < rect.right && rect.left < label.right && label.top < rect.bottom && rect.top < label.bottom) out.push(`${text} on ${name}`);
        }
      }
      return out;
    });
    assert.deepEqual(covered, []);
    await context.close();
  });
}

// The lines of the picture `svg` that pass through a box other than those at their ends (and
// the boundaries around those), by the boxes' texts. Read from the picture alone: the published
// site's copy keeps no data attributes.
function crossingsIn(page, svg) {
  return page.evaluate((text) => {
    const holder = document.createElement('div');
    holder.style.cssText = 'position:absolute;left:-99999px;top:0';
    holder.innerHTML = text;
    document.body.append(holder);
    // Boxes and line points alike in the picture's own units, whatever transform places them.
    const inPicture = (element, point) => new DOMPoint(point.x, point.y).matrixTransform(element.getCTM());
    const boxes = [...holder.querySelectorAll('g.node')].map((node) => {
      const own = node.getBBox();
      const from = inPicture(node, own);
      const to = inPicture(node, { x: own.x + own.width, y: own.y + own.height });
      return { name: node.querySelector('text')?.textContent || '?', x: from.x, y: from.y, w: to.x - from.x, h: to.y - from.y };
    });
    const inside = (box, p, margin) => p.x > box.x - margin && p.x < box.x + box.w + margin && p.y > box.y - margin && p.y < box.y + box.h + margin;
    const out = [];
    for (const path of holder.querySelectorAll('path.edge-line')) {
      const length = path.getTotalLength();
      const first = inPicture(path, path.getPointAtLength(0));
      const last = inPicture(path, path.getPointAtLength(length));
      const ends = boxes.filter((box) => inside(box, first, 3) || inside(box, last, 3));
      for (const box of boxes) {
        if (ends.includes(box)) continue;
        for (let t = 0; t <= length; t += 2) {
          if (!inside(box, inPicture(path, path.getPointAtLength(t)), -2)) continue;
          out.push(`${ends.map((end) => end.name).join(' / ')} through ${box.name}`);
          break;
        }
      }
    }
    holder.remove();
    return out;
  }, svg);
}

// The file places no box, so the program lays the view out and its lines go round the boxes; the
// picture (the SVG the PNG is drawn from) waits for those routes rather than taking the
// automatic paths the canvas draws meanwhile, which ran the mobile app's line to the API through
// the single-page application.
test('no line of an imported container view\'s picture crosses a box it does not end at', async () => {
  const { page, context } = await openSample(running.browser, running.server.address);
  await importPasted(page, readFileSync(join(INTERCHANGE, 'structurizr', 'internet-banking.dsl'), 'utf8'));
  await page.click('#view-tabs .diagram-tab[data-id="structurizr-view:internet-banking/1"]');
  await page.waitForSelector('#view-tabs .diagram-tab.active[data-id="structurizr-view:internet-banking/1"]');
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    (async () => {
      await page.click('#file-btn');
      await page.click('#file-drop [data-cmd="export-svg"]');
    })(),
  ]);
  const svg = readFileSync(await download.path(), 'utf8');
  const crossings = await crossingsIn(page, svg);
  assert.deepEqual(crossings, []);
  await context.close();
});

// A new model's Overview has nothing on it; after an import it was still the first view, so the
// published site, which opens on the first view it holds, opened blank. An empty view starts
// unticked in the publish dialog, the site opens on the import's context view with its boxes, and
// its container view, drawn off screen for the site, has its lines round the boxes too.
test('the site published after an import opens on a view that shows its boxes, lines round them', async () => {
  const { page, context } = await openSample(running.browser, running.server.address);
  await page.click('#file-btn');
  await page.click('.file-drop.show [data-cmd="new"]');
  await page.waitForFunction(() => ruvekTest.model().elements.length === 0);
  await importPasted(page, readFileSync(join(INTERCHANGE, 'structurizr', 'internet-banking.dsl'), 'utf8'));
  await page.click('#file-btn');
  await page.click('#file-drop [data-cmd="publish"]');
  const ticks = page.locator('#dialog .publish-views label');
  await ticks.first().waitFor();
  assert.deepEqual(await ticks.evaluateAll((labels) => labels.map((label) => [label.textContent, label.querySelector('input').checked])), [
    ['Overview (empty)', false],
    ['SystemContext', true],
    ['Containers', true],
  ]);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#dialog [data-action="publish"]')]);
  const file = join(running.server.work, 'published.html');
  await download.saveAs(file);
  const site = await context.newPage();
  await site.goto(pathToFileURL(file).href);
  await site.waitForSelector('#svg-host svg');
  assert.match(await site.textContent('#view-list button[aria-current="true"], #view-list .active, #view-list button'), /^SystemContext/);
  assert.ok((await site.locator('#svg-host g.node').count()) > 0);
  await site.click('#view-list button:has-text("Containers")');
  await site.locator('#svg-host g.node text', { hasText: 'API Application' }).first().waitFor();
  assert.deepEqual(await crossingsIn(page, await site.innerHTML('#svg-host')), []);
  await context.close();
});

// A Structurizr workspace exported as DSL and imported into a new document again: its context
// view draws the line its containers' relationships imply, Customer to Internet Banking, as the
// first import did. The back end held the implied relationship and the canvas drew no line.
test('the context view of a re-imported DSL export draws the implied line', async () => {
  const { page, context } = await openSample(running.browser, running.server.address);
  // A new document asks before it replaces the imported work.
  page.on('dialog', (dialog) => dialog.accept());
  const newDocument = async () => {
    await page.click('#file-btn');
    await page.click('.file-drop.show [data-cmd="new"]');
    await page.waitForFunction(() => ruvekTest.model().elements.length === 0);
  };
  const contextLines = async () => {
    await page.click('#view-tabs .diagram-tab:has-text("Context")');
    await page.waitForSelector('#view-tabs .diagram-tab.active:has-text("Context")');
    await page.waitForSelector('#layer-nodes .node');
    return page.evaluate(() => {
      const name = (id) => ruvekTest.model().elements.find((element) => element.id === id)?.name;
      return [...document.querySelectorAll('#layer-edges g[data-rel]')]
        .map((line) => ruvekTest.model().relationships.find((rel) => rel.id === line.dataset.rel))
        .filter(Boolean)
        .map((rel) => `${name(rel.source)} -> ${name(rel.target)}`)
        .sort();
    });
  };
  await newDocument();
  await importPasted(page, readFileSync(join(INTERCHANGE, 'public', 'c4', 'c4-implied-desc-tags.dsl'), 'utf8'));
  const first = await contextLines();
  assert.deepEqual(first, ['Customer -> Internet Banking', 'Internet Banking -> Mainframe']);
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    (async () => {
      await page.click('#file-btn');
      await page.click('#file-drop [data-cmd="export-structurizr"]');
      await page.click('#dialog input[name="export-views"][value="all"]');
      await page.click('#dialog [data-action="export"]');
    })(),
  ]);
  const exported = readFileSync(await download.path(), 'utf8');
  if (await page.evaluate(() => document.getElementById('dialog').open)) await page.keyboard.press('Escape');
  await newDocument();
  await importPasted(page, exported);
  assert.deepEqual(await contextLines(), first);
  await context.close();
});

// A diagram import keeps each shape's style in the property source.shape, which "Colour boxes
// by" offered as a property of the view's boxes, under its raw key.
test('"Colour boxes by" offers no key an import keeps for itself', async () => {
  const { page, context } = await openSample(running.browser, running.server.address);
  page.on('dialog', (dialog) => dialog.accept());
  await page.click('#file-btn');
  await page.click('.file-drop.show [data-cmd="new"]');
  await page.waitForFunction(() => ruvekTest.model().elements.length === 0);
  await importPasted(page, readFileSync(join(FIXTURES, 'context-enterprise.puml'), 'utf8'));
  await page.waitForSelector('#layer-nodes .node');
  await page.keyboard.press('Escape');
  const by = page.locator('[data-field="view-color-by"]');
  await by.waitFor({ state: 'attached' });
  const offered = await by.evaluate((select) => [...select.querySelectorAll('option')].map((option) => option.value));
  assert.ok(offered.length > 0);
  assert.deepEqual(offered.filter((value) => value.startsWith('prop:source.')), []);
  await context.close();
});
