/*
 * Starts programs with fork and execve and gathers their output, in two ways. The one-shot run
 * feeds the child through pipes, or a pseudo-terminal, and polls its streams in one loop until
 * both output pipes close or the deadline passes, then reaps it. The long-running form sends
 * output to two files, so nobody has to drain a pipe while the test works, and later calls simply
 * read those files again. There the stored process id is the shared state: stopping sets it to -1,
 * which turns the destructor into a no-op.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace tollvane::test {
namespace {

// Resets the caller's variable to -1, so closing the same descriptor again does nothing.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A pipe or terminal may accept only part of the text, so this loops from where the last write
// ended. An interrupted write is retried; on another failure the rest is dropped without a report.
void write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

ChildResult run_child(const std::filesystem::path& program, const ChildRun& run) {
    ChildResult result;
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return result;
    int master = -1;
    std::string slave_name;
    if (run.terminal) {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return result;
        slave_name = ::ptsname(master);
    }

    // The pointer arrays refer into these strings, which must stay alive and unresized until
    // execve. Everything is built before fork, so the child needs no allocation. The program path
    // is also argv[0], and execve does no PATH search.
    std::vector<std::string> argv_text = {program.string()};
    argv_text.insert(argv_text.end(), run.args.begin(), run.args.end());
    std::vector<char*> argv;
    for (std::string& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = run.env;
    std::vector<char*> envp;
    for (std::string& entry : env_text) envp.push_back(entry.data());
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only a session leader without a terminal can gain a controlling one, so setsid has to
        // come before the open.
        if (run.terminal) {
            ::setsid();
            const int slave = ::open(slave_name.c_str(), O_RDWR);  // becomes the controlling terminal
            if (slave < 0) ::_exit(126);
            ::dup2(slave, 0);
        } else {
            ::dup2(in[0], 0);
        }
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // Drops the inherited pipe ends too. If the child kept its copy of in[1], it would never
        // see the end of its own standard input.
        for (int fd = 3; fd < 1024; ++fd) ::close(fd);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // The parent must let go of the child's ends: while it held a write end itself, reading out or
    // err would never report end of file.
    close_fd(in[0]);
    close_fd(out[1]);
    close_fd(err[1]);
    if (!run.terminal) write_all(in[1], run.input);
    close_fd(in[1]);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(run.timeout_ms);
    std::size_t answered = 0;
    std::size_t searched_from = 0;
    int out_fd = out[0];
    int err_fd = err[0];
    int master_fd = master;
    // Only the two output pipes keep the loop going; an open terminal does not.
    while (out_fd >= 0 || err_fd >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            result.timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        // poll skips negative descriptors and leaves their revents at 0, so a closed stream keeps
        // its slot and the index still tells which stream it is.
        pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {master_fd, POLLIN, 0}};
        // Waiting at most 200 ms lets the answer step below run again without new output. If two
        // prompts arrive in one read, the second answer goes out on the next pass.
        if (::poll(fds, 3, static_cast<int>(std::min<long long>(left, 200))) < 0 && errno != EINTR) break;
        char buffer[4096];
        for (int i = 0; i < 3; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (i == 2) {
                if (n > 0) result.terminal.append(buffer, static_cast<std::size_t>(n));
                if (n <= 0) master_fd = -1;  // the child let go of its terminal
                continue;
            }
            if (n <= 0) {
                ::close(fds[i].fd);
                (i == 0 ? out_fd : err_fd) = -1;
                continue;
            }
            (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
        }
        // The next answer once its prompt has appeared since the previous one.
        if (answered < run.answers.size()) {
            // Searching starts behind the previous prompt, so a repeated prompt needs a new
            // occurrence: with a 10-character prompt found at 0, the next search begins at 10.
            // Answers are sent exactly as given, with no line end added.
            const std::size_t at = result.err.find(run.answers[answered].first, searched_from);
            if (at != std::string::npos) {
                write_all(master, run.answers[answered].second);
                searched_from = at + run.answers[answered].first.size();
                ++answered;
            }
        }
    }
    close_fd(out_fd);
    close_fd(err_fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (master >= 0) {
        // What the terminal still holds: the echo of the last answers.
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        char buffer[4096];
        ssize_t n;
        // Non-blocking mode makes this loop end once nothing is left, instead of waiting for more.
        while ((n = ::read(master, buffer, sizeof buffer)) > 0)
            result.terminal.append(buffer, static_cast<std::size_t>(n));
        ::close(master);
    }
    // A child killed by a signal keeps -1. 126 can mean that the terminal could not be opened, 127
    // that execve failed.
    if (!result.timed_out && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    return result;
}

namespace {

// A file that cannot be opened yields an empty string.
std::string file_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// The folder must already exist, as O_CREAT makes only the file; if an open fails, the child exits
// with 126. If fork fails, pid_ stays -1 and the other methods treat the child as not running.
RunningChild::RunningChild(const std::filesystem::path& program, const ChildRun& run,
                           const std::filesystem::path& folder)
    : out_file_(folder / "child.out"), err_file_(folder / "child.err") {
    std::vector<std::string> argv_text = {program.string()};
    argv_text.insert(argv_text.end(), run.args.begin(), run.args.end());
    std::vector<char*> argv;
    for (std::string& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = run.env;
    std::vector<char*> envp;
    for (std::string& entry : env_text) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string out_name = out_file_.string();
    const std::string err_name = err_file_.string();
    pid_ = ::fork();
    if (pid_ == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        for (int fd = 3; fd < 1024; ++fd) ::close(fd);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
}

RunningChild::~RunningChild() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

std::string RunningChild::out() const { return file_text(out_file_); }
std::string RunningChild::err() const { return file_text(err_file_); }

// Rereads the whole file every 20 ms, so text written in several pieces is still found. With a
// timeout of 0 it returns false without looking.
bool RunningChild::wait_for_out(const std::string& text, int timeout_ms) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (out().find(text) != std::string::npos) return true;
        if (pid_ <= 0 || ::waitpid(pid_, nullptr, WNOHANG) != 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

ChildResult RunningChild::stop(int timeout_ms) {
    ChildResult result;
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        int status = 0;
        pid_t ended = 0;
        // WNOHANG returns 0 while the child still runs, so leaving the loop with 0 means the
        // deadline passed.
        while ((ended = ::waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (ended == 0) {
            result.timed_out = true;
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        } else if (WIFEXITED(status)) {
            result.exit_code = WEXITSTATUS(status);
        }
        pid_ = -1;
    }
    // Read only after the wait, so output written during shutdown is included. A second call
    // returns the same files with exit code -1.
    result.out = out();
    result.err = err();
    return result;
}

}  // namespace tollvane::test
