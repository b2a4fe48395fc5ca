#pragma once
// Closes a form when the process is asked to end (SIGTERM or SIGINT, as when the desktop
// session ends), the way its close box does, so that its close handler still runs.
#include <QObject>
#include <QPointer>
#include <memory>

class QSocketNotifier;
class QWidget;

namespace vn::drum_editor {

class TCloseOnSignal : public QObject {
    Q_OBJECT
  public:
    // One at a time; the signals take their default action again when it goes.
    explicit TCloseOnSignal(QWidget* form);
    ~TCloseOnSignal() override;

  private:
    void closeForm();

    QPointer<QWidget> form_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vn::drum_editor
