/*
 * Copies new contents into temporary files beside their targets, compares them with their sources
 * and renames them into place. The caller runs stage for each file, then verify, then commit; the
 * list of staged entries carries the paths from one step to the next. An entry whose temporary
 * name is empty has nothing left to remove, and through this mark commit tells discard, which the
 * destructor also runs, what to leave alone. Commit does not check that verify has run, so that
 * order rests with the caller.
 */
#include "install/StagedReplacement.h"

#include "base/Errors.h"
#include "base/PlatformFile.h"
#include "install/BlockCopy.h"
#include "install/FileHandle.h"
#include "install/FileSystem.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace tavrolin::install {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view TemporaryPrefix = ".tavrolin-";
constexpr std::string_view TemporarySuffix = ".part";
constexpr size_t RandomDigits = 16;

fs::path toPath(std::string_view utf8)
{
    // Going through u8string makes the path read the bytes as UTF-8; a plain char string would be
    // taken in the native narrow encoding, which on Windows is often another code page.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string toText(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// 64 random bits in hexadecimal, drawn afresh for every name, so that processes started from one
// another never draw the same sequence.
std::string randomHex()
{
    std::random_device device;
    const unsigned long long value =
        (static_cast<unsigned long long>(device()) << 32) ^ device();
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text(RandomDigits, '0');
    // Position 0 shifts by 60 bits and takes the highest four, position 15 shifts by 0. Leading
    // zeros stay, which keeps the 16 digits that isTemporaryName demands.
    for (int position = 0; position < int(RandomDigits); ++position)
        text[static_cast<size_t>(position)] = Digits[(value >> (4 * (15 - position))) & 0xF];
    return text;
}

} // namespace

StagedReplacement::~StagedReplacement()
{
    discard();
}

bool StagedReplacement::isTemporaryName(std::string_view fileName)
{
    // The length must be exactly 10 + 16 + 5 = 31 characters, so prefix and suffix cannot overlap
    // and the substr below covers precisely the digits.
    if (fileName.size() != TemporaryPrefix.size() + RandomDigits + TemporarySuffix.size() ||
        !fileName.starts_with(TemporaryPrefix) || !fileName.ends_with(TemporarySuffix))
        return false;
    const std::string_view digits = fileName.substr(TemporaryPrefix.size(), RandomDigits);
    return std::all_of(digits.begin(), digits.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

void StagedReplacement::removeLeftovers(const std::string& folder, const GameFolderLock&) noexcept
{
#ifdef _WIN32
    // Listed through the wide functions, which take a folder of any length (see systemPath).
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW((platform_file::systemPathFromUtf8(folder) + L"\\*").c_str(),
                                           FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                           0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = toText(fs::path(found.cFileName));
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && isTemporaryName(name))
            removeFileQuietly(toText(toPath(folder) / toPath(name)));
    } while (FindNextFileW(search, &found));
    FindClose(search);
#else
    std::error_code error;
    fs::directory_iterator entries(toPath(folder), error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        // A code of its own, so that a failed is_directory for one entry does not end the loop,
        // whose condition tests error.
        std::error_code ignored;
        if (isTemporaryName(toText(entries->path().filename())) &&
            !entries->is_directory(ignored))
            removeFileQuietly(toText(entries->path()));
    }
#endif
}

std::string StagedReplacement::replacedFileOf(std::string_view targetPath)
{
    std::string target = resolvePath(targetPath);
    std::error_code error;
#ifdef _WIN32
    // Asked through the wide functions, which take a path of any length (see systemPath).
    const DWORD attributes = GetFileAttributesW(platform_file::systemPathFromUtf8(target).c_str());
    const bool linked =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
    const bool linked = fs::is_symlink(toPath(target), error);
#endif
    if (linked) {
        // canonical needs the link's end to exist; for a dangling link it sets error, and target
        // stays the link's own path.
        const fs::path linked = fs::canonical(toPath(target), error);
        if (!error)
            target = toText(linked);
    }
    return target;
}

// Looks the target up the same way as stage, so the backup names the file that commit will replace
// and not a link to it.
bool StagedReplacement::linkReplacedFile(std::string_view targetPath, std::string_view backupPath)
{
    return tryLinkFile(replacedFileOf(targetPath), resolvePath(backupPath));
}

void StagedReplacement::stage(std::string_view sourcePath, std::string_view targetPath)
{
    const std::string target = replacedFileOf(targetPath);
    const fs::path parent = toPath(target).parent_path();
    // A bare file name has an empty parent; "." then stands for the folder to clean and later to
    // sync.
    const std::string folder = parent.empty() ? std::string(".") : toText(parent);
    // insert tells whether the folder is new to this object. Leftovers are removed only before the
    // first temporary file is made there, because a later pass would delete the files already
    // staged in it.
    if (m_cleanedFolders.insert(folder).second)
        removeLeftovers(folder, m_lock);

    // An existing target must be one that the run may write, as when it was overwritten in place.
    std::optional<unsigned> mode;
    if (identityOf(target)) {
        FileHandle existing = FileHandle::openExistingForWriting(target);
        mode = existing.mode();
        existing.close();
    }

    FileHandle source = FileHandle::openForReading(resolvePath(sourcePath));
    const std::string temporary = toText(
        parent / toPath(std::string(TemporaryPrefix) + randomHex() + std::string(TemporarySuffix)));
    FileHandle staged = FileHandle::createNew(temporary);
    // Recorded before the copy starts, so that discard finds the half-written file when
    // copyContents throws.
    m_staged.push_back({std::string(sourcePath), temporary, target, folder});
    m_copy.copyContents(source, staged);
    source.close();
    if (mode)
        staged.setMode(*mode);
    staged.startWriteBack();
    staged.close();
}

void StagedReplacement::verify(const std::function<void(const std::string& fileName)>& onFile,
                               const std::vector<std::string>& alongWith,
                               const std::vector<std::string>& foldersAlongWith)
{
    // The files are on their way to the disk since they were staged; they are compared
    // meanwhile and then synced together.
    std::vector<std::string> temporaries = alongWith;
    for (const Staged& file : m_staged) {
        if (onFile)
            onFile(toText(toPath(file.target).filename()));
        if (!m_copy.sameContents(file.source, file.temporary))
            throw IoFailure("Datei " + file.temporary + " weicht von " + file.source + " ab",
                            std::make_error_code(std::errc::io_error));
        temporaries.push_back(file.temporary);
    }
    syncFilesAndFolders(temporaries, foldersAlongWith);
}

void StagedReplacement::commit()
{
    std::set<std::string> folders;
    for (Staged& file : m_staged) {
        replaceFile(file.temporary, file.target);
        // The temporary name no longer exists once the rename is done; clearing it keeps discard
        // from trying to remove it, also when a later file in this loop throws.
        file.temporary.clear();
        ++m_replaced;
        folders.insert(file.folder);
    }
    syncFolders(std::vector<std::string>(folders.begin(), folders.end()));
}

void StagedReplacement::discard() noexcept
{
    for (Staged& file : m_staged) {
        if (!file.temporary.empty())
            removeFileQuietly(file.temporary);
        // With the name cleared, a second call, such as the destructor's after an explicit
        // discard, does nothing.
        file.temporary.clear();
    }
}

} // namespace tavrolin::install
