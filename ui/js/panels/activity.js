'use strict';

// Background work: sign-ins, syncs, imports and profiling run as tasks that outlive the dialog
// that started them. A toolbar chip shows what runs and opens a panel (not a modal) with the
// live connections, the running tasks and the recent results.

import { attach, takenParts } from '../registry.js';
import { bridge } from '../door.js';
import { h, toast } from '../base/dom.js';
import { runCommand } from '../base/features.js';
import { defineFeature, model, state } from '../base/state.js';
import { call, errorText } from '../base/backend.js';
import { hydrateIcons } from '../base/logos.js';
import { renderToolbar, switchView } from '../base/render.js';

attach('panels/activity');

// The connectors' own disconnects, lent by them as they load, for the Disconnect of a live connection.
export const activityParts = takenParts({ disconnectDatabricks: null, disconnectSnowflake: null });

const ACTIVITY_KEEP = 12;
const ACTIVITY_TICK = 1000;

export const activity = { tasks: [], seq: 0, open: false, timer: 0 };

// Every running task stays; of the rest only those among the first entries.
function trimTasks() {
  activity.tasks = activity.tasks.filter((task, i) => task.state === 'running' || i < ACTIVITY_KEEP);
}

export function busyOn(channel) {
  return activity.tasks.find((task) => task.state === 'running' && task.channel && task.channel === channel);
}

function runningTasks() {
  return activity.tasks.filter((task) => task.state === 'running');
}

function elapsedText(task) {
  const seconds = Math.round(((task.ended || Date.now()) - task.started) / 1000);
  if (seconds < 60) return `${seconds}s`;
  return `${Math.floor(seconds / 60)}m ${String(seconds % 60).padStart(2, '0')}s`;
}

function notifyWatchers(task) {
  for (const watcher of task.watchers) {
    try {
      watcher(task);
    } catch (error) {
      console.error('a task watcher failed', error);
    }
  }
}

function taskProgress(task, text) {
  if (task.state !== 'running') return;
  task.status = String(text);
  notifyWatchers(task);
  renderActivity();
}

export function watchTask(task, status, { done = null } = {}) {
  const watcher = () => {
    if (!status.element?.isConnected) return;
    if (task.state === 'running') status.set(task.status, 'busy');
    else if (task.state === 'failed') status.set(task.error, 'err');
    else if (done) done(task);
    else status.set(task.summary || 'Done', 'ok');
  };
  watcher.status = status;
  task.watchers.push(watcher);
  watcher();
}

// A watcher's status line that is still on the page while the shared dialog is open tells the
// outcome itself; otherwise a toast does.
function watchedOnScreen(task) {
  const dialog = document.getElementById('dialog');
  if (!dialog?.open) return false;
  return task.watchers.some((watcher) => watcher.status?.element?.isConnected);
}

export async function runTask({ label, channel = null, kind = '' }, run) {
  activity.seq += 1;
  const task = {
    id: activity.seq,
    label,
    kind,
    channel,
    state: 'running',
    status: 'Starting…',
    started: Date.now(),
    ended: 0,
    result: undefined,
    error: '',
    watchers: [],
    summary: '',
    views: [],
    changes: null,
    seen: false,
  };
  activity.tasks.unshift(task);
  trimTasks();
  const stop = channel ? bridge.listen(channel, (payload) => taskProgress(task, typeof payload === 'string' ? payload : JSON.stringify(payload))) : null;
  renderActivity();
  try {
    task.result = await run(task);
    task.state = 'done';
    return task.result;
  } catch (error) {
    task.state = 'failed';
    task.error = errorText(error);
    throw error;
  } finally {
    task.ended = Date.now();
    stop?.();
    const prompt = document.getElementById('auth-prompt');
    if (prompt && !runningTasks().length) prompt.hidden = true;
    notifyWatchers(task);
    if (!watchedOnScreen(task)) {
      const details = { label: 'Details', run: () => openActivity() };
      if (task.state === 'done') toast(`${task.label}: ${task.summary || 'done'}`, 'ok', { action: details });
      else toast(`${task.label} failed: ${task.error}`, 'error', { action: details });
    }
    renderActivity();
  }
}

// The connections the connector dialogs keep in the page state, as rows of the panel.
function liveConnections() {
  const found = [];
  const databricks = state.dbx;
  if (databricks?.connected) {
    found.push({
      label: 'Databricks',
      detail: `${String(databricks.host || '').replace(/^https:\/\//, '')} as ${databricks.user || ''}`,
      open: () => runCommand('databricks'),
      disconnect: async () => {
        await activityParts.disconnectDatabricks?.();
        renderToolbar();
        renderActivity();
      },
    });
  }
  const snowflake = state.snowflake;
  if (snowflake?.connected) {
    found.push({
      label: 'Snowflake',
      detail: String(snowflake.host || ''),
      open: () => runCommand('snowflake'),
      disconnect: async () => {
        await activityParts.disconnectSnowflake?.();
        renderToolbar();
        renderActivity();
      },
    });
  }
  return found;
}

function activityChip() {
  let chip = document.getElementById('activity-chip');
  if (chip) return chip;
  chip = h('button', {
    id: 'activity-chip',
    type: 'button',
    class: 'tb-btn activity-chip',
    'aria-haspopup': 'dialog',
    hidden: true,
    onclick: () => (activity.open ? closeActivity() : openActivity()),
  });
  const connect = document.getElementById('dbx-btn');
  if (connect) connect.after(chip);
  else document.querySelector('.toolbar')?.append(chip);
  return chip;
}

function renderChip() {
  const running = runningTasks();
  const connections = liveConnections();
  const unseenFailure = activity.tasks.some((task) => task.state === 'failed' && !task.seen);
  const existing = document.getElementById('activity-chip');
  const idle = !running.length && !activity.tasks.length && !connections.length;
  if (idle && !existing) return;
  const chip = activityChip();
  chip.hidden = idle;
  chip.classList.toggle('busy', running.length > 0);
  chip.classList.toggle('failed', unseenFailure);
  chip.setAttribute('aria-expanded', String(activity.open));
  if (running.length) {
    chip.title = `${running.length} running in the background: ${running.map((task) => task.label).join(', ')}`;
    chip.replaceChildren(h('span', { class: 'spinner', 'aria-hidden': 'true' }), h('span', {}, `${running.length} running`));
    return;
  }
  chip.title = 'Connections and recent imports';
  const dot = unseenFailure ? 'err' : connections.length ? 'ok' : '';
  chip.replaceChildren(
    h('span', { class: `dot${dot ? ` ${dot}` : ''}`, 'aria-hidden': 'true' }),
    h('span', {}, connections.length ? `${connections.length} connected` : 'Activity'),
  );
}

function taskBox(task) {
  const head = h(
    'div',
    { class: 'act-head' },
    task.state === 'running'
      ? h('span', { class: 'spinner', 'aria-hidden': 'true' })
      : h('span', { class: `dot ${task.state === 'done' ? 'ok' : 'err'}`, 'aria-hidden': 'true' }),
    h('b', {}, task.label),
    h('span', { class: 'act-time' }, elapsedText(task)),
  );
  const line = task.state === 'running' ? task.status : task.state === 'done' ? task.summary || 'Done' : task.error;
  const views =
    task.state === 'done'
      ? (task.views || [])
          .filter((view) => model()?.views.some((known) => known.id === view.id))
          .map((view) => h('button', { type: 'button', class: 'btn small', onclick: () => switchView(view.id) }, `Open ${view.name}`))
      : [];
  const tools = task.state === 'done' && (views.length || task.changes) ? h('div', { class: 'button-row' }, views, task.changes) : null;
  return h('div', { class: `act-task ${task.state}` }, head, h('p', { class: 'act-status' }, line), tools);
}

function activityPanel() {
  let panel = document.getElementById('activity-panel');
  if (panel) return panel;
  panel = h('aside', { id: 'activity-panel', class: 'activity-panel', role: 'dialog', 'aria-label': 'Connections and activity', hidden: true });
  document.body.append(panel);
  return panel;
}

function renderActivityPanel() {
  const panel = activityPanel();
  const connections = liveConnections();
  const parts = [
    h(
      'div',
      { class: 'act-title' },
      h('b', {}, 'Connections and activity'),
      h(
        'button',
        { type: 'button', class: 'tb-btn icon', title: 'Close (keeps everything running)', 'aria-label': 'Close', onclick: () => closeActivity() },
        h('i', { 'data-icon': 'ui-close' }),
      ),
    ),
    h('h4', { class: 'act-group' }, 'Connected'),
    connections.length
      ? connections.map((connection) =>
          h(
            'div',
            { class: 'act-conn' },
            h('span', { class: 'dot ok', 'aria-hidden': 'true' }),
            h('b', {}, connection.label),
            h('span', { class: 'act-detail' }, connection.detail),
            h('button', { type: 'button', class: 'btn small', onclick: connection.open }, 'Open'),
            h('button', { type: 'button', class: 'btn small', onclick: () => connection.disconnect().catch(() => {}) }, 'Disconnect'),
          ),
        )
      : h('p', { class: 'hint' }, 'Nothing connected. Other sources sign in for each import.'),
    h('h4', { class: 'act-group' }, 'Running and recent'),
    activity.tasks.length ? activity.tasks.map(taskBox) : h('p', { class: 'hint' }, 'No imports yet in this session.'),
    h(
      'button',
      {
        type: 'button',
        class: 'btn',
        title: 'Forget the Microsoft sign-ins (browser, device code, service principal…) kept for this session',
        onclick: async () => {
          try {
            await call('entra_forget', {});
            toast('Signed out of Microsoft for this session');
          } catch {
            // `call` has shown why.
          }
        },
      },
      'Sign out of Microsoft',
    ),
    h(
      'p',
      { class: 'hint' },
      'You can close connector windows while they work: imports keep running here. Connections, sign-ins and passwords are kept in memory only and are dropped when Ruvek closes.',
    ),
  ];
  panel.replaceChildren(...parts.flat());
  hydrateIcons(panel);
}

function renderActivity() {
  renderChip();
  clearInterval(activity.timer);
  activity.timer = 0;
  if (!activity.open) return;
  if (runningTasks().length) activity.timer = setInterval(() => renderActivityPanel(), ACTIVITY_TICK);
  renderActivityPanel();
}

export function openActivity() {
  activity.open = true;
  for (const task of activity.tasks) task.seen = true;
  activityPanel().hidden = false;
  renderActivity();
}

function closeActivity() {
  activity.open = false;
  clearInterval(activity.timer);
  activity.timer = 0;
  const panel = document.getElementById('activity-panel');
  if (panel) panel.hidden = true;
  renderChip();
}

document.addEventListener('keydown', (event) => {
  if (event.key !== 'Escape' || !activity.open || document.getElementById('dialog')?.open) return;
  closeActivity();
});

document.getElementById('dialog')?.addEventListener('close', () => {
  if (!runningTasks().length) return;
  toast('Still running in the background. Follow it from the activity chip in the toolbar.', '', {
    action: { label: 'Show', run: () => openActivity() },
  });
  renderActivity();
});

defineFeature('activity', {
  // After the toolbar, which places the Connect button the chip follows.
  renderers: [{ order: 110, on: ['all'], render: () => renderActivity() }],
});
