// Checks that the licence list names the Debian package of every shared library the program
// is linked against directly, so a library added to the link line cannot ship without its
// notice. Usage: node check_linked.mjs <program> <components.json>
import { execFileSync } from 'node:child_process';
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

function owner(path) {
  for (const candidate of [path, realpathSync(path)]) {
    try {
      return execFileSync('dpkg-query', ['-S', candidate], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).split(':')[0].trim();
    } catch {
      // Debian 12 merged /lib into /usr/lib; dpkg knows some files by the other name.
    }
  }
  const alternative = path.startsWith('/usr/') ? path.slice(4) : `/usr${path}`;
  try {
    return execFileSync('dpkg-query', ['-S', alternative], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).split(':')[0].trim();
  } catch {
    return null;
  }
}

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
