/*
 * Joins two workspace replies into one WorkspaceSource: the status supplies id and language, the
 * export supplies the text as Base64. The status is asked first, so an unknown path costs a single
 * request. The helpers turn absent or wrongly typed members into defaults, so an odd but
 * successful reply still gives a result.
 */
#include "app/connectors/databricks/workspace_export.hpp"

#include "base/base64.hpp"
#include "base/json/full_value.hpp"
#include "base/json/writer.hpp"
#include "base/utf8_lossy.hpp"

#include <fmt/format.h>

namespace quav::app::connectors::databricks {

namespace {

using base::json::Value;

// The workspace answers a path it does not know with 404, and one it cannot resolve (a
// malformed or foreign path) with 400: either way there is nothing to read there.
bool is_not_found(const CoreError& error) {
    return error.kind == CoreError::Kind::Api && (error.status == 400 || error.status == 404);
}

// The id as text whether the workspace wrote a number or a string.
std::optional<std::string> object_id_of(const Value& status) {
    if (!status.is_object()) return std::nullopt;
    const auto found = status.find("object_id");
    if (found == status.end()) return std::nullopt;
    // The JSON text of a string keeps its quotes, which are cut off below: 123 stays 123 and "abc"
    // becomes abc. An empty string is nothing but quotes and gives an empty id, which differs from
    // none.
    std::string text = base::json::to_text(*found);
    const auto first = text.find_first_not_of('"');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of('"') - first + 1);
}

// A member of another type counts as missing: a language of 7 gives the fallback.
std::string text_member_or(const Value& object, std::string_view key, std::string_view fallback) {
    if (object.is_object())
        if (const auto found = object.find(key); found != object.end() && found->is_string())
            return found->get<std::string>();
    return std::string(fallback);
}

} // namespace

CoreResult<std::optional<WorkspaceSource>> dbx_export_object(const DbxClient& client, std::string_view path) {
    auto status = dbx_get(client, "/api/2.0/workspace/get-status", {{"path", std::string(path)}});
    if (!status) {
        if (is_not_found(status.error())) return std::nullopt;
        return std::unexpected(std::move(status).error());
    }
    auto exported =
        dbx_get(client, "/api/2.0/workspace/export", {{"path", std::string(path)}, {"format", "SOURCE"}});
    if (!exported) {
        if (is_not_found(exported.error())) return std::nullopt;
        return std::unexpected(std::move(exported).error());
    }
    // A reply without content decodes as empty text, so the object is found with an empty source
    // and is not an error.
    const std::string encoded = text_member_or(*exported, "content", "");
    auto bytes = base::decode_base64(encoded);
    if (!bytes)
        return std::unexpected(CoreError::invalid(fmt::format("could not decode {}: {}", path, bytes.error().text())));
    return WorkspaceSource{
        .path = std::string(path),
        .object_id = object_id_of(*status),
        .language = text_member_or(*status, "language", "PYTHON"),
        .content = base::utf8_lossy(*bytes),
    };
}

} // namespace quav::app::connectors::databricks
