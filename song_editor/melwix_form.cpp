/*
 * Builds the editor window in code and connects its controls, menu and grid events to the engine's
 * calls. The constructor only builds; FormCreate, run from OnCreate, starts the engine client and
 * sets started_, and handlers that touch the engine first test EngineReady(). Edits go straight to
 * the engine, and its messages come back through EngineMessage to refresh track names, the start
 * and end fields or the highlighted position. Block commands work on SavedSelection or on the
 * grid's live selection and finish with repaintGrid.
 */
#include "song_editor/melwix_form.h"

#include <QVBoxLayout>

#include "client/engine_binding.h"
#include "client/engine_client_start.h"
#include "controls/bevel.h"
#include "controls/color_string_grid.h"
#include "controls/led_check_button.h"
#include "controls/panel.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit.h"
#include "platform/gui/exception_handler.h"
#include "platform/gui/label.h"
#include "platform/gui/menu.h"
#include "platform/gui/spin_button.h"
#include "song_editor/copy_mode_dialog.h"
#include "song_editor/dialog_parts.h"
#include "song_editor/insert_pattern_dialog.h"
#include "song_editor/int16_text.h"
#include "song_editor/set_value_dialog.h"
#include "song_editor/song_grid_layout.h"

namespace vn::song_editor {

using namespace vn::client;
using namespace vn::controls;
using gui::Guarded;

namespace {

constexpr const char* kCaption = "Song Editor";
constexpr int kHelpContext = 79;
// The two bits are handled as a pair: setGridMode sets or clears both, and repaintGrid takes the
// editor as always shown only when both are set.
constexpr gui::TGridOptions kEditModes = gui::goEditing | gui::goAlwaysShowEditor;
// As designed, without row moving: a moved row would carry a track's name away from its cells.
constexpr gui::TGridOptions kGridOptions =
    gui::goFixedVertLine | gui::goFixedHorzLine | gui::goVertLine | gui::goHorzLine |
    gui::goRangeSelect | gui::goDrawFocusSelected | kEditModes | gui::goThumbTracking;

void buttonLook(TVexlorChk& b) {
    // Both LED buttons go into group 1. Neither click handler unchecks the other button, so
    // showing one mode at a time rests on this shared group.
    b.setGroupIndex(1);
    b.setUnlitColor(gui::clMaroon);
    b.setLitColor(gui::clRed);
    b.setUnlitHilite(gui::clRed);
    b.setLitHilite(gui::clWhite);
    b.setUnliteShadow(gui::clBlack);
    b.setLitShadow(gui::clMaroon);
    b.setCaptionMargin(6);
    b.setLedWidth(12);
    b.setLedHeight(12);
    b.setBevelWidth(2);
    b.setLedBevel(1);
    b.setDrawButton(true);
    b.setColorFace(gui::clBtnFace);
    b.setColorHilite(gui::clBtnHighlight);
    b.setColorShadow(gui::clBtnShadow);
}

// Narrows to the 16-bit arguments of the engine calls and keeps just the low 16 bits: 40000 would
// become -25536. It makes no check, so the range is the caller's business.
int16_t w(int v) { return static_cast<int16_t>(v); }

}  // namespace

// Makes no engine call: the handlers installed on the way find EngineReady() false until
// FormCreate has run. The panel and the grid must be built before the layout, which takes both
// pointers.
TMelwixit::TMelwixit(std::string folder, QWidget* parent)
    : gui::TForm(parent), folder_(std::move(folder)) {
    setCaption(kCaption);
    setLeftTop(64, 51);
    setClientSize(569, 345);
    setFont(BoldFont(gui::clBtnText));
    gui::SetShowHint(this, true);
    buildMenu();
    buildPanel();
    buildGrid();
    buildBalloon();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(RadPanel1);
    // Stretch 1 gives the grid all the height that is left, since the panel is fixed at 39 pixels.
    layout->addWidget(SongGrid, 1);
    // File and section are set before OnCreate can fire, so that the load in FormCreate and the
    // save in FormDestroy use the same place.
    SongPrefz.IniFile = "vexlor2.ini";
    SongPrefz.IniSect = "MELWIXIT.EXE";
    OnCreate = [this](gui::TForm*) { FormCreate(); };
}

TMelwixit::~TMelwixit() {
    // The form's own members are still there: save and unload now, not in the base class.
    OnDestroy = nullptr;
    // A destructor must not let an exception out, or the program terminates. If FormDestroy has
    // already run, destroyed_ makes this call return at once.
    Guarded([&] { FormDestroy(); });
}

// The pointers are borrowed and never deleted here. Each may be null: the command that needs a
// missing dialog does nothing, and shutDown skips it.
void TMelwixit::setDialogs(TSetValueDlg* setValue, TInsertPatternDlg* insertPattern,
                           TCopyModeDlg* copyMode) {
    setValueDlg_ = setValue;
    insertPatternDlg_ = insertPattern;
    copyModeDlg_ = copyMode;
}

void TMelwixit::buildMenu() {
    // Turns a member function into a menu callback. The inner lambda copies this and handler
    // because it is called long after buildMenu has returned. Guarded stands between the handler
    // and the menu, so that an error such as the conversion error from Set to pattern is dealt
    // with there.
    auto guarded = [this](void (TMelwixit::*handler)()) {
        return [this, handler](gui::TMenuItem*) { Guarded([&] { (this->*handler)(); }); };
    };
    Edit2 = Menu()->Add("&Edit");
    InsertSelection1 =
        Edit2->Add("Insert Pattern ...", "Ins", guarded(&TMelwixit::InsertSelection1Click));
    DeleteSelection1 =
        Edit2->Add("Delete Selection ...", "Del", guarded(&TMelwixit::DeleteSelection1Click));
    Settopattern1 =
        Edit2->Add("Set to pattern ...", "Ctrl+S", guarded(&TMelwixit::Settopattern1Click));
    Help1 = Menu()->Add("&Help");
    Help2 = Help1->Add("Help!", "Shift+F1", guarded(&TMelwixit::Help2Click));
    Contents1 = Help1->Add("Contents", "Shift+F2", guarded(&TMelwixit::Contents1Click));
    Index1 = Help1->Add("Topic Search", "Shift+F3", guarded(&TMelwixit::Index1Click));
    Help1->AddSeparator();
    BalloonHelp1 = Help1->Add("Balloon Help", "", guarded(&TMelwixit::BalloonHelp1Click));
    // Agrees with the hints and IdiotHelp, which the constructor also switches on;
    // BalloonHelp1Click toggles from this mark, so a wrong start value would invert the first
    // click.
    BalloonHelp1->setChecked(true);
}

void TMelwixit::buildPanel() {
    const gui::TFont font = BoldFont(gui::clBtnText);
    RadPanel1 = new TRadPanel(this);
    ButtonColours(*RadPanel1);
    RadPanel1->setFont(font);
    RadPanel1->setBevelWidth(2);
    RadPanel1->setFixedHeight(39);

    auto label = [&](const char* caption, int left) {
        auto* l = new gui::TLabel(RadPanel1);
        l->setFont(font);
        l->setCaption(caption);
        l->setLeftTop(left, 12);
        return l;
    };
    auto bevel = [&](int left, int top, int width, int height) {
        auto* b = new TRadBevel(RadPanel1);
        ButtonColours(*b);
        b->setBounds(left, top, width, height);
        return b;
    };
    auto edit = [&](int left, const char* text, const char* hint,
                    void (TMelwixit::*handler)(char&)) {
        auto* e = new gui::TEdit(RadPanel1);
        // The field has no border of its own because the bevel behind it is its frame: the start
        // bevel covers x 42 to 77 and y 8 to 31, the edit x 46 to 75 and y 12 to 29.
        e->setBorderStyle(gui::bsNone);
        e->setColor(gui::clBtnFace);
        e->setFont(font);
        e->setBounds(left, 12, 29, 17);
        e->setText(text);
        e->setHint(hint);
        // Not wrapped in Guarded like the clicks, because sendEdit guards the conversion and the
        // engine call itself. The key travels by reference, so what the number filter does to it
        // reaches the edit control.
        e->OnKeyPress = [this, handler](gui::TEdit*, char& key) { (this->*handler)(key); };
        return e;
    };
    auto spin = [&](int left, void (TMelwixit::*up)(), void (TMelwixit::*down)()) {
        auto* s = new gui::TSpinButton(RadPanel1);
        s->setBounds(left, 8, 15, 24);
        s->setCtl3D(false);
        s->OnUpClick = [this, up](gui::TSpinButton*) { Guarded([&] { (this->*up)(); }); };
        s->OnDownClick = [this, down](gui::TSpinButton*) { Guarded([&] { (this->*down)(); }); };
        return s;
    };
    auto led = [&](int left, const char* caption, bool checked, const char* hint,
                   void (TMelwixit::*click)()) {
        auto* b = new TVexlorChk(RadPanel1);
        buttonLook(*b);
        b->setFont(font);
        b->setBounds(left, 6, 101, 27);
        b->setCaption(caption);
        b->setChecked(checked);
        b->setHint(hint);
        b->OnClick = [this, click](gui::TControl*) { Guarded([&] { (this->*click)(); }); };
        return b;
    };

    Label1 = label("Start:", 10);
    RadBevel1 = bevel(42, 8, 35, 23);
    // The texts "0" here and "2000" below stand until FormCreate writes the engine's own start and
    // end.
    StartEdit = edit(46, "0", "Edits the starting position of the song for playback",
                     &TMelwixit::StartEditKeyPress);
    LengthSpin = spin(76, &TMelwixit::LengthSpinUpClick, &TMelwixit::LengthSpinDownClick);
    Label2 = label("End:", 100);
    RadBevel3 = bevel(126, 8, 35, 23);
    EndEdit = edit(130, "2000", "Edits the ending position of the song for playback",
                   &TMelwixit::EndEditKeyPress);
    SpinButton1 = spin(160, &TMelwixit::SpinButton1UpClick, &TMelwixit::SpinButton1DownClick);
    RadBevel4 = bevel(174, 6, 25, 27);
    RadBevel4->setShape(bsCenterVertLine);
    VexlorChk1 = led(198, "Select Range", false,
                     "Allows you to select a range of data in the song editor to perform copies "
                     "and other functions",
                     &TMelwixit::VexlorChk1Click);
    // Lit at start because kGridOptions contains kEditModes; button and grid must begin in the
    // same mode.
    VexlorChk2 = led(300, "Edit Song", true,
                     "Allows you to edit the song data, specifying which patterns play on which "
                     "tracks at a particular song position",
                     &TMelwixit::VexlorChk2Click);
}

void TMelwixit::buildGrid() {
    SongGrid = new TColorStringGrid(this);
    LayOutSongGrid(*SongGrid, 5);
    SongGrid->setOptions(kGridOptions);
    SongGrid->setToolTip(
        "Allows you to edit the song data.  By making a selection and then right clicking with "
        "the mouse, you can copy blocks of data.  Each cell contains the pattern number to be "
        "played back on the particular track during SONG mode playback.");
    // The form writes the fixed cells' texts itself (SongGridDrawCell), so that a data cell
    // is one text step, its number.
    SongGrid->DefaultDrawing = false;
    // This event passes the row before the column, while the draw and edit events pass the column
    // first. Both are plain ints, so a swap would compile without complaint.
    SongGrid->OnGetCellColor =
        [this](TColorStringGrid*, int row, int col, gui::TGridDrawState state, gui::TBrush& brush,
               gui::TFont& font) { SongGridGetCellColor(row, col, state, brush, font); };
    SongGrid->OnDrawCell = [this](gui::TStringGrid*, int col, int row, const gui::TRect& rect,
                                  gui::TGridDrawState state) {
        SongGridDrawCell(col, row, rect, state);
    };
    SongGrid->OnGetEditText = [this](gui::TStringGrid*, int col, int row, std::string& value) {
        SongGridGetEditText(col, row, value);
    };
    SongGrid->OnSetEditText = [this](gui::TStringGrid*, int col, int row,
                                     const std::string& value) {
        SongGridSetEditText(col, row, value);
    };
    SongGrid->OnMouseDown = [this](gui::TStringGrid*, gui::TMouseButton b, gui::TShiftState s,
                                   int x, int y) { SongGridMouseDown(b, s, x, y); };
    SongGrid->OnMouseUp = [this](gui::TStringGrid*, gui::TMouseButton b, gui::TShiftState s, int x,
                                 int y) { SongGridMouseUp(b, s, x, y); };
}

void TMelwixit::buildBalloon() {
    IdiotHelp.setBorderColor(gui::clGray);
    IdiotHelp.setColor(gui::clSilver);
    IdiotHelp.setFont(BoldFont(gui::clBlack));
    IdiotHelp.setMaxWidth(-4);
    IdiotHelp.setOperation(boNoShowMouseDown);
    IdiotHelp.setPosition(bpAboveRight);
    IdiotHelp.setShadowDepth(8);
    IdiotHelp.setShape(bsRoundRect);
    IdiotHelp.setStyle(hsCustom);
    IdiotHelp.setActive(true);
}

// ---- start and end ----

void TMelwixit::FormCreate() {
    // started_ is assigned only when the call returns, so a message delivered during the start is
    // ignored by EngineMessage. On failure it stays false, which keeps the engine calls in the
    // handlers switched off and makes FormDestroy store nothing.
    started_ = StartEngineClient(
        folder_,
        [this](const std::string& text) {
            SongGrid->hide();  // nothing is read from an engine that is not there
            gui::MessageBox(text, kCaption, gui::MB_OK | gui::MB_ICONERROR);
        },
        [this](const platform::Message& msg) { return EngineMessage(msg); });
    if (!started_) return;
    WriteSongHeader(*SongGrid);
    ReloadTracks();
    StartEdit->setText(std::to_string(vnGetSongStart()));
    EndEdit->setText(std::to_string(vnGetSongEnd()));
    // Remembered before the first highlight, because MoveSongPosHighlight later uses it to find
    // the header it has to restore. Column 0 holds the track names, so position 0 is shown in
    // column 1.
    LastSongPos = vnGetSongPos();
    colouring_ = true;
    SongGrid->ColorCell(LastSongPos + 1, 0, gui::clBlue, gui::clWhite);
    colouring_ = false;
    // Loaded before the placement is restored from it. Each step has its own guard, so a failure
    // in one does not skip the other or the rest of the start.
    Guarded([&] { SongPrefz.LoadFromIni(); });
    Guarded([&] { SongPrefz.RestoreWindowPlacement("MelwixWindow", this); });
    // Plain joining works because folder_ ends with '/'.
    if (gui::TApplication* app = gui::Application()) app->HelpFile = folder_ + "VEXLOR.HLP";
    vnSndCustomMsg(vnm_HELPQUERY, 0, 0);
    // The editor opened while the grid was built, before there was an engine to read.
    repaintGrid();
}

void TMelwixit::FormDestroy() {
    if (destroyed_) return;
    // Set before the work, so that a second call, such as the destructor's, neither saves again
    // nor ends the client twice.
    destroyed_ = true;
    // A start that found no engine restored nothing, so it stores nothing either: the user's
    // placement stays as it was.
    if (!started_) return;
    // The placement goes into the bag first and the bag into the file second; the other way round,
    // the file would keep the old placement. EndEngineClient stands outside this guard so that a
    // failed save does not prevent it.
    Guarded([&] {
        SongPrefz.StoreWindowPlacement("MelwixWindow", this);
        SongPrefz.SaveToIni();
    });
    EndEngineClient();
}

// Returns false on every path, also for messages it has acted on, so the result does not tell
// whether anything was done. After vnm_SHUTDOWN the first test drops whatever still arrives.
bool TMelwixit::EngineMessage(const platform::Message& msg) {
    if (!EngineReady()) return false;
    const uint16_t m = msg.message;
    if (m == 0) return false;
    // Each of these can change the number, order or names of the tracks, so the whole name column
    // is read again instead of patching one row.
    if (m == vnm_NEWTRACK || m == vnm_LOADSONG || m == vnm_DELETETRACK || m == vnm_MOVETRACK ||
        m == vnm_DUPETRACK || m == vnm_SETTRACKNAME) {
        ReloadTracks();
    } else if (m == vnm_SHUTDOWN) {
        shutDown();
    } else if (m == vnm_HELPON || m == vnm_HELPOFF) {
        setBalloonHelp(m == vnm_HELPON);
    } else if (m == vnm_SETSONGLEN) {
        // The spin buttons and key handlers do not write these fields after sending a value; the
        // fields follow the engine's own numbers here.
        EndEdit->setText(std::to_string(vnGetSongEnd()));
        StartEdit->setText(std::to_string(vnGetSongStart()));
    } else if (m == vnm_SETSONGPOS || m == vnm_PATTERNCHANGE) {
        // The new position is read from the engine, not taken from the message.
        MoveSongPosHighlight();
    }
    return false;
}

// The engine is closing: nothing calls it from now on. Open dialogs end (their operation is
// dropped when they return) and the form closes; the forms are destroyed once the loop ends,
// never under a handler that is still running.
void TMelwixit::shutDown() {
    // Set first, so that EngineReady() is already false for any paint, focus or close event caused
    // by the lines below, and for a command that resumes when its dialog ends.
    shutDown_ = true;
    // The casts to the common base let three dialog types share one list. Only a dialog that is
    // open gets a result; its Execute then returns into a handler that tests EngineReady() again.
    for (gui::TForm* dialog :
         {static_cast<gui::TForm*>(setValueDlg_), static_cast<gui::TForm*>(insertPatternDlg_),
          static_cast<gui::TForm*>(copyModeDlg_)})
        if (dialog && dialog->Modal()) dialog->setModalResult(gui::mrCancel);
    SongGrid->hide();
    Close();
}

// Row 0 is the header, so track t sits in row t + 1: three tracks give four rows, with names in
// rows 1 to 3. There is no engine check here; both callers make sure of the engine first.
void TMelwixit::ReloadTracks() {
    const int count = vnTrkCount();
    SongGrid->setRowCount(count + 1);
    for (int t = 0; t < count; ++t) {
        ShortString name;
        vnGetTrkName(static_cast<uint16_t>(t), &name);
        SongGrid->setCells(0, t + 1, name.str());
    }
}

// LengthSpin moves the song's start and SpinButton1 its end, one position a click. Each works from
// the engine's current value, not from the text in the field, which may be half typed. Limits are
// left to the engine call.
void TMelwixit::LengthSpinUpClick() {
    if (EngineReady()) vnSetSongStart(w(vnGetSongStart() + 1));
}
void TMelwixit::LengthSpinDownClick() {
    if (EngineReady()) vnSetSongStart(w(vnGetSongStart() - 1));
}
void TMelwixit::SpinButton1UpClick() {
    if (EngineReady()) vnSetSongEnd(w(vnGetSongEnd() + 1));
}
void TMelwixit::SpinButton1DownClick() {
    if (EngineReady()) vnSetSongEnd(w(vnGetSongEnd() - 1));
}

// Key 13 is Enter; other keys send nothing, so a number being typed has no effect yet. Text that
// is no 16-bit number raises before send is called, and the engine keeps its value. send is a
// plain function pointer, so only lambdas without captures fit.
void TMelwixit::sendEdit(gui::TEdit* edit, char key, void (*send)(int16_t)) {
    if (key != 13 || !EngineReady()) return;
    Guarded([&] { send(StrToInt16(edit->Text())); });
}

void TMelwixit::StartEditKeyPress(char& key) {
    // The filter runs first, so sendEdit tests the key as the filter leaves it.
    NumberKeyFilter(key);
    sendEdit(StartEdit, key, [](int16_t p) { vnSetSongStart(p); });
}

void TMelwixit::EndEditKeyPress(char& key) {
    NumberKeyFilter(key);
    sendEdit(EndEdit, key, [](int16_t p) { vnSetSongEnd(p); });
}

// ---- modes, balloon help, help ----

void TMelwixit::setGridMode(bool editing) {
    // Starts from the options in force and changes just the two edit bits, so line drawing, range
    // selection and scrolling settings survive a mode change.
    const gui::TGridOptions o = SongGrid->Options();
    SongGrid->setOptions(editing ? (o | kEditModes) : (o & ~kEditModes));
    SongGrid->Invalidate();
}

// Each click sets its mode rather than toggling it, so pressing the same button twice changes
// nothing.
void TMelwixit::VexlorChk1Click() { setGridMode(false); }
void TMelwixit::VexlorChk2Click() { setGridMode(true); }

// Keeps the menu mark, the form's hints and IdiotHelp in one state. It sends no message itself, so
// EngineMessage can call it for vnm_HELPON and vnm_HELPOFF without starting an endless exchange.
void TMelwixit::setBalloonHelp(bool on) {
    BalloonHelp1->setChecked(on);
    gui::SetShowHint(this, on);
    IdiotHelp.setActive(on);
}

void TMelwixit::BalloonHelp1Click() {
    const bool on = !BalloonHelp1->Checked();
    setBalloonHelp(on);
    // The local change above happens even without an engine; only the announcement needs one.
    if (EngineReady()) vnSndCustomMsg(on ? vnm_HELPON : vnm_HELPOFF, 0, 0);
}

void TMelwixit::Help2Click() {
    if (gui::TApplication* app = gui::Application()) app->HelpContext(kHelpContext);
}
void TMelwixit::Contents1Click() {
    if (gui::TApplication* app = gui::Application()) app->HelpCommand(gui::HELP_CONTENTS, 0);
}
void TMelwixit::Index1Click() {
    if (gui::TApplication* app = gui::Application()) app->HelpCommand(gui::HELP_PARTIALKEY, 0);
}

// ---- grid ----

CellReader TMelwixit::reader() const {
    // Captures nothing and keeps nothing: each call asks the engine again, so a painted cell shows
    // the current value. SongGridDrawCell tests EngineReady() before it hands this to the painter.
    return [](int t, int p) { return vnGetSongCell(w(t), w(p)); };
}

void TMelwixit::SongGridGetCellColor(int ARow, int ACol, gui::TGridDrawState, gui::TBrush&,
                                     gui::TFont& AFont) {
    if (!EngineReady()) return;
    const bool header = ARow == 0 && ACol > 0;
    // Only the header cells depend on the song position. Other cells pass -1, which SongFontColor
    // does not look at for them, and so save an engine call per cell. The arguments change order
    // here, to column before row.
    AFont.Color = SongFontColor(ACol, ARow, header ? vnGetSongPos() : -1);
}

void TMelwixit::SongGridDrawCell(int ACol, int ARow, const gui::TRect& Rect,
                                 gui::TGridDrawState State) {
    if (ACol <= 0 || ARow <= 0) {
        // The grid repaints every cell on each click and focus change; the highlighted
        // position keeps its colours through that (ColorCell itself paints as it is told).
        if (!colouring_ && ARow == 0 && ACol == LastSongPos + 1 && EngineReady()) {
            SongGrid->Canvas().Brush.Color = gui::clBlue;
            SongGrid->Canvas().Font.Color = gui::clWhite;
        }
        painter_.DrawFixed(SongGrid->Canvas(), Rect, SongGrid->Cells(ACol, ARow));
        return;
    }
    // Tested only after the fixed cells, whose texts are held by the grid and can be painted
    // without an engine; a data cell's number has to be read from it.
    if (!EngineReady()) return;
    painter_.Draw(SongGrid->Canvas(), ACol, ARow, Rect, State, DataArea(*SongGrid), reader());
}

void TMelwixit::MoveSongPosHighlight() {
    // While the old header is restored, LastSongPos still names it, and without this flag
    // SongGridDrawCell would paint it blue again. Going from position 4 to 5, column 5 turns
    // silver, column 6 turns blue, and only then does LastSongPos become 5.
    colouring_ = true;
    SongGrid->ColorCell(LastSongPos + 1, 0, gui::clSilver, gui::clBlack);
    const int16_t pos = vnGetSongPos();
    SongGrid->ColorCell(pos + 1, 0, gui::clBlue, gui::clWhite);
    LastSongPos = pos;
    colouring_ = false;
}

void TMelwixit::SongGridGetEditText(int ACol, int ARow, std::string& Value) {
    if (!EngineReady() || ACol <= 0 || ARow <= 0) return;
    // The editor opens on its first cell as the form starts: that moves nothing.
    if (startCol_ < 0) startCol_ = ACol, startRow_ = ARow;
    // Stays set once the editor has opened on another cell, so a return to the first cell does
    // move the song. Opening at column 1 sends nothing, then column 5 sends position 4, and column
    // 1 again sends position 0.
    if (ACol != startCol_ || ARow != startRow_) editorMoved_ = true;
    // The comparison avoids sending a position the engine already has, as when repaintGrid makes
    // the editor read the same cell again.
    if (editorMoved_ && vnGetSongPos() != ACol - 1) vnSetSongPos(w(ACol - 1));
    Value = std::to_string(vnGetSongCell(w(ARow - 1), w(ACol - 1)));
}

void TMelwixit::SongGridSetEditText(int ACol, int ARow, const std::string& Value) {
    if (!EngineReady() || ACol <= 0 || ARow <= 0) return;
    // An empty text or a lone minus sign is a number still being typed; it is skipped, and the
    // engine keeps the cell's old value.
    if (Value.empty() || Value == "-") return;
    // Grid column and row are both one above the engine's numbers: column 5, row 2 is position 4
    // of track 1.
    vnSetSongCell(w(ARow - 1), w(ACol - 1), StrToInt16(Value));
}

// ---- blocks ----

void TMelwixit::repaintGrid() {
    SongGrid->Invalidate();
    // The editor reads its cell again.
    const bool alwaysShown = (SongGrid->Options() & kEditModes) == kEditModes;
    // In Select Range mode both edit bits are off, so the editor is not forced open over a
    // selection; it is refreshed there only if it is already open.
    if (alwaysShown || SongGrid->EditorMode()) SongGrid->setEditorMode(true);
}

void TMelwixit::SongGridMouseDown(gui::TMouseButton Button, gui::TShiftState, int, int) {
    // A right press must leave the block alone, because the release that follows uses it as the
    // source of the copy.
    if (Button != gui::mbLeft) return;
    const gui::TGridRect s = SongGrid->Selection();
    SavedSelection = TSavedSelection::Of(s.Left, s.Top, s.Right, s.Bottom);
}

void TMelwixit::SongGridMouseUp(gui::TMouseButton Button, gui::TShiftState, int X, int Y) {
    if (Button == gui::mbLeft) {
        // Stored again on release, when a drag has reached its full extent; the press recorded
        // only its beginning.
        const gui::TGridRect s = SongGrid->Selection();
        SavedSelection = TSavedSelection::Of(s.Left, s.Top, s.Right, s.Bottom);
        return;
    }
    if (Button != gui::mbRight || !EngineReady() || !copyModeDlg_) return;
    // The -1 start values count as no cell in the test below, which also refuses the name column
    // and the header row as a target.
    int c = -1, r = -1;
    SongGrid->MouseToCell(X, Y, c, r);
    if (!SavedSelection.Remembered() || c < 1 || r < 1) return;
    // A drop onto the block's own corner would copy it onto itself, so no question is asked.
    if (c == SavedSelection.Left && r == SavedSelection.Top) return;
    // Marks the target before asking. Width and Height are added to the corner: a Width of 2
    // dropped at column 10 gives Left 10 and Right 12. SavedSelection is a separate copy, so
    // moving the selection does not lose the source.
    SongGrid->setSelection({c, r, c + SavedSelection.Width, r + SavedSelection.Height});
    const int mode = copyModeDlg_->Execute();
    // shutDown ends the question with mrCancel, which the test below would take for an insert.
    if (!EngineReady()) return;  // the engine closed while the question was open
    if (mode == gui::mrOk)
        ReplaceDrop(SavedSelection, c, r);
    else
        InsertDrop(SavedSelection, c, r);
    repaintGrid();
}

void TMelwixit::Settopattern1Click() {
    if (!EngineReady() || !setValueDlg_) return;
    const int result = setValueDlg_->Execute("Set To Pattern", "Which pattern:", false);
    // Messages are still handled while the dialog is open, so the engine may have closed meanwhile
    // and is tested again before the write.
    if (!EngineReady() || result != gui::mrOk || !SavedSelection.Remembered()) return;
    // Fills the remembered block, not the live selection. A conversion error raised in Execute
    // leaves this method earlier, with no cell changed.
    SetBlock(SavedSelection, setValueDlg_->NewValue);
    repaintGrid();
}

void TMelwixit::DeleteSelection1Click() {
    if (!EngineReady()) return;
    // Uses the grid's current selection, not SavedSelection, and only its columns: the selected
    // rows play no part. The columns are passed on as grid columns, without subtracting 1 to get
    // positions.
    const gui::TGridRect s = SongGrid->Selection();
    DeletePositions(s.Left, s.Right);
    repaintGrid();
}

void TMelwixit::InsertSelection1Click() {
    if (!EngineReady() || !insertPatternDlg_) return;
    const int result = insertPatternDlg_->Execute();
    if (!EngineReady() || result != gui::mrOk) return;
    // The repeat count comes before the pattern number, and the place is the selection's left grid
    // column, not a position.
    InsertPattern(SongGrid->Selection().Left, insertPatternDlg_->NumTimesValue,
                  insertPatternDlg_->PatNumValue);
    repaintGrid();
}

}  // namespace vn::song_editor
