/*
 * Builds the editor window in code and ties its controls to the drum file functions. The list box
 * holds the working rows, while the note box, number label and name edit show the chosen one.
 * Enter in the edit puts its text back into the list, and only Save carries the list to disk. The
 * file label also serves as the store of the current path, which Make Default reads. FormCreate
 * copies the list's lines, so the controls must be built before it runs.
 */
#include "drum_editor/sdi_app_form.h"

#include <QScopeGuard>

#include "controls/note_names.h"
#include "drum_editor/designed_map.h"
#include "drum_editor/drum_name_filter.h"
#include "platform/gui/exceptions.h"

namespace vn::drum_editor {
namespace {

using namespace vn::gui;

constexpr const char* kCaption = "Drum Machine Editor";
constexpr const char* kIniFile = "vexlor2.ini";
constexpr const char* kPlacementKey = "KORBELWINDOW";
// Written here and never read back through a bag: loading a bag upper-cases its values, which
// would change the path. A reader takes it with TIniFile::ReadString.
constexpr const char* kDefaultDrumKey = "DEFAULTDRUM";
constexpr const char* kFilter = "MIDI Drum Descriptions|*.DRM";

TFont arialBold(TColor color) {
    TFont f;
    f.Name = "Arial";
    f.Height = -11;
    f.Style = fsBold;
    f.Color = color;
    return f;
}

controls::TRadBevel* loweredBox(QWidget* parent, int left, int top, int width, int height) {
    auto* bevel = new controls::TRadBevel(parent);  // owned by the parent
    bevel->setBounds(left, top, width, height);
    bevel->setShadowColor(clBlack);
    bevel->setHiliteColor(clSilver);
    return bevel;
}

}  // namespace

TSDIAppForm::TSDIAppForm(QWidget* parent) : TForm(parent) {
    setCaption(kCaption);
    setBorderStyle(bsSingle);
    setBorderIcons(biSystemMenu | biMinimize);
    setColor(clGray);
    // Set before buildControls(), which hands this font on to the labels and the name edit through
    // Font().
    setFont(arialBold(clWhite));
    buildMenu();
    setClientSize(230, 358);
    setLeftTop(243, 28);
    buildControls();

    OpenDialog1.DefaultExt = "DRM";
    OpenDialog1.Filter = kFilter;
    OpenDialog1.Title = "Open Drum Machine File";
    SaveDialog1.DefaultExt = "DRM";
    SaveDialog1.Filter = kFilter;
    SaveDialog1.Title = "Save Drum Machine File";
    // Both bags use the same INI file but different sections: one for the window placement, the
    // other for the default drum file.
    KorbelPrefz.IniFile = kIniFile;
    KorbelPrefz.IniSect = "KORBEL.EXE";
    MachinePrefz.IniFile = kIniFile;
    MachinePrefz.IniSect = "Drum Machine";

    OnCreate = [this](TForm* f) { FormCreate(f); };
    OnClose = [this](TForm* f, TCloseAction& a) { FormClose(f, a); };
    Create();
}

TSDIAppForm::~TSDIAppForm() = default;

void TSDIAppForm::buildMenu() {
    File1 = Menu()->Add("&File");
    Open1 = File1->Add("&Open ...", "", [this](TMenuItem* i) { Open1Click(i); });
    Save1 = File1->Add("&Save ...", "", [this](TMenuItem* i) { Save1Click(i); });
    File1->AddSeparator();
    MakeDefault1 = File1->Add("Make Default", "", [this](TMenuItem* i) { MakeDefault1Click(i); });
    File1->AddSeparator();
    ResetList1 = File1->Add("Reset List", "", [this](TMenuItem* i) { ResetList1Click(i); });
    File1->AddSeparator();
    Exit1 = File1->Add("Exit", "Alt+F4", [this](TMenuItem* i) { Exit1Click(i); });
}

void TSDIAppForm::buildControls() {
    RadPanel1 = new controls::TRadPanel(this);  // every control below is owned by its parent
    RadPanel1->setAlign(alClient);
    RadPanel1->setHiliteColor(clSilver);
    RadPanel1->setShadowColor(clBlack);
    RadPanel1->setBevelWidth(2);
    RadPanel1->setColor(clGray);

    RadBevel1 = loweredBox(RadPanel1, 10, 8, 209, 21);
    FileLabel = new TLabel(RadPanel1);
    FileLabel->setBounds(14, 10, 201, 16);
    FileLabel->setFont(Font());

    Note = new TComboBox(RadPanel1);
    Note->setBounds(10, 32, 51, 21);
    Note->setColor(clSilver);
    Note->setFont(arialBold(clBlack));
    Note->setItemHeight(14);
    // NoteChange takes the index in this box as the note number and the list row, so the names
    // must stand in note order from 0.
    Note->setItems(controls::NoteNames());
    Note->OnChange = [this](TComboBox* c) { NoteChange(c); };

    RadBevel3 = loweredBox(RadPanel1, 66, 32, 25, 23);
    NoteNum = new TLabel(RadPanel1);
    NoteNum->setBounds(68, 36, 21, 14);
    NoteNum->setAlignment(taCenter);
    NoteNum->setFont(Font());
    NoteNum->setCaption("0");

    RadBevel2 = loweredBox(RadPanel1, 94, 32, 125, 23);
    DrumName = new TEdit(RadPanel1);
    DrumName->setBounds(96, 36, 121, 17);
    DrumName->setBorderStyle(bsNone);
    DrumName->setColor(clGray);
    DrumName->setFont(Font());
    // Each character the filter lets in becomes one byte in the file, so 255 of them just fit the
    // kMaxRowBytes that reading keeps of a line.
    DrumName->setMaxLength(kMaxDrumName);
    DrumName->CharFilter = DrumNameTakes;
    DrumName->OnKeyPress = [this](TEdit* e, char& key) { DrumNameKeyPress(e, key); };

    ListBox1 = new TListBox(RadPanel1);
    ListBox1->setBounds(10, 60, 209, 289);
    ListBox1->setColor(clSilver);
    ListBox1->setFont(arialBold(clBlack));
    ListBox1->setItemHeight(14);
    ListBox1->setItems(DesignedDrumLines());
    ListBox1->OnClick = [this](TListBox* l) { ListBox1Click(l); };
}

// The guard copies the lines when the method is left, by return or by exception.
void TSDIAppForm::FormCreate(TForm*) {
    // Reset List needs the copy even when the stored placement cannot be read.
    const auto copyDesignedLines = qScopeGuard([this] { defaultList_ = ListBox1->Items(); });
    KorbelPrefz.LoadFromIni();
    KorbelPrefz.RestoreWindowPlacement(kPlacementKey, this);
}

void TSDIAppForm::FormClose(TForm*, TCloseAction&) {
    // Goes into the bag first; SaveToIni() then writes the bag out, so the other order would save
    // the old placement.
    KorbelPrefz.StoreWindowPlacement(kPlacementKey, this);
    KorbelPrefz.SaveToIni();
}

void TSDIAppForm::Open1Click(TMenuItem*) {
    if (!OpenDialog1.Execute()) return;
    // Read whole before anything changes, so that a failed open keeps the list.
    DrumRows rows = ReadDrumFile(OpenDialog1.FileName);
    ListBox1->setItems(rows);
    // Reached only after a successful read, so after a failed open the label still names the
    // earlier file.
    FileLabel->setCaption(OpenDialog1.FileName);
}

void TSDIAppForm::Save1Click(TMenuItem*) {
    if (!SaveDialog1.Execute()) return;
    // Raises on failure, which leaves the label and so the path for Make Default as they were.
    WriteDrumFile(SaveDialog1.FileName, ListBox1->Items());
    FileLabel->setCaption(SaveDialog1.FileName);
}

void TSDIAppForm::MakeDefault1Click(TMenuItem*) {
    // An empty label means there is no path to store, and the earlier default stays.
    if (FileLabel->Caption().empty()) return;
    MachinePrefz.SetValue(kDefaultDrumKey, FileLabel->Caption());
    MachinePrefz.SaveToIni();
}

// Takes the lines kept by FormCreate, so files opened since then have no effect on them.
void TSDIAppForm::ResetList1Click(TMenuItem*) { ListBox1->setItems(defaultList_); }

void TSDIAppForm::Exit1Click(TMenuItem*) { Close(); }

// Row and note number are the same here. Row 38 of the starting list shows "38" and puts the whole
// line "038 Acoustic Snare" into the edit, number included.
void TSDIAppForm::showRow(int row) {
    Note->setItemIndex(row);
    NoteNum->setCaption(std::to_string(row));
    DrumName->setText(ListBox1->Item(row));
}

// The list box fires only for a chosen line.
void TSDIAppForm::ListBox1Click(TListBox*) { showRow(ListBox1->ItemIndex()); }

void TSDIAppForm::NoteChange(TComboBox*) {
    const int note = Note->ItemIndex();
    // No note is chosen, so the list and the edit keep what they show.
    if (note < 0) return;
    // With a file of 40 lines, note 39 still has a row; note 60 has none, so it shows "60" with an
    // empty edit and no chosen line.
    if (note < ListBox1->Count()) {
        ListBox1->setItemIndex(note);
        showRow(note);
        return;
    }
    // A shorter file has no row for the note: the note stays chosen and names no row.
    ListBox1->setItemIndex(-1);
    NoteNum->setCaption(std::to_string(note));
    DrumName->setText("");
}

// Acts on Enter alone and replaces the whole row with the edit's text, so the leading number
// survives only if it is still in that text. After NoteChange has cleared the choice the row is
// -1, and Enter raises the exception instead of changing the row chosen before.
void TSDIAppForm::DrumNameKeyPress(TEdit*, char& key) {
    if (key != '\r') return;
    const int row = ListBox1->ItemIndex();
    if (row < 0) throw Exception("List index out of bounds");
    ListBox1->setItem(row, DrumName->Text());  // the row stays chosen for the next Enter
}

}  // namespace vn::drum_editor
