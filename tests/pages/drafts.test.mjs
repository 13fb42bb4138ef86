// Drafts and change reports in headless Chromium through the real program's browser door: the
// Drafts dialog, the draft bar, the review of a draft with its conflicts, the review switch, the
// marks of a comparison on the diagram, and the plain-text report.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useProgram, openPage, openSample, waitReady } from './harness.mjs';

const running = useProgram();

async function samplePage(options = {}) {
  const opened = await openSample(running.browser, running.server.address, options);
  opened.page.on('dialog', (dialog) => dialog.accept());
  return opened;
}

function sent(traffic, command) {
  return traffic.filter((entry) => entry.command === command).map((entry) => entry.args);
}

// The page sends some commands on its own time; the record is read off the wire.
async function waitForSent(traffic, command) {
  for (let waited = 0; waited < 10000; waited += 50) {
    if (sent(traffic, command).length) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.fail(`${command} was never sent`);
}

async function toastText(page) {
  await page.waitForSelector('#toast.show');
  return page.textContent('#toast');
}

// The fixture: `count` elements that a draft named `name` and the model then both rename, each
// in its own way, so that applying meets `count` conflicts. The page gets the document after.
async function conflictingDraft(page, { count, name }) {
  await page.evaluate(
    async ({ total, draftName }) => {
      await ruvekTest.invoke('new_model', {});
      const adds = [];
      for (let i = 0; i < total; i += 1) adds.push({ op: 'add_element', kind: 'service', name: `Service ${i}` });
      await ruvekTest.invoke('apply', { op: { op: 'batch', ops: adds, label: 'Add' } });
      const ids = (await ruvekTest.invoke('snapshot', {})).model.elements.map((element) => element.id);
      const rename = (suffix) => ({
        op: { op: 'batch', label: 'Rename', ops: ids.map((id, i) => ({ op: 'update_element', id, patch: { name: `Service ${i} ${suffix}` } })) },
      });
      await ruvekTest.invoke('draft_new', { name: draftName, note: 'why' });
      await ruvekTest.invoke('apply', rename('(draft)'));
      await ruvekTest.invoke('draft_close', {});
      await ruvekTest.invoke('apply', rename('(model)'));
      ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
    },
    { total: count, draftName: name },
  );
}

describe('the Drafts dialog and the bar', () => {
  test('a model without drafts shows the hint, no bar and no frame', async () => {
    const { page, context } = await samplePage();
    await page.evaluate(() => ruvekTest.draftsDialog());
    const hint = await page.textContent('#dialog .draft-list');
    assert.match(hint, /^No drafts\. A draft is a copy of the model to try a change on/);
    assert.equal(await page.isHidden('#draft-bar'), true);
    assert.equal(await page.evaluate(() => document.getElementById('canvas-wrapper').classList.contains('in-draft')), false);
    await context.close();
  });

  test('starting a draft with a blank name opens "Draft 1", shows the bar and frames the canvas', async () => {
    const { page, traffic, context } = await samplePage();
    await page.evaluate(() => ruvekTest.draftsDialog());
    await page.fill('#dialog input[placeholder="e.g. Move orders to Kafka"]', '   ');
    await page.click('#dialog button:has-text("Start a draft")');
    assert.equal(await toastText(page), 'Editing draft “Draft 1”. The model is unchanged until you apply it.');
    assert.deepEqual(sent(traffic, 'draft_new'), [{ name: '', note: '' }]);
    await page.waitForSelector('#draft-bar:not([hidden])');
    assert.equal(await page.textContent('#draft-bar .draft-name'), 'Draft: Draft 1');
    assert.equal(await page.evaluate(() => document.getElementById('canvas-wrapper').classList.contains('in-draft')), true);
    await page.waitForFunction(() => document.getElementById('canvas-wrapper').style.getPropertyValue('--draft-h') !== '');

    await page.click('#draft-bar button:has-text("Back to model")');
    await page.waitForSelector('#draft-bar', { state: 'hidden' });
    assert.equal(await toastText(page), 'Back to the model. The draft keeps its changes.');
    await context.close();
  });

  test('a row painted for one draft does not act on the draft that took its place', async () => {
    const { page, traffic, context } = await samplePage();
    await page.evaluate(async () => {
      await ruvekTest.invoke('draft_new', { name: 'First', note: '' });
      await ruvekTest.invoke('draft_new', { name: 'Second', note: '' });
      ruvekTest.setSnapshot(await ruvekTest.invoke('draft_close', {}));
      ruvekTest.draftsDialog();
    });
    // "First" is discarded behind the dialog's back: "Second" now sits where "First" was painted.
    await page.evaluate(() => ruvekTest.invoke('draft_discard', { index: 0 }));
    await page.click('#dialog .draft-row:first-child button:has-text("Open")');
    await page.waitForSelector('#toast.show.error');
    assert.equal(await page.textContent('#toast'), 'that draft is gone');
    const opened = sent(traffic, 'draft_open');
    assert.equal(opened.length, 1);
    assert.equal(opened[0].name, 'First');
    assert.ok(opened[0].created_at);
    assert.equal(await page.evaluate(async () => (await ruvekTest.invoke('snapshot', {})).draft), null);
    await context.close();
  });

  test('draft names and notes stay text, whatever markup they hold', async () => {
    const { page, context } = await samplePage();
    await page.evaluate(async () => {
      ruvekTest.setSnapshot(await ruvekTest.invoke('draft_new', { name: '<img src=x onerror="window.hit=1">', note: '<b>bold</b>' }));
      ruvekTest.setSnapshot(await ruvekTest.invoke('draft_close', {}));
      ruvekTest.draftsDialog();
    });
    const row = await page.evaluate(() => {
      const first = document.querySelector('#dialog .draft-row');
      return { images: first.querySelectorAll('img').length, bold: first.querySelectorAll('.d b').length, text: first.textContent, hit: window.hit };
    });
    assert.deepEqual([row.images, row.bold, row.hit], [0, 0, undefined]);
    assert.match(row.text, /<img src=x/);
    await context.close();
  });
});

describe('reviewing and applying', () => {
  test('"Changed in both (60)" lists 50 and the model winning gives the exact toast', async () => {
    const { page, traffic, context } = await samplePage();
    await conflictingDraft(page, { count: 60, name: 'Move orders to Kafka' });
    await page.evaluate(() => ruvekTest.reviewDraft(0));
    await page.waitForSelector('#dialog .breaking');
    assert.equal(await page.textContent('#dialog .breaking > b'), 'Changed in both (60)');
    assert.equal(await page.locator('#dialog .breaking li').count(), 50);
    assert.equal(await page.textContent('#dialog h3'), 'Draft: Move orders to Kafka');
    assert.equal(await page.isVisible('#dialog button:has-text("Open the draft")'), true);
    await page.selectOption('#dialog .breaking select', 'model');
    await page.click('#dialog button:has-text("Apply to the model")');
    assert.equal(await toastText(page), 'Applied “Move orders to Kafka”; 60 conflicts kept the model’s version. Undo to take it back.');
    const applied = sent(traffic, 'draft_apply');
    assert.equal(applied[0].preferDraft, false);
    assert.equal(await page.evaluate(() => ruvekTest.model().elements[0].name), 'Service 0 (model)');
    await context.close();
  });

  test('the bar applies with the draft winning, and one conflict is singular', async () => {
    const { page, context } = await samplePage();
    await conflictingDraft(page, { count: 1, name: 'Rename' });
    await page.evaluate(async () => ruvekTest.setSnapshot(await ruvekTest.invoke('draft_open', { index: 0 })));
    await page.click('#draft-bar button:has-text("Apply")');
    assert.equal(await toastText(page), 'Applied “Rename”; 1 conflict kept the draft’s version. Undo to take it back.');
    await page.waitForSelector('#draft-bar', { state: 'hidden' });
    assert.equal(await page.evaluate(() => ruvekTest.model().elements[0].name), 'Service 0 (draft)');
    // The open draft's review offers no "Open the draft".
    await page.evaluate(async () => {
      ruvekTest.setSnapshot(await ruvekTest.invoke('draft_new', { name: 'Again', note: '' }));
      await ruvekTest.reviewDraft(0);
    });
    await page.waitForSelector('#dialog h3:has-text("Draft: Again")');
    assert.equal(await page.locator('#dialog button:has-text("Open the draft")').count(), 0);
    assert.equal(await page.textContent('#dialog p.hint >> nth=1'), 'The draft changes nothing in the model.');
    await context.close();
  });

  test('a rename in the draft against a new description in the model: the review names both values and the one applying drops', async () => {
    const { page, context } = await samplePage();
    const id = await page.evaluate(async () => {
      await ruvekTest.invoke('new_model', {});
      const view = (await ruvekTest.invoke('snapshot', {})).model.views[0].id;
      const reply = await ruvekTest.invoke('apply', {
        op: { op: 'add_element', kind: 'container', name: 'Notifier', view, x: 200, y: 200, parent: null, patch: { description: 'Sends mail' } },
      });
      ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
      return reply.created;
    });
    const box = async () => {
      const drawn = await page.locator(`#layer-nodes .node[data-id="${id}"] .card-bg, #layer-nodes .node[data-id="${id}"] .c4-bg`).first().boundingBox();
      return [drawn.x + drawn.width / 2, drawn.y + drawn.height / 2];
    };
    const typeInto = async (field, text) => {
      await page.mouse.click(...(await box()));
      await page.click(`#inspector [data-field="${field}"]`);
      await page.keyboard.press('Control+a');
      await page.keyboard.type(text);
      await page.keyboard.press('Tab');
      await page.waitForFunction(
        ({ element, key, value }) => ruvekTest.model().elements.find((candidate) => candidate.id === element)?.[key] === value,
        { element: id, key: field, value: text },
      );
    };
    const openDrafts = async () => {
      await page.click('#model-btn');
      await page.click('.fd-item[data-cmd="drafts"]');
      await page.waitForSelector('#dialog .draft-list');
    };

    await openDrafts();
    await page.click('#dialog input[placeholder="e.g. Move orders to Kafka"]');
    await page.keyboard.type('Rename');
    await page.click('#dialog button:has-text("Start a draft")');
    await page.waitForSelector('#draft-bar:not([hidden])');
    await typeInto('name', 'Alerts');
    await typeInto('technology', 'Kafka');
    await page.click('#draft-bar button:has-text("Back to model")');
    await page.waitForSelector('#draft-bar', { state: 'hidden' });
    await typeInto('description', 'Sends mail and SMS');

    await openDrafts();
    await page.click('#dialog .draft-row button:has-text("Review")');
    await page.waitForSelector('#dialog .breaking .conflict-fields');
    const review = await page.evaluate(() => ({
      fields: [...document.querySelectorAll('#dialog .conflict-fields tr')].map((row) => [...row.children].map((cell) => cell.textContent)),
      dropped: document.querySelector('#dialog .conflict-dropped').textContent,
      changed: document.querySelector('#dialog .change-row').textContent,
    }));
    assert.deepEqual(review.fields, [
      ['Name', 'Draft: “Alerts”', 'Model: “Notifier”'],
      ['Technology', 'Draft: “Kafka”', 'Model: (empty)'],
      ['Description', 'Draft: “Sends mail”', 'Model: “Sends mail and SMS”'],
    ]);
    assert.equal(review.dropped, 'Applying drops the model’s description “Sends mail and SMS”.');
    assert.equal(
      review.changed,
      'Alerts renamed from Notifier, technology changed, description changed' +
        'Name: “Notifier” → “Alerts”Technology: (empty) → “Kafka”Description: “Sends mail and SMS” → “Sends mail”',
    );
    await page.selectOption('#dialog .breaking select', 'model');
    assert.equal(await page.textContent('#dialog .conflict-dropped'), 'Applying drops the draft’s name “Alerts”, technology “Kafka”.');
    await page.selectOption('#dialog .breaking select', 'draft');

    await page.click('#dialog button:has-text("Apply to the model")');
    // The toast of leaving the draft may still be showing: wait for the one the apply brings.
    const appliedToast = 'Applied “Rename”; 1 conflict kept the draft’s version. Undo to take it back.';
    await page.waitForFunction((text) => document.querySelector('#toast.show')?.textContent === text, appliedToast);
    const applied = await page.evaluate((element) => {
      const found = ruvekTest.model().elements.find((candidate) => candidate.id === element);
      return [found.name, found.technology, found.description];
    }, id);
    assert.deepEqual(applied, ['Alerts', 'Kafka', 'Sends mail']);
    await context.close();
  });

  test('an element the model gained after the draft began is not reported as removed', async () => {
    const { page, context } = await samplePage();
    const diff = await page.evaluate(async () => {
      await ruvekTest.invoke('draft_new', { name: 'Plan', note: '' });
      await ruvekTest.invoke('draft_close', {});
      await ruvekTest.invoke('apply', { op: { op: 'add_element', kind: 'service', name: 'Later' } });
      return (await ruvekTest.invoke('draft_compare', { index: 0 })).diff;
    });
    assert.deepEqual(diff.removed, []);
    await context.close();
  });

  // A draft that only relabelled a line was reviewed as one that changes nothing, and a removed
  // line was only counted; each side adding a box to one view was a conflict that dropped one.
  test('the review names a relabelled and a removed line, and boxes added on both sides are no conflict', async () => {
    const { page, context } = await samplePage();
    await page.evaluate(async () => {
      await ruvekTest.invoke('new_model', {});
      const view = (await ruvekTest.invoke('snapshot', {})).model.views[0].id;
      const add = async (name, x) =>
        (await ruvekTest.invoke('apply', { op: { op: 'add_element', kind: 'service', name, view, x, y: 100, parent: null } })).created;
      const shop = await add('Shop', 100);
      const stock = await add('Stock', 400);
      const link = async (label) => (await ruvekTest.invoke('apply', { op: { op: 'add_relationship', kind: 'uses', source: shop, target: stock, label } })).created;
      const kept = await link('reads');
      const gone = (await ruvekTest.invoke('apply', { op: { op: 'add_relationship', kind: 'calls', source: stock, target: shop, label: 'notifies' } })).created;
      await ruvekTest.invoke('draft_new', { name: 'Relabel', note: '' });
      await ruvekTest.invoke('apply', { op: { op: 'update_relationship', id: kept, patch: { label: 'reads stock levels' } } });
      await ruvekTest.invoke('apply', { op: { op: 'delete_relationship', id: gone } });
      await ruvekTest.invoke('apply', { op: { op: 'add_element', kind: 'service', name: 'Drafted', view, x: 100, y: 400, parent: null } });
      await ruvekTest.invoke('draft_close', {});
      await ruvekTest.invoke('apply', { op: { op: 'add_element', kind: 'service', name: 'Modelled', view, x: 400, y: 400, parent: null } });
      ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
    });
    await page.click('#model-btn');
    await page.click('.fd-item[data-cmd="drafts"]');
    await page.waitForSelector('#dialog .draft-list');
    await page.click('#dialog .draft-row button:has-text("Review")');
    await page.waitForSelector('#dialog h3:has-text("Draft: Relabel")');
    assert.equal(await page.locator('#dialog .breaking').count(), 0);
    assert.equal(await page.textContent('#dialog p.hint >> nth=1'), '1 added, 1 link gone, 1 link changed');
    const links = await page.evaluate(() =>
      [...document.querySelectorAll('#dialog .change-group')]
        .filter((group) => group.querySelector('summary').textContent.startsWith('Links'))
        .flatMap((group) => [...group.querySelectorAll('.change-row')].map((row) => row.textContent)),
    );
    assert.deepEqual(links, [
      'Shop → Stock “reads stock levels” changed: label changedLabel: “reads” → “reads stock levels”',
      'Stock → Shop “notifies” gone',
    ]);
    await context.close();
  });
});

describe('layout in a review', () => {
  // The view of a new model with Writer and Reader on it; the draft's steps run inside a draft,
  // the model's after it: { move: 'Writer', x, y } moves a box, { add: 'API', x } adds one.
  async function layoutDraft(page, draftSteps, modelSteps) {
    await page.evaluate(
      async ({ inDraft, inModel }) => {
        await ruvekTest.invoke('new_model', {});
        const view = (await ruvekTest.invoke('snapshot', {})).model.views[0].id;
        const add = async (name, x) =>
          (await ruvekTest.invoke('apply', { op: { op: 'add_element', kind: 'service', name, view, x, y: 100, parent: null } })).created;
        const ids = { Writer: await add('Writer', 100), Reader: await add('Reader', 400) };
        const run = async (steps) => {
          for (const step of steps) {
            if (step.add) await add(step.add, step.x);
            else await ruvekTest.invoke('apply', { op: { op: 'move_nodes', view, moves: [{ element: ids[step.move], x: step.x, y: step.y }] } });
          }
        };
        await ruvekTest.invoke('draft_new', { name: 'Layout', note: '' });
        await run(inDraft);
        await ruvekTest.invoke('draft_close', {});
        await run(inModel);
        ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
      },
      { inDraft: draftSteps, inModel: modelSteps },
    );
  }

  async function openReview(page) {
    await page.click('#model-btn');
    await page.click('.fd-item[data-cmd="drafts"]');
    await page.waitForSelector('#dialog .draft-list');
    await page.click('#dialog .draft-row button:has-text("Review")');
    await page.waitForSelector('#dialog h3:has-text("Draft: Layout")');
  }

  const layoutRows = (page) =>
    page.evaluate(() =>
      [...document.querySelectorAll('#dialog .change-group')]
        .filter((group) => group.querySelector('summary').textContent.startsWith('Layout'))
        .flatMap((group) => [...group.querySelectorAll('.change-row')].map((row) => row.textContent)),
    );

  test('a draft that only moves a box lists the move, and applying carries it', async () => {
    const { page, context } = await samplePage();
    await layoutDraft(page, [{ move: 'Reader', x: 460, y: 220 }], []);
    await openReview(page);
    assert.equal(await page.textContent('#dialog p.hint >> nth=1'), '1 view rearranged');
    const viewName = await page.evaluate(() => ruvekTest.currentView().name);
    assert.deepEqual(await layoutRows(page), [`${viewName}: moved Reader`]);
    await page.click('#dialog button:has-text("Apply to the model")');
    assert.match(await toastText(page), /^Applied “Layout”/);
    const reader = await page.evaluate(() => {
      const view = ruvekTest.currentView();
      const id = ruvekTest.model().elements.find((element) => element.name === 'Reader').id;
      const node = view.nodes.find((candidate) => candidate.element === id);
      return [node.x, node.y];
    });
    assert.deepEqual(reader, [460, 220]);
    await context.close();
  });

  test('a box the draft adds and one the model moves are no conflict, and applying keeps both', async () => {
    const { page, context } = await samplePage();
    await layoutDraft(page, [{ add: 'API', x: 700 }], [{ move: 'Writer', x: 100, y: 320 }]);
    await openReview(page);
    assert.equal(await page.locator('#dialog .breaking').count(), 0);
    await page.click('#dialog button:has-text("Apply to the model")');
    assert.match(await toastText(page), /^Applied “Layout”/);
    const boxes = await page.evaluate(() => {
      const view = ruvekTest.currentView();
      const name = (id) => ruvekTest.model().elements.find((element) => element.id === id)?.name;
      return view.nodes.map((node) => `${name(node.element)} ${node.x},${node.y}`).sort();
    });
    assert.ok(boxes.includes('Writer 100,320'), boxes.join('; '));
    assert.ok(boxes.some((box) => box.startsWith('API ')), boxes.join('; '));
    await context.close();
  });

  test('one box moved on both sides is the one conflict, and the copied report says which side won', async () => {
    const { page, context } = await samplePage();
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    await layoutDraft(page, [{ move: 'Writer', x: 100, y: 500 }], [{ move: 'Writer', x: 100, y: 320 }]);
    await openReview(page);
    assert.match(await page.textContent('#dialog .breaking b'), /^Changed in both \(1\)$/);
    await page.click('#dialog button:has-text("Copy report")');
    await toastText(page);
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.match(copied, /Changed in both \(1\), keeping the draft’s version:\n- .+ \(view\): /);
    await context.close();
  });
});

describe('the review switch', () => {
  const cases = [
    { stored: '0', on: false },
    { stored: null, on: true },
    { stored: 'yes', on: true },
  ];
  for (const { stored, on } of cases) {
    test(`with ${stored === null ? 'nothing' : `"${stored}"`} stored the pages send ${on} at load and tick the box to match`, async () => {
      const { page, traffic, context } = await openPage(running.browser, running.server.address, {
        before: (opening) =>
          opening.addInitScript((value) => {
            if (value === null) localStorage.removeItem('quav-studio-review-syncs');
            else localStorage.setItem('quav-studio-review-syncs', value);
          }, stored),
      });
      assert.equal(await waitReady(page), 'true');
      await waitForSent(traffic, 'set_review_syncs');
      assert.deepEqual(sent(traffic, 'set_review_syncs'), [{ on }]);
      await page.evaluate(() => ruvekTest.draftsDialog());
      assert.equal(await page.isChecked('#dialog input[type="checkbox"]'), on);
      await page.uncheck('#dialog input[type="checkbox"]');
      assert.equal(await page.evaluate(() => localStorage.getItem('quav-studio-review-syncs')), '0');
      assert.deepEqual(sent(traffic, 'set_review_syncs').at(-1), { on: false });
      await context.close();
    });
  }
});

describe('change reports', () => {
  test('a dropped column with lineage to two reports gives the six-line plain text', async () => {
    const { page, context } = await samplePage();
    const text = await page.evaluate(() => {
      const [table, first, second] = ruvekTest.model().elements;
      return ruvekTest.changeText({
        added: [], removed: [], changed: [],
        columns: [{ table: table.id, table_name: table.name, column: 'full_name', change: 'removed' }],
        relationships_added: 0, relationships_removed: 0, relationship_ids_added: [],
        breaking: [{ element: table.id, name: table.name, column: 'full_name', reason: 'column removed', affected: [first.id, second.id], critical: [] }],
      });
    });
    const names = await page.evaluate(() => ruvekTest.model().elements.slice(0, 3).map((element) => element.name));
    assert.deepEqual(text.split('\n'), [
      '1 column change · 1 breaking',
      '',
      'Breaking:',
      `- ${names[0]}.full_name: column removed; affects ${names[1]}, ${names[2]}`,
      '',
      `- ${names[0]}.full_name: removed`,
    ]);
    await context.close();
  });

  test('headlines, buttons and status lines read as the counts say', async () => {
    const { page, context } = await samplePage();
    const read = await page.evaluate(() => {
      const entries = (count) => Array.from({ length: count }, (_, i) => ({ id: `x${i}`, name: `X${i}`, kind: 'Service' }));
      const column = (change) => ({ table: 't', table_name: 'T', column: 'c', change });
      const headline = (diff) => ruvekTest.changeHeadline(diff);
      const button = (summary) => {
        const built = ruvekTest.changesButton(summary, 'Import');
        return built ? `${built.className}|${built.textContent}` : null;
      };
      return {
        headlines: [
          headline(undefined),
          headline({ relationships_added: 1 }),
          headline({ columns: [column('removed')], relationships_removed: 2 }),
          headline({ added: entries(3), removed: entries(1), columns: [column('added'), column('removed')], breaking: [{}] }),
        ],
        counts: [ruvekTest.changeCount(undefined), ruvekTest.changeCount({ added: entries(2), relationships_added: 3, breaking: [{}], relationship_ids_added: ['r'] })],
        buttons: [
          button({ changes: {} }),
          button({ changes: { added: entries(1) } }),
          button({ changes: { removed: entries(1), breaking: [{}] } }),
          button({ draft: 0, changes: {} }),
        ],
        status: ruvekTest.importedText('Snowflake', { elements_added: 12, elements_updated: 3, stitched: 0, relationships_added: 9, stale: 2, draft: 0 }),
        single: ruvekTest.importedText('dbt', { elements_added: 1, elements_updated: 0, stitched: 4, relationships_added: 1, stale: 0, draft: null }),
      };
    });
    assert.deepEqual(read.headlines, ['No changes', '1 new link', '1 column change, 2 links gone', '3 added, 1 removed, 2 column changes · 1 breaking']);
    assert.deepEqual(read.counts, [0, 5]);
    assert.deepEqual(read.buttons, [
      null,
      'btn|What changed: 1 added',
      'btn warn|What changed: 1 removed · 1 breaking',
      'sync-review|Waiting for your review. This re-sync is in a draft; the model has not changed yet.Review no changesApply nowOpen the draft',
    ]);
    assert.equal(read.status, 'Snowflake: 12 added, 3 updated, 9 new connections, 2 no longer found (in a draft, waiting for review).');
    assert.equal(read.single, 'dbt: 1 added, 0 updated, 4 matched to things other sources found, 1 new connections.');
    await context.close();
  });

  test('a due date the back end refuses is shown and stored nothing; an empty one clears it', async () => {
    const { page, traffic, context } = await samplePage();
    await page.evaluate(async () => {
      await ruvekTest.invoke('draft_new', { name: 'Plan', note: '' });
      ruvekTest.setSnapshot(await ruvekTest.invoke('draft_close', {}));
      ruvekTest.draftsDialog();
    });
    const due = '#dialog .draft-due input';
    await page.fill(due, 'soon');
    await page.press(due, 'Tab');
    await page.waitForSelector('#toast.show.error');
    assert.equal(await page.textContent('#toast'), '“soon” is not a date (2027, 2027-06 or 2027-Q2)');
    assert.equal(await page.evaluate(() => ruvekTest.model().drafts[0].target), undefined);
    await page.fill(due, '2027-Q2');
    await page.press(due, 'Tab');
    await page.waitForFunction(() => ruvekTest.model().drafts[0].target === '2027-Q2');
    const sentDates = sent(traffic, 'draft_set_target');
    assert.deepEqual({ ...sentDates.at(-1), created_at: undefined }, { index: 0, target: '2027-Q2', name: 'Plan', created_at: undefined });
    await context.close();
  });

  test('groups fold above 12 rows and list at most 500, the heading giving the full number', async () => {
    const { page, context } = await samplePage();
    const groups = await page.evaluate(() => {
      const rows = (count) => Array.from({ length: count }, (_, i) => ({ id: `gone-${i}`, name: `Gone ${i}`, kind: 'Service' }));
      ruvekTest.changeReport({ added: rows(12), removed: rows(13), changed: rows(600), columns: [] });
      return [...document.querySelectorAll('#dialog details.change-group')].map((group) => ({
        heading: group.querySelector('summary').textContent,
        open: group.open,
        rows: group.querySelectorAll('.change-row').length,
      }));
    });
    assert.deepEqual(groups, [
      { heading: 'Added (12)', open: true, rows: 12 },
      { heading: 'Removed or no longer found (13)', open: false, rows: 13 },
      { heading: 'Changed (600)', open: false, rows: 500 },
    ]);
    await context.close();
  });

  test('showing a comparison marks new and changed boxes, draws new lines green and counts on the chip', async () => {
    const { page, context } = await samplePage();
    const outcome = await page.evaluate(() => {
      const view = ruvekTest.currentView();
      const shown = view.nodes.map((node) => node.element);
      const offView = ruvekTest.model().elements.find((element) => !shown.includes(element.id));
      const rel = ruvekTest.model().relationships.find((line) => shown.includes(line.source) && shown.includes(line.target));
      const entry = (id) => ({ id, name: ruvekTest.elementById(id).name, kind: 'Service' });
      ruvekTest.showChangesOnCanvas(
        {
          added: [entry(shown[0]), ...(offView ? [entry(offView.id)] : [])],
          changed: [entry(shown[1])],
          removed: [{ id: 'gone', name: 'Gone', kind: 'Service' }],
          columns: [],
          relationship_ids_added: rel ? [rel.id, 'no-such-line'] : [],
        },
        'Review',
      );
      const mark = (id) => document.querySelector(`[data-id="${CSS.escape(id)}"] .chg-mark`);
      const ring = mark(shown[0])?.querySelector('.chg-ring');
      const box = document.querySelector(`[data-id="${CSS.escape(shown[0])}"]`);
      return {
        chip: document.getElementById('chg-text').textContent,
        chipShown: !document.getElementById('chg-chip').hidden,
        added: mark(shown[0])?.getAttribute('class'),
        changed: mark(shown[1])?.querySelector('.chg-tag-text').textContent,
        ringWidth: Number(ring?.getAttribute('width')),
        tagWidth: Number(mark(shown[0])?.querySelector('.chg-tag').getAttribute('width')),
        boxWidth: Number(box?.querySelector('.card-bg')?.getAttribute('width')),
        line: rel ? getComputedStyle(document.querySelector(`.edge[data-rel="${CSS.escape(rel.id)}"] .edge-line`)).strokeWidth : '3px',
        green: rel ? document.querySelector(`.edge[data-rel="${CSS.escape(rel.id)}"]`).classList.contains('chg-added') : true,
        offView: Boolean(offView),
      };
    });
    assert.equal(outcome.chipShown, true);
    assert.equal(outcome.chip, `Review: ${outcome.offView ? 2 : 1} new, 1 changed, 1 removed${outcome.offView ? ' (2 on this view)' : ''}`);
    assert.equal(outcome.added, 'chg-mark chg-added');
    assert.equal(outcome.changed, 'CHANGED');
    assert.equal(outcome.tagWidth, 31.2);
    if (outcome.boxWidth) assert.equal(outcome.ringWidth, outcome.boxWidth + 12);
    assert.equal(outcome.line, '3px');
    assert.equal(outcome.green, true);

    await page.click('#chg-clear');
    assert.equal(await page.locator('.chg-mark').count(), 0);
    assert.equal(await page.isHidden('#chg-chip'), true);
    await context.close();
  });

  test('names in a report are text, never markup', async () => {
    const { page, context } = await samplePage();
    const found = await page.evaluate(() => {
      ruvekTest.changeReport({ added: [{ id: 'x', name: '<img src=x onerror="window.hit=1">', kind: 'Service' }], removed: [], changed: [], columns: [] });
      return { images: document.querySelectorAll('#dialog img').length, hit: window.hit, text: document.querySelector('#dialog .change-row').textContent };
    });
    assert.deepEqual([found.images, found.hit], [0, undefined]);
    assert.match(found.text, /^<img src=x/);
    await context.close();
  });
});
