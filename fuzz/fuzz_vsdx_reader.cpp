// Reads the input as a Visio package. Input that does not start like a zip file is taken as
// the XML of the one page part of an otherwise fixed package, so that mutations reach the page
// reader directly instead of breaking the deflate stream around it; the page list names that
// part twice, as a page list may, so that the second page is made from the part read once.
#include "core/interchange/visio.hpp"
#include "core/interchange/zip_writer.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace {

using quav::core::interchange::ZipEntry;

std::string package_around(std::string_view page) {
    const std::vector<ZipEntry> entries{
        {"visio/document.xml", "<VisioDocument/>"},
        {"visio/pages/pages.xml",
         "<Pages xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships'><Page Name='P'>"
         "<PageSheet><Cell N='PageHeight' V='8.5'/></PageSheet><Rel r:id='rId1'/></Page>"
         "<Page Name='Q'><Rel r:id='rId1'/></Page></Pages>"},
        {"visio/pages/_rels/pages.xml.rels",
         "<Relationships><Relationship Id='rId1' Target='page1.xml'/></Relationships>"},
        {"visio/pages/page1.xml", std::string(page)},
        {"visio/masters/masters.xml",
         "<Masters xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships'><Master ID='1' "
         "NameU='Box'><Rel r:id='m'/></Master></Masters>"},
        {"visio/masters/_rels/masters.xml.rels",
         "<Relationships><Relationship Id='m' Target='m.xml'/></Relationships>"},
        {"visio/masters/m.xml", "<MasterContents><Shapes><Shape ID='1'><Cell N='Width' V='2'/><Text>Box</Text>"
                                "</Shape></Shapes></MasterContents>"},
    };
    return quav::core::interchange::write_zip(entries);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.starts_with("PK")) {
        (void)quav::core::interchange::import_visio("fuzz", bytes);
    } else {
        (void)quav::core::interchange::import_visio("fuzz", package_around(bytes));
    }
    return 0;
}
