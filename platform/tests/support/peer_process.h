#pragma once
// Runs the test peer program as a child process with pipes on its standard input and output.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/test_session.h"

namespace vn::platform::test {

class PeerProcess {
  public:
    // The test peer program of the build, with these arguments.
    explicit PeerProcess(const std::vector<std::string>& args)
        : PeerProcess(vn::test::binDir() + "/vn_platform_peer", args) {}

    // Any program; env replaces the environment when given, and the child's standard error
    // goes to errorsPath when one is named.
    PeerProcess(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::string>* env = nullptr, const std::string& errorsPath = {}) {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        if (env) {
            for (const std::string& e : *env) envp.push_back(const_cast<char*>(e.c_str()));
            envp.push_back(nullptr);
        }
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        const int err = errorsPath.empty() ? -1
                                           : open(errorsPath.c_str(),
                                                  O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            if (err >= 0) dup2(err, 2);
            if (env)
                execve(program.c_str(), argv.data(), envp.data());
            else
                execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        if (err >= 0) close(err);
        toChild_ = in[1];
        fromChild_ = fdopen(out[0], "r");
    }
    ~PeerProcess() {
        closeInput();
        if (fromChild_) fclose(fromChild_);
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            wait();
        }
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    pid_t pid() const { return pid_; }

    // The next line the peer printed, without its end; empty when it ended.
    std::string readLine() {
        char buffer[256];
        if (!fromChild_ || !std::fgets(buffer, sizeof buffer, fromChild_)) return {};
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        return line;
    }

    void closeInput() {
        if (toChild_ >= 0) close(toChild_);
        toChild_ = -1;
    }

    void killHard() {
        if (pid_ > 0) kill(pid_, SIGKILL);
    }

    // The exit status of the peer (waits for it).
    int wait() {
        int status = 0;
        if (pid_ > 0 && !reaped_) {
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            reaped_ = true;
            status_ = status;
        }
        return status_;
    }

  protected:
    // What the child prints, for readers of other line formats.
    FILE* output() const { return fromChild_; }

  private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    FILE* fromChild_ = nullptr;
    bool reaped_ = false;
    int status_ = 0;
};

}  // namespace vn::platform::test
