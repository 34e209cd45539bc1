# Desktop install and the Debian package.
#
# `cmake --install` puts the program and tavrolin-reg (installed by their own folders), the menu
# launcher, the readme, the desktop entry, the icon and the AppStream metainfo below the prefix.
# `cpack` turns the same install into a .deb for /usr; scripts/package.sh does both steps.
#
# The launcher finds the program and the readme relative to its own place (bin/ and
# share/tavrolin/), so the folders below are fixed and not taken from GNUInstallDirs.

set(TAVROLIN_DATA ${PROJECT_SOURCE_DIR}/data)

if(TAVROLIN_BUILD_UI AND NOT WIN32)
    install(PROGRAMS ${TAVROLIN_DATA}/tavrolin-launcher DESTINATION bin)
    install(FILES ${TAVROLIN_DATA}/Readme.txt DESTINATION share/tavrolin)
    install(FILES ${TAVROLIN_DATA}/tavrolin.desktop DESTINATION share/applications
            RENAME ${TAVROLIN_APP_ID}.desktop)
    install(FILES ${TAVROLIN_DATA}/tavrolin.svg DESTINATION share/icons/hicolor/scalable/apps)
    install(FILES ${TAVROLIN_DATA}/tavrolin.metainfo.xml DESTINATION share/metainfo
            RENAME ${TAVROLIN_APP_ID}.metainfo.xml)

    if(BUILD_TESTING AND NOT CMAKE_CROSSCOMPILING)
        # Installs this build into a temporary prefix and checks the files, the launcher's first
        # start and the readme's encoding. Needs the built program, as every test does.
        add_test(NAME packaging.install
                 COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging_check.sh ${CMAKE_BINARY_DIR}
                         ${TAVROLIN_DATA} ${TAVROLIN_APP_ID})
        set_tests_properties(packaging.install PROPERTIES TIMEOUT 120)
    endif()
endif()

set(CPACK_PACKAGE_NAME tavrolin)
set(CPACK_PACKAGE_VENDOR "Tavrolin-Entwickler")
set(CPACK_PACKAGE_CONTACT "Tavrolin-Entwickler <dev@tavrolin.example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Install alternative campaigns for Die Siedler II")
# Kept in lines of at most 80 characters, as Debian's control files want them.
set(CPACK_PACKAGE_DESCRIPTION
    "Tavrolin keeps a catalogue of alternative campaigns for the strategy game
Die Siedler II (S2) and installs all or some of a campaign's ten missions into
the game's Data folder. Before an install it can back up the game's current
mission files; the backup becomes a catalogue entry of its own that restores
the game when installed. The user interface is in German.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://tavrolin.example.org/")
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tavrolin-Entwickler <dev@tavrolin.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps (package dpkg-dev); Liberation Sans stands in for the
# windows' classic font.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
# Opening the readme and the web and mail links goes through xdg-open where no desktop portal
# answers; Qt's own German texts make the file dialog speak German.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n")

include(CPack)
