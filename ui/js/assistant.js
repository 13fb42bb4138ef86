'use strict';

// The assistant tab of the AI panel: the proposals waiting for the user's decision, with Accept
// and Reject, and the MCP block through which AI applications on this computer (Claude Desktop,
// Claude Code, agents) read the model and send those proposals. Everything they send is shown
// as text, never as markup: any holder of the token can write it.

const MCP_REMOTE = 'mcp-remote@0.1.25';

const PREVIEW_MARKS = { add: '+', change: '~', remove: '−', view: '▣' };

const assistState = {
  items: [],
  mcp: { running: false, url: '', token: '', port: 39217 },
  status: null,
  renderedItems: 0,
};

async function refreshAssistStatus() {
  try {
    assistState.mcp = await invoke('mcp_status');
  } catch {
    // The last status stays shown.
  }
}

function copyToClipboard(text, what) {
  Promise.resolve(navigator.clipboard?.writeText(text))
    .then(() => toast(`Copied ${what}`))
    .catch(() => toast(`Could not copy ${what}`, 'error'));
}

function claudeCodeCommand(mcp) {
  return `claude mcp add --transport http ruvek ${mcp.url} --header "Authorization: Bearer ${mcp.token}"`;
}

function claudeDesktopConfig(mcp) {
  const config = {
    mcpServers: {
      ruvek: {
        command: 'npx',
        args: [MCP_REMOTE, mcp.url, '--allow-http', '--header', 'Authorization:${AUTH_HEADER}'],
        env: { AUTH_HEADER: `Bearer ${mcp.token}` },
      },
    },
  };
  return JSON.stringify(config, null, 2);
}

async function mcpToggle() {
  try {
    if (assistState.mcp.running) {
      await call('mcp_stop');
      assistState.mcp = await call('mcp_status');
    } else {
      assistState.mcp = await call('mcp_start', { port: null });
    }
  } catch {
    // `call` has shown the failure; the block shows the status as it was.
  }
  renderAi();
}

function mcpSection() {
  const mcp = assistState.mcp;
  const links = mcp.running
    ? h(
        'div',
        { class: 'mcp-links' },
        h('button', { type: 'button', class: 'link', onclick: () => copyToClipboard(claudeCodeCommand(mcp), 'the Claude Code command') }, 'Copy Claude Code command'),
        h('button', { type: 'button', class: 'link', onclick: () => copyToClipboard(claudeDesktopConfig(mcp), 'the Claude Desktop config') }, 'Copy Claude Desktop config'),
        h('button', { type: 'button', class: 'link', onclick: () => copyToClipboard(mcp.token, 'the token') }, 'Copy token'),
      )
    : null;
  return h(
    'section',
    { class: 'mcp-block' },
    h('h4', {}, 'Other AI apps (MCP) ', h('span', { class: 'preview-tag' }, 'Preview')),
    h(
      'p',
      { class: 'ai-note' },
      'Lets Claude Desktop, Claude Code or an agent read this model and propose changes. Their proposals appear here to accept or reject. Only apps on this computer with the token can connect; the token changes each time you start.',
    ),
    h(
      'div',
      { class: 'mcp-row' },
      h('button', { type: 'button', class: mcp.running ? 'btn' : 'btn primary', onclick: mcpToggle }, mcp.running ? 'Stop' : 'Start'),
      mcp.running ? h('code', { class: 'mcp-url' }, mcp.url) : null,
    ),
    links,
  );
}

function diffCounts(diff) {
  if (!diff) return '';
  const parts = [];
  if (diff.added?.length) parts.push(`${diff.added.length} new`);
  if (diff.changed?.length) parts.push(`${diff.changed.length} changed`);
  if (diff.removed?.length) parts.push(`${diff.removed.length} removed`);
  const added = diff.relationships_added || 0;
  if (added) parts.push(`${added} line${added === 1 ? '' : 's'} added`);
  if (diff.relationships_removed) parts.push(`${diff.relationships_removed} removed`);
  return parts.join(' · ');
}

async function assistAccept(item) {
  try {
    const reply = await invoke('assistant_accept', { id: item.proposal.id });
    setSnapshot(reply.snapshot);
    item.status = 'accepted';
    item.error = '';
    item.views = reply.views || [];
    const last = item.views[item.views.length - 1];
    if (last && model().views.some((view) => view.id === last)) {
      switchView(last);
      fitView({ animate: true });
    }
    toast('Applied. Ctrl+Z undoes the whole proposal.');
  } catch (error) {
    item.error = errorText(error);
  }
  renderAi();
}

async function assistReject(item) {
  try {
    await invoke('assistant_reject', { id: item.proposal.id });
    item.status = 'rejected';
  } catch (error) {
    item.error = errorText(error);
  }
  renderAi();
}

function proposalCard(item) {
  const { proposal } = item;
  const preview = proposal.preview || {};
  const lines = preview.lines || [];
  const issues = preview.new_issues || [];
  const parts = [
    h('div', { class: 'proposal-head' }, h('b', {}, proposal.summary || 'Proposed changes'), item.source === 'mcp' ? h('span', { class: 'chip' }, 'From another AI app (MCP)') : null),
  ];
  const counts = diffCounts(preview.diff);
  if (counts) parts.push(h('div', { class: 'proposal-counts' }, counts));
  parts.push(
    h(
      'ul',
      { class: 'proposal-lines' },
      ...lines.slice(0, 40).map(([kind, text]) => h('li', { class: `line-${kind}` }, h('span', { class: 'mark' }, PREVIEW_MARKS[kind] || '•'), ' ', text)),
      lines.length > 40 ? h('li', { class: 'more' }, `… ${lines.length - 40} more`) : null,
    ),
  );
  if (issues.length) parts.push(h('p', { class: 'proposal-issues' }, `Would add ${issues.length} validation issue(s): ${issues.slice(0, 3).join('; ')}`));
  if (item.status === 'pending') {
    parts.push(
      h(
        'div',
        { class: 'proposal-actions' },
        h('button', { type: 'button', class: 'btn primary', onclick: () => assistAccept(item) }, 'Accept'),
        h('button', { type: 'button', class: 'btn', onclick: () => assistReject(item) }, 'Reject'),
      ),
    );
  } else {
    const chip = item.status === 'accepted' ? 'Accepted (Ctrl+Z undoes it)' : item.status === 'rejected' ? 'Rejected' : item.status;
    const opens = item.status === 'accepted'
      ? (item.views || [])
          .map((id) => model().views.find((view) => view.id === id))
          .filter(Boolean)
          .map((view) =>
            h('button', { type: 'button', class: 'link', onclick: () => { switchView(view.id); fitView({ animate: true }); } }, `Open “${fit(view.name, 24)}”`),
          )
      : [];
    parts.push(h('div', { class: 'proposal-actions' }, h('span', { class: 'chip' }, chip), ...opens));
  }
  if (item.error) parts.push(h('p', { class: 'proposal-error' }, item.error));
  return h('article', { class: `proposal-card ${item.status}` }, ...parts);
}

function renderAssistant() {
  const log = h('div', { class: 'assist-log' }, ...assistState.items.map((item) => (item.kind === 'proposal' ? proposalCard(item) : null)));
  if (assistState.items.length !== assistState.renderedItems) {
    assistState.renderedItems = assistState.items.length;
    requestAnimationFrame(() => log.lastElementChild?.scrollIntoView({ block: 'nearest' }));
  }
  return h(
    'div',
    { class: 'assist-body' },
    log,
    mcpSection(),
    h('p', { class: 'ai-note' }, 'Nothing in the model changes until you accept a proposal.'),
  );
}

function openAssistant() {
  state.ai.tab = 'assistant';
  toggleAi(true);
}

function receiveMcpProposal(payload) {
  if (!payload || typeof payload.id !== 'string') return;
  assistState.items.push({
    kind: 'proposal',
    proposal: { id: payload.id, summary: String(payload.summary ?? ''), preview: payload.preview || {} },
    status: 'pending',
    source: 'mcp',
  });
  const summary = String(payload.summary ?? '') || 'changes';
  toast(`Another AI app proposed: ${fit(summary, 50)}`, '', { action: { label: 'Review', run: openAssistant } });
  renderAi();
}

bridge.listen('mcp-proposal', receiveMcpProposal);

defineFeature('assistant', {});
