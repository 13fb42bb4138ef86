// How the window's floating parts fit the screen at the two common laptop sizes: the trace
// panel with the highlight chip beside it, the palette's field and rows, the Settings dialog and
// the File menu at the window's foot, and the tutorial tip once another model replaces the one
// it walks. Each case leaves a screenshot among the test artifacts to look at.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useProgram, startProgram, openSamplePage, artifactPath, clickBox } from './harness.mjs';

const running = useProgram();

const SIZES = [
  { width: 1440, height: 900 },
  { width: 1280, height: 800 },
];

const tag = (viewport) => `${viewport.width}x${viewport.height}`;

const rectOf = (page, selector) => page.locator(selector).first().evaluate((node) => node.getBoundingClientRect().toJSON());

function overlaps(a, b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

function inside(inner, outer) {
  return inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5 && inner.top >= outer.top - 0.5 && inner.bottom <= outer.bottom + 0.5;
}

// The element the page shows at the middle of a node: the node itself (or a child) when nothing
// covers it.
const visibleAtItsMiddle = (page, selector) =>
  page.locator(selector).first().evaluate((node) => {
    const rect = node.getBoundingClientRect();
    const top = document.elementFromPoint(rect.left + rect.width / 2, rect.top + rect.height / 2);
    return Boolean(top) && node.contains(top);
  });

// A click on the box of the element with the most trace hits on the open view.
async function clickBusiestBox(page) {
  const id = await page.evaluate(() => {
    const links = (node) => ruvekTest.model().relationships.filter((rel) => rel.source === node.element || rel.target === node.element).length;
    return [...ruvekTest.currentView().nodes].sort((a, b) => links(b) - links(a))[0].element;
  });
  await clickBox(page, id);
}

describe('the trace panel', () => {
  for (const viewport of SIZES) {
    test(`at ${tag(viewport)} the highlight chip leaves its title free and "Open as view" stays in reach`, async () => {
      const { page, context } = await openSamplePage(running.browser, running.server.address, { viewport });
      await clickBusiestBox(page);
      await page.keyboard.press('t');
      await page.waitForSelector('#trace-panel .trace-summary');
      await page.getByRole('button', { name: 'Highlight' }).click();
      await page.waitForSelector('#hl-chip:not([hidden])');
      await page.screenshot({ path: artifactPath(`fit-trace-${tag(viewport)}.png`) });
      const chip = await rectOf(page, '#hl-chip');
      const panel = await rectOf(page, '#trace-panel');
      assert.ok(!overlaps(chip, panel), `the chip ${JSON.stringify(chip)} lies over the panel ${JSON.stringify(panel)}`);
      assert.ok(await visibleAtItsMiddle(page, '#trace-panel .trace-title'), 'the title shows');
      const open = page.getByRole('button', { name: 'Open as view' });
      assert.ok(inside(await open.evaluate((node) => node.getBoundingClientRect().toJSON()), panel), '"Open as view" lies within the panel');
      assert.ok(await visibleAtItsMiddle(page, '#trace-panel .trace-actions .btn.primary'), '"Open as view" is not covered');
      // Scrolled to the top of a long list, the buttons still sit at the panel's foot.
      await page.locator('#trace-panel').hover();
      await page.mouse.wheel(0, -4000);
      await page.waitForFunction(() => document.getElementById('trace-panel').scrollTop === 0);
      assert.ok(await visibleAtItsMiddle(page, '#trace-panel .trace-actions .btn.primary'), '"Open as view" shows with the list at its top');
      await context.close();
    });
  }
});

describe('the command palette', () => {
  for (const viewport of SIZES) {
    test(`at ${tag(viewport)} the field spans the palette and shortcuts stand apart from their labels`, async () => {
      const { page, context } = await openSamplePage(running.browser, running.server.address, { viewport });
      await page.keyboard.press('Control+k');
      const field = page.getByRole('combobox', { name: 'Command palette' });
      await field.waitFor();
      await page.screenshot({ path: artifactPath(`fit-palette-${tag(viewport)}.png`) });
      const box = await rectOf(page, '.cmdk.palette');
      const input = await field.evaluate((node) => node.getBoundingClientRect().toJSON());
      assert.ok(input.width >= box.width - 32, `the field is ${input.width} px in a palette of ${box.width} px`);
      // The placeholder fits the field: its text is narrower than the field's inside.
      const fits = await field.evaluate((node) => {
        const style = getComputedStyle(node);
        const measure = document.createElement('canvas').getContext('2d');
        measure.font = `${style.fontSize} ${style.fontFamily}`;
        const room = node.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
        return measure.measureText(node.placeholder).width <= room;
      });
      assert.ok(fits, 'the placeholder is not cut');

      await field.fill('save');
      const rows = await page.$$eval('.cmdk.palette .cmdk-row', (nodes) =>
        nodes.map((node) => ({ label: node.querySelector('.cmdk-name')?.textContent, hint: node.querySelector('.cmdk-sub')?.textContent ?? null })),
      );
      assert.deepEqual(rows.find((row) => row.label === 'Save'), { label: 'Save', hint: 'Ctrl+S' });
      assert.deepEqual(rows.find((row) => row.label === 'Save as…'), { label: 'Save as…', hint: 'Ctrl+Shift+S' });
      assert.ok(!rows.some((row) => /Ctrl\+/.test(row.label)), 'no label carries a shortcut');
      await field.fill('flow layered');
      assert.equal(await page.locator('.cmdk.palette .cmdk-row .cmdk-name').first().textContent(), 'Flow (layered, follows the lines)');
      await context.close();
    });
  }
});

describe('the foot of the window', () => {
  // At text size 12, and one step bigger, where the page zooms itself in a plain browser.
  const CASES = SIZES.flatMap((viewport) => [
    { viewport, bigger: false },
    { viewport, bigger: true },
  ]);
  for (const { viewport, bigger } of CASES) {
    const name = `${tag(viewport)}${bigger ? ' with bigger text' : ''}`;
    test(`at ${name} Settings' Done and the File menu's last row can be reached within the window`, async (t) => {
      // A program of its own: the text size is stored by the program and would carry over.
      const server = await startProgram();
      t.after(() => server.stop());
      const { page, context } = await openSamplePage(running.browser, server.address, { viewport });
      if (bigger) {
        await page.keyboard.press('Control+=');
        await page.waitForFunction(() => ruvekTest.state.textSize === 13);
      }
      await page.click('#settings-btn');
      const done = page.locator('#dialog[open] .dialog-actions .btn.primary');
      await done.waitFor();
      await page.screenshot({ path: artifactPath(`fit-settings-${name.replace(/ /g, '-')}.png`) });
      const doneBox = await done.evaluate((node) => node.getBoundingClientRect().toJSON());
      assert.ok(doneBox.bottom <= viewport.height, `Done ends at ${doneBox.bottom}`);
      const dialogBox = await rectOf(page, '#dialog[open]');
      assert.ok(inside(doneBox, dialogBox), `Done ${JSON.stringify(doneBox)} is cut by the dialog ${JSON.stringify(dialogBox)}`);
      assert.ok(await visibleAtItsMiddle(page, '#dialog[open] .dialog-actions .btn.primary'), 'Done is not covered');
      await done.click();
      await page.waitForSelector('#dialog:not([open])', { state: 'attached' });

      await page.click('#file-btn');
      const list = page.locator('#file-drop.show');
      await list.waitFor();
      const listBox = await list.evaluate((node) => node.getBoundingClientRect().toJSON());
      assert.ok(listBox.bottom <= viewport.height, `the File menu ends at ${listBox.bottom}`);
      // The keyboard's End reaches the last row, which the list scrolls into sight.
      await page.keyboard.press('End');
      const last = page.locator('#file-drop .fd-item').last();
      await page.waitForFunction(() => document.activeElement === [...document.querySelectorAll('#file-drop .fd-item')].at(-1));
      await page.screenshot({ path: artifactPath(`fit-file-menu-${name.replace(/ /g, '-')}.png`) });
      assert.ok(inside(await last.evaluate((node) => node.getBoundingClientRect().toJSON()), listBox), 'the last row shows within the list');
      await context.close();
    });
  }
});

describe('tutorials', () => {
  test('File ▸ New model ends a running tutorial and takes its tip away', async () => {
    const { page, context } = await openSamplePage(running.browser, running.server.address);
    await page.click('#help-menu-btn');
    await page.click('.file-drop.show [data-cmd="tutorial-first-steps"]');
    await page.waitForSelector('.tour-tip');
    await page.click('#file-btn');
    await page.click('.file-drop.show [data-cmd="new"]');
    await page.waitForFunction(() => ruvekTest.model().elements.length === 0);
    await page.waitForSelector('.tour-tip', { state: 'detached' });
    assert.equal(await page.locator('.tour-ring').count(), 0);
    await page.screenshot({ path: artifactPath('fit-tutorial-after-new-model.png') });
    await context.close();
  });
});
