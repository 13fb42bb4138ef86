#include "app/commands/snapshot_text.hpp"

#include "base/json/record.hpp"

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quav::app::commands {

namespace json = base::json;
namespace model = core::model;

namespace {

// A record's text in the snapshot text it was written into, with the record held.
struct KeptText {
    std::shared_ptr<const void> record;
    std::size_t at = 0;
    std::size_t size = 0;
};

// Texts are kept for snapshots up to this size (stress:10000:20 writes 11.7 MB). Beyond it the
// copy kept would cost more memory than the write it saves is worth: a catalog of millions of
// columns would keep hundreds of megabytes for as long as the program runs.
constexpr std::size_t kKeptTextLimit = std::size_t{32} << 20;

// The last snapshot's text and its records in the order written. The look-up by address is a
// table of positions with open addressing: the node-based map of 30,000 records cost more to
// build and free on every write than copying the texts did.
struct KeptTexts {
    static constexpr std::uint32_t kFree = UINT32_MAX;

    std::mutex mutex;
    std::string text;
    std::vector<KeptText> items;
    std::vector<std::uint32_t> slots; // positions in `items`, kFree where none

    int shift = 63;

    // The high bits of the product: records of one size lie at a fixed stride, and the low bits
    // of their addresses would crowd into a few slots.
    [[nodiscard]] std::size_t home(const void* address) const {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(address) * 0x9E3779B97F4A7C15ULL) >> shift);
    }

    void index() {
        const std::size_t size = std::bit_ceil(2 * items.size() + 2);
        shift = 64 - std::countr_zero(size);
        slots.assign(size, kFree);
        const std::size_t mask = slots.size() - 1;
        for (std::uint32_t at = 0; at < items.size(); ++at) {
            std::size_t slot = home(items[at].record.get());
            while (slots[slot] != kFree) {
                if (items[slots[slot]].record == items[at].record) break;
                slot = (slot + 1) & mask;
            }
            if (slots[slot] == kFree) slots[slot] = at;
        }
    }

    [[nodiscard]] std::optional<std::size_t> position(const void* address) const {
        if (slots.empty()) return std::nullopt;
        const std::size_t mask = slots.size() - 1;
        for (std::size_t slot = home(address); slots[slot] != kFree; slot = (slot + 1) & mask) {
            if (items[slots[slot]].record.get() == address) return slots[slot];
        }
        return std::nullopt;
    }
};

// Never destroyed: the records it holds would otherwise be let go at exit, after the text pool
// their columns name may already be gone.
KeptTexts& kept_texts() {
    static KeptTexts& kept = *new KeptTexts;
    return kept;
}

// One snapshot being written: the text so far and the records whose texts it holds. Records
// mostly come in the order they came last time, so the one after the last found is tried first.
struct Pass {
    const KeptTexts& last;
    std::string out;
    std::vector<KeptText> wrote;
    std::size_t next = 0;

    const KeptText* find(const void* address) {
        if (next < last.items.size() && last.items[next].record.get() == address) return &last.items[next++];
        const auto at = last.position(address);
        if (!at) return nullptr;
        next = *at + 1;
        return &last.items[*at];
    }
};

void open_key(std::string& out, bool& first, std::string_view key) {
    if (!first) out += ',';
    first = false;
    out += '"';
    out += key;
    out += "\":";
}

void write_field(std::string& out, const json::FieldEntry& field, const void* record) {
    json::Writer writer(json::Layout::compact);
    field.write(writer, record);
    out += writer.take();
}

// Records not kept from last time are written by one writer for each stretch of them; the
// records kept are copied between those stretches.
template <class T>
void write_list(Pass& pass, const model::SharedList<T>& list) {
    std::string& out = pass.out;
    out += '[';
    bool any = false;
    std::optional<json::Writer> stretch;
    std::vector<KeptText> written; // offsets in the stretch's own text
    const auto end_stretch = [&] {
        if (!stretch) return;
        const std::size_t base = out.size();
        const std::string text = stretch->take();
        out.append(text, 1); // without the stretch's opening bracket
        for (KeptText& item : written) {
            item.at += base - 1;
            pass.wrote.push_back(std::move(item));
        }
        written.clear();
        stretch.reset();
    };
    for (const model::Shared<T>& record : list) {
        const KeptText* found = pass.find(record.get());
        if (found == nullptr) {
            if (!stretch) {
                if (any) out += ',';
                stretch.emplace(json::Layout::compact);
                stretch->begin_array();
            }
            // The comma before every record but a stretch's first is the writer's.
            const std::size_t start = stretch->text().size() + (written.empty() ? 0 : 1);
            json::Codec<model::Shared<T>>::write(*stretch, record);
            written.push_back({record, start, stretch->text().size() - start});
        } else {
            end_stretch();
            if (any) out += ',';
            pass.wrote.push_back({record, out.size(), found->size});
            out.append(pass.last.text, found->at, found->size);
        }
        any = true;
    }
    end_stretch();
    out += ']';
}

void write_model(Pass& pass, const model::Model& model) {
    std::string& out = pass.out;
    out += '{';
    bool first = true;
    for (const json::FieldEntry& field : json_record(static_cast<const model::Model*>(nullptr)).fields) {
        if (field.written != nullptr && !field.written(&model)) continue;
        open_key(out, first, field.key);
        if (field.key == "elements") write_list(pass, model.elements);
        else if (field.key == "relationships") write_list(pass, model.relationships);
        else if (field.key == "views") write_list(pass, model.views);
        else write_field(out, field, &model);
    }
    out += '}';
}

void write_snapshot(Pass& pass, const DocumentSnapshot& snapshot) {
    std::string& out = pass.out;
    out += '{';
    bool first = true;
    for (const json::FieldEntry& field : json_record(static_cast<const DocumentSnapshot*>(nullptr)).fields) {
        if (field.written != nullptr && !field.written(&snapshot)) continue;
        open_key(out, first, field.key);
        if (field.key == "model") write_model(pass, snapshot.model);
        else write_field(out, field, &snapshot);
    }
    out += '}';
}

} // namespace

void append_snapshot_text(std::string& out, const DocumentSnapshot& snapshot, std::size_t more) {
    KeptTexts& kept = kept_texts();
    const std::lock_guard lock(kept.mutex);
    Pass pass{kept, {}, {}};
    pass.out.reserve(kept.text.size() + kept.text.size() / 8);
    pass.wrote.reserve(kept.items.size());
    write_snapshot(pass, snapshot);
    out.reserve(out.size() + pass.out.size() + more);
    out += pass.out;

    if (pass.out.size() > kKeptTextLimit || pass.wrote.size() >= KeptTexts::kFree) {
        pass.out = std::string();
        pass.wrote.clear();
    }
    kept.text = std::move(pass.out);
    kept.items = std::move(pass.wrote);
    kept.index();
}

std::string reply_with_snapshot(const DocumentSnapshot& snapshot, const ReplyWriter& write) {
    constexpr std::string_view kStandIn = "null";
    json::Writer writer(json::Layout::compact);
    std::optional<std::size_t> at;
    write(writer, [&](json::Writer& w) {
        at = w.text().size();
        w.null();
    });
    const std::string rest = writer.take();
    if (!at) return rest;
    std::string out;
    out.reserve(rest.size());
    out.append(rest, 0, *at);
    append_snapshot_text(out, snapshot, rest.size() - *at - kStandIn.size());
    out.append(rest, *at + kStandIn.size());
    return out;
}

void forget_snapshot_texts() {
    KeptTexts& kept = kept_texts();
    const std::lock_guard lock(kept.mutex);
    kept.items.clear();
    kept.slots.clear();
    kept.text = std::string();
}

} // namespace quav::app::commands
