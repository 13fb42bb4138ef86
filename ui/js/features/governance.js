'use strict';
// The governance dashboard: the back end's `governance` review drawn as a score, coverage bars,
// risks and decisions, with the Markdown report for export.

import { attach, lend } from '../registry.js';
import { cssVar, h } from '../base/dom.js';
import { model } from '../base/state.js';
import { call, saveText } from '../base/backend.js';
import { commandParts } from '../shell/commands.js';
import { dialogActions, openDialog, sharedDialog, textDialog } from '../panels/dialogs.js';
import { goToElement } from '../panels/issues.js';

attach('features/governance');

lend(commandParts, { governanceDialog });

// The nearest whole per cent, halves upwards, in integers: 2 of 3 is 67 here, while the Markdown
// report floors it to 66.
function nearestPercent(coverage) {
  if (!coverage || !coverage.total) return 100;
  return Math.floor((coverage.covered * 200 + coverage.total) / (2 * coverage.total));
}

function scoreTone(score) {
  if (score >= 75) return 'teal';
  return score >= 50 ? 'amber' : 'coral';
}

function coverageTone(percent) {
  if (percent >= 75) return 'teal';
  return percent >= 40 ? 'amber' : 'coral';
}

function coverageBar(label, coverage) {
  const percent = nearestPercent(coverage);
  return h(
    'div',
    { class: 'gov-bar', 'data-label': label },
    h('div', { class: 'gov-bar-head' },
      h('span', {}, label),
      h('b', { class: 'gov-percent' }, `${percent}%`),
      h('span', { class: 'gov-count' }, `${coverage?.covered ?? 0}/${coverage?.total ?? 0}`)),
    h('div', { class: 'gov-track' }, h('div', { class: 'gov-fill', style: `width:${percent}%;background:${cssVar(coverageTone(percent))}` })),
  );
}

function governanceFigure(value, label) {
  return h('div', { class: 'gov-figure' }, h('b', {}, String(value)), h('span', {}, label));
}

function goFromGovernance(id) {
  sharedDialog().close('close');
  goToElement(id);
}

function riskMark(severity) {
  if (severity === 'high') return 'error';
  return severity === 'medium' ? 'warning' : 'info';
}

function governanceRisks(risks) {
  if (!risks.length) return h('p', { class: 'hint' }, 'No risks found.');
  return h('div', { class: 'gov-risks' }, risks.map((risk) =>
    h('div', {
      class: `gov-risk${risk.element ? ' link' : ''}`,
      'data-element': risk.element || null,
      onclick: risk.element ? () => goFromGovernance(risk.element) : null,
    },
    h('span', { class: `sev ${riskMark(risk.severity)}` }),
    h('b', {}, `${risk.category}: `),
    h('span', {}, risk.message))));
}

function governanceDecisions(decisions) {
  if (!decisions.length) return null;
  return [
    h('h4', {}, 'Decisions'),
    h('div', { class: 'gov-decisions' }, decisions.map((decision) =>
      h('div', { class: 'gov-decision link', 'data-element': decision.id, onclick: () => goFromGovernance(decision.id) },
        `${decision.title} · ${decision.status}${decision.date ? ` · ${decision.date}` : ''}`))),
  ];
}

async function exportGovernanceReport() {
  const text = await call('render_export', { format: 'governance' });
  const name = model()?.name || 'Model';
  textDialog('Governance report (Markdown)', text, () => saveText(text, `${name} governance.md`, 'Markdown', 'md'));
}

async function governanceDialog() {
  const d = await call('governance');
  const tone = scoreTone(d.score);
  const badge = h(
    'div',
    { class: 'gov-score', style: `background:conic-gradient(${cssVar(tone)} ${d.score}%, var(--gray-bg) 0)` },
    h('div', { class: 'gov-score-disc' }, h('b', {}, String(d.score)), h('span', {}, 'health')),
  );
  const issues = d.issues || {};
  openDialog(
    [
      h('h3', {}, 'Governance dashboard'),
      h('div', { class: 'gov-top' },
        badge,
        h('div', { class: 'gov-figures' },
          governanceFigure(d.elements, 'elements'),
          governanceFigure(d.relationships, 'relationships'),
          governanceFigure(d.views, 'views'),
          governanceFigure((d.decisions || []).length, 'decisions'),
          governanceFigure(issues.errors ?? 0, 'errors'),
          governanceFigure(issues.warnings ?? 0, 'warnings'))),
      h('div', { class: 'gov-columns' },
        h('div', { class: 'gov-left' },
          h('h4', {}, 'Coverage'),
          coverageBar('Owned', d.ownership),
          coverageBar('Data under a policy', d.policy),
          coverageBar('Documented', d.documented),
          h('h4', {}, 'By domain'),
          h('div', { class: 'gov-chips' }, Object.entries(d.by_domain || {}).map(([label, count]) => h('span', { class: 'chip' }, `${label} ${count}`))),
          h('h4', {}, 'Technologies'),
          h('div', { class: 'gov-chips' }, (d.technologies || []).slice(0, 16).map(([technology, count]) => h('span', { class: 'chip' }, `${technology} ${count}`)))),
        h('div', { class: 'gov-right' },
          h('h4', {}, `Risks (${(d.risks || []).length})`),
          governanceRisks(d.risks || []),
          governanceDecisions(d.decisions || []))),
      h('p', { class: 'hint' }, 'Ownership counts "owned by" relationships or an owner property. Mark redundant components with the tag "ha" or a redundancy property.'),
      dialogActions(
        h('button', { type: 'button', class: 'btn', onclick: () => exportGovernanceReport().catch(() => {}) }, 'Export report…'),
        h('button', { class: 'btn primary', value: 'close' }, 'Close'),
      ),
    ],
    { wide: true },
  );
}
