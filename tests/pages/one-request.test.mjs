// The build joins the page's scripts into one script and its style sheets into one sheet, so the
// page asks for one of each. The joined files keep every part in the order index.html lists
// them, each behind a line naming its file, and open with a table of the line each part starts
// at, so a line of a stack trace still leads back to the file it came from.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { useProgram, openPage, waitReady } from './harness.mjs';

const ui = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'ui');
const source = readFileSync(join(ui, 'index.html'), 'utf8');
const listed = {
  script: [...source.matchAll(/<script src="([^"]+)"/g)].map((found) => found[1]),
  stylesheet: [...source.matchAll(/<link rel="stylesheet" href="([^"]+)"/g)].map((found) => found[1]),
};

const running = useProgram();

// The parts the table at the head of a joined file names, each with the lines it holds.
function partsOf(text) {
  const lines = text.split('\n');
  const table = [...text.slice(0, text.indexOf('*/')).matchAll(/^ +(\d+) {2}(\S+)$/gm)].map((row) => ({ line: Number(row[1]), file: row[2] }));
  return table.map((row, at) => {
    const end = at + 1 < table.length ? table[at + 1].line - 2 : lines.length - 1;
    return { ...row, marker: lines[row.line - 2], body: lines.slice(row.line - 1, end).join('\n') };
  });
}

test('the page asks for one script and one style sheet, and they hold every file in its order', async () => {
  const { page, context } = await openPage(running.browser, running.server.address, {
    before: (opened) => {
      const answers = { script: [], stylesheet: [] };
      opened.on('response', (response) => {
        const kind = response.request().resourceType();
        if (kind in answers) answers[kind].push(response);
      });
      opened.answers = answers;
    },
  });
  assert.equal(await waitReady(page), 'true');
  const { answers } = page;
  assert.equal(answers.script.length, 1, answers.script.map((response) => response.url()).join(' '));
  assert.equal(answers.stylesheet.length, 1, answers.stylesheet.map((response) => response.url()).join(' '));
  for (const [kind, [response]] of Object.entries(answers)) {
    assert.equal(response.status(), 200);
    const parts = partsOf(await response.text());
    assert.deepEqual(
      parts.map((part) => part.file),
      listed[kind],
      `the ${kind} holds the listed files in their order`,
    );
    for (const part of parts) {
      assert.equal(part.marker, `/* file: ${part.file} */`, `the line before ${part.file} names it`);
      // The build writes the generated scripts; the others are the source files as they stand.
      if (!part.file.startsWith('js/generated/')) assert.equal(part.body, readFileSync(join(ui, part.file), 'utf8').replace(/\n$/, ''), `${part.file} as written`);
    }
  }
  await context.close();
});
