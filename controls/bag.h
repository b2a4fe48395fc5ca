#pragma once
// TBag: a small set of named text items kept in one section of an INI file; also turns a
// window's placement into one item and back.
#include <string>
#include <vector>

#include "platform/gui/exceptions.h"

class QWidget;

namespace vn::controls {

class EBagError : public vn::gui::Exception {
  public:
    using vn::gui::Exception::Exception;
};

class TBag {
  public:
    TBag() = default;

    // At most 255 characters each; a name without a folder is the file in the INI folder.
    std::string IniFile;
    std::string IniSect;

    int ItemCount() const { return static_cast<int>(itemNames_.size()); }
    const std::vector<std::string>& ItemNames() const { return itemNames_; }

    std::string GetValue(const std::string& name) const;
    void SetValue(const std::string& name, const std::string& value);
    void CheckIniNames() const;
    void LoadFromIni();
    void SaveToIni() const;
    void RestoreWindowPlacement(const std::string& name, QWidget* form) const;
    void StoreWindowPlacement(const std::string& name, const QWidget* form);

  private:
    int indexOf(const std::string& upperName) const;

    std::vector<std::string> itemNames_;   // upper-cased, no duplicates, in first-set order
    std::vector<std::string> itemValues_;  // index-parallel to itemNames_
};

}  // namespace vn::controls
