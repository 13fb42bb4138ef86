// The AI panel on the real pages with the real program, whose Anthropic address points at a
// server in this test that answers as the messages interface does: a turn with its steps and a
// proposal, accepting it and undoing it, Markdown that stays text, and a key that goes nowhere
// but the service. The same server answers as a Snowflake account for the questions put straight
// to Cortex Analyst.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { startProgram, launchBrowser, openSamplePage } from './harness.mjs';

const KEY = 'sk-ant-page-test-7f3a9c';
const HOSTILE = '<img src=x onerror="window.aiPwned=1">';

const replies = [];
const received = [];
const service = createServer((request, response) => {
  let body = '';
  request.on('data', (chunk) => {
    body += chunk;
  });
  request.on('end', () => {
    received.push({ path: request.url, headers: request.headers, body: body ? JSON.parse(body) : {} });
    if (request.url.startsWith('/api/v2/')) return answerAsAccount(request.url, body ? JSON.parse(body) : {}, response);
    if (request.url.startsWith('/api/2.') || request.url.startsWith('/serving-endpoints/')) return answerAsWorkspace(request.url, response);
    const reply = replies.shift() || { stop_reason: 'end_turn', content: [{ type: 'text', text: 'ok' }] };
    response.writeHead(200, { 'content-type': 'application/json' });
    response.end(JSON.stringify({ type: 'message', role: 'assistant', ...reply }));
  });
});

const analystReplies = [];
function answerAsAccount(path, body, response) {
  response.writeHead(200, { 'content-type': 'application/json' });
  if (path === '/api/v2/cortex/analyst/message') {
    response.end(JSON.stringify({ message: { content: analystReplies.shift() || [{ type: 'text', text: 'No idea.' }] } }));
    return;
  }
  const rows = body.statement === 'show databases' ? [['SALES']] : [['EMEA', '12'], ['APAC', null]];
  const columns = body.statement === 'show databases' ? ['name'] : ['REGION', 'ORDERS'];
  response.end(JSON.stringify({ resultSetMetaData: { rowType: columns.map((name) => ({ name })) }, data: rows, statementHandle: 'h' }));
}

// A Databricks workspace: the sign-in checks, one chat endpoint and its answer.
function answerAsWorkspace(path, response) {
  const replies = {
    '/api/2.0/preview/scim/v2/Me': { userName: 'ana@example.com' },
    '/api/2.0/sql/warehouses': { warehouses: [] },
    '/api/2.0/serving-endpoints': {
      endpoints: [{ name: 'chat-ep', task: 'llm/v1/chat', state: { ready: 'READY' }, config: { served_entities: [{ foundation_model: { name: 'databricks-claude' } }] } }],
    },
    '/serving-endpoints/chat-ep/invocations': {
      id: 'chatcmpl-1',
      object: 'chat.completion',
      choices: [{ index: 0, finish_reason: 'stop', message: { role: 'assistant', content: 'From the serving endpoint.' } }],
    },
  };
  const reply = path.startsWith('/api/2.1/unity-catalog/catalogs') ? { catalogs: [] } : replies[path];
  response.writeHead(reply ? 200 : 404, { 'content-type': 'application/json' });
  response.end(JSON.stringify(reply || { error_code: 'NOT_FOUND', message: `no ${path}` }));
}

let program;
let browser;

before(async () => {
  await new Promise((resolve) => service.listen(0, '127.0.0.1', resolve));
  program = await startProgram({ env: { RUVEK_BASE_URL_ANTHROPIC: `http://127.0.0.1:${service.address().port}`, ANTHROPIC_API_KEY: '' } });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await program?.stop();
  service.close();
});

function filesHolding(folder, text) {
  const found = [];
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) found.push(...filesHolding(path, text));
    else if (statSync(path).size < 50_000_000 && readFileSync(path).includes(text)) found.push(path);
  }
  return found;
}

test('the panel draws its icons, on either tab', async () => {
  const { page, context } = await openSamplePage(browser, program.address);
  await page.click('#ai-btn');
  await page.waitForSelector('#ai-panel .ai-head i[data-icon="ui-sparkles"] svg');
  await page.getByRole('tab', { name: 'Ask & review' }).click();
  await page.waitForSelector('#ai-panel .ai-head i[data-icon="ui-sparkles"] svg');
  assert.equal(await page.locator('#ai-panel i[data-icon]:empty').count(), 0);
  await context.close();
});

test('a turn shows its steps and proposal; accept applies it and Ctrl+Z undoes it; the key stays in memory', async () => {
  const { page, context } = await openSamplePage(browser, program.address);
  const events = [];
  await page.exposeFunction('aiTestEvent', (text) => events.push(text));
  await page.evaluate(() => {
    ruvekTest.bridge.listen('assistant-step', (payload) => window.aiTestEvent(JSON.stringify(payload)));
    ruvekTest.toggleAi(true);
  });

  await page.getByRole('tab', { name: 'Ask & review' }).click();
  await page.getByLabel('Claude API key').fill(`  ${KEY}  `);
  await page.getByRole('button', { name: 'Use key' }).click();
  await page.getByText('Using the key you entered').waitFor();

  await page.getByRole('tab', { name: 'Assistant' }).click();
  // Nothing remembered: the settings are open and the assistant would run on Databricks.
  await page.getByLabel('Model runs on').selectOption('anthropic');
  replies.push(
    { stop_reason: 'tool_use', content: [{ type: 'tool_use', id: 'tu1', name: 'model_overview', input: {} }] },
    {
      stop_reason: 'tool_use',
      content: [
        { type: 'text', text: 'Proposing it.' },
        { type: 'tool_use', id: 'tu2', name: 'propose_changes', input: { summary: 'Add the Workday feed', changes: [{ action: 'add_element', kind: 'pipeline', name: 'Workday feed' }] } },
      ],
    },
    { stop_reason: 'end_turn', content: [{ type: 'text', text: `### Plan ${HOSTILE}\n- item ${HOSTILE}\n| a | b |\n|---|---|\n| ${HOSTILE} | **bold** |` }] },
  );
  const send = page.locator('.assist-send');
  await assert.doesNotReject(send.waitFor());
  await page.locator('.assist-draft').fill('Add the Workday feed');
  await send.click();
  const card = page.locator('.proposal-card.pending');
  await card.waitFor();

  assert.deepEqual(await page.locator('.assist-steps .chip').allTextContents(), ['Read the model overview', 'Proposed changes']);
  // Events travel beside the reply; wait for the fifth rather than assume it came first, for up
  // to a minute, far past what a loaded machine takes.
  for (let tries = 0; events.length < 5 && tries < 2400; tries += 1) await new Promise((resolve) => setTimeout(resolve, 25));
  assert.deepEqual(events.map((text) => JSON.parse(text).tool), ['thinking', 'model_overview', 'thinking', 'propose_changes', 'thinking']);
  assert.equal(received.length, 3);
  assert.equal(received[0].headers['x-api-key'], KEY);
  assert.match(received[1].body.messages[2].content[0].content, /^Model: /);
  assert.match(received[2].body.messages.at(-1).content[0].content, /^Proposal p1 is shown/);

  // Markdown from the model stays text in a heading, a list item and a table cell.
  const answer = page.locator('.assist-reply .assist-text').last();
  assert.equal(await answer.locator('img').count(), 0);
  assert.equal(await answer.locator('h5').textContent(), `Plan ${HOSTILE}`);
  assert.equal(await answer.locator('li').textContent(), `item ${HOSTILE}`);
  assert.equal(await answer.locator('td').nth(2).textContent(), HOSTILE);
  assert.equal(await answer.locator('td strong').textContent(), 'bold');
  assert.equal(await page.evaluate(() => window.aiPwned), undefined);

  const before = await page.evaluate(() => ruvekTest.model().elements.length);
  await card.getByRole('button', { name: 'Accept' }).click();
  await page.locator('.proposal-card.accepted').waitFor();
  assert.equal(await page.evaluate(() => ruvekTest.model().elements.filter((element) => element.name === 'Workday feed').length), 1);
  assert.equal(await page.evaluate(() => ruvekTest.state.snap.history.undo[0]), 'Assistant: Add the Workday feed');

  // Ctrl+Z undoes the model's step when no text box has the focus.
  await page.evaluate(() => document.activeElement?.blur());
  await page.keyboard.press('Control+z');
  await page.waitForFunction((count) => ruvekTest.model().elements.length === count, before);

  // The next turn opens with the note of the accept.
  replies.push({ stop_reason: 'end_turn', content: [{ type: 'text', text: 'Noted.' }] });
  await page.locator('.assist-draft').fill('Thanks');
  await page.locator('.assist-draft').press('Control+Enter');
  await page.locator('.assist-reply').nth(1).waitFor();
  const opening = received.at(-1).body.messages.at(-1).content;
  assert.match(opening, /^\[The user accepted proposal p1 \(“Add the Workday feed”\); it is now in the model\.\]/);

  const stored = await page.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }));
  assert.equal(stored.includes(KEY), false);
  assert.equal(events.some((text) => text.includes(KEY)), false);
  assert.deepEqual(filesHolding(program.work, KEY.trim()), []);
  await context.close();
});

test('questions go straight to Cortex Analyst once it is set and Snowflake is connected; follow-ups return to it', async () => {
  const { page, context } = await openSamplePage(browser, program.address);
  const account = `http://127.0.0.1:${service.address().port}`;
  await page.evaluate(() => ruvekTest.toggleAi(true));
  await page.getByRole('tab', { name: 'Assistant' }).click();
  assert.equal(await page.locator('.assist-send').isDisabled(), true);
  assert.equal(await page.locator('.assist-compose .ai-hint').textContent(), 'Connect to Databricks first.');

  // Set before Snowflake is connected: skipped, and no target to ask.
  await page.getByLabel('Cortex Analyst semantic view or model file').fill(' SALES.PUBLIC.ORDERS_VIEW ');
  await page.getByLabel('Cortex Analyst semantic view or model file').press('Tab');
  await page.getByText('Skipped until Snowflake is connected.').waitFor();
  assert.equal(await page.locator('.assist-targets').count(), 0);

  await page.evaluate((address) => ruvekTest.invoke('snowflake_databases', { connection: { account: address, token: 'pat-x', token_type: 'pat' } }), account);
  await page.evaluate(() => ruvekTest.refreshAssistStatus().then(ruvekTest.renderAi));
  await page.getByRole('button', { name: 'Cortex Analyst', exact: true }).click();
  analystReplies.push(
    [{ type: 'text', text: 'Orders by region.' }, { type: 'sql', statement: 'SELECT region, orders FROM v' }, { type: 'suggestions', suggestions: ['And by month?'] }],
    [{ type: 'text', text: 'By month.' }],
  );
  await page.locator('.assist-draft').fill('Orders by region?');
  await page.locator('.assist-send').click();
  const card = page.locator('.context-card').first();
  await card.waitFor();
  assert.equal(await card.locator('h3').textContent(), 'Cortex Analyst: Orders by region?');
  assert.deepEqual(await card.locator('td').allTextContents(), ['EMEA', '12', 'APAC', '']);
  assert.equal(await page.locator('.assist-user .chip').first().textContent(), 'Cortex Analyst');
  const asked = received.filter((entry) => entry.path === '/api/v2/cortex/analyst/message');
  assert.equal(asked.at(-1).body.semantic_view, 'SALES.PUBLIC.ORDERS_VIEW');

  await card.getByRole('button', { name: 'And by month?' }).click();
  await page.locator('.context-card').nth(1).waitFor();
  assert.equal(received.filter((entry) => entry.path === '/api/v2/cortex/analyst/message').length, asked.length + 1);
  assert.equal(await page.locator('.assist-reply').count(), 0);
  await context.close();
});

test('a settings field keeps what is typed into it when the panel is drawn again before it is left', async () => {
  const { page, context } = await openSamplePage(browser, program.address);
  await page.evaluate(() => ruvekTest.toggleAi(true));
  await page.getByRole('tab', { name: 'Assistant' }).click();
  const field = page.getByLabel('Cortex Analyst semantic view or model file');
  await field.click();
  await page.keyboard.type('SALES.PUBLIC');
  // A status reply that lands while the user types draws the panel again: the field drawn anew
  // keeps the focus and the caret, so the keys typed after it go on into it.
  await page.evaluate(() => ruvekTest.renderAi());
  await page.keyboard.type('.ORDERS_VIEW');
  assert.equal(await field.inputValue(), 'SALES.PUBLIC.ORDERS_VIEW');
  // Leaving it stores the setting, which the next drawing shows.
  await field.press('Tab');
  await page.waitForFunction(() => ruvekTest.assistState.config.analyst === 'SALES.PUBLIC.ORDERS_VIEW');
  await page.evaluate(() => ruvekTest.renderAi());
  assert.equal(await field.inputValue(), 'SALES.PUBLIC.ORDERS_VIEW');
  await page.evaluate(() => ruvekTest.assistSetConfig('analyst', ''));
  await context.close();
});

test('Azure OpenAI signs in with the Entra methods that give a token, keeping no secret', async () => {
  const { page, context } = await openSamplePage(browser, program.address);
  await page.evaluate(() => ruvekTest.toggleAi(true));
  await page.getByRole('tab', { name: 'Assistant' }).click();
  await page.getByLabel('Model runs on').selectOption('azure_openai');
  await page.getByLabel('Endpoint', { exact: true }).fill('https://contoso.openai.azure.com');
  await page.getByLabel('Endpoint', { exact: true }).press('Tab');
  await page.getByLabel('Deployment (model)').fill('gpt-4.1');
  await page.getByLabel('Deployment (model)').press('Tab');
  assert.equal(await page.locator('.assist-compose .ai-hint').textContent(), 'Enter the Azure OpenAI key.');

  await page.getByLabel('Sign in with').selectOption('entra');
  const methods = await page.getByLabel('Entra ID sign-in').locator('option').evaluateAll((options) => options.map((option) => option.value));
  assert.deepEqual(methods, ['azure_cli', 'browser', 'device_code', 'service_principal_secret', 'service_principal_certificate', 'managed_identity', 'azure_powershell', 'azure_developer_cli']);
  await page.getByLabel('Entra ID sign-in').selectOption('service_principal_secret');
  await page.waitForFunction(() => document.querySelector('.assist-compose .ai-hint')?.textContent.startsWith('Enter the'));
  await page.locator('.entra-fields input').nth(0).fill('contoso.onmicrosoft.com');
  await page.locator('.entra-fields input').nth(1).fill('11111111-2222-3333-4444-555555555555');
  await page.locator('.entra-fields input[type="password"]').fill('sp-secret-value');
  await page.locator('.entra-fields input[type="password"]').press('Tab');
  await page.waitForFunction(() => document.querySelector('.assist-compose .ai-hint')?.textContent === 'Ctrl+Enter');
  const sent = await page.evaluate(() => ruvekTest.assistRequestConfig().azure_entra);
  assert.deepEqual(sent, { method: 'service_principal_secret', tenant: 'contoso.onmicrosoft.com', client_id: '11111111-2222-3333-4444-555555555555', secret: 'sp-secret-value' });
  const stored = await page.evaluate(() => JSON.stringify({ ...localStorage }));
  assert.equal(stored.includes('sp-secret-value'), false);
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('quav-studio-assistant'))).azure_entra_saved.method, 'service_principal_secret');
  await context.close();
});

test('Markdown headings, lists and cells escape what they hold', async () => {
  const { page, context } = await openSamplePage(browser, program.address);
  const html = await page.evaluate((hostile) => ruvekTest.markdownHtml(`### T ${hostile}\n#### four\n##### five\n- ${hostile}\n1. n\n| ${hostile} | c |\n\`\`\`\n${hostile}\n\`\`\``), HOSTILE);
  assert.equal(html.includes('<img'), false);
  assert.match(html, /^<h5>T &lt;img/);
  assert.match(html, /<h5>four<\/h5><p>##### five<\/p>/);
  assert.match(html, /<ul><li>&lt;img[^<]*<\/li><\/ul><ol><li>n<\/li><\/ol><table><tr><td>&lt;img/);
  assert.match(html, /<pre>&lt;img/);
  await context.close();
});

test('on a connected Databricks workspace the assistant asks the chosen serving endpoint, with the workspace token', async () => {
  const { page, context } = await openSamplePage(browser, program.address);
  const workspace = `http://127.0.0.1:${service.address().port}`;
  await page.evaluate(() => ruvekTest.toggleAi(true));
  await page.getByRole('tab', { name: 'Assistant' }).click();
  await page.getByLabel('Model runs on').selectOption('databricks');
  await page.evaluate((host) => ruvekTest.invoke('dbx_connect', { credentials: { method: 'token', host, token: 'dapi-page-test' } }), workspace);
  await page.evaluate(() => ruvekTest.refreshAssistStatus().then(ruvekTest.renderAi));
  await page.locator('label.assist-field', { hasText: 'Serving endpoint' }).getByRole('button', { name: 'Load' }).click();
  await page.getByLabel('Serving endpoint').selectOption('chat-ep');
  const before = received.length;
  await page.locator('.assist-draft').fill('What feeds the sales mart?');
  await page.locator('.assist-send').click();
  await page.locator('.assist-reply .assist-text', { hasText: 'From the serving endpoint.' }).waitFor();
  const sent = received.slice(before).filter((entry) => entry.path.startsWith('/serving-endpoints/'));
  assert.equal(sent.length, 1);
  assert.equal(sent[0].path, '/serving-endpoints/chat-ep/invocations');
  assert.equal(sent[0].headers.authorization, 'Bearer dapi-page-test');
  assert.equal('model' in sent[0].body, false);
  assert.equal(sent[0].body.max_tokens, 8000);
  await page.evaluate(() => ruvekTest.invoke('dbx_disconnect', {}));
  await context.close();
});
