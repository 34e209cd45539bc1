#pragma once

// Where the entries of the menu "&Internet" lead, and the captions of the mail entries. The
// addresses stand under the reserved documentation domains until the real ones are known;
// whoever knows them changes this table and nothing else. Texts are UTF-8.
namespace LinkTargets {

// The web site about the game, which the captions call "S2-Page". Its downloads point straight
// at the program files, so that the browser offers to save them.
inline constexpr char S2PageHome[] = "https://s2-page.example.org/";
inline constexpr char S2PageForum[] = "https://s2-page.example.org/forum/";
inline constexpr char S2PageMorvantaWithAccessories[] =
    "https://s2-page.example.org/download/MORVANTA_ZUBEHOER.EXE";
inline constexpr char S2PageMorvantaWithoutAccessories[] =
    "https://s2-page.example.org/download/MORVANTA.EXE";

// The Tessik-Software web pages: their start page and two files of their download area.
inline constexpr char TessikSoftwareHome[] = "https://tessik-software.example.com/";
inline constexpr char TessikSoftwareMorvanta[] =
    "https://tessik-software.example.com/download/morvanta.exe";
inline constexpr char TessikSoftwareSelwaric[] =
    "https://tessik-software.example.com/download/selwaric.exe";

// A mail entry: its caption with the underlined first letter, the recipient, and the subject
// that the new mail carries.
struct MailTarget {
    const char* caption;
    const char* address;
    const char* subject;
};

inline constexpr char ProgramSubject[] = "Tavrolin";
inline constexpr char CampaignSubject[] = "Selwaric";

inline constexpr MailTarget ProgramAuthor{"&Programmautor", "programmautor@example.org",
                                          ProgramSubject};
inline constexpr MailTarget CampaignAuthor1{"&Kampagnenautor 1", "kampagnenautor1@example.com",
                                            CampaignSubject};
inline constexpr MailTarget CampaignAuthor2{"&Kampagnenautor 2", "kampagnenautor2@example.com",
                                            CampaignSubject};
inline constexpr MailTarget CampaignAuthor3{"&Kampagnenautor 3", "kampagnenautor3@example.com",
                                            CampaignSubject};

} // namespace LinkTargets
