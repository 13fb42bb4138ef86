// The file tables of the sample repositories, one source file per language family so that
// each stays readable; the registry in sample_repositories.cpp puts them in their order.
#pragma once

#include "core/code/sample_repositories.hpp"

#include <span>

namespace quav::core::code::samples {

[[nodiscard]] std::span<const SampleFile> notification_api();
[[nodiscard]] std::span<const SampleFile> web_shop_checkout();
[[nodiscard]] std::span<const SampleFile> subscription_billing();
[[nodiscard]] std::span<const SampleFile> sales_forecast();

[[nodiscard]] std::span<const SampleFile> game_inventory();
[[nodiscard]] std::span<const SampleFile> roblox_shop();

[[nodiscard]] std::span<const SampleFile> insurance_claims();
[[nodiscard]] std::span<const SampleFile> ride_booking();
[[nodiscard]] std::span<const SampleFile> sales_etl_job();

[[nodiscard]] std::span<const SampleFile> sensor_ingest();
[[nodiscard]] std::span<const SampleFile> trading_order_book();
[[nodiscard]] std::span<const SampleFile> fitness_tracker();

} // namespace quav::core::code::samples
