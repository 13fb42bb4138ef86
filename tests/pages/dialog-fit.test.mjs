// The shared dialog at the smallest window and the largest text sizes: whatever the zoom the text
// size gives the page, a dialog stays inside the window or scrolls inside itself, and its buttons
// can be clicked where they are drawn.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useProgram, openSamplePage } from './harness.mjs';

const running = useProgram();

// Each dialog as a user reaches it from the command palette: the query, the row it must land on,
// and the button that closes the dialog again.
const DIALOGS = [
  { query: 'settings', row: 'Settings', close: 'Done' },
  { query: 'data model sql', row: 'Data model (SQL, DBML, JSON, YAML, CSV, Python)…', close: 'Close', also: 'Import' },
  { query: 'diagram from', row: 'Diagram from draw.io, Visio, Structurizr or PlantUML…', close: 'Close', also: 'Import' },
  { query: 'export pdf', row: 'Export PDF (11×17, A3, Letter, A4)', close: 'Cancel' },
  { query: 'design style', row: 'Design style (Azure, AWS, C4, ArchiMate…)', close: 'Close' },
  // The Connect hub, found by a source's name as well as by its own.
  { query: 'snowflake connect', row: 'Connect: import from Databricks, Snowflake', close: 'Close' },
];

async function stepTextSize(page, to) {
  for (let guard = 0; guard < 12; guard += 1) {
    const size = await page.evaluate(() => ruvekTest.state.textSize);
    if (size === to) return;
    await page.keyboard.press(size < to ? 'Control+Equal' : 'Control+Minus');
    await page.waitForFunction((before) => ruvekTest.state.textSize !== before, size);
  }
  throw new Error(`text size never reached ${to}`);
}

async function openFromPalette(page, { query, row }) {
  await page.keyboard.press('Control+K');
  await page.keyboard.type(query);
  await page.locator('.cmdk.palette .cmdk-row.active', { hasText: row }).waitFor();
  await page.keyboard.press('Enter');
  await page.locator('#dialog[open]').waitFor();
}

function inside(box, viewport) {
  return box && box.x >= 0 && box.y >= 0 && box.x + box.width <= viewport.width + 0.5 && box.y + box.height <= viewport.height + 0.5;
}

for (const viewport of [{ width: 1000, height: 620 }, { width: 1440, height: 900 }]) {
  test(`every dialog fits a ${viewport.width} × ${viewport.height} window at 9, 16 and 24 pt, its buttons clickable`, async () => {
    const { page, context } = await openSamplePage(running.browser, running.server.address, { viewport });
    for (const size of [9, 16, 24]) {
      await stepTextSize(page, size);
      for (const dialog of DIALOGS) {
        await openFromPalette(page, dialog);
        const frame = await page.locator('#dialog').boundingBox();
        assert.ok(inside(frame, viewport), `${dialog.row} at ${size} pt: ${JSON.stringify(frame)}`);
        for (const label of [dialog.also, dialog.close].filter(Boolean)) {
          const button = page.locator('#dialog .dialog-actions button', { hasText: new RegExp(`^${label}$`) }).last();
          const box = await button.boundingBox();
          assert.ok(inside(box, viewport), `${dialog.row} "${label}" at ${size} pt: ${JSON.stringify(box)}`);
        }
        // A real click where the close button is drawn closes the dialog.
        const close = await page.locator('#dialog .dialog-actions button', { hasText: new RegExp(`^${dialog.close}$`) }).last().boundingBox();
        await page.mouse.click(close.x + close.width / 2, close.y + close.height / 2);
        await page.locator('#dialog').waitFor({ state: 'hidden' });
      }
    }
    await stepTextSize(page, 12);
    await context.close();
  });
}

test('at 16 pt in a 1000 × 620 window the toolbar keeps to one row', async () => {
  const { page, context } = await openSamplePage(running.browser, running.server.address, { viewport: { width: 1000, height: 620 } });
  const rowHeight = async () => (await page.locator('.toolbar').boundingBox()).height;
  const plain = await rowHeight();
  await stepTextSize(page, 16);
  const zoomed = await rowHeight();
  assert.ok(Math.abs(zoomed - (plain * 16) / 12) < 3, `${zoomed} px against ${plain} px at 12 pt`);
  await stepTextSize(page, 12);
  await context.close();
});

// The side panes keep their widths in the page's own pixels, which grow with the text: at 24 pt
// in 1000 × 620 they took all but a strip of the canvas. They narrow instead, and take back the
// stored widths at 12 pt.
test('at every text size in a 1000 × 620 window the canvas keeps two fifths of the width and the find box its example', async () => {
  const { page, context } = await openSamplePage(running.browser, running.server.address, { viewport: { width: 1000, height: 620 } });
  const widths = async () => ({
    canvas: (await page.locator('#canvas-wrapper').boundingBox()).width,
    sidebar: (await page.locator('#sidebar').boundingBox()).width,
  });
  const plain = await widths();
  for (const size of [16, 20, 24]) {
    await stepTextSize(page, size);
    await page.waitForFunction(() => new Promise((resolve) => requestAnimationFrame(() => resolve(true))));
    const shown = await widths();
    assert.ok(shown.canvas >= 400, `${size} pt: the canvas is ${Math.round(shown.canvas)} px wide`);
    // The find box's example is never cut short ("Find e"): a shorter one stands in.
    const example = await page.evaluate(() => {
      const input = document.getElementById('search');
      const pen = document.createElement('canvas').getContext('2d');
      pen.font = getComputedStyle(input).font;
      return { text: input.placeholder, fits: pen.measureText(input.placeholder).width <= input.clientWidth };
    });
    assert.ok(example.fits, `${size} pt: "${example.text}" is cut short`);
  }
  await stepTextSize(page, 12);
  await page.waitForFunction(() => new Promise((resolve) => requestAnimationFrame(() => resolve(true))));
  assert.deepEqual(await widths(), plain, 'back at 12 pt the panes have their own widths again');
  await context.close();
});

test('the open view\'s tab is scrolled into the strip when another view opens', async () => {
  const { page, context } = await openSamplePage(running.browser, running.server.address, { viewport: { width: 1000, height: 620 } });
  await page.evaluate(async () => ruvekTest.setSnapshot(await ruvekTest.invoke('load_sample', { name: 'hr-vault' }), { resetView: true }));
  const last = await page.evaluate(() => ruvekTest.model().views.at(-1).name);
  const strip = await page.locator('#view-tabs').boundingBox();
  assert.ok((await page.locator('#view-tabs .diagram-tab').last().boundingBox()).x > strip.x + strip.width, 'the last tab starts out of sight');
  await page.keyboard.press('Control+K');
  await page.keyboard.type(last);
  await page.locator('.cmdk.palette .cmdk-row.active', { hasText: 'View' }).waitFor();
  await page.keyboard.press('Enter');
  await page.waitForFunction((name) => ruvekTest.currentView().name === name, last);
  const tab = await page.locator('#view-tabs .diagram-tab.active').boundingBox();
  assert.ok(tab.x >= strip.x && tab.x + tab.width <= strip.x + strip.width + 0.5, JSON.stringify({ tab, strip }));
  await context.close();
});

test('in present mode the "?" button leaves the slide counter alone', async () => {
  const { page, context } = await openSamplePage(running.browser, running.server.address, { viewport: { width: 1000, height: 620 } });
  await page.keyboard.press('F5');
  await page.locator('.present-caption .place').waitFor();
  assert.equal(await page.locator('#help-btn').isVisible(), false);
  await page.keyboard.press('Escape');
  await page.locator('.present-caption').waitFor({ state: 'detached' });
  assert.equal(await page.locator('#help-btn').isVisible(), true);
  await context.close();
});

// A dialog opens drawn as it stands and runs no transition, in it or behind it, until the user
// moves the pointer or presses a key: without a graphics card each frame of one (the first field's
// border turning blue as the focus lands in it, the splitter under the pointer fading as the page
// behind turns inert) drew the backdrop's blur again over the whole window, over a large view
// 55-90 ms a frame. The first key brings the fields' own transitions back.
test('every dialog opens without a transition in it or behind it, and after the first key a field takes the focus in its transition', async () => {
  const { page, context } = await openSamplePage(running.browser, running.server.address);
  await page.evaluate(() => {
    window.transitionsRun = [];
    document.addEventListener('transitionrun', (event) => {
      const where = event.target.closest?.('#dialog') ? 'in the dialog' : 'behind it';
      window.transitionsRun.push(`${where}: ${event.target.id || event.target.className || event.target.tagName.toLowerCase()}${event.pseudoElement} ${event.propertyName}`);
    }, true);
  });
  // What ran since the last look, once two frames and a field's transition have passed.
  const ran = () => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => resolve(window.transitionsRun.splice(0)), 200)))));
  for (const dialog of DIALOGS) {
    // The pointer rests on the left splitter, which it lights.
    await page.hover('#split-left');
    await ran();
    await openFromPalette(page, dialog);
    assert.deepEqual(await ran(), [], `${dialog.row}, as it opened`);
    await page.locator('#dialog .dialog-actions button', { hasText: new RegExp(`^${dialog.close}$`) }).last().click();
    await page.locator('#dialog').waitFor({ state: 'hidden' });
  }
  await openFromPalette(page, DIALOGS.find((dialog) => dialog.query === 'export pdf'));
  await ran();
  let field = '';
  for (let step = 0; step < 8 && !/^(select|input-text)$/.test(field); step += 1) {
    await page.keyboard.press('Tab');
    field = await page.evaluate(() => { const at = document.activeElement; return at.tagName === 'INPUT' ? `input-${at.type}` : at.tagName.toLowerCase(); });
  }
  assert.match(field, /^(select|input-text)$/, 'Tab reaches a field of the PDF dialog');
  assert.ok((await ran()).some((run) => run.startsWith('in the dialog') && run.endsWith('border-top-color')), `the ${field} took the focus without its transition`);
  await page.keyboard.press('Escape');
  await context.close();
});
