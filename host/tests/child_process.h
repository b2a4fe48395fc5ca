#pragma once
// A program started by a system test, with its standard input on a pipe and its standard
// output and error together on another. Output lines are collected by a reader thread, so the
// child never blocks on a full pipe; once wait has seen the child end, every line it wrote is
// there.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vn::test {

class ChildProcess {
  public:
    // Starts program with args; env adds to (or, with an empty value, removes from) the
    // environment of this process.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }

    void send(const std::string& line);
    // Sends a line and waits for the first later line starting with prefix: the answer.
    std::optional<std::string> ask(const std::string& line, const std::string& prefix,
                                   std::chrono::milliseconds timeout);
    // Waits for an output line (from index `from` on) that satisfies match; the line or nothing.
    std::optional<std::string> waitForLine(const std::function<bool(const std::string&)>& match,
                                           std::chrono::milliseconds timeout, std::size_t from = 0);
    // Waits for a line starting with prefix.
    std::optional<std::string> waitFor(const std::string& prefix, std::chrono::milliseconds timeout,
                                       std::size_t from = 0);
    std::vector<std::string> lines() const;
    // Every line so far, each ended by a newline (for failure messages).
    std::string output() const;
    std::size_t lineCount() const;

    void signal(int sig);
    // Waits for the end, and then, within the same bound, for the output's end (a process that
    // inherited the pipe may still write); the exit status (128 + signal when killed), nothing
    // on timeout.
    std::optional<int> wait(std::chrono::milliseconds timeout);

  private:
    void readOutput();
    // Waits for the end only; true once the status is known.
    bool reap(std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    int stdinFd_ = -1;
    int stdoutFd_ = -1;
    std::optional<int> status_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    bool outputEnded_ = false;  // the pipe's end was read
    std::thread reader_;
};

}  // namespace vn::test
