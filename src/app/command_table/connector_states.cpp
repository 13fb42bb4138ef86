// The connectors' state slots, one a connector that keeps something for the run, installed
// into the program's state when the program starts as the command table is; each `AppStates`
// then makes one state per slot. A connector that keeps a state adds its slot here.
#include "app/connector_states.hpp"
#include "app/connectors/databricks/databricks_state.hpp"
#include "app/connectors/llm/assistant_state.hpp"
#include "app/connectors/snowflake/snowflake_state.hpp"

#include <array>

namespace quav::app {

namespace {

constexpr std::array<const ConnectorStateKind*, 5> kConnectorStates{
    &connectors::databricks::kDatabricksState.kind,
    &connectors::llm::kAiKeyState.kind,
    &connectors::llm::kAzureKeyState.kind,
    &connectors::llm::kAssistantState.kind,
    &connectors::snowflake::kSnowflakeState.kind,
};

} // namespace

} // namespace quav::app

// Named on the application library's link line (src/app/CMakeLists.txt): nothing else refers to
// this file, and the linker would leave it out of a program, and the slots with it.
extern "C" {
extern const bool quav_connector_states_installed;
const bool quav_connector_states_installed = (quav::app::install_connector_states(quav::app::kConnectorStates), true);
}
