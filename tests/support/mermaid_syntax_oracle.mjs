// Mermaid's own parse of the diagrams in a JSON file ([{title, code}]), with mermaid 11 and
// mermaid 12 each in a page of headless Chromium: prints one line of JSON, per version an entry
// per diagram. A flowchart gives its nodes (id, label), links (ends, label, whether drawn) and
// subgraphs (id, title); an ER diagram its entities (name, alias, attribute names) and
// relationships (the two entity names and the label).
// Usage: node mermaid_syntax_oracle.mjs charts.json
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { launchBrowser } from '../pages/harness.mjs';

const require = createRequire(import.meta.url);
const charts = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const bundles = { 11: require.resolve('mermaid11/dist/mermaid.min.js'), 12: require.resolve('mermaid/dist/mermaid.min.js') };
const browser = await launchBrowser();
try {
  const out = {};
  for (const [version, bundle] of Object.entries(bundles)) {
    const page = await browser.newPage();
    await page.setContent('<!doctype html><html><body></body></html>');
    await page.addScriptTag({ path: bundle });
    out[version] = await page.evaluate(async (list) => {
      mermaid.initialize({ startOnLoad: false });
      const read = [];
      for (const chart of list) {
        const diagram = await mermaid.mermaidAPI.getDiagramFromText(chart.code);
        const db = diagram.db;
        if (db.getVertices) {
          read.push({
            title: chart.title,
            vertices: [...db.getVertices().values()].map((vertex) => ({ id: vertex.id, text: vertex.text ?? '' })),
            edges: db.getEdges().map((edge) => ({
              start: edge.start, end: edge.end, text: edge.text ?? '', drawn: edge.stroke !== 'invisible',
            })),
            subgraphs: db.getSubGraphs().map((subgraph) => ({ id: subgraph.id, title: subgraph.title ?? '' })),
          });
          continue;
        }
        const entities = [...db.getEntities().entries()];
        const nameOf = new Map(entities.map(([name, entity]) => [entity.id ?? name, name]));
        read.push({
          title: chart.title,
          entities: entities.map(([name, entity]) => ({
            name, alias: entity.alias ?? '', attributes: (entity.attributes ?? []).map((attribute) => attribute.name),
          })),
          relationships: db.getRelationships().map((relationship) => ({
            from: nameOf.get(relationship.entityA) ?? relationship.entityA,
            to: nameOf.get(relationship.entityB) ?? relationship.entityB,
            label: relationship.roleA ?? '',
          })),
        });
      }
      return read;
    }, charts);
    await page.close();
  }
  console.log(JSON.stringify(out));
} finally {
  await browser.close();
}
