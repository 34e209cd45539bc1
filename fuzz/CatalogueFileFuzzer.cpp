// The catalogue reader on any bytes: load either fails with one of its messages or gives a tree;
// whatever tree it leaves, also after a failure, survives save and load unchanged, and a second
// save writes the same bytes as the first.
#include "FuzzScratch.h"

#include "base/Errors.h"
#include "catalogue/CatalogueFile.h"
#include "catalogue/CatalogueTree.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using tavrolin::CatalogueNode;
using tavrolin::CatalogueTree;
namespace catalogue_file = tavrolin::catalogue_file;

std::vector<std::string> outline(const CatalogueTree& tree)
{
    std::vector<std::string> lines;
    tree.forEachInTreeOrder([&lines](CatalogueNode* node) {
        lines.push_back(std::to_string(node->level()) + " " + node->text());
        return true;
    });
    return lines;
}

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool loads(CatalogueTree& tree, const std::string& path)
{
    try {
        catalogue_file::load(tree, path);
        return true;
    } catch (const tavrolin::Error&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = (tavrolin::fuzz::scratchFolder() / "Eingabe.itm").string();
    const std::string first = (tavrolin::fuzz::scratchFolder() / "Erste.itm").string();
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CatalogueTree tree;
    loads(tree, input);

    catalogue_file::save(tree, first);
    CatalogueTree reloaded;
    if (!loads(reloaded, first))
        std::abort(); // a saved catalogue always loads
    if (outline(reloaded) != outline(tree) || reloaded.nodeCount() != tree.nodeCount())
        std::abort();
    catalogue_file::save(reloaded, input);
    if (readBytes(input) != readBytes(first))
        std::abort();
    return 0;
}
