'use strict';

// When jobs and loads run, across every system in the model: the schedule a line gets from its
// own properties or from a job at either end, the inspector fields for typing a schedule, and
// the Load schedule dialog, which puts every scheduled job and line on one 24-hour strip with
// each start converted from its own time zone and lists the loads that may start before their
// inputs are ready. It reads only the window's copy of the model.

import { attach, lend } from '../registry.js';
import { escapeHtml, h } from '../base/dom.js';
import { currentView, model, relById, select } from '../base/state.js';
import { edgeParts } from '../drawing/edges.js';
import { centerOn } from '../drawing/camera.js';
import { commandParts } from '../shell/commands.js';
import { field, textInput } from '../shell/form-controls.js';
import { editElement, inspectorParts, sendEdit } from '../panels/inspector.js';
import { dialogActions, openDialog, sharedDialog, warningHint } from '../panels/dialogs.js';
import { flowOf } from './graph.js';
import { DATA_ASSET_KINDS } from './glossary.js';

attach('features/schedule');
lend(edgeParts, { scheduleOfLine });
lend(commandParts, { loadScheduleDialog });
lend(inspectorParts, { scheduleFields });

const WINDOWS_TZ = new Map([
  ['UTC', 'UTC'],
  ['Coordinated Universal Time', 'UTC'],
  ['GMT Standard Time', 'Europe/London'],
  ['Greenwich Standard Time', 'Atlantic/Reykjavik'],
  ['W. Europe Standard Time', 'Europe/Berlin'],
  ['Central Europe Standard Time', 'Europe/Budapest'],
  ['Romance Standard Time', 'Europe/Paris'],
  ['Central European Standard Time', 'Europe/Warsaw'],
  ['E. Europe Standard Time', 'Europe/Chisinau'],
  ['FLE Standard Time', 'Europe/Kiev'],
  ['GTB Standard Time', 'Europe/Bucharest'],
  ['Russian Standard Time', 'Europe/Moscow'],
  ['Turkey Standard Time', 'Europe/Istanbul'],
  ['Israel Standard Time', 'Asia/Jerusalem'],
  ['South Africa Standard Time', 'Africa/Johannesburg'],
  ['Arabian Standard Time', 'Asia/Dubai'],
  ['India Standard Time', 'Asia/Kolkata'],
  ['SE Asia Standard Time', 'Asia/Bangkok'],
  ['China Standard Time', 'Asia/Shanghai'],
  ['Singapore Standard Time', 'Asia/Singapore'],
  ['Tokyo Standard Time', 'Asia/Tokyo'],
  ['Korea Standard Time', 'Asia/Seoul'],
  ['AUS Eastern Standard Time', 'Australia/Sydney'],
  ['E. Australia Standard Time', 'Australia/Brisbane'],
  ['W. Australia Standard Time', 'Australia/Perth'],
  ['New Zealand Standard Time', 'Pacific/Auckland'],
  ['Eastern Standard Time', 'America/New_York'],
  ['US Eastern Standard Time', 'America/Indianapolis'],
  ['Central Standard Time', 'America/Chicago'],
  ['Mountain Standard Time', 'America/Denver'],
  ['US Mountain Standard Time', 'America/Phoenix'],
  ['Pacific Standard Time', 'America/Los_Angeles'],
  ['Alaskan Standard Time', 'America/Anchorage'],
  ['Hawaiian Standard Time', 'Pacific/Honolulu'],
  ['Atlantic Standard Time', 'America/Halifax'],
  ['Newfoundland Standard Time', 'America/St_Johns'],
  ['Canada Central Standard Time', 'America/Regina'],
  ['SA Pacific Standard Time', 'America/Bogota'],
  ['E. South America Standard Time', 'America/Sao_Paulo'],
  ['Argentina Standard Time', 'America/Buenos_Aires'],
  ['Central Standard Time (Mexico)', 'America/Mexico_City'],
]);

// Asked when a schedule first needs it: setting up the date formats takes a share of a frame, which the start
// of the page would otherwise pay before its first picture.
let localZone = null;

function localTimeZone() {
  if (localZone) return localZone;
  try {
    localZone = Intl.DateTimeFormat().resolvedOptions().timeZone || 'UTC';
  } catch {
    localZone = 'UTC';
  }
  return localZone;
}

const DAY_MINUTES = 1440;
const JOB_STEP_LIMIT = 400;
const WELL_KNOWN_ZONES = ['America/New_York', 'America/Chicago', 'America/Denver', 'America/Los_Angeles', 'Europe/London', 'Europe/Berlin', 'Asia/Kolkata', 'Asia/Singapore', 'Australia/Sydney'];

// Worked out once per zone text while the page is open, the unrecognised ones included: the
// dialog asks for the same few zones thousands of times.
const tzOffsets = new Map();
const scheduleIndexes = new WeakMap();
let scheduleShownZone = 'UTC';

function dayMinutes(minutes) {
  return ((minutes % DAY_MINUTES) + DAY_MINUTES) % DAY_MINUTES;
}

function minutesOf(text) {
  const found = /^(\d{1,2}):(\d{2})/.exec(String(text ?? ''));
  return found ? Number(found[1]) * 60 + Number(found[2]) : null;
}

export function clock(minutes) {
  const whole = Math.round(minutes);
  const hours = ((Math.floor(whole / 60) % 24) + 24) % 24;
  const rest = ((whole % 60) + 60) % 60;
  return `${String(hours).padStart(2, '0')}:${String(rest).padStart(2, '0')}`;
}

export function schedOf(record) {
  const properties = record?.properties || {};
  const text = properties.schedule || '';
  const at = properties['schedule.at'] || '';
  if (!text && !at) return null;
  const timesText = properties['schedule.times'] ?? at;
  const typed = properties['schedule.minutes'];
  const minutes = Number(typed !== undefined && typed !== '' ? typed : properties['health.avg_minutes']);
  return {
    text: text || `At ${at}`,
    at,
    times: String(timesText)
      .split(',')
      .map((entry) => entry.trim())
      .filter((entry) => minutesOf(entry) !== null),
    tz: properties['schedule.tz'] || '',
    observed: properties['schedule.observed'] === 'true',
    minutes: Number.isFinite(minutes) ? minutes : 0,
  };
}

function zoneOffsetNow(name) {
  const now = new Date();
  now.setUTCSeconds(0, 0);
  const parts = new Intl.DateTimeFormat('en-US', { timeZone: name, hourCycle: 'h23', year: 'numeric', month: 'numeric', day: 'numeric', hour: 'numeric', minute: 'numeric' }).formatToParts(now);
  const part = (type) => Number(parts.find((entry) => entry.type === type)?.value);
  const wall = Date.UTC(part('year'), part('month') - 1, part('day'), part('hour') % 24, part('minute'));
  return Math.round((wall - now.getTime()) / 60000);
}

export function tzOffset(zone) {
  const text = String(zone ?? '').trim();
  if (!text) return null;
  if (tzOffsets.has(text)) return tzOffsets.get(text);
  let offset = null;
  const fixed = /^(?:utc|gmt)?\s*([+-])\s*(\d{1,2})(?::?(\d{2}))?$/i.exec(text);
  if (/^(utc|gmt|z|etc\/utc|etc\/gmt)$/i.test(text)) offset = 0;
  else if (fixed) offset = (fixed[1] === '-' ? -1 : 1) * (Number(fixed[2]) * 60 + Number(fixed[3] || 0));
  else {
    try {
      offset = zoneOffsetNow(WINDOWS_TZ.get(text) || text);
    } catch {
      offset = null;
    }
  }
  tzOffsets.set(text, offset);
  return offset;
}

// A zone the platform does not know counts as this computer's, everywhere on the page.
function effectiveOffset(zone) {
  return tzOffset(zone) ?? tzOffset(localTimeZone()) ?? 0;
}

export function utcStart(sched, text) {
  const minutes = minutesOf(text);
  if (minutes === null) return null;
  return dayMinutes(minutes - effectiveOffset(sched.tz));
}

function utcStarts(sched) {
  const texts = sched.times.length > 0 ? sched.times : [sched.at];
  return texts.map((text) => utcStart(sched, text)).filter((start) => start !== null);
}

export function clockIn(start, zone) {
  return clock(dayMinutes(start + (tzOffset(zone) ?? 0)));
}

export function scheduleIndex(current = model()) {
  if (!current) return { runs: new Map(), outs: new Map(), ins: new Map(), children: new Map(), byId: new Map(), own: new Map() };
  const kept = scheduleIndexes.get(current);
  if (kept) return kept;
  const byId = new Map();
  const own = new Map();
  const children = new Map();
  for (const element of current.elements) {
    if (byId.has(element.id)) continue;
    byId.set(element.id, element);
    const sched = schedOf(element);
    if (sched) own.set(element.id, sched);
    if (element.parent !== undefined && element.parent !== null) {
      if (!children.has(element.parent)) children.set(element.parent, []);
      children.get(element.parent).push(element.id);
    }
  }
  const runs = new Map();
  for (const [id, sched] of own) runs.set(id, { sched, job: id });
  const outs = new Map();
  const ins = new Map();
  const link = (map, from, to) => {
    if (!map.has(from)) map.set(from, new Set());
    map.get(from).add(to);
  };
  for (const rel of current.relationships) {
    if (rel.kind === 'triggers' && own.has(rel.source) && !own.has(rel.target)) runs.set(rel.target, { sched: own.get(rel.source), job: rel.source });
    const flow = flowOf(rel);
    if (!flow) continue;
    link(outs, flow[0], flow[1]);
    link(ins, flow[1], flow[0]);
  }
  const index = { runs, outs, ins, children, byId, own };
  scheduleIndexes.set(current, index);
  return index;
}

export function scheduleOfLine(rel) {
  if (!rel) return null;
  const ownSched = schedOf(rel);
  if (ownSched) return { ...ownSched, job: null, how: 'set on this line' };
  const index = scheduleIndex();
  const ends = flowOf(rel) || [rel.source, rel.target];
  for (const end of ends) {
    const run = index.runs.get(end);
    if (run) return { ...run.sched, job: run.job, how: `when ${index.byId.get(run.job)?.name ?? 'its job'} runs` };
  }
  const [upstream, downstream] = ends;
  for (const middle of index.outs.get(upstream) || []) {
    const run = index.runs.get(middle);
    if (run && index.outs.get(middle)?.has(downstream)) return { ...run.sched, job: run.job, how: `${index.byId.get(run.job)?.name ?? 'a job'} loads it` };
  }
  return null;
}

function jobSteps(index, jobId, runsBy) {
  const steps = [jobId, ...(runsBy.get(jobId) || [])];
  const taken = new Set(steps);
  for (let at = 0; at < steps.length && steps.length < JOB_STEP_LIMIT; at++) {
    for (const child of index.children.get(steps[at]) || []) {
      if (steps.length >= JOB_STEP_LIMIT) break;
      if (taken.has(child)) continue;
      taken.add(child);
      steps.push(child);
    }
  }
  return taken;
}

export function scheduledLoads(current = model()) {
  if (!current) return [];
  const index = scheduleIndex(current);
  const runsBy = new Map();
  for (const [id, run] of index.runs) {
    if (run.job === id) continue;
    if (!runsBy.has(run.job)) runsBy.set(run.job, []);
    runsBy.get(run.job).push(id);
  }
  const loads = [];
  for (const element of current.elements) {
    const sched = index.own.get(element.id);
    if (!sched || index.byId.get(element.id) !== element) continue;
    const steps = jobSteps(index, element.id, runsBy);
    const reads = new Set();
    const writes = new Set();
    for (const step of steps) {
      for (const source of index.ins.get(step) || []) if (!steps.has(source)) reads.add(source);
      for (const target of index.outs.get(step) || []) if (!steps.has(target)) writes.add(target);
    }
    loads.push({ id: element.id, name: element.name, kind: 'job', line: null, ...sched, reads, writes });
  }
  const nameOf = (id) => index.byId.get(id)?.name ?? id;
  for (const rel of current.relationships) {
    const sched = schedOf(rel);
    if (!sched) continue;
    const [from, to] = flowOf(rel) || [rel.source, rel.target];
    const name = `${nameOf(from)} → ${nameOf(to)}${rel.label ? ` (${rel.label})` : ''}`;
    loads.push({ id: rel.id, name, kind: 'line', line: rel.id, ...sched, reads: new Set([from]), writes: new Set([to]) });
  }
  const collator = new Intl.Collator();
  const atOf = (load) => minutesOf(load.at) ?? Infinity;
  return loads.sort((a, b) => atOf(a) - atOf(b) || collator.compare(a.name, b.name));
}

function startText(load, start, zone) {
  const shown = clockIn(start, zone);
  if (!load.tz || effectiveOffset(load.tz) === tzOffset(zone)) return shown;
  return `${shown} (${clock(dayMinutes(start + effectiveOffset(load.tz)))} ${load.tz})`;
}

export function scheduleConflicts(loads, zone = 'UTC') {
  const index = scheduleIndex();
  const nameOf = (id) => index.byId.get(id)?.name ?? id;
  const hasColumns = (id) => {
    const element = index.byId.get(id);
    return Boolean(element && DATA_ASSET_KINDS.has(element.kind) && (element.columns || []).length > 0);
  };
  // Who writes each element, so a load is compared only with the loads that write what it reads
  // instead of with every other load.
  const writers = new Map();
  loads.forEach((load, at) => {
    for (const id of load.writes) {
      if (!writers.has(id)) writers.set(id, []);
      writers.get(id).push(at);
    }
  });
  const starts = loads.map((load) => utcStarts(load));
  const clashes = [];
  loads.forEach((late, lateAt) => {
    const earlier = new Set();
    for (const id of late.reads) for (const at of writers.get(id) || []) if (at !== lateAt) earlier.add(at);
    for (const earlyAt of [...earlier].sort((a, b) => a - b)) {
      const early = loads[earlyAt];
      const earlyStarts = starts[earlyAt];
      if (earlyStarts.length === 0) continue;
      const shared = [...late.reads].filter((id) => early.writes.has(id));
      const input = nameOf([...shared.filter(hasColumns), ...shared.filter((id) => !hasColumns(id))][0]);
      for (const start of starts[lateAt]) {
        let last = earlyStarts[0];
        let after = Infinity;
        for (const begin of earlyStarts) {
          const since = dayMinutes(start - begin + DAY_MINUTES);
          if (since < after) {
            after = since;
            last = begin;
          }
        }
        if (after < early.minutes) {
          clashes.push({ late, early, text: `${late.name} starts at ${startText(late, start, zone)}, while ${early.name} is still loading ${input} (it usually finishes at ${clockIn(last + early.minutes, zone)}).` });
        } else if (new Set(earlyStarts).size === 1 && after > 1080) {
          clashes.push({ late, early, text: `${late.name} starts at ${startText(late, start, zone)}, before ${early.name} loads ${input} at ${startText(early, last, zone)}: it reads the day before’s data.` });
        }
      }
    }
  });
  return clashes;
}

function scheduleTip(load) {
  return `${load.text}${load.minutes ? ` · about ${load.minutes} min` : ''}`;
}

function scheduleTrackHtml(load, starts, clashing, zone) {
  const open = `<div class="sched-track" title="${escapeHtml(scheduleTip(load))}">`;
  if (starts.length === 0) return `${open}<span class="muted">${escapeHtml(load.text)}</span></div>`;
  const width = Math.max((Math.max(load.minutes, 6) / DAY_MINUTES) * 100, 0.6);
  const bar = `sched-bar${clashing ? ' clash' : ''}`;
  let bars = '';
  for (const start of starts) {
    const at = dayMinutes(start + (tzOffset(zone) ?? 0));
    bars += `<span class="${bar}" style="left:${(at / DAY_MINUTES) * 100}%;width:${width}%"></span>`;
  }
  return `${open}${bars}</div>`;
}

function scheduleRowHtml(row, at, clashing, zone) {
  const { load, first, starts } = row;
  const startTitle = load.at ? ` title="${escapeHtml(load.tz ? `${load.at} ${load.tz}` : `${load.at} (no time zone: this computer’s)`)}"` : '';
  const observed = load.observed ? '<span class="chip" title="No schedule was found: this is when it actually ran">from past runs</span>' : '';
  return (
    `<div class="sched-row${clashing ? ' clash' : ''}" data-load="${escapeHtml(load.id)}">` +
    `<span${startTitle}>${first === null ? '—' : clockIn(first, zone)}</span>` +
    `<span><a href="#" title="${escapeHtml(scheduleTip(load))}" data-row="${at}"><b>${escapeHtml(load.name)}</b></a>` +
    ` ${escapeHtml(load.text)}${load.minutes ? ` · ~${escapeHtml(load.minutes)} min` : ''}${observed}</span>` +
    scheduleTrackHtml(load, starts, clashing, zone) +
    '</div>'
  );
}

function openLoad(load) {
  sharedDialog().close();
  const view = currentView();
  if (load.kind === 'line') {
    select({ type: 'relationship', id: load.id });
    const source = relById(load.id)?.source;
    if (source && view?.nodes.some((node) => node.element === source)) centerOn(source);
    return;
  }
  select({ type: 'element', id: load.id });
  if (view?.nodes.some((node) => node.element === load.id)) centerOn(load.id);
}

export function loadScheduleDialog(zone = scheduleShownZone) {
  scheduleShownZone = zone;
  const loads = scheduledLoads();
  const clashes = scheduleConflicts(loads, zone);
  const clashing = new Set(clashes.flatMap((clash) => [clash.late, clash.early]));
  const zones = ['UTC', localTimeZone()];
  const unknown = [];
  for (const load of loads) {
    const tz = load.tz.trim();
    if (!tz) continue;
    if (tzOffset(tz) === null) {
      if (!unknown.includes(load.tz)) unknown.push(load.tz);
    } else if (!zones.includes(tz)) zones.push(tz);
  }
  const picker = h('select', { 'data-field': 'schedule-zone', 'aria-label': 'Time zone' }, ...zones.map((name) => h('option', { value: name }, name === localTimeZone() && name !== 'UTC' ? `${name} (this computer)` : name)));
  picker.value = zone;
  picker.addEventListener('change', () => {
    sharedDialog().close();
    loadScheduleDialog(picker.value);
  });
  const rows = loads.map((load) => {
    const first = load.at ? utcStart(load, load.at) : null;
    return { load, first, starts: utcStarts(load) };
  });
  const collator = new Intl.Collator();
  const shownOf = (row) => (row.first === null ? Infinity : dayMinutes(row.first + (tzOffset(zone) ?? 0)));
  rows.sort((a, b) => shownOf(a) - shownOf(b) || collator.compare(a.load.name, b.load.name));
  const axis = h('div', { class: 'sched-axis' }, ...Array.from({ length: 8 }, (_, at) => h('span', { style: `position:absolute;left:${at * 12.5}%` }, clock(at * 180))));
  // A large model has thousands of loads: the rows go in as one HTML text with one listener for
  // all their links, and rows out of view skip layout (the style sheet's content-visibility).
  // Built node by node with a listener each, the dialog took seconds to open.
  const table = h('div', { class: 'sched-table' }, h('div', { class: 'sched-row head' }, h('span', {}, 'Starts'), h('span', {}, 'Job or load'), axis));
  table.insertAdjacentHTML('beforeend', rows.map((row, at) => scheduleRowHtml(row, at, clashing.has(row.load), zone)).join(''));
  table.addEventListener('click', (event) => {
    const link = event.target.closest?.('a[data-row]');
    if (!link) return;
    event.preventDefault();
    openLoad(rows[Number(link.dataset.row)].load);
  });
  openDialog(
    [
      h('h3', {}, 'Load schedule'),
      h('p', { class: 'hint' }, 'When jobs and loads run, across every system in the model: schedules read by connectors (Databricks jobs, Data Factory triggers, SQL Agent, dbt Cloud) or typed on a job or a line. Each time is converted from its own time zone (a schedule without one counts as this computer’s), so clashes are found across zones.'),
      h('p', {}, 'Show times in ', picker),
      unknown.length > 0 ? warningHint(`Time zone not recognised, taken as this computer’s: ${unknown.join(', ')}.`) : null,
      clashes.length > 0
        ? h(
            'div',
            { class: 'sched-clashes' },
            h('b', {}, `${clashes.length} load${clashes.length === 1 ? '' : 's'} may start before ${clashes.length === 1 ? 'its' : 'their'} input is ready`),
            h('ul', { html: clashes.map((clash) => `<li>${escapeHtml(clash.text)}</li>`).join('') }),
          )
        : null,
      loads.length > 0 ? table : h('p', { class: 'hint' }, 'Nothing has a schedule yet. Connect Databricks or SQL Server (with SQL Agent jobs) to read them, or type one on a job or a line in the inspector.'),
      dialogActions(h('button', { type: 'button', class: 'btn', 'data-action': 'close', onclick: () => sharedDialog().close() }, 'Close')),
    ],
    { wide: true },
  );
}

// One edit per change: a job's whole property map with the changed keys set (an emptied key
// removed), a line's changed keys alone (an empty value removes its key there).
function scheduleEdit(record, kind, changed) {
  if (kind === 'relationship') return sendEdit({ op: 'update_relationship', id: record.id, patch: { properties: changed } });
  const properties = { ...(record.properties || {}) };
  for (const [key, value] of Object.entries(changed)) {
    if (value === '') delete properties[key];
    else properties[key] = value;
  }
  return editElement(record, { properties });
}

function scheduleFields(record, kind) {
  const properties = record.properties || {};
  let derived = null;
  if (kind === 'relationship') derived = scheduleOfLine({ ...record, properties: { ...properties, schedule: '', 'schedule.at': '' } });
  const parts = [h('h4', {}, 'Schedule')];
  if (derived && !properties.schedule) parts.push(h('p', { class: 'hint', 'data-field': 'schedule-derived' }, `Runs ${derived.text}${derived.minutes ? `, about ${derived.minutes} min` : ''}: ${derived.how}.`));
  const text = textInput('schedule', properties.schedule || '', (value) => scheduleEdit(record, kind, { schedule: value.trim() }), {
    placeholder: derived ? `From its job: ${derived.text}` : 'e.g. Daily at 02:00 (UTC)',
  });
  const at = h('input', { type: 'time', 'data-field': 'schedule.at' });
  at.value = properties['schedule.at'] || '';
  at.addEventListener('change', () => {
    const changed = { 'schedule.at': at.value };
    if (at.value) {
      const current = properties.schedule || '';
      if (/\b\d{1,2}:\d{2}\b/.test(current)) changed.schedule = current.replace(/\b\d{1,2}:\d{2}\b/, at.value);
      else if (!current) changed.schedule = `Daily at ${at.value}`;
    }
    scheduleEdit(record, kind, changed);
  });
  const listId = `schedule-zones-${kind}`;
  const zone = textInput('schedule.tz', properties['schedule.tz'] || '', (value) => scheduleEdit(record, kind, { 'schedule.tz': value.trim() }), {
    list: listId,
    placeholder: `${localTimeZone()} (this computer) if left empty`,
  });
  const suggestions = h('datalist', { id: listId }, ...[...new Set(['UTC', localTimeZone(), ...WELL_KNOWN_ZONES])].map((name) => h('option', { value: name })));
  parts.push(field('When it runs', text), field('Starts at', at), field('Time zone', h('span', {}, zone, suggestions)));
  if (kind === 'element') {
    const minutes = textInput('schedule.minutes', properties['schedule.minutes'] ?? properties['health.avg_minutes'] ?? '', (value) => scheduleEdit(record, kind, { 'schedule.minutes': value.trim() }), {
      type: 'number',
      min: '0',
      placeholder: 'e.g. 20',
    });
    parts.push(field('Usual run time, minutes', minutes));
  }
  parts.push(h('button', { type: 'button', class: 'btn', 'data-action': 'load-schedule', onclick: () => loadScheduleDialog() }, 'Load schedule across systems…'));
  return h('div', { class: 'schedule-fields' }, ...parts);
}
