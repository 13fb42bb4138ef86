// Times pptxgenjs writing the decks that bench/slide_pictures.mjs drew (one {deck, slides} JSON
// file per model in <folder>): the same slides as Ruvek's writer makes, a title, a subtitle when
// there is one, the picture fitted below them and a footer, written to a buffer.
//
//   node bench/pptx_baselines.mjs <folder> [--runs N]
//
// Prints one JSON line: {"<deck file>": median ms, ...}.
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import PptxGenJS from "pptxgenjs";

const args = process.argv.slice(2);
const folder = args[0];
if (!folder) {
  console.error("usage: node bench/pptx_baselines.mjs <folder> [--runs N]");
  process.exit(2);
}
const runsAt = args.indexOf("--runs");
const runs = runsAt >= 0 ? Number(args[runsAt + 1]) : 5;
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Inches, as pptxgenjs measures: the same 13.333 × 7.5 slide and boxes as the deck writer's EMU.
const EMU = 914400;
const box = (top, height) => ({ x: 457200 / EMU, y: top / EMU, w: 11277600 / EMU, h: height / EMU });

async function write({ deck, slides }) {
  const pptx = new PptxGenJS();
  pptx.layout = "LAYOUT_WIDE";
  slides.forEach((slide, i) => {
    const page = pptx.addSlide();
    page.addText(slide.title, { ...box(457200, 640080), fontSize: 28, bold: true, color: "1B1B1F", fontFace: "Segoe UI" });
    const subtitle = slide.subtitle !== "";
    if (subtitle) page.addText(slide.subtitle, { ...box(1097280, 365760), fontSize: 14, color: "4A4D5A", fontFace: "Segoe UI" });
    const top = subtitle ? 1554480 : 1188720;
    const height = subtitle ? 4526280 : 4892040;
    const scale = Math.min(11277600 / Math.max(slide.width, 1), height / Math.max(slide.height, 1));
    const cx = Math.trunc(scale * slide.width);
    const cy = Math.trunc(scale * slide.height);
    page.addImage({ data: slide.png, x: (457200 + Math.trunc((11277600 - cx) / 2)) / EMU, y: (top + Math.trunc((height - cy) / 2)) / EMU, w: cx / EMU, h: cy / EMU });
    page.addText(`${deck}   ·   ${i + 1} / ${slides.length}`, { ...box(6172200, 320040), fontSize: 10, color: "8A8D99", fontFace: "Segoe UI" });
  });
  return pptx.write({ outputType: "nodebuffer" });
}

const out = {};
for (const name of readdirSync(folder).filter((file) => file.endsWith(".json")).sort()) {
  const deck = JSON.parse(readFileSync(join(folder, name), "utf8"));
  await write(deck);
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    await write(deck);
    times.push(performance.now() - start);
  }
  out[name.replace(/\.json$/, "")] = median(times);
}
console.log(JSON.stringify(out));
