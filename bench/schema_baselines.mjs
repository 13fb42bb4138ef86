// The npm readers beside ours on the texts the schema benchmark wrote: node-sql-parser's astify
// on the start of the generated SQL script (the whole script takes it minutes), and @dbml/core's
// parser on the generated DBML document. Prints one JSON line of megabytes per second.
// Usage: node schema_baselines.mjs <folder with schema.sql and schema.dbml>
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { Parser: SqlParser } = require('node-sql-parser');
const { Parser: DbmlParser } = require('@dbml/core');

const folder = process.argv[2];
const sql = readFileSync(join(folder, 'schema.sql'), 'utf8');
const dbml = readFileSync(join(folder, 'schema.dbml'), 'utf8');

function rate(text, run, rounds) {
  run(text); // warm the JIT
  const start = process.hrtime.bigint();
  for (let i = 0; i < rounds; i++) run(text);
  const seconds = Number(process.hrtime.bigint() - start) / 1e9 / rounds;
  return { mb: Buffer.byteLength(text) / 1e6, seconds, mb_per_s: Buffer.byteLength(text) / 1e6 / seconds };
}

// The first 500 tables and their foreign keys' share of the script.
const statements = sql.split(';\n');
const creates = statements.filter((statement) => statement.startsWith('CREATE')).slice(0, 500);
const alters = statements.filter((statement) => statement.startsWith('ALTER')).slice(0, 499);
const sqlPart = [...creates, ...alters].join(';\n') + ';\n';
const sqlParser = new SqlParser();
const sqlRate = rate(sqlPart, (text) => sqlParser.astify(text, { database: 'PostgreSQL' }), 3);
const dbmlRate = rate(dbml, (text) => new DbmlParser().parse(text, 'dbml'), 3);
console.log(JSON.stringify({ sql: sqlRate, dbml: dbmlRate }));
