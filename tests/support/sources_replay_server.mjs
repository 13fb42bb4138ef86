// Answers the REST interfaces of Tableau, Looker, Qlik Cloud, Purview, Alation and Collibra on
// 127.0.0.1 with bodies shaped as their references publish them (Tableau's and Purview's from the
// recorded examples in tests/fixtures/sources), for the source reader tests.
// Usage: node sources_replay_server.mjs <log file>
// Prints "<port> <pid>" once listening. It listens on 127.0.0.2 at the same port too, so a test
// can tell that a reader never followed a link to another host. Logs one JSON line per request:
// host, method, url, the credential headers and the body. The first path segment picks a service:
//   /tableau/<site>   sign-in gives "tok-1" ("nosession": no token); the metadata answer is the
//                     recorded error example for "partial", a 500 for "down", errors without data
//                     for "errors"; sign-out answers 204.
//   /looker/<inst>    login gives "lk-1"; "nomodels" answers 500 to the LookML models.
//   /qlik/<tenant>    a page of two apps whose next link the tenant picks: "good" a page under
//                     the tenant, "other" 127.0.0.2, "user" an address with a user and password,
//                     "escape" a path beside the tenant, "loop" the first page again.
//   /purview          searches: Tables 150 ids and a token, then 80 more with the same token
//                     again; Files 20; Folders none; processes 500. Entities per guid; glossary.
// Stops by itself after two minutes.
import { appendFileSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const logFile = process.argv[2];
const fixtures = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'sources');
const fixture = (name) => JSON.parse(readFileSync(join(fixtures, name), 'utf8'));

function tableau(request, url, body, send) {
  const [, , site] = url.pathname.split('/');
  if (url.pathname.endsWith('/auth/signin')) {
    if (site === 'nosession') return send(200, { credentials: { site: { id: 's' } } });
    return send(200, { credentials: { token: 'tok-1', site: { id: 's1' }, user: { id: 'u1' } } });
  }
  if (url.pathname.endsWith('/auth/signout')) return send(204, '');
  if (url.pathname.endsWith('/api/metadata/graphql')) {
    if (request.headers['x-tableau-auth'] !== 'tok-1') return send(401, { error: 'no session' });
    if (site === 'down') return send(500, 'metadata store offline');
    if (site === 'errors') return send(200, { data: null, errors: [{ message: 'boom' }, { message: 'two' }] });
    return send(200, fixture('metadata_query_error.json').responses ?? fixture('metadata_query_error.json'));
  }
  send(404, {});
}

function looker(request, url, send) {
  const [, , instance, , , ...rest] = url.pathname.split('/');
  const path = '/' + rest.join('/');
  if (path === '/login') return send(200, { access_token: 'lk-1', token_type: 'Bearer' });
  if (path === '/logout') return send(204, '');
  if (request.headers.authorization !== 'token lk-1') return send(401, {});
  if (path === '/connections') return send(200, [{ name: 'wh', host: 'acme', database: 'SALES', schema: 'PUBLIC', dialect_name: 'snowflake' }]);
  if (path === '/lookml_models') {
    if (instance === 'nomodels') return send(500, 'models offline');
    return send(200, [{ name: 'shop', explores: [{ name: 'orders' }, { name: 'bad name' }, { name: 'missing' }] }]);
  }
  if (path === '/lookml_models/shop/explores/orders')
    return send(200, { name: 'orders', label: 'Orders', connection_name: 'wh', sql_table_name: 'ORDERS',
      fields: { dimensions: [{ name: 'id', type: 'number' }], measures: [{ name: 'count', type: 'count' }] } });
  if (path === '/dashboards') return send(200, [{ id: 42, title: 'Board', folder: { name: 'Shared' } }, { id: 'a:b' }]);
  if (path === '/dashboards/42/dashboard_elements') return send(200, [{ query: { model: 'shop', view: 'orders' } }]);
  send(404, {});
}

function qlik(request, url, send) {
  const [, , tenant, ...rest] = url.pathname.split('/');
  const path = '/' + rest.join('/');
  if (request.headers.authorization !== 'Bearer qk') return send(401, {});
  if (path === '/api/v1/items') {
    const page = url.searchParams.get('page');
    const nexts = {
      other: `http://127.0.0.2:${port}/qlik/other/api/v1/items?page=2`,
      user: `http://u:p@127.0.0.1:${port}/qlik/user/api/v1/items?page=2`,
      good: '/qlik/good/api/v1/items?page=2',
      escape: '/qlik/elsewhere/api/v1/items?page=2',
      loop: '/qlik/loop/api/v1/items?resourceType=app&limit=100',
    };
    if (page) return send(200, { data: [{ resourceId: 'app-2', name: 'Second' }] });
    return send(200, {
      data: [{ resourceId: 'app-1', name: 'Sales', resourceUpdatedAt: '2024-02-03T04:05:06Z' }, { resourceId: 'bad_id', name: 'Skip' }],
      links: { next: { href: nexts[tenant] ?? null } },
    });
  }
  if (path === '/api/v1/apps/app-1/data/metadata')
    return send(200, { tables: [{ name: 'Orders', no_of_rows: 1200 }], fields: [{ name: 'id', src_tables: ['Orders'], tags: ['$integer'] }] });
  if (path === '/api/v1/apps/app-1/data/lineage')
    return send(200, [{ discriminator: '[lib://Data/Sales.QVD]' }, { statement: 'SELECT * FROM sales.dbo.orders' }]);
  send(404, {});
}

function purview(request, url, body, send) {
  if (request.headers.authorization !== 'Bearer pv-token') return send(401, {});
  if (url.pathname === '/datamap/api/search/query') {
    const search = JSON.parse(body);
    const ids = (prefix, from, to) => Array.from({ length: to - from }, (_, i) => ({ id: `${prefix}${String(from + i).padStart(3, '0')}` }));
    if (search.filter.or) return send(500, 'process search offline');
    if (search.filter.objectType === 'Tables')
      return send(200, search.continuationToken ? { value: ids('t', 150, 230), continuationToken: 'p2' } : { value: ids('t', 0, 150), continuationToken: 'p2' });
    if (search.filter.objectType === 'Files') return send(200, { value: ids('f', 0, 20) });
    return send(200, { value: [] });
  }
  if (url.pathname === '/datamap/api/atlas/v2/entity/bulk') {
    const entities = url.searchParams.getAll('guid').map((guid) => ({
      typeName: 'azure_sql_table', guid, attributes: { name: guid, qualifiedName: `mssql://srv.database.windows.net/db/dbo/${guid}` },
    }));
    return send(200, { entities, referredEntities: {} });
  }
  if (url.pathname === '/datamap/api/atlas/v2/glossary') return send(200, [{ terms: [{ termGuid: 'g1', displayText: 'Customer' }] }]);
  send(404, {});
}

let port = 0;
function handler(host) {
  return (request, response) => {
    let body = '';
    request.on('data', (chunk) => { body += chunk; });
    request.on('end', () => {
      const headers = {};
      for (const name of ['authorization', 'x-tableau-auth', 'token', 'content-type'])
        if (request.headers[name] !== undefined) headers[name] = request.headers[name];
      appendFileSync(logFile, JSON.stringify({ host, method: request.method, url: request.url, headers, body }) + '\n');
      const url = new URL(request.url, 'http://127.0.0.1');
      const send = (status, answer) => {
        response.writeHead(status, { 'Content-Type': 'application/json' });
        response.end(typeof answer === 'string' ? answer : JSON.stringify(answer));
      };
      if (host !== '127.0.0.1') return send(200, { data: [] });
      const service = url.pathname.split('/')[1];
      if (service === 'tableau') return tableau(request, url, body, send);
      if (service === 'looker') return looker(request, url, send);
      if (service === 'qlik') return qlik(request, url, send);
      if (service === 'datamap') return purview(request, url, body, send);
      send(404, {});
    });
  };
}

const server = createServer(handler('127.0.0.1'));
const other = createServer(handler('127.0.0.2'));
server.listen(0, '127.0.0.1', () => {
  port = server.address().port;
  other.on('error', () => process.stdout.write(`${port} ${process.pid}\n`));
  other.listen(port, '127.0.0.2', () => process.stdout.write(`${port} ${process.pid}\n`));
});
setTimeout(() => process.exit(0), 120_000).unref();
