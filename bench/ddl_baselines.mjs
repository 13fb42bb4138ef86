// PostgreSQL's time to run the DDL script of the stress model: a throwaway server (the tests'
// own fixture), the script run stop-on-error, the tables counted. Prints JSON for bench/run ddl.
// The stress model's tables carry the Databricks types they were "imported" with, which the
// writer passes on as they are; STRING is the one PostgreSQL lacks, so it gets a domain first.
import { readFileSync } from 'node:fs';
import { startDatabaseServer } from '../tests/support/database_server.mjs';

const script = readFileSync(process.argv[2], 'utf8');
const server = await startDatabaseServer('postgresql');
if (!server) {
    process.stdout.write(JSON.stringify({ error: 'PostgreSQL is not installed (scripts/setup installs it)' }));
    process.exit(0);
}
try {
    const prepared = server.runScript('CREATE DOMAIN string AS text;');
    if (!prepared.ok) throw new Error(prepared.output);
    const started = process.hrtime.bigint();
    const run = server.runScript(script);
    const ms = Number(process.hrtime.bigint() - started) / 1e6;
    if (!run.ok) throw new Error(run.output.slice(0, 2000));
    const tables = Number(server.query("SELECT count(*) FROM information_schema.tables WHERE table_schema NOT IN ('pg_catalog', 'information_schema');").trim());
    process.stdout.write(JSON.stringify({ ms, tables }));
} finally {
    await server.stop();
}
