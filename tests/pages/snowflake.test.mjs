// The Snowflake dialog on the real pages and the real program, against a small account on
// 127.0.0.1 that answers the SQL API: what it refuses before any command runs, the databases it
// lists and ticks, the scan it starts, pasted results, and that no token or key password is kept.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { launchBrowser, openSample, startProgram, recordedSoFar } from './harness.mjs';

const statements = [];
const account = createServer((request, response) => {
  let body = '';
  request.on('data', (chunk) => {
    body += chunk;
  });
  request.on('end', () => {
    const statement = body ? JSON.parse(body).statement : '';
    statements.push({ statement, authorization: request.headers.authorization });
    const answer = (columns, data) => {
      response.writeHead(200, { 'content-type': 'application/json' });
      response.end(JSON.stringify({ resultSetMetaData: { rowType: columns.map((name) => ({ name })) }, data, statementHandle: 'h' }));
    };
    if (statement === 'show databases') return answer(['name'], [['SNOWFLAKE'], ['SALES'], ['DEV']]);
    if (statement.includes('information_schema.tables')) {
      return answer(['TABLE_CATALOG', 'TABLE_SCHEMA', 'TABLE_NAME', 'TABLE_TYPE'], [['SALES', 'PUBLIC', 'ORDERS', 'BASE TABLE']]);
    }
    if (statement.includes('information_schema.columns')) {
      return answer(['TABLE_CATALOG', 'TABLE_SCHEMA', 'TABLE_NAME', 'COLUMN_NAME', 'ORDINAL_POSITION', 'DATA_TYPE'],
        [['SALES', 'PUBLIC', 'ORDERS', 'ID', '1', 'NUMBER']]);
    }
    return answer(['name'], []);
  });
});

let program;
let browser;
let address = '';

before(async () => {
  await new Promise((resolve) => account.listen(0, '127.0.0.1', resolve));
  address = `http://127.0.0.1:${account.address().port}`;
  program = await startProgram();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await program?.stop();
  account.close();
});

function fieldSelector(label, control = 'input') {
  return `#dialog label.field:has(> span:text-is("${label}")) ${control}`;
}

function sent(traffic, command) {
  return traffic.filter((entry) => entry.command === command).map((entry) => entry.args);
}

async function openSnowflake(page) {
  await page.evaluate(() => ruvekTest.snowflakeDialog());
  await page.waitForSelector('#dialog[open] .mode-tab');
}

async function statusOf(page, which) {
  const selector = `#dialog .snowflake-${which}-status .status-line`;
  await page.waitForFunction((s) => ['ok', 'err'].includes(document.querySelector(s)?.dataset.kind), selector);
  return page.evaluate((s) => ({
    kind: document.querySelector(s).dataset.kind,
    text: document.querySelector(s).textContent,
  }), selector);
}

describe('Snowflake dialog', () => {
  test('shows the inputs of the chosen sign-in and refuses what is missing', async () => {
    const { page, context, traffic } = await openSample(browser, program.address);
    await openSnowflake(page);
    const visible = async (selector) => page.isVisible(selector);
    assert.equal(await page.getAttribute(fieldSelector('Token'), 'type'), 'password');
    assert.equal(await visible(fieldSelector('Token')), true);
    await page.selectOption(fieldSelector('Sign in with', 'select'), 'key_pair');
    assert.equal(await visible(fieldSelector('Token')), false);
    assert.equal(await page.getAttribute(fieldSelector('Key password'), 'type'), 'password');
    await page.selectOption(fieldSelector('Sign in with', 'select'), 'oauth');
    assert.equal(await visible(fieldSelector('Scope')), true);
    await page.selectOption(fieldSelector('Sign in with', 'select'), 'token');

    await page.click('#dialog button:has-text("List databases")');
    assert.deepEqual(await statusOf(page, 'connect'), { kind: 'err', text: 'Enter the account' });
    await page.click('#dialog .dialog-actions button:has-text("Scan")');
    assert.deepEqual(await statusOf(page, 'scan'), { kind: 'err', text: 'List the databases first' });
    await recordedSoFar(page, traffic);
    assert.deepEqual(sent(traffic, 'snowflake_databases'), []);
    await context.close();
  });

  test('lists, ticks and scans the account, keeping no secret', async () => {
    const { page, context, traffic } = await openSample(browser, program.address);
    await page.evaluate(() => localStorage.setItem('quav-studio-remember-details', '1'));
    await openSnowflake(page);
    await page.fill(fieldSelector('Account'), ` ${address} `);
    await page.fill(fieldSelector('Token'), ' pat-secret ');
    await page.fill(fieldSelector('Role'), 'ANALYST');
    await page.click('#dialog button:has-text("List databases")');
    assert.deepEqual(await statusOf(page, 'connect'), { kind: 'ok', text: 'Connected · 2 databases' });
    const listed = await page.$$eval('#dialog .snowflake-databases input', (boxes) => boxes.map((box) => [box.value, box.checked]));
    assert.deepEqual(listed, [['DEV', false], ['SALES', false]]);

    await page.click('#dialog .dialog-actions button:has-text("Scan")');
    assert.deepEqual(await statusOf(page, 'scan'), { kind: 'err', text: 'Choose at least one database.' });
    await page.check('#dialog .snowflake-databases input[value="SALES"]');
    await page.fill(fieldSelector('Days of access history (0: none)'), '0');
    await page.click('#dialog .dialog-actions button:has-text("Scan")');
    const outcome = await statusOf(page, 'scan');
    assert.equal(outcome.kind, 'ok', outcome.text);
    assert.deepEqual(sent(traffic, 'snowflake_scan'), [{
      connection: { account: address, role: 'ANALYST', warehouse: '', token: 'pat-secret', token_type: 'pat' },
      options: { databases: ['SALES'], lineage_days: 0, dependencies: true },
    }]);
    assert.ok(statements.some((entry) => entry.statement.startsWith('select table_catalog') && entry.authorization === 'Bearer pat-secret'));
    assert.equal(await page.evaluate(() => Boolean(ruvekTest.elementById('sqlobj:127.0.0.1/sales.public.orders'))), true);
    assert.equal(await page.inputValue(fieldSelector('Token')), '');

    const storage = await page.evaluate(() => JSON.stringify({ ...localStorage }));
    assert.equal(storage.includes('pat-secret'), false);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('quav-studio-snowflake')));
    assert.equal(stored.account, address);
    assert.deepEqual(stored.dbs, ['SALES']);
    // Reopened, the listed database that was ticked is ticked again once listed.
    await openSnowflake(page);
    assert.equal(await page.inputValue(fieldSelector('Account')), address);
    assert.equal(await page.inputValue(fieldSelector('Token')), '');
    await context.close();
  });

  test('pasted results import, and a paste of tasks alone is refused with its reason', async () => {
    const { page, context } = await openSample(browser, program.address);
    await openSnowflake(page);
    await page.click('#dialog .mode-tab[data-mode="paste"]');
    await page.fill('#dialog textarea', 'name\tpredecessors\tschedule\nNIGHTLY\t\t5 MINUTES\n');
    await page.click('#dialog .dialog-actions button:has-text("Scan")');
    assert.deepEqual(await statusOf(page, 'scan'), {
      kind: 'err',
      text: 'no Snowflake results recognised; paste INFORMATION_SCHEMA.COLUMNS / TABLES, OBJECT_DEPENDENCIES or ACCESS_HISTORY results with their header row',
    });
    await page.fill(fieldSelector('Account (optional)'), 'xy12345');
    await page.fill('#dialog textarea', 'TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,TABLE_TYPE\nSHOP,PUBLIC,CARTS,BASE TABLE\n');
    await page.click('#dialog .dialog-actions button:has-text("Scan")');
    const outcome = await statusOf(page, 'scan');
    assert.equal(outcome.kind, 'ok', outcome.text);
    assert.equal(await page.evaluate(() => Boolean(ruvekTest.elementById('sqlobj:xy12345.snowflakecomputing.com/shop.public.carts'))), true);
    await context.close();
  });
});
