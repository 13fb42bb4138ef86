// How a test server stops by itself. A test program that runs many tests at once keeps one
// server for all of them, which can take minutes on a busy machine, so a fixed time from the
// start ran out under tests still using it ("could not reach the service"). The server stops
// instead once the program that started it is gone (it has been handed to another parent) or
// when no request has come for `idleMs`, whichever is first.
export function stopByItself(servers, { idleMs = 600_000 } = {}) {
  const parent = process.ppid;
  let idle = setTimeout(() => process.exit(0), idleMs).unref();
  for (const server of servers) {
    server.on('request', () => {
      clearTimeout(idle);
      idle = setTimeout(() => process.exit(0), idleMs).unref();
    });
  }
  setInterval(() => {
    if (process.ppid !== parent) process.exit(0);
  }, 1000).unref();
}
