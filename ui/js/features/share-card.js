'use strict';

// The share card: a bitmap of fixed size with the view's picture, its name and what it shows,
// for pasting where a link preview would go.

import { attach, lend } from '../registry.js';
import { redactSecrets } from '../secrets.js';
import { currentView, model, state } from '../base/state.js';
import { commandParts } from '../shell/commands.js';
import { changeChip } from '../panels/changes.js';
import { exportPicture, fitCanvasText, viewImage, viewToExport } from './export-png.js';

attach('features/share-card');

lend(commandParts, { exportShareCard });

const CARD_WIDTH = 1200;
const CARD_HEIGHT = 630;
const CARD_FONTS = '"DM Sans", system-ui, sans-serif';

function styleVariable(name, fallback) {
  return getComputedStyle(document.body).getPropertyValue(name).trim() || fallback;
}

// The card's second line: what is highlighted on this view, else the change overlay, else the
// model's name.
function shareCardLine(view) {
  const highlight = state.highlight && state.highlight.viewId === view.id ? state.highlight : null;
  if (highlight) return document.getElementById('hl-text')?.textContent || highlight.text || '';
  if (state.changeOverlay) {
    const text = changeChip().text?.textContent;
    if (text) return text;
  }
  return model()?.name || '';
}

async function renderShareCard() {
  const view = currentView();
  const area = { x: 32, y: 108, w: CARD_WIDTH - 64, h: CARD_HEIGHT - 108 - 52 };
  const fitted = ({ width, height }) => Math.min(area.w / width, area.h / height, 2);
  const { image, width, height } = await viewImage(2, {}, null, { fit: fitted });
  const card = document.createElement('canvas');
  card.width = CARD_WIDTH;
  card.height = CARD_HEIGHT;
  const context = card.getContext('2d');
  context.fillStyle = styleVariable('--panel-bg', '#ffffff');
  context.fillRect(0, 0, CARD_WIDTH, CARD_HEIGHT);
  context.fillStyle = styleVariable('--blue', '#2563eb');
  context.fillRect(0, 0, 8, CARD_HEIGHT);

  const textWidth = CARD_WIDTH - 96;
  context.textAlign = 'left';
  context.fillStyle = styleVariable('--text', '#111827');
  context.font = `700 30px ${CARD_FONTS}`;
  context.fillText(fitCanvasText(context, redactSecrets(view.name), textWidth), 40, 54);
  context.fillStyle = styleVariable('--text-2', '#4b5563');
  context.font = `400 17px ${CARD_FONTS}`;
  context.fillText(fitCanvasText(context, redactSecrets(shareCardLine(view)), textWidth), 40, 84);

  context.fillStyle = styleVariable('--canvas-bg', '#f8fafc');
  context.beginPath();
  context.roundRect(area.x, area.y, area.w, area.h, 12);
  context.fill();
  const k = fitted({ width, height });
  context.drawImage(image, area.x + (area.w - width * k) / 2, area.y + (area.h - height * k) / 2, width * k, height * k);

  context.fillStyle = styleVariable('--text-3', '#6b7280');
  context.font = `500 13px ${CARD_FONTS}`;
  const count = view.nodes.length;
  const today = new Date().toISOString().slice(0, 10);
  context.fillText(`${count} element${count === 1 ? '' : 's'} · ${today}`, 40, CARD_HEIGHT - 20);
  context.textAlign = 'right';
  context.fillText('Made with Ruvek', CARD_WIDTH - 40, CARD_HEIGHT - 20);
  return card.toDataURL('image/png');
}

function exportShareCard() {
  const view = viewToExport();
  if (!view) return undefined;
  return exportPicture(renderShareCard, `${view.name} (card).png`);
}
