// axe-core's WCAG 2 A and AA rules over the window with one part of it open at a time. Each row
// opens its part and names where it lives; a new dialog, popover or card adds its own row.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { startProgram, launchBrowser, openPage, waitReady, clickBox } from './harness.mjs';

const axeSource = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

// A click on the first box of the open view, so the keys that act on one element have it.
async function selectFirstBox(page) {
  await clickBox(page, await page.evaluate(() => currentView().nodes[0].element));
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
const OPENED = [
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
      await page.evaluate(() => aboutDialog());
      await page.waitForSelector('#dialog[open] .about-owner');
    },
  },
  {
    name: 'the activity panel with a running and a failed task',
    within: '#activity-panel, #activity-chip',
    open: async (page) => {
      await page.evaluate(async () => {
        runTask({ label: 'Databricks sync', channel: 'dbx-progress' }, () => new Promise(() => {}));
        await runTask({ label: 'Profiling keys' }, async () => {
          throw new Error('the warehouse is asleep');
        }).catch(() => {});
        openActivity();
      });
      await page.waitForSelector('#activity-panel:not([hidden]) .act-task.failed');
    },
  },
  {
    name: 'the tutorials dialog',
    within: '#dialog',
    open: async (page) => {
      await page.evaluate(() => tutorialsDialog());
      await page.waitForSelector('#dialog[open] .tutorial-card');
    },
  },
  {
    name: 'a tutorial step and its tip',
    within: null,
    open: async (page) => {
      await page.evaluate(() => startTutorial('data-model'));
      await page.waitForSelector('.tour-tip .tour-task');
    },
  },
  {
    name: 'the tutorial offer',
    within: '.tour-offer',
    open: async (page) => {
      await page.evaluate(() => {
        localStorage.removeItem('quav-studio-toured');
        offerTour();
      });
      await page.waitForSelector('.tour-offer');
    },
  },
  {
    name: 'the drafts dialog with an open draft and a closed one',
    within: '#dialog, #draft-bar',
    open: async (page) => {
      await page.evaluate(async () => {
        await invoke('draft_new', { name: 'Closed', note: 'a note' });
        setSnapshot(await invoke('draft_new', { name: 'Open', note: '' }));
        draftsDialog();
      });
      await page.waitForSelector('#dialog[open] .draft-row.current');
    },
  },
  {
    name: 'the review of a draft with a conflict and its change report',
    within: '#dialog',
    open: async (page) => {
      await page.evaluate(async () => {
        const id = model().elements[0].id;
        const rename = (name) => ({ op: { op: 'update_element', id, patch: { name } } });
        await invoke('draft_new', { name: 'Rename', note: '' });
        await invoke('apply', rename('In the draft'));
        await invoke('draft_close', {});
        setSnapshot(await invoke('apply', rename('In the model')).then((reply) => reply.snapshot));
        await reviewDraft(0);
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
        setSnapshot(await invoke('load_sample', { name: 'code' }), { resetView: true });
        goToElement(model().elements.find((element) => element.id.endsWith('#OrderService.place_order')).id);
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
        const view = state.viewId;
        const column = (name, key, extra = {}) => ({ name, data_type: 'BIGINT', key, nullable: key !== 'pk', description: '', ...extra });
        const parent = await apply({ op: 'add_element', kind: 'table', name: 'customer', view, x: 0, y: 0, parent: null, patch: { columns: [column('id', 'pk')] } });
        const child = await apply({
          op: 'add_element',
          kind: 'table',
          name: 'order',
          view,
          x: 400,
          y: 0,
          parent: null,
          patch: { columns: [column('id', 'pk'), column('customer_id', 'fk', { details: { 'tag.pii': '', mask: 'hash' } })] },
        });
        await setKeyTarget(child, 'customer_id', `${parent}|id`);
        selectColumn(child, 'customer_id');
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
      await page.evaluate((wanted) => runCommand(wanted), command);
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
      await page.evaluate(async () => setSnapshot(await invoke('load_sample', { name: 'hr-vault' }), { resetView: true }));
      await page.waitForSelector('#layer-nodes .node');
    },
  },
  {
    name: 'the HR sample view with its external systems, in the high-contrast dark theme',
    within: null,
    open: async (page) => {
      await page.evaluate(async () => {
        setSnapshot(await invoke('load_sample', { name: 'hr-vault' }), { resetView: true });
        setTheme('high-contrast');
      });
      await page.waitForSelector('#layer-nodes .node');
    },
  },
];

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
  test(`no WCAG 2 A or AA violation with ${row.name}`, async () => {
    const { page, context } = await openPage(browser, server.address, { before: (p) => p.addInitScript({ path: axeSource }) });
    assert.equal(await waitReady(page), 'true');
    await page.evaluate(async () => setSnapshot(await invoke('load_sample', {}), { resetView: true }));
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

// A field with a visible caption is announced by it; its placeholder is only an example.
test('fields with a visible label are named by it, not by their placeholder', async () => {
  const { page, context } = await openPage(browser, server.address);
  assert.equal(await waitReady(page), 'true');
  await page.click('.tab-add');
  await page.waitForSelector('#dialog[open] .vp-opt');
  const named = page.locator('#dialog').getByRole('textbox', { name: 'Name', exact: true });
  assert.equal(await named.getAttribute('placeholder'), 'e.g. Order data lineage');
  assert.equal(await named.getAttribute('aria-label'), null);
  await context.close();
});

// The white words on the canvas's C4 boxes (a person, a system, an external system, a container)
// read at 4.5:1 on their fill in every theme: axe measures no SVG text.
test('the words on every C4 box read at 4.5:1 on its fill in every theme', async () => {
  const { page, context } = await openPage(browser, server.address);
  assert.equal(await waitReady(page), 'true');
  await page.evaluate(async () => {
    setSnapshot(await invoke('load_sample', {}), { resetView: true });
    const view = state.viewId;
    for (const [kind, name, tags] of [['person', 'Buyer', []], ['software_system', 'Payments', []], ['software_system', 'Carrier', ['external']], ['container', 'Checkout', []]])
      await apply({ op: 'add_element', kind, name, view, x: 0, y: 0, parent: null, patch: { tags, description: 'What it does' } });
  });
  const themes = await page.evaluate(() => THEMES.map((theme) => theme.id));
  const faults = [];
  for (const theme of themes) {
    const found = await page.evaluate(async (id) => {
      setTheme(id);
      await new Promise((resolve) => requestAnimationFrame(resolve));
      const channels = (value) => value.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number);
      const hex = (parts) => `#${parts.map((part) => Math.round(part).toString(16).padStart(2, '0')).join('')}`;
      const out = [];
      for (const box of document.querySelectorAll('#layer-nodes .node')) {
        const fill = box.querySelector('.c4-bg');
        if (!fill) continue;
        for (const text of box.querySelectorAll('.c4-name, .c4-tech, .c4-desc')) {
          const style = getComputedStyle(text);
          const under = channels(getComputedStyle(fill).fill);
          // A translucent word is seen blended with the fill under it.
          const opacity = Number(style.opacity);
          const seen = channels(style.fill).map((part, index) => part * opacity + under[index] * (1 - opacity));
          const ratio = contrastRatio(hex(seen), hex(under));
          if (ratio < 4.5) out.push(`${text.textContent} (${text.getAttribute('class')}): ${ratio.toFixed(2)}`);
        }
      }
      return out.length ? `${id}: ${out.join('; ')}` : null;
    }, theme);
    if (found) faults.push(found);
  }
  assert.deepEqual(faults, []);
  await context.close();
});

// A column row's fields are named by their column: by its value ("BIGINT") or all alike ("Key")
// a screen reader could not tell one row from the next.
test('the fields of each column row are named by their column', async () => {
  const { page, context } = await openPage(browser, server.address);
  assert.equal(await waitReady(page), 'true');
  await page.evaluate(async () => {
    const column = (name, key) => ({ name, data_type: 'BIGINT', key, nullable: key !== 'pk', description: '' });
    const id = await apply({ op: 'add_element', kind: 'table', name: 'order', view: state.viewId, x: 0, y: 0, parent: null, patch: { columns: [column('id', 'pk'), column('discount', '')] } });
    select({ type: 'element', id });
  });
  const inspector = page.locator('#inspector');
  for (const column of ['id', 'discount']) {
    // The type field offers the known types as a list, which makes it a combobox.
    await inspector.getByRole('combobox', { name: `Type of ${column}`, exact: true }).waitFor();
    await inspector.getByRole('combobox', { name: `Key of ${column}`, exact: true }).waitFor();
    await inspector.getByRole('textbox', { name: `Name of column ${column}`, exact: true }).waitFor();
  }
  assert.equal(await inspector.getByRole('combobox', { name: 'BIGINT', exact: true }).count(), 0);
  assert.equal(await inspector.getByRole('combobox', { name: 'Key', exact: true }).count(), 0);
  await context.close();
});
