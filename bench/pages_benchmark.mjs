// The pages in headless Chromium through the browser door: time from navigation to the first
// drawn view painted (the start-up's catalog, snapshot and first render) on the sample model, on
// a model of 2,000 elements and on the generated stress model of 2,500 tables, the sample's and
// the stress model's beside the browser's floor (the same page, drawn, as a static file); one edit on the
// 2,000-element model through the delta path against the whole snapshot; and the frame time of
// a pan of the stress model at 5 %, 30 % and 100 % zoom; on the stress model of 10,000 tables
// the validation list's redraw and a find keystroke to its drawn rows; the inspector on a table
// of 200 columns in the stress model; a keystroke in the template gallery's search to its
// redrawn list (budget 16 ms); and edits made with real key presses and clicks, from the press to
// the painted frame: a rename on the 2,000-element view, a rename of a selected 200-column table
// on the stress model and its undo, typing in that table's column fields under a long-task
// observer, and on the stress model of 10,000 tables a click on a box to the inspector showing
// it, a column rename and the model's rename (also alone with `--only model-rename`), the last
// also in a bare browser without the inspector's copy of each reply (bench/bare_chromium.mjs);
// and the stress model's SVG made in parts, with the longest the page then went without a turn,
// and each picture export of it (SVG, PNG, PDF, published site, slides) with the longest gap
// between two of the page's frames.
// Usage: node bench/pages_benchmark.mjs [path/to/ruvek]
// [--only start|first|shell|inspector|gallery|edits|click|one-edit|wide|model-rename|picture|big|making|zoom|pan|exports]
// [--versus path/to/other/ruvek] (default build-bench); `start` is the sample model's first
// drawn view alone, `first` that and the stress model's, each beside its floor, `one-edit` the first of the edits
// alone, `wide` the 200-column table's edits alone, `click` the clicks on boxes of the stress
// model of 10,000 tables to the inspector alone. With `--versus`, `first` runs both programs
// by turns, one page load of each in every round, and prints their figures side by side, so
// that both see the same load of the machine. `big` runs on stress:10000:20 what its user meets,
// each figure with the machine's load: the model made from the command palette (`making`, the
// longest pause meanwhile), Ctrl+wheel notches at fit (`zoom`, input to the next frame),
// drag-pan and a dragged box for two seconds (`pan`, the gaps between frames) and each picture
// export at Keys only and the site (`exports`, the longest gap between frames, the megabytes its
// script allocated and the collections that paused the page), and at the end
// the figure of each goal beside its limit and the load when it was measured.
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { createServer, get as httpGet } from 'node:http';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const args = process.argv.slice(2);
const onlyAt = args.indexOf('--only');
const only = onlyAt >= 0 ? args.splice(onlyAt, 2)[1] : null;
const versusAt = args.indexOf('--versus');
const versus = versusAt >= 0 ? args.splice(versusAt, 2)[1] : null;
process.env.RUVEK_PROGRAM ||= args[0] || join(root, 'build-bench/src/app/ruvek');
const { startProgram, launchBrowser, openPage, waitReady, loadGeneratedModel, savesInto } = await import(
  join(root, 'tests/pages/harness.mjs')
);
const { launchBare } = await import(join(root, 'bench/bare_chromium.mjs'));

// The sample at quantile `q` (0.5 the median, 0.95 the p95) of the sorted samples.
function quantile(sorted, q) {
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

function summary(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => quantile(sorted, q);
  return `median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms, n ${sorted.length}`;
}

const STRESS = 'stress:2500:8';

// Notes, inside the page, the moment the start marks the body ready, the moment the first box of
// the open view is in the drawing (a box of its own, or, for a view fitted so far out that its
// boxes are drawn together as one shape, that shape) and the moment the frame that shows it is
// painted: the frame ends where a task posted from its animation callback runs, as the edits
// measure it. The callback asks for the next frame from the first on, so it comes first in the
// frame after the box: one asked for once the box is seen would come after the page's own (the
// start asks for one as it draws), and its task after whatever the page's callback posted. The
// browser runs no animation callback before the page may be shown (its style sheet is in), so
// a static page whose box the parser puts in is measured the same way. Once the start is over
// and the picture painted (or the start failed), the page says so on its console
// (`pictureReported`).
function watchFirstPicture() {
  const marks = {};
  window.__firstPicture = marks;
  const report = () => {
    const ready = document.body?.dataset.ready;
    if (marks.reported || !ready || (ready === 'true' && !marks.painted)) return;
    marks.reported = true;
    console.debug(`ruvek first picture: ${ready}`);
  };
  const frame = () => {
    if (!marks.drawn) {
      requestAnimationFrame(frame);
      return;
    }
    const after = new MessageChannel();
    after.port1.onmessage = () => {
      marks.painted = performance.now();
      report();
    };
    after.port2.postMessage(null);
  };
  requestAnimationFrame(frame);
  new MutationObserver((_, observer) => {
    if (!marks.ready && document.body?.dataset.ready) marks.ready = performance.now();
    if (!marks.drawn && document.querySelector('#layer-nodes [data-id], #layer-nodes > .node-bulk')) marks.drawn = performance.now();
    report();
    if (marks.ready && marks.drawn) observer.disconnect();
  }).observe(document, { subtree: true, childList: true, attributes: true });
}

// The page's word that its first picture is painted, heard on its console, to be asked for before
// the page loads. Playwright's waits for a selector or a function run a script of their own in the
// page, some 15 ms of compiling that fell in the middle of the start being measured.
function pictureReported(page) {
  return page.waitForEvent('console', { predicate: (message) => message.text().startsWith('ruvek first picture: '), timeout: 60000 });
}

const noFigures = () => ({ ready: [], drawn: [], painted: [], snapshot: [], afterReply: [] });

// Besides the marks: how long the `snapshot` request took (the back end's share, its
// compression included) and the time from its reply to the drawn box (the page's share).
async function pictureMarks(page, reported, figures) {
  if ((await reported).text() !== 'ruvek first picture: true') throw new Error('the page did not start');
  const marks = await page.evaluate(() => {
    const request = performance.getEntriesByType('resource').find((entry) => entry.name.includes('/invoke/snapshot'));
    return { ...window.__firstPicture, snapshotStart: request?.startTime, snapshotEnd: request?.responseEnd };
  });
  figures.ready.push(marks.ready);
  figures.drawn.push(marks.drawn);
  figures.painted.push(marks.painted);
  if (marks.snapshotEnd) {
    figures.snapshot.push(marks.snapshotEnd - marks.snapshotStart);
    figures.afterReply.push(marks.drawn - marks.snapshotEnd);
  }
}

// Each run in a browser of its own, as at the first start: nothing of the pages is cached.
async function firstPictures(browser, address, runs) {
  const figures = noFigures();
  for (let run = 0; run < runs; run += 1) {
    let reported = null;
    const watch = (page) => {
      reported = pictureReported(page);
      return page.addInitScript(watchFirstPicture);
    };
    const { page, context } = await openPage(browser, address, { before: watch });
    await pictureMarks(page, reported, figures);
    await context.close();
  }
  return figures;
}

// The browser's floor for a first drawn view: the page as it stands once its start has finished,
// every script taken out, served as one static file beside the program's own style sheet and
// fonts. Showing that is all the browser itself has to do for the same picture: what the page
// takes beyond it is its own start-up. The assets are fetched from the program once and kept,
// each with its encoding, so the floor's server costs no more than the program's door.
async function staticCopy(browser, address) {
  const { page, context } = await openPage(browser, address);
  if ((await waitReady(page)) !== 'true') throw new Error('the page did not start');
  const html = await page.evaluate(() => {
    const copy = document.documentElement.cloneNode(true);
    for (const script of copy.querySelectorAll('script')) script.remove();
    return `<!DOCTYPE html>\n${copy.outerHTML}`;
  });
  await context.close();
  const origin = new URL(address);
  const token = origin.searchParams.get('token');
  const kept = new Map();
  const fetchAsset = (path) =>
    new Promise((resolve, reject) => {
      const request = httpGet({ host: origin.hostname, port: origin.port, path, headers: { 'X-Ruvek-Token': token, 'Accept-Encoding': 'br' } }, (reply) => {
        const chunks = [];
        reply.on('data', (chunk) => chunks.push(chunk));
        reply.on('end', () => resolve({ status: reply.statusCode, headers: reply.headers, body: Buffer.concat(chunks) }));
        reply.on('error', reject);
      });
      request.on('error', reject);
    });
  const server = createServer(async (request, reply) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    if (path === '/') {
      reply.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
      reply.end(html);
      return;
    }
    if (!kept.has(path)) kept.set(path, fetchAsset(path));
    const asset = await kept.get(path);
    const headers = { 'Cache-Control': 'no-store' };
    for (const name of ['content-type', 'content-encoding']) if (asset.headers[name]) headers[name] = asset.headers[name];
    reply.writeHead(asset.status, headers);
    reply.end(asset.body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    address: `http://127.0.0.1:${server.address().port}/`,
    stop: () => new Promise((resolve) => server.close(resolve)),
  };
}

// The floor measured as the page is: fresh browser contexts, one page load each.
async function floorPictures(browser, address, runs) {
  const copy = await staticCopy(browser, address);
  try {
    return await firstPictures(browser, copy.address, runs);
  } finally {
    await copy.stop();
  }
}

// The page reloaded in the browser that has shown it twice already: what the browser may keep of
// the pages (their files and the compiled scripts) is kept.
async function reloadedPictures(browser, address, runs) {
  const figures = noFigures();
  const { page, context } = await openPage(browser, address, { before: (p) => p.addInitScript(watchFirstPicture) });
  await waitReady(page);
  await page.reload();
  await waitReady(page);
  for (let run = 0; run < runs; run += 1) {
    const reported = pictureReported(page);
    await page.reload();
    await pictureMarks(page, reported, figures);
  }
  await context.close();
  return figures;
}

// The document the server holds is what every newly opened page shows.
async function openDocument(browser, address, load) {
  const { page, context } = await openPage(browser, address);
  await waitReady(page);
  await load(page);
  await context.close();
}

// The frame time of a pan: each sample is the time from one camera step to the next animation
// frame, in a browser whose frame rate is not tied to a 60 Hz clock, so that a sample is what
// the frame cost (script, style, paint, raster and compositing) and not the wait for the next
// display refresh. The pan sweeps 960 px one way and back, three times, in 8 px steps (a drag
// across the canvas at about the pace of a hand), from the view fitted and then zoomed about
// the canvas centre to `k`.
function panFrames(page, k) {
  return page.evaluate(async (zoom) => {
    const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
    ruvekTest.fitView();
    ruvekTest.zoomBy(zoom / ruvekTest.camera().k);
    ruvekTest.renderCanvas();
    for (let i = 0; i < 5; i += 1) await nextFrame();
    const drawn = document.querySelectorAll('#layer-nodes .node').length;
    const samples = [];
    for (let sweep = 0; sweep < 6; sweep += 1) {
      const step = sweep % 2 ? 8 : -8;
      for (let i = 0; i < 120; i += 1) {
        const started = performance.now();
        const cam = ruvekTest.camera();
        cam.x += step;
        cam.y += step / 4;
        ruvekTest.applyCamera();
        await nextFrame();
        samples.push(performance.now() - started);
      }
    }
    return { samples, drawn };
  }, k);
}

async function panBenchmark(address) {
  const browser = await launchBrowser({ args: ['--disable-gpu-vsync', '--disable-frame-rate-limit'] });
  try {
    const { page, context } = await openPage(browser, address, { viewport: { width: 1440, height: 900 } });
    if ((await waitReady(page)) !== 'true') throw new Error('the page did not start');
    for (const k of [0.05, 0.3, 1]) {
      const { samples, drawn } = await panFrames(page, k);
      console.log(`pan frame, ${STRESS} at ${Math.round(k * 100)} % (${drawn} boxes drawn): ${summary(samples)}`);
    }
    await context.close();
  } finally {
    await browser.close();
  }
}

const SHELL_STRESS = 'stress:10000:20';

// The validation list redrawn from the snapshot's findings, and a find keystroke: from the
// typed text to the next frame with the result rows drawn, in a browser whose frame rate is not
// tied to the display, so a sample is what the keystroke cost. The queries grow letter by
// letter, as typed, and include one that matches nothing (a scan of every element).
async function shellBenchmark(address) {
  const browser = await launchBrowser({ args: ['--disable-gpu-vsync', '--disable-frame-rate-limit'] });
  try {
    await openDocument(browser, address, (page) => page.evaluate((name) => ruvekTest.invoke('load_sample', { name }), SHELL_STRESS));
    const { page, context } = await openPage(browser, address);
    if ((await waitReady(page)) !== 'true') throw new Error('the page did not start');
    const { issues, fresh, idle, findings, find, matched } = await page.evaluate(async () => {
      const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
      // After an edit the reply brings the findings again as new records; the first drawing
      // of the list (after a start or an open) builds every row.
      const issueSamples = [];
      const freshSamples = [];
      for (let i = 0; i < 40; i += 1) {
        ruvekTest.state.snap = { ...ruvekTest.state.snap, issues: ruvekTest.state.snap.issues.map((issue) => ({ ...issue })) };
        let started = performance.now();
        ruvekTest.renderIssues();
        issueSamples.push(performance.now() - started);
        await nextFrame();
        document.getElementById('issue-list').replaceChildren();
        started = performance.now();
        ruvekTest.renderIssues();
        freshSamples.push(performance.now() - started);
        await nextFrame();
      }
      // What a keystroke costs the page without the find box's work: the same typing into a
      // field that nothing listens to.
      const idle = document.body.appendChild(document.createElement('input'));
      const idleSamples = [];
      for (let i = 0; i < 60; i += 1) {
        const started = performance.now();
        idle.value = 'x'.repeat(i % 12);
        idle.dispatchEvent(new Event('input', { bubbles: true }));
        await nextFrame();
        idleSamples.push(performance.now() - started);
      }
      idle.remove();
      const box = document.getElementById('search');
      const words = [ruvekTest.model().elements[ruvekTest.model().elements.length - 1].name, 'warehouse', 'qqqq-nothing', 'e'];
      const findSamples = [];
      const rows = [];
      for (let round = 0; round < 5; round += 1) {
        for (const word of words) {
          for (let n = 1; n <= word.length; n += 1) {
            const started = performance.now();
            box.value = word.slice(0, n);
            box.dispatchEvent(new Event('input', { bubbles: true }));
            await nextFrame();
            findSamples.push(performance.now() - started);
            rows.push(document.querySelectorAll('#search-results li').length);
          }
        }
      }
      return { issues: issueSamples, fresh: freshSamples, idle: idleSamples, findings: ruvekTest.state.snap.issues.length, find: findSamples, matched: Math.max(...rows) };
    });
    console.log(`renderIssues after an edit, ${SHELL_STRESS} (${findings.toLocaleString('en')} findings): ${summary(issues)}`);
    console.log(`renderIssues into an empty list, ${SHELL_STRESS}: ${summary(fresh)}`);
    console.log(`find keystroke to drawn rows, ${SHELL_STRESS} (up to ${matched} rows): ${summary(find)}`);
    console.log(`  beside a keystroke into a field nothing listens to: ${summary(idle)}`);
    await context.close();
  } finally {
    await browser.close();
  }
}

// The inspector on the stress model with one table widened to 200 columns, 20 of them foreign
// keys into other tables: selecting the table to the inspector drawn, a keystroke in one of its
// column fields to the next frame, a column rename from commit through the reply to the redrawn
// page with the focus back in the field, and the first opening of a foreign key's reference list
// (every column of every other table), beside the same options built in one step, the DOM's floor.
async function inspectorBenchmark(address) {
  const browser = await launchBrowser({ args: ['--disable-gpu-vsync', '--disable-frame-rate-limit'] });
  try {
    await openDocument(browser, address, (page) => page.evaluate((name) => ruvekTest.invoke('load_sample', { name }), STRESS));
    const { page, context } = await openPage(browser, address);
    if ((await waitReady(page)) !== 'true') throw new Error('the page did not start');
    const table = await page.evaluate(async () => {
      const onView = new Set(ruvekTest.currentView().nodes.map((node) => node.element));
      const tables = ruvekTest.model().elements.filter((e) => e.kind === 'table' && onView.has(e.id));
      const wide = tables[0];
      const columns = [];
      for (let i = 0; i < 200; i += 1) columns.push({ name: i === 0 ? 'id' : `col_${i}`, data_type: 'BIGINT', key: i === 0 ? 'pk' : i % 10 === 0 ? 'fk' : '', nullable: i !== 0, description: '' });
      const ops = [{ op: 'update_element', id: wide.id, patch: { columns } }];
      columns.filter((c) => c.key === 'fk').forEach((c, i) => {
        const parent = tables[1 + i];
        const key = (parent.columns || [])[0]?.name || 'id';
        ops.push({ op: 'add_relationship', kind: 'references', source: wide.id, target: parent.id, label: '', properties: { columns: `${c.name}>${key}`, cardinality: 'n:1' } });
      });
      await ruvekTest.applyBatch(ops, 'Widen');
      return wide.id;
    });
    const figures = await page.evaluate(async (id) => {
      const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
      // The inspector draws a wide table's column rows over several frames; a field is there
      // to focus only once its row is drawn.
      const drawn = async (selector) => {
        let found = document.querySelector(selector);
        while (!found) {
          await nextFrame();
          found = document.querySelector(selector);
        }
        return found;
      };
      const select1 = [];
      for (let i = 0; i < 20; i += 1) {
        ruvekTest.select(null);
        await nextFrame();
        const started = performance.now();
        ruvekTest.select({ type: 'element', id });
        await nextFrame();
        select1.push(performance.now() - started);
      }
      const keys = [];
      const input = await drawn('#inspector [data-field="col-5-name"]');
      input.focus();
      for (let i = 0; i < 60; i += 1) {
        const started = performance.now();
        input.dispatchEvent(new KeyboardEvent('keydown', { key: 'x', bubbles: true }));
        input.value += 'x';
        input.dispatchEvent(new Event('input', { bubbles: true }));
        input.dispatchEvent(new KeyboardEvent('keyup', { key: 'x', bubbles: true }));
        await nextFrame();
        keys.push(performance.now() - started);
      }
      const renames = [];
      let kept = 0;
      for (let i = 0; i < 15; i += 1) {
        const field = await drawn('#inspector [data-field="col-5-name"]');
        field.focus();
        const name = `renamed_${i}`;
        field.value = name;
        const started = performance.now();
        field.dispatchEvent(new Event('change'));
        await new Promise((resolve) => {
          const check = () => (ruvekTest.elementById(id).columns[5].name === name ? resolve() : setTimeout(check, 0));
          check();
        });
        await nextFrame();
        renames.push(performance.now() - started);
        if (document.activeElement?.dataset.field === 'col-5-name') kept += 1;
      }
      const opens = [];
      const floor = [];
      let options = 0;
      for (let i = 0; i < 10; i += 1) {
        ruvekTest.renderInspector();
        const list = await drawn('#inspector .col-ref');
        let started = performance.now();
        list.dispatchEvent(new Event('mousedown'));
        await nextFrame();
        opens.push(performance.now() - started);
        options = list.options.length;
        started = performance.now();
        const alone = document.createElement('select');
        alone.replaceChildren(ruvekTest.h('option', { value: '' }, 'references…'), ...ruvekTest.keyTargets(id));
        document.body.append(alone);
        await nextFrame();
        floor.push(performance.now() - started);
        alone.remove();
      }
      return { select1, keys, renames, kept, opens, floor, options };
    }, table);
    console.log(`inspector: click on a 200-column table to the drawn page, ${STRESS}: ${summary(figures.select1)}`);
    console.log(`inspector: keystroke in a column field to the next frame: ${summary(figures.keys)}`);
    console.log(`inspector: column rename, commit to reply to the redrawn page (focus kept ${figures.kept} of ${figures.renames.length}): ${summary(figures.renames)}`);
    console.log(`inspector: first opening of a reference list (${figures.options.toLocaleString('en')} options): ${summary(figures.opens)}`);
    console.log(`  beside the same options built in one step: ${summary(figures.floor)}`);
    await context.close();
    // The model's name goes back as the whole document on the largest model.
    await openDocument(browser, address, (other) => other.evaluate((name) => ruvekTest.invoke('load_sample', { name }), SHELL_STRESS));
    const named = await openPage(browser, address);
    if ((await waitReady(named.page)) !== 'true') throw new Error('the page did not start');
    const edits = await named.page.evaluate(async () => {
      const samples = [];
      ruvekTest.select(null);
      for (let i = 0; i < 8; i += 1) {
        const field = document.querySelector('#inspector [data-field="model-name"]');
        const name = `Stress ${i}`;
        field.value = name;
        const started = performance.now();
        field.dispatchEvent(new Event('change'));
        await new Promise((resolve) => {
          const check = () => (ruvekTest.model().name === name ? resolve() : setTimeout(check, 0));
          check();
        });
        await new Promise((resolve) => requestAnimationFrame(() => resolve()));
        samples.push(performance.now() - started);
      }
      return samples;
    });
    console.log(`inspector: model name edit, commit to the redrawn window, ${SHELL_STRESS}: ${summary(edits)}`);
    await named.context.close();
  } finally {
    await browser.close();
  }
}

// What a user's edit costs from the key press to the painted frame: the time runs from the
// key's own event (its time stamp) to the end of the page's part of the first frame that shows
// the reply, so the back end's answer, the page's patch, its redraw and that frame's style,
// layout and paint are all in it. The reply is seen as the page writes it (a mutation observer
// runs right after the redraw's own task), and the frame ends where a task posted from its
// animation callback runs: a check on a timer would see the reply only after the frame had
// gone by and then count the next one too. The key presses are real ones: Enter commits an
// inspector field, Ctrl+Z undoes.
async function untilPainted(page, check, argument, press) {
  await page.evaluate(
    ([name, value]) => {
      window.__pressed = null;
      window.__litAtPress = null;
      const note = (event) => {
        window.__pressed ??= event.timeStamp;
        window.__litAtPress ??= !!document.querySelector('#canvas.hover-trace');
      };
      document.addEventListener('keydown', note, { capture: true, once: true });
      document.addEventListener('pointerdown', note, { capture: true, once: true });
      const checks = {
        named: ({ id, name: wanted }) => ruvekTest.elementById(id)?.name === wanted,
        column: ({ id, name: wanted }) => ruvekTest.elementById(id)?.columns?.[2]?.name === wanted,
        model: (wanted) => ruvekTest.model().name === wanted,
        shown: (id) => ruvekTest.state.selection?.id === id && document.querySelector('#inspector [data-field="name"]')?.value === ruvekTest.elementById(id).name,
      };
      // Watched from before the press, so that a quick reply is not missed.
      window.__painted = new Promise((resolve) => {
        let seen = false;
        let timer = null;
        const framePainted = () => {
          const after = new MessageChannel();
          after.port1.onmessage = () => resolve(performance.now() - window.__pressed);
          after.port2.postMessage(null);
        };
        const observer = new MutationObserver(() => look());
        function look() {
          if (seen || window.__pressed === null || !checks[name](value)) return false;
          seen = true;
          observer.disconnect();
          clearTimeout(timer);
          requestAnimationFrame(framePainted);
          return true;
        }
        observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
        // A reply that changes nothing on the page is still seen.
        const poll = () => {
          if (!look()) timer = setTimeout(poll, 4);
        };
        timer = setTimeout(poll, 4);
      });
    },
    [check, argument],
  );
  await press();
  return page.evaluate(() => window.__painted);
}

// A user types for longer than the field's focus fade lasts, and presses the key on a page that
// has drawn what came before: the press waits for both, or the fade's frames and the idle
// slices of the last drawing were counted in the edit's time.
async function renameByKey(page, field, name) {
  await page.locator(`#inspector [data-field="${field}"]`).fill(name);
  await page.locator(`#inspector [data-field="${field}"]`).focus();
  await page.locator(`#inspector [data-field="${field}"]`).evaluate((input) => Promise.all(input.getAnimations().map((fade) => fade.finished)));
  await pageSettled(page);
}

// The page has run its idle work (a wide table's later rows, a large view's later boxes) and
// drawn a frame since.
function pageSettled(page) {
  return page.evaluate(() => new Promise((resolve) => requestIdleCallback(() => requestAnimationFrame(() => setTimeout(resolve, 0)), { timeout: 1000 })));
}

// Every long task (over 50 ms) the page runs while `work` goes on.
async function longTasks(page, work) {
  await page.evaluate(() => {
    window.__longTasks = [];
    window.__longObserver = new PerformanceObserver((list) => window.__longTasks.push(...list.getEntries().map((entry) => entry.duration)));
    window.__longObserver.observe({ type: 'longtask' });
  });
  await work();
  return page.evaluate(async () => {
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    window.__longObserver.disconnect();
    return window.__longTasks;
  });
}

function longTaskSummary(tasks) {
  return tasks.length ? `${tasks.length} over 50 ms, longest ${Math.max(...tasks).toFixed(1)} ms` : 'none over 50 ms';
}

// A page started on the document `load` leaves on the server.
async function openStarted(browser, address, load) {
  await openDocument(browser, address, load);
  const opened = await openPage(browser, address);
  if ((await waitReady(opened.page)) !== 'true') throw new Error('the page did not start');
  return opened;
}

// On the stress model with a 200-column table selected: its rename and the undo of it, and
// typing in its column fields under a long-task observer.
async function wideTableEdits(browser, address) {
  const opened = await openStarted(browser, address, (other) => other.evaluate((name) => ruvekTest.invoke('load_sample', { name }), STRESS));
  const { page } = opened;
  const wide = await page.evaluate(async () => {
    const onView = new Set(ruvekTest.currentView().nodes.map((node) => node.element));
    const table = ruvekTest.model().elements.find((e) => e.kind === 'table' && onView.has(e.id));
    const columns = [];
    for (let i = 0; i < 200; i += 1) columns.push({ name: i === 0 ? 'id' : `col_${i}`, data_type: 'BIGINT', key: i === 0 ? 'pk' : '', nullable: i !== 0, description: '' });
    await ruvekTest.apply({ op: 'update_element', id: table.id, patch: { columns } });
    ruvekTest.select({ type: 'element', id: table.id });
    return table.id;
  });
  // The view's later boxes and the table's later rows are drawn before the first press.
  await page.waitForFunction((id) => ruvekTest.laterBoxes.ids.size === 0 && document.querySelectorAll('#inspector .col-rows > *').length === ruvekTest.elementById(id).columns.length, wide);
  const renames = [];
  const undos = [];
  for (let i = 0; i < 15; i += 1) {
    const name = `wide_${i}`;
    const before = await page.evaluate((id) => ruvekTest.elementById(id).name, wide);
    await renameByKey(page, 'name', name);
    renames.push(await untilPainted(page, 'named', { id: wide, name }, () => page.keyboard.press('Enter')));
    await page.evaluate(() => document.activeElement?.blur());
    await pageSettled(page);
    undos.push(await untilPainted(page, 'named', { id: wide, name: before }, () => page.keyboard.press('Control+z')));
  }
  console.log(`rename of a selected 200-column table, ${STRESS}, key press to painted frame: ${summary(renames)}`);
  console.log(`  its undo by Ctrl+Z: ${summary(undos)}`);
  const typed = await longTasks(page, async () => {
    for (let i = 0; i < 3; i += 1) {
      await page.locator('#inspector [data-field="col-5-name"]').click();
      await page.keyboard.press('End');
      await page.keyboard.type(`_typed_${i}`);
      await page.keyboard.press('Enter');
      await page.waitForFunction(([id, wanted]) => ruvekTest.elementById(id).columns[5].name.endsWith(wanted), [wide, `typed_${i}`]);
    }
  });
  console.log(`typing in the inspector's column fields with commits, ${STRESS}: ${longTaskSummary(typed)}`);
  await opened.context.close();
}

// Frames as fast as the page makes them, not at a 60 Hz clock's pace.
const EDIT_BROWSER_ARGS = ['--disable-gpu-vsync', '--disable-frame-rate-limit'];

async function wideEditsAlone(address) {
  const browser = await launchBrowser({ args: EDIT_BROWSER_ARGS });
  try {
    await wideTableEdits(browser, address);
  } finally {
    await browser.close();
  }
}

// The edits of the goals, each a real key press or click: a rename on a view of 2,000 elements;
// on the stress model with a 200-column table selected, its rename and the undo of it, and
// typing in its column fields under a long-task observer; on the stress model of 10,000 tables
// a click on a box to the inspector showing it, a column rename and the model's rename.
// The first of the edits alone (`--only one-edit`): a rename by key on the view of 2,000 elements.
// Sixty boxes, each renamed once: with twenty, the p95 was their slowest sample, and one
// scavenge or one descheduling of the page set it.
async function oneEditBenchmark(browser, address) {
  const opened = await openStarted(browser, address, (other) => loadGeneratedModel(other, 2000));
  const page = opened.page;
  const ids = await page.evaluate(() => ruvekTest.currentView().nodes.slice(0, 60).map((node) => node.element));
  const edits = [];
  for (const [i, id] of ids.entries()) {
    await page.evaluate((chosen) => ruvekTest.select({ type: 'element', id: chosen }), id);
    const name = `Renamed ${i}`;
    await renameByKey(page, 'name', name);
    edits.push(await untilPainted(page, 'named', { id, name }, () => page.keyboard.press('Enter')));
  }
  console.log(`one edit by key, 2,000 elements, key press to painted frame: ${summary(edits)}`);
  await opened.context.close();
}

// On the stress model of 10,000 tables, a click on a box to the inspector showing it: the press's
// own handlers, the inspector's new page and the frame that paints both.
async function clicksToInspector(page) {
  // At a zoom where boxes show in full, a point on each box's header inside the canvas (a
  // press on a column row picks the column instead).
  const boxes = await page.evaluate(async () => {
    ruvekTest.zoomBy(0.6 / ruvekTest.camera().k);
    ruvekTest.renderCanvas();
    await new Promise((resolve) => requestAnimationFrame(() => resolve()));
    const area = ruvekTest.canvasRect();
    return [...document.querySelectorAll('#layer-nodes .node[data-id]')]
      .map((node) => ({ id: node.dataset.id, rect: node.getBoundingClientRect() }))
      .filter(({ rect }) => rect.top > area.top + 4)
      .map(({ id, rect }) => ({ id, x: rect.left + rect.width / 2, y: rect.top + 10 }))
      .filter(({ x, y }) => x > area.left + 20 && x < area.right - 20 && y < area.bottom - 20)
      .filter(({ id, x, y }) => document.elementFromPoint(x, y)?.closest('.node[data-id]')?.dataset.id === id)
      .slice(0, 12);
  });
  // Three passes over the boxes: with one, the p95 of twelve clicks was their slowest.
  // Whether the last box's lines were still lit at each press is noted inside the page and
  // read with the next step's own call, so the pace of the clicks stays as it was.
  const clicks = [];
  const lit = [];
  for (const box of [...boxes, ...boxes, ...boxes]) {
    const before = await page.evaluate(() => {
      const noted = window.__litAtPress;
      ruvekTest.select(null);
      return noted;
    });
    if (clicks.length) lit.push(before);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
    clicks.push(
      await untilPainted(page, 'shown', box.id, () => page.mouse.click(box.x, box.y)),
    );
  }
  lit.push(await page.evaluate(() => window.__litAtPress));
  console.log(`click on a box to the inspector showing it, ${SHELL_STRESS}: ${summary(clicks)}`);
  const pressedLit = clicks.filter((_, i) => lit[i]);
  const pressedDark = clicks.filter((_, i) => !lit[i]);
  if (pressedLit.length) console.log(`  pressed while the last box's lines were lit: ${summary(pressedLit)}`);
  if (pressedDark.length) console.log(`  pressed with nothing lit: ${summary(pressedDark)}`);
}

// The clicks to the inspector alone (`--only click`).
async function clickBenchmark(address) {
  const browser = await launchBrowser({ args: EDIT_BROWSER_ARGS });
  try {
    const opened = await openStarted(browser, address, (other) => other.evaluate((name) => ruvekTest.invoke('load_sample', { name }), SHELL_STRESS));
    await clicksToInspector(opened.page);
    await opened.context.close();
  } finally {
    await browser.close();
  }
}

async function editsBenchmark(address) {
  const browser = await launchBrowser({ args: EDIT_BROWSER_ARGS });
  try {
    await oneEditBenchmark(browser, address);

    await wideTableEdits(browser, address);

    let opened = await openStarted(browser, address, (other) => other.evaluate((name) => ruvekTest.invoke('load_sample', { name }), SHELL_STRESS));
    let page = opened.page;
    await clicksToInspector(page);
    const table = await page.evaluate(() => {
      const onView = new Set(ruvekTest.currentView().nodes.map((node) => node.element));
      const found = ruvekTest.model().elements.find((e) => e.kind === 'table' && onView.has(e.id) && (e.columns || []).length > 5);
      ruvekTest.select({ type: 'element', id: found.id });
      return found.id;
    });
    const columnRenames = [];
    for (let i = 0; i < 12; i += 1) {
      const name = `column_${i}`;
      await renameByKey(page, 'col-2-name', name);
      columnRenames.push(await untilPainted(page, 'column', { id: table, name }, () => page.keyboard.press('Enter')));
    }
    console.log(`column rename by key, ${SHELL_STRESS}, key press to painted frame: ${summary(columnRenames)}`);
    await modelRenames(page, address);
    await opened.context.close();
  } finally {
    await browser.close();
  }
}

const MODEL_RENAMES = 8;

// The model's rename on the open stress:10000:20 document, whose reply is the whole document:
// in the page playwright drives, then in a bare browser (bench/bare_chromium.mjs) without the
// inspector's copy of every response body, which is what a user's browser does.
async function modelRenames(page, address) {
  await page.evaluate(() => ruvekTest.select(null));
  const modelSection = page.locator('#inspector [data-section="model"]');
  if (await modelSection.evaluate((section) => section.classList.contains('folded'))) await modelSection.locator('.insp-head').click();
  const renames = [];
  for (let i = 0; i < MODEL_RENAMES; i += 1) {
    const name = `Stress ${i}`;
    await renameByKey(page, 'model-name', name);
    renames.push(await untilPainted(page, 'model', name, () => page.keyboard.press('Enter')));
  }
  console.log(`model rename by key, ${SHELL_STRESS}, key press to painted frame: ${summary(renames)}`);
  // Its undo answers with the whole document as well.
  const undos = [];
  for (let i = MODEL_RENAMES - 1; i > MODEL_RENAMES - 5; i -= 1) {
    await page.evaluate(() => document.activeElement?.blur());
    undos.push(await untilPainted(page, 'model', `Stress ${i - 1}`, () => page.keyboard.press('Control+z')));
  }
  console.log(`  its undo by Ctrl+Z: ${summary(undos)}`);
  const bare = await bareModelRenames(address);
  console.log(`  the same without the inspector's copy of the reply: ${summary(bare)}`);
}

// The page's own wait for a state, then the frame after it, as `untilPainted` measures.
const PAINTED_AFTER_PRESS = `(wanted) => new Promise((resolve) => {
  const poll = () => {
    if (window.__pressed === null || model().name !== wanted) return setTimeout(poll, 0);
    requestAnimationFrame(() => resolve(performance.now() - window.__pressed));
    return undefined;
  };
  poll();
})`;

async function bareModelRenames(address) {
  const bare = await launchBare({ args: EDIT_BROWSER_ARGS });
  try {
    const tab = await bare.openTab(address, {
      beforeScripts: "localStorage.setItem('quav-studio-toured', 'offered');",
    });
    const ready = `new Promise((resolve) => {
      const look = () => (document.body?.dataset.ready ? resolve(document.body.dataset.ready) : setTimeout(look, 50));
      look();
    })`;
    if ((await tab.evaluate(ready)) !== 'true') throw new Error('the bare page did not start');
    await tab.evaluate('ruvekTest.select(null)');
    // Brought into view first, as playwright's click does.
    const centre = (selector) =>
      tab.evaluate(`(() => {
        const element = document.querySelector(${JSON.stringify(selector)});
        element.scrollIntoView({ block: 'center' });
        const r = element.getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      })()`);
    if (await tab.evaluate(`document.querySelector('#inspector [data-section="model"]').classList.contains('folded')`)) {
      const head = await centre('#inspector [data-section="model"] .insp-head');
      await tab.click(head.x, head.y);
    }
    const samples = [];
    for (let i = 0; i < MODEL_RENAMES; i += 1) {
      const name = `Bare ${i}`;
      const field = await centre('#inspector [data-field="model-name"]');
      await tab.click(field.x, field.y);
      await tab.key('a', 'KeyA', 65, { modifiers: 2, commands: ['selectAll'] });
      await tab.type(name);
      await tab.evaluate(`(() => {
        window.__pressed = null;
        document.addEventListener('keydown', (event) => { window.__pressed ??= event.timeStamp; }, { capture: true, once: true });
      })()`);
      await tab.key('Enter', 'Enter', 13, { text: '\r' });
      samples.push(await tab.evaluate(`(${PAINTED_AFTER_PRESS})(${JSON.stringify(name)})`));
    }
    await tab.close();
    return samples;
  } finally {
    await bare.close();
  }
}

// The model's rename alone, on a document of its own.
async function modelRenameBenchmark(address) {
  const browser = await launchBrowser({ args: EDIT_BROWSER_ARGS });
  try {
    const opened = await openStarted(browser, address, (other) => other.evaluate((name) => ruvekTest.invoke('load_sample', { name }), SHELL_STRESS));
    await modelRenames(opened.page, address);
    await opened.context.close();
  } finally {
    await browser.close();
  }
}

// Every keystroke of a few searches, typed one character at a time and cleared again, timed from
// the redraw's start to the new list laid out; the catalogues are fetched before the first.
async function galleryBenchmark(address) {
  const browser = await launchBrowser();
  try {
    const { page, context } = await openPage(browser, address);
    if ((await waitReady(page)) !== 'true') throw new Error('the page did not start');
    await page.click('.sb-tab[data-tab="templates"]');
    await page.waitForSelector('#template-list .tpl-group');
    const figures = await page.evaluate(async () => {
      const search = document.getElementById('template-search');
      const samples = [];
      for (let round = 0; round < 5; round += 1) {
        for (const word of ['kafka', 'data vault', 'snowflake rbac', 'c++', 'zero trust']) {
          for (let end = 1; end <= word.length; end += 1) {
            search.value = word.slice(0, end);
            const from = performance.now();
            await ruvekTest.renderTemplates();
            // Style and layout of the new list included, as the next frame would need them.
            document.getElementById('template-list').getBoundingClientRect();
            samples.push(performance.now() - from);
          }
        }
        search.value = '';
        await ruvekTest.renderTemplates();
      }
      return { samples, cards: document.querySelectorAll('#template-list .tpl-card').length };
    });
    console.log(`template gallery: keystroke to the redrawn list (${figures.cards} cards unfiltered): ${summary(figures.samples)}`);
    await context.close();
  } finally {
    await browser.close();
  }
}

// Counts, inside the page, the longest time between two of its frames from now on: what a user
// waiting on an export sees of the page's answering (a key waits as long as a frame).
function watchFrameGaps() {
  const gaps = { last: performance.now(), longest: 0, on: true };
  window.__frameGaps = gaps;
  const tick = () => {
    if (!gaps.on) return;
    const now = performance.now();
    gaps.longest = Math.max(gaps.longest, now - gaps.last);
    gaps.last = now;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

async function longestFrameGap(page, work) {
  await page.evaluate(watchFrameGaps);
  const from = Date.now();
  await work();
  const total = Date.now() - from;
  const longest = await page.evaluate(() => {
    window.__frameGaps.on = false;
    return window.__frameGaps.longest;
  });
  return { total, longest };
}

// A "Saved {}" line other than the one before it: each save of the program below is a new file.
async function nextSavedLine(page, before) {
  const line = await page.waitForFunction((previous) => {
    const text = document.getElementById('toast')?.textContent || '';
    return text.startsWith('Saved ') && text !== previous ? text : false;
  }, before, { timeout: 600000, polling: 200 });
  return line.jsonValue();
}

const fileMenu = async (page, command) => {
  await page.click('#file-btn');
  await page.click(`#file-drop [data-cmd="${command}"]`);
};

// Each export as a user makes it, from the File menu to the saved line.
const PICTURE_EXPORTS = Object.freeze([
  ['SVG', (page) => fileMenu(page, 'export-svg')],
  ['PNG', (page) => fileMenu(page, 'export-png')],
  ['PDF', async (page) => {
    await fileMenu(page, 'export-pdf');
    await page.click('#dialog [data-action="save-pdf"]');
  }],
  ['published site', async (page) => {
    await fileMenu(page, 'publish');
    await page.click('#dialog [data-action="publish"]');
  }],
  ['slides', async (page) => {
    await fileMenu(page, 'export-pptx');
    await page.click('#dialog [data-action="export"]');
  }],
]);

// What the back end's own writer takes for the stress model's site (`publish_site`, the native
// benchmark of the program's build beside it), in milliseconds; null when that build has no
// benchmarks.
function backEndSiteWriter() {
  const program = process.env.RUVEK_PROGRAM;
  const benchmarks = join(dirname(program), '..', '..', 'bench', 'quav_benchmarks');
  if (!existsSync(benchmarks)) return null;
  const report = JSON.parse(execFileSync(benchmarks, ['--benchmark_filter=^BM_PublishSiteStress$', '--benchmark_format=json', '--benchmark_min_time=0.5'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }));
  const run = report.benchmarks.find((entry) => entry.name === 'BM_PublishSiteStress');
  return run ? run.real_time : null;
}

// The stress model's SVG as an export makes it, in parts, under a long-task observer: the whole
// time and the longest the page went without a turn (a frame, a key press); then each export of
// it from its menu to its saved file, with the longest time between two frames of the page, each
// beside the back end's own writer of the site.
async function pictureBenchmark() {
  const writer = backEndSiteWriter();
  console.log(writer === null
    ? 'the back end\'s site writer: not built beside the program (no bench/quav_benchmarks)'
    : `the back end's site writer (publish_site) for ${STRESS}: ${writer.toFixed(1)} ms`);
  const beside = (ms) => (writer ? `, ${(ms / writer).toFixed(1)}× the back end's writer` : '');
  const server = await startProgram({ env: savesInto(PICTURE_EXPORTS.length * 2) });
  const browser = await launchBrowser();
  try {
    const { page, context } = await openStarted(browser, server.address, (opened) => opened.evaluate((name) => ruvekTest.invoke('load_sample', { name }), STRESS));
    const times = [];
    const tasks = await longTasks(page, async () => {
      for (let run = 0; run < 3; run += 1) {
        times.push(await page.evaluate(async () => {
          const from = performance.now();
          await ruvekTest.buildSvgInParts();
          return performance.now() - from;
        }));
      }
    });
    console.log(`SVG of ${STRESS} made in parts: ${summary(times)}${beside(times.sort((a, b) => a - b)[times.length >> 1])}; the page meanwhile: ${longTaskSummary(tasks)}`);
    let saved = '';
    for (const [what, start] of PICTURE_EXPORTS) {
      const { total, longest } = await longestFrameGap(page, async () => {
        await start(page);
        saved = await nextSavedLine(page, saved);
      });
      console.log(`${what} of ${STRESS} from its menu to the saved file: ${total} ms${beside(total)}; longest between two frames ${longest.toFixed(1)} ms`);
    }
    await context.close();
  } finally {
    await browser.close();
    await server.stop();
  }
}

// The largest model's view as a user moves around it and exports it, with real wheel, pointer
// and key events: each figure with the machine's load beside it (one-minute average), as the
// same page on a busier machine waits longer.
const BIG = SHELL_STRESS;
const withLoad = (text) => `${text} (load ${loadavg()[0].toFixed(1)} on ${cpus().length} cores)`;

// Every gap between two of the page's animation frames from now on, kept inside the page.
function watchEveryFrameGap() {
  const gaps = { last: performance.now(), all: [], on: true };
  window.__everyGap = gaps;
  const tick = () => {
    if (!gaps.on) return;
    const now = performance.now();
    gaps.all.push(now - gaps.last);
    gaps.last = now;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

async function frameGapsDuring(page, work) {
  await page.evaluate(watchEveryFrameGap);
  await work();
  return page.evaluate(() => {
    window.__everyGap.on = false;
    return window.__everyGap.all;
  });
}

const gapSummary = (gaps) => (gaps.length ? summary(gaps) : 'no frame');
const p95Of = (samples) => quantile([...samples].sort((a, b) => a - b), 0.95);

// Each goal of the largest model's sections as the run measured it, with its limit and the
// machine's load then, printed together once the sections are done (`printGoals`), so that one
// run shows them side by side. A goal whose section found nothing to measure is printed so.
const bigGoals = [];

function noteGoal(goal, limit, figure) {
  bigGoals.push({ goal, limit, figure, load: loadavg()[0] });
}

function printGoals() {
  if (!bigGoals.length) return;
  console.log(`the goals on ${BIG} side by side (${cpus().length} cores):`);
  for (const { goal, limit, figure, load } of bigGoals) {
    const verdict = figure == null ? 'NOT MEASURED' : figure <= limit ? 'met' : 'NOT MET';
    const shown = figure == null ? '-' : `${figure.toFixed(1)} ms`;
    console.log(`  ${goal.padEnd(64)} ${shown.padStart(10)}  limit ${String(limit).padStart(3)} ms  ${verdict.padEnd(12)} load ${load.toFixed(1)}`);
  }
  bigGoals.length = 0;
}
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The model made as a user makes it: the command palette's "Stress-test model…", its size and
// columns, Generate, until the drawn view's toast; the longest the page then went without a frame.
async function makeBigModel(page) {
  const gaps = await frameGapsDuring(page, async () => {
    await page.keyboard.press('Control+k');
    await page.getByRole('combobox', { name: 'Command palette' }).fill('stress-test');
    await page.keyboard.press('Enter');
    await page.selectOption('#dialog [data-field="stress-size"]', '10000');
    await page.selectOption('#dialog [data-field="stress-columns"]', '20');
    await page.click('#dialog button:has-text("Generate")');
    await page.waitForFunction(() => (document.getElementById('toast')?.textContent || '').startsWith('Generated and drawn'), null, { timeout: 600000, polling: 100 });
  });
  const toast = await page.textContent('#toast');
  console.log(withLoad(`making ${BIG} from the command palette: ${toast}; longest between two frames ${Math.max(...gaps).toFixed(1)} ms`));
  noteGoal('making the model: longest gap between frames', 200, gaps.length ? Math.max(...gaps) : null);
}

// From each Ctrl+wheel notch's input event to the frame after it has been drawn (the task a
// callback of the next animation frame posts), for notches 120 ms apart over the fitted view,
// in and out by turns so that every notch meets the view near fit.
async function zoomNotches(page) {
  await page.keyboard.press('f');
  await pause(1500);
  await page.evaluate(() => {
    const delays = [];
    window.__notches = delays;
    document.getElementById('canvas').addEventListener('wheel', (event) => {
      const at = event.timeStamp;
      requestAnimationFrame(() => setTimeout(() => delays.push(performance.now() - at), 0));
    }, { capture: true, passive: true });
  });
  const box = await page.locator('#canvas-wrapper').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.keyboard.down('Control');
  for (let i = 0; i < 10; i += 1) {
    await page.mouse.wheel(0, i % 2 ? 100 : -100);
    await pause(120);
  }
  await page.keyboard.up('Control');
  await page.waitForFunction(() => window.__notches.length >= 10, null, { timeout: 120000 });
  const delays = await page.evaluate(() => window.__notches);
  console.log(withLoad(`Ctrl+wheel notch on ${BIG} at fit, input to its next frame: ${summary(delays)}`));
  noteGoal('Ctrl+wheel notch at fit: median input to next frame', 100, quantile([...delays].sort((a, b) => a - b), 0.5));
}

// A pointer held down and moved for two seconds in 16 ms steps from `from`, `step` a move.
async function holdAndMove(page, from, step) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  const started = Date.now();
  for (let i = 1; Date.now() - started < 2000; i += 1) {
    await page.mouse.move(from.x + step.x * Math.sin(i / 20) * 20, from.y + step.y * Math.sin(i / 20) * 20);
    await pause(16);
  }
  await page.mouse.up();
}

// Drag-pan from an empty spot of the canvas, then one box dragged, each for two seconds at fit.
async function panAndDrag(page) {
  await page.keyboard.press('f');
  await pause(1500);
  // An empty spot of the canvas as it shows (the drawing is larger than its window, for sliding):
  // the first point of a grid over the window where nothing of the drawing is under the pointer.
  const empty = await page.evaluate(() => {
    const area = document.getElementById('canvas-wrapper').getBoundingClientRect();
    for (let fy = 0.95; fy > 0.05; fy -= 0.05) {
      for (let fx = 0.95; fx > 0.05; fx -= 0.05) {
        const x = area.left + area.width * fx;
        const y = area.top + area.height * fy;
        const hit = document.elementFromPoint(x, y);
        if (hit?.closest('#canvas') && !hit.closest('.node, .node-bulk, .boundary, .edge, .card-bg')) return { x, y };
      }
    }
    return null;
  });
  if (!empty) {
    console.log(`drag-pan of ${BIG}: no empty spot on the fitted view`);
    noteGoal('drag-pan for 2 s: p95 gap between frames', 50, null);
    noteGoal('dragging one box for 2 s: p95 gap between frames', 50, null);
    return;
  }
  const cameraAt = () => page.evaluate(() => ({ x: ruvekTest.camera().x, y: ruvekTest.camera().y }));
  const panned = await cameraAt();
  const panGaps = await frameGapsDuring(page, () => holdAndMove(page, empty, { x: 6, y: 3 }));
  const moved = await cameraAt();
  const panWord = moved.x !== panned.x || moved.y !== panned.y ? 'the view moved' : 'THE VIEW DID NOT MOVE';
  console.log(withLoad(`drag-pan of ${BIG} at fit for 2 s (${panWord}), gaps between frames: ${gapSummary(panGaps)}`));
  noteGoal('drag-pan for 2 s: p95 gap between frames', 50, panGaps.length && panWord === 'the view moved' ? p95Of(panGaps) : null);
  await page.keyboard.press('f');
  await pause(1500);
  // The first table's box on screen, from the page's own geometry and camera.
  const spot = await page.evaluate(() => {
    const view = ruvekTest.currentView();
    const rect = ruvekTest.state.geometry?.rects.get(view.nodes[0].element);
    const cam = ruvekTest.camera();
    const area = document.getElementById('canvas-wrapper').getBoundingClientRect();
    return rect ? { x: area.left + cam.x + (rect.x + rect.w / 2) * cam.k, y: area.top + cam.y + (rect.y + Math.min(rect.h, 30) / 2) * cam.k } : null;
  });
  if (!spot) {
    console.log(`dragging a box of ${BIG}: no box found on the fitted view`);
    noteGoal('dragging one box for 2 s: p95 gap between frames', 50, null);
    return;
  }
  const before = await page.evaluate(() => ({ steps: ruvekTest.state.snap.history?.undo?.length ?? 0 }));
  const dragGaps = await frameGapsDuring(page, () => holdAndMove(page, spot, { x: 4, y: 2 }));
  // The move is one step once the back end's reply is in, which on a busy machine comes well
  // after the release: read at once, a moved box was counted as one that did not move.
  const stepped = await page.waitForFunction((steps) => (ruvekTest.state.snap.history?.undo?.length ?? 0) > steps, before.steps, { timeout: 20000, polling: 50 }).then(() => true, () => false);
  const dragWord = stepped ? 'the box moved' : 'THE BOX DID NOT MOVE';
  console.log(withLoad(`dragging one box of ${BIG} at fit for 2 s (${dragWord}), gaps between frames: ${gapSummary(dragGaps)}`));
  noteGoal('dragging one box for 2 s: p95 gap between frames', 50, dragGaps.length && stepped ? p95Of(dragGaps) : null);
  if (stepped) await page.keyboard.press('Control+z');
}

// What the page's script allocates during `work` (the heap sampler's count, objects the
// collector took back included) and the collections that paused the page meanwhile (the trace's
// MinorGC and MajorGC events): under load a collection's helper threads starve, and the pauses
// are what is left of a frame gap once the export's own parts are short.
async function allocationDuring(page, work) {
  const browser = page.context().browser();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.enable');
  await cdp.send('HeapProfiler.collectGarbage');
  await browser.startTracing(page, { categories: ['devtools.timeline'] });
  await cdp.send('HeapProfiler.startSampling', { samplingInterval: 65536, includeObjectsCollectedByMajorGC: true, includeObjectsCollectedByMinorGC: true });
  let result;
  try {
    result = await work();
  } finally {
    const { profile } = await cdp.send('HeapProfiler.stopSampling');
    const trace = JSON.parse((await browser.stopTracing()).toString());
    let bytes = 0;
    const add = (node) => {
      bytes += node.selfSize;
      node.children.forEach(add);
    };
    add(profile.head);
    const pauses = (trace.traceEvents || trace).filter((event) => event.ph === 'X' && (event.name === 'MinorGC' || event.name === 'MajorGC')).map((event) => event.dur / 1000);
    result = { ...result, megabytes: bytes / 1e6, pauses };
    await cdp.detach();
  }
  return result;
}

// Each picture export of the view at "Keys only" and the published site, from its menu to its
// saved file, with the longest gap between two frames of the page meanwhile, what its script
// allocated and the collections that paused it.
async function bigExportGaps(page) {
  await page.evaluate(async () => {
    const view = ruvekTest.currentView();
    await ruvekTest.apply({ op: 'update_view', id: view.id, show_fields: true, properties: { 'style.fields': 'keys' } });
  });
  let saved = '';
  for (const [what, start] of PICTURE_EXPORTS) {
    const { total, longest, megabytes, pauses } = await allocationDuring(page, () => longestFrameGap(page, async () => {
      await start(page);
      saved = await nextSavedLine(page, saved);
    }));
    const paused = pauses.length ? `, longest ${Math.max(...pauses).toFixed(1)} ms, ${pauses.filter((ms) => ms > 20).length} over 20 ms, ${pauses.reduce((sum, ms) => sum + ms, 0).toFixed(0)} ms in all` : '';
    console.log(withLoad(`${what} of ${BIG} at Keys only from its menu to the saved file: ${total} ms; longest between two frames ${longest.toFixed(1)} ms; ${megabytes.toFixed(0)} MB allocated, ${pauses.length} collections${paused}`));
    noteGoal(`${what} export at Keys only: longest gap between frames`, 100, longest);
  }
}

// `parts`: which of making, zoom, pan (with the drag) and exports to run.
async function bigViewBenchmark(parts = ['making', 'zoom', 'pan', 'exports']) {
  const server = await startProgram({ env: savesInto(PICTURE_EXPORTS.length * 2) });
  const browser = await launchBrowser();
  try {
    const { page, context } = await openPage(browser, server.address, { viewport: { width: 1440, height: 900 } });
    if ((await waitReady(page)) !== 'true') throw new Error('the page did not start');
    if (parts.includes('making')) await makeBigModel(page);
    else {
      await page.evaluate(async (name) => ruvekTest.setSnapshot(await ruvekTest.invoke('load_sample', { name }), { resetView: true }), BIG);
      await pause(2000);
    }
    if (parts.includes('zoom')) await zoomNotches(page);
    if (parts.includes('pan')) await panAndDrag(page);
    if (parts.includes('exports')) await bigExportGaps(page);
    await context.close();
  } finally {
    printGoals();
    await browser.close();
    await server.stop();
  }
}

const FIRST_VIEW_RUNS = 9;

const median = (samples) => [...samples].sort((x, y) => x - y)[samples.length >> 1];

// `floor`: the same picture as a static page (`floorPictures`), printed beside the figure with
// the ratio of the medians.
function printFirstView(title, figures, label = '', floor = null) {
  console.log(`first drawn view, ${title}${label}: painted ${summary(figures.painted)} (in the drawing: ${summary(figures.drawn)}; start finished: ${summary(figures.ready)})`);
  if (floor) {
    const ratio = median(figures.painted) / median(floor.painted);
    console.log(`  beside the browser's floor, a static page of the same drawing, style sheet and fonts: painted ${summary(floor.painted)} (${ratio.toFixed(1)}x)`);
  }
  console.log(`  of which the snapshot request: ${summary(figures.snapshot)}`);
  console.log(`  of which its reply to the drawn box: ${summary(figures.afterReply)}`);
}

async function sampleStart(server, browser) {
  const floor = await floorPictures(browser, server.address, FIRST_VIEW_RUNS);
  printFirstView('sample model', await firstPictures(browser, server.address, FIRST_VIEW_RUNS), '', floor);
  printFirstView('sample model, page reloaded', await reloadedPictures(browser, server.address, FIRST_VIEW_RUNS));
}

function loadStress(browser, address) {
  return openDocument(browser, address, (page) => page.evaluate((name) => ruvekTest.invoke('load_sample', { name }), STRESS));
}

async function stressFirstView(server, browser) {
  await loadStress(browser, server.address);
  const floor = await floorPictures(browser, server.address, FIRST_VIEW_RUNS);
  printFirstView(STRESS, await firstPictures(browser, server.address, FIRST_VIEW_RUNS), '', floor);
}

// Both programs' first drawn views, one page load of each by turns: the sample model's, the
// sample model's reloaded, and the stress model's; a first load's rounds also load the static
// copy of the second program's picture, so the floor sees the same load of the machine too.
async function firstViewsVersus(servers, browser) {
  const labels = [` (${versus})`, ` (${process.env.RUVEK_PROGRAM})`];
  const rows = [
    ['sample model', null, firstPictures],
    ['sample model, page reloaded', null, reloadedPictures],
    [STRESS, loadStress, firstPictures],
  ];
  for (const [title, load, measure] of rows) {
    if (load) for (const server of servers) await load(browser, server.address);
    const copy = measure === firstPictures ? await staticCopy(browser, servers[servers.length - 1].address) : null;
    const figures = servers.map(noFigures);
    const floor = noFigures();
    try {
      for (let run = 0; run < FIRST_VIEW_RUNS; run += 1) {
        for (const [at, server] of servers.entries()) {
          const one = await measure(browser, server.address, 1);
          for (const key of Object.keys(one)) figures[at][key].push(...one[key]);
        }
        if (copy) for (const [key, samples] of Object.entries(await firstPictures(browser, copy.address, 1))) floor[key].push(...samples);
      }
    } finally {
      await copy?.stop();
    }
    figures.forEach((figure, at) => printFirstView(title, figure, labels[at], copy ? floor : null));
  }
}

// The first drawn views alone: the sample model's and the stress model's.
async function firstViews(server, browser) {
  await sampleStart(server, browser);
  await stressFirstView(server, browser);
}

async function everything(server, browser) {
  await sampleStart(server, browser);

  await openDocument(browser, server.address, (page) => loadGeneratedModel(page, 2000));
  const large = await firstPictures(browser, server.address, 5);
  console.log(`first drawn view, 2,000 elements: painted ${summary(large.painted)} (in the drawing: ${summary(large.drawn)}; start finished: ${summary(large.ready)})`);

  const edit = await openPage(browser, server.address);
  await waitReady(edit.page);
  const timings = await edit.page.evaluate(async () => {
    const delta = [];
    const whole = [];
    for (let i = 0; i < 20; i += 1) {
      const id = ruvekTest.model().elements[i].id;
      let from = performance.now();
      await ruvekTest.apply({ op: 'update_element', id, patch: { name: `Delta ${i}` } });
      delta.push(performance.now() - from);
      from = performance.now();
      const reply = await ruvekTest.invoke('apply', { op: { op: 'update_element', id, patch: { name: `Whole ${i}` } } });
      ruvekTest.setSnapshot(reply.snapshot);
      whole.push(performance.now() - from);
    }
    return { delta, whole };
  });
  console.log(`one edit, 2,000 elements, delta reply: ${summary(timings.delta)}`);
  console.log(`one edit, 2,000 elements, whole snapshot: ${summary(timings.whole)}`);
  await edit.context.close();

  await stressFirstView(server, browser);
  await panBenchmark(server.address);
  await shellBenchmark(server.address);
  await inspectorBenchmark(server.address);
  await editsBenchmark(server.address);
  await galleryBenchmark(server.address);
  await pictureBenchmark();
  await bigViewBenchmark();
}

const server = await startProgram();
const browser = await launchBrowser();
try {
  if (versus) {
    const program = process.env.RUVEK_PROGRAM;
    process.env.RUVEK_PROGRAM = versus;
    const other = await startProgram();
    process.env.RUVEK_PROGRAM = program;
    try {
      await firstViewsVersus([other, server], browser);
    } finally {
      await other.stop();
    }
  } else if (only === 'start') await sampleStart(server, browser);
  else if (only === 'shell') await shellBenchmark(server.address);
  else if (only === 'inspector') await inspectorBenchmark(server.address);
  else if (only === 'gallery') await galleryBenchmark(server.address);
  else if (only === 'picture') await pictureBenchmark();
  else if (only === 'big') await bigViewBenchmark();
  else if (['making', 'zoom', 'pan', 'exports'].includes(only)) await bigViewBenchmark([only]);
  else if (only === 'edits') await editsBenchmark(server.address);
  else if (only === 'click') await clickBenchmark(server.address);
  else if (only === 'one-edit') {
    const edits = await launchBrowser({ args: EDIT_BROWSER_ARGS });
    try {
      await oneEditBenchmark(edits, server.address);
    } finally {
      await edits.close();
    }
  }
  else if (only === 'wide') await wideEditsAlone(server.address);
  else if (only === 'model-rename') await modelRenameBenchmark(server.address);
  else if (only === 'first') await firstViews(server, browser);
  else await everything(server, browser);
} finally {
  await browser.close();
  await server.stop();
}
