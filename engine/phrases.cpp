/*
 * Keeps the bounded list of phrases, each a row of pattern numbers with a length. Exports find a
 * phrase with phraseAt, which gives null for a missing state or an index past the end; setters
 * then do nothing and getters return a fixed fallback. New and copied phrases both go through
 * appendPhrase, and old data is kept before it is overwritten.
 */
#include "engine/phrases.h"

#include <algorithm>

#include "engine/access.h"

namespace vn::engine {
namespace {

// The braces zero the record, so each element of a new phrase names pattern 0.
PhraseRecord newPhraseRecord() {
    PhraseRecord p{};
    p.length = 1;
    return p;
}

PhraseRecord* phraseAt(State* s, uint8_t index) {
    return s && index < s->phrases.count ? &s->phrases.items[index] : nullptr;
}

bool validElement(uint8_t element) { return element >= 1 && element <= kPhraseElements; }

// Carries the current track and pattern, not the number of the phrase that changed.
void postPhrase(State& s, Msg msg) { notify(s, msg, s.currentTrack, s.currentPattern); }

// A full list refuses the next phrase silently.
void appendPhrase(State& s, const PhraseRecord& p) {
    if (s.phrases.full()) return;
    keepFrom(s.phrases, s.phrases.count, s.phrases.count + 1);
    s.phrases.items[s.phrases.count] = p;
    ++s.phrases.count;
    postPhrase(s, vnm_NEWPHRASE);
}

}  // namespace

void resetPhrases(State& s) {
    if (s.phrases.count == 0) return;
    // Only slot 0 is rewritten; the slots behind it merely fall outside the count.
    keepFrom(s.phrases, 0, 1);
    s.phrases.count = 1;
    s.phrases.items[0] = newPhraseRecord();
    postPhrase(s, vnm_RESETPHRASES);
}

}  // namespace vn::engine

using namespace vn::engine;

extern "C" int16_t vnPhraseCount() {
    Locked lock;
    State* s = ready(lock);
    return static_cast<int16_t>(s ? s->phrases.count : 0);
}

extern "C" void vnNewPhrase() {
    Locked lock;
    if (State* s = ready(lock)) appendPhrase(*s, newPhraseRecord());
}

extern "C" void vnCopyPhrase(uint8_t phrase) {
    Locked lock;
    State* s = ready(lock);
    // The copy lands at the end of the list, not next to its source.
    if (const PhraseRecord* p = phraseAt(s, phrase)) appendPhrase(*s, PhraseRecord(*p));
}

extern "C" void vnDeletePhrase(uint8_t phrase) {
    Locked lock;
    State* s = ready(lock);
    if (!phraseAt(s, phrase)) return;
    keepFrom(s->phrases, phrase, s->phrases.count);
    PhraseRecord* items = s->phrases.items;
    // Closes the gap: deleting phrase 0 of 3 makes phrases 1 and 2 into 0 and 1. Deleting the last
    // remaining phrase leaves an empty list.
    std::move(items + phrase + 1, items + s->phrases.count, items + phrase);
    --s->phrases.count;
    postPhrase(*s, vnm_DELETEPHRASE);
}

// An empty list stays empty.
extern "C" void vnResetPhrases() {
    Locked lock;
    if (State* s = ready(lock)) resetPhrases(*s);
}

extern "C" void vnSetElement(uint8_t phrase, uint8_t element, uint8_t pattern) {
    Locked lock;
    State* s = ready(lock);
    PhraseRecord* p = phraseAt(s, phrase);
    if (!p || !validElement(element)) return;
    keep(*p);
    // Callers count elements from 1, the array from 0.
    p->elements[element - 1] = pattern;
    postPhrase(*s, vnm_SETELEMENT);
}

extern "C" uint8_t vnGetElement(uint8_t phrase, uint8_t element) {
    Locked lock;
    const PhraseRecord* p = phraseAt(ready(lock), phrase);
    // 255 can also be a stored pattern, as vnSetElement takes any byte.
    return p && validElement(element) ? p->elements[element - 1] : 255;
}

extern "C" void vnSetPhraseLen(uint8_t phrase, uint8_t length) {
    Locked lock;
    PhraseRecord* p = phraseAt(ready(lock), phrase);
    if (!p) return;
    keep(*p);
    // A length of 0 becomes 1. No message is posted for this change.
    p->length = std::clamp<uint8_t>(length, 1, kPhraseElements);
}

extern "C" uint8_t vnGetPhraseLen(uint8_t phrase) {
    Locked lock;
    const PhraseRecord* p = phraseAt(ready(lock), phrase);
    return p ? lowByte(p->length) : 1;
}
