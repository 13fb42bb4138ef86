// axe-core's WCAG 2 A and AA rules over the window with one part of it open at a time, in the
// light theme at the standard text size; beside them, what axe cannot measure.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, waitReady } from './harness.mjs';
import { testEveryRow } from './accessibility-rows.mjs';

const running = testEveryRow();

// A field with a visible caption is announced by it; its placeholder is only an example.
test('fields with a visible label are named by it, not by their placeholder', async () => {
  const { page, context } = await openPage(running.browser(), running.server().address);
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
  const { page, context } = await openPage(running.browser(), running.server().address);
  assert.equal(await waitReady(page), 'true');
  await page.evaluate(async () => {
    ruvekTest.setSnapshot(await ruvekTest.invoke('load_sample', {}), { resetView: true });
    const view = ruvekTest.state.viewId;
    for (const [kind, name, tags] of [['person', 'Buyer', []], ['software_system', 'Payments', []], ['software_system', 'Carrier', ['external']], ['container', 'Checkout', []]])
      await ruvekTest.apply({ op: 'add_element', kind, name, view, x: 0, y: 0, parent: null, patch: { tags, description: 'What it does' } });
  });
  const themes = await page.evaluate(() => ruvekTest.THEMES.map((theme) => theme.id));
  const faults = [];
  for (const theme of themes) {
    const found = await page.evaluate(async (id) => {
      ruvekTest.setTheme(id);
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
          const ratio = ruvekTest.contrastRatio(hex(seen), hex(under));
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
  const { page, context } = await openPage(running.browser(), running.server().address);
  assert.equal(await waitReady(page), 'true');
  await page.evaluate(async () => {
    const column = (name, key) => ({ name, data_type: 'BIGINT', key, nullable: key !== 'pk', description: '' });
    const id = await ruvekTest.apply({ op: 'add_element', kind: 'table', name: 'order', view: ruvekTest.state.viewId, x: 0, y: 0, parent: null, patch: { columns: [column('id', 'pk'), column('discount', '')] } });
    ruvekTest.select({ type: 'element', id });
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
