// The inspector in headless Chromium through the real program's browser door: each field sends
// the operation it should, the column editor keeps key relationships and column lineage in step,
// the line-style and view pages send only their own keys, and refused edits show the stored value.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useProgram, openPage, waitReady, clickBox } from './harness.mjs';

const running = useProgram();

// A page on a small model made through the back end: `spec.elements` [{kind, name, columns,
// properties, tags, parent (a name)}] all on one view, `spec.rels` [{kind, from, to, label,
// properties}] by name. Answers to the page's questions follow `answer.accept`.
async function fixturePage(spec) {
  const opened = await openPage(running.browser, running.server.address);
  assert.equal(await waitReady(opened.page), 'true');
  const answer = { accept: true, questions: [] };
  opened.page.on('dialog', (dialog) => {
    answer.questions.push(dialog.message());
    if (answer.accept) dialog.accept();
    else dialog.dismiss();
  });
  const ids = await opened.page.evaluate(async ({ elements, rels = [], viewpoint = 'custom' }) => {
    await ruvekTest.invoke('new_model', {});
    await ruvekTest.invoke('apply', { op: { op: 'add_view', name: 'Fixture', viewpoint } });
    let snap = await ruvekTest.invoke('snapshot', {});
    const view = snap.model.views[0].id;
    const byName = {};
    let i = 0;
    for (const e of elements) {
      const reply = await ruvekTest.invoke('apply', { op: { op: 'add_element', kind: e.kind, name: e.name, view, x: (i % 5) * 300, y: Math.floor(i / 5) * 300, parent: null, patch: null } });
      i += 1;
      byName[e.name] = reply.created;
      const patch = {};
      for (const key of ['columns', 'properties', 'tags']) if (e[key]) patch[key] = e[key];
      if (Object.keys(patch).length) await ruvekTest.invoke('apply', { op: { op: 'update_element', id: reply.created, patch } });
    }
    for (const e of elements) {
      if (e.parent) await ruvekTest.invoke('apply', { op: { op: 'update_element', id: byName[e.name], patch: { parent: byName[e.parent] } } });
    }
    for (const r of rels) {
      const reply = await ruvekTest.invoke('apply', {
        op: { op: 'add_relationship', kind: r.kind, source: byName[r.from], target: byName[r.to], label: r.label || '', properties: r.properties || {} },
      });
      byName[`${r.from}>${r.to}`] = reply.created;
    }
    snap = await ruvekTest.invoke('snapshot', {});
    ruvekTest.setSnapshot(snap, { resetView: true });
    return byName;
  }, spec);
  const sent = [];
  // Commands in flight, by request: one the fixture started before these listeners were added
  // finishes unseen-started, and counting it down would leave a count that never reaches zero.
  const pending = new Set();
  const isCommand = (request) => new URL(request.url()).pathname.startsWith('/invoke/');
  opened.page.on('request', (request) => {
    if (!isCommand(request)) return;
    pending.add(request);
    const found = new URL(request.url()).pathname.match(/^\/invoke\/(apply|apply_delta)$/);
    if (found) sent.push(JSON.parse(request.postData()).op);
  });
  for (const event of ['requestfinished', 'requestfailed']) {
    opened.page.on(event, (request) => pending.delete(request));
  }
  // Waits until every command sent so far has been answered, and the page has drawn the answer
  // and sent whatever follows from it (a second step, a layout).
  const settle = async () => {
    for (let quiet = 0; quiet < 3; ) {
      await opened.page.evaluate(() => new Promise((resolve) => setTimeout(() => requestAnimationFrame(() => resolve()), 40)));
      quiet = pending.size === 0 ? quiet + 1 : 0;
    }
  };
  return { ...opened, ids, sent, settle, answer };
}

async function commit(page, selector, value) {
  await page.evaluate(
    ({ selector, value }) => {
      const control = document.querySelector(`#inspector ${selector}`);
      if (control.type === 'checkbox') control.checked = value;
      else {
        control.dispatchEvent(new Event('focus'));
        control.value = value;
      }
      control.dispatchEvent(new Event('change'));
    },
    { selector, value },
  );
}

const selectElement = (page, id) => page.evaluate((picked) => ruvekTest.select({ type: 'element', id: picked }), id);

describe('element inspector', () => {
  test('each field sends the patch it stands for', async () => {
    const { page, context, ids, sent, settle } = await fixturePage({
      elements: [
        { kind: 'service', name: 'Orders', tags: ['external', 'web', 'external'], properties: { 'style.corners': 'square', owner: 'Ops' } },
        { kind: 'software_system', name: 'Shop' },
        { kind: 'container', name: 'Inner', parent: 'Orders' },
        { kind: 'component', name: 'Deep', parent: 'Inner' },
      ],
    });
    await selectElement(page, ids.Orders);
    const cases = [
      { field: '[data-field="tags"]', value: ' a, , b,a ,  web ', patch: { tags: ['a', 'b', 'a', 'web'] } },
      { field: '[data-field="external"]', value: false, patch: { tags: ['web'] } },
      { field: '[data-field="external"]', value: true, patch: { tags: ['web', 'external'] }, start: ['web'] },
      { field: '[data-field="technology"]', value: 'Kafka', patch: { technology: 'Kafka' } },
      { field: '[data-field="corners"]', value: '', patch: { properties: { owner: 'Ops' } } },
    ];
    for (const row of cases) {
      // Each row starts from the stored tags of the fixture again, so it shows one change alone.
      await page.evaluate(async ({ id, tags }) => {
        await ruvekTest.apply({ op: 'update_element', id, patch: { tags, properties: { 'style.corners': 'square', owner: 'Ops' } } });
      }, { id: ids.Orders, tags: row.start || ['external', 'web', 'external'] });
      await settle();
      sent.length = 0;
      await commit(page, row.field, row.value);
      await settle();
      const op = sent[0];
      const patch = op.op === 'batch' ? op.ops[0].patch : op.patch;
      assert.deepEqual(patch, row.patch, row.field);
    }
    const parents = await page.evaluate(() => {
      const list = document.querySelector('#inspector [data-field="parent"]');
      list.dispatchEvent(new Event('mousedown'));
      return [...list.options].map((option) => option.textContent);
    });
    assert.deepEqual(parents, ['— none —', 'Shop (Software system)']);
    await context.close();
  });

  test('Tab goes Name, Description, Technology, Kind: typed text lands where it is meant and the kind stays', async () => {
    const { page, context, ids, settle } = await fixturePage({ elements: [{ kind: 'service', name: 'Orders' }] });
    await selectElement(page, ids.Orders);
    await page.click('#inspector [data-field="name"]', { clickCount: 3 });
    await page.keyboard.type('Billing');
    const focused = [];
    for (const text of ['Sends the invoices', 'Kafka']) {
      await page.keyboard.press('Tab');
      await settle();
      focused.push(await page.evaluate(() => document.activeElement.dataset.field));
      await page.keyboard.type(text);
    }
    await page.keyboard.press('Tab');
    await settle();
    focused.push(await page.evaluate(() => document.activeElement.dataset.field));
    const got = await page.evaluate(() => {
      const [element] = ruvekTest.model().elements;
      return { name: element.name, description: element.description, technology: element.technology, kind: element.kind, head: document.querySelector('#inspector .t1').textContent };
    });
    assert.deepEqual(focused, ['description', 'technology', 'kind']);
    assert.deepEqual(got, { name: 'Billing', description: 'Sends the invoices', technology: 'Kafka', kind: 'service', head: 'Billing' });
    await context.close();
  });

  // Tab after typing sends the edit and moves the focus on in a task of its own, the inspector
  // choosing the next control itself: it must choose the one the browser's own Tab does, from
  // every text field and text area, forwards and backwards, the column rows' fields among them.
  test('Tab and Shift+Tab from a typed-in text field land where they land from an untouched one', async () => {
    const { page, context, ids, sent, settle } = await fixturePage({
      elements: [
        { kind: 'software_system', name: 'Shop' },
        { kind: 'table', name: 'orders', parent: 'Shop', columns: [{ name: 'id', data_type: 'BIGINT', key: 'pk', nullable: false, description: '' }, { name: 'total', data_type: 'DECIMAL', key: '', nullable: true, description: '' }] },
      ],
    });
    await selectElement(page, ids.orders);
    await settle();
    // The shown ones: a folded section's fields take no focus.
    const fields = await page.evaluate(() =>
      [...document.querySelectorAll('#inspector input[type="text"][data-field], #inspector textarea[data-field]')].filter((input) => input.checkVisibility()).map((input) => input.dataset.field),
    );
    assert.ok(['name', 'description'].every((field) => fields.includes(field)) && fields.some((field) => field.startsWith('col-')), `text fields of the element and its columns: ${fields}`);
    // Where the focus goes first after the key: the control the key moved to, before any redraw.
    const landing = async (field, typed, key) => {
      await page.locator(`#inspector [data-field="${field}"]`).focus();
      await page.evaluate(() => {
        window.landedOn = null;
        document.addEventListener(
          'focusin',
          (event) => {
            const at = event.target;
            window.landedOn = at.dataset?.field || at.getAttribute('aria-label') || at.title || `${at.tagName} ${at.textContent.trim()}`;
          },
          { capture: true, once: true },
        );
      });
      if (typed) await page.keyboard.type('x');
      await page.keyboard.press(key);
      await page.waitForFunction(() => window.landedOn !== null);
      const landed = await page.evaluate(() => window.landedOn);
      await settle();
      return landed;
    };
    for (const key of ['Tab', 'Shift+Tab']) {
      for (const field of fields) {
        sent.length = 0;
        const untouched = await landing(field, false, key);
        assert.equal(sent.length, 0, `${key} from an untouched ${field} sends nothing`);
        const typed = await landing(field, true, key);
        assert.equal(typed, untouched, `${key} from ${field}`);
        assert.equal(sent.length, 1, `${key} from a typed-in ${field} sends its edit once`);
      }
    }
    await context.close();
  });

  // Enter sends the edit at once and keeps the focus in the field, as a spreadsheet's cell does,
  // before the reply and after it: the typed text is what was sent, it is sent once, and one
  // undo takes it back.
  test('Enter in a text field commits it once and keeps the focus in it, whether the reply is quick, slow or refused', async () => {
    const cases = [
      { name: 'quick reply', typed: 'Billing', sends: 1, stored: 'Billing' },
      { name: 'nothing typed', typed: null, sends: 0, stored: 'Orders' },
      { name: 'slow reply', typed: 'Billing', sends: 1, stored: 'Billing', slow: true },
      { name: 'refused', typed: 'Billing', sends: 1, stored: 'Orders', refused: true },
    ];
    for (const row of cases) {
      const { page, context, ids, sent, settle } = await fixturePage({ elements: [{ kind: 'service', name: 'Orders' }, { kind: 'service', name: 'Shop' }] });
      await selectElement(page, ids.Orders);
      await settle();
      sent.length = 0;
      let letReplyGo = null;
      if (row.slow) {
        await page.route('**/invoke/apply', async (route) => {
          await new Promise((resolve) => {
            letReplyGo = resolve;
          });
          await route.continue();
        });
      }
      // Behind the page's back, so the page still shows the element its edit is refused for.
      if (row.refused) await page.evaluate((id) => ruvekTest.invoke('apply', { op: { op: 'delete_element', id } }), ids.Orders);
      const field = page.locator('#inspector [data-field="name"]');
      await field.click();
      if (row.typed !== null) {
        await field.press('Control+a');
        await page.keyboard.type(row.typed);
      }
      await page.keyboard.press('Enter');
      if (row.slow) {
        const before = await page.evaluate((id) => [ruvekTest.elementById(id).name, document.activeElement?.dataset?.field ?? null], ids.Orders);
        assert.deepEqual(before, ['Orders', 'name'], `${row.name}: the field keeps the focus before the reply`);
        while (!letReplyGo) await new Promise((resolve) => setTimeout(resolve, 10));
        letReplyGo();
      }
      await settle();
      const got = await page.evaluate((id) => ({
        kept: document.activeElement?.matches('#inspector [data-field="name"]') ?? false,
        stored: ruvekTest.elementById(id)?.name ?? null,
        error: document.getElementById('toast').classList.contains('error') ? document.getElementById('toast').firstChild?.textContent : null,
      }), ids.Orders);
      const renames = sent.filter((op) => op.op === 'update_element');
      assert.equal(got.kept, true, `${row.name}: the field keeps the focus`);
      assert.equal(renames.length, row.sends, `${row.name}: edits sent`);
      if (row.sends) assert.deepEqual(renames[0], { op: 'update_element', id: ids.Orders, patch: { name: row.typed } }, row.name);
      assert.equal(got.stored, row.stored, `${row.name}: the stored name`);
      assert.equal(Boolean(got.error), Boolean(row.refused), `${row.name}: an error shows only for the refused edit (${got.error})`);
      if (row.stored === row.typed) {
        // Ctrl+Z in the field the focus stayed in is the field's own undo.
        await page.click('#undo-btn');
        await settle();
        assert.equal(await page.evaluate((id) => ruvekTest.elementById(id).name, ids.Orders), 'Orders', `${row.name}: one undo takes the rename back`);
      }
      await context.close();
    }
  });

  test('a rename drawn while the Name field is being typed in again leaves the typed text, which its commit sends', async () => {
    // More elements than the page takes whole documents for: a rename comes back as a delta, and
    // the inspector keeps its fields standing and writes the new name into them.
    const fillers = Array.from({ length: 44 }, (_, i) => ({ kind: 'service', name: `Filler ${i}` }));
    const { page, context, ids, sent, settle } = await fixturePage({ elements: [{ kind: 'service', name: 'Orders' }, ...fillers] });
    await selectElement(page, ids.Orders);
    await settle();
    sent.length = 0;
    let letReplyGo = null;
    await page.route('**/invoke/apply_delta', async (route) => {
      await new Promise((resolve) => {
        letReplyGo = resolve;
      });
      await route.continue();
    });
    const field = page.locator('#inspector [data-field="name"]');
    await field.click();
    await field.press('Control+a');
    await page.keyboard.type('Billing');
    await page.keyboard.press('Enter');
    // The reply is slow: the user types a new name before it comes.
    assert.equal(await page.evaluate(() => document.activeElement?.dataset?.field), 'name', 'Enter keeps the focus in the field');
    await field.press('Control+a');
    await page.keyboard.type('Invoicing');
    while (!letReplyGo) await new Promise((resolve) => setTimeout(resolve, 10));
    letReplyGo();
    await page.waitForFunction((id) => ruvekTest.elementById(id).name === 'Billing', ids.Orders);
    await page.unroute('**/invoke/apply_delta');
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const during = await page.evaluate(() => ({
      value: document.querySelector('#inspector [data-field="name"]').value,
      focused: document.activeElement?.matches('#inspector [data-field="name"]') ?? false,
      title: document.querySelector('#inspector .t1')?.textContent,
    }));
    assert.deepEqual(during, { value: 'Invoicing', focused: true, title: 'Billing' }, 'the typed text stays in the field while the head shows the stored name');
    await page.keyboard.press('Enter');
    await settle();
    assert.equal(await page.evaluate((id) => ruvekTest.elementById(id).name, ids.Orders), 'Invoicing', 'the typed text is what commits');
    assert.deepEqual(
      sent.filter((op) => op.op === 'update_element').map((op) => op.patch.name),
      ['Billing', 'Invoicing'],
    );
    await context.close();
  });

  // The user commits the technology, and while its reply is on its way types in another field of
  // the element: the reply changes more than the name, so the inspector's fields are put in anew.
  // Enter and Tab commit a text field themselves; a text area commits when the focus leaves it,
  // for which the browser fires no change when the page wrote the text in.
  const typedThroughRebuild = [
    { what: 'the Name field, on a model that takes deltas', fillers: 44, field: 'name', patch: 'name', keys: ['Control+a'], leave: (page) => page.keyboard.press('Enter') },
    { what: 'the Name field, left with Tab', fillers: 0, field: 'name', patch: 'name', keys: ['Control+a'], leave: (page) => page.keyboard.press('Tab') },
    { what: 'the Description area, on a model that takes whole documents', fillers: 0, field: 'description', patch: 'description', keys: [], leave: (page) => page.click('#inspector-title') },
  ];
  for (const { what, fillers, field: fieldName, patch, keys, leave } of typedThroughRebuild) {
    test(`text typed in ${what} while a reply redraws the inspector stays, with the focus and the selection, and its commit sends it once`, async () => {
      const elements = [{ kind: 'service', name: 'Orders' }, ...Array.from({ length: fillers }, (_, i) => ({ kind: 'service', name: `Filler ${i}` }))];
      const { page, context, ids, sent, settle } = await fixturePage({ elements });
      await selectElement(page, ids.Orders);
      await settle();
      sent.length = 0;
      let letReplyGo = null;
      await page.route('**/invoke/apply*', async (route) => {
        if (!letReplyGo) await new Promise((resolve) => {
          letReplyGo = resolve;
        });
        await route.continue();
      });
      await page.click('#inspector [data-field="technology"]');
      await page.keyboard.type('Snowflake');
      await page.keyboard.press('Enter');
      assert.equal(await page.evaluate(() => document.activeElement?.dataset?.field), 'technology', 'Enter keeps the focus in the field');
      const typedIn = page.locator(`#inspector [data-field="${fieldName}"]`);
      await typedIn.click();
      for (const key of keys) await page.keyboard.press(key);
      await page.keyboard.type('Order intake');
      await page.keyboard.press('Shift+ArrowLeft');
      await page.keyboard.press('Shift+ArrowLeft');
      const shown = (control) => ({
        caret: [control.value, control.selectionStart, control.selectionEnd, control.selectionDirection],
        focused: document.activeElement === control,
      });
      const before = await typedIn.elementHandle();
      const typed = await before.evaluate(shown);
      while (!letReplyGo) await new Promise((resolve) => setTimeout(resolve, 10));
      letReplyGo();
      await page.waitForFunction((id) => ruvekTest.elementById(id).technology === 'Snowflake', ids.Orders);
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      assert.equal(await before.evaluate((control) => control.isConnected), false, 'the reply put the field in anew');
      assert.deepEqual(await typedIn.evaluate(shown), typed, 'the new field holds the typed text, the focus and the selection');
      await page.unroute('**/invoke/apply*');
      await leave(page);
      await settle();
      const stored = await page.evaluate((id) => ruvekTest.elementById(id), ids.Orders);
      assert.equal(stored[patch], 'Order intake', 'the typed text is what commits');
      assert.equal(stored.technology, 'Snowflake', 'the edit drawn meanwhile stands');
      assert.deepEqual(
        sent.filter((op) => op.op === 'update_element').map((op) => op.patch),
        [{ technology: 'Snowflake' }, { [patch]: 'Order intake' }],
      );
      await context.close();
    });
  }

  test('a view opened for an element takes its new name when the element is renamed in the Name field', async () => {
    const { page, context, ids, settle } = await fixturePage({
      elements: [{ kind: 'software_system', name: 'Shop' }, { kind: 'container', name: 'Web', parent: 'Shop' }],
    });
    await page.dblclick(`#canvas .boundary[data-id="${ids.Shop}"] .boundary-pill-text`);
    await page.waitForSelector(`#view-tabs .diagram-tab.active[data-id="view-open-${ids.Shop}"]`);
    await page.click('#view-tabs .diagram-tab:has-text("Fixture")');
    await selectElement(page, ids.Shop);
    await page.click('#inspector [data-field="name"]', { clickCount: 3 });
    await page.keyboard.type('Online shop');
    await page.keyboard.press('Enter');
    await settle();
    assert.equal(await page.textContent(`#view-tabs .diagram-tab[data-id="view-open-${ids.Shop}"] .name`), 'Online shop');
    await context.close();
  });

  test('a parent that would nest the element in itself shows the back end text and the old value', async () => {
    const { page, context, ids, settle } = await fixturePage({
      elements: [
        { kind: 'software_system', name: 'Outer' },
        { kind: 'container', name: 'Inner', parent: 'Outer' },
      ],
    });
    await selectElement(page, ids.Outer);
    const refused = await page.evaluate(async (inner) => {
      let text = null;
      try {
        await ruvekTest.invoke('apply', { op: { op: 'update_element', id: ruvekTest.model().elements[0].id, patch: { parent: inner } } });
      } catch (error) {
        text = ruvekTest.errorText(error);
      }
      return text;
    }, ids.Inner);
    assert.ok(refused, 'the back end refuses a cycle');
    // The list is forced to the refused value, as a user's pick would leave it.
    await page.evaluate((inner) => {
      const list = document.querySelector('#inspector [data-field="parent"]');
      list.dispatchEvent(new Event('mousedown'));
      list.append(Object.assign(document.createElement('option'), { value: inner, textContent: 'Inner' }));
      list.value = inner;
      list.dispatchEvent(new Event('change'));
    }, ids.Inner);
    await settle();
    const got = await page.evaluate(() => ({
      toast: document.getElementById('toast').firstChild?.textContent,
      shown: document.querySelector('#inspector [data-field="parent"]').value,
      stored: ruvekTest.model().elements[0].parent ?? '',
    }));
    assert.deepEqual(got, { toast: refused, shown: '', stored: '' });
    await context.close();
  });

  test('editing the Properties text keeps colon keys, multi-line values and decision keys byte for byte', async () => {
    const properties = {
      'lineage.columns.uc:hr_prod.silver.emp': 'emp_id>employee_id,dept:code>dept_code',
      'health.error': 'Job failed: timeout\n  at step 3: load = slow',
      'adr.status': 'Accepted',
      ratio: 'a=b: c',
    };
    const { page, context, ids, sent, settle } = await fixturePage({ elements: [{ kind: 'table', name: 'emp', properties }] });
    await selectElement(page, ids.emp);
    const shown = await page.evaluate(() => ({
      text: document.querySelector('#inspector [data-field="properties"]').value,
      aside: [...document.querySelectorAll('#inspector .facts code')].map((code) => code.textContent),
    }));
    assert.equal(shown.text, 'lineage.columns.uc:hr_prod.silver.emp: emp_id>employee_id,dept:code>dept_code\nratio: a=b: c');
    assert.deepEqual(shown.aside, [properties['health.error']]);
    await commit(page, '[data-field="properties"]', `${shown.text}\nowner: Data team`);
    await settle();
    assert.deepEqual(sent[0].patch.properties, { ...properties, owner: 'Data team' });
    const stored = await page.evaluate((id) => ruvekTest.elementById(id).properties, ids.emp);
    assert.deepEqual(stored, { ...properties, owner: 'Data team' });
    const parsed = await page.evaluate(() =>
      [
        'a: b',
        'k=v: w',
        'url: http://x:80/a=b',
        ':lead',
        '=lead',
        'plain',
        'x:y',
        'x = y',
        'dup: 1',
        'dup: 2',
      ].map((line) => ruvekTest.parseProperties(line)),
    );
    assert.deepEqual(parsed, [{ a: 'b' }, { 'k=v': 'w' }, { url: 'http://x:80/a=b' }, {}, {}, {}, { x: 'y' }, { x: 'y' }, { dup: '1' }, { dup: '2' }]);
    await context.close();
  });

  // The counts come from the flows walked once per set of them: an undo that takes a flow away
  // must count without it, and a flow read the other way counts as data moving toward its source.
  test('the lineage counts of a clicked table follow a flow taken away by undo', async () => {
    const { page, context, ids } = await fixturePage({
      elements: [{ kind: 'table', name: 'Raw' }, { kind: 'table', name: 'Mid' }, { kind: 'table', name: 'Mart' }, { kind: 'service', name: 'Report' }],
      rels: [{ kind: 'data_flow', from: 'Raw', to: 'Mid' }, { kind: 'reads', from: 'Report', to: 'Mart' }, { kind: 'data_flow', from: 'Mid', to: 'Mart' }],
    });
    const counts = () => page.evaluate(() => [...document.querySelectorAll('#inspector [data-section="lineage"] .stat')].map((stat) => stat.textContent));
    await clickBox(page, ids.Mid);
    assert.deepEqual(await counts(), ['1upstream', '2downstream', '0fields']);
    await page.keyboard.press('Control+z');
    await page.waitForFunction((gone) => !ruvekTest.relById(gone), ids['Mid>Mart']);
    await page.waitForFunction(() => document.querySelector('#inspector [data-section="lineage"] .stat:nth-child(2)')?.textContent === '0downstream');
    await clickBox(page, ids.Raw);
    assert.deepEqual(await counts(), ['0upstream', '1downstream', '0fields']);
    await context.close();
  });

  test('selecting 1,250 lists 200 and the rest as a count; deleting five is one undo step', async () => {
    const { page, context } = await fixturePage({ elements: [{ kind: 'service', name: 'seed' }] });
    await page.evaluate(async () => {
      const view = ruvekTest.state.viewId;
      const ops = [];
      for (let i = 0; i < 1249; i += 1) ops.push({ op: 'add_element', kind: 'service', name: `S${i}`, view, x: (i % 50) * 200, y: Math.floor(i / 50) * 120, parent: null, patch: null });
      await ruvekTest.applyBatch(ops, 'Generate');
    });
    const listed = await page.evaluate(() => {
      ruvekTest.select({ type: 'multi', ids: ruvekTest.model().elements.map((e) => e.id) });
      const items = [...document.querySelectorAll('#inspector ul.list > li')];
      return { title: document.getElementById('inspector-title').textContent, count: items.length, last: items.at(-1).textContent, lastClass: items.at(-1).className };
    });
    assert.deepEqual(listed, { title: 'Selection', count: 201, last: `…and ${(1050).toLocaleString()} more`, lastClass: 'd' });
    const got = await page.evaluate(async () => {
      const five = ruvekTest.model().elements.slice(0, 5).map((e) => e.id);
      const before = ruvekTest.model().elements.length;
      ruvekTest.select({ type: 'multi', ids: five });
      await ruvekTest.deleteElements(five);
      const after = ruvekTest.model().elements.length;
      await ruvekTest.historyStep('undo');
      return [before, after, ruvekTest.model().elements.length];
    });
    assert.deepEqual(got, [1250, 1245, 1250]);
    await context.close();
  });

  test('markup in names, descriptions, properties, facts and provenance stays text', async () => {
    const markup = '<img src=x onerror="window.__ran=1">';
    const { page, context, ids } = await fixturePage({
      elements: [
        { kind: 'table', name: markup, columns: [{ name: markup, data_type: markup, key: 'fk', nullable: true, description: markup, details: { [markup]: markup } }], properties: { [markup]: markup, multi: `${markup}\n${markup}` } },
        { kind: 'table', name: 'other' },
      ],
      rels: [{ kind: 'references', from: markup, to: 'other', label: markup, properties: { 'lineage.source': markup, columns: `${markup}>id`, 'style.color': 'red;background:url(x)' } }],
    });
    const got = await page.evaluate(async ({ table, rel }) => {
      const seen = [];
      const look = () => seen.push(document.querySelectorAll('#inspector img').length, document.getElementById('inspector').textContent.includes('<img'));
      ruvekTest.selectColumn(table, ruvekTest.elementById(table).columns[0].name);
      await new Promise((resolve) => requestAnimationFrame(resolve));
      look();
      ruvekTest.select({ type: 'relationship', id: rel });
      look();
      const styled = [...document.querySelectorAll('#inspector [style]')].map((node) => node.getAttribute('style')).filter((style) => style.includes('url('));
      return { seen, styled, ran: window.__ran ?? null };
    }, { table: ids[markup], rel: ids[`${markup}>other`] });
    assert.deepEqual(got, { seen: [0, true, 0, true], styled: [], ran: null });
    await context.close();
  });
});

describe('column editor', () => {
  test('a clicked table shows the rows in sight in its first frame, and every row once idle', async () => {
    const columns = Array.from({ length: 90 }, (_, i) => ({ name: `c_${i}`, data_type: 'INT', key: i === 3 ? 'fk' : '', nullable: true, description: '' }));
    const { page, context, ids } = await fixturePage({ elements: [{ kind: 'table', name: 'wide', columns }, { kind: 'service', name: 'other' }] });
    // Tall and short windows: the rows the panel shows below the section's head differ.
    for (const height of [1600, 700]) {
      await page.setViewportSize({ width: 1440, height });
      await selectElement(page, ids.other);
      await page.evaluate(() => {
        window.__firstFrame = new Promise((resolve) => {
          document.addEventListener(
            'pointerdown',
            () =>
              requestAnimationFrame(() => {
                const rows = document.querySelector('#inspector .col-rows');
                const panel = rows.closest('.panel-scroll').getBoundingClientRect();
                const last = rows.lastElementChild.getBoundingClientRect();
                resolve({ built: rows.children.length, lastBottom: last.bottom, panelBottom: Math.min(panel.bottom, window.innerHeight), rowsTop: rows.getBoundingClientRect().top });
              }),
            { capture: true, once: true },
          );
        });
      });
      await clickBox(page, ids.wide);
      const first = await page.evaluate(() => window.__firstFrame);
      assert.ok(first.built === columns.length || first.lastBottom >= first.panelBottom, `rows in sight in the first frame at ${height} px: ${JSON.stringify(first)}`);
      await page.waitForFunction((count) => document.querySelectorAll('#inspector .col-rows .col-name').length === count, columns.length);
      const shown = await page.evaluate(() => [...document.querySelectorAll('#inspector .col-rows .col-name')].map((input) => `${input.dataset.field}=${input.value}`));
      assert.deepEqual(shown, columns.map((c, i) => `col-${i}-name=${c.name}`));
    }
    await context.close();
  });

  test('a name typed, Tab and the type typed right after keep both in every row, however late the replies come', async () => {
    const rows = 20;
    const attributes = Array.from({ length: rows }, (_, i) => ({ name: `Attribute ${i + 1}`, data_type: 'text', key: '', nullable: true, description: '' }));
    const { page, context, ids, settle } = await fixturePage({ elements: [{ kind: 'entity', name: 'Customer', columns: attributes }] });
    await selectElement(page, ids.Customer);
    await page.waitForFunction((count) => document.querySelectorAll('#inspector .col-rows .col-name').length === count, rows);
    await settle();
    // Replies come back while the next field is being typed in, each a little later than the last.
    let late = 0;
    await page.route(/\/invoke\/apply(_delta)?$/, async (route) => {
      late = (late + 70) % 280;
      await new Promise((resolve) => setTimeout(resolve, 60 + late));
      await route.continue();
    });
    for (let i = 0; i < rows; i += 1) {
      await page.locator(`#inspector [data-field="col-${i}-name"]`).click();
      await page.keyboard.press('Control+a');
      await page.keyboard.type(`name_${i}`, { delay: 25 });
      await page.keyboard.press('Tab');
      await page.keyboard.press('Control+a');
      await page.keyboard.type(i % 2 ? 'integer' : 'date', { delay: 25 });
      await page.keyboard.press('Tab');
    }
    await settle();
    await page.unroute(/\/invoke\/apply(_delta)?$/);
    const expected = Array.from({ length: rows }, (_, i) => `name_${i}:${i % 2 ? 'integer' : 'date'}`);
    const stored = await page.evaluate(async (id) => (await ruvekTest.invoke('snapshot', {})).model.elements.find((e) => e.id === id).columns.map((c) => `${c.name}:${c.data_type}`), ids.Customer);
    assert.deepEqual(stored, expected);
    const shown = await page.evaluate(() => [...document.querySelectorAll('#inspector .col-rows .col-row')].map((row) => `${row.querySelector('.col-name').value}:${row.querySelector('.col-type').value}`));
    assert.deepEqual(shown, expected);
    await context.close();
  });

  test('names for added columns and child tables', async () => {
    const cols = (...names) => names.map((name) => ({ name, data_type: 'INT', key: '', nullable: true, description: '' }));
    const { page, context, ids, settle } = await fixturePage({
      elements: [
        { kind: 'table', name: 't', columns: cols('column_1', 'column_3') },
        { kind: 'entity', name: 'e', columns: cols('Attribute 1', 'Attribute 3') },
        { kind: 'table', name: 'categories', columns: [{ name: 'id', data_type: 'INT', key: 'pk', nullable: false, description: '' }] },
      ],
    });
    for (const [name, added] of [['t', 'column_4'], ['e', 'Attribute 4']]) {
      await selectElement(page, ids[name]);
      await page.click('#inspector .col-add');
      await settle();
      assert.equal(await page.evaluate((id) => ruvekTest.elementById(id).columns.at(-1).name, ids[name]), added);
    }
    const made = [];
    for (let i = 0; i < 2; i += 1) {
      made.push(
        await page.evaluate(async (id) => {
          const child = ruvekTest.elementById(await ruvekTest.addChildTable(ruvekTest.elementById(id)));
          return [child.name, child.columns.map((c) => `${c.name}:${c.key}:${c.data_type}`), ruvekTest.keyTarget(child.id, child.columns[1].name) === `${id}|id`];
        }, ids.categories),
      );
    }
    assert.deepEqual(made, [
      ['category_child', ['id:pk:BIGINT', 'category_id:fk:INT'], true],
      ['category_child_2', ['id:pk:BIGINT', 'category_id:fk:INT'], true],
    ]);
    await context.close();
  });

  test('renaming a key column is one batch that rewrites its key pairs and column lineage', async () => {
    const { page, context, ids, sent, settle } = await fixturePage({
      elements: [
        { kind: 'table', name: 'customer', columns: [{ name: 'customer_id', data_type: 'INT', key: 'pk', nullable: false, description: '' }], properties: { 'lineage.columns.SRC': 'cid>customer_id' } },
        { kind: 'table', name: 'order', columns: [{ name: 'customer_id', data_type: 'INT', key: 'fk', nullable: true, description: '' }] },
        { kind: 'table', name: 'mart', columns: [{ name: 'cust', data_type: 'INT', key: '', nullable: true, description: '' }] },
      ],
      rels: [{ kind: 'references', from: 'order', to: 'customer', properties: { columns: 'customer_id>customer_id', cardinality: 'n:1' } }],
    });
    // Column lineage names the upstream element by id, known only now.
    await page.evaluate(async ({ customer, mart }) => {
      await ruvekTest.apply({ op: 'update_element', id: mart, patch: { properties: { [`lineage.columns.${customer}`]: 'customer_id>cust,other>x' } } });
    }, ids);
    await selectElement(page, ids.customer);
    sent.length = 0;
    await commit(page, '[data-field="col-0-name"]', 'cust_id');
    await settle();
    assert.equal(sent.length, 1);
    assert.equal(sent[0].op, 'batch');
    assert.equal(sent[0].label, 'Rename column customer_id to cust_id');
    const got = await page.evaluate(({ customer, mart }) => ({
      column: ruvekTest.elementById(customer).columns[0].name,
      own: ruvekTest.elementById(customer).properties['lineage.columns.SRC'],
      pairs: ruvekTest.model().relationships[0].properties.columns,
      downstream: ruvekTest.elementById(mart).properties[`lineage.columns.${customer}`],
      history: ruvekTest.state.snap.history?.length ?? null,
    }), ids);
    assert.deepEqual({ ...got, history: undefined }, {
      column: 'cust_id',
      own: 'cid>cust_id',
      pairs: 'customer_id>cust_id',
      downstream: 'cust_id>cust,other>x',
      history: undefined,
    });
    await context.close();
  });

  test('two foreign keys to one table share a relationship; clearing the last pair deletes it unless labelled', async () => {
    const fk = (name) => ({ name, data_type: 'INT', key: 'fk', nullable: true, description: '' });
    const { page, context, ids } = await fixturePage({
      elements: [
        { kind: 'table', name: 'parent', columns: [{ name: 'id', data_type: 'INT', key: 'pk', nullable: false, description: '' }, { name: 'code', data_type: 'INT', key: '', nullable: true, description: '' }] },
        { kind: 'table', name: 'child', columns: [fk('parent_id'), fk('parent_code')] },
        { kind: 'table', name: 'other', columns: [fk('parent_id')] },
      ],
      rels: [{ kind: 'references', from: 'other', to: 'parent', label: 'belongs to', properties: { columns: 'parent_id>id' } }],
    });
    const got = await page.evaluate(async ({ parent, child, other }) => {
      const refs = (source) => ruvekTest.model().relationships.filter((r) => r.kind === 'references' && r.source === source).map((r) => r.properties?.columns ?? '');
      await ruvekTest.setKeyTarget(child, 'parent_id', `${parent}|id`);
      await ruvekTest.setKeyTarget(child, 'parent_code', `${parent}|code`);
      const shared = refs(child);
      await ruvekTest.setKeyTarget(child, 'parent_id', '');
      await ruvekTest.setKeyTarget(child, 'PARENT_CODE', '');
      const cleared = refs(child);
      await ruvekTest.setKeyTarget(other, 'parent_id', '');
      return { shared, cleared, labelled: refs(other) };
    }, ids);
    assert.deepEqual(got, { shared: ['parent_id>id,parent_code>code'], cleared: [], labelled: [''] });
    await context.close();
  });

  test('text lines and DDL lines read as columns', async () => {
    const { page, context } = await fixturePage({ elements: [{ kind: 'table', name: 't' }] });
    const cases = [
      ['order_id  BIGINT  pk', { name: 'order_id', data_type: 'BIGINT', key: 'pk', nullable: false }],
      ['customer_key  INT  fk  not null', { name: 'customer_key', data_type: 'INT', key: 'fk', nullable: false }],
      ['pk INT', { name: 'pk', data_type: 'INT', key: '', nullable: true }],
      ['amount DECIMAL(18, 2) nn', { name: 'amount', data_type: 'DECIMAL(18, 2)', key: '', nullable: false }],
      ['  id INT NOT NULL PRIMARY KEY,', { name: 'id', data_type: 'INT', key: 'pk', nullable: false }],
      ['"Order Date" DATE', { name: 'Order Date', data_type: 'DATE', key: '', nullable: true }],
      ['"quoted name" INT NOT NULL', { name: 'quoted name', data_type: 'INT', key: '', nullable: false }],
      ['"say ""hi""" TEXT', { name: 'say "hi"', data_type: 'TEXT', key: '', nullable: true }],
      ['[unit price] DECIMAL(10, 2),', { name: 'unit price', data_type: 'DECIMAL(10, 2)', key: '', nullable: true }],
      [', region VARCHAR(20)', { name: 'region', data_type: 'VARCHAR(20)', key: '', nullable: true }],
      [',,,', null],
      ['""', null],
      ['`email` VARCHAR(255) NOT NULL,', { name: 'email', data_type: 'VARCHAR(255)', key: '', nullable: false }],
      ['[code] CHAR(2) NULL,', { name: 'code', data_type: 'CHAR(2)', key: '', nullable: true }],
      ['key INT', { name: 'key', data_type: 'INT', key: '', nullable: true }],
      ['CONSTRAINT pk_orders PRIMARY KEY (id),', null],
      ['PRIMARY KEY (id)', null],
      ['KEY idx_customer (customer_id)', null],
      ['FOREIGN KEY (customer_id) REFERENCES customer(id)', null],
      ['CREATE TABLE orders (', null],
      [');', null],
    ];
    const got = await page.evaluate((lines) => lines.map((line) => ruvekTest.parseColumns(line)), cases.map(([line]) => line));
    cases.forEach(([line, want], i) => assert.deepEqual(got[i], want ? [{ ...want, description: '' }] : [], line));
    await context.close();
  });

  test('text mode keeps descriptions and details by name and lets go of keys the text dropped', async () => {
    const { page, context, ids, settle } = await fixturePage({
      elements: [
        { kind: 'table', name: 'parent', columns: [{ name: 'id', data_type: 'INT', key: 'pk', nullable: false, description: '' }] },
        {
          kind: 'table',
          name: 'child',
          columns: [
            { name: 'id', data_type: 'INT', key: 'pk', nullable: false, description: 'the key', details: { 'tag.pii': '' } },
            { name: 'parent_id', data_type: 'INT', key: 'fk', nullable: true, description: '' },
            { name: 'gone_id', data_type: 'INT', key: 'fk', nullable: true, description: '' },
          ],
        },
      ],
      rels: [{ kind: 'references', from: 'child', to: 'parent', properties: { columns: 'parent_id>id,gone_id>id' } }],
    });
    await selectElement(page, ids.child);
    await page.click('#inspector [data-section="columns"] .link-btn');
    await commit(page, '[data-field="columns"]', 'id  INT  pk\nparent_id  INT\nnew_col  TEXT');
    await settle();
    const got = await page.evaluate((id) => ({
      columns: ruvekTest.elementById(id).columns.map((c) => [c.name, c.key || '', c.description || '', Object.keys(c.details || {}).join()]),
      refs: ruvekTest.model().relationships.filter((r) => r.kind === 'references').length,
    }), ids.child);
    assert.deepEqual(got, {
      columns: [
        ['id', 'pk', 'the key', 'tag.pii'],
        ['parent_id', '', '', ''],
        ['new_col', '', '', ''],
      ],
      refs: 0,
    });
    await context.close();
  });

  test('a three-line paste into a name gives three rows; one line pastes into the field', async () => {
    const { page, context, ids, settle } = await fixturePage({ elements: [{ kind: 'table', name: 't', columns: [{ name: 'x', data_type: 'INT', key: '', nullable: true, description: '' }] }] });
    await selectElement(page, ids.t);
    const paste = (text) =>
      page.evaluate((pasted) => {
        const input = document.querySelector('#inspector [data-field="col-0-name"]');
        const data = new DataTransfer();
        data.setData('text', pasted);
        const event = new ClipboardEvent('paste', { clipboardData: data, cancelable: true });
        input.dispatchEvent(event);
        return event.defaultPrevented;
      }, text);
    assert.equal(await paste('just_one'), false);
    assert.equal(await paste('a\tINT\tpk\nb\tTEXT\nc\tDATE\n'), true);
    await settle();
    assert.deepEqual(await page.evaluate((id) => ruvekTest.elementById(id).columns.map((c) => `${c.name} ${c.data_type} ${c.key || ''}`), ids.t), ['a INT pk', 'b TEXT ', 'c DATE ']);
    await context.close();
  });

  test('Ctrl+V of DDL lines into a name keeps a quoted name whole and drops a line of commas; the text form quotes it back', async () => {
    const { page, context, ids, settle } = await fixturePage({ elements: [{ kind: 'table', name: 't', columns: [{ name: 'x', data_type: 'INT', key: '', nullable: true, description: '' }] }] });
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await selectElement(page, ids.t);
    await page.evaluate((text) => navigator.clipboard.writeText(text), '"quoted name" INT NOT NULL\n,,,\nqty\tINT\n');
    await page.click('#inspector [data-field="col-0-name"]');
    await page.keyboard.press('Control+v');
    await settle();
    const columns = await page.evaluate((id) => ruvekTest.elementById(id).columns.map((c) => [c.name, c.data_type, c.nullable !== false]), ids.t);
    assert.deepEqual(columns, [
      ['quoted name', 'INT', false],
      ['qty', 'INT', true],
    ]);
    await page.click('#inspector [data-section="columns"] .link-btn');
    assert.equal(await page.inputValue('#inspector [data-field="columns"]'), '"quoted name"  INT  not null\nqty  INT');
    await context.close();
  });
});

describe('relationship inspector', () => {
  test('style controls send only their keys', async () => {
    const { page, context, ids, sent, settle } = await fixturePage({
      elements: [
        { kind: 'service', name: 'A' },
        { kind: 'service', name: 'B' },
      ],
      rels: [{ kind: 'uses', from: 'A', to: 'B', properties: { 'style.color': '#123456', 'style.label': 'hidden', 'style.to': 'left', 'style.to_at': '0.3', note: 'kept' } }],
    });
    const rel = ids['A>B'];
    await page.evaluate((id) => ruvekTest.select({ type: 'relationship', id }), rel);
    const cases = [
      ['[data-field="style.from"]', 'top', { 'style.from': 'top', 'style.from_at': '' }],
      ['[data-field="style.label_t"]', '37', { 'style.label_t': '0.37' }],
      ['[data-field="style.width"]', '2.5', { 'style.width': '2.5' }],
    ];
    for (const [selector, value, properties] of cases) {
      sent.length = 0;
      await commit(page, selector, value);
      await settle();
      assert.deepEqual(sent[0], { op: 'update_relationship', id: rel, patch: { properties } }, selector);
    }
    await page.evaluate(() => [...document.querySelectorAll('#inspector .line-style button')].find((b) => b.textContent === 'Reset style').click());
    await settle();
    const left = await page.evaluate((id) => ruvekTest.relById(id).properties, rel);
    assert.deepEqual(left, { note: 'kept' });
    const range = await page.evaluate(() => {
      const slider = document.querySelector('#inspector [data-field="style.label_t"]');
      return [slider.min, slider.max];
    });
    assert.deepEqual(range, ['5', '95']);
    await context.close();
  });

  test('provenance rows and the view page after deletion', async () => {
    const { page, context, ids, settle } = await fixturePage({
      elements: [
        { kind: 'service', name: 'A' },
        { kind: 'service', name: 'B' },
      ],
      rels: [{ kind: 'uses', from: 'A', to: 'B', properties: { 'runtime.calls': '12', source: 'otel' } }],
    });
    await page.evaluate((id) => ruvekTest.select({ type: 'relationship', id }), ids['A>B']);
    const facts = await page.evaluate(() => [...document.querySelectorAll('#inspector .facts > div')].map((row) => row.textContent));
    assert.deepEqual(facts, ['Found byotel', 'Runtime calls12 (0 failed)']);
    await page.evaluate(() => [...document.querySelectorAll('#inspector .btn.danger')].at(-1).click());
    await settle();
    assert.equal(await page.evaluate(() => document.getElementById('inspector-title').textContent), 'View');
    await context.close();
  });
});

describe('view inspector', () => {
  test('gaps are held to their bounds, Names only lays out again, and Infer keys reports its count', async () => {
    const { page, context, sent, settle } = await fixturePage({
      elements: [
        { kind: 'table', name: 'customer', columns: [{ name: 'id', data_type: 'INT', key: 'pk', nullable: false, description: '' }] },
        { kind: 'table', name: 'order', columns: [{ name: 'customer_id', data_type: 'INT', key: '', nullable: true, description: '' }] },
      ],
    });
    await page.evaluate(() => ruvekTest.select(null));
    for (const [value, stored] of [['1500', '1000'], ['-5', '0'], ['', undefined]]) {
      await commit(page, '[data-field="layout-rankGap"]', value);
      await settle();
      assert.equal(await page.evaluate(() => ruvekTest.currentView().properties?.['layout.rank_gap']), stored, value);
    }
    sent.length = 0;
    await commit(page, '[data-field="view-fields"]', 'none');
    await settle();
    assert.deepEqual(sent[0], { op: 'update_view', id: await page.evaluate(() => ruvekTest.state.viewId), show_fields: false, properties: { 'style.fields': 'none' } });
    assert.equal(sent[1].op, 'auto_layout');
    await commit(page, '[data-field="view-routing"]', 'curved');
    await settle();
    assert.deepEqual(sent.at(-1).properties, { 'style.routing': '' });
    await page.evaluate(() => [...document.querySelectorAll('#inspector [data-section="tools"] button')].find((b) => b.textContent === 'Infer keys').click());
    await settle();
    assert.equal(await page.evaluate(() => document.getElementById('toast').firstChild.textContent), 'Linked 1 foreign key by naming convention');
    await page.evaluate(() => ruvekTest.inferKeys());
    await settle();
    assert.equal(await page.evaluate(() => document.getElementById('toast').firstChild.textContent), 'No new foreign keys found (looks for <table>_id / <table>_key columns)');
    await context.close();
  });

  test('no view open shows the model page, and a new table starts with its key column', async () => {
    const { page, context, settle } = await fixturePage({ elements: [] });
    const created = await page.evaluate(async () => {
      const id = await ruvekTest.addElementAtCenter('table');
      return ruvekTest.elementById(id).columns;
    });
    assert.deepEqual(created.map((c) => [c.name, c.data_type, c.key, c.nullable]), [['id', 'BIGINT', 'pk', false]]);
    await page.evaluate(async () => {
      for (const view of [...ruvekTest.model().views]) await ruvekTest.apply({ op: 'delete_view', id: view.id });
      ruvekTest.select(null);
    });
    await settle();
    const got = await page.evaluate(() => ({
      title: document.getElementById('inspector-title').textContent,
      hint: document.querySelector('#inspector .hint').textContent,
      open: !document.querySelector('#inspector [data-section="model"]').classList.contains('folded'),
    }));
    assert.deepEqual(got, { title: 'Model', hint: 'No view selected.', open: true });
    await context.close();
  });
});
