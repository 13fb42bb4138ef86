'use strict';
// Masking of secret values in text the pages send out of the program (pictures, decks, pages).
// The rules are the back end's own list (SECRET_PATTERNS, generated at build time), applied in
// the same order with the same replacements, so a picture and an export mask alike.

import { attach } from './registry.js';

attach('secrets');

const SECRET_RULES = SECRET_PATTERNS.rules.map((rule) => ({
  pattern: new RegExp(
    rule.pattern
      .replaceAll('{keywords}', SECRET_PATTERNS.keywords.join('|'))
      .replaceAll('{names}', SECRET_PATTERNS.names.join('|')),
    'giu',
  ),
  replacement: rule.replacement,
}));

export function redactSecrets(text) {
  let masked = String(text ?? '');
  for (const rule of SECRET_RULES) masked = masked.replace(rule.pattern, rule.replacement);
  return masked;
}
