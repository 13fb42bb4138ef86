#include "core/model/column_block.hpp"

namespace quav::core::model {

ColumnBlock::List& ColumnBlock::edit() {
    if (!block_) block_ = std::make_shared<List>();
    // Shared with another copy: this one gets its own before any change.
    else if (block_.use_count() > 1) block_ = std::make_shared<List>(*block_);
    return *block_;
}

ColumnBlock::List ColumnBlock::take() {
    List columns = block_ && block_.use_count() == 1 ? std::move(*block_) : List(list());
    block_.reset();
    return columns;
}

const ColumnBlock::List& ColumnBlock::empty_list() {
    static const List columns;
    return columns;
}

ColumnBlock::List& ColumnBlock::no_columns() {
    static List columns;
    return columns;
}

} // namespace quav::core::model
