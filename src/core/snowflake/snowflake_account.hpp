// Room core/snowflake: what one Snowflake account is, what a scan reads from it and how that
// becomes model elements, without a network in sight. The client that talks to an account sits
// in app/connectors/snowflake and fills the same records.
//
// This file: the account text the user typed, turned into the host it names, the base address
// requests go to, and the account identifier key-pair tokens name. The address is where a bearer
// token goes, so `snowflake_request_base` refuses any host that could leave the account domain.
#pragma once

#include "core/model/core_error.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace quav::core::snowflake {

inline constexpr std::string_view kAccountDomain = ".snowflakecomputing.com";

// Lower case, "https://" and "http://" (in any letter case) and a path after the host dropped,
// always ending in the account domain: XY12345 gives xy12345.snowflakecomputing.com.
[[nodiscard]] std::string snowflake_account_host(std::string_view account);

// "https://" and the account host, or a local test server typed as http(s)://127.0.0.1:port or
// http(s)://localhost:port, kept as typed. One whose host merely starts like the loopback
// address, or hides another host behind a user part, goes to a Snowflake host.
[[nodiscard]] std::string snowflake_base_url(std::string_view account);

// The base address for a request that carries a token: the loopback form as typed, or an
// account host made of ASCII letters, digits, "-", "_" and "." only. "evil.example#" would
// otherwise send the token to evil.example, with the suffix left in the fragment.
[[nodiscard]] model::CoreResult<std::string> snowflake_request_base(std::string_view account);

// The account identifier of key-pair claims: the host without the domain suffix, cut before
// ".privatelink" and then before the first ".", upper-cased. myorg-acct1 gives MYORG-ACCT1.
[[nodiscard]] std::string snowflake_account_identifier(std::string_view account);

} // namespace quav::core::snowflake
