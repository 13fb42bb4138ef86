// The governance pages in headless Chromium through the real program's browser door: the
// dashboard and its Markdown report, the decision record editor and the list of decisions, and
// the versions dialog. Every change a page makes is one undo step.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { sentSave, useProgram } from './harness.mjs';
import { modelFixturePage, undoDepth } from './model-fixture.mjs';

const running = useProgram();

const fixturePage = (spec) => modelFixturePage(running, spec);

describe('governance dashboard', () => {
  test('shows coverage to the nearest per cent, the risks and decisions, and exports the floored report', async () => {
    const { page, context, ids, traffic } = await fixturePage({
      elements: [
        { kind: 'service', name: 'A', properties: { owner: 'Ops' }, description: 'Takes orders' },
        { kind: 'service', name: 'B', properties: { owner: 'Ops' }, description: 'Bills' },
        { kind: 'service', name: 'C' },
        { kind: 'decision', name: 'Use Kafka', properties: { 'adr.status': 'Accepted' } },
      ],
    });
    // Five services lean on C, so C is a single point of failure.
    const leaners = ['D1', 'D2', 'D3', 'D4', 'D5'];
    await page.evaluate(async ({ leaners, target }) => {
      for (const name of leaners) {
        const id = (await ruvekTest.invoke('apply', { op: { op: 'add_element', kind: 'person', name, view: null, x: 0, y: 0, parent: null, patch: null } })).created;
        await ruvekTest.invoke('apply', { op: { op: 'add_relationship', kind: 'uses', source: id, target, label: '' } });
      }
      ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}));
    }, { leaners, target: ids.C });
    await page.evaluate(() => ruvekTest.runCommand('governance'));
    await page.waitForSelector('#dialog[open] .gov-score');
    const shown = await page.evaluate(() => ({
      heading: document.querySelector('#dialog h3').textContent,
      bars: [...document.querySelectorAll('#dialog .gov-bar')].map((bar) => [bar.dataset.label, bar.querySelector('.gov-percent').textContent, bar.querySelector('.gov-count').textContent]),
      risks: [...document.querySelectorAll('#dialog .gov-risk')].map((risk) => risk.textContent),
      decisions: [...document.querySelectorAll('#dialog .gov-decision')].map((line) => line.textContent),
      score: document.querySelector('#dialog .gov-score-disc b').textContent,
    }));
    assert.equal(shown.heading, 'Governance dashboard');
    assert.deepEqual(shown.bars, [
      ['Owned', '67%', '2/3'],
      ['Data under a policy', '100%', '0/0'],
      ['Documented', '67%', '2/3'],
    ]);
    assert.deepEqual(shown.risks, ['Reliability: C is depended on by 5 elements with no redundancy recorded (single point of failure?)']);
    assert.deepEqual(shown.decisions, ['Use Kafka · Accepted']);

    // A risk that names an element goes to it.
    await page.click('#dialog .gov-risk.link');
    assert.equal(await page.evaluate(() => ruvekTest.sharedDialog().open), false);
    assert.equal(await page.evaluate(() => ruvekTest.state.selection?.id), ids.C);

    await page.evaluate(() => ruvekTest.runCommand('governance'));
    await page.click('#dialog button:has-text("Export report…")');
    await page.waitForSelector('#dialog[open] textarea.code');
    const report = await page.evaluate(() => ({ title: document.querySelector('#dialog h3').textContent, text: document.querySelector('#dialog textarea').value }));
    assert.equal(report.title, 'Governance report (Markdown)');
    assert.ok(report.text.includes('| Owned | 66% (2/3) |\n'), 'the report floors 2 of 3');
    assert.ok(report.text.includes('- Use Kafka · Accepted \n'), 'an empty date leaves a trailing blank');
    const since = traffic.length;
    await page.click('#dialog button:has-text("Save to file…")');
    const saved = await sentSave(traffic, since);
    assert.deepEqual(saved.slice(1), ['Shop governance.md', 'Markdown', 'md']);
    await context.close();
  });

  test('a model without anything to review says so', async () => {
    const { page, context } = await fixturePage({ elements: [] });
    await page.evaluate(() => ruvekTest.runCommand('governance'));
    await page.waitForSelector('#dialog[open] .gov-score');
    const shown = await page.evaluate(() => ({
      risks: document.querySelector('#dialog .gov-right .hint').textContent,
      decisions: document.querySelectorAll('#dialog .gov-decision').length,
      bars: [...document.querySelectorAll('#dialog .gov-percent')].map((percent) => percent.textContent),
    }));
    assert.deepEqual(shown, { risks: 'No risks found.', decisions: 0, bars: ['100%', '100%', '100%'] });
    await context.close();
  });
});

describe('decision records', () => {
  test('the editor sets and removes adr keys, each as one undo step', async () => {
    const { page, context, ids } = await fixturePage({ elements: [{ kind: 'decision', name: 'Use Kafka' }] });
    await page.evaluate((id) => ruvekTest.select({ type: 'element', id }), ids['Use Kafka']);
    const head = await page.evaluate(() => ({
      chip: document.querySelector('#inspector .adr-chip').textContent,
      status: document.querySelector('#inspector [data-field="adr-status"]').value,
      fields: [...document.querySelectorAll('#inspector .adr-box [data-field]')].map((control) => control.dataset.field),
    }));
    assert.deepEqual(head, {
      chip: 'Proposed',
      status: 'Proposed',
      fields: ['adr-status', 'adr-date', 'adr-author', 'adr-context', 'adr-decision', 'adr-alternatives', 'adr-consequences'],
    });
    const cases = [
      { field: 'adr-status', value: 'Accepted', key: 'adr.status', stored: 'Accepted' },
      { field: 'adr-date', value: '2024-05-02', key: 'adr.date', stored: '2024-05-02' },
      { field: 'adr-author', value: 'Ann', key: 'adr.author', stored: 'Ann' },
      { field: 'adr-decision', value: 'Events go through Kafka.', key: 'adr.decision', stored: 'Events go through Kafka.' },
      { field: 'adr-author', value: '', key: 'adr.author', stored: undefined },
    ];
    for (const row of cases) {
      const before = await undoDepth(page);
      await page.evaluate(async ({ field, value }) => {
        const control = document.querySelector(`#inspector [data-field="${field}"]`);
        control.value = value;
        control.dispatchEvent(new Event('change'));
      }, row);
      // The step is in the page's copy before its properties are read.
      await page.waitForFunction((count) => ruvekTest.state.snap.history.undo.length >= count + 1, before);
      const properties = await page.evaluate((id) => ruvekTest.elementById(id).properties, ids['Use Kafka']);
      assert.equal(properties[row.key], row.stored, row.field);
      assert.ok(!Object.values(properties).includes(''), 'no key is left empty');
      assert.equal(await undoDepth(page), before + 1, `${row.field} is one undo step`);
    }
    assert.equal(await page.textContent('#inspector .adr-chip'), 'Accepted');
    await context.close();
  });

  test('the list numbers the decisions, says what each affects, and makes a new one in one step', async () => {
    const elements = [
      { kind: 'decision', name: 'First', properties: { 'adr.date': '2020-01-01', 'adr.author': 'Ann', 'adr.decision': 'x'.repeat(200) } },
      ...['Second', 'Third', 'Fourth', 'Fifth', 'Sixth'].map((name) => ({ kind: 'decision', name })),
      { kind: 'decision', name: 'Seventh', description: 'Plain description', properties: { 'adr.status': 'Rejected' } },
      { kind: 'service', name: 'Orders' },
      { kind: 'service', name: 'Billing' },
    ];
    const { page, context, ids } = await fixturePage({
      elements,
      rels: [{ kind: 'constrains', from: 'Seventh', to: 'Orders' }, { kind: 'constrains', from: 'Seventh', to: 'Billing' }],
    });
    await page.evaluate(() => ruvekTest.runCommand('decisions'));
    await page.waitForSelector('#dialog[open] .adr-list');
    const listed = await page.evaluate(() => ({
      heading: document.querySelector('#dialog h3').textContent,
      entries: [...document.querySelectorAll('#dialog .adr-entry')].map((entry) => [
        entry.querySelector('b').textContent,
        entry.querySelector('.adr-chip').textContent,
        ...[...entry.querySelectorAll('.dim, .adr-summary')].map((line) => line.textContent),
      ]),
    }));
    assert.equal(listed.heading, 'Architecture decisions (7)');
    assert.deepEqual(listed.entries[0], ['ADR-001 First', 'Proposed', '2020-01-01 · Ann', `${'x'.repeat(179)}…`]);
    assert.deepEqual(listed.entries[1], ['ADR-002 Second', 'Proposed', 'No date or author']);
    assert.deepEqual(listed.entries[6], ['ADR-007 Seventh', 'Rejected', 'No date or author', 'Plain description', 'Affects: Orders, Billing']);

    const before = await undoDepth(page);
    await page.click('#dialog button:has-text("New decision")');
    await page.waitForFunction(() => ruvekTest.model().elements.some((element) => element.name === 'New decision'));
    const made = await page.evaluate(() => {
      const element = ruvekTest.model().elements.find((candidate) => candidate.name === 'New decision');
      return { kind: element.kind, properties: element.properties, selected: ruvekTest.state.selection?.id === element.id, onView: ruvekTest.currentView().nodes.some((node) => node.element === element.id), open: ruvekTest.sharedDialog().open };
    });
    assert.deepEqual(made, {
      kind: 'decision',
      properties: { 'adr.status': 'Proposed', 'adr.date': new Date().toISOString().slice(0, 10) },
      selected: true,
      onView: true,
      open: false,
    });
    assert.equal(await undoDepth(page), before + 1);
    await context.close();
  });

  test('a new decision with no open view only says so', async () => {
    const { page, context } = await fixturePage({ elements: [], noView: true });
    await page.evaluate(() => ruvekTest.runCommand('decisions'));
    assert.equal(await page.textContent('#dialog .hint'), 'No decisions recorded yet.');
    await page.click('#dialog button:has-text("New decision")');
    await page.waitForSelector('#toast.show');
    assert.equal(await page.textContent('#toast'), 'Open a view first');
    assert.deepEqual(await page.evaluate(() => [ruvekTest.sharedDialog().open, ruvekTest.model().elements.length]), [false, 0]);
    await context.close();
  });
});

describe('versions', () => {
  test('saves, restores and deletes versions, each as one undo step', async () => {
    const { page, context, questions } = await fixturePage({ elements: [{ kind: 'service', name: 'Orders' }] });
    await page.evaluate(() => ruvekTest.runCommand('versions'));
    assert.match(await page.textContent('#dialog .version-list .hint'), /^No versions yet\./);
    const save = async (name, note = '') => {
      await page.fill('#dialog [data-field="version-name"]', name);
      await page.fill('#dialog [data-field="version-note"]', note);
      const before = await undoDepth(page);
      await page.click('#dialog button:has-text("Save current version")');
      await page.waitForFunction((count) => ruvekTest.state.snap.history.undo.length === count, before + 1);
    };
    await save('  Before  ', ' first note ');
    await save('');
    await save('   ');
    const versions = await page.evaluate(() => ruvekTest.model().versions.map((version) => [version.name, version.note ?? '']));
    assert.deepEqual(versions, [['Before', 'first note'], ['Version 2', ''], ['Version 3', '']]);
    const rows = await page.evaluate(() => [...document.querySelectorAll('#dialog .version-row')].map((row) => row.querySelector('.dim').textContent));
    assert.match(rows[0], / · 1 elements · 0 relationships · \d+ views$/);
    assert.deepEqual(await page.evaluate(() => [document.querySelector('#dialog [data-field="version-name"]').value, document.querySelector('#toast').textContent]), ['', 'Version saved (save the model to keep it)']);

    // Restoring the first version takes away what was added since.
    await page.evaluate(async () => ruvekTest.apply({ op: 'add_element', kind: 'service', name: 'Later', view: ruvekTest.currentView().id, x: 400, y: 0, parent: null, patch: null }));
    const before = await undoDepth(page);
    await page.click('#dialog .version-row[data-index="0"] button:has-text("Restore")');
    await page.waitForFunction(() => !ruvekTest.model().elements.some((element) => element.name === 'Later'));
    assert.deepEqual(questions.at(-1), 'Restore "Before"? The current model is replaced (you can undo).');
    assert.equal(await undoDepth(page), before + 1);
    assert.equal(await page.textContent('#toast'), 'Restored "Before"');

    await page.click('#dialog .version-row[data-index="1"] button[title="Delete this version"]');
    await page.waitForFunction(() => ruvekTest.model().versions.length === 2);
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#dialog .version-row b')].map((name) => name.textContent)), ['Before', 'Version 3']);
    await context.close();
  });
});
