// Shared set-up of the page tests: the real program in browser mode on a port the system picks,
// headless Chromium on the page it serves, and a record of every command the page sends, read
// off the wire so that it shows what really went through the door.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { before, after } from 'node:test';

export const artifacts = process.env.PAGES_ARTIFACTS || join(tmpdir(), 'ruvek-pages-artifacts');

// `work`: the folder holding the program's settings and data folders; a fresh one when not
// given. A second program on the same folder finds what the first one left (a recovery copy).
// `env` adds variables for the program: an object, or `env(work)` given its folder (a dialog
// script and log kept there, say).
const ADDRESS_WAIT_MS = 180_000;

export async function startProgram({ work = null, env = null } = {}) {
  const program = process.env.RUVEK_PROGRAM;
  if (!program) throw new Error('RUVEK_PROGRAM is not set');
  const folder = work || mkdtempSync(join(tmpdir(), 'ruvek-pages-'));
  const child = spawn(program, ['--serve', '--port', '0'], {
    env: {
      ...process.env,
      XDG_CONFIG_HOME: join(folder, 'config'),
      XDG_DATA_HOME: join(folder, 'data'),
      XDG_CACHE_HOME: join(folder, 'cache'),
      ...(typeof env === 'function' ? env(folder) : env || {}),
    },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve(code ?? signal)));
  // The wait for the address is far from what a start takes on two busy cores (a cold CI's last
  // page test waited more than 20 s there); a program that never prints one is ended, so that its
  // test fails then instead of holding the test file open until ctest's own limit.
  const address = await new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      if (!work) rmSync(folder, { recursive: true, force: true });
      reject(new Error(`no address printed in ${ADDRESS_WAIT_MS / 1000} s: ${out}`));
    }, ADDRESS_WAIT_MS);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const found = out.match(/http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+/);
      if (!found) return;
      clearTimeout(timer);
      resolve(found[0]);
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`the server ended with ${code}: ${out}`));
    });
  });
  return {
    address,
    exited,
    work: folder,
    pid: child.pid,
    running: () => child.exitCode === null && child.signalCode === null,
    signal: (name) => child.kill(name),
    // `keep`: leave the folder for a program started after this one.
    async stop({ keep = false } = {}) {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill();
        await exited;
      }
      if (!keep) rmSync(folder, { recursive: true, force: true });
    },
  };
}

// The `env` of a program whose save dialogs answer, one after another, `count` new files of its
// own folder: saved-0, saved-1, ...
export function savesInto(count) {
  return (work) => {
    const script = join(work, 'dialogs.json');
    writeFileSync(script, JSON.stringify(Array.from({ length: count }, (_, i) => join(work, `saved-${i}`))));
    return { RUVEK_DIALOG_SCRIPT: script };
  };
}

// One program and one browser for a whole test file, started before its first test and
// stopped after its last; the fields are filled once the file's tests run. `env`: as for
// `startProgram`.
export function useProgram({ env = null } = {}) {
  const running = { server: null, browser: null };
  before(async () => {
    running.server = await startProgram({ env });
    running.browser = await launchBrowser();
  });
  after(async () => {
    await running.browser?.close();
    await running.server?.stop();
  });
  return running;
}

export async function launchBrowser({ args = [] } = {}) {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PROGRAM || '/usr/bin/chromium',
    // Chromium's own sandbox cannot start as root inside a container.
    args: [...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []), ...args],
  });
  limitSteps(browser);
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (...args) => withRequestsPaused(await newContext(...args));
  const newPage = browser.newPage.bind(browser);
  browser.newPage = async (...args) => {
    const page = await newPage(...args);
    await withRequestsPaused(page.context());
    return page;
  };
  return browser;
}

// While any route is set, Playwright has the browser pause each request until it is let go, and
// reports a request once it has heard both that it starts and that it was paused. A request
// starting as a test's first route came or its last one went was heard of only as starting: it
// was never reported, and the record of the page's calls (`recordedSoFar`) waited for ever for a
// call it would never hear of, a save sent as the typing's hold on the export was taken away.
// Every context holds a route that takes nothing from its start, so the requests stay paused
// and reported for the whole of its life, whatever routes its tests set and take away.
const NO_REQUEST = '**/ruvek-harness-routes-no-request';

async function withRequestsPaused(context) {
  await context.route(NO_REQUEST, (route) => route.fallback());
  return context;
}

// Playwright waits without a limit for a script it runs in the page (`evaluate`), for the page to
// take a key or a pointer event, and for a context or a page to open or close: a page held in one
// task, or a script awaiting a call the back end never answers, left a test silent until ctest
// ended its whole file at ten minutes, with nothing to say where it stood. Each such call fails
// after `stepLimit.ms` instead, naming itself and what it ran. The limit is far past what any one
// of them takes on two busy cores (a few seconds), and a file's later tests keep their time
// within ctest's limit. A test of the limit itself sets a shorter one.
export const stepLimit = { ms: 120_000 };

// The answer of `work` (a promise, or a function that starts it), or a failure naming `step` once
// `ms` have passed without it. The limit starts first: a step made of others (a page's evaluate is
// its frame's) fails under its own name.
export function withinLimit(work, step, ms = stepLimit.ms) {
  let timer;
  const limit = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${step} had no answer in ${ms / 1000} s`)), ms);
  });
  return Promise.race([typeof work === 'function' ? work() : work, limit]).finally(() => clearTimeout(timer));
}

// What a step was given, as its failure names it: a script's first words, a key, a point.
function stepArguments(args) {
  return args
    .filter((value) => value !== undefined && typeof value !== 'object')
    .map((value) => (typeof value === 'function' ? String(value).replace(/\s+/g, ' ').slice(0, 100) : JSON.stringify(value)))
    .join(', ');
}

// The calls without a limit, by what they are called on. Playwright's classes are reached
// through the objects it hands out: each kind's calls are limited once, on its prototype, so a
// page a test opens on its own (a popup, a second page of a context) is limited too.
const UNLIMITED = {
  browser: ['newContext', 'newPage', 'close'],
  context: ['newPage', 'close'],
  page: ['evaluate', 'evaluateHandle', 'close'],
  frame: ['evaluate', 'evaluateHandle'],
  keyboard: ['press', 'down', 'up', 'type', 'insertText'],
  mouse: ['click', 'dblclick', 'down', 'up', 'move', 'wheel'],
  handle: ['evaluate', 'evaluateHandle', 'jsonValue'],
};
// Calls with a limit of their own whose answers are limited in turn: the handle a wait answers.
const LIMITED = {
  page: ['waitForFunction'],
  frame: ['waitForFunction'],
};
const limitedKinds = new WeakSet();

function limitCalls(target, kind) {
  const proto = target && Object.getPrototypeOf(target);
  if (!proto || limitedKinds.has(proto)) return;
  limitedKinds.add(proto);
  for (const name of UNLIMITED[kind]) {
    const call = proto[name];
    if (typeof call !== 'function') continue;
    proto[name] = function limited(...args) {
      return withinLimit(() => call.apply(this, args), `${kind}.${name}(${stepArguments(args)})`).then(limitSteps);
    };
  }
  for (const name of LIMITED[kind] || []) {
    const call = proto[name];
    if (typeof call !== 'function') continue;
    proto[name] = function handing(...args) {
      return call.apply(this, args).then(limitSteps);
    };
  }
}

// Limits the calls of `value`, one of Playwright's objects, and of those it holds; answers it.
function limitSteps(value) {
  if (!value || typeof value !== 'object') return value;
  if (typeof value.newContext === 'function') limitCalls(value, 'browser');
  else if (typeof value.newPage === 'function' && typeof value.pages === 'function') limitCalls(value, 'context');
  else if (typeof value.mainFrame === 'function' && value.keyboard) {
    limitCalls(value, 'page');
    limitCalls(value.mainFrame(), 'frame');
    limitCalls(value.keyboard, 'keyboard');
    limitCalls(value.mouse, 'mouse');
    limitCalls(value.context(), 'context');
  } else if (typeof value.jsonValue === 'function') limitCalls(value, 'handle');
  return value;
}

// Opens the served page and records the commands and console errors from the first request on.
// Pages open as a returning user's: the offer of the tutorials at the first start is a card over
// the bottom right corner that would cover what a test clicks there, depending on how quickly
// the test gets to it. Only the first load of the tab marks it, so a test that clears storage
// and reloads sees what it cleared. `firstStart` opens the page as a new user's.
export async function openPage(browser, address, { viewport = { width: 1440, height: 900 }, before, firstStart = false } = {}) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  if (!firstStart) {
    await page.addInitScript(() => {
      if (sessionStorage.getItem('ruvek-test-returning')) return;
      sessionStorage.setItem('ruvek-test-returning', '1');
      localStorage.setItem('quav-studio-toured', 'offered');
    });
  }
  const traffic = [];
  const errors = [];
  // A large text goes ahead of its call in pieces (the door's `textInPieces`): the record keeps
  // the call with the text joined in, as the command reads it, and leaves the pieces out.
  const pieces = new Map();
  const joined = (value) => {
    if (Array.isArray(value)) return value.map(joined);
    if (!value || typeof value !== 'object') return value;
    if ('ruvekPieces' in value) return (pieces.get(value.ruvekPieces) || []).slice(0, value.pieces).join('');
    return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, joined(item)]));
  };
  const heard = heardOfCalls(traffic);
  page.on('request', (request) => {
    const found = new URL(request.url()).pathname.match(/^\/invoke\/(.+)$/);
    if (!found) return;
    const seq = Number(request.headers()['x-ruvek-seq'] || 0);
    const session = request.headers()['x-ruvek-session'] || '';
    if (seq) {
      if (!heard.has(session)) heard.set(session, new Set());
      heard.get(session).add(seq);
    }
    let args = null;
    try {
      args = JSON.parse(request.postData() || 'null');
    } catch {
      args = request.postData();
    }
    const command = decodeURIComponent(found[1]);
    if (command === 'text_pieces_begin') return;
    if (command === 'text_pieces_add') {
      if (!pieces.has(args.text)) pieces.set(args.text, []);
      pieces.get(args.text)[args.index] = args.piece;
      return;
    }
    // A call whose text answer the back end keeps is recorded as the call it carries.
    const kept = command === 'text_pieces_keep';
    const entry = { command: kept ? args.command : command, args: joined(kept ? args.args : args), seq };
    sessionOf.set(entry, session);
    traffic.push(entry);
  });
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  if (before) await before(page);
  await page.goto(address);
  return { context, page, traffic, errors };
}

// The page marks its body once the first picture is drawn ("true") or the start failed ("error").
export async function waitReady(page) {
  await page.waitForSelector('body[data-ready]', { timeout: 30000 });
  return page.getAttribute('body', 'data-ready');
}

// Calls the page makes on its own whatever a test does: the recovery offer 1.2 s after load,
// the minute's recovery copy, and the notifications count refreshed after each render.
const TIMER_CALLS = new Set(['recovery_info', 'autosave', 'alerts']);

// The commands sent, in the order the page made them, without the timers' calls.
export function commandsOf(traffic) {
  return [...traffic]
    .sort((a, b) => a.seq - b.seq)
    .map((entry) => entry.command)
    .filter((command) => !TIMER_CALLS.has(command));
}

// The door's numbers of the calls Node has heard of, by the page's session, for each record of
// `openPage`: the pieces of a text, which the record leaves out, count too.
const heardOf = new WeakMap();
const sessionOf = new WeakMap();

function heardOfCalls(traffic) {
  if (!heardOf.has(traffic)) heardOf.set(traffic, new Map());
  return heardOf.get(traffic);
}

// Until `traffic` holds every call the page has sent so far. A call made now is numbered after
// every call sent before it, but Node may hear of the calls in another order (a request sent as
// a route is taken away was heard of after the next one): the record is complete once every
// number below the new call's has been heard of. The call made to know it leaves the record
// again, which then holds what the page sent of itself.
export async function recordedSoFar(page, traffic) {
  const mark = traffic.length;
  await page.evaluate(() => ruvekTest.invoke('get_settings', {}));
  const until = Date.now() + stepLimit.ms;
  // Whether the record may be waited for a moment more.
  const pause = () => new Promise((resolve) => setTimeout(() => resolve(Date.now() < until), 10));
  let found = -1;
  while ((found = traffic.findLastIndex((call) => call.command === 'get_settings')) < mark) {
    if (!(await pause())) throw new Error('Node never heard of the get_settings call the page answered');
  }
  const [marker] = traffic.splice(found, 1);
  const heard = heardOfCalls(traffic).get(sessionOf.get(marker)) || new Set();
  const missing = () => {
    for (let seq = 1; seq < marker.seq; seq += 1) if (!heard.has(seq)) return seq;
    return 0;
  };
  for (let seq = missing(); seq; seq = missing()) {
    if (!(await pause())) throw new Error(`Node never heard of the page's call number ${seq} of the ${marker.seq - 1} before its get_settings`);
  }
}

// What the page asked the back end to save as a file (`save_text`) after the first `since` calls
// of `traffic`, once it is sent: [content, fileName, filterName, extension]. The browser mode's
// save dialog answers no file unless a test scripts one, so nothing is written.
export async function sentSave(traffic, since = 0) {
  const until = Date.now() + 30_000;
  for (;;) {
    const found = traffic.slice(since).findLast((call) => call.command === 'save_text');
    if (found) return [found.args.content, found.args.fileName, found.args.filterName, found.args.extension];
    if (Date.now() > until) throw new Error('the page sent no save_text');
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

// The edits sent, in the order the page made them, without the timers' calls.
export function opsOf(traffic) {
  return [...traffic]
    .sort((a, b) => a.seq - b.seq)
    .filter((entry) => !TIMER_CALLS.has(entry.command))
    .map((entry) => entry.args?.op);
}

// A model of `count` elements on its first view, made through the back end and then handed to
// the page as a new document, the way opening a file would.
export async function loadGeneratedModel(page, count) {
  await page.evaluate(async (total) => {
    let snap = await ruvekTest.invoke('new_model', {}).catch(() => null);
    if (!snap) snap = await ruvekTest.invoke('snapshot', {});
    const chunk = 500;
    let viewId = snap.model.views[0]?.id;
    if (!viewId) {
      await ruvekTest.invoke('apply', { op: { op: 'add_view', name: 'Everything', viewpoint: 'custom' } });
      viewId = (await ruvekTest.invoke('snapshot', {})).model.views[0].id;
    }
    for (let start = 0; start < total; start += chunk) {
      const ops = [];
      for (let i = start; i < Math.min(total, start + chunk); i += 1) {
        ops.push({
          op: 'add_element',
          kind: 'service',
          name: `Generated ${i}`,
          view: viewId,
          x: (i % 50) * 240,
          y: Math.floor(i / 50) * 140,
        });
      }
      await ruvekTest.invoke('apply', { op: { op: 'batch', ops, label: 'Generate' } });
    }
    ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });
  }, count);
}

export function artifactPath(name) {
  mkdirSync(artifacts, { recursive: true });
  return join(artifacts, name);
}

// A fresh page on the built-in sample, its traffic record emptied, so no test depends on what an
// earlier one left behind.
export async function openSamplePage(browser, address, options = {}) {
  const opened = await openPage(browser, address, options);
  const ready = await waitReady(opened.page);
  if (ready !== 'true') throw new Error(`the page did not start: ${ready}`);
  await opened.page.evaluate(async () => ruvekTest.setSnapshot(await ruvekTest.invoke('load_sample', {}), { resetView: true }));
  opened.traffic.length = 0;
  return opened;
}

export const openSample = openSamplePage;

// Every page script under a folder, in name order.
export function scriptsUnder(folder) {
  const found = [];
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) found.push(...scriptsUnder(path));
    else if (entry.name.endsWith('.js')) found.push(path);
  }
  return found.sort();
}

// Answers the page's confirmation questions with `answer.accept`, noting each question.
export function answerQuestions(page) {
  const answer = { accept: false, questions: [] };
  page.on('dialog', (dialog) => {
    answer.questions.push(dialog.message());
    if (answer.accept) dialog.accept();
    else dialog.dismiss();
  });
  return answer;
}

// A click in the middle of an element's box on the canvas; resolves once it is the selection.
export async function clickBox(page, id) {
  const box = await page.locator(`#layer-nodes .node[data-id="${id}"] .card-bg, #layer-nodes .node[data-id="${id}"] .c4-bg`).first().boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForFunction((chosen) => ruvekTest.state.selection?.type === 'element' && ruvekTest.state.selection.id === chosen, id);
}

// The pixels of a PNG as the page's own image decoder reads them: its width, height and RGBA bytes.
export async function pixelsOf(page, png) {
  const { width, height, rgba } = await page.evaluate(async (base64) => {
    const image = new Image();
    image.src = `data:image/png;base64,${base64}`;
    await image.decode();
    const bitmap = document.createElement('canvas');
    bitmap.width = image.naturalWidth;
    bitmap.height = image.naturalHeight;
    const context = bitmap.getContext('2d');
    context.drawImage(image, 0, 0);
    const data = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    let binary = '';
    for (let at = 0; at < data.length; at += 0x8000) binary += String.fromCharCode(...data.subarray(at, at + 0x8000));
    return { width: bitmap.width, height: bitmap.height, rgba: btoa(binary) };
  }, png.toString('base64'));
  return { width, height, data: Buffer.from(rgba, 'base64') };
}

// How many pixels of two PNGs of one size differ by more than `tolerance` in a channel; null
// when their sizes differ.
export async function differingPixels(page, one, other, tolerance) {
  const [a, b] = [await pixelsOf(page, one), await pixelsOf(page, other)];
  if (a.width !== b.width || a.height !== b.height) return null;
  let differing = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    if ([0, 1, 2, 3].some((channel) => Math.abs(a.data[i + channel] - b.data[i + channel]) > tolerance)) differing += 1;
  }
  return { differing, pixels: a.width * a.height };
}
