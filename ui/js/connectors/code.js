'use strict';

// The code base dialog: a repository on GitHub, Azure DevOps, GitLab or any git server, or a
// folder on this computer, mapped into the model as its code structure (packages, files,
// classes, functions, calls), its projects and what they connect to, or both. Addresses,
// folders, owners and branches are remembered as the user's setting allows; a token lives in its
// field for one listing or scan and is emptied after a scan, whatever the outcome.

import { attach, lend } from '../registry.js';
import { h } from '../base/dom.js';
import { call, errorText } from '../base/backend.js';
import { commandParts } from '../shell/commands.js';
import { field } from '../shell/form-controls.js';
import { dialogActions, openDialog } from '../panels/dialogs.js';
import { runConnector } from './run.js';
import { remember, remembered } from './remember.js';
import { brandTile, chooseFolderInto, modeTabs, statusLine } from './dialog-parts.js';
import { connectHub, defineConnector } from './hub.js';

attach('connectors/code');

lend(commandParts, { codeDialog });

const CODE_STORE_KEY = 'quav-studio-code';
const CODE_DEFAULT_FILES = 5000;
const CODE_LEAST_FILES = 50;
const CODE_MOST_FILES = 50000;
// The dialog keeps the list short: a scan of a big repository can skip many files.
const CODE_SHOWN_WARNINGS = 6;

const CODE_SIGN_INS = [
  ['git', 'This computer’s git sign-in (nothing needed for public repositories)'],
  ['token', 'Personal access token'],
  ['azure_cli', 'Azure CLI account'],
  ['github_cli', 'GitHub CLI account'],
];
const CODE_LISTED_PROVIDERS = [
  ['github', 'GitHub'],
  ['azure_devops', 'Azure DevOps'],
];

// An empty box or 0 sends the default; other numbers are held to the box's range.
function codeFileLimit(text) {
  const written = String(text ?? '').trim();
  const number = Math.trunc(Number(written));
  if (written === '' || !Number.isFinite(number) || number === 0) return CODE_DEFAULT_FILES;
  return Math.min(CODE_MOST_FILES, Math.max(CODE_LEAST_FILES, number));
}

function codeTextInput(value, placeholder, label) {
  const input = h('input', { type: 'text', autocomplete: 'off', placeholder, 'aria-label': label });
  input.value = typeof value === 'string' ? value : '';
  return input;
}

function codeCheck(checked, label) {
  const box = h('input', { type: 'checkbox' });
  box.checked = checked;
  return [box, h('label', { class: 'check' }, box, h('span', {}, label))];
}

export function codeDialog(initial = 'repo') {
  const saved = remembered(CODE_STORE_KEY);
  const startMode = initial === 'folder' || initial === 'repo' ? initial : 'repo';

  // The repository pane.
  const provider = h('select', { 'aria-label': 'Hosting service' }, CODE_LISTED_PROVIDERS.map(([id, label]) => h('option', { value: id }, label)));
  provider.value = CODE_LISTED_PROVIDERS.some(([id]) => id === saved.provider) ? saved.provider : 'github';
  const owner = codeTextInput(saved.owner, 'User or organisation (empty: your own GitHub repositories)', 'Owner');
  const method = h('select', { 'aria-label': 'Sign in with' }, CODE_SIGN_INS.map(([id, label]) => h('option', { value: id }, label)));
  method.value = CODE_SIGN_INS.some(([id]) => id === saved.method) ? saved.method : 'git';
  const token = h('input', { type: 'password', autocomplete: 'new-password', placeholder: 'Read access to code is enough (not saved)', 'aria-label': 'Token' });
  const tokenField = field('Token', token);
  const showMethod = () => {
    tokenField.hidden = method.value !== 'token';
  };
  method.addEventListener('change', showMethod);
  showMethod();
  const url = codeTextInput(saved.url, 'https://github.com/owner/repo · https://dev.azure.com/org/project/_git/repo · git@gitlab.com:group/repo.git', 'Repository');
  const branch = codeTextInput(saved.branch, 'default branch', 'Branch');
  const listStatus = statusLine();
  const repoList = h('div', { class: 'checklist code-repos' });

  function auth() {
    return method.value === 'token' ? { method: 'token', token: token.value.trim() } : { method: method.value };
  }

  async function listRepositories() {
    rememberDialog();
    listStatus.set('Listing repositories…', 'busy');
    let entries;
    try {
      entries = await call('repo_list', { request: { provider: provider.value, owner: owner.value.trim(), auth: auth() } });
    } catch (error) {
      listStatus.set(errorText(error), 'err');
      return;
    }
    entries = Array.isArray(entries) ? entries : [];
    listStatus.set(`${entries.length} repositories`, 'ok');
    repoList.replaceChildren(...entries.map((entry) => h(
      'button',
      {
        type: 'button',
        class: 'btn code-repo',
        title: entry.description || entry.url,
        onclick: () => {
          url.value = entry.url || '';
          branch.value = '';
          branch.placeholder = entry.default_branch || 'default branch';
        },
      },
      `${entry.owner}/${entry.name}`,
      entry.private ? ' (private)' : '',
    )));
  }

  const repoPane = h(
    'div',
    { class: 'code-repo-pane' },
    h('div', { class: 'field-row' }, field('Hosting service', provider), field('Owner', owner)),
    field('Sign in with', method),
    tokenField,
    h('div', { class: 'button-row' }, h('button', { type: 'button', class: 'btn', onclick: () => listRepositories() }, 'List repositories')),
    listStatus,
    repoList,
    field('Repository', url),
    field('Branch', branch),
    h('p', { class: 'hint' }, 'Paste the address your hosting service shows (web page, HTTPS or SSH clone address), or list an owner’s repositories and pick one. GitLab, Bitbucket and other git servers are scanned by address. The repository is downloaded with git into this computer’s cache.'),
  );

  // The folder pane.
  const path = codeTextInput(saved.path, 'The folder that holds the code', 'Folder');
  const name = codeTextInput(saved.name, 'The folder’s name', 'Name');
  const chooseFolder = h('button', { type: 'button', class: 'btn', onclick: () => chooseFolderInto(path) }, 'Folder…');
  const folderPane = h(
    'div',
    { class: 'code-folder-pane' },
    field('Folder', h('div', { class: 'path-row' }, path, chooseFolder)),
    field('Name (optional)', name),
  );

  // What to map, for both.
  const [structure, structureCheck] = codeCheck(saved.structure !== false, 'Code structure: packages, files, classes, functions and calls');
  const [connections, connectionsCheck] = codeCheck(saved.connections !== false, 'Projects and connections: databases, services, APIs and tables the code uses');
  const [skipTests, skipTestsCheck] = codeCheck(saved.skip_tests !== false, 'Leave out test files');
  const files = h('input', { type: 'number', min: String(CODE_LEAST_FILES), max: String(CODE_MOST_FILES), step: '50', 'aria-label': 'Most files to read' });
  files.value = String(saved.max_files ?? CODE_DEFAULT_FILES);

  const [tabs, openMode] = modeTabs([['repo', 'Repository'], ['folder', 'Folder']], startMode, { repo: repoPane, folder: folderPane });
  const status = statusLine();
  // The runner's task watchers look for the line's element to know the dialog still shows it.
  status.element = status;
  const result = h('div', { class: 'connector-result' });

  // Never the token.
  function rememberDialog() {
    remember(CODE_STORE_KEY, {
      mode: openMode(),
      provider: provider.value,
      owner: owner.value.trim(),
      method: method.value,
      url: url.value.trim(),
      branch: branch.value.trim(),
      path: path.value.trim(),
      name: name.value.trim(),
      structure: structure.checked,
      connections: connections.checked,
      skip_tests: skipTests.checked,
      max_files: codeFileLimit(files.value),
    });
  }

  const shown = { warnings: CODE_SHOWN_WARNINGS };

  async function scanRepository() {
    const request = {
      url: url.value.trim(),
      branch: branch.value.trim() || null,
      auth: auth(),
      structure: structure.checked,
      connections: connections.checked,
      skip_tests: skipTests.checked,
      max_files: codeFileLimit(files.value),
    };
    try {
      if (!request.url) return status.set('Enter the repository’s address', 'err');
      await runConnector(status, result, 'Code base', 'repo_remote_scan', { request }, shown);
    } finally {
      token.value = '';
    }
  }

  async function scanFolder() {
    const folder = path.value.trim();
    const label = name.value.trim() || null;
    if (!folder) return status.set('Choose the folder', 'err');
    if (!structure.checked && !connections.checked) return status.set('choose what to map: code structure, connections, or both', 'err');
    const options = { path: folder, name: label };
    if (structure.checked) {
      const mapped = await runConnector(status, result, 'Code map', 'code_scan', {
        options: { ...options, skip_tests: skipTests.checked, max_files: codeFileLimit(files.value) },
      }, shown);
      if (!mapped) return;
    }
    if (connections.checked) {
      await runConnector(status, result, 'Projects and connections', 'repo_scan', { options: { ...options, create_views: true } }, shown);
    }
  }

  function scan() {
    rememberDialog();
    return openMode() === 'folder' ? scanFolder() : scanRepository();
  }

  openDialog(
    [
      h('h3', { class: 'dialog-title-row' }, brandTile('github', 'application', 'purple'), 'Map a code base'),
      h('p', { class: 'dlg-sub' }, 'Maps the code of a repository or a folder: its projects and the databases, services and APIs they use, and its classes, functions, calls and shared state in 18 languages.'),
      tabs,
      repoPane,
      folderPane,
      h('div', { class: 'opts' }, structureCheck, connectionsCheck, skipTestsCheck),
      field('Most files to read', files),
      status,
      result,
      dialogActions(
        h('button', { type: 'button', class: 'btn', onclick: () => { document.getElementById('dialog')?.close(); connectHub(); } }, '‹ Sources'),
        h('span', { class: 'grow' }),
        h('button', { class: 'btn', value: 'close' }, 'Close'),
        h('button', { type: 'button', class: 'btn primary', onclick: () => scan() },
          h('i', { 'data-icon': 'ui-refresh', 'aria-hidden': 'true' }), 'Map'),
      ),
    ],
    { wide: true },
  );
}

// Its card in the Connect hub.
defineConnector('code', {
  cards: [
    {
      group: 'Code',
      order: 10,
      title: 'Code base (GitHub, Azure DevOps, folder)',
      // The code scanners read 18 languages; the card once said 16.
      description: 'GitHub, Azure DevOps, GitLab or a folder: projects and their connections, plus classes, functions, calls and shared state in 18 languages.',
      logo: 'github',
      glyph: 'application',
      token: 'purple',
      opens: codeDialog,
    },
  ],
});
