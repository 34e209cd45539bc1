; Tavrolin's installer for Windows: a per-user install that needs no administrator.
;
; Installs into %LOCALAPPDATA%\Programs\Tavrolin (or the folder of an earlier install), adds the
; Start menu entry "Tavrolin" and an uninstaller that the system's list of installed programs
; shows. Install, upgrade and uninstall all run silently with /S.
;
; Built by packaging/windows/make-installer.sh, which hands over:
;   VERSION          the four-part version, 1.0.2.10
;   DISPLAY_VERSION  the version as the program names itself, 1.02
;   FILES_NSH        the File commands for the program's files, made from the stage
;   UNFILES_NSH      the Delete and RMDir commands for exactly those files
;   ESTIMATED_KB     their size in KiB, for the list of installed programs
;   ICON             the program's icon (data/tavrolin.ico)
;   OUTFILE          the installer to write
;
; The uninstaller removes the program's own files and its cache in %LOCALAPPDATA%\Tavrolin (the
; hashes of the installed-campaign tick and the one-program lock), and nothing else: the
; catalogue and the campaigns in %APPDATA%\Tavrolin and the settings below
; HKCU\Software\Varnek\Campaign stay.

Unicode true
; The program is 64-bit; so is the installer, whose 64-bit stub also runs where the 32-bit
; subsystem of Windows (or of Wine) is missing.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID /FINAL lzma
SetCompressorDictSize 32

!include "MUI2.nsh"

!define PRODUCT "Tavrolin"
!define PUBLISHER "Tavrolin-Entwickler"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrolin"
; The title of the main window: the installer and the uninstaller look for it to see whether
; the program still runs.
!define MAIN_WINDOW "Tavrolin ${DISPLAY_VERSION}"

Name "Tavrolin ${DISPLAY_VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tavrolin"
; An upgrade goes where the earlier version was installed.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Tavrolin ${DISPLAY_VERSION}"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1031 "ProductName" "Tavrolin"
VIAddVersionKey /LANG=1031 "ProductVersion" "${DISPLAY_VERSION}"
VIAddVersionKey /LANG=1031 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "FileDescription" "Installation von Tavrolin ${DISPLAY_VERSION}"
VIAddVersionKey /LANG=1031 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1031 "LegalCopyright" "© 2026 ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Tavrolin jetzt starten"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

; Files in use cannot be replaced or removed: asks to end the program first. Silent, it gives
; up with exit code 2 instead. The text names no button: Windows labels them in its own
; language.
!macro RefuseWhileRunning
    retry:
    FindWindow $0 "" "${MAIN_WINDOW}"
    StrCmp $0 0 free
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "Tavrolin läuft noch. Bitte beenden Sie Tavrolin und versuchen Sie es dann erneut." \
        /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Quit
    free:
!macroend

Function .onInit
    SetShellVarContext current
    !insertmacro RefuseWhileRunning
FunctionEnd

Function un.onInit
    SetShellVarContext current
    !insertmacro RefuseWhileRunning
FunctionEnd

; Started as the Start menu entry starts it.
Function StartProgram
    SetOutPath "$INSTDIR"
    Exec '"$INSTDIR\tavrolin.exe" --benutzerordner'
FunctionEnd

Section "Tavrolin" SectionProgram
    SectionIn RO
    SetOutPath "$INSTDIR"
    ; An earlier version first removes its own files with its own uninstaller, which knows
    ; them: a library or plugin that this version no longer has would otherwise stay, and Qt
    ; loads every plugin in its folders. _? keeps the uninstaller in place and waits for it.
    IfFileExists "$INSTDIR\uninstall.exe" 0 fresh
        DetailPrint "Entferne die frühere Version ..."
        ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR' $0
        Delete "$INSTDIR\uninstall.exe"
    fresh:

    !include "${FILES_NSH}"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The working folder of the entry is the program's folder; --benutzerordner moves the
    ; program on to %APPDATA%\Tavrolin.
    CreateShortcut "$SMPROGRAMS\Tavrolin.lnk" "$INSTDIR\tavrolin.exe" "--benutzerordner" \
        "$INSTDIR\tavrolin.exe" 0 SW_SHOWNORMAL "" "Kampagnen für Die Siedler II verwalten und installieren"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tavrolin"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tavrolin.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${ESTIMATED_KB}
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    ; Only the files this version installed, each by name: the folder may hold the user's own
    ; files (a catalogue kept beside the program), and those stay, with the folder.
    !include "${UNFILES_NSH}"
    ; The cache, which the program makes anew; it goes before the program's folder, whose end
    ; tells a waiting caller that the uninstall is done. Its files by name, then the folder if
    ; that leaves it empty, so that a folder used for something else keeps what it holds.
    Delete "$LOCALAPPDATA\Tavrolin\fingerprints.sqlite3"
    Delete "$LOCALAPPDATA\Tavrolin\fingerprints.sqlite3-journal"
    Delete "$LOCALAPPDATA\Tavrolin\tavrolin.lock"
    RMDir "$LOCALAPPDATA\Tavrolin"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Tavrolin.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
