#include "drum_editor/drum_name_filter.h"

#include "drum_editor/drum_file.h"

namespace vn::drum_editor {

bool DrumNameTakes(QChar c) {
    const char16_t u = c.unicode();
    if (u == u'\0' || u == u'\r' || u == u'\n' || u == u'\x1A' || c.isSurrogate()) return false;
    return Windows1252Byte(u).has_value();
}

QValidator::State TDrumNameFilter::validate(QString& input, int& pos) const {
    // The change is what lies between the part kept at the front and the part kept at the end.
    qsizetype front = 0;
    const qsizetype shorter = std::min(input.size(), accepted_.size());
    while (front < shorter && input[front] == accepted_[front]) ++front;
    qsizetype back = 0;
    while (back < shorter - front &&
           input[input.size() - 1 - back] == accepted_[accepted_.size() - 1 - back])
        ++back;
    const qsizetype insertedEnd = input.size() - back;
    QString inserted;
    for (qsizetype i = front; i < insertedEnd; ++i)
        if (DrumNameTakes(input[i])) inserted += input[i];
    const qsizetype room = kMaxDrumName - (input.size() - (insertedEnd - front));
    inserted.truncate(std::max<qsizetype>(0, room));
    const qsizetype dropped = (insertedEnd - front) - inserted.size();
    if (dropped > 0 && inserted.isEmpty()) {
        // Nothing of it is taken: the edit is refused whole, a replaced selection included.
        input = accepted_;
        pos = static_cast<int>(std::min(front, accepted_.size()));
    } else if (dropped > 0) {
        input = input.left(front) + inserted + input.mid(insertedEnd);
        if (pos >= insertedEnd)
            pos -= static_cast<int>(dropped);
        else if (pos > front + inserted.size())
            pos = static_cast<int>(front + inserted.size());
    }
    accepted_ = input;
    return Acceptable;
}

}  // namespace vn::drum_editor
