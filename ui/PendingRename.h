#pragma once

#include <QPersistentModelIndex>
#include <string>

// An accepted in-place edit waiting for the key move: the edited node, which the index loses when
// the node is deleted, and the node key it bore before the edit.
struct PendingRename {
    QPersistentModelIndex node;
    std::string oldNodeKey;
};
