#include "core/databricks/lineage_flows.hpp"

#include "core/databricks/mapped_elements.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quav::core::databricks {
namespace {

using model::Element;
using model::ElementKind;

// The flows of elements made in one order come out as the flows of the same ids kept by text
// would: records in (source id, target id) order, and each flow through a job naming what the
// job carried from or to its other end, in id order and each once.
TEST(LineageFlows, RecordsFollowTheIdsNotTheNumbers) {
    // Made out of id order, so numbers and ids disagree.
    const std::vector<std::string> ids = {"uc:z", "dbx:job:1", "uc:b", "uc:a", "uc:c", "dbx:job:0"};
    MappedElements elements;
    std::vector<std::uint32_t> number;
    for (const std::string& id : ids)
        number.push_back(elements.number_of(elements.try_add(model::new_element(id, ElementKind::table, id))));
    const auto z = number[0], job = number[1], b = number[2], a = number[3], c = number[4], other_job = number[5];

    LineageFlows flows;
    flows.at(z, job).events = 1;
    flows.at(job, c).events = 2;
    flows.at(b, job).events = 3;
    flows.at(a, job).events = 4;
    flows.at(job, b).events = 5;
    flows.at(other_job, a).evidence.insert("f:1");
    flows.at(z, job).events += 10; // met again: the same flow
    // The job read z and b into c, and a into c and b; one pair comes twice.
    for (const auto& [input, output] :
         std::vector<std::pair<std::uint32_t, std::uint32_t>>{{z, c}, {b, c}, {a, c}, {a, b}, {z, c}})
        flows.add_carried(job, input, output);
    ASSERT_EQ(flows.size(), 6u);

    const std::vector<std::uint32_t> order = elements.id_order();
    std::vector<std::uint32_t> rank(order.size());
    for (std::uint32_t place = 0; place < order.size(); ++place) rank[order[place]] = place;
    const std::vector<Element> in_order = elements.take_in_id_order(order);
    std::vector<ImportRelationship> records(1); // one record before them stays first
    flows.append_relationships(rank, in_order, records);

    struct Expected {
        std::string source, target, events, inputs, outputs;
    };
    const Expected expected[] = {
        {"dbx:job:0", "uc:a", "", "", ""},
        {"dbx:job:1", "uc:b", "5", "uc:a", ""},
        {"dbx:job:1", "uc:c", "2", "uc:a,uc:b,uc:z", ""},
        {"uc:a", "dbx:job:1", "4", "", "uc:b,uc:c"},
        {"uc:b", "dbx:job:1", "3", "", "uc:c"},
        {"uc:z", "dbx:job:1", "11", "", "uc:c"},
    };
    ASSERT_EQ(records.size(), std::size(expected) + 1);
    EXPECT_TRUE(records[0].source.empty());
    const auto property = [](const ImportRelationship& record, std::string_view key) {
        const auto found = record.properties.find(key);
        return found == record.properties.end() ? std::string() : found->second;
    };
    for (std::size_t at = 0; at < std::size(expected); ++at) {
        const ImportRelationship& record = records[at + 1];
        const Expected& want = expected[at];
        EXPECT_EQ(record.source, want.source) << at;
        EXPECT_EQ(record.target, want.target) << at;
        EXPECT_EQ(property(record, "lineage.events"), want.events) << at;
        EXPECT_EQ(property(record, "lineage.inputs"), want.inputs) << at;
        EXPECT_EQ(property(record, "lineage.outputs"), want.outputs) << at;
    }
    EXPECT_EQ(property(records[1], "lineage.source"), "code");
    EXPECT_TRUE(flows.empty());
}

} // namespace
} // namespace quav::core::databricks
