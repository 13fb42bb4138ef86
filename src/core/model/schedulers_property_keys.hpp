// The property keys the scheduler imports write on jobs, one family per scheduler.
// Documents store these texts, so each is part of the file format; they are named beside
// property_keys.hpp so that a key is spelt once.
#pragma once

#include <string_view>

namespace quav::core::model {

inline constexpr std::string_view kSystem = "system";

inline constexpr std::string_view kAirflowTags = "airflow.tags";

inline constexpr std::string_view kAutosysBoxName = "autosys.box_name";
inline constexpr std::string_view kAutosysMachine = "autosys.machine";

inline constexpr std::string_view kAwsRule = "aws.rule";
inline constexpr std::string_view kAwsSchedule = "aws.schedule";

inline constexpr std::string_view kControlmFolder = "controlm.folder";
inline constexpr std::string_view kControlmHost = "controlm.host";
inline constexpr std::string_view kControlmType = "controlm.type";

inline constexpr std::string_view kFabricWorkspace = "fabric.workspace";

inline constexpr std::string_view kFivetranGroup = "fivetran.group";
inline constexpr std::string_view kFivetranSetupState = "fivetran.setup_state";

inline constexpr std::string_view kGcpTarget = "gcp.target";

} // namespace quav::core::model
