// The code base dialog on the real pages and the real program: its two tabs, a folder of real
// files mapped as code structure and as projects and connections (each one undoable step), the
// commands' own messages for bad input, and the repository listing from a GitHub stand-in on
// 127.0.0.1 (the item is @octokit/fixtures' get-repository reply, MIT), with a token that is
// sent to the listing and the scan and never stored.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, openSample, startProgram, recordedSoFar } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const repositoryItem = JSON.parse(readFileSync(
  join(here, '..', '..', 'node_modules', '@octokit', 'fixtures', 'scenarios', 'api.github.com', 'get-repository', 'normalized-fixture.json'),
  'utf8',
))[0].response;

const listings = [];
const service = createServer((request, response) => {
  request.resume();
  request.on('end', () => {
    listings.push({ path: new URL(request.url, 'http://127.0.0.1').pathname, authorization: request.headers.authorization ?? null });
    response.writeHead(200, { 'content-type': 'application/json' });
    response.end(JSON.stringify([repositoryItem]));
  });
});

let program;
let browser;
let folder = '';

before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'ruvek-code-'));
  mkdirSync(join(folder, 'src'));
  writeFileSync(join(folder, 'package.json'), JSON.stringify({ name: 'shop', dependencies: { pg: '8.11.0', express: '4.19.2' } }));
  writeFileSync(join(folder, 'src', 'orders.js'), [
    "const { Pool } = require('pg');",
    "const pool = new Pool({ connectionString: 'postgres://app@orders-db.corp.example:5432/orders' });",
    'class OrderService {',
    '  place(order) { return save(order); }',
    '}',
    'function save(order) { return pool.query("INSERT INTO orders (id) VALUES ($1)", [order.id]); }',
    'module.exports = { OrderService };',
    '',
  ].join('\n'));
  await new Promise((resolve) => service.listen(0, '127.0.0.1', resolve));
  program = await startProgram({ env: { RUVEK_BASE_URL_GITHUB: `http://127.0.0.1:${service.address().port}` } });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await program?.stop();
  service.close();
  rmSync(folder, { recursive: true, force: true });
});

const fieldInput = (label) => `#dialog label.field:has(> span:text-is("${label}")) input`;
const fieldSelect = (label) => `#dialog label.field:has(> span:text-is("${label}")) select`;
const checkBox = (text) => `#dialog .opts label.check:has(span:text-is("${text}")) input`;
const STRUCTURE = 'Code structure: packages, files, classes, functions and calls';
const CONNECTIONS = 'Projects and connections: databases, services, APIs and tables the code uses';

function sent(traffic, command) {
  return traffic.filter((entry) => entry.command === command).map((entry) => entry.args);
}

async function openCode(page, initial) {
  await page.evaluate((mode) => (mode ? ruvekTest.codeDialog(mode) : ruvekTest.codeDialog()), initial ?? null);
  await page.waitForSelector('#dialog[open] .mode-tab');
}

// The scan's status line (the dialog's own, not the listing's) once the last of `runs` runs has
// settled: a folder with both parts ticked runs two.
async function mapAndWait(page, runs = 1) {
  const done = await page.evaluate(() => ruvekTest.activity.tasks.filter((task) => task.state !== 'running').length);
  await page.evaluate(() => {
    document.querySelector('#dialog-form > .status-line').dataset.kind = '';
  });
  await page.click('#dialog .dialog-actions button:has-text("Map")');
  await page.waitForFunction(({ done, runs }) => {
    const kind = document.querySelector('#dialog-form > .status-line')?.dataset.kind;
    if (kind === 'err') return true;
    return kind === 'ok' && ruvekTest.activity.tasks.filter((task) => task.state !== 'running').length >= done + runs;
  }, { done, runs }, { timeout: 120_000 });
  return page.evaluate(() => ({
    kind: document.querySelector('#dialog-form > .status-line').dataset.kind,
    status: document.querySelector('#dialog-form > .status-line').textContent,
  }));
}

const openTab = (page) => page.$eval('#dialog .mode-tab[aria-selected="true"]', (tab) => tab.dataset.mode);
const panesShown = (page) => page.evaluate(() => ({
  repo: !document.querySelector('#dialog .code-repo-pane').hidden,
  folder: !document.querySelector('#dialog .code-folder-pane').hidden,
}));

describe('code base dialog', () => {
  test('opens on the repository tab, or on the one asked for, and the tabs switch the panes', async () => {
    const { page, context } = await openSample(browser, program.address);
    await openCode(page);
    assert.equal(await page.textContent('#dialog h3'), 'Map a code base');
    assert.deepEqual(await page.$$eval('#dialog .mode-tab', (tabs) => tabs.map((tab) => [tab.dataset.mode, tab.textContent])), [['repo', 'Repository'], ['folder', 'Folder']]);
    assert.equal(await openTab(page), 'repo');
    assert.deepEqual(await panesShown(page), { repo: true, folder: false });
    await page.click('#dialog .mode-tab[data-mode="folder"]');
    assert.deepEqual(await panesShown(page), { repo: false, folder: true });
    await page.click('#dialog .mode-tab[data-mode="repo"]');
    assert.deepEqual(await panesShown(page), { repo: true, folder: false });
    // The token field shows only for a token, and is a password field.
    assert.equal(await page.isVisible(fieldInput('Token')), false);
    await page.selectOption(fieldSelect('Sign in with'), 'token');
    assert.equal(await page.getAttribute(fieldInput('Token'), 'type'), 'password');
    await openCode(page, 'folder');
    assert.equal(await openTab(page), 'folder');
    await context.close();
  });

  // Each part alone is one merge, so one undoable step; both send the two commands in turn.
  const folderCases = [
    { name: 'code structure', structure: true, connections: false, commands: ['code_scan'], label: 'Code map', lands: ['OrderService', 'save'] },
    { name: 'projects and connections', structure: false, connections: true, commands: ['repo_scan'], label: 'Projects and connections', lands: [] },
    { name: 'both', structure: true, connections: true, commands: ['code_scan', 'repo_scan'], label: 'Projects and connections', lands: ['OrderService'] },
  ];
  for (const { name, structure, connections, commands, label, lands } of folderCases) {
    test(`a folder maps its ${name}: the commands get the trimmed folder, and each merge is one undoable step`, async () => {
      const { page, context, traffic } = await openSample(browser, program.address);
      await page.evaluate(() => localStorage.setItem('quav-studio-remember-details', '1'));
      const before = await page.evaluate(() => ({ steps: ruvekTest.state.snap.history.undo.length, elements: ruvekTest.state.snap.model.elements.length }));
      await openCode(page, 'folder');
      await page.fill(fieldInput('Folder'), `  ${folder} `);
      await page.fill(fieldInput('Name (optional)'), ' shop ');
      await page.fill('#dialog input[aria-label="Most files to read"]', '0');
      await page.setChecked(checkBox(STRUCTURE), structure);
      await page.setChecked(checkBox(CONNECTIONS), connections);
      const outcome = await mapAndWait(page, commands.length);
      assert.equal(outcome.kind, 'ok', outcome.status);
      assert.ok(outcome.status.startsWith(`${label}: `), outcome.status);

      const called = traffic.filter((entry) => commands.includes(entry.command)).sort((a, b) => a.seq - b.seq);
      assert.deepEqual(called.map((entry) => entry.command), commands);
      if (structure) assert.deepEqual(sent(traffic, 'code_scan'), [{ options: { path: folder, name: 'shop', skip_tests: true, max_files: 5000 } }]);
      if (connections) assert.deepEqual(sent(traffic, 'repo_scan'), [{ options: { path: folder, name: 'shop', create_views: true } }]);
      const after = await page.evaluate(() => ({
        steps: ruvekTest.state.snap.history.undo.length,
        names: ruvekTest.state.snap.model.elements.map((element) => element.name),
        elements: ruvekTest.state.snap.model.elements.length,
      }));
      assert.equal(after.steps, before.steps + commands.length);
      assert.ok(after.elements > before.elements);
      for (const wanted of lands) assert.ok(after.names.includes(wanted), wanted);

      if (commands.length === 1) {
        // One step takes the whole scan back.
        await page.evaluate(() => ruvekTest.runCommand('undo'));
        await page.waitForFunction((count) => ruvekTest.state.snap.history.undo.length === count, before.steps);
        assert.equal(await page.evaluate(() => ruvekTest.state.snap.model.elements.length), before.elements);
      }
      // Remembering is on: the folder and name are kept trimmed, with the choices.
      const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('quav-studio-code')));
      assert.deepEqual(
        [stored.mode, stored.path, stored.name, stored.structure, stored.connections, stored.max_files],
        ['folder', folder, 'shop', structure, connections, 5000],
      );
      await context.close();
    });
  }

  test('the report of a scan names every line it added once, where its reply names them by id alone', async () => {
    const { page, context } = await openSample(browser, program.address);
    await openCode(page, 'folder');
    await page.fill(fieldInput('Folder'), folder);
    await page.fill('#dialog input[aria-label="Most files to read"]', '0');
    await page.setChecked(checkBox(STRUCTURE), true);
    await page.setChecked(checkBox(CONNECTIONS), false);
    const replied = page.waitForResponse((response) => response.url().endsWith('/invoke/code_scan'));
    const outcome = await mapAndWait(page);
    assert.equal(outcome.kind, 'ok', outcome.status);
    const reply = await (await replied).json();
    const { model, summary } = { model: reply.imported.snapshot.model, summary: reply.imported.summary };
    const added = summary.changes.relationship_ids_added;
    assert.ok(added.length > 0);
    // The reply says each added line once, in the model it carries.
    assert.deepEqual((summary.changes.relationships ?? []).filter((entry) => added.includes(entry.id)), []);
    const names = new Map(model.elements.map((element) => [element.id, element.name]));
    const lines = new Map(model.relationships.map((line) => [line.id, line]));
    const expected = added.map((id) => {
      const line = lines.get(id);
      return `${names.get(line.source)} → ${names.get(line.target)} “${line.label || ''}”`;
    });

    await page.click('#dialog button:has-text("What changed:")');
    await page.waitForSelector('#dialog .change-group');
    const rows = await page.$$eval('#dialog .change-group', (groups) =>
      groups
        .filter((group) => group.querySelector('summary').textContent.startsWith('Links'))
        .flatMap((group) => [...group.querySelectorAll('.change-row')].map((row) => row.textContent)),
    );
    // Lines without a label of their own read with their kind's label: compare the ends only.
    const ends = (text) => text.replace(/ “[^”]*”.*$/, '');
    assert.deepEqual(rows.map(ends).sort(), expected.map(ends).sort());
    assert.ok(rows.every((row) => row.endsWith(' new')), rows.join('\n'));
    await context.close();
  });

  test('bad input answers with the command’s own message and changes nothing', async () => {
    const { page, context, traffic } = await openSample(browser, program.address);
    const before = await page.evaluate(() => ruvekTest.state.snap.history.undo.length);
    await openCode(page, 'folder');
    const missing = join(folder, 'no-such-folder');
    await page.fill(fieldInput('Folder'), missing);
    await page.uncheck(checkBox(CONNECTIONS));
    const refused = await mapAndWait(page);
    assert.equal(refused.kind, 'err');
    const [codeReply] = await page.evaluate(async (path) => {
      try {
        await ruvekTest.invoke('code_scan', { options: { path, skip_tests: true, max_files: 5000 } });
        return ['answered'];
      } catch (error) {
        return [ruvekTest.errorText(error)];
      }
    }, missing);
    assert.equal(refused.status, codeReply);
    assert.match(refused.status, /no-such-folder/);
    await recordedSoFar(page, traffic);
    assert.deepEqual(sent(traffic, 'repo_scan'), []);

    // Neither part ticked: the folder asks for a choice; the repository sends and the command says the same.
    await page.uncheck(checkBox(STRUCTURE));
    assert.deepEqual(await mapAndWait(page), { kind: 'err', status: 'choose what to map: code structure, connections, or both' });
    await page.click('#dialog .mode-tab[data-mode="repo"]');
    await page.fill(fieldInput('Repository'), ' https://github.com/octokit-fixture-org/hello-world ');
    assert.deepEqual(await mapAndWait(page), { kind: 'err', status: 'choose what to map: code structure, connections, or both' });
    assert.deepEqual(sent(traffic, 'repo_remote_scan'), [{
      request: {
        url: 'https://github.com/octokit-fixture-org/hello-world', branch: null, auth: { method: 'git' },
        structure: false, connections: false, skip_tests: true, max_files: 5000,
      },
    }]);
    // No address: nothing is sent.
    await page.fill(fieldInput('Repository'), '  ');
    assert.deepEqual(await mapAndWait(page), { kind: 'err', status: 'Enter the repository’s address' });
    assert.equal(sent(traffic, 'repo_remote_scan').length, 1);
    assert.equal(await page.evaluate(() => ruvekTest.state.snap.history.undo.length), before);
    await context.close();
  });

  test('the listing signs in with the token, a picked repository fills the address, and the token is never stored', async () => {
    const { page, context, traffic } = await openSample(browser, program.address);
    await page.evaluate(() => localStorage.setItem('quav-studio-remember-details', '1'));
    await openCode(page);
    const listStatus = '#dialog .code-repo-pane .status-line';

    // Without an owner or a sign-in, the command's own message.
    await page.click('#dialog button:has-text("List repositories")');
    await page.waitForFunction((selector) => document.querySelector(selector)?.dataset.kind === 'err', listStatus);
    assert.equal(await page.textContent(listStatus), 'enter a GitHub user or organisation, or sign in to list your own repositories');

    await page.fill(fieldInput('Owner'), ' octokit-fixture-org ');
    await page.selectOption(fieldSelect('Sign in with'), 'token');
    await page.fill(fieldInput('Token'), ' tok-secret-1 ');
    await page.click('#dialog button:has-text("List repositories")');
    await page.waitForFunction((selector) => document.querySelector(selector)?.dataset.kind === 'ok', listStatus);
    assert.deepEqual(listings.at(-1), { path: '/users/octokit-fixture-org/repos', authorization: 'Bearer tok-secret-1' });
    assert.deepEqual(sent(traffic, 'repo_list').at(-1), { request: { provider: 'github', owner: 'octokit-fixture-org', auth: { method: 'token', token: 'tok-secret-1' } } });
    assert.deepEqual(await page.$$eval('#dialog .code-repo', (buttons) => buttons.map((button) => button.textContent)), ['octokit-fixture-org/hello-world']);
    await page.click('#dialog .code-repo');
    assert.equal(await page.inputValue(fieldInput('Repository')), 'https://github.com/octokit-fixture-org/hello-world.git');
    assert.equal(await page.getAttribute(fieldInput('Branch'), 'placeholder'), 'master');

    // The scan takes the token too (refused here, as nothing is ticked) and empties its field.
    await page.uncheck(checkBox(STRUCTURE));
    await page.uncheck(checkBox(CONNECTIONS));
    assert.equal((await mapAndWait(page)).kind, 'err');
    assert.deepEqual(sent(traffic, 'repo_remote_scan').at(-1).request.auth, { method: 'token', token: 'tok-secret-1' });
    assert.equal(await page.inputValue(fieldInput('Token')), '');

    const storage = await page.evaluate(() => JSON.stringify({ ...localStorage }));
    assert.equal(storage.includes('tok-secret'), false);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('quav-studio-code')));
    assert.equal(stored.owner, 'octokit-fixture-org');
    assert.equal(stored.url, 'https://github.com/octokit-fixture-org/hello-world.git');
    assert.equal(stored.method, 'token');
    // Remembering off: the next read drops what identifies the repository, options stay.
    await page.evaluate(() => localStorage.removeItem('quav-studio-remember-details'));
    await openCode(page);
    assert.equal(await page.inputValue(fieldInput('Owner')), '');
    assert.equal(await page.inputValue(fieldInput('Repository')), '');
    assert.equal(await page.inputValue(fieldSelect('Sign in with')), 'token');
    await context.close();
  });
});
