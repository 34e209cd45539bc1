// Names of unpacked campaigns: safe as folder and node names, taken from the download's name.
#include "archive/CampaignName.h"

#include <gtest/gtest.h>

using namespace tavrolin::archive;

namespace {

TEST(CampaignNameTest, safeCampaignName_keepsReadableNamesAndReplacesTheRest)
{
    // The last row shows where a long name is cut: 98 bytes of x and the two of "ä" make 100, "ö"
    // would make 102, so the cut falls between characters, not inside one. Where trimming leaves
    // nothing, as with "...", the name falls back to "Kampagne".
    const std::pair<std::string, std::string> cases[] = {
        {"Die Inseln", "Die Inseln"},
        {"Wüste & Öl", "Wüste & Öl"},
        {"Krieg: Teil 2?", "Krieg_ Teil 2_"},
        {"a/b\\c*d|e\"f<g>h", "a_b_c_d_e_f_g_h"},
        {"Tab\there", "Tab_here"},
        {"  .versteckt. ", "versteckt"},
        {"中文", "__"},
        {std::string("kaputt\xFF"), "kaputt_"},
        {"...", "Kampagne"},
        {"", "Kampagne"},
        {std::string(98, 'x') + "äöü", std::string(98, 'x') + "ä"},
    };
    for (const auto& [raw, expected] : cases)
        EXPECT_EQ(safeCampaignName(raw), expected) << raw;
}

TEST(CampaignNameTest, archiveStem_dropsFolderAndArchiveEndings)
{
    // Only archive endings go, in either case, and ".tar.gz" goes as one; "version.1.2" keeps its
    // own dots. A name that is nothing but an ending stays whole, as its stem would be empty.
    const std::pair<std::string, std::string> cases[] = {
        {"/home/s/Downloads/Inselwelt.zip", "Inselwelt"},
        {"Inselwelt.tar.gz", "Inselwelt"},
        {"INSEL.TGZ", "INSEL"},
        {"Setup Wüste.exe", "Setup Wüste"},
        {"version.1.2.7z", "version.1.2"},
        {"ohne-endung", "ohne-endung"},
        {".zip", ".zip"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(archiveStem(path), expected) << path;
}

} // namespace
