// @apidevtools/swagger-parser's reading of OpenAPI and Swagger files, for the schema import's
// comparison: it validates and dereferences each document and prints one line of JSON, an entry
// per file in the order given: the named schemas that have properties ("definitions" in Swagger
// 2.0, "components"/"schemas" in OpenAPI 3) as tables of columns (a column is nullable unless
// "required" names it), and each property that, once dereferenced, is one of those tables or an
// array of one, as "Schema.property>Target"; or {"error"} when swagger-parser refuses the file.
// Usage: node swagger_oracle.mjs <file.yaml|file.json>...
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const SwaggerParser = require('@apidevtools/swagger-parser');

const isTable = (schema) => schema && typeof schema.properties === 'object' && !Array.isArray(schema.properties);

async function read(file) {
  await SwaggerParser.validate(file);
  const api = await SwaggerParser.dereference(file);
  const named = Object.entries(api.definitions ?? api.components?.schemas ?? {});
  // A $ref with sibling keywords (a description, say) dereferences to a merged copy of its
  // target, which still shares the target's objects: that is how such a copy is told apart.
  const tableOf = (value) =>
    isTable(value) ? named.find(([, schema]) => schema === value || (isTable(schema) && schema.properties === value.properties))?.[0] : undefined;
  // An array reached through a named array schema is a reference of that schema, not of the property.
  const namedArray = (value) => named.some(([, schema]) => schema === value || (schema?.items !== undefined && schema.items === value.items));
  const tables = [];
  const refs = [];
  for (const [name, schema] of named) {
    if (!isTable(schema)) continue;
    const required = new Set(Array.isArray(schema.required) ? schema.required : []);
    const columns = Object.keys(schema.properties).map((column) => ({ name: column, pk: false, nullable: !required.has(column) }));
    tables.push({ name, columns, foreign: [] });
    for (const [column, property] of Object.entries(schema.properties)) {
      const target = tableOf(property) ?? (property?.type === 'array' && !namedArray(property) ? tableOf(property.items) : undefined);
      if (target !== undefined) refs.push(`${name}.${column}>${target}`);
    }
  }
  return { tables, refs };
}

const out = [];
for (const file of process.argv.slice(2)) {
  try {
    out.push(await read(file));
  } catch (error) {
    out.push({ error: String(error.message || error).split('\n')[0] });
  }
}
console.log(JSON.stringify(out));
