// The floor for bench/run descriptions' API reading: @apidevtools/swagger-parser parsing the
// description file, and dereferencing it, beside JSON.parse of its text alone; the best of three
// each, in milliseconds (-1 when it failed). Prints one JSON object.
import { readFileSync } from 'node:fs';
import SwaggerParser from '@apidevtools/swagger-parser';

const file = process.argv[2];

async function best(work) {
  let least = Infinity;
  for (let round = 0; round < 3; round++) {
    const start = performance.now();
    await work();
    least = Math.min(least, performance.now() - start);
  }
  return least;
}

const json_ms = await best(async () => JSON.parse(readFileSync(file, 'utf8')));
const parse_ms = await best(async () => SwaggerParser.parse(file));
// A chain of references hundreds of schemas deep overflows the dereferencer's stack: reported as -1.
let dereference_ms = -1;
try {
  dereference_ms = await best(async () => SwaggerParser.dereference(file));
} catch (error) {
  console.error(`swagger-parser could not dereference the description: ${error.message}`);
}
console.log(JSON.stringify({ json_ms, parse_ms, dereference_ms }));
