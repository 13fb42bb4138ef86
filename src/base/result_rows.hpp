// The rows of one statement's result, held compactly, for every database reader that keeps its
// rows until it maps them. A large catalogue answers with hundreds of thousands of short cells;
// as `std::optional<std::string>` each cost 40 bytes or more beside its few bytes of text, so the
// rows of a scan outweighed the replies they came from several times over. Here every cell's
// text sits in one buffer and a cell costs four bytes more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::base {

// One row as a writer hands it in: text cells, none for SQL NULL.
using StatementRow = std::vector<std::optional<std::string>>;

class ResultRows {
public:
    // A row as read back: valid while its rows live and are not changed.
    class Row {
    public:
        explicit Row(const ResultRows& rows, std::size_t index) : rows_(&rows), index_(index) {}
        [[nodiscard]] std::size_t size() const;
        [[nodiscard]] bool empty() const { return size() == 0; }
        // The cell's text; none for NULL.
        [[nodiscard]] std::optional<std::string_view> operator[](std::size_t at) const;
        [[nodiscard]] StatementRow cells() const;

    private:
        const ResultRows* rows_;
        std::size_t index_;
    };

    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Row;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Row;

        iterator() = default;
        iterator(const ResultRows* rows, std::size_t index) : rows_(rows), index_(index) {}
        Row operator*() const { return Row(*rows_, index_); }
        iterator& operator++() {
            ++index_;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++index_;
            return before;
        }
        friend bool operator==(const iterator&, const iterator&) = default;
        friend difference_type operator-(const iterator& a, const iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }

    private:
        const ResultRows* rows_ = nullptr;
        std::size_t index_ = 0;
    };
    using value_type = Row;
    using const_iterator = iterator;

    ResultRows() = default;
    ResultRows(std::initializer_list<StatementRow> rows);

    [[nodiscard]] std::size_t size() const { return rows_.size(); }
    [[nodiscard]] bool empty() const { return rows_.empty(); }
    [[nodiscard]] Row operator[](std::size_t index) const { return Row(*this, index); }
    [[nodiscard]] Row back() const { return Row(*this, rows_.size() - 1); }
    [[nodiscard]] iterator begin() const { return {this, 0}; }
    [[nodiscard]] iterator end() const { return {this, rows_.size()}; }

    void push_back(const StatementRow& row);
    // A row built cell by cell: start_row(), then a call per cell.
    void start_row();
    void add_cell(std::string_view text);
    void add_null();

    // Keeps the first `count` rows (fewer rows only).
    void resize(std::size_t count);
    void pop_back() { resize(rows_.size() - 1); }
    void clear() { resize(0); }
    // Gives back what growing left spare, for rows kept while more are read.
    void shrink_to_fit();

    friend bool operator==(const ResultRows& a, const ResultRows& b);

private:
    struct RowStart {
        std::uint64_t text = 0;  // where the row's first cell starts in text_
        std::uint32_t cell = 0;  // the row's first entry in ends_
    };
    // A cell's end, counted from its row's text start; the top bit marks NULL. One row's text
    // is one answer's part, far below 2 GB.
    static constexpr std::uint32_t kNull = std::uint32_t{1} << 31;

    [[nodiscard]] std::size_t cell_count(std::size_t index) const;

    std::string text_;
    std::vector<std::uint32_t> ends_;
    std::vector<RowStart> rows_;
};

} // namespace quav::base
