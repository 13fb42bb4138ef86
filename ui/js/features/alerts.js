'use strict';
// The notifications button of the toolbar: the portfolio findings that need attention today,
// asked for once a burst of redraws has settled, with a popover to dismiss them, jump to the
// element, or post them to a Teams or Slack channel. The webhook address is a secret: it lives
// in page memory only and is forgotten when the program closes.

import { attach, lend } from '../registry.js';
import { cssVar, h, toast } from '../base/dom.js';
import { defineFeature, model, state } from '../base/state.js';
import { call, invoke } from '../base/backend.js';
import { closePopovers, popover } from '../shell/help.js';
import { commandParts } from '../shell/commands.js';
import { goToElement } from '../panels/issues.js';

attach('features/alerts');

lend(commandParts, { alertsPopover });

const ALERTS_DELAY_MS = 800;
const ALERTS_SENT_AT_MOST = 25;
const DISMISSED_KEY = 'quav-studio-dismissed:';

export const alertState = { list: [], webhook: '', timer: null };

function dismissedStorageKey() {
  return `${DISMISSED_KEY}${model()?.name || ''}`;
}

function dismissedAlerts() {
  try {
    const stored = JSON.parse(localStorage.getItem(dismissedStorageKey()) || '[]');
    return new Set(Array.isArray(stored) ? stored.filter((key) => typeof key === 'string') : []);
  } catch {
    return new Set();
  }
}

function dismissAlerts(keys) {
  const dismissed = dismissedAlerts();
  for (const key of keys) dismissed.add(key);
  try {
    localStorage.setItem(dismissedStorageKey(), JSON.stringify([...dismissed]));
  } catch {
    // Storage is full or refused: the findings come back at the next refresh, nothing is lost.
  }
}

function activeAlerts() {
  const dismissed = dismissedAlerts();
  return alertState.list.filter((alert) => !dismissed.has(alert.key));
}

function queueAlerts() {
  clearTimeout(alertState.timer);
  alertState.timer = setTimeout(refreshAlerts, ALERTS_DELAY_MS);
}

async function refreshAlerts() {
  if (!state.snap) return;
  try {
    const list = await invoke('alerts', { today: new Date().toISOString().slice(0, 10) });
    alertState.list = Array.isArray(list) ? list : [];
  } catch {
    alertState.list = [];
  }
  renderAlertButton();
}

function renderAlertButton() {
  const button = document.getElementById('alerts-btn');
  if (!button) return;
  button.querySelector('.alerts-badge')?.remove();
  const active = activeAlerts();
  const critical = active.filter((alert) => alert.level === 'critical').length;
  button.classList.toggle('critical', critical > 0);
  if (!active.length) {
    button.title = 'Notifications: nothing needs attention';
    return;
  }
  // The count is part of the button's name, as it is of what the button shows.
  button.append(h('span', { class: `alerts-badge${critical ? ' critical' : ''}` }, String(active.length)));
  button.title = `${active.length} notification${active.length === 1 ? '' : 's'}${critical ? `, ${critical} critical` : ''}`;
}

function alertsMessage(active) {
  const lines = [`Ruvek · ${model()?.name || ''}: ${active.length} notification${active.length === 1 ? '' : 's'}`];
  for (const alert of active.slice(0, ALERTS_SENT_AT_MOST)) lines.push(`- [${alert.level}] ${alert.text}`);
  return lines.join('\n');
}

async function sendAlerts(address) {
  alertState.webhook = address.trim();
  const active = activeAlerts();
  if (!active.length) {
    toast('Nothing to send');
    return;
  }
  try {
    await call('post_webhook', { url: alertState.webhook, text: alertsMessage(active) });
  } catch {
    return;
  }
  toast('Sent to the channel');
}

function alertDot(level) {
  const token = level === 'critical' ? 'coral' : level === 'warning' ? 'amber' : 'blue';
  return h('span', { class: 'alert-dot', style: `background:${cssVar(token)}` });
}

function alertRow(alert, refresh) {
  return h(
    'div',
    { class: 'alert-row', 'data-key': alert.key },
    alertDot(alert.level),
    h('span', { class: 'alert-text' }, alert.text),
    alert.element
      ? h('a', { href: '#', class: 'alert-show', onclick: (event) => { event.preventDefault(); closePopovers(); goToElement(alert.element); } }, 'Show')
      : null,
    h('a', {
      href: '#',
      class: 'alert-dismiss',
      title: 'Dismiss',
      onclick: (event) => {
        event.preventDefault();
        dismissAlerts([alert.key]);
        renderAlertButton();
        refresh();
      },
    }, '✕'),
  );
}

function alertsPopover(anchor = document.getElementById('alerts-btn')) {
  closePopovers();
  return popover(
    anchor,
    (refresh) => {
      const active = activeAlerts();
      const address = h('input', {
        type: 'url',
        class: 'alerts-webhook',
        placeholder: 'https://… Teams or Slack incoming webhook',
        value: alertState.webhook,
      });
      return [
        h('div', { class: 'pop-head alerts-head' },
          h('span', {}, 'Notifications'),
          active.length
            ? h('a', { href: '#', class: 'alerts-dismiss-all', onclick: (event) => {
              event.preventDefault();
              dismissAlerts(active.map((alert) => alert.key));
              renderAlertButton();
              refresh();
            } }, 'Dismiss all')
            : null),
        active.length
          ? h('div', { class: 'alerts-list' }, active.map((alert) => alertRow(alert, refresh)))
          : h('div', { class: 'pop-hint' }, 'Nothing needs attention: no failed runs, retirements due, deprecated data in use, critical systems without an owner, or unused data that costs money.'),
        h('details', { class: 'alerts-send' },
          h('summary', {}, 'Send these to a Teams or Slack channel'),
          h('p', { class: 'pop-hint' }, 'Paste the channel’s incoming-webhook address. It is kept only until Ruvek closes.'),
          address,
          h('button', { type: 'button', class: 'btn', onclick: () => sendAlerts(address.value) }, 'Send now')),
      ];
    },
    'alerts-pop',
  );
}

defineFeature('alerts', {
  renderers: [{ order: 990, on: ['all', 'fields', 'model'], render: () => queueAlerts() }],
});
