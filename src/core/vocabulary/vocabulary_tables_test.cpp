// The built-in tables and the catalogue reply checked against tables kept as fixtures
// (tests/fixtures/vocabulary, extracted by scripts/extract-vocabulary and never generated from
// this code). Any drift in a name, label, verb, flag, colour, order or key order shows up here,
// and the expected catalogue text is built from the fixtures alone.
#include "base/json/writer.hpp"
#include "core/vocabulary/catalog.hpp"
#include "core/vocabulary/direction.hpp"
#include "core/vocabulary/domain.hpp"
#include "core/vocabulary/element_kind.hpp"
#include "core/vocabulary/palette.hpp"
#include "core/vocabulary/rel_kind.hpp"
#include "core/vocabulary/shape.hpp"
#include "core/vocabulary/viewpoint.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace quav::core::vocabulary {
namespace {

using Row = std::map<std::string, std::string>;

// Keeps empty parts, including a last one, so that cells stay in line with their columns. An empty
// text gives no parts at all.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    // getline reports no part after a final separator. For "a,b," the loop yields a and b, and
    // this line adds the empty third part; without it a row whose last cell is empty would come
    // out one cell short.
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

// A TSV fixture whose first line names the columns.
std::vector<Row> fixture(const std::string& file) {
    const std::string path = std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/vocabulary/" + file;
    std::ifstream in(path);
    // Not fatal here, since the function returns a value. An unreadable file leads to an empty
    // list, which the callers' row counts then reject.
    EXPECT_TRUE(in.good()) << "cannot open " << path;
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> header = split(line, '\t');
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const std::vector<std::string> cells = split(line, '\t');
        EXPECT_EQ(cells.size(), header.size()) << file << ": " << line;
        Row row;
        // Stops at the shorter of the two, so a malformed row is not read out of bounds. A column
        // left out this way makes a later row.at() throw, which also fails the test.
        for (std::size_t i = 0; i < header.size() && i < cells.size(); ++i) row[header[i]] = cells[i];
        rows.push_back(std::move(row));
    }
    return rows;
}

// Joins with a bare comma, the form the fixtures use in their kinds column, so one string
// comparison checks both membership and order. An empty list gives an empty string.
template <class E>
std::string joined(std::span<const E> values) {
    std::string out;
    for (const E& v : values) {
        if (!out.empty()) out += ',';
        out += name(v);
    }
    return out;
}

TEST(VocabularyTables, ElementKindsMatchTheFixture) {
    const auto rows = fixture("element_kinds.tsv");
    // Fatal, because the loop uses the row number to index the kinds. Pairing them by position is
    // what makes a changed order fail, even when each single entry is still right.
    ASSERT_EQ(rows.size(), all_element_kinds().size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.at("name"));
        const ElementKind kind = all_element_kinds()[i];
        const KindDescriptor& d = kind_descriptor(kind);
        EXPECT_EQ(std::to_string(i), row.at("index"));
        EXPECT_EQ(name(kind), row.at("name"));
        EXPECT_EQ(d.label, row.at("label"));
        EXPECT_EQ(name(d.domain), row.at("domain"));
        EXPECT_EQ(name(d.shape), row.at("shape"));
        EXPECT_EQ(d.badge, row.at("badge"));
        EXPECT_EQ(d.description, row.at("description"));
    }
}

TEST(VocabularyTables, RelationshipKindsMatchTheFixture) {
    const auto rows = fixture("rel_kinds.tsv");
    ASSERT_EQ(rows.size(), all_rel_kinds().size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.at("name"));
        const RelKind kind = all_rel_kinds()[i];
        const RelKindDescriptor& d = rel_kind_descriptor(kind);
        EXPECT_EQ(std::to_string(i), row.at("index"));
        EXPECT_EQ(name(kind), row.at("name"));
        EXPECT_EQ(d.label, row.at("label"));
        EXPECT_EQ(d.verb, row.at("verb"));
        // The fixture holds the flag as a word, so the bool is turned into the same word before
        // comparing.
        EXPECT_EQ(d.dashed ? "true" : "false", row.at("dashed"));
        EXPECT_EQ(d.description, row.at("description"));
    }
}

TEST(VocabularyTables, ViewpointsMatchTheFixture) {
    const auto rows = fixture("viewpoints.tsv");
    ASSERT_EQ(rows.size(), all_viewpoints().size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.at("name"));
        const Viewpoint viewpoint = all_viewpoints()[i];
        const ViewpointDescriptor& d = viewpoint_descriptor(viewpoint);
        EXPECT_EQ(std::to_string(i), row.at("index"));
        EXPECT_EQ(name(viewpoint), row.at("name"));
        EXPECT_EQ(d.label, row.at("label"));
        EXPECT_EQ(name(d.direction), row.at("direction"));
        EXPECT_EQ(name(d.default_rel), row.at("default_relationship"));
        // For sequence and custom, whose kinds are empty, this expects an empty cell.
        EXPECT_EQ(joined(d.kinds), row.at("kinds"));
        EXPECT_EQ(d.description, row.at("description"));
    }
}

TEST(VocabularyTables, DomainsPaletteShapesAndDirectionsMatchTheFixtures) {
    const auto domains = fixture("domains.tsv");
    ASSERT_EQ(domains.size(), all_domains().size());
    for (std::size_t i = 0; i < domains.size(); ++i) {
        const Row& row = domains[i];
        SCOPED_TRACE(row.at("name"));
        const Domain domain = all_domains()[i];
        const DomainDescriptor& d = domain_descriptor(domain);
        EXPECT_EQ(name(domain), row.at("name"));
        EXPECT_EQ(d.label, row.at("label"));
        EXPECT_EQ(d.token, row.at("token"));
        EXPECT_EQ(d.color, row.at("colour"));
        // The descriptor's colour and the one reached through the palette are both held to the
        // same cell, so the two cannot drift apart.
        EXPECT_EQ(palette_color(domain), row.at("colour"));
        // The domain table lists its kinds on its own; it must agree with each kind's domain.
        std::vector<ElementKind> members;
        for (ElementKind kind : all_element_kinds()) {
            if (domain_of(kind) == domain) members.push_back(kind);
        }
        // The span is spelled out because template deduction does not convert a vector to a span.
        // The members were gathered in the kinds' declared order, so the cell must list them in
        // that order too.
        EXPECT_EQ(joined(std::span<const ElementKind>(members)), row.at("kinds"));
    }

    const auto palette = fixture("palette.tsv");
    ASSERT_EQ(palette.size(), all_palette_tokens().size());
    for (std::size_t i = 0; i < palette.size(); ++i) {
        EXPECT_EQ(name(all_palette_tokens()[i]), palette[i].at("token"));
        EXPECT_EQ(hex_color(all_palette_tokens()[i]), palette[i].at("colour"));
    }

    const auto shapes = fixture("shapes.tsv");
    ASSERT_EQ(shapes.size(), all_shapes().size());
    for (std::size_t i = 0; i < shapes.size(); ++i) EXPECT_EQ(name(all_shapes()[i]), shapes[i].at("name"));

    const auto directions = fixture("directions.tsv");
    const auto direction_names = json_variant_names(static_cast<const Direction*>(nullptr));
    ASSERT_EQ(directions.size(), direction_names.size());
    for (std::size_t i = 0; i < directions.size(); ++i) EXPECT_EQ(direction_names[i], directions[i].at("name"));
}

// ---- the catalogue, rebuilt from the fixtures alone -----------------------------------------------

struct RecordForm {
    // The fixture with a record's rows and the JSON keys to write for each row. The keys start
    // empty and are filled in by expected_catalog.
    std::string fixture_file;
    std::vector<std::string> keys;
};

// Where a JSON key's value sits in a fixture row: the column of the same name, else one of these.
std::string column_for(const Row& row, const std::string& key) {
    // A column of the same name wins over the alias. So "domain" reads the domain column in a
    // kind's row, and falls back to "name" only in a row without such a column. A key found in
    // neither place makes at() throw.
    if (row.contains(key)) return key;
    static const std::map<std::string, std::string> aliases{{"kind", "name"},
                                                            {"viewpoint", "name"},
                                                            {"domain", "name"},
                                                            {"default_rel", "default_relationship"},
                                                            {"color", "colour"}};
    return aliases.at(key);
}

// Writes the members in the order of keys, not in the order of the map or the columns, so a change
// in the reply's key order shows as a difference.
void write_descriptor(base::json::Writer& writer, const Row& row, const std::vector<std::string>& keys) {
    writer.begin_object();
    for (const std::string& key : keys) {
        const std::string& cell = row.at(column_for(row, key));
        writer.key(key);
        // The one list among the members: a comma-separated cell becomes an array of strings, and
        // an empty cell still becomes an empty array, not a missing key.
        if (key == "kinds") {
            writer.begin_array();
            if (!cell.empty()) {
                for (const std::string& kind : split(cell, ',')) writer.string(kind);
            }
            writer.end_array();
        } else if (key == "dashed") {
            // Any other word would be written as false without notice, so it is reported here.
            EXPECT_TRUE(cell == "true" || cell == "false") << cell;
            writer.boolean(cell == "true");
        } else {
            writer.string(cell);
        }
    }
    writer.end_object();
}

// Builds the reply from the fixtures and adds to float_members the exact text of each float
// member, which the caller looks for on its own.
std::string expected_catalog(std::vector<std::string>& float_members) {
    std::map<std::string, RecordForm> forms{
        {"DomainDescriptor", {"domains.tsv", {}}},
        {"KindDescriptor", {"element_kinds.tsv", {}}},
        {"RelKindDescriptor", {"rel_kinds.tsv", {}}},
        {"ViewpointDescriptor", {"viewpoints.tsv", {}}},
    };
    // A record name outside the four above makes at() throw. The next line covers the opposite
    // case, a record without keys, which would otherwise be written as empty objects.
    for (const Row& row : fixture("json_keys.tsv")) forms.at(row.at("record")).keys = split(row.at("keys"), ',');
    for (const auto& [record, form] : forms) EXPECT_FALSE(form.keys.empty()) << record;

    base::json::Writer writer(base::json::Layout::compact);
    writer.begin_object();
    for (const Row& field : fixture("catalog_fields.tsv")) {
        const std::string& key = field.at("field");
        const std::string& type = field.at("type");
        const std::string& value = field.at("value");
        writer.key(key);
        if (type.starts_with("list of ")) {
            // The prefix "list of " is eight characters long, so "list of KindDescriptor" leaves
            // KindDescriptor, the key into forms.
            const RecordForm& form = forms.at(type.substr(8));
            const auto rows = fixture(form.fixture_file);
            // "the 10 domains in domain order": the count the list must have.
            const std::size_t digits = value.find_first_of("0123456789");
            EXPECT_NE(digits, std::string::npos) << value;
            if (digits != std::string::npos) {
                // stoul stops at the first character that is not a digit, so the words after the
                // number do no harm: "10 domains in domain order" gives 10.
                EXPECT_EQ(rows.size(), std::stoul(value.substr(digits))) << key;
            }
            writer.begin_array();
            for (const Row& row : rows) write_descriptor(writer, row, form.keys);
            writer.end_array();
        } else if (type.find("float") != std::string::npos) {
            writer.number(std::strtod(value.c_str(), nullptr));
            // Keeps the fixture's own spelling of the number beside the one the writer produces
            // from the parsed double.
            float_members.push_back("\"" + key + "\":" + value);
        } else if (type.find("unsigned") != std::string::npos) {
            // Passed on as an unsigned 64-bit integer and not as a double, unlike the float
            // branch.
            writer.number(static_cast<std::uint64_t>(std::stoull(value)));
        } else {
            ADD_FAILURE() << "no writer for type " << type;
        }
    }
    writer.end_object();
    return writer.take();
}

TEST(VocabularyTables, CatalogueReplyIsExactlyTheFixturesWritten) {
    std::vector<std::string> float_members;
    const std::string expected = expected_catalog(float_members);
    const std::string& actual = vocabulary_catalog_json();
    if (expected != actual) {
        std::size_t at = 0;
        while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
        // Shows up to 80 bytes before the difference: at byte 200 the excerpt starts at 120, at
        // byte 30 it starts at 0. The start never lies beyond the end of either text, so substr
        // does not throw even when one text is a prefix of the other.
        const std::size_t from = at < 80 ? 0 : at - 80;
        ADD_FAILURE() << "first difference at byte " << at << "\nexpected: ..." << expected.substr(from, 160)
                      << "\nactual:   ..." << actual.substr(from, 160);
    }
    // The sizes are written as floats ("200.0"), never as bare integers.
    ASSERT_EQ(float_members.size(), 6U);
    // The expected text got its floats from the Writer, so equality alone would not settle how
    // they are spelled. These strings come straight from the fixture cells.
    for (const std::string& member : float_members) EXPECT_NE(actual.find(member), std::string::npos) << member;
}

} // namespace
} // namespace quav::core::vocabulary
