// Colour-by, lifecycles, notes and the legend; the design standards with their title block,
// legend and check; the timing overlay and its benchmark; and the arrow-key nudge that must reach
// the back end before anything else does. All in headless Chromium on the real program.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync, mkdirSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { useProgram, openPage, openSamplePage, waitReady, artifactPath, artifacts } from './harness.mjs';

let opened;
let page;
let fixture;

// A fresh view with a person, a system, a database with a technology, a group holding a service,
// a note without a description and four plain lines; the lifecycles and a team property differ.
async function makeFixture() {
  return page.evaluate(async () => {
    const view = await ruvekTest.apply({ op: 'add_view', name: 'Styling fixture', viewpoint: 'custom', populate: false });
    ruvekTest.switchView(view);
    const add = async (kind, name, x, y, patch = null, parent = null) => ruvekTest.apply({ op: 'add_element', kind, name, view: view, x, y, parent, patch });
    const ids = {};
    ids.person = await add('person', 'Shopper', 40, 40, { properties: { lifecycle: 'live', team: 'Sales' } });
    ids.system = await add('software_system', 'Shop', 340, 40, { properties: { lifecycle: 'plan', team: 'Sales' } });
    ids.db = await add('database', 'Orders', 640, 40, { technology: 'PostgreSQL', properties: { lifecycle: 'sunset' } });
    ids.group = await add('group', 'Platform', 40, 300, { properties: { lifecycle: 'retired' } });
    ids.service = await add('service', 'Billing service with a long name', 80, 360, { properties: { lifecycle: 'build' } }, ids.group);
    ids.note = await add('note', 'Remember the audit', 640, 320);
    for (const [source, target] of [['person', 'system'], ['system', 'db'], ['system', 'service'], ['service', 'db']]) {
      await ruvekTest.apply({ op: 'add_relationship', kind: 'uses', source: ids[source], target: ids[target], label: '' });
    }
    return { view, ids };
  });
}

const running = useProgram();

// The page and its fixture view, made once when the first test needs them (the program and
// browser are started by the harness's own hook, which has to run first).
let opening = null;
function session() {
  opening ||= (async () => {
    opened = await openPage(running.browser, running.server.address, { viewport: { width: 1400, height: 900 } });
    page = opened.page;
    assert.equal(await waitReady(page), 'true');
    fixture = await makeFixture();
  })();
  return opening;
}

const setView = (properties) => page.evaluate(([view, p]) => ruvekTest.apply({ op: 'update_view', id: view, properties: p }), [fixture.view, properties]);

test('box colours, outlines, lifecycle classes and the state filter follow the element and view properties', async () => {
  await session();
  const found = await page.evaluate(() => {
    const view = (properties) => ({ id: 'v', nodes: [], properties });
    const e = (properties, kind = 'service', extra = {}) => ({ id: 'x', kind, name: 'x', properties, ...extra });
    return {
      hashes: ['abc', 'Sales', 'Sales', ''].map((text) => ruvekTest.hashToken(text)),
      tokens: [
        ruvekTest.nodeToken(e({ 'style.color': 'teal' }), view({ 'style.colorBy': 'prop:team' })),
        ruvekTest.nodeToken(e({}), view({ 'style.colorBy': 'prop:team' })),
        ruvekTest.nodeToken(e({ team: 'Sales' }), view({ 'style.colorBy': 'prop:team' })),
        ruvekTest.nodeToken(e({ 'style.color': '#12ab34' }), view({})),
        ruvekTest.nodeToken(e({ 'style.color': 'red;fill:url(#x)' }), view({})),
        ruvekTest.nodeToken(e({ lifecycle: 'sunset' }), view({ 'style.colorBy': 'lifecycle' })),
      ],
      kindToken: ruvekTest.tokenOf('service'),
      outlines: [
        ruvekTest.nodeOutline(e({ lifecycle: 'plan' }), view({})),
        ruvekTest.nodeOutline(e({ lifecycle: 'plan', 'style.border': 'solid' }), view({})),
        ruvekTest.nodeOutline(e({ 'style.border': 'dotted', 'style.color': 'teal' }), view({})),
        ruvekTest.nodeOutline(e({}), view({ 'style.colorBy': 'lifecycle' })),
        ruvekTest.nodeOutline(e({ lifecycle: 'live' }), view({})),
      ],
      classes: [
        ruvekTest.lifecycleClass(e({ lifecycle: 'retired', 'secret.copies': '3' })),
        ruvekTest.lifecycleClass(e({ lifecycle: 'x" onload="y', 'secret.copies': '1' })),
        ruvekTest.lifecycleClass(e({})),
      ],
      hidden: ['plan', 'build', 'live', 'sunset', 'retired', ''].map((lifecycle) =>
        ['', 'current', 'target'].map((show) => ruvekTest.hiddenByState(e({ lifecycle }), view({ 'state.show': show })))),
    };
  });
  assert.deepEqual(found.hashes.slice(0, 3), ['indigo', found.hashes[1], found.hashes[1]]);
  assert.deepEqual(found.tokens, ['teal', 'gray', found.hashes[1], '#12ab34', found.kindToken, 'amber']);
  assert.deepEqual(found.outlines, [
    'stroke-dasharray:7 4',
    '',
    'stroke:var(--teal);stroke-width:2;stroke-dasharray:2 3',
    'stroke:var(--gray);stroke-width:2',
    '',
  ]);
  assert.deepEqual(found.classes, [' lc-retired sec-copies', '', '']);
  assert.deepEqual(found.hidden, [
    [false, true, false],
    [false, true, false],
    [false, false, false],
    [false, false, true],
    [false, true, true],
    [false, false, false],
  ]);
});

test('the state filter takes boxes off the drawing and the legend follows the colour-by choice', async () => {
  await session();
  const drawn = () => page.evaluate(() => [...document.querySelectorAll('#layer-nodes .node, #layer-bounds .boundary')].map((node) => node.dataset.id).sort());
  const { ids } = fixture;
  const cases = [
    ['current', [ids.person, ids.db, ids.note].sort()],
    ['target', [ids.person, ids.system, ids.service, ids.note].sort()],
    ['', Object.values(ids).sort()],
  ];
  for (const [show, expected] of cases) {
    await setView({ 'state.show': show });
    assert.deepEqual(await drawn(), expected, `state.show ${show}`);
  }

  await setView({ 'style.colorBy': 'lifecycle' });
  const legend = () => page.evaluate(() => ({ hidden: document.getElementById('legend').hidden, title: document.querySelector('#legend b')?.textContent, rows: [...document.querySelectorAll('#legend .legend-row')].map((row) => row.textContent) }));
  // The group box is left out; the note has no lifecycle, so "Not set" comes last.
  assert.deepEqual(await legend(), { hidden: false, title: 'Lifecycle', rows: ['Planned', 'Being built', 'Live', 'Phasing out', 'Not set'] });
  await setView({ 'style.colorBy': 'prop:team' });
  const teams = await legend();
  assert.deepEqual(teams.rows, ['Sales', 'Not set']);
  assert.equal(teams.title, 'team');
  const fills = await page.evaluate(([a, b]) => [a, b].map((id) => document.querySelector(`#layer-nodes .node[data-id="${id}"] .c4-bg`)?.getAttribute('style')), [ids.person, ids.system]);
  // Same value, same hashed colour.
  const fillOf = (style) => /fill:([^;]+)/.exec(style)?.[1];
  assert.equal(fillOf(fills[0]), fillOf(fills[1]));
  assert.ok(fillOf(fills[0]));
  await setView({ 'style.colorBy': '' });
  assert.equal((await legend()).hidden, true);
});

test('a note without a description shows its name as the body, and the export legend is escaped and sized by its labels', async () => {
  await session();
  const note = await page.evaluate((id) => {
    const box = document.querySelector(`#layer-nodes .node[data-id="${id}"]`);
    return { classes: box.getAttribute('class'), title: box.querySelector('.note-title'), body: [...box.querySelectorAll('.note-body')].map((t) => t.textContent), folded: !!box.querySelector('.note-fold') };
  }, fixture.ids.note);
  assert.match(note.classes, /\bnode annotation note\b/);
  assert.equal(note.title, null);
  assert.deepEqual(note.body, ['Remember the audit']);
  assert.equal(note.folded, true);

  await page.evaluate((id) => ruvekTest.apply({ op: 'update_element', id, patch: { properties: { ...ruvekTest.elementById(id).properties, team: 'R&D <x>' } } }), fixture.ids.db);
  await setView({ 'style.colorBy': 'prop:team' });
  const markup = await page.evaluate(() => ruvekTest.legendSvg(8, 8));
  assert.ok(markup.includes('R&amp;D &lt;x&gt;'));
  assert.ok(!markup.includes('<x>'));
  const file = artifactPath('legend.svg');
  writeFileSync(file, `<svg xmlns="http://www.w3.org/2000/svg" width="400" height="200">${markup}</svg>`);
  execFileSync('xmllint', ['--noout', file]);
  // 40 + 6.5 per character of the longest label ("R&D <x>", 7 characters; "Not set" is as long).
  assert.match(markup, /<rect x="8" y="8" width="85.5" height="94"/);
  await setView({ 'style.colorBy': '' });
  assert.equal(await page.evaluate(() => ruvekTest.legendSvg(8, 8)), '');
});

test('the style rows send the element\'s whole property map and the view\'s changed keys', async () => {
  await session();
  const sent = await page.evaluate(({ ids }) => {
    const calls = [];
    const record = (fields) => {
      calls.push(fields);
      return Promise.resolve(true);
    };
    const e = ruvekTest.elementById(ids.db);
    const rows = ruvekTest.h('div', {}, ...ruvekTest.styleFields(e, record).filter(Boolean));
    rows.querySelector('button.tok[title="coral"]').click();
    const border = rows.querySelector('[data-field="style-border"]');
    border.value = 'dotted';
    border.dispatchEvent(new Event('change'));
    const viewRows = ruvekTest.h('div', {}, ...ruvekTest.viewStyleFields(ruvekTest.currentView(), record).filter(Boolean));
    const by = viewRows.querySelector('[data-field="view-color-by"]');
    const offered = [...by.querySelectorAll('optgroup option')].map((option) => option.value);
    by.value = 'prop:team';
    by.dispatchEvent(new Event('change'));
    const show = viewRows.querySelector('[data-field="view-state"]');
    show.value = 'target';
    show.dispatchEvent(new Event('change'));
    return { calls, offered, lifecycle: e.properties.lifecycle };
  }, fixture);
  assert.deepEqual(sent.offered, ['prop:team']);
  assert.deepEqual(sent.calls.map((call) => Object.keys(call)), [['properties'], ['properties'], ['properties'], ['properties']]);
  assert.equal(sent.calls[0].properties['style.color'], 'coral');
  assert.equal(sent.calls[0].properties.lifecycle, sent.lifecycle);
  assert.equal(sent.calls[1].properties['style.border'], 'dotted');
  assert.deepEqual(sent.calls.slice(2), [{ properties: { 'style.colorBy': 'prop:team' } }, { properties: { 'state.show': 'target' } }]);
});

test('applying a design sets the view properties it names, keeps a stored version and date, and undo takes it back', async () => {
  await session();
  const sentOps = async (run) => {
    const from = opened.traffic.length;
    await run();
    return opened.traffic.slice(from).filter((call) => call.command === 'apply' || call.command === 'apply_delta').map((call) => call.args.op);
  };
  const view = fixture.view;
  const cases = [
    ['azure', { 'style.routing': 'orthogonal', 'style.corners': 'square' }, 'Microsoft Azure style applied'],
    ['databricks', { 'style.routing': '', 'style.corners': '' }, 'Databricks style applied'],
    ['c4', { 'style.routing': 'straight', 'style.corners': '' }, 'C4 model style applied'],
    ['', { 'style.routing': '', 'style.corners': '' }, 'Back to the Ruvek style'],
  ];
  for (const [id, expected, message] of cases) {
    const [op] = await sentOps(() => page.evaluate(([v, d]) => ruvekTest.applyDesign(v, d), [view, id]));
    assert.equal(op.op, 'update_view');
    assert.equal(op.properties['style.design'], id);
    assert.equal(op.properties['style.arrow'], '');
    for (const [key, value] of Object.entries(expected)) assert.equal(op.properties[key], value, `${id} ${key}`);
    assert.equal(await page.textContent('#toast'), message);
  }
  // The first design stored version and date; later ones keep them.
  const kept = await page.evaluate((v) => ruvekTest.model().views.find((x) => x.id === v).properties, view);
  assert.equal(kept['meta.version'], '1.0');
  assert.match(kept['meta.updated'], /^\d{4}-\d{2}-\d{2}$/);
  await setView({ 'meta.version': '2.3', 'meta.updated': '2020-01-02' });
  const [again] = await sentOps(() => page.evaluate((v) => ruvekTest.applyDesign(v, 'aws'), view));
  assert.equal(again.properties['meta.version'], undefined);
  assert.equal(again.properties['meta.updated'], undefined);
  await page.evaluate(() => ruvekTest.runCommand('undo'));
  assert.equal(await page.evaluate(() => ruvekTest.currentView().properties['style.design'] || ''), '');
  assert.equal(await page.evaluate(() => ruvekTest.applyDesign('no-such-view', 'azure')), undefined);
});

test('under C4 the C4 kinds keep their shapes, other boxes are filled with a [type: technology] line, groups are dashed and every line is dashed 6 4', async () => {
  await session();
  await page.evaluate((v) => ruvekTest.applyDesign(v, 'c4'), fixture.view);
  const drawn = await page.evaluate(({ ids }) => {
    const box = (id) => document.querySelector(`#layer-nodes .node[data-id="${id}"]`);
    return {
      design: document.getElementById('canvas').dataset.design,
      person: !!box(ids.person).querySelector('.c4-bg'),
      system: !!box(ids.system).querySelector('.c4-bg'),
      db: box(ids.db).getAttribute('class'),
      dbMeta: box(ids.db).querySelector('.n-meta').textContent,
      group: document.querySelector(`#layer-bounds .boundary[data-id="${ids.group}"]`).getAttribute('class'),
      groupLabel: document.querySelector(`#layer-bounds .boundary[data-id="${ids.group}"] .design-group-label`).textContent,
      groupRect: document.querySelector(`#layer-bounds .boundary[data-id="${ids.group}"] .boundary-rect`).getAttribute('style'),
      dashes: [...document.querySelectorAll('#layer-edges .edge-line, #layer-front .edge-line')].map((line) => /stroke-dasharray:([^;]+)/.exec(line.getAttribute('style'))?.[1]),
      frame: document.querySelector('#layer-bounds .design-frame text')?.textContent,
      legendRows: document.querySelectorAll('#layer-bounds .design-legend text').length,
    };
  }, fixture);
  assert.equal(drawn.design, 'c4');
  assert.ok(drawn.person && drawn.system);
  assert.match(drawn.db, /design-filled/);
  assert.equal(drawn.dbMeta, '[Database: PostgreSQL]');
  assert.match(drawn.group, /design-group-dashed/);
  assert.match(drawn.groupLabel, /^Platform {2}\[/);
  assert.match(drawn.groupRect, /stroke-dasharray:7 4/);
  assert.ok(drawn.dashes.length >= 4);
  assert.deepEqual([...new Set(drawn.dashes)], ['6 4']);
  assert.equal(drawn.frame, 'Styling fixture');
  assert.ok(drawn.legendRows > 1);
  await setView({ 'style.frame': 'off' });
  assert.equal(await page.evaluate(() => document.querySelectorAll('#layer-bounds .design-frame, #layer-bounds .design-legend').length), 0);
  await setView({ 'style.frame': '', 'style.design': '' });
});

test('drawn text wider than its box drops whole words first and letters only for a single word', async () => {
  await session();
  const fitted = await page.evaluate(() => {
    const layer = ruvekTest.s('g');
    document.getElementById('layer-overlay').append(layer);
    const geo = { rects: new Map([['a', { w: 120 }], ['b', { w: 60 }], ['c', { w: 400 }]]) };
    const box = (id, text, x, anchor = null) => {
      const g = ruvekTest.s('g', { class: 'node design-filled', dataset: { id } }, ruvekTest.s('text', { class: 'n-title', x, 'text-anchor': anchor, 'font-size': 16 }, text));
      layer.append(g);
      return g.querySelector('text');
    };
    const texts = [
      box('a', 'Customer orders warehouse nightly', 8),
      box('b', 'Supercalifragilistic', 8),
      box('c', 'Fits easily', 8),
      box('a', 'Customer orders warehouse nightly', 60, 'end'),
    ];
    ruvekTest.fitDrawnText(layer, geo);
    const result = texts.map((t) => [t.textContent, t.dataset.fitted]);
    texts[2].textContent = 'A much longer text that would not fit into one hundred and twenty units of room at all';
    ruvekTest.fitDrawnText(layer, geo);
    result.push(texts[2].textContent);
    layer.remove();
    return result;
  });
  assert.match(fitted[0][0], /^[A-Za-z ]+…$/);
  assert.ok(!/\s…$/.test(fitted[0][0]));
  assert.ok('Customer orders warehouse nightly'.startsWith(fitted[0][0].slice(0, -1)));
  assert.ok(['Customer', 'Customer orders', 'Customer orders warehouse'].includes(fitted[0][0].slice(0, -1)));
  assert.match(fitted[1][0], /^S[a-z]+…$/);
  assert.ok('Supercalifragilistic'.startsWith(fitted[1][0].slice(0, -1)));
  assert.ok(fitted[1][0].length < 'Supercalifragilistic'.length);
  assert.deepEqual(fitted[2], ['Fits easily', '1']);
  assert.equal(fitted[3][0], 'Customer orders warehouse nightly');
  // Each text is fitted once: a second pass leaves a marked one alone.
  assert.equal(fitted[4], 'A much longer text that would not fit into one hundred and twenty units of room at all');
});

test('the standards check names what a view lacks, in the singular for one', async () => {
  await session();
  const cases = await page.evaluate(({ view, ids }) => {
    const base = ruvekTest.model().views.find((v) => v.id === view);
    const check = (props, description = '', nodes = base.nodes) => ruvekTest.designChecks({ ...base, description, nodes, properties: { ...base.properties, ...props } });
    return {
      bare: check({ 'meta.version': '', 'meta.updated': '', 'style.design': '' }),
      arrows: check({ 'style.arrow': 'both', 'style.design': 'azure', 'meta.version': '1', 'meta.updated': '2020-01-01' }, 'Why'),
      none: check({ 'style.arrow': 'none', 'style.design': 'azure', 'meta.version': '1', 'meta.updated': '2020-01-01' }, 'Why'),
      nameless: check({ 'style.design': 'azure', 'meta.version': '1', 'meta.updated': '2020-01-01' }, 'Why', [...base.nodes, { element: 'missing', x: 0, y: 0 }]),
    };
  }, fixture);
  assert.deepEqual(cases.bare.map(([severity]) => severity), ['warn', 'info', 'info', 'info'].slice(0, cases.bare.length));
  assert.equal(cases.bare[0][1], 'No description: say what question this diagram answers.');
  assert.ok(cases.bare.some(([, text]) => text === 'No design standard applied: pick one so every diagram in the set looks the same.'));
  // Four unlabelled lines on the fixture: reported, since there are more than three.
  assert.ok(cases.bare.some(([, text]) => text === '4 lines without a label (they show the relationship type only).'));
  assert.deepEqual(cases.arrows.filter(([, text]) => text.includes('two-headed')), [['warn', '4 two-headed arrows: show two one-way flows instead.']]);
  assert.ok(cases.none.some(([, text]) => text === 'Lines have no arrows: direction is unclear.'));
  assert.ok(cases.nameless.some(([, text]) => text === '1 box without a name.'));
  const single = await page.evaluate(({ view, ids }) => {
    const base = ruvekTest.model().views.find((v) => v.id === view);
    const rel = ruvekTest.model().relationships.find((r) => r.source === ids.person);
    rel.properties = { ...(rel.properties || {}), 'style.arrow': 'both' };
    const found = ruvekTest.designChecks({ ...base, description: 'Why', properties: { ...base.properties, 'style.design': 'azure', 'meta.version': '1', 'meta.updated': '2020-01-01' } });
    delete rel.properties['style.arrow'];
    return found.filter(([, text]) => text.includes('two-headed'));
  }, fixture);
  assert.deepEqual(single, [['warn', '1 two-headed arrow: show two one-way flows instead.']]);
});

test('every design draws the fixture, and the picker lists the eight with the check', async () => {
  await session();
  mkdirSync(artifacts, { recursive: true });
  const designs = await page.evaluate(() => ruvekTest.DESIGNS.map((d) => d.id));
  assert.deepEqual(designs, ['azure', 'aws', 'gcp', 'databricks', 'c4', 'archimate', 'visio', 'executive']);
  for (const id of designs) {
    await page.evaluate(([v, d]) => ruvekTest.applyDesign(v, d), [fixture.view, id]);
    await page.evaluate(() => ruvekTest.fitView());
    const seen = await page.evaluate(() => ({ design: document.getElementById('canvas').dataset.design, frame: !!document.querySelector('#layer-bounds .design-frame'), blue: document.getElementById('canvas').style.getPropertyValue('--blue') }));
    assert.equal(seen.design, id);
    assert.ok(seen.frame, id);
    assert.match(seen.blue, /^#[0-9a-f]{6}$/);
    await page.locator('#canvas').screenshot({ path: artifactPath(`design-${id}.png`) });
  }
  await page.evaluate((v) => ruvekTest.applyDesign(v, ''), fixture.view);
  assert.equal(await page.evaluate(() => document.getElementById('canvas').style.getPropertyValue('--blue')), '');
  await page.evaluate(() => ruvekTest.runCommand('design'));
  const dialog = await page.evaluate(() => ({
    cards: [...document.querySelectorAll('#dialog .design-card b')].map((b) => b.textContent),
    on: document.querySelector('#dialog .design-card.on b')?.textContent,
    checks: document.querySelectorAll('#dialog .design-check').length,
    swatchesParse: [...document.querySelectorAll('#dialog .design-sw svg')].length,
  }));
  assert.equal(dialog.cards.length, 9);
  assert.equal(dialog.cards[0], 'Ruvek (default)');
  assert.equal(dialog.on, 'Ruvek (default)');
  assert.ok(dialog.checks > 0);
  assert.equal(dialog.swatchesParse, 9);
  await page.screenshot({ path: artifactPath('design-picker.png') });
  await page.evaluate(() => ruvekTest.sharedDialog().close());
  const swatch = await page.evaluate(() => ruvekTest.designSwatch(ruvekTest.DESIGNS[0]));
  const file = artifactPath('design-swatch.svg');
  writeFileSync(file, swatch);
  execFileSync('xmllint', ['--noout', file]);
});

test('arrow-key nudges waiting for the keys to rest reach the back end before a command, an undo or a view switch', async () => {
  await session();
  const other = await page.evaluate(() => ruvekTest.model().views.find((v) => v.id !== ruvekTest.state.viewId).id);
  const { ids, view } = fixture;
  const cases = [
    ['undo', () => ruvekTest.runCommand('undo')],
    ['command', () => ruvekTest.runCommand('fit')],
    ['view switch', (otherView) => ruvekTest.switchView(otherView)],
  ];
  for (const [label, run] of cases) {
    await page.evaluate((v) => ruvekTest.switchView(v), view);
    await page.evaluate((id) => ruvekTest.select({ type: 'element', id }), ids.db);
    const before = await page.evaluate((id) => ({ ...ruvekTest.currentView().nodes.find((n) => n.element === id) }), ids.db);
    const from = opened.traffic.length;
    await page.evaluate(([source, otherView]) => {
      ruvekTest.nudge(20, 0);
      ruvekTest.nudge(20, 0);
      // eslint-disable-next-line no-new-func
      return new Function('otherView', `return (${source})(otherView)`)(otherView);
    }, [run.toString(), other]);
    // What is sent goes out in its own time: the move, and after the undo the undo itself, whose
    // reply takes the nudge back.
    const sentSince = () => opened.traffic.slice(from);
    const moveSent = () => sentSince().some((call) => call.args?.op?.op === 'move_nodes');
    const undoSent = () => sentSince().some((call) => call.command === 'undo' || call.command === 'undo_delta');
    while (!moveSent() || (label === 'undo' && !undoSent())) await new Promise((resolve) => setTimeout(resolve, 20));
    if (label === 'undo') await page.waitForFunction(([v, id, x]) => ruvekTest.model().views.find((found) => found.id === v).nodes.find((n) => n.element === id).x === x, [view, ids.db, before.x]);
    const sent = sentSince().sort((a, b) => a.seq - b.seq);
    // Nothing of the nudges is left waiting to be sent a second time once the keys rest.
    assert.ok(await page.evaluate(() => !ruvekTest.nudgePending && !ruvekTest.nudgeTimer), `${label}: a nudge still waits to be sent`);
    const moveAt = sent.findIndex((call) => call.args?.op?.op === 'move_nodes');
    assert.ok(moveAt >= 0, `${label}: the nudge was sent`);
    assert.deepEqual(sent[moveAt].args.op.moves, [{ element: ids.db, x: before.x + 40, y: before.y }], label);
    if (label === 'undo') {
      const undoAt = sent.findIndex((call) => call.command === 'undo' || call.command === 'undo_delta');
      assert.ok(undoAt > moveAt, 'the undo went after the move');
      // The undo took the nudge back, not the step before it.
      assert.equal(await page.evaluate(([v, id]) => ruvekTest.model().views.find((x) => x.id === v).nodes.find((n) => n.element === id).x, [view, ids.db]), before.x);
    }
    assert.equal(sent.filter((call) => call.args?.op?.op === 'move_nodes').length, 1, `${label}: one move`);
  }
  await page.evaluate((v) => ruvekTest.switchView(v), view);
});

test('the timing overlay toggles with Ctrl+Alt+P and the benchmark skips per-box steps on an empty view', async () => {
  await session();
  const available = await page.evaluate(() => ['design', 'perf-overlay', 'perf-bench', 'perf-stress'].map((name) => ruvekTest.commandAvailable(name)));
  assert.deepEqual(available, [true, true, true, true]);
  assert.deepEqual(await page.evaluate(() => [[], [5, 1, 3, 2, 4], [7]].map((list) => [ruvekTest.pct(list, 50), ruvekTest.pct(list, 95)])), [[0, 0], [3, 5], [7, 7]]);

  const before = await page.evaluate(() => ruvekTest.perf.samples.get('canvas')?.length || 0);
  await page.evaluate(() => ruvekTest.renderCanvas());
  assert.equal(await page.evaluate(() => ruvekTest.perf.samples.get('canvas')?.length || 0), before, 'nothing is timed while hidden');
  await page.keyboard.press('Control+Alt+P');
  assert.equal(await page.evaluate(() => !!document.getElementById('perf-overlay')), true);
  await page.evaluate(() => ruvekTest.renderCanvas());
  assert.ok(await page.evaluate(() => ruvekTest.perf.samples.get('canvas').length) > before);
  await page.keyboard.press('Control+Alt+P');
  assert.deepEqual(await page.evaluate(() => [!!document.getElementById('perf-overlay'), ruvekTest.perf.frameRequest, ruvekTest.perf.on]), [false, 0, false]);

  const empty = await page.evaluate(async () => {
    const id = await ruvekTest.apply({ op: 'add_view', name: 'Empty', viewpoint: 'custom', populate: false });
    ruvekTest.switchView(id);
    const results = await ruvekTest.runBenchmark();
    ruvekTest.sharedDialog().close();
    return { labels: results.map((r) => r.label), bench: ruvekTest.perf.bench, selection: ruvekTest.state.selection };
  });
  assert.deepEqual(empty.labels, ['Redraw the view', 'Redraw, whole view in sight', 'Pan one frame (1:1)', 'Zoom one step', 'Settle after pan (redraw)', 'Select all', 'Lay out the view']);
  assert.equal(empty.bench, false);
  assert.equal(empty.selection, null);
  const over = await page.evaluate(() => [['Pan one frame (1:1)', 17], ['Lay out the view', 1500], ['Select one', 120]].map(([label, p95]) => p95 > ruvekTest.stepBudget(label)));
  assert.deepEqual(over, [true, false, true]);
  assert.deepEqual(opened.errors, []);
});

// Last: the sample it opens takes the place of the fixture's document on the shared program.
test('a border set to Dashed in the inspector is drawn on the canvas and in the exported picture, for C4 boxes and table cards', async () => {
  const sample = await openSamplePage(running.browser, running.server.address, { viewport: { width: 1400, height: 900 } });
  const cases = await sample.page.evaluate(() => {
    const onView = (test) => {
      for (const view of ruvekTest.model().views) {
        const node = view.nodes.find((candidate) => test(ruvekTest.elementById(candidate.element), view));
        if (node) return { view: view.id, id: node.element };
      }
      return null;
    };
    return [
      { what: 'a C4 system', ...onView((e, view) => view.viewpoint === 'system_context' && e?.kind === 'software_system') },
      { what: 'a table card', ...onView((e, view) => e?.kind === 'table' && ruvekTest.showsFields(e, view)) },
    ];
  });
  for (const c of cases) {
    assert.ok(c.id, c.what);
    await sample.page.click(`#view-tabs .diagram-tab[data-id="${c.view}"]`);
    const box = sample.page.locator(`#layer-nodes .node[data-id="${c.id}"]`);
    await box.waitFor();
    await sample.page.evaluate((id) => ruvekTest.centerOn(id), c.id);
    const shape = box.locator('.c4-bg, .card-bg').first();
    const place = await shape.boundingBox();
    await sample.page.mouse.click(place.x + place.width / 2, place.y + 14);
    const style = sample.page.locator('#inspector [data-section="look"]');
    if (await style.evaluate((section) => section.classList.contains('folded'))) await style.locator('.insp-head').click();
    await style.locator('[data-field="style-border"]').selectOption('dashed');
    await sample.page.waitForFunction((id) => ruvekTest.elementById(id)?.properties?.['style.border'] === 'dashed', c.id);
    const drawn = await sample.page.evaluate((id) => {
      const bg = document.querySelector(`#layer-nodes .node[data-id="${id}"] :is(.c4-bg, .card-bg)`);
      const exported = new DOMParser().parseFromString(ruvekTest.buildSvg(), 'image/svg+xml');
      const copy = exported.querySelector(`.node[data-id="${id}"] :is(.c4-bg, .card-bg)`);
      // The picture's styles are rules of its style block, named by the copy's classes.
      const sheet = [...exported.querySelectorAll('style')].map((block) => block.textContent).join('');
      const rule = [...copy.classList].map((name) => sheet.split(`.${name}{`)[1]?.split('}')[0]).find(Boolean) || '';
      return { canvas: getComputedStyle(bg).strokeDasharray, picture: /stroke-dasharray:([^;]+)/.exec(rule)?.[1] };
    }, c.id);
    assert.deepEqual(drawn, { canvas: '7px, 4px', picture: '7px, 4px' }, c.what);
  }
  await sample.context.close();
});
