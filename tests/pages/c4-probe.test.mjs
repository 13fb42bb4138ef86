// A solution architect's C4 files brought in through the File menu's import dialog, in headless
// Chromium through the real program's browser door, and what the page then shows of each: the
// tags of relationships, a tag that merely holds the word external, a container tagged Mobile,
// BiRel's two arrow heads, a Mermaid dynamic diagram's numbered order as the view's flow steps,
// and a short name resolved in its own system's scope.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { useProgram, openSample } from './harness.mjs';

const C4 = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'interchange', 'public', 'c4');
const fixture = (file) => readFileSync(join(C4, file), 'utf8');

const running = useProgram();

async function importThroughTheDialog(page, text, name) {
  await page.click('#file-btn');
  await page.click('.file-drop.show [data-cmd="import-diagram"]');
  await page.waitForSelector('#dialog[open] [data-field="diagram-text"]');
  await page.fill('[data-field="diagram-text"]', text);
  await page.fill('[data-field="diagram-name"]', name);
  await page.click('#dialog [data-action="import"]');
  // A reader's notes keep the dialog open; Escape closes it.
  await page.waitForFunction(
    () => !document.getElementById('dialog').open || ['ok', 'err'].includes(document.querySelector('#dialog .status-line')?.dataset.kind),
  );
  const status = await page.$eval('#dialog .status-line', (line) => ({ kind: line.dataset.kind, text: line.textContent })).catch(() => null);
  assert.notEqual(status?.kind, 'err', status?.text);
  if (await page.evaluate(() => document.getElementById('dialog').open)) await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('dialog').open);
}

// What the model and the current view hold of the imported names: each element's kind and tags,
// each relationship by the names of its ends with its tags and arrows, and the lines drawn.
function shown(page, names) {
  return page.evaluate((wanted) => {
    const byId = new Map(ruvekTest.model().elements.map((element) => [element.id, element]));
    const nameOf = (id) => byId.get(id)?.name;
    const ours = (id) => wanted.includes(nameOf(id));
    const elements = {};
    for (const element of ruvekTest.model().elements) {
      if (!wanted.includes(element.name)) continue;
      const box = document.querySelector(`#layer-nodes .node[data-id="${CSS.escape(element.id)}"]`);
      elements[element.name] = {
        kind: element.kind,
        tags: [...(element.tags || [])].sort(),
        drawn: Boolean(box),
        // A card is outlined dashed; a C4 box says it in its kind line ("[External Software system]").
        external: Boolean(box?.querySelector('[style*="stroke-dasharray"]')) || /\[External /.test(box?.textContent || ''),
      };
    }
    const relationships = ruvekTest.model()
      .relationships.filter((line) => ours(line.source) && ours(line.target))
      .map((line) => {
        const drawn = document.querySelector(`#layer-edges .edge[data-rel="${CSS.escape(line.id)}"], .edge[data-rel="${CSS.escape(line.id)}"]`);
        return {
          line: `${nameOf(line.source)} -> ${nameOf(line.target)} ${line.label}`,
          tags: line.properties?.tags || '',
          arrows: line.properties?.['style.arrow'] || '',
          heads: drawn ? drawn.querySelectorAll('path.arrow').length : 0,
        };
      })
      .sort((a, b) => a.line.localeCompare(b.line));
    const issues = (ruvekTest.state.snap?.issues || [])
      .filter((issue) => (issue.rule === 'nesting' || issue.rule === 'viewpoint') && ours(issue.element))
      .map((issue) => issue.message);
    return { elements, relationships, issues };
  }, names);
}

// Clicks the middle of a drawn line and answers the inspector's Arrows choice for it.
async function arrowsChosenOnTheLine(page, source, target) {
  const point = await page.evaluate(([from, to]) => {
    const id = (name) => ruvekTest.model().elements.find((element) => element.name === name)?.id;
    const line = ruvekTest.model().relationships.find((rel) => rel.source === id(from) && rel.target === id(to));
    const path = document.querySelector(`.edge[data-rel="${CSS.escape(line.id)}"] path.edge-hit`);
    const at = path.getPointAtLength(path.getTotalLength() * 0.3);
    const screen = new DOMPoint(at.x, at.y).matrixTransform(path.getScreenCTM());
    return { x: screen.x, y: screen.y, id: line.id };
  }, [source, target]);
  await page.mouse.click(point.x, point.y);
  await page.waitForFunction((chosen) => ruvekTest.state.selection?.type === 'relationship' && ruvekTest.state.selection.id === chosen, point.id);
  return page.inputValue('#inspector [data-field="style.arrow"], [data-field="style.arrow"]');
}

const cases = [
  {
    what: 'a Structurizr workspace keeps its relationships\' tags, and a tag that holds "external" makes nothing external',
    name: 'Rel tags',
    text: fixture('rel-tags-props.dsl'),
    names: ['Web', 'API', 'Events', 'Billing'],
    check: (seen) => {
      assert.deepEqual(
        seen.relationships.map(({ line, tags }) => `${line}: ${tags}`),
        ['API -> Billing Bills via: Async', 'API -> Events Publishes to: Async,Critical', 'Web -> API Calls: Sync'],
      );
      assert.deepEqual(seen.elements.Billing.tags, ['NotExternal']);
      assert.equal(seen.elements.Billing.external, false);
    },
  },
  {
    what: 'only the whole tag External marks an element external, and its box says so',
    name: 'External tags',
    text: `workspace {
  model {
    shop = softwareSystem "Shop"
    billing = softwareSystem "Billing" "" "NotExternal"
    store = softwareSystem "Store" "" "dbExternal"
    payments = softwareSystem "Payments" "" "External"
    shop -> billing "Bills via"
    shop -> store "Stores in"
    shop -> payments "Pays through"
  }
  views {
    systemLandscape "Landscape" {
      include *
    }
  }
}
`,
    names: ['Billing', 'Store', 'Payments'],
    check: (seen) => {
      assert.deepEqual(
        Object.entries(seen.elements)
          .map(([name, { drawn, external, tags }]) => `${name}: ${drawn ? 'drawn' : 'not drawn'} ${external ? 'as external' : 'as ours'}, tagged ${tags.join(' ')}`)
          .sort(),
        ['Billing: drawn as ours, tagged NotExternal', 'Payments: drawn as external, tagged external', 'Store: drawn as ours, tagged dbExternal'],
      );
    },
  },
  {
    what: 'a container tagged Mobile stays a container and raises none of the program\'s nesting or viewpoint warnings',
    name: 'Mobile kind',
    text: fixture('mobile-kind.dsl'),
    names: ['Mobile App', 'API'],
    check: (seen) => {
      assert.equal(seen.elements['Mobile App'].kind, 'container');
      assert.equal(seen.elements['Mobile App'].drawn, true);
      assert.deepEqual(seen.issues, []);
    },
  },
  {
    what: 'C4-PlantUML BiRel is one line with a head at each end, its $tags and a database\'s $tags kept, dbExternal not external',
    name: 'BiRel tags',
    text: fixture('birel-tags.puml'),
    names: ['A', 'B'],
    check: async (seen, page) => {
      assert.deepEqual(seen.relationships, [
        { line: 'A -> B reads/writes', tags: '', arrows: 'both', heads: 2 },
        { line: 'B -> A notifies', tags: 'async', arrows: '', heads: 1 },
      ]);
      assert.deepEqual(seen.elements.B.tags, ['dbExternal']);
      assert.equal(seen.elements.B.external, false);
      assert.equal(await arrowsChosenOnTheLine(page, 'A', 'B'), 'both');
    },
  },
  {
    what: 'a Mermaid C4Dynamic diagram lists its steps in the order of their numbers in the view inspector',
    name: 'Dynamic order',
    text: fixture('dynamic-order.mmd'),
    names: ['A', 'B', 'C'],
    check: async (seen, page) => {
      assert.deepEqual(seen.relationships.map(({ line }) => line), ['A -> B first call', 'B -> C second call']);
      // Nothing selected: the inspector is the view's, and its Flow steps section is open.
      await page.keyboard.press('Escape');
      await page.waitForSelector('#inspector .step-row');
      const rows = await page.$$eval('#inspector .step-row', (list) =>
        list.map((row) => {
          const [from, to] = [...row.querySelectorAll('select')].map((select) => select.selectedOptions[0]?.textContent);
          return `${row.querySelector('.step-n').textContent}. ${from} -> ${to} ${row.querySelector('.step-label').value}`;
        }),
      );
      assert.deepEqual(rows, ['1. A -> B first call', '2. B -> C second call']);
    },
  },
  {
    what: 'under !identifiers hierarchical a short name means the element of the system it is written in',
    name: 'Hierarchical scope',
    text: fixture('hier-scope.dsl'),
    names: ['Alpha', 'Alpha API', 'Alpha DB', 'Beta', 'Beta API'],
    check: (seen) => {
      assert.deepEqual(seen.relationships, [{ line: 'Alpha API -> Alpha DB Reads', tags: '', arrows: '', heads: 1 }]);
    },
  },
];

for (const c of cases) {
  test(c.what, async () => {
    const { page, context } = await openSample(running.browser, running.server.address);
    await importThroughTheDialog(page, c.text, c.name);
    await page.waitForFunction(() => document.querySelectorAll('#layer-nodes .node').length > 0);
    await c.check(await shown(page, c.names), page);
    await context.close();
  });
}
