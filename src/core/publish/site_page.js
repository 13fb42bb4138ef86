'use strict';
(() => {
  // Every model text reaches the page as a text node or an attribute value, never as markup.
  const DATA = JSON.parse(document.getElementById('data').textContent);
  const DICT = DATA.dictionary || { assets: [], terms: [], model: '', description: '' };
  const FACT_LABELS = {
    'health.updated': 'Last changed', 'health.last_run': 'Last run', 'health.last_state': 'Last result',
    'health.runs': 'Runs', 'health.failures': 'Failed runs', 'health.error': 'Last error',
    'health.avg_minutes': 'Average minutes', 'usage.reads': 'Reads', 'usage.readers': 'Readers',
    'usage.last_used': 'Last used', 'usage.last_read': 'Last read', 'usage.last_write': 'Last written',
    'usage.window_days': 'Usage window (days)', 'cost.dbus': 'Compute (DBU)', 'cost.list_usd': 'List cost (USD)',
  };
  const $ = (id) => document.getElementById(id);
  const el = (tag, props = {}, ...children) => {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(props)) {
      if (key === 'class') node.className = value;
      else if (key === 'text') node.textContent = value;
      else if (key.startsWith('on')) node.addEventListener(key.slice(2), value);
      else node.setAttribute(key, value);
    }
    for (const child of children) if (child != null) node.append(child);
    return node;
  };
  const state = { tab: 'views', view: 0, asset: DICT.assets.length ? DICT.assets[0].id : null, zoom: 1 };

  $('title').textContent = DICT.model;
  document.title = DICT.model;
  $('foot').textContent = `Published from Ruvek on ${DATA.published}. Read only.`;

  const needle = () => $('q').value.trim().toLowerCase();
  const matches = (texts) => {
    const q = needle();
    return !q || texts.some((text) => String(text || '').toLowerCase().includes(q));
  };

  // Link names of the views: lower-cased, compatibility-decomposed, runs of other characters
  // to one hyphen; repeats numbered.
  const linkNames = [];
  (DATA.views || []).forEach((view, index) => {
    let base = String(view.name || '').toLowerCase().normalize('NFKD').replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '');
    if (!base) base = `view-${index + 1}`;
    let name = base;
    for (let n = 2; linkNames.includes(name); n++) name = `${base}-${n}`;
    linkNames.push(name);
  });

  function chip(text, kind) {
    return el('span', { class: kind ? `chip ${kind}` : 'chip', text });
  }

  function renderViews() {
    const list = $('view-list');
    list.replaceChildren();
    (DATA.views || []).forEach((view, index) => {
      list.append(el('button', { 'aria-current': String(index === state.view), onclick: () => { state.view = index; render(); } },
        el('span', { text: view.name }), view.description ? el('small', { text: view.description }) : null));
    });
    const host = $('svg-host');
    host.replaceChildren();
    const template = document.getElementById(`svg-${state.view}`);
    if (!template || !(DATA.views || []).length) {
      host.append(el('p', { class: 'muted', text: 'No diagrams were published.' }));
      return;
    }
    host.append(template.content.cloneNode(true));
    fit();
  }

  function picture() { return $('svg-host').querySelector('svg'); }
  function pictureWidth(svg) {
    const box = svg.viewBox && svg.viewBox.baseVal;
    if (box && box.width) return box.width;
    return parseFloat(svg.getAttribute('width')) || 800;
  }
  function pictureHeight(svg) {
    const box = svg.viewBox && svg.viewBox.baseVal;
    if (box && box.height) return box.height;
    return parseFloat(svg.getAttribute('height')) || 600;
  }
  function drawZoom() {
    const svg = picture();
    if (!svg) return;
    svg.style.width = `${pictureWidth(svg) * state.zoom}px`;
    svg.style.height = 'auto';
    // Inline, it would sit on a text line and take the line's descent below it as well.
    svg.style.display = 'block';
  }
  function fit() {
    const svg = picture();
    if (!svg) return;
    // The room inside the stage's padding, below the zoom buttons and within the stage's
    // greatest height: a picture fitted to the stage's outer width alone runs out of it.
    const stage = $('stage');
    const style = getComputedStyle(stage);
    const across = stage.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const tallest = parseFloat(style.maxHeight) || window.innerHeight;
    const down = tallest - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom) - $('zoom').offsetHeight - 2;
    state.zoom = Math.min(1, (across - 4) / pictureWidth(svg), (down - 4) / pictureHeight(svg));
    drawZoom();
  }

  function assetTexts(asset) {
    const texts = [asset.name, asset.path, asset.description, asset.owner, (asset.terms || []).join(' ')];
    for (const column of asset.columns || []) texts.push(column.name, column.description, column.term);
    return texts;
  }

  function selectAsset(id) { state.asset = id; setTab('catalog'); }

  function lineageLinks(links, empty) {
    if (!links.length) return el('span', { class: 'muted', text: empty });
    const span = el('span');
    links.forEach((link, index) => {
      if (index) span.append(', ');
      const known = DICT.assets.some((asset) => asset.id === link.id);
      span.append(known ? el('a', { text: link.name, onclick: () => selectAsset(link.id) }) : link.name);
    });
    return span;
  }

  function assetDetail(asset) {
    const panel = $('asset');
    panel.replaceChildren();
    const facts = asset.facts || {};
    panel.append(el('h2', { text: asset.name }),
      el('div', { class: 'muted', text: [asset.path, asset.kind, asset.technology].filter(Boolean).join(' · ') }));
    const chips = el('div');
    if (asset.certification) {
      const text = asset.certification.charAt(0).toUpperCase() + asset.certification.slice(1);
      chips.append(chip(text, asset.certification.toLowerCase().replace(/[^a-z]/g, '')));
    }
    if ('health.status' in facts) {
      const status = facts['health.status'];
      const label = status === 'ok' ? 'Healthy' : status === 'warning' ? 'Recent failures' : 'Last run failed';
      chips.append(chip(label, status === 'ok' ? 'ok' : status === 'warning' ? 'warning' : 'failed'));
    }
    if (asset.owner) chips.append(chip(`Owner: ${asset.owner}`));
    for (const term of asset.terms || []) chips.append(chip(`📖 ${term}`));
    for (const tag of asset.tags || []) chips.append(chip(tag));
    panel.append(chips);
    if (asset.description) panel.append(el('p', { text: asset.description }));
    if ((asset.upstream || []).length || (asset.downstream || []).length) {
      panel.append(el('div', { class: 'lineage' },
        el('div', {}, el('h4', { text: 'Comes from' }), lineageLinks(asset.upstream || [], 'No known source')),
        el('div', {}, el('h4', { text: 'Feeds' }), lineageLinks(asset.downstream || [], 'Nothing downstream'))));
    }
    const factKeys = Object.keys(facts).filter((key) => key !== 'health.status');
    if (factKeys.length) {
      const table = el('table');
      for (const key of factKeys) {
        const label = FACT_LABELS[key] || key.replace(/^(health|usage|cost)\./, '').replace(/_/g, ' ');
        table.append(el('tr', {}, el('th', { text: label }), el('td', { text: facts[key] })));
      }
      panel.append(el('h4', { text: 'Health and usage' }), table);
    }
    const columns = asset.columns || [];
    if (columns.length) {
      const table = el('table', {}, el('tr', {}, ...['Column', 'Type', 'Key', 'Term', 'Description'].map((text) => el('th', { text }))));
      for (const column of columns) {
        const name = el('td', {}, el('code', { text: column.name }));
        if (column.sensitive) {
          name.append(el('span', { class: 'chip warn', text: ' sensitive', title: column.mask ? `Masked by ${column.mask}` : 'Sensitive' }));
        }
        const type = el('td', {}, el('code', { text: column.data_type }));
        if (!column.nullable) type.append(el('span', { class: 'muted', text: ' not null' }));
        table.append(el('tr', {}, name, type, el('td', { text: String(column.key || '').toUpperCase() }),
          el('td', { text: column.term }), el('td', { text: column.description })));
      }
      panel.append(el('h4', { text: `Columns (${columns.length})` }), table);
    }
  }

  // Each asset's searched texts lower-cased once, into one text per asset, its parts apart by a
  // character no search box holds, so a query never matches across two of them. Made while the
  // page is idle after it opens, or by the first search that comes sooner.
  let assetIndex = null;
  function searchedText(asset) {
    if (!assetIndex) assetIndex = new Map(DICT.assets.map((one) => [one, assetTexts(one).map((text) => String(text || '')).join('\n').toLowerCase()]));
    return assetIndex.get(asset);
  }

  // The catalog list holds every matching asset but draws only the rows in and near its scrolled
  // window, each at its place in the whole list: with a button per asset, every keystroke on a
  // large catalog paid for the style and layout of thousands of rows nobody could see. Every row
  // has one height so that a row's place follows from its number alone.
  const ROW_HEIGHT = 56;
  const ROWS_BEYOND = 12;
  const assetButtons = new Map();
  const buttonAssets = new WeakMap();
  let shownAssets = DICT.assets;
  let shownQuery = '';
  let detailShown;

  function assetButton(asset) {
    let button = assetButtons.get(asset);
    if (button) return button;
    const failed = (asset.facts || {})['health.status'] === 'failed';
    button = el('button', { 'aria-current': 'false', onclick: () => { state.asset = asset.id; render({ fromList: true }); } },
      failed ? el('span', { class: 'dot' }) : null, asset.name,
      el('small', { text: [asset.kind, asset.path].filter(Boolean).join(' · ') }));
    button.style.height = `${ROW_HEIGHT}px`;
    assetButtons.set(asset, button);
    buttonAssets.set(button, asset);
    return button;
  }

  // The rows to draw: those the window shows and a few either side, and the focused row wherever
  // it is, with its two neighbours, so that scrolling away from it neither drops the focus to the
  // page nor takes away the rows Tab and Shift+Tab go to next. In list order, the order Tab follows.
  function drawnPlaces(list) {
    const first = Math.max(0, Math.floor(list.scrollTop / ROW_HEIGHT) - ROWS_BEYOND);
    const end = Math.min(shownAssets.length, Math.ceil((list.scrollTop + list.clientHeight) / ROW_HEIGHT) + ROWS_BEYOND);
    const places = new Set();
    for (let at = first; at < end; at += 1) places.add(at);
    const focused = shownAssets.indexOf(buttonAssets.get(document.activeElement));
    if (focused >= 0) {
      for (const at of [focused - 1, focused, focused + 1]) if (at >= 0 && at < shownAssets.length) places.add(at);
    }
    return [...places].sort((a, b) => a - b);
  }

  function assetRows() {
    const list = $('asset-list');
    let rows = list.firstElementChild;
    if (!rows) {
      rows = el('div', { class: 'rows' });
      list.append(rows);
      list.addEventListener('scroll', drawAssetRows, { passive: true });
    }
    return rows;
  }

  function drawAssetRows() {
    const list = $('asset-list');
    const rows = assetRows();
    const wanted = drawnPlaces(list).map((at) => {
      const asset = shownAssets[at];
      const button = assetButton(asset);
      const top = `${at * ROW_HEIGHT}px`;
      if (button.style.top !== top) button.style.top = top;
      const current = String(asset.id === state.asset);
      if (button.getAttribute('aria-current') !== current) button.setAttribute('aria-current', current);
      return button;
    });
    // Rows that stay are left in place (a focused one keeps the focus); the list keeps the
    // assets' own order whatever the search, so the rows that stay are already in order.
    const keep = new Set(wanted);
    for (const child of [...rows.children]) if (!keep.has(child)) child.remove();
    let next = rows.firstElementChild;
    for (const button of wanted) {
      if (button === next) next = next.nextElementSibling;
      else rows.insertBefore(button, next);
    }
  }

  // The list scrolls to the chosen asset when it lies outside the window, unless the choice was
  // a click in the list itself, where a row half in view would jump.
  function renderCatalog({ fromList = false } = {}) {
    const q = needle();
    if (q !== shownQuery) {
      // A query that holds the last one finds a part of what that found.
      const pool = q.includes(shownQuery) ? shownAssets : DICT.assets;
      shownAssets = q ? pool.filter((asset) => searchedText(asset).includes(q)) : DICT.assets;
      shownQuery = q;
    }
    let at = shownAssets.findIndex((asset) => asset.id === state.asset);
    if (shownAssets.length && at < 0) {
      at = 0;
      state.asset = shownAssets[0].id;
    }
    const list = $('asset-list');
    const height = `${shownAssets.length * ROW_HEIGHT}px`;
    const rows = assetRows();
    if (rows.style.height !== height) rows.style.height = height;
    if (!fromList && at >= 0) {
      const top = at * ROW_HEIGHT;
      if (top < list.scrollTop || top + ROW_HEIGHT > list.scrollTop + list.clientHeight) list.scrollTop = top;
    }
    drawAssetRows();
    // The detail is drawn again only when it shows something else: a letter that keeps the
    // same asset chosen leaves it as laid out.
    const detail = at >= 0 ? shownAssets[at] : null;
    if (detail === detailShown && $('asset').childElementCount) return;
    detailShown = detail;
    if (!detail) {
      $('asset').replaceChildren(el('p', { class: 'muted', text: 'Nothing matches your search.' }));
      return;
    }
    assetDetail(detail);
  }

  function renderGlossary() {
    const host = $('terms');
    host.replaceChildren();
    const shown = DICT.terms.filter((term) => matches([term.name, term.definition, term.synonyms, (term.used_by || []).join(' ')]));
    for (const term of shown) {
      const card = el('div', { class: 'term' }, el('h3', { text: term.name }));
      if (term.synonyms) card.append(el('div', { class: 'muted', text: `Also: ${term.synonyms}` }));
      card.append(term.definition ? el('p', { text: term.definition }) : el('p', { class: 'muted', text: 'No definition yet.' }));
      if (term.owner) card.append(el('div', { text: `Owner: ${term.owner}` }));
      const uses = el('div');
      for (const use of term.used_by || []) uses.append(chip(use));
      card.append(uses);
      host.append(card);
    }
    if (!shown.length) host.append(el('p', { class: 'muted', text: DICT.terms.length ? 'No terms match.' : 'This model has no glossary terms.' }));
  }

  function writeLink() {
    const params = new URLSearchParams();
    if (state.tab === 'views' && (DATA.views || []).length) params.set('view', linkNames[state.view]);
    else if (state.tab === 'catalog' && state.asset) params.set('table', state.asset);
    else if (state.tab === 'glossary') params.set('tab', 'glossary');
    const q = $('q').value;
    let fragment = params.toString();
    if (q) fragment += `&q=${encodeURIComponent(q)}`;
    if (location.hash !== `#${fragment}`) history.replaceState(null, '', `#${fragment}`);
  }

  // The address is written once the frame showing a render is drawn: a write to the browser's
  // history is slow enough that the reader would otherwise wait for it at every keystroke.
  // Renders before it share one write.
  let linkDue = false;
  function writeLinkAfterFrame() {
    if (linkDue) return;
    linkDue = true;
    requestAnimationFrame(() => setTimeout(() => {
      linkDue = false;
      writeLink();
    }, 0));
  }

  function render(how) {
    if (state.tab === 'views') renderViews();
    else if (state.tab === 'catalog') renderCatalog(how);
    else renderGlossary();
    writeLinkAfterFrame();
  }

  function setTab(tab) {
    state.tab = tab;
    for (const button of document.querySelectorAll('[role=tab]')) button.setAttribute('aria-selected', String(button.dataset.tab === tab));
    for (const id of ['views', 'catalog', 'glossary']) $(id).hidden = id !== tab;
    render();
  }

  function readLink() {
    const params = new URLSearchParams(location.hash.slice(1));
    if (params.has('q')) $('q').value = params.get('q');
    const view = params.get('view');
    const table = params.get('table');
    const tab = params.get('tab');
    if (view !== null) {
      const index = linkNames.indexOf(view);
      if (index >= 0) state.view = index;
      setTab('views');
    } else if (table !== null && DICT.assets.some((asset) => asset.id === table)) {
      state.asset = table;
      setTab('catalog');
    } else if (tab === 'glossary' || tab === 'catalog') {
      setTab(tab);
    } else {
      setTab(state.tab);
    }
  }

  for (const button of document.querySelectorAll('[role=tab]')) button.addEventListener('click', () => setTab(button.dataset.tab));
  $('q').addEventListener('input', () => (state.tab === 'views' ? setTab('catalog') : render()));
  for (const button of document.querySelectorAll('#zoom button')) {
    button.addEventListener('click', () => {
      if (button.dataset.zoom === 'fit') return fit();
      state.zoom = Math.min(6, Math.max(0.05, state.zoom * Number(button.dataset.zoom)));
      drawZoom();
    });
  }
  window.addEventListener('resize', () => {
    if (state.tab === 'views') fit();
    else if (state.tab === 'catalog') drawAssetRows();
  });
  window.addEventListener('hashchange', readLink);
  $('copy-link').addEventListener('click', async () => {
    writeLink();
    const button = $('copy-link');
    try {
      await navigator.clipboard.writeText(location.href);
      button.textContent = 'Link copied';
    } catch {
      button.textContent = 'Copy the address bar';
    }
    setTimeout(() => { button.textContent = 'Copy link'; }, 1800);
  });
  readLink();
  if (DICT.assets.length) (window.requestIdleCallback || setTimeout)(() => searchedText(DICT.assets[0]));
})();
