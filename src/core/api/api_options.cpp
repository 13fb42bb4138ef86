/*
 * Tells the JSON reader how to read the import's options, with auth read through the ApiAuth
 * description, and works out from a read ApiAuth the header to send.
 */
#include "core/api/api_options.hpp"

#include "base/unicode_text.hpp"
#include "core/connectors/text_helpers.hpp"

namespace quav::core::api {

namespace json = base::json;
using json::Need;

std::optional<std::pair<std::string, base::Secret>> ApiAuth::request_header() const {
    const std::string_view name = base::trim_white_space(header);
    if (name.empty() || value.empty()) return std::nullopt;
    // name is a view into header, so the pair takes a copy that can outlive this object.
    return std::pair{std::string(name), connectors::trimmed_secret(value.reveal())};
}

const json::RecordDesc& json_record(const ApiAuth*) {
    static const auto desc =
        json::make_quiet_record("ApiAuth", {json::field<&ApiAuth::header>("header", Need::defaulted),
                                            json::field<&ApiAuth::value>("value", Need::defaulted)});
    return desc;
}

const json::RecordDesc& json_record(const ApiOptions*) {
    using R = ApiOptions;
    // A default stands in for a missing key but not for null; attach_to is optional, so null reads
    // there too.
    static const auto desc = json::make_record(
        "ApiOptions",
        {json::field<&R::url>("url", Need::defaulted), json::field<&R::spec>("spec", Need::defaulted),
         json::field<&R::auth>("auth", Need::defaulted), json::field<&R::attach_to>("attach_to", Need::optional),
         json::field<&R::attach_can_contain>("attach_can_contain", Need::defaulted),
         json::field<&R::file_name>("file_name", Need::defaulted)});
    return desc;
}

} // namespace quav::core::api
