/*
 * Checks the parts of the Win32 layer that stand on the operating system: named events, shell
 * folders, module and machine data, and locks. The event test forks children to see whether a name
 * is visible across processes, with the answer passed back as an exit code. The folder test steers
 * the result through XDG environment variables, which are shared by the whole process, and puts
 * the data variable back at the end. Paths returned by the layer are expected in Windows spelling,
 * so expected values are converted before they are compared.
 */
#include "platform/win32_system.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/win32_files.h"
#include "tests/support/test_environment.h"

namespace {

// Whether a child process can create the event: its exit code is 0 when it was first.
int CreateEventInChild(const char* name) {
    const pid_t child = fork();
    if (child == 0) {
        HANDLE event = CreateEventA(nullptr, FALSE, FALSE, name);
        // A name already in use still yields a handle; the last error is what tells the first
        // creator from a later one.
        const bool first = event != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
        // _exit ends the child without running the exit handlers or flushing the buffers it
        // inherited from the test program.
        _exit(first ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child that died from a signal gives -1, which matches neither answer.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(NamedEvent, TheFirstOwnerHoldsTheNameUntilItClosesIt) {
    // The process id keeps test programs that run side by side from sharing the name.
    const std::string name = "Global\\test-event-" + std::to_string(getpid());
    HANDLE owner = CreateEventA(nullptr, FALSE, FALSE, name.c_str());
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    HANDLE second = CreateEventA(nullptr, FALSE, FALSE, name.c_str());
    // The second handle is valid although the name is taken, so it has to be closed like the
    // first.
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(CreateEventInChild(name.c_str()), 1);  // another process sees it too
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_EQ(CreateEventInChild(name.c_str()), 1);  // closing a non-owner frees nothing

    EXPECT_TRUE(CloseHandle(owner));
    // Once the owner has closed its handle the name is free, and the child becomes the first
    // creator.
    EXPECT_EQ(CreateEventInChild(name.c_str()), 0);
    EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, nullptr), nullptr);
}

TEST(KnownFolders, FollowTheXdgVariables) {
    testing_support::TempDir home;
    const std::string previousData = std::getenv("XDG_DATA_HOME");
    // The trailing slash is deliberate input: the path returned is expected without it.
    setenv("XDG_DATA_HOME", (home.Str() + "/data/").c_str(), 1);
    setenv("XDG_DESKTOP_DIR", (home.Str() + "/desk").c_str(), 1);

    char16_t path[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    std::string expected = home.Str() + "/data";
    for (char& c : expected) {
        if (c == '/') c = '\\';
    }
    EXPECT_EQ(WideToUtf8(path), expected);
    // Without the create flag the folder is just named, and nothing exists at that path yet.
    EXPECT_EQ(GetFileAttributesW(path), FILE_ATTRIBUTE_NORMAL == 0 ? 0 : INVALID_FILE_ATTRIBUTES);

    // With the create flag the desktop folder is made on the way, so the attribute check below
    // finds a directory.
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    EXPECT_EQ(GetFileAttributesW(path), FILE_ATTRIBUTE_DIRECTORY);
    // A folder number outside the supported set is an argument error, not an empty path.
    EXPECT_EQ(SHGetFolderPathW(nullptr, 0x0005, nullptr, 0, path), E_INVALIDARG);

    // A relative value is ignored, as the XDG rules say.
    setenv("XDG_DATA_HOME", "relative/path", 1);
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_OK);
    // With the relative value ignored, the path falls back to the default folder below the home
    // folder.
    EXPECT_NE(WideToUtf8(path).find("\\.local\\share"), std::string::npos);
    setenv("XDG_DATA_HOME", previousData.c_str(), 1);
}

TEST(ModuleAndMachine, ReportTheExecutableAndTheProcessors) {
    char path[1024] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(length, 0u);
    // The returned length leaves out the terminator and can be used directly to build the string.
    const std::string text(path, length);
    EXPECT_EQ(text.find('/'), std::string::npos);
    EXPECT_NE(text.find("test_platform"), std::string::npos);

    char tiny[5] = {};
    // Five bytes hold four characters and the terminator: a name that is too long is cut, still
    // terminated, and reported with the length that fitted.
    EXPECT_EQ(GetModuleFileNameA(nullptr, tiny, sizeof tiny), 4u);
    EXPECT_EQ(tiny[4], '\0');

    SYSTEM_INFO info;
    GetSystemInfo(&info);
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
    EXPECT_GT(info.dwPageSize, 0u);
}

TEST(CriticalSectionPrimitive, IsRecursive) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    // The thread already owns the section, so a lock that is not recursive would fail here. Each
    // entry needs a leave of its own, hence the two below.
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    DeleteCriticalSection(&section);
    volatile LONG counter = 0;
    // Both calls return the value after the change, not the one before.
    EXPECT_EQ(InterlockedIncrement(&counter), 1);
    EXPECT_EQ(InterlockedDecrement(&counter), 0);
}
