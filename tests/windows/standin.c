// A stand-in for tavrolin.exe, without Qt, for checking the installer while no Windows build of
// the program is at hand. It does what the installer check looks at: with --benutzerordner it
// creates %APPDATA%\Tavrolin with its catalogue and readme and works there, it shows a window
// titled "Tavrolin 1.02", and it writes its settings below HKCU\Software\Varnek\Campaign (the
// catalogue folder at the start, the window's place when it is closed).
#include <windows.h>
#include <shlobj.h>
#include <stdio.h>
#include <wchar.h>

static const wchar_t kSettings[] = L"Software\\Varnek\\Campaign";

static void setSetting(const wchar_t* subkey, const wchar_t* name, const wchar_t* value)
{
    wchar_t path[256];
    swprintf(path, 256, L"%ls\\%ls", kSettings, subkey);
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL)
        != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)value,
                   (DWORD)((wcslen(value) + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// The folder for the catalogue as the Start menu entry asks for it.
static void useUserFolder(void)
{
    wchar_t folder[MAX_PATH];
    if (FAILED(SHGetFolderPathW(NULL, CSIDL_APPDATA, NULL, 0, folder)))
        return;
    wcscat(folder, L"\\Tavrolin");
    CreateDirectoryW(folder, NULL);
    wchar_t file[MAX_PATH];
    swprintf(file, MAX_PATH, L"%ls\\Campaigns.itm", folder);
    if (GetFileAttributesW(file) == INVALID_FILE_ATTRIBUTES) {
        FILE* out = _wfopen(file, L"wb");
        if (out) {
            fputs("Alternative Kampagnen\r\nBackups\r\n", out);
            fclose(out);
        }
    }
    wchar_t readme[MAX_PATH];
    GetModuleFileNameW(NULL, readme, MAX_PATH);
    wcscpy(wcsrchr(readme, L'\\') + 1, L"Readme.txt");
    swprintf(file, MAX_PATH, L"%ls\\Readme.txt", folder);
    CopyFileW(readme, file, TRUE);
    SetCurrentDirectoryW(folder);
}

static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        RECT place;
        GetWindowRect(window, &place);
        wchar_t text[64];
        swprintf(text, 64, L"%ld,%ld,%ld,%ld", place.left, place.top, place.right, place.bottom);
        setSetting(L"Fenster", L"Hauptfenster", text);
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show)
{
    (void)previous;
    (void)show;
    if (wcsstr(commandLine, L"--benutzerordner"))
        useUserFolder();
    wchar_t folder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, folder);
    setSetting(L"1.0.2.10\\Verzeichnis", L"Pfad", folder);

    WNDCLASSW windowClass = {0};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"TavrolinStandIn";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(L"TavrolinStandIn", L"Tavrolin 1.02", WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, 600, 429, NULL, NULL, instance, NULL);
    ShowWindow(window, SW_SHOWNORMAL);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
