#pragma once

#include "host/views/MenuBarRows.h"

#include <QtWidgets/QWidget>

#include <vector>

class QVBoxLayout;

namespace corvane {

// Where the desktop has no tray: a small window with the tray menu's lines, texts as rows,
// commands as buttons (with the menu's shortcuts) and the login toggle as a check box. It is
// the host's only presence on such a desktop, so closing it minimizes it; "Quit" ends the host.
// The pairing code stays hidden behind a "Show code" button until the user asks for it.
class StatusWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 340;

    explicit StatusWindow(QWidget* parent = nullptr);

    // Shows these lines in place of the ones shown so far.
    void setItems(const std::vector<MenuBarItem>& items, const MenuBarCommandRunner& run);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* line(const MenuBarItem& item, const MenuBarCommandRunner& run);
    void hidePairingCode(QWidget& row);

    QWidget* content_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    // Whether the user asked to see the pairing code; kept while the lines are rebuilt.
    bool codeShown_ = false;
};

}  // namespace corvane
