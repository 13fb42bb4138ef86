// How the back end reaches one Databricks workspace: the argument "credentials" of the
// connect command, a tagged union whose key "method" names the way in.
//
// A personal access token travels in this record, so its reader never puts a value it was
// given into an error text: a field of the wrong type is described by its kind alone ("invalid
// type: a string, expected ..."), and an unknown method is not quoted back. Short texts are
// exactly what a token pasted into the wrong field looks like, so no length limit would do.
#pragma once

#include "base/json/tagged.hpp"
#include "base/secret.hpp"
#include "core/model/core_error.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace quav::core::databricks {

enum class CredentialMethod : std::uint8_t { profile, token, azure_cli, databricks_cli };

std::span<const std::string_view> json_variant_names(const CredentialMethod*);

struct Credentials {
    // A named profile of the Databricks configuration file.
    struct Profile {
        std::string name;
        friend bool operator==(const Profile&, const Profile&) = default;
    };
    // A workspace address and a personal access token. The token is handed to the connect
    // step only: never written to a file, a log, a reply or a message.
    struct Token {
        std::string host;
        base::Secret token;
        friend bool operator==(const Token&, const Token&) = default;
    };
    // The token comes from the Azure command line.
    struct AzureCli {
        std::string host;
        friend bool operator==(const AzureCli&, const AzureCli&) = default;
    };
    // The token comes from the Databricks command line, under its profile when one is named.
    struct DatabricksCli {
        std::string host;
        std::optional<std::string> profile;
        friend bool operator==(const DatabricksCli&, const DatabricksCli&) = default;
    };

    std::variant<Profile, Token, AzureCli, DatabricksCli> variant;

    [[nodiscard]] CredentialMethod method() const { return static_cast<CredentialMethod>(variant.index()); }

    friend bool operator==(const Credentials&, const Credentials&) = default;
};

// Reads the object form ("method" anywhere among the keys, keys the variant does not know
// ignored) or the array form (the method, then the variant's fields in order). The method must
// be a name; the argument comes from a command's parsed value.
[[nodiscard]] base::json::Result<Credentials> read_credentials(const base::json::Value& value);

// The argument "credentials" of `dbx_connect`, or the command's error text.
[[nodiscard]] model::CoreResult<Credentials> read_credentials_arg(const base::json::Value& request);

const base::json::UnionDesc& json_union(const Credentials*);
const base::json::RecordDesc& json_record(const Credentials::Profile*);
const base::json::RecordDesc& json_record(const Credentials::Token*);
const base::json::RecordDesc& json_record(const Credentials::AzureCli*);
const base::json::RecordDesc& json_record(const Credentials::DatabricksCli*);

} // namespace quav::core::databricks
