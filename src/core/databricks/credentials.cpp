/*
 * Describes the four ways to connect as JSON records joined into one union, from which base::json
 * builds a Credentials. The pointer parameters serve as type tags that pick the overload; they are
 * null here and not read. Each description is a function-local static, built on the first call and
 * returned by reference after that. read_credentials takes the credentials value itself,
 * read_credentials_arg the whole request that holds it under a key.
 */
#include "core/databricks/credentials.hpp"

#include <array>

namespace quav::core::databricks {

namespace json = base::json;
using json::Need;

namespace {
// The order is that of CredentialMethod and of the alternatives in Credentials::variant, because
// method() casts the variant index to the enum: index 2 is both AzureCli and azure_cli. A new
// method needs the same place in all of them and in json_union.
constexpr std::array<std::string_view, 4> kMethodNames{"profile", "token", "azure_cli", "databricks_cli"};
} // namespace

std::span<const std::string_view> json_variant_names(const CredentialMethod*) { return kMethodNames; }

const json::RecordDesc& json_record(const Credentials::Profile*) {
    static const auto desc =
        json::make_record("Profile", {json::field<&Credentials::Profile::name>("name", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const Credentials::Token*) {
    using R = Credentials::Token;
    // The field order is also the order of the array form: ["token","h","t"] gives host h and
    // token t.
    static const auto desc = json::make_record(
        "Token", {json::field<&R::host>("host", Need::required), json::field<&R::token>("token", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const Credentials::AzureCli*) {
    static const auto desc =
        json::make_record("AzureCli", {json::field<&Credentials::AzureCli::host>("host", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const Credentials::DatabricksCli*) {
    using R = Credentials::DatabricksCli;
    // The profile may be null or absent from the object, but the array form needs its element.
    static const auto desc = json::make_record("DatabricksCli", {json::field<&R::host>("host", Need::required),
                                                                 json::field<&R::profile>("profile", Need::optional)});
    return desc;
}

const json::UnionDesc& json_union(const Credentials*) {
    // A personal access token travels here: nothing given is echoed.
    static const auto desc = json::make_union(
        "Credentials", "method",
        {{kMethodNames[0], "Profile", &json_record(static_cast<const Credentials::Profile*>(nullptr))},
         {kMethodNames[1], "Token", &json_record(static_cast<const Credentials::Token*>(nullptr))},
         {kMethodNames[2], "AzureCli", &json_record(static_cast<const Credentials::AzureCli*>(nullptr))},
         {kMethodNames[3], "DatabricksCli", &json_record(static_cast<const Credentials::DatabricksCli*>(nullptr))}},
        true);
    return desc;
}

json::Result<Credentials> read_credentials(const json::Value& value) {
    return json::read_union<Credentials>(value, json::TagForm::name_only);
}

model::CoreResult<Credentials> read_credentials_arg(const json::Value& request) {
    return TRY_MAP(json::read_union_arg<Credentials>(request, "credentials", "dbx_connect"),
                   [](const base::Error& error) { return model::CoreError::invalid(error.text()); });
}

} // namespace quav::core::databricks
