// A page on a small model made through the back end, for the page tests of the portfolio and
// governance features: `elements` [{kind, name, properties, description, technology, columns, parent (a name)}] on one
// view (none when `noView`), `rels` [{kind, from, to}] by name, the model named `name`. Every
// question the page asks is answered yes and kept in `questions`.
import assert from 'node:assert/strict';
import { openPage, waitReady } from './harness.mjs';

export async function modelFixturePage(running, { elements, rels = [], noView = false, name = 'Shop' }) {
  const opened = await openPage(running.browser, running.server.address);
  assert.equal(await waitReady(opened.page), 'true');
  const questions = [];
  opened.page.on('dialog', (dialog) => {
    questions.push(dialog.message());
    dialog.accept();
  });
  const ids = await opened.page.evaluate(async ({ elements, rels, noView, name }) => {
    await ruvekTest.invoke('new_model', {});
    const add = async (op) => (await ruvekTest.invoke('apply', { op })).created;
    await add({ op: 'update_model', name });
    // A new model starts with a view of its own; a fixture without views takes it away.
    if (noView) {
      for (const { id } of (await ruvekTest.invoke('snapshot', {})).model.views) await add({ op: 'delete_view', id });
    }
    const view = noView ? null : await add({ op: 'add_view', name: 'Fixture', viewpoint: 'custom' });
    const byName = {};
    let i = 0;
    for (const e of elements) {
      const patch = {};
      if (e.properties) patch.properties = e.properties;
      if (e.description) patch.description = e.description;
      if (e.technology) patch.technology = e.technology;
      if (e.columns) patch.columns = e.columns;
      byName[e.name] = await add({
        op: 'add_element', kind: e.kind, name: e.name, view, x: (i % 6) * 260, y: Math.floor(i / 6) * 200, parent: null,
        patch: Object.keys(patch).length ? patch : null,
      });
      i += 1;
    }
    for (const e of elements) {
      if (e.parent) await add({ op: 'update_element', id: byName[e.name], patch: { parent: byName[e.parent] } });
    }
    for (const r of rels) await add({ op: 'add_relationship', kind: r.kind, source: byName[r.from], target: byName[r.to], label: '' });
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
    return byName;
  }, { elements, rels, noView, name });
  opened.traffic.length = 0;
  return { ...opened, ids, questions };
}

// How many steps the window can undo.
export const undoDepth = (page) => page.evaluate(() => ruvekTest.state.snap.history.undo.length);
