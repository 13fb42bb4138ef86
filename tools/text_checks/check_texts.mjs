// Hands the text exports to the readers their users open them with, and reports each file a
// reader refuses: .dbml to @dbml/core, .md to markdown-it (tables must keep their cells), .csv
// to csv-parse (every row as wide as the header), .mmd to Mermaid in headless Chromium.
// Usage: node check_texts.mjs <folder>; prints one line per refused file, exits 1 if any.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(join(process.env.NODE_PATH || join(import.meta.dirname, '..', '..', 'node_modules'), 'x.js'));
const folder = process.argv[2];
const files = readdirSync(folder).sort();
const failures = [];

const { Parser } = require('@dbml/core');
const MarkdownIt = require('markdown-it');
const { parse: parseCsv } = require('csv-parse/sync');

for (const name of files) {
  const text = readFileSync(join(folder, name), 'utf8');
  try {
    if (name.endsWith('.dbml')) {
      if (text.trim()) Parser.parse(text, 'dbmlv2');
    } else if (name.endsWith('.md')) {
      // Every table row the writer made must come out as a row of the header's width.
      const tokens = new MarkdownIt().parse(text, {});
      let width = 0;
      let cells = 0;
      for (const token of tokens) {
        if (token.type === 'thead_open') width = 0;
        if (token.type === 'tr_open') cells = 0;
        if (token.type === 'th_open') width++;
        if (token.type === 'td_open') cells++;
        if (token.type === 'tr_close' && cells && cells !== width) throw new Error(`a row of ${cells} cells under ${width} headings`);
      }
      const rows = text.split('\n').filter((line) => line.startsWith('| ') && !line.startsWith('|---')).length;
      const parsedRows = tokens.filter((token) => token.type === 'tr_open').length;
      if (rows !== parsedRows) throw new Error(`${rows} table lines but ${parsedRows} rows`);
    } else if (name.endsWith('.csv')) {
      const records = parseCsv(text, { relax_column_count: false });
      const width = records[0].length;
      records.forEach((record, index) => {
        if (record.length !== width) throw new Error(`row ${index} has ${record.length} fields, not ${width}`);
      });
      console.log(`${name}: ${records.length - 1} rows of ${width} fields`);
    }
  } catch (error) {
    failures.push(`${name}: ${String(error.message || error).split('\n')[0]}${error.diags ? ' ' + JSON.stringify(error.diags[0]?.message) : ''}`);
  }
}

const charts = files.filter((name) => name.endsWith('.mmd'));
if (charts.length) {
  const { chromium } = require('playwright-core');
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PROGRAM || '/usr/bin/chromium',
    args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
  });
  try {
    const page = await browser.newPage();
    await page.setContent('<!doctype html><html><body></body></html>');
    await page.addScriptTag({ path: require.resolve('mermaid/dist/mermaid.min.js') });
    await page.evaluate(() => mermaid.initialize({ startOnLoad: false }));
    for (const name of charts) {
      const text = readFileSync(join(folder, name), 'utf8');
      const refused = await page.evaluate(async (chart) => {
        try {
          await mermaid.parse(chart);
          return null;
        } catch (error) {
          return String(error.message || error).split('\n').slice(0, 3).join(' ');
        }
      }, text);
      if (refused) failures.push(`${name}: ${refused}`);
    }
  } finally {
    await browser.close();
  }
}

for (const failure of failures) console.log(`refused ${failure}`);
console.log(`checked ${files.length} files, ${failures.length} refused`);
process.exit(failures.length ? 1 : 0);
