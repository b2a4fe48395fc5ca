#pragma once
// The registered message names of the system, the one list that the engine, the client binding
// and the tests expand, in the order in which a client registers them:
//   ENGINE(index, name)  a name that the engine registers and may post, with its index in the
//                        order in which the engine registers its names (0 to 69)
//   CLIENT(name)         a name that only the client programs register; they post it to one
//                        another through vnSndCustomMsg
// Every program that registers a name gets the same number for it, whatever the order.

// clang-format off
#define VN_MESSAGE_NAMES(ENGINE, CLIENT) \
    ENGINE(0, vnm_NEWTRACK) \
    ENGINE(1, vnm_SHUTDOWN) \
    ENGINE(2, vnm_STARTPLAY) \
    ENGINE(3, vnm_STOPPLAY) \
    ENGINE(4, vnm_DELETETRACK) \
    ENGINE(5, vnm_MOVETRACK) \
    ENGINE(6, vnm_RESETTRACK) \
    ENGINE(7, vnm_DUPETRACK) \
    ENGINE(8, vnm_SETTRACKNAME) \
    ENGINE(9, vnm_SETTRACKTYPE) \
    ENGINE(10, vnm_SETDATAWORD1) \
    ENGINE(11, vnm_SETDATAWORD2) \
    ENGINE(12, vnm_SETDATAWORD3) \
    ENGINE(36, vnm_CUSTOMCOMMAND) \
    ENGINE(13, vnm_SETDATAWORD4) \
    ENGINE(14, vnm_SETDATABYTE1) \
    ENGINE(15, vnm_SETDATABYTE2) \
    ENGINE(16, vnm_SETDATABYTE3) \
    ENGINE(17, vnm_SETDATABYTE4) \
    ENGINE(18, vnm_SETATTACK) \
    ENGINE(19, vnm_SETRELEASE) \
    ENGINE(20, vnm_SETDURATION) \
    ENGINE(21, vnm_SETNOTE) \
    ENGINE(22, vnm_SETSTEP) \
    ENGINE(23, vnm_SETCHANNEL) \
    ENGINE(24, vnm_SETDEVICE) \
    ENGINE(25, vnm_SETVOICE) \
    ENGINE(26, vnm_SETBANK) \
    ENGINE(27, vnm_SETUSEMSB) \
    ENGINE(28, vnm_SETLSBNUM) \
    ENGINE(29, vnm_SETCTRL) \
    ENGINE(30, vnm_SETFILENAME) \
    ENGINE(31, vnm_SETSENDBANK) \
    ENGINE(32, vnm_SETSENDVOC) \
    ENGINE(33, vnm_SETMUTE) \
    ENGINE(34, vnm_SETTEMPO) \
    ENGINE(35, vnm_SETPRESCALE) \
    ENGINE(37, vnm_SETLOOP) \
    ENGINE(38, vnm_TRACKCHANGE) \
    ENGINE(39, vnm_PATTERNCHANGE) \
    ENGINE(40, vnm_LOADSONG) \
    ENGINE(41, vnm_SETPATLEN) \
    CLIENT(vnm_SETDATAMODE) \
    ENGINE(42, vnm_PLAYEDSTEP) \
    ENGINE(43, vnm_NEWPHRASE) \
    CLIENT(vnm_HELPQUERY) \
    CLIENT(vnm_HELPON) \
    CLIENT(vnm_HELPOFF) \
    ENGINE(44, vnm_RESETPHRASES) \
    ENGINE(45, vnm_DELETEPHRASE) \
    ENGINE(46, vnm_SETELEMENT) \
    ENGINE(47, vnm_SETPLAYMODE) \
    ENGINE(48, vnm_ERROR) \
    ENGINE(49, vnm_SETSONGCELL) \
    ENGINE(50, vnm_SETSONGLEN) \
    ENGINE(51, vnm_SETSONGPOS) \
    ENGINE(52, vnm_SETRECORDING) \
    ENGINE(53, vnm_MIDINOTEON) \
    ENGINE(54, vnm_MIDINOTEOFF) \
    ENGINE(55, vnm_MIDIKEYAFTERTOUCH) \
    ENGINE(56, vnm_MIDICONTROLCHANGE) \
    ENGINE(57, vnm_MIDIPROGRAMCHANGE) \
    ENGINE(58, vnm_MIDICHAFTERTOUCH) \
    ENGINE(59, vnm_MIDIPITCHBEND) \
    ENGINE(60, vnm_MIDICLOCK) \
    ENGINE(61, vnm_MIDISTART) \
    ENGINE(62, vnm_MIDISTOP) \
    ENGINE(63, vnm_DELETEMUTES) \
    ENGINE(64, vnm_SAVEMUTES) \
    ENGINE(65, vnm_LOADMUTES) \
    ENGINE(66, vnm_DELETECMD) \
    ENGINE(67, vnm_NEWCMD) \
    ENGINE(68, vnm_CHANGECMD) \
    ENGINE(69, vnm_QUARTERNOTE)
// clang-format on
