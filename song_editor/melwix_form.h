#pragma once
// The song editor's main form: the engine's song grid with the song start and end above it,
// the two grid modes, the Edit menu's block operations, balloon help shared with the other
// programs, and the form's placement kept in the INI file. It holds no song data: every cell
// is read from the engine when it is painted.
#include <cstdint>
#include <memory>
#include <string>

#include "controls/bag.h"
#include "controls/balloon.h"
#include "platform/gui/form.h"
#include "platform/gui/string_grid.h"
#include "platform/messages/messages.h"
#include "song_editor/block_operations.h"
#include "song_editor/song_cell_drawing.h"

namespace vn::controls {
class TColorStringGrid;
class TRadBevel;
class TRadPanel;
class TVexlorChk;
}  // namespace vn::controls
namespace vn::gui {
class TEdit;
class TLabel;
class TMenuItem;
class TSpinButton;
}  // namespace vn::gui

namespace vn::song_editor {

class TCopyModeDlg;
class TInsertPatternDlg;
class TSetValueDlg;

class TMelwixit : public gui::TForm {
    Q_OBJECT
  public:
    // folder: where the engine library and the help document lie, ending with '/'.
    explicit TMelwixit(std::string folder, QWidget* parent = nullptr);
    ~TMelwixit() override;

    // The dialogs the form asks; the program keeps them for the whole run.
    void setDialogs(TSetValueDlg* setValue, TInsertPatternDlg* insertPattern,
                    TCopyModeDlg* copyMode);

    // True once FormCreate found an initialised engine, until vnm_SHUTDOWN.
    bool EngineReady() const { return started_ && !shutDown_; }
    bool Started() const { return started_; }

    // ---- form ----
    void FormCreate();
    void FormDestroy();
    bool EngineMessage(const platform::Message& msg);
    void ReloadTracks();
    void LengthSpinUpClick();
    void LengthSpinDownClick();
    void SpinButton1UpClick();
    void SpinButton1DownClick();
    void StartEditKeyPress(char& key);
    void EndEditKeyPress(char& key);
    void VexlorChk1Click();
    void VexlorChk2Click();
    void BalloonHelp1Click();
    void Help2Click();
    void Contents1Click();
    void Index1Click();

    // ---- grid ----
    void SongGridGetCellColor(int ARow, int ACol, gui::TGridDrawState AState, gui::TBrush& ABrush,
                              gui::TFont& AFont);
    void SongGridDrawCell(int ACol, int ARow, const gui::TRect& Rect, gui::TGridDrawState State);
    void SongGridGetEditText(int ACol, int ARow, std::string& Value);
    void SongGridSetEditText(int ACol, int ARow, const std::string& Value);
    // Restores the header of LastSongPos, reads the engine's position once and highlights it.
    void MoveSongPosHighlight();

    // ---- blocks ----
    void SongGridMouseDown(gui::TMouseButton Button, gui::TShiftState Shift, int X, int Y);
    void SongGridMouseUp(gui::TMouseButton Button, gui::TShiftState Shift, int X, int Y);
    void Settopattern1Click();
    void DeleteSelection1Click();
    void InsertSelection1Click();

    int16_t LastSongPos = 0;
    TSavedSelection SavedSelection;

    controls::TRadPanel* RadPanel1;
    gui::TLabel* Label1;
    controls::TRadBevel* RadBevel1;
    gui::TEdit* StartEdit;
    gui::TSpinButton* LengthSpin;
    gui::TLabel* Label2;
    controls::TRadBevel* RadBevel3;
    gui::TEdit* EndEdit;
    gui::TSpinButton* SpinButton1;
    controls::TRadBevel* RadBevel4;
    controls::TVexlorChk* VexlorChk1;  // "Select Range"
    controls::TVexlorChk* VexlorChk2;  // "Edit Song"
    controls::TColorStringGrid* SongGrid;
    gui::TMenuItem* Edit2;
    gui::TMenuItem* InsertSelection1;
    gui::TMenuItem* DeleteSelection1;
    gui::TMenuItem* Settopattern1;
    gui::TMenuItem* Help1;
    gui::TMenuItem* Help2;
    gui::TMenuItem* Contents1;
    gui::TMenuItem* Index1;
    gui::TMenuItem* BalloonHelp1;
    controls::TBalloonHint IdiotHelp;
    controls::TBag SongPrefz;

  private:
    void buildPanel();
    void buildGrid();
    void buildMenu();
    void buildBalloon();
    void setBalloonHelp(bool on);
    void setGridMode(bool editing);
    // Repaints every cell and shows the value of the cell under the editor.
    void repaintGrid();
    void sendEdit(gui::TEdit* edit, char key, void (*send)(int16_t));
    void shutDown();
    CellReader reader() const;

    std::string folder_;
    bool started_ = false;
    bool shutDown_ = false;
    bool destroyed_ = false;
    bool colouring_ = false;  // ColorCell at work: its colours stand
    // The cell the editor first opened on: opening it at start does not move the song.
    int startCol_ = -1, startRow_ = -1;
    bool editorMoved_ = false;
    SongCellPainter painter_;
    TSetValueDlg* setValueDlg_ = nullptr;
    TInsertPatternDlg* insertPatternDlg_ = nullptr;
    TCopyModeDlg* copyModeDlg_ = nullptr;
};

}  // namespace vn::song_editor
