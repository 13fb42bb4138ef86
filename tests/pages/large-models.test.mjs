// Models of thousands of elements coming into the page through the real program's browser door:
// one made from the stress-test dialog is drawn a part at a time and ends as a whole redraw of
// it shows, and so does its view drawn again in parts after a picture or a site is made of it
// and after a pan past the reach of what was drawn.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useProgram, openPage, waitReady, savesInto } from './harness.mjs';

const running = useProgram({ env: savesInto(4) });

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

// Each toast as it is shown, from now on: a line like the last one may still show when the next
// is waited for.
async function watchToasts(page) {
  await page.evaluate(() => {
    window.toastsShown = [];
    const toast = document.getElementById('toast');
    new MutationObserver(() => window.toastsShown.push(toast.textContent)).observe(toast, { childList: true, characterData: true, subtree: true });
  });
}

// Runs `act`, then waits for a toast beginning with `start` shown after it began.
async function toastAfter(page, start, act) {
  const shownBefore = await page.evaluate(() => window.toastsShown.length);
  await act();
  await page.waitForFunction(([from, wanted]) => window.toastsShown.slice(from).some((text) => text.startsWith(wanted)), [shownBefore, start], { timeout: 240000 });
}

async function makeStressModel(page, size, columns) {
  await toastAfter(page, 'Generated and drawn', async () => {
    await page.keyboard.press('Control+k');
    await page.getByRole('combobox', { name: 'Command palette' }).fill('stress-test');
    await page.keyboard.press('Enter');
    await page.selectOption('#dialog [data-field="stress-size"]', size);
    await page.selectOption('#dialog [data-field="stress-columns"]', columns);
    await page.click('#dialog button:has-text("Generate")');
  });
}

// The window as drawn against a whole redraw of the same state, from empty layers and list, and
// the routes the canvas keeps of the lines it drew, which far out a line's hover and click find
// it by: merged lines written as before look the same whether or not they were drawn again.
async function assertWholeRedraw(page, what) {
  const inParts = await picture(page);
  const routesBefore = await page.evaluate(() => [...ruvekTest.state.edgeRoutes.keys()].sort());
  await page.evaluate(() => {
    for (const layer of ruvekTest.canvasLayers()) layer.replaceChildren();
    document.getElementById('issue-list').replaceChildren();
    ruvekTest.setSnapshot(ruvekTest.state.snap);
  });
  const whole = await picture(page);
  assert.ok(inParts === whole, `${what}: the window differs from a whole redraw\n${firstDifference(inParts, whole)}`);
  const routes = await page.evaluate(() => [...ruvekTest.state.edgeRoutes.keys()].sort());
  assert.ok(routes.length > 0, `${what}: no line's route is kept`);
  assert.deepEqual(routesBefore, routes, `${what}: the lines' kept routes differ from a whole redraw's`);
}

const fileMenu = async (page, command) => {
  await page.click('#file-btn');
  await page.click(`#file-drop [data-cmd="${command}"]`);
};

test('a model made from the stress-test dialog is drawn in parts and ends as a whole redraw shows it', async () => {
  const { page, context, errors } = await freshPage();
  await watchToasts(page);
  // The second model replaces a first whose lines and boxes stood elsewhere: none may be left.
  for (const [size, columns] of [['2500', '8'], ['500', '0']]) {
    await makeStressModel(page, size, columns);
    const made = await page.evaluate(() => ({
      tables: ruvekTest.model().elements.filter((element) => element.kind === 'table').length,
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
    await assertWholeRedraw(page, `stress:${size}`);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('far out, a large view drawn again in parts after its picture or its site is made ends as a whole redraw shows it', async () => {
  const { page, context, errors } = await freshPage();
  await watchToasts(page);
  await makeStressModel(page, '2500', '8');
  assert.ok(await page.evaluate(() => ruvekTest.camera().k < 0.22), 'the fitted view is not drawn far out');
  const exports = [
    ['SVG', () => fileMenu(page, 'export-svg')],
    ['published site', async () => {
      await fileMenu(page, 'publish');
      await page.click('#dialog [data-action="publish"]');
    }],
  ];
  for (const [what, start] of exports) {
    await toastAfter(page, 'Saved ', start);
    await assertWholeRedraw(page, what);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('far out, a pan past the reach of the drawing is drawn again in parts and ends as a whole redraw shows it', async () => {
  const { page, context, errors } = await freshPage();
  await watchToasts(page);
  await makeStressModel(page, '2500', '8');
  // The notifications of the new model come a moment after it: a pan done sooner would compare
  // a window still without them against a redraw with them.
  await page.waitForFunction(() => document.getElementById('alerts-btn').title !== 'Notifications', null, { timeout: 60000 });
  // A spot of the canvas with nothing of the drawing under it, where a press pans.
  const empty = await page.evaluate(() => {
    const area = document.getElementById('canvas-wrapper').getBoundingClientRect();
    for (let fy = 0.9; fy > 0.1; fy -= 0.05) {
      for (let fx = 0.9; fx > 0.1; fx -= 0.05) {
        const x = area.left + area.width * fx;
        const y = area.top + area.height * fy;
        const hit = document.elementFromPoint(x, y);
        if (hit?.closest('#canvas') && !hit.closest('.node, .node-bulk, .boundary, .edge, .card-bg')) return { x, y };
      }
    }
    return null;
  });
  assert.ok(empty, 'no empty spot on the fitted view');
  const reach = await page.evaluate(() => ruvekTest.CANVAS_REACH);
  const before = await page.evaluate(() => ({ ...ruvekTest.camera() }));
  await page.mouse.move(empty.x, empty.y);
  await page.mouse.down();
  await page.mouse.move(empty.x - reach - 120, empty.y - 60, { steps: 12 });
  await page.mouse.up();
  // At rest where the pan left the camera, with the lines' parts all drawn.
  await page.waitForFunction(() => {
    const cam = ruvekTest.camera();
    const drawn = ruvekTest.state.renderedAt;
    return drawn?.x === cam.x && drawn.y === cam.y && !ruvekTest.laterLines.steps &&
      document.getElementById('canvas-slide').style.transform === '';
  }, null, { timeout: 60000 });
  const after = await page.evaluate(() => ({ ...ruvekTest.camera() }));
  assert.ok(before.x - after.x > reach, `the pan moved the camera from ${before.x} to ${after.x} only`);
  await assertWholeRedraw(page, 'after the pan');
  assert.deepEqual(errors, []);
  await context.close();
});
