// The other user of the attack tests: it tries what a hostile user of the same machine would
// try against a session, and prints one line per try. It links nothing of the system.
//   create PATH...       creates each file exclusively: "PATH created" or "PATH refused ERR"
//   mkdir PATH MODE      makes a folder with that octal mode: "made" or "refused ERR"
//   read PATH            opens the file for reading: "read" or "refused ERR"
//   bind PATH            binds a datagram socket there ("@NAME": abstract): "bound" or "refused
//   ERR" flood PATH COUNT     sends COUNT datagrams there: "sent N refused M" link TARGET PATH
//   makes PATH a symbolic link to TARGET: "linked" or "refused ERR" hold PATH            opens
//   (creating it 0644 when it can) and locks the file, says "held" or
//                        "refused ERR", and keeps the lock until standard input ends
//   wait                 waits until standard input ends (keeps what the other commands made)
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string refused(int error) {
    const char* name = strerrorname_np(error);
    return std::string("refused ") + (name ? name : std::to_string(error).c_str());
}

void waitForEnd() {
    char buffer[64];
    while (read(0, buffer, sizeof buffer) > 0) {
    }
}

socklen_t address(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const bool abstract = !path.empty() && path[0] == '@';
    const std::size_t length = std::min(path.size(), sizeof(addr.sun_path) - 1);
    std::memcpy(addr.sun_path, path.data(), length);
    if (abstract) addr.sun_path[0] = '\0';
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length + (abstract ? 0 : 1));
}

int bindSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un addr;
    const socklen_t length = address(path, addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0) {
        say(refused(errno));
        return 1;
    }
    say("bound");
    waitForEnd();
    return 0;
}

int flood(const std::string& path, long count) {
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_un addr;
    const socklen_t length = address(path, addr);
    long sent = 0, refusedCount = 0;
    const char byte = 1;
    for (long i = 0; i < count; ++i) {
        if (sendto(fd, &byte, 1, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&addr), length) == 1)
            ++sent;
        else
            ++refusedCount;
    }
    say("sent " + std::to_string(sent) + " refused " + std::to_string(refusedCount));
    return 0;
}

int hold(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0644);
    if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        say(refused(errno));
        return 1;
    }
    say("held");
    waitForEnd();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string command = argv[1];
    umask(0);
    if (command == "create") {
        for (int i = 2; i < argc; ++i) {
            const int fd = open(argv[i], O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
            say(std::string(argv[i]) + (fd >= 0 ? " created" : " " + refused(errno)));
        }
        return 0;
    }
    if (command == "mkdir" && argc == 4) {
        const mode_t mode = static_cast<mode_t>(std::strtoul(argv[3], nullptr, 8));
        say(mkdir(argv[2], mode) == 0 && chmod(argv[2], mode) == 0 ? "made" : refused(errno));
        return 0;
    }
    if (command == "read" && argc == 3) {
        say(open(argv[2], O_RDONLY) >= 0 ? "read" : refused(errno));
        return 0;
    }
    if (command == "bind" && argc == 3) return bindSocket(argv[2]);
    if (command == "flood" && argc == 4) return flood(argv[2], std::atol(argv[3]));
    if (command == "link" && argc == 4) {
        say(symlink(argv[2], argv[3]) == 0 ? "linked" : refused(errno));
        return 0;
    }
    if (command == "hold" && argc == 3) return hold(argv[2]);
    if (command == "wait") {
        waitForEnd();
        return 0;
    }
    return 2;
}
