// Every reader that follows names or nesting in a file from elsewhere, given a chain far deeper
// than any file a person writes: each must answer (its result, or a refusal in words), neither
// ending the program on its stack nor reading the chain again from every link of it. How the
// time grows with the chain is measured in the nesting benchmark; here each depth is one that
// ended the program, or did not end at all, before.
#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "core/api/api_description.hpp"
#include "core/dbt/dbt_artifacts.hpp"
#include "core/interchange/drawio_reader.hpp"
#include "core/interchange/plantuml_import.hpp"
#include "core/interchange/structurizr_import.hpp"
#include "core/model/column_constraints.hpp"
#include "core/schema/schema_import.hpp"
#include "core/schema/yaml_value.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace quav {
namespace {

namespace api = core::api;
namespace interchange = core::interchange;
namespace model = core::model;
namespace schema = core::schema;

// Many expected answers are computed from this, but the ring case below spells out 49999 and 50000
// in its text, so a new value must be written there too. The limits in other answers (16 calls, 64
// blocks, 256 levels) belong to the readers and do not move with it.
constexpr int kDepth = 50'000;

// S0 → S1 → … → S<depth>, each only `link` around a "$ref" to the next, the last an object
// of two properties; under `prefix` ("#/components/schemas/", "#/definitions/").
std::string chain_of_refs(int depth, std::string_view prefix, std::string_view open, std::string_view close) {
    // Gives the members without braces round them, for the caller to wrap. With depth 1, "{" and
    // "}" the text is "S0": {"$ref": "#/definitions/S1"}, then "S1" with the two properties. So
    // depth links make depth + 1 definitions, and open and close have to balance each other round
    // the reference.
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += fmt::format(R"("S{0}": {2}"$ref": "{1}S{3}"{4}, )", i, prefix, open, i + 1, close);
    text += fmt::format(R"("S{}": {{"type": "object", "properties": {{"id": {{"type": "integer"}}, )"
                        R"("name": {{"type": "string"}}}}}})",
                        depth);
    return text;
}

// The three closing braces end schemas, components and the document. The title matters: api_answer
// looks models up under api:deep.
std::string openapi(const std::string& schemas) {
    return R"({"openapi": "3.0.0", "info": {"title": "Deep"}, "paths": {}, "components": {"schemas": {)" + schemas +
           "}}}";
}

// The columns of one API data model, and the notes, as one text.
std::string api_answer(const std::string& text, std::string_view model) {
    const auto document = api::sniff_api_document(text);
    if (!document) return "not read as an API description";
    std::vector<std::string> notes;
    const auto result = api::import_openapi(*document, "", {}, &notes);
    // One element is not a schema's model and is taken off the count: 50,001 schemas give 50,002
    // elements and the answer "50001 models".
    std::string answer = fmt::format("{} models", result.elements.size() - 1);
    const auto found = std::ranges::find(result.elements, api::api_model_id("api:deep", model), &model::Element::id);
    // A model that is missing leaves out the "; S0:" part, while one found without columns gives
    // "; S0:" and nothing after it, so the two cannot be confused.
    if (found != result.elements.end()) {
        answer += fmt::format("; {}:", model);
        for (const auto& column : found->columns) answer += " " + std::string(column.name);
    }
    // Cut at the first colon, or kept whole when there is none, as find then gives npos.
    for (const auto& note : notes) answer += "; " + note.substr(0, note.find(':'));
    return answer;
}

// The columns of one table of a schema import, and the notes.
std::string schema_answer(const std::string& text, schema::Format format, std::string_view table) {
    // The counterpart for schema imports: a refusal becomes the answer itself, so that it is
    // compared like a result. Tables are matched by name, and the count takes in every element,
    // with none taken off as in api_answer.
    const auto imported = schema::import_schema_text_with_notes(text, format, "deep");
    if (!imported) return model::fmt_core_error(imported.error());
    std::string answer = fmt::format("{} tables", imported->import.elements.size());
    for (const auto& element : imported->import.elements) {
        if (element.name != table) continue;
        answer += fmt::format("; {}:", table);
        for (const auto& column : element.columns) answer += " " + std::string(column.name);
    }
    for (const auto& note : imported->notes) answer += "; " + note.substr(0, note.find(':'));
    return answer;
}

// The elements of a diagram import, and the first words of its warnings.
std::string diagram_answer(const model::CoreResult<interchange::DiagramImport>& imported) {
    if (!imported) return model::fmt_core_error(imported.error());
    std::size_t elements = 0;
    for (const auto& diagram : imported->diagrams) elements += diagram.elements.size();
    std::string answer = fmt::format("{} elements", elements);
    // Warnings that begin with "Read " are passed over, so a file read whole answers with its
    // count alone.
    for (const auto& warning : imported->warnings)
        if (!warning.starts_with("Read ")) answer += "; " + warning.substr(0, warning.find(':'));
    return answer;
}

TEST(DeepReferences, EveryChainOfReferencesIsAnswered) {
    // The answer is a function, so each case builds its large text when its turn comes and frees
    // it before the next; the expected strings are made at once with the table.
    struct Case {
        const char* what;
        std::function<std::string()> answer;
        std::string expected;
    };
    // id and name are properties of the last definition alone, so S0 can show them just by
    // following the whole chain.
    const std::string two = "S0: id name";
    const std::vector<Case> cases{
        {"OpenAPI: schemas that are each only a $ref to the next",
         [] { return api_answer(openapi(chain_of_refs(kDepth, "#/components/schemas/", "{", "}")), "S0"); },
         fmt::format("{} models; {}", kDepth + 1, two)},
        {"OpenAPI: schemas that are each an allOf of the next",
         [] {
             // With allOf a link reads {"allOf": [{"$ref": "..."}]}, and S0 still has the far
             // end's properties as its own.
             return api_answer(openapi(chain_of_refs(kDepth, "#/components/schemas/", R"({"allOf": [{)", "}]}")), "S0");
         },
         fmt::format("{} models; {}", kDepth + 1, two)},
        {"OpenAPI: schemas that are each an anyOf of the next, which composition does not follow",
         [] {
             // Nothing comes after "S0:", yet all 50,001 schemas count as models: alternatives are
             // not merged into columns.
             return api_answer(openapi(chain_of_refs(kDepth, "#/components/schemas/", R"({"anyOf": [{)", "}]}")), "S0");
         },
         fmt::format("{} models; S0:", kDepth + 1)},
        {"OpenAPI: a ring of $refs, each schema composing to the whole ring",
         [] {
             // The modulo sends S49999 back to S0, so no schema has an end and none gets a column.
             std::string schemas;
             for (int i = 0; i < kDepth; ++i)
                 schemas += fmt::format(R"({}"S{}": {{"$ref": "#/components/schemas/S{}"}})", i ? ", " : "", i,
                                        (i + 1) % kDepth);
             // One way round takes 50,000 steps, so the limit of 1,000,000 is reached after 20
             // schemas, and that is where the 20 cycles come from. Without a limit shared by the
             // whole import, 50,000 schemas would take 2.5 billion steps.
             return api_answer(openapi(schemas), "S0");
         },
         fmt::format(
             "{} models; S0:; 20 $ref cycle(s) lead back to a definition already being read (S0 → S1 → S2 → "
             "S3 → … → S49999 → S0 (50000 definitions); S1 → S2 → S3 → S4 → … → S0 → S1 (50000 definitions); "
             "S2 → S3 → S4 → S5 → … → S1 → S2 (50000 definitions); S3 → S4 → S5 → S6 → … → S2 → S3 (50000 "
             "definitions); S4 → S5 → S6 → S7 → … → S3 → S4 (50000 definitions); …); Stopped following $ref and "
             "allOf after 1,000,000 steps",
             kDepth)},
        {"Swagger: definitions that are each only a $ref to the next",
         [] {
             return api_answer(R"({"swagger": "2.0", "info": {"title": "Deep"}, "paths": {}, "definitions": {)" +
                                   chain_of_refs(kDepth, "#/definitions/", "{", "}") + "}}",
                               "S0");
         },
         fmt::format("{} models; {}", kDepth + 1, two)},
        {"OpenAPI in YAML: schemas that are each only a $ref to the next",
         [] {
             std::string text = "openapi: 3.0.0\ninfo: {title: Deep}\npaths: {}\ncomponents:\n  schemas:\n";
             // The reference is quoted because a # after a space starts a comment in YAML. Doubled
             // braces are one brace each to fmt.
             for (int i = 0; i < kDepth; ++i)
                 text += fmt::format("    S{}: {{$ref: '#/components/schemas/S{}'}}\n", i, i + 1);
             text +=
                 fmt::format("    S{}: {{properties: {{id: {{type: integer}}, name: {{type: string}}}}}}\n", kDepth);
             return api_answer(text, "S0");
         },
         fmt::format("{} models; {}", kDepth + 1, two)},
        {"OpenAPI: schemas that are each a oneOf of the next, which composition does not follow",
         [] {
             return api_answer(openapi(chain_of_refs(kDepth, "#/components/schemas/", R"({"oneOf": [{)", "}]}")), "S0");
         },
         fmt::format("{} models; S0:", kDepth + 1)},
        {"OpenAPI: schemas that are each an array of the next",
         [] {
             return api_answer(
                 openapi(chain_of_refs(kDepth, "#/components/schemas/", R"({"type": "array", "items": {)", "}}")),
                 "S0");
         },
         fmt::format("{} models; S0:", kDepth + 1)},
        {"OpenAPI: schemas whose one property is the next",
         [] {
             // Each link has one column, next, and the following schema stays a model of its own:
             // the chain must not be unfolded into S0's columns.
             return api_answer(openapi(chain_of_refs(kDepth, "#/components/schemas/",
                                                     R"({"type": "object", "properties": {"next": {)", "}}}")),
                               "S0");
         },
         fmt::format("{} models; S0: next", kDepth + 1)},
        {"OpenAPI: a description nested as deep as its text is long",
         [] {
             // The text before the brackets is 37 characters long and opens two objects, so column
             // 163 is the 126th bracket, nesting level 128. That is where the parser gives up, far
             // before the 100,000th.
             const std::string text = R"({"openapi": "3.0.0", "paths": {"/a": )" + std::string(100'000, '[') +
                                      std::string(100'000, ']') + "}}";
             if (api::sniff_api_document(text)) return std::string("read");
             return api::api_document_refusal(text, "not an API description");
         },
         "not an API description: not valid JSON: recursion limit exceeded at line 1 column 163"},
        {"JSON Schema: definitions that are each only a $ref to the next",
         [] {
             return schema_answer("{\"definitions\": {" + chain_of_refs(kDepth, "#/definitions/", "{", "}") + "}}",
                                  schema::Format::json, "S0");
         },
         fmt::format("{} tables; {}", kDepth + 1, two)},
        {"JSON Schema in YAML: $defs that are each an allOf of the next",
         [] {
             // Block style, where each allOf is a list of one item and the last definition has the
             // properties.
             std::string text = "$defs:\n";
             for (int i = 0; i < kDepth; ++i)
                 text += fmt::format("  S{}:\n    allOf:\n      - $ref: '#/$defs/S{}'\n", i, i + 1);
             text += fmt::format("  S{}:\n    properties:\n      id: {{type: integer}}\n      name: {{type: string}}\n",
                                 kDepth);
             return schema_answer(text, schema::Format::yaml, "S0");
         },
         fmt::format("{} tables; {}", kDepth + 1, two)},
        {"SQL: domains each made of the one before, one table's columns each of one of them, another's of the last",
         [] {
             // d0 is an integer, d1 is made of d0 and so on; column c2 needs the three statements
             // of d0, d1 and d2. Read anew for each column, the chains of t would add up to
             // 1,250,025,000 steps, while a list shared by the table holds 50,000.
             std::string text = "CREATE DOMAIN d0 AS integer;\n";
             for (int i = 1; i < kDepth; ++i) text += fmt::format("CREATE DOMAIN d{} AS d{};\n", i, i - 1);
             text += "CREATE TABLE t (\n";
             for (int i = 0; i < kDepth; ++i) text += fmt::format("  c{} d{}{}\n", i, i, i + 1 < kDepth ? "," : "");
             text += fmt::format(");\nCREATE TABLE u (last d{});\n", kDepth - 1);
             const auto imported = schema::import_schema_text_with_notes(text, schema::Format::sql, "deep");
             if (!imported) return model::fmt_core_error(imported.error());
             std::string answer;
             for (const auto& table : imported->import.elements) {
                 // The property holds one CREATE DOMAIN to a line, so line breaks plus one give
                 // the number of types, and the first line must be d0, on which the rest build.
                 // Table u has one column but needs all 50,000.
                 const auto found = table.properties.find(model::kSqlTypes);
                 const std::string_view types = found == table.properties.end() ? "" : found->second.view();
                 answer += fmt::format("{}: {} columns, {} types from {}; ", table.name, table.columns.size(),
                                       std::ranges::count(types, '\n') + 1, types.substr(0, types.find('\n')));
             }
             return answer;
         },
         fmt::format("t: {0} columns, {0} types from CREATE DOMAIN d0 AS integer; u: 1 columns, {0} types from "
                     "CREATE DOMAIN d0 AS integer; ",
                     kDepth)},
        {"dbt: models each built from the one before",
         [] {
             // m0 depends on nothing and every later model on the one before, hence 49,999
             // relationships for 50,000 models.
             std::string nodes;
             for (int i = 0; i < kDepth; ++i)
                 nodes += fmt::format(R"({}"model.deep.m{}": {{"resource_type": "model", "name": "m{}", )"
                                      R"("database": "db", "schema": "s", "package_name": "deep", )"
                                      R"("depends_on": {{"nodes": [{}]}}}})",
                                      i ? ", " : "", i, i, i ? fmt::format(R"("model.deep.m{}")", i - 1) : "");
             const auto manifest =
                 base::json::parse(R"({"metadata": {"adapter_type": "postgres"}, "nodes": {)" + nodes + "}}");
             if (!manifest) return manifest.error().message;
             const auto result = core::dbt::read_dbt_manifest(*manifest, nullptr, {});
             return fmt::format("{} elements, {} relationships", result.elements.size(), result.relationships.size());
         },
         // The models, and the server, database and schema that hold them.
         fmt::format("{} elements, {} relationships", kDepth + 3, kDepth - 1)},
        {"YAML: anchors that each hold an alias of the one before",
         [] {
             // The text itself is shallow, with no more than two levels to a line; depth comes
             // from the aliases, as a49999 holds a49998 and so on down to a0. A limit on nesting
             // in the text alone would not see it.
             std::string text = "a0: &a0 {id: int}\n";
             for (int i = 1; i < kDepth; ++i) text += fmt::format("a{0}: &a{0} {{inner: *a{1}}}\n", i, i - 1);
             const auto value = schema::parse_yaml_value(text);
             return value ? std::string("read") : model::fmt_core_error(value.error());
         },
         "recursion limit exceeded"},
        {"YAML: block sequences each inside the one before, on one line",
         [] {
             // "- - - x" is three sequences, each inside the one before, so a single line gives
             // 50,000 levels without any indentation.
             std::string text;
             for (int i = 0; i < kDepth; ++i) text += "- ";
             const auto value = schema::parse_yaml_value(text + "x\n");
             return value ? std::string("read") : model::fmt_core_error(value.error());
         },
         "recursion limit exceeded"},
        {"YAML: flow sequences each inside the one before",
         [] {
             const auto value = schema::parse_yaml_value(std::string(kDepth, '[') + std::string(kDepth, ']'));
             return value ? std::string("read") : model::fmt_core_error(value.error());
         },
         "recursion limit exceeded"},
        {"GraphQL: a type reference wrapped in lists as deep as JSON nests",
         [] {
             // Built from the inside out. Sixty lists round one object are 61 nested objects,
             // below the depth at which the JSON parser refuses. The expected text shows one pair
             // of brackets for all sixty lists.
             std::string type = R"({"kind": "OBJECT", "name": "Deep"})";
             for (int i = 0; i < 60; ++i) type = R"({"kind": "LIST", "name": null, "ofType": )" + type + "}";
             const auto ref = api::graphql_type_ref(*base::json::parse(type));
             return ref.name + " " + ref.text;
         },
         "Deep [Deep]"},
        {"GraphQL: object types whose fields each name the next",
         [] {
             // The last type, T49999, names T50000, which is not in the list, so it adds no
             // relationship: 49,999 in all. The elements are the 50,000 types and one more.
             std::string types;
             for (int i = 0; i < kDepth; ++i)
                 types += fmt::format(R"({}{{"kind": "OBJECT", "name": "T{}", "fields": [{{"name": "next", "type": )"
                                      R"({{"kind": "OBJECT", "name": "T{}"}}}}]}})",
                                      i ? ", " : "", i, i + 1);
             const auto result = api::import_graphql(*base::json::parse(R"({"types": [)" + types + "]}"), "", {});
             return fmt::format("{} elements, {} relationships", result.elements.size(), result.relationships.size());
         },
         fmt::format("{} elements, {} relationships", kDepth + 1, kDepth - 1)},
        {"PlantUML: procedures that each call the next",
         [] {
             // $p0 is the first call and $p15 the sixteenth; each has written its component before
             // it calls on, so c0 to c15 are kept and the call of $p16 is the one refused.
             std::string text = "@startuml\n";
             for (int i = 0; i < kDepth; ++i)
                 text += fmt::format("!procedure $p{}()\ncomponent c{}\n$p{}()\n!endprocedure\n", i, i, i + 1);
             text += "$p0()\n@enduml\n";
             return diagram_answer(interchange::import_plantuml("deep.puml", text));
         },
         "16 elements; Stopped expanding !procedure $p16 after 16 nested calls"},
        {"PlantUML: !if blocks each inside the one before",
         [] {
             // Each condition holds, as i stays below 50,000, so what drops components is depth
             // and not the condition. outside and c0 to c63 make 65 elements; the 65th block is
             // left out with all inside it and so counted once.
             std::string text = "@startuml\ncomponent outside\n";
             for (int i = 0; i < kDepth; ++i) text += fmt::format("!if {} < {}\ncomponent c{}\n", i, kDepth, i);
             for (int i = 0; i < kDepth; ++i) text += "!endif\n";
             return diagram_answer(interchange::import_plantuml("deep.puml", text + "@enduml\n"));
         },
         "65 elements; Left out 1 !if, !foreach or !while block(s) nested more than 64 deep"},
        {"Structurizr: a workspace of !include lines, which the reader names and does not follow",
         [] {
             std::string text = "workspace {\n  model {\n    a = softwareSystem \"A\"\n";
             for (int i = 0; i < kDepth; ++i) text += fmt::format("    !include part{}.dsl\n", i);
             const auto imported = interchange::import_structurizr("deep.dsl", text + "  }\n}\n");
             if (!imported) return model::fmt_core_error(imported.error());
             // The answer gives the number of warnings and the last one, so a warning for each
             // line would show here as 50000 in place of 1.
             return fmt::format("{} warnings, the last: {}", imported->warnings.size(),
                                imported->warnings.empty() ? "" : imported->warnings.back());
         },
         // One warning, naming the first few, where each line once had one of its own.
         fmt::format("1 warnings, the last: Skipped {} directives (!include part0.dsl, !include part1.dsl, !include "
                     "part2.dsl, !include part3.dsl, !include part4.dsl, !include part5.dsl, !include part6.dsl, "
                     "!include part7.dsl, !include part8.dsl, !include part9.dsl and {} more): only the DSL in this "
                     "file is read.",
                     kDepth, kDepth - 10)},
        {"draw.io: cells each the child of the one before, placed relative to it",
         [] {
             // Cells 0 and 1 are draw.io's root and default layer; c0 sits in the layer and every
             // other box in the one before. Offsets add up: c2 lies at x 30 and y 90, and finding
             // the place of c49999 needs those of all before it.
             std::string text =
                 R"(<mxfile><diagram name="Deep"><mxGraphModel><root><mxCell id="0"/><mxCell id="1" parent="0"/>)";
             for (int i = 0; i < kDepth; ++i)
                 text += fmt::format(
                     R"(<mxCell id="c{}" value="Box {}" style="swimlane;container=1" vertex="1" )"
                     R"(parent="{}"><mxGeometry x="10" y="30" width="100" height="60" as="geometry"/></mxCell>)",
                     i, i, i == 0 ? std::string("1") : fmt::format("c{}", i - 1));
             text += "</root></mxGraphModel></diagram></mxfile>";
             return diagram_answer(interchange::import_drawio("deep.drawio", text));
         },
         fmt::format("{} elements", kDepth)},
        {"draw.io: lines from the innermost of cells that draw nothing, each inside the one before, inside a box",
         [] {
             // The t cells have neither style nor shape: t0 lies in box a and each next one in the
             // last. Every line starts at t49999, so its box is found by climbing 50,000 parents
             // to A. Climbing anew for each of the 50,000 lines would be 2.5 billion steps.
             std::string text =
                 R"(<mxfile><diagram name="Deep"><mxGraphModel><root><mxCell id="0"/><mxCell id="1" parent="0"/>)"
                 R"(<mxCell id="a" value="A" style="rounded=1" vertex="1" parent="1"><mxGeometry x="0" y="0" )"
                 R"(width="100" height="60" as="geometry"/></mxCell>)"
                 R"(<mxCell id="b" value="B" style="rounded=1" vertex="1" parent="1"><mxGeometry x="300" y="0" )"
                 R"(width="100" height="60" as="geometry"/></mxCell>)";
             for (int i = 0; i < kDepth; ++i)
                 text += fmt::format(R"(<mxCell id="t{}" parent="{}"/>)", i,
                                     i == 0 ? std::string("a") : fmt::format("t{}", i - 1));
             for (int i = 0; i < kDepth; ++i)
                 text += fmt::format(R"(<mxCell id="e{}" value="call {}" edge="1" parent="1" source="t{}" target="b">)"
                                     R"(<mxGeometry relative="1" as="geometry"/></mxCell>)",
                                     i, i, kDepth - 1);
             text += "</root></mxGraphModel></diagram></mxfile>";
             const auto imported = interchange::import_drawio("deep.drawio", text);
             if (!imported) return model::fmt_core_error(imported.error());
             return fmt::format("{} elements, {} lines", imported->diagrams[0].elements.size(),
                                imported->diagrams[0].relationships.size());
         },
         fmt::format("2 elements, {} lines", kDepth)},
        {"draw.io: elements each inside the one before in the XML itself",
         [] {
             // Here the tags themselves nest, not cells through their parent attribute, so the
             // refusal is about the XML and no elements are counted.
             std::string text = R"(<mxfile><diagram name="Deep"><mxGraphModel><root>)";
             for (int i = 0; i < kDepth; ++i) text += "<g>";
             for (int i = 0; i < kDepth; ++i) text += "</g>";
             text += "</root></mxGraphModel></diagram></mxfile>";
             return diagram_answer(interchange::import_drawio("deep.drawio", text));
         },
         "not valid draw.io XML (nested more than 256 levels deep)"},
    };
    // EXPECT, not ASSERT, so a wrong answer leaves the remaining cases to run; a case that
    // overflows the stack ends the program, and those after it give no result.
    for (const auto& c : cases) EXPECT_EQ(c.answer(), c.expected) << c.what;
}

} // namespace
} // namespace quav
