// The keys of the property maps of models, elements, relationships and views, and the prefixes
// of keys that end in an id or a name, each named once. Documents store these texts, so every
// one of them is part of the file format: a key spelt differently is a document that reads
// differently. The pages name the same keys in ui/js/property-keys.js, and a test holds the two
// lists equal, so the back end and the canvas cannot drift apart on a key.
#pragma once

#include <span>
#include <string_view>

namespace quav::core::model {

// Prefixes: what follows the prefix names a record or a word.
inline constexpr std::string_view kPointsPrefix = "points."; // view: a line's bend points, "points.{line id}"
inline constexpr std::string_view kFieldsPrefix = "fields."; // view: the columns one box shows, "fields.{element id}"
inline constexpr std::string_view kPillPrefix = "pill.";     // view: a shortened label's width, "pill.{element id}"
inline constexpr std::string_view kIdentityPrefix = "key.";  // element: identity keys of an import
inline constexpr std::string_view kTagPrefix = "tag.";       // element: a property shown as a tag
inline constexpr std::string_view kStylePrefix = "style.";   // any record: how it is drawn
inline constexpr std::string_view kLineageColumnsPrefix = "lineage.columns."; // element: "lineage.columns.{source id}"
// element: "lineage.untraced.{column}", the expression a column is made of when it reads no
// column the lineage could follow (count(*), a constant)
inline constexpr std::string_view kLineageUntracedPrefix = "lineage.untraced.";

// How lines and boxes are drawn.
inline constexpr std::string_view kStyleRouted = "style.routed"; // "1": a line routed by hand
inline constexpr std::string_view kStyleFrom = "style.from";     // the side a line leaves from
inline constexpr std::string_view kStyleTo = "style.to";         // the side a line arrives at
inline constexpr std::string_view kStyleFromAt = "style.from_at";
inline constexpr std::string_view kStyleToAt = "style.to_at";
inline constexpr std::string_view kStyleRouting = "style.routing";
inline constexpr std::string_view kStyleArrow = "style.arrow";
inline constexpr std::string_view kStyleColor = "style.color";
inline constexpr std::string_view kStyleColorBy = "style.colorBy";
inline constexpr std::string_view kStyleWidth = "style.width";
inline constexpr std::string_view kStyleDash = "style.dash";
inline constexpr std::string_view kStyleBorder = "style.border";
inline constexpr std::string_view kStyleCorners = "style.corners";
inline constexpr std::string_view kStyleOutline = "style.outline";
inline constexpr std::string_view kStyleDesign = "style.design";
inline constexpr std::string_view kStyleFields = "style.fields";         // view: which columns boxes show
inline constexpr std::string_view kStyleLabel = "style.label";           // "hidden": a line without its label
inline constexpr std::string_view kStyleLabelPosition = "style.label_t"; // where along its line a label sits
inline constexpr std::string_view kStyleZOrder = "style.z";              // "front": a line drawn in front

// How a view is arranged and folded.
inline constexpr std::string_view kLayoutStyle = "layout.style";
inline constexpr std::string_view kLayoutDirection = "layout.direction";
inline constexpr std::string_view kLayoutSpacing = "layout.spacing";
inline constexpr std::string_view kLayoutMode = "layout.mode";
inline constexpr std::string_view kLayoutRankGap = "layout.rank_gap";
inline constexpr std::string_view kLayoutNodeGap = "layout.node_gap";
inline constexpr std::string_view kLayoutFlat = "layout.flat";
inline constexpr std::string_view kFoldKinds = "fold.kinds"; // the kinds a folded view leaves out
inline constexpr std::string_view kCollapsed = "collapsed";  // the groups shown closed
inline constexpr std::string_view kLinesKinds = "lines.kinds";
// A view read from a file that tells types apart a viewpoint does not (a system context of one
// system and a landscape): the type as the file names it, and the id of the element it is about.
inline constexpr std::string_view kViewType = "view.type";
inline constexpr std::string_view kViewScope = "view.scope";

// Lineage and data modelling.
inline constexpr std::string_view kLineageInputs = "lineage.inputs";
inline constexpr std::string_view kLineageOutputs = "lineage.outputs";
inline constexpr std::string_view kDerived = "derived";     // "true": a line derived from others
inline constexpr std::string_view kColumnPairs = "columns"; // a references line's "from>to" column pairs
// A diagram's message between a pair that exchanges several (a sequence's steps): its label,
// which keeps it apart from the pair's other messages.
inline constexpr std::string_view kMessage = "message";
inline constexpr std::string_view kInferred = "inferred"; // how a line was found
inline constexpr std::string_view kCardinality = "cardinality";
inline constexpr std::string_view kAssessPassthrough = "assess.passthrough";
inline constexpr std::string_view kAssessRun = "assess.run"; // the assessment run whose suggestion made a line
inline constexpr std::string_view kRows = "rows";

// A model's naming standard.
inline constexpr std::string_view kNamingTables = "naming.tables";
inline constexpr std::string_view kNamingColumns = "naming.columns";
inline constexpr std::string_view kNamingEntities = "naming.entities";
inline constexpr std::string_view kNamingPrefixes = "naming.prefixes";
inline constexpr std::string_view kNamingMaxLength = "naming.max_length";
inline constexpr std::string_view kNamingPrimaryKey = "naming.pk";
inline constexpr std::string_view kNamingForeignKeySuffix = "naming.fk_suffix";
inline constexpr std::string_view kNamingReserved = "naming.reserved";
inline constexpr std::string_view kNamingImported = "naming.imported";

// When a job runs.
inline constexpr std::string_view kSchedule = "schedule";
inline constexpr std::string_view kScheduleAt = "schedule.at";
inline constexpr std::string_view kScheduleTimeZone = "schedule.tz";
inline constexpr std::string_view kScheduleCron = "schedule.cron";
inline constexpr std::string_view kScheduleTimes = "schedule.times";
inline constexpr std::string_view kScheduleMinutes = "schedule.minutes";

// Usage statistics of a table or dataset (usage_properties.hpp).
inline constexpr std::string_view kUsageReads = "usage.reads";
inline constexpr std::string_view kUsageReaders = "usage.readers";
inline constexpr std::string_view kUsageLastRead = "usage.last_read";
inline constexpr std::string_view kUsageLastWrite = "usage.last_write";
inline constexpr std::string_view kUsageLastUsed = "usage.last_used";
inline constexpr std::string_view kUsageWindowDays = "usage.window_days";

// Where an element came from and what it is.
inline constexpr std::string_view kSource = "source";  // the import source that delivered it
inline constexpr std::string_view kSeenBy = "seen_by"; // every source that returned it
inline constexpr std::string_view kCodePath = "code.path";
inline constexpr std::string_view kLifecycle = "lifecycle";

// One named key: `name` is the constant's name as the pages spell it ("pointsPrefix" for
// kPointsPrefix).
struct PropertyKey {
    std::string_view name;
    std::string_view key;
};

// Every key and prefix above, in the order of this file.
[[nodiscard]] std::span<const PropertyKey> property_keys();

} // namespace quav::core::model
