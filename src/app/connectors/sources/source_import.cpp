/*
 * Picks the reader for a source record by the type its variant holds and brings the readers'
 * different results into one outcome. import_source takes Jira and Confluence aside, because they
 * need the model's elements and return links; the rest go through read_source, whose visitor calls
 * the matching reader and passes on its import and messages. The variant's index also selects the
 * row of kVariants that supplies labels and default limits, so table and variant must keep the
 * same order. A reader's error ends the call without an outcome.
 */
#include "app/connectors/sources/source_import.hpp"

#include "app/connectors/postgres_import.hpp"
#include "app/connectors/sources/bigquery_source.hpp"
#include "app/connectors/sources/catalog_sources.hpp"
#include "app/connectors/sources/cloud_sources.hpp"
#include "app/connectors/sources/devops_source.hpp"
#include "app/connectors/sources/fabric_source.hpp"
#include "app/connectors/sources/looker_source.hpp"
#include "app/connectors/sources/purview_source.hpp"
#include "app/connectors/sources/qlik_source.hpp"
#include "app/connectors/sources/streaming_sources.hpp"
#include "app/connectors/sources/tableau_source.hpp"
#include "app/connectors/sources/work_sources.hpp"
#include "base/try.hpp"
#include "core/iac/bicep_import.hpp"
#include "core/iac/terraform_import.hpp"
#include "core/sources/atlas_mapping.hpp"
#include "core/warehouses/pasted_warehouse.hpp"

#include <fmt/format.h>

#include <array>

namespace quav::app::connectors::sources {
namespace {

using core::model::CoreError;
using core::model::CoreResult;
using Source = core::sources::Source;

constexpr std::uint64_t kDefaultAssets = 5000;
constexpr std::uint64_t kDefaultDays = 30;

// Rows are found by position, so a new variant needs its row at the same place. The number in a
// row counts assets for the catalogues and days for BigQuery.
constexpr auto kVariants = std::to_array<SourceVariantInfo>({
    {"purview", "Microsoft Purview", kDefaultAssets},
    {"atlas_file", "Apache Atlas / Purview export", std::nullopt},
    {"collibra", "Collibra", kDefaultAssets},
    {"alation", "Alation", kDefaultAssets},
    {"fabric", "Microsoft Fabric", std::nullopt},
    {"postgres", "PostgreSQL", std::nullopt},
    {"bigquery", "Google BigQuery", kDefaultDays},
    {"pasted", "Pasted results", std::nullopt},
    {"tableau", "Tableau", std::nullopt},
    {"looker", "Looker", std::nullopt},
    {"qlik", "Qlik Cloud", std::nullopt},
    {"terraform", "Terraform", std::nullopt},
    {"bicep", "Bicep / ARM templates", std::nullopt},
    {"aws", "AWS inventory", std::nullopt},
    {"gcp", "Google Cloud inventory", std::nullopt},
    {"schema_registry", "Kafka schema registry", std::nullopt},
    {"event_hubs", "Azure Event Hubs", std::nullopt},
    {"jira", "Jira", std::nullopt},
    {"confluence", "Confluence", std::nullopt},
    {"service_now", "ServiceNow CMDB", std::nullopt},
    {"azure_devops", "Azure DevOps & Key Vault", std::nullopt},
});
// Catches a missing or extra row, but two rows in the wrong order still compile and would give a
// source another one's label and limit.
static_assert(kVariants.size() == std::variant_size_v<decltype(Source::variant)>);

// The index must belong to a row that has a default: the optional is dereferenced without a test,
// even when a limit was given, because value_or takes its argument ready made. The callers are
// Purview, Collibra and Alation, whose rows hold 5000. A given 0 stays 0 and does not turn into
// the default.
std::uint64_t limit_or_default(std::optional<std::uint64_t> given, std::size_t index) {
    return given.value_or(*kVariants[index].default_limit);
}

// Chosen by overload: a warehouse read calls its remarks warnings, the infrastructure read further
// down calls them notes, and both end up as messages.
CoreResult<SourceRead> as_source_read(CoreResult<core::warehouses::WarehouseRead> read) {
    auto value = TRY(std::move(read));
    return SourceRead{.import = std::move(value.import), .messages = std::move(value.warnings)};
}

// Reading the file and parsing its text can each fail; after a failed read the parser is not
// called.
CoreResult<SourceRead> read_atlas_file(const Source::AtlasFile& source) {
    auto text = TRY(core::sources::read_export_text(source.path));
    auto read = TRY(core::sources::import_atlas_file(text));
    return SourceRead{.import = std::move(read.import), .messages = std::move(read.warnings)};
}

CoreResult<SourceRead> as_source_read(CoreResult<core::iac::IacImport> read) {
    auto value = TRY(std::move(read));
    return SourceRead{.import = std::move(value.import), .messages = std::move(value.notes)};
}

// Readers this build does not carry yet say so instead of importing nothing.
CoreResult<SourceRead> not_available(std::size_t index) {
    return std::unexpected(
        CoreError::input(fmt::format("{} import is not available in this build yet", kVariants[index].label)));
}

// The links fill the second alternative of the outcome's variant, which is how a caller tells them
// from an import.
CoreResult<SourceOutcome> as_outcome(CoreResult<LinkRead> read) {
    auto value = TRY(std::move(read));
    return SourceOutcome{.outcome = std::move(value.links), .messages = std::move(value.messages)};
}

CoreResult<SourceRead> read_source(const Source& source, const Progress& progress) {
    // Taken before the visit, because inside it only the type of the value is known and not its
    // place in kVariants.
    const std::size_t index = source.variant.index();
    return std::visit(
        [&](const auto& variant) -> CoreResult<SourceRead> {
            using V = std::decay_t<decltype(variant)>;
            // The chain is settled at compile time for each type, so only the matching call has to
            // compile with it. Terraform text, when present, is imported in place of the file,
            // with the path passed along beside it. BigQuery's default of 30 days is narrowed to
            // 32 bits for its reader. Jira and Confluence have no branch and would end in
            // not_available, but import_source handles them before they get here. A newly added
            // type without a branch ends there as well.
            if constexpr (std::is_same_v<V, Source::Purview>)
                return import_purview(variant, limit_or_default(variant.max, index), progress);
            else if constexpr (std::is_same_v<V, Source::AtlasFile>) return read_atlas_file(variant);
            else if constexpr (std::is_same_v<V, Source::Collibra>)
                return import_collibra(variant, limit_or_default(variant.max, index), progress);
            else if constexpr (std::is_same_v<V, Source::Alation>)
                return import_alation(variant, limit_or_default(variant.max, index), progress);
            else if constexpr (std::is_same_v<V, Source::Fabric>) return import_fabric(variant, progress);
            else if constexpr (std::is_same_v<V, core::sources::PgConn>)
                return as_source_read(import_postgres(variant, progress));
            else if constexpr (std::is_same_v<V, Source::Bigquery>)
                return import_bigquery(
                    variant,
                    variant.days ? *variant.days : static_cast<std::uint32_t>(*kVariants[index].default_limit),
                    progress);
            else if constexpr (std::is_same_v<V, Source::Pasted>)
                return as_source_read(core::warehouses::import_pasted_warehouse(variant.product, variant.host,
                                                                                variant.database, variant.text));
            else if constexpr (std::is_same_v<V, Source::Tableau>) return import_tableau(variant, progress);
            else if constexpr (std::is_same_v<V, Source::Looker>) return import_looker(variant, progress);
            else if constexpr (std::is_same_v<V, Source::Qlik>) return import_qlik(variant, progress);
            else if constexpr (std::is_same_v<V, Source::Terraform>)
                return as_source_read(variant.text.empty()
                                          ? core::iac::import_terraform(variant.path)
                                          : core::iac::import_terraform_text(variant.path, variant.text));
            else if constexpr (std::is_same_v<V, Source::Bicep>)
                return as_source_read(core::iac::import_bicep_arm(variant.path));
            else if constexpr (std::is_same_v<V, Source::Aws>) return import_aws(variant, progress);
            else if constexpr (std::is_same_v<V, Source::Gcp>) return import_gcp(variant, progress);
            else if constexpr (std::is_same_v<V, Source::ServiceNow>) return import_service_now(variant, progress);
            else if constexpr (std::is_same_v<V, Source::SchemaRegistry>)
                return import_schema_registry(variant, progress);
            else if constexpr (std::is_same_v<V, Source::EventHubs>) return import_event_hubs(variant, progress);
            else if constexpr (std::is_same_v<V, Source::AzureDevops>) return import_azure_devops(variant, progress);
            else return not_available(index);
        },
        source.variant);
}

} // namespace

// at() checks the range: an index past the last row throws std::out_of_range instead of reading
// beyond the table.
const SourceVariantInfo& source_variant_info(std::size_t index) { return kVariants.at(index); }

CoreResult<SourceOutcome> import_source(const Source& source, const std::vector<KnownElement>& elements,
                                        const Progress& progress) {
    // Only the work trackers look at the model's elements: they link to them instead of importing.
    if (const auto* jira = std::get_if<Source::Jira>(&source.variant))
        return as_outcome(import_jira(*jira, elements, progress));
    if (const auto* confluence = std::get_if<Source::Confluence>(&source.variant))
        return as_outcome(import_confluence(*confluence, elements, progress));
    // Neither work tracker can be held from here on, so the record has a branch of its own in
    // read_source.
    auto read = TRY(read_source(source, progress));
    return SourceOutcome{.outcome = std::move(read.import), .messages = std::move(read.messages)};
}

} // namespace quav::app::connectors::sources
