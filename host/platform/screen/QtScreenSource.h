#pragma once

#include "host/platform/screen/ScreenSource.h"

#include <QtCore/QObject>

namespace corvane {

// The screens Qt's display connection knows (QGuiApplication::screens). In a process without
// a graphical application object there are none.
class QtScreenSource final : public ScreenSource {
public:
    QtScreenSource();

    int screenCount() override;
    std::optional<std::string> primaryScreenName() override;
    std::unique_ptr<Observation> observe(std::function<void()> observer) override {
        return observers_.observe(std::move(observer));
    }

private:
    QObject context_;
    ObserverList<> observers_;
};

}  // namespace corvane
