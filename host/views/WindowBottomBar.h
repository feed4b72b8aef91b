#pragma once

#include <QtWidgets/QWidget>

#include <functional>

class QHBoxLayout;
class QPushButton;

namespace corvane {

// The bar at the foot of a host window, below a divider: the window's buttons on the right,
// ending with the prominent "Done", which the Escape key presses too.
class WindowBottomBar final : public QWidget {
    Q_OBJECT
public:
    explicit WindowBottomBar(std::function<void()> onDone, QWidget* parent = nullptr);

    // Adds a button before "Done" (the bar takes ownership) and returns it.
    QPushButton* addButton(const QString& text);
    QPushButton* doneButton() const { return done_; }

private:
    QHBoxLayout* buttons_;
    QPushButton* done_;
};

}  // namespace corvane
