'use strict';

// The page's scripts attach here, first of all, with what they offer the others and what they
// take from them. The scripts still share the page's one scope and call each other by name, but
// no script guesses at another's names any more: a part that another script brings is asked for
// here (`provided`, `pageFunction`), and the page test holds every script's declaration to what
// its source really uses, so a name that one script takes from another without saying so fails
// there instead of surfacing as a silent no-op on one page.

const scriptRegistry = {
  // Script name to the names it uses.
  attached: new Map(),
  // Provided or shared name to the script that attached with it.
  owners: new Map(),
  // Provided function name to the function.
  functions: new Map(),
};

// `uses`: the names the script takes from other scripts. `provides`: the functions it offers,
// written as `{ name, ... }` (function declarations are hoisted, so the call may open the
// script). `shares`: the names of its other bindings (records, constants, variables) that
// others read, which cannot be handed over before the script has run.
function attach(script, { uses = [], provides = {}, shares = [] } = {}) {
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
  scriptRegistry.attached.set(script, [...uses]);
}

// Whether a script on the page offers the name: how a script asks for a part that a later
// feature brings, which is simply absent until that script is on the page.
function provided(name) {
  return scriptRegistry.owners.has(name);
}

// A provided function by name, or null while no script on the page provides it.
function pageFunction(name) {
  return scriptRegistry.functions.get(name) || null;
}

// The timing overlay times a provided function by replacing it. The registry's entry and the
// page's global binding of that name both take the replacement, so callers by name and callers
// that looked the function up here both pass through it.
function replaceProvided(name, replace) {
  const original = scriptRegistry.functions.get(name);
  if (!original) return false;
  const replacement = replace(original);
  scriptRegistry.functions.set(name, replacement);
  globalThis[name] = replacement;
  return true;
}

// Every name a script uses that no script on the page offers, as "name (used by script)".
function unprovidedNames() {
  const missing = [];
  for (const [script, uses] of scriptRegistry.attached) {
    for (const name of uses) if (!scriptRegistry.owners.has(name)) missing.push(`${name} (used by ${script})`);
  }
  return missing;
}

// Once every script has run, each use must have found its provider; the page test reads the
// same list, so a page that is missing one fails there too.
document.addEventListener('DOMContentLoaded', () => {
  const missing = unprovidedNames();
  if (missing.length) console.error(`page scripts use names no script offers: ${missing.join(', ')}`);
});
