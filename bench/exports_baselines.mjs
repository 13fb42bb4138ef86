// Baselines for bench/run exports, on what the export benchmark wrote to <folder>:
// markdown-table turning the report's inventory rows into a table, and Chromium opening the
// published site from a file and listing its data catalog. Prints one JSON object.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';
import { markdownTable } from 'markdown-table';

const folder = process.argv[2];
const require = createRequire(import.meta.url);
const rows = JSON.parse(readFileSync(join(folder, 'rows.json'), 'utf8'));
const header = ['Name', 'Kind', 'Technology', 'Part of', 'Description'];
const table = () => markdownTable([header, ...rows]);
for (let i = 0; i < 3; i++) table();
const rounds = 10;
let start = performance.now();
for (let i = 0; i < rounds; i++) table();
const markdownTableMs = (performance.now() - start) / rounds;

const { chromium } = require('playwright-core');
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PROGRAM || '/usr/bin/chromium',
  args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
});
const page = await browser.newPage();
start = performance.now();
await page.goto(`${pathToFileURL(join(folder, 'site.html')).href}#tab=catalog`);
await page.waitForFunction(() => document.querySelectorAll('#asset-list button').length > 0);
const listMs = performance.now() - start;
const listed = await page.evaluate(() => document.querySelectorAll('#asset-list .rows').length
  ? document.querySelector('#asset-list .rows').offsetHeight / document.querySelector('#asset-list button').offsetHeight
  : document.querySelectorAll('#asset-list button').length);
// A page left open behind the next one would not be drawn, and its frames never come.
await page.close();

// A search keystroke in the catalog of ten thousand tables: from the key's press to the frame
// after the list and the detail have been drawn again, for each letter of a table's name as it
// is typed, and for a query that matches nothing.
const large = await browser.newPage();
await large.goto(`${pathToFileURL(join(folder, 'site-10000.html')).href}#tab=catalog`);
await large.waitForFunction(() => document.querySelectorAll('#asset-list button').length > 0);
await large.evaluate(() => {
  window.keyTimes = [];
  document.addEventListener('keydown', () => {
    const from = performance.now();
    requestAnimationFrame(() => setTimeout(() => window.keyTimes.push(performance.now() - from), 0));
  }, true);
});
const tableName = await large.evaluate(() => document.querySelector('#asset-list button').firstChild.textContent);
await large.click('#q');
for (const query of [tableName, 'zzzz-nothing']) {
  for (const letter of query) {
    // Counted before the key: a keystroke that is over before a count taken after it would
    // leave the wait for one more that never comes.
    const before = await large.evaluate(() => window.keyTimes.length);
    await large.keyboard.type(letter);
    await large.waitForFunction((count) => window.keyTimes.length > count, before);
  }
  await large.fill('#q', '');
}
const keyTimes = (await large.evaluate(() => window.keyTimes)).sort((a, b) => a - b);
await browser.close();
console.log(JSON.stringify({
  markdownTableMs,
  rows: rows.length,
  siteListMs: listMs,
  listed,
  searchKeyMedianMs: keyTimes[Math.floor(keyTimes.length / 2)],
  searchKeyWorstMs: keyTimes.at(-1),
}));
