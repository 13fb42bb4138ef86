/*
 * Reads campaigns back out of the model's properties, where each is JSON text under a prefixed
 * key. One record description tells the parser which members a campaign must have. Both look-ups
 * parse afresh on each call and return campaigns by value.
 */
#include "core/survey/campaign.hpp"

#include <algorithm>

namespace quav::core::survey {

namespace json = base::json;

const json::RecordDesc& json_record(const Campaign*) {
    static const json::RecordDesc desc =
        json::make_record("Campaign", {
                                          json::field<&Campaign::id>("id", json::Need::required),
                                          json::field<&Campaign::title>("title", json::Need::required),
                                          json::field<&Campaign::message>("message", json::Need::defaulted),
                                          json::field<&Campaign::due>("due", json::Need::defaulted),
                                          json::field<&Campaign::questions>("questions", json::Need::required),
                                          json::field<&Campaign::elements>("elements", json::Need::required),
                                      });
    return desc;
}

std::vector<Campaign> model_campaigns(const model::Model& model) {
    std::vector<Campaign> campaigns;
    // The properties are sorted by key, so the prefixed ones sit together and the walk ends at the
    // first key without the prefix: "surveyor" sorts after "survey.s2" and stops it.
    for (auto it = model.properties.lower_bound(kCampaignPrefix);
         it != model.properties.end() && it->first.starts_with(kCampaignPrefix); ++it) {
        if (auto campaign = json::from_text<Campaign>(it->second)) campaigns.push_back(std::move(*campaign));
    }
    // Ids compare as text, so "s9" comes before "s10".
    std::ranges::stable_sort(campaigns, std::ranges::greater{}, &Campaign::id);
    return campaigns;
}

model::CoreResult<Campaign> find_campaign(const model::Model& model, std::string_view id) {
    const auto found = model.properties.find(std::string(kCampaignPrefix) + std::string(id));
    // Text that does not parse falls through to the error for a missing key.
    if (found != model.properties.end())
        if (auto campaign = json::from_text<Campaign>(found->second)) return std::move(*campaign);
    return std::unexpected(model::CoreError::invalid("that survey is not in this model"));
}

} // namespace quav::core::survey
