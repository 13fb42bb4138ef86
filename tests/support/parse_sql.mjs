// Parses SQL statements from standard input with node-sql-parser for the database named by
// the first argument ("transactsql", "snowflake", "trino", ...). The statements are separated
// by NUL characters; one line per statement answers "ok" or the parser's message. The DDL tests
// run it on the scripts of dialects that have no server in the test machine.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { Parser } = require('node-sql-parser');
const parser = new Parser();
for (const statement of readFileSync(0, 'utf8').split('\0')) {
    try {
        parser.astify(statement, { database: process.argv[2] });
        process.stdout.write('ok\n');
    } catch (error) {
        process.stdout.write(`${String(error.message).replaceAll('\n', ' ')}\n`);
    }
}
