// The Win32 window stand-in, headless: SDL input pushed on the offscreen driver's windows comes
// out as the messages and encodings a Win32 window procedure receives.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sdl_bridge.h"
#include "platform/win32_system.h"
#include "platform/win32_window.h"

extern char** environ;

namespace {

// A window of this style has a 3 pixel frame on each side and a 23 pixel caption. An outer size of
// 646 by 509 therefore leaves a client area of 640 by 480: 646 - 6 and 509 - 23 - 6.
constexpr DWORD kCaptionStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// Make repeats this name as a wide literal in its default argument, so the two have to change
// together.
constexpr const char* kClass = "VelmoraTestWindow";

// ---- A second process: the same test program, started with a request in its environment ----

int RunChild(const std::string& request) {
    // A request reads "kind:argument" and is split at the first colon, so the argument may contain
    // colons of its own. The exit code is the answer: 0 when all went as expected, a different
    // number for each step that can fail, and 99 for an unknown kind.
    const std::size_t colon = request.find(':');
    const std::string kind = request.substr(0, colon);
    const std::string argument = colon == std::string::npos ? "" : request.substr(colon + 1);
    if (kind == "raise") {
        // This process has created no window, so a hit has to come from another process.
        HWND window = FindWindowA(argument.c_str(), nullptr);
        if (window == nullptr) return 2;
        if (IsWindow(window)) return 3;  // a proxy is no window of this process
        return SetForegroundWindow(window) ? 0 : 4;
    }
    if (kind == "title") {
        const std::size_t split = argument.find(':');
        const std::string className = argument.substr(0, split);
        const std::string title = argument.substr(split + 1);
        if (FindWindowA(className.c_str(), title.c_str()) == nullptr) return 2;
        // The second lookup asks for a title that the window does not have. Without it, an
        // implementation that ignored titles would pass.
        return FindWindowA(className.c_str(), "Another title") == nullptr ? 0 : 3;
    }
    if (kind == "absent") return FindWindowA(argument.c_str(), nullptr) == nullptr ? 0 : 2;
    // Registering a class needs no video driver and must work. Creating a window, reading modes or
    // metrics and taking messages do need one, and each has to report failure in its own way.
    if (kind == "nosdl") {
        WNDCLASSEXA windowClass;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "NoSdl";
        if (RegisterClassExA(&windowClass) == 0) return 2;
        if (CreateWindowExW(0, u"NoSdl", u"", kCaptionStyle, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr) !=
            nullptr) {
            return 3;
        }
        DEVMODEA mode;
        if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return 4;
        if (GetSystemMetrics(SM_CXSCREEN) != 0) return 5;
        MSG msg;
        return PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) ? 6 : 0;
    }
    return 99;
}

// Runs while the program's static objects are initialised, before main, so a child answers its
// request and exits without starting any tests. In a normal run the variable is absent and this
// does nothing.
[[maybe_unused]] const int childRun = [] {
    const char* request = std::getenv("VELMORA_WINDOW_TEST_CHILD");
    if (request != nullptr) _exit(RunChild(request));
    return 0;
}();

pid_t StartChild(const std::string& request, const std::string& videoDriver = "") {
    // The request goes in front of the inherited variables, where a lookup by name meets it first.
    std::vector<std::string> variables = {"VELMORA_WINDOW_TEST_CHILD=" + request};
    if (!videoDriver.empty()) variables.push_back("SDL_VIDEODRIVER=" + videoDriver);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // An inherited driver setting is left out when a new one is given, so the child's
        // environment does not hold two.
        if (videoDriver.empty() || text.rfind("SDL_VIDEODRIVER=", 0) != 0) variables.push_back(text);
    }
    std::vector<char*> envp;
    // envp points into the strings of `variables`, so that vector must not grow or change from
    // here until the spawn.
    for (std::string& text : variables) envp.push_back(text.data());
    envp.push_back(nullptr);
    // This link leads to the running executable, so the child is the same test program whatever
    // its path or working folder.
    char path[] = "/proc/self/exe";
    char* argv[] = {path, nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, path, nullptr, nullptr, argv, envp.data()) != 0) return -1;
    return pid;
}

std::string Lower(std::string text) {
    // The cast to unsigned char matters for bytes above 0x7F: a negative char is not a valid
    // argument to tolower.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::uint64_t NowMs() {
    // A steady clock does not jump when the system time is set. Its starting point is arbitrary,
    // so just differences between two calls mean something.
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// ---- Recording window procedure and pumping ----------------------------------------------------

struct Record {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool sent;  // reached the procedure other than through DispatchMessageA of a queued message
};

// A window procedure is a plain function with no place for test data, so what it receives is kept
// in globals. Tests clear the list right before the step they want to observe.
std::vector<Record> records;
// Pump raises this just before it dispatches a message, and RecordingProc lowers it on entry. It
// covers one call: messages that the procedure causes while handling that one count as sent.
bool dispatchPending = false;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    records.push_back({window, message, wParam, lParam, !dispatchPending});
    // Lowered before the default handling, which may send further messages back into this
    // procedure.
    dispatchPending = false;
    if (message == WM_CLOSE) return 0;  // as the game: a close is only a request
    // The doubled value lets tests see that the procedure's result travels back through
    // SendMessageA and DispatchMessageA: 21 comes back as 42.
    if (message == WM_USER) return static_cast<LRESULT>(wParam * 2);
    return DefWindowProcA(window, message, wParam, lParam);
}

// Takes every queued message (translating and dispatching each), for `ms` milliseconds at least.
std::vector<MSG> Pump(int ms = 0) {
    std::vector<MSG> taken;
    // With ms = 0 the loop body still runs once and empties the queue. A longer time lets work
    // that the window layer delays become due while the loop keeps asking.
    const std::uint64_t end = NowMs() + static_cast<std::uint64_t>(ms);
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            taken.push_back(msg);
            // The quit message has no window to go to, so it is listed in the result but not
            // dispatched.
            if (msg.message == WM_QUIT) continue;
            TranslateMessage(&msg);
            dispatchPending = true;
            DispatchMessageA(&msg);
            // A message without a live window does not reach RecordingProc, and the flag would
            // stay up. The next sent message would then be recorded as a queued one.
            dispatchPending = false;
        }
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (NowMs() < end);
    return taken;
}

// Only what the window procedure was sent (not the queued messages it was dispatched).
std::vector<Record> SentRecords() {
    // Filters a copy and leaves `records` alone, so a test has to clear that list itself before
    // its next step.
    std::vector<Record> sent;
    for (const Record& record : records) {
        if (record.sent) sent.push_back(record);
    }
    return sent;
}

struct Expected {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

void ExpectRecords(const std::vector<Record>& got, const std::vector<Expected>& wanted) {
    // The sizes are checked first because the loop indexes both lists. A failed ASSERT leaves this
    // helper only, and the calling test goes on.
    ASSERT_EQ(got.size(), wanted.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].message, wanted[i].message) << "message " << i;
        EXPECT_EQ(got[i].wParam, wanted[i].wParam) << "message " << i;
        EXPECT_EQ(got[i].lParam, wanted[i].lParam) << "message " << i;
    }
}

Uint32 SdlId(HWND window) { return SDL_GetWindowID(SdlWindowFromHwnd(window)); }

void PushWindowEvent(HWND window, Uint8 kind, int data1 = 0, int data2 = 0) {
    // The event is placed in SDL's queue and the SDL window itself is not changed. This imitates a
    // report from a window manager, which the window layer sees the next time messages are taken.
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SdlId(window);
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    SDL_PushEvent(&event);
}

class Win32WindowTest : public ::testing::Test {
protected:
    // The class stays registered for the life of the process, so the static flag keeps a repeated
    // run of the suite from registering it twice.
    static void SetUpTestSuite() {
        static bool registered = false;
        if (registered) return;
        WNDCLASSEXA windowClass;
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_CLASSDC;
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kClass;
        registered = RegisterClassExA(&windowClass) != 0;
    }

    void SetUp() override {
        // Takes whatever an earlier test left in the queue, so that no old message shows up in
        // this test's records.
        Pump();
        records.clear();
    }

    void TearDown() override {
        for (HWND window : windows_) {
            // A test may have destroyed its window already, and Make also stores the null handle
            // of a failed creation.
            if (IsWindow(window)) DestroyWindow(window);
        }
        // Display modes set by one test would change metrics and full-screen decisions in the
        // next.
        ClearDisplayModesForTesting();
        // Destroying windows can leave SDL events behind; they are taken here and not in the next
        // test.
        Pump();
        records.clear();
    }

    HWND Make(DWORD style = kCaptionStyle, int width = 646, int height = 509, LPCWSTR title = u"Test",
              LPCWSTR className = u"VelmoraTestWindow") {
        // Width and height are outer sizes, as in Win32. The defaults give a client area of 640 by
        // 480. The style has no WS_VISIBLE by default, so the window starts hidden.
        HWND window = CreateWindowExW(0, className, title, style, 10, 10, width, height, GetDesktopWindow(),
                                      nullptr, GetModuleHandleA(nullptr), nullptr);
        windows_.push_back(window);
        records.clear();  // WM_CREATE and what showing a WS_VISIBLE window sent
        return window;
    }

    std::vector<HWND> windows_;
};

// ---- Keys --------------------------------------------------------------------------------------

struct KeyStep {
    // The scan code stands for the position on the keyboard and the key code for what the layout
    // puts there. Tests set them separately so that the two can disagree.
    SDL_Scancode scancode;
    SDL_Keycode sym;
    bool down;
    Uint16 mod;  // as SDL reports it: a modifier's own press includes it, its release not
    bool repeat;
    const char* text;  // instead of a key: typed text
};

KeyStep Down(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = 0) { return {scancode, sym, true, mod, false, nullptr}; }
KeyStep Repeat(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = 0) { return {scancode, sym, true, mod, true, nullptr}; }
KeyStep Up(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = 0) { return {scancode, sym, false, mod, false, nullptr}; }
KeyStep Text(const char* text) { return {SDL_SCANCODE_UNKNOWN, 0, false, 0, false, text}; }

// The low word is the repeat count, 1 in these tests. In the high word the low byte is the scan
// code, 0x0100 marks an extended key, 0x2000 that Alt is held, 0x4000 that the key was down
// before, and 0x8000 a release. So 0xC11D is the release (0x8000 + 0x4000) of an extended key
// (0x0100) with scan code 0x1D.
Expected Key(UINT message, WPARAM wParam, WORD high) { return {message, wParam, MAKELPARAM(1, high)}; }

struct KeyCase {
    const char* name;
    std::vector<KeyStep> steps;
    std::vector<Expected> messages;
};

TEST_F(Win32WindowTest, KeysBecomeKeyMessagesWithWin32Encodings) {
    // In the Alt cases the press of Alt carries the 0x2000 bit, giving 0x2038, while its release
    // does not and gives 0xC038, because by then Alt is no longer held. The characters for Enter,
    // Backspace, Escape and Alt with a letter come from the TranslateMessage call in Pump; without
    // that call those WM_CHAR and WM_SYSCHAR entries would be absent.
    const KeyCase cases[] = {
        {"Alt+Enter and its auto-repeat",
         {Down(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT), Down(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT),
          Repeat(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), Up(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT),
          Up(SDL_SCANCODE_LALT, SDLK_LALT)},
         {Key(WM_SYSKEYDOWN, VK_MENU, 0x2038), Key(WM_SYSKEYDOWN, VK_RETURN, 0x201C), Key(WM_SYSCHAR, 13, 0x201C),
          Key(WM_SYSKEYDOWN, VK_RETURN, 0x601C), Key(WM_SYSCHAR, 13, 0x601C), Key(WM_SYSKEYUP, VK_RETURN, 0xE01C),
          Key(WM_SYSKEYUP, VK_MENU, 0xC038)}},
        {"right Ctrl is extended",
         {Down(SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL), Up(SDL_SCANCODE_RCTRL, SDLK_RCTRL)},
         {Key(WM_KEYDOWN, VK_CONTROL, 0x011D), Key(WM_KEYUP, VK_CONTROL, 0xC11D)}},
        {"left Shift and a shifted letter with its character",
         {Down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT), Down(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT), Text("A"),
          Up(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT), Up(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT)},
         {Key(WM_KEYDOWN, VK_SHIFT, 0x002A), Key(WM_KEYDOWN, 'A', 0x001E), Key(WM_CHAR, 'A', 0x001E),
          Key(WM_KEYUP, 'A', 0xC01E), Key(WM_KEYUP, VK_SHIFT, 0xC02A)}},
        {"Enter, Backspace and Escape get their characters from TranslateMessage",
         {Down(SDL_SCANCODE_RETURN, SDLK_RETURN), Up(SDL_SCANCODE_RETURN, SDLK_RETURN),
          Down(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), Repeat(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE),
          Up(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), Down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE),
          Up(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)},
         {Key(WM_KEYDOWN, VK_RETURN, 0x001C), Key(WM_CHAR, 13, 0x001C), Key(WM_KEYUP, VK_RETURN, 0xC01C),
          Key(WM_KEYDOWN, VK_BACK, 0x000E), Key(WM_CHAR, 8, 0x000E), Key(WM_KEYDOWN, VK_BACK, 0x400E),
          Key(WM_CHAR, 8, 0x400E), Key(WM_KEYUP, VK_BACK, 0xC00E), Key(WM_KEYDOWN, VK_ESCAPE, 0x0001),
          Key(WM_CHAR, 27, 0x0001), Key(WM_KEYUP, VK_ESCAPE, 0xC001)}},
        {"Alt+letter is WM_SYSCHAR only, its typed text dropped",
         {Down(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT), Down(SDL_SCANCODE_F, SDLK_f, KMOD_LALT), Text("f"),
          Up(SDL_SCANCODE_F, SDLK_f, KMOD_LALT), Up(SDL_SCANCODE_LALT, SDLK_LALT)},
         {Key(WM_SYSKEYDOWN, VK_MENU, 0x2038), Key(WM_SYSKEYDOWN, 'F', 0x2021), Key(WM_SYSCHAR, 'f', 0x2021),
          Key(WM_SYSKEYUP, 'F', 0xE021), Key(WM_SYSKEYUP, VK_MENU, 0xC038)}},
        {"cursor keys and keypad Enter are extended",
         {Down(SDL_SCANCODE_LEFT, SDLK_LEFT), Up(SDL_SCANCODE_LEFT, SDLK_LEFT), Down(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER),
          Up(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER)},
         {Key(WM_KEYDOWN, VK_LEFT, 0x014B), Key(WM_KEYUP, VK_LEFT, 0xC14B), Key(WM_KEYDOWN, VK_RETURN, 0x011C),
          Key(WM_CHAR, 13, 0x011C), Key(WM_KEYUP, VK_RETURN, 0xC11C)}},
        {"a letter's code follows the layout, its scan code the position",
         {Down(SDL_SCANCODE_Q, SDLK_a), Up(SDL_SCANCODE_Q, SDLK_a)},
         {Key(WM_KEYDOWN, 'A', 0x0010), Key(WM_KEYUP, 'A', 0xC010)}},
    };
    const HWND window = Make();
    ASSERT_NE(window, nullptr);
    for (const KeyCase& keyCase : cases) {
        SCOPED_TRACE(keyCase.name);
        // All steps of a case are queued before the first message is taken, so the typed text
        // stands right behind its key press. That is how WM_CHAR 'A' gets the scan code 0x1E of
        // the press before it.
        for (const KeyStep& step : keyCase.steps) {
            SDL_Event event{};
            if (step.text != nullptr) {
                event.type = SDL_TEXTINPUT;
                event.text.windowID = SdlId(window);
                // The SDL event holds its text in a fixed array, so the copy is bounded.
                std::snprintf(event.text.text, sizeof event.text.text, "%s", step.text);
            } else {
                event.type = step.down ? SDL_KEYDOWN : SDL_KEYUP;
                event.key.windowID = SdlId(window);
                event.key.state = step.down ? SDL_PRESSED : SDL_RELEASED;
                event.key.repeat = step.repeat ? 1 : 0;
                event.key.keysym.scancode = step.scancode;
                event.key.keysym.sym = step.sym;
                event.key.keysym.mod = step.mod;
            }
            SDL_PushEvent(&event);
        }
        records.clear();
        Pump();
        ExpectRecords(records, keyCase.messages);
        // ExpectRecords does not compare windows, so that is done here. The window serves the next
        // case too, which is why each case releases the keys that it presses.
        for (const Record& record : records) EXPECT_EQ(record.hwnd, window);
    }
}

// One SDL text event can hold several characters and gives one WM_CHAR for each that the code page
// has. The first two bytes of the third case's quote mark are not messages of their own: its three
// UTF-8 bytes become the single value 0x93. A character without a place in the code page gives no
// message at all, not a question mark.
TEST_F(Win32WindowTest, TypedTextArrivesAsWindows1252Characters) {
    struct TextCase {
        const char* utf8;
        std::vector<WPARAM> bytes;
    };
    const TextCase cases[] = {
        {"\xC3\xA9", {0xE9}},                                  // é
        {"\xE2\x82\xAC", {0x80}},                              // €
        {"a\xE2\x80\x9C\xC3\xBF", {'a', 0x93, 0xFF}},          // a “ ÿ
        {"\xC5\xB8\xC5\x93", {0x9F, 0x9C}},                    // Ÿ œ
        {"\xE6\x97\xA5\xE6\x9C\xAC", {}},                      // 日本: not in the code page
        {"\xC2\x81\xF0\x9F\x98\x80x", {'x'}},                  // U+0081 and an emoji dropped
    };
    const HWND window = Make();
    ASSERT_NE(window, nullptr);
    for (const TextCase& textCase : cases) {
        SCOPED_TRACE(textCase.utf8);
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = SdlId(window);
        std::snprintf(event.text.text, sizeof event.text.text, "%s", textCase.utf8);
        SDL_PushEvent(&event);
        records.clear();
        Pump();
        // For the case with no expected bytes this checks that nothing arrived. It also has to
        // come before the loop, which indexes both lists.
        ASSERT_EQ(records.size(), textCase.bytes.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].message, WM_CHAR);
            EXPECT_EQ(records[i].wParam, textCase.bytes[i]);
        }
    }
}

// ---- Mouse -------------------------------------------------------------------------------------

TEST_F(Win32WindowTest, MouseMoveIsPrecededByASentSetCursor) {
    const HWND window = Make();
    ASSERT_NE(window, nullptr);
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SdlId(window);
    event.motion.x = 10;
    event.motion.y = 20;
    event.motion.state = SDL_BUTTON_LMASK;
    SDL_PushEvent(&event);
    // -3 becomes 65536 - 3 = 0xFFFD in the low word, so a receiver has to read the word as signed
    // to get the position back.
    event.motion.x = -3;  // outside the client area on the left: an unsigned word in lParam
    event.motion.y = 7;
    event.motion.state = SDL_BUTTON_RMASK;
    SDL_PushEvent(&event);

    // The cursor message has already run when PeekMessage hands out the move.
    MSG msg;
    // Peeking without removing still takes both motions out of SDL's queue and sends their
    // WM_SETCURSOR messages, but leaves the two moves queued for the Pump below.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_MOUSEMOVE));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].sent);
    Pump();
    // The list still starts with the two records from the peek, so both cursor messages stand
    // before both moves. The held buttons come from each motion's own state: left for the first,
    // right for the second.
    ExpectRecords(records, {{WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)},
                            {WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)},
                            {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 20)},
                            {WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(0xFFFD, 7)}});
    EXPECT_FALSE(records[2].sent);
}

TEST_F(Win32WindowTest, MouseButtonsCarryPositionAndHeldButtons) {
    const HWND window = Make();
    ASSERT_NE(window, nullptr);
    struct Press {
        Uint8 button;
        bool down;
    };
    // The middle button is in the sequence to show that it yields no message and does not appear
    // among the held buttons of the later ones.
    const Press presses[] = {{SDL_BUTTON_RIGHT, true}, {SDL_BUTTON_LEFT, true}, {SDL_BUTTON_MIDDLE, true},
                             {SDL_BUTTON_RIGHT, false}, {SDL_BUTTON_LEFT, false}};
    int x = 5;
    for (const Press& press : presses) {
        SDL_Event event{};
        event.type = press.down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = SdlId(window);
        event.button.button = press.button;
        event.button.state = press.down ? SDL_PRESSED : SDL_RELEASED;
        // Each press moves one pixel to the right, so a message can be matched to its event. The
        // middle press uses up x = 7, which is why the expected positions go 5, 6, 8, 9.
        event.button.x = x++;
        event.button.y = 6;
        SDL_PushEvent(&event);
    }
    Pump();
    // The button flags show the state after the event: a press includes its own button, a release
    // does not. The last release therefore has 0.
    ExpectRecords(records, {{WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 6)},
                            {WM_LBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(6, 6)},
                            {WM_RBUTTONUP, MK_LBUTTON, MAKELPARAM(8, 6)},
                            {WM_LBUTTONUP, 0, MAKELPARAM(9, 6)}});
}

// ---- Closing -------------------------------------------------------------------------------------

TEST_F(Win32WindowTest, ClosingArrivesAsWmCloseAndTerminationAsTheQuitMessage) {
    const HWND first = Make();
    const HWND second = Make();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // A closed last window must not make SDL report a quit of its own.
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE), "0");

    // Two windows exist, so the record has to show that the close went to the one it was meant
    // for.
    PushWindowEvent(first, SDL_WINDOWEVENT_CLOSE);
    Pump();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(records[0].hwnd, first);
    EXPECT_TRUE(IsWindow(first));  // the procedure declined, so the window stays

    // SDL's quit (SIGINT, SIGTERM) is the thread's quit message with exit code 0; no window is
    // asked to close.
    auto quits = [](const std::vector<MSG>& taken) {
        // Counts the quit messages in what Pump took, and checks the exit code of each on the way.
        int count = 0;
        for (const MSG& msg : taken) {
            if (msg.message == WM_QUIT) {
                EXPECT_EQ(msg.wParam, 0u);
                ++count;
            }
        }
        return count;
    };
    records.clear();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(quits(Pump()), 1);
    EXPECT_TRUE(records.empty());

    // SIGTERM goes through SDL's handler to SDL_QUIT.
    struct sigaction action {};
    // Called with no new action, this just reads the current one. Raising the signal under the
    // default action would end the test program, and an ignored signal would produce no quit, so
    // both cases skip the rest.
    sigaction(SIGTERM, nullptr, &action);
    if (action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN) GTEST_SKIP() << "SDL has no SIGTERM handler";
    records.clear();
    // raise returns after SDL's handler has run; the quit itself comes out when Pump takes the
    // next messages.
    raise(SIGTERM);
    EXPECT_EQ(quits(Pump()), 1);
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(IsWindow(first));
    EXPECT_TRUE(IsWindow(second));
}

// ---- Focus, minimising and the display-mode switch ------------------------------------------------

TEST_F(Win32WindowTest, FocusAndMinimiseFromSdlBecomeActivationSizeAndSystemCommands) {
    // The steps build on each other, so their order matters: the size set in the second part is
    // the one reported when the window is restored from its minimised state.
    const HWND window = Make();  // never shown by a call, so nothing to settle
    ASSERT_NE(window, nullptr);

    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump();
    ExpectRecords(SentRecords(), {{WM_ACTIVATEAPP, 1, 0}});
    records.clear();
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
    Pump();
    ExpectRecords(SentRecords(), {{WM_ACTIVATEAPP, 0, 0}});

    // The user resizes the window: the new client size, and the outer size around it.
    records.clear();
    // The event carries the client size. With the frame of 3 on each side and the caption of 23,
    // the outer size becomes 700 + 6 = 706 by 500 + 29 = 529.
    PushWindowEvent(window, SDL_WINDOWEVENT_SIZE_CHANGED, 700, 500);
    Pump();
    ExpectRecords(SentRecords(), {{WM_SIZE, SIZE_RESTORED, MAKELPARAM(700, 500)}});
    RECT outer;
    ASSERT_TRUE(GetWindowRect(window, &outer));
    EXPECT_EQ(outer.right - outer.left, 706);
    EXPECT_EQ(outer.bottom - outer.top, 529);

    records.clear();
    PushWindowEvent(window, SDL_WINDOWEVENT_MINIMIZED);
    Pump();
    // The command comes before the size message, as it would if the user had clicked the minimise
    // box, so a procedure that watches WM_SYSCOMMAND hears of it first.
    ExpectRecords(SentRecords(), {{WM_SYSCOMMAND, SC_MINIMIZE, 0}, {WM_SIZE, SIZE_MINIMIZED, 0}});
    // The style bit has to follow as well, since programs read it to find out whether a window is
    // minimised.
    EXPECT_NE(GetWindowLongA(window, GWL_STYLE) & static_cast<LONG>(WS_MINIMIZE), 0);

    records.clear();
    PushWindowEvent(window, SDL_WINDOWEVENT_RESTORED);
    Pump();
    // The restored size is the last client size from before, although the SDL event carried none,
    // and the window becomes active again.
    ExpectRecords(SentRecords(),
                  {{WM_SYSCOMMAND, SC_RESTORE, 0}, {WM_SIZE, SIZE_RESTORED, MAKELPARAM(700, 500)}, {WM_ACTIVATEAPP, 1, 0}});

    records.clear();
    // The size change and the maximise are in the queue together and come out as one WM_SIZE. A
    // separate SIZE_RESTORED message for the first would tell the procedure of a state that had
    // already passed.
    PushWindowEvent(window, SDL_WINDOWEVENT_SIZE_CHANGED, 1000, 700);
    PushWindowEvent(window, SDL_WINDOWEVENT_MAXIMIZED);
    Pump();
    ExpectRecords(SentRecords(), {{WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1000, 700)}});
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 1000);
    EXPECT_EQ(client.bottom, 700);
}

// The calls below send their messages before they return, with no pumping in between. The second
// half then plays back the SDL events that such calls bring about, and checks that they do not
// produce the same messages again.
TEST_F(Win32WindowTest, DisplaySwitchCallsSendTheirMessagesOnceAndSdlEchoesAddNothing) {
    const HWND window = Make();  // outer 646x509: client 640x480
    ASSERT_NE(window, nullptr);
    records.clear();

    // The windowed half of a display-mode switch, as the renderer does it.
    EXPECT_FALSE(ShowWindow(window, SW_SHOWNORMAL));
    // 806 by 629 is again an outer size: less the frame and the caption it leaves the client area
    // of 800 by 600 that is expected below.
    ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 100, 50, 806, 629, SWP_SHOWWINDOW | SWP_FRAMECHANGED));
    // ShowWindow returns whether the window was visible before the call. That is why this one
    // gives true and the show after it gives false.
    EXPECT_TRUE(ShowWindow(window, SW_HIDE));
    EXPECT_FALSE(ShowWindow(window, SW_SHOWDEFAULT));
    ShowWindow(window, SW_MINIMIZE);
    ShowWindow(window, SW_RESTORE);
    // In order of the calls: the first show gives a size and an activation, SetWindowPos gives the
    // new size alone, hiding and showing give one activation change each, and minimising and
    // restoring give a size and an activation change each.
    ExpectRecords(records, {{WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480)},
                            {WM_ACTIVATEAPP, 1, 0},
                            {WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600)},
                            {WM_ACTIVATEAPP, 0, 0},
                            {WM_ACTIVATEAPP, 1, 0},
                            {WM_SIZE, SIZE_MINIMIZED, 0},
                            {WM_ACTIVATEAPP, 0, 0},
                            {WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600)},
                            {WM_ACTIVATEAPP, 1, 0}});
    for (const Record& record : records) EXPECT_TRUE(record.sent);
    int width = 0;
    int height = 0;
    // SDL measures a window without its frame, so it has to agree with the client size and not
    // with the outer one.
    SDL_GetWindowSize(SdlWindowFromHwnd(window), &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    RECT outer;
    ASSERT_TRUE(GetWindowRect(window, &outer));
    EXPECT_EQ(outer.left, 100);
    EXPECT_EQ(outer.bottom, 679);

    // What a window manager reports afterwards, passing through intermediate states.
    records.clear();
    // Taken one by one, these events contradict the state that the calls left: inactive,
    // minimised, the old size. The sequence ends at 800 by 600, restored and focused, just where
    // the calls ended, so nothing needs to be told.
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(window, SDL_WINDOWEVENT_MINIMIZED);
    Pump();
    PushWindowEvent(window, SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480);
    PushWindowEvent(window, SDL_WINDOWEVENT_RESTORED);
    PushWindowEvent(window, SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    // The wait is long enough for the window layer to finish settling, so a delayed message would
    // show up in the records too.
    Pump(700);
    // The text after the check is evaluated only when the check fails. The list is not empty then,
    // so reading its first entry is valid.
    EXPECT_TRUE(records.empty()) << records.size() << " messages, the first " << records[0].message;

    // Once settled, a change that SDL reports is a real one.
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
    Pump();
    ExpectRecords(records, {{WM_ACTIVATEAPP, 0, 0}});
}

// The counterpart of the test before: the contradicting event is not followed by one that takes it
// back. The window layer holds it for a while after the call and then has to pass it on, or the
// procedure would go on believing that it is active.
TEST_F(Win32WindowTest, ContradictionRightAfterACallIsDeliveredWhenItLasts) {
    const HWND window = Make();
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    records.clear();
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
    Pump();
    // Straight after the call the loss of focus might still be a passing state, so nothing has
    // been delivered yet.
    EXPECT_TRUE(records.empty());
    Pump(700);
    ExpectRecords(records, {{WM_ACTIVATEAPP, 0, 0}});
}

// ---- The queue -------------------------------------------------------------------------------------

TEST_F(Win32WindowTest, SendMessageRunsAtOncePostMessageWaitsForTheLoop) {
    // Sent and posted messages are told apart by when they are recorded: SendMessageA has called
    // the procedure by the time it returns, while PostMessageA adds nothing until the message is
    // dispatched.
    const HWND window = Make();
    ASSERT_NE(window, nullptr);
    records.clear();
    EXPECT_EQ(SendMessageA(window, WM_USER, 21, 0), 42);
    ASSERT_EQ(records.size(), 1u);

    ASSERT_TRUE(PostMessageA(window, WM_USER, 5, 0));
    EXPECT_EQ(records.size(), 1u);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // still there after PM_NOREMOVE
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(msg.wParam, 5u);
    // Dispatching returns the procedure's result, 5 * 2.
    EXPECT_EQ(DispatchMessageA(&msg), 10);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

    // A range filter takes a later message first; a thread message has no window.
    PostMessageA(window, WM_USER + 1, 0, 0);
    PostMessageA(nullptr, WM_USER + 2, 0, 0);
    // The filter has the same lower and upper bound and so picks out the second message, while the
    // first keeps its place in the queue and is taken afterwards.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
    EXPECT_EQ(msg.hwnd, nullptr);
    // A message without a window has no procedure to call, so dispatching it does nothing and
    // gives 0.
    EXPECT_EQ(DispatchMessageA(&msg), 0);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));

    // Moves a real handle value far away from the window it names, to get one that is not null and
    // yet belongs to no window.
    const HWND stale = reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(window) + 16 * 1000);
    EXPECT_FALSE(PostMessageA(stale, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    // The result is 0 and not 2, so the procedure did not run.
    EXPECT_EQ(SendMessageA(stale, WM_USER, 1, 0), 0);
}

TEST_F(Win32WindowTest, QuitComesAfterEveryOtherMessage) {
    const HWND window = Make();
    ASSERT_NE(window, nullptr);
    PostMessageA(window, WM_USER + 1, 0, 0);
    // The quit is posted between two other messages, so plain queue order would hand it out
    // second.
    PostQuitMessage(3);
    PostMessageA(window, WM_USER + 2, 0, 0);
    // A window filter never takes WM_QUIT, which belongs to the thread.
    MSG msg;
    // The two filtered calls take the messages from before and after the quit. The third finds
    // nothing for this window, although the quit is still pending.
    ASSERT_TRUE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
    // Posted after the quit and still handed out before it, as the order below shows.
    PostMessageA(window, WM_USER + 3, 0, 0);
    const std::vector<MSG> taken = Pump();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].message, static_cast<UINT>(WM_USER + 3));
    EXPECT_EQ(taken[1].message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(taken[1].wParam, 3u);
    EXPECT_EQ(taken[1].hwnd, nullptr);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // once only
}

// ---- Window life -----------------------------------------------------------------------------------

TEST_F(Win32WindowTest, CreateSendsWmCreateAndDestroySendsWmDestroy) {
    // Make is not used here because it clears the records, and WM_CREATE would be lost with them.
    const HWND window = CreateWindowExW(0, u"VelmoraTestWindow", u"Created", kCaptionStyle, 0, 0, 300, 300,
                                        nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Handing the window to the fixture has it destroyed even if a check below ends the test
    // early.
    windows_.push_back(window);
    ExpectRecords(records, {{WM_CREATE, 0, 0}});
    SDL_Window* sdl = SdlWindowFromHwnd(window);
    ASSERT_NE(sdl, nullptr);
    EXPECT_NE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL, 0u);
    EXPECT_NE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_HIDDEN, 0u);  // created hidden without WS_VISIBLE
    // The desktop has a handle that can serve as a parent, but no SDL window stands behind it.
    EXPECT_EQ(SdlWindowFromHwnd(GetDesktopWindow()), nullptr);

    // This message is still queued when the window goes away, which sets up the check that nothing
    // is dispatched for it later.
    PostMessageA(window, WM_USER, 1, 0);
    records.clear();
    // Default processing of WM_CLOSE destroys the window.
    EXPECT_EQ(DefWindowProcA(window, WM_CLOSE, 0, 0), 0);
    // The default procedure is called directly because RecordingProc answers WM_CLOSE itself and
    // would keep the window.
    ExpectRecords(records, {{WM_DESTROY, 0, 0}});
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(SdlWindowFromHwnd(window), nullptr);
    // The handle is dead by now: destroying it again fails and sends no second WM_DESTROY.
    EXPECT_FALSE(DestroyWindow(window));
    records.clear();
    Pump();
    EXPECT_TRUE(records.empty());  // the destroyed window's posted message went with it

    // A visible window is shown at once; the same class name in any case is the class.
    const HWND shown = Make(kCaptionStyle | WS_VISIBLE, 646, 509, u"Shown", u"VELMORATESTWINDOW");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(SDL_GetWindowFlags(SdlWindowFromHwnd(shown)) & SDL_WINDOW_HIDDEN, 0u);
    // The Win32 style has to agree with SDL's own flag, since programs read visibility from the
    // style.
    EXPECT_NE(GetWindowLongA(shown, GWL_STYLE) & static_cast<LONG>(WS_VISIBLE), 0);
}

TEST_F(Win32WindowTest, ClassesAreRegisteredOnceByCaseInsensitiveName) {
    WNDCLASSEXA windowClass;
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.lpszClassName = "Velmora Class Test";
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
    // Differs from the registered name in letter case alone, which is enough to count as the same
    // class.
    windowClass.lpszClassName = "VELMORA CLASS TEST";
    EXPECT_EQ(RegisterClassExA(&windowClass), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

    // An unknown class makes the creation fail, and the last error tells this apart from other
    // failures. Clearing the records in Make does not touch it.
    EXPECT_EQ(Make(kCaptionStyle, 200, 200, u"x", u"No such class"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);

    const HWND window = Make(kCaptionStyle, 200, 200, u"x", u"velmora class test");
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(UnregisterClassA("Velmora Class Test", nullptr));  // it still has a window
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassA("Velmora Class Test", nullptr));
    // The class is gone after the first success, so a second attempt has nothing to remove.
    EXPECT_FALSE(UnregisterClassA("Velmora Class Test", nullptr));
}

// ---- Display modes and full screen ----------------------------------------------------------------

DEVMODEA Mode(DWORD width, DWORD height, DWORD bits = 32) {
    // Sets just the size, the depth and the refresh rate. The depth is a parameter so that a mode
    // of 16 bits can be put in the list.
    DEVMODEA mode;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    mode.dmBitsPerPel = bits;
    mode.dmDisplayFrequency = 60;
    return mode;
}

TEST_F(Win32WindowTest, DisplayModesComeFromSdlOrTheTestSeam) {
    DEVMODEA mode;
    // The mode list and the screen metrics have to describe the same desktop. The real size
    // depends on the driver, so the two are compared with each other and not with fixed numbers.
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(mode.dmBitsPerPel, 32u);
    EXPECT_EQ(static_cast<int>(mode.dmPelsWidth), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(static_cast<int>(mode.dmPelsHeight), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_NE(mode.dmFields & DM_PELSWIDTH, 0u);
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 0, &mode));
    EXPECT_GT(mode.dmPelsWidth, 0u);
    // There is one display, so another device name gives no modes, not even for index 0.
    EXPECT_FALSE(EnumDisplaySettingsA("\\\\.\\DISPLAY2", 0, &mode));

    // The first argument is the desktop's mode; the list is what the numbered lookups walk
    // through. Index 1 gives 1366 by 768 at 16 bits, index 2 is the last, and index 3 fails, which
    // is how a caller finds the end.
    SetDisplayModesForTesting(Mode(1920, 1080), {Mode(1280, 720), Mode(1366, 768, 16), Mode(1920, 1080)});
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_REGISTRY_SETTINGS, &mode));
    EXPECT_EQ(mode.dmPelsWidth, 1920u);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 1, &mode));
    EXPECT_EQ(mode.dmPelsWidth, 1366u);
    EXPECT_EQ(mode.dmBitsPerPel, 16u);
    EXPECT_TRUE(EnumDisplaySettingsA(nullptr, 2, &mode));
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 3, &mode));
    // These two metrics lie behind the outer sizes used in these tests: 640 + 2 * 3 = 646 and 480
    // + 23 + 2 * 3 = 509.
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 23);
    EXPECT_EQ(GetSystemMetrics(SM_CXDLGFRAME), 3);

    ClearDisplayModesForTesting();
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(static_cast<int>(mode.dmPelsWidth), GetSystemMetrics(SM_CXSCREEN));
    // The width set above must be gone, which shows that the values come from SDL again.
    EXPECT_NE(mode.dmPelsWidth, 1920u);
}

TEST_F(Win32WindowTest, PopupOfADisplayModeIsFullScreenAndMousePositionsFollowTheMode) {
    SetDisplayModesForTesting(Mode(1920, 1080), {Mode(1280, 720), Mode(1366, 768), Mode(1920, 1080)});
    // A popup has no frame, so its outer size is its client size. Here it equals a mode in the
    // list, and that match is what makes the window full screen.
    const HWND window = Make(WS_POPUP, 1366, 768);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWDEFAULT);
    SDL_Window* sdl = SdlWindowFromHwnd(window);
    // SDL's desktop full-screen value has more than one bit and includes the plain full-screen
    // bit, so the masked flags are compared with the whole value and not just with zero.
    EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP, SDL_WINDOW_FULLSCREEN_DESKTOP);
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 1366);
    EXPECT_EQ(client.bottom, 768);

    // The SDL window covers the real desktop; the procedure sees positions in the mode's pixels.
    int width = 0;
    int height = 0;
    // This is the size SDL really uses, which depends on the driver. The mouse position below is
    // derived from it.
    SDL_GetWindowSize(sdl, &width, &height);
    // Lets the window layer settle after the ShowWindow call, so that the records hold nothing but
    // the effect of the mouse motion.
    Pump(600);
    records.clear();
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SdlId(window);
    event.motion.x = width / 2;
    event.motion.y = height - 1;
    SDL_PushEvent(&event);
    Pump();
    ASSERT_EQ(records.size(), 2u);  // no WM_SIZE for SDL's size of the full-screen window
    EXPECT_EQ(records[1].message, static_cast<UINT>(WM_MOUSEMOVE));
    // The position is scaled from the SDL window to the mode. With an SDL width of 1024 the
    // middle, 512, becomes 512 * 1366 / 1024 = 683. The product is taken before the division so
    // that the integer result loses no more than a fraction.
    EXPECT_EQ(LOWORD(records[1].lParam), (width / 2) * 1366 / width);
    EXPECT_EQ(HIWORD(records[1].lParam), (height - 1) * 768 / height);

    // Back to a captioned window: frame metrics come off the outer size.
    records.clear();
    // The call returns the old style, which has gained WS_VISIBLE from the ShowWindow above. The
    // window leaves full screen with the SetWindowPos that follows.
    EXPECT_EQ(SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(kCaptionStyle)),
              static_cast<LONG>(WS_POPUP | WS_VISIBLE));
    // The frame counts again under the new style: 1286 - 6 = 1280 and 797 - 29 = 768.
    ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 20, 20, 1286, 797, SWP_SHOWWINDOW));
    EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN, 0u);
    SDL_GetWindowSize(sdl, &width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 768);
    // The window was active all along, so there is a size message but no activation.
    ExpectRecords(records, {{WM_SIZE, SIZE_RESTORED, MAKELPARAM(1280, 768)}});

    // A popup of no mode's size is an ordinary borderless window.
    const HWND popup = Make(WS_POPUP, 800, 600);
    // 800 by 600 is not in the list set above. Without that match the popup keeps its own size and
    // just lacks a frame.
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(SDL_GetWindowFlags(SdlWindowFromHwnd(popup)) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_NE(SDL_GetWindowFlags(SdlWindowFromHwnd(popup)) & SDL_WINDOW_BORDERLESS, 0u);
}

// ---- Finding windows, in this process and from another ---------------------------------------------

// A class of this test process alone (test programs may run side by side).
std::string RegisterOwnClass(const std::string& stem) {
    static std::string name;  // the record must outlive the registration
    // There is a single stored name, so a second call overwrites the text behind the first class.
    // Tests unregister their class before another one is set up.
    name = stem + std::to_string(getpid());
    WNDCLASSEXA windowClass;
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.lpszClassName = name.c_str();
    // An empty string reports the failure, and the callers assert that it is not empty.
    return RegisterClassExA(&windowClass) != 0 ? name : std::string();
}

// Widens byte by byte, which is right for ASCII and would garble anything beyond it.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TEST_F(Win32WindowTest, FindWindowFindsThisProcessesWindowsByClassAndTitle) {
    const std::string className = RegisterOwnClass("VelmoraLocal");
    ASSERT_FALSE(className.empty());
    const HWND window = Make(kCaptionStyle, 300, 300, u"Caf\u00e9 Title", Wide(className).c_str());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(FindWindowA(Lower(className).c_str(), nullptr), window);
    // The title holds a small e with an acute accent, and this query the capital, which is a
    // different byte pair. The two queries after it change just ASCII letters, so they match.
    EXPECT_EQ(FindWindowA(className.c_str(), "CAF\xC3\x89 TITLE"), nullptr);  // only ASCII letters fold case
    EXPECT_EQ(FindWindowA(className.c_str(), "CAF\xC3\xA9 TITLE"), window);
    // With no class given, the title alone decides.
    EXPECT_EQ(FindWindowA(nullptr, "caf\xC3\xA9 title"), window);
    const std::uint64_t start = NowMs();
    EXPECT_EQ(FindWindowA(className.c_str(), "Other"), nullptr);
    // The short limit shows that the lookup ended within this process and did not wait for an
    // answer from another.
    EXPECT_LT(NowMs() - start, 100u);  // this process owns the class: nobody else to ask
    EXPECT_TRUE(SetForegroundWindow(window));
    // The window was not active before, so bringing it to the front sends one activation.
    ExpectRecords(SentRecords(), {{WM_ACTIVATEAPP, 1, 0}});
    DestroyWindow(window);
    // The class can go only after its last window, hence the DestroyWindow before it.
    EXPECT_TRUE(UnregisterClassA(className.c_str(), nullptr));
}

// Polls instead of blocking so that this process can take messages while the child runs. With
// `pumping` set, a child that waits for an answer from this process gets one; without it, a test
// shows that the child needs none. The result is the exit code, 128 after a death by signal, or -1
// on a timeout.
int WaitForChild(pid_t pid, int timeoutMs, bool pumping) {
    const std::uint64_t end = NowMs() + static_cast<std::uint64_t>(timeoutMs);
    while (NowMs() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        if (pumping) Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A child that hangs is killed and then waited for, so that it neither outlives the test nor
    // stays behind as a zombie.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

TEST_F(Win32WindowTest, SecondProcessFindsTheWindowAndRaisesItThroughTheOwnersLoop) {
    const std::string className = RegisterOwnClass("VelmoraRemote");
    ASSERT_FALSE(className.empty());
    const HWND window = Make(kCaptionStyle, 300, 300, u"Remote Title", Wide(className).c_str());
    ASSERT_NE(window, nullptr);
    records.clear();

    // The owner is busy (does not pump) while the second copy runs: it still exits at once.
    const std::uint64_t start = NowMs();
    // The child looks up the class, asks for the window to be raised and exits, all while this
    // process takes no messages. Exit code 0 means that both calls succeeded for it.
    const pid_t raiser = StartChild("raise:" + className);
    ASSERT_GT(raiser, 0);
    EXPECT_EQ(WaitForChild(raiser, 3000, false), 0);
    EXPECT_LT(NowMs() - start, 1000u);
    // The request has reached this process at most as something to pick up later; the procedure
    // has not been called.
    EXPECT_TRUE(records.empty());
    // The owner's next PeekMessage carries the request out: the window is raised and activated.
    Pump(50);
    ExpectRecords(SentRecords(), {{WM_ACTIVATEAPP, 1, 0}});

    // A title is checked by the owner, which answers from its loop.
    const pid_t finder = StartChild("title:" + className + ":remote title");
    // The title is given in lower case while the window has capitals, so this also checks that
    // letter case is ignored between processes.
    ASSERT_GT(finder, 0);
    // This wait has to pump. The child compares titles by asking this process, and the answer
    // comes from its message loop.
    EXPECT_EQ(WaitForChild(finder, 3000, true), 0);

    // No process has a class of this name, so the child must get a plain "not found" without any
    // owner to answer it.
    const pid_t absent = StartChild("absent:VelmoraNobody" + std::to_string(getpid()));
    ASSERT_GT(absent, 0);
    EXPECT_EQ(WaitForChild(absent, 3000, false), 0);

    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassA(className.c_str(), nullptr));
}

TEST_F(Win32WindowTest, WithoutAVideoDriverCallsFailInsteadOfCrashing) {
    // SDL cannot start its video part with a driver that does not exist. The child returns 0 only
    // if each call reported failure properly; a crash would come back as 128 and a hang as -1.
    const pid_t child = StartChild("nosdl", "no-such-driver");
    ASSERT_GT(child, 0);
    EXPECT_EQ(WaitForChild(child, 5000, false), 0);
}

}  // namespace
