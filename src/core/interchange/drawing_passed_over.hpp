// What the readers of drawn diagrams (draw.io, Visio) pass over although the user made it on
// purpose: background pages, pages whose drawing is missing, layers, shapes without text,
// pictures, loose connectors, bend points, shape data and the colours of shapes. Each reader
// counts what applies to its format over all pages of a file; `warn` then adds one warning per
// kind with its count, after the reader's own warnings, so the user learns what the import left
// behind.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::interchange {

struct DrawingPassedOver {
    std::vector<std::string> background_pages;
    std::vector<std::string> missing_pages; // listed, but their drawing is not in the file
    std::size_t layers = 0;
    std::vector<std::string> layer_names; // each name once, in the order met
    std::size_t blank_shapes = 0;         // neither text nor master
    std::size_t pictures = 0;
    std::size_t loose_connectors = 0; // not glued to elements at both ends
    std::size_t bent_connectors = 0;
    std::size_t data_fields = 0;
    std::vector<std::string> data_names; // each name once, in the order met
    std::size_t styled_shapes = 0;
    std::size_t styled_connectors = 0;

    // Only pages with more than one layer have layers a user chose to make.
    void add_layers(const std::vector<std::string>& names);
    void add_data_field(std::string_view name);
    void warn(std::vector<std::string>& warnings) const;
};

} // namespace quav::core::interchange
