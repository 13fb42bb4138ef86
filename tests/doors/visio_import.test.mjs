// A Visio drawing made at test time by another zip writer (jszip), handed to the browser mode of
// the real program as Base64: what the import brings in, the note it leads with, and one undo
// taking it all away again.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import JSZip from 'jszip';
import { openServedPage, startServe, stopServe } from './serve.mjs';

const work = mkdtempSync(join(tmpdir(), 'ruvek-visio-'));
let server;
let browser;
let page;

const main = 'xmlns="http://schemas.microsoft.com/office/visio/2012/main" ' +
  'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';
const rels = (body) =>
  `<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${body}</Relationships>`;
const shape = (id, text, pinX) =>
  `<Shape ID="${id}" Type="Shape"><Cell N="PinX" V="${pinX}"/><Cell N="PinY" V="4"/><Cell N="Width" V="1.5"/>` +
  `<Cell N="Height" V="0.75"/><Text>${text}</Text></Shape>`;

async function plantDrawing() {
  const zip = new JSZip();
  zip.file('[Content_Types].xml', '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>');
  zip.file('_rels/.rels', rels('<Relationship Id="rId1" Type="http://schemas.microsoft.com/visio/2010/relationships/document" Target="visio/document.xml"/>'));
  zip.file('visio/document.xml', `<VisioDocument ${main}/>`);
  zip.file('visio/_rels/document.xml.rels', rels('<Relationship Id="rId1" Type="http://schemas.microsoft.com/visio/2010/relationships/pages" Target="pages/pages.xml"/>'));
  zip.file('visio/pages/pages.xml', `<Pages ${main}><Page ID="0" Name="Plant floor"><PageSheet><Cell N="PageHeight" V="8.5"/></PageSheet><Rel r:id="rId1"/></Page></Pages>`);
  zip.file('visio/pages/_rels/pages.xml.rels', rels('<Relationship Id="rId1" Type="http://schemas.microsoft.com/visio/2010/relationships/page" Target="page1.xml"/>'));
  zip.file('visio/pages/page1.xml',
    `<PageContents ${main}><Shapes>${shape(1, 'Sensor gateway\n[Service: MQTT]', 2)}${shape(2, 'Historian', 6)}` +
    '<Shape ID="3"><Cell N="BeginX" V="2.75"/><Cell N="EndX" V="5.25"/><Text>writes readings</Text></Shape></Shapes>' +
    '<Connects><Connect FromSheet="3" FromCell="BeginX" ToSheet="1"/><Connect FromSheet="3" FromCell="EndX" ToSheet="2"/></Connects></PageContents>');
  return zip.generateAsync({ type: 'base64', compression: 'DEFLATE' });
}

before(async () => {
  server = startServe(process.env.RUVEK_PROGRAM, work);
  ({ browser, page } = await openServedPage(server));
});

after(async () => {
  await browser?.close();
  await stopServe(server);
  rmSync(work, { recursive: true, force: true });
});

test('a Visio drawing in Base64 becomes a view with its shapes and line, and one undo removes it all', async () => {
  const base64 = await plantDrawing();
  const outcome = await page.evaluate(async (base64) => {
    const before = await ruvekTest.bridge.invoke('snapshot', {});
    const reply = await ruvekTest.bridge.invoke('import_diagram_data', { name: 'Plant.vsdx', text: null, base64 });
    const undone = await ruvekTest.bridge.invoke('undo', {});
    const model = reply.snapshot.model;
    return {
      before: before.model,
      views: model.views.map((view) => view.name),
      elements: model.elements.map((element) => [element.id, element.name, element.kind, element.technology ?? '']),
      relationships: model.relationships.map((line) => [line.source, line.target, line.kind]),
      warnings: reply.stats.warnings,
      history: reply.snapshot.history.undo[0],
      after: undone.model,
    };
  }, base64);
  assert.ok(outcome.views.includes('Plant floor'), outcome.views.join(', '));
  assert.deepEqual(outcome.elements.find(([id]) => id === 'visio:plant/1'), ['visio:plant/1', 'Sensor gateway', 'service', 'MQTT']);
  assert.ok(outcome.elements.some(([id, name]) => id === 'visio:plant/2' && name === 'Historian'));
  // "writes readings" reads as a write, but the Historian is drawn as no data store, so the line
  // stays a plain use rather than raise a warning of the import's own making.
  assert.ok(outcome.relationships.some(([source, target, kind]) =>
    source === 'visio:plant/1' && target === 'visio:plant/2' && kind === 'uses'));
  assert.equal(outcome.warnings[0], 'Read 1 page(s) from Visio.');
  assert.equal(outcome.history, 'Import Plant (Visio)');
  assert.deepEqual(outcome.after, outcome.before);
});
