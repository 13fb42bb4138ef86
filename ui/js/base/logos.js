'use strict';

// Every box, sidebar entry and inspector header shows an icon tile: the logo the user chose,
// else a logo found from the element's technology (or, without one, its name), else the glyph
// of its kind. Matching tries every alias of every logo, so answers are cached per kind and text.

import { attach } from '../registry.js';
import { pictureDrawing } from './picture-text.js';
import { cssVar, h, s } from './dom.js';
import { ICONS } from './state.js';

attach('base/logos');

const TEXT_BRANDS = [
  { slug: 'azure', title: 'Microsoft Azure', hex: '0078D4', abbr: 'Az', aliases: ['azure', 'microsoft azure'] },
  { slug: 'powerbi', title: 'Power BI', hex: 'F2C811', abbr: 'BI', aliases: ['power bi', 'powerbi'] },
  { slug: 'fabric', title: 'Microsoft Fabric', hex: '117865', abbr: 'Fab', aliases: ['fabric', 'microsoft fabric'] },
  { slug: 'sqlserver', title: 'SQL Server', hex: 'CC2927', abbr: 'SQL', aliases: ['sql server', 'mssql', 'azure sql'] },
  { slug: 'synapse', title: 'Azure Synapse', hex: '0078D4', abbr: 'Syn', aliases: ['synapse', 'azure synapse'] },
  { slug: 'datafactory', title: 'Azure Data Factory', hex: '0078D4', abbr: 'ADF', aliases: ['adf', 'data factory', 'azure data factory'] },
  { slug: 'adls', title: 'Azure Data Lake Storage', hex: '0078D4', abbr: 'ADLS', aliases: ['adls', 'adls gen2', 'azure data lake'] },
  { slug: 'eventhubs', title: 'Azure Event Hubs', hex: '0078D4', abbr: 'EH', aliases: ['event hubs', 'event hub', 'azure event hubs'] },
  { slug: 'aks', title: 'Azure Kubernetes Service', hex: '326CE5', abbr: 'AKS', aliases: ['aks', 'azure kubernetes service'] },
  { slug: 'entraid', title: 'Microsoft Entra ID', hex: '0078D4', abbr: 'Entra', aliases: ['entra', 'entra id', 'azure ad', 'azure active directory'] },
  { slug: 'azurekeyvault', title: 'Azure Key Vault', hex: '0078D4', abbr: 'KV', aliases: ['key vault', 'azure key vault'] },
  { slug: 'azuredevops', title: 'Azure DevOps', hex: '0078D7', abbr: 'ADO', aliases: ['azure devops', 'ado'] },
  { slug: 'servicenow', title: 'ServiceNow', hex: '62D84E', abbr: 'SN', aliases: ['servicenow'] },
  { slug: 'fivetran', title: 'Fivetran', hex: '0073FF', abbr: 'FT', aliases: ['fivetran'] },
  { slug: 'collibra', title: 'Collibra', hex: '2D6DF6', abbr: 'Co', aliases: ['collibra'] },
  { slug: 'iceberg', title: 'Apache Iceberg', hex: '3274B6', abbr: 'Ice', aliases: ['iceberg', 'apache iceberg'] },
  { slug: 'deltalake', title: 'Delta Lake', hex: '00ADD4', abbr: 'Δ', aliases: ['delta', 'delta lake'] },
  { slug: 'dagster', title: 'Dagster', hex: '4F43DD', abbr: 'Dg', aliases: ['dagster'] },
  { slug: 'grpc', title: 'gRPC', hex: '244C5A', abbr: 'gRPC', aliases: ['grpc'] },
  { slug: 'ibm', title: 'IBM', hex: '0F62FE', abbr: 'IBM', aliases: ['ibm'] },
  { slug: 'sas', title: 'SAS', hex: '0766D1', abbr: 'SAS', aliases: ['sas'] },
];

// Common words: these logos are found automatically only by their exact name.
const NO_AUTO_MATCH = new Set(['windows', 'go', 'sap']);
// An airline's logo, not Delta Lake.
const EXCLUDED_LOGOS = new Set(['delta']);

// The kind a box gets when a logo is dropped on the canvas; a logo in no row gives an application.
export const LOGO_KIND = {
  database: 'postgresql mysql mariadb sqlite oracle mongodb redis neo4j clickhouse duckdb elasticsearch supabase firebase amazondynamodb amazonrds sqlserver apachecassandra',
  data_warehouse: 'snowflake googlebigquery amazonredshift synapse fabric trino apachehive',
  data_lake: 'databricks adls deltalake iceberg apachehadoop',
  storage: 'amazons3 minio',
  event_stream: 'apachekafka apachepulsar eventhubs googlepubsub',
  queue: 'rabbitmq amazonsqs',
  pipeline: 'apacheairflow dbt apachespark apacheflink prefect airbyte fivetran apachenifi talend informatica alteryx datafactory dagster',
  report: 'tableau looker qlik powerbi streamlit kibana grafana',
  cluster: 'kubernetes aks amazoneks helm',
  container: 'docker',
  load_balancer: 'nginx cloudflare envoyproxy',
  identity_provider: 'okta auth0 keycloak entraid',
  key_vault: 'vault azurekeyvault',
  virtual_machine: 'amazonec2',
  server: 'linux ubuntu redhat',
  user_interface: 'react angular vuedotjs nextdotjs',
  service: 'nodedotjs python rust go openjdk dotnet fastapi django flask spring awslambda',
  api: 'graphql grpc',
  software_system: 'stripe salesforce sap servicenow twilio slack jira confluence',
  cloud_region: 'azure amazonwebservices googlecloud',
};

function norm(text) {
  const words = String(text ?? '')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, ' ')
    .trim();
  return ` ${words} `;
}

const LOGO_PREFIXES = ['apache ', 'amazon ', 'aws ', 'google ', 'microsoft ', 'azure '];

// What is left of a title after its vendor prefix is sometimes a word any product may carry:
// "Google Cloud" without "Google" would give every "dbt Cloud" or "Azure Cloud" Google's logo.
const GENERIC_ALIASES = new Set(['cloud', 'web services', 'services', 'service', 'data', 'storage', 'functions', 'platform', 'database', 'analytics', 'compute', 'search', 'lake', 'pipelines', 'engine']);

function buildLogos() {
  const brands = ICONS.brands || {};
  const logos = [];
  for (const [slug, brand] of Object.entries(brands)) {
    if (EXCLUDED_LOGOS.has(slug)) continue;
    const title = norm(brand.title).trim();
    let aliases = [];
    if (!NO_AUTO_MATCH.has(slug)) {
      aliases = [slug, title];
      for (const prefix of LOGO_PREFIXES) {
        const rest = title.slice(prefix.length).trim();
        if (title.startsWith(prefix) && !GENERIC_ALIASES.has(rest)) aliases.push(rest);
      }
    }
    logos.push({ id: `brand:${slug}`, slug, title: brand.title, hex: brand.hex, path: brand.path, aliases });
  }
  for (const brand of TEXT_BRANDS) logos.push({ id: `brand:${brand.slug}`, slug: brand.slug, title: brand.title, hex: brand.hex, abbr: brand.abbr, aliases: [...brand.aliases] });
  // "sap" alone is too short to match safely among the automatic rules, yet "SAP S/4HANA"
  // must still find it.
  const sap = logos.find((logo) => logo.slug === 'sap');
  if (sap) sap.aliases = ['sap s 4hana', 'sap erp', 'sap'];
  for (const logo of logos) logo.aliases = [...new Set(logo.aliases.map((alias) => alias.trim()).filter(Boolean))];
  return logos;
}

// The logos in the brands' own order. The lists that show them take them by title
// (`logosByTitle`), sorted when first shown: the collation behind `localeCompare` is set up on
// its first use, a large share of the page's loading, and the start's first picture shows no list.
const LOGO_LIST = buildLogos();
export const LOGO_BY_ID = new Map(LOGO_LIST.map((logo) => [logo.id, logo]));
let logosSorted = null;

export function logosByTitle() {
  logosSorted ??= [...LOGO_LIST].sort((a, b) => a.title.localeCompare(b.title));
  return logosSorted;
}

// Whether `logo` comes before `other` by title, as `logosByTitle` lists them; `other` is met
// first in the brands' order, which settles equal titles, as the stable sort does.
const beforeByTitle = (logo, other) => logo.title.localeCompare(other.title) < 0;

// Of the logos that match alike, the one listed first by title wins. The lists are walked in the
// brands' order, so titles are compared only between two logos that match alike, which no name
// of the start's first picture needs.
export function matchLogo(text) {
  const words = norm(text);
  if (!words.trim()) return null;
  const bare = words.trim();
  const squeezed = bare.replace(/ /g, '');
  let exact = null;
  for (const logo of LOGO_LIST) {
    if (norm(logo.title).trim() !== bare && logo.slug !== squeezed) continue;
    if (!exact || beforeByTitle(logo, exact)) exact = logo;
  }
  if (exact) return exact;
  let best = null;
  // An alias of one letter never matches.
  let bestLength = 1;
  for (const logo of LOGO_LIST) {
    for (const alias of logo.aliases) {
      if (alias.length < bestLength || (alias.length === bestLength && !best)) continue;
      if (!words.includes(` ${alias} `)) continue;
      if (alias.length === bestLength && (logo === best || !beforeByTitle(logo, best))) continue;
      best = logo;
      bestLength = alias.length;
    }
  }
  return best;
}

const iconChoices = new Map();

export function iconFor(element) {
  const icon = element.icon || '';
  if (icon.startsWith('brand:') && LOGO_BY_ID.has(icon)) return LOGO_BY_ID.get(icon);
  if (icon.startsWith('glyph:')) return icon.slice(6);
  const technology = element.technology || '';
  const key = `${element.kind}\u0001${technology}\u0001${technology ? '' : element.name || ''}`;
  if (iconChoices.has(key)) return iconChoices.get(key);
  if (iconChoices.size > 20000) iconChoices.clear();
  const choice = (technology ? matchLogo(technology) : matchLogo(element.name)) || element.kind;
  iconChoices.set(key, choice);
  return choice;
}

export function luminance(hex) {
  const value = parseInt(String(hex).replace('#', ''), 16) || 0;
  const r = ((value >> 16) & 255) / 255;
  const g = ((value >> 8) & 255) / 255;
  const b = (value & 255) / 255;
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

export function glyphMarkup(name) {
  return (ICONS.glyphs && ICONS.glyphs[name]) || '';
}

function letterSize(abbr) {
  return [...abbr].length > 3 ? 8 : 10;
}

// Parsing a glyph's markup costs far more than copying a finished tile, and a view shows the
// same few tiles many times over.
const tileTemplates = new Map();

export function svgTile(icon, token, x, y, size) {
  // A drawing made as text keeps templates of its own, never lent to the page's drawing.
  const key = `${typeof icon === 'object' && icon ? icon.id : icon}\u0001${token}\u0001${size}\u0001${pictureDrawing.on}`;
  let template = tileTemplates.get(key);
  if (!template) {
    if (tileTemplates.size > 2000) tileTemplates.clear();
    template = buildSvgTile(icon, token, size);
    tileTemplates.set(key, template);
  }
  const tile = template.cloneNode(true);
  tile.setAttribute('transform', `translate(${x},${y})`);
  return tile;
}

function buildSvgTile(icon, token, size) {
  const radius = Math.round(0.27 * size);
  const tile = s('g', { class: 'tile' });
  if (icon && typeof icon === 'object' && icon.path) {
    const inset = 0.18 * size;
    const fill = luminance(icon.hex) < 0.2 ? 'var(--text)' : `#${icon.hex}`;
    tile.append(
      s('rect', { width: size, height: size, rx: radius, fill: `#${icon.hex}`, 'fill-opacity': 0.12 }),
      s('svg', { x: inset, y: inset, width: 0.64 * size, height: 0.64 * size, viewBox: '0 0 24 24' }, s('path', { d: icon.path, fill })),
    );
    return tile;
  }
  if (icon && typeof icon === 'object') {
    tile.append(
      s('rect', { width: size, height: size, rx: radius, fill: `#${icon.hex}` }),
      s('text', {
        x: size / 2,
        y: size / 2 + 3.5,
        'text-anchor': 'middle',
        'font-weight': 700,
        'font-size': letterSize(icon.abbr),
        fill: luminance(icon.hex) > 0.6 ? '#1a1d26' : '#fff',
      }, icon.abbr),
    );
    return tile;
  }
  const inset = 0.22 * size;
  const glyph = s('svg', {
    x: inset,
    y: inset,
    width: 0.56 * size,
    height: 0.56 * size,
    viewBox: '0 0 24 24',
    fill: 'none',
    stroke: '#fff',
    'stroke-width': 2,
    'stroke-linecap': 'round',
    'stroke-linejoin': 'round',
  });
  glyph.innerHTML = glyphMarkup(icon);
  tile.append(s('rect', { width: size, height: size, rx: radius, fill: cssVar(token || 'gray') }), glyph);
  return tile;
}

function glyphSvg(name, extra = '') {
  return `<svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" ${extra}>${glyphMarkup(name)}</svg>`;
}

export function htmlTile(icon, token, className = '') {
  const span = h('span', { class: `tile${className ? ` ${className}` : ''}` });
  if (icon && typeof icon === 'object' && icon.path) {
    span.style.background = `#${icon.hex}1f`;
    const fill = luminance(icon.hex) < 0.2 ? 'currentColor' : `#${icon.hex}`;
    const logo = s('svg', { viewBox: '0 0 24 24' }, s('path', { d: icon.path, fill }));
    span.append(logo);
    return span;
  }
  if (icon && typeof icon === 'object') {
    span.style.background = `#${icon.hex}`;
    span.style.color = luminance(icon.hex) > 0.6 ? '#1a1d26' : '#fff';
    span.style.fontWeight = '700';
    span.style.fontSize = `${letterSize(icon.abbr)}px`;
    span.textContent = icon.abbr;
    return span;
  }
  span.style.background = cssVar(token || 'gray');
  span.innerHTML = glyphSvg(icon);
  return span;
}

// Each glyph is parsed once and copied after: an inspector fills some sixty slots on every
// click on a box, and parsing each one's markup anew was a third of the click's script.
const iconSlotTemplates = new Map();

export function hydrateIcons(root = document) {
  for (const slot of root.querySelectorAll('i[data-icon]')) {
    if (slot.childNodes.length) continue;
    const name = slot.dataset.icon;
    let template = iconSlotTemplates.get(name);
    if (!template) {
      template = document.createElement('template');
      template.innerHTML = glyphSvg(name);
      iconSlotTemplates.set(name, template);
    }
    slot.append(template.content.cloneNode(true));
  }
}
