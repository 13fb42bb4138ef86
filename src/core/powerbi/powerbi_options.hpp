// The options of the Power BI import and how it signs in: a pasted token or an Entra sign-in.
// Auth holds a secret, so a wrong value is told by its kind alone.
#pragma once

#include "base/json/tagged.hpp"
#include "base/secret.hpp"
#include "core/connectors/entra_auth.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quav::core::powerbi {

struct Auth {
    base::Secret token;
    connectors::EntraAuth entra;

    // A pasted token, trimmed, comes before the Entra sign-in; none when it is blank.
    [[nodiscard]] std::optional<base::Secret> bearer() const;
};

struct ScanOptions {
    std::vector<std::string> workspaces;
    bool admin = true;
    bool refreshes = true;
};

const base::json::RecordDesc& json_record(const Auth*);
const base::json::RecordDesc& json_record(const ScanOptions*);

} // namespace quav::core::powerbi
