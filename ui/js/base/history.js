'use strict';

// Undo and redo from the page.

import { attach } from '../registry.js';
import { featureParts } from './features.js';
import { applyChanged, call, setSnapshot, useDelta } from './backend.js';

attach('base/history');

// Undo or redo from the page: large models take the delta, small ones the whole snapshot.
// Nothing to undo answers with the unchanged state, so the window stays as it is.
export async function historyStep(direction) {
  if (featureParts.flushNudge) await featureParts.flushNudge();
  if (useDelta()) {
    applyChanged(await call(`${direction}_delta`, {}));
    return;
  }
  setSnapshot(await call(direction, {}));
}