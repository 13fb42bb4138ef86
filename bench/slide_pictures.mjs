// Draws the slide pictures of the deck benchmark once, in headless Chromium through the browser
// door, exactly as the export dialog draws them (renderSlides): every view of stress:2500:8, the
// HR sample's views when this build has that sample, and the retail sample's views. Each model's deck goes to <folder> as
// one JSON file of {deck, slides}, the arguments export_pptx receives.
//
//   node bench/slide_pictures.mjs <folder> [path/to/ruvek] (default build-bench)
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const [folder, program] = process.argv.slice(2);
if (!folder) {
  console.error('usage: node bench/slide_pictures.mjs <folder> [path/to/ruvek]');
  process.exit(2);
}
process.env.RUVEK_PROGRAM ||= program || join(root, 'build-bench/src/app/ruvek');
const { startProgram, launchBrowser, openPage, waitReady } = await import(join(root, 'tests/pages/harness.mjs'));

mkdirSync(folder, { recursive: true });
const server = await startProgram();
const browser = await launchBrowser();
try {
  const { page } = await openPage(browser, server.address, { viewport: { width: 1440, height: 900 } });
  if ((await waitReady(page)) !== 'true') throw new Error('the page did not start');
  for (const [file, sample] of [
    ['stress', 'stress:2500:8'],
    ['hr', 'hr-vault'],
    ['retail', null],
  ]) {
    const deck = await page.evaluate(async (name) => {
      // A build without the HR sample refuses its name.
      const snapshot = await ruvekTest.invoke('load_sample', name ? { name } : {}).catch(() => null);
      if (!snapshot) return null;
      ruvekTest.setSnapshot(snapshot, { resetView: true });
      const started = performance.now();
      const slides = await ruvekTest.renderSlides(ruvekTest.model().views.map((view) => view.id));
      return { deck: ruvekTest.model().name, slides, drawMs: performance.now() - started };
    }, sample);
    if (!deck) continue;
    console.error(`${file}: ${deck.slides.length} slides drawn in ${deck.drawMs.toFixed(0)} ms`);
    delete deck.drawMs;
    writeFileSync(join(folder, `${file}.json`), JSON.stringify(deck));
  }
} finally {
  await browser.close();
  await server.stop();
}
