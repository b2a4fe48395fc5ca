#include "platform/gui/form.h"

#include <QCloseEvent>
#include <QEventLoop>

#include "platform/gui/exception_handler.h"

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
    created_ = true;
    if (OnCreate) Guarded([&] { OnCreate(this); });
}

void TForm::setModalResult(int result) {
    modalResult_ = result;
    if (result != mrNone && loop_) loop_->quit();
}

int TForm::ShowModal() {
    modalResult_ = mrNone;
    if (modalResponder()) {
        modalResult_ = modalResponder()(this);
        return modalResult_;
    }
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    loop_ = &loop;
    if (modalResult_ == mrNone) loop.exec();
    loop_ = nullptr;
    hide();
    return modalResult_;
}

void TForm::Close() { close(); }

void TForm::closeEvent(QCloseEvent* e) {
    TCloseAction action = caHide;
    if (OnClose) Guarded([&] { OnClose(this, action); });
    if (action == caNone) {
        e->ignore();
        return;
    }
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
    if (OnShow) Guarded([&] { OnShow(this); });
}

void TForm::SetModalResponder(std::function<int(TForm*)> r) { modalResponder() = std::move(r); }

}  // namespace vn::gui
