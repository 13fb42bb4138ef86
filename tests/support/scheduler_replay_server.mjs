// Answers the REST interfaces of Airflow, Fivetran, Airbyte, Prefect and Dagster on 127.0.0.1 with
// bodies shaped as their API references publish them, for the scheduler import tests.
// Usage: node scheduler_replay_server.mjs <log file>
// Prints "<port> <pid>" once listening; logs one JSON line per request: method, url,
// authorization, body. The first path segment picks a deployment:
//   /two     Airflow 2 (/api/v1), basic sign-in admin:pw; three DAGs, one with a blank in its id
//            and one without an id; datasets answer 403.
//   /three   Airflow 3: /api/v1 answers 404, /auth/token gives a token for admin:pw, /api/v2
//            serves two DAGs and assets that one reads and the other writes twice.
//   /many    Airflow 2 with 450 DAGs of safe ids (pages of 100, total_entries 450).
//   /locked  every request answers 401.
//   /notoken Airflow 3 whose sign-in answers without an access token.
//   /fivetran  two pages of groups (the cursor "a+b/c="); group "g/1" has a Snowflake destination
//            and two pages of connections (cursor "x y"); group "g2" has no destination and
//            refuses the connections path, so its connectors come from the per-group path.
//   /airbyte sign-in at /applications/token, 100 + 1 connections sharing one source, jobs.
//   /prefect 200 + 1 deployments, flows in two pages, 200 flow runs.
//   /dagster the GraphQL answer when the body is the expected question, else an error list.
// Stops by itself after two minutes.
import { appendFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { stopByItself } from './stop-by-itself.mjs';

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
  if (name === 'fivetran') return fivetran(rest, url, request);
  if (name === 'airbyte') return airbyte(rest, url, request, body);
  if (name === 'prefect') return prefect(rest, request, body);
  if (name === 'dagster') return dagster(request, body);
  return [404, { title: 'Not Found' }];
}

function fivetranConnection(id, extra) {
  return { id, group_id: 'g', service: 'salesforce', schema: 'salesforce', sync_frequency: 360, paused: false,
    status: { setup_state: 'connected' }, ...extra };
}

function fivetran(rest, url, request) {
  if (request.headers.authorization !== 'Basic ' + Buffer.from('key:secret').toString('base64')) {
    return [401, { code: 'AuthFailed', message: 'Missing or invalid credentials' }];
  }
  const cursor = url.searchParams.get('cursor');
  if (rest === '/groups') {
    if (cursor === 'a+b/c=') return [200, { code: 'Success', data: { items: [{ id: 'g2', name: 'Ops' }] } }];
    return [200, { code: 'Success', data: { items: [{ id: 'g/1', name: 'Sales' }], next_cursor: 'a+b/c=' } }];
  }
  if (rest === '/destinations/g%2F1') {
    return [200, { code: 'Success', data: { id: 'g/1', service: 'Snowflake', config: { host: 'acme', database: 'RAW' } } }];
  }
  if (rest === '/connections' && url.searchParams.get('group_id') === 'g/1') {
    if (cursor === 'x y') {
      return [200, { code: 'Success', data: { items: [fivetranConnection('c2', { schema: '', service: 'google_analytics_4',
        schedule_type: 'manual', paused: true })] } }];
    }
    return [200, { code: 'Success', data: { items: [fivetranConnection('c1', { sync_frequency: 1440, daily_sync_time: '02:00',
      succeeded_at: '2024-03-01T02:10:00Z', failed_at: '2024-02-28T02:10:00Z' })], next_cursor: 'x y' } }];
  }
  if (rest === '/groups/g2/connectors') return [200, { code: 'Success', data: { items: [fivetranConnection('c3', {})] } }];
  return [404, { code: 'NotFound', message: 'Not found' }];
}

function airbyte(rest, url, request, body) {
  if (rest === '/applications/token' && request.method === 'POST') {
    const sent = JSON.parse(body || '{}');
    return [200, { access_token: sent.client_id === 'app' && sent.client_secret === 'shh' ? 'ab-token' : '' }];
  }
  if (request.headers.authorization !== 'Bearer ab-token') return [401, { message: 'Unauthorized' }];
  if (rest === '/connections') {
    const offset = Number(url.searchParams.get('offset'));
    const all = Array.from({ length: 101 }, (_, n) => ({
      connectionId: n === 0 ? 'conn-0' : `conn-${n}`, name: `Connection ${n}`, sourceId: 'src-1',
      destinationId: n === 1 ? 'dst/x' : 'dst-1', status: n === 0 ? 'inactive' : 'active',
      namespaceFormat: n === 0 ? '${SOURCE_NAMESPACE}' : 'raw_crm',
      schedule: n === 0 ? { scheduleType: 'cron', cronExpression: '0 0 6 * * ?' } : { scheduleType: 'basic', basicTiming: 'Every 24 hours' },
    }));
    return [200, { data: all.slice(offset, offset + 100) }];
  }
  if (rest === '/sources/src-1') return [200, { sourceId: 'src-1', name: 'CRM', sourceType: 'google-sheets' }];
  if (rest === '/destinations/dst-1') {
    return [200, { destinationId: 'dst-1', destinationType: 'snowflake', configuration: { host: 'acme.snowflakecomputing.com', database: 'RAW', schema: 'PUBLIC' } }];
  }
  if (rest === '/jobs' && url.searchParams.get('connectionId') === 'conn-0') {
    return [200, { data: [
      { jobId: 1, status: 'succeeded', startTime: '2024-03-01T06:00:00Z', duration: 'PT1H30M' },
      { jobId: 2, status: 'failed', startTime: '2024-03-02T06:00:00Z', duration: 'PT45S' },
      { jobId: 3, status: 'running', startTime: '2024-03-03T06:00:00Z' },
    ] }];
  }
  if (rest === '/jobs') return [200, { data: [] }];
  return [404, { message: 'Not found' }];
}

function prefect(rest, request, body) {
  if (request.headers.authorization !== 'Bearer pf-key') return [403, { detail: 'Forbidden' }];
  const sent = JSON.parse(body || '{}');
  if (rest === '/api/deployments/filter') {
    const all = Array.from({ length: 201 }, (_, n) => ({
      id: `dep-${n}`, name: `deploy ${n}`, flow_id: n === 0 ? 'flow-0' : 'flow-x', description: null,
      schedules: n === 0 ? [{ active: false, schedule: { interval: 90 } }] : [], paused: false,
    }));
    return [200, all.slice(sent.offset, sent.offset + sent.limit)];
  }
  if (rest === '/api/flows/filter') {
    if ((sent.offset ?? 0) === 0) return [200, Array.from({ length: 200 }, (_, n) => ({ id: `flow-${n + 1}`, name: `Flow ${n + 1}` }))];
    return [200, [{ id: 'flow-0', name: 'Nightly' }]];
  }
  if (rest === '/api/flow_runs/filter') {
    return [200, Array.from({ length: 200 }, (_, n) => ({
      id: `run-${n}`, deployment_id: 'dep-0', state_type: n % 2 ? 'COMPLETED' : 'CANCELLED',
      start_time: '2024-03-01T06:00:00Z', end_time: '2024-03-01T06:10:00Z',
    }))];
  }
  return [404, { detail: 'Not Found' }];
}

const dagsterQuery = [
  '{',
  '  repositoriesOrError { ... on RepositoryConnection { nodes {',
  '    name location { name }',
  '    schedules { name cronSchedule executionTimezone pipelineName scheduleState { status } }',
  '    sensors { name targets { pipelineName } sensorState { status } }',
  '    jobs { name description }',
  '  } } }',
  '  assetNodes { assetKey { path } dependencyKeys { path } jobNames }',
  '  runsOrError(limit: 300) { ... on Runs { results { jobName status startTime endTime } } }',
  '}',
].join('\n');

function dagster(request, body) {
  if (request.headers['dagster-cloud-api-token'] !== 'dg-token' || request.headers.authorization) {
    return [401, { message: 'Unauthorized' }];
  }
  if (JSON.parse(body).query !== dagsterQuery) return [200, { data: null, errors: [{ message: 'Unexpected query' }] }];
  return [200, { data: {
    repositoriesOrError: { nodes: [{
      name: 'repo', location: { name: 'loc' },
      schedules: [{ name: 'daily', cronSchedule: '0 6 * * *', executionTimezone: 'UTC', pipelineName: 'load', scheduleState: { status: 'STOPPED' } }],
      sensors: [{ name: 'on_file', targets: [{ pipelineName: 'load' }, { pipelineName: 'report' }], sensorState: { status: 'RUNNING' } }],
      jobs: [{ name: 'load', description: 'Loads' }, { name: '__ASSET_JOB', description: null }, { name: 'report', description: null }],
    }] },
    assetNodes: [
      { assetKey: { path: ['raw', 'orders'] }, dependencyKeys: [], jobNames: ['load'] },
      { assetKey: { path: ['mart', 'orders'] }, dependencyKeys: [{ path: ['raw', 'orders'] }], jobNames: ['report'] },
    ],
    runsOrError: { results: Array.from({ length: 300 }, (_, n) => ({
      jobName: n === 0 ? 'load' : 'gone', status: 'SUCCESS', startTime: 1709272800.75, endTime: 1709273400.2,
    })) },
  } }];
}

const server = createServer((request, response) => {
  let body = '';
  request.on('data', (chunk) => { body += chunk; });
  request.on('end', () => {
    appendFileSync(logFile, JSON.stringify({
      method: request.method, url: request.url, authorization: request.headers.authorization ?? '',
      accept: request.headers.accept ?? '', token: request.headers['dagster-cloud-api-token'] ?? '', body,
    }) + '\n');
    const url = new URL(request.url, 'http://127.0.0.1');
    const [, name, ...rest] = url.pathname.split('/');
    const [status, reply] = deployment(name, '/' + rest.join('/'), url, request, body);
    response.writeHead(status, { 'Content-Type': 'application/json' });
    response.end(JSON.stringify(reply));
  });
});
server.listen(0, '127.0.0.1', () => process.stdout.write(`${server.address().port} ${process.pid}\n`));
stopByItself([server]);
