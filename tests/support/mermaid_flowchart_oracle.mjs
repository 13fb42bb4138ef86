// Mermaid 11's own parser over the flowchart examples of @mermaid-js/examples, for the schema
// import's comparison: prints one line of JSON, an entry per example with its title, its text,
// and the nodes (id and label) and links (ends and label) of mermaid's flowchart database.
// mermaid runs in headless Chromium from its browser bundle: its package wants a newer Node than
// Debian 12's, which runs this script.
// Usage: node mermaid_flowchart_oracle.mjs
import { createRequire } from 'node:module';
import { diagramData } from '@mermaid-js/examples';
import { launchBrowser } from '../pages/harness.mjs';

const require = createRequire(import.meta.url);
const charts = diagramData
  .filter((diagram) => diagram.id.startsWith('flowchart'))
  .flatMap((diagram) => diagram.examples.map((example) => ({ title: example.title, code: example.code })));
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.setContent('<!doctype html><html><body></body></html>');
  await page.addScriptTag({ path: require.resolve('mermaid11/dist/mermaid.min.js') });
  const read = await page.evaluate(async (list) => {
    mermaid.initialize({ startOnLoad: false });
    const out = [];
    for (const chart of list) {
      const diagram = await mermaid.mermaidAPI.getDiagramFromText(chart.code);
      const vertices = [...diagram.db.getVertices().values()].map((vertex) => ({ id: vertex.id, text: vertex.text ?? '' }));
      const edges = diagram.db.getEdges().map((edge) => ({ start: edge.start, end: edge.end, text: edge.text ?? '' }));
      out.push({ ...chart, vertices, edges });
    }
    return out;
  }, charts);
  console.log(JSON.stringify(read));
} finally {
  await browser.close();
}
