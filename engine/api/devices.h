/*
 * Lists, opens and starts MIDI devices and sends to them, through C entry points that VN_API binds
 * to upper-case symbols. Opening, closing and the opened test name a device by a DeviceKind value,
 * 0 for input and 1 for output, and an index byte; vnSendShort and the note calls take a device
 * byte with no kind. Names come back through a ShortString the caller supplies.
 */
#pragma once
// MIDI devices: the device tables, opening, starting and closing devices, and the output path
// (short and long messages, notes, programs, controllers) that every MIDI byte goes through.
#include "engine/api/device_kinds.h"
#include "engine/api/export.h"

extern "C" {
int16_t vnGetNumOutDevs() VN_API(VNGETNUMOUTDEVS);
void vnGetDevOutName(uint8_t index, ShortString* result) VN_API(VNGETDEVOUTNAME);
int16_t vnGetNumInDevs() VN_API(VNGETNUMINDEVS);
void vnGetDevInName(uint8_t index, ShortString* result) VN_API(VNGETDEVINNAME);
uint8_t vnOpenDev(uint8_t kind, uint8_t index) VN_API(VNOPENDEV);
uint8_t vnCloseDev(uint8_t kind, uint8_t index) VN_API(VNCLOSEDEV);
uint8_t vnIsDevOpened(uint8_t kind, uint8_t index) VN_API(VNISDEVOPENED);
void vnStartMidi() VN_API(VNSTARTMIDI);
int16_t vnSendShort(uint8_t device, uint8_t status, uint8_t data1, uint8_t data2)
    VN_API(VNSENDSHORT);
int16_t vnPlayNote(uint8_t device, uint8_t channel, uint8_t note, uint8_t velocity)
    VN_API(VNPLAYNOTE);
int16_t vnStopNote(uint8_t device, uint8_t channel, uint8_t note, uint8_t velocity)
    VN_API(VNSTOPNOTE);
void vnChangeVoice(uint8_t device, uint8_t channel, uint8_t program) VN_API(VNCHANGEVOICE);
void vnSendCtrlLSB(uint8_t device, uint8_t channel, uint8_t controller, uint8_t value)
    VN_API(VNSENDCTRLLSB);
// Takes words where vnSendCtrlLSB takes bytes: 300 arrives whole here but would narrow to 44
// there.
void vnSendCtrlMSB(uint16_t a, uint16_t b, uint16_t c, uint16_t d) VN_API(VNSENDCTRLMSB);
void vnSendSync(uint16_t value) VN_API(VNSENDSYNC);
// A word holds the length, so one call covers at most 65535 bytes; 70000 would wrap to 4464.
void vnSendLong(uint8_t device, const uint8_t* data, uint16_t length) VN_API(VNSENDLONG);
}
