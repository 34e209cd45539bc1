# The Windows program's folder, flat and portable: `cmake --install` puts beside tavrolin.exe
# and tavrolin-reg.exe what they need at run time from the Qt prefix they were built against
# (scripts/build-windows-deps.sh): the Qt DLLs the program links, the mingw runtime DLLs, the
# platform plugin and the Vista style in platforms/ and styles/, Qt's German texts in
# translations/, and the readme (Windows-1252 with CR LF, as data/Readme.txt is kept).
# Qt finds its plugins in the program's folder and the program loads the translations from
# there (ui/Application.cpp).

set(TAVROLIN_DATA ${PROJECT_SOURCE_DIR}/data)
set(TAVROLIN_QT_PREFIX ${QT6_INSTALL_PREFIX})
if(NOT TAVROLIN_QT_PREFIX)
    get_filename_component(TAVROLIN_QT_PREFIX "${Qt6_DIR}/../../.." ABSOLUTE)
endif()

foreach(module Core Gui Widgets Concurrent)
    install(FILES $<TARGET_FILE:Qt6::${module}> DESTINATION .)
endforeach()

# One C++ runtime for the program and Qt: the prefix holds the copies Qt was built with.
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    install(FILES ${TAVROLIN_QT_PREFIX}/bin/${runtime} DESTINATION .)
endforeach()

install(FILES ${TAVROLIN_QT_PREFIX}/plugins/platforms/qwindows.dll DESTINATION platforms)
install(FILES ${TAVROLIN_QT_PREFIX}/plugins/styles/qwindowsvistastyle.dll DESTINATION styles)
install(FILES ${TAVROLIN_QT_PREFIX}/translations/qtbase_de.qm DESTINATION translations)
install(FILES ${TAVROLIN_DATA}/Readme.txt DESTINATION .)
