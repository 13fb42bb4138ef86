// Times the general-purpose layered layouts elkjs and dagre on the graphs that
// layout_benchmark.cpp writes (QUAV_LAYOUT_GRAPHS=<folder>), so that Ruvek's own layout can be
// compared with them on the same boxes and lines.
//
//   node bench/layout_baselines.mjs <folder> [--runs N] [--timeout-ms T]
//
// Prints one line per graph and library: boxes, lines, median milliseconds of N runs. A library
// whose first run exceeds the timeout is reported with that single run.
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import ELK from "elkjs/lib/elk.bundled.js";
import dagre from "@dagrejs/dagre";

const args = process.argv.slice(2);
const folder = args[0];
if (!folder) {
  console.error("usage: node bench/layout_baselines.mjs <folder> [--runs N] [--timeout-ms T]");
  process.exit(2);
}
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? Number(args[at + 1]) : fallback;
};
const runs = option("--runs", 3);
const timeoutMs = option("--timeout-ms", 120000);

const elk = new ELK();

async function elkLayout(graph) {
  await elk.layout({
    id: "root",
    layoutOptions: { "elk.algorithm": "layered", "elk.direction": "RIGHT" },
    children: graph.nodes.map((n) => ({ id: n.id, width: n.width, height: n.height })),
    edges: graph.edges.map((e, i) => ({ id: `e${i}`, sources: [e.source], targets: [e.target] })),
  });
}

async function dagreLayout(graph) {
  const g = new dagre.graphlib.Graph();
  g.setGraph({ rankdir: "LR", nodesep: 50, ranksep: 110 });
  g.setDefaultEdgeLabel(() => ({}));
  for (const n of graph.nodes) g.setNode(n.id, { width: n.width, height: n.height });
  for (const e of graph.edges) g.setEdge(e.source, e.target);
  dagre.layout(g);
}

async function time(run, graph) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    await run(graph);
    const ms = performance.now() - start;
    times.push(ms);
    if (ms > timeoutMs) break;
  }
  times.sort((a, b) => a - b);
  return { median: times[Math.floor(times.length / 2)], count: times.length };
}

const files = readdirSync(folder).filter((f) => f.endsWith(".json")).sort();
for (const file of files) {
  const graph = JSON.parse(readFileSync(join(folder, file), "utf8"));
  for (const [name, run] of [["elkjs", elkLayout], ["dagre", dagreLayout]]) {
    const { median, count } = await time(run, graph);
    console.log(
      `${file}\t${name}\tboxes ${graph.nodes.length}\tlines ${graph.edges.length}\t${median.toFixed(1)} ms\t(${count} runs)`,
    );
  }
}
