// The fast path of the text reader may only ever say "valid, and this is what it reads": every
// text it reads must read the same on the reader that words the errors, and every text that
// reader refuses the fast path must refuse too. Each case says which path decides the text.
#include "base/json/padded_text.hpp"
#include "base/json/parse.hpp"
#include "base/json/record.hpp"
#include "base/json/source.hpp"
#include "base/json/writer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::base::json {
namespace {

using namespace std::string_literals;

enum class Decider { fast, text };

struct Named {
    std::string name;
    std::optional<double> weight;
    std::vector<Named> children;
};

const RecordDesc& json_record(const Named*) {
    static const RecordDesc desc =
        make_record("Named", {
                                 field<&Named::name>("name", Need::required),
                                 field<&Named::weight>("weight", Need::optional, Omit::when_none),
                                 field<&Named::children>("children", Need::defaulted, Omit::when_empty),
                             });
    return desc;
}

// What each path makes of a text: the value written compactly, or nothing when it refused.
// The fast path takes the text as a view (copied into padding) or already padded.
template <class T, class Text, class Read>
std::optional<std::string> on_fast_path(const Text& text, Read read) {
    struct Context {
        Read read;
        std::optional<std::string> written;
    } context{read, std::nullopt};
    const bool accepted = read_valid_text(
        text,
        [](Source& source, void* raw) {
            auto& context = *static_cast<Context*>(raw);
            auto value = context.read(source);
            if (!value) return false;
            context.written = to_text(*value, Layout::compact);
            return true;
        },
        &context);
    if (!accepted) return std::nullopt;
    return context.written;
}

template <class T, class Read>
Result<std::string> on_text_path(std::string_view text, Read read) {
    TextSource source(text);
    const T value = TRY(read(source));
    TRY(source.finish());
    return to_text(value, Layout::compact);
}

struct Case {
    std::string text;
    Decider decided_by;
};

template <class T, class Read>
void expect_agreement(const Case& c, Read read) {
    const std::optional<std::string> fast = on_fast_path<T>(c.text, read);
    const Result<std::string> text = on_text_path<T>(c.text, read);
    EXPECT_EQ(fast.has_value(), c.decided_by == Decider::fast) << c.text;
    EXPECT_EQ(on_fast_path<T>(PaddedText(c.text), read), fast) << "read in its padding: " << c.text;
    if (!fast) return;
    ASSERT_TRUE(text.has_value()) << "the fast path read what the text reader refuses: " << c.text << ": "
                                  << text.error().text();
    EXPECT_EQ(*fast, *text) << c.text;
}

auto read_generic = [](Source& source) { return read_value(source); };

TEST(FastTextPath, ValuesReadTheSameOnBothPaths) {
    const Case cases[] = {
        {R"({"a":[1,-1,0,1.5,-0.0,1e2,1E-2,18446744073709551615,-9223372036854775808,9223372036854775807]})",
         Decider::fast},
        {R"([true,false,null,"",{"":[]},[[]]])", Decider::fast},
        {"  [1]\n\t ", Decider::fast},
        {R"(["\u00e9\ud83d\ude00\n\t\"\\\/\b\f\r\u0000"])", Decider::fast},
        {"[\"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\"]", Decider::fast},
        {R"({"b":1,"a":2,"b":3})", Decider::fast},
        {R"([0.1,0.30000000000000004,2.2250738585072014e-308,4.9e-324,1.7976931348623157e308])", Decider::fast},
        // Floats of more digits than a 64-bit mantissa holds, which simdjson 3.0 reads as 0.
        {R"([-0.000000000000000000000000000000000080000000000000000000000000000000000000000001])", Decider::fast},
        {R"([1.00000000000000011102230246251565404236316680908203125,123456789012345678901234567890.5])",
         Decider::fast},
        // "-0" is an integer to the text reader, whatever simdjson makes of it.
        {"[-0,-0.0]", Decider::fast},
        // Where the two libraries sort numbers apart, the text reader decides.
        {"[18446744073709551616]", Decider::text},
        {"[-9223372036854775809]", Decider::text},
        {"[1e400]", Decider::text},
        {"[1e-400]", Decider::text},
        // A scalar as the whole text, or a byte-order mark before it.
        {"\"x\"", Decider::text},
        {"7", Decider::text},
        {"\xEF\xBB\xBF[1]", Decider::text},
        // Refused by both.
        {"", Decider::text},
        {"[1] x", Decider::text},
        {"[1]]", Decider::text},
        {"{}\x00"s, Decider::text},
        {"[1,]", Decider::text},
        {"[1 2]", Decider::text},
        {R"({"a" 1})", Decider::text},
        {R"({"a":1,})", Decider::text},
        {R"({"a":1)", Decider::text},
        {"[", Decider::text},
        {"[tru]", Decider::text},
        {"[nul]", Decider::text},
        {"[truex]", Decider::text},
        {"[01]", Decider::text},
        {"[1.]", Decider::text},
        {"[.5]", Decider::text},
        {"[-]", Decider::text},
        {"[+1]", Decider::text},
        {R"(["\ud800"])", Decider::text},
        {R"(["\udc00"])", Decider::text},
        {R"(["\ud800\u0041"])", Decider::text},
        {R"(["\x"])", Decider::text},
        {R"(["\u12"])", Decider::text},
        {"[\"a\nb\"]", Decider::text},
        {"[\"\xC3\"]", Decider::text},
        {"[\"\xED\xA0\x80\"]", Decider::text},
        {"[\"a\x00\"]"s, Decider::text},
        {"[1,\x00]"s, Decider::text},
        {"{'a':1}", Decider::text},
        {"[NaN]", Decider::text},
    };
    for (const Case& c : cases) expect_agreement<Value>(c, read_generic);
}

// Stage one finds where the tokens start and checks the strings; which bracket closes what,
// which separator stands between two tokens and where a scalar ends are the walk's to check.
TEST(FastTextPath, BracketsSeparatorsAndScalarEndsAreCheckedAsTheTextReaderChecksThem) {
    const Case cases[] = {
        {" { \"a\" : [ 1 , \"b\" ] , \"c\"\t:\r\n{ } }\n", Decider::fast},
        {R"({"a":[[],{},[{}]],"b":{"c":{"d":[]}}})", Decider::fast},
        {R"(["a" ,"b"  ])", Decider::fast},
        {"[1}", Decider::text},
        {R"({"a":1])", Decider::text},
        {R"([{"a":1]])", Decider::text},
        {R"({"a",1})", Decider::text},
        {R"({"a"::1})", Decider::text},
        {R"({1:2})", Decider::text},
        {R"({"a":1"b":2})", Decider::text},
        {R"(["a"1])", Decider::text},
        {R"([true"x"])", Decider::text},
        {R"([1"x"])", Decider::text},
        {"[1,,2]", Decider::text},
        {"[,1]", Decider::text},
        {"[:]", Decider::text},
        {"[1] [2]", Decider::text},
        {"[1]\x01", Decider::text},
        {"[\x01]", Decider::text},
        {"[1\x01]", Decider::text},
        {"[-01]", Decider::text},
        {"[1e]", Decider::text},
        {"[1e+]", Decider::text},
        {"[1.5.5]", Decider::text},
        {"[0x10]", Decider::text},
        {"[falsey]", Decider::text},
        {"[nulll]", Decider::text},
    };
    for (const Case& c : cases) expect_agreement<Value>(c, read_generic);
}

TEST(FastTextPath, NestingStopsAtTheSameDepth) {
    const auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    expect_agreement<Value>({nested(127), Decider::fast}, read_generic);
    expect_agreement<Value>({nested(128), Decider::text}, read_generic);
}

// Values nobody reads are still checked in full: On-Demand alone would pass over them.
TEST(FastTextPath, SkippedValuesAreCheckedAsTheTextReaderChecksThem) {
    const auto read_named = [](Source& source) { return Codec<Named>::read(source); };
    std::string deep(300, '[');
    deep += '1';
    deep.append(300, ']');
    const Case cases[] = {
        {R"({"name":"a","x":[1,{"y":null},"z",true,-2.5e3,-0]})", Decider::fast},
        {R"({"name":"a","x":)" + deep + "}", Decider::fast},
        {R"({"name":"a","weight":-0.0,"children":[{"name":"b","x":{}}]})", Decider::fast},
        {R"({"name":"a","x":[1,tru]})", Decider::text},
        {R"({"name":"a","x":[1,2,]})", Decider::text},
        {R"({"name":"a","x":{"y" 1}})", Decider::text},
        {R"({"name":"a","x":"\ud800"})", Decider::text},
        {R"({"name":"a","x":01})", Decider::text},
        {"{\"name\":\"a\",\"x\":\"\x01\"}", Decider::text},
        {R"({"name":"a","x":[)" + deep + "}", Decider::text},
        // Refusals of the record itself.
        {R"({"name":"a","name":"b"})", Decider::text},
        {R"({"weight":1})", Decider::text},
        {R"({"name":7})", Decider::text},
        {R"({"name":"a","children":[{"name":"b","weight":"heavy"}]})", Decider::text},
    };
    for (const Case& c : cases) expect_agreement<Named>(c, read_named);
}

// Keys are looked at where they stand unless they hold an escape, and lists are read whole
// before they are kept: an escape taken as plain text would pass a known key over as unknown,
// and a list of records inside a list of the same records must read as the outer one does.
TEST(FastTextPath, RecordKeysAndListsReadAsTheTextReaderReadsThem) {
    const auto read_named = [](Source& source) { return Codec<Named>::read(source); };
    const Case cases[] = {
        {R"({"name":"a","w\u0065ight":2})", Decider::fast},
        {R"({"n\u0061me":"a"})", Decider::fast},
        {R"({"name":"a","x\"y":1,"\\":2,"":3})", Decider::fast},
        {"{\"n\xC3\xA4me\":1,\"name\":\"a\"}", Decider::fast},
        {R"({"name":"a","n\u0061me":"b"})", Decider::text},
        {R"({"name":"a","children":[{"name":"b"},{"name":"c","children":[{"name":"d"}]},{"name":"e"}]})",
         Decider::fast},
        {R"({"name":"a","children":[]})", Decider::fast},
        {R"({"name":"a","children":[{"name":"b"},{"name":"c"},]})", Decider::text},
        {R"({"name":"a","children":[{"name":"b"} {"name":"c"}]})", Decider::text},
        {R"({"name":"a","children":[{"name":"b"},]]})", Decider::text},
        {R"({"name":"a","children":[{"name":"b"},{"weight":1}]})", Decider::text},
    };
    for (const Case& c : cases) expect_agreement<Named>(c, read_named);
}

// A string's end is looked for sixteen bytes at a time from its start: a quote or an escape on
// either side of a block's edge, a string that ends the text and one left open, read as the text
// reader reads them, as values and as keys.
TEST(FastTextPath, StringsEndWhereTheTextReaderEndsThem) {
    std::vector<Case> cases;
    for (const std::size_t length : {0, 1, 14, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 100}) {
        const std::string plain(length, 'a');
        for (const std::string& text :
             {plain, plain + R"(\"b)", plain + R"(\\)", plain + R"(\u00e9c)", plain + "\xC3\xA9"}) {
            cases.push_back({"[\"" + text + "\"]", Decider::fast});
            cases.push_back({"{\"" + text + "\":\"" + text + "\"}", Decider::fast});
            cases.push_back({"{\"" + text + "\" : [\"" + text + "\" ,\"\"]  }", Decider::fast});
        }
        cases.push_back({"[\"" + plain + "\\x\"]", Decider::text});
        cases.push_back({"[\"" + plain + "\n\"]", Decider::text});
        cases.push_back({"[\"" + plain + "\"x]", Decider::text});
        cases.push_back({"{\"" + plain + "\"\"b\":1}", Decider::text});
        // A string left open has no quote to stop the look: stage one refuses the text first.
        cases.push_back({"[\"" + plain, Decider::text});
        cases.push_back({"{\"" + plain + "\\\"", Decider::text});
    }
    for (const Case& c : cases) expect_agreement<Value>(c, read_generic);
}

enum class Tone : std::uint8_t { light, dark };

std::span<const std::string_view> json_variant_names(const Tone*) {
    static constexpr std::string_view names[] = {"light", "dark"};
    return names;
}

struct Toned {
    std::string name;
    Tone tone = Tone::light;
};

const RecordDesc& json_record(const Toned*) {
    static const RecordDesc desc = make_record("Toned", {
                                                            field<&Toned::name>("name", Need::required),
                                                            field<&Toned::tone>("tone", Need::required),
                                                        });
    return desc;
}

// A vocabulary word is looked up where it stands; escaped, or in its object form, it reads the
// same word, and one the vocabulary lacks is the text reader's to refuse.
TEST(FastTextPath, WordsReadAsTheTextReaderReadsThem) {
    const auto read_toned = [](Source& source) { return Codec<Toned>::read(source); };
    const Case cases[] = {
        {R"({"name":"a","tone":"dark"})", Decider::fast},
        {R"({"name":"a","tone":"d\u0061rk"})", Decider::fast},
        {R"({"name":"a","tone":{"dark":null}})", Decider::fast},
        // Refused, each in the text reader's words.
        {R"({"name":"a","tone":"Dark"})", Decider::text},
        {R"({"name":"a","tone":"dar"})", Decider::text},
        {R"({"name":"a","tone":"darker"})", Decider::text},
        {R"({"name":"a","tone":"dark\u0000"})", Decider::text},
        {R"({"name":"a","tone":{"dark":1}})", Decider::text},
        {R"({"name":"a","tone":null})", Decider::text},
        {R"({"name":"a","tone":1})", Decider::text},
    };
    for (const Case& c : cases) expect_agreement<Toned>(c, read_toned);
}

// A record whose keys the fast path compares where they stand, and one too long to be quoted
// ahead, with members filled straight from their strings.
struct Labelled {
    std::string label;
    std::optional<std::string> note;
    std::optional<Tone> tone;
    std::string a_key_too_long_to_be_quoted_ahead;
    std::uint32_t rank = 0;
};

const RecordDesc& json_record(const Labelled*) {
    static const RecordDesc desc = make_record(
        "Labelled", {
                        field<&Labelled::label>("label", Need::required),
                        field<&Labelled::note>("note", Need::optional, Omit::when_none),
                        field<&Labelled::tone>("tone", Need::defaulted, Omit::when_none),
                        field<&Labelled::a_key_too_long_to_be_quoted_ahead>("a_key_too_long_to_be_quoted_ahead",
                                                                            Need::defaulted),
                        field<&Labelled::rank>("rank", Need::required),
                    });
    return desc;
}

// A key is compared with its field's key in place, quotes included, before it is read as a
// string: one that only starts or ends like a field's key is another key, an escaped one still
// finds its field, a key in any order finds its field from wherever the look starts, and a
// required field missing anywhere in the table is refused. A member filled from its string takes
// what its codec reads, and a value of another kind goes the common way.
TEST(FastTextPath, KeysFindTheirFieldsInPlaceAsTheTextReaderFindsThem) {
    const auto read_labelled = [](Source& source) { return Codec<Labelled>::read(source); };
    const Case cases[] = {
        {R"({"label":"a","rank":1})", Decider::fast},
        {R"({"rank":2,"tone":"dark","label":"b","note":"n"})", Decider::fast},
        {R"({"note":null,"label":"c","rank":3,"tone":null})", Decider::fast},
        {R"({"labe":1,"labels":2,"label ":3,"Label":4,"label":"d","rank":4})", Decider::fast},
        {R"({"l\u0061bel":"e","r\u0061nk":5,"n\u006fte":"\u00e9"})", Decider::fast},
        {R"({"label":"f","rank":6,"a_key_too_long_to_be_quoted_ahead":"g"})", Decider::fast},
        {R"({"a_key_too_long_to_be_quoted_ahead":"h","a_key_too_long_to_be_quoted_ahea":1,"label":"i","rank":7})",
         Decider::fast},
        {R"({"a_key_too_long_to_be_quoted_\u0061head":"j","label":"k","rank":8})", Decider::fast},
        {R"({"label":"l","rank":10,"tone":"dark","note":"o","rank_":{"label":[]}})", Decider::fast},
        // Refused, each in the text reader's words.
        {R"({"label":"a"})", Decider::text},
        {R"({"rank":1})", Decider::text},
        {R"({"label":"a","rank":1,"r\u0061nk":2})", Decider::text},
        {R"({"label":"a","rank":1,"a_key_too_long_to_be_quoted_ahead":"x","a_key_too_long_to_be_quoted_ahead":"y"})",
         Decider::text},
        {R"({"label":"a","rank":1,"tone":"darker"})", Decider::text},
        {R"({"label":"a","rank":1,"tone":1})", Decider::text},
        {R"({"label":"a","rank":1,"note":7})", Decider::text},
        {R"({"label":null,"rank":1})", Decider::text},
        {R"({"label":"a\ud800","rank":1})", Decider::text},
        {R"({"label":"a","rank":"1"})", Decider::text},
        {R"({"label":"a" "rank":1})", Decider::text},
        {R"({"label":"a",,"rank":1})", Decider::text},
        {R"({"label""a","rank":1})", Decider::text},
        {R"({"label":"a","rank":1,})", Decider::text},
    };
    for (const Case& c : cases) expect_agreement<Labelled>(c, read_labelled);
}

// A list is read into room the thread keeps and then moved out: a read refused halfway must
// leave nothing of its list behind for the next one, on either path.
TEST(FastTextPath, AListRefusedHalfwayLeavesNothingForTheNextRead) {
    ASSERT_FALSE(from_text<Named>(R"({"name":"a","children":[{"name":"b"},{"name":"c","weight":"x"}]})"));
    ASSERT_FALSE(from_text<std::vector<std::string>>(R"(["x","y",1])"));
    const auto named = from_text<Named>(R"({"name":"a","children":[{"name":"d","children":[{"name":"e"}]}]})");
    ASSERT_TRUE(named.has_value()) << named.error().text();
    EXPECT_EQ(to_text(*named, Layout::compact), R"({"name":"a","children":[{"name":"d","children":[{"name":"e"}]}]})");
    const auto texts = from_text<std::vector<std::string>>(R"(["z"])");
    ASSERT_TRUE(texts.has_value()) << texts.error().text();
    EXPECT_EQ(*texts, std::vector<std::string>{"z"});
}

// Rows of cells as a statement's result holds them: texts and nulls taken in runs, any other
// value one by one where the run stopped.
Result<Value> read_rows(Source& source) {
    Value rows = Value::array();
    TRY(source.enter_array());
    std::vector<std::optional<std::string>> cells;
    const auto move_cells = [&cells](Value& row) {
        for (auto& cell : cells) row.push_back(cell ? Value(std::move(*cell)) : Value(nullptr));
        cells.clear();
    };
    while (TRY(source.next_element())) {
        Value row = Value::array();
        TRY(source.enter_array());
        while (TRY(source.take_texts_or_nulls(cells))) {
            move_cells(row);
            row.push_back(TRY(read_value(source)));
        }
        move_cells(row);
        rows.push_back(std::move(row));
    }
    return rows;
}

// A run of texts and nulls is taken with the checks each value gets on its own, on both paths,
// and stops where another kind of value stands without taking it.
TEST(FastTextPath, RunsOfTextsAndNullsReadAsTheirValuesOneByOne) {
    const Case cases[] = {
        {R"([["a",null,"b\"c\u00e9"],[],[null],["x",1,"y",[1,"z"],{"k":null},true,-0,"w"]])", Decider::fast},
        {R"([["a\u0000",""],[1],[[]],["",{}]])", Decider::fast},
        {"[[\"\xC3\xA9\"]]", Decider::fast},
        {"[[\"a\nb\"]]", Decider::text},
        {"[[\"\x01\"]]", Decider::text},
        {R"([["a",nul]])", Decider::text},
        {R"([["a",tru,"b"]])", Decider::text},
        {R"([["\ud800"]])", Decider::text},
        {R"([["a",]])", Decider::text},
        {R"([["a" "b"]])", Decider::text},
        {R"([["a",1e400]])", Decider::text},
        {R"([[18446744073709551616,"a"]])", Decider::text},
        {R"([["a"])", Decider::text},
    };
    for (const Case& c : cases) {
        expect_agreement<Value>(c, read_rows);
        // And what the runs read is the value itself.
        const Result<std::string> generic = on_text_path<Value>(c.text, read_generic);
        const Result<std::string> rows = on_text_path<Value>(c.text, read_rows);
        ASSERT_EQ(generic.has_value(), rows.has_value()) << c.text;
        if (generic) {
            EXPECT_EQ(*rows, *generic) << c.text;
        }
    }
}

TEST(FastTextPath, RefusalsAreWordedByTheTextReader) {
    const auto read = from_text<Named>(R"({"name":"a",
  "name":"b"})");
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().text(), "duplicate field `name` at line 2 column 8");
    const auto deep = from_text<Named>(R"({"name":"a","x":[1,tru]})");
    ASSERT_FALSE(deep.has_value());
    EXPECT_EQ(deep.error().text(), "expected ident at line 1 column 23");
}

} // namespace
} // namespace quav::base::json
