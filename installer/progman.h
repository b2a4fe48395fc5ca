#pragma once
// TProgMan: makes the product's menu group. It builds the group commands ("[CreateGroup(..)]",
// "[ShowGroup(..)]", "[AddItem(..)]") and hands each to a transport: on this desktop the XDG
// transport, which writes the group as a menu directory, one desktop entry per item and a
// merged menu file; in tests a recording one.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vn::installer {

enum TActivateType { activateNormalSize, activateAndIconize, activateMaximize, iconizeNoActivate };

// The show code a group is shown with: 1, 2, 3 or 7.
int ShowCode(TActivateType type);

// One group command: its exact text and its parameters as the receiver reads them.
struct GroupCommand {
    enum Kind { CreateGroup, ShowGroup, AddItem };
    Kind kind;
    std::string text;                 // ends in CR LF
    std::vector<std::string> params;  // CreateGroup: name; ShowGroup: name, code;
                                      // AddItem: command line, then the name, then the icon
    bool terminal = false;            // AddItem: the command runs in a terminal
};

// Where the group commands go. Execute answers whether the command was carried out.
class GroupTransport {
  public:
    virtual ~GroupTransport() = default;
    virtual bool Open() = 0;
    virtual bool Execute(const GroupCommand& command) = 0;
    virtual void Close() = 0;
};

class TProgMan {
  public:
    explicit TProgMan(std::unique_ptr<GroupTransport> transport);
    ~TProgMan();

    std::function<void(TProgMan*)> OnGroupError;
    std::function<void(TProgMan*)> OnItemError;
    std::string programGroup;
    std::vector<std::string>& programItems() { return programItems_; }
    const std::vector<std::string>& programItems() const { return programItems_; }
    void setProgramItems(const std::vector<std::string>& items) { programItems_ = items; }
    TActivateType ShowGroup = activateNormalSize;
    // Item command lines whose programs run in a terminal (the host is a console program).
    std::vector<std::string> TerminalCommands;

    GroupTransport& Transport() { return *transport_; }

    // Opens the transport, creates and shows the group, adds one item per line, closes.
    // Failures are told only through OnGroupError and OnItemError.
    void MakeGroup();

    // Cuts an item line at its first two commas; the rest stays in the third field.
    static std::array<std::string, 3> SplitItemLine(const std::string& line);
    static GroupCommand CreateGroupCommand(const std::string& name);
    static GroupCommand ShowGroupCommand(const std::string& name, TActivateType type);
    static GroupCommand AddItemCommand(const std::string& command, const std::string& caption,
                                       const std::string& third);

  private:
    bool send(const GroupCommand& command);
    void CreateGroup(const std::string& name);
    void AddItem(const std::string& command, const std::string& caption, const std::string& third);

    std::unique_ptr<GroupTransport> transport_;
    std::vector<std::string> programItems_;
    bool connected_ = false;
};

// Keeps every command it is given; Open can be told to fail, and so can single commands.
class RecordingTransport : public GroupTransport {
  public:
    bool Open() override;
    bool Execute(const GroupCommand& command) override;
    void Close() override;

    bool opens = true;
    std::vector<std::string> failing;  // command texts that fail
    std::vector<GroupCommand> commands;
    std::vector<std::string> Texts() const;
    int openCount = 0;
    int closeCount = 0;
};

// The group as XDG menu files of the user: <data>/desktop-directories/<id>.directory,
// <data>/applications/<id>-<n>.desktop and <config>/menus/applications-merged/<id>.menu, where
// <data> is $XDG_DATA_HOME (else ~/.local/share), <config> $XDG_CONFIG_HOME (else ~/.config)
// and <id> the group name in lower case with every other run of characters as "-".
class XdgMenuTransport : public GroupTransport {
  public:
    bool Open() override;
    bool Execute(const GroupCommand& command) override;
    void Close() override;

    static std::string GroupId(const std::string& groupName);
    static std::string DataHome();
    static std::string ConfigHome();
    std::string ApplicationsFolder() const { return data_ + "/applications"; }
    std::string DirectoriesFolder() const { return data_ + "/desktop-directories"; }
    std::string MergedMenusFolder() const { return config_ + "/menus/applications-merged"; }

  private:
    bool createGroup(const std::string& name);
    bool addItem(const GroupCommand& command);

    std::string data_;
    std::string config_;
    std::string group_;
    std::string id_;
    std::vector<std::string> entries_;  // desktop file names written, in order
    int items_ = 0;                     // AddItem commands since the group was created
    bool open_ = false;
};

// Desktop entry values. Exec: the argument quoted for the Exec key, then string-escaped;
// the others string-escaped only. Both fail (false) on a control character or on text that
// is not UTF-8.
bool EscapeDesktopString(const std::string& value, std::string& out);
bool QuoteExecArgument(const std::string& argument, std::string& out);

}  // namespace vn::installer
