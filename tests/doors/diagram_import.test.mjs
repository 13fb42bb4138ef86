// A draw.io diagram pasted into the browser mode of the real program: what the import brings
// in, the note it leads with, and one undo taking it all away again.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openServedPage, startServe, stopServe } from './serve.mjs';

const work = mkdtempSync(join(tmpdir(), 'ruvek-diagram-'));
let server;
let browser;
let page;

const drawio = `<mxfile><diagram name="Page-1"><mxGraphModel><root><mxCell id="0"/><mxCell id="1" parent="0"/>
<mxCell id="7" value="Checkout" style="rounded=1;" vertex="1" parent="1"><mxGeometry x="10" y="20" width="120" height="60" as="geometry"/></mxCell>
<mxCell id="8" value="Orders DB" style="shape=cylinder3;" vertex="1" parent="1"><mxGeometry x="300" y="20" width="120" height="60" as="geometry"/></mxCell>
<mxCell id="9" value="writes orders" edge="1" parent="1" source="7" target="8"><mxGeometry relative="1" as="geometry"/></mxCell>
</root></mxGraphModel></diagram></mxfile>`;

before(async () => {
  server = startServe(process.env.RUVEK_PROGRAM, work);
  ({ browser, page } = await openServedPage(server));
});

after(async () => {
  await browser?.close();
  await stopServe(server);
  rmSync(work, { recursive: true, force: true });
});

test('a pasted draw.io diagram becomes a view and elements, and one undo removes it all', async () => {
  const outcome = await page.evaluate(async (text) => {
    const before = await ruvekTest.bridge.invoke('snapshot', {});
    const reply = await ruvekTest.bridge.invoke('import_diagram_data', { name: 'Order flow.drawio', text, base64: null });
    const undone = await ruvekTest.bridge.invoke('undo', {});
    return {
      before: before.model,
      views: reply.snapshot.model.views.map((view) => view.id),
      elements: reply.snapshot.model.elements.map((element) => element.id),
      warnings: reply.stats.warnings,
      history: reply.snapshot.history.undo[0],
      added: reply.summary.elements_added,
      after: undone.model,
    };
  }, drawio);
  assert.ok(outcome.views.includes('drawio-view:order-flow/0'), outcome.views.join(', '));
  assert.ok(outcome.elements.includes('drawio:order-flow/7'), outcome.elements.join(', '));
  assert.equal(outcome.warnings[0], 'Read 1 page(s) from draw.io.');
  assert.equal(outcome.history, 'Import Order flow (draw.io)');
  assert.equal(outcome.added, 2);
  assert.deepEqual(outcome.after, outcome.before);
});

test('Base64 as a data URL reads the same diagram; nothing given is refused', async () => {
  const outcome = await page.evaluate(async (text) => {
    const base64 = 'data:application/xml;base64,' + btoa(text);
    const reply = await ruvekTest.bridge.invoke('import_diagram_data', { name: 'Order flow.drawio', text: null, base64 });
    await ruvekTest.bridge.invoke('undo', {});
    const refused = await ruvekTest.bridge
      .invoke('import_diagram_data', { name: 'x.drawio', text: null, base64: null })
      .then(() => 'answered', (error) => error.message);
    return { elements: reply.snapshot.model.elements.map((element) => element.id), refused };
  }, drawio);
  assert.ok(outcome.elements.includes('drawio:order-flow/8'));
  assert.equal(outcome.refused, 'no diagram given');
});

const workspace = `workspace "Shop" {
    model {
        customer = person "Customer"
        shop = softwareSystem "Shop" {
            web = container "Web App" "" "React"
        }
        customer -> web "browses"
    }
    views {
        systemContext shop "context" {
            include *
        }
        container shop "Containers"
    }
}`;

const plantuml = `@startuml
title First
Person(customer, "Customer")
System(shop, "Shop")
Rel(customer, shop, "buys")
@enduml
@startuml
title Second
component api as "Order API"
@enduml`;

test('pasted Structurizr DSL and PlantUML texts become one view per view or block', async () => {
  const outcome = await page.evaluate(async ({ workspace, plantuml }) => {
    const read = async (name, text) => {
      const before = await ruvekTest.bridge.invoke('snapshot', {});
      const known = new Set(before.model.views.map((view) => view.id));
      const reply = await ruvekTest.bridge.invoke('import_diagram_data', { name, text, base64: null });
      const views = reply.snapshot.model.views.filter((view) => !known.has(view.id)).map((view) => view.name);
      return { views, note: reply.stats.warnings[0], history: reply.snapshot.history.undo[0] };
    };
    const dsl = await read('shop.dsl', workspace);
    const puml = await read('pasted', plantuml);
    const refused = await ruvekTest.bridge
      .invoke('import_diagram_data', { name: 'x.puml', text: "' nothing\n", base64: null })
      .then(() => 'answered', (error) => error.message);
    await ruvekTest.bridge.invoke('undo', {});
    await ruvekTest.bridge.invoke('undo', {});
    return { dsl, puml, refused };
  }, { workspace, plantuml });
  assert.deepEqual(outcome.dsl.views, ['context', 'Containers']);
  assert.equal(outcome.dsl.note, 'Read 2 page(s) from Structurizr DSL.');
  assert.equal(outcome.dsl.history, 'Import Shop (Structurizr DSL)');
  assert.deepEqual(outcome.puml.views, ['First', 'Second']);
  assert.equal(outcome.puml.note, 'Read 2 page(s) from PlantUML.');
  assert.equal(outcome.refused, 'no PlantUML elements found (C4-PlantUML macros or component/deployment declarations)');
});
