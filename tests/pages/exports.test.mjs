// The text exports and the published site, through the real program: masking on the page side
// with the back end's own list, and the texts the back end answers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { useProgram, openPage, waitReady } from './harness.mjs';

const source = join(import.meta.dirname, '..', '..');
const running = useProgram();

test('the page masks secrets exactly as the back end does, from the same list', async () => {
  const cases = JSON.parse(readFileSync(join(source, 'tests', 'fixtures', 'masking', 'cases.json'), 'utf8'));
  const { context, page, errors } = await openPage(running.browser, running.server.address);
  try {
    assert.equal(await waitReady(page), 'true');
    const got = await page.evaluate((texts) => texts.map((text) => redactSecrets(text)), cases.map((entry) => entry.text));
    cases.forEach((entry, index) => assert.equal(got[index], entry.masked, entry.name));
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
