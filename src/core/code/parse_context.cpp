#include "core/code/parse_context.hpp"

#include "core/code/parse_state.hpp"

namespace quav::core::code {

ParseContext::ParseContext() : state_(std::make_unique<ParseState>()) {}
ParseContext::~ParseContext() = default;
ParseContext::ParseContext(ParseContext&&) noexcept = default;
ParseContext& ParseContext::operator=(ParseContext&&) noexcept = default;

} // namespace quav::core::code
