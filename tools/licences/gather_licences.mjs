// Gathers the legal notices of one build into three texts, packed into the program by the build:
//   notice.txt        the program's own notice
//   notices.md        what the build ships that others made: fonts, icons, libraries, licences
//   licences.txt      each component's own notice and licence text, as its package ships it
// The Debian packages' texts are their /usr/share/doc/<package>/copyright files, the npm
// packages' their LICENSE files: the texts the authors gave, never retyped.
// Usage: node gather_licences.mjs <components.json> <NOTICE.txt> <node_modules> <out-folder>
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [listFile, noticeFile, modules, out] = process.argv.slice(2);
if (!out) {
  console.error('usage: gather_licences.mjs <components.json> <NOTICE.txt> <node_modules> <out-folder>');
  process.exit(2);
}

function fail(message) {
  console.error(`gather_licences: ${message}`);
  process.exit(1);
}

const list = JSON.parse(readFileSync(listFile, 'utf8'));

function debianVersion(name) {
  try {
    return execFileSync('dpkg-query', ['-W', '-f=${Version}', name], { encoding: 'utf8' }).trim();
  } catch {
    return fail(`the Debian package ${name} is not installed (scripts/setup installs it)`);
  }
}

function debianComponent({ package: name, licence }) {
  const file = `/usr/share/doc/${name}/copyright`;
  if (!existsSync(file)) fail(`${file} is missing`);
  return { name, version: debianVersion(name), licence, text: readFileSync(file, 'utf8') };
}

function npmComponent({ package: name, what }) {
  const folder = join(modules, name);
  const manifest = JSON.parse(readFileSync(join(folder, 'package.json'), 'utf8'));
  const licenceFile = readdirSync(folder).find((entry) => /^(licen[cs]e|copying)(\.(md|txt))?$/i.test(entry));
  if (!licenceFile) fail(`${name} has no licence file`);
  return { name, version: manifest.version, licence: manifest.license, what, text: readFileSync(join(folder, licenceFile), 'utf8') };
}

const debian = list.debian.map(debianComponent);
const npm = list.npm.map(npmComponent);
const libraries = [...debian].sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));

const byLicence = new Map();
for (const library of libraries) byLicence.set(library.licence, (byLicence.get(library.licence) || 0) + 1);

const describe = (items) => items.map((item) => `- ${item.name} ${item.version} (${item.licence})`).join('\n');
const notices = [
  '# Third-party notices',
  '',
  'Ruvek includes the following open-source components. Their licence texts follow.',
  '',
  '## Fonts',
  '',
  describe(npm.filter((item) => item.what === 'font')),
  '',
  '## Icons',
  '',
  describe(npm.filter((item) => item.what === 'icons')),
  '',
  'Brand logos are trademarks of their owners and are shown only to identify their products.',
  '',
  '## Libraries',
  '',
  `${libraries.length} libraries, by licence:`,
  '',
  ...[...byLicence].sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : 1)).map(([licence, count]) => `- ${licence}: ${count}`),
  '',
  '| name | version | licence |',
  '| --- | --- | --- |',
  ...libraries.map((library) => `| ${library.name} | ${library.version} | ${library.licence} |`),
].join('\n');

// One section per distinct text, naming every component it covers (the WebKit and
// JavaScriptCore packages, or GCC's two runtime libraries, share one copyright file).
const rule = '='.repeat(78);
const sections = new Map();
for (const component of [...npm, ...libraries]) {
  const text = component.text.trim();
  const names = sections.get(text) || [];
  names.push(`${component.name} ${component.version}`);
  sections.set(text, names);
}
// Debian's copyright files point at the full texts of the common licences instead of repeating
// them; those texts ship here too, once each.
const common = new Set();
for (const text of sections.keys()) {
  for (const found of text.matchAll(/\/usr\/share\/common-licenses\/([A-Za-z0-9.+-]*[A-Za-z0-9+])/g)) {
    if (existsSync(`/usr/share/common-licenses/${found[1]}`)) common.add(found[1]);
  }
}
const commonSections = [...common].sort().map((name) =>
  ['', rule, `${name} (the full text referred to above as /usr/share/common-licenses/${name})`, rule, '', readFileSync(`/usr/share/common-licenses/${name}`, 'utf8').trim()].join('\n'),
);

const licences = [
  'Third-party licences',
  '',
  'The licence texts of the components listed above follow, each printed once with the components it covers.',
  ...[...sections].map(([text, names]) => ['', rule, names.join(', '), rule, '', text].join('\n')),
  ...commonSections,
].join('\n');

mkdirSync(out, { recursive: true });
writeFileSync(join(out, 'notice.txt'), readFileSync(noticeFile, 'utf8'));
writeFileSync(join(out, 'notices.md'), `${notices}\n`);
writeFileSync(join(out, 'licences.txt'), `${licences}\n`);
