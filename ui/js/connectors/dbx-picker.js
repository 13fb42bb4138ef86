'use strict';

// The Databricks object picker: the connection's catalogs as a tree whose schemas and tables load
// when a row is opened, a filter over what is loaded, and a search of the whole workspace. A
// picked catalog or schema covers everything below it, so the picks stay a short list of
// the largest pieces chosen.

import { attach } from '../registry.js';
import { h, toast } from '../base/dom.js';
import { call } from '../base/backend.js';

attach('connectors/dbx-picker');

const DBX_PICKER_TABLES_SHOWN = 400;
const DBX_PICKER_FILTER_DELAY = 120;

// "c:main", "s:main.sales", "t:main.sales.orders": kind letter and lower-cased dotted path.
function dbxPickKey(kind, path) {
  return `${kind}:${String(path).toLowerCase()}`;
}

function dbxKeyPath(key) {
  return key.slice(2);
}

// The keys strictly above a key: its schema and catalog.
function dbxKeyParents(key) {
  const parts = dbxKeyPath(key).split('.');
  const parents = [];
  if (key.startsWith('t:') && parts.length >= 3) parents.push(dbxPickKey('s', parts.slice(0, 2).join('.')));
  if ((key.startsWith('t:') || key.startsWith('s:')) && parts.length >= 2) parents.push(dbxPickKey('c', parts[0]));
  return parents;
}

function dbxKeyIsBelow(child, parent) {
  return dbxKeyParents(child).includes(parent);
}

function dbxPlural(count, word) {
  return `${count} ${word}${count === 1 ? '' : 's'}`;
}

// `catalogs`: the connection's catalog records; `warehouse()`: the chosen warehouse id;
// `initial`: {catalogs, schemas, tables} picked before.
export function dbxPicker({ catalogs, warehouse, initial }) {
  const picked = new Set();
  for (const name of initial?.catalogs || []) picked.add(dbxPickKey('c', name));
  for (const name of initial?.schemas || []) picked.add(dbxPickKey('s', name));
  for (const name of initial?.tables || []) picked.add(dbxPickKey('t', name));
  const expanded = new Set();
  const loaded = new Map(); // path -> items | 'loading' | { error }
  let search = null; // null | 'loading' | { error } | items
  let filterTimer = null;

  const filter = h('input', {
    type: 'search',
    class: 'dbx-filter',
    placeholder: 'Filter loaded names, or search all tables',
    'aria-label': 'Filter catalogs, schemas and tables',
  });
  const searchButton = h('button', { type: 'button', class: 'btn', onclick: () => searchAll() }, 'Search all');
  const summary = h('div', { class: 'dbx-picked hint' });
  const results = h('div', { class: 'dbx-search' });
  const tree = h('div', { class: 'dbx-tree', role: 'tree' });
  const element = h(
    'div',
    { class: 'dbx-picker' },
    h('div', { class: 'path-row' }, filter, searchButton),
    summary,
    results,
    tree,
  );

  filter.addEventListener('input', () => {
    clearTimeout(filterTimer);
    filterTimer = setTimeout(render, DBX_PICKER_FILTER_DELAY);
  });
  filter.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || event.isComposing) return;
    event.preventDefault();
    searchAll();
  });

  function covered(key) {
    return dbxKeyParents(key).some((parent) => picked.has(parent));
  }

  function pickedBelow(key) {
    let count = 0;
    for (const other of picked) if (dbxKeyIsBelow(other, key)) count += 1;
    return count;
  }

  function toggle(key, on) {
    if (on) {
      picked.add(key);
      for (const other of [...picked]) if (dbxKeyIsBelow(other, key)) picked.delete(other);
    } else {
      picked.delete(key);
    }
    render();
  }

  async function load(path, command, args) {
    const known = loaded.get(path);
    // Loaded or on its way; a failed load is asked for again.
    if (known === 'loading' || Array.isArray(known)) return;
    loaded.set(path, 'loading');
    render();
    try {
      loaded.set(path, await call(command, args));
    } catch (error) {
      loaded.set(path, { error: String(error?.message || error) });
    }
    render();
  }

  function expand(path, open) {
    if (!open) {
      expanded.delete(path);
      render();
      return;
    }
    expanded.add(path);
    const [catalog, schema] = path.split('.');
    if (schema === undefined) load(path, 'dbx_schemas', { catalog });
    else load(path, 'dbx_tables', { catalog, schema });
    render();
  }

  async function searchAll() {
    const text = filter.value.trim();
    if (text.length < 2) return toast('Type at least two characters to search');
    const chosen = warehouse();
    if (!chosen) return toast('Choose a SQL warehouse to search the whole workspace');
    search = 'loading';
    render();
    try {
      search = await call('dbx_search', { warehouse: chosen, text });
    } catch (error) {
      search = { error: String(error?.message || error) };
    }
    render();
  }

  function box(key) {
    const isCovered = covered(key);
    const input = h('input', { type: 'checkbox', 'data-key': key });
    input.checked = isCovered || picked.has(key);
    input.disabled = isCovered;
    input.addEventListener('change', () => toggle(key, input.checked));
    return input;
  }

  function row(key, label, { depth, path = null, detail = '' }) {
    const count = picked.has(key) ? 0 : pickedBelow(key);
    const twisty = path
      ? h(
          'button',
          {
            type: 'button',
            class: 'dbx-twisty',
            'aria-expanded': String(expanded.has(path)),
            'aria-label': `${expanded.has(path) ? 'Collapse' : 'Expand'} ${label}`,
            onclick: () => expand(path, !expanded.has(path)),
          },
          expanded.has(path) ? '▾' : '▸',
        )
      : h('span', { class: 'dbx-twisty' });
    return h(
      'div',
      { class: `dbx-row depth-${depth}`, role: 'treeitem', 'data-row': key },
      twisty,
      h('label', {}, box(key), h('span', { class: 'dbx-name' }, label)),
      detail ? h('span', { class: 'hint' }, detail) : null,
      count ? h('span', { class: 'dbx-count' }, `${count} picked`) : null,
    );
  }

  function stateRow(text, depth) {
    return h('div', { class: `dbx-row dbx-state depth-${depth}` }, text);
  }

  function tableType(item) {
    return item.table_type ? String(item.table_type).toLowerCase().replaceAll('_', ' ') : '';
  }

  function renderSearch() {
    if (search === null) return results.replaceChildren();
    const close = h('button', { type: 'button', class: 'link', onclick: () => { search = null; render(); } }, 'Close');
    const body = [];
    if (search === 'loading') body.push(stateRow('Searching…', 0));
    else if (search.error) body.push(stateRow(search.error, 0));
    else if (!search.length) body.push(stateRow('No tables match.', 0));
    else for (const item of search) body.push(row(dbxPickKey('t', item.full_name), item.full_name, { depth: 0, detail: tableType(item) }));
    results.replaceChildren(h('div', { class: 'dbx-search-head' }, h('strong', {}, 'Workspace search'), close), ...body);
  }

  function renderSummary() {
    const counts = { c: 0, s: 0, t: 0 };
    for (const key of picked) counts[key[0]] += 1;
    const parts = [];
    if (counts.c) parts.push(dbxPlural(counts.c, 'catalog'));
    if (counts.s) parts.push(dbxPlural(counts.s, 'schema'));
    if (counts.t) parts.push(dbxPlural(counts.t, 'table'));
    if (!parts.length) return summary.replaceChildren('Tick catalogs, schemas or single tables to import.');
    const clear = h('button', { type: 'button', class: 'link', onclick: () => { picked.clear(); render(); } }, 'Clear');
    summary.replaceChildren(`Importing ${parts.join(', ')} `, clear);
  }

  function itemsOf(path) {
    const items = loaded.get(path);
    return Array.isArray(items) ? items : [];
  }

  function renderTree() {
    const needle = filter.value.trim().toLowerCase();
    const matches = (name) => String(name).toLowerCase().includes(needle);
    const rows = [];
    for (const catalog of catalogs || []) {
      const catalogPath = String(catalog.name).toLowerCase();
      const schemas = itemsOf(catalogPath);
      const catalogMatches = !needle || matches(catalog.name);
      const schemaShown = (schema) => {
        const schemaPath = `${catalogPath}.${String(schema.name).toLowerCase()}`;
        return matches(schema.name) || itemsOf(schemaPath).some((table) => matches(table.name));
      };
      if (needle && !catalogMatches && !schemas.some(schemaShown)) continue;
      rows.push(row(dbxPickKey('c', catalog.name), catalog.name, { depth: 0, path: catalogPath }));
      if (!expanded.has(catalogPath)) continue;
      const schemaState = loaded.get(catalogPath);
      if (schemaState === 'loading') rows.push(stateRow('Loading schemas…', 1));
      else if (schemaState?.error) rows.push(stateRow(schemaState.error, 1));
      for (const schema of schemas) {
        const schemaPath = `${catalogPath}.${String(schema.name).toLowerCase()}`;
        const schemaMatches = !needle || catalogMatches || matches(schema.name);
        if (needle && !catalogMatches && !schemaShown(schema)) continue;
        rows.push(row(dbxPickKey('s', schemaPath), schema.name, { depth: 1, path: schemaPath }));
        if (!expanded.has(schemaPath)) continue;
        const tableState = loaded.get(schemaPath);
        if (tableState === 'loading') rows.push(stateRow('Loading tables…', 2));
        else if (tableState?.error) rows.push(stateRow(tableState.error, 2));
        const tables = itemsOf(schemaPath).filter((table) => schemaMatches || matches(table.name));
        for (const table of tables.slice(0, DBX_PICKER_TABLES_SHOWN)) {
          rows.push(row(dbxPickKey('t', `${schemaPath}.${table.name}`), table.name, { depth: 2, detail: tableType(table) }));
        }
        if (tables.length > DBX_PICKER_TABLES_SHOWN) {
          rows.push(stateRow(`+ ${tables.length - DBX_PICKER_TABLES_SHOWN} more: refine the search`, 2));
        }
      }
    }
    if (!rows.length) {
      rows.push(stateRow(needle ? 'Nothing loaded matches. Expand a catalog, or use Search all.' : 'No catalogs visible to this sign-in.', 0));
    }
    tree.replaceChildren(...rows);
  }

  function render() {
    renderSummary();
    renderSearch();
    renderTree();
  }

  // Earlier picks are shown where they are: their catalogs and schemas open and loaded.
  for (const key of picked) {
    for (const parent of dbxKeyParents(key).reverse()) {
      const path = dbxKeyPath(parent);
      if (!expanded.has(path)) expand(path, true);
    }
  }
  render();

  return {
    element,
    value() {
      const value = { catalogs: [], schemas: [], tables: [] };
      for (const key of picked) {
        if (key.startsWith('c:')) value.catalogs.push(dbxKeyPath(key));
        else if (key.startsWith('s:')) value.schemas.push(dbxKeyPath(key));
        else value.tables.push(dbxKeyPath(key));
      }
      return value;
    },
    destroy() {
      clearTimeout(filterTimer);
    },
  };
}
