// PostgreSQL's time to run the DDL script of the stress model: a throwaway server (the tests'
// own fixture), the script run stop-on-error, the tables counted. Prints JSON for bench/run ddl.
import { readFileSync } from 'node:fs';
import { startDatabaseServer } from '../tests/support/database_server.mjs';

const script = readFileSync(process.argv[2], 'utf8');
const server = await startDatabaseServer('postgresql');
if (!server) {
    process.stdout.write(JSON.stringify({ error: 'PostgreSQL is not installed (scripts/setup installs it)' }));
    process.exit(0);
}
try {
    const started = process.hrtime.bigint();
    const run = server.runScript(script);
    const ms = Number(process.hrtime.bigint() - started) / 1e6;
    if (!run.ok) throw new Error(run.output.slice(0, 2000));
    const tables = Number(server.query("SELECT count(*) FROM information_schema.tables WHERE table_schema NOT IN ('pg_catalog', 'information_schema');").trim());
    process.stdout.write(JSON.stringify({ ms, tables }));
} finally {
    await server.stop();
}
