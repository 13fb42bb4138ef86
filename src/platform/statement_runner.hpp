// Running one SQL statement on a warehouse and reading back only what key profiling needs: the
// result's column names and its first row. Each warehouse client offers this one interface, so
// the profiling command does not care which one answers.
#pragma once

#include "base/core_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::platform {

struct StatementRows {
    std::vector<std::string> columns;
    // The first row's cells, none for SQL NULL; no value when the result had no row.
    std::optional<std::vector<std::optional<std::string>>> first_row;
};

class StatementRunner {
public:
    virtual ~StatementRunner() = default;
    // The rows, or the error text shown beside the statement.
    [[nodiscard]] virtual base::CoreResult<StatementRows> run(std::string_view sql) = 0;
};

} // namespace quav::platform
