/*
 * Describes to the JSON layer how a sign-in record is laid out: the "method" text picks one
 * alternative, and that alternative's own record lists its fields and which of them are required.
 * Each description is built on the first call and kept for the rest of the run, so the references
 * handed out stay valid.
 */
#include "core/connectors/entra_auth.hpp"

namespace quav::core::connectors {

namespace json = base::json;
using json::Need;

// The pointer only selects the overload and is never read, which is why json_union can pass null.
// An absent client_id is allowed, as empty means the machine's own identity.
const json::RecordDesc& json_record(const EntraAuth::ManagedIdentity*) {
    static const auto desc = json::make_record(
        "ManagedIdentity", {json::field<&EntraAuth::ManagedIdentity::client_id>("client_id", Need::defaulted)});
    return desc;
}

// The tenant may be left out, but the client_id may not.
const json::RecordDesc& json_record(const EntraAuth::Browser*) {
    static const auto desc =
        json::make_record("Browser", {json::field<&EntraAuth::Browser::tenant>("tenant", Need::defaulted),
                                      json::field<&EntraAuth::Browser::client_id>("client_id", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const EntraAuth::DeviceCode*) {
    static const auto desc =
        json::make_record("DeviceCode", {json::field<&EntraAuth::DeviceCode::tenant>("tenant", Need::defaulted),
                                         json::field<&EntraAuth::DeviceCode::client_id>("client_id", Need::required)});
    return desc;
}

// Unlike the browser and device code sign-ins, this one requires the tenant too.
const json::RecordDesc& json_record(const EntraAuth::ServicePrincipalSecret*) {
    using R = EntraAuth::ServicePrincipalSecret;
    static const auto desc =
        json::make_record("ServicePrincipalSecret", {json::field<&R::tenant>("tenant", Need::required),
                                                     json::field<&R::client_id>("client_id", Need::required),
                                                     json::field<&R::secret>("secret", Need::required)});
    return desc;
}

// Only the key password may be missing; the path of the certificate may not.
const json::RecordDesc& json_record(const EntraAuth::ServicePrincipalCertificate*) {
    using R = EntraAuth::ServicePrincipalCertificate;
    static const auto desc = json::make_record("ServicePrincipalCertificate",
                                               {json::field<&R::tenant>("tenant", Need::required),
                                                json::field<&R::client_id>("client_id", Need::required),
                                                json::field<&R::cert_path>("cert_path", Need::required),
                                                json::field<&R::key_password>("key_password", Need::defaulted)});
    return desc;
}

const json::RecordDesc& json_record(const EntraAuth::Token*) {
    static const auto desc =
        json::make_record("Token", {json::field<&EntraAuth::Token::token>("token", Need::required)});
    return desc;
}

// The three command-line methods have no fields, so they carry no record. The entries follow the
// order of the alternatives in the variant, and each tag is the text expected under "method", so
// renaming one changes which stored settings can be read.
const json::UnionDesc& json_union(const EntraAuth*) {
    using E = EntraAuth;
    // Carries client secrets and pasted tokens: nothing it was given is echoed.
    static const auto desc = json::make_union(
        "EntraAuth", "method",
        {{"azure_cli", "AzureCli", nullptr},
         {"azure_powershell", "AzurePowershell", nullptr},
         {"azure_developer_cli", "AzureDeveloperCli", nullptr},
         {"managed_identity", "ManagedIdentity", &json_record(static_cast<const E::ManagedIdentity*>(nullptr))},
         {"browser", "Browser", &json_record(static_cast<const E::Browser*>(nullptr))},
         {"device_code", "DeviceCode", &json_record(static_cast<const E::DeviceCode*>(nullptr))},
         {"service_principal_secret", "ServicePrincipalSecret",
          &json_record(static_cast<const E::ServicePrincipalSecret*>(nullptr))},
         {"service_principal_certificate", "ServicePrincipalCertificate",
          &json_record(static_cast<const E::ServicePrincipalCertificate*>(nullptr))},
         {"token", "Token", &json_record(static_cast<const E::Token*>(nullptr))}},
        true);
    return desc;
}

} // namespace quav::core::connectors
