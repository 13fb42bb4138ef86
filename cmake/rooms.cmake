# What each room under src/ uses, the way each library of a large tree lists the components it
# links: quav_rooms_of_<room> names the rooms its files may include, quav_libraries_of_<room>
# the outside libraries (headers in angle brackets that are neither the standard library's nor
# the system's; scripts/room-includes names them). An include outside its room's lists fails
# scripts/room-includes --check, and with it the build before the layers' libraries compile; so does a
# listed use that nothing includes any more, and a room with no lists. The lists were written
# from what every room included when they came in; a new use is a line edited here, in the
# change that needs it, where a reviewer sees the room take on something new. The tiers of
# src/core (cmake/layers.cmake) and the cycle check still hold on top of these lists.
#
# nlohmann's JSON library is base/json's alone: every other room reaches it through
# base/json/full_value.hpp (or names the type through base/json/value.hpp).

# Definitions away from their declarations: a room defining what a header of another room
# declares, one pair a line, the defining room first. The declaring room would then need the
# defining room when the program links, where no include shows it. There are none: a room
# above that supplies what a room below reads installs it at start-up (base/installed.hpp).
set(quav_defined_elsewhere
)

set(quav_rooms_of_app base base/json core/draft core/model platform)
set(quav_libraries_of_app fmt googletest)

set(quav_rooms_of_app/command_table app app/commands app/connectors app/connectors/api app/connectors/api/commands
    app/connectors/azure app/connectors/azure/commands app/connectors/databricks app/connectors/databricks/commands
    app/connectors/dbt app/connectors/dbt/commands app/connectors/llm app/connectors/powerbi
    app/connectors/powerbi/commands app/connectors/schedulers app/connectors/schedulers/commands
    app/connectors/snowflake app/connectors/snowflake/commands app/connectors/sources app/connectors/sources/commands
    app/connectors/sqlserver app/connectors/sqlserver/commands base core/model core/snowflake)
set(quav_libraries_of_app/command_table fmt googletest)

set(quav_rooms_of_app/commands app app/connectors/databricks app/connectors/entra app/connectors/llm
    app/connectors/repo app/connectors/snowflake app/mcp base base/json core core/assess core/assist core/code
    core/connectors core/datamodel core/draft core/edit core/exports core/governance core/interchange core/lineage
    core/merge core/ml core/model core/planner core/portfolio core/publish core/repo core/sample core/schedulers
    core/schema core/secrets core/summary core/survey core/templates core/validate core/vocabulary platform)
set(quav_libraries_of_app/commands fmt googletest)

set(quav_rooms_of_app/connectors base base/json core/connectors core/datamodel core/dbt core/layout core/lineage
    core/merge core/model core/schema core/sources core/validate core/warehouses platform)
set(quav_libraries_of_app/connectors fmt googletest)

set(quav_rooms_of_app/connectors/api base base/json core/api core/model platform)
set(quav_libraries_of_app/connectors/api fmt googletest)

set(quav_rooms_of_app/connectors/api/commands app app/commands app/connectors/api base base/json core/api core/merge
    core/model platform)
set(quav_libraries_of_app/connectors/api/commands fmt googletest)

set(quav_rooms_of_app/connectors/azure app/connectors app/connectors/entra app/connectors/sources base base/json
    core/azure core/connectors core/model core/scan platform)
set(quav_libraries_of_app/connectors/azure fmt googletest)

set(quav_rooms_of_app/connectors/azure/commands app app/commands app/connectors/azure base base/json core/connectors)
set(quav_libraries_of_app/connectors/azure/commands googletest)

set(quav_rooms_of_app/connectors/databricks app base base/json core core/assist core/connectors core/databricks
    core/merge core/model core/scan core/validate platform)
set(quav_libraries_of_app/connectors/databricks fmt googletest)

set(quav_rooms_of_app/connectors/databricks/commands app app/commands app/connectors/databricks base base/json core
    core/code core/databricks core/merge core/model platform)
set(quav_libraries_of_app/connectors/databricks/commands fmt googletest)

set(quav_rooms_of_app/connectors/dbt base/json core/dbt)
set(quav_libraries_of_app/connectors/dbt)

set(quav_rooms_of_app/connectors/dbt/commands app/commands app/connectors app/connectors/dbt base base/json core/dbt
    core/model platform)
set(quav_libraries_of_app/connectors/dbt/commands fmt googletest)

set(quav_rooms_of_app/connectors/entra app/connectors base base/json core/connectors core/model platform)
set(quav_libraries_of_app/connectors/entra fmt googletest openssl)

set(quav_rooms_of_app/connectors/llm app app/connectors app/connectors/databricks app/connectors/entra
    app/connectors/snowflake base base/json core/assist core/databricks core/model core/snowflake platform)
set(quav_libraries_of_app/connectors/llm fmt googletest)

set(quav_rooms_of_app/connectors/powerbi app app/connectors app/connectors/entra base base/json core/connectors
    core/model core/powerbi platform)
set(quav_libraries_of_app/connectors/powerbi fmt googletest)

set(quav_rooms_of_app/connectors/powerbi/commands app app/commands app/connectors/powerbi base base/json core/powerbi)
set(quav_libraries_of_app/connectors/powerbi/commands googletest)

set(quav_rooms_of_app/connectors/repo app/connectors app/connectors/entra base base/json core/connectors core/model
    core/repo platform)
set(quav_libraries_of_app/connectors/repo fmt googletest)

set(quav_rooms_of_app/connectors/schedulers app app/connectors app/connectors/databricks app/connectors/powerbi
    app/connectors/sources base base/json core/connectors core/merge core/model core/schedule core/schedulers
    core/sources platform)
set(quav_libraries_of_app/connectors/schedulers fmt googletest)

set(quav_rooms_of_app/connectors/schedulers/commands app app/commands app/connectors/schedulers base core/interchange
    core/model)
set(quav_libraries_of_app/connectors/schedulers/commands googletest)

set(quav_rooms_of_app/connectors/snowflake app app/connectors app/connectors/entra base base/json core/assist
    core/connectors core/model core/snowflake platform)
set(quav_libraries_of_app/connectors/snowflake fmt googletest openssl)

set(quav_rooms_of_app/connectors/snowflake/commands app app/commands app/connectors/snowflake base base/json
    core/snowflake platform)
set(quav_libraries_of_app/connectors/snowflake/commands googletest)

set(quav_rooms_of_app/connectors/sources app app/connectors app/connectors/entra base base/json core/connectors
    core/devops core/iac core/merge core/model core/powerbi core/services core/sources core/warehouses platform)
set(quav_libraries_of_app/connectors/sources fmt googletest)

set(quav_rooms_of_app/connectors/sources/commands app app/commands app/connectors/sources base base/json core/draft
    core/merge core/model core/warehouses)
set(quav_libraries_of_app/connectors/sources/commands googletest)

set(quav_rooms_of_app/connectors/sqlserver base base/json core/connectors core/merge core/model core/sqlserver
    platform)
set(quav_libraries_of_app/connectors/sqlserver googletest)

set(quav_rooms_of_app/connectors/sqlserver/commands app/commands app/connectors/sqlserver base base/json)
set(quav_libraries_of_app/connectors/sqlserver/commands)

set(quav_rooms_of_app/mcp app app/connectors/llm base/json core/assist core/model core/validate platform)
set(quav_libraries_of_app/mcp fmt)

set(quav_rooms_of_app/program app app/commands base core core/code core/sample platform)
set(quav_libraries_of_app/program fmt)

set(quav_rooms_of_base)
set(quav_libraries_of_base fmt googletest openssl pcre2)

set(quav_rooms_of_base/json base)
set(quav_libraries_of_base/json fmt googletest nlohmann-json simdjson)

set(quav_rooms_of_core base)
set(quav_libraries_of_core)

set(quav_rooms_of_core/api base base/json core/connectors core/merge core/model core/schema core/sources)
set(quav_libraries_of_core/api fmt googletest)

set(quav_rooms_of_core/assess base base/json core/datamodel core/draft core/edit core/model core/naming)
set(quav_libraries_of_core/assess fmt googletest)

set(quav_rooms_of_core/assist base base/json core/connectors core/edit core/governance core/interchange core/layout
    core/merge core/model core/planner core/secrets core/snowflake core/summary core/validate core/vocabulary)
set(quav_libraries_of_core/assist fmt googletest)

set(quav_rooms_of_core/azure base base/json core/connectors core/merge core/model core/scan core/schedule
    core/vocabulary)
set(quav_libraries_of_core/azure fmt googletest)

set(quav_rooms_of_core/code base base/json core core/merge core/model core/secrets core/vocabulary)
set(quav_libraries_of_core/code fmt googletest tree-sitter)

set(quav_rooms_of_core/connectors base base/json core/model core/vocabulary)
set(quav_libraries_of_core/connectors fmt googletest)

set(quav_rooms_of_core/databricks base base/json core/assist core/code core/connectors core/merge core/model core/scan
    core/schedule core/validate)
set(quav_libraries_of_core/databricks fmt googletest)

set(quav_rooms_of_core/datamodel base base/json core/draft core/edit core/layout core/model core/naming)
set(quav_libraries_of_core/datamodel benchmark fmt googletest)

set(quav_rooms_of_core/dbt base base/json core/connectors core/merge core/model core/schedule)
set(quav_libraries_of_core/dbt fmt googletest)

set(quav_rooms_of_core/derived base base/json core/draft core/edit core/layout core/lineage core/model core/sample)
set(quav_libraries_of_core/derived fmt googletest)

set(quav_rooms_of_core/devops base base/json core/connectors core/merge core/model core/services core/sources)
set(quav_libraries_of_core/devops fmt googletest yaml-cpp)

set(quav_rooms_of_core/draft base base/json core core/edit core/layout core/merge core/model core/summary
    core/validate core/vocabulary)
set(quav_libraries_of_core/draft fmt googletest)

set(quav_rooms_of_core/edit base base/json core/model core/vocabulary)
set(quav_libraries_of_core/edit fmt googletest)

set(quav_rooms_of_core/exports base core/model core/validate core/vocabulary)
set(quav_libraries_of_core/exports fmt googletest)

set(quav_rooms_of_core/governance base base/json core/model core/portfolio core/validate core/vocabulary)
set(quav_libraries_of_core/governance fmt googletest)

set(quav_rooms_of_core/iac base base/json core/merge core/model core/vocabulary)
set(quav_libraries_of_core/iac fmt googletest)

set(quav_rooms_of_core/interchange base base/json core/draft core/edit core/layout core/merge core/model core/sample
    core/secrets core/summary core/validate core/vocabulary)
set(quav_libraries_of_core/interchange fmt googletest pugixml zlib)

set(quav_rooms_of_core/layout base base/json core/edit core/lineage core/model core/vocabulary)
set(quav_libraries_of_core/layout fmt googletest)

set(quav_rooms_of_core/lineage base/json core/model)
set(quav_libraries_of_core/lineage fmt googletest)

set(quav_rooms_of_core/merge base base/json core core/connectors core/layout core/model core/summary core/validate
    core/vocabulary)
set(quav_libraries_of_core/merge fmt googletest)

set(quav_rooms_of_core/ml base core/model core/portfolio core/vocabulary)
set(quav_libraries_of_core/ml fmt googletest)

set(quav_rooms_of_core/model base base/json core/vocabulary)
set(quav_libraries_of_core/model fmt googletest)

set(quav_rooms_of_core/naming base core/model)
set(quav_libraries_of_core/naming fmt googletest)

set(quav_rooms_of_core/planner base base/json core/draft core/edit core/model core/sample core/vocabulary)
set(quav_libraries_of_core/planner fmt googletest)

set(quav_rooms_of_core/portfolio base base/json core/model core/vocabulary)
set(quav_libraries_of_core/portfolio fmt googletest)

set(quav_rooms_of_core/powerbi base base/json core/connectors core/interchange core/merge core/model core/scan
    core/schedule core/sources)
set(quav_libraries_of_core/powerbi fmt googletest)

set(quav_rooms_of_core/publish base base/json core/datamodel core/edit core/exports core/interchange core/model
    core/portfolio core/sample core/schema core/secrets core/vocabulary)
set(quav_libraries_of_core/publish fmt googletest pugixml)

set(quav_rooms_of_core/repo base base/json core/code core/connectors core/merge core/model core/scan core/vocabulary)
set(quav_libraries_of_core/repo fmt googletest)

set(quav_rooms_of_core/sample base base/json core/datamodel core/edit core/layout core/model core/schedule
    core/validate core/vocabulary)
set(quav_libraries_of_core/sample fmt googletest)

set(quav_rooms_of_core/scan base base/json core/connectors core/model core/secrets core/vocabulary)
set(quav_libraries_of_core/scan fmt googletest)

set(quav_rooms_of_core/schedule base base/json core/model)
set(quav_libraries_of_core/schedule fmt googletest)

set(quav_rooms_of_core/schedulers base base/json core/connectors core/merge core/model core/scan core/schedule
    core/services)
set(quav_libraries_of_core/schedulers fmt googletest)

set(quav_rooms_of_core/schema base base/json core/code core/draft core/exports core/interchange core/merge core/model
    core/vocabulary)
set(quav_libraries_of_core/schema fmt googletest yaml-cpp)

set(quav_rooms_of_core/secrets base base/json)
set(quav_libraries_of_core/secrets fmt googletest)

set(quav_rooms_of_core/services)
set(quav_libraries_of_core/services)

set(quav_rooms_of_core/snowflake base base/json core/connectors core/merge core/model core/scan
    core/schedule core/vocabulary)
set(quav_libraries_of_core/snowflake fmt googletest)

set(quav_rooms_of_core/sources base base/json core/connectors core/merge core/model core/scan core/services
    core/warehouses)
set(quav_libraries_of_core/sources fmt googletest)

set(quav_rooms_of_core/sqlserver base base/json core/connectors core/merge core/model core/scan
    core/schedule)
set(quav_libraries_of_core/sqlserver fmt googletest)

set(quav_rooms_of_core/summary base base/json core/model core/validate core/vocabulary)
set(quav_libraries_of_core/summary fmt googletest)

set(quav_rooms_of_core/survey base base/json core/draft core/edit core/model core/portfolio)
set(quav_libraries_of_core/survey fmt googletest)

set(quav_rooms_of_core/templates base base/json core/edit core/layout core/model core/validate core/vocabulary)
set(quav_libraries_of_core/templates fmt googletest)

set(quav_rooms_of_core/transforms base/json core/assess core/datamodel core/derived core/edit core/layout core/planner
    core/templates)
set(quav_libraries_of_core/transforms googletest)

set(quav_rooms_of_core/validate base base/json core/model core/naming core/vocabulary)
set(quav_libraries_of_core/validate fmt googletest)

set(quav_rooms_of_core/vocabulary base base/json)
set(quav_libraries_of_core/vocabulary googletest)

set(quav_rooms_of_core/warehouses base base/json core/connectors core/merge core/model core/scan core/services
    core/vocabulary)
set(quav_libraries_of_core/warehouses fmt googletest)

set(quav_rooms_of_platform base base/json)
set(quav_libraries_of_platform brotli cairo cpp-httplib curl fmt fontconfig freetds freetype glib gnutls googletest gtk
    libpq librsvg openssl pango pugixml webkitgtk zlib)
