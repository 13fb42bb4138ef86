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
//                     "escape" a path beside the tenant, "loop" the first page again; "endless"
//                     pages without apps, each linking to a new page; "doubling" one app a page,
//                     each linking to a page whose address is twice as long.
//   /alation          2500 tables in pages by "skip", three columns, lineage through three tables
//                     for t0 and a 500 for t5.
//   /collibra         basic sign-in ann and " pw "; the community Finance; a table, a column of
//                     it, relations in and out of scope, descriptions.
//   /purview          searches: Tables 150 ids and a token, then 80 more with the same token
//                     again; Files 20; Folders none; processes 500. Entities per guid; glossary.
//                     With the token "pv-empty" every search page is empty and hands out a new
//                     token "c<N>"; with "pv-endless" every Tables page holds one new id and a new
//                     token, without end; with "pv-cycle" one new id a page and the tokens c1,
//                     c2, c0, c1, ... in a loop.
//   /registry/<name>  a schema registry: "main" the subjects orders-value, orders-key, "a/b c"
//                     and gone (404), with basic sign-in ann and pw when one is sent;
//                     "many" 2500 subjects; "object" an object for the subject list; "locked" 401.
//   /subscriptions/<s> Resource Manager for Event Hubs with the token "arm-token", from the
//                     recorded 2024-01-01 examples: "SampleSubscription" the namespace list with
//                     an unsafe id beside it and a nextLink to a second page (a namespace whose
//                     hubs answer 403); its hubs page links on to 127.0.0.2 and lists a hub with
//                     an unsafe id; "unsafe" only an id outside /subscriptions/; "empty" no
//                     namespaces; "loop" a nextLink back to itself; "locked" 401; "endless" one
//                     namespace (only the first page's has a safe id) and a new nextLink per page.
// Stops by itself after two minutes.
import { appendFileSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { stopByItself } from './stop-by-itself.mjs';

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
    if (tenant === 'endless') return send(200, { data: [], links: { next: { href: `/qlik/endless/api/v1/items?page=${Number(page) + 1}` } } });
    if (tenant === 'doubling') {
      const next = Number(page) + 1;
      const pad = 'x'.repeat(2 ** next);
      return send(200, { data: [{ resourceId: `app-d${next}`, name: `D${next}` }], links: { next: { href: `/qlik/doubling/api/v1/items?page=${next}&pad=${pad}` } } });
    }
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
  const token = request.headers.authorization;
  if (token === 'Bearer pv-empty' || token === 'Bearer pv-endless' || token === 'Bearer pv-cycle') return endlessPurview(token, url, body, send);
  if (token !== 'Bearer pv-token') return send(401, {});
  if (url.pathname === '/datamap/api/search/query') {
    const search = JSON.parse(body);
    const ids = (prefix, from, to) => Array.from({ length: to - from }, (_, i) => ({ id: `${prefix}${String(from + i).padStart(3, '0')}` }));
    if (search.filter.or) return send(500, 'process search offline');
    if (search.filter.objectType === 'Tables')
      return send(200, search.continuationToken ? { value: ids('t', 150, 230), continuationToken: 'p2' } : { value: ids('t', 0, 150), continuationToken: 'p2' });
    if (search.filter.objectType === 'Files') return send(200, { value: ids('f', 0, 20) });
    return send(200, { value: [] });
  }
  if (url.pathname === '/datamap/api/atlas/v2/entity/bulk') return sendBulkEntities(url, send);
  if (url.pathname === '/datamap/api/atlas/v2/glossary') return send(200, [{ terms: [{ termGuid: 'g1', displayText: 'Customer' }] }]);
  send(404, {});
}

// One Azure SQL table per guid asked for.
function sendBulkEntities(url, send) {
  const entities = url.searchParams.getAll('guid').map((guid) => ({
    typeName: 'azure_sql_table', guid, attributes: { name: guid, qualifiedName: `mssql://srv.database.windows.net/db/dbo/${guid}` },
  }));
  return send(200, { entities, referredEntities: {} });
}

function endlessPurview(token, url, body, send) {
  if (token === 'Bearer pv-cycle' && url.pathname === '/datamap/api/atlas/v2/entity/bulk') return sendBulkEntities(url, send);
  if (url.pathname !== '/datamap/api/search/query') return send(200, { entities: [], referredEntities: {} });
  const search = JSON.parse(body);
  const next = Number((search.continuationToken ?? 'c0').slice(1)) + 1;
  if (token === 'Bearer pv-empty') return send(200, { value: [], continuationToken: `c${next}` });
  if (search.filter.objectType !== 'Tables') return send(200, { value: [] });
  if (token === 'Bearer pv-cycle') return send(200, { value: [{ id: `t${next}` }], continuationToken: `c${next % 3}` });
  return send(200, { value: [{ id: `t${next}` }], continuationToken: `c${next}` });
}

function alation(request, url, send) {
  if (request.headers.token !== 'al-token') return send(401, {});
  const path = url.pathname.replace(/^\/alation/, '');
  if (path === '/integration/v1/datasource/') return send(200, [{ id: 1, dbtype: 'postgresql', host: 'pg', dbname: 'shop' }]);
  if (path === '/integration/v2/table/') {
    const skip = Number(url.searchParams.get('skip'));
    const count = Math.max(0, Math.min(1000, 2500 - skip));
    return send(200, Array.from({ length: count }, (_, i) => ({ id: skip + i, ds_id: 1, key: `1.public.t${skip + i}`, name: `t${skip + i}` })));
  }
  if (path === '/integration/v2/column/') return send(200, [{ table_id: 0, name: 'id' }, { table_id: 1, name: 'id' }, { table_id: 1, name: 'ID' }]);
  if (path === '/integration/v2/lineage/') {
    const key = url.searchParams.get('key');
    if (key === '1.public.t5') return send(500, 'lineage offline');
    if (key === '1.public.t0')
      return send(200, { paths: [[[{ otype: 'table', key: '1.public.t0' }], [{ otype: 'dataflow', key: 'x' }], [{ otype: 'table', key: '1.public.t1' }, { otype: 'table', key: '1.public.t2' }]]] });
    return send(200, { paths: [] });
  }
  send(404, {});
}

function collibra(request, url, send) {
  if (request.headers.authorization !== `Basic ${Buffer.from('ann: pw ').toString('base64')}`) return send(401, {});
  const path = url.pathname.replace(/^\/collibra/, '');
  const results = (items) => send(200, { results: items, total: items.length });
  if (path === '/rest/2.0/assetTypes') return results([{ id: 't1', name: 'Table' }, { id: 't2', name: 'Business Term' }, { id: 't3', name: 'Column' }]);
  if (path === '/rest/2.0/communities') return results(url.searchParams.get('name') === 'Finance' ? [{ id: 'c1' }] : []);
  if (path === '/rest/2.0/assets')
    return results([{ id: 'a1', name: 'srv.example > shop > dbo > orders', type: { name: 'Table' } },
      { id: 'a2', name: 'orders > Amount', type: { name: 'Column' } }]);
  if (path === '/rest/2.0/relationTypes') return results([{ id: 'r1', role: 'is part of', coRole: 'has parts' }]);
  if (path === '/rest/2.0/relations')
    return results([{ type: { id: 'r1' }, source: { id: 'a2' }, target: { id: 'a1' } }, { type: { id: 'r1' }, source: { id: 'x' }, target: { id: 'y' } }]);
  if (path === '/rest/2.0/attributes')
    return results([{ asset: { id: 'a1' }, type: { name: 'Description' }, value: '<p>All orders</p>' }, { asset: { id: 'zz' }, type: { name: 'Description' }, value: 'no' }]);
  send(404, {});
}

function registry(request, url, send) {
  const [, , name, , ...rest] = url.pathname.split('/');
  if (name === 'locked') return send(401, { error_code: 40101, message: 'Unauthorized' });
  const basic = `Basic ${Buffer.from('ann:pw').toString('base64')}`;
  if (request.headers.authorization !== undefined && request.headers.authorization !== basic) return send(401, {});
  if (rest.length === 0) {
    if (name === 'object') return send(200, { subjects: ['x'] });
    if (name === 'many') return send(200, Array.from({ length: 2500 }, (_, i) => `s${i}`));
    return send(200, ['orders-value', 'orders-key', 'a/b c', 7, 'gone']);
  }
  const subject = decodeURIComponent(rest[0]);
  if (subject === 'gone') return send(404, { error_code: 40401, message: 'Subject not found.' });
  const schema = subject === 'orders-key'
    ? { type: 'record', name: 'OrderKey', fields: [{ name: 'id', type: 'long' }] }
    : { type: 'record', name: 'Order', namespace: 'com.acme', fields: [{ name: 'total', type: ['null', 'double'] }] };
  return send(200, { subject, version: 2, id: 100, schema: JSON.stringify(schema) });
}

const eventhubExample = (name) => JSON.parse(readFileSync(join(fixtures, 'eventhub', name), 'utf8')).responses['200'].body;

function arm(request, url, send) {
  if (request.headers.authorization !== 'Bearer arm-token') return send(401, { error: { code: 'InvalidAuthenticationToken' } });
  if (url.searchParams.get('api-version') !== '2024-01-01') return send(400, { error: { code: 'MissingApiVersionParameter' } });
  const [, , subscription] = url.pathname.split('/');
  const base = `http://127.0.0.1:${port}`;
  const path = url.pathname;
  if (path.endsWith('/providers/Microsoft.EventHub/namespaces')) {
    if (subscription === 'locked') return send(401, {});
    if (subscription === 'empty') return send(200, { value: [] });
    if (subscription === 'unsafe') return send(200, { value: [{ id: '/providers/Microsoft.EventHub/namespaces/x', name: 'x' }] });
    if (subscription === 'endless') {
      const page = Number(url.searchParams.get('$skiptoken') ?? 0);
      return send(200, { value: [{ id: page === 0 ? `${path}/first` : 'elsewhere', name: `n${page}` }],
        nextLink: `${base}${path}?api-version=2024-01-01&$skiptoken=${page + 1}` });
    }
    if (subscription === 'loop')
      return send(200, { value: [{ id: `${path}/loopy`, name: 'loopy' }], nextLink: `${base}${path}?api-version=2024-01-01` });
    if (url.searchParams.get('$skiptoken') === '2')
      return send(200, { value: [{ id: '/subscriptions/SampleSubscription/resourceGroups/RG/providers/Microsoft.EventHub/namespaces/second', name: 'second' }] });
    const list = eventhubExample('EHNameSpaceList.json');
    list.value.push({ id: '/subscriptions/SampleSubscription/../other', name: 'escape' });
    list.nextLink = `${base}${path}?api-version=2024-01-01&$skiptoken=2`;
    return send(200, list);
  }
  if (path.endsWith('/namespaces/second/eventhubs')) return send(403, {});
  if (path.endsWith('/namespaces/NamespaceSample/eventhubs')) {
    if (url.searchParams.get('$skiptoken')) return send(200, { value: [{ id: `${path}/page2`, name: 'page2' }] });
    return send(200, {
      value: [eventhubExample('EHEventHubGet.json'), { id: `${path}/bad hub`, name: 'bad hub' }],
      nextLink: `http://127.0.0.2:${port}${path}?api-version=2024-01-01&$skiptoken=2`,
    });
  }
  if (path.endsWith('/consumergroups')) return send(200, eventhubExample('EHConsumerGroupListByEventHub.json'));
  send(404, { error: { code: 'ResourceNotFound' } });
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
      if (service === 'alation') return alation(request, url, send);
      if (service === 'collibra') return collibra(request, url, send);
      if (service === 'registry') return registry(request, url, send);
      if (service === 'subscriptions') return arm(request, url, send);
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
stopByItself([server, other]);
