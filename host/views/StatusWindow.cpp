/*
 * Shows the tray menu's items as widgets in an ordinary window. setItems replaces the whole
 * content widget and asks line for one widget per item; the buttons and check boxes made there
 * call the runner passed with the items. A pairing code row also gets a button from
 * hidePairingCode. Its state, codeShown_, belongs to the window and not to the content, so it
 * outlasts each rebuild.
 */
#include "host/views/StatusWindow.h"

#include "core/model/ProductInfo.h"
#include "host/views/MenuBarSymbols.h"
#include "host/views/WindowStyle.h"

#include <QtGui/QCloseEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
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
        // Until it is deleted, the old content stays in the outer layout. Hidden, it takes no room
        // there, so adjustSize below measures the new lines only.
        content_->hide();
        content_->deleteLater();
    }
    // Must be set before the loop, since line gives its widgets this parent.
    content_ = new QWidget(this);
    layout_ = new QVBoxLayout(content_);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(2);
    for (const MenuBarItem& item : items) layout_->addWidget(line(item, run));
    layout()->addWidget(content_);
    adjustSize();
}

void StatusWindow::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window from closing; it is minimized instead.
    event->ignore();
    showMinimized();
}

// The window stays on screen, where a screenshot or a shared screen would show the code: it
// is shown only on request, as the tray menu shows it only while open.
void StatusWindow::hidePairingCode(QWidget& row) {
    auto* code = row.findChild<QLabel*>(QStringLiteral("pairingCode"));
    auto* layout = qobject_cast<QHBoxLayout*>(row.layout());
    if (!code || !layout) return;
    auto* toggle = new QPushButton(&row);
    toggle->setObjectName(QStringLiteral("showPairingCode"));
    toggle->setFlat(true);
    // Reads codeShown_ at each call, so the same function sets the first state and every later
    // one.
    const auto show = [this, code, toggle] {
        code->setVisible(codeShown_);
        toggle->setText(codeShown_ ? QStringLiteral("Hide code") : QStringLiteral("Show code"));
    };
    connect(toggle, &QPushButton::clicked, this, [this, show] {
        codeShown_ = !codeShown_;
        show();
    });
    // Puts the button directly after the code: with the code at index 1, it goes to index 2.
    layout->insertWidget(layout->indexOf(code) + 1, toggle);
    // Applies the kept choice to the new row, so a code the user has revealed stays visible when
    // the items change.
    show();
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
        case MenuBarItem::Kind::label: {
            QWidget* row = MenuBarRows::labelRow(item, content_);
            if (item.style == MenuBarItem::Style::pairingCode) hidePairingCode(*row);
            return row;
        }
        case MenuBarItem::Kind::command: {
            auto* button = new QPushButton(item.text, content_);
            button->setFlat(true);
            button->setStyleSheet(QStringLiteral("text-align: left; padding: 3px 8px;"));
            if (!item.symbol.isEmpty())
                button->setIcon(MenuBarSymbols::icon(item.symbol, palette().color(QPalette::WindowText)));
            button->setShortcut(item.shortcut);
            button->setToolTip(item.toolTip);
            // The runner and item are captured by copy: the references belong to the caller of
            // setItems and may be gone by the time of a click.
            connect(button, &QPushButton::clicked, this, [run, item] { run(item, false); });
            return button;
        }
        case MenuBarItem::Kind::toggle: {
            auto* box = new QCheckBox(item.text, content_);
            box->setChecked(item.checked);
            // Only the user's click reaches here (clicked), not setting it back.
            connect(box, &QCheckBox::clicked, this, [run, item, box](bool checked) {
                // The box has already changed when clicked arrives. If the runner returns false
                // for a tick, the box is unticked again.
                if (!run(item, checked)) box->setChecked(!checked);
            });
            return box;
        }
    }
    return nullptr;
}

}  // namespace corvane
