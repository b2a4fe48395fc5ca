#pragma once
// The engine's exports that a client binds, in binding order, each with the type of its
// export: X(name, result(parameters)). Strings go in as const ShortString*; a string or
// record result comes back through a last pointer parameter. Booleans are bytes (0 or 1).
// The names are spelled as the clients ask for them; the look-up ignores case.
// Beside them: the values the entries take (device kinds, play and clock modes, track types)
// and the registered message names, which the binding registers in the order of their list.
#include <cstdint>

#include "engine/api/command_record.h"
#include "engine/api/device_kinds.h"
#include "engine/api/message_names.h"
#include "engine/api/playback_modes.h"
#include "engine/api/track_types.h"
#include "platform/core/short_string.h"

namespace vn::client {
using engine::CommandRecord;
using platform::ShortString;
}  // namespace vn::client

// clang-format off
#define VN_ENGINE_ENTRIES(X) \
    X(vnCloseMidi, void()) \
    X(vnMidiInited, uint8_t()) \
    X(vnInitMidi, int16_t()) \
    X(vnGetNumOutDevs, int16_t()) \
    X(vnGetDevOutName, void(uint8_t, ShortString*)) \
    X(vnNewTrk, uint8_t()) \
    X(vnDeleteTrk, uint8_t(uint16_t)) \
    X(vnMoveTrk, uint8_t(uint16_t, uint16_t)) \
    X(vnResetTrk, uint8_t(uint16_t)) \
    X(vnDuplicateTrk, uint8_t(uint16_t)) \
    X(vnTrkCount, uint8_t()) \
    X(vnSetTrkName, uint8_t(uint16_t, const ShortString*)) \
    X(vnGetTrkName, void(uint16_t, ShortString*)) \
    X(vnSetTrkType, uint8_t(uint16_t, uint8_t)) \
    X(vnGetTrkType, uint8_t(uint16_t)) \
    X(vnGetDataWord1, uint16_t(uint16_t, uint16_t)) \
    X(vnSetDataWord1, void(uint16_t, uint16_t, uint16_t)) \
    X(vnGetDataWord2, uint16_t(uint16_t, uint16_t)) \
    X(vnSetDataWord2, void(uint16_t, uint16_t, uint16_t)) \
    X(vnGetDataByte1, uint8_t(uint16_t, uint16_t)) \
    X(vnSetDataByte1, void(uint16_t, uint16_t, uint16_t)) \
    X(vnGetDataByte2, uint8_t(uint16_t, uint16_t)) \
    X(vnSetDataByte2, void(uint16_t, uint16_t, uint16_t)) \
    X(vnGetDataByte3, uint8_t(uint16_t, uint16_t)) \
    X(vnSetDataByte3, void(uint16_t, uint16_t, uint16_t)) \
    X(vnGetDataByte4, uint8_t(uint16_t, uint16_t)) \
    X(vnSetDataByte4, void(uint16_t, uint16_t, uint16_t)) \
    X(vnGetAttack, uint8_t(uint16_t, uint16_t)) \
    X(vnSetAttack, void(uint16_t, uint16_t, uint16_t)) \
    X(vnGetRelease, uint8_t(uint16_t, uint16_t)) \
    X(vnSetRelease, void(uint16_t, uint16_t, uint16_t)) \
    X(vnGetDuration, uint8_t(uint16_t, uint16_t)) \
    X(vnSetDuration, void(uint16_t, uint16_t, uint16_t)) \
    X(vnGetNote, uint8_t(uint16_t, uint16_t)) \
    X(vnSetNote, void(uint16_t, uint16_t, uint16_t)) \
    X(vnGetStep, uint8_t(uint16_t, uint16_t, uint16_t)) \
    X(vnSetStep, void(uint16_t, uint16_t, uint16_t, uint8_t)) \
    X(vnGetChannel, uint8_t(uint16_t)) \
    X(vnSetChannel, void(uint16_t, uint16_t)) \
    X(vnGetDevice, uint8_t(uint16_t)) \
    X(vnSetDevice, void(uint16_t, uint16_t)) \
    X(vnGetVoice, uint8_t(uint16_t)) \
    X(vnSetVoice, void(uint16_t, uint16_t)) \
    X(vnGetBank, uint8_t(uint16_t)) \
    X(vnSetBank, void(uint16_t, uint16_t)) \
    X(vnGetUseMSB, uint8_t(uint16_t)) \
    X(vnSetUseMSB, void(uint16_t, uint16_t)) \
    X(vnGetLSBNum, uint8_t(uint16_t)) \
    X(vnSetLSBNum, void(uint16_t, uint16_t)) \
    X(vnGetCtrl, uint8_t(uint16_t)) \
    X(vnSetCtrl, void(uint16_t, uint16_t)) \
    X(vnGetSendBank, uint8_t(uint16_t)) \
    X(vnSetSendBank, void(uint16_t, uint16_t)) \
    X(vnGetSendVoc, uint8_t(uint16_t)) \
    X(vnSetSendVoc, void(uint16_t, uint16_t)) \
    X(vnGetMute, uint8_t(uint8_t)) \
    X(vnSetMute, void(uint8_t, uint8_t)) \
    X(vnGetTempo, uint16_t(uint16_t)) \
    X(vnSetTempo, void(uint16_t, uint16_t)) \
    X(vnGetPrescale, uint8_t(uint16_t)) \
    X(vnSetPrescale, void(uint16_t, uint8_t)) \
    X(vnGetLoop, uint8_t(uint16_t)) \
    X(vnSetLoop, void(uint16_t, uint8_t)) \
    X(vnGetCurrentPattern, uint8_t()) \
    X(vnSetCurrentPattern, void(uint8_t)) \
    X(vnGetCurrentTrack, uint8_t()) \
    X(vnSetCurrentTrack, void(uint8_t)) \
    X(vnSetNotifyWnd, void(uint16_t)) \
    X(vnStartPlay, void()) \
    X(vnStopPlay, void()) \
    X(vnSetPatStart, void(uint8_t)) \
    X(vnGetPatStart, uint8_t()) \
    X(vnSetPatEnd, void(uint8_t)) \
    X(vnGetPatEnd, uint8_t()) \
    X(vnSetPlayMode, void(uint8_t)) \
    X(vnGetPlayMode, uint8_t()) \
    X(vnSetBPM, void(uint16_t, uint16_t)) \
    X(vnGetBPM, int16_t(uint16_t)) \
    X(vnSetPPQ, void(uint8_t)) \
    X(vnGetPPQ, uint16_t()) \
    X(vnDoMidi, void(uint16_t, uint8_t)) \
    X(vnSetCurrentStep, void(uint8_t)) \
    X(vnGetCurrentStep, uint8_t()) \
    X(vnSetUseSync, void(uint8_t)) \
    X(vnGetUseSync, uint8_t()) \
    X(vnSetDevSync, void(uint16_t, uint8_t)) \
    X(vnGetDevSync, uint8_t(uint16_t)) \
    X(vnqeuepatplay, void(uint16_t, uint16_t, uint32_t, uint32_t, uint32_t)) \
    X(vnGetQeuePat, uint8_t()) \
    X(vnSetQeuePat, void(uint8_t)) \
    X(vnIsTheNukPlaying, uint8_t()) \
    X(vnCopyStuff, void(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t)) \
    X(vnGetModMode, uint8_t(uint16_t, uint16_t)) \
    X(vnSetModMode, void(uint16_t, uint16_t, uint16_t)) \
    X(vnGetModDir, uint8_t(uint16_t, uint16_t)) \
    X(vnSetModDir, void(uint16_t, uint16_t, uint16_t)) \
    X(vnGetModVariant, uint8_t(uint16_t, uint16_t)) \
    X(vnSetModVariant, void(uint16_t, uint16_t, uint16_t)) \
    X(vnGetModPredict, uint8_t(uint16_t, uint16_t)) \
    X(vnSetModPredict, void(uint16_t, uint16_t, uint16_t)) \
    X(vnSetKeyShift, void(uint16_t, uint16_t)) \
    X(vnGetKeyShift, uint8_t(uint16_t)) \
    X(vnSetDurShift, void(uint16_t, uint16_t)) \
    X(vnGetDurShift, uint8_t(uint16_t)) \
    X(vnSetVelShift, void(uint16_t, uint16_t)) \
    X(vnGetVelShift, uint8_t(uint16_t)) \
    X(vnSetPan, void(uint16_t, uint16_t)) \
    X(vnGetPan, uint16_t(uint16_t)) \
    X(vnGetDoMutate, uint8_t(uint16_t, uint16_t)) \
    X(vnSetDoMutate, void(uint16_t, uint16_t, uint16_t)) \
    X(vnSaveFile, uint8_t(const ShortString*)) \
    X(vnLoadFile, uint8_t(const ShortString*)) \
    X(vnGetPatLen, uint8_t(uint16_t)) \
    X(vnSetPatLen, void(uint16_t, uint8_t)) \
    X(vnSndCustomMsg, void(uint16_t, uint16_t, int32_t)) \
    X(vnResetPhrases, void()) \
    X(vnPhraseCount, int16_t()) \
    X(vnNewPhrase, void()) \
    X(vnSetElement, void(uint8_t, uint8_t, uint8_t)) \
    X(vnGetElement, uint8_t(uint8_t, uint8_t)) \
    X(vnDeletePhrase, void(uint8_t)) \
    X(vnSetPhraseLen, void(uint8_t, uint8_t)) \
    X(vnGetPhraseLen, uint8_t(uint8_t)) \
    X(vnCopyPhrase, void(uint8_t)) \
    X(vnSaveTemplate, void(const ShortString*)) \
    X(vnLoadTemplate, void(const ShortString*, uint8_t)) \
    X(vnResetSong, void()) \
    X(vnGetSongCell, int16_t(int16_t, int16_t)) \
    X(vnSetSongCell, void(int16_t, int16_t, int16_t)) \
    X(vnSetSongCol, void(int16_t, int16_t)) \
    X(vnSetSongPos, void(int16_t)) \
    X(vnGetSongPos, int16_t()) \
    X(vnSetSongEnd, void(int16_t)) \
    X(vnGetSongEnd, int16_t()) \
    X(vnSetSongStart, void(int16_t)) \
    X(vnGetSongStart, int16_t()) \
    X(vnSetRecording, void(uint8_t)) \
    X(vnRecording, uint8_t()) \
    X(vnGetStepSum, uint8_t(uint16_t, uint16_t)) \
    X(vnGetFirstStep, uint8_t(uint16_t, uint16_t)) \
    X(vnGetLastStep, uint8_t(uint16_t, uint16_t)) \
    X(vnSongRangeCopy, void(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t)) \
    X(vnSongSetRange, void(int16_t, int16_t, int16_t, int16_t, int16_t)) \
    X(vnGetNumInDevs, int16_t()) \
    X(vnGetDevInName, void(uint8_t, ShortString*)) \
    X(vnSetInClock, void(uint16_t)) \
    X(vnGetInClock, uint16_t()) \
    X(vnSetMIDIWnd, void(uint16_t)) \
    X(vnSetCLockMode, void(uint8_t)) \
    X(vnGetCLockMode, uint8_t()) \
    X(vnStartMidi, void()) \
    X(vnOpenDev, uint8_t(uint8_t, uint8_t)) \
    X(vnCloseDev, uint8_t(uint8_t, uint8_t)) \
    X(vnIsDevOpened, uint8_t(uint8_t, uint8_t)) \
    X(vnInsertSongCol, int16_t(int16_t, int16_t, int16_t)) \
    X(vnDeleteSongCol, int16_t(int16_t, int16_t)) \
    X(vnDeleteMutes, void(int16_t)) \
    X(vnMuteCount, int16_t()) \
    X(vnMuteSetName, void(int16_t, ShortString*)) \
    X(vnSaveMutes, void(const ShortString*, int16_t)) \
    X(vnLoadMutes, void(int16_t)) \
    X(vnSetVol, void(uint16_t, uint16_t)) \
    X(vnGetVol, uint16_t(uint16_t)) \
    X(vnGetMuteQ, uint8_t()) \
    X(vnSetMuteQSet, void(int16_t)) \
    X(vnSetMuteQ, void(uint8_t)) \
    X(vnNewCmd, void(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t)) \
    X(vnCmdCount, int16_t()) \
    X(vnGetCmd, void(int16_t, CommandRecord*)) \
    X(vnDeleteCmd, void(int16_t)) \
    X(vnChangeCmd, void(int16_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t)) \
    X(vnSetTrainMode, void(uint8_t)) \
    X(vnGetTrainMode, uint8_t()) \
    X(vnSetUseMap, void(uint8_t)) \
    X(vnGetUseMap, uint8_t()) \
    X(vnSaveMap, uint8_t(const ShortString*)) \
    X(vnLoadMap, uint8_t(const ShortString*)) \
    X(vnGetMapName, void(ShortString*)) \
    X(vnSendShort, int16_t(uint8_t, uint8_t, uint8_t, uint8_t))
// clang-format on
