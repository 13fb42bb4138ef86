'use strict';

// The AI side panel: the Claude key box, three tabs ("Assistant", "Ask & review", "Generate"),
// the history of answers, the "Describe with AI" dialog, and the small Markdown renderer that
// the tabs and the assistant use. Answers come from a language model and are shown as text:
// `markdownHtml` escapes every piece before it adds its own tags.

import { attach, lend, takenParts } from '../registry.js';
import { canvas, escapeHtml, h, toast } from '../base/dom.js';
import { defineFeature, model, selectedElementIds, state } from '../base/state.js';
import { apply, call, errorText, invoke, saveText, setSnapshot } from '../base/backend.js';
import { hydrateIcons } from '../base/logos.js';
import { fit } from '../base/text.js';
import { switchView } from '../base/render.js';
import { commandParts } from '../shell/commands.js';
import { inspectorParts } from '../panels/inspector.js';
import { openDialog, sharedDialog } from '../panels/dialogs.js';
import { codeMapParts } from './code-map.js';
import { closeTrace } from './trace.js';

attach('features/ai');

lend(commandParts, { toggleAi });
lend(inspectorParts, { aiSuggestDialog });
lend(codeMapParts, { aiAsk, showAiTab });

// The assistant's tab, lent by the assistant as it loads, and the kinds that hold data, lent by the
// glossary.
export const aiParts = takenParts({ refreshAssistStatus: null, renderAssistant: null, dataAssetKinds: null });

const AI_TABS = [
  { id: 'assistant', label: 'Assistant' },
  { id: 'ask', label: 'Ask & review' },
  { id: 'generate', label: 'Generate' },
];

const AI_PRESETS = [
  { id: 'review', label: 'Review', tip: 'Architecture review: reliability, security, data, operability' },
  { id: 'impact', label: 'Impact', tip: 'What breaks if the selected element changes' },
  { id: 'document', label: 'Document', tip: 'Write documentation for this model' },
  { id: 'improve', label: 'Improve', tip: 'Suggest missing pieces and better patterns' },
];

const AI_SERVICE_HOST = 'api.anthropic.com';

function aiPanel() {
  return document.getElementById('ai-panel');
}

async function aiRefreshStatus() {
  try {
    state.ai.status = await call('ai_status');
  } catch {
    // The last status stays.
  }
}

// The control the AI panel gives the focus back to when it closes.
const aiOpener = { control: null };

export function toggleAi(open) {
  const panel = aiPanel();
  if (!panel) return;
  const next = open === undefined ? panel.hidden : Boolean(open);
  state.ai.open = next;
  panel.hidden = !next;
  document.getElementById('ai-btn')?.classList.toggle('active', next);
  if (next) {
    if (state.traceState) closeTrace();
    Promise.all([aiRefreshStatus(), aiParts.refreshAssistStatus ? aiParts.refreshAssistStatus() : null]).then(renderAi);
  }
  const hadFocus = panel.contains(document.activeElement);
  // Where the focus was when the panel opened: its button, the canvas the palette or a key
  // opened it over, a field.
  if (next && !hadFocus) aiOpener.control = document.activeElement && document.activeElement !== document.body ? document.activeElement : canvas;
  renderAi();
  // The panel opens at the end of the page: it takes the focus so the keys reach it, and gives it
  // back to where it was when it closes from inside (the canvas when that is gone): given to the
  // toolbar's button, the keys meant for the canvas went to the toolbar.
  if (next) {
    if (!panel.hasAttribute('tabindex')) panel.tabIndex = -1;
    (panel.querySelector('textarea, input, button') || panel).focus({ preventScroll: true });
  } else if (hadFocus) (aiOpener.control?.isConnected ? aiOpener.control : canvas)?.focus({ preventScroll: true });
}


// Esc inside the panel closes it, as Esc closes the activity panel.
document.addEventListener('keydown', (event) => {
  if (event.key !== 'Escape' || event.defaultPrevented) return;
  const panel = aiPanel();
  if (!panel || panel.hidden || !panel.contains(document.activeElement)) return;
  event.preventDefault();
  event.stopPropagation();
  toggleAi(false);
}, true);

function aiTabs() {
  return h(
    'div',
    { class: 'ai-tabs', role: 'tablist' },
    ...AI_TABS.map((tab) =>
      h(
        'button',
        {
          type: 'button',
          role: 'tab',
          class: `ai-tab${state.ai.tab === tab.id ? ' active' : ''}`,
          'aria-selected': String(state.ai.tab === tab.id),
          onclick: () => {
            state.ai.tab = tab.id;
            if (tab.id === 'assistant' && aiParts.refreshAssistStatus) aiParts.refreshAssistStatus().then(renderAi);
            renderAi();
          },
        },
        tab.label,
      ),
    ),
  );
}

function aiHasKey() {
  return Boolean(state.ai.status?.has_key);
}

function aiKeyBox() {
  const status = state.ai.status;
  if (status?.has_key) {
    if (status.from_env) return h('p', { class: 'ai-key ai-note' }, 'Using ANTHROPIC_API_KEY from the environment.');
    return h(
      'p',
      { class: 'ai-key ai-note' },
      'Using the key you entered (memory only, cleared when the app closes). ',
      h(
        'button',
        {
          type: 'button',
          class: 'link',
          onclick: async () => {
            try {
              await call('ai_set_key', { key: null });
            } catch {
              return;
            }
            await aiRefreshStatus();
            renderAi();
          },
        },
        'Forget key',
      ),
    );
  }
  const field = h('input', { type: 'password', class: 'ai-key-field', autocomplete: 'off', placeholder: 'sk-ant-…', 'aria-label': 'Claude API key' });
  const use = async () => {
    const key = field.value.trim();
    if (!key) return;
    field.value = '';
    try {
      await call('ai_set_key', { key });
    } catch {
      return;
    }
    await aiRefreshStatus();
    renderAi();
  };
  return h(
    'div',
    { class: 'ai-key' },
    h('p', { class: 'ai-note' }, `Uses your own Claude API key. It stays in memory for this session and goes only to ${AI_SERVICE_HOST}. Set ANTHROPIC_API_KEY to skip this step.`),
    h('div', { class: 'ai-key-row' }, field, h('button', { type: 'button', class: 'btn', onclick: use }, 'Use key')),
  );
}

function aiSelectedElement() {
  const ids = selectedElementIds();
  if (ids.length !== 1) return null;
  return model()?.elements.find((element) => element.id === ids[0]) || null;
}

function aiAskTab() {
  const disabled = state.ai.busy || !aiHasKey();
  const selected = aiSelectedElement();
  const box = h('textarea', {
    rows: 3,
    class: 'ai-question',
    placeholder: selected ? `Ask about the model, or about ${selected.name}…` : 'Ask about this architecture…',
    oninput: (event) => {
      state.ai.question = event.target.value;
    },
    onkeydown: (event) => {
      if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
        event.preventDefault();
        if (!disabled) aiAsk('ask', state.ai.question || '');
      }
    },
  });
  box.value = state.ai.question || '';
  return h(
    'div',
    { class: 'ai-ask' },
    h(
      'div',
      { class: 'ai-presets' },
      ...AI_PRESETS.map((preset) => {
        const impact = preset.id === 'impact';
        const label = impact && selected ? `${preset.label}: ${fit(selected.name, 14)}` : preset.label;
        const title = impact && !selected ? 'Select an element first (or run for the whole model)' : preset.tip;
        return h('button', { type: 'button', class: 'btn', disabled, title, onclick: () => aiAsk(preset.id, state.ai.question || '') }, label);
      }),
    ),
    box,
    h(
      'div',
      { class: 'ai-row' },
      h('button', { type: 'button', class: 'btn primary', disabled, onclick: () => aiAsk('ask', state.ai.question || '') }, state.ai.busy ? 'Thinking…' : 'Ask'),
      h('span', { class: 'ai-hint' }, 'Ctrl+Enter'),
    ),
  );
}

function aiGenerateTab() {
  const box = h('textarea', {
    rows: 6,
    class: 'ai-draft',
    placeholder:
      'Describe what to model, e.g.\n"An event-driven order platform on Azure: web and mobile apps, an API gateway, order and payment services, Service Bus, Cosmos DB, and a Databricks lakehouse fed by CDC with bronze/silver/gold tables."',
    oninput: (event) => {
      state.ai.draft = event.target.value;
    },
  });
  box.value = state.ai.draft || '';
  const extend = h('input', {
    type: 'checkbox',
    onchange: (event) => {
      state.ai.extend = event.target.checked;
    },
  });
  extend.checked = state.ai.extend !== false;
  return h(
    'div',
    { class: 'ai-generate' },
    box,
    h('label', { class: 'ai-check' }, extend, ' Connect to elements already in the model'),
    h(
      'button',
      { type: 'button', class: 'btn primary', disabled: state.ai.busy || !aiHasKey(), onclick: () => aiGenerate(state.ai.draft || '', state.ai.extend !== false) },
      state.ai.busy ? 'Generating…' : 'Generate into a new view',
    ),
    h('p', { class: 'ai-note' }, 'New elements are tagged "ai" so you can review them. Undo removes the whole import.'),
  );
}

function aiHistoryEntry(entry) {
  const body = entry.html !== undefined ? h('div', { class: 'ai-answer' }) : h('p', { class: 'ai-text' }, entry.text || '');
  if (entry.html !== undefined) body.innerHTML = entry.html;
  const actions = [];
  if (entry.view) actions.push(h('button', { type: 'button', class: 'btn', onclick: () => switchView(entry.view) }, 'Open view'));
  if (entry.answer !== undefined) {
    actions.push(
      h('button', { type: 'button', class: 'link', onclick: () => Promise.resolve(navigator.clipboard?.writeText(entry.answer)).then(() => toast('Copied')) }, 'Copy'),
      h('button', { type: 'button', class: 'link', onclick: () => saveText(entry.answer, `${model()?.name || 'Model'} ${entry.title}.md`, 'Markdown', 'md') }, 'Save…'),
    );
  }
  return h('article', { class: `ai-entry${entry.error ? ' error' : ''}` }, h('h3', {}, entry.title), body, actions.length ? h('div', { class: 'ai-row' }, ...actions) : null);
}

// The panel is drawn anew when a status reply lands, often while the user types in one of its
// fields: the field drawn in its place takes the focus and the caret, or the next keys would go
// to the page and a Tab would leave nothing to commit.
function aiKeepFocus(panel) {
  const focused = panel.contains(document.activeElement) ? document.activeElement : null;
  const label = focused?.getAttribute('aria-label');
  if (!label) return () => {};
  const caret = typeof focused.selectionStart === 'number' ? [focused.selectionStart, focused.selectionEnd] : null;
  return () => {
    const again = panel.querySelector(`[aria-label="${CSS.escape(label)}"]`);
    if (!again || again === focused || document.activeElement === again) return;
    again.focus();
    if (caret && typeof again.setSelectionRange === 'function' && again.value.length >= caret[1]) again.setSelectionRange(...caret);
  };
}

// Replacing the panel takes away the field being typed in, and Chromium sends that field its
// change and blur as it goes: that is no leaving, and a commit then would draw the panel inside
// this drawing, which puts back the parts it built before. The fields ask this before they commit;
// the typed text goes on in the field drawn anew.
let redrawing = false;
export function aiRedrawing() {
  return redrawing;
}

export function renderAi() {
  const panel = aiPanel();
  if (!panel || panel.hidden) return;
  const refocus = aiKeepFocus(panel);
  const onAssistant = state.ai.tab === 'assistant';
  const head = h(
    'div',
    { class: 'ai-head' },
    h('i', { 'data-icon': 'ui-sparkles' }),
    h('h2', { class: 'ai-title' }, 'AI'),
    h('span', { class: 'ai-sub' }, onAssistant ? 'reads your model, asks your data, proposes changes' : state.ai.status?.model || ''),
    h('button', { type: 'button', class: 'ai-close', title: 'Close', 'aria-label': 'Close', onclick: () => toggleAi(false) }, '×'),
  );
  let parts;
  if (onAssistant) {
    parts = [head, aiTabs(), aiParts.renderAssistant ? aiParts.renderAssistant() : h('div')];
  } else {
    const body = state.ai.tab === 'generate' ? aiGenerateTab() : aiAskTab();
    const busy = state.ai.busy ? h('p', { class: 'ai-busy' }, h('span', { class: 'spinner' }), ' Waiting for Claude… large models can take a minute.') : null;
    const history = h('div', { class: 'ai-history' }, ...[...state.ai.history].reverse().map(aiHistoryEntry));
    parts = [head, aiKeyBox(), aiTabs(), body, busy || '', history];
  }
  redrawing = true;
  try {
    panel.replaceChildren(...parts);
  } finally {
    redrawing = false;
  }
  hydrateIcons(panel);
  refocus();
}

async function aiAsk(preset, question, heading) {
  if (preset === 'ask' && !String(question || '').trim()) {
    toast('Type a question first');
    return;
  }
  const selected = aiSelectedElement();
  const element = selected ? selected.id : null;
  const label = AI_PRESETS.find((item) => item.id === preset)?.label || preset;
  const title = heading || (preset === 'ask' ? question.trim() : preset === 'impact' && selected ? `${label}: ${selected.name}` : label);
  state.ai.busy = true;
  renderAi();
  try {
    const answer = await invoke('ai_chat', { request: { preset, question, element, view: state.viewId || null } });
    state.ai.history.push({ title, answer, html: markdownHtml(answer) });
    if (preset === 'ask') state.ai.question = '';
  } catch (error) {
    state.ai.history.push({ title, text: errorText(error), error: true });
  }
  state.ai.busy = false;
  renderAi();
}

async function aiGenerate(prompt, extend) {
  if (!String(prompt || '').trim()) {
    toast('Describe what to model first');
    return;
  }
  state.ai.busy = true;
  renderAi();
  try {
    const reply = await invoke('ai_generate', { request: { prompt, extend } });
    setSnapshot(reply.imported.snapshot);
    const summary = reply.imported.summary || {};
    const view = (summary.views || [])[0] || null;
    state.ai.history.push({
      title: `Generated: ${fit(prompt, 60)}`,
      text: `${reply.summary || 'Done.'} ${summary.elements_added || 0} elements added, ${summary.elements_updated || 0} updated, ${summary.relationships_added || 0} relationships.`,
      view,
    });
    state.ai.draft = '';
    if (view) switchView(view);
  } catch (error) {
    state.ai.history.push({ title: 'Generate', text: errorText(error), error: true });
  }
  state.ai.busy = false;
  renderAi();
}

async function aiSuggestDialog(ids) {
  const elements = (ids || [])
    .map((id) => model()?.elements.find((element) => element.id === id))
    .filter((element) => element && ((element.columns || []).length > 0 || aiParts.dataAssetKinds().has(element.kind)));
  if (!elements.length) {
    toast('Select tables or datasets to describe');
    return;
  }
  const what = elements.length === 1 ? elements[0].name : `${elements.length} elements`;
  const status = h('p', { class: 'status-line' }, 'Asking Claude…');
  const list = h('div', { class: 'ai-suggestions' });
  const applyButton = h('button', { type: 'button', class: 'btn primary', disabled: true }, 'Apply selected');
  openDialog(
    [
      h('h3', {}, 'Describe with AI'),
      h('p', { class: 'hint' }, `Claude drafts descriptions for ${what} and flags columns that hold personal data. Names, types and connections are sent with your API key; nothing changes until you apply.`),
      status,
      list,
      h('div', { class: 'dialog-actions' }, h('button', { type: 'button', class: 'btn', onclick: () => sharedDialog().close() }, 'Cancel'), applyButton),
    ],
    { wide: true },
  );
  let suggestions;
  try {
    suggestions = await invoke('ai_suggest', { request: { elements: elements.map((element) => element.id) } });
  } catch (error) {
    status.textContent = errorText(error);
    return;
  }
  status.textContent = `${suggestions.length} proposal${suggestions.length === 1 ? '' : 's'}. Untick anything you do not want.`;
  const plans = [];
  for (const suggestion of suggestions) {
    const element = model()?.elements.find((item) => item.id === suggestion.element);
    if (!element) continue;
    const plan = { element, description: null, columns: [] };
    const rows = [h('b', {}, element.name)];
    if (suggestion.description && suggestion.description !== (element.description || '')) {
      const tick = h('input', { type: 'checkbox' });
      tick.checked = !element.description;
      plan.description = { text: suggestion.description, tick };
      rows.push(h('label', { class: 'ai-suggestion' }, tick, ' Description: ', suggestion.description));
    }
    for (const proposal of suggestion.columns || []) {
      const column = (element.columns || []).find((item) => item.name.toLowerCase() === String(proposal.name).toLowerCase());
      if (!column) continue;
      const description = proposal.description && proposal.description !== (column.description || '') ? proposal.description : '';
      const pii = proposal.pii && !(column.details || {})['tag.pii'] ? proposal.pii : '';
      if (!description && !pii) continue;
      const tick = h('input', { type: 'checkbox' });
      tick.checked = !column.description || Boolean(pii);
      plan.columns.push({ column, description, pii, tick });
      rows.push(h('label', { class: 'ai-suggestion' }, tick, ' ', h('code', {}, column.name), pii ? h('span', { class: 'chip warn' }, `personal: ${pii}`) : null, ' ', description));
    }
    plans.push(plan);
    list.append(h('div', { class: 'ai-suggestion-group' }, ...rows));
  }
  const rowCount = plans.reduce((sum, plan) => sum + (plan.description ? 1 : 0) + plan.columns.length, 0);
  applyButton.disabled = rowCount === 0;
  applyButton.onclick = async () => {
    let applied = 0;
    for (const plan of plans) {
      const patch = {};
      if (plan.description?.tick.checked) {
        patch.description = plan.description.text;
        applied += 1;
      }
      const ticked = plan.columns.filter((row) => row.tick.checked);
      if (ticked.length) {
        applied += ticked.length;
        patch.columns = (plan.element.columns || []).map((column) => {
          const row = ticked.find((item) => item.column === column);
          if (!row) return column;
          const details = { ...(column.details || {}) };
          if (row.pii) details['tag.pii'] = row.pii;
          return { ...column, description: row.description || column.description || '', details };
        });
      }
      if (Object.keys(patch).length) await apply({ op: 'update_element', id: plan.element.id, patch });
    }
    sharedDialog().close();
    toast(`Applied ${applied} suggestion${applied === 1 ? '' : 's'} (undo with Ctrl+Z)`);
  };
}

// Markdown as HTML text. Every piece of the source is escaped before any tag is added, so a
// model's answer can format text but never add markup of its own.
function aiInline(text) {
  let out = escapeHtml(text);
  out = out.replace(/`([^`]+)`/g, '<code>$1</code>');
  out = out.replace(/\*\*([^*]+)\*\*/g, '<strong>$1</strong>');
  out = out.replace(/(^|[^\w*])\*([^*\s][^*]*)\*/g, '$1<em>$2</em>');
  return out;
}

export function markdownHtml(md) {
  const out = [];
  let list = null;
  let fence = null;
  let table = false;
  const closeList = () => {
    if (list) out.push(`</${list}>`);
    list = null;
    if (table) out.push('</table>');
    table = false;
  };
  for (const line of String(md ?? '').split('\n')) {
    if (fence) {
      if (line.startsWith('```')) {
        out.push(`<pre>${escapeHtml(fence.join('\n'))}</pre>`);
        fence = null;
      } else {
        fence.push(line);
      }
      continue;
    }
    if (line.startsWith('```')) {
      closeList();
      fence = [];
      continue;
    }
    const heading = line.match(/^(#{1,4}) (.*)$/);
    if (heading) {
      closeList();
      const level = Math.min(heading[1].length + 2, 5);
      out.push(`<h${level}>${aiInline(heading[2])}</h${level}>`);
      continue;
    }
    const bullet = line.match(/^ *[-*] (.*)$/);
    const numbered = bullet ? null : line.match(/^ *\d+[.)] (.*)$/);
    if (bullet || numbered) {
      const kind = bullet ? 'ul' : 'ol';
      if (list !== kind) {
        closeList();
        out.push(`<${kind}>`);
        list = kind;
      }
      out.push(`<li>${aiInline((bullet || numbered)[1])}</li>`);
      continue;
    }
    if (/^\|.*\| *$/.test(line)) {
      if (list) {
        out.push(`</${list}>`);
        list = null;
      }
      if (/^[|:\- ]+$/.test(line)) continue;
      if (!table) out.push('<table>');
      table = true;
      const cells = line.trim().split('|').slice(1, -1).map((cell) => `<td>${aiInline(cell.trim())}</td>`);
      out.push(`<tr>${cells.join('')}</tr>`);
      continue;
    }
    closeList();
    if (line.trim() === '') continue;
    out.push(`<p>${aiInline(line)}</p>`);
  }
  closeList();
  if (fence) out.push(`<pre>${escapeHtml(fence.join('\n'))}</pre>`);
  return out.join('');
}

// Opens the panel on one of its tabs.
export function showAiTab(tab) {
  state.ai.tab = tab;
  toggleAi(true);
}

defineFeature('ai', {
  state: { open: false, tab: 'assistant', history: [], busy: false, status: null },
  commands: {
    'close-ai': () => toggleAi(false),
  },
});
