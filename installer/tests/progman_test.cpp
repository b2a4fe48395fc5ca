/*
 * Checks how program groups are made by sending every command through a recording transport and
 * comparing what it kept. The usual path is to build a Maker, set the group name and item lines,
 * call MakeGroup, then read the transport's log. MakeGroup sends CreateGroup, then ShowGroup, then
 * one AddItem per line, so items start at index 2 of the log. The later tests script the transport
 * to refuse opening or to fail chosen commands, and count the error callbacks. Line splitting is
 * tested on its own as a static function.
 */
#include "installer/progman.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vn::installer {
namespace {

// Hands the transport over to progMan on construction, so a test can reach it afterwards only
// through Transport().
struct Maker {
    Maker() : progMan(std::make_unique<RecordingTransport>()) {}
    RecordingTransport& transport() {
        // The cast is unchecked and holds only because the constructor passes a
        // RecordingTransport. Passing another type there would make this undefined behaviour.
        return static_cast<RecordingTransport&>(progMan.Transport());
    }
    TProgMan progMan;
};

// A field that is not there comes back empty, so "/a/prog" and "/a/prog," split alike. Commas
// after the second stay in the last field.
TEST(SplitItemLine, CutsAtTheFirstTwoCommasAndKeepsTheRest) {
    struct Case {
        const char* line;
        std::array<std::string, 3> fields;
    } cases[] = {{"", {"", "", ""}},
                 {"/a/prog", {"/a/prog", "", ""}},
                 {"/a/prog,Caption", {"/a/prog", "Caption", ""}},
                 {"/a/prog,", {"/a/prog", "", ""}},
                 {"/a/prog,,icon.png", {"/a/prog", "", "icon.png"}},
                 {",Caption", {"", "Caption", ""}},
                 {"/a/prog,Caption,icon,more,still", {"/a/prog", "Caption", "icon,more,still"}},
                 {"a,b,", {"a", "b", ""}}};
    for (const Case& c : cases) EXPECT_EQ(TProgMan::SplitItemLine(c.line), c.fields) << c.line;
}

TEST(TProgMan, SendsTheGroupAndOneAddItemPerLine) {
    struct Case {
        const char* line;
        const char* command;
        // The command text is these parameters joined by commas, with empty fields dropped.
        // "icon,x" is one parameter, although in the text it looks like two.
        std::vector<std::string> params;
    } cases[] = {
        {"/a/prog", "[AddItem(/a/prog)]\r\n", {"/a/prog"}},
        {"/a/prog,", "[AddItem(/a/prog)]\r\n", {"/a/prog"}},
        {"/a/prog,Caption", "[AddItem(/a/prog,Caption)]\r\n", {"/a/prog", "Caption"}},
        // The third field takes the empty caption's place.
        {"/a/prog,,icon.png", "[AddItem(/a/prog,icon.png)]\r\n", {"/a/prog", "icon.png"}},
        {"/a/prog,Cap,icon,x", "[AddItem(/a/prog,Cap,icon,x)]\r\n", {"/a/prog", "Cap", "icon,x"}},
    };
    for (const Case& c : cases) {
        // A new Maker for each line, because the log and the open and close counts add up over
        // runs and are compared with exact numbers.
        Maker m;
        m.progMan.programGroup = "My Group";
        m.progMan.programItems() = {c.line};
        m.progMan.MakeGroup();
        const auto& sent = m.transport().commands;
        // Fatal, since the checks below index up to sent[2] and would read past the end of a
        // shorter log.
        ASSERT_EQ(sent.size(), 3u) << c.line;
        EXPECT_EQ(sent[0].text, "[CreateGroup(My Group)]\r\n");
        EXPECT_EQ(sent[1].text, "[ShowGroup(My Group,1)]\r\n");
        EXPECT_EQ(sent[2].text, c.command) << c.line;
        EXPECT_EQ(sent[2].kind, GroupCommand::AddItem);
        EXPECT_EQ(sent[2].params, c.params) << c.line;
        // All three commands share one connection, opened and closed once for the whole run.
        EXPECT_EQ(m.transport().openCount, 1);
        EXPECT_EQ(m.transport().closeCount, 1);
    }
}

TEST(TProgMan, ShowsTheGroupWithTheCodeOfItsActivateType) {
    // The codes go 1, 2, 3 and then 7, so the last cannot be had by counting on from the one
    // before.
    struct Case {
        TActivateType type;
        const char* command;
    } cases[] = {{activateNormalSize, "[ShowGroup(G,1)]\r\n"},
                 {activateAndIconize, "[ShowGroup(G,2)]\r\n"},
                 {activateMaximize, "[ShowGroup(G,3)]\r\n"},
                 {iconizeNoActivate, "[ShowGroup(G,7)]\r\n"}};
    for (const Case& c : cases) {
        Maker m;
        m.progMan.programGroup = "G";
        m.progMan.ShowGroup = c.type;
        m.progMan.MakeGroup();
        // Without item lines only the two group commands go out.
        ASSERT_EQ(m.transport().commands.size(), 2u);
        EXPECT_EQ(m.transport().commands[1].text, c.command);
    }
}

TEST(TProgMan, StartsShowingNormalSizeWithNoItems) {
    Maker m;
    EXPECT_EQ(m.progMan.ShowGroup, activateNormalSize);
    EXPECT_TRUE(m.progMan.programItems().empty());
    EXPECT_TRUE(m.progMan.programGroup.empty());
    m.progMan.programGroup = "VexlorNUK 2.5";
    m.progMan.MakeGroup();
    EXPECT_EQ(m.transport().Texts(),
              (std::vector<std::string>{"[CreateGroup(VexlorNUK 2.5)]\r\n",
                                        "[ShowGroup(VexlorNUK 2.5,1)]\r\n"}));
}

TEST(TProgMan, PutsTheGroupNameInUnquotedAndCutsNothing) {
    Maker m;
    // Quotes, parentheses and a comma are also what the command syntax is built from. The name
    // must still arrive as it was typed, with no escaping.
    m.progMan.programGroup = "A \"quoted\" (group), really";
    // 301 characters with the slash, more than a 256-byte buffer could hold.
    const std::string longPath = "/" + std::string(300, 'p');
    m.progMan.programItems() = {longPath + ",Caption"};
    m.progMan.MakeGroup();
    EXPECT_EQ(m.transport().commands[0].text, "[CreateGroup(A \"quoted\" (group), really)]\r\n");
    EXPECT_EQ(m.transport().commands[1].text, "[ShowGroup(A \"quoted\" (group), really,1)]\r\n");
    EXPECT_EQ(m.transport().commands[2].text, "[AddItem(" + longPath + ",Caption)]\r\n");
}

TEST(TProgMan, TheItemSetterCopiesTheLines) {
    Maker m;
    std::vector<std::string> lines = {"/a,A"};
    m.progMan.setProgramItems(lines);
    // A setter that kept a reference to the caller's vector would show two lines after this.
    lines.push_back("/b,B");
    EXPECT_EQ(m.progMan.programItems(), std::vector<std::string>{"/a,A"});
}

TEST(TProgMan, MarksOnlyTheTerminalCommands) {
    Maker m;
    m.progMan.programItems() = {"/t/vexlor,vexlorNUK", "/t/korbel,Drum Config Editor"};
    // Matched against the path field of an item line, not its caption. No group name is set, yet
    // both group commands are sent, so the items are commands 2 and 3.
    m.progMan.TerminalCommands = {"/t/vexlor"};
    m.progMan.MakeGroup();
    ASSERT_EQ(m.transport().commands.size(), 4u);
    EXPECT_TRUE(m.transport().commands[2].terminal);
    EXPECT_FALSE(m.transport().commands[3].terminal);
}

TEST(TProgMan, AClosedTransportFailsEveryCommandAndStillReturns) {
    Maker m;
    // With no connection each item still reports its own error, three in all, while CreateGroup
    // and ShowGroup together report just one group error.
    m.transport().opens = false;
    m.progMan.programGroup = "G";
    m.progMan.programItems() = {"/a,A", "/b,B", "/c"};
    int groupErrors = 0, itemErrors = 0;
    m.progMan.OnGroupError = [&](TProgMan* sender) {
        EXPECT_EQ(sender, &m.progMan);
        ++groupErrors;
    };
    m.progMan.OnItemError = [&](TProgMan* sender) {
        EXPECT_EQ(sender, &m.progMan);
        ++itemErrors;
    };
    m.progMan.MakeGroup();
    EXPECT_EQ(groupErrors, 1);
    EXPECT_EQ(itemErrors, 3);
    EXPECT_TRUE(m.transport().commands.empty());
    // What was never opened must not be closed.
    EXPECT_EQ(m.transport().closeCount, 0);
}

TEST(TProgMan, TellsFailedCommandsButNotAFailedShowGroup) {
    Maker m;
    m.progMan.programGroup = "G";
    m.progMan.programItems() = {"/a,A", "/b,B"};
    // Commands to fail are named by their whole text, line end included.
    m.transport().failing = {"[ShowGroup(G,1)]\r\n", "[AddItem(/b,B)]\r\n"};
    int groupErrors = 0, itemErrors = 0;
    m.progMan.OnGroupError = [&](TProgMan*) { ++groupErrors; };
    m.progMan.OnItemError = [&](TProgMan*) { ++itemErrors; };
    m.progMan.MakeGroup();
    EXPECT_EQ(groupErrors, 0);
    EXPECT_EQ(itemErrors, 1);
    // Failing commands are still recorded, unlike those sent to a transport that does not open,
    // and the run goes on after them.
    EXPECT_EQ(m.transport().commands.size(), 4u);

    // Replaces the earlier list, so only CreateGroup fails in the second run. The counters are not
    // reset: the group count goes from 0 to 1 and the item count stays at 1.
    m.transport().failing = {"[CreateGroup(G)]\r\n"};
    m.progMan.MakeGroup();
    EXPECT_EQ(groupErrors, 1);
    EXPECT_EQ(itemErrors, 1);
}

TEST(TProgMan, FailuresWithoutHandlersAreQuiet) {
    Maker m;
    // Brings about both a group error and an item error while neither handler is set.
    m.transport().opens = false;
    m.progMan.programItems() = {"/a,A"};
    EXPECT_NO_THROW(m.progMan.MakeGroup());
}

}  // namespace
}  // namespace vn::installer
