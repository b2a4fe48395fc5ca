// Every entry of the binding has exactly the type of the export that the engine declares, and
// the engine declares every bound name.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "client/engine_binding.h"

namespace {

template <typename E>
struct SignatureOf;
template <typename S>
struct SignatureOf<vn::client::Entry<S>> {
    using type = S;
};

std::vector<std::string>& undeclared() {
    static std::vector<std::string> names;
    return names;
}

[[maybe_unused]] int addUndeclared(const char* name) {
    undeclared().push_back(name);
    return 0;
}

}  // namespace

#define VN_DECLARED(name)                                                                          \
    static_assert(std::is_same_v<decltype(::name), SignatureOf<decltype(vn::client::name)>::type>, \
                  #name " differs from the engine's declaration");
#define VN_UNDECLARED(name) [[maybe_unused]] const int undeclared_##name = addUndeclared(#name);
#include "engine_api_checks.inc"

TEST(ClientEntryTypes, EngineDeclaresEveryBoundName) {
    std::string missing;
    for (const auto& name : undeclared()) missing += " " + name;
    EXPECT_TRUE(undeclared().empty()) << "not declared by the engine:" << missing;
}
