// Answers the Airflow REST interface on 127.0.0.1 with bodies shaped as its API reference
// publishes them, for the scheduler import tests. Usage: node airflow_replay_server.mjs <log file>
// Prints "<port> <pid>" once listening; logs one JSON line per request: method, url,
// authorization, body. The first path segment picks a deployment:
//   /two     Airflow 2 (/api/v1), basic sign-in admin:pw; three DAGs, one with a blank in its id
//            and one without an id; datasets answer 403.
//   /three   Airflow 3: /api/v1 answers 404, /auth/token gives a token for admin:pw, /api/v2
//            serves two DAGs and assets that one reads and the other writes twice.
//   /many    Airflow 2 with 450 DAGs of safe ids (pages of 100, total_entries 450).
//   /locked  every request answers 401.
//   /notoken Airflow 3 whose sign-in answers without an access token.
// Stops by itself after two minutes.
import { appendFileSync } from 'node:fs';
import { createServer } from 'node:http';

const logFile = process.argv[2];

function dag(id, extra = {}) {
  return {
    dag_id: id, description: null, is_paused: false, owners: ['airflow', 'ops'], tags: [{ name: 'etl' }, { name: '' }],
    schedule_interval: { __type: 'CronExpression', value: '0 6 * * *' }, timezone: "Timezone('UTC')", ...extra,
  };
}

function runs(id) {
  return {
    dag_runs: [
      { dag_id: id, state: 'success', start_date: '2024-03-01T06:00:00+00:00', end_date: '2024-03-01T06:12:00+00:00' },
      { dag_id: id, state: 'failed', start_date: '2024-03-02T06:00:00+00:00', end_date: '2024-03-02T06:20:00+00:00' },
      { dag_id: id, state: 'running', start_date: '2024-03-03T06:00:00+00:00', end_date: null },
    ],
    total_entries: 3,
  };
}

function page(all, url, key) {
  const limit = Number(url.searchParams.get('limit') ?? 100);
  const offset = Number(url.searchParams.get('offset') ?? 0);
  return { [key]: all.slice(offset, offset + limit), total_entries: all.length };
}

const manyDags = Array.from({ length: 450 }, (_, n) => dag(`dag_${n}`, { timezone: undefined }));

function deployment(name, rest, url, request, body) {
  const basic = 'Basic ' + Buffer.from('admin:pw').toString('base64');
  if (name === 'locked') return [401, { title: 'Unauthorized', status: 401 }];
  if (name === 'two') {
    if (request.headers.authorization !== basic) return [401, { title: 'Unauthorized' }];
    if (rest === '/api/v1/dags') {
      if (url.searchParams.get('limit') === '1') return [200, { dags: [], total_entries: 3 }];
      return [200, page([dag('load_orders', { description: 'd'.repeat(450), is_paused: true }), dag('bad id'),
        { description: 'no id' }], url, 'dags')];
    }
    if (rest === '/api/v1/datasets') return [403, { title: 'Forbidden' }];
    if (rest === '/api/v1/dags/load_orders/dagRuns') return [200, runs('load_orders')];
    return [404, { title: 'Not Found' }];
  }
  if (name === 'three' || name === 'notoken') {
    if (rest.startsWith('/api/v1/')) return [404, { detail: 'Not Found' }];
    if (rest === '/auth/token' && request.method === 'POST') {
      const sent = JSON.parse(body || '{}');
      if (sent.username !== 'admin' || sent.password !== 'pw') return [401, { detail: 'Invalid credentials' }];
      return [201, name === 'three' ? { access_token: 'tok3n', token_type: 'bearer' } : { token_type: 'bearer' }];
    }
    if (request.headers.authorization !== 'Bearer tok3n') return [401, { detail: 'Not authenticated' }];
    if (rest === '/api/v2/dags') {
      return [200, page([
        dag('extract', { schedule_interval: undefined, timetable_summary: '@daily', timezone: undefined }),
        dag('publish', { schedule_interval: undefined, timetable_summary: 'Asset', timezone: undefined }),
      ], url, 'dags')];
    }
    if (rest === '/api/v2/assets') {
      return [200, page([{
        uri: 's3://lake/orders', consuming_dags: [{ dag_id: 'publish' }], scheduled_dags: [],
        producing_tasks: [{ dag_id: 'extract', task_id: 'a' }, { dag_id: 'extract', task_id: 'b' }],
      }], url, 'assets')];
    }
    if (rest === '/api/v2/dags/extract/details') return [200, { dag_id: 'extract', timezone: 'Europe/Amsterdam' }];
    if (rest.endsWith('/dagRuns')) return [200, { dag_runs: [], total_entries: 0 }];
    return [404, { detail: 'Not Found' }];
  }
  if (name === 'many') {
    if (rest === '/api/v1/dags') return [200, page(manyDags, url, 'dags')];
    if (rest === '/api/v1/datasets') return [200, { datasets: [], total_entries: 0 }];
    if (/^\/api\/v1\/dags\/[^/]+\/details$/.test(rest)) return [200, { timezone: 'UTC' }];
    if (rest.endsWith('/dagRuns')) return [200, { dag_runs: [], total_entries: 0 }];
    return [404, { title: 'Not Found' }];
  }
  return [404, { title: 'Not Found' }];
}

const server = createServer((request, response) => {
  let body = '';
  request.on('data', (chunk) => { body += chunk; });
  request.on('end', () => {
    appendFileSync(logFile, JSON.stringify({
      method: request.method, url: request.url, authorization: request.headers.authorization ?? '',
      accept: request.headers.accept ?? '', body,
    }) + '\n');
    const url = new URL(request.url, 'http://127.0.0.1');
    const [, name, ...rest] = url.pathname.split('/');
    const [status, reply] = deployment(name, '/' + rest.join('/'), url, request, body);
    response.writeHead(status, { 'Content-Type': 'application/json' });
    response.end(JSON.stringify(reply));
  });
});
server.listen(0, '127.0.0.1', () => process.stdout.write(`${server.address().port} ${process.pid}\n`));
setTimeout(() => process.exit(0), 120_000).unref();
