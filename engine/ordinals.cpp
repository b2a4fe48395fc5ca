// The ordinal table of the engine: every export under its fixed ordinal number, as the
// binding knows them. Each entry is a plain reference to the export of that name, so a
// missing or renamed export fails the link of the library. ExternalClockTick has no exported
// name; it is reached only through here.
#include "platform/modules/module.h"

// Any signature will do: only the addresses are taken.
#define VN_ORDINAL_EXPORT(symbol) extern "C" void symbol() __attribute__((visibility("default")));

// The single list from which both the declarations and the table rows are made: the caller passes
// a macro X, which is applied to each ordinal and symbol. X(5, VNPLAYNOTE) thus becomes a
// declaration of VNPLAYNOTE and later the row {5, "VNPLAYNOTE", its address}. The number is
// written out and not counted, so a row's place in the list has no effect on its ordinal. Getters
// and setters are not always neighbours (65 and 68 are the tempo pair, with mute between them), so
// the numbers must not be tidied. Each line but the last needs its backslash, or the macro ends
// early.
#define VN_ORDINAL_EXPORTS(X)  \
    X(1, VNNEWTRK)             \
    X(2, VNSETNOTIFYWND)       \
    X(3, VNINITMIDI)           \
    X(4, VNCLOSEMIDI)          \
    X(5, VNPLAYNOTE)           \
    X(6, VNSTOPNOTE)           \
    X(7, VNGETNUMOUTDEVS)      \
    X(8, VNGETDEVOUTNAME)      \
    X(9, VNSENDSHORT)          \
    X(10, VNSENDLONG)          \
    X(11, VNSENDSYNC)          \
    X(12, VNCHANGEVOICE)       \
    X(13, VNSENDCTRLLSB)       \
    X(14, VNSENDCTRLMSB)       \
    X(15, VNMIDIINITED)        \
    X(16, VNDELETETRK)         \
    X(17, VNMOVETRK)           \
    X(18, VNRESETTRK)          \
    X(19, VNDUPLICATETRK)      \
    X(20, VNTRKCOUNT)          \
    X(21, VNSETTRKNAME)        \
    X(22, VNGETTRKNAME)        \
    X(23, VNSETTRKTYPE)        \
    X(24, VNGETTRKTYPE)        \
    X(25, VNGETDATAWORD1)      \
    X(26, VNSETDATAWORD1)      \
    X(27, VNGETDATAWORD2)      \
    X(28, VNSETDATAWORD2)      \
    X(29, VNGETDATABYTE1)      \
    X(30, VNSETDATABYTE1)      \
    X(31, VNGETDATABYTE2)      \
    X(32, VNSETDATABYTE2)      \
    X(33, VNGETDATABYTE3)      \
    X(34, VNSETDATABYTE3)      \
    X(35, VNGETDATABYTE4)      \
    X(36, VNSETDATABYTE4)      \
    X(37, VNGETATTACK)         \
    X(38, VNSETATTACK)         \
    X(39, VNGETRELEASE)        \
    X(40, VNSETRELEASE)        \
    X(41, VNGETDURATION)       \
    X(42, VNSETDURATION)       \
    X(43, VNGETNOTE)           \
    X(44, VNSETNOTE)           \
    X(45, VNGETSTEP)           \
    X(46, VNSETSTEP)           \
    X(47, VNGETCHANNEL)        \
    X(48, VNSETCHANNEL)        \
    X(49, VNGETDEVICE)         \
    X(50, VNSETDEVICE)         \
    X(51, VNGETVOICE)          \
    X(52, VNSETVOICE)          \
    X(53, VNGETBANK)           \
    X(54, VNSETBANK)           \
    X(55, VNGETUSEMSB)         \
    X(56, VNSETUSEMSB)         \
    X(57, VNGETLSBNUM)         \
    X(58, VNSETLSBNUM)         \
    X(59, VNGETCTRL)           \
    X(60, VNSETCTRL)           \
    X(61, VNGETSENDBANK)       \
    X(62, VNSETSENDBANK)       \
    X(63, VNGETSENDVOC)        \
    X(64, VNSETSENDVOC)        \
    X(65, VNGETTEMPO)          \
    X(66, VNGETMUTE)           \
    X(67, VNSETMUTE)           \
    X(68, VNSETTEMPO)          \
    X(69, VNGETPRESCALE)       \
    X(70, VNSETPRESCALE)       \
    X(71, VNGETLOOP)           \
    X(72, VNSETLOOP)           \
    X(73, VNSETBPM)            \
    X(74, VNSYNC)              \
    X(75, VNDOMIDI)            \
    X(76, VNPATPLAY)           \
    X(77, VNRANGEPLAY)         \
    X(78, VNSTARTPLAY)         \
    X(79, VNSTOPPLAY)          \
    X(80, VNGETCURRENTPATTERN) \
    X(81, VNSETCURRENTPATTERN) \
    X(82, VNGETCURRENTTRACK)   \
    X(83, VNSETCURRENTTRACK)   \
    X(84, VNSETPATSTART)       \
    X(85, VNGETPATSTART)       \
    X(86, VNSETPATEND)         \
    X(87, VNGETPATEND)         \
    X(88, VNSETPLAYMODE)       \
    X(89, VNGETPLAYMODE)       \
    X(90, VNGETBPM)            \
    X(91, VNSETPPQ)            \
    X(92, VNGETPPQ)            \
    X(93, VNCOPYSTUFF)         \
    X(94, VNGETCURRENTSTEP)    \
    X(95, VNSETCURRENTSTEP)    \
    X(96, VNSETUSESYNC)        \
    X(97, VNGETUSESYNC)        \
    X(98, VNSETDEVSYNC)        \
    X(99, VNGETDEVSYNC)        \
    X(100, VNQEUEPATPLAY)      \
    X(101, VNGETQEUEPAT)       \
    X(102, VNSETQEUEPAT)       \
    X(103, VNGETMODMODE)       \
    X(104, VNISTHENUKPLAYING)  \
    X(105, VNSETMODMODE)       \
    X(106, VNGETMODDIR)        \
    X(107, VNSETMODDIR)        \
    X(108, VNGETMODVARIANT)    \
    X(109, VNSETMODVARIANT)    \
    X(110, DEFORM)             \
    X(111, VNGETMODPREDICT)    \
    X(112, VNSETMODPREDICT)    \
    X(113, VNSETKEYSHIFT)      \
    X(114, VNGETKEYSHIFT)      \
    X(115, VNSETDURSHIFT)      \
    X(116, VNGETDURSHIFT)      \
    X(117, VNSETVELSHIFT)      \
    X(118, VNGETVELSHIFT)      \
    X(119, VNSETPAN)           \
    X(120, VNGETPAN)           \
    X(121, VNGETDOMUTATE)      \
    X(122, VNSETDOMUTATE)      \
    X(123, VNSAVEFILE)         \
    X(124, VNLOADFILE)         \
    X(125, VNGETPATLEN)        \
    X(126, VNSNDCUSTOMMSG)     \
    X(127, VNSETPATLEN)        \
    X(128, VNSAVETEMPLATE)     \
    X(129, VNQEUEPHRASEPLAY)   \
    X(130, VNRESETPHRASES)     \
    X(131, VNPHRASECOUNT)      \
    X(132, VNNEWPHRASE)        \
    X(133, VNSETELEMENT)       \
    X(134, VNGETELEMENT)       \
    X(135, VNSETPHRASELEN)     \
    X(136, VNGETPHRASELEN)     \
    X(137, VNCOPYPHRASE)       \
    X(138, VNDELETEPHRASE)     \
    X(139, VNLOADTEMPLATE)     \
    X(140, VNRESETSONG)        \
    X(141, VNGETSTEPSUM)       \
    X(142, VNGETFIRSTSTEP)     \
    X(143, VNGETSONGCELL)      \
    X(144, VNSETSONGCELL)      \
    X(145, VNSETSONGCOL)       \
    X(146, VNSETSONGGRID)      \
    X(147, VNSONGPLAY)         \
    X(148, VNSETSONGPOS)       \
    X(149, VNGETSONGPOS)       \
    X(150, VNSETSONGEND)       \
    X(151, VNGETSONGEND)       \
    X(152, VNSETSONGSTART)     \
    X(153, VNGETSONGSTART)     \
    X(154, VNRECORDING)        \
    X(155, VNGETLASTSTEP)      \
    X(156, VNSETVOL)           \
    X(157, VNSYNCPLAY)         \
    X(158, VNGETVOL)           \
    X(159, VNSETRECORDING)     \
    X(160, VNHANDLEMIDI)       \
    X(161, VNGETNUMINDEVS)     \
    X(162, VNGETDEVINNAME)     \
    X(163, VNSETINCLOCK)       \
    X(164, VNGETINCLOCK)       \
    X(165, VNSETMIDIWND)       \
    X(166, VNSETCLOCKMODE)     \
    X(167, VNGETCLOCKMODE)     \
    X(168, VNSONGRANGECOPY)    \
    X(169, VNSTARTMIDI)        \
    X(170, VNNOSYNCPLAY)       \
    X(171, VNSONGSETRANGE)     \
    X(172, VNOPENDEV)          \
    X(173, VNCLOSEDEV)         \
    X(174, VNISDEVOPENED)      \
    X(175, VNINSERTSONGCOL)    \
    X(176, VNDELETESONGCOL)    \
    X(177, VNMUTECOUNT)        \
    X(178, VNMUTESETNAME)      \
    X(179, VNDELETEMUTES)      \
    X(180, VNSAVEMUTES)        \
    X(181, VNLOADMUTES)        \
    X(182, VNGETMUTEQ)         \
    X(183, VNSETMUTEQSET)      \
    X(184, VNSETMUTEQ)         \
    X(185, VNNEWCMD)           \
    X(186, VNCMDCOUNT)         \
    X(187, VNGETCMD)           \
    X(188, VNDELETECMD)        \
    X(189, VNCHANGECMD)        \
    X(190, VNSETTRAINMODE)     \
    X(191, HANDLECMD)          \
    X(192, VNGETTRAINMODE)     \
    X(193, VNSETUSEMAP)        \
    X(194, VNGETMAPNAME)       \
    X(195, VNGETUSEMAP)        \
    X(196, VNSAVEMAP)          \
    X(197, VNLOADMAP)

// Drops the ordinal and declares the symbol. With extern "C" the link name is the bare symbol
// without parameter types, so the linker matches it to the real function although the signature
// here is a dummy. For the same reason these declarations must not be used to call anything: the
// arguments and result would not fit.
#define VN_DECLARE(ordinal, symbol) VN_ORDINAL_EXPORT(symbol)
// Declares all 197 listed functions. This has to stand before the table, because taking an address
// there needs a declared name. The semicolons come from VN_ORDINAL_EXPORT, so the list itself has
// no separators.
VN_ORDINAL_EXPORTS(VN_DECLARE)
#undef VN_DECLARE

extern "C" void vnExternalClockTick() __asm__("vn_ExternalClockTick")
    __attribute__((visibility("hidden")));

namespace {
// Stands apart from the list, whose numbers end at 197; 198 and 199 have no row. A list entry
// would also give the function a name string in the table and declare it with default visibility,
// while this one is hidden and has a null name.
constexpr uint16_t kExternalClockTickOrdinal = 200;
}

// The # operator turns the symbol into text exactly as it is spelled in the list, so the name in a
// row and the name the linker resolves cannot drift apart. The cast brings every function to one
// pointer type; the real signature is lost, and whoever calls through the address has to know it.
// The comma at the end separates the rows and also the last listed row from the hand-written one
// after it.
#define VN_ENTRY(ordinal, symbol) {ordinal, #symbol, reinterpret_cast<void*>(&symbol)},
// A const array at namespace scope would normally be local to its source file; extern "C" written
// directly on the declaration gives it external linkage and an unmangled name. The table carries
// no length: the row of zero and nulls marks its end and has to stay last. A null name alone is
// not the end, since the row for ordinal 200 has one too, so a scan must test the ordinal or the
// address. A new export goes into the list above, not here.
extern "C" __attribute__((visibility("default")))
const vn::platform::OrdinalEntry vnOrdinalTable[] = {
    VN_ORDINAL_EXPORTS(VN_ENTRY){kExternalClockTickOrdinal, nullptr,
                                 reinterpret_cast<void*>(&vnExternalClockTick)},
    {0, nullptr, nullptr},
};
#undef VN_ENTRY
