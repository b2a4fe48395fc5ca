/*
 * Runs a program over two pipes with two threads at work: the owner's thread starts it, writes to
 * it and reaps it, while a reader thread cuts its output into lines. The lines and the
 * end-of-output flag pass between them under mutex_, and changed_ wakes whoever waits for them.
 * The exit status is kept outside the mutex because the reader never touches it, so calls that use
 * it belong on one thread.
 */
#include "host/tests/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace vn::test {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env) {
    // Everything the child needs is built before fork: nothing allocates after it.
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq) vars[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
    }
    for (const auto& [k, v] : env) {
        if (v.empty())
            vars.erase(k);
        else
            vars[k] = v;
    }
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : vars) envStrings.push_back(k + "=" + v);
    // Pointers are taken only once envStrings is complete, because a growing vector may move its
    // strings.
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        // The copies made by dup2 lack close-on-exec, so they survive execve while the original
        // pipe ends close; a child that kept in[1] would never see its input end.
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        setpgid(0, 0);
        execve(program.c_str(), argv.data(), envp.data());
        // Reached only when execve fails: _exit skips the exit handlers and stdio buffers copied
        // from the parent, and wait then reports 127.
        _exit(127);
    }
    // The reader sees the end of output only after every write end is closed, this process's copy
    // included.
    close(in[0]);
    close(out[1]);
    stdinFd_ = in[1];
    stdoutFd_ = out[0];
    ::signal(SIGPIPE, SIG_IGN);
    if (pid_ < 0) return;
    reader_ = std::thread([this] { readOutput(); });
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        reap(std::chrono::seconds(30));
    }
    // The end of its input also ends what the child left running on it (as runuser leaves its
    // command), so that the output pipe closes.
    if (stdinFd_ >= 0) close(stdinFd_);
    // The reader still uses stdoutFd_, so it is joined before that is closed.
    if (reader_.joinable()) reader_.join();
    if (stdoutFd_ >= 0) close(stdoutFd_);
}

void ChildProcess::readOutput() {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(stdoutFd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Locked only after read returns, so a silent child doesn't hold up callers that want the
        // lines.
        std::lock_guard<std::mutex> lock(mutex_);
        if (n <= 0) {
            if (!pending.empty()) lines_.push_back(pending);  // a last line without its end
            outputEnded_ = true;
            changed_.notify_all();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        // A read can stop mid-line: given ab, a newline and cd, ab is stored and cd waits in
        // pending for the rest.
        for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
            lines_.push_back(pending.substr(0, eol));
            pending.erase(0, eol + 1);
        }
        changed_.notify_all();
    }
}

void ChildProcess::send(const std::string& line) {
    const std::string text = line + "\n";
    if (stdinFd_ >= 0) {
        const ssize_t n = write(stdinFd_, text.data(), text.size());
        (void)n;
    }
}

// match runs with mutex_ held, so it must not call lines, output or lineCount, which would lock it
// again.
std::optional<std::string> ChildProcess::waitForLine(
    const std::function<bool(const std::string&)>& match, std::chrono::milliseconds timeout,
    std::size_t from) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (std::size_t i = from;;) {
        for (; i < lines_.size(); ++i)
            if (match(lines_[i])) return lines_[i];
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
            for (; i < lines_.size(); ++i)
                if (match(lines_[i])) return lines_[i];
            return std::nullopt;
        }
    }
}

std::optional<std::string> ChildProcess::waitFor(const std::string& prefix,
                                                 std::chrono::milliseconds timeout,
                                                 std::size_t from) {
    return waitForLine([&](const std::string& l) { return l.rfind(prefix, 0) == 0; }, timeout,
                       from);
}

std::string ChildProcess::output() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string all;
    for (const std::string& l : lines_) all += l + "\n";
    return all;
}

std::optional<std::string> ChildProcess::ask(const std::string& line, const std::string& prefix,
                                             std::chrono::milliseconds timeout) {
    // Counted before sending, so a quick answer isn't missed and older lines don't match: with one
    // line already there, the search starts at index 1.
    const std::size_t from = lineCount();
    send(line);
    return waitFor(prefix, timeout, from);
}

std::vector<std::string> ChildProcess::lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

std::size_t ChildProcess::lineCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_.size();
}

void ChildProcess::signal(int sig) {
    // Once the child is reaped its pid may belong to another process, so nothing is sent after
    // status_ is set.
    if (pid_ > 0 && !status_) kill(pid_, sig);
}

bool ChildProcess::reap(std::chrono::milliseconds timeout) {
    if (status_ || pid_ <= 0) return status_.has_value();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int raw = 0;
        const pid_t r = waitpid(pid_, &raw, WNOHANG);
        if (r == pid_) {
            // A child killed by SIGKILL, signal 9, gives 137.
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            return true;
        }
        if (r < 0 || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
    // Taken before reap so that both waits share one timeout; if the output stays open past it,
    // the status is still returned.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    if (!reap(timeout)) return std::nullopt;
    // What it wrote before it ended may still be on its way through the pipe.
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_until(lock, deadline, [this] { return outputEnded_; });
    return status_;
}

}  // namespace vn::test
