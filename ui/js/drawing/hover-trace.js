'use strict';

// The hover trace, which lights a box's lines and the boxes at their other ends while the pointer
// rests on it, and a line's two ends while it rests on the line.

import { attach, lend, takenParts } from '../registry.js';
import { defineFeature, relById, state } from '../base/state.js';
import { canvasParts, finishDrawing } from './canvas.js';

attach('drawing/hover-trace');
lend(canvasParts, { clearHoverTrace });

// The pointer preferences (whether the hover trace is on), lent by the input settings as they load.
export const hoverParts = takenParts({ inputPrefs: null });

const HOVER_SHOW_MS = 140;
const HOVER_CLEAR_MS = 120;

export const hover = { timer: null, moved: [], lit: [], shown: false, target: null, ends: null };

// The layers whose groups a lit trace fades. Each carries the mark the fade's style rules are
// keyed on, so the trace restyles what it fades and what it lights, not the whole drawing.
const HOVER_DIMMED = ['layer-bounds', 'layer-edges', 'layer-nodes', 'layer-labels'];

function markDimmed(on) {
  for (const id of HOVER_DIMMED) document.getElementById(id)?.classList.toggle('hover-dim', on);
}

export function clearHoverTrace() {
  clearTimeout(hover.timer);
  hover.timer = null;
  for (const { node, parent, next } of hover.moved) {
    if (!node.isConnected) continue;
    parent.insertBefore(node, next && next.parentNode === parent ? next : null);
  }
  hover.moved = [];
  if (hover.shown) {
    document.getElementById('canvas')?.classList.remove('hover-trace');
    markDimmed(false);
  }
  for (const lit of hover.lit) lit.classList.remove('hot');
  hover.lit = [];
  hover.shown = false;
  hover.target = null;
  hover.ends = null;
}

// Whether the pointer's resting place may light a trace now. A picture being exported is
// drawn on the canvas and must not come out lit.
function hoverAllowed() {
  return hoverParts.inputPrefs().hoverTrace !== 'off' && !state.drag && !state.highlight && !state.exporting;
}

export function showHoverTrace(elementId, relId) {
  // The lines it lifts to the front are the ones a draw still in parts would replace.
  finishDrawing();
  clearHoverTrace();
  if (!elementId && !relId) return;
  const svg = document.getElementById('canvas');
  if (!svg) return;
  const lit = new Set();
  const ends = new Set();
  if (relId) {
    lit.add(relId);
    const rel = relById(relId);
    if (rel) ends.add(rel.source).add(rel.target);
  } else {
    for (const line of document.querySelectorAll('#layer-edges [data-rel]')) {
      const rel = relById(line.dataset.rel);
      if (rel && (rel.source === elementId || rel.target === elementId)) {
        lit.add(rel.id);
        ends.add(rel.source).add(rel.target);
      }
    }
    if (!lit.size) return;
    ends.add(elementId);
  }
  hover.target = { id: elementId, rel: relId };
  hover.ends = ends;
  const front = document.getElementById('layer-front');
  const edges = document.getElementById('layer-edges');
  const labels = document.getElementById('layer-labels');
  svg.classList.add('hover-trace');
  markDimmed(true);
  for (const part of [...svg.querySelectorAll('[data-rel]')]) {
    if (!lit.has(part.dataset.rel)) continue;
    part.classList.add('hot');
    hover.lit.push(part);
    if (front && (part.parentNode === edges || part.parentNode === labels)) {
      hover.moved.push({ node: part, parent: part.parentNode, next: part.nextSibling });
      front.append(part);
    }
  }
  for (const box of document.querySelectorAll('#layer-nodes [data-id]')) {
    if (!ends.has(box.dataset.id)) continue;
    box.classList.add('hot');
    hover.lit.push(box);
  }
  hover.shown = true;
}

function hoverTarget(event) {
  const box = event.target.closest?.('#layer-nodes [data-id]');
  if (box) return { id: box.dataset.id, rel: null };
  const line = event.target.closest?.('[data-rel]');
  return line ? { id: null, rel: line.dataset.rel } : null;
}

function watchHover() {
  const svg = document.getElementById('canvas');
  if (!svg) return;
  const cameOver = (event) => {
    if (!hoverAllowed()) return;
    const target = hoverTarget(event);
    clearTimeout(hover.timer);
    // A drag or a highlight may have begun while the timer ran.
    if (target) hover.timer = setTimeout(() => (hoverAllowed() ? showHoverTrace(target.id, target.rel) : clearHoverTrace()), HOVER_SHOW_MS);
    else if (hover.shown) hover.timer = setTimeout(clearHoverTrace, HOVER_CLEAR_MS);
    else hover.timer = null;
  };
  // A press hands the pointer to the canvas until it is let go (a drag's pointer capture), and
  // letting go brings it back over what lies under it as if it had just come there. It has not
  // moved: the box just pressed lights its lines again only once the pointer moves on it.
  let pressed = null;
  const stillPressed = (event) => pressed && event.clientX === pressed.x && event.clientY === pressed.y;
  svg.addEventListener('pointerover', (event) => {
    if (!stillPressed(event)) cameOver(event);
    else pressed.cameBack = true;
  });
  svg.addEventListener('pointermove', (event) => {
    if (!pressed || stillPressed(event)) return;
    const cameBack = pressed.cameBack;
    pressed = null;
    if (cameBack) cameOver(event);
  });
  // A wheel brings another box under the pointer, which then has come over it.
  svg.addEventListener('wheel', () => {
    pressed = null;
  }, { passive: true });
  svg.addEventListener('pointerleave', () => {
    pressed = null;
    clearHoverTrace();
  });
  svg.addEventListener('pointerdown', (event) => {
    pressed = { x: event.clientX, y: event.clientY, cameBack: false };
    clearHoverTrace();
  }, { capture: true });
}

// A drawing pass that put up the lit lines or boxes anew would leave the layers faded with
// nothing lit: the trace is lit again on what now stands where the pointer rests. When only
// boxes were drawn again (a change of selection), those boxes take their mark back, and the
// lines and the layers' fade stay as they are.
function relightHoverTrace() {
  if (!hover.shown) return;
  // A box drawn again in place keeps its element and loses its mark.
  const gone = hover.lit.filter((part) => !part.isConnected || !part.classList.contains('hot'));
  if (!gone.length) return;
  if (!hoverAllowed()) {
    clearHoverTrace();
    return;
  }
  if (gone.some((part) => part.dataset.rel !== undefined)) {
    showHoverTrace(hover.target.id, hover.target.rel);
    return;
  }
  hover.lit = hover.lit.filter((part) => !gone.includes(part));
  for (const part of gone) {
    const box = document.querySelector(`#layer-nodes [data-id="${CSS.escape(part.dataset.id)}"]`);
    if (!box || !hover.ends.has(box.dataset.id)) continue;
    box.classList.add('hot');
    hover.lit.push(box);
  }
}

defineFeature('hover-trace', { renderers: [{ order: 200, on: ['drawn'], render: relightHoverTrace }] });

if (typeof document !== 'undefined') {
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', watchHover);
  else watchHover();
}
