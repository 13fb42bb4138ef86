// The Terraform import: a state file, the JSON `terraform show -json` prints for a plan or a
// state, or, when neither is there, the .tf files themselves. State and plan files give the
// deployed resources with their real attributes, and so identity keys; a .tf scan knows only
// types, labels and a name-like attribute.
#pragma once

#include "base/json/value.hpp"
#include "core/iac/iac_mapping.hpp"
#include "core/iac/iac_resource.hpp"
#include "core/model/core_error.hpp"

#include <expected>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::iac {

using AddressSet = std::set<std::string, std::less<>>;

// One record per instance of each managed resource of a state document.
[[nodiscard]] std::vector<IacResource> read_tfstate(const base::json::Value& state);
// The same, taking the attributes out of a state the caller no longer needs.
[[nodiscard]] std::vector<IacResource> read_tfstate(base::json::Value&& state);

// Appends one record per managed resource of a plan's module, then of its child modules, depth
// first.
void walk_tf_plan_modules(const base::json::Value& module, std::vector<IacResource>& out);

// The planned (or shown) resources of every module; the root module's configured references and
// "depends_on" become the dependencies of each of its instances.
[[nodiscard]] std::vector<IacResource> read_tf_plan(const base::json::Value& plan);

// Adds the resources named by every "references" list inside the value ("aws_s3_bucket.logs" for
// "aws_s3_bucket.logs.arn"); variables, data sources, modules and the like are no resources.
void collect_tf_references(const base::json::Value& value, AddressSet& references);

// The addresses of the records, each once.
[[nodiscard]] AddressSet terraform_resource_addresses(const std::vector<IacResource>& records);

// The addresses a block's text mentions that are in `known`, its own excepted.
[[nodiscard]] AddressSet terraform_resource_references(std::string_view block, std::string_view own_address,
                                                       const AddressSet& known);

// The resource blocks of .tf texts (each a path and its text), with the references between them.
[[nodiscard]] std::vector<IacResource> scan_tf_text(const std::vector<std::pair<std::string, std::string>>& files);

// The module blocks of .tf sources, each as its name and, when it has one, its source in
// parentheses ("net (./modules/net)"), in file order. A scan of the sources does not follow them.
[[nodiscard]] std::vector<std::string> tf_module_blocks(const std::vector<std::pair<std::string, std::string>>& files);

// The whole import of a file or folder: the result and its summary note.
[[nodiscard]] model::CoreResult<IacImport> import_terraform(std::string_view path);

// The same of one file's text read elsewhere (a browser reads it where it tells no path); its name
// tells a .tf source from a JSON state or plan.
[[nodiscard]] model::CoreResult<IacImport> import_terraform_text(std::string_view name, std::string text);

} // namespace quav::core::iac
