'use strict';

// One placed element turned into its SVG drawing: a card with an icon tile, a C4 shape, a field
// card, or, far out on a large view, a bare outline. Interaction finds what was hit by the
// classes and data attributes set here, so they are part of the canvas's contract.

function cornerRadius(e, radius) {
  const own = e?.properties?.[PROPERTY_KEYS.styleCorners];
  const shared = currentView()?.properties?.[PROPERTY_KEYS.styleCorners];
  return (own || shared || 'rounded') === 'square' ? 2 : radius;
}

// A stored colour is a token name or "#" and six hex digits. Properties are free text, and the
// value lands inside style attributes, so anything else (a pasted "red;fill:url(...)") is
// treated as no colour at all rather than as extra declarations.
function safeColor(value) {
  const text = String(value || '');
  return /^#[0-9a-f]{6}$/i.test(text) || /^[a-z][a-z0-9-]*$/i.test(text) ? text : '';
}

// The colour token of a box: the element's own colour, else its domain's.
function nodeColor(e) {
  return safeColor(e?.properties?.[PROPERTY_KEYS.styleColor]) || tokenOf(e?.kind) || 'blue';
}

function isStale(e) {
  return (e.tags || []).includes('stale');
}

function lifecycleClasses(e) {
  const lifecycle = e.properties?.[PROPERTY_KEYS.lifecycle];
  return lifecycle ? ` lc-${lifecycle}` : '';
}

const textOnCache = new Map();

// White or near-black, whichever stands out more on the token's colour. The cache is keyed by
// the theme's whole inline style and classes: keyed by the style's length alone, a palette whose
// values are as long as the last one's would keep the old answers.
function textOn(token) {
  const body = document.body;
  const key = `${token}\u0001${body.getAttribute('style') || ''}\u0001${body.className}`;
  if (textOnCache.has(key)) return textOnCache.get(key);
  const value = token.startsWith('#') ? token : getComputedStyle(body).getPropertyValue(`--${token}`).trim();
  const answer = contrastRatio(value, '#111827') > contrastRatio(value, '#ffffff') ? '#111827' : '#fff';
  if (textOnCache.size > 500) textOnCache.clear();
  textOnCache.set(key, answer);
  return answer;
}

const glyphTemplates = new Map();

function glyphCopy(name, style, x, y, size = 12) {
  const key = `${name}\u0001${style}\u0001${size}`;
  let template = glyphTemplates.get(key);
  if (!template) {
    const inner = s('g', { style });
    inner.innerHTML = glyphMarkup(name);
    template = s('svg', { width: size, height: size, viewBox: '0 0 24 24' }, inner);
    glyphTemplates.set(key, template);
  }
  const copy = template.cloneNode(true);
  copy.setAttribute('x', x);
  copy.setAttribute('y', y);
  return copy;
}

function nodeTooltip(e) {
  const kind = kindOf(e.kind)?.label || e.kind;
  let text = `${e.name}\n${kind}${e.technology ? ` · ${e.technology}` : ''}`;
  if (e.description) text += `\n\n${e.description}`;
  return s('title', {}, `${text}\n\nDouble-click to open · right-click for lineage`);
}

function drillBadge(e, w) {
  const children = state.childCount?.get?.(e.id) || 0;
  let token;
  let glyph;
  let tip;
  if (children > 0) {
    token = 'blue';
    glyph = 'ui-zoom-in';
    tip = `Open ${e.name} (${children} inside)`;
  } else if (state.flowIds?.has?.(e.id)) {
    token = 'purple';
    glyph = 'ui-lineage';
    tip = `Trace lineage of ${e.name}`;
  } else {
    return null;
  }
  return s('g', { class: 'drill-badge', dataset: { drill: e.id } },
    s('title', {}, tip),
    s('circle', { cx: w, cy: 0, r: 10, fill: cssVar(token) }),
    glyphCopy(glyph, 'stroke:#fff;stroke-width:2.6;stroke-linecap:round;stroke-linejoin:round;fill:none', w - 6, -6, 12));
}

function commonParts(g, e, w, h, selClass, detail) {
  if (selClass) {
    const ring = cornerRadius(e, 12) === 2 ? 4 : 14;
    g.append(s('rect', { class: 'sel-ring', x: -4, y: -4, width: w + 8, height: h + 8, rx: ring }));
  }
  g.append(s('circle', { class: 'handle', cx: w, cy: h / 2, r: 6 }));
  if (detail === 'full') {
    const badge = drillBadge(e, w);
    if (badge) g.append(badge);
  }
  if (selClass === 'selected') {
    g.append(s('path', { class: 'resize-grip', dataset: { resize: e.id }, d: `M${w - 2},${h - 12}L${w - 2},${h - 2}L${w - 12},${h - 2}Z` },
      s('title', {}, 'Drag to resize · double-click to reset')));
  }
}

function nodeGroup(e, r, classes) {
  return s('g', { class: classes.trim().replace(/\s+/g, ' '), dataset: { id: e.id }, transform: `translate(${r.x},${r.y})` });
}

function outlineStyle(e) {
  const outline = e.properties?.[PROPERTY_KEYS.styleOutline];
  if (outline === 'dashed') return 'stroke-dasharray:6 4';
  if (outline === 'dotted') return 'stroke-dasharray:1.5 4';
  return '';
}

function drawNode(e, r, selClass, detail) {
  const w = r.w;
  const h = r.h;
  const stale = isStale(e) ? ' stale' : '';
  const lifecycle = lifecycleClasses(e);
  if (detail === 'compact' || detail === 'min') return drawOutline(e, r, selClass, detail, `node ${selClass}${stale}${lifecycle}`);
  const view = currentView();
  if (kindOf(e.kind)?.domain === 'annotation') return drawAnnotation(e, r, selClass, stale + lifecycle);
  if (view && showsFields(e, view)) {
    const g = nodeGroup(e, r, `node ${selClass}${stale}${lifecycle}`);
    g.append(drawFieldCard(e, w, h), nodeTooltip(e));
    commonParts(g, e, w, h, selClass, detail);
    return g;
  }
  if (C4_KINDS.has(e.kind)) return drawC4(e, r, selClass, detail);
  return drawCard(e, r, selClass, detail, stale + lifecycle);
}

// Far out thousands of outlines are drawn at once, each placed by its own coordinates rather
// than by a transform: a transform per box is a separate piece of painting for the browser to
// sort into layers, which took 12 ms of every frame of a pan over 2,749 outlines.
function drawOutline(e, r, selClass, detail, classes) {
  const { x, y, w, h } = r;
  const radius = cornerRadius(e, 12);
  const g = s('g', { class: classes.trim().replace(/\s+/g, ' '), dataset: { id: e.id } });
  g.append(s('rect', { class: 'card-bg', x, y, width: w, height: h, rx: radius, style: `stroke:${cssVar(nodeColor(e))};stroke-width:2` }));
  if (selClass) g.append(s('rect', { class: 'sel-ring', x: x - 4, y: y - 4, width: w + 8, height: h + 8, rx: radius === 2 ? 4 : 14 }));
  if (detail === 'compact') {
    g.append(s('text', { class: 'n-title', x: x + w / 2, y: y + Math.min(h / 2, 30) + 5, 'text-anchor': 'middle', 'font-size': 18 }, fitTo(e.name, w - 16, 'n-title-big')));
  }
  return g;
}

function drawCard(e, r, selClass, detail, extra) {
  const { w, h } = r;
  const g = nodeGroup(e, r, `node ${extra} ${selClass}`);
  const token = nodeColor(e);
  const meta = `${kindOf(e.kind)?.label || e.kind}${e.technology ? ` · ${e.technology}` : ''}`;
  const top = e.description ? 12 : (h - 30) / 2;
  const style = [isExternal(e) ? 'stroke-dasharray:5 4' : '', outlineStyle(e)].filter(Boolean).join(';');
  g.append(s('rect', { class: 'card-bg', width: w, height: h, rx: cornerRadius(e, 12), filter: 'url(#shadow)', style: style || null }));
  g.append(svgTile(iconFor(e), token, 12, top, 30));
  g.append(s('text', { class: 'n-title', x: 52, y: top + 13 }, fitTo(e.name, w - 64, 'n-title')));
  g.append(s('text', { class: 'n-meta', x: 52, y: top + 28 }, fitTo(meta, w - 64, 'n-meta')));
  if (e.description) {
    const lines = wrapTo(e.description, w - 24, 'n-body', Math.max(1, Math.floor((h - 62) / 14)));
    lines.forEach((line, i) => g.append(s('text', { class: 'n-body', x: 12, y: 66 + 14 * i }, line)));
  }
  g.append(nodeTooltip(e));
  commonParts(g, e, w, h, selClass, detail);
  return g;
}

function c4Fill(e) {
  if (safeColor(e.properties?.[PROPERTY_KEYS.styleColor]) || currentView()?.properties?.[PROPERTY_KEYS.styleColorBy]) return cssVar(nodeColor(e));
  if (e.kind === 'person') return 'var(--c4-person)';
  if (e.kind === 'container') return 'var(--c4-container)';
  if (e.kind === 'component') return 'var(--c4-component)';
  if (isExternal(e)) return 'var(--c4-external)';
  return 'var(--c4-system)';
}

function drawC4(e, r, selClass, detail) {
  const { w, h } = r;
  const person = e.kind === 'person';
  const g = nodeGroup(e, r, `node${e.kind === 'component' ? ' c4-component' : ''} ${selClass}`);
  const fill = c4Fill(e);
  const dash = outlineStyle(e);
  const style = `fill:${fill};stroke:${fill}${dash ? `;stroke-width:2;${dash}` : ''}`;
  const radius = cornerRadius(e, 10);
  if (person) {
    const top = 0.45 * h;
    const d = `M0,${h - 10}L0,${top}A${w / 2},${top} 0 0 1 ${w},${top}L${w},${h - 10}Q${w},${h} ${w - 10},${h}L10,${h}Q0,${h} 0,${h - 10}Z`;
    g.append(s('path', { class: 'c4-bg', d, style, filter: 'url(#shadow)' }));
  } else {
    g.append(s('rect', { class: 'c4-bg', width: w, height: h, rx: radius, style, filter: 'url(#shadow)' }));
  }
  const type = `[${isExternal(e) ? 'External ' : ''}${kindOf(e.kind)?.label || e.kind}${e.technology ? `: ${e.technology}` : ''}]`;
  const lines = [
    { cls: 'c4-name', text: fitTo(e.name, w - 20, 'c4-name'), height: 14 },
    { cls: 'c4-tech', text: fitTo(type, w - 20, 'c4-tech'), height: 12 },
  ];
  if (e.description) {
    const most = Math.max(1, Math.floor((h - (person ? 64 : 48)) / 13));
    for (const line of wrapTo(e.description, w - 24, 'c4-desc', most)) lines.push({ cls: 'c4-desc', text: line, height: 13 });
  }
  const total = lines.reduce((sum, line) => sum + line.height, 0);
  let baseline = (person ? h / 2 + 8 : h / 2) - total / 2 + 10;
  for (const line of lines) {
    g.append(s('text', { class: line.cls, x: w / 2, y: baseline, 'text-anchor': 'middle' }, line.text));
    baseline += line.height;
  }
  g.append(nodeTooltip(e));
  commonParts(g, e, w, h, selClass, detail);
  return g;
}

// Notes and text labels: a plain sheet with a title and wrapped text.
function drawAnnotation(e, r, selClass, extra) {
  const { w, h } = r;
  const label = e.kind === 'text_label';
  const g = nodeGroup(e, r, `node annotation ${label ? 'text-label' : 'note'} ${extra} ${selClass}`);
  if (!label) g.append(s('rect', { class: 'card-bg', width: w, height: h, rx: cornerRadius(e, 12), style: `fill:var(--amber-bg);stroke:var(--amber-border)` }));
  const titleCls = label ? 'tl-title' : 'note-title';
  const bodyCls = label ? 'tl-body' : 'note-body';
  g.append(s('text', { class: titleCls, x: label ? 4 : 14, y: label ? 22 : 24 }, fitTo(e.name, w - 20, titleCls)));
  if (e.description) {
    const pad = label ? 8 : 22;
    wrapTo(e.description, w - pad, bodyCls, Math.max(1, Math.floor((h - 40) / 14))).forEach((line, i) => {
      g.append(s('text', { class: bodyCls, x: label ? 4 : 14, y: (label ? 42 : 44) + 14 * i }, line));
    });
  }
  commonParts(g, e, w, h, selClass, 'full');
  return g;
}

function groupLabel(e) {
  return `${e.name}  [${kindOf(e.kind)?.label || e.kind}${e.technology ? `: ${e.technology}` : ''}]`;
}

function boundaryColor(e) {
  if (safeColor(e.properties?.[PROPERTY_KEYS.styleColor]) || currentView()?.properties?.[PROPERTY_KEYS.styleColorBy]) return nodeColor(e);
  if (e.kind === 'software_system') return 'blue';
  return tokenOf(e.kind) || 'blue';
}

function drawBoundary(e, r, selected) {
  const token = boundaryColor(e);
  const color = cssVar(token);
  const border = e.properties?.[PROPERTY_KEYS.styleBorder];
  const dash = border === 'solid' ? 'none' : border === 'dotted' ? '2 4' : null;
  const label = groupLabel(e);
  const full = Math.ceil(textWidth(label, 'pill') + 28);
  const dragged = Number(currentView()?.properties?.[pillKey(e.id)]);
  const width = Math.max(60, dragged > 0 ? Math.min(full, dragged) : full);
  const g = s('g', { class: `boundary${selected ? ' selected' : ''}`, dataset: { id: e.id } });
  g.append(
    s('title', {}, e.description ? `${label}\n\n${e.description}` : label),
    s('rect', { class: 'boundary-rect', x: r.x, y: r.y, width: r.w, height: r.h, rx: cornerRadius(e, 12), style: `fill:${color};fill-opacity:.04;stroke:${color}${dash ? `;stroke-dasharray:${dash}` : ''}` }),
    s('rect', { class: 'boundary-pill', x: r.x + 12, y: r.y - 13, width, height: 26, rx: 13, fill: color, filter: 'url(#shadow)' }),
    s('text', { class: 'boundary-pill-text', x: r.x + 26, y: r.y + 4.5, fill: textOn(token) }, fitTo(label, width - 28, 'pill')),
    s('rect', { class: 'pill-grip', dataset: { pill: e.id }, x: r.x + 12 + width - 7, y: r.y - 10, width: 10, height: 20, rx: 4 },
      s('title', {}, 'Drag to make the label shorter or longer · double-click to show all of it')),
  );
  return g;
}

function boundGrips(id, r) {
  const g = s('g', { class: 'bound-grips' });
  const corners = { nw: [r.x, r.y], ne: [r.x + r.w, r.y], sw: [r.x, r.y + r.h], se: [r.x + r.w, r.y + r.h] };
  for (const [corner, [x, y]] of Object.entries(corners)) {
    g.append(s('rect', { class: `bound-grip ${corner}`, dataset: { bound: id, corner }, x: x - 5, y: y - 5, width: 10, height: 10, rx: 2 },
      s('title', {}, 'Drag to resize the group · double-click to fit it to its contents')));
  }
  return g;
}

// ---- field cards ----

// A lineage view of a hundred tables would rebuild every row on each redraw; a card is reused
// while everything it shows is unchanged.
const fieldCards = new Map();

function columnFacts(column) {
  return Object.entries(column.details || {}).filter(([key]) => key !== 'transform' && key !== 'mask');
}

function fieldCardKey(e, w, h) {
  const view = currentView();
  const picked = state.selectedColumn?.element === e.id ? state.selectedColumn.column : '';
  const linked = [...(state.linkedColumns || [])].filter((key) => key.startsWith(`${e.id}|`)).join(',');
  const parent = e.parent != null ? elementById(e.parent)?.name || '' : '';
  return JSON.stringify([w, h, e.name, e.kind, e.technology, e.icon, parent, nodeColor(e), outlineStyle(e), isExternal(e),
    cornerRadius(e, 10), fieldMode(e, view), textDesignFont, picked, linked, e.properties?.[PROPERTY_KEYS.lifecycle] || '', e.columns]);
}

function drawFieldCard(e, w, h) {
  if (state.exporting) return buildFieldCard(e, w, h);
  const key = fieldCardKey(e, w, h);
  const known = fieldCards.get(e.id);
  if (known && known.key === key) return known.card;
  if (fieldCards.size > 4000) fieldCards.clear();
  const card = buildFieldCard(e, w, h);
  fieldCards.set(e.id, { key, card });
  return card;
}

function clearFieldCards() {
  fieldCards.clear();
}

function columnTip(column) {
  const parts = [`${column.name}  ${column.data_type || ''}`.trimEnd()];
  if (column.description) parts.push(column.description);
  for (const [key, value] of columnFacts(column)) parts.push(`${key}: ${value}`);
  return `${parts.join('\n')}\n\nClick for details · double-click to trace`;
}

function buildFieldCard(e, w, h) {
  const view = currentView();
  const token = nodeColor(e);
  const parent = e.parent != null ? elementById(e.parent) : null;
  const columns = e.columns || [];
  const visible = visibleColumns(e, view);
  const capacity = fieldCapacity(h);
  const narrow = w < 220;
  const listed = visible.length > capacity ? visible.slice(0, Math.max(0, capacity - 1)) : visible;
  const pipeline = e.kind === 'pipeline';
  const picked = state.selectedColumn?.element === e.id ? String(state.selectedColumn.column).toLowerCase() : null;
  const linked = state.linkedColumns || new Set();
  const g = s('g', { class: 'field-card' });
  const style = [isExternal(e) ? 'stroke-dasharray:5 4' : '', outlineStyle(e)].filter(Boolean).join(';');
  g.append(s('rect', { class: 'card-bg', width: w, height: h, rx: cornerRadius(e, 10), filter: 'url(#shadow)', style: style || null }));
  g.append(svgTile(iconFor(e), token, 12, 11, 24));
  let schemaRoom = 0;
  if (parent) {
    const schema = fitTo(parent.name, w / 3, 'f-schema');
    schemaRoom = textWidth(schema, 'f-schema') + 12;
    g.append(s('text', { class: 'f-schema', x: w - 12, y: 27, 'text-anchor': 'end' }, schema));
  }
  g.append(s('text', { class: 'f-title', x: 44, y: 27 }, fitTo(e.name, w - 56 - schemaRoom, 'f-title')));
  g.append(s('line', { class: 'f-rule', x1: 0, x2: w, y1: 45.5, y2: 45.5 }));
  const extra = Math.floor((w - 260) / 7);
  listed.forEach((column, i) => {
    const y = 46 + 20 * i;
    const m = y + 10;
    const lower = column.name.toLowerCase();
    const rowClass = picked === lower ? 'f-row picked' : linked.has(`${e.id}|${lower}`) ? 'f-row linked' : 'f-row';
    g.append(s('rect', { class: rowClass, x: 1, y, width: w - 2, height: 20, dataset: { col: column.name } }, s('title', {}, columnTip(column))));
    if (i > 0) g.append(s('line', { class: 'f-rule', x1: 10, x2: w - 10, y1: y, y2: y, 'stroke-opacity': 0.55 }));
    const details = column.details || {};
    if (details.transform) g.append(s('text', { class: 'f-fx', x: 25, y: m + 4, 'text-anchor': 'middle' }, 'ƒ'));
    else if (Object.keys(details).length) g.append(s('circle', { class: `f-mark${details.mask ? ' masked' : ''}`, cx: 25, cy: m - 5, r: 2.4 }));
    if (column.key === 'pk') g.append(glyphCopy('ui-key', 'stroke:var(--amber);stroke-width:2.4;stroke-linecap:round;stroke-linejoin:round;fill:none', 11, m - 6, 12));
    else if (column.key === 'fk') g.append(glyphCopy('ui-link', 'stroke:var(--blue);stroke-width:2.4;stroke-linecap:round;stroke-linejoin:round;fill:none', 11, m - 6, 12));
    const type = fit(column.data_type || '', Math.max(6, 16 + Math.floor(extra / 2)));
    if (pipeline) {
      const name = fit(column.name, Math.max(8, 14 + Math.ceil(extra / 3)));
      g.append(s('text', { class: 'f-name', x: 30, y: m + 3.8 }, name));
      if (details.transform) {
        const room = (w - 54 - 1.1 * textWidth(name, 'f-name')) / 1.1;
        g.append(s('text', { class: 'f-expr', x: w - 12, y: m + 3.4, 'text-anchor': 'end' }, fitTo(details.transform, room, 'f-expr')));
      } else {
        g.append(s('text', { class: 'f-type', x: w - 12, y: m + 3.4, 'text-anchor': 'end' }, type));
      }
      return;
    }
    const pk = column.key === 'pk';
    g.append(s('text', { class: `f-name${pk ? ' pk' : ''}`, x: 30, y: m + 3.8 }, fit(column.name, Math.max(8, 22 + Math.ceil(extra / 2)))));
    const showNull = column.nullable !== false && !pk && !narrow;
    g.append(s('text', { class: 'f-type', x: showNull ? w - 38 : w - 12, y: m + 3.4, 'text-anchor': 'end' }, type));
    if (showNull) g.append(s('text', { class: 'f-null', x: w - 12, y: m + 3, 'text-anchor': 'end' }, 'NULL'));
  });
  if (listed.length < visible.length) {
    const what = visible.length < columns.length ? ' keys' : ' fields';
    g.append(s('text', { class: 'f-more', x: 30, y: 46 + 20 * listed.length + 13.5 }, `+ ${visible.length - listed.length} more${what}`));
  }
  g.append(s('line', { class: 'f-rule', x1: 0, x2: w, y1: h - 24 + 0.5, y2: h - 24 + 0.5 }));
  const plural = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;
  const parts = [];
  if (pipeline) {
    parts.push(plural(columns.length, 'output column'));
    const computed = columns.filter((c) => c.details?.transform).length;
    if (computed) parts.push(`${computed} computed`);
  } else {
    parts.push(plural(columns.length, 'column'));
    const pks = columns.filter((c) => c.key === 'pk').length;
    const fks = columns.filter((c) => c.key === 'fk').length;
    if (pks) parts.push(`${pks} PK`);
    if (fks) parts.push(`${fks} FK`);
  }
  const summary = parts.join(' · ');
  g.append(s('text', { class: 'f-foot', x: w - 12, y: h - 8, 'text-anchor': 'end' }, summary));
  if (e.technology) g.append(s('text', { class: 'f-foot', x: 12, y: h - 8 }, fitTo(e.technology, w - 36 - textWidth(summary, 'f-foot'), 'f-foot')));
  return g;
}

function fieldRowY(e, r, name) {
  const view = currentView();
  const visible = visibleColumns(e, view);
  const lower = String(name).toLowerCase();
  const at = visible.findIndex((column) => column.name.toLowerCase() === lower);
  if (at < 0) return r.y + 23;
  const capacity = fieldCapacity(r.h);
  const listed = visible.length > capacity ? Math.max(0, capacity - 1) : visible.length;
  return r.y + 46 + 20 * Math.min(at, listed) + 10;
}
