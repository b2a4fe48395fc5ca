#pragma once
// TImage: shows a picture. AutoSize fits the control to the picture; Stretch scales the
// picture to the control; Center centres an unscaled picture; otherwise it sits at the
// top-left corner. Where the picture does not cover the control, the parent shows through.
#include <QImage>
#include <QWidget>

namespace vn::gui {

class TImage : public QWidget {
    Q_OBJECT
  public:
    explicit TImage(QWidget* parent = nullptr);
    ~TImage() override;

    void setBounds(int left, int top, int width, int height) {
        setGeometry(left, top, width, height);
    }
    const QImage& Picture() const { return picture_; }
    void setPicture(const QImage& picture);
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool on);
    bool Stretch() const { return stretch_; }
    void setStretch(bool on);
    bool Center() const { return center_; }
    void setCenter(bool on);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void fit();

    QImage picture_;
    bool autoSize_ = false;
    bool stretch_ = false;
    bool center_ = false;
};

}  // namespace vn::gui
