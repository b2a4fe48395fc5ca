/*
 * Puts two hooks in front of QLineEdit. A key press goes to OnKeyPress first, which may drop or
 * replace it; what is left reaches QLineEdit, whose validator runs CharFilter over the incoming
 * text. The validator finds the new part by comparing with lastText_, so the textChanged handler
 * must keep that copy current. settingText_ switches the filter off while setText runs.
 */
#include "platform/gui/edit.h"

#include <QKeyEvent>
#include <QValidator>

#include "platform/gui/ansi.h"
#include "platform/gui/exception_handler.h"
#include "platform/gui/widget_looks.h"

namespace vn::gui {

// Runs the edit's CharFilter over the characters that a change brings in: the text between
// the part kept at the front and the part kept at the end.
class EditFilter : public QValidator {
  public:
    explicit EditFilter(TEdit* edit) : QValidator(edit), edit_(edit) {}

    State validate(QString& input, int& pos) const override {
        if (!edit_->CharFilter || edit_->settingText_) return Acceptable;
        const QString& old = edit_->lastText_;
        qsizetype front = 0;
        while (front < old.size() && front < input.size() && old[front] == input[front]) ++front;
        // Stopping at old.size() - front keeps the two kept parts from overlapping: from "aa" to
        // "aaa" the front is 2, the back 0 and one "a" counts as added.
        qsizetype back = 0;
        while (back < old.size() - front && back < input.size() - front &&
               old[old.size() - 1 - back] == input[input.size() - 1 - back])
            ++back;
        const QString added = input.mid(front, input.size() - front - back);
        QString kept;
        qsizetype removedBeforePos = 0;
        for (qsizetype i = 0; i < added.size();) {
            const char32_t ch = added.at(i).isHighSurrogate() && i + 1 < added.size()
                                    ? QChar::surrogateToUcs4(added.at(i), added.at(i + 1))
                                    : added.at(i).unicode();
            const qsizetype n = ch > 0xFFFF ? 2 : 1;
            // Stays false when the filter throws, so the character is refused.
            bool ok = false;
            Guarded([&] { ok = edit_->CharFilter(ch); });
            if (ok)
                kept += added.mid(i, n);
            else if (front + i < pos)
                removedBeforePos += n;
            i += n;
        }
        // Nothing that came in is kept: the change would only delete what it replaced (the
        // selection), so it is refused whole and the text and selection stay.
        if (kept.isEmpty() && !added.isEmpty()) return Invalid;
        if (kept.size() != added.size()) {
            input = input.left(front) + kept + input.right(back);
            // The cursor moves back by what was refused before it. With a digits filter, pasting
            // "a3" after "12" gives input "12a3" and pos 4; "a" is cut and the result is "123"
            // with pos 3.
            pos = static_cast<int>(std::max<qsizetype>(0, pos - removedBeforePos));
        }
        return Acceptable;
    }

  private:
    TEdit* edit_;
};

namespace {

// The character a key event types, as the class library's key events give it; 0 for none.
char32_t typedChar(const QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Escape:
            return 27;
        default:
            break;
    }
    const QString t = e->text();
    if (t.size() == 1) return t[0].unicode();
    if (t.size() == 2 && t[0].isHighSurrogate()) return QChar::surrogateToUcs4(t[0], t[1]);
    return 0;
}

}  // namespace

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
    setValidator(new EditFilter(this));  // owned by the edit
    font_.Color = clWindowText;
    setColor(color_);
    setFont(font_);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
        // Stored before OnChange runs: if the handler sets the text again, the nested signal
        // leaves the newest text here and nothing older overwrites it.
        lastText_ = t;
        if (OnChange) Guarded([&] { OnChange(this); });
    });
}

TEdit::~TEdit() = default;

void TEdit::setText(const std::string& text) {
    settingText_ = true;
    QLineEdit::setText(QString::fromStdString(text));
    settingText_ = false;
}

void TEdit::setMaxLength(int n) {
    maxLength_ = std::max(0, n);
    // 32767 is QLineEdit's own default limit.
    QLineEdit::setMaxLength(maxLength_ == 0 ? 32767 : maxLength_);
}

void TEdit::setBorderStyle(TBorderStyle s) {
    borderStyle_ = s;
    setFrame(s != bsNone);
}

void TEdit::setColor(TColor c) {
    color_ = c;
    SetWidgetColor(this, c, {QPalette::Base});
}

void TEdit::setFont(const TFont& f) {
    font_ = f;
    SetWidgetFont(this, f, {QPalette::Text});
}

void TEdit::keyPressEvent(QKeyEvent* e) {
    const char32_t typed = typedChar(e);
    if (typed == 0 || !OnKeyPress) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    uint8_t byte = '?';
    AnsiFromChar(typed, byte);
    char key = static_cast<char>(byte);
    const char before = key;
    // Cleared only when the handler returns normally, so a key whose handler threw is dropped like
    // one set to 0.
    bool failed = true;
    Guarded([&] {
        OnKeyPress(this, key);
        failed = false;
    });
    if (failed || key == 0) {
        e->accept();
        return;
    }
    // The original event is passed on, so a character that reached the handler as '?' is still
    // typed as itself.
    if (key == before) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    // A replaced key: '.' turned into ',' inserts the comma, 8 deletes backwards and other values
    // below 32 type nothing.
    const uint8_t b = static_cast<uint8_t>(key);
    if (b == 8)
        backspace();
    else if (b >= 32)
        insert(QString::fromUcs4(std::u32string(1, CharFromAnsi(b)).data(), 1));
    e->accept();
}

}  // namespace vn::gui
