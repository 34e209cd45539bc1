#include "catalogue/CatalogueTree.h"

#include "base/Errors.h"
#include "catalogue/CatalogueObserver.h"

#include <algorithm>

namespace tavrolin {

int CatalogueNode::level() const
{
    int level = 0;
    for (const CatalogueNode* up = parent(); up; up = up->parent())
        ++level;
    return level;
}

CatalogueNode::~CatalogueNode()
{
    // The descendants are released onto a stack that is chained through their parent links,
    // which no longer matter, so that each one is deleted without children of its own: no
    // recursion, and no allocation that could fail on the way.
    CatalogueNode* pending = nullptr;
    const auto release = [&pending](std::vector<std::unique_ptr<CatalogueNode>>& children) {
        for (auto& child : children) {
            CatalogueNode* released = child.release();
            released->m_parent = pending;
            pending = released;
        }
        children.clear();
    };
    release(m_children);
    while (pending) {
        CatalogueNode* node = pending;
        pending = node->m_parent;
        release(node->m_children);
        delete node;
    }
}

namespace {

// Number of nodes in the subtree of root, itself included. Walks it in pre-order through the
// parent links and sibling indexes: no recursion and no allocation, for any depth.
int countSubtree(const CatalogueNode* root)
{
    int size = 1;
    const CatalogueNode* node = root;
    for (;;) {
        if (node->hasChildren()) {
            node = node->firstChild();
            ++size;
            continue;
        }
        for (;;) {
            if (node == root)
                return size;
            const CatalogueNode* parent = node->parent();
            if (node->index() + 1 < parent->childCount()) {
                node = parent->child(node->index() + 1);
                ++size;
                break;
            }
            node = parent;
        }
    }
}

} // namespace

int CatalogueNode::absoluteIndex() const
{
    // Everything before this node in pre-order: the whole subtrees of the earlier siblings of
    // the node and of each ancestor, plus the ancestors themselves.
    int position = 0;
    for (const CatalogueNode* node = this; node->m_parent; node = node->m_parent) {
        const auto& siblings = node->m_parent->m_children;
        for (int row = 0; row < node->m_index; ++row)
            position += countSubtree(siblings[static_cast<size_t>(row)].get());
        if (node->parent())
            ++position;
    }
    return position;
}

CatalogueTree::~CatalogueTree() = default;

CatalogueNode* CatalogueTree::topLevelNode(int row) const
{
    return m_root.child(row);
}

const std::vector<std::unique_ptr<CatalogueNode>>&
CatalogueTree::siblingsOf(const CatalogueNode* node) const
{
    return node->m_parent->m_children;
}

std::vector<std::unique_ptr<CatalogueNode>>& CatalogueTree::childList(CatalogueNode* parent)
{
    return parent ? parent->m_children : m_root.m_children;
}

CatalogueNode* CatalogueTree::insert(CatalogueNode* parent, int row, std::string text)
{
    auto& list = childList(parent);
    // Everything that can fail for want of memory happens before the observers hear of the
    // node, so that a failure leaves them and the tree as they were.
    auto node = std::unique_ptr<CatalogueNode>(new CatalogueNode(parent ? parent : &m_root, std::move(text)));
    node->m_index = row;
    if (list.size() == list.capacity())
        list.reserve(std::max<size_t>(1, list.capacity() * 2));
    for (auto* observer : m_observers)
        observer->nodeAboutToBeAdded(parent, row);
    CatalogueNode* added = node.get();
    list.insert(list.begin() + row, std::move(node));
    for (size_t later = static_cast<size_t>(row) + 1; later < list.size(); ++later)
        list[later]->m_index = static_cast<int>(later);
    ++m_nodeCount;
    for (auto* observer : m_observers)
        observer->nodeAdded(added);
    return added;
}

CatalogueNode* CatalogueTree::insertChild(CatalogueNode* parent, int row, std::string text)
{
    return insert(parent, row, std::move(text));
}

CatalogueNode* CatalogueTree::addLastSibling(CatalogueNode* node, std::string text)
{
    CatalogueNode* parent = node ? node->parent() : nullptr;
    return insert(parent, childCountOf(parent), std::move(text));
}

CatalogueNode* CatalogueTree::addLastChild(CatalogueNode* node, std::string text)
{
    return insert(node, childCountOf(node), std::move(text));
}

void CatalogueTree::remove(CatalogueNode* node)
{
    CatalogueNode* parent = node->parent();
    auto& list = childList(parent);
    const int row = node->m_index;
    const int removed = countSubtree(node);
    for (auto* observer : m_observers)
        observer->nodeAboutToBeRemoved(node);
    m_nodeCount -= removed;
    list.erase(list.begin() + row);
    for (size_t later = static_cast<size_t>(row); later < list.size(); ++later)
        list[later]->m_index = static_cast<int>(later);
    for (auto* observer : m_observers)
        observer->nodeRemoved(parent, row);
}

void CatalogueTree::setText(CatalogueNode* node, std::string text)
{
    node->m_text = std::move(text);
    for (auto* observer : m_observers)
        observer->textChanged(node);
}

bool CatalogueTree::canMove(const CatalogueNode* node, const CatalogueNode* newParent,
                            int row) const
{
    for (const CatalogueNode* up = newParent; up; up = up->parent())
        if (up == node)
            return false;
    const int count = childCountOf(newParent);
    const bool sameParent = node->parent() == newParent;
    return row >= 0 && row <= (sameParent ? count - 1 : count);
}

void CatalogueTree::move(CatalogueNode* node, CatalogueNode* newParent, int row)
{
    if (!canMove(node, newParent, row))
        return;
    auto& from = childList(node->parent());
    auto& to = childList(newParent);
    // Room first, so that nothing can fail once the observers have heard of the move.
    if (&from != &to && to.size() == to.capacity())
        to.reserve(std::max<size_t>(1, to.capacity() * 2));
    for (auto* observer : m_observers)
        observer->nodeAboutToBeMoved(node, newParent, row);
    const int oldRow = node->m_index;
    std::unique_ptr<CatalogueNode> moving = std::move(from[static_cast<size_t>(oldRow)]);
    from.erase(from.begin() + oldRow);
    to.insert(to.begin() + row, std::move(moving));
    node->m_parent = newParent ? newParent : &m_root;
    for (size_t index = 0; index < from.size(); ++index)
        from[index]->m_index = static_cast<int>(index);
    for (size_t index = 0; index < to.size(); ++index)
        to[index]->m_index = static_cast<int>(index);
    for (auto* observer : m_observers)
        observer->nodeMoved(node);
}

void CatalogueTree::clear()
{
    for (auto* observer : m_observers)
        observer->aboutToBeCleared();
    m_root.m_children.clear();
    m_nodeCount = 0;
    for (auto* observer : m_observers)
        observer->cleared();
}

void CatalogueTree::forEachInTreeOrder(const std::function<bool(CatalogueNode*)>& visit) const
{
    // Iterative pre-order walk, so that deep catalogues cannot exhaust the stack.
    std::vector<std::pair<const std::vector<std::unique_ptr<CatalogueNode>>*, size_t>> stack;
    stack.emplace_back(&m_root.m_children, 0);
    while (!stack.empty()) {
        auto& [list, next] = stack.back();
        if (next >= list->size()) {
            stack.pop_back();
            continue;
        }
        CatalogueNode* node = (*list)[next++].get();
        if (!visit(node))
            return;
        if (!node->m_children.empty())
            stack.emplace_back(&node->m_children, 0);
    }
}

CatalogueNode* CatalogueTree::nodeByAbsoluteIndex(int absoluteIndex) const
{
    if (absoluteIndex < 0 || absoluteIndex >= m_nodeCount)
        throw Error("Ungültiger Index");
    CatalogueNode* found = nullptr;
    int position = 0;
    forEachInTreeOrder([&](CatalogueNode* node) {
        if (position++ == absoluteIndex) {
            found = node;
            return false;
        }
        return true;
    });
    return found;
}

void CatalogueTree::addObserver(CatalogueObserver* observer)
{
    m_observers.push_back(observer);
}

void CatalogueTree::removeObserver(CatalogueObserver* observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer),
                      m_observers.end());
}

} // namespace tavrolin
