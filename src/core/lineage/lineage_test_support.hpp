// Small models for the lineage tests, written as the document's JSON so that each fixture reads
// like the model it stands for.
#pragma once

#include "core/lineage/trace_hit.hpp"
#include "core/model/document.hpp"
#include "core/model/model.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::lineage::testing {

// An element named after its id; `extra` holds further members (",\"parent\":\"s\"").
inline std::string el(std::string_view id, std::string_view kind, std::string_view extra = "") {
    return fmt::format(R"({{"id":"{}","kind":"{}","name":"{}"{}}})", id, kind, id, extra);
}

inline std::string rel(std::string_view id, std::string_view kind, std::string_view source, std::string_view target,
                       std::string_view properties = "") {
    std::string line = fmt::format(R"({{"id":"{}","kind":"{}","source":"{}","target":"{}")", id, kind, source, target);
    if (!properties.empty()) line += fmt::format(R"(,"properties":{{{}}})", properties);
    return line + "}";
}

inline model::Model model_of(std::initializer_list<std::string> elements,
                             std::initializer_list<std::string> relationships = {}) {
    auto join = [](std::initializer_list<std::string> items) {
        std::string text;
        for (const auto& item : items) text += (text.empty() ? "" : ",") + item;
        return text;
    };
    const std::string text =
        fmt::format(R"({{"format_version":1,"name":"Lineage","next_id":100,"elements":[{}],"relationships":[{}]}})",
                    join(elements), join(relationships));
    auto model = model::read_model_json(text);
    EXPECT_TRUE(model.has_value()) << (model ? "" : model::fmt_core_error(model.error())) << "\n" << text;
    return model ? std::move(*model) : model::Model{};
}

// "element@depth<from reason" and, with columns, " [a,b]": what a hit says, in one line.
inline std::vector<std::string> described(const std::vector<TraceHit>& hits) {
    std::vector<std::string> lines;
    for (const auto& hit : hits) {
        std::string line = fmt::format("{}@{}<{} {}", hit.element, hit.depth, hit.from, hit.reason);
        if (!hit.columns.empty()) line += fmt::format(" [{}]", fmt::join(hit.columns, ","));
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace quav::core::lineage::testing
