/*
 * Stores the cells of all rows back to back in one text buffer, with one entry per cell in `ends_`
 * and each row's start in both recorded in `rows_`. Rows are built in order: `start_row` comes
 * first, and added cells go to the last row. Reading finds a cell between the previous entry's end
 * and its own.
 */
#include "base/result_rows.hpp"

namespace quav::base {

std::size_t ResultRows::cell_count(std::size_t index) const {
    // A row has no stored length: it ends where the next begins, or at the end of `ends_` for the
    // last.
    const std::size_t next = index + 1 < rows_.size() ? rows_[index + 1].cell : ends_.size();
    return next - rows_[index].cell;
}

std::size_t ResultRows::Row::size() const { return rows_->cell_count(index_); }

std::optional<std::string_view> ResultRows::Row::operator[](std::size_t at) const {
    const RowStart& start = rows_->rows_[index_];
    const std::uint32_t end = rows_->ends_[start.cell + at];
    if ((end & kNull) != 0) return std::nullopt;
    // The mark is masked off because a NULL entry still carries a position: cells "ab", NULL, "c"
    // store 2, 2 with the mark, and 3, so "c" is read from 2 to 3.
    const std::uint32_t from = at == 0 ? 0 : rows_->ends_[start.cell + at - 1] & ~kNull;
    return std::string_view(rows_->text_).substr(start.text + from, end - from);
}

StatementRow ResultRows::Row::cells() const {
    StatementRow row;
    row.reserve(size());
    for (std::size_t at = 0; at < size(); ++at) {
        const auto cell = (*this)[at];
        row.push_back(cell ? std::optional<std::string>(*cell) : std::nullopt);
    }
    return row;
}

ResultRows::ResultRows(std::initializer_list<StatementRow> rows) {
    for (const StatementRow& row : rows) push_back(row);
}

void ResultRows::push_back(const StatementRow& row) {
    start_row();
    for (const auto& cell : row) {
        if (cell) add_cell(*cell);
        else add_null();
    }
}

void ResultRows::start_row() {
    rows_.push_back({.text = text_.size(), .cell = static_cast<std::uint32_t>(ends_.size())});
}

void ResultRows::add_cell(std::string_view text) {
    text_.append(text);
    ends_.push_back(static_cast<std::uint32_t>(text_.size() - rows_.back().text));
}

void ResultRows::add_null() {
    // Repeats the row's last end, or 0 for its first cell, so the next cell's start stays right.
    const std::uint32_t previous = ends_.size() > rows_.back().cell ? ends_.back() & ~kNull : 0;
    ends_.push_back(previous | kNull);
}

void ResultRows::resize(std::size_t count) {
    if (count >= rows_.size()) return;
    // The first dropped row starts where the kept ones end, so `rows_` must be cut last.
    text_.resize(rows_[count].text);
    ends_.resize(rows_[count].cell);
    rows_.resize(count);
}

void ResultRows::shrink_to_fit() {
    text_.shrink_to_fit();
    ends_.shrink_to_fit();
    rows_.shrink_to_fit();
}

bool operator==(const ResultRows& a, const ResultRows& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t index = 0; index < a.size(); ++index) {
        const ResultRows::Row left = a[index];
        const ResultRows::Row right = b[index];
        if (left.size() != right.size()) return false;
        // Cells compare as optionals, so NULL differs from an empty text.
        for (std::size_t at = 0; at < left.size(); ++at)
            if (left[at] != right[at]) return false;
    }
    return true;
}

} // namespace quav::base
