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
    const size = await page.evaluate(() => state.textSize);
    if (size === to) return;
    await page.keyboard.press(size < to ? 'Control+Equal' : 'Control+Minus');
    await page.waitForFunction((before) => state.textSize !== before, size);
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
