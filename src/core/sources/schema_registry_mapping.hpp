// A Kafka schema registry's latest subject versions as a cluster with one topic per subject
// pair ("orders-key", "orders-value"), whose columns are the message fields of its schemas.
#pragma once

#include "base/json/value.hpp"
#include "core/merge/import_result.hpp"
#include "core/sources/site_read.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace quav::core::sources {

// The broker address of a cluster name: trimmed, without any "scheme://" (PLAINTEXT://,
// SASL_SSL://, kafka://…), user and password, query or trailing "/"; letters keep their case.
[[nodiscard]] std::string kafka_cluster_host(std::string_view cluster);

// Never fails; the cluster element is the stale-check root of a whole read.
[[nodiscard]] merge::ImportResult map_schema_registry(const std::vector<base::json::Value>& versions,
                                                      std::string_view cluster, std::string_view registry,
                                                      SiteRead read);

} // namespace quav::core::sources
