// fast-xml-parser on the draw.io text of the stress view, beside our reader and writer: its
// parse of the text into objects (attributes kept) and its builder turning those objects back
// into XML. Prints one JSON line of MB/s. Usage: node bench/drawio_baselines.mjs FILE
import { readFileSync } from 'node:fs';
import { XMLParser, XMLBuilder } from 'fast-xml-parser';

const text = readFileSync(process.argv[2], 'utf8');
const bytes = Buffer.byteLength(text);
const options = { ignoreAttributes: false, attributeNamePrefix: '@_', preserveOrder: true };

function timed(run, rounds = 5) {
  run(); // warm the JIT
  const times = [];
  for (let i = 0; i < rounds; i += 1) {
    const start = process.hrtime.bigint();
    run();
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

const parser = new XMLParser(options);
let parsed;
const parseMs = timed(() => { parsed = parser.parse(text); });
const builder = new XMLBuilder(options);
let built = '';
const buildMs = timed(() => { built = builder.build(parsed); });
console.log(JSON.stringify({
  bytes,
  parse_ms: parseMs,
  parse_MB_s: bytes / 1e6 / (parseMs / 1e3),
  build_ms: buildMs,
  build_MB_s: Buffer.byteLength(built) / 1e6 / (buildMs / 1e3),
}));
