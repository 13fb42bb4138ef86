'use strict';

// The Connect hub: the one dialog from which every source is reached. A card opens its source's
// own dialog; a source whose dialog is not in this build says so instead of doing nothing.

import { attach, lend } from '../registry.js';
import { h, toast } from '../base/dom.js';
import { htmlTile } from '../base/logos.js';
import { commandParts } from '../shell/commands.js';
import { openDialog } from '../panels/dialogs.js';
import { forgetConnections } from './remember.js';
import { brandTile, previewTag } from './dialog-parts.js';

attach('connectors/hub');

lend(commandParts, { connectHub });

// The hub's groups in display order. The cards are not listed here: each source's page script
// registers its own with `defineConnector`, so a new source joins the hub without an edit to it.
const HUB_GROUPS = [
  'Data platforms',
  'Catalogs & governance',
  'Cloud & runtime',
  'BI',
  'Work tracking & service management',
  'Code',
  'Files & standards',
];

export const registeredConnectors = { names: new Set(), cards: [] };

// `cards`: [{ group, order, title, description, logo, glyph, token, opens, args, preview }].
// `group` is one of HUB_GROUPS and `order` the card's place in it, lowest first; `logo` is the
// brand slug (absent for a glyph-only tile); `opens` is the function the card calls, with
// `args`; `preview` adds the "Preview" tag. A card without its dialog in this build says so
// when clicked instead of failing.
export function defineConnector(name, { cards = [] } = {}) {
  if (registeredConnectors.names.has(name)) throw new Error(`the connector ${name} is defined twice`);
  for (const card of cards) {
    if (!HUB_GROUPS.includes(card.group)) throw new Error(`the card ${card.title} names no hub group (${card.group})`);
    // A card names its dialog by the function itself: a name would be a look-up the imports do not show.
    if (typeof card.opens !== 'function') throw new Error(`the card ${card.title} opens no function`);
  }
  registeredConnectors.names.add(name);
  registeredConnectors.cards.push(...cards);
}

// A group's cards in their order; cards of the same order keep the order they were defined in.
function hubCards(group) {
  return registeredConnectors.cards.filter((card) => card.group === group).sort((a, b) => a.order - b.order);
}

function openHubCard(card) {
  const open = card.opens;
  if (!open) {
    toast(`${card.title} is not available in this build yet`);
    return;
  }
  document.getElementById('dialog')?.close();
  open(...(card.args || []));
}

function hubCard(card) {
  const tile = card.logo ? brandTile(card.logo, card.glyph, card.token) : htmlTile(card.glyph, card.token);
  return h(
    'button',
    { type: 'button', class: 'hub-card', onclick: () => openHubCard(card) },
    tile,
    h(
      'span',
      { class: 'hub-card-text' },
      h('span', { class: 'hub-card-title' }, h('b', {}, card.title), card.preview ? [' ', previewTag()] : null),
      h('span', { class: 'hub-card-description' }, card.description),
    ),
  );
}

export function connectHub() {
  openDialog(
    [
      h('h3', {}, 'Connect a source'),
      h(
        'p',
        { class: 'hub-note' },
        'Every source adds to the same model. When two sources find the same thing (a database in your code, in Azure and on the server, or a notebook in a Data Factory pipeline and in Databricks) they are merged automatically, so lineage runs end to end: code → app → database → procedure → pipeline → lakehouse → report.',
      ),
      ...HUB_GROUPS.map((group) =>
        h('section', { class: 'hub-group' }, h('h4', { class: 'hub-caption' }, group), h('div', { class: 'hub-grid' }, ...hubCards(group).map(hubCard))),
      ),
      h(
        'div',
        { class: 'dialog-actions' },
        h(
          'button',
          {
            type: 'button',
            class: 'btn',
            title: 'Clears saved hosts, profiles, accounts, workspaces and folders for every source on this computer',
            onclick: () => forgetConnections(),
          },
          'Forget saved connection details',
        ),
        h('span', { class: 'grow' }),
        h('button', { class: 'btn', value: 'close' }, 'Close'),
      ),
    ],
    { wide: true },
  );
}
