#pragma once

#include "plugin/ICompareService.h"

namespace ZOQ {

class MainWindow;

// The compare service plug-ins get: a pair of sources opened in a compare tab.
class MainWindowCompareService final : public plugin::ICompareService {
public:
    explicit MainWindowCompareService(MainWindow& window);
    bool openCompare(plugin::CompareSource const& left, plugin::CompareSource const& right,
                     plugin::CompareOptions const& options) override;

private:
    MainWindow& window_;
};

} // namespace ZOQ
