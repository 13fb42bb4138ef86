'use strict';

// Undo and redo from the page.

import { attach } from '../registry.js';
import { featureParts } from './features.js';
import { applyChanged, call, setSnapshot, takeInOrder, useDelta } from './backend.js';

attach('base/history');

// Undo or redo from the page: large models take the delta, small ones the whole snapshot.
// Nothing to undo answers with the unchanged state, so the window stays as it is.
export async function historyStep(direction) {
  if (featureParts.flushNudge) await featureParts.flushNudge();
  // In turn with the edits: an undo pressed while an edit's reply is on its way is taken after it.
  if (useDelta()) await takeInOrder(call(`${direction}_delta`, {}), applyChanged);
  else await takeInOrder(call(direction, {}), setSnapshot);
}