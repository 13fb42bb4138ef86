// An element's columns as one shared block: copying an element shares its columns, so an edit of
// another field, a snapshot or an undo state copies none of them. The block is copied only when
// a column is changed through an element whose block another copy still holds. It reads as the
// vector of columns it holds, and changes as one.
//
// As with any shared block, a reference or iterator from a changing call is for changing at once:
// copy the element after the change, not between taking the reference and writing through it.
#pragma once

#include "base/json/record.hpp"
#include "core/model/column.hpp"

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace quav::core::model {

class ColumnBlock {
public:
    using List = std::vector<Column>;
    using value_type = Column;
    using size_type = List::size_type;
    using difference_type = List::difference_type;
    using reference = Column&;
    using const_reference = const Column&;
    using iterator = List::iterator;
    using const_iterator = List::const_iterator;

    ColumnBlock() = default;
    ColumnBlock(List columns) { *this = std::move(columns); }
    ColumnBlock(std::initializer_list<Column> columns) : ColumnBlock(List(columns)) {}
    template <std::input_iterator It>
    ColumnBlock(It first, It last) : ColumnBlock(List(first, last)) {}
    ColumnBlock& operator=(List columns) {
        if (columns.empty()) block_.reset();
        else block_ = std::make_shared<List>(std::move(columns));
        return *this;
    }
    ColumnBlock& operator=(std::initializer_list<Column> columns) { return *this = List(columns); }

    // ---- reading: never copies
    [[nodiscard]] const List& list() const { return block_ ? *block_ : empty_list(); }
    operator const List&() const { return list(); }
    [[nodiscard]] bool empty() const { return list().empty(); }
    [[nodiscard]] size_type size() const { return list().size(); }
    [[nodiscard]] const_iterator begin() const { return list().begin(); }
    [[nodiscard]] const_iterator end() const { return list().end(); }
    [[nodiscard]] const_iterator cbegin() const { return list().begin(); }
    [[nodiscard]] const_iterator cend() const { return list().end(); }
    [[nodiscard]] const Column& operator[](size_type at) const { return list()[at]; }
    [[nodiscard]] const Column& at(size_type at) const { return list().at(at); }
    [[nodiscard]] const Column& front() const { return list().front(); }
    [[nodiscard]] const Column& back() const { return list().back(); }
    [[nodiscard]] const Column* data() const { return list().data(); }
    // Whether both hold the very same block (a copy neither has changed since).
    [[nodiscard]] bool shares_with(const ColumnBlock& other) const { return block_ && block_ == other.block_; }

    // ---- changing: the block is made this element's own first
    [[nodiscard]] List& edit();
    // The whole list, leaving this block empty.
    [[nodiscard]] List take();
    [[nodiscard]] iterator begin() { return block_ ? edit().begin() : no_columns().begin(); }
    [[nodiscard]] iterator end() { return block_ ? edit().end() : no_columns().end(); }
    [[nodiscard]] Column& operator[](size_type at) { return edit()[at]; }
    [[nodiscard]] Column& at(size_type at) { return edit().at(at); }
    [[nodiscard]] Column& front() { return edit().front(); }
    [[nodiscard]] Column& back() { return edit().back(); }
    void push_back(Column column) { edit().push_back(std::move(column)); }
    template <class... Args>
    Column& emplace_back(Args&&... args) {
        return edit().emplace_back(std::forward<Args>(args)...);
    }
    void pop_back() { edit().pop_back(); }
    iterator insert(const_iterator at, Column column) {
        const auto offset = at - list().begin();
        return edit().insert(edit().begin() + offset, std::move(column));
    }
    template <std::input_iterator It>
    iterator insert(const_iterator at, It first, It last) {
        const auto offset = at - list().begin();
        return edit().insert(edit().begin() + offset, first, last);
    }
    iterator erase(const_iterator at) {
        const auto offset = at - list().begin();
        return edit().erase(edit().begin() + offset);
    }
    iterator erase(const_iterator first, const_iterator last) {
        const auto from = first - list().begin();
        const auto to = last - list().begin();
        return edit().erase(edit().begin() + from, edit().begin() + to);
    }
    void reserve(size_type count) { edit().reserve(count); }
    void resize(size_type count) { edit().resize(count); }
    void clear() { block_.reset(); }
    void swap(ColumnBlock& other) noexcept { block_.swap(other.block_); }

    friend bool operator==(const ColumnBlock& a, const ColumnBlock& b) {
        return a.block_ == b.block_ || a.list() == b.list();
    }
    friend bool operator==(const ColumnBlock& a, const List& b) { return a.list() == b; }

private:
    [[nodiscard]] static const List& empty_list();
    // Never given a column: only its empty range is handed out.
    [[nodiscard]] static List& no_columns();

    std::shared_ptr<List> block_;
};

template <class Predicate>
ColumnBlock::size_type erase_if(ColumnBlock& columns, Predicate predicate) {
    if (std::ranges::none_of(columns.list(), predicate)) return 0;
    return std::erase_if(columns.edit(), predicate);
}

} // namespace quav::core::model

namespace quav::base::json {

template <>
struct Codec<core::model::ColumnBlock> {
    static Result<core::model::ColumnBlock> read(Source& s) {
        auto columns = TRY(Codec<std::vector<core::model::Column>>::read(s));
        // A block is read once and kept for long: the reader's spare room would be kept with it.
        columns.shrink_to_fit();
        return core::model::ColumnBlock(std::move(columns));
    }
    static void write(Writer& w, const core::model::ColumnBlock& v) {
        Codec<std::vector<core::model::Column>>::write(w, v.list());
    }
    static bool empty(const core::model::ColumnBlock& v) { return v.empty(); }
};

} // namespace quav::base::json
