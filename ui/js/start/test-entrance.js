'use strict';

// The one way into the page's internals for the page tests and benchmarks, which drive the page
// by real keys and pointers and come here only to read what it holds or to set up a fixture.
// Each module keeps its names in a scope of its own, so nothing else of them is in reach from
// outside: this record, `window.ruvekTest`, holds exactly the names the tests reach (a page test
// holds the two lists equal), each read where its module keeps it.

import { attach, scriptRegistry, timingParts } from '../registry.js';
import { bridge } from '../door.js';
import { redactSecrets } from '../secrets.js';
import { $, CANVAS_REACH, canvasRect, h, placeFloating, s, toast } from '../base/dom.js';
import { hasCommand, render, runCommand } from '../base/features.js';
import {
  currentView, defineFeature, elementById, index, info, kindOf, model, panOnly, relById, select,
  selectedElementIds, state, tokenOf, vpOf,
} from '../base/state.js';
import {
  apply, applyBatch, applyChanged, applyQuiet, call, errorText, invoke, movedOnly, patchList, setSnapshot,
} from '../base/backend.js';
import { historyStep } from '../base/history.js';
import {
  PALETTES, THEMES, TOKENS, applyTheme, contrastRatio, cssHex, setTheme, themeOf,
} from '../base/themes.js';
import { iconFor, logosByTitle, matchLogo } from '../base/logos.js';
import { boxSizes, computeGeometry, nodeSize, showsFields, viewRelationships } from '../base/geometry.js';
import { fit, fitTo, fittedSize, sizeToFit, textWidth, wrapTo } from '../base/text.js';
import { renderPalette, selectionOfIds, switchView, viewpointLabel } from '../base/render.js';
import {
  DESIGNS, hashToken, hiddenByState, legendSvg, lifecycleClass, nodeOutline, nodeToken, styleFields,
  viewStyleFields,
} from '../drawing/styling.js';
import { drawNode, textOn } from '../drawing/nodes.js';
import {
  autoSides, edgeStyle, formatPoints, linePorts, parsePoints, routeEdge, sidePoint,
} from '../drawing/edges.js';
import {
  applyCamera, camera, cameraGlide, centerOn, contentBox, fitTarget, fitView, isLargeView, toWorld, zoomBy,
} from '../drawing/camera.js';
import { applyDesign, designChecks, designSwatch, fitDrawnText } from '../drawing/designs.js';
import { canvasLayers, drawLaterBoxes, laterBoxes, laterLines, renderCanvas } from '../drawing/canvas.js';
import { routeGrid, routeLines, runToEnd } from '../drawing/route-search.js';
import {
  crossesBoxes, dropPlan, liveRoutes, planRoutes, planSteps, routeAroundBoxes, routeJob, routeKeep, routeKey,
  routesSettled, settle, startPlan,
} from '../drawing/routing.js';
import { clearHoverTrace, hover, showHoverTrace } from '../drawing/hover-trace.js';
import { addElementAtCenter, nudge, nudgePending, nudgeTimer, snapToGrid } from '../drawing/interaction.js';
import { addsToSelection, inputPrefs, inputSettingsSection, setInputPref } from '../drawing/input.js';
import { innermostGroups } from '../drawing/layout-choices.js';
import { COMMAND_INDEX, COMMAND_TABLE, commandAvailable, commandParts } from '../shell/commands.js';
import { keyParts, keyRowFor, onKeyDown } from '../shell/keys.js';
import { applyLayout, paneLayout, togglePanel } from '../shell/panes.js';
import { lazySelect, textInput } from '../shell/form-controls.js';
import {
  deleteElements, issuesFor, parseProperties, removeFromView, renderInspector, section,
} from '../panels/inspector.js';
import {
  addChildTable, keyTarget, keyTargets, parseColumns, selectColumn, setKeyTarget,
} from '../panels/columns.js';
import { inferKeys } from '../panels/view-inspector.js';
import { aboutDialog, openDialog, sharedDialog, textDialog } from '../panels/dialogs.js';
import { activity, openActivity, runTask, watchTask } from '../panels/activity.js';
import { focusIssue, goToElement, renderIssues, renderSearch } from '../panels/issues.js';
import { draftsDialog, importedText, reviewDraft } from '../panels/drafts.js';
import {
  changeCount, changeHeadline, changeReport, changeText, changesButton, showChangesOnCanvas,
} from '../panels/changes.js';
import { connectorStatus, runConnector } from '../connectors/run.js';
import { CONNECTION_KEYS, remember, rememberDetails, remembered } from '../connectors/remember.js';
import { modeTabs, previewNote, statusLine } from '../connectors/dialog-parts.js';
import { connectHub, defineConnector, registeredConnectors } from '../connectors/hub.js';
import { entraFields } from '../connectors/entra.js';
import { dbtDialog } from '../connectors/dbt.js';
import { apiDialog, elementUrl } from '../connectors/api.js';
import { databricksDialog } from '../connectors/databricks.js';
import { mlModelsDialog, mlVersionCount } from '../connectors/ml.js';
import { snowflakeDialog } from '../connectors/snowflake.js';
import { powerBiDialog } from '../connectors/powerbi.js';
import { azureDialog } from '../connectors/azure.js';
import { sourcesDialog } from '../connectors/sources.js';
import { schedulersDialog } from '../connectors/schedulers.js';
import { sqlServerDialog } from '../connectors/sqlserver.js';
import { codeDialog } from '../connectors/code.js';
import { offerTour, startTutorial, tourParts, tutorialsDialog } from '../features/tour.js';
import {
  clearHighlight, flowOf, highlight, lineageWalk, openElement, openLineage, showPath,
} from '../features/graph.js';
import {
  ago, collapseKind, healthOf, healthSection, setCollapsed, setLineageWindow, traceHealthNote,
  usageHiddenCount,
} from '../features/health.js';
import { playFlow, saveSteps, stepsOf } from '../features/flows.js';
import { closeTrace, openTrace, traceReport } from '../features/trace.js';
import { galleryCatalogues, loadSample, renderTemplates, templateMatcher } from '../features/templates.js';
import {
  dataModelSection, dataModellingDialog, ddlDialog, derivePhysical, lastDialect, namingDialog,
  viewDataModelSection,
} from '../features/datamodel.js';
import { assessmentDialog, assessmentReview, toggleFoldCopies } from '../features/assess.js';
import { fitLaneText, lanesBox, referencePreviewTable } from '../features/planner.js';
import { markdownHtml, renderAi, toggleAi } from '../features/ai.js';
import {
  assistRequestConfig, assistSetConfig, assistState, openAssistant, refreshAssistStatus,
} from '../features/assistant.js';
import { boxesInReadingOrder } from '../features/keyboard-cursor.js';
import { rectsOverlap } from '../features/pickers.js';
import { nextTextSize, stepTextSize } from '../features/text-size.js';
import { commandPalette, paletteEntries } from '../features/command-palette.js';
import { cleanRendererName, settingsDialog } from '../features/settings.js';
import {
  addReferenceSvg, drawReference, minimapKey, minimapLayer, referenceControls, setGridSize,
} from '../features/canvas-tools.js';
import {
  alignSelection, clipboard, copySelection, distributeSelection, duplicateSelection, historyPopover,
  pasteClipboard,
} from '../features/edit-tools.js';
import {
  addRecentColor, colorPicker, hexRgb, recentColors, resolvedColor, rgbHex,
} from '../features/color-picker.js';
import { hideContextMenu, openContextMenu, showCanvasMenu, showLineMenu } from '../features/context-menus.js';
import { addComponents, componentsFromText, makeComponent } from '../features/components.js';
import {
  clock, clockIn, loadScheduleDialog, schedOf, scheduleConflicts, scheduleIndex, scheduleOfLine,
  scheduledLoads, tzOffset, utcStart,
} from '../features/schedule.js';
import {
  buildSvg, buildSvgInParts, svgPiecesInParts, withPageFonts, withoutShadows,
} from '../features/export-svg.js';
import { fitCanvasText, renderPng, svgPixelSize } from '../features/export-png.js';
import { diagramSvg, pdfPagePieces, pdfPageSvg } from '../features/export-pdf.js';
import { presentMode, renderSlides } from '../features/diagram-export.js';
import { importDialog } from '../features/schema-import.js';
import { alertState } from '../features/alerts.js';
import { pct, perf, runBenchmark, stepBudget } from './perf.js';

attach('start/test-entrance');

window.ruvekTest = Object.freeze({
  get $() { return $; },
  get aboutDialog() { return aboutDialog; },
  get activity() { return activity; },
  get addChildTable() { return addChildTable; },
  get addComponents() { return addComponents; },
  get addElementAtCenter() { return addElementAtCenter; },
  get addRecentColor() { return addRecentColor; },
  get addReferenceSvg() { return addReferenceSvg; },
  get addsToSelection() { return addsToSelection; },
  get ago() { return ago; },
  get alertState() { return alertState; },
  get alignSelection() { return alignSelection; },
  get apiDialog() { return apiDialog; },
  get apply() { return apply; },
  get applyBatch() { return applyBatch; },
  get applyCamera() { return applyCamera; },
  get applyChanged() { return applyChanged; },
  get applyDesign() { return applyDesign; },
  get applyLayout() { return applyLayout; },
  get applyQuiet() { return applyQuiet; },
  get applyTheme() { return applyTheme; },
  get assessmentDialog() { return assessmentDialog; },
  get assessmentReview() { return assessmentReview; },
  get assistRequestConfig() { return assistRequestConfig; },
  get assistSetConfig() { return assistSetConfig; },
  get assistState() { return assistState; },
  get autoSides() { return autoSides; },
  get azureDialog() { return azureDialog; },
  get boxesInReadingOrder() { return boxesInReadingOrder; },
  get boxSizes() { return boxSizes; },
  get bridge() { return bridge; },
  get buildSvg() { return buildSvg; },
  get buildSvgInParts() { return buildSvgInParts; },
  get call() { return call; },
  get camera() { return camera; },
  get cameraGlide() { return cameraGlide; },
  get CANVAS_REACH() { return CANVAS_REACH; },
  get canvasLayers() { return canvasLayers; },
  get canvasRect() { return canvasRect; },
  get centerOn() { return centerOn; },
  get changeCount() { return changeCount; },
  get changeHeadline() { return changeHeadline; },
  get changeReport() { return changeReport; },
  get changesButton() { return changesButton; },
  get changeText() { return changeText; },
  get cleanRendererName() { return cleanRendererName; },
  get clearHighlight() { return clearHighlight; },
  get clearHoverTrace() { return clearHoverTrace; },
  get clipboard() { return clipboard; },
  get clock() { return clock; },
  get clockIn() { return clockIn; },
  get closeTrace() { return closeTrace; },
  get codeDialog() { return codeDialog; },
  get collapseKind() { return collapseKind; },
  get colorPicker() { return colorPicker; },
  get COMMAND_INDEX() { return COMMAND_INDEX; },
  get COMMAND_TABLE() { return COMMAND_TABLE; },
  get commandAvailable() { return commandAvailable; },
  get commandPalette() { return commandPalette; },
  get commandParts() { return commandParts; },
  get componentsFromText() { return componentsFromText; },
  get computeGeometry() { return computeGeometry; },
  get connectHub() { return connectHub; },
  get CONNECTION_KEYS() { return CONNECTION_KEYS; },
  get connectorStatus() { return connectorStatus; },
  get contentBox() { return contentBox; },
  get contrastRatio() { return contrastRatio; },
  get copySelection() { return copySelection; },
  get crossesBoxes() { return crossesBoxes; },
  get cssHex() { return cssHex; },
  get currentView() { return currentView; },
  get databricksDialog() { return databricksDialog; },
  get dataModellingDialog() { return dataModellingDialog; },
  get dataModelSection() { return dataModelSection; },
  get dbtDialog() { return dbtDialog; },
  get ddlDialog() { return ddlDialog; },
  get defineConnector() { return defineConnector; },
  get defineFeature() { return defineFeature; },
  get deleteElements() { return deleteElements; },
  get derivePhysical() { return derivePhysical; },
  get designChecks() { return designChecks; },
  get DESIGNS() { return DESIGNS; },
  get designSwatch() { return designSwatch; },
  get diagramSvg() { return diagramSvg; },
  get distributeSelection() { return distributeSelection; },
  get draftsDialog() { return draftsDialog; },
  get drawLaterBoxes() { return drawLaterBoxes; },
  get drawNode() { return drawNode; },
  get drawReference() { return drawReference; },
  get dropPlan() { return dropPlan; },
  get duplicateSelection() { return duplicateSelection; },
  get edgeStyle() { return edgeStyle; },
  get elementById() { return elementById; },
  get elementUrl() { return elementUrl; },
  get entraFields() { return entraFields; },
  get errorText() { return errorText; },
  get fit() { return fit; },
  get fitCanvasText() { return fitCanvasText; },
  get fitDrawnText() { return fitDrawnText; },
  get fitLaneText() { return fitLaneText; },
  get fitTarget() { return fitTarget; },
  get fittedSize() { return fittedSize; },
  get fitTo() { return fitTo; },
  get fitView() { return fitView; },
  get flowOf() { return flowOf; },
  get focusIssue() { return focusIssue; },
  get formatPoints() { return formatPoints; },
  get galleryCatalogues() { return galleryCatalogues; },
  get goToElement() { return goToElement; },
  get h() { return h; },
  get hasCommand() { return hasCommand; },
  get hashToken() { return hashToken; },
  get healthOf() { return healthOf; },
  get healthSection() { return healthSection; },
  get hexRgb() { return hexRgb; },
  get hiddenByState() { return hiddenByState; },
  get hideContextMenu() { return hideContextMenu; },
  get highlight() { return highlight; },
  get historyPopover() { return historyPopover; },
  get historyStep() { return historyStep; },
  get hover() { return hover; },
  get iconFor() { return iconFor; },
  get importDialog() { return importDialog; },
  get importedText() { return importedText; },
  get index() { return index; },
  get inferKeys() { return inferKeys; },
  get info() { return info; },
  get innermostGroups() { return innermostGroups; },
  get inputPrefs() { return inputPrefs; },
  get inputSettingsSection() { return inputSettingsSection; },
  get invoke() { return invoke; },
  get isLargeView() { return isLargeView; },
  get issuesFor() { return issuesFor; },
  get keyParts() { return keyParts; },
  get keyRowFor() { return keyRowFor; },
  get keyTarget() { return keyTarget; },
  get keyTargets() { return keyTargets; },
  get kindOf() { return kindOf; },
  get lanesBox() { return lanesBox; },
  get lastDialect() { return lastDialect; },
  get laterBoxes() { return laterBoxes; },
  get laterLines() { return laterLines; },
  get lazySelect() { return lazySelect; },
  get legendSvg() { return legendSvg; },
  get lifecycleClass() { return lifecycleClass; },
  get lineageWalk() { return lineageWalk; },
  get linePorts() { return linePorts; },
  get liveRoutes() { return liveRoutes; },
  get loadSample() { return loadSample; },
  get loadScheduleDialog() { return loadScheduleDialog; },
  get logosByTitle() { return logosByTitle; },
  get makeComponent() { return makeComponent; },
  get markdownHtml() { return markdownHtml; },
  get matchLogo() { return matchLogo; },
  get minimapKey() { return minimapKey; },
  get minimapLayer() { return minimapLayer; },
  get mlModelsDialog() { return mlModelsDialog; },
  get mlVersionCount() { return mlVersionCount; },
  get model() { return model; },
  get modeTabs() { return modeTabs; },
  get movedOnly() { return movedOnly; },
  get namingDialog() { return namingDialog; },
  get nextTextSize() { return nextTextSize; },
  get nodeOutline() { return nodeOutline; },
  get nodeSize() { return nodeSize; },
  get nodeToken() { return nodeToken; },
  get nudge() { return nudge; },
  get nudgePending() { return nudgePending; },
  get nudgeTimer() { return nudgeTimer; },
  get offerTour() { return offerTour; },
  get onKeyDown() { return onKeyDown; },
  get openActivity() { return openActivity; },
  get openAssistant() { return openAssistant; },
  get openContextMenu() { return openContextMenu; },
  get openDialog() { return openDialog; },
  get openElement() { return openElement; },
  get openLineage() { return openLineage; },
  get openTrace() { return openTrace; },
  get paletteEntries() { return paletteEntries; },
  get PALETTES() { return PALETTES; },
  get paneLayout() { return paneLayout; },
  get panOnly() { return panOnly; },
  get parseColumns() { return parseColumns; },
  get parsePoints() { return parsePoints; },
  get parseProperties() { return parseProperties; },
  get pasteClipboard() { return pasteClipboard; },
  get patchList() { return patchList; },
  get pct() { return pct; },
  get pdfPagePieces() { return pdfPagePieces; },
  get pdfPageSvg() { return pdfPageSvg; },
  get perf() { return perf; },
  get placeFloating() { return placeFloating; },
  get planRoutes() { return planRoutes; },
  get planSteps() { return planSteps; },
  get playFlow() { return playFlow; },
  get powerBiDialog() { return powerBiDialog; },
  get presentMode() { return presentMode; },
  get previewNote() { return previewNote; },
  get QUAV_ICONS() { return QUAV_ICONS; },
  get recentColors() { return recentColors; },
  get rectsOverlap() { return rectsOverlap; },
  get redactSecrets() { return redactSecrets; },
  get referenceControls() { return referenceControls; },
  get referencePreviewTable() { return referencePreviewTable; },
  get refreshAssistStatus() { return refreshAssistStatus; },
  get registeredConnectors() { return registeredConnectors; },
  get relById() { return relById; },
  get remember() { return remember; },
  get rememberDetails() { return rememberDetails; },
  get remembered() { return remembered; },
  get removeFromView() { return removeFromView; },
  get render() { return render; },
  get renderAi() { return renderAi; },
  get renderCanvas() { return renderCanvas; },
  get renderInspector() { return renderInspector; },
  get renderIssues() { return renderIssues; },
  get renderPalette() { return renderPalette; },
  get renderPng() { return renderPng; },
  get renderSearch() { return renderSearch; },
  get renderSlides() { return renderSlides; },
  get renderTemplates() { return renderTemplates; },
  get resolvedColor() { return resolvedColor; },
  get reviewDraft() { return reviewDraft; },
  get rgbHex() { return rgbHex; },
  get routeAroundBoxes() { return routeAroundBoxes; },
  get routeEdge() { return routeEdge; },
  get routeGrid() { return routeGrid; },
  get routeJob() { return routeJob; },
  get routeKeep() { return routeKeep; },
  get routeKey() { return routeKey; },
  get routeLines() { return routeLines; },
  get routesSettled() { return routesSettled; },
  get runBenchmark() { return runBenchmark; },
  get runCommand() { return runCommand; },
  get runConnector() { return runConnector; },
  get runTask() { return runTask; },
  get runToEnd() { return runToEnd; },
  get s() { return s; },
  get saveSteps() { return saveSteps; },
  get schedOf() { return schedOf; },
  get scheduleConflicts() { return scheduleConflicts; },
  get scheduledLoads() { return scheduledLoads; },
  get scheduleIndex() { return scheduleIndex; },
  get scheduleOfLine() { return scheduleOfLine; },
  get schedulersDialog() { return schedulersDialog; },
  get scriptRegistry() { return scriptRegistry; },
  get section() { return section; },
  get select() { return select; },
  get selectColumn() { return selectColumn; },
  get selectedElementIds() { return selectedElementIds; },
  get selectionOfIds() { return selectionOfIds; },
  get setCollapsed() { return setCollapsed; },
  get setGridSize() { return setGridSize; },
  get setInputPref() { return setInputPref; },
  get setKeyTarget() { return setKeyTarget; },
  get setLineageWindow() { return setLineageWindow; },
  get setSnapshot() { return setSnapshot; },
  get setTheme() { return setTheme; },
  get settingsDialog() { return settingsDialog; },
  get settle() { return settle; },
  get sharedDialog() { return sharedDialog; },
  get showCanvasMenu() { return showCanvasMenu; },
  get showChangesOnCanvas() { return showChangesOnCanvas; },
  get showHoverTrace() { return showHoverTrace; },
  get showLineMenu() { return showLineMenu; },
  get showPath() { return showPath; },
  get showsFields() { return showsFields; },
  get sidePoint() { return sidePoint; },
  get sizeToFit() { return sizeToFit; },
  get snapToGrid() { return snapToGrid; },
  get snowflakeDialog() { return snowflakeDialog; },
  get sourcesDialog() { return sourcesDialog; },
  get sqlServerDialog() { return sqlServerDialog; },
  get startPlan() { return startPlan; },
  get startTutorial() { return startTutorial; },
  get state() { return state; },
  get statusLine() { return statusLine; },
  get stepBudget() { return stepBudget; },
  get stepsOf() { return stepsOf; },
  get stepTextSize() { return stepTextSize; },
  get styleFields() { return styleFields; },
  get svgPiecesInParts() { return svgPiecesInParts; },
  get svgPixelSize() { return svgPixelSize; },
  get switchView() { return switchView; },
  get templateMatcher() { return templateMatcher; },
  get textDialog() { return textDialog; },
  get textInput() { return textInput; },
  get textOn() { return textOn; },
  get textWidth() { return textWidth; },
  get themeOf() { return themeOf; },
  get THEMES() { return THEMES; },
  get timingParts() { return timingParts; },
  get toast() { return toast; },
  get toggleAi() { return toggleAi; },
  get toggleFoldCopies() { return toggleFoldCopies; },
  get togglePanel() { return togglePanel; },
  get tokenOf() { return tokenOf; },
  get TOKENS() { return TOKENS; },
  get tourParts() { return tourParts; },
  get toWorld() { return toWorld; },
  get traceHealthNote() { return traceHealthNote; },
  get traceReport() { return traceReport; },
  get tutorialsDialog() { return tutorialsDialog; },
  get tzOffset() { return tzOffset; },
  get usageHiddenCount() { return usageHiddenCount; },
  get utcStart() { return utcStart; },
  get viewDataModelSection() { return viewDataModelSection; },
  get viewpointLabel() { return viewpointLabel; },
  get viewRelationships() { return viewRelationships; },
  get viewStyleFields() { return viewStyleFields; },
  get vpOf() { return vpOf; },
  get watchTask() { return watchTask; },
  get withoutShadows() { return withoutShadows; },
  get withPageFonts() { return withPageFonts; },
  get wrapTo() { return wrapTo; },
  get zoomBy() { return zoomBy; },
});
