#pragma once
// What the drum name edit lets in: only characters a drum description line can hold, at most
// 255 of them. Typed and pasted text pass the same way; text the program sets itself is taken
// as it is.
#include <QValidator>

namespace vn::drum_editor {

constexpr int kMaxDrumName = 255;

// A character with a Windows-1252 byte that does not end a line or the text.
bool DrumNameTakes(QChar c);

class TDrumNameFilter : public QValidator {
    Q_OBJECT
  public:
    explicit TDrumNameFilter(QObject* parent = nullptr) : QValidator(parent) {}

    // The text the program is about to put into the edit; it passes unchanged.
    void Reset(const QString& text) { accepted_ = text; }

    // Drops the refused characters of what was typed or pasted since the last text it passed,
    // and what would go past the limit.
    State validate(QString& input, int& pos) const override;

  private:
    mutable QString accepted_;
};

}  // namespace vn::drum_editor
