// axe-core's WCAG 2 A and AA rules over every part of the window of the light theme's check,
// in the dark theme a returning user chose before: its words on its own surfaces, tints and
// fills.
import { testEveryRow } from './accessibility-rows.mjs';

testEveryRow({
  name: 'in the dark theme',
  init: () => {
    localStorage.setItem('quav-studio-theme', 'dark');
    localStorage.setItem('quav-studio-palette', 'theme');
  },
});
