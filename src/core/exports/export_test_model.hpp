// A small model whose every text is awkward for some export: quotes, bars, line breaks, a
// backslash at the end of a note, a title with a colon, ids that differ only in punctuation, a
// table without columns, two tables of one name, references naming absent columns, secrets.
#pragma once

#include "core/model/model.hpp"
#include "core/model/shared_record.hpp"

#include <initializer_list>
#include <string>

namespace quav::core::exports::testing {

// Appends the element and hands back a writable reference, so a caller can fill in columns or
// texts afterwards. The reference is to the shared record, not to the vector's slot, so later
// additions do not invalidate it. The parent is not checked: an id that names nothing is stored as
// given.
inline model::Element& add(model::Model& model, std::string id, vocabulary::ElementKind kind, std::string name,
                           std::optional<std::string> parent = std::nullopt) {
    model::Element element = model::new_element(std::move(id), kind, std::move(name));
    element.parent = std::move(parent);
    model.elements.push_back(model::share(std::move(element)));
    return const_cast<model::Element&>(*model.elements.back());
}

// Neither end is looked up, so tests can build lines whose source or target does not exist.
inline void relate(model::Model& model, std::string id, vocabulary::RelKind kind, std::string source, std::string target,
                   base::json::TextMap properties = {}, std::string label = {}) {
    model::Relationship line{.id = std::move(id), .kind = kind, .source = std::move(source),
                             .target = std::move(target), .label = std::move(label), .technology = {},
                             .properties = std::move(properties)};
    model.relationships.push_back(model::share(std::move(line)));
}

inline model::Node node(std::string element) {
    model::Node placed;
    placed.element = std::move(element);
    return placed;
}

// Nodes are made in the order listed, with default positions and sizes.
inline model::View view(std::string id, std::string name, std::initializer_list<const char*> elements,
                        vocabulary::Viewpoint viewpoint = vocabulary::Viewpoint::custom) {
    model::View made;
    made.id = std::move(id);
    made.name = std::move(name);
    made.viewpoint = viewpoint;
    for (const char* element : elements) made.nodes.push_back(node(element));
    return made;
}

// Nullability is derived from the key: a column is nullable unless its key text reads as the
// primary key, so "id" with "pk" is not nullable and "salary" with no key is.
inline model::Column column(std::string name, std::string type, std::string key = {}, std::string description = {},
                            base::json::TextMap details = {}) {
    const model::ColumnKey mark = model::ColumnKey::from_text(key);
    return {.name = std::move(name),
            .data_type = std::move(type),
            .nullable = mark != model::ColumnKey::primary,
            .key = mark,
            .description = std::move(description),
            .details = std::move(details)};
}

// Elements come first, then the lines between them, then the one view. Exports are compared
// against these texts and ids, so changing one here can change what several of them are expected
// to write.
inline model::Model awkward_model() {
    using vocabulary::ElementKind;
    using vocabulary::RelKind;
    model::Model model = model::empty_model();
    model.name = "People & \"Pay\" <HR>";
    // Drops whatever views an empty model starts with, leaving v1 as the only one.
    model.views.clear();
    add(model, "hr", ElementKind::database, "hr");
    add(model, "mart", ElementKind::database, "mart");
    auto& employee = add(model, "t-emp", ElementKind::table, "Employee", "hr");
    employee.description = "All staff\nincl. contractors \\";
    // These columns carry, in turn, quotes in a description, a bar with a CR LF pair, a text a
    // spreadsheet would read as a formula, and a secret beside an empty data type.
    employee.columns = {column("id", "bigint", "pk", "The key's \"value\""),
                        column("full name", "varchar(200)", "", "Name | shown,\r\nas typed", {{"pii", "true"}}),
                        column("salary", "decimal(10,2)", "", "=HYPERLINK(\"x\")", {{"tag.classification", "Confidential"}}),
                        column("login", "", "", "password: \"hunter2\"", {{"mask", "hash"}})};
    // The same name as t-emp under another database: only the id or the parent tells the two
    // apart.
    auto& employee_mart = add(model, "t-emp2", ElementKind::table, "Employee", "mart");
    employee_mart.columns = {column("id", "int", "pk"), column("manager_id", "int", "fk")};
    add(model, "t-date1", ElementKind::table, "Date", "hr").columns = {column("day", "date", "pk")};
    // Shares its name with t-date1 but has no parent, so a name qualified by its database is
    // available for only one of the two.
    add(model, "t-date2", ElementKind::table, "Date").columns = {column("day", "date", "pk")};
    add(model, "landing", ElementKind::dataset, "Landing \"raw\" files").description = "No columns yet";
    auto& quoted = add(model, "t-q", ElementKind::table, "Order \"Lines\"\\");
    quoted.columns = {column("line \"no\"", "int", "pk"), column("emp", "bigint", "fk")};
    // The property pairs columns as source>target: manager_id is on t-emp2 and id on t-emp.
    relate(model, "r1", RelKind::references, "t-emp2", "t-emp", {{"columns", "manager_id>id"}});
    // The first pair is complete; the second names a column that t-q does not have, so an export
    // has to cope with half a match.
    relate(model, "r2", RelKind::references, "t-q", "t-emp", {{"columns", "emp>id,missing>id"}});
    // No column pairs are given, and the target has no columns to choose from.
    relate(model, "r3", RelKind::references, "t-q", "landing");
    relate(model, "r4", RelKind::references, "t-emp2", "t-emp", {{"cardinality", "1:1"}});
    relate(model, "r5", RelKind::references, "t-q", "t-emp", {{"columns", "line \"no\">id"}});
    // The ids app-1 and app.1 become one if an export replaces punctuation with a common
    // character, so such an export has to keep them distinct.
    add(model, "app-1", ElementKind::service, "Payroll \"API\"").technology = "REST | gRPC";
    add(model, "app.1", ElementKind::service, "Payroll\nworker");
    add(model, "term", ElementKind::glossary_term, "Employee").description = "Someone on the payroll | token=abc";
    relate(model, "r6", RelKind::calls, "app-1", "app.1", {}, "posts \"runs\"");
    relate(model, "r7", RelKind::writes, "app.1", "t-emp");
    relate(model, "r8", RelKind::describes, "term", "t-emp");
    // The view leaves out mart, both Date tables and the glossary term. Line r8 therefore has one
    // end off the view, and t-emp2 is shown without its parent.
    model.views.push_back(model::share(view("v1", "Payroll: \"overview\" #1",
                                            {"hr", "t-emp", "t-emp2", "t-q", "landing", "app-1", "app.1"},
                                            vocabulary::Viewpoint::data_flow)));
    return model;
}

} // namespace quav::core::exports::testing
