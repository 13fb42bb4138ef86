/*
 * Finds the data endpoints mentioned in a text and turns them into model elements. scan_endpoints
 * cuts the text into lines, scan_line tries the patterns on each line from the most specific to
 * the most general, and add_endpoint_finding drops noise and repeats before anything reaches the
 * list. That order matters, because the first finding of an endpoint is the one that stays.
 * endpoint_element later converts a single finding, independently of the scan.
 */
#include "core/scan/endpoint_scanner.hpp"

#include "base/unicode_text.hpp"
#include "core/connectors/element_builders.hpp"
#include "core/scan/fixed_pattern.hpp"
#include "core/secrets/mask_secrets.hpp"

#include <array>

namespace quav::core::scan {
namespace {

// A service host may have several labels before its suffix (adb-1.7.azuredatabricks.net), so
// the host is every label, not just the last one. Labels are bounded as DNS bounds them (63
// characters, 127 labels to a name): unbounded, every label of a long dotted name started a
// try that ran to its end, and a long name of very many labels held a scan far longer than the rest of it.
const base::Regex& host_suffix_pattern() {
    // The static reference is bound on the first call and reused afterwards, as in the other
    // pattern functions. Group 1 is the whole host, which needs at least one label before the
    // service suffix.
    static const base::Regex& regex = fixed_pattern(
        R"((?i)\b((?:[a-z0-9][a-z0-9\-]{0,62}\.){1,126}(?:database\.windows\.net|vault\.azure\.net|servicebus\.windows\.net|)"
        R"((?:blob|dfs|queue|table)\.core\.windows\.net|azuredatabricks\.net|documents\.azure\.com|)"
        R"(redis\.cache\.windows\.net|azurewebsites\.net|openai\.azure\.com|azure-api\.net|privatelink\.[a-z.]+|)"
        R"(snowflakecomputing\.com|postgres\.database\.azure\.com|mysql\.database\.azure\.com))\b)");
    return regex;
}

// Group 1 is the host alone. A "tcp:" prefix, a "\INSTANCE" name and a ",1433" port are matched
// outside it, so they do not end up in the finding.
const base::Regex& server_pattern() {
    static const base::Regex& regex = fixed_pattern(
        R"((?i)\b(?:server|data source|address|addr)\s*=\s*(?:tcp:)?([a-z0-9][a-z0-9.\-]*[a-z0-9])(?:\\[\w$]+)?(?:,\d+)?)");
    return regex;
}

const base::Regex& database_pattern() {
    static const base::Regex& regex = fixed_pattern(R"((?i)\b(?:database|initial catalog)\s*=\s*([^;"'\s,]+))");
    return regex;
}

// Groups are scheme, host and path. The host may contain "@" because storage URLs put the
// container before the account; scan_line splits them. It must end in a dot and at least two
// letters, so a numeric address does not match.
const base::Regex& url_pattern() {
    static const base::Regex& regex = fixed_pattern(
        R"((?i)\b(https?|abfss?|wasbs?|sb|amqps?|rediss?|mongodb(?:\+srv)?)://([a-z0-9][a-z0-9.\-@]*\.[a-z]{2,})(?::\d+)?(/[^\s"'<>)\\,;]*)?)");
    return regex;
}

const base::Regex& jdbc_pattern() {
    static const base::Regex& regex = fixed_pattern(
        R"((?i)jdbc:(sqlserver|postgresql|mysql|mariadb|oracle:thin:@|snowflake|databricks):?(?://)?([a-z0-9][a-z0-9.\-]*)(?::\d+)?([/;][^"'\s]*)?)");
    return regex;
}

// The separator may be a colon, an equals sign or a comma, which covers properties, JSON and
// option calls with two arguments. A port is required, and of a broker list only the first host is
// captured.
const base::Regex& bootstrap_pattern() {
    static const base::Regex& regex =
        fixed_pattern(R"((?i)bootstrap[._]servers["']?\s*[:=,]\s*["']?([a-z0-9][a-z0-9.\-]*):\d+)");
    return regex;
}

const base::Regex& jdbc_database_pattern() {
    static const base::Regex& regex = fixed_pattern(R"((?i)(?:databaseName|database|db)=([^;&"'\s]+))");
    return regex;
}

// Localhost, schema and documentation hosts, code hosts, package registries, CDNs and the like:
// addresses that code mentions without connecting to them as data.
constexpr std::array<std::string_view, 40> kIgnoredHosts{
    "localhost",
    "schemas.microsoft.com",
    "w3.org",
    "www.w3.org",
    "json-schema.org",
    "schema.org",
    "example.com",
    "go.microsoft.com",
    "aka.ms",
    "docs.microsoft.com",
    "learn.microsoft.com",
    "github.com",
    "raw.githubusercontent.com",
    "www.nuget.org",
    "api.nuget.org",
    "registry.npmjs.org",
    "www.npmjs.com",
    "pypi.org",
    "files.pythonhosted.org",
    "maven.apache.org",
    "repo.maven.apache.org",
    "www.apache.org",
    "opensource.org",
    "xmlns.com",
    "purl.org",
    "fonts.googleapis.com",
    "fonts.gstatic.com",
    "cdn.jsdelivr.net",
    "cdnjs.cloudflare.com",
    "unpkg.com",
    "www.google.com",
    "stackoverflow.com",
    "en.wikipedia.org",
    "docs.python.org",
    "spark.apache.org",
    "docs.databricks.com",
    "learn.microsoft.com",
    "json.schemastore.org",
    "dev.azure.com",
    "visualstudio.com",
};

// Last labels that mark a dotted word as a file name: "settings.json" has the shape of a host but
// is dropped.
constexpr std::array<std::string_view, 12> kFileLabels{"js",  "py",  "cs",  "md",  "xml",  "txt",
                                                       "dll", "exe", "png", "svg", "json", "html"};

std::string lower(std::string_view text) { return base::to_lower(text); }

// An entry covers itself and everything below it: "api.github.com" is ignored through
// "github.com", while "mygithub.com" is not, because no dot precedes the match.
bool ignored(std::string_view host) {
    for (const auto entry : kIgnoredHosts) {
        if (host == entry) return true;
        if (host.size() > entry.size() && host.ends_with(entry) && host[host.size() - entry.size() - 1] == '.')
            return true;
    }
    return false;
}

EndpointKind jdbc_kind(std::string_view subprotocol) {
    const std::string word = base::ascii_lower(subprotocol);
    if (word == "sqlserver") return EndpointKind::sql_server;
    if (word == "postgresql") return EndpointKind::postgresql;
    if (word == "mysql" || word == "mariadb") return EndpointKind::mysql;
    if (word == "snowflake") return EndpointKind::snowflake;
    if (word == "databricks") return EndpointKind::databricks;
    // The only other word that jdbc_pattern lets through is "oracle:thin:@". A subprotocol added
    // to the pattern needs its own test above, or it is reported as Oracle.
    return EndpointKind::oracle;
}

std::optional<std::string> first_database(std::string_view line) {
    const auto match = database_pattern().first_match(line);
    if (!match) return std::nullopt;
    return std::string(*match->group(1));
}

// What scan_line needs for one line. The list is the caller's own and grows across lines; the line
// is a view into the scanned text, so both must outlive this object.
struct LineFindings {
    std::vector<EndpointFinding>& list;
    std::uint64_t number;
    std::string_view line;

    void add(EndpointFinding finding, DuplicateRule rule) const {
        finding.line = number;
        finding.snippet = mask_line(line);
        add_endpoint_finding(list, std::move(finding), rule);
    }
};

// The lower-cased copy serves only as a quick test of whether a pattern is worth running. The
// patterns run on the original line, so database names and paths keep their case while hosts are
// lowered one by one.
void scan_line(const LineFindings& out) {
    const std::string_view line = out.line;
    const std::string lowered = lower(line);
    if (lowered.find("jdbc:") != std::string::npos) {
        if (const auto match = jdbc_pattern().first_match(line)) {
            EndpointFinding finding;
            finding.host = lower(*match->group(2));
            finding.kind = jdbc_kind(*match->group(1));
            const std::string_view rest = match->group(3).value_or(std::string_view());
            // A named parameter wins over the path. "/?db=SALES" gives "SALES", "/sales?ssl=true"
            // gives "sales" from the path, and "/?ssl=true" gives no database because the name
            // before "?" is empty.
            if (const auto database = jdbc_database_pattern().first_match(rest)) {
                finding.database = std::string(*database->group(1));
            } else if (rest.starts_with('/')) {
                const std::string_view after = rest.substr(1);
                const std::string_view name = after.substr(0, after.find_first_of("/;?"));
                if (!name.empty()) finding.database = std::string(name);
            }
            out.add(std::move(finding), DuplicateRule::same_endpoint);
            // A JDBC match settles the line; the broader patterns below are not tried on it.
            return;
        }
    }
    if (lowered.find("server=") != std::string::npos || lowered.find("data source=") != std::string::npos ||
        lowered.find("server =") != std::string::npos) {
        if (const auto match = server_pattern().first_match(line)) {
            EndpointFinding finding;
            finding.host = lower(*match->group(1));
            finding.database = first_database(line);
            // These words mark a PostgreSQL connection string wherever they stand on the line, and
            // they decide before the host's domain is looked at.
            if (lowered.find("host=") != std::string::npos || lowered.find("npgsql") != std::string::npos) {
                finding.kind = EndpointKind::postgresql;
            } else {
                finding.kind = endpoint_kind_from_host(finding.host, std::nullopt);
                // A host outside the known domains comes back as an HTTP API, but here it stood in
                // a connection string, so it is taken as a SQL Server.
                if (finding.kind == EndpointKind::http_api) finding.kind = EndpointKind::sql_server;
            }
            out.add(std::move(finding), DuplicateRule::same_endpoint);
        }
    }
    if (lowered.find("bootstrap") != std::string::npos) {
        if (const auto match = bootstrap_pattern().first_match(line)) {
            EndpointFinding finding;
            finding.host = lower(*match->group(1));
            // Decided here because endpoint_kind_from_host reports this domain as Service Bus. A
            // broker below it is the Kafka endpoint of Event Hubs; any other broker is plain
            // Kafka.
            const bool event_hubs = finding.host.size() > kServiceBusDomain.size() + 1 &&
                                    finding.host.ends_with(kServiceBusDomain) &&
                                    finding.host[finding.host.size() - kServiceBusDomain.size() - 1] == '.';
            finding.kind = event_hubs ? EndpointKind::event_hubs : EndpointKind::kafka;
            out.add(std::move(finding), DuplicateRule::same_endpoint);
        }
    }
    if (lowered.find("://") != std::string::npos) {
        url_pattern().for_each_match(line, [&](const base::RegexMatch& match) {
            EndpointFinding finding;
            const std::string scheme = lower(*match.group(1));
            finding.host = lower(*match.group(2));
            if (const auto path = match.group(3)) {
                std::string_view text = *path;
                while (!text.empty() && text.front() == '/') text.remove_prefix(1);
                while (!text.empty() && text.back() == '/') text.remove_suffix(1);
                if (!text.empty()) finding.path = std::string(text);
            }
            if (const auto at = finding.host.find('@'); at != std::string::npos) {
                const std::string user = finding.host.substr(0, at);
                finding.host = finding.host.substr(at + 1);
                finding.path = finding.path ? user + "/" + *finding.path : user;
            }
            finding.kind = endpoint_kind_from_host(finding.host, scheme);
            // Only for these kinds does the path name a thing of its own, such as a container or
            // queue. Elsewhere it is dropped, so that many pages of one API count as one endpoint.
            if (finding.kind != EndpointKind::azure_storage && finding.kind != EndpointKind::service_bus &&
                finding.kind != EndpointKind::event_hubs)
                finding.path.reset();
            out.add(std::move(finding), DuplicateRule::same_endpoint);
        });
    }
    if (lowered.find('.') == std::string::npos) return;
    // Runs last and adds with same_host, so a host that an earlier pattern already reported,
    // perhaps with a database or a more exact kind, is not listed again.
    host_suffix_pattern().for_each_match(line, [&](const base::RegexMatch& match) {
        EndpointFinding finding;
        finding.host = lower(*match.group(1));
        finding.kind = endpoint_kind_from_host(finding.host, std::nullopt);
        if (finding.kind == EndpointKind::sql_server) finding.database = first_database(line);
        out.add(std::move(finding), DuplicateRule::same_host);
    });
}

} // namespace

// Masks the whole trimmed line before cutting it, so mask_secrets still sees in full a secret that
// crosses the cut.
std::string mask_line(std::string_view line) {
    // A line of evidence is shown and exported beside the model, so it hides exactly what every
    // other text leaving the program hides.
    std::string text = secrets::mask_secrets(base::trim_white_space(line));
    // The first 160 characters, cut at a character boundary.
    std::size_t at = 0;
    // Counts characters but advances by bytes, so a character of several bytes counts once and is
    // never split.
    for (std::size_t count = 0; at < text.size() && count < 160; ++count) at += base::decode_char(text, at).length;
    text.resize(at);
    return text;
}

// The one gate into the list. It rejects hosts that are not data endpoints, then repeats; the
// first finding keeps its place and line number. The local host is a view into the finding, so it
// must not be read after the move at the end.
void add_endpoint_finding(std::vector<EndpointFinding>& findings, EndpointFinding finding, DuplicateRule rule) {
    const std::string_view host = finding.host;
    if (host.starts_with("127.")) return;
    if (ignored(host)) return;
    const auto last_dot = host.rfind('.');
    // A name without a dot, such as a bare machine name, is not kept.
    if (last_dot == std::string_view::npos) return;
    const std::string_view label = host.substr(last_dot + 1);
    if (label.empty() || label.find_first_not_of("0123456789") == std::string_view::npos) return;
    for (const auto extension : kFileLabels) {
        if (label == extension) return;
    }
    for (const auto& earlier : findings) {
        if (rule == DuplicateRule::same_host && earlier.host == finding.host) return;
        // A finding without a path repeats any earlier one for the same endpoint, whatever its
        // path. The reverse does not hold: a path seen after a bare host is new and is added.
        if (earlier.kind == finding.kind && earlier.host == finding.host && earlier.database == finding.database &&
            (!finding.path || finding.path == earlier.path))
            return;
    }
    findings.push_back(std::move(finding));
}

// Line numbers start at 1 and count empty lines too. A last line without a newline is still
// scanned, and a final newline adds no extra line. The carriage return of a Windows line end is
// removed before matching.
std::vector<EndpointFinding> scan_endpoints(std::string_view text) {
    std::vector<EndpointFinding> findings;
    std::uint64_t number = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto newline = text.find('\n', at);
        std::string_view line = text.substr(at, newline == text.npos ? text.npos : newline - at);
        at = newline == text.npos ? text.size() : newline + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        ++number;
        scan_line({findings, number, line});
    }
    return findings;
}

// The primary element is the most exact thing the finding names. With a database that is the
// database, and its host comes along as supporting; otherwise it is the host alone.
EndpointElements endpoint_element(const EndpointFinding& finding) {
    if (finding.kind == EndpointKind::http_api) {
        auto host = connectors::host_element(finding.host, vocabulary::ElementKind::software_system, "HTTP API");
        host.tags.push_back("external");
        return {.primary = std::move(host), .supporting = {}};
    }
    auto host = connectors::host_element(finding.host, host_element_kind(finding.kind), display_name(finding.kind));
    // A database found for any other kind, for example in a Databricks JDBC address, does not
    // become an element.
    if (names_database(finding.kind) && finding.database) {
        auto database = connectors::sql_database_element(finding.host, *finding.database,
                                             std::string(display_name(finding.kind)) + " database");
        std::vector<model::Element> supporting;
        // Pushed with a move, since a braced initializer list would copy the element.
        supporting.push_back(std::move(host));
        return {.primary = std::move(database), .supporting = std::move(supporting)};
    }
    return {.primary = std::move(host), .supporting = {}};
}

} // namespace quav::core::scan
