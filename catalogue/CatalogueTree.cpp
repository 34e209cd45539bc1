#include "catalogue/CatalogueTree.h"

#include "catalogue/CatalogueObserver.h"
#include "catalogue/Errors.h"

#include <algorithm>

namespace tavrolin {

int CatalogueNode::level() const
{
    int level = 0;
    for (const CatalogueNode* up = m_parent; up; up = up->m_parent)
        ++level;
    return level;
}

namespace {

int countSubtree(const CatalogueNode* node)
{
    int size = 1;
    for (int row = 0; row < node->childCount(); ++row)
        size += countSubtree(node->child(row));
    return size;
}

} // namespace

int CatalogueNode::absoluteIndex() const
{
    // Everything before this node in pre-order: the whole subtrees of the earlier siblings of
    // the node and of each ancestor, plus the ancestors themselves.
    int position = 0;
    for (const CatalogueNode* node = this; node; node = node->m_parent) {
        const auto& siblings = m_tree->siblingsOf(node);
        for (int row = 0; row < node->m_index; ++row)
            position += countSubtree(siblings[static_cast<size_t>(row)].get());
        if (node->m_parent)
            ++position;
    }
    return position;
}

CatalogueTree::~CatalogueTree() = default;

CatalogueNode* CatalogueTree::topLevelNode(int row) const
{
    return m_topLevel.at(static_cast<size_t>(row)).get();
}

const std::vector<std::unique_ptr<CatalogueNode>>&
CatalogueTree::siblingsOf(const CatalogueNode* node) const
{
    return node->m_parent ? node->m_parent->m_children : m_topLevel;
}

std::vector<std::unique_ptr<CatalogueNode>>& CatalogueTree::childList(CatalogueNode* parent)
{
    return parent ? parent->m_children : m_topLevel;
}

CatalogueNode* CatalogueTree::append(CatalogueNode* parent, const std::string& text)
{
    auto& list = childList(parent);
    const int row = static_cast<int>(list.size());
    for (auto* observer : m_observers)
        observer->nodeAboutToBeAdded(parent, row);
    auto node = std::unique_ptr<CatalogueNode>(new CatalogueNode(this, parent, text));
    node->m_index = row;
    CatalogueNode* added = node.get();
    list.push_back(std::move(node));
    ++m_nodeCount;
    for (auto* observer : m_observers)
        observer->nodeAdded(added);
    return added;
}

CatalogueNode* CatalogueTree::addLastSibling(CatalogueNode* node, const std::string& text)
{
    return append(node ? node->m_parent : nullptr, text);
}

CatalogueNode* CatalogueTree::addLastChild(CatalogueNode* node, const std::string& text)
{
    return append(node, text);
}

void CatalogueTree::remove(CatalogueNode* node)
{
    CatalogueNode* parent = node->m_parent;
    auto& list = childList(parent);
    const int row = node->m_index;
    for (auto* observer : m_observers)
        observer->nodeAboutToBeRemoved(node);
    m_nodeCount -= countSubtree(node);
    list.erase(list.begin() + row);
    for (size_t later = static_cast<size_t>(row); later < list.size(); ++later)
        list[later]->m_index = static_cast<int>(later);
    for (auto* observer : m_observers)
        observer->nodeRemoved(parent, row);
}

void CatalogueTree::setText(CatalogueNode* node, const std::string& text)
{
    node->m_text = text;
    for (auto* observer : m_observers)
        observer->textChanged(node);
}

void CatalogueTree::clear()
{
    for (auto* observer : m_observers)
        observer->aboutToBeCleared();
    m_topLevel.clear();
    m_nodeCount = 0;
    for (auto* observer : m_observers)
        observer->cleared();
}

void CatalogueTree::forEachInTreeOrder(const std::function<bool(CatalogueNode*)>& visit) const
{
    // Iterative pre-order walk, so that deep catalogues cannot exhaust the stack.
    std::vector<std::pair<const std::vector<std::unique_ptr<CatalogueNode>>*, size_t>> stack;
    stack.emplace_back(&m_topLevel, 0);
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
