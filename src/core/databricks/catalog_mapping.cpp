#include "core/databricks/catalog_mapping.hpp"

#include "base/unicode_text.hpp"
#include "core/model/databricks_property_keys.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/sample_property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/model/usage_properties.hpp"
#include "core/connectors/element_builders.hpp"
#include "core/scan/endpoint_scanner.hpp"
#include "core/validate/flat_index.hpp"
#include "core/connectors/text_routines.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <iterator>
#include <limits>
#include <numeric>
#include <ranges>
#include <stdexcept>

namespace quav::core::databricks {

namespace {

using model::Element;
using model::ElementKind;
using vocabulary::RelKind;

std::string lower(std::string_view text) { return base::to_lower(text); }

// "NO" and "FALSE" in any case refuse nulls. The common all-ASCII cell is compared in place:
// upper-casing it made a text for each of millions of column rows.
bool nullable_column(std::string_view text) {
    if (std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return !base::ascii_equal_ignoring_case(text, "NO") && !base::ascii_equal_ignoring_case(text, "FALSE");
    const std::string upper = base::to_upper(text);
    return upper != "NO" && upper != "FALSE";
}

std::optional<std::string_view> cell_at(const OptionalCells& row, std::optional<std::size_t> at) {
    return connectors::row_text_at(row, at);
}

// Cells by column name, each column's place looked up once: finding it anew for every cell
// lower-cased every column name of the rows, and a large workspace gives millions of cells.
class RowCells {
public:
    explicit RowCells(const Rows& rows) : rows_(rows) {}
    std::optional<std::string_view> operator()(const OptionalCells& row, std::string_view name) {
        return cell_at(row, place(name));
    }

private:
    // Every row asks for the same names in the same order, so the name after the last one asked
    // is tried first: comparing the name with each known one before it was most of a row's cost.
    std::optional<std::size_t> place(std::string_view name) {
        if (next_ < places_.size() && places_[next_].first == name) return places_[next_++].second;
        for (std::size_t at = 0; at < places_.size(); ++at)
            if (places_[at].first == name) {
                next_ = at + 1;
                return places_[at].second;
            }
        next_ = places_.size() + 1;
        return places_.emplace_back(name, connectors::column_index(rows_.columns, name)).second;
    }
    const Rows& rows_;
    std::vector<std::pair<std::string_view, std::optional<std::size_t>>> places_;
    std::size_t next_ = 0;
};

// Equal texts, compared in line: each of millions of short cells compared with another went
// through an out-of-line comparison, a tenth of reading the column rows.
bool same_text(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// Column names and data types come back from table to table ("id", "bigint"): the handle of
// each text met is kept in a small table by a quick hash of its bytes, so most of millions of
// cells are pooled without the pool's own full hash and its lock. A slot holds the pool's own
// bytes of its text, which live as long as the pool.
class PooledCells {
public:
    model::PooledText operator()(std::string_view text) {
        Slot& slot = slots_[quick_hash(text) % slots_.size()];
        if (!same_text(slot.text, text)) {
            slot.pooled = text;
            slot.text = slot.pooled.view();
        }
        return slot.pooled;
    }

private:
    struct Slot {
        std::string_view text;
        model::PooledText pooled;
    };
    // FNV-1a over the first and last sixteen bytes and the length: names differ in their ends.
    static std::uint64_t quick_hash(std::string_view text) {
        std::uint64_t hash = 0xcbf29ce484222325ULL ^ text.size();
        const auto mix = [&hash](std::string_view part) {
            for (const char c : part) {
                hash ^= static_cast<unsigned char>(c);
                hash *= 0x100000001b3ULL;
            }
        };
        if (text.size() <= 32) {
            mix(text);
        } else {
            mix(text.substr(0, 16));
            mix(text.substr(text.size() - 16));
        }
        return hash ^ (hash >> 29);
    }
    std::array<Slot, 256> slots_{};
};

std::vector<std::string_view> split_dots(std::string_view name) { return connectors::split_texts(name, '.'); }

// A decimal integer: one optional "+" (or the "-" of a signed type), then digits only.
template <typename Integer>
std::optional<Integer> parse_decimal(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    Integer value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

Element uc_element(std::string id, ElementKind kind, std::string_view name, std::string technology) {
    Element element = model::new_element(std::move(id), kind, std::string(name));
    element.technology = std::move(technology);
    return element;
}

void set_property(CatalogMapState& state, const Element& element, std::string_view key, std::string_view value) {
    state.property_writes.set(state.elements.number_of(element), key, value);
}

// The element added under its full name, which its id is after "uc:".
Element& add_uc_element(CatalogMapState& state, Element element) {
    Element& added = state.elements.try_add(std::move(element));
    set_property(state, added, model::kUcFullName, std::string_view(added.id).substr(3));
    return added;
}

std::string table_technology(std::string_view table_type, std::string_view format) {
    const std::string type = base::to_upper(table_type);
    if (type == "VIEW") return "View";
    if (type == "FOREIGN") return "Foreign table";
    if (type == "METRIC_VIEW") return "Metric view";
    if (type == "STREAMING_TABLE") return "Streaming table";
    if (type == "MATERIALIZED_VIEW") return "Materialized view";
    const std::string upper_format = base::to_upper(format);
    if (upper_format.empty() || upper_format == "DELTA") return "Delta table";
    std::string word = lower(format);
    std::string text = base::to_upper(std::string_view(word).substr(0, 1)) + word.substr(1);
    // A first character of several bytes is upper-cased whole.
    if (!word.empty() && static_cast<unsigned char>(word[0]) >= 0x80) {
        std::size_t length = 1;
        while (length < word.size() && (static_cast<unsigned char>(word[length]) & 0xC0) == 0x80) ++length;
        text = base::to_upper(std::string_view(word).substr(0, length)) + word.substr(length);
    }
    return text + " table";
}

// The id written over `id`, so that a reader of many rows looks each up without a new text.
void write_table_id(std::string& id, std::string_view catalog, std::string_view schema, std::string_view table) {
    id.assign("uc:");
    base::append_lower_text(id, catalog);
    id += '.';
    base::append_lower_text(id, schema);
    id += '.';
    base::append_lower_text(id, table);
}

std::string table_id(std::string_view catalog, std::string_view schema, std::string_view table) {
    std::string id;
    write_table_id(id, catalog, schema, table);
    return id;
}

Element* find_element(CatalogMapState& state, std::string_view id) { return state.elements.find(id); }

// The table's element after its catalog, schema and table elements exist; none unless the name
// has exactly three dotted parts. The table's id is lower-cased once and its catalog's and
// schema's ids are views of its beginning: building each of the three anew, for each key,
// lineage end and table row, made several texts a look-up.
Element* ensure_table(CatalogMapState& state, std::string_view name) {
    const auto first_dot = name.find('.');
    const auto second_dot = first_dot == std::string_view::npos ? first_dot : name.find('.', first_dot + 1);
    if (second_dot == std::string_view::npos || name.find('.', second_dot + 1) != std::string_view::npos)
        return nullptr;
    // Lower-casing maps each character on its own and a dot never joins a character, so the
    // catalog's and schema's ids are the beginnings of the table's. The id is written over one
    // text kept for the thread: most calls find their table, and a new text for each took an
    // allocation for every lineage end of hundreds of thousands.
    thread_local std::string id;
    id.assign("uc:");
    base::append_lower_text(id, name.substr(0, first_dot));
    const std::size_t catalog_end = id.size();
    base::append_lower_text(id, name.substr(first_dot, second_dot - first_dot));
    const std::size_t schema_end = id.size();
    base::append_lower_text(id, name.substr(second_dot));
    // Its catalog and schema were made with it: a table met again costs one look-up.
    if (Element* table = state.elements.find(id)) return table;
    const std::string_view catalog_id = std::string_view(id).substr(0, catalog_end);
    const std::string_view schema_id = std::string_view(id).substr(0, schema_end);
    if (schema_id != state.known_schema) {
        if (!state.elements.contains(catalog_id)) {
            Element catalog =
                uc_element(std::string(catalog_id), ElementKind::catalog, name.substr(0, first_dot), "Unity Catalog");
            catalog.icon = "brand:databricks";
            (void)add_uc_element(state, std::move(catalog));
        }
        if (!state.elements.contains(schema_id)) {
            Element schema = uc_element(std::string(schema_id), ElementKind::schema,
                                        name.substr(first_dot + 1, second_dot - first_dot - 1), "Unity Catalog schema");
            schema.parent = std::string(catalog_id);
            (void)add_uc_element(state, std::move(schema));
        }
        state.known_schema = schema_id;
    }
    Element table = uc_element(id, ElementKind::table, name.substr(second_dot + 1), "Delta table");
    table.parent = std::string(schema_id);
    return &add_uc_element(state, std::move(table));
}

void read_table_rows(CatalogMapState& state, const Rows& rows) {
    RowCells cells(rows);
    std::string name;
    for (const OptionalCells& row : rows.rows) {
        const auto catalog = cells(row, "table_catalog");
        const auto schema = cells(row, "table_schema");
        const auto table = cells(row, "table_name");
        if (!catalog || !schema || !table) continue;
        // Appended piece by piece: formatting the three parts went through the format string's
        // parse for each of a hundred thousand rows.
        name.assign(*catalog).append(".").append(*schema).append(".").append(*table);
        Element* found = ensure_table(state, name);
        if (found == nullptr) continue;
        Element& element = *found;
        element.name = *table;
        const auto type = cells(row, "table_type");
        const auto format = cells(row, "data_source_format");
        element.technology = table_technology(type.value_or(""), format.value_or(""));
        element.description = std::string(cells(row, "comment").value_or(""));
        const std::pair<std::string_view, std::string_view> properties[] = {{model::kUcTableType, "table_type"},
                                                                            {model::kUcFormat, "data_source_format"},
                                                                            {model::kOwner, "table_owner"},
                                                                            {model::kUcLastAltered, "last_altered"}};
        for (const auto& [key, column] : properties)
            if (const auto value = cells(row, column)) set_property(state, element, key, *value);
    }
}

// Each table's columns in row order, then sorted by position. A table read in one run, its
// places in order, hands its list over whole.
void place_columns(CatalogMapState& state, TableColumns columns) {
    using Run = TableColumns::Run;
    // Each table's runs chained in row order: its first run, and after each run the next.
    constexpr std::uint32_t kEnd = UINT32_MAX;
    std::vector<std::uint32_t> next(columns.runs.size(), kEnd);
    std::vector<bool> first(columns.runs.size(), false);
    {
        validate::TextIndex last_run(columns.runs.size());
        for (std::uint32_t at = 0; at < columns.runs.size(); ++at) {
            const auto [found, added] = last_run.try_emplace(columns.runs[at].id, at);
            if (added) {
                first[at] = true;
                continue;
            }
            next[*found] = at;
            *found = at;
        }
    }
    const auto in_order = [](const Run& run) { return run.positions.empty() || std::ranges::is_sorted(run.positions); };
    std::vector<std::int64_t> places;
    std::vector<model::Column*> taken;
    std::vector<std::size_t> order;
    for (std::uint32_t start = 0; start < columns.runs.size(); ++start) {
        if (!first[start]) continue;
        Element* element = find_element(state, columns.runs[start].id);
        if (element == nullptr) continue;
        if (next[start] == kEnd && in_order(columns.runs[start])) {
            element->columns = std::move(columns.runs[start].columns);
            continue;
        }
        places.clear();
        taken.clear();
        for (std::uint32_t at = start; at != kEnd; at = next[at]) {
            Run& run = columns.runs[at];
            for (std::size_t row = 0; row < run.columns.size(); ++row) {
                places.push_back(run.position(row));
                taken.push_back(&run.columns[row]);
            }
        }
        element->columns.clear();
        element->columns.reserve(taken.size());
        order.resize(places.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::ranges::stable_sort(order, {}, [&places](std::size_t at) { return places[at]; });
        for (const std::size_t at : order) element->columns.push_back(std::move(*taken[at]));
    }
}

model::Column* find_column(Element& element, std::string_view name) {
    for (model::Column& column : element.columns)
        if (base::ascii_equal_ignoring_case(column.name, name)) return &column;
    return nullptr;
}

void read_detail_rows(CatalogMapState& state, const Rows& rows) {
    RowCells cells(rows);
    std::string id;
    std::string key;
    for (const OptionalCells& row : rows.rows) {
        const auto catalog = cells(row, "table_catalog");
        const auto schema = cells(row, "table_schema");
        const auto table = cells(row, "table_name");
        const auto detail = cells(row, "detail");
        if (!catalog || !schema || !table || !detail) continue;
        write_table_id(id, *catalog, *schema, *table);
        Element* element = find_element(state, id);
        if (element == nullptr) continue;
        const std::string_view value = cells(row, "value").value_or("");
        if (const auto column_name = cells(row, "column_name")) {
            if (model::Column* column = find_column(*element, *column_name))
                column->details.insert_or_assign(*detail, value);
            continue;
        }
        key.assign(model::kUcPrefix).append(*detail);
        set_property(state, *element, key, value);
    }
}

KeyMap read_key_rows(CatalogMapState& state, const Rows& rows) {
    KeyMap keys;
    RowCells cells(rows);
    for (const OptionalCells& row : rows.rows) {
        const auto catalog = cells(row, "table_catalog");
        const auto schema = cells(row, "table_schema");
        const auto table = cells(row, "table_name");
        const auto column_name = cells(row, "column_name");
        if (!catalog || !schema || !table || !column_name) continue;
        const std::string child = table_id(*catalog, *schema, *table);
        const bool foreign = base::ascii_equal_ignoring_case(cells(row, "constraint_type").value_or(""), "foreign key");
        if (Element* element = find_element(state, child)) {
            if (model::Column* column = find_column(*element, *column_name)) {
                if (!foreign) column->key = model::ColumnKey::primary;
                else if (column->key.empty()) column->key = model::ColumnKey::foreign;
            }
        }
        if (!foreign) continue;
        const auto ref_catalog = cells(row, "ref_catalog");
        const auto ref_schema = cells(row, "ref_schema");
        const auto ref_table = cells(row, "ref_table");
        if (!ref_catalog || !ref_schema || !ref_table) continue;
        const auto parent = ensure_uc_table(state, fmt::format("{}.{}.{}", *ref_catalog, *ref_schema, *ref_table));
        if (!parent) continue;
        const auto referenced = cells(row, "ref_column").value_or(*column_name);
        keys[{child, *parent}].insert(fmt::format("{}>{}", *column_name, referenced));
    }
    return keys;
}

void read_column_lineage_rows(CatalogMapState& state, const Rows& rows) {
    // Each pair's text under (target, source) by the tables' element numbers, sorted once: pairs
    // of their ids copied both ids of every row into a key, and a hash map of sets made two
    // nodes a row, scattered over memory that a large workspace's hundred thousand rows outgrow.
    // Each element takes one property per source whatever the order.
    struct Pair {
        std::uint64_t tables;
        std::string text;
    };
    std::vector<Pair> pairs;
    pairs.reserve(rows.rows.size());
    RowCells cells(rows);
    const auto number = [&state](const Element* table) -> std::optional<std::uint64_t> {
        if (table == nullptr) return std::nullopt;
        return state.elements.number_of(*table);
    };
    for (const OptionalCells& row : rows.rows) {
        const auto source_table = cells(row, "source_table_full_name");
        const auto source_column = cells(row, "source_column_name");
        const auto target_table = cells(row, "target_table_full_name");
        const auto target_column = cells(row, "target_column_name");
        if (!source_table || !source_column || !target_table || !target_column) continue;
        const auto source = number(ensure_table(state, *source_table));
        const auto target = number(ensure_table(state, *target_table));
        if (!source || !target) continue;
        Pair& pair = pairs.emplace_back(Pair{.tables = (*target << 32) | *source, .text = {}});
        pair.text.reserve(source_column->size() + 1 + target_column->size());
        pair.text.append(*source_column).append(1, '>').append(*target_column);
    }
    std::ranges::sort(pairs, [](const Pair& a, const Pair& b) {
        return a.tables != b.tables ? a.tables < b.tables : a.text < b.text;
    });
    std::string joined;
    std::string key;
    for (std::size_t at = 0; at < pairs.size();) {
        const std::uint64_t tables = pairs[at].tables;
        joined.clear();
        for (const std::string* last = nullptr; at < pairs.size() && pairs[at].tables == tables; ++at) {
            if (last != nullptr && *last == pairs[at].text) continue;
            if (last != nullptr) joined += ',';
            joined += pairs[at].text;
            last = &pairs[at].text;
        }
        const auto target = static_cast<std::uint32_t>(tables >> 32);
        key.assign(model::kLineageColumnsPrefix).append(state.elements.at(static_cast<std::uint32_t>(tables)).id);
        state.property_writes.set(target, key, joined);
    }
}

std::uint64_t lineage_events(std::optional<std::string_view> text) {
    if (!text) return 1;
    std::string_view digits = *text;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) return 1;
    return parse_decimal<std::uint64_t>(digits).value_or(1);
}

Element& add_path_element(CatalogMapState& state, std::string_view path) {
    Element element = connectors::path_element(path);
    element.tags.push_back("external");
    return state.elements.try_add(std::move(element));
}

Element& add_entity_element(CatalogMapState& state, std::string_view entity_type, std::string_view entity_id,
                            std::optional<std::string_view> name, bool writes) {
    std::string id = fmt::format("dbx:{}:{}", lower(entity_type), entity_id);
    if (Element* existing = state.elements.find(id)) return *existing;
    const std::string_view label = entity_type_label(entity_type);
    Element element = model::new_element(std::move(id), writes ? ElementKind::pipeline : ElementKind::report,
                                         name ? std::string(*name) : fmt::format("{} {}", label, entity_id));
    element.technology = "Databricks " + lower(label);
    element.icon = "brand:databricks";
    element.properties[std::string(model::kDatabricksEntityType)] = std::string(entity_type);
    element.properties[std::string(model::kDatabricksEntityId)] = std::string(entity_id);
    return state.elements.try_add(std::move(element));
}

// One system-table observation of the flow between two elements, by their numbers.
void record_flow(LineageFlows& flows, std::uint32_t source, std::uint32_t target, std::uint64_t events,
                 std::string_view last_seen, std::optional<std::string_view> via) {
    if (source == target) return;
    LineageEdge& flow = flows.at(source, target);
    flow.from_system_tables = true;
    flow.events += events;
    if (last_seen > std::string_view(flow.last_seen)) flow.last_seen.assign(last_seen);
    if (via) flow.via.emplace(*via);
}

void record_code_flow(LineageFlows& flows, std::uint32_t source, std::uint32_t target, std::string evidence) {
    if (source == target) return;
    flows.at(source, target).evidence.insert(std::move(evidence));
}

// The elements that lineage rows name, by number, each once: a set of their ids copied every
// id of every row into a node of its own, three a row of a hundred thousand.
struct LineageMembers {
    std::vector<std::uint32_t> numbers;
    std::vector<bool> listed; // by element number

    void add(std::uint32_t number) {
        if (listed.size() <= number) listed.resize(std::max<std::size_t>(number + 1, listed.size() * 2));
        if (listed[number]) return;
        listed[number] = true;
        numbers.push_back(number);
    }
};

// The number of a lineage row's end: a table named by its full name, else a storage path.
std::optional<std::uint32_t> lineage_end(CatalogMapState& state, RowCells& cells, const OptionalCells& row,
                                         std::string_view table_column, std::string_view path_column) {
    if (const auto table = cells(row, table_column)) {
        const Element* element = ensure_table(state, *table);
        if (element == nullptr) return std::nullopt;
        return state.elements.number_of(*element);
    }
    if (const auto path = cells(row, path_column)) return state.elements.number_of(add_path_element(state, *path));
    return std::nullopt;
}

void read_table_lineage(CatalogMapState& state, const CatalogRows& input, const MapOptions& options,
                        LineageMembers& members) {
    const Rows& rows = input.table_lineage_rows;
    const EntityNames names = entity_names(input.entity_name_rows);
    const EntitySet writers = entities_with_targets(rows);
    // Each entity's element by its key: a job names a hundred rows, and each looked its name up,
    // whether it writes, and its element by a formatted id.
    std::unordered_map<EntityKey, std::uint32_t, EntityKeyHash> entity_numbers;
    // A row makes at most two flows: room for all at once.
    state.lineage_flows.reserve(state.lineage_flows.size() + 2 * rows.rows.size());
    RowCells cells(rows);
    for (const OptionalCells& row : rows.rows) {
        const auto source = lineage_end(state, cells, row, "source_table_full_name", "source_path");
        const auto target = lineage_end(state, cells, row, "target_table_full_name", "target_path");
        const std::uint64_t events = lineage_events(cells(row, "events"));
        const std::string_view last_seen = cells(row, "last_seen").value_or("");
        std::optional<std::uint32_t> entity;
        std::optional<std::string> display;
        const auto type_cell = cells(row, "entity_type");
        const auto id_cell = cells(row, "entity_id");
        if (type_cell && id_cell) {
            EntityKey key(base::to_upper(*type_cell), std::string(*id_cell));
            // The entity's display text labels a flow only where no entity element stands
            // between its ends: made for every row, it was a formatted text a row.
            if (options.include_entities) {
                const auto known = entity_numbers.find(key);
                if (known != entity_numbers.end()) {
                    entity = known->second;
                } else {
                    const auto named = names.find(key);
                    entity = state.elements.number_of(add_entity_element(
                        state, key.first, key.second,
                        named != names.end() ? std::optional<std::string_view>(named->second) : std::nullopt,
                        writers.contains(key)));
                    entity_numbers.emplace(std::move(key), *entity);
                }
            } else {
                const auto named = names.find(key);
                display = named != names.end() ? named->second
                                               : fmt::format("{} {}", entity_type_label(key.first), key.second);
            }
        }
        for (const std::optional<std::uint32_t>* number :
             std::initializer_list<const std::optional<std::uint32_t>*>{&source, &target, &entity})
            if (*number) members.add(**number);
        LineageFlows& flows = state.lineage_flows;
        if (source && target && entity) {
            record_flow(flows, *source, *entity, events, last_seen, std::nullopt);
            record_flow(flows, *entity, *target, events, last_seen, std::nullopt);
            flows.add_carried(*entity, *source, *target);
        } else if (source && target) {
            record_flow(flows, *source, *target, events, last_seen,
                        display ? std::optional<std::string_view>(*display) : std::nullopt);
        } else if (source && entity) {
            record_flow(flows, *source, *entity, events, last_seen, std::nullopt);
        } else if (target && entity) {
            record_flow(flows, *entity, *target, events, last_seen, std::nullopt);
        }
    }
}

std::string evidence_text(const CodeFile& file, const std::string& name) {
    const auto line = file.scan.lines.find(name);
    return fmt::format("{}:{}", file.path, line == file.scan.lines.end() ? 1 : line->second);
}

void insert_new(CatalogMapState& state, Element element) { (void)state.elements.try_add(std::move(element)); }

void read_code_files(CatalogMapState& state, const JobsData& jobs, const MapOptions& options) {
    const KnownTables known = known_table_names(state);
    std::optional<std::string> default_catalog;
    if (options.catalogs.size() == 1) default_catalog = lower(options.catalogs.front());
    std::unordered_map<std::string, const CodeFile*> by_path;
    for (const CodeFile& file : jobs.code_records) by_path[file.path] = &file;

    LineageFlows& flows = state.lineage_flows;
    const auto number_of = [&state](const Element& element) { return state.elements.number_of(element); };
    for (const CodeFile& file : jobs.code_records) {
        const std::string fid = workspace_object_element(state, file);
        const std::uint32_t file_number = number_of(*state.elements.find(fid));
        const scan::SourceScan& scan = file.scan;
        if (!scan.lineage.joins.empty())
            state.elements.at(file_number).properties[std::string(model::kSqlJoins)] =
                scan::join_with_semicolon(scan.lineage.joins);
        std::vector<std::uint32_t> read_tables;
        std::vector<std::uint32_t> written_tables;
        for (const std::string& name : scan.lineage.sources) {
            const Element* table = ensure_table(state, qualify_table_name(known, default_catalog, name));
            if (table == nullptr) continue;
            record_code_flow(flows, number_of(*table), file_number, evidence_text(file, name));
            read_tables.push_back(number_of(*table));
        }
        for (const std::string& name : scan.lineage.targets) {
            const Element* table = ensure_table(state, qualify_table_name(known, default_catalog, name));
            if (table == nullptr) continue;
            record_code_flow(flows, file_number, number_of(*table), evidence_text(file, name));
            written_tables.push_back(number_of(*table));
        }
        for (const std::uint32_t input : read_tables)
            for (const std::uint32_t output : written_tables) flows.add_carried(file_number, input, output);
        for (const scan::EndpointTable& reference : scan.endpoint_tables) {
            const connectors::QualifiedName parsed = connectors::parse_qualified_name(reference.table, "dbo");
            if (parsed.object.empty()) continue;
            const std::string database = reference.database.empty() ? std::string("default") : reference.database;
            insert_new(state, connectors::host_element(reference.host, ElementKind::server, "SQL Server"));
            insert_new(state, connectors::sql_database_element(reference.host, database, "SQL Server database"));
            insert_new(state, connectors::sql_schema_element(reference.host, database, parsed.schema));
            const std::uint32_t table = number_of(state.elements.try_add(connectors::sql_object_element(
                reference.host, database, parsed.schema, parsed.object, ElementKind::table, "SQL Server table")));
            std::string evidence = evidence_text(file, reference.table);
            if (reference.write) record_code_flow(flows, file_number, table, std::move(evidence));
            else record_code_flow(flows, table, file_number, std::move(evidence));
        }
        for (const std::string& path : scan.path_reads)
            record_code_flow(flows, number_of(add_path_element(state, path)), file_number, evidence_text(file, path));
        for (const std::string& path : scan.path_writes)
            record_code_flow(flows, file_number, number_of(add_path_element(state, path)), evidence_text(file, path));
        for (const std::string& run : scan.notebook_runs) {
            const auto found = by_path.find(resolve_workspace_path(file.path, run));
            if (found == by_path.end()) continue;
            const std::string gid = workspace_object_element(state, *found->second);
            add_pending_relationship(state, RelKind::uses, fid, gid, "runs");
        }
        for (const scan::EndpointFinding& endpoint : scan.endpoints) {
            if (endpoint.kind == scan::EndpointKind::databricks) continue;
            scan::EndpointElements made = scan::endpoint_element(endpoint);
            for (Element& supporting : made.supporting) insert_new(state, std::move(supporting));
            const std::string endpoint_id = made.primary.id;
            insert_new(state, std::move(made.primary));
            add_pending_relationship(state, RelKind::uses, fid, endpoint_id, "");
        }
    }
}

void read_jobs(CatalogMapState& state, const JobsData& jobs) {
    const std::set<std::string> job_run_pipelines = job_pipeline_ids(jobs.job_records);
    for (const DbxPipeline& pipeline : jobs.pipeline_records) {
        const std::string id = entity_element(state, "PIPELINE", pipeline.id, pipeline.name, true);
        Element* element = find_element(state, id);
        if (element == nullptr) continue;
        if (element->name.starts_with("Lakeflow pipeline ") || element->name.starts_with("Pipeline "))
            element->name = pipeline.name;
        if (pipeline.continuous)
            schedule::write_schedule_properties(schedule::text_schedule("Continuous"), element->properties);
        else if (!job_run_pipelines.contains(pipeline.id))
            schedule::write_schedule_properties(
                schedule::text_schedule("Triggered: started by hand or by another tool"), element->properties);
    }
    std::unordered_map<std::string_view, const CodeFile*> by_path;
    for (const CodeFile& file : jobs.code_records) by_path[file.path] = &file;
    for (const JobInfo& job : jobs.job_records) {
        const std::string id = entity_element(state, "JOB", job.id, job.name, true);
        if (Element* element = find_element(state, id)) {
            if (element->name.starts_with("Job ")) element->name = job.name;
            if (job.schedule) schedule::write_schedule_properties(*job.schedule, element->properties);
        }
        if (!jobs.code_records.empty()) {
            for (const std::string& path : job.code_paths) {
                const auto found = by_path.find(path);
                if (found == by_path.end()) continue;
                add_pending_relationship(state, RelKind::triggers, id, workspace_object_element(state, *found->second),
                                         "runs");
            }
        }
        for (const std::string& pipeline : job.pipeline_ids)
            add_pending_relationship(state, RelKind::triggers, id,
                                     entity_element(state, "PIPELINE", pipeline, std::nullopt, true), "runs");
        for (const std::string& started : job.run_job_ids)
            add_pending_relationship(state, RelKind::triggers, id,
                                     entity_element(state, "JOB", started, std::nullopt, true), "runs");
    }
}

bool is_entity(std::string_view id) { return id.starts_with("dbx:"); }

// Which elements that end a flow are Databricks entities (jobs, notebooks, ...), by number: the
// roll-up and the lineage views both ask it of every end, and each id read is a miss into memory.
std::vector<bool> entity_ends(const CatalogMapState& state) {
    std::vector<bool> entity(state.elements.size(), false);
    std::vector<bool> seen(state.elements.size(), false);
    for (const LineageFlows::Flow& flow : state.lineage_flows.flows())
        for (const std::uint32_t end : {flow.source, flow.target}) {
            if (seen[end]) continue;
            seen[end] = true;
            entity[end] = is_entity(state.elements.at(end).id);
        }
    return entity;
}

RollupCounts roll_up(const CatalogMapState& state, const std::vector<bool>& entity) {
    // Tables and their parents by number: a job's inputs times its outputs run into millions of
    // pairs on a large workspace, too many to keep as ordered pairs of texts. A table without a
    // parent is never counted, so it is dropped before any pair is made.
    constexpr std::uint32_t kNone = UINT32_MAX;
    const std::size_t end_count = state.elements.size();
    const std::vector<LineageFlows::Flow>& flows = state.lineage_flows.flows();
    std::vector<std::uint32_t> parent_of(end_count, kNone);
    validate::TextIndex parent_numbers(64);
    std::vector<std::string_view> parent_names;
    std::vector<bool> seen(end_count, false);
    for (const LineageFlows::Flow& flow : flows)
        for (const std::uint32_t end : {flow.source, flow.target}) {
            if (seen[end] || entity[end]) continue;
            seen[end] = true;
            const Element& element = state.elements.at(end);
            if (!element.parent) continue;
            const std::string_view name = *element.parent;
            const std::uint32_t parent =
                *parent_numbers.try_emplace(name, static_cast<std::uint32_t>(parent_names.size())).first;
            if (parent == parent_names.size()) parent_names.push_back(name);
            parent_of[end] = parent;
        }
    const auto counted = [&](std::uint32_t upstream, std::uint32_t downstream) {
        return parent_of[upstream] != kNone && parent_of[downstream] != kNone &&
               parent_of[upstream] != parent_of[downstream];
    };
    const auto pair_of = [](std::uint32_t upstream, std::uint32_t downstream) {
        return (std::uint64_t{upstream} << 32) | downstream;
    };

    // Each table's downstream tables: direct ones, and through each job or notebook it feeds,
    // that one's outputs. Walked table by table with a mark per downstream table, so a pair is
    // counted once however many carry it, without a list of every pair to sort.
    std::vector<std::vector<std::uint32_t>> direct;
    std::vector<std::vector<std::uint32_t>> feeds;   // table to the entities it is an input of
    std::vector<std::vector<std::uint32_t>> outputs; // entity to its output tables
    const auto grown = [&](std::vector<std::vector<std::uint32_t>>& lists,
                           std::uint32_t at) -> std::vector<std::uint32_t>& {
        if (lists.size() <= at) lists.resize(at + 1);
        return lists[at];
    };
    for (const auto& [source, target, edge] : flows) {
        if (!entity[source] && !entity[target]) {
            if (counted(source, target)) grown(direct, source).push_back(target);
        } else if (!entity[source]) {
            if (parent_of[source] != kNone) grown(feeds, source).push_back(target);
        } else if (!entity[target]) {
            if (parent_of[target] != kNone) grown(outputs, source).push_back(target);
        }
    }
    direct.resize(end_count);
    feeds.resize(end_count);
    outputs.resize(end_count);

    std::unordered_map<std::uint64_t, std::uint64_t> by_parents;
    std::vector<std::uint32_t> marked_for(end_count, kNone);
    std::vector<std::uint64_t> per_parent(parent_names.size(), 0);
    std::vector<std::uint32_t> parents_seen;
    for (std::uint32_t upstream = 0; upstream < end_count; ++upstream) {
        const auto reach = [&](std::uint32_t downstream) {
            if (marked_for[downstream] == upstream || !counted(upstream, downstream)) return;
            marked_for[downstream] = upstream;
            if (per_parent[parent_of[downstream]]++ == 0) parents_seen.push_back(parent_of[downstream]);
        };
        for (const std::uint32_t downstream : direct[upstream]) reach(downstream);
        for (const std::uint32_t through : feeds[upstream])
            for (const std::uint32_t downstream : outputs[through]) reach(downstream);
        for (const std::uint32_t parent : parents_seen) {
            by_parents[pair_of(parent_of[upstream], parent)] += per_parent[parent];
            per_parent[parent] = 0;
        }
        parents_seen.clear();
    }
    RollupCounts counts;
    for (const auto& [parents, count] : by_parents)
        counts.emplace(
            IdPair{std::string(parent_names[parents >> 32]), std::string(parent_names[parents & UINT32_MAX])}, count);
    return counts;
}

std::set<std::string> run_catalogs(const CatalogRows& rows, const MapOptions& options) {
    std::set<std::string> catalogs;
    for (const auto* list : {&options.catalogs, &options.schemas, &options.tables})
        for (const std::string& entry : *list) {
            const std::string_view trimmed = base::trim_white_space(entry);
            std::string name = lower(trimmed.substr(0, trimmed.find('.')));
            if (!name.empty()) catalogs.insert(std::move(name));
        }
    if (!catalogs.empty()) return catalogs;
    RowCells cells(rows.table_rows);
    for (const OptionalCells& row : rows.table_rows.rows)
        if (const auto catalog = cells(row, "table_catalog")) catalogs.insert(lower(*catalog));
    return catalogs;
}

std::vector<merge::ImportViewSpec> make_views(const CatalogMapState& state, const std::set<std::string>& catalogs,
                                              const LineageMembers& members, const std::vector<bool>& entity) {
    std::vector<merge::ImportViewSpec> views;
    // (id, element number) of each member, in id order.
    std::vector<std::pair<std::string_view, std::uint32_t>> sorted_members;
    sorted_members.reserve(members.numbers.size());
    for (const std::uint32_t number : members.numbers)
        sorted_members.emplace_back(state.elements.at(number).id, number);
    std::ranges::sort(sorted_members);
    const auto first_from = [&sorted_members](std::string_view prefix) {
        return std::ranges::lower_bound(sorted_members, prefix, {}, &std::pair<std::string_view, std::uint32_t>::first);
    };
    // Whether a lineage member sits under `id`: the members under it follow "id." in name
    // order, so one search of the sorted members answers, where a set of every member's
    // prefixes took a look-up for each dot of a hundred thousand members.
    std::string under;
    const auto has_member_under = [&](std::string_view id) {
        under.assign(id);
        under += '.';
        const auto at = first_from(under);
        return at != sorted_members.end() && at->first.starts_with(under);
    };
    std::vector<std::string> estate;
    for (const Element& element : state.elements) {
        if (element.kind != ElementKind::catalog && element.kind != ElementKind::schema) continue;
        const std::string& id = element.id;
        bool member = false;
        if (id.starts_with("uc:")) {
            const std::string_view rest = std::string_view(id).substr(3);
            member = catalogs.contains(std::string(rest.substr(0, rest.find('.'))));
        }
        if (member || has_member_under(id)) estate.push_back(id);
    }
    std::ranges::sort(estate);
    if (!estate.empty())
        views.push_back({.id = "view-dbx-estate",
                         .name = "Databricks data estate",
                         .description = "Catalogs and schemas, with data flows rolled up from table lineage.",
                         .viewpoint = vocabulary::Viewpoint::data_flow,
                         .element_ids = std::move(estate)});

    // Every end of a flow with its neighbours by number: a catalog's view then gathers numbers,
    // and a job's many tables are walked once per catalog, not once for each of its tables there.
    const std::size_t count = state.elements.size();
    std::vector<std::vector<std::uint32_t>> neighbours(count);
    for (const auto& [source, target, edge] : state.lineage_flows.flows()) {
        neighbours[source].push_back(target);
        neighbours[target].push_back(source);
    }
    // Stamped with the catalog's turn, so the marks need no clearing between catalogs.
    std::vector<std::uint32_t> chosen_in(count, 0);
    std::vector<std::uint32_t> expanded_in(count, 0);
    std::uint32_t turn = 0;
    for (const std::string& catalog : catalogs) {
        ++turn;
        const std::string prefix = "uc:" + catalog + ".";
        std::vector<std::string_view> chosen;
        const auto choose = [&](std::uint32_t node) {
            if (chosen_in[node] == turn) return;
            chosen_in[node] = turn;
            chosen.push_back(state.elements.at(node).id);
        };
        for (auto at = first_from(prefix); at != sorted_members.end() && at->first.starts_with(prefix); ++at) {
            const std::uint32_t near = at->second;
            choose(near);
            for (const std::uint32_t next : neighbours[near]) {
                choose(next);
                if (!entity[next] || expanded_in[next] == turn) continue;
                expanded_in[next] = turn;
                for (const std::uint32_t far : neighbours[next]) choose(far);
            }
        }
        if (chosen.empty()) continue;
        validate::TextIndex with_ancestors(chosen.size() + 16);
        std::vector<std::string_view> in_order;
        for (const std::string_view id : chosen) {
            std::string_view at = id;
            // A parent chain never loops in what this mapping builds; the bound keeps a bad one finite.
            for (std::size_t depth = 0; depth < 64; ++depth) {
                if (with_ancestors.try_emplace(at, 0).second) in_order.push_back(at);
                else if (depth > 0) break;
                const Element* element = state.elements.find(at);
                if (element == nullptr || !element->parent) break;
                at = *element->parent;
            }
        }
        std::ranges::sort(in_order);
        views.push_back({.id = "view-dbx-lineage-" + catalog,
                         .name = fmt::format("Lineage · {}", catalog),
                         .description = fmt::format(
                             "Tables in {} that have lineage, with their direct upstream and downstream.", catalog),
                         .viewpoint = vocabulary::Viewpoint::data_lineage,
                         .element_ids = {in_order.begin(), in_order.end()}});
    }
    return views;
}

// The id of the element a metric row is about, written over `id`; false when the subject type
// names no element. One text serves every row: a large workspace has hundreds of thousands.
bool metric_subject_id(std::string_view subject_type, std::string_view subject, std::string& id) {
    id.clear();
    if (base::ascii_equal_ignoring_case(subject_type, "table")) {
        id += "uc:";
        base::append_lower_text(id, subject);
        return true;
    }
    if (base::ascii_equal_ignoring_case(subject_type, "job")) id += "dbx:job:";
    else if (base::ascii_equal_ignoring_case(subject_type, "pipeline")) id += "dbx:pipeline:";
    else return false;
    id += subject;
    return true;
}

void read_metrics(CatalogMapState& state, const CatalogRows& input) {
    const Rows& rows = input.metric_rows;
    RowCells cells(rows);
    std::string id;
    for (const OptionalCells& row : rows.rows) {
        const auto subject_type = cells(row, "subject_type");
        const auto subject = cells(row, "subject");
        const auto metric = cells(row, "metric");
        if (!subject_type || !subject || !metric) continue;
        if (!metric->starts_with("health.") && !metric->starts_with("usage.") && !metric->starts_with("cost."))
            continue;
        if (!metric_subject_id(*subject_type, *subject, id)) continue;
        Element* element = find_element(state, id);
        if (element == nullptr) continue;
        set_property(state, *element, *metric, cells(row, "value").value_or(""));
    }
}

// The usage and health an element's measurements give.
template <class Map>
void finish_measurements(Map& properties, const Element& element, const CatalogRows& input) {
    if (element.kind == ElementKind::table && input.usage_days)
        model::write_usage_properties(properties, *input.usage_days);
    else model::set_last_used(properties);
    const auto state_value = properties.find(model::kHealthLastState);
    bool failed = false;
    if (state_value != properties.end()) {
        const std::string upper = base::to_upper(state_value->second);
        failed = upper == "ERROR" || upper == "TIMED_OUT" || upper == "FAILED";
    }
    std::uint32_t failures = 0;
    if (const auto count = properties.find(model::kHealthFailures); count != properties.end()) {
        std::string_view digits = count->second;
        if (digits.starts_with('+')) digits.remove_prefix(1);
        if (std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
            failures = parse_decimal<std::uint32_t>(digits).value_or(0);
    }
    const bool known = state_value != properties.end();
    if (failed) properties[std::string(model::kHealthStatus)] = "failed";
    else if (failures > 0) properties[std::string(model::kHealthStatus)] = "warning";
    else if (known) properties[std::string(model::kHealthStatus)] = "ok";
}

// At most how many entries the usage (reads, window, last use), the health and the source add.
constexpr std::size_t kFinishingEntries = 5;

constexpr std::string_view kDatabricksSource = "databricks";

// Every element's written properties over those it holds, its measurements' usage and health and
// its source, packed into its block at once.
void pack_properties(CatalogMapState& state, const CatalogRows& input) {
    state.property_writes.group(state.elements.size());
    for (Element& element : state.elements) {
        const auto writes = state.property_writes.of(state.elements.number_of(element));
        if (writes.empty()) {
            finish_measurements(element.properties, element, input);
            element.properties.insert_or_assign(model::kSource, kDatabricksSource);
            continue;
        }
        // Room for every entry at once: a list grown entry by entry left its shorter lists freed
        // between the blocks packed here.
        base::json::TextMap properties;
        properties.reserve(element.properties.size() + writes.size() + kFinishingEntries);
        for (const auto& [key, value] : element.properties) properties.insert_or_assign(std::string(key), std::string(value));
        for (const PropertyWrites::Write& write : writes)
            properties.insert_or_assign(std::string(state.property_writes.key(write)),
                                        std::string(state.property_writes.value(write)));
        finish_measurements(properties, element, input);
        properties.insert_or_assign(std::string(model::kSource), std::string(kDatabricksSource));
        element.properties = properties;
    }
}

// The merge tags as stale only what lies under these element ids.
std::vector<std::string> scope_ids(const std::set<std::string>& catalogs, const MapOptions& options) {
    std::vector<std::string> scope;
    if (options.catalogs.empty() && options.schemas.empty() && options.tables.empty()) {
        for (const std::string& catalog : catalogs) scope.push_back("uc:" + catalog);
        return scope;
    }
    for (const auto* list : {&options.catalogs, &options.schemas})
        for (const std::string& entry : *list) scope.push_back("uc:" + lower(base::trim_white_space(entry)));
    return scope;
}

std::string pending_key(RelKind kind, std::string_view source, std::string_view target) {
    std::string key = std::to_string(static_cast<int>(kind));
    key += '\x1f';
    key += source;
    key += '\x1f';
    key += target;
    return key;
}

// Backticks quote a part in Spark SQL and Python strings; the id is made of the bare name.
std::string normalize_code_table_name(std::string_view name) {
    std::string normal;
    bool first = true;
    for (std::string_view part : split_dots(name)) {
        std::string bare;
        for (char c : part)
            if (c != '`') bare += c;
        if (!first) normal += '.';
        first = false;
        normal += base::trim_white_space(bare);
    }
    return normal;
}

} // namespace

std::optional<std::string> ensure_uc_table(CatalogMapState& state, std::string_view name) {
    const Element* table = ensure_table(state, name);
    return table == nullptr ? std::nullopt : std::optional<std::string>(table->id);
}

void add_pending_relationship(CatalogMapState& state, RelKind kind, std::string_view source, std::string_view target,
                              std::string_view label) {
    if (source == target) return;
    if (!state.pending_keys.insert(pending_key(kind, source, target)).second) return;
    ImportRelationship& record = state.pending.emplace_back();
    record.kind = kind;
    record.source = std::string(source);
    record.target = std::string(target);
    record.label = std::string(label);
}

std::string_view entity_type_label(std::string_view entity_type) {
    if (entity_type == "JOB") return "Job";
    if (entity_type == "PIPELINE") return "Lakeflow pipeline";
    if (entity_type == "NOTEBOOK") return "Notebook";
    if (entity_type == "DBSQL_QUERY") return "SQL query";
    if (entity_type == "DASHBOARD_V3") return "Dashboard";
    if (entity_type == "DBSQL_DASHBOARD") return "Legacy dashboard";
    return "Process";
}

std::string entity_element(CatalogMapState& state, std::string_view entity_type, std::string_view entity_id,
                           std::optional<std::string_view> name, bool writes) {
    return add_entity_element(state, entity_type, entity_id, name, writes).id;
}

std::string workspace_object_element(CatalogMapState& state, const CodeFile& file) {
    std::string id = file.object_id ? "dbx:notebook:" + *file.object_id : "dbx:file:" + lower(file.path);
    const bool writes = !file.scan.lineage.targets.empty() || !file.scan.path_writes.empty();
    const auto slash = file.path.rfind('/');
    const std::string name = slash == std::string::npos ? file.path : file.path.substr(slash + 1);
    if (Element* existing = find_element(state, id)) {
        if (existing->name.size() > 8 && existing->name.starts_with("Notebook ")) existing->name = name;
        existing->properties[std::string(model::kDatabricksPath)] = file.path;
        if (writes) existing->kind = ElementKind::pipeline;
        return id;
    }
    Element element = model::new_element(id, writes ? ElementKind::pipeline : ElementKind::report, name);
    element.technology = file.path.ends_with(".py") ? "Databricks Python file" : "Databricks notebook";
    element.icon = "brand:databricks";
    element.properties[std::string(model::kDatabricksPath)] = file.path;
    element.properties[std::string(model::kIdentityDbxpath)] = workspace_path_key(file.path);
    (void)state.elements.try_add(std::move(element));
    return id;
}

std::string workspace_path_key(std::string_view path) {
    std::string key = lower(path);
    if (key.starts_with("/workspace")) key.erase(0, 10);
    while (key.ends_with(".py")) key.resize(key.size() - 3);
    return key;
}

std::string resolve_workspace_path(std::string_view base, std::string_view reference) {
    if (reference.starts_with('/')) {
        std::string path(reference);
        while (path.ends_with(".py")) path.resize(path.size() - 3);
        return path;
    }
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto slash = base.find('/', start);
        parts.push_back(base.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    parts.pop_back();
    start = 0;
    while (start <= reference.size()) {
        auto slash = reference.find('/', start);
        if (slash == std::string_view::npos) slash = reference.size();
        const std::string_view part = reference.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string path;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (index > 0) path += '/';
        path += parts[index];
    }
    return path;
}

void add_lineage_flow(CatalogMapState& state, const std::string& source, const std::string& target,
                      std::uint64_t events, std::string_view last_seen, std::optional<std::string_view> via) {
    const Element* from = state.elements.find(source);
    const Element* to = state.elements.find(target);
    if (from == nullptr || to == nullptr) return;
    record_flow(state.lineage_flows, state.elements.number_of(*from), state.elements.number_of(*to), events, last_seen,
                via);
}

void add_code_flow(CatalogMapState& state, const std::string& source, const std::string& target, std::string evidence) {
    const Element* from = state.elements.find(source);
    const Element* to = state.elements.find(target);
    if (from == nullptr || to == nullptr) return;
    record_code_flow(state.lineage_flows, state.elements.number_of(*from), state.elements.number_of(*to),
                     std::move(evidence));
}

KnownTables known_table_names(const CatalogMapState& state) {
    KnownTables known;
    for (const Element& element : state.elements) {
        if (!element.id.starts_with("uc:")) continue;
        const std::string_view name = std::string_view(element.id).substr(3);
        if (std::ranges::count(name, '.') != 2) continue;
        known[std::string(name.substr(name.rfind('.') + 1))].emplace_back(name);
    }
    // Each group in name order, whatever order the tables were made in.
    for (auto& [last_part, names] : known) std::ranges::sort(names);
    return known;
}

std::string qualify_table_name(const KnownTables& known, const std::optional<std::string>& default_catalog,
                               std::string_view name) {
    const std::string normal = lower(normalize_code_table_name(name));
    const auto dots = std::ranges::count(normal, '.');
    if (dots >= 2) return normal;
    const auto group = known.find(normal.substr(normal.rfind('.') + 1));
    if (group != known.end()) {
        const std::string suffix = "." + normal;
        const std::string* only = nullptr;
        std::size_t matches = 0;
        for (const std::string& table : group->second)
            if (table.ends_with(suffix) && ++matches == 1) only = &table;
        if (matches == 1) return *only;
    }
    const std::string catalog = default_catalog.value_or("unresolved");
    return dots == 1 ? fmt::format("{}.{}", catalog, normal) : fmt::format("{}.default.{}", catalog, normal);
}

namespace {

// When a run's list is made: as soon as the run ends, or later, from `TableColumns::pending`.
enum class Lists : std::uint8_t { as_runs_end, later };

// The runs of `rows` into `out`. With `later` every run's columns stay in one part of
// `out.pending`, each run's count in its `pending`.
void read_column_runs(const Rows& rows, TableColumns& out, Lists lists) {
    out.rows = rows.rows.size();
    std::vector<model::Column> reading;
    if (lists == Lists::later) reading.reserve(rows.rows.size());
    // Millions of rows: each column's place is looked up once, not once a cell.
    const auto at = [&rows](std::string_view name) { return connectors::column_index(rows.columns, name); };
    const auto catalog_at = at("table_catalog"), schema_at = at("table_schema"), table_at = at("table_name"),
               name_at = at("column_name"), position_at = at("ordinal_position"), full_type_at = at("full_data_type"),
               type_at = at("data_type"), comment_at = at("comment"), nullable_at = at("is_nullable"),
               partition_at = at("partition_index"), identity_at = at("is_identity"), generated_at = at("is_generated"),
               expression_at = at("generation_expression"), default_at = at("column_default");
    struct Names {
        std::string_view catalog, schema, table;
        bool operator==(const Names& other) const {
            return same_text(table, other.table) && same_text(schema, other.schema) &&
                   same_text(catalog, other.catalog);
        }
    };
    const auto position_of = [&](const OptionalCells& row) {
        std::int64_t position = std::numeric_limits<std::int64_t>::max();
        if (const auto text = cell_at(row, position_at))
            position = parse_decimal<std::int64_t>(*text).value_or(position);
        return position;
    };
    // Each row is read once, all its cells in their order, the way the rows lie in memory: a
    // first pass counting a table's rows by their names, then a second reading the rest of
    // each, found most of the second pass's cells gone from the cache. The run being read is
    // gathered in a short list that stays in the cache and handed to its table at its exact
    // size, so the table's list is still written once.
    std::optional<Names> reading_names;
    PooledCells pooled;
    std::size_t run_start = 0;
    const auto hand_over = [&] {
        if (!reading_names) return;
        if (lists == Lists::later) {
            out.runs.back().pending = reading.size() - run_start;
            run_start = reading.size();
            return;
        }
        std::vector<model::Column>& columns = out.runs.back().columns;
        columns.reserve(reading.size());
        std::ranges::move(reading, std::back_inserter(columns));
        reading.clear();
    };
    for (const OptionalCells& row : rows.rows) {
        // A row without a table or column name is skipped, and breaks no run.
        const auto catalog = cell_at(row, catalog_at);
        const auto schema = cell_at(row, schema_at);
        const auto table = cell_at(row, table_at);
        const auto name = cell_at(row, name_at);
        if (!catalog || !schema || !table || !name) continue;
        const Names names{*catalog, *schema, *table};
        const std::int64_t position = position_of(row);
        if (reading_names != names) {
            hand_over();
            reading_names = names;
            TableColumns::Run& started = out.runs.emplace_back();
            started.id = table_id(names.catalog, names.schema, names.table);
            started.first_position = position;
        }
        TableColumns::Run& run = out.runs.back();
        const auto index = static_cast<std::int64_t>(reading.size() - run_start);
        const bool follows = run.first_position <= std::numeric_limits<std::int64_t>::max() - index &&
                             position == run.first_position + index;
        if (run.positions.empty() && !follows)
            for (std::int64_t earlier = 0; earlier < index; ++earlier)
                run.positions.push_back(run.first_position + earlier);
        if (!run.positions.empty()) run.positions.push_back(position);
        model::Column& column = reading.emplace_back();
        // Pooled and stored straight from the cells, with no owned text made on the way.
        column.name = pooled(*name);
        column.data_type =
            pooled(cell_at(row, full_type_at).or_else([&] { return cell_at(row, type_at); }).value_or(""));
        column.description = cell_at(row, comment_at).value_or("");
        column.nullable = nullable_column(cell_at(row, nullable_at).value_or(""));
        if (const auto partition = cell_at(row, partition_at)) {
            const auto index_cell = parse_decimal<std::int64_t>(*partition);
            if (index_cell && *index_cell < std::numeric_limits<std::int64_t>::max())
                column.details["partition"] = std::to_string(*index_cell + 1);
        }
        if (base::ascii_equal_ignoring_case(cell_at(row, identity_at).value_or(""), "yes"))
            column.details["identity"] = "yes";
        if (base::ascii_equal_ignoring_case(cell_at(row, generated_at).value_or(""), "always"))
            column.details["generated"] = std::string(cell_at(row, expression_at).value_or(""));
        if (const auto fallback = cell_at(row, default_at)) column.details["default"] = std::string(*fallback);
    }
    hand_over();
    if (lists == Lists::later && !reading.empty()) out.pending.push_back(std::move(reading));
}

} // namespace

TableColumns read_table_columns(const Rows& rows) {
    TableColumns out;
    read_column_runs(rows, out, Lists::as_runs_end);
    return out;
}

TableColumns read_pending_table_columns(const Rows& rows) {
    TableColumns out;
    read_column_runs(rows, out, Lists::later);
    return out;
}

void list_pending_columns(TableColumns& columns) {
    auto part = columns.pending.begin();
    std::size_t at = 0;
    for (TableColumns::Run& run : columns.runs) {
        if (run.pending == 0) continue;
        // A run's columns lie in one part: the part of the rows it was read from.
        while (at == part->size()) {
            ++part;
            at = 0;
        }
        const auto from = part->begin() + static_cast<std::ptrdiff_t>(at);
        run.columns.reserve(run.columns.size() + run.pending);
        std::move(from, from + static_cast<std::ptrdiff_t>(run.pending), std::back_inserter(run.columns));
        at += run.pending;
        run.pending = 0;
    }
    columns.pending.clear();
}

void add_table_columns(TableColumns& into, TableColumns from) {
    into.rows += from.rows;
    into.pending.insert(into.pending.end(), std::make_move_iterator(from.pending.begin()),
                        std::make_move_iterator(from.pending.end()));
    if (into.runs.empty()) {
        into.runs = std::move(from.runs);
        return;
    }
    // A range insert grows the list by at least its own size: room reserved for exactly each
    // part copied every run before it again for every part, and a sync reads hundreds of parts.
    into.runs.insert(into.runs.end(), std::make_move_iterator(from.runs.begin()),
                     std::make_move_iterator(from.runs.end()));
}

void PropertyWrites::set(std::uint32_t element, std::string_view key, std::string_view value) {
    if (text_.size() + key.size() + value.size() > UINT32_MAX) throw std::length_error("properties too large");
    const auto begin = static_cast<std::uint32_t>(text_.size());
    text_.append(key).append(value);
    writes_.push_back({element, begin, static_cast<std::uint32_t>(key.size()),
                       static_cast<std::uint32_t>(begin + key.size()), static_cast<std::uint32_t>(value.size())});
}

void PropertyWrites::group(std::size_t element_count) {
    // By counting: the writes are many and the elements' numbers dense.
    starts_.assign(element_count + 1, 0);
    for (const Write& write : writes_) ++starts_[write.element + 1];
    std::partial_sum(starts_.begin(), starts_.end(), starts_.begin());
    std::vector<Write> grouped(writes_.size());
    std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
    for (const Write& write : writes_) grouped[next[write.element]++] = write;
    writes_ = std::move(grouped);
}

std::span<const PropertyWrites::Write> PropertyWrites::of(std::uint32_t element) const {
    if (element + 1 >= starts_.size()) return {};
    return std::span(writes_).subspan(starts_[element], starts_[element + 1] - starts_[element]);
}

merge::ImportResult map_unity_catalog(const CatalogRows& rows, const MapOptions& options) {
    return map_unity_catalog(rows, TableColumns{}, options);
}

merge::ImportResult map_unity_catalog(const CatalogRows& rows, TableColumns columns, const MapOptions& options) {
    CatalogMapState state;
    // Each table row makes a table, and its schema and catalog come with far fewer.
    state.elements.reserve(rows.table_rows.rows.size() + rows.table_rows.rows.size() / 8 + 64);
    read_table_rows(state, rows.table_rows);
    list_pending_columns(columns);
    add_table_columns(columns, read_table_columns(rows.column_rows));
    place_columns(state, std::move(columns));
    read_detail_rows(state, rows.column_detail_rows);
    KeyMap keys = read_key_rows(state, rows.key_rows);
    read_column_lineage_rows(state, rows.column_lineage_rows);
    LineageMembers members;
    read_table_lineage(state, rows, options, members);
    if (rows.jobs_data) {
        read_code_files(state, *rows.jobs_data, options);
        read_jobs(state, *rows.jobs_data);
    }
    const std::set<std::string> catalogs = run_catalogs(rows, options);
    const std::vector<bool> entity = entity_ends(state);
    RollupCounts counts = roll_up(state, entity);
    merge::ImportResult result;
    result.source = kDatabricksSource;
    result.scope_ids = scope_ids(catalogs, options);
    result.view_merge = merge::ViewMerge::keep;
    // Only what this run read can have gone: schedules come with the jobs, the measurements
    // with the metric rows (an offline import without a health file leaves them alone).
    if (rows.jobs_data) result.property_families.emplace_back(model::kSchedule);
    if (!rows.metric_rows.columns.empty())
        for (const char* family : {"health.", "usage.", "cost."}) result.property_families.emplace_back(family);
    if (options.create_views) result.views = make_views(state, catalogs, members, entity);
    read_metrics(state, rows);
    pack_properties(state, rows);

    const std::vector<std::uint32_t> order = state.elements.id_order();
    std::vector<std::uint32_t> rank(order.size());
    for (std::uint32_t place = 0; place < order.size(); ++place) rank[order[place]] = place;
    result.elements = state.elements.take_in_id_order(order);
    // Room for every record at once: growing the list part way took fresh pages for all of it
    // a second time.
    result.relationships.reserve(state.lineage_flows.size() + state.pending.size() + keys.size() + counts.size());
    state.lineage_flows.append_relationships(rank, result.elements, result.relationships);
    std::ranges::move(state.pending, std::back_inserter(result.relationships));
    std::ranges::move(key_relationships(std::move(keys)), std::back_inserter(result.relationships));
    std::ranges::move(rollup_relationships(std::move(counts)), std::back_inserter(result.relationships));
    return result;
}

} // namespace quav::core::databricks
