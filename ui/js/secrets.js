'use strict';
// Masking of secret values in text the pages send out of the program (pictures, decks, pages).
// The rules are the back end's own list (SECRET_PATTERNS, generated at build time), applied in
// the same order with the same replacements, so a picture and an export mask alike.

import { attach } from './registry.js';

attach('secrets');

// The back end reads the list with PCRE2 in its Unicode mode, where a word character is any
// Unicode letter or digit or "_", and white space is Unicode's separators, the C0 spaces and
// NEL. JavaScript's "\b" knows ASCII words alone, and its "\s" holds U+FEFF but neither NEL nor
// U+180E: written as they stand, "é_auth=1" was masked on the page and kept by the back end,
// and a value after a NEL the other way round. Each is written out here as PCRE2 reads it.
const WORD_CHARACTER = '[\\p{L}\\p{N}_]';
const WORD_BOUNDARY = `(?:(?<=${WORD_CHARACTER})(?!${WORD_CHARACTER})|(?<!${WORD_CHARACTER})(?=${WORD_CHARACTER}))`;
const SPACES = '\\t\\n\\v\\f\\r \\x85\\xa0\\u1680\\u180e\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000';

function asPcreReadsIt(pattern) {
  // "[\s\S]", any character, is the one class the list writes "\S" in.
  const source = pattern.replaceAll('[\\s\\S]', '[^]');
  let out = '';
  let inClass = false;
  for (let at = 0; at < source.length; at += 1) {
    const character = source[at];
    if (character === '\\') {
      const escaped = source[at + 1];
      at += 1;
      if (escaped === 'b' && !inClass) out += WORD_BOUNDARY;
      else if (escaped === 's') out += inClass ? SPACES : `[${SPACES}]`;
      else if (escaped === 'S' && !inClass) out += `[^${SPACES}]`;
      else if (escaped === 'S') throw new Error(`a secret pattern holds "\\S" inside a class: ${pattern}`);
      else out += character + escaped;
      continue;
    }
    if (character === '[' && !inClass) inClass = true;
    else if (character === ']' && inClass) inClass = false;
    out += character;
  }
  return out;
}

const SECRET_RULES = SECRET_PATTERNS.rules.map((rule) => ({
  pattern: new RegExp(
    asPcreReadsIt(
      rule.pattern
        .replaceAll('{keywords}', SECRET_PATTERNS.keywords.join('|'))
        .replaceAll('{names}', SECRET_PATTERNS.names.join('|')),
    ),
    'giu',
  ),
  replacement: rule.replacement,
}));

// U+0345, a combining mark, folds to the Greek iota, a letter: caseless matching in JavaScript
// cannot tell the two apart, so it took the mark for a word character where PCRE2 takes it for
// none. While the rules run it stands in the text as a private-use character the text does not
// hold, which every rule reads as PCRE2 reads the mark (no letter, digit or space of any case).
const FOLDS_TO_A_LETTER = '\u0345';

function absentPrivateUseCharacter(text) {
  for (let code = 0xe000; code <= 0xf8ff; code += 1) {
    const character = String.fromCharCode(code);
    if (!text.includes(character)) return character;
  }
  return null;
}

export function redactSecrets(text) {
  let masked = String(text ?? '');
  const standIn = masked.includes(FOLDS_TO_A_LETTER) ? absentPrivateUseCharacter(masked) : null;
  if (standIn) masked = masked.replaceAll(FOLDS_TO_A_LETTER, standIn);
  for (const rule of SECRET_RULES) masked = masked.replace(rule.pattern, rule.replacement);
  return standIn ? masked.replaceAll(standIn, FOLDS_TO_A_LETTER) : masked;
}

// The engine compiles each rule's pattern as it first reads texts: for bytecode on the first
// text, for machine code on the second, and again for the first text beyond Latin-1 (a name cut
// short with "…"). For the whole list that is some 25 ms each time, up to 8 ms for one rule,
// all taken by whichever texts are masked first. A long making that masks its texts (a picture
// of thousands of tables) runs these steps before it, one rule's compiling in each, so that no
// single step of it holds the page for the whole list; each step yields `at`.
const COMPILED_FOR = Object.freeze(['a', 'a', '\u2026']);

export function* secretRulesCompiled(at) {
  for (const sample of COMPILED_FOR) {
    for (const rule of SECRET_RULES) {
      sample.replace(rule.pattern, rule.replacement);
      yield at;
    }
  }
}
