// The Connect hub and the pieces every connector dialog shares, on the real pages through the
// real program's browser door: the cards and what clicking one does, remembering and forgetting
// connection details in local storage, and the sign-in prompt bar with its "Copy code".
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useProgram, openSamplePage, commandsOf, answerQuestions, recordedSoFar } from './harness.mjs';

const running = useProgram();

const PREVIEW_TITLES = [
  'ML models (Databricks)',
  'Microsoft Fabric',
  'PostgreSQL / Redshift',
  'BigQuery',
  'Oracle, MySQL, Db2, Teradata, HANA',
  'Microsoft Purview',
  'Collibra',
  'Alation',
  'AWS',
  'Google Cloud',
  'Terraform / Bicep',
  'Kafka / Event Hubs',
  'Tableau',
  'Looker',
  'Qlik Cloud',
  'Jira',
  'Confluence',
  'ServiceNow CMDB',
  'Schedulers and orchestrators',
  'Azure DevOps & Key Vault',
];

const GROUPS = [
  ['Data platforms', ['Databricks', 'SQL Server / Azure SQL', 'ML models (Databricks)', 'Snowflake', 'Microsoft Fabric', 'PostgreSQL / Redshift', 'BigQuery', 'Oracle, MySQL, Db2, Teradata, HANA']],
  ['Catalogs & governance', ['Microsoft Purview', 'Collibra', 'Alation']],
  ['Cloud & runtime', ['Azure', 'Power BI', 'APIs', 'AWS', 'Google Cloud', 'Terraform / Bicep', 'Azure DevOps & Key Vault', 'Kafka / Event Hubs']],
  ['BI', ['Tableau', 'Looker', 'Qlik Cloud']],
  ['Work tracking & service management', ['Jira', 'Confluence', 'ServiceNow CMDB']],
  ['Code', ['Code base (GitHub, Azure DevOps, folder)']],
  ['Files & standards', ['Data model files', 'Mermaid', 'dbt / OpenLineage', 'Schedulers and orchestrators']],
];

const FORGET_QUESTION = 'Forget saved hosts, profiles, accounts, workspaces and folders for every source on this computer?';

function samplePage(options = {}) {
  return openSamplePage(running.browser, running.server.address, options);
}

// What the open hub shows: each group's caption (as written, before styling) and its cards.
function readHub(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll('#dialog .hub-group')].map((group) => ({
      caption: group.querySelector('.hub-caption').textContent,
      cards: [...group.querySelectorAll('.hub-card')].map((card) => ({
        title: card.querySelector('.hub-card-title b').textContent,
        tag: card.querySelector('.preview-tag')?.textContent ?? null,
        description: card.querySelector('.hub-card-description').textContent,
        tile: Boolean(card.querySelector('.tile svg, .tile:not(:empty)')),
      })),
    })),
  );
}

async function toastText(page) {
  await page.waitForSelector('#toast.show');
  return page.textContent('#toast');
}

describe('the Connect hub', () => {
  test('lists every group and card in order, with "Preview" on exactly the preview sources', async () => {
    const { page, context, errors } = await samplePage();
    await page.click('[data-cmd="connect"]');
    await page.waitForSelector('#dialog[open] .hub-grid');
    assert.equal(await page.textContent('#dialog h3'), 'Connect a source');
    assert.match(await page.textContent('#dialog .hub-note'), /^Every source adds to the same model\. .*code → app → database → procedure → pipeline → lakehouse → report\.$/);

    const groups = await readHub(page);
    assert.deepEqual(
      groups.map((group) => [group.caption, group.cards.map((card) => card.title)]),
      GROUPS,
    );
    const cards = groups.flatMap((group) => group.cards);
    assert.deepEqual(cards.filter((card) => card.tag === 'Preview').map((card) => card.title).sort(), [...PREVIEW_TITLES].sort());
    assert.ok(cards.every((card) => card.tile && card.description.length > 20));
    const code = cards.find((card) => card.title.startsWith('Code base'));
    assert.equal(code.description, 'GitHub, Azure DevOps, GitLab or a folder: projects and their connections, plus classes, functions, calls and shared state in 18 languages.');
    assert.equal(cards.find((card) => card.title === 'Data model files').description, 'SQL DDL, DBML (dbdiagram.io), JSON Schema, YAML, CSV metadata, Python models.');
    const tooltip = await page.getAttribute('#dialog .preview-tag', 'title');
    assert.equal(tooltip, 'Preview: built to the vendor’s documented API and tested with sample data; not yet proven on every real system. Tell us how it works for you.');
    assert.deepEqual(await page.$$eval('#dialog .dialog-actions button', (buttons) => buttons.map((button) => [button.textContent, button.title])), [
      ['Forget saved connection details', 'Clears saved hosts, profiles, accounts, workspaces and folders for every source on this computer'],
      ['Close', ''],
    ]);
    await page.click('#dialog .dialog-actions button:has-text("Close")');
    assert.equal(await page.evaluate(() => document.getElementById('dialog').open), false);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a card whose dialog is not in this build says so, keeps the hub open and sends nothing', async () => {
    const { page, context, traffic } = await samplePage();
    // Every card's dialog is built now: one taken away stands for a build without it.
    await page.evaluate(() => {
      for (const card of ruvekTest.registeredConnectors.cards) if (card.opens === ruvekTest.codeDialog) card.opens = null;
    });
    for (const title of ['Code base (GitHub, Azure DevOps, folder)']) {
      await page.evaluate(() => ruvekTest.connectHub());
      await page.click(`#dialog .hub-card:has(b:text-is("${title}"))`);
      assert.equal(await toastText(page), `${title} is not available in this build yet`);
      assert.equal(await page.evaluate(() => document.getElementById('dialog').open), true);
      assert.equal(await page.textContent('#dialog h3'), 'Connect a source');
      await page.evaluate(() => document.getElementById('toast').classList.remove('show'));
    await recordedSoFar(page, traffic);
    }
    assert.deepEqual(commandsOf(traffic), []);
    await context.close();
  });

  test('a card whose dialog is in the build closes the hub and opens that dialog with its arguments', async () => {
    const { page, context } = await samplePage();
    const cases = [
      ['Data model files', 'auto'],
      ['Mermaid', 'mermaid'],
    ];
    for (const [title, format] of cases) {
      await page.evaluate(() => ruvekTest.connectHub());
      await page.click(`#dialog .hub-card:has(b:text-is("${title}"))`);
      await page.waitForSelector('#dialog[open] [data-field="import-format"]');
      assert.equal(await page.locator('#dialog .hub-grid').count(), 0);
      assert.equal(await page.inputValue('[data-field="import-format"]'), format, title);
    }
    // A source opened from the hub gets the arguments its card names.
    const opened = await page.evaluate(() => {
      const calls = [];
      for (const card of ruvekTest.registeredConnectors.cards) if (card.opens === ruvekTest.sourcesDialog) card.opens = (...args) => calls.push(args);
      ruvekTest.connectHub();
      const byTitle = (title) => [...document.querySelectorAll('#dialog .hub-card')].find((card) => card.querySelector('b').textContent === title);
      byTitle('PostgreSQL / Redshift').click();
      ruvekTest.connectHub();
      byTitle('Microsoft Fabric').click();
      return { calls, open: document.getElementById('dialog').open };
    });
    assert.deepEqual(opened, { calls: [['postgres', 'Databases'], ['fabric']], open: false });
    // The code base card opens its own dialog on the repository tab.
    await page.evaluate(() => ruvekTest.connectHub());
    await page.click('#dialog .hub-card:has(b:text-is("Code base (GitHub, Azure DevOps, folder)"))');
    await page.waitForSelector('#dialog[open] .mode-tab[data-mode="repo"][aria-selected="true"]');
    assert.equal(await page.textContent('#dialog h3'), 'Map a code base');
    await context.close();
  });
});

describe('registering a source with the hub', () => {
  test('a card its page script registers shows in its group at its place, tagged as it says, and opens its dialog', async () => {
    const { page, context, errors } = await samplePage();
    // What a new source's page script does when it loads; its card opens a dialog the page has.
    await page.evaluate(() => {
      ruvekTest.defineConnector('example', {
        cards: [{ group: 'Cloud & runtime', order: 25, title: 'Example source', description: 'An example source that registers its own card.', glyph: 'api', token: 'gray', opens: ruvekTest.importDialog, args: ['mermaid'], preview: true }],
      });
    });
    await page.click('[data-cmd="connect"]');
    await page.waitForSelector('#dialog[open] .hub-grid');
    const cloud = (await readHub(page)).find((group) => group.caption === 'Cloud & runtime');
    assert.deepEqual(cloud.cards.map((card) => card.title).slice(0, 4), ['Azure', 'Power BI', 'Example source', 'APIs']);
    assert.equal(cloud.cards[2].tag, 'Preview');
    await page.click('#dialog .hub-card:has(b:text-is("Example source"))');
    await page.waitForSelector('#dialog[open] [data-field="import-format"]');
    assert.equal(await page.locator('#dialog .hub-grid').count(), 0);
    assert.equal(await page.inputValue('[data-field="import-format"]'), 'mermaid');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a source registered twice, a card naming no group or naming its dialog by a string, is refused whole', async () => {
    const { page, context } = await samplePage();
    // The card's dialog is the function itself, put in on the page; a string stays a string.
    const card = { group: 'Data platforms', order: 5, title: 'SQL Server again', description: 'A second registration under a taken name.', glyph: 'database', token: 'teal' };
    const define = (name, cards) => page.evaluate(([name, cards]) => ruvekTest.defineConnector(name, { cards: cards.map((one) => ({ opens: ruvekTest.sqlServerDialog, ...one })) }), [name, cards]);
    await assert.rejects(define('sqlserver', [card]), /the connector sqlserver is defined twice/);
    await assert.rejects(define('elsewhere', [card, { ...card, group: 'Spreadsheets', title: 'Sheets' }]), /the card Sheets names no hub group \(Spreadsheets\)/);
    await assert.rejects(define('elsewhere', [card, { ...card, title: 'Named', opens: 'sqlServerDialog' }]), /the card Named opens no function/);
    // The refused name is still free, and no refusal left a card behind.
    await define('elsewhere', [{ ...card, title: 'Elsewhere' }]);
    await page.click('[data-cmd="connect"]');
    await page.waitForSelector('#dialog[open] .hub-grid');
    const platforms = (await readHub(page)).find((group) => group.caption === 'Data platforms');
    assert.deepEqual(platforms.cards.map((shown) => shown.title).slice(0, 3), ['Elsewhere', 'Databricks', 'SQL Server / Azure SQL']);
    await context.close();
  });
});

describe('remembering connection details', () => {
  const cases = [
    {
      name: 'SQL Server: server, user, databases and Entra go; options stay',
      key: 'quav-studio-sql',
      value: { server: 'sql1.corp', user: 'ana', databases: ['sales'], entra: { tenant: 't' }, include_agent_jobs: true, create_views: false },
      kept: { include_agent_jobs: true, create_views: false },
    },
    {
      name: 'schedulers: dotted names are flat members',
      key: 'quav-studio-sched',
      value: { 'airflow.url': 'https://af', 'airflow.user': 'ops', 'prefect.url': 'https://p', airflow: { url: 'nested stays' }, tool: 'airflow' },
      kept: { airflow: { url: 'nested stays' }, tool: 'airflow' },
    },
    {
      name: 'a key the table does not list keeps everything',
      key: 'quav-studio-elsewhere',
      value: { server: 'kept', path: '/kept' },
      kept: { server: 'kept', path: '/kept' },
    },
  ];

  test('with remembering off, remember stores only the options; on, it stores everything', async () => {
    const { page, context } = await samplePage();
    for (const { name, key, value, kept } of cases) {
      const stored = await page.evaluate(
        ({ key, value }) => {
          localStorage.removeItem('quav-studio-remember-details');
          ruvekTest.remember(key, value);
          const off = JSON.parse(localStorage.getItem(key));
          localStorage.setItem('quav-studio-remember-details', '1');
          ruvekTest.remember(key, value);
          const on = JSON.parse(localStorage.getItem(key));
          localStorage.removeItem(key);
          return { off, on, switchOn: ruvekTest.rememberDetails() };
        },
        { key, value },
      );
      assert.deepEqual(stored, { off: kept, on: value, switchOn: true }, name);
    }
    await context.close();
  });

  test('the first read after remembering is switched off removes the identifying members from storage', async () => {
    const { page, context } = await samplePage();
    const read = await page.evaluate(() => {
      localStorage.setItem('quav-studio-remember-details', '1');
      ruvekTest.remember('quav-studio-code', { path: '/src/shop', url: 'https://git/shop', branch: 'main', skip_tests: true });
      const whileOn = ruvekTest.remembered('quav-studio-code');
      localStorage.setItem('quav-studio-remember-details', '0');
      const first = ruvekTest.remembered('quav-studio-code');
      const left = JSON.parse(localStorage.getItem('quav-studio-code'));
      localStorage.setItem('quav-studio-broken', '{not json');
      localStorage.setItem('quav-studio-list', '[1,2]');
      return { whileOn, first, left, broken: ruvekTest.remembered('quav-studio-broken'), list: ruvekTest.remembered('quav-studio-list'), missing: ruvekTest.remembered('quav-studio-none') };
    });
    assert.deepEqual(read, {
      whileOn: { path: '/src/shop', url: 'https://git/shop', branch: 'main', skip_tests: true },
      first: { skip_tests: true },
      left: { skip_tests: true },
      broken: {},
      list: {},
      missing: {},
    });
    await context.close();
  });
});

describe('forgetting connection details', () => {
  // Every connection key (the sources dialog's appended by its page), the remember switch and
  // other preferences.
  // The page is a returning user's still, or the first-start offer of the tutorials would add its
  // mark to the storage while the test compares it.
  function seed(page) {
    return page.evaluate(() => {
      localStorage.clear();
      localStorage.setItem('quav-studio-toured', 'offered');
      for (const key of ruvekTest.CONNECTION_KEYS) localStorage.setItem(key, '{"a":1}');
      localStorage.setItem('quav-studio-remember-details', '1');
      localStorage.setItem('quav-studio-theme', 'dark');
      localStorage.setItem('other-app', 'x');
      return [...ruvekTest.CONNECTION_KEYS];
    });
  }

  const storedKeys = (page) => page.evaluate(() => Object.keys(localStorage).sort());

  test('cancelled keeps every key; confirmed clears the connection keys only', async () => {
    const { page, context } = await samplePage();
    const answer = answerQuestions(page);
    const connectionKeys = await seed(page);
    assert.equal(connectionKeys.length, 13);
    assert.ok(connectionKeys.includes('quav-studio-sources'));
    const everything = await storedKeys(page);

    await page.evaluate(() => ruvekTest.connectHub());
    await page.click('#dialog button:has-text("Forget saved connection details")');
    assert.deepEqual(answer.questions, [FORGET_QUESTION]);
    assert.deepEqual(await storedKeys(page), everything);

    answer.accept = true;
    await page.click('#dialog button:has-text("Forget saved connection details")');
    assert.equal(await toastText(page), 'Saved connection details cleared');
    const left = await storedKeys(page);
    assert.deepEqual(left, everything.filter((key) => !connectionKeys.includes(key)));
    assert.ok(['other-app', 'quav-studio-remember-details', 'quav-studio-theme'].every((key) => left.includes(key)), left.join());
    // The hub stays open for the next source.
    assert.equal(await page.textContent('#dialog h3'), 'Connect a source');
    await context.close();
  });

  test('the Settings dialog forgets the same keys through the same question', async () => {
    const { page, context } = await samplePage();
    const answer = answerQuestions(page);
    answer.accept = true;
    const connectionKeys = await seed(page);
    await page.click('[data-cmd="settings"]');
    await page.waitForSelector('#dialog[open] button:has-text("Forget saved connection details")');
    assert.equal(await page.isChecked('#dialog label:has-text("Remember hosts, accounts and folders between sessions") input'), true);
    await page.click('#dialog button:has-text("Forget saved connection details")');
    assert.deepEqual(answer.questions, [FORGET_QUESTION]);
    const left = await storedKeys(page);
    assert.ok(connectionKeys.every((key) => !left.includes(key)), left.join());
    assert.ok(['other-app', 'quav-studio-remember-details', 'quav-studio-theme'].every((key) => left.includes(key)), left.join());
    await context.close();
  });
});

describe('the shared dialog parts', () => {
  test('the status line, the tab bar and the preview note show what they are given', async () => {
    const { page, context } = await samplePage();
    const shown = await page.evaluate(() => {
      const line = ruvekTest.statusLine();
      const seen = [];
      for (const [text, kind] of [['Reading…', 'busy'], ['Done', 'ok'], ['403 Forbidden', 'err'], ['Plain', '']]) {
        line.set(text, kind);
        seen.push([line.textContent.trim(), line.className, Boolean(line.querySelector('.spin'))]);
      }
      const panes = { live: ruvekTest.h('div', {}, 'live'), pasted: ruvekTest.h('div', {}, 'pasted') };
      const [bar, mode] = ruvekTest.modeTabs([['live', 'Live connection'], ['pasted', 'Pasted results']], 'pasted', panes);
      const tabs = () => [...bar.children].map((tab) => [tab.textContent, tab.classList.contains('active')]);
      const before = { mode: mode(), tabs: tabs(), hidden: [panes.live.hidden, panes.pasted.hidden] };
      bar.children[0].click();
      const after = { mode: mode(), tabs: tabs(), hidden: [panes.live.hidden, panes.pasted.hidden] };
      return { seen, before, after, note: ruvekTest.previewNote('Looker').textContent, plain: ruvekTest.previewNote().textContent };
    });
    assert.deepEqual(shown.seen, [
      ['Reading…', 'status-line', true],
      ['Done', 'status-line ok', false],
      ['403 Forbidden', 'status-line err', false],
      ['Plain', 'status-line', false],
    ]);
    assert.deepEqual(shown.before, { mode: 'pasted', tabs: [['Live connection', false], ['Pasted results', true]], hidden: [true, false] });
    assert.deepEqual(shown.after, { mode: 'live', tabs: [['Live connection', true], ['Pasted results', false]], hidden: [false, true] });
    assert.equal(shown.note, 'Preview Looker is new in this release: built to the vendor’s documented API and tested with sample data, not yet on every real system. Check the result, and tell us what differs.');
    assert.ok(shown.plain.startsWith('Preview This source is new in this release'));
    await context.close();
  });
});

// The page's event stream, served by the test: each connection gets the events queued since the
// last one and asks to reconnect soon, so a test hands in "auth-prompt" events as the back end
// sends them (the back end's side is tested beside its sink).
async function promptPage() {
  const queue = [];
  const opened = await samplePage({
    before: async (page) => {
      await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
      await page.route('**/events*', (route) => {
        const body = ['retry: 100\n\n', ...queue.splice(0).map((text) => `event: auth-prompt\ndata: ${JSON.stringify(text)}\n\n`)].join('');
        route.fulfill({ status: 200, headers: { 'Content-Type': 'text/event-stream', 'Cache-Control': 'no-store' }, body });
      });
    },
  });
  const send = async (text) => {
    queue.push(text);
    await opened.page.waitForFunction((expected) => document.querySelector('#auth-prompt:not([hidden]) .auth-prompt-text')?.textContent === expected, text);
  };
  return { ...opened, send };
}

describe('the sign-in prompt bar', () => {
  test('a device-code prompt offers "Copy code", which copies exactly the code', async () => {
    const { page, context, send } = await promptPage();
    await send('Go to https://microsoft.com/devicelogin and enter the code ABCD-EF12');
    assert.deepEqual(await page.$$eval('#auth-prompt button', (buttons) => buttons.map((button) => button.textContent || button.title)), ['Copy code', '×']);
    assert.equal(await page.getAttribute('#auth-prompt button.icon-only', 'title'), 'Hide');
    await page.click('#auth-prompt button:has-text("Copy code")');
    assert.equal(await toastText(page), 'Code copied');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'ABCD-EF12');

    // The browser sign-in holds no code; a later prompt replaces the bar's content.
    await send('Finish signing in to Microsoft in your browser…');
    assert.equal(await page.locator('#auth-prompt').count(), 1);
    assert.equal(await page.locator('#auth-prompt button:has-text("Copy code")').count(), 0);

    await page.click('#auth-prompt button[title="Hide"]');
    assert.equal(await page.isHidden('#auth-prompt'), true);
    await context.close();
  });

  test('texts arrive as sent, a code is found only after the word "code", and a refusing clipboard shows the code', async () => {
    const { page, context, send } = await promptPage();
    const cases = [
      ['He said "sign in" \\ then\nenter the Code XY-4567', 'XY-4567'],
      ['Enter the CODE\tabc123def at the page', 'abc123def'],
      ['Your barcode ABCDEFGH is not a code', null],
      ['The code 12345 is too short', null],
      ['', null],
    ];
    for (const [text, code] of cases) {
      await send(text);
      const found = await page.locator('#auth-prompt button:has-text("Copy code")').count();
      assert.equal(found, code ? 1 : 0, JSON.stringify(text));
    }
    await send('Go to https://microsoft.com/devicelogin and enter the code QWERTY77');
    await page.evaluate(() => {
      navigator.clipboard.writeText = () => Promise.reject(new Error('denied'));
    });
    await page.click('#auth-prompt button:has-text("Copy code")');
    assert.equal(await toastText(page), 'QWERTY77');
    await context.close();
  });

  test('while a dialog is open the bar shows inside it, and it hides when the last task ends', async () => {
    const { page, context, send } = await promptPage();
    await page.evaluate(() => ruvekTest.connectHub());
    await send('Finish signing in to Microsoft in your browser…');
    assert.equal(await page.evaluate(() => document.getElementById('auth-prompt').parentElement.id), 'dialog');
    await page.click('#dialog .dialog-actions button:has-text("Close")');
    await page.waitForFunction(() => document.getElementById('auth-prompt').parentElement === document.body);
    assert.equal(await page.isVisible('#auth-prompt'), true);

    await page.evaluate(() => ruvekTest.runTask({ label: 'Power BI', channel: 'connector-progress' }, async () => 'done'));
    assert.equal(await page.isHidden('#auth-prompt'), true);
    await context.close();
  });
});
