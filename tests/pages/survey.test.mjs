// The owner survey end to end in headless Chromium through the real program's browser door:
// the dialog writes one form per owner into the folder the scripted dialog picks, the form
// opens from disk without a single request beyond itself and shows model text verbatim, its
// download is read back into a review table, and the ticked changes become one undo step.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { startProgram, launchBrowser, openPage, waitReady } from './harness.mjs';

let server;
let browser;
let paths;

before(async () => {
  server = await startProgram({
    env: (work) => {
      paths = {
        forms: join(work, 'forms'),
        answers: join(work, 'answers-Finance.json'),
        forged: join(work, 'forged.json'),
        big: join(work, 'big.json'),
      };
      mkdirSync(paths.forms);
      const script = join(work, 'dialogs.json');
      writeFileSync(script, JSON.stringify([paths.forms, [paths.answers, paths.forged], [paths.big]]));
      return { RUVEK_DIALOG_SCRIPT: script };
    },
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const TRICKY_NAME = 'Ledger </script><script>document.title="owned"</script> <!--';

async function statusOf(page, kind) {
  await page.waitForFunction((wanted) => document.querySelector('#dialog .status-line')?.dataset.kind === wanted, kind);
  return page.$eval('#dialog .status-line', (line) => line.textContent);
}

test('forms are written, answered offline, reviewed and applied as one undo step', async () => {
  const { page, errors } = await openPage(browser, server.address);
  assert.equal(await waitReady(page), 'true');
  await page.evaluate(async (name) => {
    ruvekTest.setSnapshot(await ruvekTest.call('new_model', {}), { resetView: true });
    await ruvekTest.apply({ op: 'add_element', kind: 'application', name, patch: { properties: { owner: 'Finance', 'apm.criticality': 'high' } } });
    await ruvekTest.apply({ op: 'add_element', kind: 'table', name: 'Orders', patch: { properties: { owner: 'Finance' } } });
    await ruvekTest.apply({ op: 'add_element', kind: 'service', name: 'Runner', patch: { properties: { owner: 'Ops' } } });
  }, TRICKY_NAME);

  await page.evaluate(() => ruvekTest.select(null));
  await page.evaluate(() => ruvekTest.runCommand('survey'));
  await page.waitForSelector('#dialog[open] [data-field="survey-title"]');
  assert.equal(await page.$('#dialog [data-field="survey-campaign"]'), null, 'no campaigns yet, so no read section');
  await page.waitForFunction(() => document.querySelector('[data-field="survey-count"]').textContent === '3 elements');
  await page.selectOption('[data-field="survey-scope"]', 'selection');
  await page.waitForFunction(() => document.querySelector('[data-field="survey-count"]').textContent === '0 elements');
  await page.click('[data-action="survey-write"]');
  assert.equal(await statusOf(page, 'err'), 'Nothing to ask about with these choices');
  await page.selectOption('[data-field="survey-scope"]', 'all');
  await page.fill('[data-field="survey-title"]', 'Q1 review');
  await page.check('[data-question="apm.criticality"]');
  await page.click('[data-action="survey-write"]');
  assert.equal(await statusOf(page, 'ok'), `2 forms in ${paths.forms}: Finance (2), Ops (1). Send each owner their file; they send back the answers file it saves.`);
  assert.deepEqual(readdirSync(paths.forms).sort(), ['q1-review-finance.html', 'q1-review-ops.html']);
  const history = await page.evaluate(() => ruvekTest.state.snap.history.undo[0]);
  assert.equal(history, 'Change model settings');

  // The form, opened from disk in a browser of its own: nothing but the file itself is asked for.
  const formContext = await browser.newContext({ acceptDownloads: true });
  const form = await formContext.newPage();
  const requests = [];
  formContext.on('request', (request) => requests.push(request.url()));
  const formUrl = pathToFileURL(join(paths.forms, 'q1-review-finance.html')).href;
  await form.goto(formUrl);
  assert.deepEqual(requests, [formUrl]);
  assert.notEqual(await form.title(), 'owned');
  assert.deepEqual(await form.$$eval('h2', (headings) => headings.map((heading) => heading.textContent)), [TRICKY_NAME, 'Orders']);
  const html = readFileSync(join(paths.forms, 'q1-review-finance.html'), 'utf8');
  const data = html.slice(html.indexOf('type="application/json">'), html.indexOf('</script>'));
  assert.ok(!data.slice(1).includes('<'), 'every "<" of the form data is escaped');

  // The owner answers: criticality changed, the description filled, a gap on Orders filled.
  const cards = await form.$$('section.card');
  await (await cards[0].$('textarea')).fill('  Keeps the books  ');
  const selects = await cards[0].$$('select');
  const criticality = await cards[0].$$eval('label', (labels) => labels.findIndex((label) => label.textContent.startsWith('Criticality')));
  assert.ok(criticality >= 0);
  const labels = await cards[0].$$('label');
  await (await labels[criticality].$('select')).selectOption('medium');
  assert.ok(selects.length > 0);
  const [download] = await Promise.all([form.waitForEvent('download'), form.click('#save')]);
  assert.equal(download.suggestedFilename(), 'answers-Finance.json');
  await download.saveAs(paths.answers);
  assert.equal(await form.textContent('#status'), 'Saved. Send the downloaded file back.');
  assert.deepEqual(requests, [formUrl]);
  await formContext.close();
  const saved = JSON.parse(readFileSync(paths.answers, 'utf8'));
  assert.equal(saved.owner, 'Finance');
  assert.match(saved.answered_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.equal(Object.keys(saved.answers).length, 2);

  // Someone else's file claims answers about Finance's element: listed, flagged and unticked.
  const ledgerId = Object.keys(saved.answers).find((id) => saved.answers[id].description === 'Keeps the books');
  writeFileSync(paths.forged, JSON.stringify({ campaign: saved.campaign, owner: 'Ops', answers: { [ledgerId]: { lifecycle: 'retired', 'apm.time': 'eliminate' } } }));

  await page.evaluate(() => ruvekTest.sharedDialog().close());
  await page.evaluate(() => ruvekTest.runCommand('survey'));
  await page.waitForSelector('#dialog[open] [data-field="survey-campaign"]');
  await page.click('[data-action="survey-read"]');
  await page.waitForSelector('.survey-review tbody tr');
  const rows = await page.$$eval('.survey-review tbody tr', (trs) =>
    trs.map((tr) => ({ ticked: tr.querySelector('input').checked, cells: [...tr.querySelectorAll('td')].slice(1).map((td) => td.textContent) })),
  );
  assert.deepEqual(rows, [
    { ticked: true, cells: [TRICKY_NAME, 'Criticality', 'high', 'medium', 'Finance'] },
    { ticked: true, cells: [TRICKY_NAME, 'What it is for', '—', 'Keeps the books', 'Finance'] },
    { ticked: false, cells: [TRICKY_NAME, 'Lifecycle', '—', 'retired', 'Ops (not their form)'] },
  ]);
  assert.equal(await page.textContent('.survey-problems summary'), '1 answer not used');
  assert.equal(await page.textContent('.survey-problems li'), 'Ops: “apm.time” was not asked; skipped.');

  await page.click('[data-action="survey-apply"]');
  await page.waitForSelector('.survey-review-area .status-line.ok');
  assert.equal(await page.textContent('.survey-review-area .status-line'), 'Applied 2 changes (one undo step).');
  const after = await page.evaluate((id) => {
    const element = ruvekTest.state.snap.model.elements.find((e) => e.id === id);
    return { description: element.description, criticality: element.properties['apm.criticality'], lifecycle: element.properties.lifecycle ?? null, undo: ruvekTest.state.snap.history.undo.slice(0, 2) };
  }, ledgerId);
  assert.deepEqual(after, { description: 'Keeps the books', criticality: 'medium', lifecycle: null, undo: ['Survey answers: Q1 review', 'Change model settings'] });
  await page.evaluate(() => ruvekTest.historyStep('undo'));
  await page.waitForFunction((id) => ruvekTest.state.snap.model.elements.find((e) => e.id === id).properties['apm.criticality'] === 'high', ledgerId);

  // An answers file one byte over 10 MiB is refused from its size.
  writeFileSync(paths.big, Buffer.alloc(10 * 1024 * 1024 + 1, 0x20));
  await page.click('[data-action="survey-read"]');
  await page.waitForSelector('.survey-review-area .status-line.err');
  assert.equal(await page.textContent('.survey-review-area .status-line.err'), `${paths.big} is too large to be an answers file`);
  // A refused command reaches the page as a failed request, which the browser notes by itself.
  assert.deepEqual(errors.filter((text) => !text.startsWith('Failed to load resource')), []);
});
