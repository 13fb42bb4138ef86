/*
 * Turns a list of dbt Cloud jobs, as JSON, into pipeline elements and triggers relationships
 * inside an import result. dbt_cloud_base_url checks the settings and gives the start of the API
 * address, active_dbt_jobs gathers pages of jobs into one list, and map_dbt_cloud_jobs maps that
 * list. The dbt nodes must already be in the result, because the steps of a job are resolved
 * against a graph built from it. Job ids are compared as text in one form throughout, so that
 * numbers and quoted numbers match.
 */
#include "core/dbt/dbt_cloud_jobs.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"
#include "core/dbt/dbt_selection.hpp"
#include "core/model/dbt_property_keys.hpp"
#include "core/schedule/cron.hpp"
#include "core/schedule/schedule.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <ranges>

namespace quav::core::dbt {
namespace {

using base::json::Value;

// Returns a reference into value or to one shared null, so value must outlive the result. The
// contains check comes first because at throws on an absent path; a missing parent object and a
// missing leaf therefore read alike, as null.
const Value& at_pointer(const Value& value, const char* pointer) {
    static const Value null;
    const nlohmann::json::json_pointer path(pointer);
    return value.contains(path) ? value.at(path) : null;
}

// A colon, a slash or an @ is not in the set, so a host with a port, a path or a user name is
// refused. The ranges are plain ASCII and do not depend on the locale.
bool is_host_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Splits at white space and then strips quotes from both ends of each piece, so quotes do not hold
// words together: --select "a b" gives --select, a and b.
std::vector<std::string> step_tokens(std::string_view step) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < step.size()) {
        while (i < step.size() && std::isspace(static_cast<unsigned char>(step[i])) != 0) ++i;
        const std::size_t start = i;
        while (i < step.size() && std::isspace(static_cast<unsigned char>(step[i])) == 0) ++i;
        std::string_view token = step.substr(start, i - start);
        while (!token.empty() && (token.front() == '\'' || token.front() == '"')) token.remove_prefix(1);
        while (!token.empty() && (token.back() == '\'' || token.back() == '"')) token.remove_suffix(1);
        // Trailing white space leaves start at the end of the step with nothing read, and must not
        // add an empty token.
        if (i > start) tokens.emplace_back(token);
    }
    return tokens;
}

bool is_build_command(std::string_view word) {
    return word == "run" || word == "seed" || word == "build" || word == "snapshot";
}

// Marks the nodes one step builds; a step that builds none (dbt test, a shell command) marks nothing.
void mark_step_nodes(const DbtNodeGraph& graph, std::string_view step, NodeMarks& built) {
    const auto tokens = step_tokens(step);
    if (tokens.size() < 2 || tokens[0] != "dbt" || !is_build_command(tokens[1])) return;
    std::vector<std::string> select;
    std::vector<std::string> exclude;
    // The list that bare words go to, or null while they belong to neither select nor exclude.
    std::vector<std::string>* current = nullptr;
    // For "dbt build -s a b --exclude c --full-refresh d", a and b are selected, c is excluded,
    // and d is ignored because the unknown option set current back to null.
    for (std::size_t i = 2; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        if (token == "-s" || token == "-m" || token == "--select" || token == "--models") current = &select;
        else if (token == "--exclude") current = &exclude;
        else if (!token.starts_with('-')) {
            if (current != nullptr) current->push_back(token);
        } else current = nullptr;
    }
    // Without a selector every node starts as picked, and without an exclusion none is taken away.
    // Both lists of marks run parallel to graph.nodes.
    NodeMarks picked = select.empty() ? NodeMarks(graph.nodes.size(), 1) : resolve_selector_marks(graph, select);
    const NodeMarks excluded =
        exclude.empty() ? NodeMarks(graph.nodes.size(), 0) : resolve_selector_marks(graph, exclude);
    // Marks are only ever set here, so the steps of a job add up: a later step cannot undo what an
    // earlier one builds.
    for (std::size_t i = 0; i < graph.nodes.size(); ++i)
        if (picked[i] != 0 && excluded[i] == 0 && command_fits_node(tokens[1], graph.nodes[i])) built[i] = 1;
}

} // namespace

model::CoreResult<std::string> dbt_cloud_base_url(const DbtCloud& cloud, std::string_view default_origin) {
    std::string_view host = base::trim_white_space(cloud.host);
    while (host.starts_with("https://")) host.remove_prefix(8);
    while (host.ends_with('/')) host.remove_suffix(1);
    std::string origin;
    if (host.empty()) {
        origin = std::string(default_origin);
    } else {
        if (!std::ranges::all_of(host, is_host_character) || host.find('.') == std::string_view::npos)
            return std::unexpected(model::CoreError::invalid(fmt::format("'{}' is not a dbt Cloud host name", host)));
        origin = fmt::format("https://{}", host);
    }
    const std::string_view account = base::trim_white_space(cloud.account);
    // std::ranges::all_of is true for an empty range, so emptiness needs its own test.
    if (account.empty() || !std::ranges::all_of(account, [](char c) { return c >= '0' && c <= '9'; }))
        return std::unexpected(
            model::CoreError::invalid("the dbt Cloud account id is a number (in the URL after /accounts/)"));
    return fmt::format("{}/api/v2/accounts/{}", origin, account);
}

// Appends to jobs, so it can be called page after page on one list. A page that is not an array
// adds nothing.
void active_dbt_jobs(std::vector<Value>& jobs, const Value& page_data) {
    if (!page_data.is_array()) return;
    for (const auto& job : page_data) {
        // One branch is a temporary, so the conditional makes a new Value, and the const reference
        // keeps it alive for the rest of the pass.
        const Value& state = job.is_object() && job.contains("state") ? job["state"] : Value();
        // Only the integer 2 drops a job. A missing state, or one of another type, keeps it.
        if (state.is_number_integer() && state.get<std::int64_t>() == 2) continue;
        jobs.push_back(job);
    }
}

// The number 77 and the string "77" both give the text 77, so ids match whichever way the API
// writes them. An absent id, passed in as null, gives the text null.
std::string dbt_job_id_text(const Value& id) {
    std::string text = id.dump();
    std::string_view trimmed(text);
    while (trimmed.starts_with('"')) trimmed.remove_prefix(1);
    while (trimmed.ends_with('"')) trimmed.remove_suffix(1);
    return std::string(trimmed);
}

// Covers every job in the list, including the merge and ci jobs that the mapping skips, so a
// schedule text can still name them. When an id comes twice the later name stays.
std::map<std::string, std::string, std::less<>> job_names_by_id(const std::vector<Value>& jobs) {
    std::map<std::string, std::string, std::less<>> names;
    for (const auto& job : jobs) {
        const Value& id = job.is_object() && job.contains("id") ? job["id"] : Value();
        const Value& name = job.is_object() && job.contains("name") ? job["name"] : Value();
        names[dbt_job_id_text(id)] = name.is_string() ? name.get<std::string>() : "job";
    }
    return names;
}

// The source must be an element, while the target may be an element or a dbt node.
void keep_known_links(std::vector<DbtLink>& links, const std::set<std::string, std::less<>>& element_ids,
                      const std::set<std::string, std::less<>>& node_ids) {
    std::erase_if(links, [&](const DbtLink& link) {
        return !element_ids.contains(link.source) ||
               (!element_ids.contains(link.target) && !node_ids.contains(link.target));
    });
}

// Returns the number of job elements added. The new elements, links and view entries go into
// result only after all jobs have been worked out.
std::size_t map_dbt_cloud_jobs(merge::ImportResult& result, const std::vector<Value>& jobs, std::string_view account,
                               const std::optional<std::string>& project_id) {
    const DbtNodeGraph graph = build_dbt_node_graph(result);
    const auto names = job_names_by_id(jobs);
    std::vector<model::Element> made;
    // Per job made: the positions of the nodes it builds, in id order, and the link from the job
    // it waits for. Links become relationships at the end, when the jobs made are known.
    std::vector<std::vector<std::size_t>> builds;
    // made, builds and waits run in parallel: entry j of each belongs to the same job. Any skip of
    // a job must come before the first push to one of them.
    std::vector<std::optional<DbtLink>> waits;

    for (const auto& job : jobs) {
        if (!job.is_object()) continue;
        const Value& job_type = job.contains("job_type") ? job["job_type"] : Value();
        if (job_type.is_string() && (job_type == "merge" || job_type == "ci")) continue;
        const std::string id_text = dbt_job_id_text(job.contains("id") ? job["id"] : Value());
        std::vector<std::string> steps;
        if (const auto found = job.find("execute_steps"); found != job.end() && found->is_array())
            for (const auto& step : *found)
                if (step.is_string()) steps.push_back(step.get<std::string>());

        // A bare "dbt build" in a job of another dbt Cloud project builds that project, not this one.
        const Value& job_project = job.contains("project_id") ? job["project_id"] : Value();
        // Both ids must be known for a job to count as foreign. Such a job still becomes an
        // element, but builds no nodes here.
        const bool other_project =
            project_id.has_value() && !job_project.is_null() && dbt_job_id_text(job_project) != *project_id;

        NodeMarks built(graph.nodes.size(), 0);
        if (!other_project)
            for (const auto& step : steps) mark_step_nodes(graph, step, built);

        // The link from an upstream job builds its id by the same pattern; the two must stay
        // alike, or no job is found as the one waited for.
        const std::string element_id = fmt::format("dbtcloud:{}/job/{}", account, id_text);
        const Value& name = job.contains("name") ? job["name"] : Value();
        auto element = model::new_element(element_id, model::ElementKind::pipeline,
                                          name.is_string() ? name.get<std::string>() : "dbt Cloud job");
        element.technology = "dbt Cloud job";
        element.icon = "brand:dbt";
        element.tags = {"dbt"};
        element.properties[std::string(model::kDbtCloudJobId)] = id_text;
        std::string joined;
        for (const auto& step : steps) {
            if (!joined.empty()) joined += '\n';
            joined += step;
        }
        element.properties[std::string(model::kDbtCloudSteps)] = joined;

        const Value& upstream = at_pointer(job, "/job_completion_trigger_condition/condition/job_id");
        std::optional<schedule::Schedule> when;
        // A schedule that is switched on wins over the upstream job for the schedule text, and
        // with a blank cron no text is written at all. The link to the upstream job is made in
        // either case.
        if (const Value& scheduled = at_pointer(job, "/triggers/schedule");
            scheduled.is_boolean() && scheduled.get<bool>()) {
            const Value& cron = at_pointer(job, "/schedule/cron");
            if (cron.is_string() && !base::trim_white_space(cron.get_ref<const std::string&>()).empty())
                when = schedule::describe_cron(base::trim_white_space(cron.get_ref<const std::string&>()), "UTC");
        } else if (!upstream.is_null()) {
            const std::string upstream_id = dbt_job_id_text(upstream);
            const auto found = names.find(upstream_id);
            // An upstream job outside the list has no known name and is given by its id, as in
            // "After job 12 finishes".
            when = schedule::text_schedule(fmt::format(
                "After {} finishes", found != names.end() ? found->second : fmt::format("job {}", upstream_id)));
        }
        if (when) schedule::write_schedule_properties(*when, element.properties);

        auto& job_builds = builds.emplace_back();
        // Walking in id order makes the links independent of the order of the steps, and names a
        // node once even if several steps build it.
        for (const auto position : graph.in_id_order)
            if (built[position] != 0) job_builds.push_back(position);
        auto& job_waits = waits.emplace_back();
        if (!upstream.is_null())
            job_waits =
                DbtLink{fmt::format("dbtcloud:{}/job/{}", account, dbt_job_id_text(upstream)), element_id, "then runs"};
        made.push_back(std::move(element));
    }

    std::set<std::string, std::less<>> job_ids;
    for (const auto& element : made) job_ids.insert(element.id);

    // A "builds" link runs from a job made here to a node of the graph, so it is always known;
    // only the job a job waits for may be missing (skipped, beyond the listing, of another account).
    std::size_t kept_links = 0;
    for (std::size_t j = 0; j < made.size(); ++j) {
        if (waits[j]) {
            std::vector<DbtLink> one{std::move(*waits[j])};
            keep_known_links(one, job_ids, graph.node_ids);
            // The optional still holds a moved-from link at this point, so it is assigned anew
            // whether the link was kept or not.
            waits[j] = one.empty() ? std::nullopt : std::optional<DbtLink>(std::move(one.front()));
        }
        kept_links += builds[j].size() + (waits[j] ? 1 : 0);
    }
    // Made in place, each string copied once straight into its field rather than into a link
    // that is then moved, and never cleared first: a few hundred thousand links are made here,
    // and zeroing each before filling it was a pass over some ninety megabytes of fresh memory.
    auto& relationships = result.relationships;
    relationships.reserve(relationships.size() + kept_links);
    const auto add_link = [&](const std::string& source, const std::string& target, std::string_view label) {
        // The arguments are positional and several are strings, so a change in the field order of
        // the relationship type could compile and still swap source, target or label.
        relationships.emplace_back(source, target, std::string(label), std::string(), base::json::TextMap(),
                                   vocabulary::RelKind::triggers);
    };
    for (std::size_t j = 0; j < made.size(); ++j) {
        for (const auto position : builds[j]) add_link(made[j].id, graph.nodes[position].id, "builds");
        if (waits[j]) add_link(waits[j]->source, waits[j]->target, waits[j]->label);
    }

    // Only the first lineage view gets the jobs, in the sorted order of the id set. Without such a
    // view the jobs are still added as elements.
    for (auto& view : result.views) {
        if (!view.id.starts_with("dbt-lineage:")) continue;
        view.element_ids.insert(view.element_ids.end(), job_ids.begin(), job_ids.end());
        break;
    }
    const std::size_t count = made.size();
    // Moved last, because the links above copy their ids from made.
    std::ranges::move(made, std::back_inserter(result.elements));
    return count;
}

} // namespace quav::core::dbt
