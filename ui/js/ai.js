'use strict';

// The AI side panel: its header, its three tabs and the frame the assistant draws into. The
// "Ask & review" and "Generate" tabs are not in this build yet; the assistant tab lists the
// proposals other AI applications send and starts the MCP endpoint they reach the model through.

const AI_TABS = [
  { id: 'assistant', label: 'Assistant' },
  { id: 'ask', label: 'Ask & review' },
  { id: 'generate', label: 'Generate' },
];

function aiPanel() {
  return document.getElementById('ai-panel');
}

function toggleAi(open) {
  const panel = aiPanel();
  if (!panel) return;
  const next = open === undefined ? panel.hidden : Boolean(open);
  state.ai.open = next;
  panel.hidden = !next;
  document.getElementById('ai-btn')?.classList.toggle('active', next);
  if (next) {
    if (typeof closeTrace === 'function' && state.traceState) closeTrace();
    if (typeof refreshAssistStatus === 'function') refreshAssistStatus().then(renderAi);
  }
  renderAi();
}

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
            if (tab.id === 'assistant' && typeof refreshAssistStatus === 'function') refreshAssistStatus().then(renderAi);
            renderAi();
          },
        },
        tab.label,
      ),
    ),
  );
}

function renderAi() {
  const panel = aiPanel();
  if (!panel || panel.hidden) return;
  const onAssistant = state.ai.tab === 'assistant';
  const head = h(
    'div',
    { class: 'ai-head' },
    h('i', { 'data-icon': 'ui-sparkles' }),
    h('b', {}, 'AI'),
    h('span', { class: 'ai-sub' }, onAssistant ? 'reads your model, asks your data, proposes changes' : ''),
    h('button', { type: 'button', class: 'ai-close', title: 'Close', 'aria-label': 'Close', onclick: () => toggleAi(false) }, '×'),
  );
  const body = onAssistant && typeof renderAssistant === 'function'
    ? renderAssistant()
    : h('p', { class: 'ai-empty' }, 'Not in this build yet');
  panel.replaceChildren(head, aiTabs(), body);
  if (typeof paintIcons === 'function') paintIcons(panel);
}

defineFeature('ai', {
  state: { open: false, tab: 'assistant', history: [], busy: false, status: null },
  commands: {
    'close-ai': () => toggleAi(false),
  },
});
