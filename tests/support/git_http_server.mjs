// Serves the bare repositories under a folder over HTTP on 127.0.0.1 through `git http-backend`
// (CGI), for the repository-download tests. Usage:
//   node git_http_server.mjs <repositories folder> <log file> [required token]
// Prints "<port> <pid>" once listening. Each request appends "<method> <path> <Authorization or
// -> <processes whose command line holds the token>" to the log; with a required token, a request
// without the header "Basic" of "git:<token>" gets 401. Stops by itself after two minutes.
import { spawn } from 'node:child_process';
import { appendFileSync, readdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { stopByItself } from './stop-by-itself.mjs';

const [root, logFile, token] = process.argv.slice(2);
const expected = token ? 'Basic ' + Buffer.from(`git:${token}`).toString('base64') : null;

// Which running processes show the token in their arguments: it must travel in the environment.
function processesShowingToken() {
  if (!token) return '';
  const found = [];
  for (const pid of readdirSync('/proc')) {
    if (!/^\d+$/.test(pid) || pid === String(process.pid)) continue;
    try {
      if (readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes(token)) found.push(pid);
    } catch {}
  }
  return found.join(',');
}

const server = createServer((request, response) => {
  const authorization = request.headers.authorization ?? '-';
  const [path, query = ''] = request.url.split('?');
  appendFileSync(logFile, `${request.method} ${path} ${authorization} [${processesShowingToken()}]\n`);
  if (expected && authorization !== expected) {
    response.writeHead(401, { 'WWW-Authenticate': 'Basic realm="git"' });
    response.end('sign in');
    return;
  }
  const backend = spawn('git', ['http-backend'], {
    env: {
      PATH: process.env.PATH,
      GIT_PROJECT_ROOT: root,
      GIT_HTTP_EXPORT_ALL: '1',
      REQUEST_METHOD: request.method,
      PATH_INFO: decodeURIComponent(path),
      QUERY_STRING: query,
      CONTENT_TYPE: request.headers['content-type'] ?? '',
      HTTP_CONTENT_ENCODING: request.headers['content-encoding'] ?? '',
      GIT_PROTOCOL: request.headers['git-protocol'] ?? '',
      REMOTE_ADDR: '127.0.0.1',
    },
  });
  request.pipe(backend.stdin);
  let head = Buffer.alloc(0);
  let headDone = false;
  backend.stdout.on('data', (chunk) => {
    if (headDone) {
      response.write(chunk);
      return;
    }
    head = Buffer.concat([head, chunk]);
    const end = head.indexOf('\r\n\r\n');
    if (end < 0) return;
    headDone = true;
    let status = 200;
    const headers = {};
    for (const line of head.subarray(0, end).toString().split('\r\n')) {
      const colon = line.indexOf(':');
      const name = line.slice(0, colon).trim();
      const value = line.slice(colon + 1).trim();
      if (name.toLowerCase() === 'status') status = parseInt(value, 10);
      else headers[name] = value;
    }
    response.writeHead(status, headers);
    response.write(head.subarray(end + 4));
  });
  backend.stdout.on('end', () => response.end());
  backend.stderr.on('data', () => {});
});

server.listen(0, '127.0.0.1', () => {
  process.stdout.write(`${server.address().port} ${process.pid}\n`);
});
stopByItself([server]);
