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

  // Each asset's searched texts lower-cased once, and its list button made once: a keystroke
  // then reads one text per asset and shows or hides the buttons that changed, where it used to
  // lower-case every column's texts and build the whole list again.
  let assetIndex = null;
  const assetButtons = new Map();
  let detailShown;

  function assetButton(asset) {
    const failed = (asset.facts || {})['health.status'] === 'failed';
    const button = el('button', { 'aria-current': 'false', onclick: () => { state.asset = asset.id; render(); } },
      failed ? el('span', { class: 'dot' }) : null, asset.name,
      el('small', { text: [asset.kind, asset.path].filter(Boolean).join(' · ') }));
    assetButtons.set(asset, button);
    return button;
  }

  function renderCatalog() {
    // One text per asset, its parts apart by a character no search box holds, so a query never
    // matches across two of them.
    if (!assetIndex) assetIndex = new Map(DICT.assets.map((asset) => [asset, assetTexts(asset).map((text) => String(text || '').toLowerCase()).join('\n')]));
    const q = needle();
    const shown = q ? DICT.assets.filter((asset) => assetIndex.get(asset).includes(q)) : DICT.assets;
    if (shown.length && !shown.some((asset) => asset.id === state.asset)) state.asset = shown[0].id;
    const list = $('asset-list');
    if (!assetButtons.size) list.replaceChildren(...DICT.assets.map(assetButton));
    const visible = new Set(shown);
    for (const [asset, button] of assetButtons) {
      const hide = !visible.has(asset);
      if (button.hidden !== hide) button.hidden = hide;
      const current = String(asset.id === state.asset);
      if (button.getAttribute('aria-current') !== current) button.setAttribute('aria-current', current);
    }
    // The detail is drawn again only when it shows something else: a letter that keeps the
    // same asset chosen leaves it, and the long list beside it, as laid out.
    const detail = shown.length ? shown.find((asset) => asset.id === state.asset) : null;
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
    history.replaceState(null, '', `#${fragment}`);
  }

  function render() {
    if (state.tab === 'views') renderViews();
    else if (state.tab === 'catalog') renderCatalog();
    else renderGlossary();
    writeLink();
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
  window.addEventListener('resize', () => { if (state.tab === 'views') fit(); });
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
})();
