/*
 * Folds journal records one at a time into a MergeState and reads the glossary out of it.
 * FoldRecord keeps the greatest record of an entry, an order key or an option by stamp, writer and
 * contents, so records may come repeated or out of order. MergedGlossary then groups the live
 * entries by lower-cased short form and sorts each group by that key's order record. NextStamp
 * stands apart and works on numbers alone.
 */
#include "sync/sync_merge.h"

#include <algorithm>
#include <tuple>

#include "platform/text.h"

namespace {

// Records of one entry compared: stamp, writer, then (only a damaged or
// restored journal gives two records one stamp) their contents, so that the
// winner never depends on the order they came in.
bool Newer(const JournalRecord& r, const EntryState& held) {
    // A delete's texts count as empty, as FoldRecord stores them, so the same delete met twice
    // compares equal and changes nothing. With stamp and writer equal, a delete beats a put, since
    // true is greater than false.
    const bool deleted = r.kind == RecordKind::Delete;
    const std::u16string none;
    return std::tie(r.stamp, r.device, deleted, deleted ? none : r.shortForm, deleted ? none : r.expansion) >
           std::tie(held.stamp, held.device, held.deleted, held.shortForm, held.expansion);
}

// `ids`, live entries of one order key, in merged order.
void SortByMergedOrder(const MergeState& state, const std::u16string& key, std::vector<std::string>& ids) {
    const auto order = state.orders.find(key);
    std::map<std::string, size_t> rank;
    if (order != state.orders.end()) {
        // try_emplace keeps the first place of an id named twice: B,A,B ranks B 0 and A 1.
        for (size_t i = 0; i < order->second.order.size(); ++i) rank.try_emplace(order->second.order[i], i);
    }
    std::sort(ids.begin(), ids.end(), [&](const std::string& a, const std::string& b) {
        const auto ra = rank.find(a), rb = rank.find(b);
        // Ids without a rank tie at SIZE_MAX, so the id itself decides between them.
        const size_t ia = ra == rank.end() ? SIZE_MAX : ra->second, ib = rb == rank.end() ? SIZE_MAX : rb->second;
        return std::tie(ia, a) < std::tie(ib, b);
    });
}

}  // namespace

bool FoldRecord(MergeState& state, const JournalRecord& record) {
    if (record.kind == RecordKind::Option) {
        auto [at, added] = state.options.try_emplace(record.optionName);
        OptionState& held = at->second;
        // `added` lets a first record in even when it equals the default state, which `<=` alone
        // would turn away.
        if (!added && std::tie(record.stamp, record.device, record.optionValue) <= std::tie(held.stamp, held.device, held.value)) {
            return false;
        }
        held = {record.stamp, record.device, record.optionValue};
        return true;
    }
    if (record.kind == RecordKind::Order) {
        auto [at, added] = state.orders.try_emplace(record.orderKey);
        OrderState& held = at->second;
        if (!added && std::tie(record.stamp, record.device, record.order) <= std::tie(held.stamp, held.device, held.order)) {
            return false;
        }
        held = {record.stamp, record.device, record.order};
        return true;
    }
    auto [at, added] = state.entries.try_emplace(record.entry);
    EntryState& held = at->second;
    if (!added && !Newer(record, held)) return false;
    held.deleted = record.kind == RecordKind::Delete;
    held.shortForm = held.deleted ? std::u16string() : record.shortForm;
    held.expansion = held.deleted ? std::u16string() : record.expansion;
    held.stamp = record.stamp;
    held.device = record.device;
    return true;
}

std::u16string OrderKeyOf(const std::u16string& shortForm) {
    std::u16string key = shortForm;
    for (char16_t& unit : key) unit = ToLowerUnit(unit);
    return key;
}

std::vector<MergedEntry> MergedGlossary(const MergeState& state) {
    std::map<std::u16string, std::vector<std::string>> groups;
    for (const auto& [id, entry] : state.entries) {
        if (!entry.deleted) groups[OrderKeyOf(entry.shortForm)].push_back(id);
    }
    std::vector<MergedEntry> glossary;
    for (auto& [key, ids] : groups) {
        SortByMergedOrder(state, key, ids);
        for (const std::string& id : ids) {
            const EntryState& e = state.entries.at(id);
            glossary.push_back({id, e.shortForm, e.expansion});
        }
    }
    return glossary;
}

SyncStamp NextStamp(SyncStamp last, std::uint64_t nowMilliseconds) {
    // The low 16 bits are free for the counter: at 1000 ms the wall stamp is 65536000, and a
    // second change in that millisecond gets 65536001. A full counter carries into the
    // milliseconds, so the result still grows.
    const SyncStamp wall = nowMilliseconds << 16;
    return wall > last ? wall : last + 1;
}
