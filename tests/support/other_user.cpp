/*
 * Creates a temporary system account, runs programs under it and deletes it again, all by starting
 * system tools as child processes. create checks for root and the tools, adds the account and
 * looks up its ids; the object it returns then owns the account until its destructor removes it.
 * command only composes a runuser call, and run hands that to runProgram, which also carries the
 * account tools, so every child's output and exit status are collected in the same way.
 */
#include "tests/support/other_user.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/support/test_session.h"

namespace vn::test {
namespace {

// Full paths, because execv does not search PATH.
const char* const kRunUser = "/usr/sbin/runuser";
const char* const kUserAdd = "/usr/sbin/useradd";
const char* const kUserDel = "/usr/sbin/userdel";

// Runs a program to its end; its exit status (128 + signal when killed) and its output.
OtherUser::Result runProgram(const std::string& program, const std::vector<std::string>& args) {
    int out[2];
    // Both pipe ends close by themselves at exec, but the copies dup2 makes do not inherit that
    // flag, so the program keeps its output and error streams.
    if (pipe2(out, O_CLOEXEC) != 0) return {-1, "no pipe"};
    // These pointers refer to the caller's strings, which stay alive through the call; execv needs
    // the null at the end.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int nothing =
            open("/dev/null", O_RDONLY);  // commands that wait for input end at once
        dup2(nothing, 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied
        // from the test process, and 127 is the shell's status for a command not found.
        _exit(127);
    }
    // The parent must give up its write end, or the read loop would never see the end of the
    // output.
    close(out[1]);
    std::string output;
    char buffer[4096];
    // Output is drained before waitpid; a child that filled the pipe would otherwise block while
    // the parent waited for it.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by signal 9 gives 128 + 9 = 137.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return {code, output};
}

// useradd and userdel refuse while another of them holds the account files: they are tried
// again for a while (other test processes add their users at the same time).
OtherUser::Result runAccountTool(const char* tool, const std::vector<std::string>& args) {
    OtherUser::Result result{};
    for (int attempt = 0; attempt < 200; ++attempt) {
        result = runProgram(tool, args);
        // Only a failure that mentions a lock is worth another try. With 200 tries and 20 ms
        // pauses, the waiting adds up to about 4 seconds before the last failure is returned.
        if (result.status == 0 || result.output.find("lock") == std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return result;
}

}  // namespace

std::unique_ptr<OtherUser> OtherUser::create(std::string* whyNot) {
    if (geteuid() != 0) {
        *whyNot = "a second user can only be made by root";
        return nullptr;
    }
    for (const char* tool : {kRunUser, kUserAdd, kUserDel}) {
        if (access(tool, X_OK) != 0) {
            *whyNot = std::string(tool) + " is missing";
            return nullptr;
        }
    }
    static std::atomic<int> counter{0};
    // The process id separates test processes running at once and the counter separates users
    // within one: process 4321 makes vnt4321x0, then vnt4321x1.
    const std::string name = "vnt" + std::to_string(getpid()) + "x" + std::to_string(counter++);
    const Result added = runAccountTool(
        kUserAdd, {"--no-create-home", "--no-user-group", "--shell", "/usr/sbin/nologin", name});
    if (added.status != 0) {
        *whyNot = "useradd failed: " + added.output;
        return nullptr;
    }
    const passwd* entry = getpwnam(name.c_str());
    if (!entry) {
        // No object exists yet whose destructor would remove the account, so it is removed here.
        runAccountTool(kUserDel, {name});
        *whyNot = "the new user " + name + " cannot be found";
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it. The ids are copied at once
    // because getpwnam's entry may be overwritten by a later call.
    return std::unique_ptr<OtherUser>(new OtherUser(name, entry->pw_uid, entry->pw_gid));
}

// Forced, so that the account goes even if it still counts as logged in; a failure is ignored, as
// a destructor has nobody to report it to.
OtherUser::~OtherUser() { runAccountTool(kUserDel, {"--force", name_}); }

OtherUser::Command OtherUser::command(const std::string& program,
                                      const std::vector<std::string>& args,
                                      const std::vector<std::string>& env) const {
    // env -i starts from an empty environment and takes NAME=VALUE words up to the first other
    // word, so the variables must precede the program: env -i A=1 /bin/ls.
    Command c{kRunUser, {"-u", name_, "--", "/usr/bin/env", "-i"}};
    c.args.insert(c.args.end(), env.begin(), env.end());
    c.args.push_back(program);
    c.args.insert(c.args.end(), args.begin(), args.end());
    return c;
}

OtherUser::Result OtherUser::run(const std::string& program, const std::vector<std::string>& args,
                                 const std::vector<std::string>& env) const {
    const Command c = command(program, args, env);
    return runProgram(c.program, c.args);
}

std::string attackerProgram() { return binDir() + "/vn_attacker"; }

}  // namespace vn::test
