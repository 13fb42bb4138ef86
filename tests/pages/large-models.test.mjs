// Models of thousands of elements coming into the page through the real program's browser door:
// one made from the stress-test dialog is drawn a part at a time and ends as a whole redraw of
// it shows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useProgram, openPage, waitReady } from './harness.mjs';

const running = useProgram();

async function freshPage() {
  const opened = await openPage(running.browser, running.server.address, { viewport: { width: 1400, height: 900 } });
  assert.equal(await waitReady(opened.page), 'true');
  return opened;
}

// What the window shows: the page's markup without the toast and the screen-reader line, once
// two more frames have been painted.
function picture(page) {
  return page.evaluate(async () => {
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const copy = document.body.cloneNode(true);
    for (const passing of copy.querySelectorAll('#toast, #live')) passing.remove();
    return copy.innerHTML;
  });
}

function firstDifference(a, b) {
  let at = 0;
  while (at < a.length && a[at] === b[at]) at += 1;
  return `in parts: …${a.slice(Math.max(0, at - 200), at + 200)}…\nwhole:    …${b.slice(Math.max(0, at - 200), at + 200)}…`;
}

test('a model made from the stress-test dialog is drawn in parts and ends as a whole redraw shows it', async () => {
  const { page, context, errors } = await freshPage();
  // The second model replaces a first whose lines and boxes stood elsewhere: none may be left.
  // Each toast as it is shown: the first model's line may still show when the second is asked for.
  await page.evaluate(() => {
    window.toastsShown = [];
    const toast = document.getElementById('toast');
    new MutationObserver(() => window.toastsShown.push(toast.textContent)).observe(toast, { childList: true, characterData: true, subtree: true });
  });
  for (const [size, columns] of [['2500', '8'], ['500', '0']]) {
    const shownBefore = await page.evaluate(() => window.toastsShown.length);
    await page.keyboard.press('Control+k');
    await page.getByRole('combobox', { name: 'Command palette' }).fill('stress-test');
    await page.keyboard.press('Enter');
    await page.selectOption('#dialog [data-field="stress-size"]', size);
    await page.selectOption('#dialog [data-field="stress-columns"]', columns);
    await page.click('#dialog button:has-text("Generate")');
    await page.waitForFunction((from) => window.toastsShown.slice(from).some((text) => text.startsWith('Generated and drawn')), shownBefore, { timeout: 120000 });
    const made = await page.evaluate(() => ({
      tables: model().elements.filter((element) => element.kind === 'table').length,
      lines: document.querySelectorAll('#layer-edges > *').length,
      boxes: document.querySelectorAll('#layer-nodes > *').length,
      inspector: document.getElementById('inspector').childElementCount,
      issues: document.getElementById('issue-list').childElementCount,
    }));
    assert.equal(made.tables, Number(size), `stress:${size}: the model holds ${made.tables} tables`);
    assert.ok(made.lines > 0 && made.boxes > 0, `stress:${size}: drawn with ${made.lines} lines and ${made.boxes} boxes`);
    // The regions beside the drawing wait for it and are then drawn for the new model.
    assert.ok(made.inspector > 0, `stress:${size}: the inspector was left empty`);
    assert.ok(made.issues > 0, `stress:${size}: the validation list was left empty`);
    const inParts = await picture(page);
    await page.evaluate(() => {
      for (const layer of canvasLayers()) layer.replaceChildren();
      document.getElementById('issue-list').replaceChildren();
      setSnapshot(state.snap);
    });
    const whole = await picture(page);
    assert.ok(inParts === whole, `stress:${size}: the window differs from a whole redraw\n${firstDifference(inParts, whole)}`);
  }
  assert.deepEqual(errors, []);
  await context.close();
});
