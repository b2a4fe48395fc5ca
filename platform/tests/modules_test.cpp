/*
 * Checks loading shared libraries under DLL names and binding their functions by name or by
 * ordinal. The ModuleFolder tests work on a copy of the test library in a temporary folder, load
 * it, cast the returned symbols to function types and call them. A handle above 32 means success
 * and one up to 32 is an error, so tests check the handle before they bind. The name mapping is
 * tested on its own, without files.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/modules/module.h"
#include "tests/support/test_session.h"

namespace vn::platform {
namespace {

namespace fs = std::filesystem;

using AddFn = int (*)(int, int);
using CountFn = int (*)();
using TwiceFn = int (*)(int);

// A folder of its own holding the test library, as a program's folder holds the engine.
class ModuleFolder : public testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vn-module-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::copy_file(vn::test::binDir() + "/libvntestmod.so", dir_ / "libvntestmod.so");
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

// Only the file name changes: /opt/VN keeps its case while VnSeq001.dll becomes libvnseq001.so. A
// name that already has the library form passes through as it is.
TEST(ModulePath, DllNameMapsToLowerCaseSharedLibrary) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/opt/vn/VNSEQ001.DLL", "/opt/vn/libvnseq001.so"},
        {"/opt/VN/VnSeq001.dll", "/opt/VN/libvnseq001.so"},
        {"VNSEQ001.DLL", "libvnseq001.so"},
        {"/opt/vn/libother.so", "/opt/vn/libother.so"},
    };
    for (const Case& c : cases) EXPECT_EQ(modulePathFor(c.in), c.out) << c.in;
}

TEST_F(ModuleFolder, LoadsByDllNameAndBindsAnyCase) {
    ModuleHandle module = loadModule(path("VNTESTMOD.DLL").c_str());
    ASSERT_GT(module, 32u);
    for (const char* name : {"vnTestAdd", "VNTESTADD", "vntestadd"}) {
        auto add = reinterpret_cast<AddFn>(moduleSymbol(module, name));
        ASSERT_NE(add, nullptr) << name;
        EXPECT_EQ(add(2, 3), 5);
    }
    EXPECT_EQ(moduleSymbol(module, "vnNoSuchExport"), nullptr);
    freeModule(module);
}

TEST_F(ModuleFolder, BindsByOrdinalIncludingAnExportWithoutName) {
    ModuleHandle module = loadModule(path("vntestmod.dll").c_str());
    ASSERT_GT(module, 32u);
    // The export at ordinal 200 can be reached by number only; asking for hiddenTwice by name
    // below gives null.
    auto twice = reinterpret_cast<TwiceFn>(moduleOrdinal(module, 200));
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice(21), 42);
    EXPECT_EQ(moduleOrdinal(module, 1), moduleSymbol(module, "vnTestAdd"));
    EXPECT_EQ(moduleOrdinal(module, 3), nullptr);
    EXPECT_EQ(moduleSymbol(module, "hiddenTwice"), nullptr);
    freeModule(module);
}

TEST_F(ModuleFolder, SameLibraryLoadedTwiceIsOneInstance) {
    ModuleHandle first = loadModule(path("VNTESTMOD.DLL").c_str());
    ModuleHandle second = loadModule(path("VNTESTMOD.DLL").c_str());
    ASSERT_GT(first, 32u);
    ASSERT_GT(second, 32u);
    auto countFirst = reinterpret_cast<CountFn>(moduleSymbol(first, "vnTestCount"));
    auto countSecond = reinterpret_cast<CountFn>(moduleSymbol(second, "vnTestCount"));
    int n = countFirst();
    // The counter lives in the library, so a second instance would count for itself. Comparing
    // with n + 1 avoids relying on where the count started.
    EXPECT_EQ(countSecond(), n + 1);
    // Each successful load is paired with one free, even though both handles lead to the same
    // instance.
    freeModule(second);
    freeModule(first);
}

TEST_F(ModuleFolder, MissingLibraryGivesAnErrorHandle) {
    EXPECT_LE(loadModule(path("VNSEQ001.DLL").c_str()), 32u);
    EXPECT_LE(loadModule(""), 32u);
    EXPECT_LE(loadModule(nullptr), 32u);
    // An error handle may be passed on to the other calls: the lookup gives null and the free does
    // nothing.
    EXPECT_EQ(moduleSymbol(kModuleFileNotFound, "vnTestAdd"), nullptr);
    freeModule(kModuleFileNotFound);  // harmless
}

}  // namespace
}  // namespace vn::platform
