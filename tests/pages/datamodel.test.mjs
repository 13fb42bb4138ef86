// The data-modelling dialogs and inspector sections in headless Chromium through the real
// program's browser door: where their scopes come from, what they send, the names they save
// under, and how many undo steps they make.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { startProgram, launchBrowser, openPage, sentSave, waitReady } from './harness.mjs';

let program;
let browser;
let opened;
let page;

before(async () => {
  program = await startProgram();
  browser = await launchBrowser();
  opened = await openPage(browser, program.address);
  page = opened.page;
  assert.equal(await waitReady(page), 'true');
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

// Five entities and one table on a logical view; Customer references Region.
beforeEach(async () => {
  await page.evaluate(async () => {
    if (document.getElementById('dialog')?.open) document.getElementById('dialog').close();
    localStorage.removeItem('quav-studio-ddl-dialect');
    await ruvekTest.invoke('new_model', {});
    const add = async (op) => (await ruvekTest.invoke('apply', { op })).created;
    const viewId = await add({ op: 'add_view', name: 'Business', viewpoint: 'logical_model' });
    const ids = {};
    let x = 40;
    for (const name of ['Customer', 'Region', 'Product', 'Order', 'Invoice']) {
      ids[name] = await add({
        op: 'add_element', kind: 'entity', name, view: viewId, x, y: 40,
        patch: { columns: [{ name: 'Name', data_type: 'text' }] },
      });
      x += 260;
    }
    ids.stage = await add({
      op: 'add_element', kind: 'table', name: 'StageOrders', view: viewId, x: 40, y: 300,
      patch: { columns: [{ name: 'OrderID', data_type: 'int', key: 'pk' }, { name: 'OrderDate', data_type: 'date' }] },
    });
    await add({ op: 'add_relationship', kind: 'references', source: ids.Customer, target: ids.Region });
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
    ruvekTest.switchView(viewId);
    window.__ids = { ...ids, viewId };
  });
});

const dialogText = () => page.evaluate(() => document.getElementById('dialog-form').innerText);
const buttonNamed = (label) => page.locator('#dialog-form button', { hasText: label });
const waitDialogClosed = () => page.waitForFunction(() => !document.getElementById('dialog').open);
const toastText = async (text) => {
  await page.waitForFunction((t) => document.getElementById('toast')?.textContent.includes(t), text);
  return page.evaluate(() => document.getElementById('toast').textContent);
};

test('the models dialog names its scopes and disables what has nothing to act on', async () => {
  await page.evaluate(() => ruvekTest.dataModellingDialog());
  await page.waitForSelector('#dialog-form [data-scope="entities"]');
  const onView = await page.evaluate(() => ({
    entities: document.querySelector('[data-scope="entities"]').textContent,
    tables: document.querySelector('[data-scope="tables"]').textContent,
    title: document.querySelector('#dialog-form h3').textContent,
    dialect: document.querySelector('[data-field="dialect"]').value,
  }));
  assert.equal(onView.title, 'Logical and physical models');
  assert.match(onView.entities, /Entities: 5 on this view \(5 in the model\)\.$/);
  assert.match(onView.tables, /Tables: 1 on this view \(1 in the model\)\.$/);
  assert.equal(onView.dialect, 'postgres');
  await page.evaluate(() => document.getElementById('dialog').close());

  // Two entities and the table selected: the table counts in the table scope only.
  await page.evaluate(() => ruvekTest.select({ type: 'multi', ids: [__ids.Customer, __ids.Region, __ids.stage] }));
  await page.evaluate(() => ruvekTest.dataModellingDialog());
  await page.waitForSelector('#dialog-form [data-scope="entities"]');
  assert.match(await dialogText(), /Entities: 2 selected \(5 in the model\)/);
  assert.match(await dialogText(), /Tables: 1 selected \(1 in the model\)/);
  await page.evaluate(() => document.getElementById('dialog').close());

  // A view without entities or tables: both derivations are disabled.
  const disabled = await page.evaluate(async () => {
    const empty = (await ruvekTest.invoke('apply', { op: { op: 'add_view', name: 'Empty', viewpoint: 'custom' } })).created;
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}));
    ruvekTest.switchView(empty);
    ruvekTest.select(null);
    await ruvekTest.dataModellingDialog();
    const button = (label) => [...document.querySelectorAll('#dialog-form button')].find((b) => b.textContent === label);
    return { physical: button('Create physical tables').disabled, logical: button('Create a logical model').disabled };
  });
  assert.deepEqual(disabled, { physical: true, logical: true });
  await page.evaluate(() => document.getElementById('dialog').close());
});

test('creating physical tables sends the scope, the dialect and the view, and opens the new view', async () => {
  await page.evaluate(() => ruvekTest.dataModellingDialog());
  await page.waitForSelector('#dialog-form [data-field="dialect"]');
  await page.selectOption('#dialog-form [data-field="dialect"]', 'my_sql');
  await buttonNamed('Create physical tables').click();
  await waitDialogClosed();
  assert.equal(await toastText('Physical tables for'), 'Physical tables for 5 entities, linked with “implements”');
  const sent = opened.traffic.filter((c) => c.command === 'apply' && c.args?.op?.op === 'derive_physical').at(-1).args.op;
  const ids = await page.evaluate(() => window.__ids);
  assert.deepEqual(sent.entities, [ids.Customer, ids.Region, ids.Product, ids.Order, ids.Invoice]);
  assert.equal(sent.dialect, 'my_sql');
  assert.equal(sent.view, ids.viewId);
  const now = await page.evaluate(() => ({ view: ruvekTest.currentView().name, tables: ruvekTest.model().elements.filter((e) => e.kind === 'table').length }));
  assert.deepEqual(now, { view: 'Physical model (MySQL)', tables: 6 });
});

test('the DDL dialog offers its scopes, titles its script by dialect and base, and saves as base.sql', async () => {
  await page.evaluate(() => ruvekTest.select({ type: 'multi', ids: [__ids.Customer, __ids.Region] }));
  await page.evaluate(() => ruvekTest.ddlDialog());
  await page.waitForSelector('#dialog-form [data-field="ddl-scope"]');
  const choices = await page.evaluate(() => [...document.querySelectorAll('[data-field="ddl-scope"] option')].map((o) => [o.value, o.textContent]));
  assert.deepEqual(choices, [['selection', 'Selected (2)'], ['view', 'This view (Business)'], ['model', 'Every table in the model']]);
  await page.selectOption('#dialog-form [data-field="dialect"]', 'snowflake');
  await buttonNamed('Generate').click();
  await page.waitForFunction(() => document.querySelector('#dialog-form textarea.code'));
  const shown = await page.evaluate(() => ({
    title: document.querySelector('#dialog-form h3').textContent,
    script: document.querySelector('#dialog-form textarea.code').value,
  }));
  assert.equal(shown.title, 'Snowflake DDL — Untitled architecture');
  assert.match(shown.script, /^-- Snowflake DDL generated by Ruvek/);
  assert.match(shown.script, /CREATE TABLE CUSTOMER|CREATE TABLE customer/);
  const sent = opened.traffic.filter((c) => c.command === 'export_ddl').at(-1).args;
  const ids = await page.evaluate(() => window.__ids);
  assert.deepEqual(sent, { elements: [ids.Customer, ids.Region], view: null, dialect: 'snowflake' });

  // Saving goes through save_text with the base name; the browser mode's dialog answers no file.
  const since = opened.traffic.length;
  await buttonNamed('Save to file…').click();
  assert.deepEqual((await sentSave(opened.traffic, since)).slice(1), ['Untitled architecture.sql', 'SQL', 'sql']);
  // The text dialog closes once the back end has answered the save, and would close the next
  // one if that opened first.
  await page.waitForFunction(() => !document.getElementById('dialog').open);

  // The view's choice titles by the view; a failure lands in the status line.
  await page.evaluate(() => ruvekTest.ddlDialog());
  await page.waitForSelector('#dialog-form [data-field="ddl-scope"]');
  await page.selectOption('#dialog-form [data-field="ddl-scope"]', 'view');
  assert.equal(await page.evaluate(() => document.querySelector('[data-field="dialect"]').value), 'snowflake');
  await buttonNamed('Generate').click();
  await page.waitForFunction(() => document.querySelector('#dialog-form textarea.code'));
  assert.equal(await page.evaluate(() => document.querySelector('#dialog-form h3').textContent), 'Snowflake DDL — Business');
  assert.deepEqual(opened.traffic.filter((c) => c.command === 'export_ddl').at(-1).args,
    { elements: [], view: ids.viewId, dialect: 'snowflake' });
  await page.evaluate(() => document.getElementById('dialog').close());
  // A model without tables: the failure lands in the status line and the dialog stays.
  await page.evaluate(async () => {
    await ruvekTest.invoke('new_model', {});
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
    ruvekTest.select(null);
  });
  await page.evaluate(() => ruvekTest.ddlDialog());
  await page.waitForSelector('#dialog-form [data-field="ddl-scope"]');
  await buttonNamed('Generate').click();
  await page.waitForFunction(() => document.querySelector('[data-field="ddl-status"]').textContent !== '');
  assert.equal(await page.evaluate(() => document.querySelector('[data-field="ddl-status"]').textContent),
    'no tables or entities with columns to generate DDL for');
  await page.evaluate(() => document.getElementById('dialog').close());
});

test('the kimball preset empties Max length, and saving removes it from the model', async () => {
  await page.evaluate(async () => {
    await ruvekTest.apply({ op: 'update_model', properties: { 'naming.max_length': '30', 'naming.imported': '1' } });
    await ruvekTest.namingDialog();
  });
  await page.waitForSelector('#dialog-form [data-field="naming-preset"]');
  assert.equal(await page.inputValue('[data-field="naming-max_length"]'), '30');
  await page.selectOption('[data-field="naming-preset"]', 'kimball');
  const filled = await page.evaluate(() => ({
    max: document.querySelector('[data-field="naming-max_length"]').value,
    imported: document.querySelector('[data-field="naming-imported"]').checked,
    pk: document.querySelector('[data-field="naming-pk"]').value,
    prefixes: document.querySelector('[data-field="naming-prefixes"]').value,
    tables: document.querySelector('[data-field="naming-tables"]').value,
  }));
  assert.deepEqual(filled, { max: '', imported: false, pk: '{table}_key', prefixes: 'dim_,fct_,stg_', tables: 'snake' });
  await buttonNamed(/^Save$/).click();
  await waitDialogClosed();
  await toastText('Naming standard saved');
  const properties = await page.evaluate(() => ruvekTest.model().properties);
  assert.equal(properties['naming.max_length'], undefined);
  assert.equal(properties['naming.imported'], undefined);
  assert.equal(properties['naming.pk'], '{table}_key');
});

test('"Save and fix this view" makes two undo steps: the settings, then the renaming', async () => {
  const before = await page.evaluate(() => ruvekTest.state.snap.history.undo.length);
  await page.evaluate(() => ruvekTest.namingDialog());
  await page.waitForSelector('[data-field="naming-preset"]');
  await page.selectOption('[data-field="naming-preset"]', 'snake');
  page.once('dialog', (d) => d.accept());
  const fix = buttonNamed('Save and fix this view');
  assert.equal(await fix.getAttribute('title'), 'Rename the tables and entities on this view to the standard (one undo step)');
  await fix.click();
  await waitDialogClosed();
  assert.match(await toastText('name(s) changed'), /^\d+ name\(s\) changed; \d+ naming issue\(s\) left$/);
  const after = await page.evaluate(() => ({
    steps: ruvekTest.state.snap.history.undo.slice(0, 2),
    count: ruvekTest.state.snap.history.undo.length,
    stage: ruvekTest.model().elements.find((e) => e.id === __ids.stage),
  }));
  assert.equal(after.count, before + 2);
  assert.match(after.steps.join('|'), /Apply naming standard to 6 items/);
  assert.equal(after.stage.name, 'stage_orders');
  assert.deepEqual(after.stage.columns.map((c) => c.name), ['id', 'order_date']);
});

test('the inspector section of an entity and of a model view', async () => {
  const got = await page.evaluate(async () => {
    const entity = ruvekTest.dataModelSection(ruvekTest.elementById(__ids.Customer));
    const before = { title: entity.querySelector('.t').textContent, text: entity.innerText };
    await ruvekTest.derivePhysical([__ids.Customer], 'postgres');
    const after = ruvekTest.dataModelSection(ruvekTest.elementById(__ids.Customer));
    const view = ruvekTest.viewDataModelSection(ruvekTest.model().views.find((v) => v.id === __ids.viewId));
    return {
      before,
      after: after.innerText,
      folded: after.classList.contains('folded'),
      view: [...view.querySelectorAll('button')].map((b) => b.textContent),
      none: ruvekTest.dataModelSection({ kind: 'person', id: 'x' }) === null,
    };
  });
  assert.equal(got.before.title, 'Logical entity');
  assert.match(got.before.text, /No physical table yet\./);
  assert.match(got.before.text, /Create table/);
  assert.match(got.after, /Implemented by customer/);
  assert.doesNotMatch(got.after, /Create table/);
  assert.equal(got.folded, false);
  assert.deepEqual(got.view, ['Create physical tables…', 'DDL…', 'Naming…']);
  assert.equal(got.none, true);
});

test('the chosen dialect survives a reload, and a fresh start begins on postgres', async () => {
  await page.evaluate(() => ruvekTest.dataModellingDialog());
  await page.waitForSelector('#dialog-form [data-field="dialect"]');
  await page.selectOption('#dialog-form [data-field="dialect"]', 'databricks');
  await page.reload();
  assert.equal(await waitReady(page), 'true');
  const kept = await page.evaluate(async () => {
    await ruvekTest.ddlDialog();
    return { select: document.querySelector('[data-field="dialect"]').value, stored: ruvekTest.lastDialect() };
  });
  assert.deepEqual(kept, { select: 'databricks', stored: 'databricks' });
  const fresh = await page.evaluate(() => {
    localStorage.removeItem('quav-studio-ddl-dialect');
    document.getElementById('dialog').close();
    return ruvekTest.lastDialect();
  });
  assert.equal(fresh, 'postgres');
});

test('the dialogs start on the dialect the model\'s tables were read from, over an earlier choice', async () => {
  const chosen = await page.evaluate(async () => {
    localStorage.setItem('quav-studio-ddl-dialect', 'databricks');
    for (const name of ['employees', 'departments']) {
      await ruvekTest.invoke('apply', { op: { op: 'add_element', kind: 'table', name, view: window.__ids.viewId, x: 40, y: 600,
        patch: { technology: 'MySQL table', columns: [{ name: 'id', data_type: 'int', key: 'pk' }] } } });
    }
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), {});
    await ruvekTest.dataModellingDialog();
    const modelling = document.querySelector('[data-field="dialect"]').value;
    document.getElementById('dialog').close();
    await ruvekTest.ddlDialog();
    return { modelling, ddl: document.querySelector('[data-field="dialect"]').value };
  });
  assert.deepEqual(chosen, { modelling: 'my_sql', ddl: 'my_sql' });
});

test('the DDL dialog starts on the dialect a schema file or a dbt adapter recorded, whatever the technology', async () => {
  const chosen = await page.evaluate(async () => {
    await ruvekTest.invoke('new_model', {});
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
    localStorage.setItem('quav-studio-ddl-dialect', 'my_sql');
    const view = (await ruvekTest.invoke('apply', { op: { op: 'add_view', name: 'Script', viewpoint: 'data_model' } })).created;
    const seen = [];
    for (const [name, technology, dialect] of [
      ['authors', 'SQL table', 'sql_server'], ['titles', 'SQL table', 'sql_server'], ['orders', 'dbt model (table)', 'postgres']]) {
      await ruvekTest.invoke('apply', { op: { op: 'add_element', kind: 'table', name, view, x: 40, y: 40 + seen.length * 120,
        patch: { technology, properties: { 'sql.dialect': dialect }, columns: [{ name: 'id', data_type: 'int', key: 'pk' }] } } });
      seen.push(name);
    }
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), {});
    await ruvekTest.ddlDialog();
    const ddl = document.querySelector('[data-field="dialect"]').value;
    document.getElementById('dialog').close();
    return ddl;
  });
  assert.equal(chosen, 'sql_server');
});
