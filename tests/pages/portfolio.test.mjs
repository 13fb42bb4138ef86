// The portfolio pages in headless Chromium through the real program's browser door: the
// inspector's Portfolio and Capability sections (each change one undo step), the portfolio
// dialog's matrix, list and CSV, the capability heat map, the roadmap and its hint, and the
// notifications popover.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { sentSave, useProgram } from './harness.mjs';
import { modelFixturePage, undoDepth } from './model-fixture.mjs';

const running = useProgram();

const fixturePage = (spec) => modelFixturePage(running, spec);

// Each change is one edit: waits for the window's history to take it, however slow the machine.
async function commitInspector(page, fieldName, value) {
  const before = await undoDepth(page);
  await page.evaluate(({ fieldName, value }) => {
    const control = document.querySelector(`#inspector [data-field="${fieldName}"]`);
    control.value = value;
    control.dispatchEvent(new Event('change'));
  }, { fieldName, value });
  await page.waitForFunction((count) => ruvekTest.state.snap.history.undo.length > count, before);
}

describe('inspector sections', () => {
  test('an application, a database and a capability get their own section, and each change is one undo step', async () => {
    const { page, context, ids } = await fixturePage({
      elements: [
        { kind: 'application', name: 'Billing', properties: { 'apm.business_fit': '4', 'apm.technical_fit': '2' } },
        { kind: 'database', name: 'Ledger' },
        { kind: 'capability', name: 'Invoicing', properties: { 'cap.maturity': '2', 'cap.target_maturity': '4' } },
        { kind: 'person', name: 'Ann' },
      ],
    });
    const sections = (id) => page.evaluate((picked) => {
      ruvekTest.select({ type: 'element', id: picked });
      return ['portfolio', 'capability'].filter((key) => document.querySelector(`#inspector [data-section="${key}"]`));
    }, id);
    assert.deepEqual(await sections(ids.Billing), ['portfolio']);
    assert.deepEqual(await sections(ids.Ledger), ['portfolio']);
    assert.deepEqual(await sections(ids.Invoicing), ['capability']);
    assert.deepEqual(await sections(ids.Ann), []);

    // The capability's gap, and the suggestion the two fits give.
    await sections(ids.Invoicing);
    assert.equal(await page.textContent('#inspector [data-field="cap-gap"]'), '2 levels to go');
    await sections(ids.Billing);
    const suggested = await page.evaluate(() => ({
      empty: document.querySelector('#inspector [data-field="apm.time"] option[value=""]').textContent,
      hint: document.querySelector('#inspector [data-field="time-hint"]').textContent,
      open: !document.querySelector('#inspector [data-section="portfolio"]').classList.contains('folded'),
    }));
    assert.deepEqual(suggested, {
      empty: 'Suggested: Migrate',
      hint: 'Migrate (from the fits): Move to something better: needed, but on weak technology.',
      open: true,
    });

    const cases = [
      { field: 'apm.time', value: 'invest', key: 'apm.time', stored: 'invest' },
      { field: 'lifecycle.retire', value: '  2027-12 ', key: 'lifecycle.retire', stored: '2027-12' },
      { field: 'apm.business_fit', value: '', key: 'apm.business_fit', stored: undefined },
    ];
    for (const row of cases) {
      const before = await undoDepth(page);
      await commitInspector(page, row.field, row.value);
      const properties = await page.evaluate((id) => ruvekTest.elementById(id).properties, ids.Billing);
      assert.equal(properties[row.key], row.stored, row.field);
      assert.equal(await undoDepth(page), before + 1, `${row.field} is one undo step`);
      await page.evaluate(() => ruvekTest.select({ type: 'element', id: ruvekTest.state.selection.id }));
    }
    // Undoing the last step gives the fit back, and the rest stays.
    await page.evaluate(() => ruvekTest.runCommand('undo'));
    const after = await page.evaluate((id) => ruvekTest.elementById(id).properties, ids.Billing);
    assert.equal(after['apm.business_fit'], '4');
    assert.equal(after['apm.time'], 'invest');
    await context.close();
  });
});

describe('portfolio dialog', () => {
  test('the matrix fans out applications on one spot, sizes them by cost and lists the unrated', async () => {
    const { page, context } = await fixturePage({
      elements: [
        { kind: 'application', name: 'A', properties: { 'apm.business_fit': '4', 'apm.technical_fit': '4', 'cost.annual': '400' } },
        { kind: 'application', name: 'B', properties: { 'apm.business_fit': '4', 'apm.technical_fit': '4', 'cost.annual': '100' } },
        { kind: 'application', name: 'C', properties: { 'apm.business_fit': '4', 'apm.technical_fit': '4', 'apm.time': 'keep' } },
        { kind: 'service', name: 'Unrated one' },
      ],
    });
    await page.evaluate(() => ruvekTest.runCommand('portfolio'));
    await page.waitForSelector('#dialog[open] .pf-matrix');
    const dots = await page.evaluate(() => [...document.querySelectorAll('#dialog .pf-dot')].map((dot) => {
      const circle = dot.querySelector('circle');
      return { id: dot.dataset.id, x: Number(circle.getAttribute('cx')), y: Number(circle.getAttribute('cy')), r: Number(circle.getAttribute('r')), fill: circle.getAttribute('fill') };
    }));
    assert.equal(dots.length, 3);
    const spot = { x: 46 + (3.5 / 5) * 668, y: 440 - 46 - (3.5 / 5) * 348 };
    const distances = dots.map((dot) => Math.hypot(dot.x - spot.x, dot.y - spot.y));
    assert.ok(distances[0] < 1e-9);
    assert.ok(Math.abs(distances[1] - 14) < 1e-9);
    assert.ok(Math.abs(distances[2] - 14 * Math.SQRT2) < 1e-9, 'the third sits about 19.8 away');
    assert.deepEqual(dots.map((dot) => dot.r), [23, 15, 7]);
    assert.equal(dots[2].fill, 'var(--gray)', 'a TIME the page does not know is drawn gray');
    assert.equal(
      await page.textContent('#dialog .pf-unrated'),
      '1 not rated yet: Unrated one. A data-quality survey (Model menu) can ask their owners.',
    );
    await context.close();
  });

  test('the list sorts by the clicked column and turns round on a second click', async () => {
    const { page, context } = await fixturePage({
      elements: [
        { kind: 'application', name: 'Beta', properties: { 'cost.annual': '900', 'apm.time': 'keep' } },
        { kind: 'application', name: 'alpha', properties: { 'cost.annual': '1,200' } },
        { kind: 'application', name: 'Gamma', properties: { 'cost.annual': '50', 'apm.business_fit': '2', 'apm.technical_fit': '4' } },
      ],
    });
    await page.evaluate(() => ruvekTest.runCommand('portfolio'));
    await page.click('#dialog .pf-tabs [data-tab="list"]');
    const names = () => page.evaluate(() => [...document.querySelectorAll('#dialog .pf-table tbody tr td:first-child')].map((cell) => cell.textContent));
    assert.deepEqual(await names(), ['alpha', 'Beta', 'Gamma']);
    await page.click('#dialog .pf-table th:has-text("Yearly cost")');
    assert.deepEqual(await names(), ['Gamma', 'Beta', 'alpha'], 'numbers compare as numbers');
    await page.click('#dialog .pf-table th:has-text("Yearly cost")');
    assert.deepEqual(await names(), ['alpha', 'Beta', 'Gamma']);
    const chips = await page.evaluate(() => [...document.querySelectorAll('#dialog .pf-table .pf-chip')].map((chip) => chip.textContent));
    assert.deepEqual(chips.sort(), ['Tolerate *', 'keep']);
    await context.close();
  });

  test('the CSV quotes every field and keeps cells that would start a formula as text', async () => {
    const { page, context, traffic } = await fixturePage({
      name: 'Shop',
      elements: [
        { kind: 'application', name: '=HYPERLINK("http://x","y")', properties: { owner: '@ops', 'cost.annual': '10' } },
        { kind: 'application', name: 'Plain "one"', properties: { 'apm.criticality': '-high', 'lifecycle.live': '+2021' } },
        { kind: 'capability', name: 'Pay' },
      ],
      rels: [{ kind: 'realizes', from: '=HYPERLINK("http://x","y")', to: 'Pay' }],
    });
    await page.evaluate(() => ruvekTest.runCommand('portfolio'));
    const since = traffic.length;
    await page.click('#dialog button:has-text("Save as CSV…")');
    const [text, fileName, filterName, extension] = await sentSave(traffic, since);
    assert.deepEqual([fileName, filterName, extension], [`${await page.evaluate(() => ruvekTest.model().name)} portfolio.csv`, 'CSV', 'csv']);
    assert.deepEqual(text.split('\n'), [
      'name,kind,owner,lifecycle,time,time_suggested,business_fit,technical_fit,criticality,yearly_cost,live,sunset,retire,capabilities',
      '"\'=HYPERLINK(""http://x"",""y"")","application","\'@ops","","","","","","","10","","","","Pay"',
      '"Plain ""one""","application","","","","","","","\'-high","","\'+2021","","",""',
    ]);
    await context.close();
  });
});

describe('capability heat map', () => {
  test('nests the tiles by parent and recolours them by the chosen measure', async () => {
    const { page, context, ids } = await fixturePage({
      elements: [
        { kind: 'capability', name: 'Sell', properties: { 'cap.maturity': '5' } },
        { kind: 'capability', name: 'Quote', parent: 'Sell', properties: { 'cap.maturity': '1', 'cap.target_maturity': '4' } },
        { kind: 'application', name: 'CRM', properties: { 'cost.annual': '1000', 'apm.technical_fit': '2' } },
      ],
      rels: [{ kind: 'realizes', from: 'CRM', to: 'Quote' }],
    });
    await page.evaluate(() => ruvekTest.runCommand('capability-map'));
    await page.waitForSelector('#dialog[open] .cap-map');
    const tiles = () => page.evaluate(() => [...document.querySelectorAll('#dialog .cap-tile')].map((tile) => ({
      id: tile.dataset.id,
      value: tile.querySelector(':scope > .cap-head .cap-value').textContent,
      nested: tile.parentElement.classList.contains('cap-kids'),
      background: tile.style.background,
    })));
    let shown = await tiles();
    assert.deepEqual(shown.map(({ id, nested }) => [id, nested]), [[ids.Sell, false], [ids.Quote, true]]);
    await page.selectOption('#dialog [data-field="heat-measure"]', 'maturity');
    shown = await tiles();
    assert.deepEqual(shown.map((tile) => tile.value), ['5', '1']);
    assert.match(shown[0].background, /coral\) 0%/, 'maturity 5 is fine');
    assert.match(shown[1].background, /coral\) 100%/, 'maturity 1 needs attention');
    await page.selectOption('#dialog [data-field="heat-measure"]', 'gap');
    assert.deepEqual((await tiles()).map((tile) => tile.value), ['—', '3']);
    await context.close();
  });
});

describe('roadmap', () => {
  const cases = [
    { title: 'nothing dated', elements: [{ kind: 'application', name: 'Plain' }] },
    {
      title: 'dated only by plans',
      elements: [
        { kind: 'application', name: 'Next', properties: { 'lifecycle.plan': '2030-Q1' } },
        { kind: 'service', name: 'Later', properties: { 'lifecycle.plan': '2031' } },
      ],
    },
  ];
  for (const row of cases) {
    test(`a model ${row.title} shows the hint instead of a timeline`, async () => {
      const { page, context } = await fixturePage({ elements: row.elements });
      await page.evaluate(() => ruvekTest.runCommand('roadmap'));
      await page.waitForSelector('#dialog[open] h3');
      const shown = await page.evaluate(() => ({ svg: Boolean(document.querySelector('#dialog svg.roadmap-svg')), text: document.querySelector('#dialog .hint').textContent }));
      assert.equal(shown.svg, false);
      assert.match(shown.text, /^Nothing has lifecycle dates yet\./);
      await context.close();
    });
  }

  test('draws lanes, phases and milestones with no NaN anywhere, and saves the drawing', async () => {
    const { page, context, ids, traffic } = await fixturePage({
      name: 'Shop',
      elements: [
        { kind: 'application', name: 'Old', properties: { owner: 'Sales', 'lifecycle.live': '2015', 'lifecycle.sunset': '2024-06', 'lifecycle.retire': '2025-Q2' } },
        { kind: 'application', name: 'Planned only', properties: { owner: 'Sales', 'lifecycle.plan': '2030' } },
        { kind: 'decision', name: 'Use Kafka', properties: { 'adr.date': '2024-03-01' } },
      ],
    });
    await page.evaluate(() => ruvekTest.runCommand('roadmap'));
    await page.waitForSelector('#dialog[open] svg.roadmap-svg');
    const drawn = await page.evaluate(() => {
      const svg = document.querySelector('#dialog svg.roadmap-svg');
      return {
        markup: svg.outerHTML,
        lanes: [...svg.querySelectorAll('.roadmap-lane')].map((lane) => lane.textContent),
        rows: [...svg.querySelectorAll('.roadmap-row')].map((row) => row.dataset.id),
        phases: [...svg.querySelectorAll('.roadmap-phase')].map((phase) => phase.dataset.state),
        milestones: [...svg.querySelectorAll('.roadmap-milestone')].map((label) => label.textContent),
        firstYear: svg.querySelector('text[font-weight="700"][font-size="12"]').textContent,
        hint: document.querySelector('#dialog .hint').textContent,
      };
    });
    assert.ok(!drawn.markup.includes('NaN'));
    assert.deepEqual(drawn.lanes, ['SALES']);
    assert.deepEqual(drawn.rows.sort(), [ids.Old, ids['Planned only']].sort());
    assert.deepEqual(drawn.phases, ['live', 'phasing out']);
    assert.deepEqual(drawn.milestones, ['Use Kafka']);
    assert.equal(drawn.firstYear, String(new Date().getUTCFullYear() - 6), 'older dates are cut six years back');
    assert.match(drawn.hint, /^2 elements with lifecycle dates/);
    const since = traffic.length;
    await page.click('#dialog button:has-text("Save as SVG…")');
    const [svg, fileName, filterName, extension] = await sentSave(traffic, since);
    assert.deepEqual([fileName, filterName, extension], [`${await page.evaluate(() => ruvekTest.model().name)} roadmap.svg`, 'SVG', 'svg']);
    assert.match(svg, /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg"/);
    await context.close();
  });
});

describe('notifications', () => {
  test('shows the findings with a badge, dismisses one until its key changes, and refuses a plain http address', async () => {
    const { page, context, ids, traffic } = await fixturePage({
      elements: [
        { kind: 'application', name: 'Legacy', properties: { 'lifecycle.retire': '2001-01' } },
        { kind: 'application', name: 'Core', properties: { 'apm.criticality': 'high' } },
      ],
    });
    await page.evaluate(() => {
      localStorage.clear();
      localStorage.setItem('quav-studio-toured', 'offered');
      ruvekTest.render();
    });
    // A refresh that began before the fixture's elements arrived may show fewer findings first.
    await page.waitForFunction(() => ruvekTest.alertState.list.length >= 2
      && document.querySelector('#alerts-btn .alerts-badge')?.textContent === String(ruvekTest.alertState.list.length));
    const first = await page.evaluate(() => ({ badge: document.querySelector('#alerts-btn .alerts-badge').textContent, title: document.getElementById('alerts-btn').title, list: ruvekTest.alertState.list }));
    assert.equal(Number(first.badge), first.list.length);
    assert.ok(first.list.length >= 2);
    const critical = first.list.filter((alert) => alert.level === 'critical').length;
    assert.equal(first.title, `${first.list.length} notifications${critical ? `, ${critical} critical` : ''}`);

    await page.click('#alerts-btn');
    await page.waitForSelector('.alerts-pop .alert-row');
    const legacy = first.list.find((alert) => alert.element === ids.Legacy);
    await page.click(`.alerts-pop .alert-row[data-key="${legacy.key}"] .alert-dismiss`);
    const rows = await page.evaluate(() => [...document.querySelectorAll('.alerts-pop .alert-row')].map((row) => row.dataset.key));
    assert.ok(!rows.includes(legacy.key));
    assert.equal(rows.length, first.list.length - 1);
    assert.equal(await page.textContent('#alerts-btn .alerts-badge'), String(first.list.length - 1));
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem(`quav-studio-dismissed:${ruvekTest.model().name}`)));
    assert.deepEqual(stored, [legacy.key]);

    // The address is refused by the back end and the page shows why; no other message text.
    await page.evaluate(() => { document.querySelector('.alerts-pop details').open = true; });
    await page.fill('.alerts-pop .alerts-webhook', ' http://127.0.0.1:9/hook ');
    await page.click('.alerts-pop button:has-text("Send now")');
    await page.waitForSelector('#toast.show.error');
    assert.equal(await page.textContent('#toast'), 'the webhook address must start with https://');
    const sent = traffic.find((entry) => entry.command === 'post_webhook');
    assert.equal(sent.args.url, 'http://127.0.0.1:9/hook');
    const lines = sent.args.text.split('\n');
    assert.equal(lines[0], `Ruvek · ${await page.evaluate(() => ruvekTest.model().name)}: ${rows.length} notification${rows.length === 1 ? '' : 's'}`);
    assert.equal(lines.length, rows.length + 1);

    await page.click('.alerts-pop .alerts-dismiss-all');
    assert.equal(await page.locator('#alerts-btn .alerts-badge').count(), 0);
    assert.equal(await page.getAttribute('#alerts-btn', 'title'), 'Notifications: nothing needs attention');
    assert.match(await page.textContent('.alerts-pop .pop-hint'), /^Nothing needs attention/);
    await context.close();
  });
});
