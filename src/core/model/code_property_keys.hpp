// The property keys of scanned source code: where a definition sits and what it is, and which
// repository, branch and commit a scanned tree came from.
// Documents store these texts, so each is part of the file format; they are named beside
// property_keys.hpp so that a key is spelt once.
#pragma once

#include <string_view>

namespace quav::core::model {

inline constexpr std::string_view kCodeBranch = "code.branch";
inline constexpr std::string_view kCodeCommit = "code.commit";
inline constexpr std::string_view kCodeCount = "code.count";
inline constexpr std::string_view kCodeEndLine = "code.end_line";
inline constexpr std::string_view kCodeKind = "code.kind";
inline constexpr std::string_view kCodeLine = "code.line";
inline constexpr std::string_view kCodeLines = "code.lines";
inline constexpr std::string_view kCodeNamespace = "code.namespace";
inline constexpr std::string_view kCodeProvider = "code.provider";
inline constexpr std::string_view kCodeRepo = "code.repo";
inline constexpr std::string_view kCodeRoot = "code.root";
inline constexpr std::string_view kCodeSignature = "code.signature";

inline constexpr std::string_view kMlModels = "ml.models";

} // namespace quav::core::model
