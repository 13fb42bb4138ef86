#include "core/api/api_options.hpp"

#include "base/unicode_text.hpp"

namespace quav::core {

namespace json = base::json;
using json::Need;

namespace {

base::Secret trimmed(std::string_view text) { return base::Secret(std::string(base::trim_white_space(text))); }

} // namespace

namespace api {

std::optional<std::pair<std::string, base::Secret>> ApiAuth::request_header() const {
    const std::string_view name = base::trim_white_space(header);
    if (name.empty() || value.empty()) return std::nullopt;
    return std::pair{std::string(name), trimmed(value.reveal())};
}

const json::RecordDesc& json_record(const ApiAuth*) {
    static const auto desc =
        json::make_quiet_record("ApiAuth", {json::field<&ApiAuth::header>("header", Need::defaulted),
                                            json::field<&ApiAuth::value>("value", Need::defaulted)});
    return desc;
}

const json::RecordDesc& json_record(const ApiOptions*) {
    using R = ApiOptions;
    static const auto desc = json::make_record(
        "ApiOptions",
        {json::field<&R::url>("url", Need::defaulted), json::field<&R::spec>("spec", Need::defaulted),
         json::field<&R::auth>("auth", Need::defaulted), json::field<&R::attach_to>("attach_to", Need::optional),
         json::field<&R::attach_can_contain>("attach_can_contain", Need::defaulted),
         json::field<&R::file_name>("file_name", Need::defaulted)});
    return desc;
}

} // namespace api

namespace dbt {

const json::RecordDesc& json_record(const DbtOptions*) {
    static const auto desc = json::make_record("DbtOptions", {json::field<&DbtOptions::path>("path", Need::required),
                                                              json::field<&DbtOptions::host>("host", Need::defaulted)});
    return desc;
}

const json::RecordDesc& json_record(const DbtCloud*) {
    static const auto desc =
        json::make_quiet_record("DbtCloud", {json::field<&DbtCloud::account>("account", Need::required),
                                             json::field<&DbtCloud::token>("token", Need::required),
                                             json::field<&DbtCloud::host>("host", Need::defaulted)});
    return desc;
}

} // namespace dbt

namespace azure {

const json::RecordDesc& json_record(const AzureOptions*) {
    using R = AzureOptions;
    static const auto desc = json::make_record(
        "AzureOptions", {json::field<&R::subscriptions>("subscriptions", Need::defaulted),
                         json::field<&R::resource_groups>("resource_groups", Need::defaulted),
                         json::field<&R::include_app_settings>("include_app_settings", Need::defaulted),
                         json::field<&R::include_data_factory>("include_data_factory", Need::defaulted),
                         json::field<&R::include_runtime>("include_runtime", Need::defaulted),
                         json::field<&R::runtime_days>("runtime_days", Need::defaulted),
                         json::field<&R::create_views>("create_views", Need::defaulted),
                         json::field<&R::auth>("auth", Need::defaulted)});
    return desc;
}

} // namespace azure

namespace powerbi {

std::optional<base::Secret> Auth::bearer() const {
    if (base::trim_white_space(token.reveal()).empty()) return std::nullopt;
    return trimmed(token.reveal());
}

const json::RecordDesc& json_record(const Auth*) {
    static const auto desc = json::make_quiet_record("Auth", {json::field<&Auth::token>("token", Need::defaulted),
                                                              json::field<&Auth::entra>("entra", Need::defaulted)});
    return desc;
}

const json::RecordDesc& json_record(const ScanOptions*) {
    using R = ScanOptions;
    static const auto desc =
        json::make_record("ScanOptions", {json::field<&R::workspaces>("workspaces", Need::defaulted),
                                          json::field<&R::admin>("admin", Need::defaulted),
                                          json::field<&R::refreshes>("refreshes", Need::defaulted)});
    return desc;
}

} // namespace powerbi

} // namespace quav::core
