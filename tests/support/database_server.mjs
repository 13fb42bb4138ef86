// A throwaway PostgreSQL or MariaDB server for page tests and bench scripts; the same design as
// database_server.hpp (read its notes): a temporary folder, a Unix socket only, `nobody` under
// root, and a shell watchdog on our stdin pipe that stops the server and deletes the folder
// when stop() is called or this process dies.
//
//     const server = await startDatabaseServer('postgresql');   // or 'mariadb'; null if missing
//     const run = server.runScript('create table t (a int);');  // {ok, output}; stops at the first error
//     server.query('select count(*) from t');                   // '0\n'; throws on failure
//     await server.stop();
import { spawn, spawnSync } from 'node:child_process';
import { accessSync, chownSync, constants, mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const pgBin = '/usr/lib/postgresql/15/bin/';
const quote = (text) => `'${String(text).replaceAll("'", "'\\''")}'`;

export async function startDatabaseServer(engine) {
    const programs = engine === 'postgresql'
        ? [pgBin + 'initdb', pgBin + 'postgres', pgBin + 'psql']
        : ['/usr/bin/mariadb-install-db', '/usr/sbin/mariadbd', '/usr/bin/mariadb'];
    try { programs.forEach((p) => accessSync(p, constants.X_OK)); } catch { return null; }

    const folder = mkdtempSync(join(tmpdir(), 'quav-db-'));
    const socket = join(folder, 'socket');
    mkdirSync(socket);
    const root = process.getuid() === 0;
    if (root) for (const path of [folder, socket]) chownSync(path, 65534, 65534);
    const owner = root ? 'setpriv --reuid=65534 --regid=65534 --clear-groups -- ' : '';
    const data = quote(join(folder, 'data'));
    const mysock = quote(join(socket, 'mysqld.sock'));
    let prepare, server, signal, client;
    if (engine === 'postgresql') {
        prepare = `${owner}${pgBin}initdb -N -A trust -U quav -E UTF8 --locale=C.UTF-8 -D ${data}`;
        server = `${owner}${pgBin}postgres -D ${data} -k ${quote(socket)} -c listen_addresses= -c fsync=off`;
        signal = 'QUIT';
        client = (db, extra) => `${pgBin}psql -X -q -v ON_ERROR_STOP=1 -h ${quote(socket)} -U quav -d ${quote(db)} ${extra}`;
    } else {
        prepare = `${owner}/usr/bin/mariadb-install-db --no-defaults --datadir=${data} --auth-root-authentication-method=normal --skip-test-db`;
        server = `${owner}/usr/sbin/mariadbd --no-defaults --datadir=${data} --socket=${mysock} --skip-networking ` +
                 '--innodb-buffer-pool-size=32M --innodb-flush-log-at-trx-commit=0 --character-set-server=utf8mb4';
        signal = 'TERM';
        client = (db, extra) => `/usr/bin/mariadb --no-defaults -u root -S ${mysock} ${db ? '-D ' + quote(db) : ''} ${extra}`;
    }
    const prepared = spawnSync('bash', ['-c', prepare + ' 2>&1'], { encoding: 'utf8' });
    if (prepared.status !== 0) throw new Error(`cannot prepare the data folder: ${prepared.stdout}`);

    const watchdog = spawn('sh', ['-c',
        `${server} >>${quote(join(folder, 'server.log'))} 2>&1 &\npid=$!\nread -r _ || true\n` +
        `kill -${signal} $pid 2>/dev/null\n( sleep 30; kill -KILL $pid 2>/dev/null ) &\nkiller=$!\n` +
        `wait $pid\nkill $killer 2>/dev/null\nrm -rf ${quote(folder)}\n`],
        { stdio: ['pipe', 'ignore', 'ignore'], detached: true });
    const exited = new Promise((resolve) => watchdog.on('exit', resolve));
    watchdog.unref();

    let scripts = 0;
    const run = (sql, db, extra) => {
        const file = join(folder, `script-${++scripts}.sql`);
        writeFileSync(file, sql);
        const r = spawnSync('bash', ['-c', `${client(db, extra)} < ${quote(file)} 2>&1`], { encoding: 'utf8' });
        return { ok: r.status === 0, output: r.stdout };
    };
    const self = {
        engine, folder,
        runScript: (sql, db = 'quav') => run(sql, db, ''),
        query(sql, db = 'quav') {
            const r = run(sql, db, engine === 'postgresql' ? "-At -F $'\\t'" : '-N -B');
            if (!r.ok) throw new Error(`query failed: ${r.output}`);
            return r.output;
        },
        freshDatabase(name) {
            const q = engine === 'postgresql' ? `"${name}"` : `\`${name}\``;
            const r = run(`DROP DATABASE IF EXISTS ${q};\nCREATE DATABASE ${q};\n`, engine === 'postgresql' ? 'postgres' : '', '');
            if (!r.ok) throw new Error(`cannot make database ${name}: ${r.output}`);
        },
        async stop() { watchdog.ref(); watchdog.stdin.end(); await exited; },
    };
    const deadline = Date.now() + 60000;
    while (!run('select 1;', engine === 'postgresql' ? 'postgres' : '', '').ok) {
        if (Date.now() > deadline || watchdog.exitCode !== null) {
            await self.stop();
            throw new Error('the server did not start');
        }
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
    self.freshDatabase('quav');
    return self;
}
