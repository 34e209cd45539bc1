#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tavrolin {

class CatalogueTree;

// One node of the catalogue: a text and ordered children. Everything else follows from its place.
class CatalogueNode {
public:
    CatalogueNode(const CatalogueNode&) = delete;
    CatalogueNode& operator=(const CatalogueNode&) = delete;
    // Takes the subtree apart without recursion, so that no depth can exhaust the stack.
    ~CatalogueNode();

    // UTF-8 text; the file keeps it in Windows-1252.
    const std::string& text() const { return m_text; }
    // nullptr for a top-level node.
    CatalogueNode* parent() const { return m_parent && m_parent->m_parent ? m_parent : nullptr; }
    // Position among the siblings, from 0; kept up to date so that it costs nothing to read.
    int index() const { return m_index; }
    int level() const;
    int childCount() const { return static_cast<int>(m_children.size()); }
    CatalogueNode* child(int row) const { return m_children.at(static_cast<size_t>(row)).get(); }
    CatalogueNode* firstChild() const { return m_children.empty() ? nullptr : child(0); }
    bool hasChildren() const { return !m_children.empty(); }
    // Position in depth-first pre-order over the whole tree.
    int absoluteIndex() const;

private:
    friend class CatalogueTree;
    CatalogueNode(CatalogueNode* parent, std::string text)
        : m_parent(parent), m_text(std::move(text)) {}

    // The node whose children list holds this one: for a top-level node the tree's hidden root,
    // which alone has none. Nodes stay small, since a catalogue may hold millions.
    CatalogueNode* m_parent;
    int m_index = 0;
    std::string m_text;
    std::vector<std::unique_ptr<CatalogueNode>> m_children;
};

} // namespace tavrolin
