// The load schedule page in headless Chromium: where a line's schedule comes from, starts
// converted between zones, the loads that start before their inputs are ready, the dialog the
// Model menu opens, and the inspector's start time written back as one edit.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useProgram, openPage, waitReady, opsOf, recordedSoFar } from './harness.mjs';

const running = useProgram();

async function freshPage() {
  const opened = await openPage(running.browser, running.server.address);
  assert.equal(await waitReady(opened.page), 'true');
  await opened.page.evaluate(async () => ruvekTest.setSnapshot(await ruvekTest.call('new_model', {}), { resetView: true }));
  return opened;
}

// A model held by the page alone: the schedule functions read nothing else.
function useModel(page, elements, relationships = []) {
  return page.evaluate(
    ({ elements, relationships }) => {
      const fill = (record) => ({ properties: {}, tags: [], columns: [], ...record });
      ruvekTest.state.snap = { ...ruvekTest.state.snap, model: { ...ruvekTest.state.snap.model, elements: elements.map(fill), relationships: relationships.map(fill) } };
    },
    { elements, relationships },
  );
}

const job = (id, properties, extra = {}) => ({ id, kind: 'pipeline', name: id, properties, ...extra });
const table = (id) => ({ id, kind: 'table', name: id });
const rel = (id, kind, source, target, properties = {}) => ({ id, kind, source, target, label: '', properties });

test('a line takes its own schedule, a job at either end, or a job that loads it', async () => {
  const { page, context } = await freshPage();
  await useModel(
    page,
    [job('nightly', { 'schedule.at': '02:00', 'schedule.tz': 'UTC' }), job('child', {}), job('own', { schedule: 'Hourly' }), table('raw'), table('clean'), table('mart')],
    [
      rel('t1', 'triggers', 'nightly', 'child'),
      rel('t2', 'triggers', 'nightly', 'own'),
      rel('f1', 'reads', 'nightly', 'raw'),
      rel('f2', 'writes', 'nightly', 'clean'),
      rel('f3', 'data_flow', 'raw', 'clean'),
      rel('f4', 'data_flow', 'clean', 'mart', { schedule: 'Daily at 05:00', 'schedule.at': '05:00' }),
    ],
  );
  const found = await page.evaluate(() => {
    const line = (id) => {
      const found = ruvekTest.scheduleOfLine(ruvekTest.state.snap.model.relationships.find((r) => r.id === id));
      return found && { text: found.text, how: found.how, job: found.job };
    };
    const index = ruvekTest.scheduleIndex();
    return {
      at: ruvekTest.schedOf(ruvekTest.state.snap.model.elements[0]).text,
      child: index.runs.get('child')?.job,
      own: index.runs.get('own')?.job,
      f1: line('f1'),
      f3: line('f3'),
      f4: line('f4'),
    };
  });
  assert.deepEqual(found, {
    at: 'At 02:00',
    child: 'nightly',
    own: 'own',
    f1: { text: 'At 02:00', how: 'when nightly runs', job: 'nightly' },
    f3: { text: 'At 02:00', how: 'nightly loads it', job: 'nightly' },
    f4: { text: 'Daily at 05:00', how: 'set on this line', job: null },
  });
  await context.close();
});

test('starts are converted from their own zone, and Windows zone names are understood', async () => {
  const { page, context } = await freshPage();
  const starts = await page.evaluate(() => {
    const start = (at, tz) => ruvekTest.utcStart({ at, times: [], tz }, at);
    return {
      plusTwo: start('23:30', 'UTC+02:00'),
      plusFive: start('01:00', 'UTC+05:00'),
      offsets: ['UTC+5:30', 'GMT-08', '+0530', 'UTC+10', 'z', 'Etc/GMT', 'Nowhere/Land', 'W. Europe Standrd Time'].map((zone) => ruvekTest.tzOffset(zone)),
      windows: ruvekTest.tzOffset('W. Europe Standard Time') === ruvekTest.tzOffset('Europe/Berlin'),
      clocks: [ruvekTest.clock(0), ruvekTest.clock(1439.6), ruvekTest.clock(1500), ruvekTest.clockIn(1290, 'UTC+02:00')],
    };
  });
  assert.deepEqual(starts, {
    plusTwo: 21 * 60 + 30,
    plusFive: 1200,
    offsets: [330, -480, 330, 600, 0, 0, null, null],
    windows: true,
    clocks: ['00:00', '00:00', '01:00', '23:30'],
  });
  await context.close();
});

test('a load that starts while its input is still loading, or before it is loaded, is listed', async () => {
  const { page, context } = await freshPage();
  const cases = [
    { late: '03:00', early: { at: '02:00', minutes: '90' }, clash: 'late starts at 03:00, while early is still loading t (it usually finishes at 03:30).' },
    { late: '04:00', early: { at: '02:00', minutes: '90' }, clash: null },
    { late: '01:00', early: { at: '05:00' }, clash: 'late starts at 01:00, before early loads t at 05:00: it reads the day before’s data.' },
    { late: '22:00', early: { at: '05:00' }, clash: null },
    { late: '01:00', early: { at: '05:00', times: '05:00, 17:00' }, clash: null },
    { late: '05:00', early: { at: '05:00' }, clash: null },
  ];
  for (const c of cases) {
    const early = { 'schedule.at': c.early.at, 'schedule.tz': 'UTC', ...(c.early.minutes ? { 'schedule.minutes': c.early.minutes } : {}), ...(c.early.times ? { 'schedule.times': c.early.times } : {}) };
    await useModel(page, [job('early', early), job('late', { 'schedule.at': c.late, 'schedule.tz': 'UTC' }), table('t')], [rel('w', 'writes', 'early', 't'), rel('r', 'reads', 'late', 't')]);
    const clashes = await page.evaluate(() => ruvekTest.scheduleConflicts(ruvekTest.scheduledLoads(), 'UTC').map((clash) => clash.text));
    assert.deepEqual(clashes, c.clash ? [c.clash] : [], `${c.late} after ${JSON.stringify(c.early)}`);
  }
  // Each start also in the load's own zone when that differs from the one shown.
  await useModel(page, [job('early', { 'schedule.at': '04:00', 'schedule.tz': 'UTC+02:00', 'schedule.minutes': '90' }), job('late', { 'schedule.at': '03:00', 'schedule.tz': 'UTC' }), table('t')], [rel('w', 'writes', 'early', 't'), rel('r', 'reads', 'late', 't')]);
  assert.deepEqual(await page.evaluate(() => ruvekTest.scheduleConflicts(ruvekTest.scheduledLoads(), 'UTC').map((clash) => clash.text)), ['late starts at 03:00, while early is still loading t (it usually finishes at 03:30).']);
  await context.close();
});

test('the Model menu opens the schedule, and the inspector writes a new start time as one edit', async () => {
  const { page, context, traffic } = await freshPage();
  await page.evaluate(() => ruvekTest.runCommand('load-schedule'));
  await page.waitForSelector('#dialog[open] h3');
  assert.match(await page.textContent('#dialog'), /Nothing has a schedule yet\./);
  await page.evaluate(() => ruvekTest.sharedDialog().close());

  const ids = await page.evaluate(async () => {
    const view = ruvekTest.currentView()?.id ?? null;
    const extract = await ruvekTest.apply({ op: 'add_element', kind: 'pipeline', name: 'Extract', view, x: 0, y: 0, patch: { properties: { schedule: 'Daily at 02:00', 'schedule.at': '02:00', 'schedule.tz': 'W. Europe Standrd Time', 'schedule.minutes': '90' } } });
    const report = await ruvekTest.apply({ op: 'add_element', kind: 'pipeline', name: 'Report', view, x: 300, y: 0, patch: { properties: { 'schedule.at': '03:00', 'schedule.tz': 'W. Europe Standrd Time' } } });
    const sales = await ruvekTest.apply({ op: 'add_element', kind: 'table', name: 'Sales', view, x: 150, y: 200 });
    await ruvekTest.apply({ op: 'add_relationship', kind: 'writes', source: extract, target: sales, label: '' });
    await ruvekTest.apply({ op: 'add_relationship', kind: 'reads', source: report, target: sales, label: '' });
    return { extract, report };
  });
  await page.evaluate(() => ruvekTest.runCommand('load-schedule'));
  await page.waitForSelector('#dialog[open] .sched-clashes');
  const shown = await page.evaluate(() => ({
    count: document.querySelector('.sched-clashes b').textContent,
    unknown: document.querySelector('#dialog .warn-line')?.textContent ?? null,
    rows: [...document.querySelectorAll('#dialog .sched-row:not(.head)')].map((row) => [row.children[1].querySelector('b').textContent, row.classList.contains('clash')]),
  }));
  assert.equal(shown.count, '1 load may start before its input is ready');
  assert.equal(shown.unknown, 'Time zone not recognised, taken as this computer’s: W. Europe Standrd Time.');
  assert.deepEqual(shown.rows, [['Extract', true], ['Report', true]]);
  await page.evaluate(() => ruvekTest.sharedDialog().close());

  await page.evaluate((id) => ruvekTest.select({ type: 'element', id }), ids.extract);
  await page.waitForSelector('[data-field="schedule.at"]');
  const sent = traffic.length;
  await page.$eval('[data-field="schedule.at"]', (input) => {
    input.value = '04:15';
    input.dispatchEvent(new Event('change'));
  });
  await page.waitForFunction((id) => ruvekTest.state.snap.model.elements.find((e) => e.id === id).properties['schedule.at'] === '04:15', ids.extract);
  await recordedSoFar(page, traffic);
  const ops = opsOf(traffic.slice(sent));
  assert.equal(ops.length, 1);
  assert.equal(ops[0].op, 'update_element');
  assert.deepEqual(
    await page.evaluate((id) => ruvekTest.state.snap.model.elements.find((e) => e.id === id).properties, ids.extract),
    { schedule: 'Daily at 04:15', 'schedule.at': '04:15', 'schedule.tz': 'W. Europe Standrd Time', 'schedule.minutes': '90' },
  );
  await context.close();
});

test('the dialog shows names as typed, and each row link goes to its own load by click or by key', async () => {
  const { page, context } = await freshPage();
  const names = { extract: 'Extract <i>raw</i> & "orders"', report: "Report <img src=x onerror=alert(1)> 'daily'" };
  const ids = await page.evaluate(async (names) => {
    const view = ruvekTest.currentView()?.id ?? null;
    const add = (kind, name, x, properties = {}) => ruvekTest.apply({ op: 'add_element', kind, name, view, x, y: 0, patch: { properties } });
    const extract = await add('pipeline', names.extract, 0, { 'schedule.at': '02:00', 'schedule.tz': 'UTC', 'schedule.minutes': '90' });
    const report = await add('pipeline', names.report, 300, { 'schedule.at': '03:00', 'schedule.tz': 'UTC' });
    const sales = await add('table', 'Sales', 150);
    const mart = await add('table', 'Mart', 450);
    await ruvekTest.apply({ op: 'add_relationship', kind: 'writes', source: extract, target: sales, label: '' });
    await ruvekTest.apply({ op: 'add_relationship', kind: 'reads', source: report, target: sales, label: '' });
    await ruvekTest.apply({ op: 'add_relationship', kind: 'data_flow', source: sales, target: mart, label: '' });
    const lineId = ruvekTest.state.snap.model.relationships.find((r) => r.source === sales && r.target === mart).id;
    await ruvekTest.apply({ op: 'update_relationship', id: lineId, patch: { properties: { 'schedule.at': '01:00', 'schedule.tz': 'UTC' } } });
    return { extract, report, line: lineId };
  }, names);
  const open = async () => {
    await page.evaluate(() => ruvekTest.runCommand('load-schedule'));
    await page.waitForSelector('#dialog[open] .sched-row[data-load]');
  };
  await open();
  const shown = await page.evaluate(() => ({
    rows: [...document.querySelectorAll('#dialog .sched-row:not(.head)')].map((row) => [row.dataset.load, row.querySelector('a b').textContent, row.querySelector('.sched-track').title]),
    injected: document.querySelectorAll('#dialog .sched-row i, #dialog .sched-row img, #dialog .sched-clashes img').length,
    clashes: [...document.querySelectorAll('#dialog .sched-clashes li')].map((li) => li.textContent),
  }));
  assert.deepEqual(shown.rows, [
    [ids.line, 'Sales → Mart', 'At 01:00'],
    [ids.extract, names.extract, 'At 02:00 · about 90 min'],
    [ids.report, names.report, 'At 03:00'],
  ]);
  assert.equal(shown.injected, 0);
  assert.deepEqual(shown.clashes, [
    `Sales → Mart starts at 01:00, before ${names.extract} loads Sales at 02:00: it reads the day before’s data.`,
    `${names.report} starts at 03:00, while ${names.extract} is still loading Sales (it usually finishes at 03:30).`,
  ]);

  await page.click(`#dialog .sched-row[data-load="${ids.report}"] a`);
  await page.waitForFunction((id) => !ruvekTest.sharedDialog().open && ruvekTest.state.selection?.type === 'element' && ruvekTest.state.selection.id === id, ids.report);

  await open();
  await page.focus(`#dialog .sched-row[data-load="${ids.line}"] a`);
  await page.keyboard.press('Enter');
  await page.waitForFunction((id) => !ruvekTest.sharedDialog().open && ruvekTest.state.selection?.type === 'relationship' && ruvekTest.state.selection.id === id, ids.line);
  await context.close();
});
