#include "app/commands/model_file_refusal.hpp"

#include "base/unicode_text.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>

namespace quav::app::commands {

namespace {

constexpr std::string_view kOpenInstead = "open a model saved by Ruvek (a .quav.json file)";
// What a browser puts for each byte that is no UTF-8 when it reads a file as text.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Where a file that is not a model goes in instead.
enum class Remedy { open, diagram, data_model, mermaid };

struct Signature {
    std::string_view starts;
    std::string_view what;
    Remedy remedy = Remedy::open;
};

// Files people pick by mistake, by their first bytes. An image's first byte 0x89 or 0xFF reads
// as the replacement character where a browser decoded the file, so both forms are listed.
constexpr std::array kSignatures{
    Signature{"\x89PNG", "a PNG image"},
    Signature{"\xEF\xBF\xBDPNG", "a PNG image"},
    Signature{"\xFF\xD8\xFF", "a JPEG image"},
    Signature{"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "a JPEG image"},
    Signature{"GIF8", "a GIF image"},
    Signature{"RIFF", "a WebP image"},
    Signature{"%PDF-", "a PDF document"},
    Signature{"PK\x03\x04", "a zip package (a Word, Excel, PowerPoint or Visio file, say)"},
    Signature{"<mxfile", "a draw.io diagram", Remedy::diagram},
    Signature{"<svg", "an SVG image"},
    Signature{"<!DOCTYPE html", "a web page"},
    Signature{"<!doctype html", "a web page"},
    Signature{"<html", "a web page"},
    Signature{"<?xml", "an XML file"},
    Signature{"@startuml", "a PlantUML diagram", Remedy::diagram},
    Signature{"workspace", "a Structurizr workspace", Remedy::diagram},
};

// Text files the imports read, by their first word in any case: each goes in through its
// import rather than Open.
constexpr std::array kTextSignatures{
    Signature{"---", "a YAML file", Remedy::data_model},
    Signature{"version:", "a YAML file", Remedy::data_model},
    Signature{"models:", "a YAML file", Remedy::data_model},
    Signature{"sources:", "a YAML file", Remedy::data_model},
    Signature{"create ", "an SQL script", Remedy::data_model},
    Signature{"alter ", "an SQL script", Remedy::data_model},
    Signature{"insert ", "an SQL script", Remedy::data_model},
    Signature{"drop ", "an SQL script", Remedy::data_model},
    Signature{"set ", "an SQL script", Remedy::data_model},
    Signature{"use ", "an SQL script", Remedy::data_model},
    Signature{"--", "an SQL script", Remedy::data_model},
    Signature{"/*", "an SQL script", Remedy::data_model},
    Signature{"table ", "a DBML schema", Remedy::data_model},
    Signature{"project ", "a DBML schema", Remedy::data_model},
    Signature{"enum ", "a DBML schema", Remedy::data_model},
    Signature{"ref:", "a DBML schema", Remedy::data_model},
    Signature{"import ", "a Python file", Remedy::data_model},
    Signature{"from ", "a Python file", Remedy::data_model},
    Signature{"class ", "a Python file", Remedy::data_model},
    Signature{"erdiagram", "a Mermaid diagram", Remedy::mermaid},
    Signature{"flowchart", "a Mermaid diagram", Remedy::mermaid},
    Signature{"graph ", "a Mermaid diagram", Remedy::mermaid},
    Signature{"classdiagram", "a Mermaid diagram", Remedy::mermaid},
    Signature{"%%", "a Mermaid diagram", Remedy::mermaid},
};

bool starts_without_case(std::string_view text, std::string_view start) {
    if (text.size() < start.size()) return false;
    for (std::size_t i = 0; i < start.size(); ++i) {
        const char c = text[i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != start[i]) return false;
    }
    return true;
}

std::optional<Signature> known_kind(std::string_view text) {
    for (const Signature& signature : kSignatures)
        if (text.starts_with(signature.starts)) return signature;
    if (text.find('\0') != std::string_view::npos || text.find(kReplacement) != std::string_view::npos)
        return Signature{"", "a binary file, not text"};
    if (text.starts_with('{') || text.starts_with('[')) return std::nullopt;
    for (const Signature& signature : kTextSignatures)
        if (starts_without_case(text, signature.starts)) return signature;
    // A first line of fields between commas is a table's header.
    const std::string_view first_line = text.substr(0, text.find('\n'));
    if (first_line.find(',') != std::string_view::npos) return Signature{"", "a CSV table", Remedy::data_model};
    return std::nullopt;
}

std::string remedy_for(Remedy remedy) {
    switch (remedy) {
    case Remedy::diagram:
        return fmt::format("bring it in with File \u25B8 Import \u25B8 Diagram, or {}", kOpenInstead);
    case Remedy::data_model:
        return fmt::format("bring it in with File \u25B8 Import \u25B8 Data model, or {}", kOpenInstead);
    case Remedy::mermaid:
        return fmt::format("bring it in with File \u25B8 Import \u25B8 Mermaid diagram, or {}", kOpenInstead);
    case Remedy::open:
        break;
    }
    return std::string(kOpenInstead);
}

} // namespace

std::string model_file_refusal(std::string_view head, const core::model::CoreError& error) {
    if (error.kind != core::model::CoreError::Kind::Json) return core::model::fmt_core_error(error);
    const std::string_view text = base::trim_white_space(head);
    if (text.empty()) return fmt::format("this file is empty: there is no model in it; {}", kOpenInstead);
    if (const auto kind = known_kind(text))
        return fmt::format("this is not a Ruvek model: it is {}; {}", kind->what, remedy_for(kind->remedy));
    const std::string_view detail = error.detail;
    // A file of a one-byte encoding (Latin-1, Windows-1252) is whole, only not UTF-8: no recovery
    // copy holds it better. The head may end inside a character, so only a fault before its
    // last three bytes counts.
    if (!base::is_valid_utf8(text.substr(0, text.size() > 3 ? text.size() - 3 : 0)) ||
        detail.find("UTF-8") != std::string_view::npos)
        return fmt::format("this model file is not in UTF-8 ({}): it looks saved as Latin-1 or another one-byte "
                           "encoding; save it as UTF-8 and open it again",
                           detail);
    // JSON that holds a plain value (null, a number, a text) is JSON, just not a model.
    if (detail.starts_with("invalid type"))
        return fmt::format("this is not a Ruvek model: it is JSON without a model's fields ({}); {}", detail,
                           kOpenInstead);
    if (!text.starts_with('{') && !text.starts_with('['))
        return fmt::format("this is not a Ruvek model: it is not JSON ({}); {}", detail, kOpenInstead);
    if (detail.starts_with("EOF while parsing"))
        return fmt::format("this model file is cut short ({}): it was not written to the end; open the recovery "
                           "copy or an earlier save",
                           detail);
    if (detail.starts_with("missing field") || detail.starts_with("invalid type"))
        return fmt::format("this is not a Ruvek model: it is JSON without a model's fields ({}); {}", detail,
                           kOpenInstead);
    return fmt::format("this model file is damaged ({}); open the recovery copy or an earlier save", detail);
}

} // namespace quav::app::commands
