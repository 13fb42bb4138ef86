// axe-core's WCAG 2 A and AA rules over every part of the window of the light theme's check, at
// the largest text size in a small window (1000 × 620), reached with the text size keys.
import { testEveryRow } from './accessibility-rows.mjs';

testEveryRow({
  name: 'at 24 pt in 1000 × 620',
  viewport: { width: 1000, height: 620 },
  prepare: async (page) => {
    for (let guard = 0; guard < 12; guard += 1) {
      const size = await page.evaluate(() => ruvekTest.state.textSize);
      if (size >= 24) {
        // The diagram fitted again to the smaller canvas, so a box can be clicked.
        await page.locator('#canvas').focus();
        await page.keyboard.press('f');
        await page.waitForFunction(() => !ruvekTest.cameraGlide);
        return;
      }
      await page.keyboard.press('Control+Equal');
      await page.waitForFunction((before) => ruvekTest.state.textSize !== before, size);
    }
    throw new Error('the text size never reached 24 pt');
  },
});
