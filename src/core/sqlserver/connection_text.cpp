/*
 * Reads server texts and connection strings without opening a connection. One scanner,
 * pairs_as_written, walks the string character by character and gives key and value pairs with
 * quotes and doubled characters resolved and keys in their written case. On top of it one function
 * lower-cases the keys, one turns known keywords into settings and one picks out the server text
 * alone. The last two wipe the values left in the pairs once they have taken what they need, since
 * one may be a password.
 */
#include "core/sqlserver/connection_text.hpp"

#include "base/try.hpp"
#include "base/unicode_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace quav::core::sqlserver {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// "+1433" gives 1433; "++1", "-1", "14a" and an empty text give nothing.
std::optional<std::uint16_t> port_number(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits too many for an unsigned fail inside from_chars, smaller numbers above 65535 at the
    // comparison. Without that check the cast would turn 65536 into port 0.
    if (error != std::errc() || end != text.data() + text.size() || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// Gives 0 for a character that opens no quote, so the scanner can use the result as a test as well
// as the character to wait for.
char closing_quote(char opening) {
    switch (opening) {
    case '"': return '"';
    case '\'': return '\'';
    case '{': return '}';
    default: return 0;
    }
}

// Keys compare without regard to ASCII case; the one written last names the pair.
void put_pair(ConnectionPairs& pairs, std::string key, std::string value) {
    // Only spellings of the same key replace each other: Server=a;SERVER=b leaves SERVER=b, but
    // Server=a;Addr=b keeps both pairs, and the readers settle that by taking the later one.
    std::erase_if(pairs, [&](const auto& pair) { return base::ascii_equal_ignoring_case(pair.first, key); });
    pairs.emplace_back(std::move(key), std::move(value));
}

// A keyword worth naming back: letters, digits, blanks and underscores only, and short. Anything
// else may be a fragment of a value that lost its "=" (a password), so it goes unnamed.
bool nameable_keyword(std::string_view key) {
    return !key.empty() && key.size() <= 40 && std::ranges::all_of(key, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '_';
    });
}

enum class Keyword : std::uint8_t { server, user, password, integrated, encrypt, trust, database, application };

struct KeywordName {
    std::string_view name;
    Keyword keyword;
};

// The names must be lower-case: known_keyword lowers the user's key and then looks for an exact
// match, so an entry with a capital could not be found.
constexpr std::array kKeywords{
    KeywordName{"server", Keyword::server},
    KeywordName{"data source", Keyword::server},
    KeywordName{"address", Keyword::server},
    KeywordName{"addr", Keyword::server},
    KeywordName{"network address", Keyword::server},
    KeywordName{"user id", Keyword::user},
    KeywordName{"uid", Keyword::user},
    KeywordName{"password", Keyword::password},
    KeywordName{"pwd", Keyword::password},
    KeywordName{"integrated security", Keyword::integrated},
    KeywordName{"trusted_connection", Keyword::integrated},
    KeywordName{"encrypt", Keyword::encrypt},
    KeywordName{"trustservercertificate", Keyword::trust},
    KeywordName{"database", Keyword::database},
    KeywordName{"initial catalog", Keyword::database},
    KeywordName{"application name", Keyword::application},
    KeywordName{"app", Keyword::application},
};

} // namespace

ServerAddress parse_server_text(std::string_view text) {
    text = base::trim_white_space(text);
    while (text.starts_with("tcp:")) text.remove_prefix(4);
    ServerAddress address;
    std::string_view host_part = text;
    // The port is cut off before the host is split, so a backslash after the comma names no
    // instance. "tcp:db\sales,1444" gives host db, instance sales and port 1444.
    if (const auto comma = text.find(','); comma != std::string_view::npos) {
        host_part = text.substr(0, comma);
        // Only the first comma splits: "db,1,2" leaves "1,2", which is no number, and the port
        // stays absent.
        address.port = port_number(base::trim_white_space(text.substr(comma + 1)));
    }
    if (const auto slash = host_part.find('\\'); slash != std::string_view::npos) {
        address.host = std::string(host_part.substr(0, slash));
        address.instance = std::string(host_part.substr(slash + 1));
    } else {
        address.host = std::string(host_part);
    }
    return address;
}

namespace {

// The pairs with their keys as written, so that a refusal names a keyword as the user typed it.
model::CoreResult<ConnectionPairs> pairs_as_written(std::string_view text) {
    ConnectionPairs pairs;
    // The scanner's state: which side of the pair it is on, whether that side has had its first
    // non-blank character, whether its closing quote has passed, and the opening quote or 0.
    bool in_key = true;
    bool started = false;
    bool finished = false;
    char quote = 0;
    std::string buffer;
    std::string key;
    const auto collect = [&] {
        // Quoted text keeps its outer blanks, unquoted text loses them. This must run before
        // `quote` is reset below.
        std::string taken = quote ? std::move(buffer) : std::string(base::trim_white_space(buffer));
        if (in_key) {
            key = std::move(taken);
        } else {
            put_pair(pairs, std::move(key), std::move(taken));
            key.clear();
        }
        in_key = !in_key;
        started = finished = false;
        quote = 0;
        buffer.clear();
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const char terminator = in_key ? '=' : ';';
        // At the end of the text this is 0, which equals neither a terminator nor a closing quote,
        // so the last character does not count as doubled.
        const char next = at + 1 < text.size() ? text[at + 1] : 0;
        // Only values can be quoted, so the terminator looked for here is ";".
        if (finished) {
            if (c == terminator) {
                collect();
            } else if (!is_blank(c)) {
                return std::unexpected(
                    model::CoreError::invalid("the connection string is malformed after a quoted value"));
            }
            continue;
        }
        if (!started) {
            // The first character of a key or value is taken as it is, even "=" or ";": only a
            // quote there means anything.
            if (is_blank(c)) continue;
            started = true;
            // A quote has meaning only as the first character of a value. Later in a value, or in
            // a key, it is an ordinary character: a"b stays a"b.
            if (!in_key && closing_quote(c)) {
                quote = c;
            } else {
                buffer.push_back(c);
            }
            continue;
        }
        if (quote && c == closing_quote(quote)) {
            // A doubled closing quote adds one and steps over the second, which would otherwise
            // end the value: 'it''s' gives it's.
            if (next == c) {
                buffer.push_back(c);
                ++at;
            } else {
                finished = true;
            }
        } else if (!quote && c == terminator) {
            // Each side doubles its own terminator: a;;b in a value gives a;b. An "=" in a value
            // needs no doubling, because only ";" ends it.
            if (next == c) {
                buffer.push_back(c);
                ++at;
            } else {
                collect();
            }
        } else {
            buffer.push_back(c);
        }
    }
    // Tested before the last collect, which would otherwise accept the cut-off text as a whole
    // value.
    if (quote && !finished)
        return std::unexpected(model::CoreError::invalid("the connection string ends inside a quoted value"));
    // The end of the text closes the last value as ";" would. After a trailing ";" the scanner is
    // back in a key, so this adds no pair.
    collect();
    base::wipe(buffer);
    return pairs;
}

const KeywordName* known_keyword(std::string_view key) {
    const auto found = std::ranges::find(kKeywords, base::ascii_lower(key), &KeywordName::name);
    return found == kKeywords.end() ? nullptr : &*found;
}

} // namespace

model::CoreResult<ConnectionPairs> parse_connection_pairs(std::string_view text) {
    auto pairs = pairs_as_written(text);
    if (!pairs) return pairs;
    // Lowering the keys cannot make two of them equal, because put_pair already compared them
    // without regard to case.
    for (auto& [key, _] : *pairs) key = base::ascii_lower(key);
    return pairs;
}

bool connection_string_flag(std::string_view value) {
    const std::string lower = base::ascii_lower(value);
    return !(lower.empty() || lower == "false" || lower == "no" || lower == "0");
}

model::CoreResult<ConnectionStringSettings> read_connection_string(std::string_view text) {
    auto pairs = TRY(pairs_as_written(text));
    ConnectionStringSettings settings;
    bool integrated = false;
    bool has_server = false;
    for (auto& [key, value] : pairs) {
        const KeywordName* known = known_keyword(key);
        if (known == nullptr) {
            // Every value is wiped, including those the loop has not reached; the message below
            // needs only the key.
            for (auto& [_, secret] : pairs) base::wipe(secret);
            if (nameable_keyword(key))
                return std::unexpected(
                    model::CoreError::invalid("the connection string keyword `" + key + "` is not supported"));
            return std::unexpected(
                model::CoreError::invalid("the connection string holds a keyword that is not supported"));
        }
        switch (known->keyword) {
        case Keyword::server:
            // Different spellings may each have left a pair. The whole address is replaced, so the
            // port or instance of an earlier one does not linger beside a later host.
            settings.server = parse_server_text(value);
            has_server = true;
            break;
        case Keyword::user: settings.user = value; break;
        case Keyword::password: settings.password = base::Secret(std::move(value)); break;
        // Kept aside until all pairs are read, so the keywords may come in any order.
        case Keyword::integrated: integrated = connection_string_flag(value); break;
        // Encrypt, like the application name below, is known but sets nothing; its entry keeps it
        // from being refused as an unknown keyword.
        case Keyword::encrypt: break;
        case Keyword::trust: settings.trust_server_certificate = connection_string_flag(value); break;
        case Keyword::database: settings.database = value; break;
        case Keyword::application: break;
        }
    }
    for (auto& [_, value] : pairs) base::wipe(value);
    // A server text can be given and still name no host: ",1433" has a port alone and is refused
    // like a missing one.
    if (!has_server || settings.server.host.empty())
        return std::unexpected(model::CoreError::invalid("the connection string names no server"));
    // Integrated sign-in needs no user and wins when both are given.
    if (integrated) {
        settings.sign_in = StringSignIn::integrated;
    } else if (settings.user.empty()) {
        return std::unexpected(
            model::CoreError::invalid("the connection string names neither a User ID nor Integrated Security"));
    }
    return settings;
}

std::optional<std::string> connection_string_server(std::string_view text) {
    auto pairs = pairs_as_written(text);
    if (!pairs) return std::nullopt;
    std::optional<std::string> server;
    for (auto& [key, value] : *pairs) {
        const KeywordName* known = known_keyword(key);
        // Keywords that are not known are passed over here, where read_connection_string refuses
        // the whole string. The value is copied, so wiping the pairs below leaves the result
        // intact.
        if (known != nullptr && known->keyword == Keyword::server) server = value;
    }
    for (auto& [_, value] : *pairs) base::wipe(value);
    return server;
}

} // namespace quav::core::sqlserver
