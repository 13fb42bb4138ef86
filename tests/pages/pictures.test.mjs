// The picture exports and presentation mode in headless Chromium through the real program's
// browser door: what each export sends and saves, what the outside tools make of the files
// (librsvg for the SVG, qpdf and poppler for the PDF, unzip for the deck), and how the page looks
// again afterwards.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startProgram, launchBrowser, openSamplePage, loadGeneratedModel, commandsOf, recordedSoFar, savesInto, clickBox, pixelsOf, differingPixels } from './harness.mjs';

let server;
let browser;

before(async () => {
  server = await startProgram({ env: savesInto(60) });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const samplePage = () => openSamplePage(browser, server.address);

// The path of the toast "Saved {}", once it shows.
async function savedPath(page) {
  const box = page.locator('#toast.show', { hasText: 'Saved ' });
  await box.waitFor();
  return (await box.textContent()).replace(/^Saved /, '');
}

// The path of a "Saved {}" toast other than the one for `previous`, once it shows.
async function savedPathAfter(page, previous) {
  const shown = await page.waitForFunction((before) => {
    const text = document.querySelector('#toast.show')?.textContent || '';
    return text.startsWith('Saved ') && text !== `Saved ${before}` ? text.slice('Saved '.length) : false;
  }, previous);
  return shown.jsonValue();
}

// A text label holding a password on the open view, through the back end like any edit.
async function addSecretLabel(page) {
  await page.evaluate(async () => {
    await ruvekTest.apply({ op: 'add_element', kind: 'text_label', name: 'password=hunter2;', view: ruvekTest.currentView().id, x: 40, y: -200 });
  });
}

// Each box drawn on the open view and wholly in sight: where it is on the screen and where in
// drawing units (the exported pictures' own units).
async function boxesInSight(page) {
  return page.evaluate(() => {
    const back = document.getElementById('viewport').getScreenCTM().inverse();
    const area = document.getElementById('canvas').getBoundingClientRect();
    const boxes = [];
    for (const node of document.querySelectorAll('#layer-nodes .node[data-id]')) {
      const shape = node.querySelector('.c4-bg, .card-bg');
      if (!shape) continue;
      const r = shape.getBoundingClientRect();
      const inside = r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom;
      // Nothing of the window's own (the minimap, a legend) lies over the middle of the box.
      if (!inside || !node.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2))) continue;
      const a = new DOMPoint(r.left, r.top).matrixTransform(back);
      const b = new DOMPoint(r.right, r.bottom).matrixTransform(back);
      boxes.push({ id: node.dataset.id, screen: { x: r.left, y: r.top, w: r.width, h: r.height }, drawing: { x: a.x, y: a.y, w: b.x - a.x, h: b.y - a.y } });
    }
    return boxes;
  });
}

// The most common colour inside each region of a PNG (the middle of a box: its fill, whatever
// its text).
async function commonColours(page, png, regions) {
  const { width, height, data } = await pixelsOf(page, png);
  return regions.map(({ x, y, w, h }) => {
    const left = Math.round(x + w / 5);
    const top = Math.round(y + h / 5);
    const across = Math.max(1, Math.round((3 * w) / 5));
    const down = Math.max(1, Math.round((3 * h) / 5));
    const counts = new Map();
    let best = null;
    for (let row = Math.max(0, top); row < Math.min(height, top + down); row += 1) {
      for (let column = Math.max(0, left); column < Math.min(width, left + across); column += 1) {
        const i = 4 * (row * width + column);
        const key = ((data[i] >> 3) << 10) | ((data[i + 1] >> 3) << 5) | (data[i + 2] >> 3);
        const entry = counts.get(key) || { n: 0, r: 0, g: 0, b: 0 };
        entry.n += 1;
        entry.r += data[i];
        entry.g += data[i + 1];
        entry.b += data[i + 2];
        counts.set(key, entry);
        if (!best || entry.n > best.n) best = entry;
      }
    }
    return [best.r / best.n, best.g / best.n, best.b / best.n].map(Math.round);
  });
}

// Runs a File menu row as a person would: open the menu, click the row.
async function fileMenu(page, command) {
  await page.click('#file-btn');
  await page.click(`#file-drop [data-cmd="${command}"]`);
}

// The boxes whose colour in an exported picture differs from the canvas, with both colours.
function colourMismatches(boxes, onCanvas, exported) {
  return boxes
    .map((box, i) => ({ id: box.id, canvas: onCanvas[i], exported: exported[i] }))
    .filter((entry) => entry.canvas.some((value, channel) => Math.abs(value - entry.exported[channel]) > 16));
}

// Opens the sample `sample` (the retail one when null) and clicks its view tab named `tab`.
async function openView(page, sample, tab) {
  if (sample) await page.evaluate(async (name) => ruvekTest.setSnapshot(await ruvekTest.invoke('load_sample', { name }), { resetView: true }), sample);
  const exactly = new RegExp(`^${tab.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`);
  await page.locator('#view-tabs .diagram-tab').filter({ has: page.locator('.name', { hasText: exactly }) }).click();
  await page.locator('#view-tabs .diagram-tab.active .name', { hasText: exactly }).waitFor();
}

describe('the boxes of the retail and HR context views in every picture', () => {
  for (const [sample, tab] of [[null, 'System Context'], ['hr-vault', '1 · System context']]) {
    test(`${tab}: the PDF, the SVG through librsvg and the PNG keep each box's fill`, async () => {
      const { page, context, traffic } = await openSamplePage(browser, server.address, {
        viewport: { width: 1440, height: 1100 },
        before: (opened) => opened.addInitScript(() => localStorage.setItem('quav-studio-minimap', '0')),
      });
      await openView(page, sample, tab);
      await page.mouse.move(1, 1);
      const boxes = await boxesInSight(page);
      assert.ok(boxes.length >= 3, `boxes in sight: ${boxes.length}`);
      const onCanvas = await commonColours(page, await page.screenshot(), boxes.map((box) => box.screen));

      await fileMenu(page, 'export-pdf');
      await page.click('#dialog [data-action="save-pdf"]');
      const pdf = await savedPathAfter(page, null);
      const sent = traffic.filter((entry) => entry.command === 'save_pdf').at(-1).args.svg;
      const [vx, vy, vw, vh, ax, ay, aw, ah] = /<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" viewBox="([-\d.]+) ([-\d.]+) ([\d.]+) ([\d.]+)" x="([\d.]+)" y="([\d.]+)" width="([\d.]+)" height="([\d.]+)"/.exec(sent).slice(1).map(Number);
      const k = Math.min(aw / vw, ah / vh);
      const dpi = 144 / 72;
      const onPage = (box) => ({
        x: (ax + (aw - vw * k) / 2 + (box.drawing.x - vx) * k) * dpi,
        y: (ay + (ah - vh * k) / 2 + (box.drawing.y - vy) * k) * dpi,
        w: box.drawing.w * k * dpi,
        h: box.drawing.h * k * dpi,
      });
      const pdfPicture = join(server.work, `${tab.replace(/\W+/g, '-')}-pdf`);
      execFileSync('pdftoppm', ['-png', '-r', '144', '-singlefile', pdf, pdfPicture]);
      const inPdf = await commonColours(page, readFileSync(`${pdfPicture}.png`), boxes.map(onPage));
      assert.deepEqual(colourMismatches(boxes, onCanvas, inPdf), [], 'PDF');

      await fileMenu(page, 'export-svg');
      const svgFile = await savedPathAfter(page, pdf);
      const svg = readFileSync(svgFile, 'utf8');
      const [sx, sy, sw, , width] = /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" viewBox="([-\d.]+) ([-\d.]+) ([\d.]+) ([\d.]+)" width="(\d+)"/.exec(svg).slice(1).map(Number);
      const inPicture = (scale) => (box) => ({
        x: (box.drawing.x - sx) * (width / sw) * scale,
        y: (box.drawing.y - sy) * (width / sw) * scale,
        w: box.drawing.w * (width / sw) * scale,
        h: box.drawing.h * (width / sw) * scale,
      });
      const drawn = `${svgFile}.png`;
      execFileSync('rsvg-convert', ['-o', drawn, svgFile]);
      const inSvg = await commonColours(page, readFileSync(drawn), boxes.map(inPicture(1)));
      assert.deepEqual(colourMismatches(boxes, onCanvas, inSvg), [], 'SVG through librsvg');

      // The PNG, as the slides of a deck are drawn: the same picture at scale 2.
      await fileMenu(page, 'export-png');
      const png = await savedPathAfter(page, svgFile);
      const inPng = await commonColours(page, readFileSync(png), boxes.map(inPicture(2)));
      assert.deepEqual(colourMismatches(boxes, onCanvas, inPng), [], 'PNG');
      await context.close();
    });
  }
});

// The text runs of a PDF as pdftotext lays them out: each line's words and its width in points.
function pdfLines(pdf) {
  const layout = execFileSync('pdftotext', ['-bbox-layout', pdf, '-'], { encoding: 'utf8' });
  const unescaped = (text) => text.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&apos;/g, "'").replace(/&amp;/g, '&');
  return [...layout.matchAll(/<line xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([\s\S]*?)<\/line>/g)].map(([, xMin, xMax, words]) => ({
    text: [...words.matchAll(/<word [^>]*>([^<]*)<\/word>/g)].map((word) => unescaped(word[1])).join(' '),
    width: Number(xMax) - Number(xMin),
  }));
}

// The texts the canvas draws, as the page measured them in drawing units.
async function drawnTexts(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll('#viewport text')]
      .map((text) => {
        const style = getComputedStyle(text);
        return { text: text.textContent, width: text.getComputedTextLength(), cls: text.getAttribute('class') || '', family: style.fontFamily, weight: style.fontWeight, opacity: style.opacity };
      })
      .filter((entry) => entry.text.trim() && entry.width > 0),
  );
}

// The entries of `entries` whose text no other entry has.
function uniqueTexts(entries) {
  const counts = new Map();
  for (const entry of entries) counts.set(entry.text, (counts.get(entry.text) || 0) + 1);
  return new Map(entries.filter((entry) => counts.get(entry.text) === 1).map((entry) => [entry.text, entry]));
}

describe('fonts of the pictures', () => {
  for (const [sample, tab] of [[null, 'System Context'], ['hr-vault', '1 · System context']]) {
    test(`${tab}: the PDF is set in the page's own faces, each text as wide as the page drew it, its kind and description lines kept as text`, async () => {
      const { page, context, traffic } = await samplePage();
      await openView(page, sample, tab);
      const drawn = await drawnTexts(page);
      // These lines were drawn faint once, and cairo set text under a group opacity as outlines.
      const faint = drawn.filter((entry) => /\bc4-(desc|tech)\b/.test(entry.cls));
      assert.ok(faint.length >= 2, `the view draws kind and description lines: ${JSON.stringify(faint)}`);

      await fileMenu(page, 'export-pdf');
      await page.click('#dialog [data-action="save-pdf"]');
      const pdf = await savedPathAfter(page, null);
      const sent = traffic.filter((entry) => entry.command === 'save_pdf').at(-1).args.svg;
      const [vw, vh, aw, ah] = /<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" viewBox="[-\d.]+ [-\d.]+ ([\d.]+) ([\d.]+)" x="[\d.]+" y="[\d.]+" width="([\d.]+)" height="([\d.]+)"/.exec(sent).slice(1).map(Number);
      const k = Math.min(aw / vw, ah / vh);

      const fonts = execFileSync('pdffonts', [pdf], { encoding: 'utf8' });
      assert.match(fonts, /\+DMSans9pt-Regular /, fonts);
      assert.doesNotMatch(fonts, /DejaVu|Liberation|Noto/, fonts);
      const text = execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
      for (const entry of faint) assert.ok(text.includes(entry.text.trim()), `${entry.cls} "${entry.text}" is not in the PDF's text:\n${text}`);

      const lines = uniqueTexts(pdfLines(pdf));
      const compared = [...uniqueTexts(drawn).values()]
        .filter((entry) => lines.has(entry.text))
        .map((entry) => ({ text: entry.text, page: entry.width * k, pdf: lines.get(entry.text).width }));
      assert.ok(compared.length >= 8, `texts found in the PDF as runs of their own: ${JSON.stringify(compared)}`);
      const off = compared.filter((entry) => Math.abs(entry.pdf - entry.page) > 0.03 * entry.page);
      assert.deepEqual(off, [], 'runs more than 3 % wider or narrower than the page drew them');
      await context.close();
    });
  }

  test('a PDF of a view with a lit trace names the dimmed texts it keeps only as outlines', async () => {
    const { page, context } = await samplePage();
    await lightTrace(page);
    // The PDF writer draws a dimmed box as a picture of its own, its texts as outlines.
    const texts = (selector) => page.evaluate((chosen) => [...document.querySelectorAll(chosen)].map((text) => text.textContent.trim()).filter(Boolean), selector);
    const dimmed = await texts('#layer-nodes .node:not(.hl) .c4-name');
    const lit = await texts('#layer-nodes .node.hl .c4-name');
    assert.ok(dimmed.length >= 1 && lit.length >= 1, `dimmed ${JSON.stringify(dimmed)}, lit ${JSON.stringify(lit)}`);

    await fileMenu(page, 'export-pdf');
    await page.click('#dialog [data-action="save-pdf"]');
    const [pdf, ...notes] = (await savedPathAfter(page, null)).split('; ');
    const faint = notes.map((note) => /^(\d+) faint texts? \(dimmed parts of the view\) drawn as outlines, which cannot be selected or searched$/.exec(note)).find(Boolean);
    assert.ok(faint, `the Saved line names the outlined texts: ${JSON.stringify(notes)}`);
    assert.ok(Number(faint[1]) >= dimmed.length, `${faint[1]} outlined texts for ${dimmed.length} dimmed titles`);
    assert.equal(notes.length, 1, `nothing else is lost: ${JSON.stringify(notes)}`);
    const text = execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
    for (const title of lit) assert.ok(text.includes(title), `the lit "${title}" is text in the PDF`);
    for (const title of dimmed.filter((name) => !lit.includes(name))) assert.ok(!text.includes(title), `the dimmed "${title}" is outlines, as the note says`);
    await context.close();
  });

  test('the SVG carries the faces its texts use, once each, and another viewer draws the texts as wide as the page', async () => {
    const { page, context } = await samplePage();
    const drawn = await drawnTexts(page);
    await fileMenu(page, 'export-svg');
    const svg = readFileSync(await savedPath(page), 'utf8');
    const faces = [...svg.matchAll(/@font-face\{font-family:"([^"]+)";font-style:normal;font-weight:(\d+);src:url\(data:font\/woff2;base64,[A-Za-z0-9+/=]+\) format\("woff2"\)\}/g)].map(([, family, weight]) => `${family} ${weight}`);
    assert.equal((svg.match(/@font-face/g) || []).length, faces.length, 'every face is written whole, with its data');
    const used = [...new Set(drawn.filter((entry) => entry.family.startsWith('"DM Sans"')).map((entry) => `DM Sans ${entry.weight}`))];
    const mono = drawn.some((entry) => entry.family.startsWith('"JetBrains Mono"'));
    assert.deepEqual(faces.filter((face) => face.startsWith('DM Sans')).sort(), used.sort());
    assert.equal(faces.some((face) => face.startsWith('JetBrains Mono')), mono);

    // A page of its own, without the program's style sheets, draws the picture's texts in the
    // picture's faces: as wide as the canvas drew them once the stretching to the canvas widths
    // is taken off.
    const viewer = await context.newPage();
    await viewer.setContent(`<!doctype html><body style="margin:0">${svg}</body>`);
    const viewed = await viewer.evaluate(async () => {
      for (const text of document.querySelectorAll('text')) text.removeAttribute('textLength');
      await document.fonts.ready;
      return [...document.querySelectorAll('text')].map((text) => ({ text: text.textContent, width: text.getComputedTextLength() })).filter((entry) => entry.text.trim());
    });
    const shown = uniqueTexts(viewed);
    const compared = [...uniqueTexts(drawn).values()].filter((entry) => shown.has(entry.text));
    assert.ok(compared.length >= 8, `texts compared: ${compared.length}`);
    const off = compared.filter((entry) => Math.abs(shown.get(entry.text).width - entry.width) > 0.01 * entry.width).map((entry) => ({ text: entry.text, canvas: entry.width, viewer: shown.get(entry.text).width }));
    assert.deepEqual(off, []);
    await context.close();
  });
});

describe('SVG', () => {
  test('is cleaned of handles, rings and tooltips, masks secrets, and renders in librsvg', async () => {
    const { page, context, traffic, errors } = await samplePage();
    await addSecretLabel(page);
    // A control character XML 1.0 forbids would leave a picture no XML reader opens.
    await page.evaluate(async () => {
      await ruvekTest.apply({ op: 'add_element', kind: 'text_label', name: 'Shift\u000eOut', view: ruvekTest.currentView().id, x: 40, y: -120 });
    });
    await page.evaluate(() => ruvekTest.select({ type: 'element', id: ruvekTest.currentView().nodes[0].element }));
    assert.ok(await page.locator('#viewport .sel-ring').count(), 'a selected box shows its ring on the canvas');
    const path = await page.evaluate(() => ruvekTest.runCommand('export-svg'));
    const saved = await savedPath(page);
    const svg = readFileSync(saved, 'utf8');
    const sent = traffic.find((entry) => entry.command === 'save_text');
    const viewName = await page.evaluate(() => ruvekTest.currentView().name);
    assert.deepEqual({ ...sent.args, content: undefined }, { content: undefined, fileName: `${viewName}.svg`, filterName: 'SVG image', extension: 'svg' });
    assert.equal(svg, sent.args.content);
    assert.match(svg, /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" viewBox="[-\d.]+ [-\d.]+ [\d.]+ [\d.]+" width="\d+" height="\d+">/);
    for (const left of ['sel-ring', 'class="handle', 'edge-hit', '<title', 'drill-badge', 'resize-grip']) assert.ok(!svg.includes(left), left);
    // Texts keep their canvas widths, so a font the picture lacks cannot push them out of their pills.
    assert.match(svg, /<text [^>]*textLength="[\d.]+" lengthAdjust="spacingAndGlyphs"/);
    assert.ok(svg.includes('password=***;'), 'the label is masked');
    assert.ok(!svg.includes('hunter2'));
    assert.ok(svg.includes('ShiftOut'), 'the control character is dropped, neither kept nor written as a reference');
    assert.match(svg, /filter="url\(#shadow\)"/, 'the boxes of a view the canvas draws whole keep their shadows');
    assert.equal(await page.evaluate(() => ruvekTest.model().elements.some((element) => element.name === 'password=hunter2;')), true, 'the model keeps the text');
    // The page's own styles are baked in, once each: a box's fill is a rule of the picture's
    // style block, which its elements name by class, and no element carries a style of its own.
    assert.match(svg, /<style>(\.q[0-9a-z]+-[st]\d+\{fill:[^}]+;fill-opacity:[^}]+\})+<\/style>/);
    assert.ok(!/<(?!svg)[a-z]+ [^>]*\sstyle="/.test(svg.replace(/<defs>[\s\S]*?<\/defs>/g, '')), 'no element of the drawing keeps a style attribute');
    const png = join(server.work, 'svg-check.png');
    execFileSync('rsvg-convert', ['-o', png, saved]);
    assert.ok(readFileSync(png).subarray(1, 4).toString() === 'PNG');
    assert.equal(path, saved);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('draws a view of more than 120 boxes whole for the export and back as it was after', async () => {
    const { page, context } = await samplePage();
    for (const [count, whole] of [
      [121, true],
      [120, false],
    ]) {
      await loadGeneratedModel(page, count);
      const got = await page.evaluate(() => {
        // Zoomed in on one corner, a large view draws only what is near the screen.
        Object.assign(ruvekTest.camera(), { x: 0, y: 0, k: 2, fresh: false });
        ruvekTest.renderCanvas();
        const before = document.querySelectorAll('#layer-nodes .node').length;
        const svg = ruvekTest.buildSvg();
        return {
          before,
          exported: (svg.match(/class="node[ "]/g) || []).length,
          after: document.querySelectorAll('#layer-nodes .node').length,
          exporting: !!ruvekTest.state.exporting,
        };
      });
      assert.equal(got.exporting, false);
      assert.equal(got.after, got.before, `${count}: drawn back as before`);
      if (whole) {
        assert.ok(got.before < count, `${count}: only part drawn on screen (${got.before})`);
        assert.equal(got.exported, count);
      } else {
        assert.equal(got.exported, got.before, `${count}: exported as drawn`);
      }
    }
    await context.close();
  });
});

// Lights the trace of the open view's busiest box, as a person does: its box clicked, "t", then
// Highlight; the other boxes are dimmed through the classes of the drawing's groups.
async function lightTrace(page) {
  const busiest = await page.evaluate(() => {
    const links = (node) => ruvekTest.model().relationships.filter((rel) => rel.source === node.element || rel.target === node.element).length;
    return [...ruvekTest.currentView().nodes].sort((a, b) => links(b) - links(a))[0].element;
  });
  await clickBox(page, busiest);
  await page.keyboard.press('t');
  await page.waitForSelector('#trace-panel .trace-summary');
  await page.getByRole('button', { name: 'Highlight' }).click();
  await page.waitForSelector('#hl-chip:not([hidden])');
  await page.mouse.move(1, 1);
}

describe('pictures with their styles as shared classes', () => {
  test('every view of the sample, and one with a lit trace, exports as SVG drawing, in librsvg and in the browser, what its styles written on and read for each element draw', async () => {
    const { page, context, errors } = await openSamplePage(browser, server.address, { viewport: { width: 1440, height: 1000 } });
    const tabs = await page.locator('#view-tabs .diagram-tab .name').allTextContents();
    assert.ok(tabs.length >= 3, `views: ${tabs.length}`);
    const cases = [...tabs.map((tab) => ({ tab, label: tab, before: null })), { tab: tabs[0], label: `${tabs[0]} with a lit trace`, before: lightTrace }];
    const viewer = await context.newPage();
    let previous = null;
    for (const [at, { tab, label, before }] of cases.entries()) {
      await openView(page, null, tab);
      await before?.(page);
      await fileMenu(page, 'export-svg');
      const saved = await savedPathAfter(page, previous);
      previous = saved;
      const svg = readFileSync(saved, 'utf8');
      assert.match(svg, /<style>\.q/, `${label}: the styles are one block of classes`);
      // The same picture with each style written on its element and read for that element alone,
      // as the pictures were made before, in the same faces.
      const inline = await page.evaluate(async () => ruvekTest.withPageFonts((await ruvekTest.svgPiecesInParts({ inlineStyles: true, eachRead: true })).join('')));
      assert.ok(!inline.includes('<style>.q'), label);
      const written = join(server.work, `inline-${at}.svg`);
      writeFileSync(written, inline);
      const drawnBy = (file) => {
        execFileSync('rsvg-convert', ['-o', `${file}.png`, file]);
        return readFileSync(`${file}.png`);
      };
      const librsvg = await differingPixels(page, drawnBy(saved), drawnBy(written), 8);
      assert.ok(librsvg, `${label}: both pictures are drawn at one size`);
      assert.ok(librsvg.differing <= librsvg.pixels / 2000, `${label}, librsvg: ${librsvg.differing} of ${librsvg.pixels} pixels differ`);
      // The published site keeps none of the picture's own sheets: its cleaning writes the rules
      // of the picture's classes into a sheet of its own, under classes renamed for that picture
      // alone, and the picture draws the same.
      const site = await page.evaluate(async () => {
        const published = await ruvekTest.invoke('render_site', { views: [{ name: 'View', svg: (await ruvekTest.svgPiecesInParts({})).join('') }], publishedAt: 'now' });
        return ruvekTest.withPageFonts(/<template id="svg-0">([\s\S]*)<\/template>/.exec(published)[1]);
      });
      const siteFile = join(server.work, `site-${at}.svg`);
      writeFileSync(siteFile, site);
      assert.ok(site.includes('<style>.ruvek-v0-q') && /<text [^>]*class="[^"]*\bruvek-v0-q/.test(site), `${label}: the site keeps the picture's classes, renamed, in a sheet of its own`);
      const sitePixels = await differingPixels(page, drawnBy(siteFile), drawnBy(written), 8);
      assert.ok(sitePixels && sitePixels.differing <= sitePixels.pixels / 2000, `${label}, the site's picture: ${sitePixels?.differing} pixels differ`);
      // The browser draws each as a page of its own, without the program's style sheets.
      const shot = async (text) => {
        await viewer.setContent(`<!doctype html><body style="margin:0">${text}</body>`);
        return viewer.locator('svg').first().screenshot();
      };
      const chromium = await differingPixels(page, await shot(svg), await shot(inline), 8);
      assert.ok(chromium, `${label}: both pictures are shown at one size`);
      assert.ok(chromium.differing <= chromium.pixels / 2000, `${label}, browser: ${chromium.differing} of ${chromium.pixels} pixels differ`);
    }
    assert.deepEqual(errors, []);
    await context.close();
  });
});

// The pixels of the first page of a PDF as poppler draws it at 72 dots per inch, as a PNG.
function pdfPage(file) {
  execFileSync('pdftoppm', ['-r', '72', '-f', '1', '-l', '1', '-singlefile', '-png', file, `${file}-page`]);
  return readFileSync(`${file}-page.png`);
}

const pngBytes = (dataUrl) => Buffer.from(String(dataUrl).replace(/^data:[^,]*,/, ''), 'base64');

describe('PNG and PDF pictures with their styles as shared classes', () => {
  test('every view of the sample, and one with a lit trace, exports as PNG and as PDF what the pictures made from a copy of the canvas draw', async () => {
    const { page, context, errors } = await openSamplePage(browser, server.address, { viewport: { width: 1440, height: 1000 } });
    const tabs = await page.locator('#view-tabs .diagram-tab .name').allTextContents();
    const cases = [...tabs.map((tab) => ({ tab, label: tab, before: null })), { tab: tabs[0], label: `${tabs[0]} with a lit trace`, before: lightTrace }];
    let previous = null;
    const within = (label, compared) => {
      assert.ok(compared, `${label}: both pictures are drawn at one size`);
      assert.ok(compared.differing <= compared.pixels / 2000, `${label}: ${compared.differing} of ${compared.pixels} pixels differ`);
    };
    for (const { tab, label, before } of cases) {
      await openView(page, null, tab);
      await before?.(page);
      await fileMenu(page, 'export-png');
      const png = await savedPathAfter(page, previous);
      previous = png;
      const drawnBefore = pngBytes(await page.evaluate(() => ruvekTest.renderPng(2, { inlineStyles: true, eachRead: true })));
      within(`${label}, PNG`, await differingPixels(page, readFileSync(png), drawnBefore, 8));

      await fileMenu(page, 'export-pdf');
      await page.click('#dialog [data-action="save-pdf"]');
      const shown = await savedPathAfter(page, previous);
      previous = shown;
      // The "Saved" line may go on with what the PDF could not keep ("; set in other fonts …").
      const pdf = shown.split('; ')[0];
      // The same page around the picture made as before, with the dialog's own title block.
      const saved = await page.evaluate(async () => {
        const picture = await ruvekTest.svgPiecesInParts({ inlineStyles: true, eachRead: true });
        const note = new Date().toLocaleDateString(undefined, { year: 'numeric', month: 'short', day: 'numeric' });
        const sheet = ruvekTest.pdfPagePieces(await ruvekTest.withoutShadows(picture), { title: ruvekTest.currentView().name, subtitle: ruvekTest.model().name, note });
        return ruvekTest.invoke('save_pdf', { svg: sheet.join(''), fileName: 'before.pdf' });
      });
      const made = typeof saved === 'string' ? saved : saved.path;
      within(`${label}, PDF`, await differingPixels(page, pdfPage(pdf), pdfPage(made), 8));
    }
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('PNG and share card', () => {
  test('a drawing too wide for 16000 pixels at scale 2 is drawn at the largest scale that fits', async () => {
    const { page, context } = await samplePage();
    await loadGeneratedModel(page, 50);
    const got = await page.evaluate(async () => {
      const { width, height } = ruvekTest.svgPixelSize(ruvekTest.buildSvg());
      const url = await ruvekTest.renderPng(2);
      const image = new Image();
      image.src = url;
      await image.decode();
      return { width, height, png: [image.naturalWidth, image.naturalHeight], header: url.slice(0, 22) };
    });
    assert.ok(got.width > 8000, `the drawing is ${got.width} wide`);
    const k = 16000 / Math.max(got.width, got.height);
    assert.deepEqual(got.png, [Math.ceil(got.width * k), Math.ceil(got.height * k)]);
    assert.equal(got.header, 'data:image/png;base64,');
    await context.close();
  });

  test('the share card is 1200 × 630 and saves through save_binary; titles too wide end in …', async () => {
    const { page, context, traffic } = await samplePage();
    await page.evaluate(() => ruvekTest.runCommand('export-card'));
    await savedPath(page);
    const sent = traffic.find((entry) => entry.command === 'save_binary');
    const viewName = await page.evaluate(() => ruvekTest.currentView().name);
    assert.equal(sent.args.fileName, `${viewName} (card).png`);
    assert.equal(sent.args.filterName, 'PNG image');
    const got = await page.evaluate(async (url) => {
      const image = new Image();
      image.src = url;
      await image.decode();
      const context2d = document.createElement('canvas').getContext('2d');
      context2d.font = '700 30px "DM Sans", system-ui, sans-serif';
      const long = ruvekTest.fitCanvasText(context2d, 'A very long view name '.repeat(20), 1104);
      return { size: [image.naturalWidth, image.naturalHeight], long, fits: context2d.measureText(long).width <= 1104, short: ruvekTest.fitCanvasText(context2d, 'Short', 1104) };
    }, sent.args.base64);
    assert.deepEqual(got.size, [1200, 630]);
    assert.ok(got.long.endsWith('…') && !got.long.endsWith(' …'), got.long);
    assert.ok(got.fits);
    assert.equal(got.short, 'Short');
    await context.close();
  });

  test('without a view the picture exports only say so', async () => {
    const { page, context, traffic } = await samplePage();
    await page.evaluate(() => {
      ruvekTest.state.viewId = null;
      ruvekTest.render();
    });
    for (const name of ['export-svg', 'export-png', 'export-card', 'export-html', 'export-pdf']) {
      await page.evaluate((command) => {
        document.getElementById('toast').classList.remove('show');
        return ruvekTest.runCommand(command);
      }, name);
      await page.locator('#toast.show', { hasText: 'Open a view first' }).waitFor();
    }
    await recordedSoFar(page, traffic);
    assert.deepEqual(commandsOf(traffic), []);
    await context.close();
  });
});

describe('PDF', () => {
  test('the dialog remembers its options and saves a page that qpdf and poppler read', async () => {
    const { page, context, traffic } = await samplePage();
    const viewName = await page.evaluate(() => ruvekTest.currentView().name);
    await page.evaluate(() => ruvekTest.runCommand('export-pdf'));
    await page.locator('#dialog h3', { hasText: 'Export PDF' }).waitFor();
    await page.selectOption('#dialog select >> nth=0', 'a4');
    await page.click('#dialog [data-action="save-pdf"]');
    const saved = await savedPath(page);
    const sent = traffic.find((entry) => entry.command === 'save_pdf');
    assert.equal(sent.args.fileName, `${viewName}.pdf`);
    // The page follows the drawing's shape: A4 one way or the other.
    const sheet = /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" width="([\d.]+)" height="([\d.]+)" viewBox="0 0 \1 \2">/.exec(sent.args.svg);
    assert.ok(sheet, sent.args.svg.slice(0, 200));
    const orientation = Number(sheet[1]) > Number(sheet[2]) ? 'landscape' : 'portrait';
    assert.deepEqual([sheet[1], sheet[2]].sort(), ['595.28', '841.89']);
    execFileSync('qpdf', ['--check', saved]);
    const text = execFileSync('pdftotext', [saved, '-'], { encoding: 'utf8' });
    assert.ok(text.includes(viewName), text);
    assert.ok(text.includes(`A4 · ${orientation} · Ruvek`), text);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('quav-studio-pdf')));
    assert.deepEqual(stored, { paper: 'a4', orientation: 'auto', titleBlock: true, light: true });
    await context.close();
  });

  test('page geometry: a square drawing prints landscape, and no title block gives 54 points more', async () => {
    const { page, context } = await samplePage();
    const got = await page.evaluate(() => {
      const square = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 500 500" width="500" height="500"><rect width="10" height="10"/></svg>';
      const area = (svg) => /<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" viewBox="0 0 500 500" x="([\d.]+)" y="([\d.]+)" width="([\d.]+)" height="([\d.]+)" preserveAspectRatio="xMidYMid meet">/.exec(svg).slice(1).map(Number);
      const withBlock = ruvekTest.pdfPageSvg(square, { paper: 'letter', orientation: 'auto', title: 'T & <x>', titleBlock: true });
      const without = ruvekTest.pdfPageSvg(square, { paper: 'letter', orientation: 'auto', titleBlock: false });
      const portrait = ruvekTest.pdfPageSvg(square, { paper: 'unknown', orientation: 'portrait', titleBlock: true });
      return {
        page: /width="(\d+)" height="(\d+)"/.exec(withBlock).slice(1).map(Number),
        withBlock: area(withBlock),
        without: area(without),
        escaped: withBlock.includes('>T &amp; &lt;x&gt;</text>'),
        portrait: /width="([\d.]+)" height="([\d.]+)"/.exec(portrait).slice(1).map(Number),
        tabloid: portrait.includes('11 × 17 in · portrait · Ruvek'),
      };
    });
    assert.deepEqual(got.page, [792, 612]);
    assert.deepEqual(got.withBlock, [28, 28, 792 - 56, 612 - 56 - 54]);
    assert.deepEqual(got.without, [28, 28, 792 - 56, 612 - 56]);
    assert.ok(got.escaped);
    assert.deepEqual(got.portrait, [792, 1224]);
    assert.ok(got.tabloid);
    await context.close();
  });

  test('light colours for printing draw a dark theme\'s view in light colours and put the theme back', async () => {
    const { page, context } = await samplePage();
    const got = await page.evaluate(async () => {
      ruvekTest.setTheme('dark');
      const background = (svg) => /<rect x="[^"]+" y="[^"]+" width="[^"]+" height="[^"]+" fill="([^"]+)"\/>/.exec(svg.slice(svg.indexOf('</defs>')))[1];
      const dark = getComputedStyle(document.body).getPropertyValue('--canvas-bg').trim();
      const printed = background(await ruvekTest.diagramSvg(true));
      const asShown = background(await ruvekTest.diagramSvg(false));
      const after = getComputedStyle(document.body).getPropertyValue('--canvas-bg').trim();
      ruvekTest.setTheme('light');
      const light = getComputedStyle(document.body).getPropertyValue('--canvas-bg').trim();
      return { dark, printed, asShown, after, light, theme: ruvekTest.state.theme };
    });
    assert.notEqual(got.dark, got.light);
    assert.equal(got.printed, got.light);
    assert.equal(got.asShown, got.dark);
    assert.equal(got.after, got.dark);
    await context.close();
  });
});

describe('web page', () => {
  test('is one file with the picture, the tables and escaped, masked texts that opens without errors', async () => {
    const { page, context } = await samplePage();
    await page.evaluate(async () => {
      const view = ruvekTest.currentView();
      await ruvekTest.apply({ op: 'add_element', kind: 'service', name: '</script><img src=x onerror="window.hacked=1">', view: view.id, x: 0, y: -300 });
      await ruvekTest.apply({ op: 'update_element', id: ruvekTest.model().elements.at(-1).id, patch: { description: 'apikey: s3cr3t' } });
    });
    await page.evaluate(() => ruvekTest.runCommand('export-html'));
    const saved = await savedPath(page);
    const html = readFileSync(saved, 'utf8');
    assert.ok(html.startsWith('<!doctype html><html lang="en">'));
    assert.ok(!html.includes('s3cr3t'));
    assert.ok(!html.includes('<img src=x'));
    const file = join(server.work, 'page.html');
    writeFileSync(file, html);
    const viewer = await browser.newContext();
    const shown = await viewer.newPage();
    const problems = [];
    shown.on('console', (message) => message.type() === 'error' && problems.push(message.text()));
    shown.on('pageerror', (error) => problems.push(String(error)));
    await shown.goto(`file://${file}`);
    const got = await shown.evaluate(() => ({
      hacked: !!window.hacked,
      svgWidth: document.querySelector('#d svg').style.width,
      headings: [...document.querySelectorAll('h2')].map((heading) => heading.textContent),
    }));
    assert.equal(got.hacked, false);
    assert.match(got.svgWidth, /px$/);
    assert.match(got.headings[0], /^Elements \(\d+\)$/);
    assert.match(got.headings[1], /^Relationships \(\d+\)$/);
    assert.deepEqual(problems, []);
    await viewer.close();
    await context.close();
  });
});

describe('export dialog', () => {
  test('choosing no view says so and calls nothing', async () => {
    const { page, context, traffic } = await samplePage();
    await page.evaluate(() => ruvekTest.runCommand('export-drawio'));
    await page.locator('#dialog h3', { hasText: 'Export as draw.io (.drawio)' }).waitFor();
    await page.check('#dialog input[value="choose"]');
    for (const box of await page.locator('#dialog .export-views input').all()) await box.uncheck();
    await page.click('#dialog [data-action="export"]');
    await page.locator('#dialog .status-line', { hasText: 'Choose at least one view' }).waitFor();
    await recordedSoFar(page, traffic);
    assert.deepEqual(commandsOf(traffic), []);
    await context.close();
  });

  test('a PowerPoint deck of two views: slides drawn, deck saved, the view and camera back as before', async () => {
    const { page, context, traffic } = await samplePage();
    // How each slide's bitmap was asked for: kept in the back end, or answered to the page.
    const drawings = [];
    page.on('request', (request) => {
      const command = new URL(request.url()).pathname.replace(/^\/invoke\//, '');
      if (command === 'render_png') drawings.push('answered');
      if (command === 'text_pieces_keep' && JSON.parse(request.postData() || '{}').command === 'render_png') drawings.push('kept');
    });
    const before = await page.evaluate(() => {
      Object.assign(ruvekTest.camera(), { x: 13, y: 17, k: 0.75, fresh: false });
      ruvekTest.applyCamera();
      return { view: ruvekTest.state.viewId, camera: { x: ruvekTest.camera().x, y: ruvekTest.camera().y, k: ruvekTest.camera().k }, ids: ruvekTest.model().views.slice(0, 2).map((view) => view.id), name: ruvekTest.model().name };
    });
    await page.evaluate(() => ruvekTest.runCommand('export-pptx'));
    await page.check('#dialog input[value="choose"]');
    for (const box of await page.locator('#dialog .export-views input').all()) {
      const id = await box.getAttribute('value');
      if (before.ids.includes(id)) await box.check();
      else await box.uncheck();
    }
    await page.click('#dialog [data-action="export"]');
    const saved = await savedPath(page);
    const sent = traffic.find((entry) => entry.command === 'export_pptx');
    assert.equal(sent.args.deck, before.name);
    assert.equal(sent.args.fileName, before.name);
    assert.equal(sent.args.slides.length, 2);
    const listing = execFileSync('unzip', ['-Z1', saved], { encoding: 'utf8' }).trim().split('\n');
    assert.equal(listing.length, 2 * 3 + 11);
    // The pictures stay in the back end that drew them and reach the deck by reference: each
    // slide's picture is a whole PNG drawn at twice the size of the view's picture.
    assert.deepEqual(drawings, ['kept', 'kept']);
    for (const [at, slide] of sent.args.slides.entries()) {
      assert.ok(slide.width > 0 && slide.height > 0);
      const png = execFileSync('unzip', ['-p', saved, `ppt/media/image${at + 1}.png`], { maxBuffer: 1 << 28 });
      assert.equal(png.subarray(0, 8).toString('hex'), '89504e470d0a1a0a', `slide ${at + 1}'s picture is no PNG`);
      assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [2 * slide.width, 2 * slide.height], `slide ${at + 1}'s picture size`);
    }
    const after = await page.evaluate(() => ({ view: ruvekTest.state.viewId, camera: { x: ruvekTest.camera().x, y: ruvekTest.camera().y, k: ruvekTest.camera().k }, exporting: !!ruvekTest.state.exporting }));
    assert.deepEqual(after, { view: before.view, camera: before.camera, exporting: false });
    // A view deleted while the dialog was open is left out of the deck.
    const slides = await page.evaluate(async (ids) => (await ruvekTest.renderSlides(['view-deleted', ids[1]])).map((slide) => slide.title), before.ids);
    assert.deepEqual(slides, [await page.evaluate((id) => ruvekTest.model().views.find((view) => view.id === id).name, before.ids[1])]);
    await context.close();
  });
});

// The colour of pixel (x, y) of a binary PPM (P6) picture, as pdftoppm writes it.
function ppmPixel(bytes, x, y) {
  const header = bytes.subarray(0, 20).toString('latin1').match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  const width = Number(header[1]);
  const at = header[0].length + 3 * (y * width + x);
  return [bytes[at], bytes[at + 1], bytes[at + 2]];
}

describe('slides', () => {
  test('the System Context slide fills the picture area edge to edge, without badges, as LibreOffice draws it', async () => {
    const { page, context, traffic } = await samplePage();
    const view = await page.evaluate(() => {
      const found = ruvekTest.model().views.find((candidate) => candidate.name === 'System Context');
      ruvekTest.switchView(found.id);
      return { id: found.id, badges: document.querySelectorAll('#viewport .drill-badge').length };
    });
    assert.ok(view.badges > 0, 'the canvas shows a corner badge');
    await page.evaluate(() => ruvekTest.runCommand('export-pptx'));
    await page.check('#dialog input[value="choose"]');
    for (const box of await page.locator('#dialog .export-views input').all()) {
      if ((await box.getAttribute('value')) === view.id) await box.check();
      else await box.uncheck();
    }
    await page.click('#dialog [data-action="export"]');
    const saved = await savedPath(page);
    const [slide] = traffic.find((entry) => entry.command === 'export_pptx').args.slides;
    // The picture area is 11277600 by 4526280 EMU under a subtitle.
    assert.ok(Math.abs(slide.width / slide.height - 11277600 / 4526280) < 0.01, `${slide.width} × ${slide.height}`);

    const deck = join(server.work, 'slides.pptx');
    writeFileSync(deck, readFileSync(saved));
    const converted = execFileSync(fileURLToPath(new URL('../support/libreoffice_pdf.sh', import.meta.url)), [server.work, 'slides.pptx'], { encoding: 'utf8' });
    if (converted.includes('libreoffice_pdf:')) console.log(converted);
    execFileSync('pdftoppm', ['-r', '48', '-singlefile', join(server.work, 'slides.pdf'), join(server.work, 'slide')]);
    const pixels = readFileSync(join(server.work, 'slide.ppm'));
    // 640 by 360 pixels at 48 dots per inch: the picture area runs from x 24 to 616 and from
    // y 81 to 319. Its left and right ends show the diagram's background, not the white slide.
    const row = 200;
    for (const x of [27, 612]) assert.notDeepEqual(ppmPixel(pixels, x, row), [255, 255, 255], `x ${x}`);
    assert.deepEqual(ppmPixel(pixels, 12, row), [255, 255, 255], 'the slide margin stays white');
    await context.close();
  });
});

describe('what a slide says of its view', () => {
  // A diagram import notes its source in the view's description; the slide showed it as the
  // view's subtitle. A description of the user's own stays.
  test('an import note is no subtitle, a description of the user\'s is', async () => {
    const { page, context, traffic } = await samplePage();
    const ids = await page.evaluate(async () => {
      const [first, second] = ruvekTest.model().views;
      await ruvekTest.invoke('apply', { op: { op: 'update_view', id: first.id, description: 'Imported from Structurizr DSL' } });
      await ruvekTest.invoke('apply', { op: { op: 'update_view', id: second.id, description: 'Orders and who pays for them' } });
      ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}));
      return [first.id, second.id];
    });
    await page.evaluate(() => ruvekTest.runCommand('export-pptx'));
    await page.check('#dialog input[value="choose"]');
    for (const box of await page.locator('#dialog .export-views input').all()) {
      if (ids.includes(await box.getAttribute('value'))) await box.check();
      else await box.uncheck();
    }
    await page.click('#dialog [data-action="export"]');
    await savedPath(page);
    const slides = traffic.find((entry) => entry.command === 'export_pptx').args.slides;
    assert.deepEqual(
      slides.map((slide) => slide.subtitle),
      ['', 'Orders and who pays for them'],
    );
    await context.close();
  });
});

describe('presentation mode', () => {
  test('steps through the views, stays at the ends, keeps keys from editing, and Escape puts everything back', async () => {
    const { page, context, traffic } = await samplePage();
    const start = await page.evaluate(() => {
      ruvekTest.switchView(ruvekTest.model().views[1].id);
      Object.assign(ruvekTest.camera(), { x: 5, y: 6, k: 0.5, fresh: false });
      return { view: ruvekTest.state.viewId, count: ruvekTest.model().views.length, names: ruvekTest.model().views.map((view) => view.name) };
    });
    await page.keyboard.press('F5');
    await page.locator('body.presenting').waitFor();
    const caption = page.locator('.present-caption');
    assert.equal(await caption.locator('.place').textContent(), `2 / ${start.count}`);
    await page.keyboard.press('End');
    await page.keyboard.press('ArrowRight');
    assert.equal(await caption.locator('.place').textContent(), `${start.count} / ${start.count}`);
    assert.equal(await caption.locator('b').textContent(), start.names.at(-1));
    await page.keyboard.press('Home');
    assert.equal(await caption.locator('b').textContent(), start.names[0]);
    await page.evaluate(() => ruvekTest.select({ type: 'element', id: ruvekTest.currentView().nodes[0].element }));
    await page.keyboard.press('Delete');
    await page.keyboard.press('Escape');
    await page.locator('body:not(.presenting)').waitFor();
    const after = await page.evaluate(() => ({
      view: ruvekTest.state.viewId,
      camera: { x: ruvekTest.camera().x, y: ruvekTest.camera().y, k: ruvekTest.camera().k },
      leftovers: document.querySelectorAll('.present-caption, .present-hint').length,
    }));
    assert.deepEqual(after, { view: start.view, camera: { x: 5, y: 6, k: 0.5 }, leftovers: 0 });
    await recordedSoFar(page, traffic);
    assert.deepEqual(commandsOf(traffic), []);
    await context.close();
  });

  test('a model without views says so and stays in browsing; an unknown start view starts at the first', async () => {
    const { page, context } = await samplePage();
    const first = await page.evaluate(() => {
      ruvekTest.presentMode('view-that-is-gone');
      return document.querySelector('.present-caption .place')?.textContent;
    });
    assert.match(first, /^1 \/ \d+$/);
    await page.keyboard.press('Escape');
    await page.evaluate(async () => {
      ruvekTest.setSnapshot(await ruvekTest.invoke('new_model', {}), { resetView: true });
      for (const view of [...ruvekTest.model().views]) await ruvekTest.apply({ op: 'delete_view', id: view.id });
      ruvekTest.presentMode();
    });
    await page.locator('#toast.show', { hasText: 'No views to present' }).waitFor();
    assert.equal(await page.locator('body.presenting').count(), 0);
    await context.close();
  });
});
