#pragma once
// TForm: a top-level window of a program with the class library's form conventions: caption,
// client size, colour and font, the OnCreate / OnDestroy / OnClose events, Close, and modal
// showing that ends when ModalResult is set (1 OK, 2 Cancel; closing the window gives Cancel).
#include <QWidget>
#include <functional>
#include <string>

#include "platform/gui/dialogs.h"
#include "platform/gui/font.h"
#include "platform/gui/types.h"

class QEventLoop;

namespace vn::gui {

enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TForm : public QWidget {
    Q_OBJECT
  public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    std::string Caption() const { return windowTitle().toStdString(); }
    void setCaption(const std::string& c) { setWindowTitle(QString::fromStdString(c)); }
    void setClientSize(int width, int height) { resize(width, height); }
    TColor Color() const { return color_; }
    void setColor(TColor c);
    const TFont& Font() const { return font_; }
    void setFont(const TFont& f);

    // Runs OnCreate once (the programs call it after building their controls).
    void Create();

    int ModalResult() const { return modalResult_; }
    // Setting a non-zero result ends a modal showing with it.
    void setModalResult(int result);
    // Shows the form modally and returns its modal result.
    int ShowModal();
    bool Modal() const { return loop_ != nullptr; }
    // Asks OnClose (caHide by default), then hides the form; the last one ends the program.
    void Close();

    std::function<void(TForm*)> OnCreate;
    std::function<void(TForm*)> OnDestroy;
    std::function<void(TForm*, TCloseAction&)> OnClose;
    std::function<void(TForm*)> OnShow;

    // Answers ShowModal instead of running it (tests); nullptr runs dialogs again.
    static void SetModalResponder(std::function<int(TForm*)> responder);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    TColor color_ = clBtnFace;
    TFont font_;
    int modalResult_ = mrNone;
    bool created_ = false;
    bool destroyed_ = false;
    QEventLoop* loop_ = nullptr;
};

}  // namespace vn::gui
