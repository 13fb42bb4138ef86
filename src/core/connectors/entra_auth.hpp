// How a connector signs in to Microsoft: the tagged record under "auth" (or "entra") of the
// Microsoft sources, the scheduler source of Fabric and the SQL Server sign-in by Entra.
#pragma once

#include "base/json/tagged.hpp"
#include "base/secret.hpp"

#include <string>
#include <variant>

namespace quav::core::connectors {

struct EntraAuth {
    struct AzureCli {};
    struct AzurePowershell {};
    struct AzureDeveloperCli {};
    struct ManagedIdentity {
        std::string client_id; // empty: the machine's own identity
    };
    struct Browser {
        std::string tenant; // empty: any work or school account
        std::string client_id;
    };
    struct DeviceCode {
        std::string tenant;
        std::string client_id;
    };
    struct ServicePrincipalSecret {
        std::string tenant;
        std::string client_id;
        base::Secret secret;
    };
    struct ServicePrincipalCertificate {
        std::string tenant;
        std::string client_id;
        std::string cert_path;
        base::Secret key_password;
    };
    struct Token {
        base::Secret token;
    };

    // Absent, a sign-in is the Azure command line's.
    std::variant<AzureCli, AzurePowershell, AzureDeveloperCli, ManagedIdentity, Browser, DeviceCode,
                 ServicePrincipalSecret, ServicePrincipalCertificate, Token>
        variant;
};

const base::json::UnionDesc& json_union(const EntraAuth*);
const base::json::RecordDesc& json_record(const EntraAuth::ManagedIdentity*);
const base::json::RecordDesc& json_record(const EntraAuth::Browser*);
const base::json::RecordDesc& json_record(const EntraAuth::DeviceCode*);
const base::json::RecordDesc& json_record(const EntraAuth::ServicePrincipalSecret*);
const base::json::RecordDesc& json_record(const EntraAuth::ServicePrincipalCertificate*);
const base::json::RecordDesc& json_record(const EntraAuth::Token*);

} // namespace quav::core::connectors
