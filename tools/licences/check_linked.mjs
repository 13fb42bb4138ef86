// Checks that the licence list names the Debian package of every shared library the program
// is linked against directly, so a library added to the link line cannot ship without its
// notice. Usage: node check_linked.mjs <program> <components.json>
import { execFileSync, spawnSync } from 'node:child_process';
import { readFileSync, realpathSync } from 'node:fs';

const [program, listFile] = process.argv.slice(2);
const listed = new Set(JSON.parse(readFileSync(listFile, 'utf8')).debian.map((entry) => entry.package));

const needed = execFileSync('readelf', ['-d', program], { encoding: 'utf8' })
  .split('\n')
  .map((line) => line.match(/\(NEEDED\).*\[(.+)\]/)?.[1])
  .filter(Boolean);
const resolved = new Map();
for (const line of execFileSync('ldd', [program], { encoding: 'utf8' }).split('\n')) {
  const found = line.match(/^\s*(\S+) => (\S+)/);
  if (found) resolved.set(found[1], found[2]);
}

// One dpkg-query for every candidate name: each call reads every package's file list, which
// took minutes when asked library by library on a busy machine. Debian 12 merged /lib into
// /usr/lib, and dpkg knows some files by the other name, so each library is asked for by its
// path, its real path and the other spelling of both.
function spellings(path) {
  const real = realpathSync(path);
  const other = (candidate) => (candidate.startsWith('/usr/') ? candidate.slice(4) : `/usr${candidate}`);
  return [...new Set([path, real, other(path), other(real)])];
}
const candidates = new Map([...resolved.values()].map((path) => [path, spellings(path)]));
const owners = new Map();
const answer = spawnSync('dpkg-query', ['-S', ...new Set([...candidates.values()].flat())], { encoding: 'utf8' });
for (const line of answer.stdout.split('\n')) {
  const found = line.match(/^([^:,\s]+)(?::\S+)?(?:, [^:]+)*: (\/.*)$/);
  if (found && !owners.has(found[2])) owners.set(found[2], found[1]);
}
const owner = (path) => candidates.get(path).map((candidate) => owners.get(candidate)).find(Boolean) ?? null;

const missing = [];
for (const library of needed) {
  const path = resolved.get(library);
  if (!path) {
    missing.push(`${library} (not found by ldd)`);
    continue;
  }
  const name = owner(path);
  if (!name || !listed.has(name)) missing.push(`${library} from ${name ?? 'no Debian package'}`);
}
if (missing.length) {
  console.error(`tools/licences/components.json lacks the packages of: ${missing.join(', ')}`);
  process.exit(1);
}
console.log(`all ${needed.length} linked libraries have their licence listed`);
