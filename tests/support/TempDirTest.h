#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#include "store/RegistryTree.h"
#include "store/Win32RegistryBackend.h"
#endif

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace tavrolin::testing {

// Gives each test its own temporary folder, with the settings store pointed into it. On Windows,
// where the store is the registry, each test gets a key of its own below HKEY_CURRENT_USER.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        m_dir = std::filesystem::temp_directory_path() /
                ("tavrolin-test-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(m_dir / "config");
        setEnvironment("XDG_CONFIG_HOME", (m_dir / "config").string());
        setEnvironment("XDG_CACHE_HOME", (m_dir / "cache").string());
#ifdef _WIN32
        m_registryRoot = "SOFTWARE\\Tavrolin-Test\\" + m_dir.filename().string();
        setDefaultRegistryRoot(m_registryRoot);
#endif
    }

    void TearDown() override
    {
#ifdef _WIN32
        setDefaultRegistryRoot("");
        Win32RegistryBackend registry;
        deleteKeyTree(registry, registry.rootKey(), m_registryRoot);
#endif
        std::error_code ignored;
        std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_dir, ignored);
    }

    const std::filesystem::path& dir() const
    {
        return m_dir;
    }
    // A path below the test's folder, as UTF-8 text.
    std::string path(const std::string& relative) const
    {
        const std::u8string text =
            (m_dir / std::u8string(relative.begin(), relative.end())).u8string();
        return {text.begin(), text.end()};
    }

    static void setEnvironment(const char* name, const std::string& value)
    {
#ifdef _WIN32
        _putenv_s(name, value.c_str());
#else
        setenv(name, value.c_str(), 1);
#endif
    }

private:
    std::filesystem::path m_dir;
#ifdef _WIN32
    std::string m_registryRoot;
#endif
};

} // namespace tavrolin::testing
