// Answers the repository listings of GitHub and Azure DevOps on 127.0.0.1 with bodies shaped as
// the services publish them, for the listing tests. Usage: node rest_replay_server.mjs <log file>
// Prints "<port> <pid>" once listening; logs "<path and query> <Authorization or ->" per request.
// GitHub: /users/<owner>/repos and /user/repos; the owner "many" has 250 repositories, "hundred"
// 100, "locked" answers 401, "portal" a page of HTML, "wrapped" an object without a list, any other
// owner 2. Azure DevOps: /<organisation>/_apis/git/repositories; the organisation "bare" answers an
// object without `value`.
// "/packed" answers two MiB of zeros gzipped. Stops by itself after two minutes.
import { appendFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { gzipSync } from 'node:zlib';
import { stopByItself } from './stop-by-itself.mjs';

const logFile = process.argv[2];

function githubItem(owner, n) {
  const item = { name: `repo${n}`, owner: { login: owner }, clone_url: `https://github.com/${owner}/repo${n}.git` };
  if (n % 2 === 0) Object.assign(item, { default_branch: 'develop', private: true, description: 'even' });
  return item;
}

const server = createServer((request, response) => {
  appendFileSync(logFile, `${request.url} ${request.headers.authorization ?? '-'}\n`);
  const url = new URL(request.url, 'http://127.0.0.1');
  const send = (status, body) => {
    response.writeHead(status, { 'Content-Type': 'application/json' });
    response.end(typeof body === 'string' ? body : JSON.stringify(body));
  };
  // Two MiB of zeros, sent gzipped (about two KiB on the wire).
  if (url.pathname === '/packed') {
    response.writeHead(200, { 'Content-Type': 'text/plain', 'Content-Encoding': 'gzip' });
    return response.end(gzipSync(Buffer.alloc(2 << 20, 48)));
  }
  const github = url.pathname.match(/^\/users\/([^/]+)\/repos$/) ?? (url.pathname === '/user/repos' ? [null, 'me'] : null);
  if (github) {
    const owner = decodeURIComponent(github[1]);
    if (owner === 'locked') return send(401, { message: 'Bad credentials' });
    if (owner === 'portal') return send(200, '<html><body>Welcome to the proxy portal</body></html>');
    if (owner === 'wrapped') return send(200, { items: [] });
    const total = owner === 'many' ? 250 : owner === 'hundred' ? 100 : 2;
    const page = Number(url.searchParams.get('page'));
    const items = [];
    for (let n = (page - 1) * 100; n < Math.min(total, page * 100); n++) items.push(githubItem(owner, n));
    return send(200, items);
  }
  const azure = url.pathname.match(/^\/([^/]+)\/_apis\/git\/repositories$/);
  if (azure) {
    if (!request.headers.authorization) return send(203, '<html>sign in</html>');
    if (azure[1] === 'bare') return send(200, { count: 0 });
    return send(200, {
      count: 2,
      value: [
        { name: 'api', project: { name: 'Shop' }, remoteUrl: `https://${azure[1]}@dev.azure.com/${azure[1]}/Shop/_git/api`,
          defaultBranch: 'refs/heads/develop' },
        { name: 'web', project: { name: 'Shop' }, remoteUrl: `https://dev.azure.com/${azure[1]}/Shop/_git/web` },
      ],
    });
  }
  send(404, { message: 'Not Found' });
});
server.listen(0, '127.0.0.1', () => process.stdout.write(`${server.address().port} ${process.pid}\n`));
stopByItself([server]);
