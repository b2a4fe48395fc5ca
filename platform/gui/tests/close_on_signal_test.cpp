// SIGTERM and SIGINT close the main form through its close handler, from the event loop.
#include "platform/gui/close_on_signal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <csignal>

#include "platform/gui/application.h"
#include "platform/gui/form.h"
#include "platform/gui/testing/qt_test_env.h"

using namespace vn::gui;

namespace {

class CloseOnSignal : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(CloseOnSignal, TheMainFormClosesAsByItsCloseBox) {
    QApplication::setQuitOnLastWindowClosed(false);
    TForm form;
    Application()->setMainForm(&form);
    int closes = 0;
    form.OnClose = [&](TForm*, TCloseAction&) { ++closes; };
    form.show();
    CloseMainFormOnSignal();
    CloseMainFormOnSignal();  // a second call changes nothing
    ASSERT_EQ(std::raise(GetParam()), 0);
    EXPECT_TRUE(form.isVisible());  // nothing happens in the handler itself
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 10000));
    EXPECT_EQ(closes, 1);
    Application()->setMainForm(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Signals, CloseOnSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return i.param == SIGTERM ? "SIGTERM" : "SIGINT";
                         });
