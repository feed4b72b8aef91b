#include "host/views/StatusWindow.h"

#include "core/model/ProductInfo.h"
#include "host/views/MenuBarSymbols.h"
#include "host/views/WindowStyle.h"

#include <QtGui/QCloseEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace corvane {

StatusWindow::StatusWindow(QWidget* parent) : QWidget(parent) {
    setWindowTitle(
        QString::fromUtf8(ProductInfo::displayName.data(), static_cast<qsizetype>(ProductInfo::displayName.size())));
    setFixedWidth(width);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
}

void StatusWindow::setItems(const std::vector<MenuBarItem>& items, const MenuBarCommandRunner& run) {
    // The old lines go later: one of their buttons may be what asked for the new ones.
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    layout_ = new QVBoxLayout(content_);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(2);
    for (const MenuBarItem& item : items) layout_->addWidget(line(item, run));
    layout()->addWidget(content_);
    adjustSize();
}

void StatusWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    showMinimized();
}

QWidget* StatusWindow::line(const MenuBarItem& item, const MenuBarCommandRunner& run) {
    switch (item.kind) {
        case MenuBarItem::Kind::separator: {
            auto* rule = new QFrame(content_);
            rule->setFrameShape(QFrame::HLine);
            rule->setFrameShadow(QFrame::Plain);
            WindowStyle::setTextColor(*rule, WindowStyle::separator(palette()));
            return rule;
        }
        case MenuBarItem::Kind::label: return MenuBarRows::labelRow(item, content_);
        case MenuBarItem::Kind::command: {
            auto* button = new QPushButton(item.text, content_);
            button->setFlat(true);
            button->setStyleSheet(QStringLiteral("text-align: left; padding: 3px 8px;"));
            if (!item.symbol.isEmpty())
                button->setIcon(MenuBarSymbols::icon(item.symbol, palette().color(QPalette::WindowText)));
            button->setShortcut(item.shortcut);
            button->setToolTip(item.toolTip);
            connect(button, &QPushButton::clicked, this, [run, item] { run(item, false); });
            return button;
        }
        case MenuBarItem::Kind::toggle: {
            auto* box = new QCheckBox(item.text, content_);
            box->setChecked(item.checked);
            // Only the user's click reaches here (clicked), not setting it back.
            connect(box, &QCheckBox::clicked, this, [run, item, box](bool checked) {
                if (!run(item, checked)) box->setChecked(!checked);
            });
            return box;
        }
    }
    return nullptr;
}

}  // namespace corvane
