/*
 * Lays out a divider above a row of buttons that ends with Done. Escape clicks Done, so both ways
 * of finishing run onDone.
 */
#include "host/views/WindowBottomBar.h"

#include "host/views/WindowStyle.h"

#include <QtGui/QShortcut>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace corvane {

WindowBottomBar::WindowBottomBar(std::function<void()> onDone, QWidget* parent)
    : QWidget(parent), buttons_(new QHBoxLayout), done_(new QPushButton(QStringLiteral("Done"), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    WindowStyle::setTextColor(*divider, WindowStyle::separator(palette()));
    layout->addWidget(divider);

    buttons_->setContentsMargins(20, 12, 20, 12);
    // The stretch comes first and pushes the buttons to the right.
    buttons_->addStretch();
    layout->addLayout(buttons_);

    done_->setObjectName(QStringLiteral("doneButton"));
    done_->setFont(WindowStyle::bodyFont());
    // In a dialog, an auto-default button could be pressed by Enter in a text field.
    done_->setAutoDefault(false);
    WindowStyle::makeProminent(*done_);
    buttons_->addWidget(done_);
    connect(done_, &QPushButton::clicked, this, std::move(onDone));

    // Escape anywhere in the window, also while a text field has the focus.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Going through click means that Escape does nothing while Done is disabled.
    connect(escape, &QShortcut::activated, done_, &QPushButton::click);
}

QPushButton* WindowBottomBar::addButton(const QString& text) {
    auto* button = new QPushButton(text, this);
    button->setFont(WindowStyle::bodyFont());
    button->setAutoDefault(false);
    // The row starts with the stretch and Done, a count of 2, so the first added button goes to
    // index 1 and the next to index 2, after it.
    buttons_->insertWidget(buttons_->count() - 1, button);
    return button;
}

}  // namespace corvane
