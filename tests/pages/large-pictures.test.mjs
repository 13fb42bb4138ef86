// The picture exports of views too large to make in one go, in headless Chromium through the real
// program's browser door: a view of hundreds of tables is made in parts, showing how far it has
// come while the page still answers keys (a PNG drawn by the back end from the picture's text),
// and a view past what a picture holds is refused in words, as a PNG past what a bitmap holds is
// drawn smaller and says so.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { startProgram, launchBrowser, openSamplePage, loadGeneratedModel, commandsOf, recordedSoFar, savesInto, differingPixels, stepLimit } from './harness.mjs';

let server;
let browser;

before(async () => {
  server = await startProgram({ env: savesInto(20) });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

async function pageWith(sample) {
  const opened = await openSamplePage(browser, server.address);
  await opened.page.evaluate(async (name) => ruvekTest.setSnapshot(await ruvekTest.invoke('load_sample', { name }), { resetView: true }), sample);
  opened.traffic.length = 0;
  return opened;
}

async function fileMenu(page, command) {
  await page.click('#file-btn');
  await page.click(`#file-drop [data-cmd="${command}"]`);
}

// What leaves the page for the back end to write: a save, the published site, the deck. The
// record is read once it holds every call sent so far (`recordedSoFar`): Node hears of a request
// in its own time, after the page may have had its answer.
const saves = (traffic) => commandsOf(traffic).filter((command) => command.startsWith('save_') || command === 'render_site' || command === 'export_pptx');

// The "Saved {}" line, read off the toast even once it has faded: the page, busy drawing the
// large view back, may not be polled in the two seconds it shows.
async function savedLine(page) {
  const shown = await page.waitForFunction(() => {
    const text = document.getElementById('toast')?.textContent || '';
    return text.startsWith('Saved ') ? text : false;
  }, null, { timeout: 300000, polling: 500 });
  return shown.jsonValue();
}

// The path of the "Saved {}" line, without the notes a PDF adds after it of what it could not
// keep as the page drew it (a table's "Δ" is set in a system font).
async function savedPath(page) {
  return (await savedLine(page)).replace(/^Saved /, '').split('; ')[0];
}

// `command`'s dialog from the File menu, started with its `action` button: once its status line
// (`line`) shows `busy`, with or without how far it has come (a fast machine may first show it at
// 100 %, or past it).
async function startInDialog(page, { command, title, action, line, busy }) {
  await fileMenu(page, command);
  await page.locator('#dialog h3', { hasText: title }).waitFor();
  await page.click(`#dialog [data-action="${action}"]`);
  await page.locator(`#dialog ${line}`, { hasText: busy }).waitFor();
}

// Holds the page's call of `command` until `until` settles, whether the call goes by its own name
// or is carried by the call whose text reply the back end keeps (`text_pieces_keep`), as the
// PNG's and the site's are: a hold on the name alone held neither. Answers the function that takes
// the hold away. A hold that nothing releases (the test failed before its keys) lets go after the
// harness's step limit, so the held call is not left waiting for ever.
async function holdCall(page, command, until) {
  const routes = [`**/invoke/${command}`, '**/invoke/text_pieces_keep'];
  const hold = async (route) => {
    const carried = new URL(route.request().url()).pathname.endsWith('/text_pieces_keep');
    if (!carried || route.request().postDataJSON()?.command === command) {
      let timer;
      await Promise.race([until, new Promise((resolve) => { timer = setTimeout(resolve, stepLimit.ms); })]);
      clearTimeout(timer);
    }
    await route.continue();
  };
  for (const url of routes) await page.route(url, hold);
  return async () => {
    for (const url of routes) await page.unroute(url, hold);
  };
}

// What the page does with keys while `status` (a selector; its text trimmed) shows `busy`: set
// up before the export starts, and answering `typeUntilDone(keys)`, which presses `keys` one
// after another and again until the status no longer shows `busy` and answers the presses a
// field took meanwhile. The page keeps the record itself: for each key's `input` event, what the
// status showed then and how long the key had waited for the page, from the time stamp of the
// key (an input event is stamped as the page makes it, when it answers the key): neither when
// Node hears of a request nor what it reads off the screen tells when the page took a key.
// The call `held` (the save, or what the back end makes last) waits until the page has taken a
// key while `busy` shows, so a fast machine that makes the picture before the first key still
// shows the page answering while the file is made.
async function keysWhileBusy(page, { status, busy, held }) {
  await page.evaluate((selector) => {
    const record = (window.keysWhileBusy = { presses: [], pressed: null });
    document.addEventListener('keydown', (event) => { record.pressed = event.timeStamp; }, true);
    document.addEventListener('input', () => {
      if (record.pressed === null) return;
      record.presses.push({ status: document.querySelector(selector)?.textContent.trim() ?? '', waited: performance.now() - record.pressed });
      record.pressed = null;
    }, true);
  }, status);
  let typed;
  const firstTaken = new Promise((resolve) => { typed = resolve; });
  const release = await holdCall(page, held, firstTaken);
  const read = () => page.evaluate((selector) => ({ shown: document.querySelector(selector)?.textContent.trim() ?? '', presses: window.keysWhileBusy.presses }), status);
  const takenWhileBusy = (presses) => presses.filter((press) => busy.test(press.status));
  return async function typeUntilDone(keys) {
    const deadline = Date.now() + 300000;
    let seen = await read();
    for (let at = 0; busy.test(seen.shown); at += 1) {
      assert.ok(Date.now() < deadline, `still "${seen.shown}" after five minutes of typing`);
      await page.keyboard.press(keys[at % keys.length]);
      // A few keys a frame, as a quick typist goes; the fields' texts stay short.
      await new Promise((resolve) => setTimeout(resolve, 30));
      seen = await read();
      if (takenWhileBusy(seen.presses).length) typed();
    }
    typed();
    await release();
    const taken = takenWhileBusy(seen.presses);
    assert.ok(taken.length > 0, `no key was taken while the status showed ${busy}: ${JSON.stringify(seen.presses)}`);
    // A task of the picture's parts is some tens of milliseconds; a second is far past what even
    // a loaded machine makes of that.
    const slowest = Math.max(...taken.map((press) => press.waited));
    assert.ok(slowest < 1000, `a key waited ${Math.round(slowest)} ms for the page: ${JSON.stringify(taken)}`);
    return taken;
  };
}

// Typing into the find box (Ctrl+F) while the toast shows `busy`: "x" and its Backspace, which
// leave the box as it was.
async function typeIntoFindBox(page, typeUntilDone) {
  await page.keyboard.press('Control+f');
  await typeUntilDone(['x', 'Backspace']);
}

// Large enough that its pictures take many parts, small enough to load at once.
const LARGE = 'stress:300:8';

describe('a view of 300 tables of 8 fields', () => {
  test('exports as SVG in parts: the progress shows and the find box takes typing while it does', async () => {
    const { page, context, traffic, errors } = await pageWith(LARGE);
    // The picture goes to the back end in calls of a quarter of a megabyte, not in one.
    const sent = [];
    page.on('request', (request) => {
      if (new URL(request.url()).pathname.startsWith('/invoke/')) sent.push(Buffer.byteLength(request.postData() || ''));
    });
    const typeUntilDone = await keysWhileBusy(page, { status: '#toast', busy: /Making the SVG…/, held: 'save_text' });
    await fileMenu(page, 'export-svg');
    await page.locator('#toast.show', { hasText: /^Making the SVG… \d+ %$/ }).waitFor();
    await typeIntoFindBox(page, typeUntilDone);
    const saved = await savedPath(page);
    const svg = readFileSync(saved, 'utf8');
    const tables = await page.evaluate(() => ruvekTest.currentView().nodes.length);
    assert.equal((svg.match(/class="node[ "]/g) || []).length, tables, 'every box is in the picture');
    await recordedSoFar(page, traffic);
    assert.ok(!svg.includes('filter="url(#shadow)"'), 'a view of more boxes than the canvas draws whole goes without their shadows');
    assert.equal(svg, traffic.find((entry) => entry.command === 'save_text').args.content, 'the file is the picture the page made');
    assert.ok(svg.length > 1 << 20, `a picture of ${svg.length} characters needs several calls`);
    assert.ok(Math.max(...sent) < 1 << 20, `the largest call carried ${Math.max(...sent)} bytes`);
    assert.equal(await page.evaluate(() => !!ruvekTest.state.exporting), false);
    execFileSync('xmllint', ['--noout', '--huge', saved]);
    assert.deepEqual(errors, []);
    await context.close();
  });

  // The picture is written as text from the view's geometry, the canvas showing only what is in
  // sight; made from a copy of the whole drawing put up in the page, as pictures were made before,
  // it has the same frame (the drawing's box measured by the page's layout) and draws the same.
  test('exports as SVG the picture its whole drawing in the page makes: the same frame, and drawn by librsvg the same pixels', async () => {
    const { page, context, errors } = await pageWith(LARGE);
    await fileMenu(page, 'export-svg');
    const svg = readFileSync(await savedPath(page), 'utf8');
    const before = await page.evaluate(async () => ruvekTest.withPageFonts((await ruvekTest.withoutShadows(await ruvekTest.svgPiecesInParts({ eachRead: true }))).join('')));
    const frame = (text) => /viewBox="([^"]*)"/.exec(text)[1].split(' ').map(Number);
    const [made, drawn] = [frame(svg), frame(before)];
    assert.ok(made.every((value, i) => Math.abs(value - drawn[i]) <= 1), `the frame ${made} against ${drawn}`);
    const files = [['text', svg], ['drawing', before]].map(([name, text]) => {
      const file = `${server.work}/large-${name}.svg`;
      writeFileSync(file, text);
      // A quarter of its size: the drawing is thousands of pixels wide.
      execFileSync('rsvg-convert', ['-z', '0.25', '-w', String(Math.ceil(drawn[2] / 4)), '-h', String(Math.ceil(drawn[3] / 4)), '-o', `${file}.png`, file]);
      return readFileSync(`${file}.png`);
    });
    const compared = await differingPixels(page, ...files, 8);
    assert.ok(compared, 'both pictures are drawn at one size');
    assert.ok(compared.differing <= compared.pixels / 2000, `${compared.differing} of ${compared.pixels} pixels differ`);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('exports as PNG drawn by the back end: the progress shows, the find box takes typing, and the bitmap never comes to the page', async () => {
    const { page, context, errors } = await pageWith(LARGE);
    const answered = [];
    page.on('response', (response) => {
      if (new URL(response.url()).pathname.startsWith('/invoke/')) answered.push(Number(response.headers()['content-length'] || 0));
    });
    const typeUntilDone = await keysWhileBusy(page, { status: '#toast', busy: /Making the PNG…/, held: 'render_png' });
    await fileMenu(page, 'export-png');
    await page.locator('#toast.show', { hasText: /^Making the PNG… \d+ %$/ }).waitFor();
    await typeIntoFindBox(page, typeUntilDone);
    const png = readFileSync((await savedPath(page)).split(", drawn at ")[0]);
    // Twice the drawing's size, or the largest that one picture holds.
    const { width, height } = await page.evaluate(() => ruvekTest.svgPixelSize(ruvekTest.buildSvg()));
    const k = Math.min(2, 16000 / Math.max(width, height), Math.sqrt(32e6 / (width * height)));
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [Math.ceil(width * k), Math.ceil(height * k)]);
    assert.ok(png.length > 1 << 20 && Math.max(...answered) < 1 << 20, `a PNG of ${png.length} bytes, an answer of ${Math.max(...answered)} bytes`);
    assert.equal(await page.evaluate(() => !!ruvekTest.state.exporting), false);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('exports as PDF with the dialog answering typing while "Making the PDF…" shows', async () => {
    const { page, context, errors } = await pageWith(LARGE);
    const busy = /Making the PDF…/;
    const typeUntilDone = await keysWhileBusy(page, { status: '#dialog[open] .status-line', busy, held: 'save_pdf' });
    await startInDialog(page, { command: 'export-pdf', title: 'Export PDF', action: 'save-pdf', line: '.status-line', busy });
    await page.getByLabel('Right-hand note').click();
    await page.keyboard.press('End');
    // Typed into the note and taken back, so the note stays short; past the dialog neither key
    // does anything with nothing selected.
    await typeUntilDone(['x', 'Backspace']);
    const saved = await savedPath(page);
    execFileSync('qpdf', ['--check', saved]);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('publishes the site with its picture made in parts: the progress shows and the dialog answers keys while it does', async () => {
    const { page, context, traffic, errors } = await pageWith(LARGE);
    // The site stays in the back end until it is saved: no answer brings it to the page.
    const answered = [];
    page.on('response', (response) => {
      if (new URL(response.url()).pathname.startsWith('/invoke/')) answered.push(Number(response.headers()['content-length'] || 0));
    });
    const busy = /Making the site…/;
    const typeUntilDone = await keysWhileBusy(page, { status: '#dialog[open] [role="status"]', busy, held: 'render_site' });
    await startInDialog(page, { command: 'publish', title: 'Publish a read-only site', action: 'publish', line: '[role="status"]', busy });
    // The view's box ticks and unticks under Space while its picture is still being made: the
    // choice was read already.
    const box = page.locator('#dialog .publish-views input').first();
    await box.click();
    assert.equal(await box.isChecked(), false);
    await typeUntilDone([' ']);
    const site = readFileSync(await savedPath(page), 'utf8');
    const tables = await page.evaluate(() => ruvekTest.currentView().nodes.length);
    assert.equal((site.match(/class=\\?"node[ "\\]/g) || []).length, tables, 'every box is in the site\'s picture');
    await recordedSoFar(page, traffic);
    assert.deepEqual(saves(traffic), ['render_site', 'save_text']);
    assert.ok(site.length > 2 << 20 && Math.max(...answered) < 1 << 20, `a site of ${site.length} characters, an answer of ${Math.max(...answered)} bytes`);
    assert.equal(await page.evaluate(() => !!ruvekTest.state.exporting), false);
    assert.deepEqual(errors, []);
    await context.close();
  });

  // The site draws each view bare, nothing selected; the open view alone, with nothing selected,
  // stands on the canvas as its picture left it. A selected box goes back to the canvas ringed,
  // which this large view drew again without it once its picture was made.
  test('publishes the site with a box selected and the box comes back selected, ringed on the canvas', async () => {
    const { page, context, errors } = await pageWith(LARGE);
    // Far out a box is a piece of a path it shares with the others: found by the geometry and
    // the camera. Selected, it is drawn on its own with its ring.
    const { id, x, y } = await page.evaluate(() => {
      const which = ruvekTest.currentView().nodes[0].element;
      const r = ruvekTest.state.geometry.rects.get(which);
      const area = ruvekTest.canvasRect();
      const cam = ruvekTest.camera();
      return { id: which, x: area.left + cam.x + (r.x + r.w / 2) * cam.k, y: area.top + cam.y + (r.y + r.h / 2) * cam.k };
    });
    const ring = page.locator(`#layer-nodes > .node[data-id="${id}"] > .sel-ring`);
    await page.mouse.click(x, y);
    await ring.waitFor();
    await fileMenu(page, 'publish');
    await page.locator('#dialog h3', { hasText: 'Publish a read-only site' }).waitFor();
    await page.click('#dialog [data-action="publish"]');
    await savedPath(page);
    // The view is drawn again in turns after the picture: the ring comes with its last turn.
    await ring.waitFor({ timeout: 60000 });
    assert.equal(await page.evaluate(() => ruvekTest.state.selection?.id), id);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('exports as slides with the picture made in parts: the progress shows and the dialog answers keys while it does', async () => {
    const { page, context, traffic, errors } = await pageWith(LARGE);
    const busy = /Making the slide…/;
    const typeUntilDone = await keysWhileBusy(page, { status: '#dialog[open] .status-line', busy, held: 'export_pptx' });
    await startInDialog(page, { command: 'export-pptx', title: 'Export as PowerPoint', action: 'export', line: '.status-line', busy });
    // The arrow keys move the choice of views while the slide is drawn: it was read already.
    await page.locator('#dialog input[name="export-views"]:checked').click();
    await typeUntilDone(['ArrowDown', 'ArrowUp']);
    const saved = await savedPath(page);
    await recordedSoFar(page, traffic);
    const [slide] = traffic.find((entry) => entry.command === 'export_pptx').args.slides;
    assert.equal(slide.title, await page.evaluate(() => ruvekTest.currentView().name));
    // The picture is the whole view: a PNG of the drawing's shape. It stays in the back end that
    // drew it and reaches the deck by reference, so it is read from the saved deck.
    const png = execFileSync('unzip', ['-p', saved, 'ppt/media/image1.png'], { maxBuffer: 1 << 28 });
    assert.equal(png.subarray(0, 8).toString('hex'), '89504e470d0a1a0a', 'the slide\'s picture is no PNG');
    const [width, height] = [png.readUInt32BE(16), png.readUInt32BE(20)];
    assert.ok(Math.abs(width / height - slide.width / slide.height) < 0.01, `${width} × ${height} against ${slide.width} × ${slide.height}`);
    assert.equal(await page.evaluate(() => !!ruvekTest.state.exporting), false);
    assert.deepEqual(errors, []);
    await context.close();
  });

  // The backdrop's blur is drawn again over the whole window in every frame in which anything
  // changes, without a graphics card 50 to 90 ms a frame over a large view: a dialog at work
  // keeps the dim alone until its file is saved. Each export's last call waits until the
  // backdrop was read while the dialog shows its work.
  test('each export dialog is blurred behind while it waits and only dimmed while it makes and saves its file', async () => {
    const { page, context, errors } = await pageWith(LARGE);
    const backdrop = () => page.evaluate(() => getComputedStyle(document.getElementById('dialog'), '::backdrop').backdropFilter);
    const dialogs = [
      { command: 'export-pdf', title: 'Export PDF', action: 'save-pdf', busy: /Making the PDF…/, held: 'save_pdf' },
      { command: 'export-pptx', title: 'Export as PowerPoint', action: 'export', busy: /Making the slide…/, held: 'export_pptx' },
      { command: 'publish', title: 'Publish a read-only site', action: 'publish', busy: /Making the site…/, held: 'render_site' },
    ];
    let saved = '';
    for (const { command, title, action, busy, held } of dialogs) {
      let release;
      const read = new Promise((resolve) => { release = resolve; });
      const unhold = await holdCall(page, held, read);
      await fileMenu(page, command);
      await page.locator('#dialog h3', { hasText: title }).waitFor();
      assert.equal(await backdrop(), 'blur(2px)', `${title}, waiting`);
      await page.click(`#dialog [data-action="${action}"]`);
      await page.locator('#dialog [role="status"]', { hasText: busy }).waitFor();
      const atWork = await backdrop();
      release();
      assert.equal(atWork, 'none', `${title}, at work`);
      saved = await page.waitForFunction((before) => {
        const text = document.getElementById('toast')?.textContent || '';
        return text.startsWith('Saved ') && text !== before ? text : false;
      }, saved, { timeout: 300000, polling: 200 }).then((line) => line.jsonValue());
      await unhold();
    }
    assert.deepEqual(errors, []);
    await context.close();
  });
});

// A site or a deck sends a picture for each view ahead of the call that carries them all: the
// back end held eight such texts at once, so a site of the HR sample's eleven views lost its
// first pictures before its call came, and the dialog said nothing of it.
describe('a site and a deck of more views than eight', () => {
  test('the HR sample\'s eleven views are saved as a site and as a deck, every view\'s picture with them', async () => {
    const { page, context, traffic, errors } = await pageWith('hr-vault');
    const names = await page.evaluate(() => ruvekTest.model().views.map((view) => view.name));
    assert.equal(names.length, 11);
    await fileMenu(page, 'publish');
    await page.locator('#dialog h3', { hasText: 'Publish a read-only site' }).waitFor();
    await page.click('#dialog [data-action="publish"]');
    // The saved line, or what the dialog says instead.
    const site = await (await page.waitForFunction(() => {
      const text = document.getElementById('toast')?.textContent || '';
      const status = document.querySelector('#dialog [role="status"]')?.textContent || '';
      if (text.startsWith('Saved ')) return text;
      return status && !/^(Making the site|Choose where)/.test(status) ? status : false;
    }, null, { timeout: 300000, polling: 500 })).jsonValue();
    assert.match(site, /^Saved /);
    await recordedSoFar(page, traffic);
    const published = traffic.find((entry) => entry.command === 'render_site').args.views;
    assert.deepEqual(published.map((view) => view.name), names);
    for (const view of published) assert.ok(view.svg.startsWith('<svg'), `${view.name}: ${String(view.svg).slice(0, 80)}`);

    await fileMenu(page, 'export-pptx');
    await page.locator('#dialog h3', { hasText: 'Export as PowerPoint' }).waitFor();
    await page.click('#dialog input[name="export-views"][value="all"]');
    await page.click('#dialog [data-action="export"]');
    const deck = await page.waitForFunction((before) => {
      const text = document.getElementById('toast')?.textContent || '';
      return text.startsWith('Saved ') && text !== before ? text.replace(/^Saved /, '') : false;
    }, site, { timeout: 300000, polling: 500 });
    await recordedSoFar(page, traffic);
    const slides = traffic.find((entry) => entry.command === 'export_pptx').args.slides;
    assert.deepEqual(slides.map((slide) => slide.title), names);
    const saved = await deck.jsonValue();
    const media = execFileSync('unzip', ['-Z1', saved], { encoding: 'utf8' }).split('\n').filter((name) => name.startsWith('ppt/media/'));
    assert.equal(media.length, names.length);
    // Every view's picture reached the deck whole, though none passed through the page.
    for (const name of media) {
      const png = execFileSync('unzip', ['-p', saved, name], { maxBuffer: 1 << 28 });
      assert.equal(png.subarray(0, 8).toString('hex'), '89504e470d0a1a0a', `${name} is no PNG`);
    }
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('past what one picture holds', () => {
  // Few tables of many fields pass what a picture holds at the least cost of loading the view.
  test('the SVG, PNG, web page, PDF, site and slides of 1,100 tables of 60 fields are refused in words naming the size', async () => {
    const { page, context, traffic, errors } = await pageWith('stress:1100:60');
    const refusal = /^This view is too large for one picture: it draws about [\d,]+ shapes \([\d,]+ boxes, 66,000 fields\) and a picture holds up to 400,000\. Show fewer fields/;
    for (const command of ['export-svg', 'export-png', 'export-html']) {
      await fileMenu(page, command);
      await page.locator('#toast.show.error', { hasText: refusal }).waitFor();
      await page.keyboard.press('Escape');
    }
    await fileMenu(page, 'export-pdf');
    await page.click('#dialog [data-action="save-pdf"]');
    await page.locator('#dialog .status-line.err', { hasText: refusal }).waitFor();
    await page.keyboard.press('Escape');
    await fileMenu(page, 'publish');
    await page.click('#dialog [data-action="publish"]');
    await page.locator('#dialog [role="status"]', { hasText: refusal }).waitFor();
    await page.keyboard.press('Escape');
    await fileMenu(page, 'export-pptx');
    await page.click('#dialog [data-action="export"]');
    await page.locator('#dialog .status-line.err', { hasText: refusal }).waitFor();
    await recordedSoFar(page, traffic);
    assert.deepEqual(saves(traffic), []);
    assert.equal(await page.evaluate(() => !!ruvekTest.state.exporting), false);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a PNG past what one bitmap holds is drawn smaller, and the saved line says at what size', async () => {
    const { page, context } = await openSamplePage(browser, server.address);
    await loadGeneratedModel(page, 2000);
    await fileMenu(page, 'export-png');
    const line = await savedLine(page);
    const found = /^Saved (.+), drawn at ([\d,]+) × ([\d,]+) pixels: twice the view's size \(([\d,]+) × ([\d,]+)\) is more than one picture holds$/.exec(line);
    assert.ok(found, line);
    const [width, height, fullWidth, fullHeight] = found.slice(2).map((n) => Number(n.replace(/,/g, '')));
    assert.ok(fullWidth * fullHeight > 32e6 && width * height <= 32e6 + width + height, `${width} × ${height} of ${fullWidth} × ${fullHeight}`);
    // The file is the PNG of that size.
    const png = readFileSync(found[1]);
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [width, height]);
    await context.close();
  });
});
