'use strict';

// The page's modules attach here, first of all, with the functions they offer through the
// registry. A module imports what it uses from the modules loaded before it; a module loaded
// later is not there yet when an earlier one runs, so what an earlier module takes from a later
// one that does not build on it, it asks for here (`provided`, `pageFunction`); what it takes
// from a module that builds on it, that module lends it (`takenParts`, `lend`). The page test
// holds every module's imports and look-ups to what its source really uses.

const scriptRegistry = {
  // Script name to the names it offers.
  attached: new Map(),
  // Provided or shared name to the script that attached with it.
  owners: new Map(),
  // Provided function name to the function.
  functions: new Map(),
};

// `provides`: the functions the module offers to look-ups by name, written as `{ name, ... }`
// (function declarations are hoisted, so the call may open the module). `shares`: the names a
// script the build generates leaves in the page's scope; such a script is not a module, so
// nothing can import them and the modules ask whether they are there instead.
export function attach(script, { provides = {}, shares = [] } = {}) {
  if (scriptRegistry.attached.has(script)) throw new Error(`the script ${script} is attached twice`);
  for (const name of [...Object.keys(provides), ...shares]) {
    const owner = scriptRegistry.owners.get(name);
    if (owner) throw new Error(`${name} is offered by both ${owner} and ${script}`);
  }
  for (const [name, value] of Object.entries(provides)) {
    if (typeof value !== 'function') throw new Error(`${script} provides ${name}, which is not a function`);
    scriptRegistry.functions.set(name, value);
    scriptRegistry.owners.set(name, script);
  }
  for (const name of shares) scriptRegistry.owners.set(name, script);
  scriptRegistry.attached.set(script, [...Object.keys(provides), ...shares]);
}

// Whether a script on the page offers the name: how a script asks for a part that a later
// feature brings, which is simply absent until that script is on the page.
export function provided(name) {
  return scriptRegistry.owners.has(name);
}

// A provided function by name, or null while no script on the page provides it.
export function pageFunction(name) {
  return scriptRegistry.functions.get(name) || null;
}

// The timing overlay times a provided function by replacing it. The registry's entry and the
// page's global binding of that name both take the replacement, so callers by name and callers
// that looked the function up here both pass through it.
export function replaceProvided(name, replace) {
  const original = scriptRegistry.functions.get(name);
  if (!original) return false;
  const replacement = replace(original);
  scriptRegistry.functions.set(name, replacement);
  globalThis[name] = replacement;
  return true;
}

// What a module takes from the layers above it: a record of the functions it calls, each null
// until the module above that brings it lends it (`lend`) while it loads. The dependency then
// points the way the layers do, from the lender to the taker, as an import shows it; a part no
// module lent stays null and the taker does without it.
export function takenParts(names) {
  return Object.seal({ ...names });
}

export function lend(parts, lent) {
  for (const [name, value] of Object.entries(lent)) {
    if (!Object.hasOwn(parts, name)) throw new Error(`${name} is not a part its module takes`);
    if (parts[name]) throw new Error(`${name} is lent twice`);
    if (typeof value !== 'function') throw new Error(`${name} is lent as no function`);
    parts[name] = value;
  }
}
