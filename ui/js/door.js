'use strict';

// The page interface: the one way from the pages to the back end. The same two calls work in the
// desktop window (a script message channel) and in a browser (HTTP on the loopback address), so
// no page needs to know which door it came through.
//   bridge.invoke(command, args) -> Promise of the reply (parsed JSON); rejects with an Error
//                                   whose message is the back end's text.
//   bridge.listen(event, handler) -> a function that stops listening.
//   bridge.version()              -> Promise of the application's version text.
// `invoke` stays a writable property: the timing overlay wraps it after the pages have loaded,
// and the pages look it up on every call so that the wrapper sees every command.
const bridge = (() => {
  const listeners = new Map();

  function deliver(name, payload) {
    const handlers = listeners.get(name);
    if (!handlers) return;
    for (const handler of [...handlers]) {
      try {
        handler(payload);
      } catch (error) {
        console.error(`listener of ${name} failed`, error);
      }
    }
  }

  function parsePayload(text) {
    try {
      return JSON.parse(text);
    } catch {
      return text;
    }
  }

  function desktopDoor(channel) {
    // The window hands events in by calling this with the name and the payload's JSON text.
    window.ruvekDoorEvent = (name, payload) => deliver(name, parsePayload(payload));
    return {
      async invoke(command, args = {}) {
        let reply;
        try {
          reply = await channel.postMessage({ command, args: JSON.stringify(args) });
        } catch (error) {
          throw new Error(typeof error === 'string' ? error : error.message);
        }
        return JSON.parse(reply);
      },
      watch() {},
      // The shell puts the version into the page before any script of ours runs.
      version: async () => window.ruvekShell?.version ?? '',
    };
  }

  function browserDoor() {
    // Browsers send requests over parallel connections, so they may arrive swapped; numbering
    // them lets the server hand them on in the order they were made.
    const session = crypto.randomUUID ? crypto.randomUUID() : String(Math.random()).slice(2);
    let sequence = 0;
    let source = null;
    const watched = new Set();
    return {
      async invoke(command, args = {}) {
        const number = ++sequence;
        const response = await fetch(`/invoke/${encodeURIComponent(command)}`, {
          method: 'POST',
          headers: {
            'Content-Type': 'application/json',
            'X-Ruvek-Session': session,
            'X-Ruvek-Seq': String(number),
          },
          body: JSON.stringify(args),
        });
        const text = await response.text();
        if (!response.ok) throw new Error(text);
        return JSON.parse(text);
      },
      watch(name) {
        if (!source) source = new EventSource('/events');
        if (watched.has(name)) return;
        watched.add(name);
        source.addEventListener(name, (event) => deliver(name, parsePayload(event.data)));
      },
      async version() {
        const response = await fetch('/app/version', { cache: 'no-store' });
        if (!response.ok) throw new Error(await response.text());
        return response.text();
      },
    };
  }

  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ruvek;
  const door = channel ? desktopDoor(channel) : browserDoor();

  return {
    invoke: (command, args) => door.invoke(command, args),
    version: () => door.version(),
    listen(name, handler) {
      if (!listeners.has(name)) listeners.set(name, new Set());
      listeners.get(name).add(handler);
      door.watch(name);
      return () => listeners.get(name)?.delete(handler);
    },
  };
})();
