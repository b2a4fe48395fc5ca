/*
 * Maps form properties onto a Qt window and runs it modally. Border, icons, style and modal
 * raising all end in applyWindowHints, which rebuilds the flags from the stored fields; client
 * size and menu meet in applyClientSize, which adds the bar's height to the window. ShowModal
 * blocks in a local event loop that loop_ points to, and setModalResult ends it, also on behalf of
 * closeEvent. Event handlers run inside Guarded, so an exception in one does not break these
 * sequences.
 */
#include "platform/gui/form.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>

#include "platform/gui/application.h"
#include "platform/gui/exception_handler.h"
#include "platform/gui/menu.h"

namespace vn::gui {
namespace {

std::function<int(TForm*)>& modalResponder() {
    static std::function<int(TForm*)> r;
    return r;
}

}  // namespace

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setAutoFillBackground(true);
    setColor(clBtnFace);
    if (TApplication* app = Application(); app && !parent && !app->MainForm())
        app->setMainForm(this);
}

void TForm::setBorderStyle(TFormBorderStyle s) {
    borderStyle_ = s;
    applyWindowHints();
    applyClientSize();
}

void TForm::setBorderIcons(TBorderIcons icons) {
    borderIcons_ = icons;
    applyWindowHints();
}

void TForm::setFormStyle(TFormStyle s) {
    formStyle_ = s;
    applyWindowHints();
}

void TForm::applyWindowHints() {
    // CustomizeWindowHint turns off Qt's default title bar hints, so the window has just the
    // buttons added below.
    Qt::WindowFlags f =
        (borderStyle_ == bsDialog ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint;
    if (borderStyle_ == bsNone) {
        f |= Qt::FramelessWindowHint;
    } else {
        f |= Qt::WindowTitleHint;
        if (borderIcons_ & biSystemMenu) {
            f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            // A dialog border has no minimise or maximise box.
            if (borderStyle_ != bsDialog && (borderIcons_ & biMinimize))
                f |= Qt::WindowMinimizeButtonHint;
            if (borderStyle_ != bsDialog && (borderIcons_ & biMaximize))
                f |= Qt::WindowMaximizeButtonHint;
        }
    }
    if (formStyle_ == fsStayOnTop || raisedForModal_) f |= Qt::WindowStaysOnTopHint;
    // setWindowFlags hides the window, so its visibility is read first; the new show() passes
    // through showEvent again.
    const bool shown = isVisible();
    setWindowFlags(f);
    if (shown) show();
}

void TForm::setClientSize(int width, int height) {
    clientWidth_ = std::max(0, width);
    clientHeight_ = std::max(0, height);
    applyClientSize();
}

void TForm::applyClientSize() {
    // setClientSize clamps to 0 or more, so a negative width means that no client size has been
    // given.
    if (clientWidth_ < 0) return;
    const QSize size(clientWidth_, clientHeight_ + MenuHeight());
    if (borderStyle_ == bsSizeable) {
        // Lifts the limits that setFixedSize left if the border was a fixed one before.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(size);
    } else {
        setFixedSize(size);
    }
}

TMainMenu* TForm::Menu() {
    if (!menu_) {
        menu_ = new TMainMenu(this);  // owned by the form
        placeMenuBar();
        applyClientSize();
    }
    return menu_;
}

int TForm::MenuHeight() const { return menu_ ? menu_->Bar()->sizeHint().height() : 0; }

void TForm::placeMenuBar() {
    if (!menu_) return;
    const int h = MenuHeight();
    setContentsMargins(0, h, 0, 0);
    menu_->Bar()->setGeometry(0, 0, width(), h);
}

void TForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeMenuBar();
}

TForm::~TForm() {
    if (!destroyed_ && OnDestroy) {
        destroyed_ = true;
        Guarded([&] { OnDestroy(this); });
    }
}

void TForm::setColor(TColor c) {
    color_ = c;
    QPalette p = palette();
    p.setColor(QPalette::Window, ToQColor(c));
    setPalette(p);
}

void TForm::setFont(const TFont& f) {
    font_ = f;
    QWidget::setFont(ToQFont(f));
}

void TForm::Create() {
    if (created_) return;
    // Set before the call, so that a handler that calls Create again does not run twice.
    created_ = true;
    if (OnCreate) Guarded([&] { OnCreate(this); });
}

void TForm::setModalResult(int result) {
    modalResult_ = result;
    if (result != mrNone && loop_) loop_->quit();
}

int TForm::ShowModal() {
    // A result left from an earlier run would end this one at once.
    modalResult_ = mrNone;
    if (modalResponder()) {
        modalResult_ = modalResponder()(this);
        return modalResult_;
    }
    setWindowModality(Qt::ApplicationModal);
    prepareModal();
    show();
    QEventLoop loop;
    loop_ = &loop;
    // OnShow runs inside show(), before loop_ is set, and may already have chosen a result;
    // nothing would then quit the loop, so it is not entered.
    if (modalResult_ == mrNone) loop.exec();
    loop_ = nullptr;
    hide();
    return modalResult_;
}

// While the application has its stay-on-top windows lowered (NormalizeTopMosts), a modal form
// goes above the stay-on-top main form and stays with it; the main form itself is left alone.
void TForm::prepareModal() {
    TApplication* app = Application();
    QWidget* main = app ? app->MainForm() : nullptr;
    const bool raise = app && app->TopMostsNormalized() && main && main != this &&
                       (main->windowFlags() & Qt::WindowStaysOnTopHint);
    if (raise != raisedForModal_) {
        raisedForModal_ = raise;
        applyWindowHints();
    }
    if (raise || windowHandle()) {
        // create() makes the native window, without which windowHandle() is null. A form raised
        // earlier comes here too, to lose its old transient parent.
        create();
        windowHandle()->setTransientParent(raise ? main->windowHandle() : nullptr);
    }
}

void TForm::Close() { close(); }

void TForm::closeEvent(QCloseEvent* e) {
    TCloseAction action = caHide;
    if (OnClose) Guarded([&] { OnClose(this, action); });
    if (action == caNone) {
        e->ignore();
        return;
    }
    // Closing a modal form without a choice counts as mrCancel; a result that OnClose has set
    // stays.
    if (loop_ && modalResult_ == mrNone) setModalResult(mrCancel);
    if (action == caMinimize) {
        e->ignore();
        showMinimized();
        return;
    }
    e->accept();
}

void TForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Spontaneous events come from the window system, such as a restore after minimising, and must
    // not move the form. A 400 pixel wide form on a 1920 pixel area goes 760 from its left edge.
    if (position_ == poScreenCenter && !e->spontaneous()) {
        const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (s) {
            const QRect area = s->availableGeometry();
            move(area.left() + (area.width() - width()) / 2,
                 area.top() + (area.height() - height()) / 2);
        }
    }
    if (OnShow) Guarded([&] { OnShow(this); });
}

void TForm::SetModalResponder(std::function<int(TForm*)> r) { modalResponder() = std::move(r); }

}  // namespace vn::gui
