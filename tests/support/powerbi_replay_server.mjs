// Answers the Power BI REST interface ("/v1.0/myorg") and the Fabric REST interface ("/v1") on
// 127.0.0.1 with bodies shaped as Microsoft's references publish them, for the Power BI and
// Fabric reader tests. Usage: node powerbi_replay_server.mjs <log file>
// Prints "<port> <pid>" once listening; logs one JSON line per request (method, url, the
// Authorization header, body). The bearer token picks the Power BI tenant:
//   many     5,000 workspaces on the first page of /groups and 2 more after $skip=5000
//   html     every answer a 200 with an HTML sign-in page
//   noadmin  the scanner refuses (403); the workspace listings answer instead
//   refresh  workspace w1 holds 11 refreshable models and a dataflow: 23 refresh requests
//   sp-1     refused with 401 everywhere: the first token the sign-in endpoint hands out
//   anything else: workspaces beta, Alpha and "../x"; the scanner runs a scan per batch that
//   answers "Running" once, then "Succeeded", and returns one workspace per id asked for.
// Fabric: two pages of workspaces (ABC-1 Sales, w2 Finance, and one whose id holds a slash),
// items over two pages, a lakehouse whose 150 tables come 100 a page (maxResults above 100 is
// refused with 400 as the service does), a lakehouse whose tables fail, a warehouse, and a
// notebook with schedules and job runs.
// Sign-in: POST /<tenant>/oauth2/v2.0/token hands out "sp-1", "sp-2", ... in turn.
// Stops by itself after two minutes.
import { appendFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { stopByItself } from './stop-by-itself.mjs';

const logFile = process.argv[2];
const scans = new Map();
let nextScan = 0;
let nextToken = 0;

function powerbi(request, url, body, token, send) {
  const path = url.pathname.slice('/v1.0/myorg'.length);
  if (token === 'sp-1') return send(401, { error: { code: 'TokenExpired', message: 'Access token has expired' } });
  if (token === 'html') return send(200, '<!DOCTYPE html><html><body>Sign in to continue</body></html>', 'text/html');
  if (path === '/groups') {
    const skip = Number(url.searchParams.get('$skip') ?? 0);
    if (token === 'many') {
      const count = skip === 0 ? 5000 : skip === 5000 ? 2 : 0;
      return send(200, { value: Array.from({ length: count }, (_, i) => ({ id: `g${skip + i}`, name: `Workspace ${String(skip + i).padStart(5, '0')}` })) });
    }
    return send(200, { value: [{ id: 'b-1', name: 'beta' }, { id: 'A-2', name: 'Alpha' }, { id: '../x', name: 'alpha' }, { id: 7, name: 'number' }] });
  }
  if (path === '/admin/workspaces/getInfo') {
    if (token === 'noadmin') return send(403, { error: { code: 'PowerBINotAuthorizedException', message: 'admin APIs are off for this identity' } });
    const id = `scan-${++nextScan}`;
    scans.set(id, { polls: 0, workspaces: JSON.parse(body).workspaces });
    return send(202, { id, createdDateTime: '2024-05-01T06:00:00Z', status: 'NotStarted' });
  }
  let match = path.match(/^\/admin\/workspaces\/scanStatus\/(.+)$/);
  if (match) {
    const scan = scans.get(match[1]);
    scan.polls += 1;
    return send(200, { id: match[1], status: scan.polls === 1 ? 'Running' : 'Succeeded' });
  }
  match = path.match(/^\/admin\/workspaces\/scanResult\/(.+)$/);
  if (match) {
    const scan = scans.get(match[1]);
    const workspaces = scan.workspaces.map((id) => {
      if (token === 'refresh') {
        return { id, name: 'Refreshing', datasets: Array.from({ length: 11 }, (_, i) => ({ id: `m${i}`, name: `model ${i}` }))
          .concat([{ id: 'off', isRefreshable: false }]), dataflows: [{ objectId: 'df1', name: 'flow' }] };
      }
      return { id, name: `ws ${id}`, datasets: [{ id: `ds-${id}`, name: 'model', isRefreshable: false }] };
    });
    return send(200, { workspaces, datasourceInstances: [] });
  }
  match = path.match(/^\/groups\/([^/]+)\/datasets\/([^/]+)\/refreshes$/);
  if (match) {
    if (match[2] === 'm3') return send(404, { error: { code: 'ItemNotFound' } });
    return send(200, { value: [{ status: 'Completed', startTime: '2024-05-01T06:00:00Z', endTime: '2024-05-01T06:10:00Z' }] });
  }
  match = path.match(/^\/groups\/([^/]+)\/datasets\/([^/]+)\/refreshSchedule$/);
  if (match) {
    if (match[2] === 'm4') return send(403, {});
    return send(200, { enabled: true, days: ['Monday'], times: ['07:00'], localTimeZoneId: 'UTC' });
  }
  match = path.match(/^\/groups\/([^/]+)\/dataflows\/([^/]+)\/transactions$/);
  if (match) return send(200, { value: [{ status: 'Success', startTime: '2024-05-01T05:00:00Z', endTime: '2024-05-01T05:03:00Z' }] });
  match = path.match(/^\/groups\/([^/]+)\/(reports|datasets|dataflows)$/);
  if (match) {
    if (match[2] === 'reports') return send(200, { value: [{ id: 'r1', name: 'Sales report', datasetId: 'd1', webUrl: 'https://app.powerbi.com/r1' }] });
    if (match[2] === 'datasets') return send(200, { value: [{ id: 'd1', name: 'Sales', isRefreshable: false }, { id: 'd2', name: 'Secret', isRefreshable: false }] });
    return send(500, { error: { code: 'Boom' } });
  }
  match = path.match(/^\/groups\/([^/]+)\/datasets\/upstreamDataflows$/);
  if (match) return send(200, { value: [{ datasetObjectId: 'd1', dataflowObjectId: 'f9' }, { datasetObjectId: 'D1', dataflowObjectId: 'f8' }] });
  match = path.match(/^\/groups\/([^/]+)\/datasets\/([^/]+)\/datasources$/);
  if (match) {
    if (match[2] === 'd2') return send(401, {});
    return send(200, { value: [{ datasourceType: 'Sql', connectionDetails: { server: 'srv01', database: 'Sales' }, datasourceId: 'src-1' }] });
  }
  send(404, { error: { code: 'NotFound', message: `no ${path}` } });
}

function page(items, member, token, next) {
  return { [member]: items, ...(next ? { continuationToken: next, continuationUri: `https://elsewhere.example/${next}` } : {}) };
}

function fabric(url, send) {
  const path = url.pathname.slice('/v1'.length);
  const token = url.searchParams.get('continuationToken');
  if (path === '/workspaces') {
    if (!token) return send(200, page([{ id: 'ABC-1', displayName: 'Sales', capacityId: 'cap' }], 'value', null, 'ws+2/'));
    return send(200, page([{ id: 'w2', displayName: 'Finance' }, { id: 'bad/id', displayName: 'Odd' }], 'value'));
  }
  let match = path.match(/^\/workspaces\/([^/]+)\/items$/);
  if (match) {
    if (match[1] === 'ABC-1') {
      if (!token) return send(200, page([{ id: 'LH-1', type: 'Lakehouse', displayName: 'Lake' }, { id: 'REP-1', type: 'Report', displayName: 'Sales report' }], 'value', null, 'i1'));
      return send(200, page([{ id: 'WH-1', type: 'Warehouse', displayName: 'Warehouse' }, { id: 'EP-1', type: 'SQLEndpoint' }], 'value'));
    }
    return send(200, page([{ id: 'lh2', type: 'Lakehouse', displayName: 'Raw' }, { id: 'nb1', type: 'Notebook', displayName: 'Load', description: 'loads raw' },
      { id: 'x/y', type: 'Notebook', displayName: 'odd' }], 'value'));
  }
  match = path.match(/^\/workspaces\/([^/]+)\/lakehouses\/([^/]+)$/);
  if (match) return send(200, { displayName: match[2] === 'LH-1' ? 'Lake' : 'Raw', properties: { oneLakeTablesPath: 'https://onelake/x/Tables',
    sqlEndpointProperties: { connectionString: match[2] === 'LH-1' ? 'lake-ep.datawarehouse.fabric.microsoft.com' : '' } } });
  match = path.match(/^\/workspaces\/([^/]+)\/lakehouses\/([^/]+)\/tables$/);
  if (match) {
    if (Number(url.searchParams.get('maxResults')) > 100) return send(400, { errorCode: 'InvalidParameter', message: 'maxResults must be 1-100' });
    if (match[2] === 'lh2') return send(500, { errorCode: 'InternalError' });
    const start = token ? 100 : 0;
    const count = token ? 50 : 100;
    return send(200, page(Array.from({ length: count }, (_, i) => ({ name: `t${start + i}`, format: 'Delta', type: 'Managed' })), 'data', null, token ? null : 'tables-2'));
  }
  match = path.match(/^\/workspaces\/([^/]+)\/warehouses\/([^/]+)$/);
  if (match) return send(200, { properties: { connectionString: 'wh-ep.datawarehouse.fabric.microsoft.com' } });
  match = path.match(/^\/workspaces\/([^/]+)\/items\/([^/]+)\/jobs\/([^/]+)\/schedules$/);
  if (match) {
    if (match[2] !== 'nb1') return send(200, { value: [] });
    return send(200, { value: [{ enabled: false, configuration: { type: 'Daily', times: ['01:00'] } },
      { enabled: true, configuration: { type: 'Weekly', weekdays: ['Monday', 'Friday'], times: ['06:30'], localTimeZoneId: 'UTC' } }] });
  }
  match = path.match(/^\/workspaces\/([^/]+)\/items\/([^/]+)\/jobs\/instances$/);
  if (match) {
    if (match[2] === 'lh2') return send(200, { value: [{ status: 'Completed', startTimeUtc: '2024-05-01T06:00:00Z', endTimeUtc: '2024-05-01T06:05:00Z' }] });
    if (match[2] !== 'nb1') return send(200, { value: [] });
    return send(200, { value: [{ status: 'Failed', startTimeUtc: '2024-05-02T06:30:00Z', endTimeUtc: '2024-05-02T06:40:00Z' },
      { status: 'InProgress', startTimeUtc: '2024-05-03T06:30:00Z' }] });
  }
  send(404, { errorCode: 'NotFound' });
}

const server = createServer((request, response) => {
  let body = '';
  request.on('data', (chunk) => { body += chunk; });
  request.on('end', () => {
    const authorization = request.headers.authorization ?? '';
    appendFileSync(logFile, JSON.stringify({ method: request.method, url: request.url, authorization, body }) + '\n');
    const url = new URL(request.url, 'http://127.0.0.1');
    const send = (status, answer, type = 'application/json') => {
      response.writeHead(status, { 'Content-Type': type });
      response.end(typeof answer === 'string' ? answer : JSON.stringify(answer));
    };
    if (url.pathname.startsWith('/v1.0/myorg/')) return powerbi(request, url, body, authorization.replace(/^Bearer /, ''), send);
    if (url.pathname.startsWith('/v1/')) return fabric(url, send);
    if (url.pathname.endsWith('/oauth2/v2.0/token')) return send(200, { token_type: 'Bearer', expires_in: 3599, access_token: `sp-${++nextToken}` });
    send(404, {});
  });
});
server.listen(0, '127.0.0.1', () => process.stdout.write(`${server.address().port} ${process.pid}\n`));
stopByItself([server]);
