/*
 * Starts a document by setting its model alone; the other members keep the defaults of their type.
 */
#include "app/state.hpp"

namespace quav::app {

namespace {

core::draft::DocumentState fresh_document(core::model::Model model) {
    core::draft::DocumentState document;
    document.model = std::move(model);
    return document;
}

} // namespace

AppStates::AppStates(core::model::Model model) : document(fresh_document(std::move(model))) {}

} // namespace quav::app
