'use strict';

// The form controls every inspector page and feature dialog is built from, the foldable
// sections, and the two actions on selected elements that the menus and the canvas share:
// taking boxes off the open view and deleting elements from the model. Each editable control
// carries its field key in `data-field`, so focus can be found again after a redraw.

function field(label, control) {
  return h('label', { class: 'field' }, h('span', {}, label), control);
}

function textInput(fieldName, value, onCommit, attrs = {}) {
  const input = h('input', { type: 'text', 'data-field': fieldName, ...attrs });
  input.value = value ?? '';
  input.addEventListener('change', () => onCommit(input.value));
  // Leaving the field commits it, once, the same way for Enter and for Tab.
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.isComposing) {
      event.preventDefault();
      input.blur();
    }
  });
  return input;
}

function textArea(fieldName, value, onCommit, attrs = {}) {
  const area = h('textarea', { 'data-field': fieldName, ...attrs });
  area.value = value ?? '';
  area.addEventListener('change', () => onCommit(area.value));
  return area;
}

function selectInput(fieldName, value, options, onCommit) {
  const select = h('select', { 'data-field': fieldName }, options);
  select.value = value ?? '';
  select.addEventListener('change', () => onCommit(select.value));
  return select;
}

// Long lists (every element as a parent, every logo) are built only when the user opens them:
// the inspector is rebuilt on every selection and every reply.
function lazySelect(fieldName, value, label, makeOptions, onCommit) {
  const select = h('select', { 'data-field': fieldName }, h('option', { value: value ?? '' }, label));
  select.value = value ?? '';
  const fill = () => {
    if (select.dataset.filled) return;
    select.dataset.filled = '1';
    select.replaceChildren(...[makeOptions()].flat(2).filter(Boolean));
    select.value = value ?? '';
  };
  for (const type of ['mousedown', 'focus', 'keydown']) select.addEventListener(type, fill);
  select.addEventListener('change', () => onCommit(select.value));
  return select;
}

function kindOptions() {
  const catalog = state.catalog;
  if (!catalog) return [];
  return catalog.domains.map((domain) =>
    h(
      'optgroup',
      { label: domain.label },
      catalog.kinds.filter((kind) => kind.domain === domain.domain).map((kind) => h('option', { value: kind.kind }, kind.label)),
    ),
  );
}

function issuesFor(pred) {
  const found = (state.snap?.issues || []).filter(pred);
  if (!found.length) return null;
  return h(
    'div',
    { class: 'inline-issues' },
    found.map((issue) => h('div', {}, h('span', { class: `sev ${issue.severity}` }), issue.message)),
  );
}

function sectionFolded(key, open) {
  const stored = paneLayout.folded[`insp:${key}`];
  return typeof stored === 'boolean' ? stored : !open;
}

function section(key, title, children, { open = true, count = null, action = null } = {}) {
  const folded = sectionFolded(key, open);
  const head = h(
    'div',
    { class: 'insp-head' },
    h('i', { class: 'fold', 'data-icon': 'ui-chevron' }),
    h('span', { class: 't' }, title),
    count === null || count === undefined ? null : h('span', { class: 'n' }, String(count)),
    action,
  );
  const body = h('div', { class: 'insp-body' }, [children].flat(2).filter((child) => child !== null && child !== undefined && child !== false && child !== ''));
  const box = h('section', { class: `insp-section${folded ? ' folded' : ''}`, 'data-section': key }, head, body);
  head.addEventListener('click', (event) => {
    if (event.target.closest('button, a, input, select')) return;
    const now = box.classList.toggle('folded');
    paneLayout.folded[`insp:${key}`] = now;
    saveLayout();
  });
  return box;
}

function boxesText(count) {
  return count === 1 ? '1 box' : `${count} boxes`;
}

const undoAction = { label: 'Undo', run: () => runCommand('undo') };

async function removeFromView(ids) {
  const view = currentView();
  if (!view || !ids.length) return;
  await applyBatch(ids.map((id) => ({ op: 'remove_from_view', view: view.id, element: id })));
  select(null);
  toast(`Removed ${boxesText(ids.length)} from the view`, '', { action: undoAction });
}

async function deleteElements(ids) {
  if (!ids.length) return;
  const name = elementById(ids[0])?.name ?? ids[0];
  const question =
    ids.length === 1
      ? `Delete "${name}" from the model?\nIt is removed from every view, along with its relationships.`
      : `Delete ${ids.length} elements from the model?\nThey are removed from every view, along with their relationships.`;
  if (!window.confirm(question)) return;
  // The elements are about to go: a redraw of the old selection now would draw what is gone.
  state.selection = null;
  await applyBatch(ids.map((id) => ({ op: 'delete_element', id })));
  toast(ids.length === 1 ? `Deleted ${name}` : `Deleted ${ids.length} elements`, '', { action: undoAction });
}
