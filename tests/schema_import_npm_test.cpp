// Schema import beside npm's readers of the same texts: @dbml/core's parse of a DBML shop (and
// the PostgreSQL DDL it exports from it, read back as SQL), and js-yaml's reading of the
// OpenAPI and Swagger petstores (the JSON it makes, and the documents' own JSON copies, must
// import exactly as the YAML does), @apidevtools/swagger-parser's dereferenced schemas of every
// example of @readme/oas-examples, and Mermaid 11's own parser (in headless Chromium) over the
// flowchart examples of @mermaid-js/examples. The node scripts sit in tests/support/.
#include "base/json/parse.hpp"
#include "core/merge/merge_model.hpp"
#include "core/model/model.hpp"
#include "core/schema/mermaid_reader.hpp"
#include "core/schema/schema_import.hpp"
#include "support/schema_checks.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace quav::core::schema {
namespace {

namespace fs = std::filesystem;
using Set = std::set<std::string>;
using checks::lower;
using checks::read_file;
using checks::source_dir;



// The script's one line of JSON, or nothing when node or the package is missing.
std::optional<base::json::Value> node_json(const std::string& script, const std::vector<fs::path>& inputs = {}) {
    // Builds one shell command, runs it and parses the whole standard output as a single JSON
    // document. Callers get an empty optional both when the command fails and when its output is
    // not JSON, so they assert on the result before they use it.
    const fs::path root = source_dir();
    std::string command = "node " + (root / "tests/support" / script).string();
    // The single quotes keep a path with blanks together as one argument. The inputs go in vector
    // order, which callers rely on when they match answers to files by position.
    for (const auto& input : inputs) command += " '" + input.string() + "'";
    // Warnings and stack traces from node are thrown away, so a failed run brings no reason back.
    // That is why the callers' assertions name the likely missing package themselves.
    command += " 2>/dev/null";
    auto [ok, output] = checks::run_command(command);
    if (!ok) return std::nullopt;
    auto value = base::json::parse(output);
    if (!value) return std::nullopt;
    return std::move(*value);
}


using Shape = checks::SchemaShape;

// A one-to-one reference has no many side: its two ends in either order are the same line.
Set unordered(const Set& refs) {
    // The result is a set, so two references that differ just in direction become one entry here.
    // Compare it with another set that went through this function, never with raw "from>to"
    // strings.
    Set out;
    for (const auto& ref : refs) {
        const auto arrow = ref.find('>');
        const std::string a = ref.substr(0, arrow);
        const std::string b = ref.substr(arrow + 1);
        // Putting the smaller end first gives one spelling for both directions:
        // "orders.id>bills.order_id" and "bills.order_id>orders.id" both become
        // "bills.order_id|orders.id". The '|' marks the pair as having no direction left.
        out.insert(a < b ? a + "|" + b : b + "|" + a);
    }
    return out;
}

// The oracle's answer is turned into one expected shape, which is then used twice: against our
// reading of the DBML file, and against our reading of the PostgreSQL DDL that came back in the
// same answer. An error in building that shape therefore shows in both halves.
TEST(SchemaImportNpm, DbmlAgreesWithDbmlCoreAndItsPostgresExportReadsBackTheSame) {
    const fs::path file = source_dir() / "tests/fixtures/schema/shop.dbml";
    auto oracle = node_json("dbml_oracle.mjs", {file});
    ASSERT_TRUE(oracle) << "node or @dbml/core is missing (scripts/setup installs them)";
    // Filled by hand because this oracle reports columns as objects with flags. Its table set
    // stays empty and is not compared; a lost table shows through its missing columns instead.
    Shape expected;
    for (const auto& table : (*oracle)["tables"]) {
        const std::string schema = table["schema"].get<std::string>();
        // The key has to be spelled as shape_of spells it with TableNames::keyed. A table "Users"
        // with an empty schema gives "users", and "Orders" in schema "Shop" gives "shop.orders";
        // without the empty check the first would start with a stray dot.
        const std::string key = lower((schema.empty() ? "" : schema + ".") + table["name"].get<std::string>());
        for (const auto& column : table["columns"]) {
            const std::string id = key + "." + lower(column["name"].get<std::string>());
            expected.columns.insert(id);
            // The primary key flag and the not-null flag are taken separately. A key column enters
            // the not-null set when the oracle flags it so, not because it is a key.
            if (column["pk"].get<bool>()) expected.keys.insert(id);
            if (column["not_null"].get<bool>()) expected.not_null.insert(id);
        }
    }
    // References arrive already joined as "from>to", so lower-casing is all they need to match the
    // column ids built above.
    for (const auto& ref : (*oracle)["refs"]) expected.foreign.insert(lower(ref.get<std::string>()));
    // Without a floor, an oracle that reported no references would agree with a reader that found
    // none.
    ASSERT_GE(expected.foreign.size(), 5u);

    auto ours = read_schema(read_file(file), Format::dbml);
    ASSERT_TRUE(ours) << ours.error().text();
    const Shape read = checks::shape_of(*ours, checks::TableNames::keyed);
    EXPECT_EQ(read.columns, expected.columns);
    EXPECT_EQ(read.keys, expected.keys);
    EXPECT_EQ(read.not_null, expected.not_null);
    EXPECT_EQ(read.foreign, expected.foreign);

    // From here on the text under test is the DDL, while the expectations are still those of the
    // DBML. This also checks that what DBML says and what its SQL export says lead to the same
    // shape.
    const std::string exported = (*oracle)["postgres"].get<std::string>();
    // Checked on its own because the next call detects the format by itself; a wrong guess then
    // fails here by name and not as a puzzling read error.
    ASSERT_EQ(detect_schema_format(exported), Format::sql);
    auto read_back = read_schema(exported, Format::automatic);
    ASSERT_TRUE(read_back) << read_back.error().text();
    Shape back = checks::shape_of(*read_back, checks::TableNames::keyed);
    EXPECT_EQ(back.columns, expected.columns);
    EXPECT_EQ(back.keys, expected.keys);
    EXPECT_EQ(back.not_null, expected.not_null);
    // Direction was already compared on the DBML itself. In the DDL a one-to-one reference may be
    // declared from its other end, so both sets lose their direction before they are compared.
    EXPECT_EQ(unordered(back.foreign), unordered(expected.foreign));
}

// Three texts of the same API are imported: the YAML file, the JSON that js-yaml made from it, and
// the JSON copy shipped beside it. The first comparison tests our YAML reading against js-yaml's,
// the second against the published JSON.
TEST(SchemaImportNpm, PetstoreYamlImportsAsItsJsonDoes) {
    const fs::path examples = source_dir() / "node_modules/@readme/oas-examples";
    ASSERT_TRUE(fs::exists(examples)) << "@readme/oas-examples is missing (scripts/setup installs it)";
    for (const char* version : {"2.0", "3.0"}) {
        const fs::path yaml_file = examples / version / "yaml/petstore.yaml";
        const fs::path json_file = examples / version / "json/petstore.json";
        auto oracle = node_json("oas_oracle.mjs", {yaml_file});
        ASSERT_TRUE(oracle) << "js-yaml could not read " << yaml_file;
        const std::string yaml = read_file(yaml_file);
        ASSERT_EQ(detect_schema_format(yaml), Format::yaml) << version;
        // The title is the same in all three calls, so it cannot cause a difference between the
        // imports.
        auto from_yaml = import_schema_text(yaml, Format::automatic, "Petstore");
        auto from_js_yaml = import_schema_text((*oracle)["json"].get<std::string>(), Format::automatic, "Petstore");
        auto from_json = import_schema_text(read_file(json_file), Format::automatic, "Petstore");
        // All three are tested before any is dereferenced, since the comparisons below read
        // through each of them.
        ASSERT_TRUE(from_yaml && from_js_yaml && from_json) << version;
        EXPECT_EQ(*from_yaml, *from_js_yaml) << version;
        EXPECT_EQ(*from_yaml, *from_json) << version;
        // Names are gathered in vectors, not sets, so their order and repeats must match the
        // oracle's list too.
        std::vector<std::string> names;
        for (const auto& element : from_yaml->elements) names.push_back(element.name);
        std::vector<std::string> expected;
        for (const auto& name : (*oracle)["names"]) expected.push_back(name.get<std::string>());
        EXPECT_EQ(names, expected) << version;
        // Three imports that all lost their relationships would still be equal, so equality alone
        // does not prove that references were read.
        EXPECT_FALSE(from_yaml->relationships.empty()) << version;
    }
}

// swagger-parser resolves every $ref itself, so a property that is, once dereferenced, a named
// schema with properties (or an array of one) is a reference our reader must have made, in the
// same direction. Every example of the collection, the petstores' YAML too.
TEST(SchemaImportNpm, OasExamplesAgreeWithSwaggerParsersDereferencedSchemas) {
    const fs::path examples = source_dir() / "node_modules/@readme/oas-examples";
    ASSERT_TRUE(fs::exists(examples) && fs::exists(source_dir() / "node_modules/@apidevtools/swagger-parser"))
        << "@readme/oas-examples or @apidevtools/swagger-parser is missing (scripts/setup installs them)";
    // The two YAML files take the first two places, and the sort below leaves them there.
    std::vector<fs::path> files = {examples / "2.0/yaml/petstore.yaml", examples / "3.0/yaml/petstore.yaml"};
    for (const char* folder : {"2.0/json", "3.0/json", "3.1/json"}) {
        for (const auto& entry : fs::directory_iterator(examples / folder)) {
            if (entry.path().extension() == ".json") files.push_back(entry.path());
        }
    }
    // A directory iterator promises no order, so the JSON files are sorted to make runs
    // repeatable. Sorting has to happen before the list goes to the oracle, because answers are
    // matched to files by index.
    std::sort(files.begin() + 2, files.end());
    auto oracle = node_json("swagger_oracle.mjs", files);
    ASSERT_TRUE(oracle) << "swagger-parser did not answer";
    // Guards the shared index of the loop below: answer i belongs to files[i], and a missing
    // answer would shift all later ones onto the wrong file.
    ASSERT_EQ(oracle->size(), files.size());
    std::size_t compared = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string file = fs::relative(files[i], examples).string();
        const auto& found = (*oracle)[i];
        // The stem drops folder and extension, so this holds for the YAML petstores as well as for
        // a petstore.json in the JSON folders. These files get stricter checks than the rest.
        const bool petstore = files[i].stem() == "petstore";
        // A file that swagger-parser rejects gives nothing to compare with and is skipped, but a
        // petstore must not be among them.
        if (found.contains("error")) {
            EXPECT_FALSE(petstore) << file << ": " << found["error"].get<std::string>();
            continue;
        }
        const Shape expected = checks::oracle_shape(found);
        // Kept apart from the shape's foreign keys because these references end at a schema and
        // not at one of its columns, as in "pet.category>category".
        Set expected_refs;
        for (const auto& ref : found["refs"]) expected_refs.insert(lower(ref.get<std::string>()));
        if (petstore) {
            EXPECT_GE(expected.tables.size(), 4u) << file;
            EXPECT_GE(expected_refs.size(), 2u) << file;
        }

        auto ours = read_schema(read_file(files[i]), Format::automatic);
        // Our reader may turn a document down when the oracle found no tables in it either. If the
        // oracle did find some, the refusal is a failure.
        if (!ours) {
            EXPECT_TRUE(expected.tables.empty()) << file << ": " << ours.error().text();
            continue;
        }
        // Counts the files that both sides could read. Files skipped above do not count, so the
        // minimum after the loop keeps the test from passing on skips alone.
        ++compared;
        const Shape read = checks::shape_of(*ours, checks::TableNames::keyed);
        EXPECT_EQ(read.tables, expected.tables) << file;
        EXPECT_EQ(read.columns, expected.columns) << file;
        EXPECT_EQ(read.not_null, expected.not_null) << file;
        Set refs;
        // Both forms are brought to "owner.property>schema". A reference from table Pet, column
        // category, to Category gives "pet.category>category". An array property tags of Pet is
        // held as Tag pointing to Pet with the label "tags" and no columns, so the ends are
        // swapped back to give "pet.tags>tag".
        for (const auto& ref : ours->refs) {
            // An array of schemas is read as the many side pointing back, named by the property.
            refs.insert(lower(ref.from_columns.empty() ? ref.to_table + "." + ref.label + ">" + ref.from_table
                                                       : ref.from_table + "." + ref.from_columns.front() + ">" + ref.to_table));
        }
        EXPECT_EQ(refs, expected_refs) << file;
    }
    EXPECT_GT(compared, 20u);
}

// Nodes as "id|label", links as "from>to|label" (repeats kept): mermaid's flowchart database
// against our flowchart reader's elements and relationships, subgraphs aside.
TEST(SchemaImportNpm, MermaidFlowchartExamplesAgreeWithMermaidsParser) {
    const fs::path modules = source_dir() / "node_modules";
    ASSERT_TRUE(fs::exists(modules / "@mermaid-js/examples") && fs::exists(modules / "mermaid11") &&
                fs::exists("/usr/bin/chromium"))
        << "@mermaid-js/examples, mermaid 11 or Chromium is missing (scripts/setup installs them)";
    // No input paths are passed. The answer carries the source of each example beside mermaid's
    // parse of it, so both parsers are given the same text.
    auto oracle = node_json("mermaid_flowchart_oracle.mjs");
    ASSERT_TRUE(oracle) << "mermaid 11 could not read the flowchart examples";
    ASSERT_GE(oracle->size(), 4u);
    // A group id also starts with the node prefix, so the group test has to come first. Otherwise
    // "mermaid:g:one" would be taken for a node called "g:one".
    constexpr std::string_view group_prefix = "mermaid:g:";
    constexpr std::string_view node_prefix = "mermaid:";
    for (const auto& example : *oracle) {
        const std::string title = example["title"].get<std::string>();
        Set nodes;
        // A multiset, because two equal links between the same nodes are two links; a set would
        // hide a lost repeat.
        std::multiset<std::string> edges;
        for (const auto& vertex : example["vertices"]) {
            nodes.insert(vertex["id"].get<std::string>() + "|" + vertex["text"].get<std::string>());
        }
        for (const auto& edge : example["edges"]) {
            edges.insert(edge["start"].get<std::string>() + ">" + edge["end"].get<std::string>() + "|" + edge["text"].get<std::string>());
        }
        auto ours = read_mermaid_flowchart(example["code"].get<std::string>(), title);
        ASSERT_TRUE(ours) << title << ": " << ours.error().text();
        Set read_nodes;
        for (const auto& element : ours->elements) {
            if (element.id.starts_with(group_prefix)) continue;
            // Cutting by length turns "mermaid:A" into "A", the id mermaid reports. It relies on
            // the reader putting the prefix before the id, as nothing checks for it here.
            read_nodes.insert(element.id.substr(node_prefix.size()) + "|" + element.name);
        }
        std::multiset<std::string> read_edges;
        for (const auto& relationship : ours->relationships) {
            read_edges.insert(relationship.source.substr(node_prefix.size()) + ">" + relationship.target.substr(node_prefix.size()) + "|" +
                              relationship.label);
        }
        EXPECT_EQ(read_nodes, nodes) << title;
        EXPECT_EQ(read_edges, edges) << title;
    }
}

// Syntax mermaid itself draws, beyond the examples' (class shorthands, invisible links, link ids,
// named shapes, quoted subgraph titles, entity aliases, relationships in words): mermaid 11's and
// 12's parse of each diagram against ours. Flowcharts: nodes "id|label", drawn links
// "from>to|label", subgraphs "id|title", and a note for each kind of link left out. ER diagrams:
// entities "name:attributes" and relationships "a|b|label" (ends in either order).
TEST(SchemaImportNpm, MermaidSyntaxReadsAsMermaidDrawsIt) {
    const fs::path modules = source_dir() / "node_modules";
    ASSERT_TRUE(fs::exists(modules / "mermaid") && fs::exists(modules / "mermaid11") && fs::exists("/usr/bin/chromium"))
        << "mermaid 11, mermaid 12 or Chromium is missing (scripts/setup installs them)";
    const fs::path charts = source_dir() / "tests/fixtures/schema/mermaid_syntax/charts.json";
    auto oracle = node_json("mermaid_syntax_oracle.mjs", {charts});
    ASSERT_TRUE(oracle) << "mermaid could not read " << charts;
    const auto listed = base::json::parse(read_file(charts));
    ASSERT_TRUE(listed);
    // The oracle's answer holds titles and parses, so the text is looked up by title. Titles in
    // charts.json must be unique: a repeated one would overwrite the earlier text and make the
    // size check below fail.
    std::map<std::string, std::string> code;
    for (const auto& chart : *listed) code[chart["title"].get<std::string>()] = chart["code"].get<std::string>();
    constexpr std::string_view group_prefix = "mermaid:g:";
    constexpr std::string_view node_prefix = "mermaid:";
    // The answer is an object with one entry per mermaid version, and each entry lists the charts.
    // Our reader is run again for each version, so the same reading has to satisfy them all.
    for (const auto& [version, read] : oracle->items()) {
        ASSERT_EQ(read.size(), code.size()) << "mermaid " << version;
        for (const auto& chart : read) {
            const std::string title = chart["title"].get<std::string>();
            const std::string what = "mermaid " + version + ", " + title;
            const std::string& text = code.at(title);
            // The presence of "vertices" tells a flowchart from an ER diagram. The flowchart
            // branch ends with a continue, so the code after it handles ER charts.
            if (chart.contains("vertices")) {
                Set nodes, subgraphs;
                std::multiset<std::string> edges;
                std::size_t invisible = 0;
                for (const auto& vertex : chart["vertices"])
                    nodes.insert(vertex["id"].get<std::string>() + "|" + vertex["text"].get<std::string>());
                for (const auto& edge : chart["edges"]) {
                    // Links that are not drawn are counted and kept out of the expected edges. The
                    // count returns below in the note the reader must have written.
                    if (!edge["drawn"].get<bool>()) {
                        ++invisible;
                        continue;
                    }
                    edges.insert(edge["start"].get<std::string>() + ">" + edge["end"].get<std::string>() + "|" +
                                 edge["text"].get<std::string>());
                }
                for (const auto& subgraph : chart["subgraphs"])
                    subgraphs.insert(subgraph["id"].get<std::string>() + "|" + subgraph["title"].get<std::string>());
                std::vector<std::string> notes;
                auto ours = read_mermaid_flowchart(text, title, &notes);
                ASSERT_TRUE(ours) << what << ": " << ours.error().text();
                Set read_nodes, read_subgraphs;
                for (const auto& element : ours->elements) {
                    // The longer prefix is tested first and decides which one is cut off, so
                    // "mermaid:g:one" becomes subgraph "one" and "mermaid:A" becomes node "A".
                    if (element.id.starts_with(group_prefix))
                        read_subgraphs.insert(element.id.substr(group_prefix.size()) + "|" + element.name);
                    else
                        read_nodes.insert(element.id.substr(node_prefix.size()) + "|" + element.name);
                }
                std::multiset<std::string> read_edges;
                for (const auto& relationship : ours->relationships)
                    read_edges.insert(relationship.source.substr(node_prefix.size()) + ">" +
                                      relationship.target.substr(node_prefix.size()) + "|" + relationship.label);
                EXPECT_EQ(read_nodes, nodes) << what;
                EXPECT_EQ(read_edges, edges) << what;
                EXPECT_EQ(read_subgraphs, subgraphs) << what;
                // The notes are compared word for word and as a whole list. Two invisible links
                // must give one note starting "Left out 2 invisible link(s)", and a chart without
                // them must give no notes at all. A change to the reader's wording has to be made
                // here too.
                const std::vector<std::string> expected_notes =
                    invisible == 0 ? std::vector<std::string>{}
                                   : std::vector<std::string>{"Left out " + std::to_string(invisible) +
                                                              " invisible link(s) (~~~): they only place nodes in "
                                                              "the drawing."};
                EXPECT_EQ(notes, expected_notes) << what;
                continue;
            }
            Set entities, relationships;
            for (const auto& entity : chart["entities"]) {
                // An entity becomes one line, such as "CUSTOMER: id name", so attribute order and
                // letter case count. One without attributes is just "CUSTOMER:".
                std::string line = entity["name"].get<std::string>() + ":";
                for (const auto& attribute : entity["attributes"]) line += fmt::format(" {}", attribute.get<std::string>());
                entities.insert(line);
            }
            for (const auto& relationship : chart["relationships"]) {
                const std::string a = relationship["from"].get<std::string>();
                const std::string b = relationship["to"].get<std::string>();
                // The ends are sorted but the label stays last: from "ORDER" to "CUSTOMER" with
                // label "places" gives "CUSTOMER|ORDER|places". The reader's references are
                // spelled the same way below.
                relationships.insert((a < b ? a + "|" + b : b + "|" + a) + "|" + relationship["label"].get<std::string>());
            }
            // Unlike the flowchart reader, this one returns its tables and references directly,
            // with no success to test. The two comparisons at the end are what reveal a
            // misreading.
            const auto ours = read_mermaid_er(text);
            Set read_entities, read_relationships;
            for (const auto& table : ours.tables) {
                std::string line = table.name + ":";
                for (const auto& column : table.columns) line += fmt::format(" {}", std::string(column.name));
                read_entities.insert(line);
            }
            for (const auto& ref : ours.refs) {
                const std::string& a = ref.from_table;
                const std::string& b = ref.to_table;
                read_relationships.insert((a < b ? a + "|" + b : b + "|" + a) + "|" + ref.label);
            }
            EXPECT_EQ(read_entities, entities) << what;
            EXPECT_EQ(read_relationships, relationships) << what;
        }
    }
}

// What mermaid 11 draws, counted from its SVG, against what the import leaves in a model: every
// node shape (the slanted ones, the double circle, named shapes, markdown strings) one element
// of the drawn text, and every drawn line one relationship, parallel lines of different labels
// (flowchart and ER) included. Lines that repeat another's ends and label fold into one, and the
// import's notes count them.
TEST(SchemaImportNpm, MermaidImportKeepsWhatMermaidDraws) {
    const fs::path modules = source_dir() / "node_modules";
    ASSERT_TRUE(fs::exists(modules / "mermaid11") && fs::exists("/usr/bin/chromium"))
        << "mermaid 11 or Chromium is missing (scripts/setup installs them)";
    const fs::path charts = source_dir() / "tests/fixtures/schema/mermaid_drawn/charts.json";
    auto oracle = node_json("mermaid_drawn_oracle.mjs", {charts});
    ASSERT_TRUE(oracle) << "mermaid 11 could not draw " << charts;
    const auto listed = base::json::parse(read_file(charts));
    ASSERT_TRUE(listed);
    std::map<std::string, std::string> code;
    for (const auto& chart : *listed) code[chart["title"].get<std::string>()] = chart["code"].get<std::string>();
    ASSERT_EQ(oracle->size(), code.size());
    // Captures the number at the start of a folding note. The pattern follows the import's
    // wording, so if that changes, the notes no longer match and the line totals below come out
    // too small.
    const std::regex folded(R"(^(\d+) lines .* are one relationship)");
    for (const auto& chart : *oracle) {
        const std::string title = chart["title"].get<std::string>();
        // Node texts are kept with repeats, so two nodes showing the same text must give two
        // elements. Labels go into plain sets, because folded lines leave their shared label just
        // once in the model.
        std::multiset<std::string> drawn_nodes, read_nodes;
        Set drawn_labels, read_labels;
        for (const auto& node : chart["nodes"]) drawn_nodes.insert(node.get<std::string>());
        for (const auto& label : chart["labels"]) drawn_labels.insert(label.get<std::string>());
        SchemaTextAside aside;
        auto import = import_schema_text(code.at(title), Format::mermaid, title, &aside);
        ASSERT_TRUE(import) << title << ": " << import.error().text();
        // Merging into an empty model means that what is counted below comes from this import
        // alone. The import is moved into the merge and must not be read afterwards.
        model::Model model;
        ASSERT_TRUE(merge::merge_model(model, std::move(*import), {})) << title;
        // Groups are passed over because the drawn list being matched holds nodes.
        for (const auto& element : model.elements)
            if (element->kind != vocabulary::ElementKind::group) read_nodes.insert(std::string(element->name));
        // Starts from the relationships left in the model and adds back the folded lines. If 5
        // lines are drawn and 3 of them are alike, the model keeps 3 relationships and the note
        // says 3.
        std::size_t lines = model.relationships.size();
        for (const auto& relationship : model.relationships) read_labels.insert(std::string(relationship->label));
        for (const auto& note : aside.notes) {
            std::smatch match;
            // One of the folded lines is already counted as the relationship that remains, hence
            // the minus one: in the example above 3 + (3 - 1) gives the 5 drawn lines. Notes about
            // other things do not match and add nothing.
            if (std::regex_search(note, match, folded)) lines += std::stoul(match[1].str()) - 1;
        }
        EXPECT_EQ(read_nodes, drawn_nodes) << title;
        EXPECT_EQ(lines, chart["lines"].get<std::size_t>()) << title;
        EXPECT_EQ(read_labels, drawn_labels) << title;
    }
}

} // namespace
} // namespace quav::core::schema
