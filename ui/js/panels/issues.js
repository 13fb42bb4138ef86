'use strict';

// The validation list under the inspector and the toolbar's find box. Findings come with every
// snapshot in the back end's order; a click takes the user to what a finding is about. Messages
// and names come from the model, so they only ever become text nodes.

import { attach, lend } from '../registry.js';
import { h } from '../base/dom.js';
import {
  currentView, defineFeature, elementById, elementKindLabel, elementWhereabouts, model, relById, select,
  state, tokenOf,
} from '../base/state.js';
import { htmlTile, hydrateIcons, iconFor } from '../base/logos.js';
import { switchView } from '../base/render.js';
import { centerOn } from '../drawing/camera.js';
import { keyParts } from '../shell/keys.js';

attach('panels/issues');

lend(keyParts, { renderSearch });

const SEVERITIES = Object.freeze([
  { severity: 'error', noun: 'errors' },
  { severity: 'warning', noun: 'warnings' },
  { severity: 'info', noun: 'suggestions' },
]);
const SEARCH_LIMIT = 12;
// The list the validation panel shows, kept so that one listener on the list finds the finding
// of a clicked row: a closure per row costs more than the rows themselves on 10,000 findings.
let shownIssues = [];
// What each row and the counts show, kept beside them: after an edit the findings are nearly
// always those before it, and comparing texts in memory costs a fraction of reading them back
// from thousands of rows.
let shownRows = [];
let shownCounts = '';
// The rows on the page, in list order, and the blocks that hold them. Out of sight, a block
// skips style, layout and paint (the style sheet's content-visibility), as each row did: the
// browser then looks at a few dozen blocks in every frame rather than at every row, which on
// thousands of findings took a share of each frame, the frame of a key press or a reply included.
let shownNodes = [];
const BLOCK_ROWS = 64;

export function renderIssues() {
  const counts = document.getElementById('issue-counts');
  const list = document.getElementById('issue-list');
  const issues = state.snap?.issues || [];
  if (counts) {
    const tally = { error: 0, warning: 0, info: 0 };
    for (const issue of issues) if (issue.severity in tally) tally[issue.severity] += 1;
    const key = `${tally.error} ${tally.warning} ${tally.info}`;
    if (key !== shownCounts || !counts.firstChild) {
      shownCounts = key;
      counts.replaceChildren(
        ...SEVERITIES.map(({ severity, noun }) => {
          const text = `${tally[severity]} ${noun}`;
          return h('span', { class: `sev ${severity}`, title: text, 'aria-label': text }, String(tally[severity]));
        }),
      );
    }
  }
  if (!list) return;
  shownIssues = issues;
  if (!issues.length) {
    shownRows = [];
    shownNodes = [];
    tabStop = null;
    list.replaceChildren(h('li', { class: 'empty', role: 'option', 'aria-disabled': 'true' }, 'No issues found.'));
    return;
  }
  const focused = list.contains(document.activeElement) ? Number(document.activeElement.dataset.issue) : null;
  fillIssueRows(list, issues);
  keepTabStop();
  // A list drawn afresh took out the row the keyboard was on: the row now at its place takes
  // the focus over.
  if (focused !== null && !list.contains(document.activeElement)) tabStop?.focus();
}

// After a redraw the stop stays on its row while that row is shown, else it moves to the row now
// at its place (or the last).
function keepTabStop() {
  if (tabStop && shownNodes[Number(tabStop.dataset.issue)] === tabStop) return;
  const at = tabStop ? Math.min(Number(tabStop.dataset.issue), shownNodes.length - 1) : 0;
  moveTabStop(shownNodes[at]);
}

function moveTabStop(row) {
  if (tabStop === row) return;
  if (tabStop) tabStop.tabIndex = -1;
  tabStop = row ?? null;
  if (tabStop) tabStop.tabIndex = 0;
}

// What a finding is about, beside its message: many findings share one text ("A Server is
// usually nested in ..."), and only the element's name and the view tell their rows apart.
function issuePlace(issue, viewNames) {
  const element = issue.element ? elementById(issue.element) : null;
  const view = issue.view ? viewNames().get(issue.view) : undefined;
  if (view === undefined) return element ? element.name : '';
  return element ? `${element.name} · ${view}` : view;
}

const SEVERITY_CLASSES = new Map(SEVERITIES.map(({ severity }) => [severity, `sev ${severity}`]));

// The row a finding shows, or `shown` itself when that row shows the same: every reply brings
// all the findings anew, nearly always the same ones, and a fresh record for each of 2,000 rows
// on every edit was work for the collector in the edit's own time.
function rowOf(issue, shown, viewNames) {
  const className = SEVERITY_CLASSES.get(issue.severity) ?? `sev ${issue.severity}`;
  const place = issuePlace(issue, viewNames);
  if (shown && shown.className === className && shown.message === issue.message && shown.place === place) return shown;
  return { className, message: issue.message, place };
}

// The view names by id, made once per redraw and only when a finding names a view.
function viewNamesOnce() {
  let names = null;
  return () => {
    if (!names) {
      names = new Map();
      for (const view of model()?.views || []) if (!names.has(view.id)) names.set(view.id, view.name);
    }
    return names;
  };
}

function sameRow(a, b) {
  return a === b || (a.className === b.className && a.message === b.message && a.place === b.place);
}

// The one row Tab stops at (the roving stop): the row last focused, else the first. The rest
// take the focus from the arrows alone, so Tab passes the list in one step however long it is.
let tabStop = null;

function issueRow(row, i) {
  const fresh = document.createElement('li');
  fresh.dataset.issue = String(i);
  fresh.setAttribute('role', 'option');
  fresh.tabIndex = -1;
  const dot = document.createElement('span');
  dot.className = row.className;
  dot.textContent = row.message;
  const where = document.createElement('span');
  where.className = 'issue-place';
  where.textContent = row.place;
  fresh.append(dot, where);
  return fresh;
}

function rewriteRow(node, shown, row) {
  const dot = node.firstChild;
  if (shown.className !== row.className) dot.className = row.className;
  if (shown.message !== row.message) dot.textContent = row.message;
  if (shown.place !== row.place) dot.nextSibling.textContent = row.place;
}

function issueBlock() {
  const block = document.createElement('div');
  block.className = 'issue-block';
  // The rows stay the list's items to assistive technology.
  block.setAttribute('role', 'none');
  return block;
}

// Puts `nodes` in before the row `at`, in its block; at the end of the list, into the last
// block while it has room and into new blocks after it.
function putRows(list, nodes, at) {
  if (at) {
    const added = document.createDocumentFragment();
    added.append(...nodes);
    at.parentNode.insertBefore(added, at);
    return;
  }
  let block = list.lastElementChild;
  for (const node of nodes) {
    if (!block || block.childElementCount >= BLOCK_ROWS) block = list.appendChild(issueBlock());
    block.append(node);
  }
}

// After rows came or went from row `from` on, moves rows across the block edges after it until
// every block holds the next BLOCK_ROWS rows again, as a list drawn afresh has them: a row or
// two put in mid-list moves that many rows across each later edge.
function balanceBlocks(list, from) {
  const blocks = list.children;
  for (let j = Math.floor(from / BLOCK_ROWS); j < blocks.length; j += 1) {
    const block = blocks[j];
    const wanted = Math.min(BLOCK_ROWS, shownNodes.length - j * BLOCK_ROWS);
    if (wanted <= 0) {
      block.remove();
      j -= 1;
      continue;
    }
    while (block.childElementCount > wanted) (blocks[j + 1] ?? list.appendChild(issueBlock())).prepend(block.lastElementChild);
    while (block.childElementCount < wanted && blocks[j + 1]) {
      const after = blocks[j + 1];
      if (after.firstElementChild) block.append(after.firstElementChild);
      else after.remove();
    }
  }
}

// Whether the rows on the page are still those last written: a whole redraw elsewhere may have
// emptied the list, and "No issues found." stands in it alone.
function rowsIntact(list) {
  if (!shownNodes.length || shownNodes.length !== shownRows.length) return false;
  return shownNodes[0].parentNode?.parentNode === list && shownNodes[shownNodes.length - 1].parentNode?.parentNode === list;
}

// The findings after an edit are nearly always those before it, so the rows on the page are kept
// and only what differs is written: on the stress model a fresh list of a thousand rows costs
// several milliseconds, the comparison a few hundredths. A finding that comes or goes (a box
// joined to nothing added, two boxes given one name) puts in or takes out its own rows, rather
// than writing every row after it one place on.
function fillIssueRows(list, issues) {
  if (!rowsIntact(list)) {
    list.replaceChildren();
    shownRows = [];
    shownNodes = [];
  }
  const viewNames = viewNamesOnce();
  const before = shownRows;
  const next = issues.map((issue, i) => rowOf(issue, before[i], viewNames));
  const rows = shownNodes;
  const common = Math.min(before.length, next.length);
  let head = 0;
  while (head < common && sameRow(before[head], next[head])) head += 1;
  let tail = 0;
  while (tail < common - head && sameRow(before[before.length - 1 - tail], next[next.length - 1 - tail])) tail += 1;
  const oldEnd = before.length - tail;
  const newEnd = next.length - tail;
  const rewritten = Math.min(oldEnd, newEnd) - head;
  for (let i = head; i < head + rewritten; i += 1) rewriteRow(rows[i], before[i], next[i]);
  const added = [];
  if (newEnd > oldEnd) {
    for (let i = oldEnd; i < newEnd; i += 1) added.push(issueRow(next[i], i));
    putRows(list, added, rows[oldEnd] ?? null);
  } else {
    for (let i = oldEnd - 1; i >= newEnd; i -= 1) rows[i].remove();
  }
  shownRows = next;
  if (newEnd === oldEnd) return;
  shownNodes = [...rows.slice(0, Math.min(oldEnd, newEnd)), ...added, ...rows.slice(oldEnd)];
  balanceBlocks(list, Math.min(oldEnd, newEnd));
  // The rows after those put in or taken out stand at other places now.
  for (let i = newEnd; i < next.length; i += 1) shownNodes[i].dataset.issue = String(i);
}

document.getElementById('issue-list')?.addEventListener('click', (event) => {
  const row = event.target.closest?.('li[data-issue]');
  if (!row) return;
  const issue = shownIssues[Number(row.dataset.issue)];
  if (issue) focusIssue(issue);
});

// The arrows step through the findings as through a list box (Enter and Space press the row, as
// on every row with a pressable role); they go no further, or they would nudge the selected box.
const ROW_STEPS = { ArrowDown: 1, ArrowUp: -1, PageDown: 10, PageUp: -10, Home: -Infinity, End: Infinity };

document.getElementById('issue-list')?.addEventListener('keydown', (event) => {
  const step = ROW_STEPS[event.key];
  const row = event.target.closest?.('li[data-issue]');
  if (step === undefined || !row || event.altKey || event.ctrlKey || event.metaKey) return;
  event.preventDefault();
  event.stopPropagation();
  const at = Math.max(0, Math.min(shownNodes.length - 1, Number(row.dataset.issue) + step));
  shownNodes[at]?.focus();
});

document.getElementById('issue-list')?.addEventListener('focusin', (event) => {
  const row = event.target.closest?.('li[data-issue]');
  if (row) moveTabStop(row);
});

function viewShows(view, ids) {
  if (!view) return false;
  const placed = new Set(view.nodes.map((node) => node.element));
  return ids.every((id) => placed.has(id));
}

function issueTarget(issue) {
  if (issue.element) return { selection: { type: 'element', id: issue.element }, ids: [issue.element] };
  if (issue.relationship) {
    const rel = relById(issue.relationship);
    const ids = rel ? [rel.source, rel.target] : [];
    return { selection: { type: 'relationship', id: issue.relationship }, ids };
  }
  return null;
}

export function focusIssue(issue) {
  const openModel = model();
  if (!openModel) return;
  const target = issueTarget(issue);
  let viewId = state.viewId;
  if (issue.view && openModel.views.some((view) => view.id === issue.view)) {
    viewId = issue.view;
  } else if (target && !viewShows(currentView(), target.ids)) {
    const showing = openModel.views.find((view) => viewShows(view, target.ids));
    if (showing) viewId = showing.id;
  }
  const selection = target ? target.selection : null;
  if (viewId !== state.viewId) {
    switchView(viewId, selection);
    return;
  }
  select(selection);
}

function findBox() {
  return document.getElementById('search');
}

export function hideSearchResults() {
  const results = document.getElementById('search-results');
  if (results) {
    results.hidden = true;
    results.replaceChildren();
  }
}

// The lower-case name, technology and kind label of each element, joined by a character no query
// holds after trimming. Records are replaced, never changed, when the model changes, so a record
// keeps its text for as long as it lives; the box then lowers the case of one text per element
// per keystroke instead of three.
const searchTexts = new WeakMap();

function searchText(element) {
  let text = searchTexts.get(element);
  if (text === undefined) {
    const label = elementKindLabel(element);
    text = `${element.name}\n${element.technology || ''}\n${label}`.toLowerCase();
    searchTexts.set(element, text);
  }
  return text;
}

function searchMatches(query) {
  const found = [];
  for (const element of model()?.elements || []) {
    if (!searchText(element).includes(query)) continue;
    found.push(element);
    if (found.length === SEARCH_LIMIT) break;
  }
  return found;
}

export function renderSearch() {
  const box = findBox();
  const results = document.getElementById('search-results');
  if (!box || !results) return;
  const query = box.value.trim().toLowerCase();
  if (!query) {
    hideSearchResults();
    return;
  }
  const matches = searchMatches(query);
  const rows = matches.map((element) =>
    h(
      'li',
      {
        class: 'search-result',
        // Acting on the press keeps the box focused until then, so its blur cannot hide the
        // list before the choice lands.
        onpointerdown: (event) => {
          event.preventDefault();
          goToElement(element.id);
        },
      },
      htmlTile(iconFor(element), tokenOf(element.kind), 'sm'),
      h('span', { class: 'name' }, element.name),
      h('span', { class: 'sr-type' }, [elementKindLabel(element), ...elementWhereabouts(element)].join(' · ')),
    ),
  );
  results.replaceChildren(...(rows.length ? rows : [h('li', { class: 'search-result empty' }, 'No matches')]));
  results.hidden = false;
  hydrateIcons(results);
}

export function goToElement(id) {
  const box = findBox();
  if (box) box.value = '';
  hideSearchResults();
  const openModel = model();
  if (!openModel || !elementById(id)) return;
  const current = currentView();
  const view = viewShows(current, [id]) ? current : openModel.views.find((candidate) => viewShows(candidate, [id]));
  const selection = { type: 'element', id };
  if (view && view.id !== state.viewId) switchView(view.id, selection);
  else select(selection);
  if (view) requestAnimationFrame(() => centerOn(id));
}

findBox()?.addEventListener('input', renderSearch);

defineFeature('issues', {
  renderers: [{ order: 800, on: ['all', 'moved', 'fields', 'model'], afterPicture: true, render: () => renderIssues() }],
});
