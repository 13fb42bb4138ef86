/*
 * Feeds short snippets to the scanner and checks which names land in which result set and on which
 * line each is first met. Several tests are tables of cases walked by one loop, with the case's
 * label attached to each failure. They lead from choosing a language, over Spark, Delta and JDBC
 * calls in plain text, to Databricks and Jupyter notebooks, where line numbers have to survive the
 * split into cells. Expected sets are compared whole, so a name too many fails a test just as a
 * missing one does.
 */
#include "core/scan/source_scan.hpp"

#include <gtest/gtest.h>

namespace quav::core::scan {
namespace {

using Names = std::set<std::string>;

// The path only has to differ from ".ipynb", so that the text is scanned as it stands and not as
// notebook JSON; a Databricks header in the text is still recognised.
SourceScan python(std::string_view text) { return scan_source("x.py", text, ScanLanguage::python); }

TEST(SourceScan, LanguageOfPath) {
    // Extensions match in either case ("App.PY", "q.SQL"). A bare name can count like an
    // extension, as "go" does, while "Makefile" gives none. The ending alone does not settle it:
    // "App.kt" is scanned as Java, but "build.gradle.kts" is not scanned.
    const std::vector<std::pair<std::string, std::optional<ScanLanguage>>> cases = {
        {"src/App.PY", ScanLanguage::python},
        {"Dockerfile", ScanLanguage::configuration},
        {"config/.env.local", ScanLanguage::configuration},
        {"README.md", std::nullopt},
        {"Makefile", std::nullopt},
        {"go", ScanLanguage::go},
        {"nb.ipynb", ScanLanguage::python},
        {"a/b.properties", ScanLanguage::configuration},
        {"q.SQL", ScanLanguage::sql},
        {"x.c", std::nullopt},
        {"App.kt", ScanLanguage::java},
        {"web/app.TS", ScanLanguage::javascript},
        {"web/View.tsx", ScanLanguage::javascript},
        {"Data.cs", ScanLanguage::csharp},
        {"job.sc", ScanLanguage::scala},
        {"main.rs", ScanLanguage::rust},
        // What the code room reads but the scan does not: stubs, module flavours, Gradle scripts,
        // and the languages it has no patterns for.
        {"types.pyi", std::nullopt},
        {"mod.mts", std::nullopt},
        {"mod.cts", std::nullopt},
        {"build.gradle.kts", std::nullopt},
        {"lib.rb", std::nullopt},
        {"app.cpp", std::nullopt},
        {"init.lua", std::nullopt},
    };
    for (const auto& [path, language] : cases) EXPECT_EQ(language_of_path(path), language) << path;
}

// Every source language the code room knows, scanned under the family whose patterns fit it or
// not at all.
TEST(SourceScan, EachSourceLanguageIsScannedUnderItsFamilyOrNotAtAll) {
    using vocabulary::Language;
    const std::pair<Language, std::optional<ScanLanguage>> scanned[] = {
        {Language::python, ScanLanguage::python},     {Language::scala, ScanLanguage::scala},
        {Language::c_sharp, ScanLanguage::csharp},    {Language::java, ScanLanguage::java},
        {Language::kotlin, ScanLanguage::java},       {Language::javascript, ScanLanguage::javascript},
        {Language::typescript, ScanLanguage::javascript}, {Language::tsx, ScanLanguage::javascript},
        {Language::go, ScanLanguage::go},             {Language::rust, ScanLanguage::rust},
    };
    // A language without a row above is expected to give none, so one that gains patterns needs
    // its row here or this loop fails.
    for (const Language language : vocabulary::all_languages()) {
        std::optional<ScanLanguage> expected;
        for (const auto& [one, family] : scanned)
            if (one == language) expected = family;
        EXPECT_EQ(code_scan_language(language), expected) << vocabulary::language_key(language);
    }
    EXPECT_EQ(code_scan_language(Language::none), std::nullopt);
}

TEST(SourceScan, SparkDeltaAndNotebookCallsLandWhereTheyBelong) {
    // Each set defaults to empty and all five are compared, so a case that names only its sources
    // also asserts that nothing landed in the other four.
    struct Case {
        const char* name;
        std::string text;
        Names sources = {};
        Names targets = {};
        Names path_reads = {};
        Names path_writes = {};
        Names runs = {};
    };
    // Table names come out in lower case, while paths keep theirs. Variables are gathered from the
    // whole text before names are filled in: in "assignment beats widget" the table stands on the
    // first line and env = 'prod' on the third, yet the result is prod_db.t.
    const std::vector<Case> cases = {
        {"table read", "df = spark.read.table('Sales.Orders')", {"sales.orders"}},
        {"parquet write keeps case",
         "df.write.mode('x').parquet(\"/mnt/raw/Orders\")",
         {},
         {},
         {},
         {"/mnt/raw/Orders"}},
        {"csv read of a name records nothing", "spark.read.csv('data/x.csv')"},
        {"csv write of a name is a target", "df.write.csv('out.csv')", {}, {"out.csv"}},
        {"stream start of a name", "query.start('orders_stream')"},
        {"stream start of a path", "q.start('/mnt/checkpoints/orders')", {}, {}, {}, {"/mnt/checkpoints/orders"}},
        {"s3 prefix is a path", "spark.table('s3_orders')", {}, {}, {"s3_orders"}},
        {"assignment fills f-string",
         "catalog = 'main'\nspark.table(f'{catalog}.sales.orders')",
         {"main.sales.orders"}},
        {"scala val", "val db = \"sales\"\nspark.table(s\"${db}.orders\")", {"sales.orders"}},
        {"widget default", "dbutils.widgets.text('env', 'dev')\nspark.table(f'{env}_db.t')", {"dev_db.t"}},
        {"assignment beats widget",
         "spark.table(f'{env}_db.t')\ndbutils.widgets.text('env', 'dev')\nenv = 'prod'",
         {"prod_db.t"}},
        {"delta forName and forPath",
         "DeltaTable.forName(spark, 'Gold.T')\nDeltaTable.forPath(spark, '/mnt/Delta/x')",
         {},
         {"gold.t"},
         {},
         {"/mnt/Delta/x"}},
        {"notebook run", "dbutils.notebook.run('./Child', 60)", {}, {}, {}, {}, {"./Child"}},
        {"sql literal", "q = \"INSERT INTO stage.t SELECT * FROM raw.t\"", {"raw.t"}, {"stage.t"}},
        {"short literal never scanned", "q = 'select a fr'", {}},
        {"option dbtable without endpoint writes",
         "df.write.format('jdbc').option('dbtable', 'dbo.Out').save()",
         {},
         {"dbo.out"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto scan = python(c.text);
        EXPECT_EQ(scan.lineage.sources, c.sources);
        EXPECT_EQ(scan.lineage.targets, c.targets);
        EXPECT_EQ(scan.path_reads, c.path_reads);
        EXPECT_EQ(scan.path_writes, c.path_writes);
        EXPECT_EQ(scan.notebook_runs, c.runs);
    }
}

// Each name keeps the line of the file it is first met on, as an editor numbers them: the
// notebook header and blank lines before a magic word count like any other line.
TEST(SourceScan, LinesOfFirstMention) {
    // The name is the key in the scan's line map, which is in lower case even for a path:
    // "/mnt/raw/Orders" is looked up as "/mnt/raw/orders", although path_writes keeps the capital.
    struct Case {
        const char* what;
        std::string path;
        std::string text;
        ScanLanguage language;
        std::string name;
        std::uint64_t line;
    };
    const std::vector<Case> cases{
        {"a table read", "x.py", "spark.read.table('Sales.Orders')", ScanLanguage::python, "sales.orders", 1},
        {"a path write", "x.py", "df.write.parquet('/mnt/raw/Orders')", ScanLanguage::python, "/mnt/raw/orders", 1},
        {"below a line", "x.py", "x = 1\nspark.read.csv('data/x.csv')", ScanLanguage::python, "data/x.csv", 2},
        {"sql below a comment", "q.sql", "-- sales.orders\nSELECT * FROM sales.orders", ScanLanguage::sql,
         "sales.orders", 2},
        {"sql after a string naming it", "q.sql",
         "SELECT N'Order' AS kind INTO #k;\n\nINSERT INTO fact.[Order] SELECT kind FROM #k", ScanLanguage::sql,
         "fact.order", 3},
        {"a query over lines of a literal", "x.py",
         "q = \"\"\"\nSELECT 'sales.orders' AS label\n  FROM sales.orders\n\"\"\"\n", ScanLanguage::python,
         "sales.orders", 3},
        {"an update through its alias", "q.sql", "/* dbo.sales */\nUPDATE s\nSET s.x = 1\nFROM dbo.sales AS s",
         ScanLanguage::sql, "dbo.sales", 2},
        {"first cell, below the header", "x.py", "# Databricks notebook source\nspark.table('a')\n",
         ScanLanguage::python, "a", 2},
        {"first cell, third line", "n.py",
         "# Databricks notebook source\nimport x\ndf = spark.read.table('main.sales.orders')\n", ScanLanguage::python,
         "main.sales.orders", 3},
        {"a sql notebook's first cell", "n.sql", "-- Databricks notebook source\nSELECT 1;\nSELECT * FROM s.t\n",
         ScanLanguage::sql, "s.t", 3},
        {"a later cell", "x.py",
         "# Databricks notebook source\nspark.table('a')\n\n# COMMAND ----------\n\nspark.table('b')\n",
         ScanLanguage::python, "b", 6},
        // "t" is a name of its own, not the last letter of "select".
        {"a magic cell", "x.py",
         "# Databricks notebook source\n# COMMAND ----------\n# MAGIC %sql\n# MAGIC SELECT id\n# MAGIC FROM t\n",
         ScanLanguage::python, "t", 5},
        {"a magic cell below blank lines", "x.py",
         "# Databricks notebook source\n# COMMAND ----------\n\n\n# MAGIC %sql\n# MAGIC SELECT * FROM s.orders\n",
         ScanLanguage::python, "s.orders", 6},
        {"a magic cell in the first cell", "x.py",
         "# Databricks notebook source\n# MAGIC %sql\n# MAGIC SELECT * FROM s.orders\n", ScanLanguage::python,
         "s.orders", 3},
    };
    for (const Case& c : cases) {
        const auto scan = scan_source(c.path, c.text, c.language);
        // The assertion stops the test before at() could throw for a name without a line.
        ASSERT_TRUE(scan.lines.contains(c.name)) << c.what;
        EXPECT_EQ(scan.lines.at(c.name), c.line) << c.what;
    }
    // A stream started under a plain name leaves no line, unlike the plain name given to read.csv
    // above, which has one although it is in none of the lineage sets.
    EXPECT_FALSE(python("query.start('orders_stream')").lines.contains("orders_stream"));
    const std::string magic =
        "# Databricks notebook source\n# COMMAND ----------\n# MAGIC %sql\n# MAGIC SELECT id\n# MAGIC FROM t\n";
    EXPECT_EQ(python(magic).lineage.sources, Names{"t"});
}

TEST(SourceScan, NotebookCellsDropMarkdownAndKeepCounting) {
    const std::string text = "# Databricks notebook source\n# MAGIC %md\n# MAGIC spark.table('hidden')\n# COMMAND "
                             "----------\nspark.table('shown')\n";
    const auto scan = python(text);
    EXPECT_EQ(scan.lineage.sources, Names{"shown"});
    EXPECT_EQ(scan.lines.at("shown"), 5u);
    EXPECT_EQ(python("\n# Databricks notebook source\n# COMMAND ----------\nspark.table('a')").lines.at("a"), 4u);
}

TEST(SourceScan, RunLinesAndConfigurationFiles) {
    // A configuration file is searched for %run lines, with or without a notebook header, but its
    // Spark calls are left alone, so 't' is no source.
    const auto yaml = scan_source("a.yml", "# MAGIC %run ./setup\nx: spark.table('t')", ScanLanguage::configuration);
    EXPECT_EQ(yaml.notebook_runs, Names{"./setup"});
    EXPECT_EQ(yaml.lines.at("./setup"), 1u);
    EXPECT_TRUE(yaml.lineage.sources.empty());
    EXPECT_EQ(python("%run \"./child notebook\"").notebook_runs, Names{"./child"});
    // SQL and Scala notebooks carry their magic words behind "--" and "//".
    const auto sql = scan_source("n.sql", "-- Databricks notebook source\n-- MAGIC %run ./shared\n", ScanLanguage::sql);
    EXPECT_EQ(sql.notebook_runs, Names{"./shared"});
    const auto scala = scan_source("n.scala", "// MAGIC %run ./common", ScanLanguage::scala);
    EXPECT_EQ(scala.notebook_runs, Names{"./common"});
}

TEST(SourceScan, DatabaseEndpointTiesOptionsAndJdbcCalls) {
    const std::string one = "url = 'jdbc:sqlserver://h.corp.net;databaseName=d'\n"
                            "spark.read.format('jdbc').option('dbtable', 'dbo.Orders').load()\n"
                            "spark.read.jdbc(url, 'Orders')\n"
                            "spark.read.option(\"query\", \"insert into a select * from b\").load()\n";
    // With a single database endpoint in the text, each table from an option or a jdbc call is
    // tied to it and stays out of the lineage. The "query" option is read as SQL, and only what it
    // reads, b, is recorded.
    const auto tied = python(one);
    const std::set<EndpointTable> expected{{"h.corp.net", "d", "b", false},
                                           {"h.corp.net", "d", "dbo.orders", false},
                                           {"h.corp.net", "d", "orders", false}};
    EXPECT_EQ(tied.endpoint_tables, expected);
    EXPECT_TRUE(tied.lineage.sources.empty());

    // Two endpoints leave open which one a table belongs to, so nothing is tied. The dbtable
    // option then falls back to the plain lineage, while the table of the jdbc call is in neither
    // set.
    const std::string two =
        "a = 'jdbc:sqlserver://h1.corp.net;databaseName=d'\nb = 'jdbc:sqlserver://h2.corp.net;databaseName=d'\n"
        "spark.read.option('dbtable', 'dbo.Orders').load()\nspark.read.jdbc(a, 'Orders')\n";
    const auto loose = python(two);
    EXPECT_TRUE(loose.endpoint_tables.empty());
    EXPECT_EQ(loose.lineage.sources, Names{"dbo.orders"});
}

TEST(SourceScan, TopicsAndEntityFramework) {
    // The list is split at commas and trimmed, and the trailing comma yields an empty topic.
    // Topics alone do not make a file worth keeping, hence no findings.
    const auto topics = python("spark.readStream.option('subscribe', 'a, b,').load()");
    EXPECT_EQ(topics.topics, (Names{"", "a", "b"}));
    EXPECT_FALSE(topics.has_findings());

    const auto csharp = scan_source(
        "Db.cs", "public DbSet<Customer> Customers { get; set; }\n[Table(\"Orders\", Schema = \"sales\")]\n",
        ScanLanguage::csharp);
    // The DbSet gives its property name, customers, not its type Customer; the attribute gives
    // schema and table joined by a dot. That joined form stands nowhere in the text, so it has no
    // line.
    EXPECT_EQ(csharp.entity_tables, (Names{"customers", "sales.orders"}));
    EXPECT_TRUE(csharp.lines.contains("customers"));
    EXPECT_FALSE(csharp.lines.contains("sales.orders"));
}

TEST(SourceScan, JupyterNotebookCodeCellsAreScannedNotItsJson) {
    const std::string notebook = R"json({"cells": [
      {"cell_type": "markdown", "source": ["spark.table('not_code')"]},
      {"cell_type": "code", "source": ["df = spark.read.table(\"main.sales.orders\")\n", "x = 1"]},
      {"cell_type": "code", "source": "q = \"SELECT * FROM dbo.items WHERE id = 1\""}
    ], "nbformat": 4})json";
    const auto scan = scan_source("a/Notebook.IPYNB", notebook, ScanLanguage::python);
    EXPECT_EQ(scan.lineage.sources, (Names{"dbo.items", "main.sales.orders"}));
    EXPECT_EQ(scan.lines.at("main.sales.orders"), 1u);
    EXPECT_EQ(scan.lines.at("dbo.items"), 3u);
    // Invalid JSON is read as plain Python text.
    EXPECT_EQ(scan_source("b.ipynb", "spark.table('t')", ScanLanguage::python).lineage.sources, Names{"t"});
}

} // namespace
} // namespace quav::core::scan
