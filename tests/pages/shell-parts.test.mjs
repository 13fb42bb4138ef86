// The shell's parts around the canvas in headless Chromium through the real program's browser
// door: the panes and their stored layout, the shared dialog and the shell's dialogs, background
// tasks, the validation list and the find box, and the inspector's shared controls and actions.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgram, launchBrowser, openPage, waitReady, commandsOf, opsOf, openSamplePage, answerQuestions, recordedSoFar } from './harness.mjs';

let server;
let browser;

before(async () => {
  server = await startProgram();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

function samplePage(options = {}) {
  return openSamplePage(browser, server.address, options);
}

// A page whose local storage holds `stored` (key to text) before any script runs.
function withStorage(stored) {
  return {
    before: (page) =>
      page.addInitScript((entries) => {
        if (sessionStorage.getItem('seeded')) return;
        sessionStorage.setItem('seeded', '1');
        localStorage.clear();
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
      }, stored),
  };
}

const MARKUP = '<img src=x onerror="window.__ran=1">';

describe('panes', () => {
  test('a stored layout is laid over the defaults and brought into range at load', async () => {
    const cases = [
      { stored: { left: 5000 }, want: { left: 520, right: 330, issues: 180, leftCollapsed: false, rightCollapsed: false, issuesCollapsed: false } },
      { stored: { left: 20, right: 9000, issues: -5 }, want: { left: 170, right: 680, issues: 70, leftCollapsed: false, rightCollapsed: false, issuesCollapsed: false } },
      {
        stored: { left: 'wide', right: null, issues: '1e999', leftCollapsed: 'yes', rightCollapsed: true, folded: [1], extra: 'kept' },
        want: { left: 236, right: 330, issues: 180, leftCollapsed: false, rightCollapsed: true, issuesCollapsed: false, extra: 'kept' },
      },
      { stored: { left: 300.6, issuesCollapsed: true }, want: { left: 301, right: 330, issues: 180, leftCollapsed: false, rightCollapsed: false, issuesCollapsed: true } },
    ];
    for (const c of cases) {
      const { page, context } = await openPage(browser, server.address, withStorage({ 'quav-studio-layout': JSON.stringify(c.stored) }));
      assert.equal(await waitReady(page), 'true');
      const got = await page.evaluate(() => {
        const { folded, ...rest } = ruvekTest.paneLayout;
        const canvasBox = document.getElementById('canvas-wrapper').getBoundingClientRect();
        return { rest, folded, canvasWidth: canvasBox.width, sidebar: document.getElementById('sidebar').getBoundingClientRect().width };
      });
      assert.deepEqual(got.rest, c.want, JSON.stringify(c.stored));
      assert.deepEqual(got.folded, {});
      assert.ok(got.canvasWidth > 300, `the canvas stays in view: ${got.canvasWidth}`);
      if (!got.rest.leftCollapsed) assert.equal(Math.round(got.sidebar), c.want.left);
      await context.close();
    }
  });

  test('an unreadable stored layout gives the defaults and stays as it was until the layout changes', async () => {
    const { page, context } = await openPage(browser, server.address, withStorage({ 'quav-studio-layout': '{not json' }));
    assert.equal(await waitReady(page), 'true');
    assert.equal(await page.evaluate(() => localStorage.getItem('quav-studio-layout')), '{not json');
    assert.equal(await page.evaluate(() => ruvekTest.paneLayout.left), 236);
    await page.evaluate(() => ruvekTest.togglePanel('right'));
    assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('quav-studio-layout'))).rightCollapsed, true);
    await context.close();
  });

  test('the left splitter clamps, folds below 0.55 of its minimum and reopens from nothing', async () => {
    const { page, context } = await samplePage();
    const splitter = async () => page.locator('#split-left').boundingBox();
    const dragTo = async (x) => {
      const box = await splitter();
      const y = box.y + 40;
      await page.mouse.move(box.x + box.width / 2, y);
      await page.mouse.down();
      await page.mouse.move(x, y, { steps: 4 });
      await page.mouse.up();
      return page.evaluate(() => ({ left: ruvekTest.paneLayout.left, collapsed: ruvekTest.paneLayout.leftCollapsed }));
    };
    const start = (await splitter()).x + 3;
    // The pointer starts on the splitter's middle, 3 px right of the sidebar's edge.
    assert.deepEqual(await dragTo(start - 236 + 100), { left: 170, collapsed: false });
    assert.deepEqual(await dragTo((await splitter()).x + 3 - 170 + 90), { left: 170, collapsed: true });
    // Collapsed, the drag starts from width 0: 90 px does not reopen, 100 px reopens at the minimum.
    const edge = (await splitter()).x + 3;
    assert.deepEqual(await dragTo(edge + 90), { left: 170, collapsed: true });
    assert.deepEqual(await dragTo((await splitter()).x + 3 + 100), { left: 170, collapsed: false });
    assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('quav-studio-layout'))).left, 170);
    await context.close();
  });

  test('collapsing the sidebar leaves the diagram where it was on screen; the right panel moves no camera', async () => {
    const { page, context } = await samplePage();
    // Measured once the first picture and its fit have settled.
    const firstBox = () =>
      page.evaluate(async () => {
        for (let i = 0; i < 3; i += 1) await new Promise((resolve) => requestAnimationFrame(resolve));
        const rect = document.querySelector('#layer-nodes [data-id]').getBoundingClientRect();
        return { x: Math.round(rect.x), y: Math.round(rect.y), camera: ruvekTest.camera().x };
      });
    const before = await firstBox();
    await page.evaluate(() => ruvekTest.togglePanel('left'));
    const folded = await firstBox();
    assert.equal(folded.x, before.x);
    assert.equal(folded.y, before.y);
    await page.evaluate(() => ruvekTest.togglePanel('right'));
    assert.equal((await firstBox()).camera, folded.camera);
    await page.evaluate(() => {
      ruvekTest.togglePanel('left');
      ruvekTest.togglePanel('right');
    });
    assert.equal((await firstBox()).x, before.x);
    await context.close();
  });

  test('the validation list keeps 70 px, folds from its heading, and the panel maximum wins when smaller', async () => {
    const { page, context } = await samplePage();
    const box = await page.locator('#split-issues').boundingBox();
    await page.mouse.move(box.x + 40, box.y + 3);
    await page.mouse.down();
    await page.mouse.move(box.x + 40, box.y + 500, { steps: 3 });
    await page.mouse.up();
    assert.equal(await page.evaluate(() => ruvekTest.paneLayout.issues), 70);
    assert.equal(Math.round((await page.locator('#issues').boundingBox()).height), 70);
    await page.click('#issues .issues-head');
    assert.deepEqual(
      await page.evaluate(() => ({
        collapsed: document.getElementById('issues').classList.contains('collapsed'),
        splitterHidden: document.getElementById('split-issues').hidden,
        stored: JSON.parse(localStorage.getItem('quav-studio-layout')).issuesCollapsed,
      })),
      { collapsed: true, splitterHidden: true, stored: true },
    );
    await page.click('#issues .issues-head');
    // On a short window the list never pushes the inspector out: it gets what is left above 140 px.
    await page.setViewportSize({ width: 1200, height: 330 });
    await page.evaluate(() => {
      ruvekTest.paneLayout.issues = 4000;
      ruvekTest.applyLayout();
    });
    const heights = await page.evaluate(() => ({
      panel: document.getElementById('panel').getBoundingClientRect().height,
      list: document.getElementById('issues').getBoundingClientRect().height,
    }));
    assert.ok(heights.list <= Math.max(70, heights.panel - 140) + 1, JSON.stringify(heights));
    await context.close();
  });

  test('sidebar sections fold by label, the suited group shares one key, and a search shows all unfolded', async () => {
    const { page, context } = await samplePage();
    const folds = () =>
      page.evaluate(() =>
        [...document.querySelectorAll('#palette > .sb-section:not(.user-comps)')].map((section) => section.classList.contains('folded')),
      );
    // The user's own components head the list; the kinds' sections follow.
    const headings = page.locator('#palette > .sb-section:not(.user-comps) > .sb-heading');
    await headings.nth(0).click();
    await headings.nth(1).click();
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('quav-studio-layout')).folded);
    const keys = Object.keys(stored).sort();
    assert.equal(keys.length, 2);
    assert.ok(keys.includes('palette:suited'), keys.join());
    assert.deepEqual((await folds()).slice(0, 2), [true, true]);
    // Another viewpoint's suited group is folded as well.
    await page.evaluate(() => ruvekTest.switchView(ruvekTest.model().views[1].id));
    assert.equal(await page.evaluate(() => document.querySelector('#palette > .suited-group').classList.contains('folded')), true);
    await page.fill('#palette-search', 'table');
    assert.ok((await folds()).every((folded) => !folded));
    await page.fill('#palette-search', '');
    assert.equal((await folds())[0], true);
    // Unfolding deletes the key again.
    await headings.nth(0).click();
    assert.equal(
      await page.evaluate(() => 'palette:suited' in JSON.parse(localStorage.getItem('quav-studio-layout')).folded),
      false,
    );
    await page.click('#palette-collapse');
    assert.ok((await folds()).every(Boolean));
    await page.click('#palette-expand');
    assert.ok((await folds()).every((folded) => !folded));
    assert.deepEqual(await page.evaluate(() => ruvekTest.paneLayout.folded), {});
    await context.close();
  });
});

describe('dialogs', () => {
  test('the new view dialog: Enter only leaves the name, an empty name takes the viewpoint label, custom never populates', async () => {
    const { page, context, traffic } = await samplePage();
    const cases = [
      { name: '', viewpoint: 'custom', tick: true },
      { name: 'Order lineage', viewpoint: 'data_lineage', tick: false },
    ];
    for (const c of cases) {
      traffic.length = 0;
      await page.click('.tab-add');
      await page.waitForSelector('#dialog[open] .vp-opt');
      assert.equal(await page.evaluate(() => document.activeElement.dataset.field), 'view-name');
      await page.fill('#dialog input[type=text]', c.name);
      await page.press('#dialog input[type=text]', 'Enter');
      assert.equal(await page.evaluate(() => document.getElementById('dialog').open), true);
      await page.click(`.vp-opt[data-viewpoint="${c.viewpoint}"]`);
      assert.equal(await page.locator('.vp-opt.active').count(), 1);
      if (!c.tick) await page.click('#dialog input[type=checkbox]');
      await page.click('#dialog button[value=ok]');
      await page.waitForFunction((want) => ruvekTest.currentView()?.viewpoint === want, c.viewpoint);
      const sent = traffic.find((entry) => entry.args?.op?.op === 'add_view')?.args.op;
      const label = await page.evaluate((vp) => ruvekTest.info.viewpoints.get(vp).label, c.viewpoint);
      assert.deepEqual(sent, { op: 'add_view', name: c.name || label, viewpoint: c.viewpoint, populate: false });
      assert.equal(await page.evaluate(() => ruvekTest.currentView().name), c.name || label);
    }
    await context.close();
  });

  test('a dialog opened from a dialog keeps the modal, takes the heading as its name, and drops the first close handler', async () => {
    const { page, context } = await samplePage();
    const got = await page.evaluate(() => {
      const log = [];
      const first = ruvekTest.openDialog([ruvekTest.h('h3', {}, 'First'), null, false, '', [ruvekTest.h('p', {}, 'one'), ruvekTest.h('p', {}, 'two')]]);
      first.onclose = () => log.push('first');
      const count = document.getElementById('dialog-form').children.length;
      const second = ruvekTest.openDialog([ruvekTest.h('h3', {}, 'Second'), ruvekTest.h('p', {}, 'body')], { wide: true });
      second.onclose = () => log.push('second');
      const label = second.getAttribute('aria-labelledby');
      const title = document.getElementById(label).textContent;
      const wide = second.classList.contains('wide');
      // The close event comes as a task of its own, later under load; a stray first handler would
      // follow it within the grace time.
      const closed = new Promise((resolve) => second.addEventListener('close', resolve, { once: true }));
      second.close('close');
      return closed.then(() => new Promise((resolve) => setTimeout(() => resolve({ count, label, title, wide, log }), 50)));
    });
    assert.deepEqual(got, { count: 3, label: 'dialog-title', title: 'Second', wide: true, log: ['second'] });
    await context.close();
  });

  test('about shows the version read from the door and the maker, and its links leave the window', async () => {
    const { page, context } = await samplePage();
    await page.evaluate(() => ruvekTest.aboutDialog());
    await page.waitForSelector('#dialog[open] .dlg-title');
    const about = await page.evaluate(() => ({
      version: document.querySelector('.about-version')?.textContent,
      links: [...document.querySelectorAll('#dialog a')].map((a) => ({ href: a.getAttribute('href'), target: a.target, rel: a.rel })),
      licences: [...document.querySelectorAll('#dialog .link-btn')].map((b) => b.textContent),
    }));
    assert.equal(about.version, 'Version 1.0.1');
    assert.deepEqual(
      about.links.map((link) => [link.target, link.rel]),
      about.links.map(() => ['_blank', 'noopener noreferrer']),
    );
    assert.ok(about.links.some((link) => link.href.startsWith('https://')));
    assert.ok(about.links.some((link) => link.href.startsWith('mailto:')));
    assert.deepEqual(about.licences, ['Open-source licences']);
    const [outside] = await Promise.all([
      context.waitForEvent('page'),
      page.click('#dialog a[href^="https://"]'),
    ]);
    assert.notEqual(outside, page);
    assert.match(page.url(), /^http:\/\/127\.0\.0\.1:\d+\//);
    await outside.close();
    // Without the about record the dialog still opens, with the owner hint.
    await page.evaluate(() => document.getElementById('dialog').close());
    await page.route('**/about.json', (route) => route.fulfill({ status: 404, body: 'gone' }));
    await page.evaluate(() => ruvekTest.aboutDialog());
    await page.waitForSelector('#dialog[open]');
    assert.match(await page.textContent('#dialog-form'), /maker’s details are not in this build/);
    await context.close();
  });

  test('the text dialog copies, closes only after a save that worked, and a failed licences call leaves about as it was', async () => {
    const { page, context } = await samplePage();
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await page.evaluate(() => {
      window.saves = [];
      ruvekTest.textDialog('Mermaid', 'graph TD\n  a --> b', () => {
        saves.push('tried');
        return saves.length === 1 ? Promise.reject(new Error('disk full')) : Promise.resolve(null);
      });
    });
    assert.equal(await page.inputValue('#dialog textarea.code'), 'graph TD\n  a --> b');
    await page.click('#dialog button:has-text("Copy")');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'graph TD\n  a --> b');
    assert.equal(await page.evaluate(() => document.getElementById('toast').textContent), 'Copied to clipboard');
    await page.click('#dialog button:has-text("Save to file")');
    assert.equal(await page.evaluate(() => document.getElementById('dialog').open), true, 'a failed save keeps the dialog');
    // A cancelled file dialog resolves with no path and still closes.
    await page.click('#dialog button:has-text("Save to file")');
    await page.waitForFunction(() => !document.getElementById('dialog').open);
    assert.deepEqual(await page.evaluate(() => saves), ['tried', 'tried']);
    // A save answered after another dialog took the shared dialog's place leaves that one open.
    await page.evaluate(() => {
      ruvekTest.textDialog('Mermaid', 'graph TD', () => new Promise((resolve) => {
        window.answerSave = resolve;
      }));
    });
    await page.click('#dialog button:has-text("Save to file")');
    await page.waitForFunction(() => typeof window.answerSave === 'function');
    await page.evaluate(() => ruvekTest.aboutDialog());
    await page.waitForSelector('#dialog[open] .about-owner');
    await page.evaluate(() => window.answerSave(null));
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
    assert.deepEqual(
      await page.evaluate(() => ({ open: document.getElementById('dialog').open, title: document.getElementById('dialog-title').textContent })),
      { open: true, title: 'Ruvek' },
      'the dialog opened meanwhile stays',
    );
    await page.evaluate(() => document.getElementById('dialog').close());

    await page.route('**/invoke/open_source_licences', (route) => route.fulfill({ status: 400, body: 'no licences here' }));
    await page.evaluate(() => ruvekTest.aboutDialog());
    await page.waitForSelector('#dialog[open] .about-owner');
    await page.evaluate(() => document.getElementById('toast').replaceChildren());
    const [refusal] = await Promise.all([page.waitForResponse('**/invoke/open_source_licences'), page.click('#dialog .link-btn')]);
    // The refusal is in the page whole, and a call sent after it is answered after it: by then
    // the page has done what it does with the refusal.
    await refusal.finished();
    await page.evaluate(() => ruvekTest.invoke('get_settings', {}));
    assert.deepEqual(
      await page.evaluate(() => ({ open: document.getElementById('dialog').open, title: document.getElementById('dialog-title').textContent, toast: document.getElementById('toast').textContent })),
      { open: true, title: 'Ruvek', toast: '' },
    );
    await page.unroute('**/invoke/open_source_licences');
    await page.route('**/invoke/open_source_licences', (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify('fontsource: OFL-1.1') }));
    await page.click('#dialog .link-btn');
    await page.waitForFunction(() => document.getElementById('dialog-title')?.textContent === 'Open-source licences');
    assert.equal(await page.inputValue('#dialog textarea.code'), 'fontsource: OFL-1.1');
    await context.close();
  });

  test('deleting a view asks first; declining sends nothing', async () => {
    const { page, context, traffic } = await samplePage();
    const view = await page.evaluate(() => ruvekTest.model().views[0]);
    const answer = answerQuestions(page);
    await page.hover('.diagram-tab.active');
    await page.click('.diagram-tab.active .tab-close');
    await recordedSoFar(page, traffic);
    assert.deepEqual(answer.questions, [`Delete view "${view.name}"? Its elements stay in the model.`]);
    assert.deepEqual(commandsOf(traffic), []);
    answer.accept = true;
    await page.hover('.diagram-tab.active');
    await page.click('.diagram-tab.active .tab-close');
    await page.waitForFunction((id) => !ruvekTest.model().views.some((v) => v.id === id), view.id);
    assert.deepEqual(
      opsOf(traffic),
      [{ op: 'delete_view', id: view.id }],
    );
    await context.close();
  });
});

describe('background tasks', () => {
  test('the chip follows tasks, the panel ticks the elapsed time, and the list keeps 12 besides running ones', async () => {
    const { page, context } = await samplePage();
    await page.clock.install({ time: new Date('2026-01-01T00:00:00Z') });
    assert.equal(await page.evaluate(() => document.getElementById('activity-chip')?.hidden ?? true), true);
    await page.evaluate(() => {
      window.finish = {};
      window.syncDone = ruvekTest.runTask({ label: 'Databricks sync', channel: 'dbx-progress' }, (task) => new Promise((resolve) => (window.finish.sync = () => {
        task.summary = '4 tables';
        resolve('synced');
      })));
    });
    const chip = () => page.evaluate(() => {
      const node = document.getElementById('activity-chip');
      return { hidden: node.hidden, text: node.textContent, title: node.title, busy: node.classList.contains('busy') };
    });
    assert.deepEqual(await chip(), {
      hidden: false,
      text: '1 running',
      title: '1 running in the background: Databricks sync',
      busy: true,
    });
    await page.click('#activity-chip');
    await page.clock.runFor(65000);
    // The installed clock still runs on with real time, which a busy machine makes a second or more.
    assert.match(await page.textContent('#activity-panel .act-task.running'), /Databricks sync\s*1m (0[5-9]|1\d)s/);
    assert.equal(await page.evaluate(() => {
      finish.sync();
      return syncDone;
    }), 'synced');
    assert.match(await page.textContent('#toast'), /^Databricks sync: 4 tables/);
    assert.match(await page.textContent('#activity-panel .act-task.done'), /4 tables/);
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.getElementById('activity-panel').hidden), true);

    const kept = await page.evaluate(async () => {
      let release;
      const hold = new Promise((resolve) => (release = resolve));
      ruvekTest.runTask({ label: 'Long profile' }, () => hold);
      for (let i = 0; i < 13; i += 1) await ruvekTest.runTask({ label: `Import ${i}` }, async () => i);
      const labels = ruvekTest.activity.tasks.map((task) => task.label);
      release();
      await hold;
      return labels;
    });
    assert.equal(kept.length, 13);
    assert.ok(kept.includes('Long profile'));
    assert.ok(!kept.includes('Databricks sync') && !kept.includes('Import 0'));
    await context.close();
  });

  test('a task finishing under its open dialog shows no toast; after the dialog closed it does, with Details', async () => {
    const { page, context } = await samplePage();
    const outcome = await page.evaluate(async () => {
      const seen = [];
      const line = ruvekTest.h('p', {});
      const status = { element: line, set: (text, kind) => seen.push(`${kind}:${text}`) };
      let finish;
      ruvekTest.openDialog([ruvekTest.h('h3', {}, 'Import'), line]);
      const done = ruvekTest.runTask({ label: 'Import one' }, (task) => {
        ruvekTest.watchTask(task, status);
        return new Promise((resolve) => (finish = resolve));
      });
      document.getElementById('toast').className = '';
      finish();
      await done;
      const quiet = document.getElementById('toast').className;
      document.getElementById('dialog').close();
      let fail;
      const second = ruvekTest.runTask({ label: 'Import two' }, () => new Promise((resolve, reject) => (fail = reject)));
      fail(new Error('no route to host'));
      await second.catch(() => {});
      const toastBox = document.getElementById('toast');
      return { seen, quiet, text: toastBox.firstChild.textContent, action: toastBox.querySelector('.toast-action')?.textContent, chipFailed: document.getElementById('activity-chip').classList.contains('failed') };
    });
    assert.deepEqual(outcome.seen, ['busy:Starting…', 'ok:Done']);
    assert.equal(outcome.quiet, '');
    assert.equal(outcome.text, 'Import two failed: no route to host');
    assert.equal(outcome.action, 'Details');
    assert.equal(outcome.chipFailed, true);
    await context.close();
  });

  test('closing a dialog while a task runs says where to follow it', async () => {
    const { page, context } = await samplePage();
    const text = await page.evaluate(async () => {
      ruvekTest.runTask({ label: 'Slow import' }, () => new Promise(() => {}));
      ruvekTest.openDialog([ruvekTest.h('h3', {}, 'Connector')]);
      const dialog = document.getElementById('dialog');
      // The close event is a task of its own; the toast follows it.
      const closed = new Promise((resolve) => dialog.addEventListener('close', resolve, { once: true }));
      dialog.close();
      await closed;
      for (let waited = 0; !document.getElementById('toast').textContent && waited < 5000; waited += 20) {
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
      return document.getElementById('toast').textContent;
    });
    assert.equal(text, 'Still running in the background. Follow it from the activity chip in the toolbar.Show');
    await context.close();
  });
});

describe('validation list and find', () => {
  test('counts per severity, one row per finding in order, and the empty list', async () => {
    const { page, context } = await samplePage();
    const cases = [
      {
        issues: [
          { severity: 'warning', rule: 'a', message: 'W1' },
          { severity: 'error', rule: 'b', message: 'E1' },
          { severity: 'info', rule: 'c', message: 'I1' },
          { severity: 'warning', rule: 'd', message: 'W2' },
        ],
        counts: ['1', '2', '1'],
        labels: ['1 errors', '2 warnings', '1 suggestions'],
        rows: ['W1', 'E1', 'I1', 'W2'],
      },
      // Fewer findings, changed in place: the rows left over go, the others take the new text.
      {
        issues: [
          { severity: 'info', rule: 'c', message: 'I9' },
          { severity: 'error', rule: 'b', message: 'E1' },
        ],
        counts: ['1', '0', '1'],
        labels: ['1 errors', '0 warnings', '1 suggestions'],
        rows: ['I9', 'E1'],
        classes: ['sev info', 'sev error'],
      },
      { issues: [], counts: ['0', '0', '0'], labels: ['0 errors', '0 warnings', '0 suggestions'], rows: ['No issues found.'] },
      {
        issues: [{ severity: 'warning', rule: 'a', message: 'W7' }],
        counts: ['0', '1', '0'],
        labels: ['0 errors', '1 warnings', '0 suggestions'],
        rows: ['W7'],
        classes: ['sev warning'],
      },
      // Rows of one text tell their elements and views apart.
      {
        issues: [
          { severity: 'warning', rule: 'nesting', message: 'N', element: '$first' },
          { severity: 'warning', rule: 'nesting', message: 'N', element: '$second' },
          { severity: 'warning', rule: 'viewpoint', message: 'V', element: '$first', view: '$view' },
          { severity: 'info', rule: 'empty-view', message: 'E', view: '$view' },
          { severity: 'error', rule: 'view-element', message: 'G', element: 'no-such-element' },
        ],
        counts: ['1', '3', '1'],
        labels: ['1 errors', '3 warnings', '1 suggestions'],
        rows: ['N$first', 'N$second', 'V$first · $view', 'E$view', 'G'],
      },
    ];
    for (const c of cases) {
      const got = await page.evaluate((given) => {
        const [first, second] = ruvekTest.model().elements;
        const view = ruvekTest.model().views[0];
        const ids = { $first: first.id, $second: second.id, $view: view.id };
        const names = { $first: first.name, $second: second.name, $view: view.name };
        const issues = given.map((issue) => ({
          ...issue,
          ...(issue.element ? { element: ids[issue.element] || issue.element } : {}),
          ...(issue.view ? { view: ids[issue.view] } : {}),
        }));
        ruvekTest.state.snap = { ...ruvekTest.state.snap, issues };
        ruvekTest.renderIssues();
        return {
          counts: [...document.querySelectorAll('#issue-counts .sev')].map((span) => span.textContent),
          labels: [...document.querySelectorAll('#issue-counts .sev')].map((span) => span.getAttribute('aria-label')),
          titles: [...document.querySelectorAll('#issue-counts .sev')].map((span) => span.title),
          rows: [...document.querySelectorAll('#issue-list li')].map((row) => row.textContent),
          names,
          classes: [...document.querySelectorAll('#issue-list li > .sev')].map((dot) => dot.className),
        };
      }, c.issues);
      const { names, ...shown } = got;
      const rows = c.rows.map((row) => row.replace(/\$(first|second|view)/g, (token) => names[token]));
      assert.deepEqual(shown, { counts: c.counts, labels: c.labels, titles: c.labels, rows, classes: c.classes || shown.classes });
    }
    await context.close();
  });

  test('a finding takes the user to its element, relationship or view', async () => {
    const { page, context } = await samplePage();
    const got = await page.evaluate(() => {
      const views = ruvekTest.model().views;
      const first = views[0];
      const onFirst = new Set(first.nodes.map((node) => node.element));
      const inside = ruvekTest.model().relationships.find((rel) => onFirst.has(rel.source) && onFirst.has(rel.target));
      const across = ruvekTest.model().relationships.find(
        (rel) => onFirst.has(rel.source) !== onFirst.has(rel.target) && views.some((v) => v.nodes.some((n) => n.element === rel.source) && v.nodes.some((n) => n.element === rel.target)),
      );
      const outcomes = [];
      const run = (issue) => {
        ruvekTest.switchView(first.id);
        ruvekTest.focusIssue(issue);
        outcomes.push({ view: ruvekTest.state.viewId, selection: ruvekTest.state.selection });
      };
      run({ severity: 'warning', message: 'x', relationship: inside.id });
      run({ severity: 'warning', message: 'x', relationship: across?.id });
      run({ severity: 'info', message: 'x', view: views[1].id });
      const both = views.find((v) => v.nodes.some((n) => n.element === across?.source) && v.nodes.some((n) => n.element === across?.target));
      return { first: first.id, second: views[1].id, inside: inside.id, across: across?.id, both: both?.id, outcomes };
    });
    assert.deepEqual(got.outcomes[0], { view: got.first, selection: { type: 'relationship', id: got.inside } });
    assert.ok(got.across, 'the sample has a relationship that leaves the first view');
    assert.deepEqual(got.outcomes[1], { view: got.both, selection: { type: 'relationship', id: got.across } });
    assert.deepEqual(got.outcomes[2], { view: got.second, selection: null });
    // A click on a row reaches the finding of that row.
    await page.evaluate((ids) => {
      ruvekTest.switchView(ids.first);
      ruvekTest.state.snap = { ...ruvekTest.state.snap, issues: [{ severity: 'info', message: 'a', view: ids.first }, { severity: 'info', message: 'b', view: ids.second }] };
      ruvekTest.renderIssues();
    }, got);
    await page.click('#issue-list li:nth-child(2)');
    assert.equal(await page.evaluate(() => ruvekTest.state.viewId), got.second);
    await context.close();
  });

  test('find matches name, technology and kind label in any case, shows 12, and goes to the element', async () => {
    const { page, context } = await samplePage();
    const query = await page.evaluate(() => {
      const element = ruvekTest.model().elements.find((e) => e.technology);
      return { technology: element.technology, id: element.id };
    });
    await page.fill('#search', query.technology.toUpperCase());
    const names = await page.locator('#search-results .search-result .name').allTextContents();
    assert.ok(names.length >= 1 && names.length <= 12);
    const expected = await page.evaluate((text) => {
      const q = text.toLowerCase();
      return ruvekTest.model()
        .elements.filter((e) => [e.name, e.technology || '', ruvekTest.kindOf(e.kind).label].some((t) => t.toLowerCase().includes(q)))
        .slice(0, 12)
        .map((e) => e.name);
    }, query.technology);
    assert.deepEqual(names, expected);
    await page.fill('#search', 'e');
    assert.equal(await page.locator('#search-results .search-result').count(), 12);
    await page.fill('#search', 'zzzz-nothing');
    assert.deepEqual(await page.locator('#search-results li').allTextContents(), ['No matches']);
    // Choosing an element on no view selects it and leaves the camera.
    const off = await page.evaluate(async () => {
      await ruvekTest.apply({ op: 'add_element', kind: 'service', name: 'Loose end' });
      return ruvekTest.model().elements.find((e) => e.name === 'Loose end').id;
    });
    const cameraBefore = await page.evaluate(() => ({ ...ruvekTest.camera() }));
    await page.fill('#search', 'loose end');
    await page.locator('#search-results .search-result').first().dispatchEvent('pointerdown');
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    assert.deepEqual(await page.evaluate(() => ruvekTest.state.selection), { type: 'element', id: off });
    assert.deepEqual(await page.evaluate(() => ({ ...ruvekTest.camera() })), cameraBefore);
    assert.equal(await page.inputValue('#search'), '');
    assert.equal(await page.evaluate(() => document.getElementById('search-results').hidden), true);
    await context.close();
  });

  test('model text with markup stays text in findings, find rows, inline findings and toasts', async () => {
    const { page, context } = await samplePage();
    const got = await page.evaluate(async (markup) => {
      const id = ruvekTest.model().elements[0].id;
      await ruvekTest.apply({ op: 'update_element', id, patch: { name: markup } });
      ruvekTest.state.snap = { ...ruvekTest.state.snap, issues: [{ severity: 'error', rule: 'r', message: markup, element: id }] };
      ruvekTest.renderIssues();
      const inline = ruvekTest.issuesFor((issue) => issue.element === id);
      document.getElementById('search').value = 'img src';
      ruvekTest.renderSearch();
      ruvekTest.removeFromView([]);
      window.confirm = () => false;
      await ruvekTest.deleteElements([id]);
      return {
        row: document.querySelector('#issue-list li > .sev').textContent,
        inline: inline.textContent,
        found: document.querySelector('#search-results .name').textContent,
        images: document.querySelectorAll('#issue-list img, #search-results img, img[src=x]').length + inline.querySelectorAll('img').length,
        ran: window.__ran ?? null,
      };
    }, MARKUP);
    assert.deepEqual(got, { row: MARKUP, inline: MARKUP, found: MARKUP, images: 0, ran: null });
    await context.close();
  });
});

describe('inspector controls and actions', () => {
  test('sections remember their fold, lazy lists fill once on first use, and fields commit on change', async () => {
    const { page, context } = await samplePage();
    const got = await page.evaluate(() => {
      const committed = [];
      const host = document.getElementById('inspector');
      const open = ruvekTest.section('general', 'General', [ruvekTest.textInput('name', 'A', (v) => committed.push(v)), null, [false]], { count: 0 });
      const closed = ruvekTest.section('details', 'More details', [], { open: false, action: ruvekTest.h('button', { class: 'link-btn' }, 'Edit') });
      let built = 0;
      const lazy = ruvekTest.lazySelect('parent', 'x', 'X (Service)', () => {
        built += 1;
        return [ruvekTest.h('option', { value: '' }, '— none —'), [ruvekTest.h('option', { value: 'x' }, 'X (Service)')]];
      }, () => {});
      host.replaceChildren(open, closed, lazy);
      const before = { count: open.querySelector('.n').textContent, folded: [open.classList.contains('folded'), closed.classList.contains('folded')], options: lazy.options.length };
      open.querySelector('.insp-head').click();
      closed.querySelector('.insp-head .link-btn').click();
      lazy.dispatchEvent(new Event('focus'));
      lazy.dispatchEvent(new Event('mousedown'));
      const input = open.querySelector('input');
      input.value = 'B';
      input.dispatchEvent(new Event('change'));
      return {
        before,
        after: [open.classList.contains('folded'), closed.classList.contains('folded')],
        stored: { general: ruvekTest.paneLayout.folded['insp:general'], details: ruvekTest.paneLayout.folded['insp:details'] ?? null },
        rebuilt: ruvekTest.section('general', 'General', []).classList.contains('folded'),
        built,
        options: lazy.options.length,
        value: lazy.value,
        committed,
        body: open.querySelector('.insp-body').children.length,
        field: input.dataset.field,
      };
    });
    assert.deepEqual(got, {
      before: { count: '0', folded: [false, true], options: 1 },
      after: [true, true],
      stored: { general: true, details: null },
      rebuilt: true,
      built: 1,
      options: 2,
      value: 'x',
      committed: ['B'],
      body: 1,
      field: 'name',
    });
    await context.close();
  });

  test('remove from view and delete send one operation for one id and one step for several', async () => {
    const { page, context, traffic } = await samplePage();
    const answer = answerQuestions(page);
    // Three boxes of the open view to take off it, then three other elements to delete.
    const ids = await page.evaluate(() => {
      const onView = ruvekTest.currentView().nodes.slice(0, 3).map((node) => node.element);
      const others = ruvekTest.model().elements.map((element) => element.id).filter((id) => !onView.includes(id)).slice(0, 3);
      return [...onView, ...others];
    });
    const names = await page.evaluate((list) => list.map((id) => ruvekTest.elementById(id).name), ids);
    await page.evaluate((id) => ruvekTest.removeFromView([id]), ids[0]);
    assert.equal(await page.evaluate(() => document.getElementById('toast').firstChild.textContent), 'Removed 1 box from the view');
    await page.evaluate((list) => ruvekTest.removeFromView(list), ids.slice(1, 3));
    assert.equal(await page.evaluate(() => document.getElementById('toast').firstChild.textContent), 'Removed 2 boxes from the view');
    await page.evaluate((list) => ruvekTest.deleteElements(list), ids.slice(3, 4));
    await recordedSoFar(page, traffic);
    assert.deepEqual(commandsOf(traffic).length, 2, 'a declined delete sends nothing');
    answer.accept = true;
    await page.evaluate((list) => ruvekTest.deleteElements(list), ids.slice(3));
    const ops = opsOf(traffic);
    assert.deepEqual(ops[0], { op: 'remove_from_view', view: await page.evaluate(() => ruvekTest.state.viewId), element: ids[0] });
    assert.equal(ops[1].op, 'batch');
    assert.equal(ops[1].ops.length, 2);
    assert.equal(ops[2].op, 'batch');
    assert.deepEqual(ops[2].ops, ids.slice(3).map((id) => ({ op: 'delete_element', id })));
    assert.deepEqual(answer.questions, [
      `Delete "${names[3]}" from the model?\nIt is removed from every view, along with its relationships.`,
      'Delete 3 elements from the model?\nThey are removed from every view, along with their relationships.',
    ]);
    const toast = await page.evaluate(() => ({ text: document.getElementById('toast').firstChild.textContent, action: document.querySelector('#toast .toast-action').textContent }));
    assert.deepEqual(toast, { text: 'Deleted 3 elements', action: 'Undo' });
    await context.close();
  });
});
