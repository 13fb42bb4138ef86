'use strict';

attach('door', {
  shares: ['bridge'],
});

// The page interface: the one way from the pages to the back end. The same two calls work in the
// desktop window (a script message channel) and in a browser (HTTP on the loopback address), so
// no page needs to know which door it came through.
//   bridge.invoke(command, args) -> Promise of the reply (parsed JSON); rejects with an Error
//                                   whose message is the back end's text.
//   bridge.listen(event, handler) -> a function that stops listening.
//   bridge.version()              -> Promise of the application's version text.
//   bridge.fileDialogs()          -> Promise of whether the program shows its own file dialogs;
//                                   false in a plain browser, where the pages use the browser's.
//   bridge.inWindow               -> true in the desktop window, which zooms the pages itself.
// Besides the back end's events, `listen` hears the door's own `download-handed` (the file's
// name) once a reply's file has gone to the browser as a download.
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
      fileDialogs: async () => true,
    };
  }

  // A save where the program could show no dialog: the file came back in the reply, and goes to
  // the browser as a download under the name the dialog would have offered. The page gets the
  // command's own reply, or else that name, where a dialog would have given the path.
  function handDownload(reply) {
    const { name, base64 } = reply.ruvekDownload;
    const binary = atob(base64);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.hidden = true;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    deliver('download-handed', name);
    return 'reply' in reply ? reply.reply : name;
  }

  function browserDoor() {
    // Browsers send requests over parallel connections, so they may arrive swapped; numbering
    // them lets the server hand them on in the order they were made.
    const session = crypto.randomUUID ? crypto.randomUUID() : String(Math.random()).slice(2);
    let sequence = 0;
    let source = null;
    // Asked once, at start: a browser opens its file picker only within a few seconds of the key
    // press that asked for it, and a busy program may take longer than that to answer.
    const dialogsShown = fetch('/app/file-dialogs', { cache: 'no-store' })
      .then((response) => (response.ok ? response.text() : 'native'))
      .then((text) => text.trim() !== 'browser')
      .catch(() => true);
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
        const reply = JSON.parse(text);
        return reply && typeof reply === 'object' && reply.ruvekDownload ? handDownload(reply) : reply;
      },
      fileDialogs() {
        return dialogsShown;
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
  // Asked at once, so a file picker opened later still opens within the user's click.
  door.fileDialogs();

  return {
    invoke: (command, args) => door.invoke(command, args),
    version: () => door.version(),
    fileDialogs: () => door.fileDialogs(),
    inWindow: Boolean(channel),
    listen(name, handler) {
      if (!listeners.has(name)) listeners.set(name, new Set());
      listeners.get(name).add(handler);
      door.watch(name);
      return () => listeners.get(name)?.delete(handler);
    },
  };
})();
