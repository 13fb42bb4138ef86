// An Airflow 2 deployment for bench/run schedulers on 127.0.0.1: 2,000 DAGs, each with 20
// producing tasks spread over 5,000 datasets (each dataset also consumed by one DAG), and 20
// runs for every DAG. Bodies are made before listening, so the server costs both readers the
// same. Basic sign-in admin:pw. Usage: node airflow_bench_server.mjs <url log>
// Prints "<port> <pid>"; logs each request's path and query, one a line. Stops by itself after
// ten minutes.
import { appendFileSync } from 'node:fs';
import { createServer } from 'node:http';

const DAGS = 2000;
const TASKS = 20;
const DATASETS = 5000;
const RUNS = 20;
const log = process.argv[2];
const basic = 'Basic ' + Buffer.from('admin:pw').toString('base64');

const dagId = (n) => `dag_${String(n).padStart(4, '0')}`;
const dags = Array.from({ length: DAGS }, (_, n) => ({
  dag_id: dagId(n),
  description: `Loads the ${n}th slice of the orders.`,
  is_paused: n % 17 === 0,
  owners: ['airflow', `team${n % 12}`],
  tags: [{ name: 'etl' }, { name: `domain${n % 9}` }],
  schedule_interval: n % 5 === 0 ? { __type: 'TimeDelta', days: 0, seconds: 3600, microseconds: 0 }
    : { __type: 'CronExpression', value: `${n % 60} ${n % 24} * * *` },
  timezone: n % 3 === 0 ? "Timezone('Europe/Amsterdam')" : "Timezone('UTC')",
}));

const datasets = Array.from({ length: DATASETS }, (_, n) => ({
  id: n + 1,
  uri: n % 2 === 0 ? `s3://lake/raw/table_${n}` : `postgres://warehouse.example.com:5432/shop/public/table_${n}`,
  consuming_dags: [{ dag_id: dagId((n * 7) % DAGS) }],
  producing_tasks: [],
  created_at: '2024-01-01T00:00:00+00:00',
}));
for (let d = 0; d < DAGS; ++d) {
  for (let t = 0; t < TASKS; ++t) {
    datasets[(d * TASKS + t) % DATASETS].producing_tasks.push({ dag_id: dagId(d), task_id: `load_${t}` });
  }
}

function runs(id) {
  return {
    dag_runs: Array.from({ length: RUNS }, (_, n) => {
      const day = String(1 + n).padStart(2, '0');
      return {
        dag_id: id, dag_run_id: `scheduled__2024-03-${day}`, state: n % 7 === 3 ? 'failed' : 'success',
        start_date: `2024-03-${day}T06:0${n % 10}:00+00:00`, end_date: `2024-03-${day}T06:2${n % 10}:00+00:00`,
      };
    }),
    total_entries: RUNS,
  };
}

const bodies = new Map();
const put = (path, value) => bodies.set(path, JSON.stringify(value));
put('/api/v1/dags?limit=1', { dags: dags.slice(0, 1), total_entries: DAGS });
for (let offset = 0; offset <= DAGS; offset += 100) {
  put(`/api/v1/dags?limit=100&offset=${offset}`, { dags: dags.slice(offset, offset + 100), total_entries: DAGS });
}
for (let offset = 0; offset <= DATASETS; offset += 100) {
  put(`/api/v1/datasets?limit=100&offset=${offset}`, { datasets: datasets.slice(offset, offset + 100), total_entries: DATASETS });
}
for (const dag of dags) put(`/api/v1/dags/${dag.dag_id}/dagRuns?limit=20&order_by=-start_date`, runs(dag.dag_id));

const server = createServer((request, response) => {
  request.resume();
  request.on('end', () => {
    appendFileSync(log, `${request.url}\n`);
    const body = request.headers.authorization === basic ? bodies.get(request.url) : undefined;
    const status = request.headers.authorization !== basic ? 401 : body === undefined ? 404 : 200;
    const text = body ?? JSON.stringify({ title: status === 401 ? 'Unauthorized' : 'Not Found', status });
    response.writeHead(status, { 'content-type': 'application/json', 'content-length': Buffer.byteLength(text) });
    response.end(text);
  });
});
server.keepAliveTimeout = 60_000;
server.listen(0, '127.0.0.1', () => process.stdout.write(`${server.address().port} ${process.pid}\n`));
setTimeout(() => process.exit(0), 600_000).unref();
