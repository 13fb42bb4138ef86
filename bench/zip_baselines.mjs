// Times jszip writing and reading the members that visio_zip_benchmark.cpp writes
// (QUAV_ZIP_MEMBERS=<folder>): the same files, deflated at level 6 as Ruvek's writer does.
//
//   node bench/zip_baselines.mjs <folder> [--runs N]
//
// Prints one JSON line: {"write_ms": median, "read_ms": median, "bytes": total member bytes}.
import { readFileSync, readdirSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { performance } from "node:perf_hooks";
import JSZip from "jszip";

const args = process.argv.slice(2);
const folder = args[0];
if (!folder) {
  console.error("usage: node bench/zip_baselines.mjs <folder> [--runs N]");
  process.exit(2);
}
const runsAt = args.indexOf("--runs");
const runs = runsAt >= 0 ? Number(args[runsAt + 1]) : 5;

function filesBelow(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? filesBelow(path) : [path];
  });
}
const members = filesBelow(folder).map((path) => ({ name: relative(folder, path), data: readFileSync(path) }));
const bytes = members.reduce((total, member) => total + member.data.length, 0);

const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function write() {
  const zip = new JSZip();
  for (const member of members) zip.file(member.name, member.data);
  return zip.generateAsync({ type: "nodebuffer", compression: "DEFLATE", compressionOptions: { level: 6 } });
}

async function read(archive) {
  const zip = await JSZip.loadAsync(archive);
  for (const name of Object.keys(zip.files)) await zip.files[name].async("uint8array");
}

const writes = [];
const reads = [];
let archive = await write();
for (let i = 0; i < runs; i++) {
  let start = performance.now();
  archive = await write();
  writes.push(performance.now() - start);
  start = performance.now();
  await read(archive);
  reads.push(performance.now() - start);
}
console.log(JSON.stringify({ write_ms: median(writes), read_ms: median(reads), bytes }));
