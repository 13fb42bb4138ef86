// Build step: puts together the folder of pages that goes into the program. It copies ui/ as it
// stands, adds the six font files from the font packages and writes js/generated/icons.js from the
// two icon sets, so that neither the fonts nor the generated table ever sit in the source tree. It
// also writes js/generated/secret-patterns.js from the back end's list of secret patterns, so the
// pages mask their pictures with exactly the rules the back end masks its exports with. Last, it
// joins the scripts and the style sheets into one file each (bundle_pages.mjs).
// Usage: node stage_pages.mjs <ui-folder> <node_modules-folder> <out-folder> [<secret-patterns.json>]
import { cpSync, mkdirSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { GLYPH_SOURCES } from './glyph_names.mjs';
import { bundlePages } from './bundle_pages.mjs';

const [uiFolder, modules, out, secretPatterns] = process.argv.slice(2);
if (!uiFolder || !modules || !out) {
  console.error('usage: stage_pages.mjs <ui-folder> <node_modules-folder> <out-folder>');
  process.exit(2);
}

// The logos the pages know, in the order their table lists them.
const BRAND_SLUGS = `snowflake databricks dbt apacheairflow apachekafka apachespark apacheflink apachehive
  apachehadoop apachecassandra apachenifi delta trino duckdb clickhouse postgresql mysql mariadb sqlite
  oracle mongodb redis elasticsearch neo4j supabase firebase minio kubernetes docker helm argo istio
  envoyproxy terraform ansible hashicorp vault consul github gitlab githubactions jenkins circleci
  bitbucket react angular vuedotjs nextdotjs nodedotjs typescript python rust go openjdk dotnet fastapi
  django flask spring graphql nginx cloudflare vercel netlify googlecloud googlebigquery googlepubsub
  amazonwebservices amazons3 awslambda amazondynamodb amazonredshift amazonrds amazonsqs amazonec2
  amazoneks stripe salesforce sap okta auth0 keycloak twilio slack jira confluence grafana prometheus
  datadog splunk newrelic sentry pagerduty opentelemetry kibana elastic tableau looker qlik airbyte
  prefect mlflow pytorch tensorflow scikitlearn pandas polars jupyter streamlit huggingface openai
  anthropic langchain ollama rabbitmq apachepulsar linux ubuntu redhat talend alteryx informatica
  dynatrace`.split(/\s+/);

const FONTS = [
  ['@fontsource/dm-sans', 'dm-sans-latin-400-normal.woff2'],
  ['@fontsource/dm-sans', 'dm-sans-latin-500-normal.woff2'],
  ['@fontsource/dm-sans', 'dm-sans-latin-600-normal.woff2'],
  ['@fontsource/dm-sans', 'dm-sans-latin-700-normal.woff2'],
  ['@fontsource/jetbrains-mono', 'jetbrains-mono-latin-400-normal.woff2'],
  ['@fontsource/jetbrains-mono', 'jetbrains-mono-latin-500-normal.woff2'],
];

function fail(message) {
  console.error(`stage_pages: ${message}`);
  process.exit(1);
}

function packageFile(name, ...parts) {
  const path = join(modules, name, ...parts);
  if (!existsSync(path)) fail(`${path} is missing: run scripts/setup (npm ci) first`);
  return path;
}

function escapeAttribute(value) {
  return String(value).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;');
}

function glyphMarkup(node) {
  return node
    .map(([tag, attributes]) => {
      const text = Object.entries(attributes)
        .filter(([key]) => key !== 'key')
        .map(([key, value]) => `${key}="${escapeAttribute(value)}"`)
        .join(' ');
      return `<${tag} ${text}/>`;
    })
    .join('');
}

function glyphs() {
  const nodes = JSON.parse(readFileSync(packageFile('lucide-static', 'icon-nodes.json'), 'utf8'));
  const table = {};
  for (const [name, source] of Object.entries(GLYPH_SOURCES)) {
    if (!nodes[source]) fail(`the outline set has no icon "${source}" (for ${name})`);
    table[name] = glyphMarkup(nodes[source]);
  }
  return table;
}

async function brands() {
  const set = await import(join(modules, 'simple-icons', 'index.mjs'));
  const bySlug = new Map(Object.values(set).filter((icon) => icon && icon.slug).map((icon) => [icon.slug, icon]));
  const table = {};
  for (const slug of BRAND_SLUGS) {
    const icon = bySlug.get(slug);
    if (!icon) fail(`the logo set has no "${slug}"`);
    table[slug] = { title: icon.title, hex: icon.hex, path: icon.path };
  }
  return table;
}

function versionOf(name) {
  return JSON.parse(readFileSync(packageFile(name, 'package.json'), 'utf8')).version;
}

const table = { glyphs: glyphs(), brands: await brands() };
const header = [
  '// Generated at build time from the outline icons of Lucide ' + versionOf('lucide-static') + ' (ISC licence)',
  '// and the logos of Simple Icons ' + versionOf('simple-icons') + ' (CC0); not for editing.',
  '// Brand logos are trademarks of their owners and are shown only to identify the technology.',
  "'use strict';",
  '',
  "attach('generated/icons', { shares: ['QUAV_ICONS'] });",
  '',
].join('\n');

rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });
cpSync(uiFolder, out, { recursive: true });
mkdirSync(join(out, 'js', 'generated'), { recursive: true });
writeFileSync(join(out, 'js', 'generated', 'icons.js'), `${header}const QUAV_ICONS = ${JSON.stringify(table)};\n`);
if (secretPatterns) {
  const list = JSON.parse(readFileSync(secretPatterns, 'utf8'));
  writeFileSync(
    join(out, 'js', 'generated', 'secret-patterns.js'),
    `// Generated at build time from src/core/secrets/secret_patterns.json; not for editing.\n'use strict';\n` +
      `attach('generated/secret-patterns', { shares: ['SECRET_PATTERNS'] });\n` +
      `const SECRET_PATTERNS = ${JSON.stringify({ keywords: list.keywords, names: list.names, rules: list.rules })};\n`,
  );
}
mkdirSync(join(out, 'fonts'), { recursive: true });
for (const [name, file] of FONTS) cpSync(packageFile(name, 'files', file), join(out, 'fonts', file));
try {
  bundlePages(out);
} catch (error) {
  fail(error.message);
}
