#pragma once
// Owner-drawn push buttons. TYCustomButton keeps the behaviour of a system push button
// (focus, Space, Enter on the default button, Esc on the cancel button, clicking) and hands
// every full draw to PaintButton with one of five draw states; TYPushButton draws a flat or
// textured face, the caption and edges that depend on the state.
#include <QImage>
#include <QPointer>
#include <cstdint>
#include <string>

#include "platform/gui/control.h"

namespace vn::controls {

enum TButtonDrawState : uint8_t {
    dsDefault = 0,
    dsDisabled = 1,
    dsPressed = 2,
    dsFocused = 3,
    dsNormal = 4
};

class TYCustomButton : public gui::TControl {
    Q_OBJECT
  public:
    explicit TYCustomButton(QWidget* parent = nullptr);
    ~TYCustomButton() override;

    const std::string& Caption() const { return caption_; }
    void setCaption(const std::string& text);
    bool Default() const { return default_; }
    void setDefault(bool on);
    bool Cancel = false;
    int ModalResult = 0;

    bool IsDefault() const { return isDefault_; }
    bool Pressed() const { return pressed_; }
    uint8_t DrawState() const { return drawState_; }

    // Told whenever the button starts or stops acting as the default button.
    virtual void SetButtonStyle(bool isDefault);
    void Click() override;

  protected:
    // A full draw: reads the button's state into Pressed and DrawState, then PaintButton.
    void Paint() final;
    // The drawing itself; this one is a placeholder for classes that draw the button.
    virtual void PaintButton();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void press(QMouseEvent* event);
    void release(QMouseEvent* event);
    void keyPressed(int key, QKeyEvent* event);
    void setSelected(bool on);
    void focusMoved(QWidget* now);
    void watchWindow();

    std::string caption_;
    bool default_ = false;
    bool isDefault_ = false;
    bool pressed_ = false;
    uint8_t drawState_ = dsNormal;
    bool selected_ = false;   // held down by the mouse (over the button) or by Space
    bool mouseHeld_ = false;  // the left button went down on us and is not released yet
    bool spaceHeld_ = false;
    QPointer<QObject> watchedWindow_;
    QMetaObject::Connection focusWatch_;
};

class TYPushButton : public TYCustomButton {
    Q_OBJECT
  public:
    explicit TYPushButton(QWidget* parent = nullptr);
    ~TYPushButton() override;

    gui::TColor ColorFace() const { return colorFace_; }
    void setColorFace(gui::TColor c);
    gui::TColor ColorHighlight() const { return colorHighlight_; }
    void setColorHighlight(gui::TColor c);
    gui::TColor ColorShadow() const { return colorShadow_; }
    void setColorShadow(gui::TColor c);
    const QImage& Texture() const { return texture_; }
    void setTexture(const QImage& bitmap);  // copies the image

  protected:
    void PaintButton() override;

  private:
    void ring(int k, bool topAndLeft, gui::TColor top, gui::TColor bottom);

    gui::TColor colorFace_ = gui::clBtnFace;
    gui::TColor colorHighlight_ = gui::clBtnHighlight;
    gui::TColor colorShadow_ = gui::clBtnShadow;
    QImage texture_;
};

}  // namespace vn::controls
