'use strict';

// The diagram import dialog: a draw.io, Visio, Structurizr DSL or PlantUML file chosen on disk,
// or diagram text pasted in, brought into the model by the back end as one undoable step. The
// page recognises the format the way the back end does, only to say what it will read; the back
// end decides, and its refusals are shown in its own words.

import { attach, lend } from '../registry.js';
import { bridge } from '../door.js';
import { h, toast } from '../base/dom.js';
import { defineFeature, model, stateParts } from '../base/state.js';
import { browserPickBytes, call, errorText, invoke, setSnapshot } from '../base/backend.js';
import { switchView } from '../base/render.js';
import { fitView } from '../drawing/camera.js';
import { commandParts } from '../shell/commands.js';
import { field } from '../shell/form-controls.js';
import { closeDialogShowing, dialogActions, openDialog, warningHint } from '../panels/dialogs.js';
import { statusLine } from '../connectors/dialog-parts.js';
import { importStatusText } from './schema-import.js';

attach('features/diagram-import');
lend(stateParts, { diagramFormatLabel });
lend(commandParts, { importDiagramDialog });

const DIAGRAM_EXTENSIONS = ['drawio', 'dio', 'xml', 'vsdx', 'vsdm', 'vsd', 'dsl', 'puml', 'plantuml', 'pu', 'mmd', 'mermaid'];

// The reader of each format, its label as the back end words it, and the extension that steers
// the back end to it when pasted text is sent under a name.
const DIAGRAM_FORMATS = {
  visio: { label: 'Visio', extension: 'vsdx' },
  drawio: { label: 'draw.io', extension: 'drawio' },
  structurizr: { label: 'Structurizr DSL', extension: 'dsl' },
  plantuml: { label: 'PlantUML', extension: 'puml' },
  mermaid: { label: 'Mermaid C4', extension: 'mmd' },
};

// A Mermaid C4 diagram's first line, past blank lines and "%%" comments, names its type.
const MERMAID_C4 = /^(?:[ \t]*(?:%%[^\n]*)?\r?\n)*[ \t]*C4(?:Context|Container|Component|Dynamic|Deployment)[ \t]*\r?(?:\n|$)/;

// A format's label, for the words that say where an element came from (elementWhereabouts).
function diagramFormatLabel(format) {
  return DIAGRAM_FORMATS[format]?.label;
}

const DIAGRAM_DEFAULT_NAME = 'Pasted diagram';

// Unicode White_Space, as the back end trims it (JavaScript's own trim also drops U+FEFF).
const LEADING_WHITE_SPACE = /^[\t\n\v\f\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]+/;

// The text after white space and the DSL's comments, as the back end skips them before a
// workspace's first word.
function pastDslComments(content) {
  let rest = content;
  for (;;) {
    rest = rest.replace(LEADING_WHITE_SPACE, '');
    if (rest.startsWith('#') || rest.startsWith('//')) {
      const end = rest.indexOf('\n');
      if (end < 0) return '';
      rest = rest.slice(end + 1);
    } else if (rest.startsWith('/*')) {
      const end = rest.indexOf('*/', 2);
      if (end < 0) return '';
      rest = rest.slice(end + 2);
    } else {
      return rest;
    }
  }
}

// The back end's order: the Zip signature first (a zipped file is a Visio package whatever its
// name), then the old binary Visio name, draw.io by name or markup, Structurizr by name or its
// opening word, PlantUML by name or its start tag. "vsd" names the old format, which is refused;
// null: nothing it reads.
function sniffDiagramFormat(name, text) {
  const lower = String(name || '').toLowerCase();
  const content = String(text || '');
  if (/\.vsd[xm]$/.test(lower) || content.startsWith('PK\x03\x04')) return 'visio';
  if (lower.endsWith('.vsd')) return 'vsd';
  if (/\.(drawio|dio)$/.test(lower) || content.includes('<mxfile') || content.includes('<mxGraphModel')) return 'drawio';
  if (lower.endsWith('.dsl') || pastDslComments(content).startsWith('workspace')) return 'structurizr';
  if (/\.(puml|plantuml|pu)$/.test(lower) || content.includes('@startuml')) return 'plantuml';
  if (/\.(mmd|mermaid)$/.test(lower) || MERMAID_C4.test(content)) return 'mermaid';
  return null;
}

function fileNameOf(path) {
  return String(path).split(/[\\/]/).pop() || String(path);
}

function importDiagramDialog() {
  const name = h('input', { type: 'text', 'data-field': 'diagram-name', placeholder: DIAGRAM_DEFAULT_NAME, autocomplete: 'off', 'aria-label': 'Diagram name' });
  const text = h('textarea', {
    'data-field': 'diagram-text',
    'aria-label': 'Diagram text',
    class: 'paste-area',
    spellcheck: 'false',
    rows: '12',
    placeholder: 'Paste draw.io XML, a Structurizr DSL workspace, @startuml … @enduml or a Mermaid C4 diagram here, or choose a file.',
  });
  const detected = h('p', { class: 'hint', 'data-field': 'diagram-format', 'aria-live': 'polite' });
  const status = statusLine();
  const notes = h('div', { class: 'diagram-notes' });
  const importButton = h('button', { type: 'button', class: 'btn primary', 'data-action': 'import', onclick: () => importChosen() }, 'Import');
  const fileButton = h(
    'button',
    { type: 'button', class: 'btn', 'data-action': 'choose-file', onclick: () => chooseFile() },
    h('i', { 'data-icon': 'ui-upload', 'aria-hidden': 'true' }),
    'Choose file…',
  );

  // The file chosen on disk waits here for Import, as pasted text waits in the text area: a path
  // where the program shows its own open dialog, else the bytes the browser's picker read.
  let chosen = null;

  const showFormat = () => {
    if (chosen) {
      const format = DIAGRAM_FORMATS[sniffDiagramFormat(chosen.name, '')];
      detected.textContent = `Chosen file: ${chosen.name}${format ? `, read as ${format.label}` : ''}. Import reads it.`;
      return;
    }
    const format = sniffDiagramFormat('', text.value);
    if (!text.value.trim()) detected.textContent = '';
    else if (format) detected.textContent = `Reads as ${DIAGRAM_FORMATS[format].label}.`;
    else detected.textContent = 'Not recognised yet: draw.io XML holds <mxfile>, Structurizr starts with workspace, PlantUML with @startuml, Mermaid C4 with C4Context.';
  };

  // The file names the diagram: its name stands in the name field, which a chosen file's import
  // does not read, so it cannot be edited meanwhile.
  const choose = (picked) => {
    chosen = picked;
    text.value = '';
    const dot = picked.name.lastIndexOf('.');
    name.value = dot > 0 ? picked.name.slice(0, dot) : picked.name;
    name.readOnly = true;
    status.set('', '');
    notes.replaceChildren();
    showFormat();
  };

  // Text typed or pasted takes the place of a chosen file.
  text.addEventListener('input', () => {
    if (chosen) {
      chosen = null;
      name.value = '';
      name.readOnly = false;
    }
    showFormat();
  });

  const busy = (on) => {
    importButton.disabled = on;
    fileButton.disabled = on;
  };

  async function run(label, command, args) {
    busy(true);
    status.set(label, 'busy');
    notes.replaceChildren();
    let reply;
    try {
      reply = await invoke(command, args);
    } catch (error) {
      status.set(errorText(error), 'err');
      return;
    } finally {
      busy(false);
    }
    setSnapshot(reply.snapshot);
    const summary = importStatusText(reply);
    toast(summary);
    status.set(summary, 'ok');
    const view = (reply.summary?.views || []).find((id) => model()?.views.some((candidate) => candidate.id === id));
    if (view) {
      switchView(view);
      fitView();
    }
    // The first note is the summary's "Read … page(s)"; what the readers left out stays readable.
    const more = (reply.stats?.warnings || []).slice(1);
    if (more.length) notes.replaceChildren(...more.map((note) => warningHint(note)));
    else closeDialogShowing(notes);
  }

  const reading = (fileName) => {
    const format = DIAGRAM_FORMATS[sniffDiagramFormat(fileName, '')];
    return `Reading ${fileName}${format ? ` (${format.label})` : ''}…`;
  };

  function importChosen() {
    if (chosen) {
      if (chosen.path) return run(reading(chosen.name), 'import_diagram_file', { path: chosen.path });
      return run(reading(chosen.name), 'import_diagram_data', { name: chosen.name, text: null, base64: chosen.base64 });
    }
    if (!text.value.trim()) {
      status.set('Paste a diagram or choose a file first', 'err');
      return undefined;
    }
    const format = DIAGRAM_FORMATS[sniffDiagramFormat('', text.value)];
    const typed = name.value.trim() || DIAGRAM_DEFAULT_NAME;
    // The name's stem names the diagram; the extension only confirms what the back end will find.
    const sent = format ? `${typed}.${format.extension}` : typed;
    return run('Reading…', 'import_diagram_data', { name: sent, text: text.value, base64: null });
  }

  async function chooseFile() {
    // Where the program shows no open dialog of its own, the browser's picker reads the file and
    // its bytes travel as they are: a Visio package is a zip, no text to paste.
    if (!(await bridge.fileDialogs())) return choosePicked();
    let paths;
    try {
      paths = await call('pick_paths', { title: 'Choose a diagram', filterName: 'Diagrams', extensions: DIAGRAM_EXTENSIONS, multiple: false });
    } catch {
      return undefined;
    }
    if (!paths?.length) return undefined;
    return choose({ name: fileNameOf(paths[0]), path: paths[0] });
  }

  async function choosePicked() {
    let picked;
    try {
      picked = await browserPickBytes(DIAGRAM_EXTENSIONS);
    } catch (error) {
      status.set(errorText(error), 'err');
      return;
    }
    if (picked) choose(picked);
  }

  openDialog(
    [
      h('h3', {}, 'Import a diagram'),
      h(
        'p',
        { class: 'hint' },
        'draw.io (.drawio, .xml), Visio (.vsdx), Structurizr DSL (.dsl), PlantUML (.puml) or a Mermaid C4 diagram (.mmd): each page becomes a view, shapes become elements and connectors become relationships. One undo takes the whole import back.',
      ),
      field('Diagram name', name),
      field('Diagram text', text),
      detected,
      status,
      notes,
      dialogActions(fileButton, h('span', { class: 'grow' }), h('button', { class: 'btn', value: 'close' }, 'Close'), importButton),
    ],
    { wide: true },
  );
  text.focus();
  return text;
}

defineFeature('diagram-import');
