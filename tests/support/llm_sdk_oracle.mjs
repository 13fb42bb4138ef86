// The AI providers' own clients (npm @anthropic-ai/sdk and openai) against a loopback server of
// this script's own, so the assistant's exchanges can be compared with theirs: what request a
// provider's client sends for the same parameters, and what it makes of the same reply.
//
// Standard input: a JSON list of cases, each
//   {"provider": "anthropic" | "azure", "params": {...the request body...},
//    "reply": {"status": 200, "body": "...text...", "content_type": "application/json"},
//    "azure": {"deployment": "...", "apiVersion": "..."}}
// Standard output: a JSON list, one result per case:
//   {"request": {"method", "target", "headers": {lower-case name: value}, "body": parsed},
//    "answer": what the client returned}            on success, or
//   {"request": ..., "error": {"class", "status", "type", "code", "message"}}
import http from 'node:http';
import Anthropic from '@anthropic-ai/sdk';
import { AzureOpenAI } from 'openai';

const kKey = 'oracle-key';

function readInput() {
  return new Promise((resolve, reject) => {
    let text = '';
    process.stdin.setEncoding('utf8');
    process.stdin.on('data', (chunk) => { text += chunk; });
    process.stdin.on('end', () => resolve(text));
    process.stdin.on('error', reject);
  });
}

// One server per case: it keeps the one request the client sends and answers with the case's reply.
function serve(reply) {
  const seen = [];
  const server = http.createServer((request, response) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => {
      const text = Buffer.concat(chunks).toString('utf8');
      let body = null;
      try { body = JSON.parse(text); } catch { body = text; }
      seen.push({ method: request.method, target: request.url, headers: request.headers, body });
      response.writeHead(reply.status ?? 200, { 'content-type': reply.content_type ?? 'application/json' });
      response.end(reply.body ?? '{}');
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ server, seen, address: `http://127.0.0.1:${server.address().port}` }));
  });
}

function client(testCase, address) {
  const common = { apiKey: kKey, maxRetries: 0, timeout: 15000 };
  if (testCase.provider === 'anthropic') {
    const anthropic = new Anthropic({ ...common, baseURL: address });
    return (params) => anthropic.messages.create(params);
  }
  if (testCase.provider === 'azure') {
    const azure = new AzureOpenAI({ ...common, endpoint: address, deployment: testCase.azure.deployment,
                                    apiVersion: testCase.azure.apiVersion });
    return (params) => azure.chat.completions.create(params);
  }
  throw new Error(`unknown provider ${testCase.provider}`);
}

async function run(testCase) {
  const { server, seen, address } = await serve(testCase.reply ?? {});
  const result = {};
  try {
    result.answer = await client(testCase, address)(testCase.params);
  } catch (error) {
    result.error = {
      class: error.constructor.name,
      status: error.status ?? null,
      // Anthropic wraps the envelope as {type, error: {type, message}}; OpenAI keeps its inner error.
      type: error.error?.error?.type ?? error.error?.type ?? null,
      code: error.code ?? error.error?.code ?? null,
      message: error.error?.error?.message ?? error.error?.message ?? error.message,
    };
  } finally {
    server.close();
  }
  result.request = seen[0] ?? null;
  return result;
}

const cases = JSON.parse(await readInput());
const results = [];
for (const testCase of cases) results.push(await run(testCase));
process.stdout.write(JSON.stringify(results));
