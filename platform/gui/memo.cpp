/*
 * Holds the text in the QTextEdit's document and the looks in members, which the constructor
 * pushes into the widget. setLines() joins its lines and hands them to setText(), which applies
 * the alignment again once the content is replaced.
 */
#include "platform/gui/memo.h"

#include <QTextOption>

#include "platform/gui/widget_looks.h"

namespace vn::gui {

TMemo::TMemo(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setTabChangesFocus(true);
    font_.Color = clWindowText;
    setColor(color_);
    setFont(font_);
    setScrollBars(scrollBars_);
    setWordWrap(wordWrap_);
    setAlignment(alignment_);
}

TMemo::~TMemo() = default;

std::vector<std::string> TMemo::Lines() const {
    std::vector<std::string> lines;
    const QString text = toPlainText();
    // Splitting an empty string would give one empty line, so no text is returned as no lines. A
    // trailing break does count: "a\n" gives "a" and "".
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split('\n')) lines.push_back(line.toStdString());
    return lines;
}

void TMemo::setLines(const std::vector<std::string>& lines) {
    QStringList list;
    for (const std::string& s : lines) list << QString::fromStdString(s);
    setText(list.join('\n').toStdString());
}

void TMemo::setText(const std::string& text) {
    setPlainText(QString::fromStdString(text));
    setAlignment(alignment_);
}

void TMemo::setAlignment(TAlignment a) {
    alignment_ = a;
    // The option is read, changed and written back so that its other settings, such as the wrap
    // mode, survive. Being the document's default, it covers all paragraphs, not just the one with
    // the cursor.
    QTextOption o = document()->defaultTextOption();
    o.setAlignment(a == taCenter         ? Qt::AlignHCenter
                   : a == taRightJustify ? Qt::AlignRight
                                         : Qt::AlignLeft);
    document()->setDefaultTextOption(o);
}

void TMemo::setScrollBars(TScrollStyle s) {
    scrollBars_ = s;
    const bool v = s == ssVertical || s == ssBoth;
    const bool h = s == ssHorizontal || s == ssBoth;
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::setWordWrap(bool on) {
    wordWrap_ = on;
    setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

void TMemo::setBorderStyle(TBorderStyle s) {
    borderStyle_ = s;
    setFrameShape(s == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
}

void TMemo::setColor(TColor c) {
    color_ = c;
    SetWidgetColor(this, c, {QPalette::Base});
}

void TMemo::setFont(const TFont& f) {
    font_ = f;
    SetWidgetFont(this, f, {QPalette::Text}, true);
    // The document lays out its text with a default font of its own, so that is set as well as the
    // widget's.
    document()->setDefaultFont(ToQFont(f));
}

}  // namespace vn::gui
