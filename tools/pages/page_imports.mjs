// Developer tool: writes each page module's import lines from the names it really uses, and the
// `export` keyword on exactly the declarations another module imports, so that moving a function
// from one module to another is a move and a re-run instead of a hunt through the importers.
// A use of a module that loads later cannot become an import (the bundle would meet the name
// before its module ran, and the modules would import each other in a cycle); the tool names
// each such use, to be turned by hand into a part the user takes and that module lends as it
// loads (`takenParts`, `lend` in the registry). It fails, too, on a string that names a page
// function, a call by name that no import would show.
// Usage: node tools/pages/page_imports.mjs --write|--check [<ui-folder>]
import { writeFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { importedFile, moduleFacts, namedFunctionFaults, readModules, specifierOf } from './page_modules.mjs';

const WIDTH = 110;

function importLine(names, specifier) {
  const one = `import { ${names.join(', ')} } from '${specifier}';`;
  if (one.length <= WIDTH) return one;
  const rows = [];
  let row = '';
  for (const name of names) {
    const next = row ? `${row} ${name},` : `  ${name},`;
    if (next.length > WIDTH && row) {
      rows.push(row);
      row = `  ${name},`;
    } else row = next;
  }
  rows.push(row);
  return ['import {', ...rows, `} from '${specifier}';`].join('\n');
}

// The text with the given [start, end, replacement] edits made.
function edited(text, edits) {
  let out = text;
  for (const [start, end, replacement] of [...edits].sort((a, b) => b[0] - a[0])) out = out.slice(0, start) + replacement + out.slice(end);
  return out;
}

// The source without its import declarations (and the blank space after each).
function withoutImports(source, facts) {
  const edits = facts.syntax.filter((part) => part.kind === 'import').map((part) => [part.start, part.end + /^\s*/.exec(source.slice(part.end))[0].length, '']);
  return edited(source, edits);
}

// Each module's text as the tool would write it, and the uses it cannot turn into imports.
// `modules`: [{ file, source }] in load order.
export function plannedModules(modules) {
  const order = new Map(modules.map(({ file }, at) => [file, at]));
  const bare = modules.map(({ file, source }) => {
    const facts = moduleFacts(source);
    const text = withoutImports(source, facts);
    // Where its imports say each name comes from: the one meant when two modules declare it.
    const from = new Map(facts.imports.map((entry) => [entry.local, importedFile(file, entry.from)]));
    return { file, source, text, facts: moduleFacts(text), from };
  });
  // Each module keeps its own scope, so two may declare one name: a name is taken from the one
  // module that declares it, or from the one its importer's own import names.
  const owners = new Map();
  for (const { file, facts } of bare) for (const name of facts.declared.keys()) owners.set(name, [...(owners.get(name) || []), file]);
  // Read from the sources as they stand, so that each fault names the line the file has now.
  const faults = namedFunctionFaults(modules.map(({ file, source, facts }) => ({ file, facts: facts ?? moduleFacts(source) })));
  const wanted = new Map();
  const importedFrom = new Map();
  for (const { file, facts, from } of bare) {
    const byOwner = new Map();
    for (const name of [...facts.free].sort()) {
      const candidates = owners.get(name);
      if (!candidates) continue;
      const owner = candidates.length === 1 ? candidates[0] : candidates.find((candidate) => candidate === from.get(name));
      if (!owner) {
        faults.push(`${file} uses ${name}, which ${candidates.join(' and ')} each declare; import it from the one it means`);
        continue;
      }
      if (order.get(owner) > order.get(file)) {
        faults.push(`${file} uses ${name} of ${owner}, which loads after it; take it as a part ${owner} lends (takenParts, lend)`);
        continue;
      }
      byOwner.set(owner, [...(byOwner.get(owner) || []), name]);
      importedFrom.set(owner, new Set([...(importedFrom.get(owner) || []), name]));
    }
    wanted.set(file, [...byOwner].sort(([a], [b]) => order.get(a) - order.get(b)));
  }
  const planned = bare.map(({ file, source, text, facts }) => {
    const imported = importedFrom.get(file) || new Set();
    const listed = new Set(facts.syntax.filter((part) => part.kind === 'list').flatMap((part) => part.names));
    const edits = [];
    for (const statement of facts.statements) {
      const exported = statement.names.some((name) => imported.has(name) && !listed.has(name));
      if (statement.keyword && !exported) edits.push([statement.start, statement.declarationStart, '']);
      if (!statement.keyword && exported) edits.push([statement.start, statement.start, 'export ']);
    }
    const lines = wanted.get(file).map(([owner, names]) => importLine(names, specifierOf(file, owner)));
    if (lines.length) {
      const at = facts.attach.statement?.start ?? facts.program.body.find((node) => node.type !== 'ExpressionStatement' || !node.directive)?.start ?? text.length;
      edits.push([at, at, `${lines.join('\n')}\n\n`]);
    }
    return { file, source, text: edited(text, edits) };
  });
  return { planned, faults };
}

function main() {
  const [mode, folder] = process.argv.slice(2);
  if (!['--write', '--check'].includes(mode)) {
    console.error('usage: page_imports.mjs --write|--check [<ui-folder>]');
    process.exit(2);
  }
  const ui = folder || join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'ui');
  const { planned, faults } = plannedModules(readModules(ui));
  const changed = planned.filter(({ source, text }) => source !== text);
  for (const { file, text } of changed) {
    if (mode === '--write') writeFileSync(join(ui, file), text);
    else console.error(`${relative(process.cwd(), join(ui, file))}: its imports or exports are not what it uses`);
  }
  for (const fault of faults) console.error(fault);
  if (mode === '--write' && changed.length) console.log(`rewrote ${changed.length} modules`);
  if (faults.length || (mode === '--check' && changed.length)) process.exit(1);
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) main();
