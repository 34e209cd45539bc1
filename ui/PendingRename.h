#pragma once

#include "catalogue/NodePlace.h"

#include <QPersistentModelIndex>
#include <string>

// An accepted in-place edit waiting for the key move: the edited node, which the index loses when
// the node is deleted, and the node key it bore before the edit. Its place with the text from
// before the edit, and the text it took, let the edit be made again on the catalogue loaded anew.
struct PendingRename {
    QPersistentModelIndex node;
    std::string oldNodeKey;
    tavrolin::NodePlace oldPlace;
    std::string newText;
};
