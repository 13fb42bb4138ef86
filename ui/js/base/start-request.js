'use strict';

// The start's first request goes out as soon as the page can make one. `start` (start/main.js) loads
// after every feature script, and asking for the catalogue there left the back end idle while
// the scripts loaded and the page idle while the catalogue came: asked for here, before the
// feature scripts, its reply is in by the time `start` runs, and the snapshot, which waits for
// the catalogue, goes out as soon as the scripts are in.
import { attach } from '../registry.js';
import { call } from './backend.js';

attach('base/start-request');

const catalogOnItsWay = call('catalog', {});
// A failure is the start's to report, once it takes the reply; until then nothing awaits it.
catalogOnItsWay.catch(() => {});

// The catalogue's reply, as `call` gives it.
export function catalogRequest() {
  return catalogOnItsWay;
}
