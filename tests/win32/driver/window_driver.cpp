// zor-window-driver: a second Windows program that works the game's window as
// other programs and the shell do, for the tests under Wine.
// Usage: zor-window-driver ACTION
//   show-minimize, show-restore   ShowWindow(SW_MINIMIZE / SW_RESTORE)
//   sc-minimize, sc-restore       WM_SYSCOMMAND SC_MINIMIZE / SC_RESTORE, as the system menu sends it
//   state                         prints "iconic" or "normal"
// Every action ends by printing the state. Exit status 2 when there is no window.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {
constexpr char GAME_WINDOW_CLASS[] = "ZOR-3D";

void printState(HWND window) { std::printf("%s\n", IsIconic(window) ? "iconic" : "normal"); }
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: zor-window-driver show-minimize|show-restore|sc-minimize|sc-restore|state\n", stderr);
        return 2;
    }
    HWND window = nullptr;
    for (int i = 0; i < 100 && window == nullptr; i++) {
        window = FindWindowA(GAME_WINDOW_CLASS, nullptr);
        if (window == nullptr) Sleep(100);
    }
    if (window == nullptr) {
        std::fputs("zor-window-driver: no game window\n", stderr);
        return 2;
    }
    const char* action = argv[1];
    if (std::strcmp(action, "show-minimize") == 0) {
        ShowWindow(window, SW_MINIMIZE);
    } else if (std::strcmp(action, "show-restore") == 0) {
        ShowWindow(window, SW_RESTORE);
    } else if (std::strcmp(action, "sc-minimize") == 0 || std::strcmp(action, "sc-restore") == 0) {
        WPARAM command = std::strcmp(action, "sc-minimize") == 0 ? SC_MINIMIZE : SC_RESTORE;
        DWORD_PTR result = 0;
        SendMessageTimeoutA(window, WM_SYSCOMMAND, command, 0, SMTO_ABORTIFHUNG, 5000, &result);
    } else if (std::strcmp(action, "state") != 0) {
        std::fprintf(stderr, "zor-window-driver: unknown action %s\n", action);
        return 2;
    }
    printState(window);
    return 0;
}
