// What the page modules take from each other, held to their sources: read by a real parser and
// scope analyser (tools/pages/page_modules.mjs), so that comments, strings, local variables and
// parameters that happen to share another module's name cannot fool the checks built on it.
import { parse } from 'acorn';
import { analyze } from 'eslint-scope';
import { posix } from 'node:path';
import { bundleFaults, importedFile, moduleFacts, namedFunctionFaults, walk } from '../../tools/pages/page_modules.mjs';

// The script name a file attaches under: its path below js/ without ".js".
export function scriptName(file) {
  return file.replace(/^js\//, '').replace(/\.js$/, '');
}

// One cycle among the modules, as the steps along it, or null. `edges`: file to its steps, each
// `{ to }`, an import.
function cycleOf(edges) {
  const done = new Set();
  const path = [];
  const visit = (file) => {
    const at = path.findIndex((step) => step.file === file);
    if (at >= 0) return [...path.slice(at), { file }];
    if (done.has(file)) return null;
    path.push({ file });
    for (const next of edges.get(file) || []) {
      const found = visit(next.to);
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

// The layer a file's folder holds, below js/: '' for js/ itself.
function layerOf(file) {
  return posix.dirname(file).replace(/^js\/?/, '');
}

// A module outside the layers' folders, one loaded after a module of a higher layer, and an
// import from a higher layer.
function layerFaults(modules, layers) {
  const faults = [];
  const rank = (file) => layers.indexOf(layerOf(file));
  let highest = null;
  for (const { file, facts } of modules) {
    if (rank(file) < 0) {
      faults.push(`${file} sits in ${layerOf(file)}/, which is none of the page's layers`);
      continue;
    }
    if (highest && rank(file) < rank(highest)) faults.push(`${file} loads after ${highest}, of a higher layer`);
    if (!highest || rank(file) > rank(highest)) highest = file;
    for (const entry of facts.imports) {
      const from = importedFile(file, entry.from);
      if (from && rank(from) > rank(file)) faults.push(`${file} imports from ${from}, of a higher layer`);
    }
  }
  return faults;
}

// Every way the modules' imports, exports and names of each other's functions differ from what
// their sources do, as one text each. `scripts`: [{ file, source }] in page order, the registry
// among them; `outside`: names the build's generated scripts leave in the page's scope, to the
// script that does; `words`: function names that are also words the page writes as text
// (FUNCTION_WORDS); `layers`: the folders of the page's layers, lowest first (PAGE_LAYERS), or
// null to leave them.
export function declarationFaults(scripts, { registry = 'js/registry.js', outside = new Map(), words = new Set(), layers = null } = {}) {
  const modules = scripts.map(({ file, source }) => ({ file, facts: moduleFacts(source) }));
  const order = new Map(modules.map(({ file }, at) => [file, at]));
  const owners = new Map(outside);
  for (const { file, facts } of modules) for (const name of facts.declared.keys()) owners.set(name, file);
  const faults = bundleFaults(modules);
  const edges = new Map();
  const lent = (owner) => `take it as a part ${owner} lends (takenParts, lend)`;
  for (const { file, facts } of modules) {
    edges.set(file, facts.imports.map((entry) => importedFile(file, entry.from)).filter((from) => order.has(from)).map((to) => ({ to })));
    for (const entry of facts.imports) if (!entry.used) faults.push(`${file} imports ${entry.local} and does not use it`);
    for (const name of facts.free) {
      const owner = owners.get(name);
      if (!owner || owner === file || outside.has(name)) continue;
      if (order.get(owner) < order.get(file)) faults.push(`${file} uses ${name} of ${owner} without importing it`);
      else faults.push(`${file} uses ${name} of ${owner}, which loads after it; ${lent(owner)}`);
    }
    // The registry is what the modules attach to, and attaches to nothing itself.
    if (file === registry) continue;
    for (const name of facts.probed) {
      const owner = owners.get(name);
      if (owner && owner !== file) faults.push(`${file} probes ${name} of ${owner}; import it or take it as a part`);
    }
    for (const text of facts.computedGlobals) faults.push(`${file} reaches into the global scope: ${text}`);
    // `window.openTrace()` is a use by name that the imports do not show.
    for (const name of [...facts.globalMembers].sort()) {
      const owner = owners.get(name);
      if (!owner || owner === file || outside.has(name)) continue;
      if (order.get(owner) < order.get(file)) faults.push(`${file} reaches ${name} of ${owner} through the global object; import it`);
      else faults.push(`${file} reaches ${name} of ${owner} through the global object; ${lent(owner)}`);
    }
    const { attach } = facts;
    if (attach.count !== 1) {
      faults.push(`${file} attaches ${attach.count} times`);
      continue;
    }
    if (attach.script !== scriptName(file)) faults.push(`${file} attaches as ${attach.script}`);
    for (const key of attach.malformed) faults.push(`${file} attaches with ${key}; a module attaches by its name alone`);
  }
  faults.push(...namedFunctionFaults(modules, words));
  if (layers) faults.push(...layerFaults(modules, layers));
  const cycle = cycleOf(edges);
  if (cycle) faults.push(`the modules import each other in a cycle: ${cycle.map(({ file }) => file).join(' → ')}`);
  return faults;
}

// The names the modules leave to the page's global scope: neither their own, nor imported, nor
// another module's. On the page each must be a browser global or a generated script's name.
export function globalNames(scripts) {
  const modules = scripts.map(({ source }) => moduleFacts(source));
  const declared = new Set(modules.flatMap((facts) => [...facts.declared.keys()]));
  return [...new Set(modules.flatMap((facts) => [...facts.free].filter((name) => !declared.has(name) && !facts.probed.has(name))))].sort();
}

// The page's one `state` record, as the scripts declare, write and read it. A key is declared in
// the record the script that owns `state` writes out, as a feature's own record
// (`defineFeature(name, { state })`, kept as `state[name]`) or among a feature's keys
// (`defineFeature(name, { keys: { key } })`); the script that declares a key is the one that
// changes it, and any other asks that script through a function it offers. A change is an
// assignment, a deletion or a count that replaces what a key, or a field of its record, holds,
// or a call of a method that changes it in place (`state.trail.push(id)`).
const MUTATORS = new Set(['push', 'pop', 'shift', 'unshift', 'splice', 'sort', 'reverse', 'fill', 'copyWithin', 'add', 'set', 'delete', 'clear', 'assign']);

function stateFacts(source) {
  const program = parse(source, { ecmaVersion: 2024, sourceType: 'module', ranges: true, locations: true });
  const scopes = analyze(program, { ecmaVersion: 2022, sourceType: 'module' });
  // A module's own top-level names, imported ones among them, live in its module scope.
  const global = scopes.scopes.find((scope) => scope.type === 'module') ?? scopes.globalScope;
  const own = global.variables.find((variable) => variable.name === 'state');
  const record = own?.defs[0]?.node.init?.type === 'ObjectExpression' ? own.defs[0].node.init : null;
  // The identifiers that stand for the page's record: this script's own binding or the shared one.
  const names = new Set();
  if (own) for (const reference of own.references) names.add(reference.identifier);
  else for (const reference of global.through) if (reference.identifier.name === 'state') names.add(reference.identifier);
  const facts = { declares: [], reads: [], writes: [], computed: [], wholesale: [] };
  if (record) for (const property of record.properties) facts.declares.push({ key: property.key?.name ?? property.key?.value, line: property.loc.start.line });
  const keyOf = (member) => {
    if (!member.computed) return member.property.name;
    return member.property.type === 'Literal' && typeof member.property.value === 'string' ? member.property.value : null;
  };
  // The key of `state.key`, `state.key.field…` or null when the target is not in the record.
  const rootKey = (target) => {
    let node = target;
    while (node?.type === 'MemberExpression' && !names.has(node.object)) node = node.object;
    return node?.type === 'MemberExpression' ? keyOf(node) : undefined;
  };
  walk(program, (node) => {
    const at = node.loc?.start.line;
    if (node.type === 'CallExpression' && node.callee.name === 'defineFeature' && node.arguments[0]?.type === 'Literal') {
      for (const property of node.arguments[1]?.properties || []) {
        if (property.key?.name === 'state') facts.declares.push({ key: node.arguments[0].value, line: at });
        if (property.key?.name !== 'keys') continue;
        for (const key of property.value.properties || []) facts.declares.push({ key: key.key?.name ?? key.key?.value, line: key.loc.start.line });
      }
    }
    if (node.type === 'MemberExpression' && names.has(node.object)) {
      const key = keyOf(node);
      if (key === null) facts.computed.push(at);
      else facts.reads.push({ key, line: at });
    }
    let target = null;
    if (node.type === 'AssignmentExpression') target = node.left;
    else if (node.type === 'UpdateExpression' || (node.type === 'UnaryExpression' && node.operator === 'delete')) target = node.argument;
    if (target) {
      const key = rootKey(target);
      if (key) facts.writes.push({ key, line: at });
    }
    const callee = node.type === 'CallExpression' && node.callee.type === 'MemberExpression' ? node.callee : null;
    // `state.trail.push(id)` changes what the key holds as an assignment would.
    if (callee && MUTATORS.has(keyOf(callee))) {
      const key = rootKey(callee.object);
      if (key) facts.writes.push({ key, line: at });
    }
    if (callee?.object.name === 'Object' && ['assign', 'defineProperty', 'defineProperties'].includes(callee.property.name)) {
      const [first, second] = node.arguments;
      if (names.has(first) && callee.property.name === 'defineProperty' && second?.type === 'Literal') facts.writes.push({ key: second.value, line: at });
      else if (names.has(first)) facts.wholesale.push({ how: `Object.${callee.property.name}`, line: at }); else if (first?.type === 'MemberExpression') {
        const key = rootKey(first) ?? (names.has(first.object) ? keyOf(first) : undefined);
        if (key) facts.writes.push({ key, line: at });
      }
    }
  });
  return { ...facts, owner: Boolean(record) };
}

// Every way the scripts' use of `state` strays from one owner per key, as one text each. The
// script that declares the record itself may reach into it by a computed key or write many keys
// at once: that is how a feature's record and keys are put in.
export function stateFaults(scripts) {
  const facts = scripts.map(({ file, source }) => ({ file, ...stateFacts(source) }));
  const owners = new Map();
  const faults = [];
  for (const { file, declares } of facts) {
    for (const { key, line } of declares) {
      if (owners.has(key)) faults.push(`${file}:${line} declares state.${key}, which ${owners.get(key)} declares`);
      else owners.set(key, file);
    }
  }
  for (const { file, reads, writes, computed, wholesale, owner } of facts) {
    const undeclared = new Set();
    for (const { key, line } of [...reads, ...writes]) {
      if (owners.has(key) || undeclared.has(key)) continue;
      undeclared.add(key);
      faults.push(`${file}:${line} uses state.${key}, which no script declares`);
    }
    if (!owner) for (const line of computed) faults.push(`${file}:${line} reaches into state by a computed key`);
    if (!owner) for (const { how, line } of wholesale) faults.push(`${file}:${line} changes state through ${how}, past the owners of its keys`);
    for (const { key, line } of writes) {
      const keeper = owners.get(key);
      if (keeper && keeper !== file) faults.push(`${file}:${line} changes state.${key}, which ${keeper} keeps`);
    }
  }
  return faults;
}
