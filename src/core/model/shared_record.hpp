// Shared read-only records: how the model keeps its elements, relationships, views, versions
// and drafts.
//
// The undo history keeps whole models, every version and draft holds whole model texts, and
// every edit starts from a copy of the model. So a model's lists hold shared pointers to
// records that nobody changes once they are shared: copying a model copies pointers, and an
// edit replaces only the records it changes with changed copies (copy-on-write). Two models
// that share a record compare it by pointer, without looking inside.
//
// Rules for the lists: a slot never holds a null pointer, and a record is never changed in
// place; use `edit` (or the by-id edits of record_edit.hpp), which copies, changes, and puts
// the copy back.
#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace quav::core::model {

template <class T>
using Shared = std::shared_ptr<const T>;

template <class T>
using SharedList = std::vector<Shared<T>>;

// Wraps a finished record for a model's list.
template <class T>
[[nodiscard]] Shared<T> share(T record) {
    return std::make_shared<const T>(std::move(record));
}

// Gives `change` a private copy of the record in `slot`, then puts the changed copy in the
// slot. Every other model still holding the old record keeps seeing it unchanged.
template <class T, class Change>
const T& edit(Shared<T>& slot, Change&& change) {
    T copy = *slot;
    std::forward<Change>(change)(copy);
    slot = share(std::move(copy));
    return *slot;
}

// The same record, or two records with equal values.
template <class T>
[[nodiscard]] bool same_record(const Shared<T>& a, const Shared<T>& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return *a == *b;
}

// Lists of shared records compared slot by slot, pointer first: comparing a model with its
// copy costs one pointer comparison per record.
template <class T>
[[nodiscard]] bool same_records(const SharedList<T>& a, const SharedList<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same_record(a[i], b[i])) return false;
    }
    return true;
}

} // namespace quav::core::model
