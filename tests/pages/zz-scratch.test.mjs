import { test } from 'node:test';
import { useProgram, openSamplePage } from '/work/wt/pages/tests/pages/harness.mjs';
const running = useProgram();
for (const [w, hh, size] of [[1000, 620, 12], [1400, 900, 24], [1100,700,12], [1440,900,12]]) test(`x ${w} ${size}`, async () => {
  const { page, context } = await openSamplePage(running.browser, running.server.address, { viewport: { width: w, height: hh } });
  for (let g = 0; g < 12; g += 1) { const s = await page.evaluate(() => state.textSize); if (s >= size) break; await page.keyboard.press('Control+Equal'); await page.waitForFunction((b) => state.textSize !== b, s); }
  const got = await page.evaluate(() => {
    const bar = document.querySelector('.toolbar');
    const zoom = parseFloat(getComputedStyle(document.documentElement).zoom || '1') * parseFloat(getComputedStyle(document.body).zoom || '1');
    const items = [...bar.children].map((c) => { const r = c.getBoundingClientRect(); return `${c.id || c.className}:${Math.round(r.left)}-${Math.round(r.right)}`; });
    const caret = document.querySelector('.split-menu .caret').getBoundingClientRect();
    return { zoom, inner: innerWidth, bar: [bar.scrollWidth, bar.clientWidth], caret: [caret.left, caret.width], items };
  });
  console.log(w, size, JSON.stringify(got));
  await context.close();
});
