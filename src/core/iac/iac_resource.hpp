// Room core/iac, infrastructure as code: Terraform state, plan and .tf files, Bicep files and
// ARM templates read into one resource record each, and those records mapped into the model.
//
// The record the readers hand to the one mapping, whatever file they read it from.
#pragma once

#include "base/json/full_value.hpp"
#include "base/json/value.hpp"

// The attributes are held whole, so the value type must be complete here.

#include <string>
#include <vector>

namespace quav::core::iac {

struct IacResource {
    // As the reader built it (module.net.azurerm_subnet.app[0], main.bicep/sqlServer); lower-cased
    // it is the element's identity within one run.
    std::string address;
    std::string resource_type;           // as written: aws_s3_bucket, Microsoft.Web/sites
    std::string name;                    // a display name found in the source; may be empty
    std::vector<std::string> depends_on; // addresses as the reader found them
    std::string module;                  // module.app.module.db; empty for the root
    // The resource's attributes; null when the reader has none. They may hold secrets (state
    // files keep passwords): the mapping reads only the members it names.
    base::json::Value attributes;
};

} // namespace quav::core::iac
