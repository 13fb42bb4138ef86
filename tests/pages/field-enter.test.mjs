// Enter in any one-line field of the inspector commits it and leaves the focus in it, before its
// reply and after, with the replies quick or well behind the keys, and no key lands on the canvas.
import { useProgram } from './harness.mjs';
import { ENTER_MODEL, ENTER_RELS, FLOW_SETUP, LINE_SETUP, SLOW_REPLY_MS, fixtureView, rel, stepsRead, typedRows } from './typed-rows.mjs';

const running = useProgram();

// Every kind of one-line field the inspector has, on each of its pages: the text typed, Enter,
// and the focus must stay in the field while the reply is on its way and once it has drawn.
const elementField = (element, key) => (model) => [model.elements.find((e) => e.name === element)[key]];
const ENTER_FIELDS = [
  { field: 'name', open: 'Orders', typed: 'Order book', read: (model) => [model.elements[0].name] },
  { field: 'technology', open: 'Orders', typed: 'Postgres', read: elementField('Orders', 'technology') },
  { field: 'tags', open: 'Orders', unfold: 'details', typed: 'core, sales', read: (model) => model.elements[0].tags, stored: ['core', 'sales'] },
  { field: 'col-0-name', open: 'Orders', typed: 'order_id', read: (model) => [model.elements[0].columns[0].name], what: 'a column\'s name in a row with one after it' },
  { field: 'col-1-type', open: 'Orders', typed: 'BIGINT', read: (model) => [model.elements[0].columns[1].data_type] },
  { field: 'col-2-type', open: 'Orders', added: true, typed: 'DATE', read: (model) => [model.elements[0].columns[2].data_type], what: 'a new column\'s type' },
  { field: 'cc-type', open: 'Orders', card: true, typed: 'INTEGER', read: (model) => [model.elements[0].columns[0].data_type], what: 'the column card\'s type' },
  { field: 'schedule', open: 'Nightly load', typed: 'Daily at 03:00', read: (model) => [model.elements.find((e) => e.name === 'Nightly load').properties.schedule] },
  { field: 'schedule.at', open: 'Nightly load', typed: '0415A', read: (model) => [model.elements.find((e) => e.name === 'Nightly load').properties?.['schedule.at']], stored: ['04:15'], what: 'a pipeline\'s start time (a time field, A for the morning where the clock has halves)' },
  { field: 'adr-author', open: 'Use Kafka', typed: 'Platform team', read: (model) => [model.elements.find((e) => e.name === 'Use Kafka').properties['adr.author']] },
  { field: 'label', open: 'Billing', line: true, typed: 'posts to', read: (model) => [rel(model).label], what: 'a line\'s label' },
  { field: 'technology', open: 'Billing', line: true, typed: 'HTTPS', read: (model) => [rel(model).technology], what: 'a line\'s technology' },
  { field: 'view-name', view: true, typed: 'Order flow', read: (model) => [fixtureView(model).name] },
  { field: 'layout-rankGap', view: true, unfold: 'layout', typed: '120', read: (model) => [fixtureView(model).properties['layout.rank_gap']], what: 'the view\'s gap between layers' },
  { field: 'model-name', view: true, unfold: 'model', typed: 'Shop 2', read: (model) => [model.name] },
  { field: 'step-0-label', view: true, flow: true, typed: 'POST /orders', read: (model) => stepsRead(model), what: 'a flow step\'s label' },
];

function enterIn(spec, replyMs) {
  const setup = [];
  if (spec.view) setup.push(FLOW_SETUP[0]);
  if (spec.flow) setup.push(...FLOW_SETUP.slice(1, 3));
  if (spec.line) setup.push(...LINE_SETUP);
  if (spec.card) setup.push({ clickOn: '#inspector .col-row .col-btn:not(.remove)' });
  if (spec.added) setup.push({ clickOn: '#inspector .col-add' });
  if (spec.unfold) setup.push({ clickOn: `#inspector [data-section="${spec.unfold}"] .insp-head` });
  return {
    name: `Enter in ${spec.what ?? `the field ${spec.field}`}${replyMs ? ', slow replies' : ''}`,
    elements: ENTER_MODEL,
    rels: ENTER_RELS,
    open: spec.open ?? 'Orders',
    replyMs,
    setup,
    keys: [{ click: spec.field }, { press: 'Control+a' }, spec.typed, { press: 'Enter' }, { focusedNow: spec.field }],
    readModel: spec.read,
    shown: null,
    expected: spec.stored ?? [spec.typed],
    focused: spec.field,
    anyControl: true,
  };
}

const CASES = ENTER_FIELDS.flatMap((spec) => [enterIn(spec, 0), enterIn(spec, SLOW_REPLY_MS)]);

typedRows(running, CASES);
