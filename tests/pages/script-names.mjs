// What one page script declares, takes from the page's shared scope and says it attaches with,
// read from its source by a real parser and scope analyser, so that comments, strings, local
// variables and parameters that happen to share a global's name cannot fool the checks built on
// it.
import { parse } from 'acorn';
import { analyze } from 'eslint-scope';

// Look-ups whose first argument names what another script provides.
const LOOKUPS = new Set(['provided', 'pageFunction']);

function walk(node, visit) {
  if (!node || typeof node.type !== 'string') return;
  visit(node);
  for (const key of Object.keys(node)) {
    const value = node[key];
    if (Array.isArray(value)) for (const child of value) walk(child, visit);
    else if (value && typeof value.type === 'string') walk(value, visit);
  }
}

function literalList(node) {
  if (node?.type !== 'ArrayExpression') return null;
  return node.elements.map((element) => (element?.type === 'Literal' && typeof element.value === 'string' ? element.value : null));
}

// The one `attach(name, { uses, provides, shares })` at the script's top level, or null.
function attachCall(program) {
  const calls = program.body.filter(
    (statement) => statement.type === 'ExpressionStatement' && statement.expression.type === 'CallExpression' && statement.expression.callee.name === 'attach',
  );
  if (calls.length !== 1) return { count: calls.length };
  const [nameNode, record] = calls[0].expression.arguments;
  const found = { count: 1, script: nameNode?.type === 'Literal' ? nameNode.value : null, uses: [], provides: [], shares: [], malformed: [] };
  for (const property of record?.properties || []) {
    const key = property.key?.name;
    if (key === 'uses' || key === 'shares') {
      const list = literalList(property.value);
      if (!list || list.includes(null)) found.malformed.push(key);
      else found[key] = list;
    } else if (key === 'provides' && property.value.type === 'ObjectExpression') {
      for (const entry of property.value.properties) {
        if (entry.shorthand) found.provides.push(entry.key.name);
        else found.malformed.push(`provides.${entry.key?.name}`);
      }
    } else {
      found.malformed.push(key);
    }
  }
  return found;
}

export function scriptFacts(source) {
  const program = parse(source, { ecmaVersion: 2024, sourceType: 'script', ranges: true });
  const scopes = analyze(program, { ecmaVersion: 2022, sourceType: 'script' });
  const declared = new Map();
  for (const statement of program.body) {
    if (statement.type === 'FunctionDeclaration' || statement.type === 'ClassDeclaration') declared.set(statement.id.name, statement.type === 'FunctionDeclaration' ? 'function' : 'class');
  }
  for (const variable of scopes.globalScope.variables) if (!declared.has(variable.name)) declared.set(variable.name, 'binding');
  const free = new Set(scopes.globalScope.through.map((reference) => reference.identifier.name).filter((name) => !declared.has(name)));
  const strings = new Set();
  const lookups = new Set();
  const probed = new Set();
  const computedGlobals = [];
  walk(program, (node) => {
    if (node.type === 'Literal' && typeof node.value === 'string') strings.add(node.value);
    if (node.type === 'CallExpression' && LOOKUPS.has(node.callee.name) && node.arguments[0]?.type === 'Literal') lookups.add(node.arguments[0].value);
    if (node.type === 'UnaryExpression' && node.operator === 'typeof' && node.argument.type === 'Identifier') probed.add(node.argument.name);
    if (node.type === 'MemberExpression' && node.computed && ['globalThis', 'window', 'self'].includes(node.object.name)) computedGlobals.push(source.slice(...node.range));
  });
  return { declared, free, strings, lookups, probed, computedGlobals, attach: attachCall(program) };
}

// The script name a file attaches under: its path below js/ without ".js".
export function scriptName(file) {
  return file.replace(/^js\//, '').replace(/\.js$/, '');
}

// Every way the scripts' declarations differ from what their sources do, as one text each.
// `scripts`: [{ file, source }] in page order, the registry among them; `outside`: names the
// build's generated scripts offer, to the script that offers them.
export function declarationFaults(scripts, { registry = 'js/registry.js', outside = new Map() } = {}) {
  const facts = new Map(scripts.map(({ file, source }) => [file, scriptFacts(source)]));
  const registryNames = facts.get(registry)?.declared || new Map();
  const owners = new Map(outside);
  const kinds = new Map();
  for (const [file, fact] of facts) {
    if (file === registry) continue;
    for (const [name, kind] of fact.declared) {
      owners.set(name, file);
      kinds.set(name, kind);
    }
  }
  const named = new Set();
  for (const fact of facts.values()) for (const text of fact.strings) named.add(text);
  const faults = [];
  for (const [file, fact] of facts) {
    if (file === registry) continue;
    const { attach } = fact;
    if (attach.count !== 1) {
      faults.push(`${file} attaches ${attach.count} times`);
      continue;
    }
    if (attach.script !== scriptName(file)) faults.push(`${file} attaches as ${attach.script}`);
    for (const key of attach.malformed) faults.push(`${file}: ${key} is not a list of names`);
    const taken = new Set();
    for (const name of [...fact.free, ...fact.lookups]) {
      const owner = owners.get(name);
      if (owner && owner !== file && !registryNames.has(name)) taken.add(name);
    }
    const declaredUses = new Set(attach.uses);
    for (const name of taken) if (!declaredUses.has(name)) faults.push(`${file} uses ${name} from ${owners.get(name)} without declaring it`);
    for (const name of declaredUses) if (!taken.has(name)) faults.push(`${file} declares a use of ${name} it does not make`);
    for (const name of attach.provides) if (fact.declared.get(name) !== 'function') faults.push(`${file} provides ${name}, which is not one of its functions`);
    for (const name of attach.shares) if (!['binding', 'class'].includes(fact.declared.get(name))) faults.push(`${file} shares ${name}, which is not one of its bindings`);
    for (const name of fact.probed) {
      const owner = owners.get(name);
      if (fact.free.has(name) && owner && owner !== file) faults.push(`${file} probes ${name} of ${owner}; ask provided('${name}')`);
    }
    for (const text of fact.computedGlobals) faults.push(`${file} reaches into the global scope: ${text}`);
  }
  // What each script offers, against what the others take and name.
  const offered = new Map();
  for (const [file, fact] of facts) for (const name of [...fact.attach.provides || [], ...fact.attach.shares || []]) offered.set(name, file);
  for (const [file, fact] of facts) {
    for (const name of fact.attach.uses || []) {
      const owner = owners.get(name);
      if (owner && !outside.has(name) && offered.get(name) !== owner) faults.push(`${owner} does not offer ${name}, which ${file} uses`);
    }
  }
  // A function named in text may be looked up by that name (a command's `calls`, a later
  // button), so it must be in the registry for the look-up to find it.
  for (const [name, file] of owners) {
    if (kinds.get(name) === 'function' && named.has(name) && offered.get(name) !== file) faults.push(`${file} does not provide ${name}, which a script names`);
  }
  return faults;
}

// The page's one `state` record, as the scripts declare, write and read it. A key is declared in
// the record the script that owns `state` writes out, as a feature's own record
// (`defineFeature(name, { state })`, kept as `state[name]`) or among a feature's keys
// (`defineFeature(name, { keys: { key } })`); the script that declares a key is the one that
// changes it, and any other asks that script through a function it offers. What a
// key holds can be changed in place (`state.trail.push`); the checks are on the assignments,
// the deletions and the counts that replace what a key, or a field of its record, holds.
function stateFacts(source) {
  const program = parse(source, { ecmaVersion: 2024, sourceType: 'script', ranges: true, locations: true });
  const scopes = analyze(program, { ecmaVersion: 2022, sourceType: 'script' });
  const global = scopes.globalScope;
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
