/*
 * Turns a parsed value into one alternative of a tagged union in two steps: read_union_tag picks
 * an index, then read_union_fields uses that index to choose the field table that fills the
 * record. The order matters, because the second step takes a value that is not an object to be an
 * array with its tag already in place. Refusals travel back as an Error inside the Result, and a
 * quiet set by either the caller or the union holds for both steps.
 */
#include "base/json/tagged.hpp"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

namespace quav::base::json {

namespace {

std::string elements(std::size_t n) { return fmt::format("{} element{}", n, n == 1 ? "" : "s"); }

Error wrong_kind(const Value& value, std::string_view expected, bool quiet) {
    ValueSource probe(value);
    probe.set_quiet(quiet);
    return probe.wrong_type(expected);
}

Result<std::size_t> alternative_of(const Value& tag, const UnionDesc& desc, TagForm form, bool quiet) {
    if (tag.is_string()) {
        const auto& name = tag.get_ref<const std::string&>();
        for (std::size_t i = 0; i < desc.wires.size(); ++i) {
            if (desc.wires[i] == name) return i;
        }
        if (quiet) return std::unexpected(Error{unknown_variant_unquoted(desc.wires)});
        return std::unexpected(Error{unknown_variant(name, desc.wires)});
    }
    // Non-negative integers parse as unsigned, so -1 falls through to the wrong-kind refusal, as
    // does a number in the name_only form. The range check runs on 64 bits before the cast: with
    // four alternatives 3 is taken and 4 refused.
    if (form == TagForm::name_or_index && tag.is_number_unsigned()) {
        const auto index = tag.get<std::uint64_t>();
        if (index < desc.wires.size()) return static_cast<std::size_t>(index);
        return std::unexpected(
            Error{invalid_value(quiet ? std::string("an integer") : fmt::format("integer `{}`", index),
                                fmt::format("variant index 0 <= i < {}", desc.wires.size()))});
    }
    return std::unexpected(wrong_kind(tag, "variant identifier", quiet));
}

} // namespace

UnionDesc make_union(std::string_view name, std::string_view tag, std::vector<Alternative> alternatives, bool quiet) {
    UnionDesc desc{name, tag, std::move(alternatives), quiet, {}, fmt::format("internally tagged enum {}", name)};
    // Wires keep the order of the alternatives, so a position found in one list is valid in the
    // other. The loop reads desc's list because the parameter has been moved from.
    for (const Alternative& alt : desc.alternatives) desc.wires.push_back(alt.wire);
    return desc;
}

Result<std::size_t> read_union_tag(const Value& value, const UnionDesc& desc, TagForm form, bool quiet) {
    quiet = quiet || desc.quiet;
    if (value.is_object()) {
        // Objects hold their keys sorted and once each (a repeated key kept its last value when
        // the request was parsed), so the tag is found before any field is looked at.
        const auto found = value.find(desc.tag);
        if (found == value.end()) return std::unexpected(Error{fmt::format("missing field `{}`", desc.tag)});
        return alternative_of(*found, desc, form, quiet);
    }
    if (value.is_array()) {
        // Must come before front(), which is undefined on an empty array; size() - 1 in
        // read_union_fields relies on it too.
        if (value.empty()) return std::unexpected(Error{fmt::format("missing field `{}`", desc.tag)});
        return alternative_of(value.front(), desc, form, quiet);
    }
    return std::unexpected(wrong_kind(value, desc.expecting, quiet));
}

// `record` must point to the type that alternative `index` describes, since nothing checks the
// void pointer. A failure can leave it partly filled; read_alternative then drops it.
Result<void> read_union_fields(const Value& value, const UnionDesc& desc, std::size_t index, void* record, bool quiet) {
    quiet = quiet || desc.quiet;
    const Alternative& alt = desc.alternatives.at(index);
    const std::size_t field_count = alt.record == nullptr ? 0 : alt.record->fields.size();
    if (value.is_object()) {
        if (alt.record == nullptr) return {}; // takes nothing, whatever the other keys hold
        // The tag key names no field of the alternative, so the record reader steps over it.
        ContentSource source(value);
        source.set_quiet(quiet);
        return read_record(source, *alt.record, record);
    }
    if (alt.flattened) {
        return std::unexpected(
            Error{invalid_type("sequence", fmt::format("struct variant {}::{}", desc.name, alt.name))});
    }
    const auto& items = value.get_ref<const Value::array_t&>();
    // Field j sits at item j + 1, behind the tag. For ["cloud","p"] the second field has j = 1 and
    // 2 < 2 fails, so, not being defaulted, it is refused with length 1.
    for (std::size_t j = 0; j < field_count; ++j) {
        const FieldEntry& field = alt.record->fields[j];
        if (j + 1 < items.size()) {
            ContentSource source(items[j + 1]);
            source.set_quiet(quiet);
            TRY(field.read(source, record));
        } else if (field.need != Need::defaulted) {
            return std::unexpected(Error{fmt::format("invalid length {}, expected struct variant {}::{} with {}", j,
                                                     desc.name, alt.name, elements(field_count))});
        }
    }
    if (items.size() - 1 > field_count) {
        return std::unexpected(
            Error{fmt::format("invalid length {}, expected {} in sequence", items.size() - 1, elements(field_count))});
    }
    return {};
}

const Value* union_value(Source& source) {
    auto* tree = dynamic_cast<TreeSource*>(&source);
    return tree == nullptr ? nullptr : tree->current();
}

Error union_needs_value(Source& source) { return source.error("a tagged record is read from a parsed value"); }

std::string invalid_args(std::string_view key, std::string_view command, std::string_view message) {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, message);
}

// A request that is not an object counts as lacking the key, while a key holding null is found and
// left for the union reader to refuse. The pointer looks into `request`, which must outlive its
// use.
const Value* argument(const Value& request, std::string_view key) {
    if (!request.is_object()) return nullptr;
    const auto found = request.find(key);
    return found == request.end() ? nullptr : &*found;
}

} // namespace quav::base::json
