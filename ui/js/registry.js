'use strict';

// The page's modules attach here, first of all. A module imports what it uses from the modules
// loaded before it; what it takes from a module loaded later, which builds on it, that module
// lends it as it loads (`takenParts`, `lend`), so the import points down and no function is ever
// named by a string. The page test holds every module's imports to what its source really uses.

export const scriptRegistry = {
  // Script name to the names it shares.
  attached: new Map(),
  // Shared name to the script that attached with it.
  owners: new Map(),
  // Every record of parts a module takes, so that the page test can see each was lent.
  taken: [],
};

// `shares`: the names a script the build generates leaves in the page's scope; such a script is
// not a module, so nothing can import them and the modules ask whether they are there instead.
export function attach(script, { shares = [] } = {}) {
  if (scriptRegistry.attached.has(script)) throw new Error(`the script ${script} is attached twice`);
  for (const name of shares) {
    const owner = scriptRegistry.owners.get(name);
    if (owner) throw new Error(`${name} is shared by both ${owner} and ${script}`);
  }
  for (const name of shares) scriptRegistry.owners.set(name, script);
  scriptRegistry.attached.set(script, [...shares]);
}

// Whether a generated script on the page shares the name.
export function provided(name) {
  return scriptRegistry.owners.has(name);
}

// The timing overlay's hook, lent by it as it loads. A function the overlay times passes its work
// through `timed` under its row's key, so every caller of it is timed; until the overlay is there,
// or while it measures nothing, the work simply runs.
export const timingParts = takenParts({ time: null });

export function timed(key, work) {
  return timingParts.time ? timingParts.time(key, work) : work();
}

// What a module takes from the layers above it: a record of the functions it calls, each null
// until the module above that brings it lends it (`lend`) while it loads. The dependency then
// points the way the layers do, from the lender to the taker, as an import shows it; a part no
// module lent stays null and the taker does without it.
export function takenParts(names) {
  const parts = Object.seal({ ...names });
  scriptRegistry.taken.push(parts);
  return parts;
}

export function lend(parts, lent) {
  for (const [name, value] of Object.entries(lent)) {
    if (!Object.hasOwn(parts, name)) throw new Error(`${name} is not a part its module takes`);
    if (parts[name]) throw new Error(`${name} is lent twice`);
    if (typeof value !== 'function') throw new Error(`${name} is lent as no function`);
    parts[name] = value;
  }
}
