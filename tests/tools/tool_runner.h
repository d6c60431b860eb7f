// Runs one of the built tool programs as its own process and collects what it wrote to its
// standard error.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/test_environment.h"

namespace tools_test {

struct SToolResult {
    int exitCode = -1;  // -1 when the program did not exit normally
    std::string errors;
};

inline SToolResult RunTool(const std::string& tool, const std::vector<std::string>& arguments) {
    const std::string program = testing_support::BinaryPath(tool).string();
    testing_support::TempDir logs;
    const std::string errorFile = (logs.Path() / "stderr.txt").string();
    const pid_t child = fork();
    if (child == 0) {
        const int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_WRONLY);
        if (err >= 0) dup2(err, 2);
        if (null >= 0) dup2(null, 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    SToolResult result;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.errors = testing_support::ReadFile(errorFile);
    return result;
}

}  // namespace tools_test
