// The parts of the window that axe-core looks at one at a time, and the run over each: a row
// opens its part and names where it lives; a new dialog, popover or card adds its own row. The
// window is checked with these rows as it starts, in the dark theme and at the largest text.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { startProgram, launchBrowser, openPage, waitReady } from './harness.mjs';

const axeSource = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

// The first box of the open view selected from the keyboard, so the keys that act on one
// element have it: a click could land on the canvas's tools at a large text size.
async function selectFirstBox(page) {
  await page.locator('#skip-to-diagram').focus();
  await page.keyboard.press('Enter');
  await page.keyboard.press('ArrowRight');
  await page.waitForFunction(() => ruvekTest.state.selection?.type === 'element');
}

// An element picker, opened by its key on a selected box.
function pickerRow(picker, key) {
  return {
    name: `the ${picker} picker`,
    within: '.cmdk',
    open: async (page) => {
      await selectFirstBox(page);
      await page.keyboard.press(key);
      await page.waitForSelector('.cmdk .cmdk-row');
    },
  };
}

// `open(page)` shows the part; `within` is where axe looks (the whole page when null).
export const OPENED = [
  {
    name: 'the window on the sample',
    within: null,
    open: async () => {},
  },
  {
    name: 'the new view dialog',
    within: '#dialog',
    open: async (page) => {
      await page.click('.tab-add');
      await page.waitForSelector('#dialog[open] .vp-opt');
    },
  },
  {
    name: 'the about dialog',
    within: '#dialog',
    open: async (page) => {
      await page.evaluate(() => ruvekTest.aboutDialog());
      await page.waitForSelector('#dialog[open] .about-owner');
    },
  },
  {
    name: 'the activity panel with a running and a failed task',
    within: '#activity-panel, #activity-chip',
    open: async (page) => {
      await page.evaluate(async () => {
        ruvekTest.runTask({ label: 'Databricks sync', channel: 'dbx-progress' }, () => new Promise(() => {}));
        await ruvekTest.runTask({ label: 'Profiling keys' }, async () => {
          throw new Error('the warehouse is asleep');
        }).catch(() => {});
        ruvekTest.openActivity();
      });
      await page.waitForSelector('#activity-panel:not([hidden]) .act-task.failed');
    },
  },
  {
    name: 'the tutorials dialog',
    within: '#dialog',
    open: async (page) => {
      await page.evaluate(() => ruvekTest.tutorialsDialog());
      await page.waitForSelector('#dialog[open] .tutorial-card');
    },
  },
  {
    name: 'a tutorial step and its tip',
    within: null,
    open: async (page) => {
      await page.evaluate(() => ruvekTest.startTutorial('data-model'));
      await page.waitForSelector('.tour-tip .tour-task');
    },
  },
  {
    name: 'the tutorial offer',
    within: '.tour-offer',
    open: async (page) => {
      await page.evaluate(() => {
        localStorage.removeItem('quav-studio-toured');
        ruvekTest.offerTour();
      });
      await page.waitForSelector('.tour-offer');
    },
  },
  {
    name: 'the drafts dialog with an open draft and a closed one',
    within: '#dialog, #draft-bar',
    open: async (page) => {
      await page.evaluate(async () => {
        await ruvekTest.invoke('draft_new', { name: 'Closed', note: 'a note' });
        ruvekTest.setSnapshot(await ruvekTest.invoke('draft_new', { name: 'Open', note: '' }));
        ruvekTest.draftsDialog();
      });
      await page.waitForSelector('#dialog[open] .draft-row.current');
    },
  },
  {
    name: 'the review of a draft with a conflict and its change report',
    within: '#dialog',
    open: async (page) => {
      await page.evaluate(async () => {
        const id = ruvekTest.model().elements[0].id;
        const rename = (name) => ({ op: { op: 'update_element', id, patch: { name } } });
        await ruvekTest.invoke('draft_new', { name: 'Rename', note: '' });
        await ruvekTest.invoke('apply', rename('In the draft'));
        await ruvekTest.invoke('draft_close', {});
        ruvekTest.setSnapshot(await ruvekTest.invoke('apply', rename('In the model')).then((reply) => reply.snapshot));
        await ruvekTest.reviewDraft(0);
      });
      await page.waitForSelector('#dialog[open] .breaking select');
    },
  },
  {
    name: 'the command palette',
    within: '.cmdk',
    open: async (page) => {
      await page.keyboard.press('Control+k');
      await page.waitForSelector('.cmdk.palette .cmdk-row');
    },
  },
  pickerRow('connect', 'c'),
  pickerRow('path', 'p'),
  {
    name: 'the find box with its results',
    within: '#search, #search-results',
    open: async (page) => {
      await page.keyboard.press('Control+f');
      await page.keyboard.type('a');
      await page.waitForSelector('#search-results:not([hidden]) .search-result');
    },
  },
  {
    name: 'the diagram import dialog with a refusal in its status line',
    within: '#dialog',
    open: async (page) => {
      await page.click('#file-btn');
      await page.click('.file-drop.show [data-cmd="import-diagram"]');
      await page.fill('#dialog [data-field="diagram-text"]', 'not a diagram');
      await page.click('#dialog [data-action="import"]');
      await page.waitForSelector('#dialog .status-line.err');
    },
  },
  {
    name: 'the code section of a function in the inspector',
    within: '#inspector',
    rules: ['button-name', 'target-size', 'color-contrast'],
    open: async (page) => {
      await page.evaluate(async () => {
        ruvekTest.setSnapshot(await ruvekTest.invoke('load_sample', { name: 'code' }), { resetView: true });
        ruvekTest.goToElement(ruvekTest.model().elements.find((element) => element.id.endsWith('#OrderService.place_order')).id);
      });
      await page.waitForSelector('#inspector [data-section="code"] .code-chip');
    },
  },
  {
    name: 'a table in the inspector with its column card open',
    within: '#inspector',
    // Small controls are the risk here: the column rows pack seven into one line.
    rules: ['label', 'select-name', 'button-name', 'target-size'],
    open: async (page) => {
      await page.evaluate(async () => {
        const view = ruvekTest.state.viewId;
        const column = (name, key, extra = {}) => ({ name, data_type: 'BIGINT', key, nullable: key !== 'pk', description: '', ...extra });
        const parent = await ruvekTest.apply({ op: 'add_element', kind: 'table', name: 'customer', view, x: 0, y: 0, parent: null, patch: { columns: [column('id', 'pk')] } });
        const child = await ruvekTest.apply({
          op: 'add_element',
          kind: 'table',
          name: 'order',
          view,
          x: 400,
          y: 0,
          parent: null,
          patch: { columns: [column('id', 'pk'), column('customer_id', 'fk', { details: { 'tag.pii': '', mask: 'hash' } })] },
        });
        await ruvekTest.setKeyTarget(child, 'customer_id', `${parent}|id`);
        ruvekTest.selectColumn(child, 'customer_id');
      });
      await page.waitForSelector('#inspector .col-card');
    },
  },
  ...[
    ['Settings', 'settings', '.set-columns'],
    ['the Load schedule dialog', 'load-schedule', 'select'],
    ['the PDF dialog', 'export-pdf', '[data-action="save-pdf"]'],
    ['the publish dialog', 'publish', 'input[type="checkbox"]'],
    ['the reference architecture dialog', 'reference-architecture', 'input'],
    ['the Connect hub', 'connect', '.hub-card'],
    ['the design style dialog', 'design', 'button'],
    ['the Visio export dialog', 'export-vsdx', '[data-action="export"]'],
    ['the code base dialog', 'code', 'input'],
  ].map(([name, command, ready]) => ({
    name: `${name}`,
    within: '#dialog',
    open: async (page) => {
      await page.evaluate((wanted) => ruvekTest.runCommand(wanted), command);
      await page.waitForSelector(`#dialog[open] ${ready}`);
    },
  })),
  ...[
    ['the layers popover', '#layers-btn'],
    ['the background popover', '#bg-btn'],
    ['the help popover', '#help-btn'],
    ['the notifications popover', '#alerts-btn'],
  ].map(([name, button]) => ({
    name,
    within: '.popover',
    open: async (page) => {
      await page.click(button);
      await page.waitForSelector('.popover');
    },
  })),
  {
    name: 'the AI panel',
    within: '#ai-panel',
    open: async (page) => {
      await page.click('#ai-btn');
      await page.waitForSelector('#ai-panel:not([hidden]) button');
    },
  },
  {
    name: 'the HR sample view with its external systems',
    within: null,
    open: async (page) => {
      await page.evaluate(async () => ruvekTest.setSnapshot(await ruvekTest.invoke('load_sample', { name: 'hr-vault' }), { resetView: true }));
      await page.waitForSelector('#layer-nodes .node');
    },
  },
  {
    name: 'the HR sample view with its external systems, in the high-contrast dark theme',
    within: null,
    open: async (page) => {
      await page.evaluate(async () => {
        ruvekTest.setSnapshot(await ruvekTest.invoke('load_sample', { name: 'hr-vault' }), { resetView: true });
        ruvekTest.setTheme('high-contrast');
      });
      await page.waitForSelector('#layer-nodes .node');
    },
  },
];

// Every row as one test, each on a fresh page: `look.init` runs in the page before its scripts
// (a stored choice, as a returning user has it), `look.prepare` with real keys once it has
// started, `look.viewport` sizes the window.
export function testEveryRow(look = {}) {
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

  for (const row of OPENED) {
    test(`no WCAG 2 A or AA violation with ${row.name}${look.name ? `, ${look.name}` : ''}`, async () => {
      const { page, context } = await openPage(browser, server.address, {
        viewport: look.viewport,
        before: async (p) => {
          await p.addInitScript({ path: axeSource });
          if (look.init) await p.addInitScript(look.init);
        },
      });
      assert.equal(await waitReady(page), 'true');
      await page.evaluate(async () => ruvekTest.setSnapshot(await ruvekTest.invoke('load_sample', {}), { resetView: true }));
      if (look.prepare) await look.prepare(page);
      await row.open(page);
      const violations = await page.evaluate(async (within) => {
        const result = await axe.run(within ? { include: within.split(',').map((part) => [part.trim()]) } : document, {
          runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22a', 'wcag22aa'] },
        });
        return result.violations.map((violation) => ({
          rule: violation.id,
          nodes: violation.nodes.slice(0, 8).map((node) => `${node.target.join(' ')}: ${node.failureSummary.split('\n').slice(1, 2).join('')}`),
        }));
      }, row.within);
      assert.deepEqual(violations, []);
      if (row.rules) {
        const named = await page.evaluate(
          async ({ within, rules }) => {
            const result = await axe.run({ include: within.split(',').map((part) => [part.trim()]) }, { runOnly: { type: 'rule', values: rules } });
            return result.violations.map((violation) => ({ rule: violation.id, nodes: violation.nodes.slice(0, 5).map((node) => node.target.join(' ')) }));
          },
          { within: row.within, rules: row.rules },
        );
        assert.deepEqual(named, []);
      }
      await context.close();
    });
  }
  return { server: () => server, browser: () => browser };
}
