// @dbml/core's reading of a DBML file, for the schema import's comparison: prints one JSON
// object with the tables (schema, name, columns with their primary-key and not-null flags), the
// references (many side first) and the file exported by @dbml/core as PostgreSQL DDL.
// Usage: node dbml_oracle.mjs <file.dbml>
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { Parser, ModelExporter } = require('@dbml/core');

const text = readFileSync(process.argv[2], 'utf8');
const database = new Parser().parse(text, 'dbml');
const tables = [];
const refs = [];
const actions = [];
const named = (schema, table) => `${schema && schema !== 'public' ? `${schema}.` : ''}${table}`;
const aliases = new Map();
for (const schema of database.schemas) {
  for (const table of schema.tables) if (table.alias) aliases.set(table.alias, named(schema.name, table.name));
}
for (const schema of database.schemas) {
  for (const table of schema.tables) {
    const keys = new Set(table.fields.filter((field) => field.pk).map((field) => field.name));
    for (const index of table.indexes || []) {
      if (index.pk) for (const column of index.columns) keys.add(column.value);
    }
    tables.push({
      schema: schema.name === 'public' ? '' : schema.name,
      name: table.name,
      // A primary key refuses nulls whether or not it says so.
      columns: table.fields.map((field) => ({
        name: field.name,
        pk: keys.has(field.name),
        not_null: Boolean(field.not_null) || keys.has(field.name),
        // What else the field says, as words: for the export's check.
        facts: [
          ...(field.pk ? ['pk'] : []),
          ...(field.not_null ? ['not null'] : []),
          ...(field.unique ? ['unique'] : []),
          ...(field.increment ? ['increment'] : []),
          ...(field.dbdefault ? [`default ${field.dbdefault.type} ${field.dbdefault.value}`] : []),
        ],
      })),
      // The key's columns in its own order, and each unique index's.
      key: (table.indexes || []).filter((index) => index.pk).flatMap((index) => index.columns.map((c) => c.value)),
      unique: (table.indexes || []).filter((index) => index.unique).map((index) => index.columns.map((c) => c.value)),
    });
  }
  for (const ref of schema.refs) {
    const [a, b] = ref.endpoints;
    // The many side refers to the one side; a one-to-one keeps the written order.
    const [from, to] = a.relation === '1' && b.relation === '*' ? [b, a] : [a, b];
    const name = (end) => aliases.get(end.tableName) ?? named(end.schemaName, end.tableName);
    from.fieldNames.forEach((field, i) => refs.push(`${name(from)}.${field}>${name(to)}.${to.fieldNames[i]}`));
    actions.push(`${name(from)}.${from.fieldNames.join(',')}>${name(to)}.${to.fieldNames.join(',')}` +
      (ref.onDelete ? ` delete: ${ref.onDelete}` : '') + (ref.onUpdate ? ` update: ${ref.onUpdate}` : ''));
  }
}
console.log(JSON.stringify({ tables, refs, actions, postgres: ModelExporter.export(database, 'postgres') }));
