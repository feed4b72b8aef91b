#pragma once

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <functional>

namespace corvane {

// What a phone needs to pair: the pairing QR code, the pairing code to type in by hand, and
// the address and port the code carries. It shows what it was built with; a code regenerated
// later appears when the window is opened again.
class QRCodeWindowContent final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 340;
    static constexpr int qrSide = 220;

    QRCodeWindowContent(const QImage& qrImage, const QString& pin, const QString& host, int port,
                        std::function<void()> onClose, QWidget* parent = nullptr);
};

}  // namespace corvane
