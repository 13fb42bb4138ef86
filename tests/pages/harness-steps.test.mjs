// The page tests' own footing, in headless Chromium on the real program: the record of a page's
// calls stays whole while a test sets routes and takes them away, and a step that Playwright
// would wait on for ever fails after the harness's limit, naming itself.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useProgram, openSamplePage, recordedSoFar, commandsOf, stepLimit } from './harness.mjs';

const running = useProgram();

describe('the record of a page\'s calls', () => {
  // Each round sends undo and redo by their keys while a route comes and goes: a request that
  // started as the route came or went was never reported, and the record waited for ever.
  test('holds every call the page sent while routes were set and taken away', async () => {
    const { page, context, traffic } = await openSamplePage(running.browser, running.server.address);
    await page.mouse.click(700, 450);
    const rounds = 150;
    for (let round = 0; round < rounds; round += 1) {
      const keys = ['Control+z', 'Control+z', 'Control+Shift+z'].map((key) => page.keyboard.press(key));
      await page.route('**/invoke/no-such-command', (route) => route.continue());
      await page.unroute('**/invoke/no-such-command');
      await Promise.all(keys);
    }
    await recordedSoFar(page, traffic);
    const sent = commandsOf(traffic).filter((command) => command === 'undo' || command === 'redo');
    assert.equal(sent.length, rounds * 3, `${sent.length} of the ${rounds * 3} presses' calls are in the record`);
    await context.close();
  });
});

describe('a step the page never answers', () => {
  // What holds each step: a page held in one task, a call the back end never gets.
  const cases = [
    {
      name: 'a key press on a page held in one task',
      hold: (page) => page.evaluate(() => { setTimeout(() => { for (;;); }, 0); }),
      step: (page) => page.keyboard.press('a'),
      named: /^keyboard\.press\("a"\) had no answer in 3 s$/,
    },
    {
      name: 'a script awaiting a call that never reaches the back end',
      hold: (page) => page.route('**/invoke/get_settings', () => {}),
      step: (page) => page.evaluate(() => ruvekTest.invoke('get_settings', {})),
      named: /^page\.evaluate\(\(\) => ruvekTest\.invoke\('get_settings', \{\}\)\) had no answer in 3 s$/,
    },
  ];
  for (const { name, hold, step, named } of cases) {
    test(`${name} fails after the limit, naming the step`, async () => {
      const { page } = await openSamplePage(running.browser, running.server.address);
      const limit = stepLimit.ms;
      stepLimit.ms = 3000;
      try {
        await hold(page);
        await assert.rejects(step(page), (error) => named.test(error.message) || assert.fail(error.message));
      } finally {
        stepLimit.ms = limit;
      }
      // The held page goes with the browser at the end of the file: its context may not close.
    });
  }
});
