'use strict';

// What the drawing's parts share below the drawing pass: writing a redrawn box into the one on
// the canvas piece by piece, and asking for the pass once the camera rests. The boxes, lines and
// camera use them, and the pass in canvas.js builds on those parts.

import { attach } from '../registry.js';
import { restTimer } from '../base/dom.js';
import { render } from '../base/features.js';

attach('drawing/redraw');

const CANVAS_REFRESH_MS = 120;
// A zoom waits longer: the wheel's notches come a tenth of a second or more apart, and a drawing
// pass between two of them has the browser raster the whole view at the new zoom, which the
// next notch's frame then waits for (on a view of 10,000 tables, for a few frames).
const ZOOM_REFRESH_MS = 320;
const canvasRefresh = restTimer(CANVAS_REFRESH_MS, () => render({ kind: 'rested' }));
const zoomRefresh = restTimer(ZOOM_REFRESH_MS, () => render({ kind: 'rested' }));

export function sameAttributeNames(a, b) {
  const names = a.getAttributeNames();
  const others = b.getAttributeNames();
  return names.length === others.length && names.every((name, i) => name === others[i]);
}

// Writes a redrawn box into the box of the same element already on the canvas (`pieces`, its
// children before the redraw), keeping each piece that is drawn the same and putting in the
// ones that differ. Taking a box out of the drawing and putting one in, or replacing all its
// pieces at once, has the browser raster the whole canvas again (on a large view every
// tile, and the next frame waits for it); a piece
// put in rasters only its own tiles. Answers false when the box itself differs in its tag or
// its attributes' names or order.
export function redrawInPlace(standing, pieces, box) {
  if (standing.nodeName !== box.nodeName || !sameAttributeNames(standing, box)) return false;
  for (const name of box.getAttributeNames()) {
    const value = box.getAttribute(name);
    if (standing.getAttribute(name) !== value) standing.setAttribute(name, value);
  }
  writePieces(standing, pieces, [...box.childNodes]);
  return true;
}

// How far past a piece gone from a box the next match is looked for; a longer search on a card of
// hundreds of rows that lost many would compare each row with all of them.
const SPARE_LOOKUP = 8;

export function writePieces(standing, pieces, drawn) {
  // Pieces are matched in order. Where the box has lost pieces (a selection ring, a resize
  // grip), the next few standing ones are looked through for a match; where it has gained
  // some, a piece without a match is new and the standing one waits for the next.
  const wanted = [];
  let next = 0;
  drawn.forEach((piece, i) => {
    const spare = pieces.length - next - (drawn.length - i);
    const last = Math.min(pieces.length - 1, next + Math.min(Math.max(spare, 0), SPARE_LOOKUP));
    for (let at = next; at <= last; at += 1) {
      const old = pieces[at];
      if (old !== piece && old.parentNode === standing && old.isEqualNode(piece)) {
        wanted.push(old);
        next = at + 1;
        return;
      }
    }
    wanted.push(piece);
    if (spare >= 0) next += 1;
  });
  // Pieces that go are taken out as they are met, so a kept piece after them stays where it
  // is instead of being moved in front of them.
  const kept = new Set(wanted);
  let cursor = standing.firstChild;
  for (const piece of wanted) {
    while (cursor && cursor !== piece && !kept.has(cursor)) {
      const following = cursor.nextSibling;
      cursor.remove();
      cursor = following;
    }
    if (piece === cursor) cursor = cursor.nextSibling;
    else standing.insertBefore(piece, cursor);
  }
  while (cursor) {
    const following = cursor.nextSibling;
    cursor.remove();
    cursor = following;
  }
}

// A large view brings in what scrolled into sight once the camera rests: the canvas answers the
// "rested" change, a moment after the last camera move.
export function scheduleRefresh({ zoomed = false } = {}) {
  (zoomed ? canvasRefresh : zoomRefresh).stop();
  (zoomed ? zoomRefresh : canvasRefresh).restart();
}
