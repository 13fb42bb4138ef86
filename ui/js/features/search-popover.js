'use strict';

// The search popover the pickers and the command palette are made of: a field that finds as it
// is typed in, over a list the keys walk without the focus leaving the field.

import { attach } from '../registry.js';
import { canvas, floatingHost, h, placeFloating } from '../base/dom.js';

attach('features/search-popover');

// Where a popover goes: a point, or the top-left corner of a rectangle.
function anchorPoint(anchor) {
  if (!anchor) return null;
  if ('left' in anchor) return { x: anchor.left, y: anchor.top };
  return { x: anchor.x, y: anchor.y };
}

// Popovers go into one element kept at the end of the page: adding a child to the body itself
// made the browser recheck the style of the whole page, at a cost that grows with the model.
// While a modal dialog is open, into the dialog (`floatingHost`).
function popoverHost() {
  let host = document.getElementById('cmdk-host');
  if (!host) {
    host = h('div', { id: 'cmdk-host' });
    document.body.append(host);
  }
  return floatingHost(host);
}

let searchPopoverCount = 0;

// The search popover the pickers and the palette share: a head, a search field, a list of rows
// and a foot. `rowsFor(query)` returns [{ build(), pick() }]; the list redraws on each keystroke.
export function searchPopover({ classes, label, labelledBy, head, placeholder, inputLabel, listLabel, foot, rowsFor, anchor }) {
  // The search field is a combobox over the list: the focus stays in the field while the active
  // row, named by `aria-activedescendant`, moves, so a screen reader says each row it lands on.
  searchPopoverCount += 1;
  const listId = `cmdk-list-${searchPopoverCount}`;
  // Focusable, so a keyboard can reach and scroll a list longer than its box.
  const list = h('div', { id: listId, class: 'cmdk-list', role: 'listbox', 'aria-label': listLabel, tabindex: '0' });
  const input = h('input', {
    type: 'search',
    role: 'combobox',
    'aria-expanded': 'true',
    'aria-controls': listId,
    'aria-autocomplete': 'list',
    placeholder,
    'aria-label': inputLabel || placeholder,
    autocomplete: 'off',
    spellcheck: 'false',
  });
  // Where the focus goes back to when the popover closes by a key: the control that opened it, or
  // the canvas when nothing had the focus.
  const opener = document.activeElement && document.activeElement !== document.body ? document.activeElement : canvas;
  const box = h(
    'div',
    { class: classes, role: 'dialog', 'aria-label': label, 'aria-labelledby': labelledBy },
    head,
    input,
    list,
    h('div', { class: 'cmdk-foot' }, foot),
  );
  let rows = [];
  let active = 0;
  let closed = false;

  // A fresh list is drawn with its first row active and starts at its top; scrolling, which asks
  // for a layout at once, is left to the arrow keys.
  const paintActive = () => {
    for (const node of list.children) {
      const on = Number(node.dataset.index) === active;
      node.classList.toggle('active', on);
      node.setAttribute('aria-selected', String(on));
    }
    markActive();
    list.children[active]?.scrollIntoView?.({ block: 'nearest' });
  };
  const markActive = () => {
    if (rows.length) input.setAttribute('aria-activedescendant', `${listId}-${active}`);
    else input.removeAttribute('aria-activedescendant');
  };
  const fill = () => {
    rows = rowsFor(input.value);
    active = 0;
    markActive();
    if (!rows.length) {
      list.replaceChildren(h('div', { class: 'cmdk-empty' }, 'Nothing matches'));
      return;
    }
    list.replaceChildren(
      ...rows.map((row, index) => {
        const node = row.build();
        node.className = index === 0 ? 'cmdk-row active' : 'cmdk-row';
        node.setAttribute('role', 'option');
        node.setAttribute('aria-selected', String(index === 0));
        node.id = `${listId}-${index}`;
        node.dataset.index = index;
        return node;
      }),
    );
    list.scrollTop = 0;
  };
  const close = () => {
    if (closed) return;
    closed = true;
    box.remove();
    document.removeEventListener('pointerdown', outside, true);
  };
  // Given back before a choice runs, so a dialog the choice opens returns the focus there too.
  const giveFocusBack = () => {
    if (opener?.isConnected && document.activeElement === document.body) opener.focus({ preventScroll: true });
  };
  const choose = (index) => {
    const row = rows[index];
    if (!row) return;
    close();
    giveFocusBack();
    row.pick();
  };
  const outside = (event) => {
    if (!box.contains(event.target)) close();
  };

  input.addEventListener('input', fill);
  // One listener for every row the list will hold.
  list.addEventListener('click', (event) => {
    const row = event.target.closest('.cmdk-row');
    if (row) choose(Number(row.dataset.index));
  });
  // A key the popover takes goes no further: Enter that picks a row must not also open the
  // selected element, Esc must not also clear the selection.
  const onKey = (event) => {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      event.stopPropagation();
      if (!rows.length) return;
      active = (active + (event.key === 'ArrowDown' ? 1 : -1) + rows.length) % rows.length;
      paintActive();
    } else if (event.key === 'Enter') {
      event.preventDefault();
      event.stopPropagation();
      choose(active);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      close();
      giveFocusBack();
    }
  };
  input.addEventListener('keydown', onKey);
  list.addEventListener('keydown', onKey);

  document.querySelector('.cmdk')?.remove();
  popoverHost().append(box);
  const point = anchorPoint(anchor);
  if (point) placeFloating(box, { x: point.x, y: point.y });
  fill();
  input.focus();
  // From the next turn on, so the press that opened it does not close it at once.
  setTimeout(() => {
    if (!closed) document.addEventListener('pointerdown', outside, true);
  }, 0);
  return { box, input, close, refill: fill };
}
