#pragma once
// TForm: a top-level window of a program with the class library's form conventions: caption,
// client size, colour and font, the OnCreate / OnDestroy / OnClose events, Close, and modal
// showing that ends when ModalResult is set (1 OK, 2 Cancel; closing the window gives Cancel).
//
// Border style, border icons and form style become window hints: set them before the form is
// first shown (a window whose hints change is made anew by Qt). The client size excludes the
// main menu's bar: with a menu, the bar takes the top of the form and the contents rectangle
// (where aligned controls and layouts go) starts below it. Fixed borders (bsSingle, bsDialog,
// bsNone) fix the window at its client size. poScreenCenter centres the form on its screen
// each time it is shown; poDesigned keeps Left and Top.
#include <QWidget>
#include <functional>
#include <string>

#include "platform/gui/dialogs.h"
#include "platform/gui/font.h"
#include "platform/gui/types.h"

class QEventLoop;

namespace vn::gui {

class TMainMenu;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;
enum TFormStyle : uint8_t { fsNormal, fsStayOnTop };
enum TPosition : uint8_t { poDesigned, poScreenCenter };

class TForm : public QWidget {
    Q_OBJECT
  public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    std::string Caption() const { return windowTitle().toStdString(); }
    void setCaption(const std::string& c) { setWindowTitle(QString::fromStdString(c)); }
    // The size of the area below the menu bar; fixed for the fixed border styles.
    void setClientSize(int width, int height);
    int ClientWidth() const { return contentsRect().width(); }
    int ClientHeight() const { return contentsRect().height(); }
    int Left() const { return x(); }
    int Top() const { return y(); }
    void setLeftTop(int left, int top) { move(left, top); }

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void setBorderStyle(TFormBorderStyle s);
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void setBorderIcons(TBorderIcons icons);
    TFormStyle FormStyle() const { return formStyle_; }
    void setFormStyle(TFormStyle s);
    TPosition Position() const { return position_; }
    void setPosition(TPosition p) { position_ = p; }

    // The main menu; the first call makes it (and its bar).
    TMainMenu* Menu();
    bool HasMenu() const { return menu_ != nullptr; }
    // Height of the menu bar, 0 without a menu.
    int MenuHeight() const;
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
    void resizeEvent(QResizeEvent* event) override;

  private:
    void applyWindowHints();
    void applyClientSize();
    void placeMenuBar();
    void prepareModal();

    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TFormStyle formStyle_ = fsNormal;
    TPosition position_ = poDesigned;
    int clientWidth_ = -1, clientHeight_ = -1;
    TMainMenu* menu_ = nullptr;
    bool raisedForModal_ = false;  // shown on top for NormalizeTopMosts
    TColor color_ = clBtnFace;
    TFont font_;
    int modalResult_ = mrNone;
    bool created_ = false;
    bool destroyed_ = false;
    QEventLoop* loop_ = nullptr;
};

}  // namespace vn::gui
