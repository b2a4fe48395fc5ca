#pragma once
// Phrases: short lists of up to 16 pattern numbers that queued-phrase play plays in turn.
#include "engine/api/export.h"

extern "C" {
int16_t vnPhraseCount() VN_API(VNPHRASECOUNT);
void vnNewPhrase() VN_API(VNNEWPHRASE);
void vnCopyPhrase(uint8_t phrase) VN_API(VNCOPYPHRASE);
void vnDeletePhrase(uint8_t phrase) VN_API(VNDELETEPHRASE);
void vnResetPhrases() VN_API(VNRESETPHRASES);
void vnSetElement(uint8_t phrase, uint8_t element, uint8_t pattern) VN_API(VNSETELEMENT);
uint8_t vnGetElement(uint8_t phrase, uint8_t element) VN_API(VNGETELEMENT);
void vnSetPhraseLen(uint8_t phrase, uint8_t length) VN_API(VNSETPHRASELEN);
uint8_t vnGetPhraseLen(uint8_t phrase) VN_API(VNGETPHRASELEN);
}
