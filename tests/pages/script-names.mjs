// What the page modules take from each other, held to their sources: read by a real parser and
// scope analyser (tools/pages/page_modules.mjs), so that comments, strings, local variables and
// parameters that happen to share another module's name cannot fool the checks built on it.
import { bundleFaults, importedFile, moduleFacts } from '../../tools/pages/page_modules.mjs';

// The script name a file attaches under: its path below js/ without ".js".
export function scriptName(file) {
  return file.replace(/^js\//, '').replace(/\.js$/, '');
}

// One cycle of imports among the modules, as the files along it, or null.
function importCycle(edges) {
  const done = new Set();
  const path = [];
  const visit = (file) => {
    if (path.includes(file)) return [...path.slice(path.indexOf(file)), file];
    if (done.has(file)) return null;
    path.push(file);
    for (const next of edges.get(file) || []) {
      const found = visit(next);
      if (found) return found;
    }
    path.pop();
    done.add(file);
    return null;
  };
  for (const file of edges.keys()) {
    const found = visit(file);
    if (found) return found;
  }
  return null;
}

// Every way the modules' imports, exports and look-ups differ from what their sources do, as one
// text each. `scripts`: [{ file, source }] in page order, the registry among them; `outside`:
// names the build's generated scripts leave in the page's scope, to the script that does.
export function declarationFaults(scripts, { registry = 'js/registry.js', outside = new Map() } = {}) {
  const modules = scripts.map(({ file, source }) => ({ file, facts: moduleFacts(source) }));
  const order = new Map(modules.map(({ file }, at) => [file, at]));
  const owners = new Map(outside);
  const kinds = new Map();
  for (const { file, facts } of modules) {
    for (const [name, kind] of facts.declared) {
      owners.set(name, file);
      kinds.set(name, kind);
    }
  }
  const offered = new Map();
  for (const { file, facts } of modules) for (const name of facts.attach.provides) offered.set(name, file);
  const named = new Set();
  for (const { facts } of modules) for (const text of facts.strings) named.add(text);
  const faults = bundleFaults(modules);
  const edges = new Map();
  for (const { file, facts } of modules) {
    edges.set(file, facts.imports.map((entry) => importedFile(file, entry.from)).filter((from) => order.has(from)));
    for (const entry of facts.imports) if (!entry.used) faults.push(`${file} imports ${entry.local} and does not use it`);
    for (const name of facts.free) {
      const owner = owners.get(name);
      if (!owner || owner === file || outside.has(name)) continue;
      if (order.get(owner) < order.get(file)) faults.push(`${file} uses ${name} of ${owner} without importing it`);
      else faults.push(`${file} uses ${name} of ${owner}, which loads after it; ask pageFunction('${name}')`);
    }
    for (const name of facts.lookups) if (!offered.has(name) && !outside.has(name)) faults.push(`${file} looks up ${name}, which no module provides`);
    // The registry alone may write the page's globals: it swaps in the timed functions.
    if (file === registry) continue;
    for (const name of facts.probed) {
      const owner = owners.get(name);
      if (owner && owner !== file) faults.push(`${file} probes ${name} of ${owner}; ask provided('${name}')`);
    }
    for (const text of facts.computedGlobals) faults.push(`${file} reaches into the global scope: ${text}`);
    const { attach } = facts;
    if (attach.count !== 1) {
      faults.push(`${file} attaches ${attach.count} times`);
      continue;
    }
    if (attach.script !== scriptName(file)) faults.push(`${file} attaches as ${attach.script}`);
    for (const key of attach.malformed) faults.push(`${file} attaches with ${key}; only provides belongs there`);
    for (const name of attach.provides) if (facts.declared.get(name) !== 'function') faults.push(`${file} provides ${name}, which is not one of its functions`);
  }
  const cycle = importCycle(edges);
  if (cycle) faults.push(`the modules import each other in a cycle: ${cycle.join(' → ')}`);
  // A function named in text may be looked up by that name (a command's `calls`, a later
  // button), so it must be in the registry for the look-up to find it.
  for (const [name, file] of owners) {
    if (kinds.get(name) === 'function' && named.has(name) && offered.get(name) !== file) faults.push(`${file} does not provide ${name}, which a script names`);
  }
  return faults;
}

// The names the modules leave to the page's global scope: neither their own, nor imported, nor
// another module's. On the page each must be a browser global or a generated script's name.
export function globalNames(scripts) {
  const modules = scripts.map(({ source }) => moduleFacts(source));
  const declared = new Set(modules.flatMap((facts) => [...facts.declared.keys()]));
  return [...new Set(modules.flatMap((facts) => [...facts.free].filter((name) => !declared.has(name) && !facts.probed.has(name))))].sort();
}
