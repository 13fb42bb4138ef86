// The grids of the inspector typed into as fast as people type, with the replies to each edit
// quick or well behind the keys: what is typed goes into the field the user is in, a row added by
// Enter takes the keys that follow at once, and no key lands on the canvas, where a letter is a
// shortcut (T traces, C connects, L locks the layout). Enter in every one-line field of the
// inspector has a file of its own, field-enter.test.mjs: in one file the two took 330-390 s on two
// busy cores, where ctest gives a file 600.
import { useProgram } from './harness.mjs';
import { ENTER_MODEL, ENTER_RELS, FLOW_SETUP, LINE_SETUP, SLOW_REPLY_MS, SWAPPED, rel, stepsRead, typedRows } from './typed-rows.mjs';

const running = useProgram();

const TABLE_COLUMNS = [
  ['order_id', 'BIGINT'],
  ['customer_id', 'BIGINT'],
  ['ordered_at', 'TIMESTAMP'],
  ['total_amount', 'DECIMAL(12,2)'],
  ['currency_code', 'CHAR(3)'],
];
const ENTITY_ATTRIBUTES = [
  ['Order number', 'identifier'],
  ['Customer', 'identifier'],
  ['Ordered at', 'datetime'],
  ['Total', 'money'],
  ['Currency', 'text'],
];

// The keys of a grid typed row by row: a name, Tab, the type, back to the name, and Enter adds
// the next row; the last type is left with Tab. `start`: the keys that lead into the first name.
function gridKeys(typed, start = [{ click: 'col-0-name' }, { press: 'Control+a' }]) {
  const keys = [...start];
  typed.forEach(([name, type], at) => {
    keys.push(name, { press: 'Tab' }, type, { press: 'Shift+Tab' });
    if (at < typed.length - 1) keys.push({ press: 'Enter' });
  });
  keys.push({ press: 'Tab' });
  return keys;
}

const columnsRead = (e) => e.columns.map((c) => `${c.name}:${c.data_type}`);
const gridShown = () =>
  [...document.querySelectorAll('#inspector .col-rows .col-row')].map((row) => `${row.querySelector('.col-name').value}:${row.querySelector('.col-type').value}`);
const columnsTyped = (typed) => typed.map(([name, type]) => `${name}:${type}`);

function grid(name, kind, typed, fillerCount, replyMs) {
  const starter = { name: 'id', data_type: kind === 'entity' ? 'text' : 'BIGINT', key: '', nullable: true, description: '' };
  return {
    name, kind, columns: [starter], fillers: fillerCount, replyMs, keys: gridKeys(typed), read: columnsRead, shown: gridShown, expected: columnsTyped(typed),
  };
}

// The grid's "+ Add column" pressed and the new row's name typed at once, before the row's
// reply: the row and its focused name are there with the click.
function addedByButton(name, kind, fillerCount, replyMs) {
  const row = grid(name, kind, [], fillerCount, replyMs);
  const typed = kind === 'entity' ? ENTITY_ATTRIBUTES.slice(1) : TABLE_COLUMNS.slice(1);
  return { ...row, keys: gridKeys(typed, [{ clickOn: '#inspector .col-add' }]), expected: [`id:${row.columns[0].data_type}`, ...columnsTyped(typed)] };
}

const stepsShown = () =>
  [...document.querySelectorAll('#inspector .step-row')].map((row) => `${row.querySelector('.step-label').value}${row.querySelector('.step-reply').checked ? ' (reply)' : ''}`);

// A row on a service, one of `fillerCount` more elements, with replies as `replyMs` says.
const onService = (name, fillerCount, replyMs) => ({ name, kind: 'service', fillers: fillerCount, replyMs });

// The view's flow steps: two added, the first one's label typed, its Reply ticked with Space
// while that label's reply is on its way, then Tab across the row's buttons and the next step's
// two lists to its label, which Enter commits. Keys on the steps' lists, boxes and buttons are
// theirs; none may fall to the page when a reply draws the section again.
function flowSteps(name, fillerCount, replyMs) {
  return {
    ...onService(name, fillerCount, replyMs),
    setup: FLOW_SETUP,
    anyControl: true,
    keys: [
      { click: 'step-0-label' }, 'POST /orders', { press: 'Tab' }, { press: 'Space' },
      ...Array.from({ length: 5 }, () => ({ press: 'Tab' })), '201 Created', { press: 'Enter' },
    ],
    readModel: stepsRead,
    shown: stepsShown,
    expected: ['POST /orders (reply)', '201 Created'],
    focused: 'step-1-label',
  };
}

// The element's own text fields, each left with Tab while the reply to the one before is on
// its way, and the last committed with Enter, which keeps the focus in it.
function fields(name, fillerCount, replyMs) {
  return {
    ...onService(name, fillerCount, replyMs),
    keys: [{ click: 'name' }, { press: 'Control+a' }, 'Billing', { press: 'Tab' }, 'Takes payments', { press: 'Tab' }, 'Kafka', { press: 'Enter' }],
    read: (e) => [e.name, e.description, e.technology],
    shown: () => ['name', 'description', 'technology'].map((key) => document.querySelector(`#inspector [data-field="${key}"]`).value),
    expected: ['Billing', 'Takes payments', 'Kafka'],
    focused: 'technology',
  };
}

// A column's type committed with Enter, which keeps the focus in it.
function typeByEnter(name, kind, fillerCount, replyMs) {
  const row = grid(name, kind, [], fillerCount, replyMs);
  const type = kind === 'entity' ? 'integer' : 'INT';
  return { ...row, keys: [{ click: 'col-0-type' }, { press: 'Control+a' }, type, { press: 'Enter' }], expected: [`id:${type}`], focused: 'col-0-type' };
}

// The column card's fields typed one after another, each left with Tab while the reply to the
// one before is on its way: the type, past the key list and the null box, then the description.
function cardFields(name, fillerCount, replyMs) {
  return {
    name,
    elements: ENTER_MODEL,
    fillers: fillerCount,
    replyMs,
    setup: [{ clickOn: '#inspector [aria-label="Details of customer"]' }],
    anyControl: true,
    keys: [{ click: 'cc-type' }, { press: 'Control+a' }, 'BIGINT', ...Array.from({ length: 3 }, () => ({ press: 'Tab' })), 'Who ordered', { press: 'Tab' }],
    readModel: (model) => [model.elements[0].columns[1].data_type, model.elements[0].columns[1].description],
    shown: () => ['cc-type', 'cc-description'].map((key) => document.querySelector(`#inspector [data-field="${key}"]`).value),
    expected: ['BIGINT', 'Who ordered'],
  };
}

// A decision record's author and context, the second typed while the reply to the first is on
// its way: both are keys of the element's properties, which each edit sends whole.
function decisionFields(name, fillerCount, replyMs) {
  return {
    name,
    elements: ENTER_MODEL,
    open: 'Use Kafka',
    fillers: fillerCount,
    replyMs,
    keys: [{ click: 'adr-author' }, 'Platform team', { press: 'Tab' }, 'Scale', { press: 'Tab' }],
    readModel: (model) => ['author', 'context'].map((key) => model.elements.find((e) => e.name === 'Use Kafka').properties?.[`adr.${key}`]),
    shown: () => ['adr-author', 'adr-context'].map((key) => document.querySelector(`#inspector [data-field="${key}"]`).value),
    expected: ['Platform team', 'Scale'],
  };
}

// A line's label and technology, the second typed while the reply to the first is on its way.
function lineFields(name, fillerCount, replyMs) {
  return {
    name,
    elements: ENTER_MODEL,
    rels: ENTER_RELS,
    open: 'Billing',
    fillers: fillerCount,
    replyMs,
    setup: LINE_SETUP,
    keys: [{ click: 'label' }, 'posts to', { press: 'Tab' }, 'HTTPS', { press: 'Enter' }],
    readModel: (model) => [rel(model).label, rel(model).technology],
    shown: () => ['label', 'technology'].map((key) => document.querySelector(`#inspector [data-field="${key}"]`).value),
    expected: ['posts to', 'HTTPS'],
    focused: 'technology',
  };
}

const CASES = [
  grid('the column grid, quick replies', 'table', TABLE_COLUMNS, 0, 0),
  grid('the column grid, slow replies', 'table', TABLE_COLUMNS, 0, SLOW_REPLY_MS),
  grid('the column grid, slow replies as deltas', 'table', TABLE_COLUMNS, 44, SLOW_REPLY_MS),
  grid('the attribute grid, quick replies as deltas', 'entity', ENTITY_ATTRIBUTES, 44, 0),
  grid('the attribute grid, slow replies', 'entity', ENTITY_ATTRIBUTES, 0, SLOW_REPLY_MS),
  typeByEnter('a column\'s type, slow replies', 'table', 0, SLOW_REPLY_MS),
  typeByEnter('an attribute\'s type, quick replies as deltas', 'entity', 44, 0),
  fields('the element\'s fields, slow replies', 0, SLOW_REPLY_MS),
  fields('the element\'s fields, slow replies as deltas', 44, SLOW_REPLY_MS),
  grid('the column grid, replies read swapped', 'table', TABLE_COLUMNS, 0, SWAPPED),
  grid('the attribute grid, replies read swapped as deltas', 'entity', ENTITY_ATTRIBUTES, 44, SWAPPED),
  fields('the element\'s fields, replies read swapped', 0, SWAPPED),
  fields('the element\'s fields, replies read swapped as deltas', 44, SWAPPED),
  addedByButton('the column grid\'s "+ Add column", slow replies', 'table', 0, SLOW_REPLY_MS),
  addedByButton('the attribute grid\'s "+ Add column", replies read swapped as deltas', 'entity', 44, SWAPPED),
  cardFields('the column card\'s fields, slow replies', 0, SLOW_REPLY_MS),
  cardFields('the column card\'s fields, replies read swapped as deltas', 44, SWAPPED),
  decisionFields('a decision record\'s fields, slow replies', 0, SLOW_REPLY_MS),
  decisionFields('a decision record\'s fields, replies read swapped as deltas', 44, SWAPPED),
  lineFields('a line\'s fields, slow replies', 0, SLOW_REPLY_MS),
  lineFields('a line\'s fields, replies read swapped as deltas', 44, SWAPPED),
  flowSteps('the view\'s flow steps, slow replies', 0, SLOW_REPLY_MS),
  flowSteps('the view\'s flow steps, slow replies as deltas', 44, SLOW_REPLY_MS),
  flowSteps('the view\'s flow steps, replies read swapped', 0, SWAPPED),
];

typedRows(running, CASES);
