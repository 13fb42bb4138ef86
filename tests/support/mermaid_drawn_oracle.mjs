// What mermaid 11 draws of the diagrams in a JSON file ([{title, code}]), counted from the SVG
// it renders in headless Chromium: prints one line of JSON, an entry per diagram with the text
// of every drawn node (flowchart shapes, ER entities' names) and of every drawn line's label, one
// entry per line, empty for a line without a label.
// Usage: node mermaid_drawn_oracle.mjs charts.json
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { launchBrowser } from '../pages/harness.mjs';

const require = createRequire(import.meta.url);
const charts = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.setContent('<!doctype html><html><body></body></html>');
  await page.addScriptTag({ path: require.resolve('mermaid11/dist/mermaid.min.js') });
  const drawn = await page.evaluate(async (list) => {
    mermaid.initialize({ startOnLoad: false });
    const out = [];
    let count = 0;
    for (const chart of list) {
      const { svg } = await mermaid.render(`chart${++count}`, chart.code);
      const holder = document.createElement('div');
      holder.innerHTML = svg;
      document.body.appendChild(holder);
      const text = (element) => (element?.textContent ?? '').replace(/\s+/g, ' ').trim();
      const er = chart.code.includes('erDiagram');
      const nodes = [...holder.querySelectorAll('g.node')].map((node) =>
        er ? text(node.querySelector('.label.name, .name') ?? node.querySelector('.label')) : text(node));
      const lines = [...holder.querySelectorAll(er ? 'path.relationshipLine' : 'path.flowchart-link')];
      const labels = [...holder.querySelectorAll('g.edgeLabel')].map((label) => text(label));
      out.push({ title: chart.title, nodes, lines: lines.length, labels });
      holder.remove();
    }
    return out;
  }, charts);
  console.log(JSON.stringify(drawn));
} finally {
  await browser.close();
}
