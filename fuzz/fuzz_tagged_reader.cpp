// Bytes, as a command's request: the tagged connector records read from it either read or are
// refused with one of the reader's texts, and no refusal ever carries a secret it was given.
#include "base/json/parse.hpp"
#include "core/api/api_options.hpp"
#include "core/azure/azure_options.hpp"
#include "core/databricks/credentials.hpp"
#include "core/databricks/options.hpp"
#include "core/dbt/dbt_options.hpp"
#include "core/powerbi/powerbi_options.hpp"
#include "core/repo/repo_auth.hpp"
#include "core/schedulers/scheduler_source.hpp"
#include "core/snowflake/snowflake_records.hpp"
#include "core/sources/source.hpp"
#include "core/sqlserver/sql_auth.hpp"
#include "core/sqlserver/sqlserver_records.hpp"
#include "fuzz_record.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using quav::fuzz::require;
namespace json = quav::base::json;

namespace {

// Every string anywhere in the request: none of them may come back in a refusal, since every
// record here carries secrets. Short texts could be part of the fixed wording, so only longer
// ones with a character no message uses are looked for.
bool echoes(const json::Value& value, const std::string& message) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        return text.size() >= 4 && text.find('#') != std::string::npos && message.find(text) != std::string::npos;
    }
    if (value.is_structured()) {
        for (const auto& item : value) {
            if (echoes(item, message)) return true;
        }
        if (value.is_object()) {
            for (const auto& [key, item] : value.items()) {
                (void)item;
                if (key.size() >= 4 && key.find('#') != std::string::npos && message.find(key) != std::string::npos)
                    return true;
            }
        }
    }
    return false;
}

// A record that carries secrets, read from the bare value: its refusal never echoes.
template <class T>
void quiet_record(const json::Value& value) {
    auto read = json::from_value<T>(value);
    if (!read) require(!echoes(value, read.error().message), "a refusal that echoes a value it was given");
}

void check(const std::string& message, const json::Value& request) {
    require(message.starts_with("invalid args `"), "a refusal without its command's wording");
    require(!echoes(request, message), "a refusal that echoes a value it was given");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto request = json::parse(text);
    if (!request) return 0;
    // The record may also stand alone: wrap it as the argument.
    const json::Value wrapped = {{"source", *request}, {"credentials", *request}};
    const json::Value& bare = *request;
    for (const json::Value* r : {&bare, &wrapped}) {
        auto source = json::read_union_arg<quav::core::schedulers::Source>(*r, "source", "scheduler_import");
        if (!source) check(source.error().text(), *r);
        auto imported = json::read_union_arg<quav::core::sources::Source>(*r, "source", "source_import");
        if (!imported) check(imported.error().text(), *r);
        auto sign_in = json::read_union_arg<quav::core::sqlserver::SqlAuth>(*r, "source", "sql_scan");
        if (!sign_in) check(sign_in.error().text(), *r);
        auto credentials = quav::core::databricks::read_credentials_arg(*r);
        if (!credentials) check(credentials.error().text(), *r);
        auto repo_sign_in = json::read_union_arg<quav::core::repo::Auth>(*r, "source", "repo_list");
        if (!repo_sign_in) check(repo_sign_in.error().text(), *r);
    }
    namespace core = quav::core;
    quiet_record<core::snowflake::Connection>(bare);
    quiet_record<core::sqlserver::Connection>(bare);
    quiet_record<core::dbt::DbtCloud>(bare);
    quiet_record<core::api::ApiAuth>(bare);
    (void)json::from_value<core::api::ApiOptions>(bare);
    quiet_record<core::powerbi::Auth>(bare);
    // Set aside by the remote scan, where the method may be a number.
    if (auto auth = core::repo::deserialize_repo_auth(bare, json::TagForm::name_or_index); !auth)
        require(!echoes(bare, auth.error().message), "a refusal that echoes a value it was given");
    (void)json::from_value<core::databricks::SyncOptions>(bare);
    (void)json::from_value<core::databricks::MlOptions>(bare);
    (void)json::from_value<core::azure::AzureOptions>(bare);
    return 0;
}
