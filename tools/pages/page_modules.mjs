// What one page module declares, imports, exports and leaves to the page's global scope, read by
// a real parser and scope analyser so that comments, strings, locals and parameters that share a
// name with another module's binding cannot fool the bundler, the import writer or the page
// test built on it. The bundler keeps each module in a scope of its own that holds what it
// imports, so two modules may each declare a name of their own.
import { readFileSync } from 'node:fs';
import { join, posix } from 'node:path';
import { parse } from 'acorn';
import { analyze } from 'eslint-scope';

// The scripts the build writes, with the names they leave in the page's scope. They are classic
// scripts, so the modules read these names as globals rather than importing them.
export const GENERATED = new Map([
  ['QUAV_ICONS', 'js/generated/icons.js'],
  ['SECRET_PATTERNS', 'js/generated/secret-patterns.js'],
]);

// No page function is named by a string: a module imports what an earlier module offers, and
// takes what a later one brings as a part that module lends as it loads (`takenParts`, `lend` in
// the registry), so every dependency is an import pointing down, and the page test fails on any
// string that names a page module's function. These functions' names are also words the page
// writes as text, where they name no function: tag names (`h('button')`, `s('section')`), command
// names (`runCommand('fit')`), change and alignment words ('camera', 'center', 'start'), a column's
// logical type ('money'), a form field's key ('pct') and the back end's own names ('apply',
// 'model').
export const FUNCTION_WORDS = new Set([
  'announce', 'apply', 'button', 'camera', 'center', 'field', 'fit', 'h', 'model',
  'money', 'pct', 'populate', 's', 'section', 'select', 'snap', 'start', 'toast', 'trace',
]);

// The page's layers, lowest first, each a folder under js/ ('' for js/ itself): the plumbing every
// module starts from (the registry, the door to the back end, the property keys, the secret
// masks); the state record, the DOM builders, the round trip to the back end and the window's
// regions (base); the canvas and what it draws with (drawing); the toolbar's commands, keys and
// panes (shell); the inspector, the validation list, the shared dialog and the panels on it
// (panels); the connectors; the features; and what starts the page and times it (start). A
// module imports only from its own layer and those below, and index.html loads the layers in
// this order, so the folders show what builds on what.
export const PAGE_LAYERS = ['', 'base', 'drawing', 'shell', 'panels', 'connectors', 'features', 'start'];

export function isGenerated(file) {
  return file.startsWith('js/generated/');
}

// The scripts index.html loads, in its order.
export function pageScripts(uiFolder) {
  const page = readFileSync(join(uiFolder, 'index.html'), 'utf8');
  return [...page.matchAll(/<script src="([^"]+)"(?: type="module")?><\/script>/g)].map((found) => found[1]);
}

export function walk(node, visit) {
  if (!node || typeof node.type !== 'string') return;
  visit(node);
  for (const key of Object.keys(node)) {
    const value = node[key];
    if (Array.isArray(value)) for (const child of value) walk(child, visit);
    else if (value && typeof value.type === 'string') walk(value, visit);
  }
}

export function parseModule(source) {
  return parse(source, { ecmaVersion: 2024, sourceType: 'module', ranges: true });
}

// The file an import's specifier names, from the importing file: both as the page names them
// (`js/base/state.js`), or null for a specifier that is not a relative path.
export function importedFile(file, specifier) {
  if (!specifier.startsWith('./') && !specifier.startsWith('../')) return null;
  return posix.normalize(posix.join(posix.dirname(file), specifier));
}

// The specifier by which `file` imports `target`.
export function specifierOf(file, target) {
  const path = posix.relative(posix.dirname(file), target);
  return path.startsWith('.') ? path : `./${path}`;
}

// The one `attach(name)` at the module's top level; a generated script alone attaches with
// `shares`, so anything in a module's record is malformed.
function attachCall(program) {
  const calls = program.body.filter(
    (statement) => statement.type === 'ExpressionStatement' && statement.expression.type === 'CallExpression' && statement.expression.callee.name === 'attach',
  );
  if (calls.length !== 1) return { count: calls.length, malformed: [] };
  const [nameNode, record] = calls[0].expression.arguments;
  const found = { count: 1, script: nameNode?.type === 'Literal' ? nameNode.value : null, malformed: [], statement: calls[0] };
  for (const property of record?.properties || []) found.malformed.push(property.key?.name);
  return found;
}

function declarationKind(node) {
  if (node.type === 'FunctionDeclaration') return 'function';
  if (node.type === 'ClassDeclaration') return 'class';
  return 'binding';
}

// Everything the checks and tools read from one module's source.
export function moduleFacts(source) {
  const program = parseModule(source);
  const scopes = analyze(program, { ecmaVersion: 2022, sourceType: 'module' });
  const moduleScope = scopes.globalScope.childScopes.find((scope) => scope.type === 'module');
  const declared = new Map();
  const imports = [];
  // The module's own top-level bindings that it assigns again after declaring them: an importer
  // must read such a name where it lives rather than keep the value it found.
  const rebound = new Set();
  const shorthand = new Set();
  walk(program, (node) => {
    if (node.type === 'Property' && node.shorthand && node.value.type === 'Identifier') shorthand.add(node.value.start);
  });
  for (const variable of moduleScope.variables) {
    const [definition] = variable.defs;
    if (definition.type !== 'ImportBinding') {
      const statement = definition.parent?.type === 'VariableDeclaration' ? definition.parent : definition.node;
      declared.set(variable.name, declarationKind(statement));
      if (variable.references.some((reference) => reference.isWrite() && !reference.init)) rebound.add(variable.name);
      continue;
    }
    const specifier = definition.node;
    imports.push({
      name: specifier.type === 'ImportSpecifier' ? (specifier.imported.name ?? specifier.imported.value) : null,
      local: variable.name,
      from: definition.parent.source.value,
      used: variable.references.length > 0,
      assigned: variable.references.some((reference) => reference.isWrite()),
      // Where the module uses it, each as [start, end, whether it stands as `{ name }`].
      uses: variable.references.map(({ identifier }) => [identifier.start, identifier.end, shorthand.has(identifier.start)]),
    });
  }
  const exported = new Set();
  const syntax = [];
  for (const statement of program.body) {
    if (statement.type === 'ImportDeclaration') syntax.push({ kind: 'import', start: statement.start, end: statement.end });
    else if (statement.type === 'ExportNamedDeclaration' && statement.declaration) {
      const names = statement.declaration.id ? [statement.declaration.id.name] : scopes.getDeclaredVariables(statement.declaration).map((variable) => variable.name);
      for (const name of names) exported.add(name);
      syntax.push({ kind: 'keyword', start: statement.start, end: statement.declaration.start, names });
    } else if (statement.type === 'ExportNamedDeclaration' && !statement.source) {
      const names = statement.specifiers.map((specifier) => specifier.local.name);
      for (const name of names) exported.add(name);
      syntax.push({ kind: 'list', start: statement.start, end: statement.end, names, renamed: statement.specifiers.filter((specifier) => specifier.local.name !== specifier.exported.name).map((specifier) => specifier.local.name) });
    } else if (statement.type.startsWith('Export')) syntax.push({ kind: 'other', start: statement.start, end: statement.end });
  }
  const free = new Set(scopes.globalScope.through.map((reference) => reference.identifier.name));
  const strings = new Set();
  // Each string with the line it is on, to name where a string names a function.
  const texts = [];
  const probed = new Set();
  const computedGlobals = [];
  const globalMembers = new Set();
  walk(program, (node) => {
    if (node.type === 'Literal' && typeof node.value === 'string') {
      strings.add(node.value);
      texts.push({ value: node.value, at: node.start });
    }
    if (node.type === 'UnaryExpression' && node.operator === 'typeof' && node.argument.type === 'Identifier') probed.add(node.argument.name);
    if (node.type === 'MemberExpression' && node.computed && ['globalThis', 'window', 'self'].includes(node.object.name)) computedGlobals.push(source.slice(...node.range));
    if (node.type === 'MemberExpression' && !node.computed && ['globalThis', 'window', 'self'].includes(node.object.name)) globalMembers.add(node.property.name);
  });
  // Top-level declarations, to find the one that declares an exported name.
  const statements = program.body.map((statement) => {
    const declaration = statement.type === 'ExportNamedDeclaration' ? statement.declaration : statement;
    if (!declaration || !['FunctionDeclaration', 'ClassDeclaration', 'VariableDeclaration'].includes(declaration.type)) return null;
    const names = declaration.id ? [declaration.id.name] : scopes.getDeclaredVariables(declaration).map((variable) => variable.name);
    return { start: statement.start, declarationStart: declaration.start, names, keyword: statement !== declaration };
  }).filter(Boolean);
  return { program, declared, rebound, imports, exported, syntax, statements, free, strings, texts, probed, computedGlobals, globalMembers, attach: attachCall(program), lineOf: (at) => source.slice(0, at).split('\n').length };
}

// The module as its scope in the bundle holds it: its import declarations blanked, its `export`
// keywords and lists dropped, and each use of an imported name that its module assigns again
// read where that module keeps it (`live`: such a name to the expression that reads it). Lines
// stay where they were, so a line of the bundle maps back to its file.
export function scopedText(source, facts = moduleFacts(source), live = new Map()) {
  const edits = [];
  for (const part of facts.syntax) {
    if (part.kind === 'other') throw new Error(`only named exports of the module's own bindings are supported: ${source.slice(part.start, part.end)}`);
    edits.push([part.start, part.end, part.kind === 'keyword' ? '' : source.slice(part.start, part.end).replace(/[^\n]/g, '')]);
  }
  for (const entry of facts.imports) {
    const where = live.get(entry.local);
    if (where) for (const [start, end, shorthand] of entry.uses) edits.push([start, end, shorthand ? `${entry.local}: ${where}` : where]);
  }
  let text = '';
  let at = 0;
  for (const [start, end, replacement] of edits.sort((a, b) => a[0] - b[0])) {
    text += source.slice(at, start) + replacement;
    at = end;
  }
  return text + source.slice(at);
}

// Every way the modules' imports and exports break what the bundle needs, as one text each:
// `modules` is [{ file, facts }] in page order. An import must name a module loaded earlier and a
// name that module exports under the same name.
export function bundleFaults(modules) {
  const order = new Map(modules.map(({ file }, at) => [file, at]));
  const byFile = new Map(modules.map((entry) => [entry.file, entry.facts]));
  const faults = [];
  for (const { file, facts } of modules) {
    for (const part of facts.syntax) if (part.kind === 'other') faults.push(`${file}: only named exports of its own bindings are supported`);
    for (const part of facts.syntax) for (const name of part.renamed || []) faults.push(`${file} exports ${name} under another name`);
  }
  for (const { file, facts } of modules) {
    for (const entry of facts.imports) {
      const from = importedFile(file, entry.from);
      if (!from || !order.has(from)) {
        faults.push(`${file} imports from ${entry.from}, which the page does not load as a module`);
        continue;
      }
      if (order.get(from) >= order.get(file)) faults.push(`${file} imports from ${from}, which loads after it; take it as a part that module lends (takenParts, lend)`);
      if (entry.name === null) faults.push(`${file} imports ${from} whole; import its names`);
      else if (entry.name !== entry.local) faults.push(`${file} imports ${entry.name} from ${from} as ${entry.local}; the bundle keeps one name`);
      else if (!byFile.get(from).exported.has(entry.name)) faults.push(`${file} imports ${entry.name} from ${from}, which does not export it`);
      if (entry.assigned) faults.push(`${file} assigns ${entry.local}, which it imports from ${entry.from}; only its own module may`);
    }
  }
  return faults;
}

// Each string of the modules that names a page module's top-level function, as one text each:
// whatever reads the name back reaches that function past the imports, so past the layers and
// past a cycle the imports alone would show. `modules` is [{ file, facts }] in page order;
// `words`: function names that are also words the page writes as text (FUNCTION_WORDS).
export function namedFunctionFaults(modules, words = FUNCTION_WORDS) {
  const order = new Map(modules.map(({ file }, at) => [file, at]));
  const functions = new Map();
  for (const { file, facts } of modules) for (const [name, kind] of facts.declared) if (kind === 'function') functions.set(name, file);
  const faults = [];
  for (const { file, facts } of modules) {
    for (const { value, at } of facts.texts) {
      const owner = functions.get(value);
      if (!owner || words.has(value)) continue;
      const instead = order.get(owner) <= order.get(file) ? 'pass the function itself' : `take it as a part ${owner} lends (takenParts, lend)`;
      faults.push(`${file}:${facts.lineOf(at)} names ${value} of ${owner} in a string; ${instead}`);
    }
  }
  return faults;
}

// The modules of the page folder in load order, each with its facts; the generated scripts are
// classic and stay out.
export function readModules(uiFolder, files = pageScripts(uiFolder)) {
  return files.filter((file) => !isGenerated(file)).map((file) => {
    const source = readFileSync(join(uiFolder, file), 'utf8');
    return { file, source, facts: moduleFacts(source) };
  });
}
