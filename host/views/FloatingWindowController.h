#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtWidgets/QWidget>

#include <functional>

namespace corvane {

// Keeps at most one window of a kind: the pairing, health-check or secrets window. Showing it
// again while it is open only raises it, with the content it has; after it was closed (by its
// close box or closeWindow()) the next show builds new content. Lives as long as the
// application; main thread only.
class FloatingWindowController : public QObject {
    Q_OBJECT
public:
    explicit FloatingWindowController(QObject* parent = nullptr);
    ~FloatingWindowController() override;

    // The window last created; none before the first show and after closeWindow(). A window
    // closed with its close box is still held (hidden) until the next show.
    QWidget* window() const { return window_; }

    // Closes the window, when there is one, and forgets it.
    void closeWindow();

protected:
    // What a window shows; `onClose` ends the window (its "Done"), and does nothing once the
    // controller is gone.
    using ContentBuilder = std::function<QWidget*(std::function<void()> onClose)>;

    void showFloatingWindow(const QString& title, QSize size, const ContentBuilder& buildContent);

private:
    void release();

    QPointer<QWidget> window_;
};

}  // namespace corvane
