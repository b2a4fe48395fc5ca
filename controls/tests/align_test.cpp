/*
 * Checks that the panel, bevel and button controls share the same docking behaviour. One
 * parameterised test gets a factory from kControls, makes two controls of the same kind on a form,
 * aligns them and compares their geometry before and after a resize. A further control joins the
 * test by a new row in the table.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <functional>
#include <memory>

#include "controls/bevel.h"
#include "controls/panel.h"
#include "controls/push_buttons.h"
#include "platform/gui/testing/qt_test_env.h"

namespace vn::controls {
namespace {

using namespace vn::gui;

struct Control {
    // Also used as the test name suffix, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    std::function<std::unique_ptr<TControl>(QWidget*)> make;
};
// The control's name stands for it in the test's listing (instead of its raw bytes).
void PrintTo(const Control& c, std::ostream* out) { *out << c.name; }

const Control kControls[] = {
    {"RadPanel", [](QWidget* p) { return std::make_unique<TRadPanel>(p); }},
    {"RadBevel", [](QWidget* p) { return std::make_unique<TRadBevel>(p); }},
    {"YCustomButton", [](QWidget* p) { return std::make_unique<TYCustomButton>(p); }},
    {"YPushButton", [](QWidget* p) { return std::make_unique<TYPushButton>(p); }},
};

class SharedControlAlign : public ::testing::TestWithParam<Control> {};

TEST_P(SharedControlAlign, StartsUnalignedAndDocksWhenAligned) {
    QWidget form;
    form.resize(230, 358);
    form.show();
    // Declared after form, so the controls are destroyed before it. The other way round, the form
    // would delete its children first and the unique_ptrs would delete them again.
    auto bar = GetParam().make(&form);
    auto body = GetParam().make(&form);
    EXPECT_EQ(bar->Align(), alNone);
    bar->setBounds(5, 5, 40, 25);
    bar->show();
    body->show();
    bar->setAlign(alBottom);
    body->setAlign(alClient);
    // The bar keeps its height of 25 and takes the full width, so its top is 358 - 25 = 333, and
    // the body gets the 333 rows above.
    EXPECT_EQ(bar->geometry(), QRect(0, 333, 230, 25));
    EXPECT_EQ(body->geometry(), QRect(0, 0, 230, 333));
    form.resize(300, 200);
    EXPECT_EQ(bar->geometry(), QRect(0, 175, 300, 25));
    EXPECT_EQ(body->geometry(), QRect(0, 0, 300, 175));
}

INSTANTIATE_TEST_SUITE_P(Controls, SharedControlAlign, ::testing::ValuesIn(kControls),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vn::controls
