/*
 * Reads the jobs of a Control-M XML export without building a document tree. One forward scan over
 * the tags tracks the open folders and the open job and collects raw attributes and condition
 * names. After the scan, jobs that qualify become records, and each condition a job adds is noted
 * under its name with that job's key. Only then are waits resolved into dependencies, since the
 * table of producers has to be complete first.
 */
#include "core/schedulers/controlm.hpp"

#include "base/regex.hpp"
#include "base/unicode_text.hpp"
#include "core/model/schedulers_property_keys.hpp"
#include "core/model/shared_property_keys.hpp"

#include <charconv>
#include <map>

namespace quav::core::schedulers {
namespace {

using Attributes = std::map<std::string, std::string, std::less<>>;

// One tag of the document: its name, its attribute text, and whether it closes or is empty.
struct Tag {
    std::string_view name;
    std::string_view attributes;
    bool closing = false;
    bool self_closing = false;
    std::size_t end = 0; // just after ">"
};

// The tag starting at `at` ("<"), read so that a ">" inside a quoted value ends nothing; none
// for a comment, declaration or processing instruction (skipped by the caller) or an unclosed tag.
std::optional<Tag> read_tag(std::string_view text, std::size_t at) {
    Tag tag;
    std::size_t cursor = at + 1;
    if (cursor < text.size() && text[cursor] == '/') {
        tag.closing = true;
        ++cursor;
    }
    const std::size_t name_start = cursor;
    // The cast keeps std::isalnum defined for bytes above 127, which a signed char would pass as
    // negative values. Accepting ":" keeps a prefix in the name, so "x:JOB" is not taken for
    // "JOB".
    while (cursor < text.size() && (std::isalnum(static_cast<unsigned char>(text[cursor])) != 0 || text[cursor] == '_' ||
                                    text[cursor] == '-' || text[cursor] == ':'))
        ++cursor;
    tag.name = text.substr(name_start, cursor - name_start);
    if (tag.name.empty()) return std::nullopt;
    const std::size_t attributes_start = cursor;
    char quote = 0;
    for (; cursor < text.size(); ++cursor) {
        const char c = text[cursor];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            break;
        }
    }
    if (cursor >= text.size()) return std::nullopt;
    std::string_view attributes = text.substr(attributes_start, cursor - attributes_start);
    if (attributes.ends_with('/')) {
        tag.self_closing = true;
        attributes.remove_suffix(1);
    }
    tag.attributes = attributes;
    tag.end = cursor + 1;
    return tag;
}

// Zero, surrogates and values above 0x10FFFF become U+FFFD, so "&#0;" yields the replacement
// character and not a NUL byte.
void append_code_point(std::string& out, std::uint32_t code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    base::append_utf8(out, static_cast<char32_t>(code));
}

// Every entity and character reference decoded once: "&amp;lt;" gives "&lt;", not "<".
std::string decode_references(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t at = 0; at < value.size();) {
        const std::size_t semicolon = value[at] == '&' ? value.find(';', at) : value.npos;
        // A bare "&" is ordinary text: with no ";" within 12 characters it is copied as it stands
        // and the scan goes on with the next character.
        if (semicolon == value.npos || semicolon - at > 12) {
            out += value[at++];
            continue;
        }
        const std::string_view name = value.substr(at + 1, semicolon - at - 1);
        bool known = true;
        if (name == "amp") out += '&';
        else if (name == "quot") out += '"';
        else if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "apos") out += '\'';
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            std::uint32_t code = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            // The number has to fill the whole reference, so "&#65x;" stays literal. So does
            // "&#9999999999;", which overflows 32 bits, while "&#1114112;" fits and turns into
            // U+FFFD in append_code_point.
            known = !digits.empty() && error == std::errc() && end == digits.data() + digits.size();
            if (known) append_code_point(out, code);
        } else {
            known = false;
        }
        if (known) {
            at = semicolon + 1;
        } else {
            out += value[at++];
        }
    }
    return out;
}

// NAME="value" pairs of upper-case names; a repeated name keeps its last value.
Attributes read_attributes(std::string_view text) {
    static const base::Regex pattern = base::Regex::must_compile(R"re(([A-Z_]+)="([^"]*)")re");
    Attributes attributes;
    pattern.for_each_match(text, [&](const base::RegexMatch& match) {
        attributes.insert_or_assign(std::string(*match.group(1)), decode_references(*match.group(2)));
    });
    return attributes;
}

// The view points into the map, so it is valid only while `attributes` lives and the entry is
// unchanged. An absent name gives none, which compares unequal to text: a test for == "1" is then
// false and one for != "-" is true.
std::optional<std::string_view> find(const Attributes& attributes, std::string_view name) {
    const auto found = attributes.find(name);
    return found == attributes.end() ? std::nullopt : std::optional<std::string_view>(found->second);
}

bool is_folder(std::string_view name) { return name == "FOLDER" || name == "SMART_FOLDER"; }

// One job as collected during the scan. `waits` and `adds` hold condition names, which can be
// matched up only after the whole document is read.
struct ReadJob {
    std::optional<std::string> folder; // none outside every folder
    Attributes attributes;
    std::vector<std::string> waits;
    std::vector<std::string> adds;
};

// Needs JOBNAME to be present, since the lookup is dereferenced unchecked; read_controlm_xml
// filters out jobs without it. `tz` serves only when the job has no filled TIMEZONE.
SchedulerJob job_record(const ReadJob& read, std::optional<std::string_view> tz) {
    const std::string folder = read.folder.value_or("");
    const std::string name(*find(read.attributes, "JOBNAME"));
    SchedulerJob job;
    job.key = folder.empty() ? name : folder + "/" + name;
    job.name = name;
    job.technology = "Control-M job";
    job.description = std::string(find(read.attributes, "DESCRIPTION").value_or(""));
    if (!folder.empty()) job.properties.insert_or_assign(std::string(model::kControlmFolder), folder);
    if (const auto run_as = find(read.attributes, "RUN_AS"))
        job.properties.insert_or_assign(std::string(model::kOwner), std::string(*run_as));
    else if (const auto owner = find(read.attributes, "OWNER"))
        job.properties.insert_or_assign(std::string(model::kOwner), std::string(*owner));
    std::vector<std::string> week_days;
    if (const auto days = find(read.attributes, "WEEKDAYS")) {
        for (std::size_t start = 0;;) {
            const std::size_t comma = days->find(',', start);
            week_days.emplace_back(days->substr(start, comma == days->npos ? days->npos : comma - start));
            if (comma == days->npos) break;
            start = comma + 1;
        }
    }
    std::optional<std::string_view> every;
    // A cyclic job without INTERVAL passes an empty text, which controlm_schedule treats as not
    // cyclic, so the start time is used.
    if (find(read.attributes, "CYCLIC") == "1") every = find(read.attributes, "INTERVAL").value_or("");
    const auto zone = find(read.attributes, "TIMEZONE");
    // An export flags each month JAN="1" to DEC="1"; all twelve flagged is every month.
    ControlmCalendar calendar;
    for (const std::string_view month :
         {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"})
        if (find(read.attributes, month) == "1") calendar.months.emplace_back(month);
    if (calendar.months.size() == 12) calendar.months.clear();
    calendar.days_and = find(read.attributes, "DAYS_AND_OR").value_or("").starts_with('A');
    job.schedule = controlm_schedule(find(read.attributes, "TIMEFROM").value_or(""), week_days,
                                     find(read.attributes, "DAYS").value_or(""), every,
                                     zone && !zone->empty() ? zone : tz, calendar);
    return job;
}

} // namespace

std::vector<SchedulerJob> read_controlm_xml(std::string_view text, std::optional<std::string_view> tz) {
    std::vector<ReadJob> read;
    bool any_folder = false;
    std::vector<std::string> folders; // the open folders' names, outermost first
    // Points into `read`, whose emplace_back may move the elements. Each opening JOB tag therefore
    // sets it anew, or to null, right after adding its entry.
    ReadJob* open_job = nullptr;
    for (std::size_t at = text.find('<'); at != text.npos; at = text.find('<', at)) {
        if (text.compare(at, 4, "<!--") == 0) {
            // Skipping to "-->" keeps commented-out jobs out of the result. An unclosed comment
            // ends the scan, and the jobs read so far are kept.
            const std::size_t end = text.find("-->", at + 4);
            if (end == text.npos) break;
            at = end + 3;
            continue;
        }
        const auto tag = read_tag(text, at);
        if (!tag) {
            ++at;
            continue;
        }
        at = tag->end;
        if (is_folder(tag->name)) {
            if (tag->closing) {
                if (!folders.empty()) folders.pop_back();
            } else if (!tag->self_closing) {
                // Self-closing folders do not get here: with no closing tag to pop them, they
                // would stay open for the rest of the document.
                any_folder = true;
                const Attributes attributes = read_attributes(tag->attributes);
                // A nested folder pushes the outermost name again, so the stack serves as a depth
                // count and jobs at every level are keyed by the outermost folder.
                folders.push_back(folders.empty() ? std::string(find(attributes, "FOLDER_NAME").value_or(""))
                                                  : folders.front());
            }
        } else if (tag->name == "JOB") {
            if (tag->closing) {
                open_job = nullptr;
                continue;
            }
            ReadJob& job = read.emplace_back();
            if (!folders.empty()) job.folder = folders.front();
            job.attributes = read_attributes(tag->attributes);
            open_job = tag->self_closing ? nullptr : &job;
        } else if (open_job != nullptr && !tag->closing && (tag->name == "INCOND" || tag->name == "OUTCOND")) {
            const Attributes condition = read_attributes(tag->attributes);
            const auto name = find(condition, "NAME");
            if (!name) continue;
            // An OUTCOND counts as added unless its SIGN is "-", so one without SIGN is added too.
            if (tag->name == "INCOND") open_job->waits.emplace_back(*name);
            else if (find(condition, "SIGN") != "-") open_job->adds.emplace_back(*name);
        }
    }

    std::vector<SchedulerJob> jobs;
    // Runs parallel to `jobs`, since skipped entries make its indexes differ from those of `read`.
    // The pointers hold because `read` no longer grows.
    std::vector<const ReadJob*> sources;
    std::map<std::string, std::vector<std::string>, std::less<>> producers;
    for (const ReadJob& job : read) {
        // With folders in the document, a job outside them all is not one of its definitions.
        if (any_folder && !job.folder) continue;
        const auto name = find(job.attributes, "JOBNAME");
        if (!name || name->empty()) continue;
        jobs.push_back(job_record(job, tz));
        sources.push_back(&job);
        for (const std::string& added : job.adds) producers[added].push_back(jobs.back().key);
    }
    // A job may wait for a condition that a later job adds, hence the separate pass. If FIN/LOAD
    // adds "LOAD-OK" and FIN/REPORT waits for it, REPORT gets "FIN/LOAD" in `after`.
    for (std::size_t index = 0; index < jobs.size(); ++index) {
        for (const std::string& wait : sources[index]->waits) {
            const auto found = producers.find(wait);
            // A wait that no kept job adds leaves no dependency, and a job that adds its own wait
            // is not made to follow itself.
            if (found == producers.end()) continue;
            for (const std::string& producer : found->second)
                if (producer != jobs[index].key) jobs[index].after.push_back(producer);
        }
    }
    return jobs;
}

} // namespace quav::core::schedulers
