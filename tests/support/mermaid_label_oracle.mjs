// Mermaid's own drawing of charts: renders each .mmd file of a folder in headless Chromium with
// the mermaid package the text checks use, and prints one line of JSON: for each file, the text
// a reader sees in every node, subgraph and edge label (markup gone, entities decoded), or the
// error that made mermaid refuse the chart.
// Usage: node mermaid_label_oracle.mjs <folder>
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { createRequire } from 'node:module';
import { launchBrowser } from '../pages/harness.mjs';

const require = createRequire(import.meta.url);
const folder = process.argv[2];
const charts = readdirSync(folder)
  .filter((name) => name.endsWith('.mmd'))
  .sort()
  .map((name) => ({ name, code: readFileSync(join(folder, name), 'utf8') }));
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.setContent('<!doctype html><html><body></body></html>');
  await page.addScriptTag({ path: require.resolve('mermaid/dist/mermaid.min.js') });
  const drawn = await page.evaluate(async (list) => {
    mermaid.initialize({ startOnLoad: false });
    const out = {};
    let count = 0;
    for (const chart of list) {
      try {
        const { svg } = await mermaid.render(`chart${count++}`, chart.code);
        const holder = document.createElement('div');
        holder.innerHTML = svg;
        const labels = [...holder.querySelectorAll('span.nodeLabel, span.edgeLabel')].map((label) => label.textContent);
        out[chart.name] = { labels };
      } catch (error) {
        out[chart.name] = { error: String(error.message || error).split('\n')[0] };
      }
    }
    return out;
  }, charts);
  console.log(JSON.stringify(drawn));
} finally {
  await browser.close();
}
