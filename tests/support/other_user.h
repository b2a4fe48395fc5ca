#pragma once
// A throw-away user account for the tests that attack a session as another user of the machine
// would. It is made with useradd where the test runs as root (as CI does) and removed with
// userdel when the object goes; the tests skip, saying why, where none can be made.
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace vn::test {

class OtherUser {
  public:
    // A new account; null, with the reason in *whyNot, where none can be made.
    static std::unique_ptr<OtherUser> create(std::string* whyNot);
    ~OtherUser();
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    const std::string& name() const { return name_; }
    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }

    // A program with its arguments, run as this user with exactly the environment given.
    struct Command {
        std::string program;
        std::vector<std::string> args;
    };
    Command command(const std::string& program, const std::vector<std::string>& args,
                    const std::vector<std::string>& env = {}) const;

    // Runs the command to its end: its exit status and what it printed (output and errors).
    struct Result {
        int status;
        std::string output;
    };
    Result run(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env = {}) const;

  private:
    OtherUser(std::string name, uid_t uid, gid_t gid)
        : name_(std::move(name)), uid_(uid), gid_(gid) {}
    std::string name_;
    uid_t uid_;
    gid_t gid_;
};

// The attacker program of the tests (tests/support/attacker.cpp), built beside them.
std::string attackerProgram();

}  // namespace vn::test
