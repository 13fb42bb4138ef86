// Tells whether the installed Node.js runs every npm tool the lock file pins: each package's
// `engines.node` range is checked against this Node's version. Prints the packages that need a
// newer Node and exits 1, so scripts/setup can stop before a test fails in a puzzling way.
// Plain CommonJS without newer syntax: it has to run on the very Node it judges.
'use strict';
const fs = require('fs');
const path = require('path');

function parseVersion(text) {
    const match = /^[v=\s]*(\d+|[xX*])(?:\.(\d+|[xX*]))?(?:\.(\d+|[xX*]))?/.exec(text);
    if (!match) return null;
    const part = (value) => (value === undefined || /[xX*]/.test(value) ? null : Number(value));
    return [part(match[1]), part(match[2]), part(match[3])];
}

function compare(a, b) {
    for (let i = 0; i < 3; i++) {
        if (a[i] !== b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

// The lowest version a partial one stands for: "18" is 18.0.0.
const floor = (version) => version.map((part) => part || 0);

function satisfiesComparator(version, comparator) {
    const match = /^(>=|<=|>|<|=|\^|~)?\s*(.*)$/.exec(comparator);
    const operator = match[1] || '=';
    const bound = parseVersion(match[2]);
    if (!bound || bound[0] === null) return true;  // "*", "x": any version
    const low = floor(bound);
    const order = compare(version, low);
    switch (operator) {
        case '>=': return order >= 0;
        case '>': return order > 0;
        case '<': return order < 0;
        case '<=': return order <= 0 || (bound[1] === null && version[0] === bound[0]);
        case '^': return order >= 0 && version[0] === low[0] && (low[0] !== 0 || version[1] === low[1]);
        case '~': return order >= 0 && version[0] === low[0] && (bound[1] === null || version[1] === low[1]);
        default:
            return bound.every((part, i) => part === null || part === version[i]);
    }
}

function satisfies(version, range) {
    return range.split('||').some((alternative) => {
        // "1.2.3 - 2.3.4" is the range from one version to the other.
        const hyphen = /^\s*(\S+)\s+-\s+(\S+)\s*$/.exec(alternative);
        const comparators = hyphen
            ? ['>=' + hyphen[1], '<=' + hyphen[2]]
            : alternative.trim().replace(/(>=|<=|>|<|=|\^|~)\s+/g, '$1').split(/\s+/).filter(Boolean);
        return comparators.every((comparator) => satisfiesComparator(version, comparator));
    });
}

const root = process.argv[2] || path.join(__dirname, '..');
const lock = JSON.parse(fs.readFileSync(path.join(root, 'package-lock.json'), 'utf8'));
const manifest = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8'));
const version = parseVersion(process.versions.node);

// Where Node would find package `name` required from the package at lock path `from`.
function resolve(from, name) {
    for (let at = from; ; at = at.replace(/\/?node_modules\/(@[^/]+\/)?[^/]+$/, '')) {
        const candidate = (at ? at + '/' : '') + 'node_modules/' + name;
        if (lock.packages[candidate]) return candidate;
        if (!at) return null;
    }
}

function reachable(roots) {
    const seen = new Set();
    const stack = roots.map((name) => resolve('', name)).filter(Boolean);
    while (stack.length > 0) {
        const where = stack.pop();
        if (seen.has(where)) continue;
        seen.add(where);
        const entry = lock.packages[where] || {};
        for (const name of Object.keys(Object.assign({}, entry.dependencies, entry.optionalDependencies))) {
            const found = resolve(where, name);
            if (found) stack.push(found);
        }
    }
    return seen;
}

// Packages the tests only load into Chromium as a bundle (package.json "browserOnly") never run
// on this Node, so their engines do not count, nor do those of what only they bring in.
const browserOnly = manifest.browserOnly || [];
const declared = Object.keys(Object.assign({}, manifest.dependencies, manifest.devDependencies));
const onNode = reachable(declared.filter((name) => !browserOnly.includes(name)));
const inBrowserOnly = reachable(browserOnly);
const unmet = [];
for (const [where, entry] of Object.entries(lock.packages || {})) {
    if (inBrowserOnly.has(where) && !onNode.has(where)) continue;
    const range = entry.engines && entry.engines.node;
    if (typeof range !== 'string' || satisfies(version, range)) continue;
    const name = where === '' ? 'this project' : where.replace(/^.*node_modules\//, '');
    unmet.push(`${name} ${entry.version || ''} needs Node.js ${range}`.replace(/\s+/g, ' '));
}
if (unmet.length > 0) {
    process.stderr.write(`Node.js ${process.versions.node} is too old for the npm test tools:\n  ` +
        unmet.join('\n  ') + '\n');
    process.exit(1);
}
