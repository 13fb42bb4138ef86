'use strict';

import { attach } from './registry.js';

attach('property-keys');

// The keys of the property maps of models, elements, relationships and views, and the prefixes
// of keys that end in an id or a name, as the back end names them in
// src/core/model/property_keys.hpp; a back-end test holds the two lists equal. Documents store
// these texts, so a key spelt differently here is a document drawn differently.
const PROPERTY_KEYS = Object.freeze({
  pointsPrefix: 'points.',
  fieldsPrefix: 'fields.',
  pillPrefix: 'pill.',
  identityPrefix: 'key.',
  tagPrefix: 'tag.',
  stylePrefix: 'style.',
  lineageColumnsPrefix: 'lineage.columns.',
  lineageUntracedPrefix: 'lineage.untraced.',
  styleRouted: 'style.routed',
  styleFrom: 'style.from',
  styleTo: 'style.to',
  styleFromAt: 'style.from_at',
  styleToAt: 'style.to_at',
  styleRouting: 'style.routing',
  styleArrow: 'style.arrow',
  styleColor: 'style.color',
  styleColorBy: 'style.colorBy',
  styleWidth: 'style.width',
  styleDash: 'style.dash',
  styleBorder: 'style.border',
  styleCorners: 'style.corners',
  styleOutline: 'style.outline',
  styleDesign: 'style.design',
  styleFields: 'style.fields',
  styleLabel: 'style.label',
  styleLabelPosition: 'style.label_t',
  styleZOrder: 'style.z',
  layoutStyle: 'layout.style',
  layoutDirection: 'layout.direction',
  layoutSpacing: 'layout.spacing',
  layoutMode: 'layout.mode',
  layoutRankGap: 'layout.rank_gap',
  layoutNodeGap: 'layout.node_gap',
  layoutFlat: 'layout.flat',
  foldKinds: 'fold.kinds',
  collapsed: 'collapsed',
  linesKinds: 'lines.kinds',
  lineageInputs: 'lineage.inputs',
  lineageOutputs: 'lineage.outputs',
  derived: 'derived',
  columnPairs: 'columns',
  inferred: 'inferred',
  cardinality: 'cardinality',
  assessPassthrough: 'assess.passthrough',
  assessRun: 'assess.run',
  rows: 'rows',
  namingTables: 'naming.tables',
  namingColumns: 'naming.columns',
  namingEntities: 'naming.entities',
  namingPrefixes: 'naming.prefixes',
  namingMaxLength: 'naming.max_length',
  namingPrimaryKey: 'naming.pk',
  namingForeignKeySuffix: 'naming.fk_suffix',
  namingReserved: 'naming.reserved',
  namingImported: 'naming.imported',
  schedule: 'schedule',
  scheduleAt: 'schedule.at',
  scheduleTimeZone: 'schedule.tz',
  scheduleCron: 'schedule.cron',
  scheduleTimes: 'schedule.times',
  scheduleMinutes: 'schedule.minutes',
  usageReads: 'usage.reads',
  usageReaders: 'usage.readers',
  usageLastRead: 'usage.last_read',
  usageLastWrite: 'usage.last_write',
  usageLastUsed: 'usage.last_used',
  usageWindowDays: 'usage.window_days',
  source: 'source',
  seenBy: 'seen_by',
  codePath: 'code.path',
  lifecycle: 'lifecycle',
});
// Exported by a list, so that the back-end test that reads the table finds its opening line as
// it was.
export { PROPERTY_KEYS };

// Keys that end in an id: the bends of a line on a view, how a view shows a box's fields, and
// how wide a view draws a group's label.
export function pointsKey(relId) {
  return `${PROPERTY_KEYS.pointsPrefix}${relId}`;
}

export function fieldsKey(elementId) {
  return `${PROPERTY_KEYS.fieldsPrefix}${elementId}`;
}

export function pillKey(elementId) {
  return `${PROPERTY_KEYS.pillPrefix}${elementId}`;
}
