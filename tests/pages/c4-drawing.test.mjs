// C4 diagrams from the C4-PlantUML samples as the canvas draws them after an import, in headless
// Chromium through the real program's browser door: a line's label on a box hid the box's text
// (three on the techtribes Web Application), so each label finds free space along its line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { useProgram, openSample } from './harness.mjs';

const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'interchange', 'c4-plantuml');

const running = useProgram();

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
    const covered = await page.evaluate(() => {
      const boxes = [...document.querySelectorAll('#layer-nodes .node')].map((node) => ({
        name: model().elements.find((element) => element.id === node.dataset.id)?.name,
        rect: node.getBoundingClientRect(),
      }));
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
