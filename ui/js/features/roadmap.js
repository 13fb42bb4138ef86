'use strict';
// The lifecycle roadmap: the back end's `roadmap` rows drawn as a timeline, one lane per owner
// (or area), with decisions and drafts as milestones. The drawing is a standalone SVG that the
// user can save as it is, so its colours are written as values, not theme variables.

import { attach, lend } from '../registry.js';
import { h, s } from '../base/dom.js';
import { model } from '../base/state.js';
import { call, saveText } from '../base/backend.js';
import { fit } from '../base/text.js';
import { commandParts } from '../shell/commands.js';
import { dialogActions, openDialog, sharedDialog } from '../panels/dialogs.js';
import { goToElement } from '../panels/issues.js';
import { DAY_MS } from './health.js';
import { themeColour } from './canvas-tools.js';
import { xmlText } from './export-svg.js';

attach('features/roadmap');

lend(commandParts, { roadmapDialog });

const PHASE_TOKENS = Object.freeze({ building: 'blue', live: 'green', 'phasing out': 'amber' });
const ROADMAP = Object.freeze({ width: 980, label: 240, axis: 46, row: 26, lane: 22, right: 20, minYear: 56 });

function utcDay(text) {
  const [year, month, day] = String(text).split('-').map(Number);
  return Date.UTC(year, (month || 1) - 1, day || 1) / DAY_MS;
}

function utcToday() {
  return new Date().toISOString().slice(0, 10);
}

function roadmapRange(roadmap, now = new Date()) {
  const startYear = Number(roadmap.start.slice(0, 4));
  const lastYear = Number(roadmap.end.slice(0, 4));
  const firstYear = Math.min(lastYear, Math.max(startYear, now.getUTCFullYear() - 6));
  const years = lastYear - firstYear + 1;
  const yearWidth = Math.max(ROADMAP.minYear, (ROADMAP.width - ROADMAP.label - ROADMAP.right) / years);
  const width = Math.max(ROADMAP.width, ROADMAP.label + years * yearWidth + ROADMAP.right);
  const from = utcDay(`${firstYear}-01-01`);
  const to = utcDay(`${lastYear + 1}-01-01`);
  const x = (date) => {
    const day = Math.min(to, Math.max(from, utcDay(date)));
    return ROADMAP.label + ((day - from) / (to - from)) * (width - ROADMAP.right - ROADMAP.label);
  };
  return { firstYear, lastYear, years, yearWidth, width, x };
}

function roadmapLanes(rows) {
  const lanes = [];
  for (const row of rows) {
    const last = lanes[lanes.length - 1];
    if (last && last.name === row.lane) last.rows.push(row);
    else lanes.push({ name: row.lane, rows: [row] });
  }
  return lanes;
}

// Milestone labels that would overprint go on lines below each other: each goes on the first
// line where the previous label ends more than 6 units before it.
function milestoneLines(milestones, x) {
  const ends = [];
  return milestones.map(([date, label]) => {
    const at = x(date);
    const width = Math.min(30, [...label].length) * 5.6 + 16;
    let line = ends.findIndex((end) => end < at - 6);
    if (line < 0) {
      line = ends.length;
      ends.push(0);
    }
    ends[line] = at + width;
    return { date, label, at, line };
  }).map((placed) => ({ ...placed, lines: ends.length }));
}

function diamond(x, y, w, hgt, fill) {
  return s('path', { d: `M${x} ${y - hgt / 2}L${x + w / 2} ${y}L${x} ${y + hgt / 2}L${x - w / 2} ${y}Z`, fill });
}

function roadmapSvg(roadmap, { onRow = null, now = new Date() } = {}) {
  const range = roadmapRange(roadmap, now);
  const lanes = roadmapLanes(roadmap.rows);
  const placed = milestoneLines(roadmap.milestones, range.x);
  const lineCount = placed.length ? placed[0].lines : 0;
  const height = ROADMAP.axis + roadmap.rows.length * ROADMAP.row + lanes.length * ROADMAP.lane + (roadmap.milestones.length ? 34 + lineCount * 20 : 0) + 20;
  const svg = s('svg', {
    viewBox: `0 0 ${range.width} ${height}`,
    width: range.width,
    height,
    'font-family': '"Segoe UI", system-ui, sans-serif',
    class: 'roadmap-svg',
  });
  svg.append(s('rect', { x: 0, y: 0, width: range.width, height, fill: '#fff' }));

  for (let year = range.firstYear; year <= range.lastYear; year += 1) {
    for (let quarter = 0; quarter < 4; quarter += 1) {
      const x = range.x(`${year}-${String(quarter * 3 + 1).padStart(2, '0')}-01`);
      const yearStart = quarter === 0;
      svg.append(s('line', {
        x1: x, x2: x, y1: ROADMAP.axis - 10, y2: height - 10,
        stroke: yearStart ? '#e5e7eb' : '#f1f2f5', 'stroke-width': yearStart ? 1.5 : 1,
      }));
      if (yearStart) svg.append(s('text', { x: x + 3, y: ROADMAP.axis - 14, 'font-size': 12, 'font-weight': 700, fill: '#374151' }, String(year)));
      else if (range.yearWidth >= 110) svg.append(s('text', { x: x + 3, y: ROADMAP.axis - 14, 'font-size': 9, fill: '#9ca3af' }, `Q${quarter + 1}`));
    }
  }

  const today = utcToday();
  if (today >= roadmap.start && today <= `${range.lastYear + 1}-01-01`) {
    const x = range.x(today);
    svg.append(
      s('line', { class: 'roadmap-today', x1: x, x2: x, y1: ROADMAP.axis - 10, y2: height - 10, stroke: '#dc2626', 'stroke-width': 1.5, 'stroke-dasharray': '4 3' }),
      s('text', { x: x + 3, y: height - 12, 'font-size': 10, fill: '#dc2626' }, 'today'),
    );
  }

  let y = ROADMAP.axis;
  for (const lane of lanes) {
    svg.append(s('text', { class: 'roadmap-lane', x: 8, y: y + 15, 'font-size': 11, 'font-weight': 700, fill: '#6b7280' }, String(lane.name).toUpperCase()));
    y += ROADMAP.lane;
    for (const row of lane.rows) {
      const middle = y + ROADMAP.row / 2;
      const tooltip = [row.name, ...row.phases.map((phase) => `${phase.state}: ${phase.start} → ${phase.end}`)].join('\n');
      const group = s('g', { class: 'roadmap-row', 'data-id': row.id, style: 'cursor:pointer' }, s('title', {}, tooltip));
      if (onRow) group.addEventListener('click', () => onRow(row.id));
      group.append(s('text', { x: 16, y: middle + 4, 'font-size': 12, fill: '#111827' }, fit(row.name, 34)));
      for (const phase of row.phases) {
        const start = range.x(phase.start);
        const width = Math.max(3, range.x(phase.end) - start);
        group.append(s('rect', {
          class: 'roadmap-phase',
          'data-state': phase.state,
          x: start, y: middle - 8, width, height: 16, rx: 4,
          fill: themeColour(PHASE_TOKENS[phase.state] || 'gray'),
          'fill-opacity': phase.state === 'live' ? 0.85 : 0.55,
        }));
      }
      for (const [date, label] of row.milestones) {
        const mark = diamond(range.x(date), middle, 12, 16, '#111827');
        mark.append(s('title', {}, `${label}: ${date}`));
        group.append(mark);
      }
      svg.append(group);
      y += ROADMAP.row;
    }
  }

  if (placed.length) {
    y += 10;
    svg.append(s('text', { x: 8, y: y + 14, 'font-size': 11, 'font-weight': 700, fill: '#6b7280' }, 'MILESTONES'));
    y += 34;
    for (const milestone of placed) {
      const middle = y + milestone.line * 20 - 6;
      const mark = diamond(milestone.at, middle, 10, 12, '#7c3aed');
      mark.append(s('title', {}, `${milestone.label}: ${milestone.date}`));
      svg.append(mark, s('text', { class: 'roadmap-milestone', x: milestone.at + 8, y: middle + 4, 'font-size': 10, fill: '#4b5563' }, fit(milestone.label, 30)));
    }
  }

  ['building', 'live', 'phasing out'].forEach((state, at) => {
    const x = ROADMAP.label + at * 110;
    svg.append(
      s('rect', { x, y: 8, width: 14, height: 10, rx: 2, fill: themeColour(PHASE_TOKENS[state]), 'fill-opacity': state === 'live' ? 0.85 : 0.55 }),
      s('text', { x: x + 18, y: 17, 'font-size': 10, fill: '#374151' }, state),
    );
  });
  return svg;
}

// A roadmap dated only by plans has rows but no range (a plan alone makes no phase): there is
// nothing to place on a time axis, so it gets the same hint as an undated model.
function roadmapDrawable(roadmap) {
  return Boolean(roadmap.start && roadmap.end) && (roadmap.rows.length > 0 || roadmap.milestones.length > 0);
}

async function roadmapDialog() {
  const roadmap = await call('roadmap');
  if (!roadmapDrawable(roadmap)) {
    openDialog([
      h('h3', {}, 'Roadmap'),
      h('p', { class: 'hint' }, 'Nothing has lifecycle dates yet. Set “Planned from”, “Live from”, “Phasing out from” or “Retire by” in the inspector’s Portfolio section (or ask owners with a data-quality survey), give drafts a due date, and they show here on a timeline.'),
      dialogActions(h('button', { class: 'btn primary', value: 'close' }, 'Close')),
    ]);
    return;
  }
  const svg = roadmapSvg(roadmap, {
    onRow: (id) => {
      sharedDialog().close('close');
      goToElement(id);
    },
  });
  const count = roadmap.rows.length;
  openDialog(
    [
      h('h3', {}, 'Roadmap'),
      h('p', { class: 'hint' }, `${count} element${count === 1 ? '' : 's'} with lifecycle dates, grouped by owner (or area), with decisions and drafts as milestones. Click a row to show it.`),
      h('div', { class: 'roadmap-wrap' }, svg),
      dialogActions(
        h('button', {
          type: 'button',
          class: 'btn',
          onclick: () => saveText(xmlText(new XMLSerializer().serializeToString(svg)), `${model()?.name || 'Model'} roadmap.svg`, 'SVG', 'svg').catch(() => {}),
        }, 'Save as SVG…'),
        h('button', { class: 'btn primary', value: 'close' }, 'Close'),
      ),
    ],
    { wide: true },
  );
}
