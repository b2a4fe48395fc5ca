// The ordinal table: every export of the data families under its ordinal and name, every
// ordinal once, ExternalClockTick without a name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/api/lifecycle.h"
#include "platform/modules/module.h"
#include "tests/support/test_session.h"

// Checks the export table against itself, against the symbols of the running process and against
// lookups through the module loader. The table has no stored length: an entry with ordinal 0 ends
// it, and the loops below rely on that. Each entry pairs an ordinal with an address and a name,
// and the name may be null, so it has to be tested before use. Callers may bind by number alone,
// so an ordinal must keep pointing at the same function.
extern "C" const vn::platform::OrdinalEntry vnOrdinalTable[];

namespace {

TEST(OrdinalTable, Holds198ExportsWithDistinctOrdinals) {
    std::set<uint16_t> ordinals;
    std::set<std::string> names;
    int entries = 0;
    for (const auto* e = vnOrdinalTable; e->ordinal != 0; ++e) {
        ++entries;
        // insert reports false in second for a value already present, so a repeated ordinal fails
        // here and is named.
        EXPECT_TRUE(ordinals.insert(e->ordinal).second) << e->ordinal;
        if (e->name) {
            EXPECT_TRUE(names.insert(e->name).second) << e->name;
        }
    }
    EXPECT_EQ(entries, 198);
    // One fewer than the entries, because ExternalClockTick has no name.
    EXPECT_EQ(names.size(), 197u);
}

// Every entry, none skipped: a missing export fails the library's link, and an entry whose
// name is not the export it points at fails here.
TEST(OrdinalTable, EveryNamedEntryIsTheExportOfThatName) {
    // A null path opens the running program itself, so dlsym searches it and the libraries loaded
    // with it.
    void* self = dlopen(nullptr, RTLD_NOW);
    int named = 0;
    for (const auto* e = vnOrdinalTable; e->ordinal != 0; ++e) {
        // Comes before the name check so that the nameless entry's address is tested too.
        EXPECT_NE(e->address, nullptr) << "ordinal " << e->ordinal;
        if (!e->name) continue;
        ++named;
        void* exported = dlsym(self, e->name);
        EXPECT_NE(exported, nullptr) << e->name << " is not exported";
        // Comparing addresses catches two entries whose names or functions were swapped, which a
        // check for mere existence would miss.
        EXPECT_EQ(exported, e->address) << e->name;
    }
    EXPECT_EQ(named, 197);
}

TEST(OrdinalTable, DataFamiliesAreAtTheirOrdinals) {
    const struct {
        uint16_t ordinal;
        const char* name;
    } cases[] = {{1, "VNNEWTRK"},          {2, "VNSETNOTIFYWND"},    {3, "VNINITMIDI"},
                 {4, "VNCLOSEMIDI"},       {15, "VNMIDIINITED"},     {16, "VNDELETETRK"},
                 {44, "VNSETNOTE"},        {66, "VNGETMUTE"},        {67, "VNSETMUTE"},
                 {73, "VNSETBPM"},         {90, "VNGETBPM"},         {83, "VNSETCURRENTTRACK"},
                 {126, "VNSNDCUSTOMMSG"},  {131, "VNPHRASECOUNT"},   {143, "VNGETSONGCELL"},
                 {146, "VNSETSONGGRID"},   {165, "VNSETMIDIWND"},    {166, "VNSETCLOCKMODE"},
                 {175, "VNINSERTSONGCOL"}, {176, "VNDELETESONGCOL"}, {184, "VNSETMUTEQ"}};
    for (auto c : cases) {
        const vn::platform::OrdinalEntry* found = nullptr;
        for (const auto* e = vnOrdinalTable; e->ordinal != 0; ++e)
            if (e->ordinal == c.ordinal) found = e;
        // Has to stop the test here, since the following lines read through found.
        ASSERT_NE(found, nullptr) << c.ordinal;
        ASSERT_NE(found->name, nullptr) << c.ordinal;
        EXPECT_STREQ(found->name, c.name);
        EXPECT_NE(found->address, nullptr) << c.name;
    }
}

TEST(OrdinalTable, ExternalClockTickHasOrdinal200AndNoName) {
    const vn::platform::OrdinalEntry* tick = nullptr;
    for (const auto* e = vnOrdinalTable; e->ordinal != 0; ++e)
        if (e->ordinal == 200) tick = e;
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(tick->name, nullptr);
    void* self = dlopen(nullptr, RTLD_NOW);
    // Neither spelling may be exported, which leaves the ordinal as the way to reach this
    // function.
    EXPECT_EQ(dlsym(self, "ExternalClockTick"), nullptr);
    EXPECT_EQ(dlsym(self, "vn_ExternalClockTick"), nullptr);
}

TEST(OrdinalTable, ModuleLookupFindsExportsByOrdinalAndByName) {
    const std::string path = vn::test::binDir() + "/VNSEQ001.DLL";
    const vn::platform::ModuleHandle module = vn::platform::loadModule(path.c_str());
    // By Windows convention, small results of a module load are error codes rather than handles.
    ASSERT_GT(module, 32u);
    // Getting the same address as the directly linked function shows that the loader hands out
    // this process's engine, not a second copy with its own state.
    EXPECT_EQ(vn::platform::moduleOrdinal(module, 3), reinterpret_cast<void*>(&vnInitMidi));
    // The table spells this name VNINITMIDI, so the lookup must not depend on case.
    EXPECT_EQ(vn::platform::moduleSymbol(module, "vnInitMidi"),
              reinterpret_cast<void*>(&vnInitMidi));
    // The odd capitals are part of the check: the name still has to lead to ordinal 167.
    EXPECT_EQ(vn::platform::moduleSymbol(module, "vnGetCLockMode"),
              vn::platform::moduleOrdinal(module, 167));
    vn::platform::freeModule(module);
}

}  // namespace
