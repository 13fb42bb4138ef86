// The infrastructure and lineage files the benchmarks read, made once per process: a Terraform
// state of 20,000 resource instances and 100,000 OpenLineage events as JSON lines.
#pragma once

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <string_view>

namespace quav::bench {

// 20,000 instances: counts of four, modules, tags, endpoints and dependencies, as `terraform
// apply` writes them (state version 4).
inline const std::string& state_text() {
    // Built by the first call and kept for the life of the process, so the reference stays valid.
    // The benchmarks call this before their timed loops, which leaves the building out of the
    // figures.
    static const std::string text = [] {
        constexpr std::array<std::string_view, 5> kTypes{"aws_instance", "aws_s3_bucket", "aws_db_instance",
                                                         "aws_iam_role", "aws_lambda_function"};
        nlohmann::json resources = nlohmann::json::array();
        for (int resource = 0; resource < 5000; ++resource) {
            const std::string_view type = kTypes[resource % kTypes.size()];
            nlohmann::json instances = nlohmann::json::array();
            // Each dependency uses the type and name that the next pass of the outer loop gives
            // its resource: resource 7 (aws_db_instance) depends on aws_iam_role.r8. Changing how
            // types are picked means changing both places.
            for (int index = 0; index < 4; ++index)
                instances.push_back(
                    {{"index_key", index},
                     {"schema_version", 1},
                     {"attributes",
                      {{"id", fmt::format("id-{}-{}", resource, index)},
                       {"arn", fmt::format("arn:aws:service:eu-west-1:123456789012:{}/{}-{}", type, resource, index)},
                       {"name", fmt::format("r{}-{}", resource, index)},
                       {"endpoint", fmt::format("r{}-{}.abc.eu-west-1.rds.amazonaws.com:5432", resource, index)},
                       {"tags", {{"Name", fmt::format("r{}", resource)}, {"team", "data"}}},
                       {"password", "not-for-the-model"}}},
                     {"dependencies", {fmt::format("{}.r{}", kTypes[(resource + 1) % kTypes.size()], resource + 1)}}});
            nlohmann::json entry = {{"mode", "managed"},
                                    {"type", type},
                                    {"name", fmt::format("r{}", resource)},
                                    {"provider", "provider[\"registry.terraform.io/hashicorp/aws\"]"},
                                    {"instances", instances}};
            // Ten resources share each module: 1200, 1210, up to 1290 go in module.m12. Multiples
            // of ten are also multiples of five, so every resource in a module is an aws_instance.
            // The rest carry no module key.
            if (resource % 10 == 0) entry["module"] = fmt::format("module.m{}", resource / 100);
            resources.push_back(std::move(entry));
        }
        // nlohmann's default object sorts its keys, so the text holds resources ahead of version,
        // whatever the order here.
        return nlohmann::json{{"version", 4}, {"terraform_version", "1.9.8"}, {"resources", resources}}.dump();
    }();
    return text;
}

// 100,000 events of 2,000 jobs over 5,000 datasets: a start and an end per run, each with an
// input, an output and a schema.
inline const std::string& events_text() {
    static const std::string text = [] {
        std::string lines;
        for (int event = 0; event < 100000; ++event) {
            // Divides first, then wraps: events 4000 and 4001 are run 2000, job 0 again. Each job
            // gets 25 runs, all with the same input and output.
            const int job = event / 2 % 2000;
            const int run = event / 2;
            // The extra braces around an input, an output or a field make an array of one object;
            // without them it would be a plain object. Days stay within 1 to 28, so run 28 goes
            // back to day 1 and file order is not time order.
            const nlohmann::json line = {
                {"eventType", event % 2 == 0 ? "START" : "COMPLETE"},
                {"eventTime", fmt::format("2024-05-{:02}T{:02}:{:02}:00Z", 1 + run % 28, run % 24, event % 2 * 30)},
                {"producer", "https://example.com/producer"},
                {"run", {{"runId", fmt::format("run-{}", run)}}},
                {"job", {{"namespace", "airflow"}, {"name", fmt::format("job_{}", job)}}},
                {"inputs",
                 {{{"namespace", "postgres://db.example.com:5432"},
                   {"name", fmt::format("sales.public.t{}", job % 5000)},
                   {"facets", {{"schema", {{"fields", {{{"name", "id"}, {"type", "int"}}}}}}}}}}},
                {"outputs", {{{"namespace", "s3://lake"}, {"name", fmt::format("/curated/t{}", (job * 7) % 5000)}}}}};
            lines += line.dump();
            // The last event needs its newline too: the nlohmann line loop steps to one past the
            // newline found, and a failed find would wrap that to 0 and start over.
            lines += '\n';
        }
        return lines;
    }();
    return text;
}

} // namespace quav::bench
