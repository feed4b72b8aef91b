/*
 * Rebuilds a menu from the given items, in their order. Labels become embedded widgets, while
 * commands and toggles become actions that hand their item to the runner when triggered; a command
 * passes false as its checked state.
 */
#include "host/views/TrayMenu.h"

#include "host/views/MenuBarSymbols.h"

#include <QtWidgets/QMenu>
#include <QtWidgets/QWidgetAction>

namespace corvane::TrayMenu {

void fill(QMenu& menu, const std::vector<MenuBarItem>& items, const MenuBarCommandRunner& run) {
    // The actions made below belong to the menu, so the next fill deletes them here, together with
    // their connections.
    menu.clear();
    for (const MenuBarItem& item : items) {
        switch (item.kind) {
            case MenuBarItem::Kind::separator: menu.addSeparator(); break;
            case MenuBarItem::Kind::label: {
                auto* row = new QWidgetAction(&menu);
                row->setText(item.text);
                // The row is made without a parent; the action takes ownership of it.
                row->setDefaultWidget(MenuBarRows::labelRow(item, nullptr));
                menu.addAction(row);
                break;
            }
            case MenuBarItem::Kind::command: {
                QAction* action = menu.addAction(item.text);
                if (!item.symbol.isEmpty())
                    action->setIcon(MenuBarSymbols::icon(item.symbol, menu.palette().color(QPalette::WindowText)));
                action->setShortcut(item.shortcut);
                action->setToolTip(item.toolTip);
                // Captures copies, because the action outlives this call and its reference
                // parameters.
                QObject::connect(action, &QAction::triggered, &menu, [run, item] { run(item, false); });
                break;
            }
            case MenuBarItem::Kind::toggle: {
                QAction* toggle = menu.addAction(item.text);
                toggle->setCheckable(true);
                toggle->setChecked(item.checked);
                // Only the user's click triggers; setting it back does not.
                QObject::connect(toggle, &QAction::triggered, &menu, [run, item, toggle](bool checked) {
                    if (!run(item, checked)) toggle->setChecked(!checked);
                });
                break;
            }
        }
    }
    // A QMenu does not show its actions' tool tips unless told to.
    menu.setToolTipsVisible(true);
}

}  // namespace corvane::TrayMenu
