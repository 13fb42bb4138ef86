'use strict';

// Connection details the connector dialogs keep between sessions, one JSON object per local
// storage key. Members that identify a system or a person stay only while the user has switched
// remembering on; options are always kept; passwords, tokens and keys are never handed in.

import { attach } from '../registry.js';
import { toast } from '../base/dom.js';

attach('connectors/remember');

// The keys "Forget saved connection details" clears. Pages that keep details of their own
// append their key when they load.
export const CONNECTION_KEYS = [
  'quav-studio-dbx',
  'quav-studio-sql',
  'quav-studio-azure',
  'quav-studio-repo',
  'quav-studio-snowflake',
  'quav-studio-pbi',
  'quav-studio-dbt',
  'quav-studio-api',
  'quav-studio-code',
  'quav-studio-sched',
  'quav-studio-assistant',
  'quav-studio-ml',
];

// For each key, the members that identify a system or a person. A dotted name is one flat
// member, not a path. Pages may add their own key's entry when they load.
export const IDENTIFYING = {
  'quav-studio-sql': ['server', 'user', 'databases', 'entra'],
  'quav-studio-azure': ['subscriptions', 'groups', 'entra'],
  'quav-studio-repo': ['path', 'name'],
  'quav-studio-snowflake': ['account', 'role', 'warehouse', 'dbs', 'kpUser', 'kpPath', 'scope', 'entra'],
  'quav-studio-pbi': ['workspaces', 'entra'],
  'quav-studio-dbt': ['path', 'host', 'cloudHost', 'cloudAccount'],
  'quav-studio-sched': [
    'airflow.url',
    'airflow.user',
    'file.path',
    'file.default_ns',
    'airbyte.url',
    'airbyte.client_id',
    'prefect.url',
    'dagster.url',
    'aws.profile',
    'gcp.project',
    'fabric.entra',
  ],
  'quav-studio-api': ['custom'],
  'quav-studio-ml': ['catalogs'],
  'quav-studio-assistant': ['endpoint', 'genie_space', 'genie_title', 'analyst', 'agent'],
  'quav-studio-code': ['path', 'name', 'url', 'branch', 'owner'],
};

const REMEMBER_SWITCH_KEY = 'quav-studio-remember-details';

export function rememberDetails() {
  try {
    return localStorage.getItem(REMEMBER_SWITCH_KEY) === '1';
  } catch {
    return false;
  }
}

// The value as it may be stored now: whole while remembering is on, else without the members
// that identify something.
function strip(key, value) {
  if (rememberDetails()) return value;
  const copy = { ...value };
  for (const member of IDENTIFYING[key] || []) delete copy[member];
  return copy;
}

export function remembered(key) {
  let stored = {};
  try {
    const parsed = JSON.parse(localStorage.getItem(key) ?? '{}');
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) stored = parsed;
  } catch {
    // Unreadable storage or text that is not ours: the dialog starts from its defaults.
  }
  const kept = strip(key, stored);
  // Details stored while remembering was on go on the first read after it is switched off,
  // not when the dialog next happens to save.
  if (Object.keys(kept).length !== Object.keys(stored).length) {
    try {
      localStorage.setItem(key, JSON.stringify(kept));
    } catch {
      // Storage that cannot be written keeps nothing new either.
    }
  }
  return kept;
}

export function remember(key, value) {
  try {
    localStorage.setItem(key, JSON.stringify(strip(key, value)));
  } catch {
    // Remembering is a convenience; the dialog works with its defaults next time.
  }
}

export function forgetConnections() {
  if (!window.confirm('Forget saved hosts, profiles, accounts, workspaces and folders for every source on this computer?')) return;
  for (const key of CONNECTION_KEYS) {
    try {
      localStorage.removeItem(key);
    } catch {
      // A failing removal leaves the others to go.
    }
  }
  toast('Saved connection details cleared');
}
