// @apidevtools/swagger-parser's reading of an OpenAPI or Swagger file, for the schema import's
// comparison: it validates and dereferences the document, and prints one line of JSON with the
// named schemas that have properties ("definitions" in Swagger 2.0, "components"/"schemas" in
// OpenAPI 3) as tables of columns (a column is nullable unless "required" names it), and each
// property that, once dereferenced, is one of those named schemas or an array of one, as
// "Schema.property>Target".
// Usage: node swagger_oracle.mjs <file.yaml|file.json>
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const SwaggerParser = require('@apidevtools/swagger-parser');

const file = process.argv[2];
await SwaggerParser.validate(file);
const api = await SwaggerParser.dereference(file);
const schemas = api.definitions ?? api.components?.schemas ?? {};
const names = new Map(Object.entries(schemas).map(([name, schema]) => [schema, name]));
const tables = [];
const refs = [];
for (const [name, schema] of Object.entries(schemas)) {
  const properties = schema?.properties;
  if (!properties || typeof properties !== 'object' || Array.isArray(properties)) continue;
  const required = new Set(Array.isArray(schema.required) ? schema.required : []);
  const columns = Object.keys(properties).map((column) => ({ name: column, pk: false, nullable: !required.has(column) }));
  tables.push({ name, columns, foreign: [] });
  for (const [column, property] of Object.entries(properties)) {
    const target = names.get(property) ?? (property?.type === 'array' ? names.get(property.items) : undefined);
    if (target !== undefined) refs.push(`${name}.${column}>${target}`);
  }
}
console.log(JSON.stringify({ tables, refs }));
