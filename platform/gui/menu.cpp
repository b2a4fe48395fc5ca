/*
 * Wraps Qt actions and menus in a tree of items, each holding its children. A choice by the user
 * and a call of Click() both reach chosen() through the action's triggered signal, and from there
 * OnClick. A QMenu owns the actions added to it, while the item owns the QMenu that drops down
 * from it.
 */
#include "platform/gui/menu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include "platform/gui/exception_handler.h"

namespace vn::gui {

TMenuItem::TMenuItem(QAction* action, std::unique_ptr<QMenu> menu)
    : action_(action), menu_(std::move(menu)) {
    connect(action_, &QAction::triggered, this, [this] { chosen(); });
}

TMenuItem::~TMenuItem() {
    // The children go first because their action_ pointers refer to actions owned by menu_.
    items_.clear();
    menu_.reset();
}

// Turns a plain item into a submenu on its first child or separator. setMenu() does not take
// ownership, so menu_ keeps it.
QMenu* TMenuItem::ensureMenu() {
    if (!menu_) {
        menu_ = std::make_unique<QMenu>();
        menu_->setFont(QApplication::font());
        action_->setMenu(menu_.get());
    }
    return menu_.get();
}

TMenuItem* TMenuItem::Add(const std::string& caption, const std::string& shortcut,
                          std::function<void(TMenuItem*)> onClick) {
    QMenu* m = ensureMenu();
    QAction* a = m->addAction(QString::fromStdString(caption));
    // The vector holds pointers, so the item returned stays at its address when later additions
    // make the vector grow.
    items_.push_back(std::unique_ptr<TMenuItem>(new TMenuItem(a, nullptr)));
    TMenuItem* item = items_.back().get();
    item->setShortCut(shortcut);
    item->OnClick = std::move(onClick);
    return item;
}

void TMenuItem::AddSeparator() { ensureMenu()->addSeparator(); }

TMenuItem* TMenuItem::Find(const std::string& caption) const {
    for (const auto& i : items_)
        if (i->Caption() == caption) return i.get();
    return nullptr;
}

std::string TMenuItem::Caption() const { return action_->text().toStdString(); }
void TMenuItem::setCaption(const std::string& c) { action_->setText(QString::fromStdString(c)); }

std::string TMenuItem::ShortCut() const {
    return action_->shortcut().toString(QKeySequence::PortableText).toStdString();
}

void TMenuItem::setShortCut(const std::string& s) {
    action_->setShortcut(QKeySequence(QString::fromStdString(s), QKeySequence::PortableText));
}

void TMenuItem::setChecked(bool on) {
    checked_ = on;
    // Once checkable, an action stays so; clearing the mark does not take that back.
    action_->setCheckable(on || action_->isCheckable());
    action_->setChecked(on);
}

bool TMenuItem::Enabled() const { return action_->isEnabled(); }
void TMenuItem::setEnabled(bool on) { action_->setEnabled(on); }
bool TMenuItem::Visible() const { return action_->isVisible(); }
void TMenuItem::setVisible(bool on) { action_->setVisible(on); }

void TMenuItem::Click() {
    if (action_->isEnabled()) action_->trigger();
}

// With checked_ true, a trigger turns the action's mark off and it is put back on before OnClick
// runs. setChecked() does not emit triggered, so this does not call itself again.
void TMenuItem::chosen() {
    // A checkable action toggles itself on trigger; the mark is the program's to set.
    if (action_->isChecked() != checked_) action_->setChecked(checked_);
    if (OnClick) Guarded([&] { OnClick(this); });
}

TMainMenu::TMainMenu(QWidget* form) : QObject(form), bar_(new QMenuBar(form)) {
    // Keeps the bar inside the form on platforms that would move it to a system-wide menu bar.
    bar_->setNativeMenuBar(false);
    bar_->setFont(QApplication::font());
}

TMainMenu::~TMainMenu() = default;

TMenuItem* TMainMenu::Add(const std::string& caption) {
    auto menu = std::make_unique<QMenu>(QString::fromStdString(caption));
    menu->setFont(QApplication::font());
    // This is the menu's own action, so setCaption() on the item renames the menu on the bar.
    QAction* a = bar_->addMenu(menu.get());
    menus_.push_back(std::unique_ptr<TMenuItem>(new TMenuItem(a, std::move(menu))));
    return menus_.back().get();
}

TMenuItem* TMainMenu::Find(const std::string& caption) const {
    for (const auto& m : menus_)
        if (m->Caption() == caption) return m.get();
    return nullptr;
}

}  // namespace vn::gui
