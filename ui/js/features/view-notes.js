'use strict';

// What a view's description says where the view is shown: a diagram import writes where a view
// came from into its description; a slide, a published site or a page shows what the view is
// about, and that note is none of it. The exports import it, and it builds on none of them.

import { attach } from '../registry.js';

attach('features/view-notes');

const IMPORT_NOTE = /^Imported from (draw\.io|Visio|Structurizr DSL|PlantUML|Mermaid|another tool)$/;

export function presentedDescription(view) {
  const description = view?.description || '';
  return IMPORT_NOTE.test(description.trim()) ? '' : description;
}
