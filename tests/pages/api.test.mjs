// The "APIs" dialog on the real pages and the real program: a loaded description imports without
// fetching, refusals come before any command, the header value is never stored, and "Find APIs in
// the model" probes the systems with an address (sending the header only to rows ticked for it)
// and imports what it found, against a local service.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  buildSchema, execute, parse, specifiedRules, validate, NoSchemaIntrospectionCustomRule,
} from 'graphql';
import { startProgram, launchBrowser, openPage, waitReady, recordedSoFar } from './harness.mjs';
import { modelFixturePage } from './model-fixture.mjs';

const petstore = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'api', 'petstore.json');
const running = { server: null, browser: null };

// A GraphQL service answering introspection under /open and refusing it under /closed.
const library = buildSchema(`
  type Query { books: [Book!]! count: Int }
  type Mutation { addBook(title: String): Book }
  type Book { id: ID! title: String author: Author tags: [String]! }
  type Author { id: ID! name: String }
`);

function answerGraphql(request, response, closed) {
  let body = '';
  request.on('data', (chunk) => { body += chunk; });
  request.on('end', () => {
    let result;
    try {
      const document = parse(JSON.parse(body).query);
      const rules = closed ? [...specifiedRules, NoSchemaIntrospectionCustomRule] : specifiedRules;
      const errors = validate(library, document, rules);
      result = errors.length ? { errors: errors.map((error) => ({ message: error.message })) } : execute({ schema: library, document });
    } catch (error) {
      result = { errors: [{ message: String(error) }] };
    }
    response.writeHead(200, { 'content-type': 'application/json' });
    response.end(JSON.stringify(result));
  });
}
let service;
let origin = '';
const asked = [];

before(async () => {
  service = createServer((request, response) => {
    asked.push({ url: request.url, key: request.headers['x-api-key'] || null, method: request.method });
    if (request.method === 'POST' && (request.url === '/open/graphql' || request.url === '/closed/graphql')) {
      answerGraphql(request, response, request.url === '/closed/graphql');
      return;
    }
    if (request.url === '/orders/openapi.json') {
      response.writeHead(200, { 'content-type': 'application/json' });
      response.end(readFileSync(petstore));
      return;
    }
    response.writeHead(404, { 'content-type': 'application/json' });
    response.end('{}');
  });
  await new Promise((resolve) => service.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${service.address().port}`;
  running.server = await startProgram({
    env: (work) => {
      // The native file dialog answers with the description file.
      const script = join(work, 'dialogs.json');
      writeFileSync(script, JSON.stringify([petstore]));
      return { RUVEK_DIALOG_SCRIPT: script };
    },
  });
  running.browser = await launchBrowser();
});

after(async () => {
  await running.browser?.close();
  await running.server?.stop();
  await new Promise((resolve) => service.close(resolve));
});

async function statusOf(page, kinds = ['ok', 'err']) {
  await page.waitForFunction((wanted) => wanted.includes(document.querySelector('#dialog .status-line')?.dataset.kind), kinds, { timeout: 120000 });
  return page.$eval('#dialog .status-line', (line) => ({ kind: line.dataset.kind, text: line.textContent }));
}

test('one service: refusals first, a spec file imports without fetching, and the header value is never kept', async () => {
  const { page, context, traffic, errors } = await openPage(running.browser, running.server.address);
  assert.equal(await waitReady(page), 'true');
  await page.evaluate(async () => ruvekTest.setSnapshot(await ruvekTest.call('new_model', {}), { resetView: true }));
  await page.evaluate(() => ruvekTest.runCommand('api'));
  await page.waitForSelector('#dialog[open] .api-url');
  assert.equal(await page.textContent('#dialog h3'), 'APIs (OpenAPI / Swagger / GraphQL)');
  assert.deepEqual(await page.$$eval('#dialog .mode-tab', (tabs) => tabs.map((tab) => tab.textContent)),
    ['One service', 'Find APIs in the model (0)']);
  // The value field shows only once a header is chosen; the name only for "Other header…".
  await page.waitForFunction(() => document.querySelector('.api-auth-value').closest('label').hidden);
  await page.click('#dialog button:has-text("Connect")');
  assert.deepEqual(await statusOf(page), { kind: 'err', text: 'Enter a URL or load a spec file' });
  await recordedSoFar(page, traffic);
  assert.equal(traffic.filter((entry) => entry.command === 'api_import').length, 0);

  await page.selectOption('.api-auth-header', 'x-api-key');
  await page.waitForFunction(() => !document.querySelector('.api-auth-value').closest('label').hidden);
  await page.fill('.api-auth-value', 'secret-value');
  await page.click('#dialog button:has-text("Load spec file…")');
  await page.waitForFunction(() => document.querySelector('.api-spec-note').textContent === 'Using petstore.json instead of fetching.');
  await page.click('#dialog button:has-text("Connect")');
  const done = await statusOf(page);
  assert.equal(done.kind, 'ok', done.text);
  const sent = traffic.find((entry) => entry.command === 'api_import').args.options;
  assert.equal(sent.url, '');
  assert.equal(sent.attach_to, null);
  assert.ok(sent.spec.includes('Swagger Petstore'));
  assert.deepEqual(sent.auth, { header: 'x-api-key', value: 'secret-value' });
  await page.waitForFunction(() => Boolean(ruvekTest.elementById('api:petstore.swagger.io/swagger-petstore')));
  assert.match(await page.textContent('#dialog .connector-result'), /Read 20 operation\(s\) and 6 data model\(s\)\./);
  const stored = await page.evaluate(() => localStorage.getItem('quav-studio-api'));
  assert.deepEqual(JSON.parse(stored), { header: 'x-api-key' });
  assert.ok(!stored.includes('secret-value'));
  assert.deepEqual(errors, []);
  await context.close();
});

test('find APIs: probes systems with an address, the header only to ticked rows, and imports each find', async () => {
  const { page, context, traffic, ids } = await modelFixturePage(running, {
    elements: [
      { kind: 'application', name: 'Orders', properties: { url: `${origin}/orders` } },
      { kind: 'service', name: 'Billing', properties: { url: `${origin}/billing` } },
      { kind: 'table', name: 'Ledger', properties: { url: `${origin}/ledger` } },
      { kind: 'service', name: 'Hostless' },
    ],
  });
  await page.evaluate((id) => ruvekTest.apiDialog({ url: ruvekTest.elementUrl(ruvekTest.elementById(id)), attachTo: id }), ids.Orders);
  await page.waitForSelector('#dialog[open] .api-url');
  // Opened from a system: its address and itself as the owner.
  assert.equal(await page.inputValue('.api-url'), `${origin}/orders`);
  assert.equal(await page.inputValue('.api-owner'), ids.Orders);
  await page.click('#dialog .mode-tab[data-mode="find"]');
  assert.equal(await page.textContent('#dialog .mode-tab[data-mode="find"]'), 'Find APIs in the model (2)');
  assert.deepEqual(await page.$$eval('.api-candidate code', (cells) => cells.map((cell) => cell.textContent)),
    [`${origin}/orders`, `${origin}/billing`]);

  await page.selectOption('.api-auth-header', 'x-api-key');
  await page.fill('.api-auth-value', 'k-1');
  await page.check(`.api-candidate[data-id="${ids.Orders}"] .api-send-credentials`);
  asked.length = 0;
  await page.click('#dialog button:has-text("Connect")');
  const done = await statusOf(page);
  assert.equal(done.kind, 'ok', done.text);
  assert.match(done.text, /^Imported 1 API\(s\): \d+ elements added\.$/);
  assert.equal(await page.textContent(`.api-candidate[data-id="${ids.Orders}"] .api-result`), 'OpenAPI found');
  assert.equal(await page.textContent(`.api-candidate[data-id="${ids.Billing}"] .api-result`), 'none');
  const probe = traffic.find((entry) => entry.command === 'api_probe').args;
  assert.deepEqual(probe.targets, [`${origin}/orders`, `${origin}/billing`]);
  assert.deepEqual(probe.auth_targets, [`${origin}/orders`]);
  for (const request of asked) {
    if (request.url.startsWith('/billing')) assert.equal(request.key, null, request.url);
    if (request.url.startsWith('/orders')) assert.equal(request.key, 'k-1', request.url);
  }
  assert.ok(asked.some((request) => request.url.startsWith('/billing')));
  // The import hangs the API under the system it was found at.
  await page.waitForFunction((owner) => ruvekTest.model().elements.some((e) => e.kind === 'api' && e.parent === owner), ids.Orders);
  await context.close();
});

test('a GraphQL service is read by introspection, and one that refuses it is searched and reported', async () => {
  const { page, context } = await openPage(running.browser, running.server.address);
  assert.equal(await waitReady(page), 'true');
  await page.evaluate(async () => ruvekTest.setSnapshot(await ruvekTest.call('new_model', {}), { resetView: true }));
  await page.evaluate((url) => ruvekTest.apiDialog({ url }), `${origin}/open/graphql`);
  await page.waitForSelector('#dialog[open] .api-url');
  await page.click('#dialog button:has-text("Connect")');
  const done = await statusOf(page);
  assert.equal(done.kind, 'ok', done.text);
  const read = await page.evaluate(() => {
    const api = ruvekTest.model().elements.find((e) => e.kind === 'api');
    const book = ruvekTest.model().elements.find((e) => e.name === 'Book');
    const flow = ruvekTest.model().relationships.find((r) => r.source === api.id && r.target === book.id);
    return {
      operations: api.columns.map((c) => `${c.name}: ${c.data_type}`),
      // The model leaves default fields out: no key, and nullable unless said otherwise.
      book: book.columns.map((c) => [c.name, c.data_type, c.key || '', c.nullable !== false]),
      flow: flow.label,
    };
  });
  assert.deepEqual(read.operations, ['query books: [Book]', 'query count: Int', 'mutation addBook: Book']);
  assert.deepEqual(read.book, [
    ['id', 'ID', 'pk', false], ['title', 'String', '', true], ['author', 'Author', 'fk', true], ['tags', '[String]', '', false],
  ]);
  assert.equal(read.flow, 'returns, writes');

  asked.length = 0;
  await page.fill('.api-url', `${origin}/closed/graphql`);
  await page.click('#dialog button:has-text("Connect")');
  const refused = await statusOf(page, ['err']);
  assert.match(refused.text, new RegExp(`no OpenAPI / Swagger or GraphQL description found at ${origin}/closed/graphql \\(tried 16 locations\\)`));
  assert.equal(asked.length, 34);
  assert.deepEqual(asked.slice(0, 2).map((request) => `${request.method} ${request.url}`), ['GET /closed/graphql', 'POST /closed/graphql']);
  await context.close();
});
