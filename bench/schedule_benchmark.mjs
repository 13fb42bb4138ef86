// The load schedule page in headless Chromium through the browser door: on stress:10000:20 with
// a seeded overlay of 2,000 scheduled loads (start times, some with several starts a day, time
// zones of three kinds and run times), the time from opening the Load schedule dialog to the
// next frame with every row drawn, its index built afresh each time (budget 1 s).
// Usage: node bench/schedule_benchmark.mjs [path/to/ruvek] (default build-bench).
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
process.env.RUVEK_PROGRAM ||= process.argv[2] || join(root, 'build-bench/src/app/ruvek');
const { startProgram, launchBrowser, openPage, waitReady } = await import(join(root, 'tests/pages/harness.mjs'));

const STRESS = 'stress:10000:20';
const LOADS = 2000;
const RUNS = 10;

function summary(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms, n ${sorted.length}`;
}

const server = await startProgram();
const browser = await launchBrowser({ args: ['--disable-gpu-vsync', '--disable-frame-rate-limit'] });
try {
  const { page } = await openPage(browser, server.address);
  if ((await waitReady(page)) !== 'true') throw new Error('the page did not start');
  const result = await page.evaluate(
    async ({ name, count, runs }) => {
      await ruvekTest.invoke('load_sample', { name });
      // The overlay: the elements that take part in the most flows get a schedule, from a seeded
      // generator so that every run measures the same model.
      let seed = 20260301;
      const random = () => {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        return seed / 2147483648;
      };
      let snap = await ruvekTest.invoke('snapshot', {});
      const degree = new Map();
      for (const rel of snap.model.relationships) {
        const flow = ruvekTest.flowOf(rel);
        if (!flow) continue;
        for (const id of flow) degree.set(id, (degree.get(id) || 0) + 1);
      }
      const chosen = snap.model.elements
        .filter((element) => degree.has(element.id))
        .sort((a, b) => degree.get(b.id) - degree.get(a.id) || (a.id < b.id ? -1 : 1))
        .slice(0, count);
      const zones = ['UTC', 'Europe/Berlin', 'W. Europe Standard Time', 'UTC+05:30', 'America/New_York', ''];
      const ops = chosen.map((element, at) => {
        const hour = Math.floor(random() * 24);
        const minute = Math.floor(random() * 4) * 15;
        const start = `${String(hour).padStart(2, '0')}:${String(minute).padStart(2, '0')}`;
        const properties = { ...element.properties, schedule: `Daily at ${start}`, 'schedule.at': start, 'schedule.minutes': String(5 + Math.floor(random() * 120)) };
        const zone = zones[at % zones.length];
        if (zone) properties['schedule.tz'] = zone;
        if (at % 7 === 0) properties['schedule.times'] = `${start}, ${String((hour + 12) % 24).padStart(2, '0')}:${String(minute).padStart(2, '0')}`;
        return { op: 'update_element', id: element.id, patch: { properties } };
      });
      for (let start = 0; start < ops.length; start += 500) await ruvekTest.invoke('apply', { op: { op: 'batch', ops: ops.slice(start, start + 500), label: 'Schedules' } });
      ruvekTest.setSnapshot(await ruvekTest.invoke('snapshot', {}), { resetView: true });

      const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
      const samples = [];
      let rows = 0;
      let clashes = 0;
      for (let run = 0; run < runs; run += 1) {
        // A new model object, as after any edit: the schedule index is built again.
        ruvekTest.state.snap = { ...ruvekTest.state.snap, model: { ...ruvekTest.state.snap.model } };
        await nextFrame();
        const begin = performance.now();
        ruvekTest.loadScheduleDialog('UTC');
        await nextFrame();
        samples.push(performance.now() - begin);
        rows = document.querySelectorAll('#dialog .sched-row:not(.head)').length;
        clashes = document.querySelectorAll('#dialog .sched-clashes li').length;
        ruvekTest.sharedDialog().close();
      }
      return { samples, rows, clashes, loads: ruvekTest.scheduledLoads().length };
    },
    { name: STRESS, count: LOADS, runs: RUNS },
  );
  console.log(`Load schedule dialog, ${STRESS} with ${result.loads.toLocaleString('en')} loads (${result.rows} rows, ${result.clashes} clashes): ${summary(result.samples)} (budget 1000 ms)`);
} finally {
  await browser.close();
  await server.stop();
}
