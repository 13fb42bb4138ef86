/*
 * Exercises the schedule-file import at two levels: whole fixture files read from disk, and small
 * inline texts given to the parser or to a single format reader. Fixture tests load through
 * read_fixture, which throws when the read fails, and then pick out jobs by key. Many expected
 * schedules are built with the schedule helpers instead of being spelled out, so those checks
 * follow the helpers' wording. Tables of cases stream the failing input or its label, which tells
 * the rows apart in the output.
 */
#include "base/json/full_value.hpp"
#include "core/schedulers/schedule_file.hpp"

#include "core/schedule/schedule_expression.hpp"
#include "core/schedule/weekly_times.hpp"
#include "core/schedulers/autosys_jil.hpp"
#include "core/schedulers/controlm.hpp"
#include "core/schedulers/job_lists.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quav::core::schedulers {
namespace {

namespace fs = std::filesystem;

std::string fixture(std::string_view name) {
    return std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/schedulers/" + std::string(name);
}

// The reference points into the caller's vector, which must outlive it. A missing key throws with
// the key in the message, so the test ends there instead of reading past the end.
const SchedulerJob& job(const std::vector<SchedulerJob>& jobs, std::string_view key) {
    const auto found = std::ranges::find(jobs, key, &SchedulerJob::key);
    if (found == jobs.end()) throw std::runtime_error("no job " + std::string(key));
    return *found;
}

// Keeps the order of the list, so comparing the result checks the order of the jobs as well as
// their names.
std::vector<std::string> keys(const std::vector<SchedulerJob>& jobs) {
    std::vector<std::string> out;
    for (const SchedulerJob& job : jobs) out.push_back(job.key);
    return out;
}

using Strings = std::vector<std::string>;

// Reads with an empty default namespace. The default empty zone reaches the readers as nullopt.
SchedulerRead read_fixture(std::string_view name, std::string_view tz = "") {
    auto read = read_schedule_file(fixture(name), "", tz);
    if (!read) throw std::runtime_error(model::fmt_core_error(read.error()));
    return std::move(*read);
}

TEST(ScheduleFileRecognition, TellsTheFormatFromTheContent) {
    struct Case {
        std::string text;
        std::string outcome; // "tool: first key" or the error text
    };
    // The rows pin the order of the checks. Stacked byte-order marks are stripped, but one behind
    // spaces is not, and that text falls through to the table reader. "insert_job" behind another
    // word does not make a file JIL, and "<JOB" counts as markup only when the text itself starts
    // with '<'.
    const std::vector<Case> cases{
        {"", "the file is empty"},
        {" \n\t\r\n ", "the file is empty"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF[{\"job\":\"a\"}]", "schedule: a"},
        {"  \xEF\xBB\xBF[{\"job\":\"a\"}]", "the file needs a 'job' or 'name' column"},
        {"x insert_job: A", "the file needs a 'job' or 'name' column"},
        {"  Insert_Job : A\n", "no jobs found in f.txt"},
        {"insert_job: A\ndescription: \"see <JOB x> here\"", "autosys: A"},
        {"insert_job:\njob_type: c\ninsert_job: \"\"", "no jobs found in f.txt"},
        {"<JOB JOBNAME=\"A\"/>", "controlm: A"},
        {"job\nnote <JOB JOBNAME=\"B\"/>", "schedule: note <JOB JOBNAME=B/>"},
        {R"({"F1":{"Type":"SimpleFolder","J":{"Type":"Job:Command"}}})", "controlm: F1/J"},
        {R"({"jobs":[{"job":"a"}]})", "schedule: a"},
        {R"({"other":{"job":"a"}})", "no jobs found in f.txt"},
        {"job,name\nA,B\n", "schedule: A"},
    };
    for (const Case& c : cases) {
        const auto read = parse_schedule_file(c.text, "f.txt", "");
        // front() needs at least one job, which a successful parse guarantees because an empty
        // list is turned into an error.
        const std::string outcome =
            read ? read->import.tool + ": " + read->import.jobs.front().key : model::fmt_core_error(read.error());
        EXPECT_EQ(outcome, c.outcome) << c.text;
    }
    // The leading '[' commits the text to the JSON parser. Its failure is reported as such, with
    // no second try as a table.
    const auto broken = parse_schedule_file("[oops", "f.txt", "");
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().kind, model::CoreError::Kind::Response);
}

TEST(ScheduleFileRecognition, ReadsTheFileItsNameAndSettings) {
    // The padding around the path, the namespace and the zone is deliberate: the read must trim
    // the path to find the file, and the namespace is expected back without its spaces.
    auto read = read_schedule_file("  " + fixture("jobs.csv") + " ", "  snowflake://acme  ", " UTC ");
    ASSERT_TRUE(read) << model::fmt_core_error(read.error());
    EXPECT_EQ(read->import.system, "jobs.csv");
    EXPECT_EQ(read->import.default_namespace, "snowflake://acme");
    EXPECT_TRUE(read->warnings.empty());

    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("quav-schedule-files-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const auto write = [&](std::string_view name, std::string_view bytes) {
        // Binary mode writes the bytes unchanged. The temporary stream closes at the end of this
        // statement, so the file is complete before its path is returned.
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return (folder / name).string();
    };
    const auto failure = [](const std::string& path) {
        const auto result = read_schedule_file(path, "", "");
        return result ? std::string("read") : model::fmt_core_error(result.error());
    };
    // A lone E9 byte followed by a line feed is "é" in Latin-1 but a broken sequence in UTF-8.
    const std::string latin1 = write("latin1.csv", "job\ncaf\xE9\n");
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // rest of the message open.
    EXPECT_EQ(failure(latin1).rfind("could not read " + latin1, 0), 0U) << failure(latin1);
    EXPECT_EQ(failure((folder / "missing.csv").string()).rfind("could not read", 0), 0U);
    // Too large: refused from its size; the file is sparse, so it takes no disk.
    const std::string huge = write("huge.csv", "job\n");
    // One byte past the limit, 104857601 bytes, is the smallest size that exceeds it.
    fs::resize_file(huge, kMaxScheduleFileBytes + 1);
    EXPECT_EQ(failure(huge), huge + " is larger than the 100 MiB this import reads: it was not read");
    // Failed EXPECTs do not leave the test, so the folder is still removed. An ASSERT placed after
    // its creation could skip this line.
    fs::remove_all(folder);
}

TEST(JobLists, TableWithAliasesQuotesAndTheFirstFilledAlias) {
    const SchedulerRead read = read_fixture("jobs.csv");
    const auto& jobs = read.import.jobs;
    EXPECT_EQ(keys(jobs), (Strings{"nightly_load", "extract", "report"}));
    EXPECT_EQ(read.import.label, "Dagster"); // tool wins over system, and the first job decides
    EXPECT_EQ(read.import.tool, "schedule");

    const auto& load = job(jobs, "nightly_load");
    // One cell can hold several datasets, which arrive as separate entries in the order shown.
    EXPECT_EQ(load.reads, (Strings{"sales.orders", "sales.items"}));
    EXPECT_EQ(load.writes, (Strings{"snowflake://acme/dw/sales/fact_orders"}));
    EXPECT_EQ(load.after, (Strings{"extract"}));
    EXPECT_EQ(load.minutes, 7.5);
    EXPECT_EQ(load.technology, "Dagster job");
    EXPECT_EQ(load.properties.at("owner"), "data-team");
    // The empty timezone column does not hide the tz column that holds a zone.
    EXPECT_EQ(load.schedule, schedule::describe_schedule_expression("0 2 * * *", "UTC"));

    const auto& extract = job(jobs, "extract");
    // Text after the number voids the value; it is not cut down to 7.
    EXPECT_EQ(extract.minutes, std::nullopt); // "7 min"
    // No zone is expected here, because the fixture is read without one and this job brings none
    // of its own.
    EXPECT_EQ(extract.schedule, schedule::describe_schedule_expression("every day 01:00", std::nullopt));
    // An empty technology is allowed at this stage. build_scheduler_model later replaces it with
    // the label followed by "job".
    EXPECT_EQ(extract.technology, "");
    // The inner quotes must survive the table's quoting, so the owner keeps them as part of the
    // text.
    EXPECT_EQ(job(jobs, "report").properties.at("owner"), "Ann \"the\" owner");
    EXPECT_EQ(job(jobs, "report").minutes, 20.0);
}

TEST(JobLists, JsonItems) {
    // The zone passed here is the one expected in the schedule of "load" below.
    const SchedulerRead read = read_fixture("jobs.json", "Europe/Oslo");
    const auto& jobs = read.import.jobs;
    EXPECT_EQ(keys(jobs), (Strings{"load", "extract", "stage"}));
    EXPECT_EQ(read.import.label, "Airflow");
    // Dependencies keep the names of the jobs; they become links only when the model is built.
    EXPECT_EQ(job(jobs, "load").after, (Strings{"extract", "stage"}));
    EXPECT_EQ(job(jobs, "load").minutes, 20.0);
    EXPECT_EQ(job(jobs, "load").schedule, schedule::describe_schedule_expression("Mon,Wed 08:30", "Europe/Oslo"));
    EXPECT_EQ(job(jobs, "extract").reads, (Strings{"crm.accounts", "crm.contacts"}));
    EXPECT_EQ(job(jobs, "stage").minutes, std::nullopt);
}

TEST(JobLists, SplittingLinesAndChoosingTheDelimiter) {
    // The rows cover the quoting rules: quotes protect the delimiter, a doubled quote stands for
    // one, and an unclosed quote runs to the end of the line. Quotes in the middle of a field are
    // dropped but still protect, so x"y,z"w is one field, xy,zw. A blank line gives one empty
    // field, not an empty list.
    const std::vector<std::pair<std::string, Strings>> lines{
        {R"(a,"b,c",d)", {"a", "b,c", "d"}},
        {R"(a,"say ""hi""",)", {"a", "say \"hi\"", ""}},
        {R"(a,"open, to the end)", {"a", "open, to the end"}},
        {R"(x"y,z"w)", {"xy,zw"}},
        {"  ", {""}},
    };
    for (const auto& [line, fields] : lines) EXPECT_EQ(split_delimited_line(line, ','), fields) << line;

    // Folds success and failure into one list, so a refused table can be compared in the same way
    // as a read one.
    const auto first_reads = [](std::string_view text) {
        auto jobs = read_table_job_list(text, std::nullopt);
        return jobs ? jobs->front().reads : Strings{model::fmt_core_error(jobs.error())};
    };
    // On a tie the comma wins as delimiter. The second cell is then "b;c", and its semicolon
    // separates two reads.
    EXPECT_EQ(first_reads("job,reads,x;y;z\na,b;c\n"), (Strings{"b", "c"}));        // 2 commas, 2 semicolons
    // The header has two tabs against one semicolon and one comma.
    EXPECT_EQ(first_reads("job\treads\tnote;x,y\nj\tq\tz\n"), (Strings{"q"}));      // the tab wins
    // This row also covers capitalized headers, CRLF line ends, and '|' as a separator inside a
    // cell.
    EXPECT_EQ(first_reads("Job;Reads;Writes\r\nj;a|b\r\n"), (Strings{"a", "b"}));    // semicolons win
    // The rows hold data, but without a job or name column the table is an error and not an empty
    // list.
    EXPECT_EQ(first_reads("owner,reads\nann,x\n"), (Strings{"the file needs a 'job' or 'name' column"}));
}

TEST(AutosysJil, StatementsBoxesConditionsAndDates) {
    // The read is given UTC while the schedules below expect Europe/Amsterdam: a zone stated by
    // the jobs wins over the setting.
    const SchedulerRead read = read_fixture("nightly.jil", "UTC");
    EXPECT_EQ(read.import.tool, "autosys");
    EXPECT_EQ(read.import.label, "AutoSys");
    const auto& jobs = read.import.jobs;
    EXPECT_EQ(keys(jobs), (Strings{"nightly_box", "extract_orders", "load_orders", "report_daily", "hourly_ping"}));

    const std::vector<std::string> times{"02:00", "04:30"};
    // Days count from Monday as 1, so this is Monday to Friday.
    const std::vector<std::uint64_t> days{1, 2, 3, 4, 5};
    const auto box_schedule = schedule::describe_weekly_times(times, days, "Europe/Amsterdam");
    const auto& box = job(jobs, "nightly_box");
    EXPECT_EQ(box.schedule, box_schedule);
    EXPECT_EQ(box.technology, "AutoSys box");
    EXPECT_EQ(box.description, "Nightly warehouse load");

    const auto& extract = job(jobs, "extract_orders");
    ASSERT_TRUE(extract.schedule);
    // A job inside a box takes over the box's times and zone, with the name of the box put before
    // the text. The box also appears among the jobs it runs after.
    EXPECT_EQ(extract.schedule->text, "In box nightly_box: " + box_schedule.text);
    EXPECT_EQ(extract.schedule->tz, "Europe/Amsterdam");
    EXPECT_EQ(extract.after, (Strings{"nightly_box"}));
    EXPECT_EQ(extract.technology, "AutoSys cmd");
    // A word with a colon inside a command, or an attribute name inside quotes, starts nothing.
    EXPECT_EQ(extract.description, "Pulls orders; see <JOB name> notes, status: draft");
    EXPECT_EQ(extract.properties.at("autosys.machine"), "etl-host-01");
    EXPECT_EQ(extract.properties.at("owner"), "etl@prod");

    const auto& load = job(jobs, "load_orders");
    // The box comes last. stale_job and cleanup_job are not among the keys of this file, yet they
    // stay in the list here; build_scheduler_model drops names that match no job.
    EXPECT_EQ(load.after, (Strings{"extract_orders", "stale_job", "cleanup_job", "nightly_box"}));
    EXPECT_EQ(load.properties.at("autosys.machine"), "etl-host-03"); // merged by update_job
    EXPECT_EQ(load.properties.at("autosys.box_name"), "nightly_box");

    EXPECT_FALSE(job(jobs, "report_daily").schedule); // date_conditions: 0
    // Compared with a schedule made from text alone.
    EXPECT_EQ(job(jobs, "hourly_ping").schedule, schedule::text_schedule("Hourly at minutes 0,30"));
}

TEST(AutosysJil, AttributeSplitting) {
    // Only two blocks come out. The leading job_type has no statement to belong to, and neither
    // the capitalized INSERT_JOB nor the line behind '#' starts a block.
    const auto blocks = split_jil_blocks("job_type: c\ninsert_job: A   job_type: CMD\n"
                                         "command: echo stop: now job_type:x\nrun_calendar: HOLIDAYS\n"
                                         "insert_job: A\nINSERT_JOB: B\n# insert_job: C\n");
    ASSERT_EQ(blocks.size(), 2U);
    // The first line holds two attributes and is split, while the command keeps "stop:" and
    // "job_type:x" as part of its text.
    EXPECT_EQ(blocks[0], (JilBlock{{"insert_job", "A"},
                                   {"job_type", "CMD"},
                                   {"command", "echo stop: now job_type:x"},
                                   {"run_calendar", "HOLIDAYS"}}));
    // A repeated insert_job for the same name starts a block of its own; the split itself merges
    // nothing.
    EXPECT_EQ(blocks[1], (JilBlock{{"insert_job", "A"}}));

    // The day "xx" is unknown and is skipped without spoiling its neighbours, so mo,xx,fr becomes
    // days 1 and 5.
    JilBlock calendar{{"insert_job", "J"}, {"date_conditions", "YES"}, {"start_times", "10:00"},
                      {"run_calendar", "HOLIDAYS"}, {"days_of_week", "mo,xx,fr"}};
    const auto job = read_autosys_jil(calendar, {}, std::nullopt);
    const std::vector<std::string> ten{"10:00"};
    const std::vector<std::uint64_t> monday_friday{1, 5};
    // The run calendar adds to the weekly text and does not replace it.
    EXPECT_EQ(job->schedule->text,
              schedule::describe_weekly_times(ten, monday_friday, std::nullopt).text + " on calendar HOLIDAYS");
}

TEST(ControlmXml, FoldersConditionsSchedulesAndReferences) {
    const SchedulerRead read = read_fixture("deftable.xml", "Europe/Berlin");
    EXPECT_EQ(read.import.tool, "controlm");
    const auto& jobs = read.import.jobs;
    // A key is the folder and the job name joined by a slash, so equal job names in different
    // folders stay apart.
    EXPECT_EQ(keys(jobs), (Strings{"Nightly/Load", "Nightly/Extract", "Nightly/Poll", "Nightly/Report"}));

    const auto& load = job(jobs, "Nightly/Load");
    EXPECT_EQ(load.name, "Load");
    EXPECT_EQ(load.technology, "Control-M job");
    EXPECT_EQ(load.properties.at("controlm.folder"), "Nightly");
    EXPECT_EQ(load.properties.at("owner"), ""); // RUN_AS present, though empty
    // The escaped bytes are "é" and "☺" in UTF-8, and the "&amp;" is expected to remain as literal
    // text.
    EXPECT_EQ(load.description, "Loads when a > b &amp; \"quoted\" caf\xC3\xA9 \xE2\x98\xBA");
    ASSERT_TRUE(load.schedule);
    EXPECT_EQ(load.schedule->text, "Monthly on day 1,15 at 18:00");
    EXPECT_EQ(load.schedule->tz, "Europe/Berlin");
    // The wait is written as a condition name in the file; the reader turns it into the key of the
    // job that adds that condition.
    EXPECT_EQ(load.after, (Strings{"Nightly/Extract"}));

    const auto& extract = job(jobs, "Nightly/Extract");
    EXPECT_EQ(extract.description, "If x > 5 then run"); // the ">" in quotes ended no tag
    EXPECT_EQ(extract.properties.at("owner"), "etl");
    const std::vector<std::string> start{"02:30"};
    const std::vector<std::uint64_t> days{1, 3};
    EXPECT_EQ(extract.schedule, schedule::describe_weekly_times(start, days, "Europe/Berlin"));
    EXPECT_TRUE(extract.after.empty()); // it waits for a condition it adds itself

    // A cyclic job keeps the interval as raw text, including its leading zeros and unit letter.
    EXPECT_EQ(job(jobs, "Nightly/Poll").schedule, schedule::text_schedule("Cyclic, every 00015M"));
    EXPECT_FALSE(job(jobs, "Nightly/Report").schedule); // three digits
    EXPECT_EQ(job(jobs, "Nightly/Report").after, (Strings{"Nightly/Load"}));

    // Without folders the whole document is one folder with no name.
    const auto loose = read_controlm_xml("<JOB JOBNAME=\"Load\" TIMEFROM=\"1200\"/><JOB JOBNAME=\"\"/>", std::nullopt);
    // The second element has an empty JOBNAME and yields no job. The key of the first has no slash
    // before it.
    EXPECT_EQ(keys(loose), (Strings{"Load"}));
    // The property is left out altogether, unlike the JSON reader, which stores an empty folder
    // for a job at the top level.
    EXPECT_FALSE(loose[0].properties.contains("controlm.folder"));
}

TEST(ControlmXml, ATwentyMegabyteExportIsReadWhole) {
    std::string text = "<DEFTABLE>\n<FOLDER FOLDER_NAME=\"Big\">\n";
    std::size_t count = 0;
    // Grows the text until it passes 20 MiB, which takes well over a hundred thousand jobs, so a
    // reader whose time grows with the square of the size would be felt here.
    while (text.size() < (std::size_t{20} << 20)) {
        // Job n waits for condition c(n) and adds c(n+1), which chains each job to the one before
        // it: job 5 waits for c5, and job 4 adds it.
        text += "<JOB JOBNAME=\"job" + std::to_string(count) +
                "\" DESCRIPTION=\"a &lt; b &gt; c\" TIMEFROM=\"0100\" WEEKDAYS=\"1,2\">"
                "<INCOND NAME=\"c" + std::to_string(count) + "\"/><OUTCOND NAME=\"c" + std::to_string(count + 1) +
                "\" SIGN=\"+\"/></JOB>\n";
        ++count;
    }
    text += "</FOLDER></DEFTABLE>\n";
    const auto jobs = read_controlm_xml(text, std::nullopt);
    ASSERT_EQ(jobs.size(), count);
    // The last job has number count - 1, so the one it waits for is count - 2. The check at the
    // far end shows that the conditions were still matched there.
    EXPECT_EQ(jobs.back().after, (Strings{"Big/job" + std::to_string(count - 2)}));
    EXPECT_EQ(jobs.back().description, "a < b > c");
}

TEST(ControlmJson, FoldersDefaultsEventsAndFlows) {
    const SchedulerRead read = read_fixture("automation_api.json", "Europe/Paris");
    EXPECT_EQ(read.import.label, "Control-M");
    const auto& jobs = read.import.jobs;
    // The expected order is byte order, in which capitals come before small letters, so b_job
    // follows Sub.
    EXPECT_EQ(keys(jobs), (Strings{"FinanceFolder/A_job", "FinanceFolder/Cycle", "FinanceFolder/Sub/Inner",
                                   "FinanceFolder/b_job"}));

    const auto& a = job(jobs, "FinanceFolder/A_job");
    EXPECT_EQ(a.technology, "Control-M Script");
    EXPECT_EQ(a.properties.at("owner"), "finops"); // from the folder's defaults
    EXPECT_EQ(a.properties.at("controlm.host"), "fin-host");
    const std::vector<std::string> six{"06:00"};
    const std::vector<std::uint64_t> monday_wednesday{1, 3};
    EXPECT_EQ(a.schedule, schedule::describe_weekly_times(six, monday_wednesday, "Europe/Paris"));

    EXPECT_EQ(job(jobs, "FinanceFolder/Cycle").technology, "Control-M Command");
    EXPECT_EQ(job(jobs, "FinanceFolder/Cycle").schedule, schedule::text_schedule("Cyclic, every 10"));
    // A cyclic job can still wait for another one; its schedule and its dependencies are
    // independent.
    EXPECT_EQ(job(jobs, "FinanceFolder/Cycle").after, (Strings{"FinanceFolder/A_job"}));

    const auto& inner = job(jobs, "FinanceFolder/Sub/Inner");
    EXPECT_EQ(inner.technology, "Control-M Database:SQLScript");
    // A nested folder is named by its whole path, the same path that starts the job's key.
    EXPECT_EQ(inner.properties.at("controlm.folder"), "FinanceFolder/Sub");

    const auto& b = job(jobs, "FinanceFolder/b_job");
    EXPECT_EQ(b.description, "Default command job"); // the Job:Command defaults
    EXPECT_EQ(b.properties.at("owner"), "closer");
    ASSERT_TRUE(b.schedule);
    EXPECT_EQ(b.schedule->text, "Monthly on day 1,15 at 21:00");
    // The job's own zone wins over the Europe/Paris given to the read.
    EXPECT_EQ(b.schedule->tz, "EST");
    // Events first (the string item counts; names differ in case do not meet), then the flow.
    EXPECT_EQ(b.after, (Strings{"FinanceFolder/A_job", "FinanceFolder/A_job", "FinanceFolder/Cycle"}));
}

// Control-M's own samples put their "Defaults" at the top of the file, beside the folders.
TEST(ControlmJson, DefaultsOfTheFileAndOfEachFolder) {
    struct Case {
        std::string what;
        std::string document;
        std::string owner; // of the one job, "-" when it has none
        std::string host;
        bool scheduled;
    };
    // The rows move from the outermost defaults inward, and the nearer value wins one property at
    // a time. With RunAs "u" and Host "h" on the file and RunAs "inner" on the folder, the job
    // gets "inner" and still "h". The first row also shows that a default "When" gives a job its
    // schedule.
    const std::vector<Case> cases{
        {"the file's defaults", R"({"Defaults":{"RunAs":"u","Host":"h","Job":{"When":{"FromTime":"0300"}}},
            "F":{"Type":"Folder","J":{"Type":"Job:Command"}}})",
         "u", "h", true},
        {"the folder's win over the file's", R"({"Defaults":{"RunAs":"u","Host":"h"},
            "F":{"Type":"Folder","Defaults":{"RunAs":"inner"},"J":{"Type":"Job:Command"}}})",
         "inner", "h", false},
        {"the job's own win over both", R"({"Defaults":{"RunAs":"u"},
            "F":{"Type":"Folder","Defaults":{"RunAs":"inner"},"J":{"Type":"Job:Command","RunAs":"own"}}})",
         "own", "-", false},
        {"a typed default for its type only", R"({"Defaults":{"Job:Script":{"RunAs":"scripter"}},
            "F":{"Type":"Folder","J":{"Type":"Job:Command"}}})",
         "-", "-", false},
        {"defaults that are no object", R"({"Defaults":"none","F":{"Type":"Folder","J":{"Type":"Job:Command"}}})", "-",
         "-", false},
    };
    for (const Case& c : cases) {
        // Calls the JSON reader directly, so format recognition plays no part in these rows.
        const auto jobs = read_controlm_json_jobs(base::json::Value::parse(c.document), std::nullopt);
        // An ASSERT, because the lines below index jobs[0]. It also shows that "Defaults" is not
        // itself taken for a folder or a job.
        ASSERT_EQ(keys(jobs), (Strings{"F/J"})) << c.what;
        // The dash separates a property that is missing from one that is present but empty.
        const auto property = [&](const char* name) {
            const auto found = jobs[0].properties.find(name);
            return found == jobs[0].properties.end() ? std::string("-") : found->second;
        };
        EXPECT_EQ(property("owner"), c.owner) << c.what;
        EXPECT_EQ(property("controlm.host"), c.host) << c.what;
        EXPECT_EQ(jobs[0].schedule.has_value(), c.scheduled) << c.what;
    }

    const SchedulerRead sample = read_fixture("controlm_sample_flow.json");
    const auto& flow = sample.import.jobs;
    EXPECT_EQ(keys(flow), (Strings{"SampleFlow/CommandJob", "SampleFlow/ScriptJob"}));
    // Both jobs must have the owner, the host and a schedule, so the loop asks the same of each.
    for (const SchedulerJob& each : flow) {
        ASSERT_TRUE(each.schedule) << each.key;
        EXPECT_EQ(each.properties.at("owner"), "batchuser") << each.key;
        EXPECT_EQ(each.properties.at("controlm.host"), "batch-host") << each.key;
    }
    EXPECT_EQ(job(flow, "SampleFlow/ScriptJob").after, (Strings{"SampleFlow/CommandJob"}));
}

// A job's readable schedule keeps every part of the calendar Control-M applies: its months, and
// month days beside week days (either holds, or with "AND" both).
TEST(ControlmJson, SchedulesNameMonthsAndMonthDaysBesideWeekDays) {
    struct Case {
        std::string when;
        std::string text;
    };
    // With both kinds of days the text says "or", and DaysRelation "AND" turns it into "falling on
    // day". "ALL" sets no limit, so the last row loses both its months and its month days and
    // reads as a plain "Mon at 18:00".
    const std::vector<Case> cases{
        {R"({"FromTime":"0300","WeekDays":["MON","TUE","WED","THU","FRI"],"MonthDays":["1","11","22"],
            "Months":["JAN","OCT","DEC"]})",
         "Mon–Fri or on days 1, 11, 22 at 03:00, in January, October, December"},
        {R"({"FromTime":"0300","WeekDays":["SAT"],"MonthDays":["15"],"DaysRelation":"AND"})",
         "Sat falling on day 15 at 03:00"},
        {R"({"FromTime":"1800","MonthDays":["1","15"],"Months":["FEB"]})", "Monthly on day 1,15 at 18:00, in February"},
        {R"({"FromTime":"1800","WeekDays":["MON"],"Months":["ALL"],"MonthDays":["ALL"]})", "Mon at 18:00"},
    };
    for (const Case& c : cases) {
        // The text added after the "When" value closes three objects: the job, the folder and the
        // root.
        const auto jobs = read_controlm_json_jobs(
            base::json::Value::parse(R"({"F":{"Type":"Folder","J":{"Type":"Job:Command","When":)" + c.when + "}}}"),
            std::nullopt);
        ASSERT_EQ(jobs.size(), 1u) << c.when;
        ASSERT_TRUE(jobs[0].schedule) << c.when;
        EXPECT_EQ(jobs[0].schedule->text, c.text) << c.when;
        // The rows use only 0300 and 1800, so anything without "0300" is taken as 18:00. A row
        // with a third time needs its own expected value.
        EXPECT_EQ(jobs[0].schedule->at, c.when.find("0300") != std::string::npos ? "03:00" : "18:00");
    }
}

// The XML export says the same with attributes: a flag per month and DAYS_AND_OR.
TEST(ControlmXml, SchedulesNameMonthsAndMonthDaysBesideWeekDays) {
    // Twelve flags that are on amount to no limit, so the expected texts that use this name no
    // month.
    const std::string all_months =
        R"(JAN="1" FEB="1" MAR="1" APR="1" MAY="1" JUN="1" JUL="1" AUG="1" SEP="1" OCT="1" NOV="1" DEC="1")";
    // In the first row FEB="0" counts as off, and so do the eight months that are not mentioned,
    // which leaves the three in the text.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"(TIMEFROM="0300" WEEKDAYS="1,2,3,4,5" DAYS="1,11,22" JAN="1" FEB="0" OCT="1" DEC="1")",
         "Mon\u2013Fri or on days 1, 11, 22 at 03:00, in January, October, December"},
        {R"(TIMEFROM="0300" WEEKDAYS="6" DAYS="15" DAYS_AND_OR="AND" )" + all_months, "Sat falling on day 15 at 03:00"},
        {R"(TIMEFROM="1800" DAYS="1,15" )" + all_months, "Monthly on day 1,15 at 18:00"},
    };
    for (const auto& [attributes, text] : cases) {
        const auto jobs = read_controlm_xml("<JOB JOBNAME=\"J\" " + attributes + "/>", std::nullopt);
        ASSERT_EQ(jobs.size(), 1u) << attributes;
        ASSERT_TRUE(jobs[0].schedule) << attributes;
        EXPECT_EQ(jobs[0].schedule->text, text) << attributes;
    }
}

TEST(ControlmJson, TopLevelJobsAndTypes) {
    // The three entries test what counts as a job. An empty folder gives nothing, "Job:" is a job
    // even with no kind after the colon, and "Jo" is not one.
    const auto root = base::json::Value::parse(
        R"({"F":{"Type":"Folder"},"Job1":{"Type":"Job:","When":{"FromTime":"0100"}},"X":{"Type":"Jo"}})");
    const auto jobs = read_controlm_json_jobs(root, std::nullopt);
    // At the top level the folder part is empty but the slash stays in the key.
    EXPECT_EQ(keys(jobs), (Strings{"/Job1"}));
    // With no kind after the colon, the technology is the bare product name.
    EXPECT_EQ(jobs[0].technology, "Control-M");
    EXPECT_EQ(jobs[0].properties.at("controlm.folder"), "");
}

} // namespace
} // namespace quav::core::schedulers
