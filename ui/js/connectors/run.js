'use strict';

// Every connector run starts here. All connectors report progress on one channel, so the pages
// run one import at a time; the back end itself would take a second.

import { attach } from '../registry.js';
import { h } from '../base/dom.js';
import { model } from '../base/state.js';
import { call, setSnapshot } from '../base/backend.js';
import { hydrateIcons } from '../base/logos.js';
import { switchView } from '../base/render.js';
import { busyOn, runTask, watchTask } from '../panels/activity.js';
import { importedText } from '../panels/drafts.js';
import { changesButton } from '../panels/changes.js';

attach('connectors/run');

export const CONNECTOR_CHANNEL = 'connector-progress';

// A status line over `element`: what `watchTask` keeps showing while the dialog is open.
export function connectorStatus(element) {
  return {
    element,
    set(text, kind) {
      element.textContent = text;
      element.className = `status ${kind || ''}`.trim();
    },
  };
}

function connectorResult(result, label, summary, warnings, views) {
  if (!result?.isConnected) return;
  result.replaceChildren();
  for (const warning of warnings) result.append(h('div', { class: 'warn-line' }, String(warning)));
  const changes = changesButton(summary, `What ${label} changed`);
  if (changes) result.append(changes);
  for (const view of views) {
    result.append(
      h(
        'button',
        {
          type: 'button',
          class: 'btn',
          onclick: () => {
            const dialog = document.getElementById('dialog');
            if (dialog?.open) dialog.close();
            switchView(view.id);
          },
        },
        `Open ${view.name}`,
      ),
    );
  }
  hydrateIcons(result);
}

// Resolves to the import's reply, or null when it did not run or failed. `shown.warnings` caps
// the warning lines a dialog shows.
export async function runConnector(status, result, label, command, args, shown = {}) {
  const running = busyOn(CONNECTOR_CHANNEL);
  if (running) {
    status.set(`${running.label} is still importing in the background; start this when it finishes.`, 'err');
    return null;
  }
  let reply = null;
  const work = runTask({ label, channel: CONNECTOR_CHANNEL, kind: 'import' }, async (task) => {
    watchTask(task, status, {
      done: () => {
        status.set(task.summary, 'ok');
        const warnings = reply.stats?.warnings || [];
        connectorResult(result, label, reply.summary, warnings.slice(0, shown.warnings ?? warnings.length), task.views);
      },
    });
    const answer = await call(command, args);
    // The code scans carry the import under `imported`, beside figures of their own.
    reply = answer?.imported ?? answer;
    // The model takes the import even when the dialog was closed meanwhile.
    setSnapshot(reply.snapshot);
    task.summary = importedText(label, reply.summary);
    const views = model()?.views || [];
    task.views = (reply.summary.views || []).map((id) => views.find((view) => view.id === id)).filter(Boolean);
    task.changes = changesButton(reply.summary, `What ${label} changed`);
    return reply;
  });
  try {
    return await work;
  } catch {
    // The task shows the failure: on the status line, or in a notice when the dialog is closed.
    return null;
  }
}
