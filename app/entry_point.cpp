// The process entry of the executable: joins the arguments into one command line, as Windows
// hands it to WinMain, and runs WinMain.
#include <string>

#include "app/shell.h"
#include "platform/win32_system.h"
#include "platform/win32_window.h"

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
