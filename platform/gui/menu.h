#pragma once
// The main menu of a form: a QMenuBar above the form's client area (TForm::Menu), menus on
// it and items in them. An item has a caption ("&Edit": Alt+E opens it), a shortcut written
// as it is shown ("Ins", "Del", "Ctrl+S", "Shift+F1", "Alt+F4"), a check mark that only the
// program sets (choosing an item does not toggle it) and OnClick. A shortcut works while the
// form is active; a key that the focused edit uses itself (Del, Backspace, letters) stays
// with the edit.
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace vn::gui {

class TMenuItem : public QObject {
    Q_OBJECT
  public:
    ~TMenuItem() override;

    // An item at the end of this menu.
    TMenuItem* Add(const std::string& caption, const std::string& shortcut = {},
                   std::function<void(TMenuItem*)> onClick = {});
    void AddSeparator();
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    // The item with this caption (the '&' included), null when there is none.
    TMenuItem* Find(const std::string& caption) const;

    std::string Caption() const;
    void setCaption(const std::string& caption);
    // As shown, "" for none.
    std::string ShortCut() const;
    void setShortCut(const std::string& shortcut);
    bool Checked() const { return checked_; }
    void setChecked(bool on);
    bool Enabled() const;
    void setEnabled(bool on);
    bool Visible() const;
    void setVisible(bool on);

    // Runs OnClick as a choice of the user would (tests; disabled items do nothing).
    void Click();
    std::function<void(TMenuItem*)> OnClick;

    QAction* Action() const { return action_; }
    // The drop-down of a menu on the bar or of a submenu; null for a plain item.
    QMenu* Menu() const { return menu_.get(); }

  private:
    friend class TMainMenu;
    TMenuItem(QAction* action, std::unique_ptr<QMenu> menu);
    void chosen();
    QMenu* ensureMenu();

    QAction* action_;
    std::unique_ptr<QMenu> menu_;
    std::vector<std::unique_ptr<TMenuItem>> items_;
    bool checked_ = false;
};

class TMainMenu : public QObject {
    Q_OBJECT
  public:
    explicit TMainMenu(QWidget* form);
    ~TMainMenu() override;

    // A menu at the end of the bar.
    TMenuItem* Add(const std::string& caption);
    int Count() const { return static_cast<int>(menus_.size()); }
    TMenuItem* Items(int index) const { return menus_.at(static_cast<size_t>(index)).get(); }
    TMenuItem* Find(const std::string& caption) const;
    QMenuBar* Bar() const { return bar_; }

  private:
    QMenuBar* bar_;
    std::vector<std::unique_ptr<TMenuItem>> menus_;
};

}  // namespace vn::gui
