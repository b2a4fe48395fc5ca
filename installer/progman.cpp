/*
 * Makes a menu group out of a group name and item lines such as "command,caption,icon". MakeGroup
 * runs the whole course: it opens the transport, sends the create and show commands, sends one add
 * command per line and closes. The XDG transport carries state from step to step: Open fixes the
 * folders, creating the group sets its id, adding an item writes a desktop entry and notes its
 * file name, and Close writes the merged menu that lists those names. The order therefore matters:
 * items are refused until a group exists, and the menu file appears only at Close. The recording
 * transport keeps the commands instead of writing files.
 */
#include "installer/progman.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUtf8StringView>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace vn::installer {

int ShowCode(TActivateType type) {
    switch (type) {
        case activateNormalSize:
            return 1;
        case activateAndIconize:
            return 2;
        case activateMaximize:
            return 3;
        case iconizeNoActivate:
            return 7;
    }
    // Reached only for a value outside the enumerators, which then counts as normal size.
    return 1;
}

// ---- TProgMan

TProgMan::TProgMan(std::unique_ptr<GroupTransport> transport) : transport_(std::move(transport)) {}

// MakeGroup clears connected_ after its own Close, so this closes only when a run was left
// halfway, for example by an exception thrown from an error handler.
TProgMan::~TProgMan() {
    if (connected_) transport_->Close();
}

// "a,b,c,d" gives "a", "b" and "c,d"; "a" alone gives "a" and two empty fields. The count stops at
// 2, so the last assignment stays inside the array.
std::array<std::string, 3> TProgMan::SplitItemLine(const std::string& line) {
    std::array<std::string, 3> fields;
    std::string rest = line;
    std::size_t current = 0;
    for (std::size_t comma; current < 2 && (comma = rest.find(',')) != std::string::npos;) {
        fields[current++] = rest.substr(0, comma);
        rest.erase(0, comma + 1);
    }
    fields[current] = rest;
    return fields;
}

GroupCommand TProgMan::CreateGroupCommand(const std::string& name) {
    return {GroupCommand::CreateGroup, "[CreateGroup(" + name + ")]\r\n", {name}};
}

// The code goes into the text and the parameters alike: "Tools" with activateMaximize gives
// "[ShowGroup(Tools,3)]" plus CR LF, and the parameters "Tools" and "3".
GroupCommand TProgMan::ShowGroupCommand(const std::string& name, TActivateType type) {
    const std::string code = std::to_string(ShowCode(type));
    return {GroupCommand::ShowGroup, "[ShowGroup(" + name + "," + code + ")]\r\n", {name, code}};
}

GroupCommand TProgMan::AddItemCommand(const std::string& command, const std::string& caption,
                                      const std::string& third) {
    GroupCommand c{GroupCommand::AddItem, "[AddItem(" + command, {command}};
    // Without a caption the third field takes its place, as the receiver counts parameters.
    for (const std::string* field : {&caption, &third}) {
        // An empty field leaves no gap: command "a", no caption and third "i.png" give
        // "[AddItem(a,i.png)]", so the receiver finds "i.png" where it looks for the name.
        if (field->empty()) continue;
        c.text += "," + *field;
        c.params.push_back(*field);
    }
    c.text += ")]\r\n";
    return c;
}

// After a failed Open nothing reaches the transport and every command counts as failed.
bool TProgMan::send(const GroupCommand& command) {
    return connected_ && transport_->Execute(command);
}

void TProgMan::CreateGroup(const std::string& name) {
    if (!send(CreateGroupCommand(name)) && OnGroupError) OnGroupError(this);
    send(ShowGroupCommand(name, ShowGroup));  // how the group shows is no failure to report
}

void TProgMan::AddItem(const std::string& command, const std::string& caption,
                       const std::string& third) {
    GroupCommand c = AddItemCommand(command, caption, third);
    // The flag travels beside the text, not in it. The whole command field is compared, so an
    // entry of TerminalCommands must equal the part of the item line before its first comma.
    c.terminal = std::find(TerminalCommands.begin(), TerminalCommands.end(), command) !=
                 TerminalCommands.end();
    if (!send(c) && OnItemError) OnItemError(this);
}

// A failed Open does not end the run: the group handler is still told once and the item handler
// once per line, while Close is left out.
void TProgMan::MakeGroup() {
    connected_ = transport_->Open();
    CreateGroup(programGroup);
    for (const std::string& line : programItems_) {
        const auto fields = SplitItemLine(line);
        AddItem(fields[0], fields[1], fields[2]);
    }
    if (connected_) transport_->Close();
    connected_ = false;
}

// ---- RecordingTransport

bool RecordingTransport::Open() {
    ++openCount;
    return opens;
}

// A command set to fail is recorded too. The match is on the full text, so an entry in failing
// needs the closing CR LF.
bool RecordingTransport::Execute(const GroupCommand& command) {
    commands.push_back(command);
    return std::find(failing.begin(), failing.end(), command.text) == failing.end();
}

void RecordingTransport::Close() { ++closeCount; }

std::vector<std::string> RecordingTransport::Texts() const {
    std::vector<std::string> texts;
    for (const GroupCommand& c : commands) texts.push_back(c.text);
    return texts;
}

// ---- desktop entry values

namespace {

// Without the cast, the bytes of a multi-byte UTF-8 character would be negative where char is
// signed and would pass for control characters.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

}  // namespace

// The two arguments must be different strings, as out is emptied before value is read. On failure
// out may hold the part escaped so far, so callers use it only after true.
bool EscapeDesktopString(const std::string& value, std::string& out) {
    out.clear();
    // Desktop files are UTF-8: a name in another encoding would make the file unreadable.
    if (!QUtf8StringView(value).isValidUtf8()) return false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (isControl(c)) return false;
        if (c == '\\')
            out += "\\\\";
        else if (c == ' ' && i == 0)
            out += "\\s";  // a leading blank would be taken for the blank after "="
        else
            out += c;
    }
    return true;
}

// Two layers of escaping are applied: first the quoting rules of Exec, then those of every string
// value. A "$" thus becomes \$ and then \\$, and a single backslash ends up as four.
bool QuoteExecArgument(const std::string& argument, std::string& out) {
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
        if (c == '%') quoted += '%';  // "%" starts a field code
    }
    quoted += '"';
    return EscapeDesktopString(quoted, out);
}

// ---- XdgMenuTransport

namespace {

// With HOME=/home/u and no absolute value in the variable, ".config" gives "/home/u/.config". An
// empty result means that no folder could be found, and Open then fails.
std::string environmentFolder(const char* name, const char* fallbackUnderHome) {
    const char* value = std::getenv(name);
    // Only an absolute value counts; others are to be ignored.
    if (value && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return {};
    return std::string(home) + "/" + fallbackUnderHome;
}

// Writes the whole file or leaves the old one: mode 0644.
bool saveFile(const std::string& path, const QByteArray& bytes) {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return false;
    // A short write counts as a failure. The permissions are set before the commit, so the file
    // never stands under its final name with another mode.
    const bool written = file.write(bytes) == bytes.size() &&
                         file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (!written) {
        file.cancelWriting();
        file.commit();  // discards the temporary file
        return false;
    }
    return file.commit();
}

// Only the last suffix is dropped: "/opt/a.tar.gz" gives "a.tar". A name such as ".hidden" has
// nothing before its last dot, so the whole path is used instead.
std::string baseNameOf(const std::string& path) {
    const std::string name =
        QFileInfo(QString::fromStdString(path)).completeBaseName().toStdString();
    return name.empty() ? path : name;
}

// Directories usually carry the execute bit as well, hence the test for a plain file.
bool isExecutableFile(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    return info.isFile() && info.isExecutable();
}

}  // namespace

// A dash is held back until the next letter or digit, so none stands at either end: "VexlorNUK
// 2.5" gives "vexlornuk-2-5". A name without ASCII letters or digits gives an empty id, which
// createGroup refuses.
std::string XdgMenuTransport::GroupId(const std::string& groupName) {
    std::string id;
    bool pendingDash = false;
    for (const char c : groupName) {
        const auto u = static_cast<unsigned char>(c);
        // The limit of 0x80 keeps the id in ASCII whatever the locale counts as a letter.
        if (std::isalnum(u) && u < 0x80) {
            if (pendingDash && !id.empty()) id += '-';
            pendingDash = false;
            id += static_cast<char>(std::tolower(u));
        } else {
            pendingDash = true;
        }
    }
    return id;
}

std::string XdgMenuTransport::DataHome() {
    return environmentFolder("XDG_DATA_HOME", ".local/share");
}

std::string XdgMenuTransport::ConfigHome() {
    return environmentFolder("XDG_CONFIG_HOME", ".config");
}

// The state of an earlier run is cleared before the first step that can fail, and open_ is set
// last, so after a failure Execute refuses everything and Close writes nothing.
bool XdgMenuTransport::Open() {
    data_ = DataHome();
    config_ = ConfigHome();
    group_.clear();
    id_.clear();
    entries_.clear();
    open_ = false;
    if (data_.empty() || config_.empty()) return false;
    for (const std::string& folder :
         {ApplicationsFolder(), DirectoriesFolder(), MergedMenusFolder()})
        if (!QDir().mkpath(QString::fromStdString(folder))) return false;
    open_ = true;
    return true;
}

bool XdgMenuTransport::Execute(const GroupCommand& command) {
    if (!open_) return false;
    switch (command.kind) {
        case GroupCommand::CreateGroup:
            return !command.params.empty() && createGroup(command.params[0]);
        case GroupCommand::ShowGroup:
            return true;  // a menu shows itself
        case GroupCommand::AddItem:
            return addItem(command);
    }
    return false;
}

// The id is stored only once the directory file is saved. Until then it is empty, which makes
// addItem refuse and Close skip the menu file.
bool XdgMenuTransport::createGroup(const std::string& name) {
    group_.clear();
    id_.clear();
    entries_.clear();
    items_ = 0;
    const std::string id = GroupId(name);
    std::string shownName;
    if (id.empty() || !EscapeDesktopString(name, shownName)) return false;
    // The group's old entries go, so a group made again holds no stale or doubled items.
    const QDir apps(QString::fromStdString(ApplicationsFolder()));
    // The wildcard below is too wide alone: for the id "tools" it also finds
    // "tools-extra-1.desktop" of another group. This pattern takes only digits between the dash
    // and the suffix.
    const QRegularExpression own(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(QString::fromStdString(id)) + "-[0-9]+\\.desktop"));
    for (const QString& file : apps.entryList({QString::fromStdString(id) + "-*.desktop"},
                                              QDir::Files | QDir::Hidden | QDir::System))
        if (own.match(file).hasMatch()) QFile::remove(apps.filePath(file));
    const std::string text = "[Desktop Entry]\nType=Directory\nName=" + shownName + "\n";
    if (!saveFile(DirectoriesFolder() + "/" + id + ".directory", QByteArray::fromStdString(text)))
        return false;
    group_ = name;
    id_ = id;
    return true;
}

bool XdgMenuTransport::addItem(const GroupCommand& command) {
    if (id_.empty() || command.params.empty()) return false;
    // The number is used up even if the item fails further on: when the second of three fails, the
    // files end in -1 and -3.
    const std::string file = id_ + "-" + std::to_string(++items_) + ".desktop";
    const std::string& path = command.params[0];
    // One branch yields a temporary, so the conditional makes a new string, which the reference
    // keeps alive to the end of the function.
    const std::string& name = command.params.size() > 1 ? command.params[1] : baseNameOf(path);
    std::string entry = "[Desktop Entry]\nType=Application\n";
    std::string value, quoted;
    if (!EscapeDesktopString(name, value)) return false;
    entry += "Name=" + value + "\n";
    if (command.params.size() > 2) {
        if (!EscapeDesktopString(command.params[2], value)) return false;
        entry += "Icon=" + value + "\n";
    }
    // The whole command field is one path and becomes one quoted argument, so blanks in it do not
    // split it. TryExec takes the path without the quoting.
    if (!QuoteExecArgument(path, quoted) || !EscapeDesktopString(path, value)) return false;
    // A program is started directly; anything else, such as a document, is handed to xdg-open.
    if (isExecutableFile(path))
        entry += "Exec=" + quoted + "\nTryExec=" + value + "\n";
    else
        entry += "Exec=xdg-open " + quoted + "\nTryExec=xdg-open\n";
    entry += command.terminal ? "Terminal=true\n" : "Terminal=false\n";
    if (!saveFile(ApplicationsFolder() + "/" + file, QByteArray::fromStdString(entry)))
        return false;
    // Noted only after the save, so the menu lists no entry that failed to be written.
    entries_.push_back(file);
    return true;
}

void XdgMenuTransport::Close() {
    if (open_ && !id_.empty()) {
        QByteArray xml;
        QXmlStreamWriter w(&xml);
        w.setAutoFormatting(true);
        w.writeDTD(
            "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">");
        // The outer menu bears the name of the desktop's main menu so that the two merge; the
        // inner one is the group itself. The writer escapes characters such as "&" in the group's
        // name.
        w.writeStartElement("Menu");
        w.writeTextElement("Name", "Applications");
        w.writeStartElement("Menu");
        w.writeTextElement("Name", QString::fromStdString(group_));
        w.writeTextElement("Directory", QString::fromStdString(id_ + ".directory"));
        w.writeStartElement("Include");
        for (const std::string& file : entries_)
            w.writeTextElement("Filename", QString::fromStdString(file));
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndDocument();
        saveFile(MergedMenusFolder() + "/" + id_ + ".menu", xml);
    }
    open_ = false;
}

}  // namespace vn::installer
