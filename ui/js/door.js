'use strict';

import { attach } from './registry.js';

attach('door');

// Resolves once the page has painted a frame, or after a moment when no frame comes (a hidden
// page paints none): the turn that work done in parts gives the page. After a task of tens of
// milliseconds the browser runs the next timer first and paints only once its frame is 100 ms
// late, so parts given turns by timers alone showed a frame every 100 to 200 ms.
export function afterPaint() {
  return new Promise((resolve) => {
    requestAnimationFrame(() => setTimeout(resolve, 0));
    setTimeout(resolve, 250);
  });
}

// The page interface: the one way from the pages to the back end. The same two calls work in the
// desktop window (a script message channel) and in a browser (HTTP on the loopback address), so
// no page needs to know which door it came through.
//   bridge.invoke(command, args) -> Promise of the reply (parsed JSON); rejects with an Error
//                                   whose message is the back end's text. With the options
//                                   { keepReply: true }, a text reply stays in the back end and
//                                   comes as a text in pieces (see below) another call can carry.
//   bridge.listen(event, handler) -> a function that stops listening.
//   bridge.version()              -> Promise of the application's version text.
//   bridge.fileDialogs()          -> Promise of whether the program shows its own file dialogs;
//                                   false in a plain browser, where the pages use the browser's.
//   bridge.inWindow               -> true in the desktop window, which zooms the pages itself.
//   bridge.textInPieces(pieces)   -> an argument value that goes to the back end as the text of
//                                   its pieces joined; both doors send it ahead of the call in
//                                   calls of a quarter of a megabyte, so a text of many megabytes
//                                   never holds the page.
// Besides the back end's events, `listen` hears the door's own `download-handed` (the file's
// name) once a reply's file has gone to the browser as a download.
// `invoke` stays a writable property: the timing overlay wraps it after the pages have loaded,
// and the pages look it up on every call so that the wrapper sees every command.
export const bridge = (() => {
  const listeners = new Map();

  // A text handed over as its pieces (see `textInPieces`), or one the back end keeps already
  // (`reference`, see `keepReply`).
  class TextInPieces {
    constructor(pieces, reference = null) {
      this.pieces = pieces;
      this.reference = reference;
    }
  }

  // The most text one call carries when a text goes in pieces: one call of the whole text (the
  // picture of a large view) held the page for seconds while it was handed over, and a call
  // of a megabyte still much longer than four of a quarter of one.
  const PIECE = 1 << 18;

  // `text` in slices of at most PIECE characters, none cut between the two halves of a
  // character outside the Basic Multilingual Plane.
  function* slices(text) {
    for (let at = 0; at < text.length;) {
      let end = Math.min(text.length, at + PIECE);
      const code = text.charCodeAt(end - 1);
      if (end < text.length && code >= 0xd800 && code <= 0xdbff) end -= 1;
      yield text.slice(at, end);
      at = end;
    }
  }

  // The texts in pieces anywhere in `value`, added to `found`.
  function textsIn(value, found) {
    if (value instanceof TextInPieces) found.push(value);
    else if (Array.isArray(value)) for (const item of value) textsIn(item, found);
    else if (value && typeof value === 'object' && Object.getPrototypeOf(value) === Object.prototype) {
      for (const item of Object.values(value)) textsIn(item, found);
    }
    return found;
  }

  // `value` with each text in pieces in it swapped for its reference in `references`.
  function swapTexts(value, references) {
    if (value instanceof TextInPieces) return references.get(value);
    if (Array.isArray(value)) return value.map((item) => swapTexts(item, references));
    if (!value || typeof value !== 'object' || Object.getPrototypeOf(value) !== Object.prototype) return value;
    return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, swapTexts(item, references)]));
  }

  // `command` with `args` through `door`, each text in pieces in them sent ahead (`sendText`).
  // A call without one goes at once, so the calls keep the order they were made in; a call made
  // while a large text is still going out goes ahead of the call that carries it.
  function invokeWithTexts(door, command, args) {
    const texts = textsIn(args, []);
    if (!texts.length) return door.invoke(command, args);
    return (async () => {
      const references = new Map();
      for (const text of texts) if (!references.has(text)) references.set(text, text.reference || (await sendText(door, text)));
      return door.invoke(command, swapTexts(args, references));
    })();
  }

  // `command`'s reply when it is a text kept by the back end, as a text in pieces that a later
  // call carries back by its reference alone; any other reply as it is. A published site of tens
  // of megabytes, read as one reply, held the page while it was parsed.
  async function keepReply(door, command, args) {
    const reply = await invokeWithTexts(door, 'text_pieces_keep', { command, args });
    return reply && typeof reply === 'object' && 'ruvekPieces' in reply ? new TextInPieces([], reply) : reply;
  }

  // The pieces of one text on their way at once. Each awaited before the next went out, the page
  // and the back end took turns at every piece, and the 56 MB picture of a large view for the
  // published site spent some three seconds in 220 round trips; the back end takes the calls in
  // the order they were made (see the doors below), so a few can travel together.
  const PIECES_ON_THE_WAY = 4;

  // How long the pieces go out before the page is given a frame: less than a frame's time, as
  // the browser draws no frame of its own meanwhile. Each piece is made as soon as one on the way
  // comes back, so the page's tasks followed one another without a pause, and the browser painted
  // only once its frame was 100 ms late: the 23 MB picture of 10,000 tables for the published
  // site went out in gaps of 96-109 ms between frames, with no task over 50 ms, and still in gaps
  // of 68-72 ms with a frame after every 30 ms of them.
  const PIECES_TURN_MS = 12;

  // Sends `text` to the back end ahead of the call that uses it, a call of at most PIECE
  // characters at a time, with the page's frames drawn in between; answers the reference the
  // call carries in the text's place, which the back end joins. The first piece refused refuses
  // the text.
  async function sendText(door, text) {
    const id = await door.invoke('text_pieces_begin', {});
    let index = 0;
    let held = [];
    let size = 0;
    const onTheWay = [];
    let turned = performance.now();
    const send = async () => {
      const sent = door.invoke('text_pieces_add', { text: id, index, piece: held.join('') });
      // Heard when its turn comes below; a refusal meanwhile is no unhandled one.
      sent.catch(() => {});
      onTheWay.push(sent);
      index += 1;
      held = [];
      size = 0;
      if (onTheWay.length >= PIECES_ON_THE_WAY) await onTheWay.shift();
      if (performance.now() - turned >= PIECES_TURN_MS) {
        await afterPaint();
        turned = performance.now();
      }
    };
    for (const piece of text.pieces) {
      for (const slice of slices(String(piece))) {
        if (size + slice.length > PIECE) await send();
        held.push(slice);
        size += slice.length;
      }
    }
    if (size) await send();
    while (onTheWay.length) await onTheWay.shift();
    return { ruvekPieces: id, pieces: index };
  }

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

  // Replies past this size are parsed in a turn of their own, after a frame.
  const LARGE_REPLY = 1 << 20;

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
        if (reply.length > LARGE_REPLY) await afterPaint();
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
    // The replies come back over the same parallel connections, so they too can arrive swapped:
    // an edit's reply that came in behind the save's showed the document unsaved again, the
    // state from before the save. The server numbers its answers per session in the order it
    // gave them (`X-Ruvek-Answer`), and a reply is handed on only after those before it, as the
    // window's channel hands them, each in a task of its own: two handed on together were read
    // by chains of promises of different lengths, the save's shorter than the edit's. A call lost
    // on the way carries away the number it may have had: each one lost lets the wait skip one
    // missing number rather than hold the rest for ever.
    let handedOn = 0;
    let lost = 0;
    const waitingReplies = new Map();
    // The next task comes through a message channel, not a timer: a page whose timers a test
    // holds (a clock of its own) still reads its replies.
    const nextTask = new MessageChannel();
    const handOnInOrder = () => {
      while (waitingReplies.size) {
        if (waitingReplies.has(handedOn + 1)) {
          handedOn += 1;
          waitingReplies.get(handedOn)();
          waitingReplies.delete(handedOn);
          if (waitingReplies.size) nextTask.port2.postMessage(null);
          return;
        } else if (lost > 0) {
          lost -= 1;
          handedOn += 1;
        } else {
          return;
        }
      }
    };
    nextTask.port1.onmessage = handOnInOrder;
    const turnOf = (answer) => {
      // A refusal before the command ran carries no number, nor does a number handed on already.
      if (!(answer > handedOn)) return null;
      return new Promise((resolve) => {
        waitingReplies.set(answer, resolve);
        handOnInOrder();
      });
    };
    return {
      async invoke(command, args = {}) {
        const body = JSON.stringify(args);
        const number = ++sequence;
        let response;
        let text;
        try {
          response = await fetch(`/invoke/${encodeURIComponent(command)}`, {
            method: 'POST',
            headers: {
              'Content-Type': 'application/json',
              'X-Ruvek-Session': session,
              'X-Ruvek-Seq': String(number),
            },
            body,
          });
          text = await response.text();
        } catch (error) {
          lost += 1;
          handOnInOrder();
          throw error;
        }
        await turnOf(Number(response.headers.get('X-Ruvek-Answer')));
        if (!response.ok) throw new Error(text);
        // Read and parsed in one go, with no frame between, the 12 MB snapshot of a model of
        // 10,000 tables held the page for a fifth of a second.
        if (text.length > LARGE_REPLY) await afterPaint();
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
    invoke: (command, args, { keepReply: kept = false } = {}) => (kept ? keepReply(door, command, args) : invokeWithTexts(door, command, args)),
    version: () => door.version(),
    fileDialogs: () => door.fileDialogs(),
    inWindow: Boolean(channel),
    textInPieces: (pieces) => new TextInPieces(pieces),
    listen(name, handler) {
      if (!listeners.has(name)) listeners.set(name, new Set());
      listeners.get(name).add(handler);
      door.watch(name);
      return () => listeners.get(name)?.delete(handler);
    },
  };
})();
