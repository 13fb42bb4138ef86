// js-yaml's reading of an OpenAPI or Swagger YAML file, for the schema import's comparison:
// prints the document as JSON text and the names of the schemas that have properties (those of
// "components"/"schemas", or of "definitions" in Swagger 2.0), in byte order.
// Usage: node oas_oracle.mjs <file.yaml>
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const yaml = require('js-yaml');

const document = yaml.load(readFileSync(process.argv[2], 'utf8'));
const schemas = document.definitions ?? document.components?.schemas ?? {};
const names = Object.keys(schemas)
  .filter((name) => schemas[name] && typeof schemas[name].properties === 'object' && !Array.isArray(schemas[name].properties))
  .sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)));
console.log(JSON.stringify({ json: JSON.stringify(document), names }));
