// bench/run descriptions: service descriptions, infrastructure and lineage files, and an Azure
// DevOps organisation at the sizes large estates give, each beside a floor on the same input:
//
// - a description shaped like GitHub's public REST description (about 1,100 operations on 950
//   paths, 900 schemas, 600 examples, some 10 MB of indented JSON) read and mapped as `api_import`
//   does a loaded file, beside nlohmann parsing the text and @apidevtools/swagger-parser
//   (bench/descriptions_baselines.mjs) parsing and dereferencing the file;
// - a 2,000-path description found by the probe on the HTTPS replay and mapped, beside curl
//   fetching the same addresses and nlohmann parsing the answers;
// - a Terraform state of 20,000 resource instances imported from its file, beside nlohmann;
// - 100,000 OpenLineage events in one JSON-lines file imported as the command reads them, beside
//   nlohmann parsing every line, with the peak resident size against the file's size;
// - 20 Azure DevOps projects of 100 YAML pipelines each and a Key Vault of 2,000 secrets on the
//   HTTPS replay, beside curl sending the same requests and nlohmann parsing the answers.
//
// Each run is the best of three in a child process of its own, so that its peak resident size
// is its own; on the replay, the server's CPU time meanwhile is taken off both sides.
#include "child_run.hpp"
#include "core/allocation.hpp"
#include "iac_texts.hpp"

#include "app/connectors/api/api_read.hpp"
#include "app/connectors/sources/devops_source.hpp"
#include "base/file_read.hpp"
#include "base/unicode_text.hpp"
#include "core/api/api_description.hpp"
#include "core/iac/terraform_import.hpp"
#include "core/schedulers/openlineage_events.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using quav::bench::Figures;
using quav::bench::less_replay;
using quav::platform::testing::LoggedRequest;
using quav::platform::testing::ReplayServer;
using quav::platform::testing::ScriptedReply;
using quav::platform::testing::TestCertificates;
using Json = nlohmann::json;

// Each project answers with the same 100 definitions, so a run covers 20 x 100 = 2,000 pipelines.
// The devops section prints these counts as literal text in its label, so a change here has to be
// made there too.
constexpr int kProjects = 20;
constexpr int kPipelinesPerProject = 100;
constexpr int kSecrets = 2000;
// 2,000 secrets at 25 a page make 80 pages, numbered 0 to 79. The nextLink that devops_reply
// builds spells out maxresults=25, which has to stay equal to this value.
constexpr int kSecretsPerPage = 25;

// Both schemas and examples serve as divisors when references are spread over the paths, so they
// must be at least 1 whenever paths is above 0.
struct DescriptionSize {
    int paths;
    int schemas;
    int examples;
};

// An OpenAPI 3.0 description shaped like GitHub's: operations under tags with long descriptions,
// shared path and query parameters, answers referring to schemas and examples, objects referring
// to each other, and vendor extensions on every operation.
std::string description_text(const DescriptionSize& size) {
    // The inner pair makes nlohmann build an object with the single key $ref. It is only a string,
    // so the target may be added to the document later, as basic-error is.
    const auto ref = [](std::string_view kind, const std::string& name) {
        return Json{{"$ref", fmt::format("#/components/{}/{}", kind, name)}};
    };
    const auto schema_name = [](int i) { return fmt::format("resource-{}", i); };
    Json schemas = Json::object();
    for (int i = 0; i < size.schemas; ++i) {
        // The owner and members references wrap round with the modulus, so the schemas form
        // cycles. With 900 schemas, resource-899 has owner resource-0 and members resource-6 (906
        // % 900). Whatever follows the references therefore has to notice a schema it is already
        // inside.
        Json properties = {
            {"id", {{"type", "integer"}, {"format", "int64"}, {"example", 42}}},
            {"node_id", {{"type", "string"}, {"example", "MDEwOlJlcG9zaXRvcnkxMjk2MjY5"}}},
            {"name", {{"description", "The name of the resource."}, {"type", "string"}, {"example", "Hello-World"}}},
            {"url", {{"type", "string"}, {"format", "uri"}, {"example", "https://api.github.com/repos/o/r"}}},
            {"html_url", {{"type", "string"}, {"format", "uri"}, {"example", "https://github.com/o/r"}}},
            {"created_at", {{"type", "string"}, {"format", "date-time"}, {"nullable", true}}},
            {"updated_at", {{"type", "string"}, {"format", "date-time"}, {"nullable", true}}},
            {"state", {{"type", "string"}, {"enum", {"open", "closed", "all"}}, {"description", "State of the item."}}},
            {"owner", ref("schemas", schema_name((i + 1) % size.schemas))},
            {"members", {{"type", "array"}, {"items", ref("schemas", schema_name((i + 7) % size.schemas))}}},
            {"labels",
             {{"type", "array"},
              {"items",
               {{"type", "object"},
                {"properties",
                 {{"id", {{"type", "integer"}}}, {"name", {{"type", "string"}}}, {"color", {{"type", "string"}}}}}}}}},
            {"permissions",
             {{"type", "object"},
              {"properties",
               {{"admin", {{"type", "boolean"}}}, {"push", {{"type", "boolean"}}}, {"pull", {{"type", "boolean"}}}}},
              {"required", {"admin", "pull", "push"}}}},
            {"description", {{"type", "string"}, {"nullable", true}, {"example", "This your first repo!"}}},
            {"visibility", {{"type", "string"}, {"example", "public"}}},
            {"size", {{"type", "integer"}, {"description", "The size of the resource in kilobytes."}}},
            {"topics", {{"type", "array"}, {"items", {{"type", "string"}}}}}};
        schemas[schema_name(i)] = {
            {"title", fmt::format("Resource {}", i)},
            {"description", fmt::format("A resource of the service, number {}, as the REST answers carry it.", i)},
            {"type", "object"},
            {"properties", std::move(properties)},
            {"required", {"id", "node_id", "name", "url", "html_url", "owner"}}};
    }
    // Long strings give the text much of its bulk: 600 examples of 40 fields are 24,000 address
    // values, each different because it carries both the example's and the field's number.
    Json examples = Json::object();
    for (int i = 0; i < size.examples; ++i) {
        Json value = Json::object();
        for (int field = 0; field < 40; ++field)
            value[fmt::format("field_{}", field)] =
                fmt::format("https://api.github.com/repos/octocat/Hello-World/items/{}/{}", i, field);
        examples[fmt::format("example-{}", i)] = {{"value", std::move(value)}};
    }
    // The keys here are what the operations refer to, and they can differ from the parameter's own
    // name: the key per-page holds the parameter per_page.
    Json parameters = {
        {"owner", {{"name", "owner"}, {"description", "The account owner. The name is not case sensitive."},
                   {"in", "path"}, {"required", true}, {"schema", {{"type", "string"}}}}},
        {"repo", {{"name", "repo"}, {"description", "The name without the `.git` extension."}, {"in", "path"},
                  {"required", true}, {"schema", {{"type", "string"}}}}},
        {"per-page", {{"name", "per_page"}, {"description", "The number of results per page (max 100)."},
                      {"in", "query"}, {"schema", {{"type", "integer"}, {"default", 30}}}}},
        {"page", {{"name", "page"}, {"description", "The page number of the results to fetch."}, {"in", "query"},
                  {"schema", {{"type", "integer"}, {"default", 1}}}}}};
    Json responses = {{"not_found", {{"description", "Resource not found"},
                                     {"content", {{"application/json", {{"schema", ref("schemas", "basic-error")}}}}}}},
                      {"validation_failed", {{"description", "Validation failed"}}}};
    // Added outside the numbered loop, so the document holds size.schemas + 1 schemas. It has to
    // go in before schemas is moved into the document below.
    schemas["basic-error"] = {{"type", "object"},
                              {"properties", {{"message", {{"type", "string"}}}, {"documentation_url", {{"type", "string"}}}}}};
    Json paths = Json::object();
    for (int i = 0; i < size.paths; ++i) {
        // The tag repeats every 40 paths: path 41 gets area1, as path 1 does. It appears in the
        // address, the summary, the operationId and the vendor extension.
        const std::string tag = fmt::format("area{}", i % 40);
        // Builds one operation for the current path. It captures i and tag by reference, so it is
        // made anew in each turn of the loop and called only within it.
        const auto operation = [&](std::string_view verb) {
            // Every third path answers with an array of the schema and the others with the schema
            // itself, so both shapes get mapped. References wrap when there are more paths than
            // targets: with 950 paths and 600 examples, path 600 uses example-0 again.
            Json answer = {{"description", "Response"},
                           {"content",
                            {{"application/json",
                              {{"schema", i % 3 == 0 ? Json{{"type", "array"},
                                                            {"items", ref("schemas", schema_name(i % size.schemas))}}
                                                     : ref("schemas", schema_name(i % size.schemas))},
                               {"examples", {{"default", ref("examples", fmt::format("example-{}", i % size.examples))}}}}}}}};
            Json op = {{"summary", fmt::format("{} items of {} {}", verb, tag, i)},
                       {"description",
                        fmt::format("Lists or changes the items of {} for the repository. Anyone with read access "
                                    "can use this endpoint; OAuth app tokens and personal access tokens (classic) "
                                    "need the `repo` scope to use it on a private repository. See \"[Item "
                                    "{}](https://docs.github.com/rest/{}/{})\".",
                                    tag, i, tag, i)},
                       {"tags", {tag}},
                       {"operationId", fmt::format("{}/{}-{}", tag, verb, i)},
                       {"externalDocs", {{"description", "API method documentation"},
                                         {"url", fmt::format("https://docs.github.com/rest/{}/{}", tag, i)}}},
                       {"parameters", {ref("parameters", "owner"), ref("parameters", "repo"),
                                       ref("parameters", "per-page"), ref("parameters", "page")}},
                       {"responses", {{"200", std::move(answer)}, {"404", ref("responses", "not_found")}}},
                       {"x-github", {{"githubCloudOnly", false}, {"enabledForGitHubApps", true},
                                     {"category", tag}, {"subcategory", fmt::format("items-{}", i % 7)}}}};
            // Only a post carries a body. Its schema is written inline rather than referred to, so
            // the mapping also meets an object that has no name under components.
            if (verb == "post")
                op["requestBody"] = {
                    {"required", true},
                    {"content",
                     {{"application/json",
                       {{"schema",
                         {{"type", "object"},
                          {"properties", {{"name", {{"type", "string"}}}, {"body", {{"type", "string"}}},
                                          {"labels", {{"type", "array"}, {"items", {{"type", "string"}}}}}}},
                          {"required", {"name"}}}}}}}}};
            return op;
        };
        // Each path has a get, every sixth also a post and every tenth also a delete. For 950
        // paths that is 950 + 159 + 95 = 1,204 operations; path 0 has all three and path 6 has get
        // and post.
        Json item = {{"get", operation("get")}};
        if (i % 6 == 0) item["post"] = operation("post");
        if (i % 10 == 0) item["delete"] = operation("delete");
        // The doubled braces come out of fmt as single ones, so path 3 becomes
        // /repos/{owner}/{repo}/area3/items-3. The number at the end keeps the keys distinct; a
        // repeated key would replace the earlier path.
        paths[fmt::format("/repos/{{owner}}/{{repo}}/{}/items-{}", tag, i)] = std::move(item);
    }
    // The large parts are moved in rather than copied, so schemas, examples, parameters, responses
    // and paths must not be read after this statement.
    const Json document = {
        {"openapi", "3.0.3"},
        {"info", {{"version", "1.1.4"}, {"title", "GitHub v3 REST API"},
                  {"description", "GitHub's v3 REST API."},
                  {"license", {{"name", "MIT"}, {"url", "https://spdx.org/licenses/MIT"}}}}},
        {"servers", {{{"url", "https://api.github.com"}}}},
        {"paths", std::move(paths)},
        {"components",
         {{"schemas", std::move(schemas)}, {"examples", std::move(examples)}, {"parameters", std::move(parameters)},
          {"responses", std::move(responses)}}}};
    // The indent of two spaces is part of the measured input: the parsers on both sides have to
    // pass over that white space.
    return document.dump(2);
}

// What `api_import` does with a loaded file: sniff, map, count.
std::string map_description(const std::string& text) {
    // A text that is not recognised ends the process with status 1, so a failed mapping cannot be
    // reported as a very fast one.
    const auto document = quav::core::api::sniff_api_document(text);
    if (!document) {
        std::fprintf(stderr, "the description was not recognised\n");
        std::exit(1);
    }
    quav::core::api::ApiOptions options;
    options.file_name = "api.github.com.json";
    const auto result = quav::core::api::import_openapi(*document, "", options);
    // The counts go back as the summary printed beside the times, which shows whether two runs
    // mapped the same amount.
    return fmt::format("{} elements, {} relationships", result.elements.size(), result.relationships.size());
}

// `work` in a child, best of three (no server: nothing to take off).
Figures best_in_child(const std::function<std::string()>& work) {
    // Runs the work three times, each in a new child, and keeps the figures of the fastest. The
    // floor goes through the same function, so both sides are measured alike.
    Figures best;
    for (int round = 0; round < 3; ++round) {
        const Figures run = quav::bench::run_in_child<Figures>([&] {
            Figures child;
            // The high-water mark never falls, so it is read before the work and subtracted
            // afterwards. What the child already held at its start is left out, and only growth
            // beyond that earlier peak counts.
            const long start_kb = quav::bench::high_water_kilobytes();
            const auto started = std::chrono::steady_clock::now();
            const std::string summary = work();
            // The clock stops before the peak is read and the summary is copied, so that
            // bookkeeping is not timed. Objects local to the work are already destroyed by now, so
            // their release is included in the time.
            child.seconds = quav::bench::seconds_since(started);
            // Kilobytes divided by 1,024: a mark that rises from 10,240 to 61,440 gives 50.0.
            child.peak_mb = static_cast<double>(quav::bench::high_water_kilobytes() - start_kb) / 1024.0;
            // The summary is held in a fixed array inside Figures. A longer text is cut to fit and
            // still ends with a null.
            std::snprintf(child.summary, sizeof child.summary, "%s", summary.c_str());
            return child;
        });
        // The first round is taken without comparison because best holds no measured time yet. The
        // whole record is copied, so the peak and the summary belong to the fastest round and are
        // not the lowest of the three.
        if (round == 0 || run.seconds < best.seconds) best = run;
    }
    return best;
}

std::string read_text(const fs::path& path) {
    // The second argument bounds the read at 2^30 bytes, or 1 GiB; larger bench inputs need it
    // raised. A failed read ends the calling process: a child during a measurement, but the whole
    // bench when main reads the node results.
    auto text = quav::base::read_whole_file(path, std::uint64_t{1} << 30);
    if (!text) {
        std::fprintf(stderr, "could not read %s\n", path.c_str());
        std::exit(1);
    }
    // Moving the string out avoids a second copy of the file, which would otherwise add to both
    // the time and the peak of every run that reads through here.
    return std::move(*text);
}

// Prints one file-based result against its floor. The ratio uses the plain times, as no server
// took part: 150 ms over a floor of 100 ms prints 1.50 x.
void line(std::string_view label, const Figures& ours, double floor_seconds, std::string_view floor_label) {
    fmt::print("  {:<22} {:8.1f} ms, peak RSS growth {:7.1f} MB; {} {:8.1f} ms: {:.2f} x\n", label, ours.seconds * 1e3,
               ours.peak_mb, floor_label, floor_seconds * 1e3, ours.seconds / floor_seconds);
}

void compare_on_replay(const std::string& label, ReplayServer& server, const TestCertificates& certificates,
                       const std::function<std::string()>& read, std::string_view goal) {
    // Measures the given read and curl against the same server. The request and handshake counts
    // of both sides are printed, so a ratio that comes from unequal traffic can be spotted.
    const auto [ours, theirs, largest] = quav::bench::compare_with_curl(label, server, certificates, read);
    fmt::print("{}: {}\n", label, ours.summary);
    fmt::print("  read and map           {:8.1f} ms  less replay {:6.1f} = {:8.1f} ms, {} requests, {} TLS handshake(s), "
               "peak RSS growth {:.1f} MB, {} page faults\n",
               ours.seconds * 1e3, ours.replay_seconds * 1e3, less_replay(ours) * 1e3, ours.requests, ours.handshakes,
               ours.peak_mb, ours.minor_faults);
    fmt::print("  curl + nlohmann        {:8.1f} ms  less replay {:6.1f} = {:8.1f} ms, {} requests, {} TLS handshake(s), "
               "{} page faults\n",
               theirs.seconds * 1e3, theirs.replay_seconds * 1e3, less_replay(theirs) * 1e3, theirs.requests,
               theirs.handshakes, theirs.minor_faults);
    // The ratio is taken after the replay's share is removed from each side: 300 ms less 50
    // against 240 ms less 40 is 250 / 200 = 1.25 x. The goal is only printed beside it; missing it
    // does not change the exit status.
    fmt::print("  over the floor         {:8.2f} x  ({})\n", less_replay(ours) / less_replay(theirs), goal);
}

// The organisation's answers by address: projects, their lists, each pipeline's YAML (a third
// of them naming the vault in a Key Vault task), empty release lists, and the vault's pages.
ScriptedReply devops_reply(const std::string& origin, const LoggedRequest& request) {
    const std::string& target = request.target;
    // Looks for the part anywhere in the target, whatever project stands before it, so every
    // project gets the same lists. The tests run from top to bottom and the first match answers.
    const auto has = [&](std::string_view part) { return target.find(part) != std::string::npos; };
    if (target.starts_with("/contoso/_apis/projects?")) {
        Json projects = Json::array();
        for (int p = 0; p < kProjects; ++p) projects.push_back({{"id", fmt::format("p{}", p)}, {"name", fmt::format("Team {}", p)}});
        return {.body = Json{{"count", kProjects}, {"value", projects}}.dump()};
    }
    if (has("/_apis/distributedtask/variablegroups?"))
        return {.body = R"({"count":1,"value":[{"id":1,"name":"Shared","type":"Vsts","variables":{"DbUser":{"value":"app"},"DbPass":{"isSecret":true}}}]})"};
    if (has("/_apis/serviceendpoint/endpoints?"))
        return {.body = R"({"count":1,"value":[{"id":"e1","name":"Prod","type":"azurerm","url":"https://management.azure.com/"}]})"};
    if (has("/_apis/build/definitions?")) {
        // The pipelines share ten repositories: numbers 3, 13 and so on up to 93 all live in
        // repo-3. The YAML file name contains a space, so a client has to escape it when asking
        // for the file.
        Json definitions = Json::array();
        for (int d = 0; d < kPipelinesPerProject; ++d)
            definitions.push_back(
                {{"id", d + 1},
                 {"name", fmt::format("service-{}-ci", d)},
                 {"path", "\\"},
                 {"process", {{"type", 2}, {"yamlFilename", fmt::format("/pipelines/service {}.yml", d)}}},
                 {"repository", {{"type", "TfsGit"}, {"id", fmt::format("repo-{}", d % 10)},
                                 {"name", fmt::format("service-{}", d % 10)}, {"defaultBranch", "refs/heads/main"}}},
                 {"variables", {{"Environment", {{"value", "prod"}}}, {"ApiKey", {{"isSecret", true}}}}}});
        return {.body = Json{{"count", kPipelinesPerProject}, {"value", definitions}}.dump()};
    }
    // The answer depends only on the repository in the address, not on the file asked for. The
    // group Shared in the YAML is the one the variable group list above returns.
    if (has("/_apis/git/repositories/")) {
        std::string yaml = "trigger:\n  branches:\n    include: [main]\npool:\n  vmImage: ubuntu-latest\nvariables:\n"
                           "- group: Shared\nsteps:\n- script: make build\n  displayName: Build\n";
        // Pipelines whose number ends in 0 or 5 name the vault, which is 20 of the 100 in each
        // project. The slashes on both sides make the whole repository id match. The task is
        // appended while the steps list is still open, so it becomes one more step, and its
        // subscription Prod is the endpoint listed above.
        if (has("/repo-0/") || has("/repo-5/"))
            yaml += "- task: AzureKeyVault@2\n  inputs:\n    azureSubscription: Prod\n    KeyVaultName: bench-kv\n"
                    "    SecretsFilter: '*'\n";
        yaml += "- task: AzureWebApp@1\n  inputs:\n    appName: service\n    package: $(Pipeline.Workspace)/drop\n";
        return {.body = Json{{"objectId", "abc"}, {"path", "/pipelines/x.yml"}, {"content", yaml}}.dump()};
    }
    if (has("/_apis/release/definitions")) return {.body = R"({"count":0,"value":[]})"};
    // This test must stay ahead of the general /bench-kv/ one below, which would match the same
    // addresses and answer with an empty list.
    if (target.starts_with("/bench-kv/secrets?")) {
        int page = 0;
        // skip counts pages, not secrets: without it page 0 is served, and skip=1 gives secrets 25
        // to 49. The 5 steps over the word and its equals sign, and atoi stops at the first
        // character that is not a digit.
        if (const auto at = target.find("skip="); at != std::string::npos) page = std::atoi(target.c_str() + at + 5);
        Json items = Json::array();
        // The second bound cuts off a last page that is not full. A page past the end yields an
        // empty list rather than secrets that do not exist.
        for (int s = page * kSecretsPerPage; s < (page + 1) * kSecretsPerPage && s < kSecrets; ++s)
            items.push_back({{"id", fmt::format("https://bench-kv.vault.azure.net/secrets/secret-{}", s)},
                             {"attributes", {{"enabled", true}, {"created", 1700000000}, {"updated", 1700000000},
                                             {"recoveryLevel", "Recoverable+Purgeable"}}},
                             {"contentType", "text/plain"},
                             {"tags", {{"owner", "payments"}}}});
        Json answer = {{"value", items}};
        // Page 78 still links on, since 79 x 25 = 1,975 is below 2,000; page 79 reaches 2,000 and
        // ends the chain with null. The link starts with the replay's own origin, so a client that
        // follows it comes back to this server.
        if ((page + 1) * kSecretsPerPage < kSecrets)
            answer["nextLink"] = fmt::format("{}/bench-kv/secrets?api-version=7.4&maxresults=25&skip={}", origin, page + 1);
        else
            answer["nextLink"] = nullptr;
        return {.body = answer.dump()};
    }
    // Any other list asked of the vault is empty and has no next page, so the client finishes it
    // in one request.
    if (target.starts_with("/bench-kv/")) return {.body = R"({"value":[],"nextLink":null})"};
    return {.status = 404, .body = "{}"};
}

} // namespace

int main(int argc, char** argv) {
    quav::core::tune_allocation();
    // A section word (github, probe, terraform, openlineage, devops) runs that part alone.
    const std::string only = argc > 1 ? argv[1] : "";
    // Without an argument every section runs. A word that matches none runs no section, and the
    // program still returns 0 after its heading line.
    const auto wanted = [&](std::string_view section) { return only.empty() || only == section; };
    // Declared before the server, which is given a pointer to it: locals are destroyed in reverse
    // order, so the certificates outlast the server. The bench's files also live under its folder.
    const TestCertificates certificates;
    if (!certificates.valid()) {
        std::fprintf(stderr, "openssl could not make the certificates\n");
        return 1;
    }
    ReplayServer server(ReplayServer::Scheme::https, &certificates);
    ::setenv("RUVEK_TEST_CA_FILE", certificates.ca_file().c_str(), 1);
    // All three services point at the one replay, which tells them apart by the path. The
    // variables are set before any section starts so that the child processes inherit them, and
    // they replace values already set in the shell.
    for (const char* service : {"RUVEK_BASE_URL_AZURE_DEVOPS", "RUVEK_BASE_URL_AZURE_DEVOPS_RELEASE",
                                "RUVEK_BASE_URL_AZURE_DEVOPS_KEYVAULT"})
        ::setenv(service, server.origin().c_str(), 1);
    const fs::path folder = certificates.folder() / "files";
    fs::create_directories(folder);
    // The machine's load is printed with the heading, since other work running at the same time
    // would distort the times below.
    fmt::print("descriptions, {}\n", quav::bench::load_average());

    // The GitHub-shaped description from a file, beside nlohmann and swagger-parser.
    if (wanted("github")) {
        const fs::path file = folder / "api.github.com.json";
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before a child opens it. The text is made here, outside the timed work.
        std::ofstream(file, std::ios::binary) << description_text({.paths = 950, .schemas = 900, .examples = 600});
        // Reading the file is part of the work on both sides, so the ratio compares read plus map
        // with read plus parse.
        const auto ours = best_in_child([&] { return map_description(read_text(file)); });
        const auto parse = best_in_child([&] {
            const auto value = Json::parse(read_text(file));
            return fmt::format("{}", value.size());
        });
        const fs::path node_out = folder / "swagger-parser.json";
        // The script's output is sent to a file because std::system hands back only a status. It
        // must contain one JSON object with the three times read below.
        const std::string command = fmt::format("NODE_PATH='{0}/node_modules' node '{0}/bench/descriptions_baselines.mjs' "
                                                "'{1}' >'{2}'",
                                                QUAV_BENCH_SOURCE_DIR, file.string(), node_out.string());
        // Zero means that the shell and node both succeeded. Otherwise the section still prints
        // our figures and says that this comparison did not run.
        const bool node_ran = std::system(command.c_str()) == 0;
        fmt::print("GitHub-shaped description, {:.1f} MB: {}\n", static_cast<double>(fs::file_size(file)) / 1e6,
                   ours.summary);
        line("read and map", ours, parse.seconds, "nlohmann parse");
        fmt::print("  goals: at most 2 x nlohmann, at most 3,000 ms on two cores\n");
        if (node_ran) {
            const Json node = Json::parse(read_text(node_out));
            fmt::print("  swagger-parser         parse {:8.1f} ms, dereference {:8.1f} ms, JSON.parse alone {:6.1f} ms\n",
                       node.at("parse_ms").get<double>(), node.at("dereference_ms").get<double>(),
                       node.at("json_ms").get<double>());
        } else {
            fmt::print("  swagger-parser         did not run (npm ci installs it)\n");
        }
        fs::remove(file);
    }

    // A 2,000-path description found by the probe on the replay.
    if (wanted("probe")) {
        // Compressed once, before the measurement, so the replay does not spend time on it per
        // request. The handler shares ownership because the server keeps it after this block has
        // ended.
        auto text = std::make_shared<std::string>(
            quav::platform::testing::gzip_text(description_text({.paths = 2000, .schemas = 400, .examples = 200})));
        server.handle("/shop", [text](const LoggedRequest& request) -> ScriptedReply {
            // Only this address has a description. Other addresses under /shop get 404, so the
            // requests the probe spends before its hit count in its time.
            if (request.target == "/shop/openapi.json") return {.body = *text, .gzip = true};
            return {.status = 404, .body = "{}"};
        });
        compare_on_replay("2,000-path description by the probe", server, certificates, [&] {
            auto hit = quav::app::connectors::api::probe_api_paths(server.url("/shop"), {},
                                                                   quav::app::connectors::api::Credentials::withhold);
            if (!hit) {
                std::fprintf(stderr, "probe: %s\n", quav::core::model::fmt_core_error(hit.error()).c_str());
                std::exit(1);
            }
            // The mapping gets the address where the document was found along with the document.
            // It runs inside the measured work, while the curl side only fetches and parses.
            const auto result = quav::core::api::import_openapi(hit->document, hit->location, {});
            return fmt::format("{} elements, {} relationships", result.elements.size(), result.relationships.size());
        }, "the probe's requests and the mapping over curl's fetch");
    }

    // The Terraform state and the OpenLineage events, each from its file.
    if (wanted("terraform")) {
        const fs::path state = folder / "terraform.tfstate";
        std::ofstream(state, std::ios::binary) << quav::bench::state_text();
        const auto ours = best_in_child([&] {
            // The import is handed the path and reads the file itself, so its time includes the
            // read, as the nlohmann side does through read_text.
            auto imported = quav::core::iac::import_terraform(state.string());
            if (!imported) std::exit(1);
            return fmt::format("{} elements", imported->import.elements.size());
        });
        const auto parse = best_in_child([&] { return fmt::format("{}", Json::parse(read_text(state)).size()); });
        fmt::print("Terraform state of 20,000 instances, {:.1f} MB: {}\n",
                   static_cast<double>(fs::file_size(state)) / 1e6, ours.summary);
        line("import", ours, parse.seconds, "nlohmann parse");
        fmt::print("  goal: at most 2 x nlohmann\n");
        fs::remove(state);
    }
    if (wanted("openlineage")) {
        const fs::path events = folder / "events.jsonl";
        std::ofstream(events, std::ios::binary) << quav::bench::events_text();
        // Counted in units of 1,024 x 1,024 bytes, unlike the other sections' millions of bytes,
        // because it is compared below with a peak in that unit.
        const double file_mb = static_cast<double>(fs::file_size(events)) / (1024.0 * 1024.0);
        const auto ours = best_in_child([&] {
            // As the command reads a file: whole, checked, and each event mapped as it is read.
            const std::string text = read_text(events);
            if (!quav::base::is_valid_utf8(text)) std::exit(1);
            quav::core::schedulers::OpenLineageImport import;
            std::size_t count = 0;
            // Each event is added from within the callback, so the bench gathers no list of parsed
            // events; such a list would count against the peak.
            quav::core::schedulers::for_each_openlineage_event(text, [&](quav::base::json::Value event) {
                ++count;
                import.add(event);
            });
            // finish is called on an rvalue and so may take the gathered state with it; import
            // must not be used afterwards.
            const auto result = std::move(import).finish();
            return fmt::format("{} events, {} elements", count, result.elements.size());
        });
        const auto parse = best_in_child([&] {
            const std::string text = read_text(events);
            std::size_t jobs = 0;
            for (std::size_t start = 0; start < text.size();) {
                const std::size_t end = text.find('\n', start);
                // Each parsed line is dropped before the next one is read, so the floor never
                // holds more than one. Adding the result of contains, 0 or 1, makes use of the
                // parsed value.
                jobs += Json::parse(std::string_view(text).substr(start, end - start)).contains("job");
                start = end + 1;
            }
            return fmt::format("{}", jobs);
        });
        fmt::print("OpenLineage, {:.1f} MiB of JSON lines: {}\n", file_mb, ours.summary);
        line("import", ours, parse.seconds, "nlohmann per line");
        // The bound grows with the input: a file of 200 MiB allows a growth of 500.0 MB.
        fmt::print("  peak RSS growth {:.1f} MB against the file + 300 = {:.1f} MB (goal: within)\n", ours.peak_mb,
                   file_mb + 300);
        fs::remove(events);
    }

    // Azure DevOps: 20 projects of 100 pipelines, and the vault their YAML names.
    if (wanted("devops")) {
        const std::string origin = server.origin();
        // The origin is captured by value because the server keeps the handler beyond this block.
        // Both prefixes lead to devops_reply, which looks at the full target to tell them apart.
        server.handle("/contoso", quav::bench::remembered([origin](const LoggedRequest& request) {
                          return devops_reply(origin, request);
                      }));
        server.handle("/bench-kv", quav::bench::remembered([origin](const LoggedRequest& request) {
                          return devops_reply(origin, request);
                      }));
        // The work captures nothing: the import finds the replay through the environment variables
        // set at the start of main.
        compare_on_replay("Azure DevOps, 20 projects x 100 pipelines, 2,000 secrets", server, certificates, [] {
            // The organisation has to match the /contoso prefix handled above. The token values
            // are arbitrary, since devops_reply looks only at the request's target.
            quav::core::sources::Source::AzureDevops source{
                .org = "contoso",
                .pat = quav::base::Secret(std::string("bench-pat")),
                .auth = {.variant = quav::core::connectors::EntraAuth::Token{.token = quav::base::Secret(std::string("kv"))}}};
            const auto read = quav::app::connectors::sources::import_azure_devops(source, [](const std::string&) {});
            if (!read) {
                std::fprintf(stderr, "devops: %s\n", quav::core::model::fmt_core_error(read.error()).c_str());
                std::exit(1);
            }
            return fmt::format("{} elements, {} relationships", read->import.elements.size(),
                               read->import.relationships.size());
        }, "goal <= 1.3");
    }
    // The overload with an error code is used so that a failed removal does not throw after the
    // results have been printed.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
