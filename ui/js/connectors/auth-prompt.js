'use strict';

// The sign-in prompt bar: a Microsoft sign-in running in a connector asks the user to finish in
// the browser, or to enter a device code on a web page. The back end sends each instruction as
// "auth-prompt"; the bar shows the latest one, with "Copy code" when it holds a code.

import { attach } from '../registry.js';
import { bridge } from '../door.js';
import { h, toast } from '../base/dom.js';
import { hydrateIcons } from '../base/logos.js';

attach('connectors/auth-prompt');

const AUTH_PROMPT_LIFETIME_MS = 15 * 60 * 1000;
const authPromptView = { timer: null };

// The first run of six or more letters, digits or hyphens after the word "code" and a space:
// "… and enter the code ABCD-EFGH" gives "ABCD-EFGH".
function authPromptCode(message) {
  const found = /\bcode\s+([\p{L}\p{N}-]{6,})/iu.exec(message);
  return found ? found[1] : '';
}

async function copyAuthCode(code) {
  try {
    await navigator.clipboard.writeText(code);
    toast('Code copied', 'ok');
  } catch {
    // The clipboard refused: the code itself, to type by hand.
    toast(code);
  }
}

// A modal dialog sits in the top layer above the page, so while one is open the bar lives in it.
function authPromptHome() {
  const dialog = document.getElementById('dialog');
  return dialog && dialog.open ? dialog : document.body;
}

function hideAuthPrompt() {
  const bar = document.getElementById('auth-prompt');
  if (bar) bar.hidden = true;
  clearTimeout(authPromptView.timer);
}

function showAuthPrompt(message) {
  let bar = document.getElementById('auth-prompt');
  if (!bar) bar = h('div', { id: 'auth-prompt', class: 'auth-prompt', role: 'status', 'aria-live': 'polite' });
  const home = authPromptHome();
  if (bar.parentNode !== home) home.append(bar);
  const code = authPromptCode(message);
  bar.replaceChildren(
    h('i', { 'data-icon': 'ui-key', 'aria-hidden': 'true' }),
    h('span', { class: 'auth-prompt-text' }, message),
    code ? h('button', { type: 'button', class: 'btn primary', onclick: () => copyAuthCode(code) }, 'Copy code') : null,
    h('button', { type: 'button', class: 'btn icon-only', title: 'Hide', 'aria-label': 'Hide', onclick: hideAuthPrompt }, '×'),
  );
  hydrateIcons(bar);
  bar.hidden = false;
  clearTimeout(authPromptView.timer);
  authPromptView.timer = setTimeout(hideAuthPrompt, AUTH_PROMPT_LIFETIME_MS);
}

// Closing the dialog would take the bar with it; it goes back over the page instead.
document.getElementById('dialog')?.addEventListener('close', () => {
  const bar = document.getElementById('auth-prompt');
  if (bar && bar.parentNode !== document.body) document.body.append(bar);
});

bridge.listen('auth-prompt', (payload) => showAuthPrompt(typeof payload === 'string' ? payload : JSON.stringify(payload)));
