// @apidevtools/swagger-parser's reading of OpenAPI and Swagger files, for the schema import's
// comparison: it validates and dereferences each document and prints one line of JSON, an entry
// per file in the order given: the named schemas that have properties, their own or their allOf
// parts' ("definitions" in Swagger 2.0, "components"/"schemas" in OpenAPI 3), as tables of columns (a column is nullable unless
// "required" names it), and each property that, once dereferenced, is one of those tables or an
// array of one, as "Schema.property>Target"; or {"error"} when swagger-parser refuses the file.
// Usage: node swagger_oracle.mjs <file.yaml|file.json>...
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const SwaggerParser = require('@apidevtools/swagger-parser');

// A schema's properties with those of its allOf parts, in order, the first reading of a name
// kept; a part met again (a cycle, which dereferencing leaves as a shared object) is read once.
const composed = (schema) => {
  const properties = {};
  const required = new Set();
  const seen = new Set();
  const visit = (part) => {
    if (!part || typeof part !== 'object' || seen.has(part)) return;
    seen.add(part);
    if (typeof part.properties === 'object' && !Array.isArray(part.properties))
      for (const [name, property] of Object.entries(part.properties)) if (!(name in properties)) properties[name] = property;
    for (const name of Array.isArray(part.required) ? part.required : []) required.add(name);
    for (const item of Array.isArray(part.allOf) ? part.allOf : []) visit(item);
  };
  visit(schema);
  return { properties, required };
};
const isTable = (schema) => schema && typeof schema === 'object' && Object.keys(composed(schema).properties).length > 0;

async function read(file) {
  await SwaggerParser.validate(file);
  const api = await SwaggerParser.dereference(file);
  const named = Object.entries(api.definitions ?? api.components?.schemas ?? {});
  // A $ref with sibling keywords (a description, say) dereferences to a merged copy of its
  // target, which still shares the target's objects: that is how such a copy is told apart.
  const tableOf = (value) =>
    isTable(value) ? named.find(([, schema]) => schema === value || (value.properties !== undefined && isTable(schema) && schema.properties === value.properties))?.[0] : undefined;
  // An array reached through a named array schema is a reference of that schema, not of the property.
  const namedArray = (value) => named.some(([, schema]) => schema === value || (schema?.items !== undefined && schema.items === value.items));
  const tables = [];
  const refs = [];
  for (const [name, schema] of named) {
    if (!isTable(schema)) continue;
    const { properties, required } = composed(schema);
    const columns = Object.keys(properties).map((column) => ({ name: column, pk: false, nullable: !required.has(column) }));
    tables.push({ name, columns, foreign: [] });
    for (const [column, property] of Object.entries(properties)) {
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
